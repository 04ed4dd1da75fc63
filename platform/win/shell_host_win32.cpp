// Drop handles on Windows: a DROPFILES block in movable global memory, laid
// out as the shell hands one to a window, so that the system's
// DragQueryFileA reads it and DragFinish frees it.
#include "win/shell_host.h"

#include "win/shell.h"

#include <shlobj.h> // DROPFILES

#include <cstring>
#include <new>
#include <string_view>

namespace host {

HDROP CreateDrop(std::vector<std::string> names) {
    // The names in the ANSI code page (fWide FALSE), each ended by a zero
    // byte; one more zero ends the list, so an empty name would end it early.
    std::string list;
    for (const std::string& name : names) {
        const std::string_view up_to_zero(name.c_str());
        if (up_to_zero.empty())
            continue;
        list.append(up_to_zero);
        list.push_back('\0');
    }
    list.push_back('\0');
    // GHND zeroes the block: pt and fNC stay 0, and a list of no names
    // still ends in two zero bytes.
    const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() + 1);
    if (memory == nullptr)
        throw std::bad_alloc();
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    if (drop == nullptr) {
        GlobalFree(memory);
        throw std::bad_alloc();
    }
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = FALSE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size());
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

} // namespace host
