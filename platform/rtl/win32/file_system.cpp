// Files and folders through the ANSI file API: names are bytes in the ANSI
// code page, as everywhere in the layer.
#include "rtl/file_system.h"

#include "rtl/code_page.h"
#include "rtl/win32/file_stamp.h"

#include <windows.h>

#include <cerrno>
#include <memory>

namespace host {

namespace {

// 100 ns ticks since 1601 as nanoseconds since 1970.
std::int64_t nanoseconds(const FILETIME& t) {
    constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;
    const std::int64_t ticks =
        static_cast<std::int64_t>((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
    return (ticks - kTicksFrom1601To1970) * 100;
}

const char* folder_path(const std::string& folder) { return folder.empty() ? "." : folder.c_str(); }

bool missing_error(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH ||
           error == ERROR_INVALID_DRIVE || error == ERROR_FILENAME_EXCED_RANGE;
}

int errno_of(DWORD error) {
    if (missing_error(error))
        return ENOENT;
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
        return EACCES;
    if (error == ERROR_DIRECTORY)
        return ENOTDIR;
    if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY)
        return ENOMEM;
    return EIO;
}

// The system's words for an error, without the line end it puts after them.
std::string words_of(DWORD error) {
    char* text = nullptr;
    const DWORD size = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string words = size > 0 ? std::string(text, size) : "error " + std::to_string(error);
    LocalFree(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' '))
        words.pop_back();
    return words;
}

struct HandleCloser {
    void operator()(void* handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// A handle to what path names, a folder as well as a file, that lets others
// read, write, rename and remove it meanwhile; null when it cannot be had.
Handle open_any(const char* path, DWORD access) {
    const HANDLE handle =
        CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// One folder's find handle and the entry it holds now.
struct Finding {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAA data{};
    bool holds_entry = false; // data is an entry not handed out yet
};

// The pattern that lists every name in folder; "" is the current one.
std::string pattern_of(const std::string& folder) {
    if (folder.empty())
        return "*";
    // Whether the last character is a delimiter, a trail byte 0x5C of a
    // double-byte character not taken for one.
    const CodePage code_page = SystemCodePage();
    std::size_t last = 0;
    for (std::size_t i = 0; i < folder.size(); i = NextCharacter(folder, i, code_page))
        last = i;
    const bool ends_in_delimiter =
        last + 1 == folder.size() && IsPathDelimiter(static_cast<unsigned char>(folder[last]));
    return folder + (ends_in_delimiter ? "*" : "\\*");
}

} // namespace

std::optional<FolderStamp> StampOf(const std::string& folder) {
    const Handle handle = open_any(folder_path(folder), FILE_READ_ATTRIBUTES);
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == nullptr || !GetFileInformationByHandle(handle.get(), &info))
        return std::nullopt;
    return FolderStamp{{info.dwVolumeSerialNumber,
                        (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow},
                       nanoseconds(info.ftLastWriteTime)};
}

std::optional<FileStamp> win32::StampOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    return FileStamp{{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow},
                     (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
                     nanoseconds(info.ftLastWriteTime),
                     0};
}

std::optional<FileStamp> FileStampOf(const std::string& path) {
    // The handle follows a symbolic link to what it names.
    const Handle handle = open_any(path.c_str(), FILE_READ_ATTRIBUTES);
    return handle != nullptr ? win32::StampOfHandle(handle.get()) : std::nullopt;
}

std::int64_t FileClockNow() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return nanoseconds(now);
}

FileStatus StatusOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        if (missing_error(error))
            return {};
        return {FileStatus::Kind::Unknown, 0, words_of(error)};
    }
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return {FileStatus::Kind::Other, 0, {}};
    // A symbolic link's own attributes come back: its target's size is the
    // handle's, which follows it.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        const Handle handle = open_any(path.c_str(), FILE_READ_ATTRIBUTES);
        BY_HANDLE_FILE_INFORMATION info{};
        if (handle == nullptr || !GetFileInformationByHandle(handle.get(), &info)) {
            const DWORD error = GetLastError();
            if (missing_error(error))
                return {};
            return {FileStatus::Kind::Unknown, 0, words_of(error)};
        }
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return {FileStatus::Kind::Other, 0, {}};
        return {FileStatus::Kind::Regular,
                (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
                {}};
    }
    return {FileStatus::Kind::Regular,
            (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow,
            {}};
}

std::string WhyNotReadable(const std::string& path) {
    return open_any(path.c_str(), GENERIC_READ) != nullptr ? std::string()
                                                           : words_of(GetLastError());
}

bool NameExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsPathDelimiter(unsigned char b) { return b == '\\' || b == '/' || b == ':'; }

FolderReader::FolderReader(const std::string& folder) {
    auto finding = std::make_unique<Finding>();
    finding->find = FindFirstFileA(pattern_of(folder).c_str(), &finding->data);
    if (finding->find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A folder with no entries at all (a drive's root has no "." or
        // "..") is there and empty.
        const DWORD attributes = GetFileAttributesA(folder_path(folder));
        if (error != ERROR_FILE_NOT_FOUND || attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            errno = errno_of(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
            return;
        }
    } else {
        finding->holds_entry = true;
    }
    handle_ = finding.release();
}

FolderReader::~FolderReader() {
    auto* finding = static_cast<Finding*>(handle_);
    if (finding == nullptr)
        return;
    if (finding->find != INVALID_HANDLE_VALUE)
        FindClose(finding->find);
    delete finding;
}

bool FolderReader::Next(std::string_view& name, EntryKind& kind) {
    auto* finding = static_cast<Finding*>(handle_);
    if (finding == nullptr)
        return false;
    for (;;) {
        if (!finding->holds_entry) {
            if (finding->find == INVALID_HANDLE_VALUE)
                return false;
            if (!FindNextFileA(finding->find, &finding->data)) {
                const DWORD error = GetLastError();
                error_ = error == ERROR_NO_MORE_FILES ? 0 : errno_of(error);
                return false;
            }
        }
        finding->holds_entry = false;
        name = finding->data.cFileName;
        if (name == "." || name == "..")
            continue;
        const DWORD attributes = finding->data.dwFileAttributes;
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
            finding->data.dwReserved0 == IO_REPARSE_TAG_SYMLINK)
            kind = EntryKind::Link;
        else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            kind = EntryKind::Folder;
        else if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0)
            kind = EntryKind::Other;
        else
            kind = EntryKind::Regular;
        return true;
    }
}

// A folder's listing says nothing of how much its names take.
std::uint64_t FolderReader::SizeHint() const { return 0; }

} // namespace host
