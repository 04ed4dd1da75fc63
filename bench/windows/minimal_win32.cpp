// The Windows floor: one plain window that paints the pair with one
// SetDIBitsToDevice, nothing else, for bench/ttff/windows.sh.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../ttff/pair.h"

namespace {

// Filled by main before the window exists and not changed afterwards, so window_proc can paint
// from it at any time.
std::vector<std::uint32_t> picture;

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint also marks the window's area as valid; without it Windows would keep sending
        // WM_PAINT.
        HDC dc = BeginPaint(window, &paint);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = ttff::kWidth;
        info.bmiHeader.biHeight = -ttff::kHeight; // top row first
        info.bmiHeader.biPlanes = 1;
        // A 32-bit BI_RGB pixel is 0x00RRGGBB, just as load_pair stores it, so no conversion or
        // row padding is needed.
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, ttff::kWidth, ttff::kHeight, 0, 0, 0, ttff::kHeight,
                          picture.data(), &info, DIB_RGB_COLORS);
        EndPaint(window, &paint);
        return 0;
    }
    // DefWindowProcW answers a close request by destroying the window, which leads here. The
    // posted quit message then ends the loop in main.
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, w, l);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PAIR.cg\n", argv[0]);
        return 2;
    }
    std::string error;
    picture = ttff::load_pair(argv[1], &error);
    if (picture.empty()) {
        std::fprintf(stderr, "minimal_win32: %s\n", error.c_str());
        return 1;
    }
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // Windows takes a system colour in place of a brush if it is given as its index plus one.
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = L"minimal_win32";
    RegisterClassW(&window_class);
    const std::string title = std::string("vavaVA - ") + argv[1];
    // argv is in the ANSI code page, so the title goes through the A function. The class
    // registered through the W function is found under the same name. The size given is the outer
    // one, with title bar and borders.
    HWND window = CreateWindowA("minimal_win32", title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 237, 141, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "minimal_win32: no window\n");
        return 1;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    // Sends WM_PAINT straight to window_proc, so the picture is painted before the message loop
    // starts.
    UpdateWindow(window);
    MSG message;
    // GetMessageW returns 0 for the quit message and -1 on an error, and both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
