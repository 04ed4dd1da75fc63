/*
 * Keeps the names behind each drop handle, with a set of the live handles that queries and
 * releases are checked against, so that a null or unknown handle yields 0 or is ignored instead of
 * being followed.
 */
#include "win/shell.h"

#include "win/shell_host.h"
#include "win/window_host.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

struct HDROP__ {
    std::vector<std::string> names;
};

namespace {

std::unordered_set<const HDROP__*>& live_drops() {
    static std::unordered_set<const HDROP__*> drops;
    return drops;
}

bool is_live(HDROP h) { return h != nullptr && live_drops().contains(h); }

} // namespace

UINT DragQueryFileA(HDROP hDrop, UINT iFile, char* lpszFile, UINT cch) {
    if (!is_live(hDrop))
        return 0;
    if (iFile == 0xFFFFFFFF)
        return static_cast<UINT>(hDrop->names.size());
    if (iFile >= hDrop->names.size())
        return 0;
    const std::string& name = hDrop->names[iFile];
    if (lpszFile == nullptr)
        return static_cast<UINT>(name.size());
    if (cch == 0)
        return 0;
    // One byte is kept back for the zero: with cch 4, a five-byte name gives three bytes and
    // returns 3. A cch of 0 has to be gone by now, as the unsigned cch - 1 would wrap.
    const std::size_t n = std::min<std::size_t>(name.size(), cch - 1);
    std::memcpy(lpszFile, name.data(), n);
    lpszFile[n] = '\0';
    return static_cast<UINT>(n);
}

void DragAcceptFiles(HWND hWnd, BOOL fAccept) {
    if (hWnd != nullptr)
        host::WindowOf(hWnd)->SetAcceptFiles(fAccept != FALSE);
}

void DragFinish(HDROP hDrop) {
    if (live_drops().erase(hDrop) != 0)
        delete hDrop;
}

namespace host {

HDROP CreateDrop(std::vector<std::string> names) {
    auto* drop = new HDROP__{std::move(names)};
    live_drops().insert(drop);
    return drop;
}

int LiveDrops() { return static_cast<int>(live_drops().size()); }

} // namespace host
