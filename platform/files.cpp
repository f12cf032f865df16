/*
 * Gives the suite's file operations on POSIX calls, reporting failure by false or an empty
 * optional. Suite paths are first turned into native ones and may then be matched to an existing
 * entry ignoring case. Writing goes through replaceFile, which fills a temporary file and renames
 * it over the target, so a reader sees the old contents or the new, not a mixture. copyFile joins
 * readWholeFile to that same step.
 */
#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {
namespace {

// Only A to Z are folded, whatever the locale; bytes of non-ASCII letters must match exactly.
char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take fewer bytes than offered, so the loop goes on with the rest.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Makes the rename itself durable, as a directory entry is stored apart from the file's data.
// Failure is ignored because the new file is already in place.
void syncFolder(const std::filesystem::path &folder)
{
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

mode_t processUmask()
{
    // umask can only be read by setting it; do that once, before threads are likely to race.
    static const mode_t mask = [] {
        mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}

} // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

std::filesystem::path nativePath(std::string_view suitePath)
{
    std::string text(suitePath);
    for (char &c : text) {
        if (c == '\\')
            c = '/';
    }
    return std::filesystem::path(text);
}

bool entryExists(const std::filesystem::path &path)
{
    // lstat looks at the entry itself, so a link whose target is gone still counts as existing.
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::filesystem::path> findExisting(std::string_view suitePath)
{
    std::filesystem::path path = nativePath(suitePath);
    if (path.empty())
        return std::nullopt;
    if (entryExists(path))
        return path;
    std::string wanted = path.filename().string();
    // A path that ends in a separator has no last part to match.
    if (wanted.empty())
        return std::nullopt;
    std::filesystem::path folder = path.parent_path();
    std::error_code ec;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec);
    if (ec)
        return std::nullopt;
    // Only the last part is matched ignoring case; the folder must exist as spelled. If several
    // names match, the directory's order decides.
    for (const auto &entry : it) {
        std::string name = entry.path().filename().string();
        if (equalsIgnoringCase(name, wanted))
            return folder.empty() ? std::filesystem::path(name) : folder / name;
    }
    return std::nullopt;
}

std::filesystem::path resolveForOpen(std::string_view suitePath)
{
    if (auto existing = findExisting(suitePath))
        return *existing;
    return nativePath(suitePath);
}

bool replaceFile(const std::filesystem::path &target, std::string_view bytes)
{
    std::filesystem::path folder = target.parent_path();
    // The temporary file lies in the target's own folder because rename cannot cross file systems:
    // "a/b.txt" is written first as "a/.b.txt." plus six generated characters.
    std::string pattern = (folder.empty() ? std::filesystem::path(".") : folder).string() + "/."
                          + target.filename().string() + ".XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    struct stat old {};
    // mkstemp creates the file for its owner alone, so the mode is set explicitly: 0666 under a
    // umask of 022 gives 0644, while an existing target passes on its own mode.
    mode_t mode = 0666 & ~processUmask();
    if (::stat(target.c_str(), &old) == 0)
        mode = old.st_mode & 07777;
    // The data is synced before the rename, so the target's name does not come to stand for
    // contents that were not yet stored.
    bool ok = writeAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // close comes first in the expression so that it runs even after an earlier failure.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(pattern.c_str(), target.c_str()) == 0) {
        syncFolder(folder);
        return true;
    }
    ::unlink(pattern.c_str());
    return false;
}

std::optional<std::string> readWholeFile(const std::filesystem::path &path,
                                         std::uint64_t maxBytes)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::string data;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.append(buffer, static_cast<size_t>(n));
        // Checked again while reading, since the file can grow after fstat reported its size.
        if (data.size() > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return data;
}

bool isReadOnly(const std::filesystem::path &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

bool setReadOnly(const std::filesystem::path &path, bool readOnly)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    mode_t mode = st.st_mode & 07777;
    if (readOnly) {
        mode &= ~mode_t(0222);
    } else {
        // Give write back to whoever may read, as the attribute is a single flag there.
        mode |= 0200;
        // Group write follows group read, and write for others is not restored: 0444 becomes 0664,
        // and 0400 becomes 0600.
        if (mode & 0040)
            mode |= 0020;
    }
    return ::chmod(path.c_str(), mode) == 0;
}

std::optional<std::uint64_t> freeSpace(const std::filesystem::path &folder)
{
    struct statvfs vfs {};
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &vfs) != 0)
        return std::nullopt;
    // Counts the blocks open to unprivileged users: 1000 blocks of 4096 bytes give 4096000. The
    // cast makes the product 64 bits wide.
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

bool copyFile(const std::filesystem::path &from, const std::filesystem::path &to,
              bool failIfExists)
{
    if (failIfExists && entryExists(to))
        return false;
    // The whole source is held in memory. An existing target keeps its own mode, and the source's
    // mode is not carried over.
    auto data = readWholeFile(from);
    return data && replaceFile(to, *data);
}

} // namespace platform
