// The real main form on our in-memory backend: what its resource wires, and
// its menu driven by shortcuts and dialog answers, without any toolkit.
#include "main_form_support.h"

#include "app/identity.h"
#include "rtl/regular_file_stream.h"

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int kFileQuiet = host::kFileQuietMilliseconds;

class Form1Test : public test::MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        test::WritePair(
            dir / "p", [](int x, int y) { return (x + y) % 256; },
            std::vector<unsigned>(256, 0x7FFF));
    }
};

TEST_F(Form1Test, TheFormResourceWiresTheRealForm) {
    Start(dir / "none.cg");
    EXPECT_EQ(Form1->Menu(), Form1->MainMenu1);
    ASSERT_EQ(Form1->MainMenu1->Items->Count(), 1);
    EXPECT_EQ(Form1->MainMenu1->Items->Items(0), Form1->File1);
    ASSERT_EQ(Form1->File1->Count(), 2);
    EXPECT_EQ(Form1->File1->Items(0), Form1->Open1);
    EXPECT_EQ(Form1->File1->Items(1), Form1->Exit1);
    EXPECT_TRUE(Form1->Open1->OnClick && Form1->Exit1->OnClick);
    EXPECT_FALSE(Form1->File1->OnClick);
    EXPECT_TRUE(Form1->OnCreate && Form1->OnShow && Form1->OnPaint && Form1->OnResize &&
                Form1->OnClose);
    for (TComponent* c : std::initializer_list<TComponent*>{
             Form1->MainMenu1, Form1->OpenDialog1, Form1->File1, Form1->Open1, Form1->Exit1})
        EXPECT_EQ(c->Owner(), Form1) << c->Name.str();
    EXPECT_EQ(Form1->Owner(), Application);
    EXPECT_EQ(Application->MainForm(), Form1);
    EXPECT_TRUE(WindowOf(Form1).AcceptsFiles());
}

// The form's values as its resource gives them, on a window that takes its
// geometry as given. The caption is the exception: the constructor replaces
// the resource's 'Form1', and nothing keeps that.
TEST_F(Form1Test, TheFormHoldsTheValuesOfItsResource) {
    Start(dir / "none.cg"); // no pair: FormCreate leaves the dialog's name alone
    const auto number = [](long long v) { return std::to_string(v); };
    std::string style;
    for (const std::string& name : Form1->Font.Style)
        style += name + ";";
    const struct {
        const char* property;
        std::string actual;
        std::string expected;
    } rows[] = {
        {"Left", number(Form1->Left()), "192"},
        {"Top", number(Form1->Top()), "101"},
        {"Width", number(Form1->Width()), "237"},
        {"Height", number(Form1->Height()), "141"},
        {"Caption", Form1->Caption().str(), "vavaVA"},
        {"Font.Charset", number(Form1->Font.Charset), "128"}, // SHIFTJIS_CHARSET
        {"Font.Color", number(Form1->Font.Color), number(clWindowText)},
        {"Font.Height", number(Form1->Font.Height), "-12"},
        // #65325#65331' '#65328#12468#12471#12483#12463 are UTF-16 code units;
        // the layer keeps the name as UTF-8 bytes.
        {"Font.Name", Form1->Font.Name.str(),
         reinterpret_cast<const char*>(u8"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF")},
        {"Font.Style", style, ""},
        {"KeyPreview", number(Form1->KeyPreview), "1"},
        {"PixelsPerInch", number(Form1->PixelsPerInch), "96"},
        {"TextHeight", number(Form1->TextHeight), "12"},
        {"File1.Caption", Form1->File1->Caption.str(), "&File"},
        {"Open1.Caption", Form1->Open1->Caption.str(), "&Open"},
        {"Open1.ShortCut", number(Form1->Open1->ShortCut), number(scCtrl | 'O')},
        {"Exit1.Caption", Form1->Exit1->Caption.str(), "E&xit"},
        {"Exit1.ShortCut", number(Form1->Exit1->ShortCut), number(scCtrl | 'Q')},
        {"OpenDialog1.Filter", Form1->OpenDialog1->Filter.str(), ""},
        {"OpenDialog1.FileName", Form1->OpenDialog1->FileName.str(), ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.property;
}

// The library knows no program's name: who the viewer is comes from the
// viewer, told to the application before the toolkit starts.
TEST_F(Form1Test, TheToolkitIsToldWhoTheViewerIsByTheViewer) {
    EXPECT_EQ(Application->Title, AnsiString()) << "a name of the library's own";
    EXPECT_EQ(toolkit->Identity().desktop_name, "");
    host::DoneApplication();
    auto owned = std::make_unique<host::HeadlessToolkit>();
    toolkit = owned.get();
    host::InitApplication(std::move(owned));
    SetViewerIdentity(*Application);
    Application->Initialize();
    EXPECT_EQ(toolkit->Identity().title, "vavava");
    EXPECT_EQ(toolkit->Identity().desktop_name, "org.vavava.vavava");
    EXPECT_EQ(toolkit->Identity().version, VAVAVA_VERSION);
}

TEST_F(Form1Test, ShortcutsOpenThroughTheDialogAndEndTheApplication) {
    using host::Key;
    Start(dir / "p.cl");
    host::HeadlessWindow& window = WindowOf(Form1);
    toolkit->AnswerOpenDialog(std::nullopt);
    toolkit->AnswerOpenDialog(dir / "p.cg");
    window.PressKey({static_cast<Key>('O'), true, false, false});
    window.PressKey({static_cast<Key>('O'), true, false, false});
    window.PressKey({static_cast<Key>('Q'), true, false, false});
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(toolkit->RanDry());
    ASSERT_EQ(toolkit->Dialogs().size(), 2u);
    EXPECT_EQ(toolkit->Dialogs()[0].file_name, dir / "p.cl");
    EXPECT_EQ(toolkit->Dialogs()[0].filters,
              (std::vector<host::FileFilter>{{"CG Files(*.cg)", {"*.cg"}}}));
    EXPECT_EQ(window.Caption(), AnsiString("vavaVA - " + dir / "p.cg"));
    EXPECT_EQ(window.Screen().Pixel(175, 0), 0xFFF8F8F8u) << "the picture is not on screen";
}

TEST_F(Form1Test, AWindowTooLargeForMemoryLeavesTheViewerAlive) {
    Start(dir / "p.cg");
    Form1->Show();
    toolkit->ProcessEvents();
    host::HeadlessWindow& window = WindowOf(Form1);
    host::SetSurfaceAllocationFails(true);
    window.Resize(25000, 25000);
    toolkit->ProcessEvents();
    host::SetSurfaceAllocationFails(false);
    EXPECT_TRUE(toolkit->ErrorBoxes().empty());

    window.Resize(300, 200);
    toolkit->ProcessEvents();
    const host::Surface& screen = window.Screen();
    ASSERT_EQ(screen.Width(), 300);
    EXPECT_EQ(screen.Pixel(175, 0), 0xFFF8F8F8u) << "the picture is not back";
    EXPECT_EQ(screen.Pixel(250, 100), host::ColorToRgb(clWindow)) << "the background is not back";
    EXPECT_EQ(screen.Pixel(100, 150), host::ColorToRgb(clWindow)) << "the background is not back";
}

TEST_F(Form1Test, TenThousandLoadsInARowLeaveNoGdiObjectBehind) {
    // Valid, missing, short and colourless pairs, in turn.
    test::WritePair(dir / "short", [](int x, int) { return x; }, {0x7C00});
    std::filesystem::resize_file(dir / "short.cg", 100);
    test::WriteFile(dir / "nocl.cg", std::vector<unsigned char>(14080));
    const std::string names[] = {dir / "p.cg", dir / "none.cg", dir / "short.cl", dir / "nocl.cg",
                                 dir / "p.cl"};
    Start(dir / "p.cg");
    Form1->Show();
    toolkit->ProcessEvents();
    int shown = 0;
    {
        const test::CerrCapture cerr;
        for (int i = 0; i < 10000; ++i) {
            shown += Form1->LoadImage(names[i % 5]);
            // The one current picture: its colour table's palette and its bitmap's.
            ASSERT_LE(host::LiveGdiObjects(), gdi_before_ + 2) << "after load " << i;
        }
        const std::string said = cerr.str();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 6000) << "one line per failed load";
    }
    EXPECT_EQ(shown, 4000);
    toolkit->ProcessEvents();
    EXPECT_EQ(WindowOf(Form1).Screen().Pixel(175, 0), 0xFFF8F8F8u);
    // TearDown frees the form and checks that the count is back where it began.
}

// What the stepping keys show, for a folder of valid, invalid and unrelated
// files with names that only a natural order sorts right.
class StepTest : public Form1Test {
protected:
    void SetUp() override {
        Form1Test::SetUp();
        folder = dir / "pics";
        std::filesystem::create_directory(folder);
        for (const char* name : {"pic2", "Pic3", "pic10", "pic\xFF"})
            test::WritePair(
                folder + "/" + name, [](int x, int y) { return (x + y) & 0xFF; },
                std::vector<unsigned>(256, 0x7FFF));
        test::WritePair(folder + "/pic5", [](int, int) { return 0; }, {0x7FFF});
        std::filesystem::resize_file(folder + "/pic5.cg", 14079); // not valid
        test::WriteFile(folder + "/pic7.cl", {0, 0});             // no pixel file
        test::WriteFile(folder + "/notes.txt", {'x'});
    }
    std::string Caption() const { return WindowOf(Form1).Caption().str(); }
    void Press(host::Key key, bool ctrl = false) {
        WindowOf(Form1).PressKey({key, ctrl, false, false});
        toolkit->ProcessEvents();
    }
    std::string Shown(const char* name) const { return "vavaVA - " + folder + "/" + name + ".cg"; }
    std::string folder;
};

TEST_F(StepTest, KeysStepInNaturalOrderPassingOverPairsThatAreNotValid) {
    using host::Key;
    Start(folder + "/pic2.cl");
    Form1->Show();
    toolkit->ProcessEvents();
    const struct {
        Key key;
        bool ctrl;
        std::string caption;
    } presses[] = {
        {Key::Right, false, Shown("Pic3")},    {Key::PageDown, false, Shown("pic10")},
        {Key::Space, false, Shown("pic\xFF")}, {Key::Right, false, Shown("pic\xFF")}, // the end
        {Key::Home, false, Shown("pic2")},     {Key::Left, false, Shown("pic2")},     // the start
        {Key::End, false, Shown("pic\xFF")},   {Key::Backspace, false, Shown("pic10")},
        {Key::PageUp, false, Shown("Pic3")},   {Key::Right, true, Shown("Pic3")}, // Ctrl: not ours
    };
    for (const auto& p : presses) {
        Press(p.key, p.ctrl);
        EXPECT_EQ(Caption(), p.caption) << "key " << static_cast<int>(p.key);
    }
    EXPECT_EQ(WindowOf(Form1).Screen().Pixel(175, 0), 0xFFF8F8F8u);
}

TEST_F(StepTest, WithoutAPictureTheKeysStepFromTheLastPathGiven) {
    using host::Key;
    Start(folder + "/pic25.cg"); // no such pair: between pic10 and pic\xFF
    Press(Key::Right);
    EXPECT_EQ(Caption(), Shown("pic\xFF"));
    EXPECT_FALSE(Form1->LoadImage(folder + "/pic5.cg"));
    Press(Key::Left);
    EXPECT_EQ(Caption(), Shown("Pic3"));

    EXPECT_FALSE(Form1->LoadImage(dir / "no such folder/x.cg"));
    Press(Key::Right);
    Press(Key::Home);
    EXPECT_EQ(Caption(), "vavaVA");
}

// A name given that shows no picture is answered with one line on standard
// error, in cgcl's words; the stepping keys, passing over such pairs, say
// nothing, nor does a valid pair or no name.
TEST_F(StepTest, NamesGivenThatShowNoPictureAreAnsweredStepsAreNot) {
    using host::Key;
    const std::string pic5 =
        "vavava: pixel file " + folder + "/pic5.cg has 14079 bytes where 14080 are needed\n";
    const std::string pic7 = "vavava: pixel file " + folder + "/pic7.cg is missing\n";
    const struct {
        const char* how;
        std::function<void()> give;
        std::string said;
    } ways[] = {
        {"the command line", [&] { Start(folder + "/pic5.cg"); }, pic5},
        {"the stepping keys, past pic5",
         [&] {
             Press(Key::Home), Press(Key::Right), Press(Key::Right);
             EXPECT_EQ(Caption(), Shown("pic10"));
         },
         ""},
        {"the Open dialog",
         [&] {
             toolkit->AnswerOpenDialog(folder + "/pic7.cl");
             Press(static_cast<Key>('O'), true);
         },
         pic7},
        {"a drop, name by name until one shows",
         [&] {
             WindowOf(Form1).Drop({folder + "/pic7.cl", folder + "/pic5.cg", folder + "/pic2.cg",
                                   folder + "/pic5.cl"});
             toolkit->ProcessEvents();
             EXPECT_EQ(Caption(), Shown("pic2"));
         },
         pic7 + pic5},
        {"a valid pair", [&] { Form1->LoadImage(folder + "/Pic3.cg"); }, ""},
        {"no name", [&] { Form1->LoadImage(""); }, ""},
    };
    for (const auto& way : ways) {
        const test::CerrCapture cerr;
        way.give();
        EXPECT_EQ(cerr.str(), way.said) << way.how;
    }
}

// The line says what the loader's look found, not what a second look at
// files that have changed since would say.
TEST_F(Form1Test, AFailedLoadSaysWhatTheLoaderFound) {
    Start(dir / "p.cg");
    static std::string pixels;
    pixels = dir / "q.cg";
    test::WriteFile(dir / "q.cl", std::vector<unsigned char>(512, 0));
    test::WriteFile(pixels, std::vector<unsigned char>(100, 0));
    // Once the loader has the short pixel file open, it is made whole.
    host::SetBeforeReadHook([](int fd) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_size == 100)
            test::WriteFile(pixels, std::vector<unsigned char>(pair_format::kPixelBytes, 0));
    });
    const test::CerrCapture cerr;
    EXPECT_FALSE(Form1->LoadImage(pixels));
    host::SetBeforeReadHook(nullptr);
    EXPECT_EQ(cerr.str(),
              "vavava: pixel file " + pixels + " has 100 bytes where 14080 are needed\n");
}

TEST_F(StepTest, UpperCaseNamesAreSteppedThroughAndNeverOntoThemselves) {
    using host::Key;
    const std::string up = dir / "up";
    std::filesystem::create_directory(up);
    const auto pair = [&](const std::string& cg, const std::string& cl) {
        const std::string base = up + "/x";
        test::WritePair(base, [](int x, int) { return x & 0xFF; }, {0x7FFF});
        std::filesystem::rename(base + ".cg", up + "/" + cg);
        std::filesystem::rename(base + ".cl", up + "/" + cl);
    };
    pair("A1.CG", "A1.CL");
    pair("a2.cg", "a2.Cl");
    pair("A3.Cg", "A3.txt"); // no colour file: passed over
    pair("A4.CG", "A4.CL");
    std::filesystem::create_directory(up + "/A5.CG"); // a folder: never a picture
    const auto shown = [&](const char* name) { return "vavaVA - " + up + "/" + name; };

    Start(up + "/A4.cg"); // typed in lower case
    EXPECT_EQ(Caption(), shown("A4.cg"));
    const struct {
        Key key;
        std::string caption;
    } presses[] = {
        {Key::Right, shown("A4.cg")}, // the end, not A4.CG again
        {Key::Left, shown("a2.cg")},  {Key::Left, shown("A1.CG")}, {Key::Left, shown("A1.CG")},
        {Key::End, shown("A4.CG")},   {Key::Left, shown("a2.cg")},
    };
    for (const auto& p : presses) {
        Press(p.key);
        EXPECT_EQ(Caption(), p.caption) << "key " << static_cast<int>(p.key);
    }
}

// Every name of a pair loads the one pixel file the loader finds for it, so
// the pair is one step, named by that file: the caption names what is shown.
TEST_F(StepTest, APairIsOneStepNamedByThePixelFileItShows) {
    using host::Key;
    // Each pixel file is all one index, so the screen tells which was read.
    const std::vector<unsigned> palette = {0x001F, 0x03E0, 0x7C00, 0x7FFF, 0x3DEF};
    const std::vector<std::pair<std::string, int>> beside = {
        {"B.cg", 0}, {"C.cg", 1}, {"C.CG", 2}, {"D.cg", 3}};
    const struct {
        const char* what;
        std::vector<std::pair<std::string, int>> pixel_files; // and the index each holds
        std::string start;
        std::vector<std::pair<Key, std::string>> presses; // and the pixel file then shown
    } folders[] = {
        {"C.CG beside C.cg",
         beside,
         "D.cg",
         {{Key::Left, "C.cg"},
          {Key::Left, "B.cg"},
          {Key::Left, "B.cg"},
          {Key::Home, "B.cg"},
          {Key::Right, "C.cg"},
          {Key::Right, "D.cg"},
          {Key::Right, "D.cg"},
          {Key::End, "D.cg"},
          {Key::Left, "C.cg"}}},
        {"... given as C.CG", beside, "C.CG", {{Key::Right, "D.cg"}, {Key::Left, "C.cg"}}},
        {"... given as C.CG, and back", beside, "C.CG", {{Key::Left, "B.cg"}}},
        {"C.CG alone, and c.Cg of another base",
         {{"B.cg", 0}, {"C.CG", 2}, {"c.Cg", 4}, {"D.cg", 3}},
         "D.cg",
         {{Key::Left, "C.CG"}, {Key::Left, "B.cg"}, {Key::Right, "C.CG"}, {Key::Right, "D.cg"}}},
        {"C.CG and C.Cg, neither as derived nor alone",
         {{"B.cg", 0}, {"C.CG", 2}, {"C.Cg", 4}, {"D.cg", 3}},
         "D.cg",
         {{Key::Left, "B.cg"}, {Key::Right, "D.cg"}}},
    };
    Start("");
    Form1->Show();
    toolkit->ProcessEvents();
    int n = 0;
    for (const auto& f : folders) {
        const std::string here = dir / ("spellings" + std::to_string(n++));
        std::filesystem::create_directory(here);
        for (const auto& [name, index] : f.pixel_files)
            test::WriteFile(here + "/" + name,
                            pairfile::PixelBytes([i = index](int, int) { return i; }));
        for (const char* name : {"B.cl", "C.cl", "D.cl"})
            test::WriteFile(here + "/" + name, pairfile::ColourBytes(palette));
        const auto index_of = [&](const std::string& name) {
            for (const auto& [file, index] : f.pixel_files)
                if (file == name)
                    return index;
            return -1;
        };
        ASSERT_TRUE(Form1->LoadImage(here + "/" + f.start)) << f.what;
        for (const auto& [key, shown] : f.presses) {
            Press(key);
            EXPECT_EQ(Caption(), "vavaVA - " + here + "/" + shown)
                << f.what << ", key " << static_cast<int>(key);
            EXPECT_EQ(WindowOf(Form1).Screen().Pixel(0, 0),
                      test::RgbOfWord(palette[index_of(shown)]))
                << f.what << ", key " << static_cast<int>(key) << " onto " << shown;
        }
    }
}

// The pair shown is shown again when its files change on disk, once they
// have been left alone for a moment, and at once on 'r'.
TEST_F(Form1Test, TheShownPairIsShownAgainWhenItsFilesChange) {
    using host::Key;
    Start(dir / "p.cg");
    Form1->Show();
    toolkit->ProcessEvents();
    host::HeadlessWindow& window = WindowOf(Form1);
    const auto shown = [&] { return window.Screen().Pixel(175, 0); };
    const std::uint32_t white = 0xFFF8F8F8u, red = test::RgbOfWord(0x001F),
                        blue = test::RgbOfWord(0x7C00);
    ASSERT_EQ(shown(), white);
    EXPECT_EQ(toolkit->WatchedFiles(), (std::vector<std::string>{dir / "p.cg", dir / "p.cl"}));

    // Replaced as cgcl import does it: the colour file first.
    test::WritePair(
        dir / "p", [](int x, int y) { return (x + y) % 256; }, std::vector<unsigned>(256, 0x001F));
    toolkit->ChangeFiles({dir / "p.cl"});
    toolkit->PassTime(60);
    toolkit->ChangeFiles({dir / "p.cg"});
    toolkit->PassTime(kFileQuiet - 1);
    toolkit->ProcessEvents();
    EXPECT_EQ(shown(), white) << "shown again before the files were left alone";
    toolkit->PassTime(1);
    toolkit->ProcessEvents();
    EXPECT_EQ(shown(), red);
    EXPECT_EQ(window.Caption(), AnsiString("vavaVA - " + dir / "p.cg"));

    const int paints = window.Paints();
    test::WriteFile(dir / "other.cg", {1});
    toolkit->ChangeFiles({dir / "other.cg", dir / "p.txt"});
    toolkit->PassTime(10 * kFileQuiet);
    toolkit->ProcessEvents();
    EXPECT_EQ(window.Paints(), paints) << "a file that is not the pair's";

    test::WritePair(
        dir / "p", [](int x, int y) { return (x + y) % 256; }, std::vector<unsigned>(256, 0x7C00));
    window.PressKey({static_cast<Key>('R'), false, false, false});
    toolkit->ProcessEvents();
    EXPECT_EQ(shown(), blue) << "'r' reloads at once";
}

// Files that never rest are shown all the same, a second at most after the
// first change that went unshown, and the changes still come together.
TEST_F(Form1Test, FilesThatKeepChangingAreShownWithinASecond) {
    constexpr int kCeiling = host::kFileChangeCeilingMilliseconds;
    constexpr int kEvery = 30;
    Start(dir / "p.cg");
    Form1->Show();
    toolkit->ProcessEvents();
    host::HeadlessWindow& window = WindowOf(Form1);
    const auto shown = [&] { return window.Screen().Pixel(175, 0); };
    const std::uint32_t red = test::RgbOfWord(0x001F), blue = test::RgbOfWord(0x7C00);
    const auto write = [&](unsigned colour) {
        test::WritePair(
            dir / "p", [](int x, int y) { return (x + y) % 256; },
            std::vector<unsigned>(256, colour));
    };
    // The pixel file once, then the colour file every 30 ms for 6 s; blue
    // from 3 s on.
    write(0x001F);
    toolkit->ChangeFiles({dir / "p.cg"});
    const int paints = window.Paints();
    int red_at = -1, blue_at = -1;
    for (int now = 10; now <= 6000; now += 10) {
        if (now == 3000)
            write(0x7C00);
        toolkit->PassTime(10);
        if (now % kEvery == 0)
            toolkit->ChangeFiles({dir / "p.cl"});
        toolkit->ProcessEvents();
        if (red_at < 0 && shown() == red)
            red_at = now;
        if (blue_at < 0 && shown() == blue)
            blue_at = now;
    }
    EXPECT_GT(red_at, 0);
    EXPECT_LE(red_at, kCeiling) << "shown at " << red_at << " ms";
    EXPECT_GT(blue_at, 3000);
    EXPECT_LE(blue_at, 3000 + kCeiling) << "shown at " << blue_at << " ms";
    EXPECT_LE(window.Paints() - paints, 6000 / kCeiling + 1) << "200 changes in 6 s";
    toolkit->PassTime(kFileQuiet);
    toolkit->ProcessEvents();
    EXPECT_EQ(shown(), blue);
}

// Where the system gives no watch, the user hears so once, and how to
// reload by hand.
TEST_F(Form1Test, WhereTheSystemGivesNoWatchTheUserIsToldOnce) {
    toolkit->SetWatchTrouble("no inotify watch left");
    const test::CerrCapture cerr;
    Start(dir / "p.cg");
    Form1->LoadImage(dir / "p.cl");
    Form1->LoadImage(dir / "p.cg");
    EXPECT_EQ(cerr.str(), "vavava: cannot watch " + dir / "p.cg" +
                              " for changes: no inotify watch left; press r to show it again\n");
}

TEST_F(Form1Test, TheFilesWatchedAreThoseTheLoaderLooksForAndThoseItFound) {
    const std::string up = dir / "up";
    std::filesystem::create_directory(up);
    test::WritePair(up + "/A1", [](int x, int) { return x & 0xFF; }, {0x7FFF});
    std::filesystem::rename(up + "/A1.cg", up + "/A1.CG");
    std::filesystem::rename(up + "/A1.cl", up + "/A1.CL");
    const struct {
        std::string given;
        std::vector<std::string> watched;
    } cases[] = {
        {dir / "p.cl", {dir / "p.cg", dir / "p.cl"}},
        {up + "/A1.cg", {up + "/A1.cg", up + "/A1.cl", up + "/A1.CG", up + "/A1.CL"}},
        // A pair that is not there yet is watched too: made, it is shown.
        {dir / "new.cg", {dir / "new.cg", dir / "new.cl"}},
    };
    Start(dir / "p.cg");
    for (const auto& c : cases) {
        Form1->LoadImage(c.given);
        EXPECT_EQ(toolkit->WatchedFiles(), c.watched) << c.given;
    }
    test::WritePair(dir / "new", [](int x, int) { return x & 0xFF; }, {0x7FFF});
    toolkit->ChangeFiles({dir / "new.cl"});
    toolkit->PassTime(kFileQuiet);
    toolkit->ProcessEvents();
    EXPECT_EQ(WindowOf(Form1).Caption(), AnsiString("vavaVA - " + dir / "new.cg"));
}

// A folder of 300 pairs whose listing the viewer may keep: its time is long
// ago, unless a test changes it.
class ManyPairsTest : public Form1Test {
protected:
    void SetUp() override {
        Form1Test::SetUp();
        folder = dir / "many";
        std::filesystem::create_directory(folder);
        test::WritePair(dir / "m", [](int x, int y) { return (x * y) & 0xFF; }, {0x7FFF});
        for (int i = 0; i < 300; ++i)
            Link(Name(i));
        KeepTime();
    }
    static std::string Name(int i) {
        char name[8];
        std::snprintf(name, sizeof name, "p%03d", i);
        return name;
    }
    void Link(const std::string& name) {
        std::filesystem::create_hard_link(dir / "m.cg", folder + "/" + name + ".cg");
        std::filesystem::create_hard_link(dir / "m.cl", folder + "/" + name + ".cl");
    }
    // Sets the folder's time to one in 2020, the same each time.
    void KeepTime() {
        const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
    }
    std::string Shown(const std::string& name) const {
        return "vavaVA - " + folder + "/" + name + ".cg";
    }
    std::string folder;
};

TEST_F(ManyPairsTest, EveryPressCountsButOnlyWhereTheyEndIsShown) {
    using host::Key;
    Start(folder + "/p000.cg");
    Form1->Show();
    toolkit->ProcessEvents();
    host::HeadlessWindow& window = WindowOf(Form1);
    const struct {
        std::vector<Key> keys; // all come before the viewer gets to the first
        std::string caption;
        int paints;
    } cases[] = {
        {std::vector<Key>(200, Key::Right), Shown("p200"), 1},
        {{Key::Right, Key::Right, Key::Right, Key::Left, Key::Space}, Shown("p203"), 1},
        {{Key::End, Key::Left, Key::Left, Key::Backspace}, Shown("p296"), 1},
        {std::vector<Key>(10, Key::PageDown), Shown("p299"), 1}, // the end stops them
        {{Key::Left, Key::Right}, Shown("p299"), 0},             // back where they began
        {{Key::Home}, Shown("p000"), 1},
        {{Key::Left}, Shown("p000"), 0},
    };
    for (const auto& c : cases) {
        const int paints = window.Paints();
        for (const Key key : c.keys)
            window.PressKey({key, false, false, false});
        toolkit->ProcessEvents();
        EXPECT_EQ(window.Caption().str(), c.caption);
        EXPECT_EQ(window.Paints() - paints, c.paints) << c.caption;
    }
}

TEST_F(ManyPairsTest, APairTheKeptListingNamesButThatDoesNotLoadHasTheFolderReadAgain) {
    using host::Key;
    Start(folder + "/p000.cg");
    Form1->Show();
    WindowOf(Form1).PressKey({Key::Right, false, false, false});
    toolkit->ProcessEvents();
    ASSERT_EQ(WindowOf(Form1).Caption().str(), Shown("p001"));
    // Changes that leave the folder's time as it was: p002 goes, p002a comes.
    std::filesystem::remove(folder + "/p002.cg");
    Link("p002a");
    KeepTime();
    WindowOf(Form1).PressKey({Key::Right, false, false, false});
    toolkit->ProcessEvents();
    EXPECT_EQ(WindowOf(Form1).Caption().str(), Shown("p002a"));
}

// Pairs q01 ... q40 whose even pixel files are cut short, in a folder whose
// listing the viewer may keep.
class CutPairsTest : public Form1Test {
protected:
    void SetUp() override {
        Form1Test::SetUp();
        folder = dir / "cut";
        std::filesystem::create_directory(folder);
        for (int i = 1; i <= 40; ++i) {
            const std::string base = folder + "/" + Name(i);
            test::WritePair(
                base, [i](int, int) { return i; }, std::vector<unsigned>(256, 0x7FFF));
            if (i % 2 == 0)
                std::filesystem::resize_file(base + ".cg", 100);
        }
        const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
    }
    static std::string Name(int i) {
        char name[8];
        std::snprintf(name, sizeof name, "q%02d", i);
        return name;
    }
    std::string Path(int i) const { return folder + "/" + Name(i) + ".cg"; }
    std::string folder;
};

// However the presses fall into the moments the viewer is busy, each one is
// one valid pair, and each group of them loads once, where it ends.
TEST_F(CutPairsTest, EachPressIsOneValidPairHoweverFastTheyCome) {
    using host::Key;
    const std::vector<Key> ten(10, Key::Right);
    const struct {
        const char* what;
        int from;
        std::vector<std::vector<Key>> groups; // each all before the viewer gets to it
        int to;
    } cases[] = {
        {"ten at once", 1, {ten}, 21},
        {"one, then nine", 1, {{Key::Right}, std::vector<Key>(9, Key::Right)}, 21},
        {"three, three, four",
         1,
         {std::vector<Key>(3, Key::Right), std::vector<Key>(3, Key::Right),
          std::vector<Key>(4, Key::Right)},
         21},
        {"one by one", 1, std::vector<std::vector<Key>>(10, {Key::Right}), 21},
        {"ten back at once", 21, {std::vector<Key>(10, Key::Left)}, 1},
        {"End, then three back", 1, {{Key::End, Key::Left, Key::Left, Key::Left}}, 33},
        {"on and back", 1, {{Key::Right, Key::Right, Key::Right, Key::Left, Key::Space}}, 7},
    };
    Start(Path(1));
    Form1->Show();
    toolkit->ProcessEvents();
    host::HeadlessWindow& window = WindowOf(Form1);
    for (const auto& c : cases) {
        ASSERT_TRUE(Form1->LoadImage(Path(c.from)));
        toolkit->ProcessEvents();
        const int paints = window.Paints();
        for (const auto& group : c.groups) {
            for (const Key key : group)
                window.PressKey({key, false, false, false});
            toolkit->ProcessEvents();
        }
        EXPECT_EQ(window.Caption().str(), "vavaVA - " + Path(c.to)) << c.what;
        EXPECT_EQ(window.Paints() - paints, static_cast<int>(c.groups.size())) << c.what;
    }
}

} // namespace
