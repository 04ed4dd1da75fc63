// The gallery in the Win32 window, as the window shows it: the same tiles
// the Qt window shows, pixel for pixel, at 1x and 2x, beside the system's
// scroll bar.
#include "app/fmwzcgcl.h"
#include "app/identity.h"
#include "win32/win32_toolkit.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "pair_writer.h"
#include "sample_pair.h"
#include "temp_dir.h"

namespace {

// Drives the form through its window with key messages and compares what the window then shows
// with the pictures written for it. SetUp writes two picture pairs, names the first on the command
// line, shows the form and runs the message loop. Key sends a key and runs the loop again, so that
// paints are done before Shot copies the client area and TileMismatches counts the pixels that
// differ.
constexpr int kW = pairfile::kWidth;
constexpr int kH = pairfile::kHeight;

std::uint32_t Rgb(int x, int y) {
    return pairfile::ShownRgb(test::PairWords()[test::PixelIndex(x, y)]);
}

// Posts the quit message that makes the loop in Run return.
void CALLBACK EndLoop(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); }

class Win32Gallery : public ::testing::Test {
protected:
    void SetUp() override {
        pairfile::WritePair(dir / "p", test::PixelIndex, test::PairWords());
        // The same picture upside down: row 0 of q is row kH - 1 of p, so a tile showing the wrong
        // file does not match.
        pairfile::WritePair(
            dir / "q", [](int x, int y) { return test::PixelIndex(x, kH - 1 - y); },
            test::PairWords());
        IsConsole = false;
        host::InitApplication(host::CreateWin32Toolkit());
        SetViewerIdentity(*Application);
        Application->Initialize();
        std::vector<std::string> args = {"vavava", dir / "p.cg"};
        // args is complete before argv points into its strings; adding a string later could move
        // them.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        host::SetCommandLine(std::span<char* const>(argv.data(), argv.size()));
        Application->CreateForm(Form1);
        Form1->Show();
        Run();
    }
    void TearDown() override {
        host::DoneApplication();
        // Cleared so that no pointer to this test's form is left for the next one.
        Form1 = nullptr;
        IsConsole = true;
    }

    // The loop, with its paints and idle calls, for a while.
    static void Run() {
        // A timer without a window gets its id from the system, and KillTimer needs that id. Left
        // running, it would post another quit and cut the next Run short.
        const UINT_PTR timer = SetTimer(nullptr, 0, 150, EndLoop);
        host::CurrentToolkit().RunMessageLoop();
        KillTimer(nullptr, timer);
    }
    static void Key(WORD key) {
        SendMessageW(Form1->Handle(), WM_KEYDOWN, key, 0);
        Run();
    }

    // The window's client area as it shows now, 0x00RRGGBB, rows top down.
    static std::vector<std::uint32_t> Shot(int& width) {
        RECT client{};
        GetClientRect(Form1->Handle(), &client);
        width = client.right;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = client.right;
        // A negative height makes the rows run top down, and 32-bit rows have no padding, so pixel
        // (x, y) is at y * width + x.
        info.bmiHeader.biHeight = -client.bottom;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        const HDC window = GetDC(Form1->Handle());
        const HDC memory = CreateCompatibleDC(window);
        const HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        const HGDIOBJ old = SelectObject(memory, dib);
        BitBlt(memory, 0, 0, client.right, client.bottom, window, 0, 0, SRCCOPY);
        // GDI may batch the copy, so it is flushed before the bits are read directly.
        GdiFlush();
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        std::vector<std::uint32_t> shot(pixels, pixels + std::size_t(client.right) * client.bottom);
        SelectObject(memory, old);
        DeleteObject(dib);
        DeleteDC(memory);
        ReleaseDC(Form1->Handle(), window);
        for (std::uint32_t& p : shot)
            p &= 0xFFFFFF;
        return shot;
    }

    // block is the side, in window pixels, of one picture pixel: at 2, offsets 0 and 1 read
    // picture column 0, and 2 and 3 read column 1.
    static int TileMismatches(int index, int block,
                              const std::function<std::uint32_t(int, int)>& picture) {
        int width = 0;
        const std::vector<std::uint32_t> shot = Shot(width);
        const TRect tile = Form1->GalleryView().CurrentLayout().Tile(index);
        int wrong = 0;
        for (int y = tile.Top; y < tile.Bottom; ++y)
            for (int x = tile.Left; x < tile.Right; ++x) {
                const std::size_t at = std::size_t(y) * width + x;
                // A tile pixel outside the client area counts as wrong. The size alone is not
                // enough to tell: with a width of 100, x = 100 in row 0 would read the first pixel
                // of row 1.
                wrong += at >= shot.size() || x >= width ||
                         shot[at] != picture((x - tile.Left) / block, (y - tile.Top) / block);
            }
        return wrong;
    }

    test::TempDir dir{"vavava-gallery-"};
};

TEST_F(Win32Gallery, TheWindowShowsTheTilesPixelForPixelAt1xAnd2x) {
    ASSERT_EQ(Form1->DevicePixelRatio(), 1.0) << "the cases assume an unscaled screen";
    Key(VK_RETURN);
    ASSERT_TRUE(Form1->GalleryView().Shown());
    ASSERT_EQ(Form1->GalleryView().Names().size(), 2u);
    EXPECT_NE(GetWindowLongPtrW(Form1->Handle(), GWL_STYLE) & WS_VSCROLL, 0);
    const auto flipped = [](int x, int y) { return Rgb(x, kH - 1 - y); };
    for (int k = 1; k <= 2; ++k) {
        if (k > 1)
            Key(VK_ADD);
        ASSERT_EQ(Form1->GalleryView().Factor(), k);
        EXPECT_EQ(TileMismatches(0, k, Rgb), 0) << k << "x";
        EXPECT_EQ(TileMismatches(1, k, flipped), 0) << k << "x";
    }
    Key(VK_ESCAPE);
    EXPECT_FALSE(Form1->GalleryView().Shown());
    EXPECT_EQ(GetWindowLongPtrW(Form1->Handle(), GWL_STYLE) & WS_VSCROLL, 0)
        << "the scroll bar stays with the gallery";
}

} // namespace
