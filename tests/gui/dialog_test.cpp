// File > Open through Ctrl+O, the dialog driven through its own widgets.
#include "open_dialog_support.h"

#include "qt/qt_open_dialog.h"

#include <QScreen>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <set>
#include <span>
#include <thread>
#include <unistd.h>

namespace {

using test::ChooseRow;
using test::CurrentRow;
using test::HasParts;
using test::OpenWith;
using test::Rows;
using test::Shown;
using test::TypeAndAccept;
using test::ViewerTest;
using Strings = std::vector<std::string>;

// A picture of its own for each pair, told apart by shift.
auto shifted(int shift) {
    // The remainder keeps the index below 200, so index 199 with shift 1 becomes 0. Shifts less
    // than 200 apart give a different index at every pixel.
    return [shift](int x, int y) { return (test::PixelIndex(x, y) + shift) % 200; };
}

// Counts the pixels of the 176 x 80 picture on the form that differ from the pair written with
// shifted(shift) and PairWords(). Zero means that this very pair is on show; the expected colours
// are worked out anew, not read back from a file.
int mismatches_with_shift(int shift) {
    const std::vector<unsigned> words = test::PairWords();
    const host::Surface& s = Form1->ClientSurface();
    int wrong = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 176; ++x)
            wrong += s.Pixel(x, y) !=
                     test::RgbOfWord(words[static_cast<std::size_t>(shifted(shift)(x, y))]);
    return wrong;
}

// A name typed into the dialog (UTF-8, as it shows), the name it comes back
// as, and whether that pair loads.
struct TypedName {
    std::string typed;
    // FileName must hold exactly these bytes afterwards. The ending stays as typed, so a .cl name
    // comes back as .cl.
    std::string file_name;
    bool loads;
};

// Types each into a dialog of its own, opened on preset unless it is empty.
void expect_typed_names(std::span<const TypedName> names, const std::string& preset = {}) {
    for (const TypedName& c : names) {
        // FileName outlives a dialog, so without a preset each dialog opens at the name the case
        // before it left.
        if (!preset.empty())
            Form1->OpenDialog1->FileName = preset;
        OpenWith([&](QDialog* d) {
            ASSERT_TRUE(HasParts(d));
            TypeAndAccept(d, c.typed);
        });
        EXPECT_EQ(Form1->OpenDialog1->FileName, AnsiString(c.file_name)) << c.typed;
        EXPECT_EQ(Form1->Caption(), AnsiString(c.loads ? "vavaVA - " + c.file_name : "vavaVA"))
            << c.typed;
    }
}

TEST_F(ViewerTest, OpenShowsOnlyPixelFilesAndCancelKeepsEverything) {
    std::filesystem::create_directory(dir / "sub");
    Start({pair_cg});
    ShowWindow();
    // Each way out leaves the picture, the caption and the name as they
    // were, after a walk and a typed name; the next opening starts afresh.
    const std::function<void(QDialog*)> cancels[] = {
        [](QDialog* d) { QTest::keyClick(test::NameEdit(d), Qt::Key_Escape); },
        [](QDialog* d) { QTest::mouseClick(test::CancelButton(d), Qt::LeftButton); },
        [](QDialog* d) { d->close(); },
    };
    for (const auto& cancel : cancels) {
        OpenWith([&](QDialog* d) {
            ASSERT_TRUE(HasParts(d));
            EXPECT_EQ(test::FilterBox(d)->count(), 1);
            EXPECT_EQ(test::FilterBox(d)->currentText().toStdString(), "CG Files(*.cg)");
            // It opens at the file named on the command line.
            EXPECT_EQ(Shown(d), dir.path().string());
            EXPECT_EQ(CurrentRow(d), "p.cg");
            EXPECT_EQ(test::NameEdit(d)->text().toStdString(), "p.cg");
            // Gives cancel both a change of folder and a new name to throw away; either one
            // leaking into FileName would fail the comparison with pair_cg below.
            ChooseRow(d, "sub");
            test::NameEdit(d)->setText("x.cg");
            cancel(d);
            EXPECT_FALSE(d->isVisible());
        });
        EXPECT_EQ(Form1->Caption(), AnsiString("vavaVA - " + pair_cg));
        EXPECT_EQ(PictureMismatches(), 0);
        EXPECT_EQ(Form1->OpenDialog1->FileName, AnsiString(pair_cg));
    }
}

TEST_F(ViewerTest, OpenLoadsTheChosenNameAndStartsThereNextTime) {
    test::WritePair(dir / "other", test::PixelIndex, test::PairWords());
    std::filesystem::create_directory(dir / "sub");
    test::WritePair(dir / "sub/deep", test::PixelIndex, test::PairWords());
    Start({pair_cg});
    ShowWindow();
    // Typed names: absolute, or relative to the folder shown; a name that
    // names nothing, even in a folder that does not exist, is accepted and
    // the load fails quietly.
    const TypedName cases[] = {
        {dir / "other.cg", dir / "other.cg", true},
        {"sub/deep.cg", dir / "sub/deep.cg", true},
        {"sub/../other.cl", dir / "sub/../other.cl", true},
        {"./new.cg", dir / "./new.cg", false},
        {dir / "no/such/folder/x.cg", dir / "no/such/folder/x.cg", false},
    };
    // The preset brings every dialog back to dir. Without it the case after sub/deep.cg would
    // start in sub, and sub/../other.cl would be looked for below that folder.
    expect_typed_names(cases, pair_cg);
    // The last case does not load, so no picture may be left and the client area is plain
    // background. A loading case put at the end of the list would break this check.
    EXPECT_EQ(BackgroundMismatches(button_face, false), 0);

    // Next time it starts at the last name, its folder, or the nearest
    // folder of it that exists; accepted unchanged, the name keeps its bytes.
    const std::string elsewhere = dir / "gone\xFF/x.cg";
    struct Again {
        std::string preset;
        std::string folder_shown;
        std::string name_shown;
    };
    // The .cl half of a pair is as good a start as the .cg half. The folder gone\xFF does not
    // exist, so the third opens in dir and the field keeps the missing folder in the name, its
    // stray byte shown as U+FFFD.
    const Again agains[] = {
        {dir / "other.cg", dir.path().string(), "other.cg"},
        {dir / "sub/deep.cl", dir / "sub", "deep.cl"},
        {elsewhere, dir.path().string(), dir / "gone\uFFFD/x.cg"},
    };
    for (const Again& a : agains) {
        Form1->OpenDialog1->FileName = a.preset;
        OpenWith([&](QDialog* d) {
            ASSERT_TRUE(HasParts(d));
            EXPECT_EQ(Shown(d), a.folder_shown);
            EXPECT_EQ(test::NameEdit(d)->text().toStdString(), a.name_shown);
            QTest::mouseClick(test::OpenButton(d), Qt::LeftButton);
        });
        // For the third name this compares the byte 0xFF, which the text in the field has already
        // lost; a name built from that text would hold the three bytes of U+FFFD instead.
        EXPECT_EQ(Form1->OpenDialog1->FileName, AnsiString(a.preset));
    }
    EXPECT_TRUE(shown_exceptions.empty());
}

TEST_F(ViewerTest, NamesThatAreNotUtf8SurviveTheOpenDialog) {
    const std::string preset = dir / "pic\xFF\xFE.cg";
    test::WritePair(dir / "pic\xFF\xFE", test::PixelIndex, test::PairWords());
    Start({preset});
    ShowWindow();
    // Accepted unchanged, the preset keeps its bytes although the dialog
    // can only show them as U+FFFD.
    OpenWith([](QDialog* d) {
        ASSERT_TRUE(HasParts(d));
        QTest::keyClick(test::NameEdit(d), Qt::Key_Return);
    });
    EXPECT_EQ(Form1->OpenDialog1->FileName, AnsiString(preset));
    EXPECT_EQ(Form1->Caption(), AnsiString("vavaVA - " + preset));

    // A typed name takes the bytes of the one entry that shows as it does;
    // when two entries show alike, neither is guessed.
    test::WritePair(dir / "Latin1 caf\xE9", test::PixelIndex, test::PairWords());
    test::WritePair(dir / "a\xFF", test::PixelIndex, test::PairWords());
    test::WritePair(dir / "a\xFE", test::PixelIndex, test::PairWords());
    const TypedName cases[] = {
        {dir / "Latin1 caf\uFFFD.cl", dir / "Latin1 caf\xE9.cl", true},
        {dir / "a\uFFFD.cg", dir / "a\uFFFD.cg", false},
    };
    expect_typed_names(cases);
    EXPECT_TRUE(shown_exceptions.empty());
}

TEST_F(ViewerTest, TheListOffersEveryNameWhateverItsBytes) {
    // Two of them show alike; each row still stands for its own entry.
    const std::string e9 = "\xE9", e8 = "\xE8";
    const std::vector<std::string> bases = {"caf" + e9, e9 + "a", e8 + "a", "ok"};
    // The place in bases gives the shift: caf is written with 1 and ok with 4. The check of the
    // picture below works back from place to shift, so both must add the same 1.
    for (std::size_t i = 0; i < bases.size(); ++i)
        test::WritePair(dir / bases[i], shifted(static_cast<int>(i) + 1), test::PairWords());
    Start({dir / "ok.cg"});
    ShowWindow();
    OpenWith([](QDialog* d) {
        ASSERT_TRUE(HasParts(d));
        EXPECT_EQ(Rows(d),
                  (Strings{"..", "caf\uFFFD.cg", "ok.cg", "p.cg", "\uFFFDa.cg", "\uFFFDa.cg"}));
    });
    struct Row {
        std::string shown;
        int nth;
    };
    const Row rows[] = {{"caf\uFFFD.cg", 0}, {"\uFFFDa.cg", 0}, {"\uFFFDa.cg", 1}};
    // A set leaves open which of the two like rows comes first. If both led to the same entry, it
    // would hold two names instead of three.
    std::set<std::string> chosen;
    for (const Row& row : rows) {
        OpenWith([&](QDialog* d) {
            ASSERT_TRUE(HasParts(d));
            ChooseRow(d, row.shown, row.nth);
        });
        const std::string name = Form1->OpenDialog1->FileName.str();
        chosen.insert(name);
        EXPECT_EQ(Form1->Caption(), AnsiString("vavaVA - " + name));
        // The picture is the one of the pair with exactly these bytes.
        const auto base = std::find_if(bases.begin(), bases.end(), [&](const std::string& b) {
            return dir / (b + ".cg") == name;
        });
        // Ends the test when the name is none of those written; otherwise the picture would be
        // compared with shift 5, which no pair here was written with.
        ASSERT_NE(base, bases.end()) << name;
        EXPECT_EQ(mismatches_with_shift(static_cast<int>(base - bases.begin()) + 1), 0) << name;
    }
    EXPECT_EQ(chosen, (std::set<std::string>{dir / ("caf" + e9 + ".cg"), dir / (e9 + "a.cg"),
                                             dir / (e8 + "a.cg")}));
    EXPECT_TRUE(shown_exceptions.empty());
}

TEST_F(ViewerTest, TheDialogWalksFoldersByKeysMouseAndTypedPaths) {
    std::filesystem::create_directories(dir / "sub/inner");
    test::WritePair(dir / "sub/inner/deep", test::PixelIndex, test::PairWords());
    // Natural order alone would put alpha.cg before zeta.
    test::WritePair(dir / "alpha", test::PixelIndex, test::PairWords());
    std::filesystem::create_directory(dir / "zeta");
    Start({pair_cg});
    ShowWindow();
    const std::string top = dir.path().string();
    const std::string above = dir.path().parent_path().string();
    const std::string folder_name = dir.path().filename().string();
    struct Step {
        const char* what;
        std::function<void(QDialog*)> act;
        std::string folder;
        std::string current; // the row that has the cursor afterwards
    };
    // The steps share one dialog and each starts where the one before it ended, so their order
    // matters: sub, sub, inner, sub, top, above, top, above, inner. Going up leaves the cursor on
    // the folder just left. The typed path begins with folder_name because the dialog then shows
    // the folder above.
    const Step steps[] = {
        {"Enter on a folder", [](QDialog* d) { ChooseRow(d, "sub"); }, dir / "sub", ""},
        {"Down from the parent row",
         [](QDialog* d) {
             test::SelectRow(d, "..");
             QTest::keyClick(test::FolderList(d), Qt::Key_Down);
         },
         dir / "sub", "inner"},
        {"Enter on the row reached",
         [](QDialog* d) { QTest::keyClick(test::FolderList(d), Qt::Key_Return); },
         dir / "sub/inner", ""},
        {"Backspace", [](QDialog* d) { QTest::keyClick(test::FolderList(d), Qt::Key_Backspace); },
         dir / "sub", "inner"},
        {"Alt+Up",
         [](QDialog* d) { QTest::keyClick(test::FolderList(d), Qt::Key_Up, Qt::AltModifier); }, top,
         "sub"},
        {"Enter on ..", [](QDialog* d) { ChooseRow(d, ".."); }, above, folder_name},
        {"a double click",
         [&](QDialog* d) {
             test::SelectRow(d, folder_name);
             QListView* list = test::FolderList(d);
             // The folder above may hold many other entries, so the row is brought into view
             // first; otherwise its centre could lie outside the viewport and the clicks would
             // miss it.
             list->scrollTo(list->currentIndex());
             const QPoint at = list->visualRect(list->currentIndex()).center();
             // As a mouse sends it: a click, then the second press.
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
         },
         top, ""},
        {"the up button", [](QDialog* d) { QTest::mouseClick(test::UpButton(d), Qt::LeftButton); },
         above, folder_name},
        {"a typed folder", [&](QDialog* d) { TypeAndAccept(d, folder_name + "/sub/inner"); },
         dir / "sub/inner", ""},
    };
    OpenWith([&](QDialog* d) {
        ASSERT_TRUE(HasParts(d));
        EXPECT_EQ(Rows(d), (Strings{"..", "sub", "zeta", "alpha.cg", "p.cg"}));
        for (const Step& step : steps) {
            step.act(d);
            // The folder is read apart from the key or click that asks for it, so rows and cursor
            // are checked only once the listing is in.
            test::WaitForListing(d);
            ASSERT_TRUE(d->isVisible()) << step.what;
            EXPECT_EQ(Shown(d), step.folder) << step.what;
            if (!step.current.empty()) {
                EXPECT_EQ(CurrentRow(d), step.current) << step.what;
            }
        }
        // A typed folder is opened, not chosen.
        EXPECT_EQ(test::NameEdit(d)->text().toStdString(), "");
        EXPECT_EQ(Rows(d), (Strings{"..", "deep.cg"}));
        ChooseRow(d, "deep.cg");
    });
    EXPECT_EQ(Form1->Caption(), AnsiString("vavaVA - " + dir / "sub/inner/deep.cg"));
    EXPECT_EQ(PictureMismatches(), 0);
}

// The dialog on its own, as TOpenDialog asks for it.
class OpenDialogTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        // The current folder belongs to the whole process. Tests below move it, and without
        // TearDown putting it back later tests would start in a folder of this one.
        saved_folder_ = std::filesystem::current_path();
    }
    void TearDown() override {
        std::filesystem::current_path(saved_folder_);
        ViewerTest::TearDown();
    }

    // Shows the dialog without a form: answer drives it while RunQtOpenDialog runs, and the result
    // is stored through the captured reference. It is empty after a cancel and otherwise holds the
    // chosen path.
    static std::optional<std::string> Run(const host::OpenDialogRequest& request,
                                          const std::function<void(QDialog*)>& answer) {
        std::optional<std::string> chosen;
        test::AnswerOpenDialog([&] { chosen = host::RunQtOpenDialog(request); }, answer);
        return chosen;
    }

private:
    std::filesystem::path saved_folder_;
};

TEST_F(OpenDialogTest, FiltersApplyToFilesAndStartsInTheCurrentFolder) {
    // The contents do not matter, as these files are only listed. A1, a2 and A10 tell natural
    // order without regard to case from byte order, which would put A10.cg before a2.cg.
    for (const char* name : {"A1.CG", "a2.cg", "A10.cg", "b.cl", "notes.txt", ".hidden.cg"})
        test::WriteFile(dir / name, {1});
    std::filesystem::create_directory(dir / "folder.txt");
    std::filesystem::create_directory(dir / ".git");
    std::filesystem::current_path(dir.path());
    const std::string cwd = std::filesystem::current_path().string();
    const host::OpenDialogRequest request{
        {{"Pixel files (*.cg)", {"*.cg"}}, {"Colour or pixel files (*.CL *.cg)", {"*.CL", "*.cg"}}},
        ""};
    // Hidden entries are left out, folders come first whatever the filter,
    // and the patterns' letters match either case.
    struct Case {
        int filter;
        Strings rows;
    };
    const Case cases[] = {
        {0, {"..", "folder.txt", "A1.CG", "a2.cg", "A10.cg", "p.cg"}},
        {1, {"..", "folder.txt", "A1.CG", "a2.cg", "A10.cg", "b.cl", "p.cg", "p.cl"}},
        {0, {"..", "folder.txt", "A1.CG", "a2.cg", "A10.cg", "p.cg"}},
    };
    const std::optional<std::string> chosen = Run(request, [&](QDialog* d) {
        ASSERT_TRUE(HasParts(d));
        EXPECT_EQ(Shown(d), cwd);
        EXPECT_EQ(test::NameEdit(d)->text().toStdString(), "");
        EXPECT_EQ(test::FilterBox(d)->itemText(1).toStdString(),
                  "Colour or pixel files (*.CL *.cg)");
        for (const Case& c : cases) {
            test::FilterBox(d)->setCurrentIndex(c.filter);
            EXPECT_EQ(Rows(d), c.rows) << "filter " << c.filter;
        }
        ChooseRow(d, "A10.cg");
    });
    EXPECT_EQ(chosen, cwd + "/A10.cg");
}

TEST_F(OpenDialogTest, DotDotAfterALinkIsWhereTheSystemGoes) {
    // sym/link/.. is sym/other, where the link's target lives, not sym.
    const std::filesystem::path sym = dir / "sym";
    std::filesystem::create_directories(sym / "other/sub");
    // The two pairs share a name but not a picture: shift 1 in sym, shift 2 in sym/other.
    // Shortening link/../B.cg to B.cg as text would bring up shift 1.
    test::WritePair(sym / "B", shifted(1), test::PairWords());
    test::WritePair(sym / "other/B", shifted(2), test::PairWords());
    std::filesystem::create_directory_symlink("other/sub", sym / "link");
    std::filesystem::current_path(sym);
    Start({"link/../B.cg"});
    ShowWindow();
    ASSERT_EQ(mismatches_with_shift(2), 0);

    // It opens where the picture shown is, and what is picked is what loads:
    // the preset as it is, its row, or the other B.cg a folder up.
    struct Pick {
        const char* what;
        std::function<void(QDialog*)> act;
        // The preset's own row gives back the preset as it was spelled, not a path built from the
        // folder shown and the row.
        std::string file_name;
        int shift;
    };
    const Pick picks[] = {
        {"Open", [](QDialog* d) { QTest::mouseClick(test::OpenButton(d), Qt::LeftButton); },
         "link/../B.cg", 2},
        {"its row", [](QDialog* d) { ChooseRow(d, "B.cg"); }, "link/../B.cg", 2},
        {"the row a folder up",
         [](QDialog* d) {
             QTest::mouseClick(test::UpButton(d), Qt::LeftButton);
             test::WaitForListing(d);
             EXPECT_EQ(Rows(d), (Strings{"..", "link", "other", "B.cg"}));
             ChooseRow(d, "B.cg");
         },
         sym / "B.cg", 1},
    };
    for (const Pick& pick : picks) {
        Form1->OpenDialog1->FileName = "link/../B.cg";
        OpenWith([&](QDialog* d) {
            ASSERT_TRUE(HasParts(d));
            EXPECT_EQ(Shown(d), (sym / "other").string()) << pick.what;
            EXPECT_EQ(CurrentRow(d), "B.cg") << pick.what;
            pick.act(d);
        });
        EXPECT_EQ(Form1->OpenDialog1->FileName, AnsiString(pick.file_name)) << pick.what;
        EXPECT_EQ(mismatches_with_shift(pick.shift), 0) << pick.what;
    }

    // Typed folders are followed as the system follows them too.
    struct Typed {
        std::string typed;
        std::string folder;
    };
    // The second goes from link to sym/other/sub, up to sym/other and up again to sym; dropping
    // link/.. as text would end in dir. The third passes sym/other, sym/other/sub, sym/other and
    // sym before it reaches link. A link that comes last keeps its own name, so it shows as
    // sym/link and not as sym/other/sub.
    const Typed typed[] = {
        {"link/..", sym / "other"},
        {(sym / "link/../..").string(), sym.string()},
        {"link/../sub/./../../link", sym / "link"},
        {"link", sym / "link"},
        {"other/sub/..", sym / "other"},
    };
    for (const Typed& t : typed) {
        Form1->OpenDialog1->FileName = (sym / "B.cg").string();
        OpenWith([&](QDialog* d) {
            ASSERT_TRUE(HasParts(d));
            TypeAndAccept(d, t.typed);
            ASSERT_TRUE(d->isVisible()) << t.typed;
            EXPECT_EQ(Shown(d), t.folder) << t.typed;
        });
    }
    EXPECT_TRUE(shown_exceptions.empty());
}

TEST_F(OpenDialogTest, ATildeAtTheStartStandsForAHomeFolder) {
    const std::filesystem::path home = dir / "home";
    std::filesystem::create_directories(home / "inner");
    test::WritePair(home / "h", test::PixelIndex, test::PairWords());
    // The pointer from getenv may no longer be good after setenv, so the value is copied first;
    // later the pointer only tells whether HOME was set.
    const char* saved_home = std::getenv("HOME");
    const std::string saved = saved_home != nullptr ? saved_home : "";
    ::setenv("HOME", home.c_str(), 1);
    // The user database does not follow HOME: a lone ~ leads to dir/home, while ~ with the user's
    // name leads to the folder found here.
    const passwd* me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr);
    // Copied because getpwuid returns storage that a later lookup may overwrite.
    const std::string my_name = me->pw_name, my_home = me->pw_dir;
    Start({pair_cg});
    ShowWindow();
    // Elsewhere, or for a user the system does not know, it is a name.
    const TypedName cases[] = {
        {"~/h.cg", home / "h.cg", true},
        {"~/inner/../h.cl", home / "inner/../h.cl", true},
        {"~" + my_name + "/no such pair.cg", my_home + "/no such pair.cg", false},
        {"~no-such-user-here/h.cg", dir / "~no-such-user-here/h.cg", false},
        {"sub/~/h.cg", dir / "sub/~/h.cg", false},
        {"./~/h.cg", dir / "./~/h.cg", false},
    };
    expect_typed_names(cases, pair_cg);
    // A home folder alone is opened.
    for (const std::string& typed : Strings{"~", "~/", "~" + my_name}) {
        OpenWith([&](QDialog* d) {
            ASSERT_TRUE(HasParts(d));
            TypeAndAccept(d, typed);
            ASSERT_TRUE(d->isVisible()) << typed;
            EXPECT_EQ(Shown(d), typed == "~" + my_name ? my_home : home.string()) << typed;
        });
    }
    if (saved_home != nullptr)
        ::setenv("HOME", saved.c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_TRUE(shown_exceptions.empty());
}

TEST_F(OpenDialogTest, AFolderThatCannotBeReadSaysWhy) {
    // Each is a folder when the list is read, and then no longer readable.
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path&)> spoil;
        std::string said;
    };
    std::vector<Case> cases = {
        {"gone", [](const auto& p) { std::filesystem::remove(p); },
         "Cannot read this folder: No such file or directory"},
        {"now a file",
         [](const auto& p) {
             std::filesystem::remove(p);
             test::WriteFile(p, {1});
         },
         "Cannot read this folder: Not a directory"},
    };
    // Root reads every folder whatever its mode.
    if (::geteuid() != 0)
        cases.push_back(
            {"locked",
             [](const auto& p) { std::filesystem::permissions(p, std::filesystem::perms::none); },
             "Cannot read this folder: Permission denied"});
    // All the folders exist before the dialog opens and are spoiled one at a time. Going back up
    // reads dir again, so a folder removed too early would no longer have a row to choose.
    for (const Case& c : cases)
        std::filesystem::create_directory(dir / c.name);
    const host::OpenDialogRequest request{{}, pair_cg};
    Run(request, [&](QDialog* d) {
        ASSERT_TRUE(HasParts(d));
        ASSERT_NE(test::FolderStatus(d), nullptr);
        EXPECT_FALSE(test::FolderStatus(d)->isVisible());
        for (const Case& c : cases) {
            c.spoil(dir / c.name);
            ChooseRow(d, c.name);
            EXPECT_EQ(Shown(d), dir / c.name) << c.name;
            EXPECT_EQ(Rows(d), (Strings{".."})) << c.name;
            EXPECT_TRUE(test::FolderStatus(d)->isVisible()) << c.name;
            // Where the list's rows would be, not hidden behind them.
            const QRect over(test::FolderStatus(d)->mapTo(d, QPoint(0, 0)),
                             test::FolderStatus(d)->size());
            EXPECT_TRUE(test::FolderList(d)->geometry().contains(over.center())) << c.name;
            // A widget covered by a sibling still counts as visible; its visible region is what
            // becomes empty then.
            EXPECT_FALSE(test::FolderStatus(d)->visibleRegion().isEmpty()) << c.name;
            EXPECT_EQ(test::FolderStatus(d)->text().toStdString(), c.said) << c.name;
            // A folder that reads says nothing.
            ChooseRow(d, "..");
            EXPECT_EQ(Shown(d), dir.path().string()) << c.name;
            EXPECT_FALSE(test::FolderStatus(d)->isVisible()) << c.name;
        }
    });
    // Root had no such folder made, and setting the mode of a missing path throws. The mode is
    // given back so that the folder can be read when it is cleared away.
    if (::geteuid() != 0)
        std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_all);
}

TEST_F(OpenDialogTest, KeysAndCancelAreAnsweredWhileAFolderIsRead) {
    std::filesystem::create_directory(dir / "sub");
    test::WritePair(dir / "sub/s", test::PixelIndex, test::PairWords());
    // The reads of sub are held until the dialog gives them up.
    const std::string held = dir / "sub";
    // The hook counts on the thread that reads, and the test compares on its own, hence atomics.
    std::atomic<int> holds = 0, abandoned = 0;
    host::SetBeforeFolderRead([&](const std::string& folder, const std::function<bool()>& gone) {
        // Other folders are read at once, or the listing of dir itself would be held as well.
        if (folder != held)
            return;
        ++holds;
        // The limit lets the test fail instead of hanging if the dialog does not give the read up.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!gone() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Asked again after the loop, so that a hold ended by the ten-second limit is not counted
        // as given up.
        abandoned += gone() ? 1 : 0;
    });
    const host::OpenDialogRequest request{{}, pair_cg};
    const std::optional<std::string> chosen = Run(request, [&](QDialog* d) {
        ASSERT_TRUE(HasParts(d));
        // Enters sub and checks what is there while its read is held: the new folder, the parent
        // row and the sign of reading. It must not wait for the listing, which cannot come before
        // the hold ends.
        const auto enter_sub = [&] {
            ASSERT_TRUE(test::SelectRow(d, "sub"));
            QTest::keyClick(test::FolderList(d), Qt::Key_Return);
            EXPECT_EQ(Shown(d), held);
            EXPECT_EQ(Rows(d), (Strings{".."}));
            EXPECT_TRUE(test::Reading(d));
        };
        enter_sub();
        // Typing goes on, and going back up lists the folder above.
        QTest::keyClicks(test::NameEdit(d), "typed");
        EXPECT_EQ(test::NameEdit(d)->text().toStdString(), "typed");
        // Sent to the list, where it goes up a folder; in the name field it would rub out the last
        // letter of typed.
        QTest::keyClick(test::FolderList(d), Qt::Key_Backspace);
        test::WaitForListing(d);
        EXPECT_EQ(Shown(d), dir.path().string());
        EXPECT_EQ(Rows(d), (Strings{"..", "sub", "p.cg", "p.cl"}));
        EXPECT_EQ(CurrentRow(d), "sub");
        EXPECT_EQ(test::NameEdit(d)->text().toStdString(), "typed");
        enter_sub();
        QTest::mouseClick(test::CancelButton(d), Qt::LeftButton);
        EXPECT_FALSE(d->isVisible());
    });
    // The hook refers to locals of this test, so it is removed before they end.
    host::SetBeforeFolderRead(nullptr);
    EXPECT_EQ(chosen, std::nullopt);
    EXPECT_EQ(holds, 2);
    // Nothing waits here: both reads, one left by Backspace and one by Cancel, must have been
    // given up and counted by the time Run returns.
    EXPECT_EQ(abandoned, 2) << "a held read was not given up";
}

TEST_F(OpenDialogTest, TheNameGivenIsInSightInALongList) {
    // In natural order n2999.cg comes after 2999 of these files, so a list that stays at its top
    // cannot show it.
    for (int i = 0; i < 3000; ++i)
        test::WriteFile(dir / ("n" + std::to_string(i) + ".cg"), {1});
    const host::OpenDialogRequest request{{}, dir / "n2999.cg"};
    Run(request, [](QDialog* d) {
        ASSERT_TRUE(HasParts(d));
        EXPECT_EQ(CurrentRow(d), "n2999.cg");
        QListView* list = test::FolderList(d);
        // A current row can lie out of view, so its rectangle must also fit wholly inside the
        // viewport.
        EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->currentIndex())));
    });
}

std::size_t entries_of(const char* folder) {
    // Reading /proc/self/fd opens a descriptor that is counted too; it is there in both counts, so
    // it does not disturb the comparison.
    const auto it = std::filesystem::directory_iterator(folder);
    return static_cast<std::size_t>(std::distance(begin(it), end(it)));
}

TEST_F(OpenDialogTest, DialogsOpenedAndCancelledLeaveNoThreadOrFileBehind) {
    const host::OpenDialogRequest request{{}, pair_cg};
    const auto cancel = [](QDialog* d) {
        QTest::mouseClick(test::CancelButton(d), Qt::LeftButton);
    };
    // One dialog goes first, so that what is opened once and kept for later does not pass for
    // something left behind.
    Run(request, cancel);
    const std::size_t files = entries_of("/proc/self/fd");
    const std::size_t threads = entries_of("/proc/self/task");
    for (int i = 0; i < 20; ++i)
        Run(request, cancel);
    EXPECT_EQ(entries_of("/proc/self/fd"), files);
    // Qt may start or end a thread of its own meanwhile; one left by each
    // dialog would be twenty.
    EXPECT_LE(entries_of("/proc/self/task"), threads + 1);
}

// A screen of 320 x 200, as small as screens come.
using test::SmallScreenTest;

TEST_F(SmallScreenTest, TheDialogAndEachOfItsPartsAreOnTheScreen) {
    Start({pair_cg});
    ShowWindow();
    OpenWith([](QDialog* d) {
        ASSERT_TRUE(HasParts(d));
        const QRect room = d->screen()->availableGeometry();
        // On a larger screen the checks below could pass without showing anything, so the test
        // stops here.
        ASSERT_EQ(room.size(), QSize(320, 200)) << "the small screen did not take effect";
        EXPECT_TRUE(room.contains(d->frameGeometry()))
            << d->frameGeometry().x() << "," << d->frameGeometry().y() << " " << d->width() << "x"
            << d->height();
        // Takes the greater of the two minimums in each direction, so 100 x 50 and 80 x 120 give
        // 100 x 120. A minimum larger than the room would push the dialog off the screen whatever
        // size it was given.
        const QSize least = d->minimumSizeHint().expandedTo(d->minimumSize());
        EXPECT_TRUE(least.width() <= room.width() && least.height() <= room.height())
            << least.width() << "x" << least.height();
        for (QWidget* part : std::initializer_list<QWidget*>{
                 test::FolderList(d), test::NameEdit(d), test::FilterBox(d), test::UpButton(d),
                 test::OpenButton(d), test::CancelButton(d)}) {
            const QRect at(part->mapToGlobal(QPoint(0, 0)), part->size());
            EXPECT_TRUE(part->isVisible() && !at.isEmpty() && room.contains(at))
                << part->objectName().toStdString() << " at " << at.x() << "," << at.y() << " "
                << at.width() << "x" << at.height();
        }
    });
}

} // namespace
