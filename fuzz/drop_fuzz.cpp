// Drop handles with any names and any buffer sizes. The input is a count
// byte (names, at most 15), each name as a length byte and its bytes, then
// queries of three bytes each: the file index (255 asks for the count) and
// the buffer size cch, high byte first. A copy takes at most cch - 1 bytes and
// a zero and writes nothing past cch; every answer is the shell's; the handle
// is gone once finished.
#include "fuzz_support.h"
#include "win/shell.h"
#include "win/shell_host.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    std::vector<std::string> names(input.Byte() % 16);
    for (std::string& name : names)
        name = input.Take(input.Byte());

    const int drops_before = host::LiveDrops();
    HDROP drop = host::CreateDrop(names);
    FUZZ_CHECK(host::LiveDrops() == drops_before + 1);
    FUZZ_CHECK(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0) == names.size());
    while (!input.Empty()) {
        const unsigned index = input.Byte();
        const UINT cch = input.Word();
        if (index == 255) {
            FUZZ_CHECK(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, cch) == names.size());
            continue;
        }
        if (index >= names.size()) {
            FUZZ_CHECK(DragQueryFileA(drop, index, nullptr, 0) == 0);
            char spare[1] = {'?'};
            FUZZ_CHECK(DragQueryFileA(drop, index, spare, 1) == 0);
            continue;
        }
        const std::string& name = names[index];
        FUZZ_CHECK(DragQueryFileA(drop, index, nullptr, cch) == name.size());
        // Exactly cch bytes, so that the sanitizer catches a write past them.
        // A name has at most 255 bytes: marking the first 300 shows any
        // stray write before the end.
        const std::unique_ptr<char[]> buffer(new char[cch]);
        const UINT marked = std::min<UINT>(cch, 300);
        std::memset(buffer.get(), '?', marked);
        const UINT copied = DragQueryFileA(drop, index, buffer.get(), cch);
        if (cch == 0) {
            FUZZ_CHECK(copied == 0);
            continue;
        }
        FUZZ_CHECK(copied == std::min<std::size_t>(name.size(), cch - 1));
        FUZZ_CHECK(std::memcmp(buffer.get(), name.data(), copied) == 0);
        FUZZ_CHECK(buffer[copied] == '\0');
        // Nothing after the zero is touched.
        for (UINT i = copied + 1; i < marked; ++i)
            FUZZ_CHECK(buffer[i] == '?');
    }
    DragFinish(drop);
    FUZZ_CHECK(host::LiveDrops() == drops_before);
    // A finished handle answers nothing, and finishing it again is harmless.
    FUZZ_CHECK(DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0) == 0);
    DragFinish(drop);
    FUZZ_CHECK(host::LiveDrops() == drops_before);
    return 0;
}
