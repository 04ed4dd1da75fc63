// A binary input file stream that opens regular files only.
#pragma once

#include "rtl/file_system.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <streambuf>

namespace host {

// Reads a file descriptor through a buffer of the size its reader asks for,
// so that one read(2) brings in a file that fits; a request of 4 KiB or more
// is read straight into the caller's memory.
class FileReadBuffer final : public std::streambuf {
public:
    FileReadBuffer(int fd, std::size_t buffer_bytes);
    ~FileReadBuffer() override;
    FileReadBuffer(const FileReadBuffer&) = delete;
    FileReadBuffer& operator=(const FileReadBuffer&) = delete;

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char* to, std::streamsize count) override;

private:
    // One read(2) into to, retried on EINTR; the end is remembered.
    std::streamsize fill(char* to, std::size_t count);

    int fd_;
    bool at_end_ = false;
    std::unique_ptr<char[]> buffer_;
    std::size_t buffer_bytes_;
};

// Opening a FIFO for reading blocks until a writer comes, and a stream opens
// a directory without complaint; neither is a file this program can read.
// The check is made on the opened descriptor, so a path swapped between the
// check and the open cannot slip through.
class RegularFileStream : public std::istream {
public:
    // buffer_bytes: what one read(2) brings in for small reads. stamped: the
    // file is stamped as it is opened (on Windows that costs a question of
    // the system more, under Wine half a millisecond).
    explicit RegularFileStream(const char* path, std::size_t buffer_bytes = kDefaultBufferBytes,
                               bool stamped = false);
    static constexpr std::size_t kDefaultBufferBytes = 16384;
    ~RegularFileStream() override;

    bool is_open() const { return buffer_ != nullptr; }
    // The size of the file that was opened, from its descriptor.
    std::uint64_t size() const { return size_; }
    // The stamp of the file that was opened, taken as it was opened, before
    // anything was read; nothing when it was not, or was not to be stamped.
    const std::optional<FileStamp>& stamp() const { return stamp_; }
    void close();

private:
    std::unique_ptr<FileReadBuffer> buffer_;
    std::uint64_t size_ = 0;
    std::optional<FileStamp> stamp_;
};

// Test hook: called with the path just before each open, so that a test can
// change the file between the loader's size check and its read.
void SetBeforeOpenHook(void (*hook)(const char* path));

// Test hook: called with the descriptor just before each read(2), so that a
// test can cut a file short after it was opened and its size taken.
void SetBeforeReadHook(void (*hook)(int fd));

// For the system's file: calls the hook set, if any.
void RunBeforeOpenHook(const char* path);
void RunBeforeReadHook(int fd);

} // namespace host
