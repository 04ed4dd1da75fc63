// Files dropped from the shell: a drop handle owns the list of names, as bytes.
#pragma once

#include "win/win_types.h"

#include <string>
#include <vector>

// Makes the window a target for dropped files, or stops it being one.
void DragAcceptFiles(HWND hWnd, BOOL fAccept);

// iFile 0xFFFFFFFF: the number of names. lpszFile null: the length of name
// iFile in bytes, without the terminating zero. Otherwise copies at most
// cch - 1 bytes and a zero, and returns the number of bytes copied.
UINT DragQueryFileA(HDROP hDrop, UINT iFile, char* lpszFile, UINT cch);

void DragFinish(HDROP hDrop);

namespace host {

HDROP CreateDrop(std::vector<std::string> names);

// Drop handles not yet finished, so that tests can prove each one is freed.
int LiveDrops();

} // namespace host
