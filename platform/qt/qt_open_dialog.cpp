#include "qt/qt_open_dialog.h"

#include "rtl/file_path.h"
#include "rtl/natural_order.h"
#include "rtl/sys_utils.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <iconv.h>
#include <initializer_list>
#include <langinfo.h>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace host {

namespace {

// --- Paths as bytes: absolute, without a final '/' but for the root. ---

std::string join(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (!path.ends_with('/'))
        path += '/';
    path += name;
    return path;
}

std::string parent_of(const std::string& path) { return std::string(FolderToOpen(path)); }

std::string name_of(const std::string& path) { return std::string(NamePart(path)); }

std::string current_folder() {
    char* cwd = ::getcwd(nullptr, 0);
    std::string folder = cwd != nullptr ? cwd : "/";
    std::free(cwd);
    return folder;
}

bool is_folder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Where the system's ".." after path leads: the folder before it in the
// text when path is a folder itself, the folder that holds the target when
// it is a link to one; none when the system cannot follow it.
std::optional<std::string> parent_as_followed(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    if (S_ISDIR(st.st_mode))
        return parent_of(path);
    if (!S_ISLNK(st.st_mode))
        return std::nullopt;
    char* real = ::realpath(join(path, "..").c_str(), nullptr);
    if (real == nullptr)
        return std::nullopt;
    std::string parent = real;
    std::free(real);
    return parent;
}

// Absolute, with "." and ".." taken out as the system follows them, never
// by their text alone: "link/.." is the folder that holds link's target.
// From a part the system could not follow on, the rest is kept as it is.
std::string folded(std::string_view path) {
    std::string result = path.starts_with('/') ? "/" : current_folder();
    bool followed = true;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const bool dots = part.empty() || part == "." || part == "..";
        if (followed && dots && part != ".." && is_folder(result))
            continue;
        if (followed && part == "..")
            if (std::optional<std::string> up = parent_as_followed(result)) {
                result = std::move(*up);
                continue;
            }
        followed = followed && !dots;
        result = join(result, part);
    }
    return result;
}

// The folder a typed "~" (HOME, or the user's own entry where it is unset)
// or "~user" stands for; none for a user the system does not know.
std::optional<std::string> home_folder(const std::string& user) {
    if (user.empty())
        if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
            return std::string(home);
    const passwd* entry = user.empty() ? ::getpwuid(::getuid()) : ::getpwnam(user.c_str());
    if (entry == nullptr || entry->pw_dir == nullptr || *entry->pw_dir == '\0')
        return std::nullopt;
    return std::string(entry->pw_dir);
}

// --- Names: shown as the caption shows them, typed in the locale's code set. ---

QString shown(std::string_view bytes) { return QString::fromStdString(ShownName(bytes)); }

// The code set the list decodes names in (see ShownName), for iconv;
// empty where typed text is UTF-8 already.
std::string typing_charset() {
    const std::string charset = ::nl_langinfo(CODESET);
    switch (CodePageFromCharset(charset)) {
    case CodePage::Cp932:
        return "CP932";
    case CodePage::Utf8:
        return {};
    case CodePage::SingleByte:
        break;
    }
    if (charset == "ANSI_X3.4-1968" || charset == "ASCII" || charset == "US-ASCII")
        return {};
    return charset;
}

// Text that the code set cannot hold stays UTF-8, as Qt would encode it.
std::string typed_bytes(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::string input(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    const std::string charset = typing_charset();
    if (charset.empty())
        return input;
    iconv_t cd = ::iconv_open(charset.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return input;
    // No code set the list reads takes more bytes for a character than UTF-8.
    std::string output(input.size() + 16, '\0');
    char* in = input.data();
    std::size_t in_left = input.size();
    char* out = output.data();
    std::size_t out_left = output.size();
    const bool converted =
        ::iconv(cd, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) &&
        ::iconv(cd, nullptr, nullptr, &out, &out_left) != static_cast<std::size_t>(-1);
    ::iconv_close(cd);
    if (!converted)
        return input;
    output.resize(static_cast<std::size_t>(out - output.data()));
    return output;
}

// The one entry of folder, hidden or not, that shows as text; none when no
// entry or several do.
std::optional<std::string> only_entry_shown_as(const std::string& folder, const QString& text) {
    const std::string wanted = text.toStdString();
    std::optional<std::string> match;
    int matches = 0;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != ".." && ShownName(name) == wanted) {
                match = std::string(name);
                ++matches;
            }
        }
        ::closedir(dir);
    }
    return matches == 1 ? match : std::nullopt;
}

// --- Order and filter, over the names as shown. ---

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t next_character(std::string_view s, std::size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

// '*' for any run, '?' for one character; ASCII letters match either case.
bool matches(std::string_view pattern, std::string_view text) {
    std::size_t p = 0, t = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = ++p;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            t = next_character(text, t);
        } else if (p < pattern.size() && fold(pattern[p]) == fold(text[t])) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star;
            resume = next_character(text, resume);
            t = resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// --- The folder's entries, as the list shows them. ---

struct Entry {
    std::string name;  // bytes
    std::string shown; // UTF-8
    bool folder = false;
};

// The rows that show entries under patterns: the parent row (-1) where
// there is one, then every folder, as each can be walked into, and the
// files that match.
std::vector<int> rows_shown(const std::vector<Entry>& entries,
                            const std::vector<std::string>& patterns, bool has_parent) {
    std::vector<int> rows;
    if (has_parent)
        rows.push_back(-1);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.folder || patterns.empty() ||
            std::any_of(patterns.begin(), patterns.end(),
                        [&](const std::string& p) { return matches(p, e.shown); }))
            rows.push_back(static_cast<int>(i));
    }
    return rows;
}

struct Listing {
    std::vector<Entry> entries;
    int error = 0; // errno of a folder that could not be read
    bool has_parent = false;
    // rows_shown() under patterns, worked out with the entries.
    std::vector<std::string> patterns;
    std::vector<int> rows;

    void ShowUnder(std::vector<std::string> under) {
        rows = rows_shown(entries, under, has_parent);
        patterns = std::move(under);
    }
};

// Read once; d_type tells the type but for links and file systems that
// leave it out, so big folders need no stat per entry. Hidden entries are
// left out. Folders first, then the natural order of what is shown, and
// names that show alike by their bytes. Nothing once abandoned() says so,
// which it is asked between entries and now and then while sorting.
std::optional<Listing> read_folder(const std::string& folder,
                                   const std::function<bool()>& abandoned) {
    Listing listing;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        listing.error = errno;
        return listing;
    }
    for (;;) {
        if (abandoned()) {
            ::closedir(dir);
            return std::nullopt;
        }
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            listing.error = errno;
            // Half a folder would pass for the whole of it.
            if (listing.error != 0)
                listing.entries.clear();
            break;
        }
        if (entry->d_name[0] == '.')
            continue;
        bool is_dir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            is_dir = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        listing.entries.push_back({entry->d_name, ShownName(entry->d_name), is_dir});
    }
    ::closedir(dir);
    // A sort cannot stop halfway but by an exception; the entries are
    // thrown away then.
    struct Abandoned {};
    std::uint32_t compared = 0;
    try {
        std::sort(listing.entries.begin(), listing.entries.end(),
                  [&](const Entry& a, const Entry& b) {
                      if ((++compared & 0xFFF) == 0 && abandoned())
                          throw Abandoned{};
                      if (a.folder != b.folder)
                          return a.folder;
                      return NaturalLess(a.name, a.shown, b.name, b.shown);
                  });
    } catch (const Abandoned&) {
        return std::nullopt;
    }
    return listing;
}

std::function<void(const std::string&, const std::function<bool()>&)>& before_folder_read() {
    static std::function<void(const std::string&, const std::function<bool()>&)> hook;
    return hook;
}

// Reads folders on a thread of its own, so that a folder of many entries
// keeps no key or click waiting. Only the newest request counts: it
// abandons the read under way, and so does the reader's end, which waits
// for no more than the entry being read.
class FolderReader {
public:
    // ready is called on the reading thread once a listing can be taken.
    explicit FolderReader(std::function<void()> ready)
        : ready_(std::move(ready)), thread_([this] { run(); }) {}

    ~FolderReader() {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
            newest_ = 0;
        }
        wake_.notify_all();
        thread_.join();
    }

    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // The rows shown under patterns come with the entries.
    void Read(std::string folder, std::vector<std::string> patterns) {
        {
            const std::lock_guard lock(mutex_);
            pending_ = std::move(folder);
            pending_patterns_ = std::move(patterns);
            newest_ = ++requested_;
            done_.reset();
        }
        wake_.notify_all();
    }

    // The newest request's listing, if it is there within patience.
    std::optional<Listing> Take(std::chrono::milliseconds patience) {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, patience, [this] { return done_.has_value(); });
        return std::exchange(done_, std::nullopt);
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return ending_ || pending_.has_value(); });
            if (ending_)
                return;
            const std::uint64_t request = requested_;
            const std::string folder = *std::exchange(pending_, std::nullopt);
            std::vector<std::string> patterns = std::move(pending_patterns_);
            lock.unlock();
            const std::function<bool()> abandoned = [this, request] { return newest_ != request; };
            if (before_folder_read())
                before_folder_read()(folder, abandoned);
            std::optional<Listing> listing = read_folder(folder, abandoned);
            if (listing) {
                listing->has_parent = folder != "/";
                listing->ShowUnder(std::move(patterns));
            }
            lock.lock();
            if (!listing || requested_ != request || ending_)
                continue;
            done_ = std::move(listing);
            lock.unlock();
            wake_.notify_all();
            ready_();
            lock.lock();
        }
    }

    const std::function<void()> ready_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::string> pending_;
    std::vector<std::string> pending_patterns_;
    std::optional<Listing> done_;
    std::uint64_t requested_ = 0;
    std::atomic<std::uint64_t> newest_ = 0; // 0 once the reader ends
    bool ending_ = false;
    std::thread thread_; // last: it starts once the rest is there
};

class FolderModel final : public QAbstractListModel {
public:
    FolderModel() {
        QStyle* style = QApplication::style();
        parent_icon_ = style->standardIcon(QStyle::SP_FileDialogToParent);
        folder_icon_ = style->standardIcon(QStyle::SP_DirIcon);
        file_icon_ = style->standardIcon(QStyle::SP_FileIcon);
    }

    void SetListing(Listing listing) {
        beginResetModel();
        entries_ = std::move(listing.entries);
        has_parent_ = listing.has_parent;
        if (listing.patterns == patterns_)
            rows_ = std::move(listing.rows);
        else
            rows_ = rows_shown(entries_, patterns_, has_parent_);
        endResetModel();
    }

    const std::vector<std::string>& Patterns() const { return patterns_; }

    void SetPatterns(std::vector<std::string> patterns) {
        beginResetModel();
        patterns_ = std::move(patterns);
        rows_ = rows_shown(entries_, patterns_, has_parent_);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const Entry* entry = EntryAt(index.row());
        if (role == Qt::DisplayRole)
            return entry != nullptr ? QString::fromStdString(entry->shown) : QStringLiteral("..");
        if (role == Qt::DecorationRole)
            return entry == nullptr ? parent_icon_ : entry->folder ? folder_icon_ : file_icon_;
        return {};
    }

    // Null for the row that leads to the parent folder.
    const Entry* EntryAt(int row) const {
        const int i = rows_[static_cast<std::size_t>(row)];
        return i < 0 ? nullptr : &entries_[static_cast<std::size_t>(i)];
    }

    // -1 when no row shows that entry.
    int RowOf(std::string_view name) const {
        for (std::size_t row = 0; row < rows_.size(); ++row)
            if (rows_[row] >= 0 && entries_[static_cast<std::size_t>(rows_[row])].name == name)
                return static_cast<int>(row);
        return -1;
    }

private:
    std::vector<Entry> entries_;
    bool has_parent_ = false;
    std::vector<std::string> patterns_;
    std::vector<int> rows_;
    QIcon parent_icon_, folder_icon_, file_icon_;
};

// A long path keeps its start and its end.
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
            show_folder(current_folder());
            return;
        }
        preset_path_ = folded(request_.file_name);
        if (is_folder(preset_path_)) {
            show_folder(preset_path_);
            return;
        }
        std::string folder = parent_of(preset_path_);
        const bool in_its_folder = is_folder(folder);
        while (!is_folder(folder) && folder != "/")
            folder = parent_of(folder);
        show_folder(folder, in_its_folder ? name_of(preset_path_) : std::string());
        filled_ = {shown(in_its_folder ? name_of(preset_path_) : preset_path_), request_.file_name};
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
        const std::string came_from = name_of(folder_);
        show_folder(parent_of(folder_), came_from);
    }

    // A chosen file puts its name in the field; folders leave it as it is.
    void selection_changed() {
        const QModelIndexList rows = list_->selectionModel()->selectedRows();
        const Entry* entry = rows.size() == 1 ? model_.EntryAt(rows.first().row()) : nullptr;
        if (quiet_ || entry == nullptr || entry->folder)
            return;
        filled_ = {QString::fromStdString(entry->shown), join(folder_, entry->name)};
        name_edit_->setText(filled_.text);
    }

    void activate(int row) {
        const Entry* entry = model_.EntryAt(row);
        if (entry == nullptr)
            go_up();
        else if (entry->folder)
            show_folder(join(folder_, entry->name));
        else
            take(join(folder_, entry->name));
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
        take(!filled_.path.empty() && text == filled_.text ? filled_.path : resolve(text));
    }

    // Typed text as a path: each part the entry whose bytes it encodes to,
    // or else the one entry that shows as it does, or else its bytes as
    // typed; a name that names nothing is kept. "." and ".." stay as typed,
    // for the system to follow as it does any path. A first part "~" or
    // "~user" stands for that home folder, as in a shell.
    std::string resolve(const QString& text) const {
        QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        std::string path = text.startsWith(QLatin1Char('/')) ? "/" : folder_;
        if (text.startsWith(QLatin1Char('~')))
            if (std::optional<std::string> home = home_folder(typed_bytes(parts.first().mid(1)))) {
                path = std::move(*home);
                parts.removeFirst();
            }
        for (const QString& part : parts) {
            std::string next = join(path, typed_bytes(part));
            if (!exists(next))
                if (const std::optional<std::string> entry = only_entry_shown_as(path, part))
                    next = join(path, *entry);
            path = std::move(next);
        }
        return path;
    }

    // A folder is opened; anything else is the answer.
    void take(const std::string& path) {
        if (is_folder(path)) {
            show_folder(folded(path));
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
    FolderReader reader_; // last: its thread ends first
};

} // namespace

void SetBeforeFolderRead(
    std::function<void(const std::string& folder, const std::function<bool()>& abandoned)> hook) {
    before_folder_read() = std::move(hook);
}

std::optional<std::string> RunQtOpenDialog(const OpenDialogRequest& request) {
    OpenDialog dialog(request, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Chosen();
}

} // namespace host
