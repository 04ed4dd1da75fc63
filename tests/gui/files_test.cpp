// The viewer on Qt and the files it shows: a pair changed on disk is shown
// again, and presses that come together are all counted.
#include "viewer_support.h"

#include <QKeyEvent>

#include <cstdio>
#include <filesystem>

namespace {

using test::ViewerTest;

TEST_F(ViewerTest, APairChangedOnDiskIsShownAgain) {
    namespace fs = std::filesystem;
    const struct {
        const char* how;
        std::function<void(const test::TempDir&, const std::vector<unsigned>&)> change;
    } cases[] = {
        {"rewritten in place",
         [](auto& dir, auto& words) { test::WritePair(dir / "p", test::PixelIndex, words); }},
        // As cgcl import --force does: both written aside, then renamed into place.
        {"replaced by renames",
         [](auto& dir, auto& words) {
             test::WritePair(dir / ".new", test::PixelIndex, words);
             fs::rename(dir / ".new.cl", dir / "p.cl");
             fs::rename(dir / ".new.cg", dir / "p.cg");
         }},
    };
    Start({pair_cg});
    ShowWindow();
    ASSERT_EQ(PictureMismatches(), 0);
    // Each round has a colour of its own, 0x001F and then 0x03E0; with one colour for both, the
    // second would pass on the picture left by the first.
    unsigned word = 0x001F;
    for (const auto& c : cases) {
        // All 256 words are the same, so one pixel is enough to tell whether the new palette is on
        // show.
        c.change(dir, std::vector<unsigned>(256, word));
        const std::uint32_t colour = test::RgbOfWord(word);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Screen().Pixel(10, 10) == colour; }, 5000))
            << c.how;
        word <<= 5;
    }
}

TEST_F(ViewerTest, PressesThatComeTogetherAreAllCounted) {
    namespace fs = std::filesystem;
    const fs::path folder = dir.path() / "many";
    fs::create_directory(folder);
    for (int i = 0; i < 60; ++i)
        for (const char* ext : {".cg", ".cl"}) {
            char name[16];
            std::snprintf(name, sizeof name, "q%d%s", i, ext);
            fs::create_hard_link(dir.path() / (std::string("p") + ext), folder / name);
        }
    Start({(folder / "q0.cg").string()});
    ShowWindow();
    // Posted events stay queued until qWaitFor runs the event loop, so all fifty are pending at
    // once.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::postEvent(TopLevel(),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier));
    // Fifty steps from q0 end at q50; the pairs go on to q59, so a press counted twice would show.
    const AnsiString caption("vavaVA - " + (folder / "q50.cg").string());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form1->Caption() == caption; }, 5000))
        << Form1->Caption().str();
    // Lets anything still pending through, so that a caption which only passed q50 on its way is
    // caught.
    Settle();
    EXPECT_EQ(Form1->Caption(), caption);
}

} // namespace
