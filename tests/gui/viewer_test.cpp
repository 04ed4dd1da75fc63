// The main form end to end inside the process: start-up, loads, painting,
// resizing, drops, closing and exceptions, read back from the window's surface.
#include "vcl/resources.h"
#include "viewer_support.h"
#include "win/win_main.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTimer>

#include <filesystem>
#include <unistd.h>

namespace {

using test::ViewerTest;

TEST_F(ViewerTest, StartedWithoutArgumentsShowsOnlyTheBackground) {
    const auto old = std::filesystem::current_path();
    test::TempDir empty;
    // With no argument the form looks for a pair in the working folder, so an empty one keeps the
    // result independent of where the tests are run.
    std::filesystem::current_path(empty.path());
    Start();
    // The load has happened inside Start, so the old folder can come back at once, before the
    // temporary one is removed.
    std::filesystem::current_path(old);
    EXPECT_EQ(Form1->Caption(), AnsiString("vavaVA"));
    EXPECT_EQ(Form1->OpenDialog1->FileName, AnsiString());
    ShowWindow();
    EXPECT_EQ(BackgroundMismatches(window_colour, false), 0);
    EXPECT_EQ(TopLevel()->windowTitle(), QString("vavaVA"));
}

// The first argument is the empty name when there is none, and the empty
// name's pair is .cg and .cl: where the working folder has them, they show.
TEST_F(ViewerTest, StartedWithoutArgumentsShowsThePairWithAnEmptyBaseInTheWorkingFolder) {
    const auto old = std::filesystem::current_path();
    test::TempDir here;
    test::WritePair(here / "", test::PixelIndex, test::PairWords());
    std::filesystem::current_path(here.path());
    Start();
    std::filesystem::current_path(old);
    // The trailing separator with no name after it tells a loaded pair with an empty base from the
    // bare "vavaVA" of no picture.
    EXPECT_EQ(Form1->Caption(), AnsiString("vavaVA - "));
    ShowWindow();
    EXPECT_EQ(PictureMismatches(), 0);
}

TEST_F(ViewerTest, StartedOnAColourFileShowsThePicture) {
    Start({pair_cl});
    // The caption and the dialog keep the name as given, with .cl, although the picture needs both
    // files of the pair.
    EXPECT_EQ(Form1->Caption(), AnsiString("vavaVA - " + pair_cl));
    EXPECT_EQ(Form1->OpenDialog1->FileName, AnsiString(pair_cl));
    ShowWindow();
    EXPECT_EQ(PictureMismatches(), 0);
    EXPECT_EQ(BackgroundMismatches(window_colour, true), 0);
    EXPECT_TRUE(TopLevel()->acceptDrops());
}

TEST_F(ViewerTest, StartedOnNoPairIsFirstShownInTheWindowColour) {
    Start({dir / "none.cg"});
    EXPECT_EQ(Form1->Caption(), AnsiString("vavaVA"));
    EXPECT_EQ(Form1->OpenDialog1->FileName, AnsiString());
    ShowWindow();
    // The failed load filled the surface while the window was hidden.
    EXPECT_EQ(BackgroundMismatches(window_colour, false), 0);
}

TEST_F(ViewerTest, TheButtonFaceFillStaysUntilThatAreaIsRepainted) {
    Start({pair_cg});
    ShowWindow();
    EXPECT_FALSE(Form1->LoadImage((dir / "none.cg")));
    EXPECT_EQ(Form1->Caption(), AnsiString("vavaVA"));
    EXPECT_EQ(BackgroundMismatches(button_face, false), 0) << "the old picture is still shown";

    // This lies to the right of the 176 pixel wide picture, so the later load cannot draw over it
    // and its colour shows what a repaint alone did.
    const TRect repainted = Rect(180, 10, 220, 40);
    Form1->InvalidateRect(repainted);
    Settle();
    EXPECT_EQ(Mismatches(repainted, [&](int, int) { return window_colour; }), 0);
    // Only the invalidated rectangle was repainted; where the picture had been, the fill must
    // still stand.
    EXPECT_EQ(Mismatches(Rect(0, 0, 176, 80), [&](int, int) { return button_face; }), 0);

    // A valid load draws the picture and nothing else: the fill around it stays.
    EXPECT_TRUE(Form1->LoadImage(pair_cg));
    EXPECT_EQ(PictureMismatches(), 0);
    EXPECT_EQ(Mismatches(repainted, [&](int, int) { return window_colour; }), 0);
    EXPECT_EQ(
        Mismatches(Rect(0, 80, 176, Form1->ClientHeight()), [&](int, int) { return button_face; }),
        0);
}

TEST_F(ViewerTest, ResizingNeverMovesOrScalesThePicture) {
    Start({pair_cg});
    ShowWindow();
    // 120 x 70 is smaller than the 176 x 80 picture and cuts it off, and 300 x 200 then shows that
    // the lost part comes back. PictureMismatches looks at the visible part only, so it holds for
    // the small window too.
    for (const auto& [w, h] : {std::pair{400, 300}, std::pair{120, 70}, std::pair{300, 200}}) {
        TopLevel()->resize(w, h);
        Settle();
        EXPECT_EQ(Form1->Width(), w);
        EXPECT_EQ(Form1->Height(), h);
        EXPECT_EQ(Form1->ClientWidth(), w);
        EXPECT_LT(Form1->ClientHeight(), h) << "the menu bar takes part of the height";
        EXPECT_EQ(PictureMismatches(), 0) << w << " x " << h;
        EXPECT_EQ(BackgroundMismatches(window_colour, true), 0) << w << " x " << h;
    }
    // Outside of a resize, a repaint of the picture's area brings it back too.
    Form1->Invalidate();
    Settle();
    EXPECT_EQ(PictureMismatches(), 0);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // The widget must outlive the counter, whose destructor still calls it.
    explicit PaintCounter(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
    ~PaintCounter() override { widget_->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint;
        // False passes the event on, so the widget paints as usual while it is counted.
        return false;
    }

private:
    QWidget* widget_;
};

TEST_F(ViewerTest, EachChangeIsPaintedOnce) {
    Start({pair_cg});
    ShowWindow();
    // The filter sees only events sent to this very widget, so paints of the menu bar or the
    // top-level window do not count.
    PaintCounter paints(Client());
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a load", [&] { Form1->LoadImage(pair_cg); }},
        {"an Invalidate", [] { Form1->Invalidate(); }},
        {"a resize", [] { TopLevel()->resize(400, 300); }},
    };
    for (const auto& [change, make] : changes) {
        // Paints still pending from the previous change are worked off before the count starts at
        // 0.
        Settle();
        paints.count = 0;
        make();
        Settle();
        // 0 would mean that the change never reached the window, 2 that it was painted twice.
        EXPECT_EQ(paints.count, 1) << change;
        EXPECT_EQ(PictureMismatches(), 0) << change;
    }
}

TEST_F(ViewerTest, ClosingDestroysThePictureExactlyOnce) {
    // SetUp turned this off. It is on again, with cerr captured, before the form exists, so the
    // lines expected below can be written and caught.
    IsConsole = true;
    test::CerrCapture cerr;
    Start({pair_cg});
    ShowWindow();
    // A loaded picture accounts for exactly two live GDI objects.
    EXPECT_EQ(host::LiveGdiObjects(), gdi_before_ + 2);
    TopLevel()->close(); // the window's close button
    EXPECT_TRUE(Application->Terminated());
    // Called here so that the destruction happens while cerr is still captured and can be checked.
    // TearDown calls it a second time.
    host::DoneApplication();
    // Comparing the whole text catches a missing line, a repeated one and a changed order alike.
    EXPECT_EQ(cerr.str(), "CorvaleWzCgCl destroyed\nCorvaleColors destroyed\n");
    EXPECT_EQ(host::LiveGdiObjects(), gdi_before_);
}

// Lies outside the test so that the hook's lambda can fill it without a capture.
std::vector<std::string> opened;

TEST_F(ViewerTest, DropsTryEachNameUntilOneLoads) {
    test::WritePair(dir / "other", test::PixelIndex, test::PairWords());
    // Two folders of 120 characters each make the path long while keeping each single name short
    // enough for the file system.
    std::filesystem::create_directories(dir.path() / std::string(120, 'a') / std::string(120, 'b'));
    const std::string long_name =
        dir / (std::string(120, 'a') + "/" + std::string(120, 'b') + "/p.cl");
    // WritePair takes the base name, so the three characters of ".cl" are cut off.
    test::WritePair(long_name.substr(0, long_name.size() - 3), test::PixelIndex, test::PairWords());
    ASSERT_GT(long_name.size(), 259u);

    struct Case {
        const char* name;
        std::vector<std::string> dropped;
        std::string shown; // empty: no picture
        // Names that come after the first one that loads; opening any of them would mean the form
        // went on trying.
        std::vector<std::string> never_opened;
    };
    // In the first case bad.cg does not exist, p.cg loads, and other.cg, though valid, must not be
    // touched. In the third neither the missing file nor the folder loads, so the old picture has
    // to give way to the fill.
    const Case cases[] = {
        {"only the second is valid",
         {dir / "bad.cg", pair_cg, dir / "other.cg"},
         pair_cg,
         {dir / "other.cl", dir / "other.cg"}},
        {"a colour file", {pair_cl}, pair_cl, {}},
        {"only bad files, after a valid picture", {dir / "bad.cg", dir.path().string()}, "", {}},
        {"a name longer than 259 bytes", {long_name}, long_name, {}},
    };
    host::SetBeforeOpenHook([](const char* path) { opened.emplace_back(path); });
    Start({pair_cg});
    ShowWindow();
    for (const Case& c : cases) {
        // Forgets what Start or the case before opened, so that only this drop is judged.
        opened.clear();
        QByteArray list;
        for (const std::string& name : c.dropped)
            list += test::FileUri(name);
        test::DropUriList(TopLevel(), list);
        Settle();
        EXPECT_EQ(host::LiveDrops(), 0) << c.name;
        EXPECT_EQ(Form1->Caption(), AnsiString(c.shown.empty() ? "vavaVA" : "vavaVA - " + c.shown))
            << c.name;
        if (c.shown.empty()) {
            EXPECT_EQ(BackgroundMismatches(button_face, false), 0) << c.name;
        } else {
            EXPECT_EQ(PictureMismatches(), 0) << c.name;
        }
        for (const std::string& path : c.never_opened) {
            EXPECT_EQ(std::count(opened.begin(), opened.end(), path), 0)
                << c.name << ": opened " << path;
        }
        // Puts a picture back, so that the next case does not begin from the failed state.
        if (c.shown.empty()) {
            EXPECT_TRUE(Form1->LoadImage(pair_cg));
        }
    }
}

TEST_F(ViewerTest, NamesThatAreNotUtf8LoadFromTheCommandLineAndFromADrop) {
    // The bytes FF and FE occur nowhere in valid UTF-8, so a conversion to text and back would
    // lose the name.
    const std::string base = dir / "pic\xFF\xFE";
    test::WritePair(base, test::PixelIndex, test::PairWords());
    Start({base + ".cg"});
    EXPECT_EQ(Form1->Caption(), AnsiString("vavaVA - " + base + ".cg"));
    const QString title = TopLevel()->windowTitle();
    EXPECT_TRUE(title.startsWith("vavaVA - ")) << title.toStdString();
    // The form's caption keeps the raw bytes, while the Qt title is Unicode and can show only the
    // replacement character for them.
    EXPECT_TRUE(title.contains(QChar(0xFFFD))) << title.toStdString();

    ShowWindow();
    // Takes the picture away first, so the one checked below can only come from the drop.
    EXPECT_FALSE(Form1->LoadImage(dir / "none.cg"));
    // The comment line and the http address come before the file and must be passed over without
    // ending the search.
    test::DropUriList(TopLevel(), "# a comment line\r\nhttp://example.invalid/x.cg\r\n" +
                                      test::FileUri(base + ".cl"));
    EXPECT_EQ(Form1->Caption(), AnsiString("vavaVA - " + base + ".cl"));
    EXPECT_EQ(PictureMismatches(), 0);
}

// Runs the loop until it ends, or fails after five seconds.
bool RunsUntilEnded(const std::function<void()>& action) {
    bool timed_out = false;
    // A timer of 0 ms fires only once the loop is running, so the action acts from inside Run and
    // can end it.
    QTimer::singleShot(0, action);
    QTimer::singleShot(5000, [&] {
        timed_out = true;
        QCoreApplication::quit();
    });
    Application->Run();
    return !timed_out;
}

TEST_F(ViewerTest, AnExceptionInAHandlerIsShownAndTheLoopGoesOn) {
    Start({pair_cg});
    ShowWindow();
    // Allocation fails for the length of this one drop only. The load in it throws inside the
    // event handler, and the message must arrive at the sink exactly once.
    host::SetBitmapAllocationFails(true);
    test::DropUriList(TopLevel(), test::FileUri(pair_cl));
    host::SetBitmapAllocationFails(false);
    ASSERT_EQ(shown_exceptions.size(), 1u);
    EXPECT_EQ(shown_exceptions[0], "Not enough storage is available to process this command.");
    // The old picture is gone and no destroyed one is left to paint.
    Form1->Invalidate();
    Settle();
    EXPECT_EQ(BackgroundMismatches(window_colour, false), 0);

    // The same turn of the loop loads a pair and then exits, which shows that drops still work
    // after the exception and that the loop still ends by itself.
    EXPECT_TRUE(RunsUntilEnded([&] {
        test::DropUriList(TopLevel(), test::FileUri(pair_cl));
        Form1->Exit1->Click();
    }));
    EXPECT_EQ(Form1->Caption(), AnsiString("vavaVA - " + pair_cl));
}

TEST_F(ViewerTest, AnyOtherExceptionEndsTheProcess) {
    // In this style GoogleTest starts the test program afresh for the child instead of only
    // forking, which matters in a process that may have threads. The child runs this test again
    // from its start up to the death check.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Start({pair_cg});
    ShowWindow();
    Form1->OnPaint = [](TObject*) { throw std::runtime_error("not a class-library exception"); };
    // The block runs in the child alone; the parent only compares what the child wrote to standard
    // error with the text.
    EXPECT_DEATH(
        {
            Form1->Invalidate();
            Settle();
        },
        "not a class-library exception");
}

struct EndingWay {
    const char* name;
    // A plain function pointer, so the lambdas given below must capture nothing; they reach the
    // window through test::MainWindow.
    void (*act)();
};

// GoogleTest finds this by overload and prints the name in place of the bytes of the struct.
void PrintTo(const EndingWay& way, std::ostream* os) { *os << way.name; }

// ViewerTest is a test fixture already, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class EndingTheLoop : public ViewerTest, public testing::WithParamInterface<EndingWay> {};

TEST_P(EndingTheLoop, EndsTheApplication) {
    Start({pair_cg});
    EXPECT_TRUE(RunsUntilEnded(GetParam().act));
    EXPECT_TRUE(Application->Terminated());
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, EndingTheLoop,
    testing::Values(EndingWay{"CtrlQ",
                              [] {
                                  QWidget* window = test::MainWindow();
                                  window->activateWindow();
                                  // The key goes to the menu's shortcut only while the window is
                                  // active. If this fails, the lambda returns without a key press
                                  // and the five second limit ends the loop.
                                  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
                                  QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
                              }},
                    EndingWay{"FileExit",
                              [] {
                                  const auto actions = test::MainWindow()->findChildren<QAction*>();
                                  // Found by its text, mnemonic included, so a renamed menu item
                                  // fails here rather than at the trigger.
                                  const auto exit = std::find_if(
                                      actions.begin(), actions.end(),
                                      [](const QAction* a) { return a->text() == "E&xit"; });
                                  ASSERT_NE(exit, actions.end());
                                  EXPECT_EQ((*exit)->shortcut(), QKeySequence("Ctrl+Q"));
                                  (*exit)->trigger();
                              }}),
    [](const testing::TestParamInfo<EndingWay>& info) { return std::string(info.param.name); });

TEST_F(ViewerTest, AnExceptionEscapingStartUpIsShownAndTheEntryReturnsZero) {
    // Colour is no property of the form, so reading the resource throws. The size passed on leaves
    // out the terminating zero.
    static const unsigned char broken[] = "object Form1: TForm1\n  Colour = clRed\nend\n";
    const std::string_view original = host::FindEmbeddedResource("TForm1");
    host::RegisterResource("TForm1", {broken, sizeof broken - 1});
    // Start is not used here: the program's own entry creates the form, and the exception must end
    // up in the sink and not leave it.
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    // Put back before the first ASSERT, which could leave the test early and have later tests
    // create their form from the broken text.
    host::RegisterResource(
        "TForm1", {reinterpret_cast<const unsigned char*>(original.data()), original.size()});
    ASSERT_EQ(shown_exceptions.size(), 1u);
    EXPECT_EQ(shown_exceptions[0], "Error reading Form1.Colour: Property Colour does not exist.");
    // A form whose creation failed must not stay reachable through the global.
    EXPECT_EQ(Form1, nullptr);
}

} // namespace
