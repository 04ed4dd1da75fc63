// Drives the Open dialog through its own widgets, as a user would.
#pragma once

#include "viewer_support.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

namespace test {

inline QLabel* FolderStatus(QDialog* d) { return d->findChild<QLabel*>("folderStatus"); }

// What the list says while the folder it is to show is still being read.
inline const QString kReadingFolder = QStringLiteral("Reading this folder\u2026");

inline bool Reading(QDialog* d) {
    const QLabel* status = FolderStatus(d);
    return status != nullptr && status->isVisible() && status->text() == kReadingFolder;
}

// Lets the dialog take in the folder it reads (at most for 5 s).
inline void WaitForListing(QDialog* d) {
    for (int i = 0; i < 500 && Reading(d); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(Reading(d)) << "the folder was still being read after 5 s";
}

// Runs open, which must bring up the Open dialog, and hands the dialog to
// answer; a dialog that answer leaves open is cancelled.
inline void AnswerOpenDialog(const std::function<void()>& open,
                             const std::function<void(QDialog*)>& answer) {
    bool answered = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->objectName() != "openDialog")
            return;
        poll.stop();
        answered = true;
        WaitForListing(dialog);
        answer(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start(10);
    QTimer give_up;
    give_up.setSingleShot(true);
    QObject::connect(&give_up, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    give_up.start(5000);
    open();
    EXPECT_TRUE(answered) << "no Open dialog came up";
}

// Ctrl+O in the main window.
inline void OpenWith(const std::function<void(QDialog*)>& answer) {
    QWidget* window = MainWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    AnswerOpenDialog([&] { QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier); }, answer);
}

inline QListView* FolderList(QDialog* d) { return d->findChild<QListView*>("folderList"); }
inline QLineEdit* NameEdit(QDialog* d) { return d->findChild<QLineEdit*>("fileNameEdit"); }
inline QComboBox* FilterBox(QDialog* d) { return d->findChild<QComboBox*>("filterBox"); }
inline QLabel* PathLabel(QDialog* d) { return d->findChild<QLabel*>("pathLabel"); }
inline QToolButton* UpButton(QDialog* d) { return d->findChild<QToolButton*>("upButton"); }
inline QPushButton* OpenButton(QDialog* d) { return d->findChild<QPushButton*>("openButton"); }
inline QPushButton* CancelButton(QDialog* d) { return d->findChild<QPushButton*>("cancelButton"); }

// Every part the helpers below use is there.
inline bool HasParts(QDialog* d) {
    return FolderList(d) != nullptr && NameEdit(d) != nullptr && FilterBox(d) != nullptr &&
           PathLabel(d) != nullptr && UpButton(d) != nullptr && OpenButton(d) != nullptr &&
           CancelButton(d) != nullptr;
}

// The rows of the list as shown, in UTF-8.
inline std::vector<std::string> Rows(QDialog* d) {
    const QListView* list = FolderList(d);
    std::vector<std::string> rows;
    for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
        rows.push_back(
            list->model()->index(row, 0, list->rootIndex()).data().toString().toStdString());
    return rows;
}

inline std::string Shown(QDialog* d) { return PathLabel(d)->text().toStdString(); }

inline std::string CurrentRow(QDialog* d) {
    return FolderList(d)->currentIndex().data().toString().toStdString();
}

// Selects the row that shows text (the nth of those that do), or returns false.
inline bool SelectRow(QDialog* d, const std::string& text, int nth = 0) {
    QListView* list = FolderList(d);
    for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
        const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
        if (index.data().toString().toStdString() == text && nth-- == 0) {
            list->setCurrentIndex(index);
            return true;
        }
    }
    return false;
}

// Selects that row and presses Enter in the list; a folder so opened is
// listed before it returns.
inline void ChooseRow(QDialog* d, const std::string& text, int nth = 0) {
    ASSERT_TRUE(SelectRow(d, text, nth)) << "no row shows " << text;
    QTest::keyClick(FolderList(d), Qt::Key_Return);
    WaitForListing(d);
}

// Types text (UTF-8) into the name field and presses Enter there.
inline void TypeAndAccept(QDialog* d, const std::string& text) {
    NameEdit(d)->setText(QString::fromStdString(text));
    QTest::keyClick(NameEdit(d), Qt::Key_Return);
    WaitForListing(d);
}

} // namespace test
