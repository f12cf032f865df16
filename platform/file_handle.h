#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

// An open file that is read and written at explicit offsets, for writers that change a file in
// place (append records, then update a header) instead of replacing it. Nothing here moves a
// file position, so one handle serves any order of reads and writes.
namespace platform {

// Which file a handle or path reaches: equal identities are the same file, whatever its name.
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity &) const = default;
};

class FileHandle
{
public:
    enum class Access { Read, ReadWrite };

    // Opens an existing regular file; never creates or truncates one. For ReadWrite a file that
    // is read-only (no write permission bits) and belongs to this user is opened as well: its
    // owner's write bit is set for the open and put back at once, so the file stays read-only to
    // everyone else's opens. Nothing when the file is missing, not a regular file, or cannot be
    // opened.
    static std::optional<FileHandle> openExisting(const std::filesystem::path &path,
                                                  Access access);
    // Opens the file for reading and writing, creating it (mode 0600) when it is missing; an
    // existing file keeps its bytes.
    static std::optional<FileHandle> openOrCreate(const std::filesystem::path &path);

    FileHandle(FileHandle &&other) noexcept;
    FileHandle &operator=(FileHandle &&other) noexcept;
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    ~FileHandle();

    std::optional<std::uint64_t> size() const;
    std::optional<FileIdentity> identity() const;

    // Reads exactly out.size() bytes from the offset; false on an error or when the file ends
    // first.
    bool readAt(std::uint64_t offset, std::span<char> out) const;
    // Writes all the bytes at the offset (a file shorter than the offset grows, zero-filled);
    // false on any error, and then part of them may be written.
    bool writeAt(std::uint64_t offset, std::string_view bytes);
    bool truncate(std::uint64_t size);
    // Waits until the file's bytes and its size are on the disk (fdatasync: the times, which
    // no reader needs back after a crash, are left to the system).
    bool sync();

    enum class Lock {
        Locked,
        Busy, // another open of the file holds it
        Unsupported, // the file system gave another error: no advisory lock to be had
    };
    // Tries the exclusive advisory lock (flock) without waiting. It goes with this handle: the
    // destructor or the holder's death releases it. Two handles of one process are two holders.
    Lock tryLockExclusive();

    // The read-only attribute through the open file, as platform/files.h keeps it: every write
    // permission bit off, or write given back to the owner (and the group when it may read).
    bool isReadOnly() const;
    bool setReadOnly(bool readOnly);

private:
    explicit FileHandle(int fd)
        : fd_(fd)
    { }
    void close();
    int fd_ = -1;
};

} // namespace platform
