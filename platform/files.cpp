#include "platform/files.h"

#include "platform/file_modes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

std::atomic<ReplaceStepHook> stepHook {nullptr};
std::atomic<bool> unnamedAllowed {true};
// Set once this process found that it may not link unnamed files in (no /proc and no
// privilege): from then on its new files are named from the start.
std::atomic<bool> linkRefused {false};

void reached(ReplaceStep step)
{
    if (ReplaceStepHook hook = stepHook.load())
        hook(step);
}

// The names of the new files: ".<target name>.XXXXXX", the X from this alphabet. It is the
// pattern these files have always had, so that the leftovers of older writers go too.
constexpr std::string_view NameAlphabet
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t RandomPartSize = 6;
constexpr int NameAttempts = 100;

std::string temporaryName(const std::string &targetName)
{
    unsigned char random[RandomPartSize] = {};
    std::size_t got = 0;
    while (got < sizeof random) {
        ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
        if (n < 0 && errno != EINTR)
            break;
        if (n > 0)
            got += static_cast<std::size_t>(n);
    }
    if (got < sizeof random) {
        // No random bytes to be had: the exclusive create still refuses a name in use.
        static std::atomic<unsigned> counter {0};
        unsigned mix = static_cast<unsigned>(::getpid()) * 2654435761u + counter++;
        for (unsigned char &byte : random) {
            byte = static_cast<unsigned char>(mix);
            mix = mix * 1103515245u + 12345u;
        }
    }
    std::string name = "." + targetName + ".";
    for (unsigned char byte : random)
        name += NameAlphabet[byte % NameAlphabet.size()];
    return name;
}

bool isTemporaryOf(std::string_view entry, std::string_view targetName)
{
    const std::size_t n = targetName.size();
    if (entry.size() != n + 2 + RandomPartSize || entry[0] != '.'
        || entry.substr(1, n) != targetName || entry[n + 1] != '.')
        return false;
    for (char c : entry.substr(n + 2)) {
        if (NameAlphabet.find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

// A whole-file lock of the open file description (not of the process, and apart from flock,
// which readers of some targets take): the kernel drops it when its holder dies.
bool lockWholeFile(int fd, short type, bool wait)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    int rc;
    do {
        rc = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True while the folder entry is the file open at fd.
bool nameIsFile(int folderFd, const std::string &name, int fd)
{
    struct stat named = {};
    struct stat held = {};
    return ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && ::fstat(fd, &held) == 0 && sameFile(named, held);
}

// Removes the new files of the target's earlier writers that died before they finished: a
// live writer holds a write lock on its file, so a file whose read lock can be had is a
// leftover. The name is checked to be that file still before it goes.
void removeStaleTemporaries(int folderFd, const std::string &targetName)
{
    std::vector<std::string> candidates;
    int scanFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (scanFd < 0)
        return;
    DIR *folder = ::fdopendir(scanFd);
    if (folder == nullptr) {
        ::close(scanFd);
        return;
    }
    while (const dirent *entry = ::readdir(folder)) {
        if (isTemporaryOf(entry->d_name, targetName))
            candidates.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    for (const std::string &name : candidates) {
        // Never through a link, and never waiting on something that is no regular file.
        int fd = ::openat(folderFd, name.c_str(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st = {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lockWholeFile(fd, F_RDLCK, false)
            && nameIsFile(folderFd, name, fd))
            ::unlinkat(folderFd, name.c_str(), 0);
        ::close(fd);
    }
}

// Gives an unnamed file (O_TMPFILE) a name in the folder; 0 or the errno.
int linkUnnamed(int fd, int folderFd, const std::string &name)
{
    // Through /proc any user may link it; AT_EMPTY_PATH needs a privilege.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno == EEXIST)
        return EEXIST;
    if (::linkat(fd, "", folderFd, name.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    return errno;
}

// Makes a new file under a fresh name, exclusively and never through a link, and takes its
// lock; its descriptor, or -1 with the name left empty.
int createNamed(int folderFd, const std::string &targetName, std::string &name)
{
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::string candidate = temporaryName(targetName);
        int fd = ::openat(folderFd, candidate.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // On a file system without locks the file is kept from the clean-up of others, which
        // takes only files it can lock.
        lockWholeFile(fd, F_WRLCK, true);
        // A clean-up that opened the file before the lock was taken may have removed it: then
        // it is no file of ours any more, and a new name is tried.
        if (!nameIsFile(folderFd, candidate, fd)) {
            ::close(fd);
            continue;
        }
        name = std::move(candidate);
        return fd;
    }
    return -1;
}

// Copies a whole file from its start; true when every byte arrived.
bool copyContents(int from, int to)
{
    char buffer[65536];
    for (off_t at = 0;;) {
        ssize_t n = ::pread(from, buffer, sizeof buffer, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!writeAll(to, std::string_view(buffer, static_cast<std::size_t>(n))))
            return false;
        at += n;
    }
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
    struct stat st
    {
    };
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

std::optional<ReplacementFile> ReplacementFile::create(const std::filesystem::path &target)
{
    ReplacementFile file;
    file.targetName_ = target.filename().string();
    if (file.targetName_.empty() || file.targetName_ == "." || file.targetName_ == "..")
        return std::nullopt;
    const std::filesystem::path folder = target.parent_path();
    file.folderFd_
            = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file.folderFd_ < 0)
        return std::nullopt;
    removeStaleTemporaries(file.folderFd_, file.targetName_);
    reached(ReplaceStep::Cleaned);

    if (unnamedAllowed.load() && !linkRefused.load()) {
        // Without O_EXCL, so that it can be linked in once written. Nobody else can reach it
        // before it has a name, so its lock is there first (where the file system has locks).
        file.fd_ = ::openat(file.folderFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (file.fd_ >= 0)
            lockWholeFile(file.fd_, F_WRLCK, false);
    }
    // The file system has no unnamed files: a named one.
    if (file.fd_ < 0)
        file.fd_ = createNamed(file.folderFd_, file.targetName_, file.temporaryName_);
    if (file.fd_ < 0)
        return std::nullopt;
    reached(ReplaceStep::Created);
    return std::optional<ReplacementFile>(std::move(file));
}

ReplacementFile::ReplacementFile(ReplacementFile &&other) noexcept
    : folderFd_(std::exchange(other.folderFd_, -1))
    , fd_(std::exchange(other.fd_, -1))
    , targetName_(std::move(other.targetName_))
    , temporaryName_(std::move(other.temporaryName_))
{
    other.temporaryName_.clear();
}

ReplacementFile &ReplacementFile::operator=(ReplacementFile &&other) noexcept
{
    if (this != &other) {
        discard();
        folderFd_ = std::exchange(other.folderFd_, -1);
        fd_ = std::exchange(other.fd_, -1);
        targetName_ = std::move(other.targetName_);
        temporaryName_ = std::move(other.temporaryName_);
        other.temporaryName_.clear();
    }
    return *this;
}

ReplacementFile::~ReplacementFile()
{
    discard();
}

bool ReplacementFile::write(std::string_view bytes)
{
    return fd_ >= 0 && writeAll(fd_, bytes);
}

bool ReplacementFile::commit()
{
    if (fd_ < 0)
        return false;
    // The bits of the file it replaces; a link's target is no business of ours.
    struct stat old = {};
    mode_t mode = 0666 & ~processUmask();
    if (::fstatat(folderFd_, targetName_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(old.st_mode))
        mode = old.st_mode & 07777;
    if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) {
        discard();
        return false;
    }
    reached(ReplaceStep::Synced);
    // An unnamed file gets its name only now, whole and on disk: a writer that dies from here
    // to the rename leaves this one name, which the next replacement removes.
    if (temporaryName_.empty()) {
        int error = EEXIST;
        for (int attempt = 0; error == EEXIST && attempt < NameAttempts; ++attempt) {
            std::string name = temporaryName(targetName_);
            error = linkUnnamed(fd_, folderFd_, name);
            if (error == 0)
                temporaryName_ = std::move(name);
        }
        if (error != 0 && error != EEXIST) {
            // Linking is refused here: the bytes go into a named file instead.
            if (error == ENOENT || error == EPERM || error == EACCES)
                linkRefused.store(true);
            std::string name;
            const int named = createNamed(folderFd_, targetName_, name);
            if (named >= 0) {
                const int unnamed = fd_;
                fd_ = named;
                temporaryName_ = std::move(name);
                const bool copied = copyContents(unnamed, fd_);
                ::close(unnamed);
                if (!copied || ::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) {
                    discard();
                    return false;
                }
            }
        }
        if (temporaryName_.empty()) {
            discard();
            return false;
        }
        reached(ReplaceStep::Named);
    }
    if (::renameat(folderFd_, temporaryName_.c_str(), folderFd_, targetName_.c_str()) != 0) {
        discard();
        return false;
    }
    temporaryName_.clear();
    reached(ReplaceStep::Renamed);
    // Closing drops the lock, which now sits on the target: that goes first.
    ::close(fd_);
    fd_ = -1;
    ::fsync(folderFd_);
    ::close(folderFd_);
    folderFd_ = -1;
    return true;
}

void ReplacementFile::discard()
{
    if (fd_ >= 0) {
        // Removed while still locked, so nobody else's clean-up meets it half gone.
        if (!temporaryName_.empty())
            ::unlinkat(folderFd_, temporaryName_.c_str(), 0);
        ::close(fd_);
        fd_ = -1;
    }
    temporaryName_.clear();
    if (folderFd_ >= 0) {
        ::close(folderFd_);
        folderFd_ = -1;
    }
}

bool replaceFile(const std::filesystem::path &target, std::string_view bytes)
{
    std::optional<ReplacementFile> file = ReplacementFile::create(target);
    if (!file || !file->write(bytes))
        return false;
    reached(ReplaceStep::Written);
    return file->commit();
}

bool syncFile(const std::filesystem::path &path)
{
    // Read-only is enough for fsync here, and O_NONBLOCK keeps a FIFO from holding us up.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st = {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

void setReplaceStepHook(ReplaceStepHook hook)
{
    stepHook.store(hook);
}

void setUnnamedReplacementsAllowed(bool allowed)
{
    unnamedAllowed.store(allowed);
}

namespace {

// A read buffer that grows and keeps what it holds: a string, or bytes that are never cleared.
struct StringBuffer
{
    std::string text;

    char *data() { return text.data(); }
    void resize(std::size_t size) { text.resize(size); }
};

struct UnclearedBuffer
{
    FileBytes file;
    std::size_t capacity = 0;

    char *data() { return reinterpret_cast<char *>(file.data.get()); }
    // Only a file that grows while it is read needs more than its first size.
    void resize(std::size_t size)
    {
        if (size > capacity) {
            std::unique_ptr<std::uint8_t[]> more
                    = std::make_unique_for_overwrite<std::uint8_t[]>(size);
            if (file.data)
                std::memcpy(more.get(), file.data.get(), std::min(capacity, size));
            file.data = std::move(more);
            capacity = size;
        }
        file.size = size;
    }
};

// Reads fd to its end into `buffer`, sized from the file's length: one read fills it and the
// next finds the end. The length is only a first guess: a file that grows while it is read is
// read on (the buffer grows by doubling), one that shrinks ends where its bytes do, and a file
// whose length says nothing (0, as the system's generated files give) is read the same way.
// False when a read fails or the file has more than maxBytes.
template<typename Buffer>
bool readToEnd(int fd, std::uint64_t length, std::uint64_t maxBytes, Buffer &buffer)
{
    constexpr std::uint64_t SmallestBuffer = 4096;
    // One byte past the limit is what tells that a file is larger than it.
    const std::uint64_t limit = maxBytes == UINT64_MAX ? maxBytes : maxBytes + 1;
    const auto bounded = [&](std::uint64_t size) -> std::size_t {
        size = std::min(size, limit);
        if (size > std::string().max_size())
            throw std::bad_alloc();
        return static_cast<std::size_t>(size);
    };
    std::size_t done = 0;
    std::size_t capacity = bounded(length > 0 ? length + 1 : SmallestBuffer);
    buffer.resize(capacity);
    for (;;) {
        if (done == capacity) {
            if (done > maxBytes)
                return false;
            capacity = bounded(
                    std::max<std::uint64_t>(std::uint64_t(capacity) * 2, SmallestBuffer));
            buffer.resize(capacity);
        }
        const ssize_t n = ::read(fd, buffer.data() + done, capacity - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (done > maxBytes)
        return false;
    buffer.resize(done);
    return true;
}

// Opens a regular file of at most maxBytes and reads it whole into `buffer`.
template<typename Buffer>
bool readRegularFile(const std::filesystem::path &path, std::uint64_t maxBytes, Buffer &buffer)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return false;
    }
    bool read = false;
    try {
        read = readToEnd(fd, static_cast<std::uint64_t>(st.st_size), maxBytes, buffer);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return read;
}

} // namespace

std::optional<std::string> readWholeFile(const std::filesystem::path &path, std::uint64_t maxBytes)
{
    StringBuffer buffer;
    if (!readRegularFile(path, maxBytes, buffer))
        return std::nullopt;
    return std::move(buffer.text);
}

std::optional<FileBytes> readWholeFileBytes(const std::filesystem::path &path,
                                            std::uint64_t maxBytes)
{
    UnclearedBuffer buffer;
    if (!readRegularFile(path, maxBytes, buffer))
        return std::nullopt;
    return std::move(buffer.file);
}

bool isReadOnly(const std::filesystem::path &path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

bool setReadOnly(const std::filesystem::path &path, bool readOnly)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return false;
    return ::chmod(path.c_str(), detail::withReadOnlyAttribute(st.st_mode, readOnly)) == 0;
}

std::optional<std::uint64_t> freeSpace(const std::filesystem::path &folder)
{
    struct statvfs vfs
    {
    };
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &vfs) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

std::optional<std::filesystem::path> makePrivateFolder(const std::filesystem::path &parent,
                                                       std::string_view prefix)
{
    std::string pattern = (parent / std::string(prefix)).string() + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return std::nullopt;
    return std::filesystem::path(pattern);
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
