// The real main form on our in-memory backend: what its resource wires, and
// its menu driven by shortcuts and dialog answers, without any toolkit.
#include "fmwzcgcl.h"
#include "headless_support.h"

#include <filesystem>
#include <span>

namespace {

class Form1Test : public test::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        IsConsole = false;
        test::WritePair(
            dir / "p", [](int x, int y) { return (x + y) % 256; },
            std::vector<unsigned>(256, 0x7FFF));
    }
    void TearDown() override {
        HeadlessTest::TearDown();
        Form1 = nullptr;
        IsConsole = true;
    }
    void Start(std::string arg) {
        std::vector<char*> argv = {program, arg.data()};
        host::SetCommandLine(argv);
        Application->CreateForm(Form1);
    }

    test::TempDir dir;
    char program[7] = "vavava";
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
    for (int i = 0; i < 10000; ++i) {
        shown += Form1->LoadImage(names[i % 5]);
        // The one current picture: its colour table's palette and its bitmap's.
        ASSERT_LE(host::LiveGdiObjects(), gdi_before_ + 2) << "after load " << i;
    }
    EXPECT_EQ(shown, 4000);
    toolkit->ProcessEvents();
    EXPECT_EQ(WindowOf(Form1).Screen().Pixel(175, 0), 0xFFF8F8F8u);
    // TearDown frees the form and checks that the count is back where it began.
}

} // namespace
