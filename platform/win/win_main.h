// The windowed program's entry, which the host's own main() calls.
#pragma once

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;

int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, char* lpCmdLine, int nCmdShow);
