// Drives the real main form on Qt's offscreen platform.
#pragma once

#include "app/fmwzcgcl.h"
#include "app/identity.h"
#include "qt/qt_toolkit.h"
#include "rtl/regular_file_stream.h"
#include "sample_pair.h"
#include "test_support.h"
#include "uri/uri_list.h"
#include "win/shell_host.h"
#include "win/window_host.h"

#include <QApplication>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QWidget>

#include <fstream>
#include <functional>
#include <span>
#include <string>

namespace test {

// The expected colour takes the same route as the pair that SetUp writes: PixelIndex picks a word
// from PairWords, and RgbOfWord turns it into a colour. A change to either source therefore moves
// the file and the expectation together.
inline std::uint32_t PictureRgb(int x, int y) { return RgbOfWord(PairWords()[PixelIndex(x, y)]); }

// Needs a live Form1. The cast yields null when the host window is not a QWidget.
inline QWidget* MainWindow() { return dynamic_cast<QWidget*>(host::WindowOf(Form1->Handle())); }

// SetUp brings up the toolkit and the application and writes a valid pair, but creates no form. A
// test calls Start first and ShowWindow after it, since the window helpers all go through Form1.
class ViewerTest : public GdiBalanceTest {
protected:
    void SetUp() override {
        GdiBalanceTest::SetUp();
        IsConsole = false;
        host::InitApplication(host::CreateQtToolkit());
        SetViewerIdentity(*Application);
        Application->Initialize();
        host::SetExceptionSink([this](const AnsiString&, const AnsiString& message) {
            shown_exceptions.push_back(message.str());
        });
        WritePair(dir / "p", PixelIndex, PairWords());
        window_colour = host::ColorToRgb(clWindow);
        button_face = host::ColorToRgb(clBtnFace);
        // Tests tell a repaint from the fill of a failed load by these two colours. Were they
        // equal, those checks would pass without proving anything.
        ASSERT_NE(window_colour, button_face);
    }

    void TearDown() override {
        // The sink's lambda holds this fixture's address, so it goes before the fixture does.
        host::SetExceptionSink(nullptr);
        host::SetBeforeOpenHook(nullptr);
        host::SetBitmapAllocationFails(false);
        host::DoneApplication();
        // Form1 is a global that outlives the application, so it is cleared for the next test in
        // the process.
        Form1 = nullptr;
        IsConsole = true;
        EXPECT_EQ(host::LiveDrops(), 0) << "a drop handle was never finished";
        GdiBalanceTest::TearDown();
    }

    // Creates the main form as the program's entry does, with these arguments.
    void Start(std::vector<std::string> args = {}) {
        // The program's name takes the first place, so the caller's first string becomes argument
        // 1.
        args.insert(args.begin(), "vavava");
        std::vector<char*> argv;
        // The pointers are taken only after the insertion, which may move the strings. They stay
        // valid until Start returns, and the form is created before that.
        for (std::string& a : args)
            argv.push_back(a.data());
        host::SetCommandLine(std::span<char* const>(argv.data(), argv.size()));
        Application->CreateForm(Form1);
    }

    void ShowWindow() {
        Form1->Show();
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(TopLevel()));
        Settle();
    }

    static void Settle() {
        // Handling one event may post others, hence several rounds. An empty queue ends a round
        // without waiting, so this does not wait for a timer that is yet to fire.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    static QWidget* TopLevel() { return MainWindow(); }

    static QWidget* Client() {
        // Takes the first direct child that is not the menu bar, so the client must come before
        // any other such child.
        for (QWidget* child : TopLevel()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (qobject_cast<QMenuBar*>(child) == nullptr)
                return child;
        return nullptr;
    }

    // This is the surface the form draws on, not a grab of the Qt widget.
    static const host::Surface& Screen() { return Form1->ClientSurface(); }

    // Pixels of area that differ from what colour_at gives.
    static int Mismatches(const TRect& area,
                          const std::function<std::uint32_t(int, int)>& colour_at) {
        const host::Surface& s = Screen();
        int wrong = 0;
        // Pixels beyond the surface are not counted: with a client 120 wide, a 176-wide area is
        // checked in its first 120 columns only. An area wholly beyond it gives 0.
        for (int y = area.Top; y < std::min(area.Bottom, s.Height()); ++y)
            for (int x = area.Left; x < std::min(area.Right, s.Width()); ++x)
                wrong += s.Pixel(x, y) != colour_at(x, y);
        return wrong;
    }

    static int PictureMismatches() { return Mismatches(Rect(0, 0, 176, 80), PictureRgb); }

    // Everything outside the picture (or the whole client area) in one colour.
    static int BackgroundMismatches(std::uint32_t colour, bool picture_shown) {
        const host::Surface& s = Screen();
        return Mismatches(Rect(0, 0, s.Width(), s.Height()), [&](int x, int y) {
            return picture_shown && x < 176 && y < 80 ? PictureRgb(x, y) : colour;
        });
    }

    TempDir dir;
    // The initialisers use dir, so dir must stay declared above them.
    std::string pair_cg = dir / "p.cg";
    std::string pair_cl = dir / "p.cl";
    std::uint32_t window_colour = 0;
    std::uint32_t button_face = 0;
    std::vector<std::string> shown_exceptions;
};

// The viewer on an offscreen screen of the size the test gives, in device
// pixels, in place of the offscreen platform's 800 x 600.
class ScreenTest : public ViewerTest {
protected:
    ScreenTest(int width, int height) : width_(width), height_(height) {}
    void SetUp() override {
        // The stream is a temporary, so the file is closed at the end of this statement, before Qt
        // reads it.
        std::ofstream(screen.path() / "screen.json")
            << R"({"screens": [{"name": "test", "width": )" << width_ << R"(, "height": )"
            << height_ << "}]}";
        qputenv("QT_QPA_PLATFORM",
                "offscreen:configfile=" + QByteArray::fromStdString(screen / "screen.json"));
        // Qt picks its platform when the application is created, which happens in here, so the
        // variable must be set by now.
        ViewerTest::SetUp();
    }
    void TearDown() override {
        ViewerTest::TearDown();
        qputenv("QT_QPA_PLATFORM", platform);
    }
    // Read when the fixture is constructed, before SetUp overwrites the variable.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    TempDir screen;

private:
    int width_, height_;
};

// A screen smaller than any window of ours is designed for.
class SmallScreenTest : public ScreenTest {
protected:
    SmallScreenTest() : ScreenTest(320, 200) {}
};

// Sends a drop as the desktop does: a text/uri-list of the raw bytes.
inline void DropUriList(QWidget* target, const QByteArray& uri_list) {
    QMimeData mime;
    mime.setData("text/uri-list", uri_list);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the data and the events can live on the stack.
    QCoreApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted()) << "the window refused the drag";
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

inline QByteArray FileUri(const std::string& path) {
    return "file://" +
           QByteArray(path.data(), static_cast<qsizetype>(path.size())).toPercentEncoding("/") +
           "\r\n";
}

inline void DropUriList(QWidget* target, const std::vector<std::string>& paths) {
    QByteArray list;
    for (const std::string& path : paths)
        list += FileUri(path);
    DropUriList(target, list);
}

} // namespace test
