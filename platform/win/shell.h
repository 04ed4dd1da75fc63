// Files dropped from the shell: a drop handle owns the list of names, as
// bytes. On Windows these are the shell's own calls; elsewhere the stand-ins
// below. Drop handles are made from names in win/shell_host.h.
#pragma once

#include "win/win_types.h"

#if defined(_WIN32)

#include <shellapi.h>

#else

// Makes the window a target for dropped files, or stops it being one.
void DragAcceptFiles(HWND hWnd, BOOL fAccept);

// iFile 0xFFFFFFFF: the number of names. lpszFile null: the length of name
// iFile in bytes, without the terminating zero. Otherwise copies at most
// cch - 1 bytes and a zero, and returns the number of bytes copied.
UINT DragQueryFileA(HDROP hDrop, UINT iFile, char* lpszFile, UINT cch);

void DragFinish(HDROP hDrop);

#endif
