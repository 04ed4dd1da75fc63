#include "qt/qt_open_dialog.h"

#include "qt/qt_folder_model.h"
#include "qt/qt_folder_reading_thread.h"
#include "qt/qt_path_folding.h"
#include "rtl/code_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

namespace {

using namespace open_dialog;

// Names as the caption shows them.
QString shown(std::string_view bytes) { return QString::fromStdString(ShownName(bytes)); }

class PathLabel final : public QLabel {
public:
    PathLabel() {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    void SetPath(const QString& path) {
        path_ = path;
        setToolTip(path);
        elide();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide() { setText(fontMetrics().elidedText(path_, Qt::ElideMiddle, width())); }

    QString path_;
};

class OpenDialog final : public QDialog {
public:
    OpenDialog(const OpenDialogRequest& request, QWidget* parent)
        : QDialog(parent), request_(request), reader_([this] {
              QMetaObject::invokeMethod(
                  this, [this] { take_listing({}); }, Qt::QueuedConnection);
          }) {
        setObjectName(QStringLiteral("openDialog"));
        setWindowTitle(QStringLiteral("Open"));
        build();
        for (const FileFilter& filter : request_.filters)
            filter_box_->addItem(QString::fromStdString(filter.label));
        if (request_.filters.empty())
            filter_box_->addItem(QStringLiteral("All Files (*)"));
        model_.SetPatterns(patterns(0));
        start();
        name_edit_->setFocus();
        name_edit_->selectAll();
    }

    std::optional<std::string> Chosen() const { return chosen_; }

protected:
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        keep_on_screen();
    }

    void keyPressEvent(QKeyEvent* event) override {
        // Enter is ours, not the default button's: it does what the focused
        // widget offers, and only that.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()))
                button->click();
            else
                accept_name();
            return;
        }
        QDialog::keyPressEvent(event);
    }

    // Alt+Up anywhere in the dialog; Enter and Backspace in the list.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QDialog::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up && key->modifiers() == Qt::AltModifier) {
            go_up();
            return true;
        }
        if (watched != list_)
            return QDialog::eventFilter(watched, event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (list_->currentIndex().isValid())
                activate(list_->currentIndex().row());
            return true;
        }
        if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier) {
            go_up();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }

private:
    // What the name field shows for a chosen entry or the preset, and the
    // bytes it stands for while it is unchanged.
    struct Filled {
        QString text;
        std::string path;
    };

    void build() {
        auto* layout = new QGridLayout(this);
        path_label_ = new PathLabel;
        path_label_->setObjectName(QStringLiteral("pathLabel"));
        up_ = new QToolButton;
        up_->setObjectName(QStringLiteral("upButton"));
        up_->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
        up_->setToolTip(QStringLiteral("Parent folder (Alt+Up)"));
        list_ = new QListView;
        list_->setObjectName(QStringLiteral("folderList"));
        list_->setModel(&model_);
        list_->setUniformItemSizes(true);
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Over the list, which then holds at most the parent row; clicks go
        // through it.
        status_ = new QLabel;
        status_->setObjectName(QStringLiteral("folderStatus"));
        status_->setAlignment(Qt::AlignCenter);
        status_->setWordWrap(true);
        status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        status_->setAttribute(Qt::WA_TransparentForMouseEvents);
        status_->hide();
        name_edit_ = new QLineEdit;
        name_edit_->setObjectName(QStringLiteral("fileNameEdit"));
        filter_box_ = new QComboBox;
        filter_box_->setObjectName(QStringLiteral("filterBox"));
        // Neither a long label nor the list keeps the dialog from a small screen.
        filter_box_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        filter_box_->setMinimumContentsLength(4);
        list_->setMinimumSize(1, 1);
        open_ = new QPushButton(QStringLiteral("&Open"));
        open_->setObjectName(QStringLiteral("openButton"));
        cancel_ = new QPushButton(QStringLiteral("Cancel"));
        cancel_->setObjectName(QStringLiteral("cancelButton"));
        for (QPushButton* button : {open_, cancel_})
            button->setAutoDefault(false);
        // Drawn as the default; keyPressEvent decides what Enter does.
        open_->setDefault(true);

        auto* look_in = new QLabel(QStringLiteral("Look in:"));
        auto* name_label = new QLabel(QStringLiteral("File &name:"));
        name_label->setBuddy(name_edit_);
        auto* type_label = new QLabel(QStringLiteral("Files of &type:"));
        type_label->setBuddy(filter_box_);
        layout->addWidget(look_in, 0, 0);
        layout->addWidget(path_label_, 0, 1);
        layout->addWidget(up_, 0, 2, Qt::AlignRight);
        layout->addWidget(list_, 1, 0, 1, 3);
        layout->addWidget(status_, 1, 0, 1, 3);
        layout->addWidget(name_label, 2, 0);
        layout->addWidget(name_edit_, 2, 1);
        layout->addWidget(open_, 2, 2);
        layout->addWidget(type_label, 3, 0);
        layout->addWidget(filter_box_, 3, 1);
        layout->addWidget(cancel_, 3, 2);
        layout->setColumnStretch(1, 1);
        setTabOrder(up_, list_);
        setTabOrder(list_, name_edit_);
        setTabOrder(name_edit_, open_);
        setTabOrder(open_, filter_box_);
        setTabOrder(filter_box_, cancel_);
        fit_screen();

        // Not a shortcut: those wait for the window to be active, and the list
        // and the filter box would take Alt+Up as plain Up.
        for (QWidget* part :
             std::initializer_list<QWidget*>{up_, list_, name_edit_, open_, filter_box_, cancel_})
            part->installEventFilter(this);
        connect(up_, &QToolButton::clicked, this, [this] { go_up(); });
        connect(open_, &QPushButton::clicked, this, [this] { accept_name(); });
        connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
        connect(list_, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex& index) { activate(index.row()); });
        connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { selection_changed(); });
        connect(filter_box_, &QComboBox::currentIndexChanged, this, [this](int index) {
            const std::string selected = selected_name();
            model_.SetPatterns(patterns(index));
            select(selected);
        });
    }

    // The designed size where the screen has room for it, and never more
    // than the screen's free area; the parts can shrink as far.
    void fit_screen() {
        const QRect room = free_area();
        resize(QSize(640, 420).boundedTo(room.size() - frame_extra()));
    }

    // Where the window manager put it, moved as little as keeps its frame
    // on the screen's free area: Qt's placement leaves out part of the frame.
    void keep_on_screen() {
        const QRect room = free_area();
        const QSize whole = size() + frame_extra();
        QPoint at = pos();
        at.setX(
            std::max(room.left(), std::min(at.x(), room.left() + room.width() - whole.width())));
        at.setY(
            std::max(room.top(), std::min(at.y(), room.top() + room.height() - whole.height())));
        if (at != pos())
            move(at);
    }

    const QWidget* owner() const {
        return parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    }

    QRect free_area() const {
        const QScreen* screen = owner() != nullptr ? owner()->screen() : this->screen();
        return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 640, 420);
    }

    // The window manager's frame: this window's, or the owner's while this
    // one has none yet.
    QSize frame_extra() const {
        QSize extra = frameGeometry().size() - size();
        if (owner() != nullptr && owner()->isVisible())
            extra = extra.expandedTo(owner()->frameGeometry().size() - owner()->size());
        return extra;
    }

    std::vector<std::string> patterns(int filter) const {
        if (filter < 0 || static_cast<std::size_t>(filter) >= request_.filters.size())
            return {};
        return request_.filters[static_cast<std::size_t>(filter)].patterns;
    }

    // In the preset's folder with it selected, or in its nearest folder that
    // exists; without a preset, in the current folder.
    void start() {
        if (request_.file_name.empty()) {
            show_folder(CurrentFolder());
            return;
        }
        preset_path_ = Folded(request_.file_name);
        if (IsFolder(preset_path_)) {
            show_folder(preset_path_);
            return;
        }
        std::string folder = ParentOf(preset_path_);
        const bool in_its_folder = IsFolder(folder);
        while (!IsFolder(folder) && folder != "/")
            folder = ParentOf(folder);
        show_folder(folder, in_its_folder ? NameOf(preset_path_) : std::string());
        filled_ = {shown(in_its_folder ? NameOf(preset_path_) : preset_path_), request_.file_name};
        name_edit_->setText(filled_.text);
    }

    // Lists folder and then selects the entry named then; a folder read
    // within a moment is shown at once, so that a small one never flashes
    // empty, and a larger one when it is ready.
    void show_folder(std::string folder, std::string then = {}) {
        folder_ = std::move(folder);
        path_label_->SetPath(shown(folder_));
        // A bare name in the field now names an entry of this folder.
        if (!filled_.text.startsWith(QLatin1Char('/')))
            filled_ = {};
        to_select_ = std::move(then);
        reader_.Read(folder_, model_.Patterns());
        if (take_listing(std::chrono::milliseconds(20)))
            return;
        Listing reading;
        reading.has_parent = folder_ != "/";
        reading.ShowUnder(model_.Patterns());
        model_.SetListing(std::move(reading));
        set_status(QStringLiteral("Reading this folder\u2026"));
    }

    bool take_listing(std::chrono::milliseconds patience) {
        std::optional<Listing> listing = reader_.Take(patience);
        if (!listing)
            return false;
        const int error = listing->error;
        model_.SetListing(std::move(*listing));
        set_status(error == 0 ? QString()
                              : QStringLiteral("Cannot read this folder: ") +
                                    QString::fromLocal8Bit(std::strerror(error)));
        select(std::exchange(to_select_, {}));
        return true;
    }

    void set_status(const QString& text) {
        status_->setText(text);
        status_->setVisible(!text.isEmpty());
    }

    // Leaves the name field as it is: the user may have typed meanwhile.
    void select(const std::string& name) {
        const int row = name.empty() ? -1 : model_.RowOf(name);
        if (row < 0)
            return;
        const bool was_quiet = std::exchange(quiet_, true);
        list_->setCurrentIndex(model_.index(row));
        list_->scrollTo(model_.index(row));
        quiet_ = was_quiet;
    }

    std::string selected_name() const {
        const QModelIndexList rows = list_->selectionModel()->selectedRows();
        const Entry* entry = rows.size() == 1 ? model_.EntryAt(rows.first().row()) : nullptr;
        return entry != nullptr ? entry->name : std::string();
    }

    void go_up() {
        if (folder_ == "/")
            return;
        const std::string came_from = NameOf(folder_);
        show_folder(ParentOf(folder_), came_from);
    }

    // A chosen file puts its name in the field; folders leave it as it is.
    void selection_changed() {
        const QModelIndexList rows = list_->selectionModel()->selectedRows();
        const Entry* entry = rows.size() == 1 ? model_.EntryAt(rows.first().row()) : nullptr;
        if (quiet_ || entry == nullptr || entry->folder)
            return;
        filled_ = {QString::fromStdString(entry->shown), Join(folder_, entry->name)};
        name_edit_->setText(filled_.text);
    }

    void activate(int row) {
        const Entry* entry = model_.EntryAt(row);
        if (entry == nullptr)
            go_up();
        else if (entry->folder)
            show_folder(Join(folder_, entry->name));
        else
            take(Join(folder_, entry->name));
    }

    void accept_name() {
        const QString text = name_edit_->text();
        if (text.isEmpty()) {
            const QModelIndex current = list_->currentIndex();
            const Entry* entry = current.isValid() ? model_.EntryAt(current.row()) : nullptr;
            if (current.isValid() && (entry == nullptr || entry->folder))
                activate(current.row());
            return;
        }
        take(!filled_.path.empty() && text == filled_.text ? filled_.path
                                                           : ResolveTyped(text, folder_));
    }

    // A folder is opened; anything else is the answer.
    void take(const std::string& path) {
        if (IsFolder(path)) {
            show_folder(Folded(path));
            name_edit_->clear();
            return;
        }
        // The preset by another way keeps the bytes it came with.
        chosen_ = path == preset_path_ ? request_.file_name : path;
        accept();
    }

    const OpenDialogRequest& request_;
    FolderModel model_;
    PathLabel* path_label_ = nullptr;
    QToolButton* up_ = nullptr;
    QListView* list_ = nullptr;
    QLineEdit* name_edit_ = nullptr;
    QComboBox* filter_box_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* status_ = nullptr;
    std::string folder_;
    std::string to_select_;
    std::string preset_path_;
    Filled filled_;
    bool quiet_ = false;
    std::optional<std::string> chosen_;
    FolderReadingThread reader_; // last: its thread ends first
};

} // namespace

std::optional<std::string> RunQtOpenDialog(const OpenDialogRequest& request) {
    OpenDialog dialog(request, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Chosen();
}

} // namespace host
