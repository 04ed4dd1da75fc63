#include "qt/qt_path_folding.h"

#include "rtl/code_page.h"
#include "rtl/file_path.h"

#include <QStringList>

#include <cstdlib>
#include <dirent.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace host::open_dialog {

std::string Join(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (!path.ends_with('/'))
        path += '/';
    path += name;
    return path;
}

std::string ParentOf(const std::string& path) { return std::string(FolderToOpen(path)); }

std::string NameOf(const std::string& path) { return std::string(NamePart(path)); }

std::string CurrentFolder() {
    char* cwd = ::getcwd(nullptr, 0);
    std::string folder = cwd != nullptr ? cwd : "/";
    std::free(cwd);
    return folder;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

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
        return ParentOf(path);
    if (!S_ISLNK(st.st_mode))
        return std::nullopt;
    char* real = ::realpath(Join(path, "..").c_str(), nullptr);
    if (real == nullptr)
        return std::nullopt;
    std::string parent = real;
    std::free(real);
    return parent;
}

} // namespace

std::string Folded(std::string_view path) {
    std::string result = path.starts_with('/') ? "/" : CurrentFolder();
    bool followed = true;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const bool dots = part.empty() || part == "." || part == "..";
        if (followed && dots && part != ".." && IsFolder(result))
            continue;
        if (followed && part == "..")
            if (std::optional<std::string> up = parent_as_followed(result)) {
                result = std::move(*up);
                continue;
            }
        followed = followed && !dots;
        result = Join(result, part);
    }
    return result;
}

namespace {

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

// Typed text as bytes of the system code page.
std::string typed(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return TypedName(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

} // namespace

std::string ResolveTyped(const QString& text, const std::string& folder) {
    QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    std::string path = text.startsWith(QLatin1Char('/')) ? "/" : folder;
    if (text.startsWith(QLatin1Char('~')))
        if (std::optional<std::string> home = home_folder(typed(parts.first().mid(1)))) {
            path = std::move(*home);
            parts.removeFirst();
        }
    for (const QString& part : parts) {
        std::string next = Join(path, typed(part));
        if (!exists(next))
            if (const std::optional<std::string> entry = only_entry_shown_as(path, part))
                next = Join(path, *entry);
        path = std::move(next);
    }
    return path;
}

} // namespace host::open_dialog
