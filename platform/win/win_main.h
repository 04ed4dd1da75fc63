// The windowed program's entry, which the host's own main() calls.
#pragma once

#include "win/win_types.h"

#if !defined(_WIN32)
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, char* lpCmdLine, int nCmdShow);
#endif
