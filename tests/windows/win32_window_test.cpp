// A form's window on the Win32 backend: clicks and double clicks reach the
// form at its own pixels, and its vertical scroll bar is the system's, set
// from the form and moved by the user.
#include "vcl/forms.h"
#include "vcl/resources.h"
#include "win/window_host.h"
#include "win32/win32_toolkit.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace {

// Sends mouse and scroll messages straight to a form's window and checks what the form's handlers
// are told; the other way round, it sets the form's scroll bar and checks what the system shows.
// The form is registered with a small resource text under its class name before SetUp creates it.
// SetUp's handlers append to clicks and scrolls, which the table tests clear before each message
// and read after it. SendMessageW returns only once the window has handled the message, so these
// tests run no message loop.
constexpr std::string_view kResource = R"(object ClickForm: TClickForm
  Left = 10
  Top = 20
  Width = 320
  Height = 240
  Caption = 'Clicks'
end
)";

// The comma expression registers the text as a side effect and yields true, so the constant is set
// only once the resource is there.
const bool registered =
    (host::RegisterResource("TClickForm", {reinterpret_cast<const unsigned char*>(kResource.data()),
                                           kResource.size()}),
     true);

class TClickForm : public TForm {
public:
    // The name passed on is the one the resource is registered under. The method table is empty
    // because the resource names no handlers; the tests assign theirs in code.
    explicit TClickForm(TComponent* Owner) : TForm(Owner, "TClickForm", Methods()) {}

private:
    static const host::MethodTable& Methods() {
        static const host::MethodTable methods;
        return methods;
    }
};

struct Click {
    TMouseButton button;
    bool shift, ctrl;
    int x, y;
    friend bool operator==(const Click&, const Click&) = default;
};

class Win32Window : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(registered);
        host::InitApplication(host::CreateWin32Toolkit());
        Application->Initialize();
        Application->CreateForm(form);
        form->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
            clicks.push_back({button, shift.Contains(ssShift), shift.Contains(ssCtrl), x, y});
        };
        // The handler gets no position, so -1, -1 marks a double click apart from a mouse-down.
        form->OnDblClick = [this](TObject*) { clicks.push_back({mbLeft, false, false, -1, -1}); };
        form->VertScrollBar->OnScroll = [this](TObject*) {
            scrolls.push_back(form->VertScrollBar->Position());
        };
        form->Show();
        window = form->Handle();
    }
    void TearDown() override { host::DoneApplication(); }

    SCROLLINFO ScrollInfo() const {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(window, SB_VERT, &info);
        return info;
    }
    // The style bit stays set for a bar that is shown but disabled, so this tells presence, not
    // use.
    bool BarShown() const { return (GetWindowLongPtrW(window, GWL_STYLE) & WS_VSCROLL) != 0; }
    // Asks the system, not the form, so that the form's own ClientWidth can be checked against it.
    int ClientWidth() const {
        RECT client{};
        GetClientRect(window, &client);
        return client.right - client.left;
    }

    TClickForm* form = nullptr;
    HWND window = nullptr;
    std::vector<Click> clicks;
    std::vector<int> scrolls;
};

TEST_F(Win32Window, ClicksReachTheFormAtItsPixelsWithTheirButtons) {
    ASSERT_EQ(form->DevicePixelRatio(), 1.0) << "the cases assume an unscaled screen";
    // told is the whole list in order: a double click comes first as a mouse-down at its pixel,
    // then as the -1, -1 entry.
    const struct {
        UINT message;
        WPARAM keys;
        int x, y;
        std::vector<Click> told;
    } cases[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, 5, 7, {{mbLeft, false, false, 5, 7}}},
        {WM_RBUTTONDOWN, MK_RBUTTON, 100, 50, {{mbRight, false, false, 100, 50}}},
        {WM_MBUTTONDOWN, MK_MBUTTON, 0, 0, {{mbMiddle, false, false, 0, 0}}},
        {WM_LBUTTONDBLCLK,
         MK_LBUTTON,
         30,
         40,
         {{mbLeft, false, false, 30, 40}, {mbLeft, false, false, -1, -1}}},
        // Outside the form's surface: nothing to tell.
        {WM_LBUTTONDOWN, MK_LBUTTON, 5000, 7, {}},
    };
    for (const auto& c : cases) {
        clicks.clear();
        SendMessageW(window, c.message, c.keys, MAKELPARAM(c.x, c.y));
        EXPECT_EQ(clicks, c.told) << std::hex << c.message << std::dec << " at " << c.x << ", "
                                  << c.y;
    }
}

TEST_F(Win32Window, TheSystemMakesDoubleClicksForTheFormsWindows) {
    // Without this class style the system sends a second WM_LBUTTONDOWN in place of
    // WM_LBUTTONDBLCLK. The test above sends the double click itself, so it would pass all the
    // same.
    EXPECT_NE(GetClassLongPtrW(window, GCL_STYLE) & CS_DBLCLKS, 0u);
}

TEST_F(Win32Window, TheScrollBarShowsTheFormsRangeAndGoesWithIt) {
    EXPECT_FALSE(BarShown());
    const int width = ClientWidth();
    form->VertScrollBar->SetRange(1000);
    ASSERT_TRUE(BarShown());
    SCROLLINFO info = ScrollInfo();
    EXPECT_EQ(info.nMin, 0);
    // nMax is inclusive: a range of 1000 runs from 0 to 999.
    EXPECT_EQ(info.nMax, 999);
    EXPECT_EQ(static_cast<int>(info.nPage), form->ClientHeight());
    EXPECT_EQ(ClientWidth(), width - GetSystemMetrics(SM_CXVSCROLL))
        << "the bar narrows the client";
    EXPECT_EQ(form->ClientWidth(), ClientWidth());
    form->VertScrollBar->SetPosition(120);
    EXPECT_EQ(ScrollInfo().nPos, 120);
    EXPECT_TRUE(scrolls.empty()) << "the form's own moves are not the user's";

    // All of it in view: the bar stays, disabled, so the client keeps its width.
    form->VertScrollBar->SetRange(form->ClientHeight() / 2);
    EXPECT_TRUE(BarShown());
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof bar;
    ASSERT_TRUE(GetScrollBarInfo(window, OBJID_VSCROLL, &bar));
    // rgstate[0] is the state of the bar as a whole; the later entries are for its arrows and
    // other parts.
    EXPECT_NE(bar.rgstate[0] & STATE_SYSTEM_UNAVAILABLE, 0u);

    form->VertScrollBar->SetRange(0);
    EXPECT_FALSE(BarShown());
    EXPECT_EQ(ClientWidth(), width);
}

TEST_F(Win32Window, TheUsersMovesOfTheBarReachTheForm) {
    form->VertScrollBar->SetRange(1000);
    const int page = form->ClientHeight();
    ASSERT_GT(page, 20);
    // The furthest position leaves a full page in view. With a page of 200, last is 800, a line is
    // 20, and a page down from 10 gives 210. The table needs a page of at most 495, or 10 + page
    // would pass last; mind this when changing the form's height.
    const int last = 1000 - page;
    const struct {
        WORD request;
        int from, to;
    } cases[] = {
        {SB_LINEDOWN, 0, page / 10}, {SB_LINEUP, 50, 50 - page / 10},
        {SB_LINEUP, 0, 0},           {SB_PAGEDOWN, 10, 10 + page},
        {SB_PAGEUP, 10, 0},          {SB_BOTTOM, 0, last},
        {SB_TOP, last, 0},           {SB_PAGEDOWN, last, last},
    };
    for (const auto& c : cases) {
        form->VertScrollBar->SetPosition(c.from);
        // Cleared after the starting position is set, so that scrolls holds only what the message
        // caused.
        scrolls.clear();
        SendMessageW(window, WM_VSCROLL, MAKEWPARAM(c.request, 0), 0);
        EXPECT_EQ(form->VertScrollBar->Position(), c.to) << c.request << " from " << c.from;
        EXPECT_EQ(ScrollInfo().nPos, c.to) << c.request << " from " << c.from;
        // A request that leaves the position where it was, such as a line up at 0, must not call
        // OnScroll.
        EXPECT_EQ(scrolls, c.to == c.from ? std::vector<int>{} : std::vector<int>{c.to})
            << c.request << " from " << c.from;
    }
}

// What the form shows reflows to the narrower client the bar leaves it, and
// sets a new range while the bar is being shown: the bar keeps that one.
TEST_F(Win32Window, ARangeSetWhileTheBarComesIsTheOneItShows) {
    // The range depends on the width: 300 pixels give 1333, and 283 give 1413. Showing the bar
    // narrows the client, so OnResize sets the larger range while the first SetRange is still
    // under way, and the first must not put its own value back.
    const auto reflow = [this] { form->VertScrollBar->SetRange(400000 / form->ClientWidth()); };
    form->OnResize = [&](TObject*) { reflow(); };
    // The range for the client without the bar; if the form still has it afterwards, no resize
    // came and the last check would prove nothing.
    const int before = 400000 / form->ClientWidth();
    reflow();
    ASSERT_TRUE(BarShown());
    ASSERT_NE(form->VertScrollBar->Range(), before) << "the bar did not narrow the client";
    EXPECT_EQ(static_cast<int>(ScrollInfo().nMax) + 1, form->VertScrollBar->Range());
}

// The client area asked for is the client area given, the bar beside it.
TEST_F(Win32Window, AClientSizeAskedForLeavesRoomForTheBar) {
    const std::optional<host::Size> largest = form->MaxWindowClientSize();
    ASSERT_TRUE(largest);
    form->VertScrollBar->SetRange(5000);
    ASSERT_TRUE(BarShown());
    // The bar's width comes off the largest client, since the window itself can grow no further.
    EXPECT_EQ(form->MaxWindowClientSize()->width, largest->width - GetSystemMetrics(SM_CXVSCROLL));
    form->SetWindowClientSize(300, 200);
    EXPECT_EQ(ClientWidth(), 300);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.bottom, 200);
}

} // namespace
