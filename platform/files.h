#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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

// Writes the bytes as the new contents of the target: a temporary file in the same folder,
// flushed to disk, renamed over the target, then the folder flushed. On any failure the old file
// is left as it was and the temporary removed. Keeps the old file's permission bits.
bool replaceFile(const std::filesystem::path &target, std::string_view bytes);

// The whole file, or nothing when it cannot be opened or read, or is larger than maxBytes.
std::optional<std::string> readWholeFile(const std::filesystem::path &path,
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

// Case-insensitive comparison of ASCII letters; other bytes compare exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

} // namespace platform
