#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// File services as the suite expects them of its desktop system: paths stored with '\', file
// names that match without regard to case, a read-only attribute, and replacing a file without
// ever leaving it half written.
namespace platform {

// A path as the suite stores it ("C:\\Data\\run.QKD" style separators) in the form this system
// opens: every '\' becomes '/'. Nothing else changes.
std::filesystem::path nativePath(std::string_view suitePath);

// True when a directory entry of any kind (file, folder, ...) exists at the path.
bool entryExists(const std::filesystem::path &path);

// The existing entry meant by a suite path: the exact name first, then an entry of the same
// folder whose name matches ignoring case (ASCII letters). Nothing when neither exists.
std::optional<std::filesystem::path> findExisting(std::string_view suitePath);

// Like findExisting, but when nothing exists gives the native path unchanged (for creating).
std::filesystem::path resolveForOpen(std::string_view suitePath);

// The new contents of a file, written beside it and then put in its place whole, so that a
// writer that fails or dies at any moment leaves either the old file or the new one.
//
// The new file is an unnamed file of the target's folder where the file system has them; it gets
// a name only once it is on disk, just before it is renamed over the target. Elsewhere it is made
// under a new name, exclusively and never through a link. Either name is ".<target name>.XXXXXX"
// (six letters or digits), and its writer holds a lock on it while it lives (an open file
// description lock, which the kernel drops with its holder and which leaves the flock that
// readers of some targets take alone). A writer that dies leaves at most that one name,
// unlocked; every new replacement of the target first removes those of its target (regular
// files whose lock nobody holds), so leftovers never pile up and a live writer's file is never
// taken. Where unnamed files cannot be linked in, the bytes are copied into a named one.
class ReplacementFile
{
public:
    // Opens the new file for the target (mode 0600 while it is written). Nothing when the
    // target's folder cannot be opened or cannot take a new file.
    static std::optional<ReplacementFile> create(const std::filesystem::path &target);

    ReplacementFile(ReplacementFile &&other) noexcept;
    ReplacementFile &operator=(ReplacementFile &&other) noexcept;
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;
    // A file that was not committed is discarded: the target stays as it was.
    ~ReplacementFile();

    // The new file, open for reading and writing, for a writer that takes a descriptor. It
    // stays owned here: the writer must not close it. -1 once committed or discarded.
    int descriptor() const { return fd_; }
    bool write(std::string_view bytes);

    // Flushes the new file to disk, gives it the permission bits of the regular file it
    // replaces (a new file, or one replacing anything else, gets 0666 less the umask), renames
    // it over the target and flushes the folder. An entry of another kind at the target's name
    // (a symbolic link, say) is replaced, never written through. False when a step fails: the
    // target is then as it was. Either way the new file is finished with.
    bool commit();
    // Removes the new file and leaves the target as it was.
    void discard();

private:
    ReplacementFile() = default;

    int folderFd_ = -1;
    int fd_ = -1;
    std::string targetName_;
    std::string temporaryName_; // empty while the new file has no name
};

// Writes the bytes as the new contents of the target through a ReplacementFile: on any failure
// the old file is left as it was and nothing of the new one stays behind.
bool replaceFile(const std::filesystem::path &target, std::string_view bytes);

// Flushes the file's data and size to disk (after it was written in place). False when it is
// no regular file, cannot be opened or the flush fails.
bool syncFile(const std::filesystem::path &path);

// For tests, which stop a writer at each moment of a replacement to check what a crash there
// leaves. The hook is called, in the writing thread, at each step reached; nullptr removes it.
enum class ReplaceStep {
    Cleaned, // the leftovers of dead writers of the target are gone
    Created, // the new file is open (and named when unnamed files cannot be had)
    Written, // replaceFile wrote all the bytes
    Synced, // the new file is on disk with its final permission bits
    Named, // an unnamed new file got its name
    Renamed, // the new file is the target
};
using ReplaceStepHook = void (*)(ReplaceStep step);
void setReplaceStepHook(ReplaceStepHook hook);
// For tests: false makes every replacement use a named new file, as on a file system without
// unnamed files.
void setUnnamedReplacementsAllowed(bool allowed);

// The whole file, or nothing when it cannot be opened or read, or is larger than maxBytes.
std::optional<std::string> readWholeFile(const std::filesystem::path &path,
                                         std::uint64_t maxBytes = UINT64_MAX);

// A file's bytes in storage that is not cleared before the read: for a large file that is read
// once and kept as it is.
struct FileBytes
{
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;

    std::span<const std::uint8_t> bytes() const { return {data.get(), size}; }
};

// The whole file as readWholeFile reads it, into FileBytes.
std::optional<FileBytes> readWholeFileBytes(const std::filesystem::path &path,
                                            std::uint64_t maxBytes = UINT64_MAX);

// The read-only attribute is the absence of every write permission bit.
bool isReadOnly(const std::filesystem::path &path);
bool setReadOnly(const std::filesystem::path &path, bool readOnly);

// Bytes available to this user in the folder's file system.
std::optional<std::uint64_t> freeSpace(const std::filesystem::path &folder);

// Copies a file (through replaceFile, so a failed copy never leaves a torn target).
// With failIfExists an existing target is refused.
bool copyFile(const std::filesystem::path &from, const std::filesystem::path &to,
              bool failIfExists);

// A new folder "<prefix>XXXXXX" in parent, made by this call alone and open to this user only
// (0700); nothing when it cannot be made.
std::optional<std::filesystem::path> makePrivateFolder(const std::filesystem::path &parent,
                                                       std::string_view prefix);

// Case-insensitive comparison of ASCII letters; other bytes compare exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

} // namespace platform
