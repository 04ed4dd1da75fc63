// File > Open through Ctrl+O, with Qt's own dialog driven from the test.
#include "viewer_support.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTimer>

#include <filesystem>

namespace {

using test::ViewerTest;

// Presses Ctrl+O in the window and hands the dialog that opens to answer,
// which must close it.
void OpenWith(const std::function<void(QFileDialog*)>& answer) {
    QWidget* window = dynamic_cast<QWidget*>(Form1->Handle());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    bool answered = false;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        poll->stop();
        answered = true;
        answer(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll->start(10);
    QTimer::singleShot(5000, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    delete poll;
    EXPECT_TRUE(answered) << "Ctrl+O opened no file dialog";
}

void TypeAndAccept(QFileDialog* dialog, const std::string& name) {
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    // The folder is listed by a thread of the dialog's; a user types once it
    // shows, and what arrives later would select the preset file again.
    auto* view = dialog->findChild<QListView*>("listView");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; }, 5000));
    // Typing replaces the selection only while the name field has the focus,
    // which an offscreen window does not always get.
    view->clearSelection();
    edit->setText(QString::fromStdString(name));
    // What the Open button does; accept() is protected in QFileDialog.
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
}

TEST_F(ViewerTest, OpenShowsOnlyPixelFilesAndCancelKeepsEverything) {
    Start({pair_cg});
    ShowWindow();
    OpenWith([](QFileDialog* dialog) {
        EXPECT_EQ(dialog->nameFilters(), QStringList{"CG Files(*.cg)"});
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        // It opens at the file named on the command line.
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(),
                  std::filesystem::path(Form1->OpenDialog1->FileName.str()).parent_path().string());
        EXPECT_EQ(dialog->selectedFiles().value(0).toStdString(),
                  Form1->OpenDialog1->FileName.str());
        dialog->reject();
    });
    EXPECT_EQ(Form1->Caption(), AnsiString("vavaVA - " + pair_cg));
    EXPECT_EQ(PictureMismatches(), 0);
    EXPECT_EQ(Form1->OpenDialog1->FileName, AnsiString(pair_cg));
}

TEST_F(ViewerTest, OpenLoadsTheChosenNameAndStartsThereNextTime) {
    test::WritePair(dir / "other", test::PixelIndex, test::PairWords());
    Start();
    ShowWindow();
    const std::string other = dir / "other.cg";
    OpenWith([&](QFileDialog* dialog) { TypeAndAccept(dialog, other); });
    EXPECT_EQ(Form1->Caption(), AnsiString("vavaVA - " + other));
    EXPECT_EQ(PictureMismatches(), 0);

    // A name in a folder that does not exist is accepted; the load fails quietly.
    const std::string nowhere = dir / "no/such/folder/x.cg";
    OpenWith([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->selectedFiles().value(0).toStdString(), other);
        TypeAndAccept(dialog, nowhere);
    });
    EXPECT_EQ(Form1->OpenDialog1->FileName, AnsiString(nowhere));
    EXPECT_EQ(Form1->Caption(), AnsiString("vavaVA"));
    EXPECT_EQ(BackgroundMismatches(button_face, false), 0);
    EXPECT_TRUE(shown_exceptions.empty());
}

TEST_F(ViewerTest, NamesThatAreNotUtf8SurviveTheOpenDialog) {
    const std::string preset = dir / "pic\xFF\xFE.cg";
    test::WritePair(dir / "pic\xFF\xFE", test::PixelIndex, test::PairWords());
    Start({preset});
    ShowWindow();
    // Accepted unchanged, the preset keeps its bytes although the dialog
    // could only show them as U+FFFD.
    OpenWith([](QFileDialog* dialog) {
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    EXPECT_EQ(Form1->OpenDialog1->FileName, AnsiString(preset));
    EXPECT_EQ(Form1->Caption(), AnsiString("vavaVA - " + preset));

    // A chosen name takes the bytes of the one entry that shows as it does;
    // when two entries show alike, neither is guessed.
    test::WritePair(dir / "Latin1 caf\xE9", test::PixelIndex, test::PairWords());
    test::WritePair(dir / "a\xFF", test::PixelIndex, test::PairWords());
    test::WritePair(dir / "a\xFE", test::PixelIndex, test::PairWords());
    struct Case {
        std::string shown; // as the dialog shows it, UTF-8
        std::string file_name;
        bool loads;
    };
    const Case cases[] = {
        {dir / "Latin1 caf\uFFFD.cl", dir / "Latin1 caf\xE9.cl", true},
        {dir / "a\uFFFD.cg", dir / "a\uFFFD.cg", false},
    };
    for (const Case& c : cases) {
        OpenWith([&](QFileDialog* dialog) { TypeAndAccept(dialog, c.shown); });
        EXPECT_EQ(Form1->OpenDialog1->FileName, AnsiString(c.file_name)) << c.shown;
        EXPECT_EQ(Form1->Caption(), AnsiString(c.loads ? "vavaVA - " + c.file_name : "vavaVA"))
            << c.shown;
    }
    EXPECT_TRUE(shown_exceptions.empty());
}

} // namespace
