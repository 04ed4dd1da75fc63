// shown_window CLASS OWNER_CLASS TENTHS [CONTROL_ID | client]
// Waits up to TENTHS tenths of a second for a shown top-level window of
// window class CLASS whose owner is of class OWNER_CLASS ("-": one with no
// owner), and prints its caption as UTF-8; with CONTROL_ID the text of its
// control of that ID instead, with "client" where its client area starts on
// the screen, as "X Y".
// The end-to-end tests find the viewer's common dialog this way (on the X
// side a window has a title and no Win32 class), and read back what they
// typed into it. Exit status: 0 found, 1 none came, 2 bad usage.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::wstring wide(const char* ascii) {
    std::wstring text;
    for (const char* c = ascii; *c != '\0'; ++c)
        text += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return text;
}

std::wstring class_of(HWND window) {
    wchar_t name[256] = L"";
    const int length = GetClassNameW(window, name, 256);
    return std::wstring(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

HWND find(const std::wstring& window_class, const std::wstring& owner_class) {
    for (HWND w = FindWindowExW(nullptr, nullptr, window_class.c_str(), nullptr); w != nullptr;
         w = FindWindowExW(nullptr, w, window_class.c_str(), nullptr)) {
        const HWND owner = GetWindow(w, GW_OWNER);
        const bool owned_so = owner_class == L"-"
                                  ? owner == nullptr
                                  : owner != nullptr && class_of(owner) == owner_class;
        if (IsWindowVisible(w) != 0 && owned_so)
            return w;
    }
    return nullptr;
}

// Through WriteFile: the C runtime's text mode would turn bytes of the
// caption into something else.
void print_utf8(const std::wstring& text) {
    std::string utf8;
    if (!text.empty()) {
        const int size = static_cast<int>(text.size());
        const int length =
            WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
        utf8.resize(static_cast<std::size_t>(length > 0 ? length : 0));
        if (length > 0)
            WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr,
                                nullptr);
    }
    utf8 += '\n';
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()),
              &written, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: shown_window CLASS OWNER_CLASS TENTHS [CONTROL_ID]\n");
        return 2;
    }
    const std::wstring window_class = wide(argv[1]);
    const std::wstring owner_class = wide(argv[2]);
    const int tenths = std::atoi(argv[3]);
    for (int t = 0;; ++t) {
        if (const HWND window = find(window_class, owner_class); window != nullptr) {
            if (argc == 5 && std::string_view(argv[4]) == "client") {
                POINT origin{0, 0};
                ClientToScreen(window, &origin);
                print_utf8(std::to_wstring(origin.x) + L" " + std::to_wstring(origin.y));
                return 0;
            }
            wchar_t text[1024] = L"";
            const int length =
                argc == 5
                    ? static_cast<int>(GetDlgItemTextW(
                          window, static_cast<int>(std::strtol(argv[4], nullptr, 0)), text, 1024))
                    : GetWindowTextW(window, text, 1024);
            print_utf8(std::wstring(text, static_cast<std::size_t>(length > 0 ? length : 0)));
            return 0;
        }
        if (t >= tenths)
            return 1;
        Sleep(100);
    }
}
