// The watch on files through ReadDirectoryChangesW: each watched file's
// folder, for the names in it that are watched, so that writes to other
// files of the folder are read and dropped here and never reach the viewer.
// A name is compared as Windows compares names, case aside. One event is set
// by every folder's read, for the backend's wait. A folder that is not there
// is waited for in the nearest folder that is, for the name on the way to it;
// when that name comes, or a watched folder goes, it is a change, and the
// watches are made again for the files as they now lie.
#include "rtl/file_changes.h"

#include "rtl/file_path.h"

#include <windows.h>

#include <algorithm>
#include <array>

namespace host {

namespace {

std::wstring wide_of(std::string_view ansi) {
    if (ansi.empty())
        return {};
    const int size =
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), size);
    return wide;
}

constexpr DWORD kWhat = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                        FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE |
                        FILE_NOTIFY_CHANGE_ATTRIBUTES;

// One folder the system reads changes of, into a buffer of its own.
struct Folder {
    HANDLE handle = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    alignas(DWORD) std::array<unsigned char, 16384> buffer{};
    std::vector<std::wstring> names;
    // Names of folders on the way to a watched file that were not there.
    std::vector<std::wstring> awaited;
    bool reading = false;

    ~Folder() {
        if (handle == INVALID_HANDLE_VALUE)
            return;
        // The buffer stays the system's until the read it was given is over.
        if (reading) {
            CancelIo(handle);
            DWORD n = 0;
            GetOverlappedResult(handle, &overlapped, &n, TRUE);
        }
        CloseHandle(handle);
    }
    bool read() {
        // Where only folders on the way are awaited, their names are all
        // that can matter: writes to its files are not even reported.
        const DWORD what = names.empty() ? FILE_NOTIFY_CHANGE_DIR_NAME : kWhat;
        reading = ReadDirectoryChangesW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                        FALSE, what, nullptr, &overlapped, nullptr) != FALSE;
        return reading;
    }
    static bool among(const std::vector<std::wstring>& list, const wchar_t* name,
                      std::size_t length) {
        for (const std::wstring& watched : list)
            if (CompareStringOrdinal(watched.data(), static_cast<int>(watched.size()), name,
                                     static_cast<int>(length), TRUE) == CSTR_EQUAL)
                return true;
        return false;
    }
    // An empty name stands for every name that comes or goes.
    bool watches(const FILE_NOTIFY_INFORMATION& info) const {
        const bool named = info.Action != FILE_ACTION_MODIFIED;
        if (named && std::find(names.begin(), names.end(), std::wstring()) != names.end())
            return true;
        return among(names, info.FileName, info.FileNameLength / sizeof(wchar_t));
    }
};

bool is_folder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

struct FileChanges::System {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::map<std::string, std::unique_ptr<Folder>> folders;
    ~System() {
        folders.clear();
        if (event != nullptr)
            CloseHandle(event);
    }
};

FileChanges::FileChanges(AddWatch add_watch)
    : system_(std::make_unique<System>()), add_watch_(add_watch), fd_(-1) {
    if (system_->event == nullptr)
        trouble_ = "no event for the file watch";
}

FileChanges::~FileChanges() = default;

int FileChanges::Descriptor() const { return -1; }

void* FileChanges::Event() const { return system_->event; }

void FileChanges::Watch(const std::vector<std::string>& paths) {
    paths_ = paths;
    system_->folders.clear();
    trouble_.clear();
    if (system_->event == nullptr) {
        trouble_ = "no event for the file watch";
        return;
    }
    ResetEvent(system_->event);
    const auto folder_of = [this](const std::string& folder) -> Folder& {
        auto& watched = system_->folders[folder];
        if (watched == nullptr) {
            watched = std::make_unique<Folder>();
            watched->overlapped.hEvent = system_->event;
        }
        return *watched;
    };
    for (const std::string& path : paths) {
        std::string folder(FolderToOpen(path));
        std::string name(NamePart(path));
        bool on_the_way = false;
        while (!is_folder(folder)) {
            std::string up(FolderToOpen(folder));
            if (up == folder)
                break;
            name = NamePart(folder);
            folder = std::move(up);
            on_the_way = true;
        }
        (on_the_way ? folder_of(folder).awaited : folder_of(folder).names).push_back(wide_of(name));
        // The folder's own name in its parent: a handle on a folder follows
        // it when it is renamed away, and hears nothing when it is removed.
        if (!on_the_way)
            if (std::string up(FolderToOpen(folder)); up != folder && is_folder(up))
                folder_of(up).awaited.push_back(wide_of(NamePart(folder)));
    }
    for (auto& [folder, watched] : system_->folders) {
        watched->handle =
            CreateFileA(folder.c_str(), FILE_LIST_DIRECTORY,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        if (watched->handle == INVALID_HANDLE_VALUE || !watched->read())
            trouble_ = "cannot watch the folder " + folder;
    }
}

bool FileChanges::TakeChanges() {
    if (system_->event == nullptr)
        return false;
    // Reset first: a read that ends after its folder was looked at sets the
    // event again.
    ResetEvent(system_->event);
    bool changed = false;
    bool rewatch = false;
    for (auto& [path, folder] : system_->folders) {
        if (!folder->reading)
            continue;
        DWORD bytes = 0;
        if (!GetOverlappedResult(folder->handle, &folder->overlapped, &bytes, FALSE)) {
            if (GetLastError() == ERROR_IO_INCOMPLETE)
                continue;
            folder->reading = false; // the folder went, or its watch did
            changed = rewatch = true;
            continue;
        }
        folder->reading = false;
        // No bytes: more happened than the buffer holds, and any of it may
        // have been a watched name.
        if (bytes == 0) {
            changed = true;
            rewatch = rewatch || !folder->awaited.empty();
        }
        for (DWORD at = 0; bytes != 0 && at + sizeof(FILE_NOTIFY_INFORMATION) <= bytes;) {
            const auto* info =
                reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(folder->buffer.data() + at);
            const std::size_t length = info->FileNameLength / sizeof(wchar_t);
            if (folder->watches(*info))
                changed = true;
            if (Folder::among(folder->awaited, info->FileName, length))
                changed = rewatch = true;
            if (info->NextEntryOffset == 0)
                break;
            at += info->NextEntryOffset;
        }
        if (!folder->read())
            changed = rewatch = true;
    }
    if (rewatch) {
        const std::vector<std::string> paths = paths_;
        Watch(paths);
    }
    return changed;
}

} // namespace host
