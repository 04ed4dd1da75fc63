// The picture view on a form of its own, as a form that draws more than the
// picture (a gallery) would use it: the view zooms and fills the screen with
// the picture it is told of, whatever else the form draws.
#include "app/picture_view.h"
#include "headless_support.h"
#include "vcl/resources.h"

#include <string_view>

namespace {

constexpr std::string_view kGalleryResource = R"(object GalleryForm: TGalleryForm
  Left = 0
  Top = 0
  Width = 300
  Height = 200
  Caption = 'Gallery'
  Color = clBlack
end
)";

const bool registered =
    (host::RegisterResource("TGalleryForm",
                            {reinterpret_cast<const unsigned char*>(kGalleryResource.data()),
                             kGalleryResource.size()}),
     true);

class TGalleryForm : public TForm {
public:
    explicit TGalleryForm(TComponent* Owner)
        : TForm(Owner, "TGalleryForm", host::MethodTable{}), View(*this) {}
    PictureView View;
};

class PictureViewTest : public test::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        ASSERT_TRUE(registered);
        Application->CreateForm(form);
        form->Show();
        toolkit->ProcessEvents();
        for (TBitmap* bitmap : {&picture, &other}) {
            bitmap->SetPixelFormat(pf8bit);
            bitmap->SetWidth(176);
            bitmap->SetHeight(80);
        }
    }
    host::HeadlessWindow& Window() { return WindowOf(form); }
    std::pair<int, int> Client() { return {Window().ClientWidth(), Window().ClientHeight()}; }

    TGalleryForm* form = nullptr;
    TBitmap picture, other;
};

// The other bitmap, drawn last and further out, would allow no more than 2x
// on the 1024 x 768 screen and size the window for 376 x 180 pixels.
TEST_F(PictureViewTest, AFormThatDrawsTwoBitmapsZoomsToThePictureItToldTheViewOf) {
    TCanvas& canvas = *form->Canvas();
    canvas.Draw(0, 0, &picture);
    form->View.SetPicture(Rect(0, 0, 176, 80));
    canvas.Draw(200, 100, &other);
    toolkit->ProcessEvents();
    EXPECT_EQ(form->View.MaxZoom(), 5);
    form->View.SetZoom(3);
    toolkit->ProcessEvents();
    EXPECT_EQ(form->View.Zoom(), 3);
    EXPECT_EQ(Client(), std::make_pair(3 * 176, 3 * 80));

    form->View.SetFullScreen(true);
    toolkit->ProcessEvents();
    EXPECT_EQ(form->View.Zoom(), 5) << "the largest factor at which the picture fits";
    EXPECT_EQ(Window().View().part, Rect(0, 0, 176, 80)) << "only the picture, centred";
    form->View.SetFullScreen(false);
    toolkit->ProcessEvents();
    EXPECT_EQ(form->View.Zoom(), 3);
}

// What the form draws or fills never tells the view where its picture is.
TEST_F(PictureViewTest, ThePictureIsWhatTheViewIsToldNotWhatIsDrawn) {
    TCanvas& canvas = *form->Canvas();
    const struct {
        const char* step;
        std::function<void()> act;
        TRect picture;
        int zoom; // after a zoom in
    } steps[] = {
        {"a bitmap drawn, nothing told", [&] { canvas.Draw(5, 6, &picture); }, TRect{}, 1},
        {"told", [&] { form->View.SetPicture(Rect(5, 6, 181, 86)); }, Rect(5, 6, 181, 86), 2},
        {"another bitmap drawn", [&] { canvas.Draw(2, 3, &other); }, Rect(5, 6, 181, 86), 3},
        {"a fill over all", [&] { canvas.FillRect(Rect(0, 0, 1000, 1000)); }, Rect(5, 6, 181, 86),
         4},
        {"told there is none", [&] { form->View.SetPicture({}); }, TRect{}, 4},
    };
    for (const auto& s : steps) {
        s.act();
        toolkit->ProcessEvents();
        EXPECT_EQ(form->View.Picture(), s.picture) << s.step;
        form->View.SetZoom(form->View.Zoom() + 1);
        toolkit->ProcessEvents();
        EXPECT_EQ(form->View.Zoom(), s.zoom) << s.step;
    }
}

} // namespace
