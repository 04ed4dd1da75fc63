// The floor's reads on Windows: the ANSI file API, as the loader's own.
#include "load_floor.h"

#include <windows.h>

namespace load_floor {

bool ReadWhole(const char* path, unsigned char* buf, std::size_t size) {
    const HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::size_t got = 0;
    while (got < size) {
        DWORD n = 0;
        if (!ReadFile(file, buf + got, static_cast<DWORD>(size - got), &n, nullptr) || n == 0)
            break;
        got += n;
    }
    CloseHandle(file);
    return got == size;
}

} // namespace load_floor
