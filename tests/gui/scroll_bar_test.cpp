// The form's vertical scroll bar on Qt: the bar narrows the client area, and
// what the form sets while the bar comes, as it reflows to the narrower
// client, is what the bar shows.
#include "viewer_support.h"

#include <QScrollBar>

namespace {

using ScrollBarTest = test::ViewerTest;

TEST_F(ScrollBarTest, ARangeSetWhileTheBarComesIsTheOneItShows) {
    Start();
    ShowWindow();
    const int wide = Form1->ClientWidth();
    // A range that depends on the width, as a grid's rows do.
    const auto reflow = [] { Form1->VertScrollBar->SetRange(400000 / Form1->ClientWidth()); };
    Form1->OnResize = [&](TObject*) { reflow(); };
    reflow();
    Settle();
    const QScrollBar* bar = TopLevel()->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_LT(Form1->ClientWidth(), wide) << "the bar did not narrow the client";
    EXPECT_EQ(Form1->VertScrollBar->Range(), 400000 / Form1->ClientWidth());
    EXPECT_EQ(bar->maximum() + bar->pageStep(), Form1->VertScrollBar->Range());
    EXPECT_EQ(bar->pageStep(), Form1->ClientHeight());
}

} // namespace
