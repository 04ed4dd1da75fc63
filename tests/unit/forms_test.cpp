// Forms, menus, the open dialog and drops of the portable layer, driven
// through our in-memory window backend.
#include "headless_support.h"
#include "vcl/dialogs.h"
#include "vcl/resources.h"

#include <string_view>

namespace {

// The handler names must match the keys in TTestForm::Methods(). A ShortCut is a key code plus
// modifier bits: 24659 is 0x6053, Ctrl (0x4000) and Shift (0x2000) with S (0x53), and 32883 is
// 0x8073, Alt (0x8000) with F4 (0x73).
constexpr std::string_view kTestFormResource = R"(object TestForm: TTestForm
  Left = 10
  Top = 20
  Width = 300
  Height = 200
  Caption = 'Test'
  Color = clBlack
  Menu = Menu
  OnClose = FormClose
  OnPaint = FormPaint
  object Menu: TMainMenu
    object FileItem: TMenuItem
      Caption = '&File'
      object SaveItem: TMenuItem
        Caption = '&Save'
        ShortCut = 24659
        OnClick = SaveClick
      end
      object QuitItem: TMenuItem
        Caption = '&Quit'
        ShortCut = 32883
        OnClick = QuitClick
      end
    end
  end
  object Dialog: TOpenDialog
    Filter = 'Pictures|*.cg;*.cl'
  end
end
)";

// The comma expression registers the text while statics are initialised, before a test can create
// the form, and then yields true for SetUp to check.
const bool registered =
    (host::RegisterResource("TTestForm",
                            {reinterpret_cast<const unsigned char*>(kTestFormResource.data()),
                             kTestFormResource.size()}),
     true);

class TTestForm : public TForm {
public:
    // TForm is constructed before Dialog is initialised, so the components from the resource can
    // be looked up by name here. Methods() is static because it is called before the object
    // exists.
    explicit TTestForm(TComponent* Owner)
        : TForm(Owner, "TTestForm", Methods()), Dialog(Published<TOpenDialog>("Dialog")) {}

    TOpenDialog* Dialog;
    void FormClose(TObject*, TCloseAction& Action) { Action = close_action; }
    // Calling an empty std::function throws, and tests that draw nothing leave on_paint unset.
    void FormPaint(TObject*) {
        if (on_paint)
            on_paint();
    }
    void SaveClick(TObject*) { clicks.push_back("Save"); }
    void QuitClick(TObject*) {
        clicks.push_back("Quit");
        Close();
    }

    // Collects the names of dropped files and hands each other message to TForm, which the form
    // needs for its normal handling.
    void Dispatch(void* Message) override {
        auto* m = static_cast<TMessage*>(Message);
        if (m->Msg != WM_DROPFILES)
            return TForm::Dispatch(Message);
        const auto drop = reinterpret_cast<HDROP>(m->WParam);
        drop_handles.push_back(drop);
        // Index 0xFFFFFFFF asks for the number of files instead of a name.
        for (UINT i = 0; i < DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
            // The length query leaves out the terminating NUL, which the copy does write, hence
            // the extra byte. For "/a.cg" the query gives 5, the buffer takes 6, and resize cuts
            // it back to the 5 characters copied.
            std::string name(DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
            name.resize(DragQueryFileA(drop, i, name.data(), static_cast<UINT>(name.size())));
            dropped.push_back(name);
        }
        // This releases the drop, so the handles kept in drop_handles are good for comparing only,
        // not for further queries.
        DragFinish(drop);
    }

    // What FormClose answers. With caFree closing the form ends the application, and a test sets
    // caNone to refuse.
    TCloseAction close_action = caFree;
    std::function<void()> on_paint;
    std::vector<std::string> clicks;
    std::vector<std::string> dropped;
    std::vector<HDROP> drop_handles;

private:
    // Links the handler names used in the resource to member functions. The table is built on the
    // first call and shared by all instances.
    static const host::MethodTable& Methods() {
        static const host::MethodTable methods = {
            {"FormClose", host::CloseMethod(&TTestForm::FormClose)},
            {"FormPaint", host::NotifyMethod(&TTestForm::FormPaint)},
            {"SaveClick", host::NotifyMethod(&TTestForm::SaveClick)},
            {"QuitClick", host::NotifyMethod(&TTestForm::QuitClick)},
        };
        return methods;
    }
};

class FormsTest : public test::HeadlessTest {
protected:
    // The base fixture comes first, since CreateForm needs the Application. CreateForm stores the
    // new form in the member it is given.
    void SetUp() override {
        HeadlessTest::SetUp();
        ASSERT_TRUE(registered);
        Application->CreateForm(form);
    }
    host::HeadlessWindow& Window() { return WindowOf(form); }

    TTestForm* form = nullptr;
};

TEST_F(FormsTest, TheWindowTakesTheFormsGeometryCaptionAndMenu) {
    host::HeadlessWindow& window = Window();
    EXPECT_EQ(window.Caption(), AnsiString("Test"));
    EXPECT_EQ(window.Left(), 10);
    EXPECT_EQ(window.Top(), 20);
    EXPECT_EQ(form->Width(), 300);
    EXPECT_EQ(form->Height(), 200);
    // The resource names its menu before the object of that name appears, so the reference has to
    // be resolved once the children are read.
    EXPECT_EQ(window.Menu(), form->Menu());
    EXPECT_FALSE(window.Visible());
    form->Show();
    EXPECT_TRUE(window.Visible());
    EXPECT_EQ(form->ClientWidth(), 300);
    // The menu bar takes its height from the form's 200, while the width has no border to lose.
    EXPECT_EQ(form->ClientHeight(), 200 - host::HeadlessWindow::kMenuBarHeight);
    EXPECT_TRUE(toolkit->Started());
    EXPECT_EQ(toolkit->ApplicationIcon().width, 32) << "the main icon did not reach the toolkit";
}

TEST_F(FormsTest, OnlyCaNoneKeepsTheFormOpen) {
    const struct {
        const char* way;
        TCloseAction action;
        bool ends;
    } cases[] = {
        {"close button", caNone, false}, {"Close()", caNone, false},
        {"close button", caHide, true},  {"close button", caFree, true},
        {"Close()", caMinimize, true},
    };
    for (const auto& c : cases) {
        // An application that has terminated cannot serve the next case, so each one starts
        // afresh. The raw toolkit pointer is taken before ownership moves away, and CreateForm
        // replaces the form pointer of the previous application.
        host::DoneApplication();
        auto owned = std::make_unique<host::HeadlessToolkit>();
        toolkit = owned.get();
        host::InitApplication(std::move(owned));
        Application->Initialize();
        Application->CreateForm(form);
        form->close_action = c.action;
        // The close is queued so that it happens inside Run(). The captured references stay valid
        // because Run() returns within the same iteration.
        toolkit->Post([&, way = std::string(c.way)] {
            if (way == "Close()")
                form->Close();
            else
                Window().PressCloseButton();
        });
        Application->Run();
        EXPECT_EQ(Application->Terminated(), c.ends) << c.way << " with action " << c.action;
        // When the close is refused, Run() returns only because the headless toolkit has no events
        // left.
        EXPECT_EQ(toolkit->RanDry(), !c.ends) << c.way << " with action " << c.action;
        // Only an accepted close button hides the window; Close() ends the application and leaves
        // it showing, as does a refusal.
        EXPECT_EQ(Window().Visible(), !c.ends || std::string(c.way) == "Close()")
            << c.way << " with action " << c.action;
    }
}

TEST_F(FormsTest, EachChangeIsPaintedOnce) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetWidth(8);
    bitmap.SetHeight(8); // index 0 everywhere, no palette: black
    // White behind a black bitmap lets the pixel checks tell the picture from the erased
    // background.
    form->Color = clWhite;
    form->on_paint = [&] { form->Canvas()->Draw(0, 0, &bitmap); };
    form->Show();
    toolkit->ProcessEvents();
    host::HeadlessWindow& window = Window();
    EXPECT_EQ(window.Paints(), 1) << "showing";
    // The 8 by 8 bitmap covers 20 to 27 in both directions, so pixel (21, 21) lies inside it.
    form->Canvas()->Draw(20, 20, &bitmap);
    toolkit->ProcessEvents();
    EXPECT_EQ(window.Paints(), 2) << "a draw outside a paint";
    EXPECT_EQ(window.Screen().Pixel(21, 21), 0xFF000000u) << "the draw outside a paint was lost";

    // The resize stands last because the width of 400 it sets is checked after the loop.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"an Invalidate", [&] { form->Invalidate(); }},
        {"an InvalidateRect", [&] { form->InvalidateRect(Rect(30, 30, 40, 40)); }},
        {"a resize", [&] { window.Resize(400, 300); }},
    };
    for (const auto& [change, make] : changes) {
        const int before = window.Paints();
        make();
        toolkit->ProcessEvents();
        EXPECT_EQ(window.Paints() - before, 1) << change;
        // What is on screen is what the form drew: the picture and the erased rest.
        EXPECT_EQ(window.Screen().Pixel(3, 3), 0xFF000000u) << change;
        // The rightmost column is far from the bitmap, so it must show the form's white, also in
        // the part a resize adds.
        EXPECT_EQ(window.Screen().Pixel(window.Screen().Width() - 1, 50), 0xFFFFFFFFu) << change;
    }
    EXPECT_EQ(window.Screen().Width(), 400);
}

TEST_F(FormsTest, APaintErasesOnlyWhatWasInvalidated) {
    form->Show();
    toolkit->ProcessEvents();
    form->Canvas()->Brush->Color = clWhite;
    // This white square is drawn once and no on_paint handler repeats it, so whatever a paint
    // erases stays erased. The form's own colour is black, from the resource.
    form->Canvas()->FillRect(Rect(0, 0, 100, 100));
    form->InvalidateRect(Rect(10, 10, 20, 20));
    toolkit->ProcessEvents();
    const host::Surface& screen = Window().Screen();
    EXPECT_EQ(screen.Pixel(15, 15), 0xFF000000u) << "not erased in the form's colour";
    EXPECT_EQ(screen.Pixel(25, 25), 0xFFFFFFFFu) << "erased outside the invalidated area";
}

// Text drawn in a paint comes in the form's Font as it is at that paint.
TEST_F(FormsTest, APaintDrawsTextInTheFormsFont) {
    // The colour has red in its low byte, while Pixel() gives alpha, red, green, blue: 0x0000FF is
    // read back as 0xFFFF0000.
    form->Font.Color = 0x0000FF;
    form->Font.Height = -16;
    form->on_paint = [this] { form->Canvas()->TextOut(0, 0, "-"); };
    form->Show();
    toolkit->ProcessEvents();
    const host::Surface& screen = Window().Screen();
    // At height 16 the dash fills rows 6 and 7 and reaches column 9, twice the size it has at
    // height 8, where it sits in row 3.
    EXPECT_EQ(screen.Pixel(0, 6), 0xFFFF0000u);
    EXPECT_EQ(screen.Pixel(9, 7), 0xFFFF0000u) << "not at the font's height";
    EXPECT_EQ(screen.Pixel(0, 5), 0xFF000000u);

    form->Font.Color = clWhite;
    form->Font.Height = -8;
    form->Invalidate();
    toolkit->ProcessEvents();
    EXPECT_EQ(screen.Pixel(0, 3), 0xFFFFFFFFu);
    // Row 6 held the larger dash, so black here proves that the old text was erased before the new
    // was drawn.
    EXPECT_EQ(screen.Pixel(0, 6), 0xFF000000u);
}

TEST_F(FormsTest, WhatIsDrawnWhileHiddenIsErasedAtFirstSight) {
    form->Canvas()->Brush->Color = clWhite;
    // The rectangle is larger than the form, so a white pixel after showing would mean that the
    // hidden drawing survived.
    form->Canvas()->FillRect(Rect(0, 0, 1000, 1000));
    form->Show();
    toolkit->ProcessEvents();
    EXPECT_EQ(Window().Screen().Pixel(5, 5), 0xFF000000u);
}

// The form shows its surface at the scale it is given, in full screen the
// area it is given centred, and passes wheel turns on; what they mean is the
// program's.
TEST_F(FormsTest, TheViewScaleShowsEachPixelAsABlockAndTheWheelReachesOnMouseWheel) {
    std::vector<std::pair<int, bool>> turns;
    // The delta is recorded as it comes, and the Ctrl state is read from the shift set.
    form->OnMouseWheel = [&](TObject* sender, TShiftState shift, int delta, bool&) {
        EXPECT_EQ(sender, form);
        turns.emplace_back(delta, shift.Contains(ssCtrl));
    };
    form->Show();
    toolkit->ProcessEvents();
    host::HeadlessWindow& window = Window();
    const int width = window.ClientWidth();
    form->SetViewScale(3);
    toolkit->ProcessEvents();
    EXPECT_EQ(window.View().block, 3);
    EXPECT_EQ(form->ClientWidth(), width) << "the surface never shrinks for a scale";
    window.Resize(window.Width() + 30, window.Height());
    toolkit->ProcessEvents();
    // The division rounds up so that no strip stays uncovered: a width of 300 gives 330 / 3 = 110
    // columns, and 331 would give 111.
    EXPECT_EQ(form->ClientWidth(), (width + 30 + 2) / 3) << "whole blocks cover the client area";

    form->SetCentredArea(Rect(0, 0, 10, 5));
    EXPECT_EQ(window.View().part, TRect{}) << "only in full screen";
    form->SetFullScreen(true);
    toolkit->ProcessEvents();
    EXPECT_TRUE(window.FullScreen());
    EXPECT_EQ(window.View().part, Rect(0, 0, 10, 5));
    // Ten columns in blocks of 3 are 30 pixels wide, and half of what remains goes to the left.
    EXPECT_EQ(window.View().left, (window.ClientWidth() - 30) / 2);
    form->SetFullScreen(false);
    toolkit->ProcessEvents();
    EXPECT_FALSE(window.FullScreen());

    window.TurnWheel(120, true);
    // A turn of less than a full notch of 120 must arrive unrounded.
    window.TurnWheel(-40, false);
    toolkit->ProcessEvents();
    EXPECT_EQ(turns, (std::vector<std::pair<int, bool>>{{120, true}, {-40, false}}));
}

TEST_F(FormsTest, MenusAndShortcutsReachTheirHandlers) {
    using host::Key;
    form->Show();
    host::HeadlessWindow& window = Window();
    // Items are found by their captions as written, ampersand included.
    window.ChooseMenu({"&File", "&Save"});
    window.PressKey({static_cast<Key>('S'), true, true, false});  // Ctrl+Shift+S
    window.PressKey({static_cast<Key>('S'), true, false, false}); // Ctrl+S: no item's
    window.PressKey({static_cast<Key>('S'), false, true, false}); // Shift+S: no item's
    toolkit->ProcessEvents();
    // One Save comes from the menu and one from Ctrl+Shift+S; a shortcut needs exactly its
    // modifiers, so the other two keys add nothing.
    EXPECT_EQ(form->clicks, (std::vector<std::string>{"Save", "Save"}));
    EXPECT_FALSE(Application->Terminated());

    // Three past F1 is F4. QuitClick calls Close(), and the default caFree then ends the
    // application.
    window.PressKey({static_cast<Key>(static_cast<int>(Key::F1) + 3), false, false, true});
    toolkit->ProcessEvents();
    EXPECT_EQ(form->clicks.back(), "Quit") << "Alt+F4";
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(FormsTest, TheOpenDialogGetsTheFilterAndKeepsTheChosenName) {
    form->Dialog->FileName = "/pics/start.cg";
    // The answer is set beforehand because Execute() does not return until the dialog is answered;
    // nullopt stands for cancelling.
    toolkit->AnswerOpenDialog(std::nullopt);
    EXPECT_FALSE(form->Dialog->Execute());
    EXPECT_EQ(form->Dialog->FileName, AnsiString("/pics/start.cg")) << "cancelling changed it";

    // The byte FF is not valid UTF-8 anywhere, so the name survives only if it is passed on as
    // plain bytes.
    toolkit->AnswerOpenDialog("/pics/\xFF.cg");
    EXPECT_TRUE(form->Dialog->Execute());
    EXPECT_EQ(form->Dialog->FileName, AnsiString("/pics/\xFF.cg"));

    ASSERT_EQ(toolkit->Dialogs().size(), 2u);
    EXPECT_EQ(toolkit->Dialogs()[0].file_name, "/pics/start.cg");
    // The second dialog still starts from the first name, as the cancelled one left FileName
    // alone.
    EXPECT_EQ(toolkit->Dialogs()[1].file_name, "/pics/start.cg");
    // The bar separates label from patterns and the semicolon separates the patterns, which are
    // also added to the label in brackets.
    EXPECT_EQ(toolkit->Dialogs()[0].filters,
              (std::vector<host::FileFilter>{{"Pictures (*.cg *.cl)", {"*.cg", "*.cl"}}}));
}

TEST_F(FormsTest, DropsReachDispatchOnlyWhileTheWindowAcceptsThem) {
    form->Show();
    host::HeadlessWindow& window = Window();
    window.Drop({"/ignored.cg"});
    toolkit->ProcessEvents();
    EXPECT_TRUE(form->dropped.empty()) << "a window that never asked took a drop";

    DragAcceptFiles(form->Handle(), TRUE);
    EXPECT_TRUE(window.AcceptsFiles());
    // At 304 characters the name exceeds the 260 of MAX_PATH, so a fixed buffer of that size would
    // cut it.
    const std::string long_name = "/" + std::string(300, 'x') + ".cg";
    window.Drop({"/a.cg", long_name, "/not\xFFutf8.cl"});
    toolkit->ProcessEvents();
    EXPECT_EQ(form->dropped, (std::vector<std::string>{"/a.cg", long_name, "/not\xFFutf8.cl"}));

    DragAcceptFiles(form->Handle(), FALSE);
    window.Drop({"/late.cg"});
    toolkit->ProcessEvents();
    EXPECT_EQ(form->dropped.size(), 3u);
}

TEST_F(FormsTest, TheSystemsDropHandleReachesDispatchAsItIs) {
    form->Show();
    host::HeadlessWindow& window = Window();
    // Counting from here makes the checks independent of drops that already exist.
    const int live = host::LiveDrops();
    window.DropHandle(host::CreateDrop({"/refused.cg"}));
    toolkit->ProcessEvents();
    EXPECT_TRUE(form->drop_handles.empty()) << "a window that never asked took a drop";
    // Dispatch never sees a refused drop and cannot call DragFinish, so the window has to free it.
    EXPECT_EQ(host::LiveDrops(), live) << "a refused drop was not freed";

    DragAcceptFiles(form->Handle(), TRUE);
    const HDROP drop = host::CreateDrop({"/a.cg", "/not\xFFutf8.cl"});
    window.DropHandle(drop);
    toolkit->ProcessEvents();
    // The very handle must arrive, not a new drop with the same names.
    EXPECT_EQ(form->drop_handles, std::vector<HDROP>{drop});
    EXPECT_EQ(form->dropped, (std::vector<std::string>{"/a.cg", "/not\xFFutf8.cl"}));
    // Here the count returns to its start through the DragFinish in Dispatch.
    EXPECT_EQ(host::LiveDrops(), live);
}

TEST_F(FormsTest, AnExceptionInAHandlerIsShownAndTheLoopGoesOn) {
    Application->Title = "a program";
    int paints = 0;
    form->on_paint = [&] {
        // Only the first paint throws, so a second count shows that painting still works
        // afterwards.
        if (++paints == 1)
            throw EOutOfResources("Out of paint");
    };
    form->Show();
    toolkit->ProcessEvents();
    form->Invalidate();
    toolkit->ProcessEvents();
    EXPECT_EQ(paints, 2);
    toolkit->Post([&] { form->Close(); });
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    ASSERT_EQ(toolkit->ErrorBoxes().size(), 1u);
    EXPECT_EQ(toolkit->ErrorBoxes()[0].first, "a program") << "the application's title";
    // The box adds the full stop that the exception's message lacks.
    EXPECT_EQ(toolkit->ErrorBoxes()[0].second, "Out of paint.");
}

// When a burst of changes is told: a quiet time after its last change, and
// never later than the ceiling after its first.
TEST(QuietTimeTest, ABurstIsToldOnceQuietOrAtTheCeiling) {
    constexpr long quiet = host::kFileQuietMilliseconds;
    constexpr long ceiling = host::kFileChangeCeilingMilliseconds;
    std::vector<long> every_30_ms;
    // Steps of 30 ms must stay shorter than the quiet time, or the burst would fall due between
    // two changes.
    for (long t = 0; t < 6000; t += 30)
        every_30_ms.push_back(t);
    const struct {
        const char* what;
        std::vector<long> changes;
        long due;
    } cases[] = {
        {"one change", {0}, quiet},
        {"two changes, the second in the quiet time", {0, 60}, 60 + quiet},
        {"changes that never rest", every_30_ms, ceiling},
        {"a change just before the ceiling", {0, ceiling - 1}, ceiling},
    };
    for (const auto& c : cases) {
        host::QuietTime burst;
        EXPECT_FALSE(burst.Due()) << c.what;
        // Changes from the due time on belong to a later burst, so they are held back.
        for (const long t : c.changes)
            if (t < c.due)
                burst.Changed(t);
        ASSERT_TRUE(burst.Due()) << c.what;
        EXPECT_EQ(*burst.Due(), c.due) << c.what;
        // Take() says yes once, when the due time is reached, and that empties the burst; an early
        // call must leave it as it was.
        EXPECT_FALSE(burst.Take(c.due - 1)) << c.what << ": early";
        EXPECT_TRUE(burst.Take(c.due)) << c.what;
        EXPECT_FALSE(burst.Take(c.due)) << c.what << ": told twice";
        EXPECT_FALSE(burst.Due()) << c.what;
        // The next change begins a burst of its own.
        burst.Changed(c.due + 20);
        // The ceiling of the old burst must not carry over: the new due time counts from the new
        // change alone.
        EXPECT_EQ(burst.Due(), c.due + 20 + quiet) << c.what;
        burst.Clear();
        EXPECT_FALSE(burst.Due()) << c.what << ": cleared";
    }
}

} // namespace
