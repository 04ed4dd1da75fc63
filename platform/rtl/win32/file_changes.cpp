// The watch on files through ReadDirectoryChangesW: each watched file's
// folder, for the names in it that are watched, so that writes to other
// files of the folder are read and dropped here and never reach the viewer.
// A name is compared as Windows compares names, case aside. One event is set
// by every folder's read, for the backend's wait. A folder that is not there
// is waited for in the nearest folder that is, for the name on the way to it;
// when that name comes, or a watched folder goes, it is a change, and the
// watches are made again for the files as they now lie.
//
// A read that told only of other files leaves its folder resting for a
// moment before the next read is asked for: what happens meanwhile the
// system keeps for that read (or, past its buffer, tells as lost count), so
// nothing is missed, and a log written a thousand times a second wakes the
// viewer a few times a second instead of at every write. The rest ends on a
// timer that sets the event, and the next TakeChanges reads again.
#include "rtl/file_changes.h"

#include "rtl/file_path.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>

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

// Long enough to gather many writes to other files into one read, short
// enough that a write to a watched one among them is seen almost at once.
constexpr DWORD kRestMs = 50;

// What a folder's reports came to.
struct Told {
    bool changed = false; // a watched name, or lost count
    bool rewatch = false; // the folders on the way are not as they were
};

// One folder the system reads changes of, into a buffer of its own.
struct Folder {
    HANDLE handle = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    alignas(DWORD) std::array<unsigned char, 16384> buffer{};
    std::vector<std::wstring> names;
    // Names of folders on the way to a watched file that were not there.
    std::vector<std::wstring> awaited;
    bool reading = false;
    // Resting after a read that told of other files only, until the timer
    // has run out: one timer of the thread pool, set again for each rest.
    PTP_TIMER timer = nullptr;
    bool resting = false;
    std::atomic<bool> rested{false};

    ~Folder() {
        if (timer != nullptr) {
            // Its call may be under way: wait for it, so that it never
            // outlives the folder.
            SetThreadpoolTimer(timer, nullptr, 0, 0);
            WaitForThreadpoolTimerCallbacks(timer, TRUE);
            CloseThreadpoolTimer(timer);
        }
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
    // False when no timer could be had; the caller reads again at once.
    bool rest() {
        if (timer == nullptr)
            timer = CreateThreadpoolTimer(&Folder::timer_ran, this, nullptr);
        if (timer == nullptr)
            return false;
        rested = false;
        resting = true;
        // Relative, in units of 100 ns.
        ULARGE_INTEGER due;
        due.QuadPart = static_cast<ULONGLONG>(-static_cast<LONGLONG>(kRestMs) * 10000);
        FILETIME when{due.LowPart, due.HighPart};
        SetThreadpoolTimer(timer, &when, 0, 0);
        return true;
    }
    bool rest_is_over() {
        if (!resting || !rested)
            return false;
        resting = false;
        return true;
    }
    static void CALLBACK timer_ran(PTP_CALLBACK_INSTANCE, void* context, PTP_TIMER) {
        auto* folder = static_cast<Folder*>(context);
        folder->rested = true;
        SetEvent(folder->overlapped.hEvent);
    }
    // What the folder has to tell now. A read asked for again may end at
    // once with what was kept while the folder rested: that is taken at
    // once too, a few times at most.
    Told take() {
        Told told;
        if (!reading) {
            // A folder that went stays unread; one that rested reads again.
            if (!rest_is_over())
                return told;
            if (!read())
                return {true, true};
        }
        for (int round = 0; round < 4 && reading; ++round) {
            DWORD bytes = 0;
            if (!GetOverlappedResult(handle, &overlapped, &bytes, FALSE)) {
                if (GetLastError() == ERROR_IO_INCOMPLETE)
                    return told;
                reading = false; // the folder went, or its watch did
                return {true, true};
            }
            reading = false;
            // No bytes: more happened than the buffer holds, and any of it
            // may have been a watched name.
            const Told now = bytes == 0 ? Told{true, !awaited.empty()} : reports(bytes);
            told.changed = told.changed || now.changed;
            told.rewatch = told.rewatch || now.rewatch;
            if (told.rewatch)
                return told; // the folders are watched again, this one too
            // A watched file that changed may well change again soon, and
            // its quiet time is counted from what is heard: read on at once.
            if (!now.changed && rest())
                return told;
            if (!read())
                return {true, true};
        }
        return told;
    }
    // Whether a read has ended, or a rest, that no take has seen.
    bool due() const { return reading ? HasOverlappedIoCompleted(&overlapped) : resting && rested; }
    Told reports(DWORD bytes) const {
        Told told;
        for (DWORD at = 0; at + sizeof(FILE_NOTIFY_INFORMATION) <= bytes;) {
            const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer.data() + at);
            const std::size_t length = info->FileNameLength / sizeof(wchar_t);
            if (watches(*info))
                told.changed = true;
            if (among(awaited, info->FileName, length))
                told = {true, true};
            if (info->NextEntryOffset == 0)
                break;
            at += info->NextEntryOffset;
        }
        return told;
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
    Told told;
    for (auto& [path, folder] : system_->folders) {
        const Told now = folder->take();
        told.changed = told.changed || now.changed;
        told.rewatch = told.rewatch || now.rewatch;
    }
    if (told.rewatch) {
        const std::vector<std::string> paths = paths_;
        Watch(paths);
        return true;
    }
    // Reset last, then set again for whatever has ended meanwhile: a read
    // asked for again above may already be over, and waking for one that
    // was taken would cost as much as the read itself.
    ResetEvent(system_->event);
    for (auto& [path, folder] : system_->folders)
        if (folder->due()) {
            SetEvent(system_->event);
            break;
        }
    return told.changed;
}

} // namespace host
