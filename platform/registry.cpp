#include "platform/registry.h"

#include "platform/debug_output.h"
#include "platform/session.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// The viewer and up to ten printers write at once; a writer waits this long for its turn.
constexpr int busyTimeoutMs = 10000;
constexpr int schemaVersion = 1;

// Read when classesRoot picks a store: a change affects keys made from then on, while existing
// keys keep the store they hold.
std::atomic<bool> forcedReadOnly {false};

// name keeps the case it was first written with and fold is its lower-case form for matching. The
// unique indexes make "Foo" and "foo" one entry, and the ON CONFLICT clauses further down depend
// on them. The root is parent 0 and has no row of its own; SQLite numbers new rows from 1, so no
// key collides with it.
const char schemaSql[] = R"(
CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY,
    parent INTEGER NOT NULL,
    name BLOB NOT NULL,
    fold BLOB NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS keys_by_name ON keys(parent, fold);
CREATE TABLE IF NOT EXISTS vals(
    id INTEGER PRIMARY KEY,
    key INTEGER NOT NULL,
    name BLOB NOT NULL,
    fold BLOB NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS vals_by_name ON vals(key, fold);
)";

// The key ?1 and every key below it.
#define KEY_TREE_CTE                                                                              \
    "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "                                            \
    "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
// The recursion starts at ?1 and adds children level by level: for key 5 with child 7 and
// grandchild 9 it yields 5, 7 and 9.
const char deleteTreeValuesSql[]
        = KEY_TREE_CTE "DELETE FROM vals WHERE key IN (SELECT id FROM tree)";
const char deleteTreeKeysSql[] = KEY_TREE_CTE "DELETE FROM keys WHERE id IN (SELECT id FROM tree)";
#undef KEY_TREE_CTE

// Names match without regard to the case of ASCII letters only: bytes 128-255 are letters of the
// suite's character set and are compared exactly.
std::string fold(std::string_view name)
{
    std::string out(name);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Empty pieces are dropped, so "\a\\b\" gives "a" and "b". An empty path gives no parts, which
// stands for the starting key itself.
std::vector<std::string> splitPath(std::string_view path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Carries the SQLite result code of a failed call, which may be an extended one, so readers of it
// mask out the primary code.
struct SqlError
{
    int code;
};

// The low byte of an extended code is the primary one: 1032 (0x408) masks to 8, SQLITE_READONLY.
bool isAccessError(int code)
{
    switch (code & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return true;
    default:
        return false;
    }
}

RegStatus statusOf(int code)
{
    return isAccessError(code) ? RegStatus::AccessDenied : RegStatus::Failed;
}

void execOrThrow(sqlite3 *db, const char *sql)
{
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw SqlError {rc};
}

// Owns one prepared statement. Those made in a transaction's body end with the body, so they are
// finalized before the commit or rollback. Failures throw SqlError, so a caller needs no result
// checks between calls.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql)
    {
        // On failure SQLite leaves stmt_ null, so nothing leaks although the destructor does not
        // run for a constructor that throws.
        int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
        if (rc != SQLITE_OK)
            throw SqlError {rc};
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Parameters count from 1, while the columns read by integer and bytes count from 0.
    Statement &bind(int index, std::int64_t value)
    {
        check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }
    Statement &bindBytes(int index, std::string_view bytes)
    {
        // A null pointer would bind NULL instead of an empty blob.
        const char *data = bytes.empty() ? "" : bytes.data();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary such as fold(name)
        // may be passed.
        check(sqlite3_bind_blob64(stmt_, index, data, bytes.size(), SQLITE_TRANSIENT));
        return *this;
    }
    // True while there is a row.
    bool step()
    {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw SqlError {rc};
    }
    std::int64_t integer(int column) { return sqlite3_column_int64(stmt_, column); }
    std::string bytes(int column)
    {
        // The blob is fetched before its size, the order SQLite advises, and copied because the
        // pointer dies with the next step. An empty blob comes back as null and gives an empty
        // string.
        const void *data = sqlite3_column_blob(stmt_, column);
        int size = sqlite3_column_bytes(stmt_, column);
        if (!data || size <= 0)
            return {};
        return std::string(static_cast<const char *>(data), static_cast<std::size_t>(size));
    }

private:
    static void check(int rc)
    {
        if (rc != SQLITE_OK)
            throw SqlError {rc};
    }
    sqlite3_stmt *stmt_ = nullptr;
};

// Rolls back on leaving the scope unless commit succeeded, so an early return or an exception
// undoes the work. Read transactions end by rollback as well, having nothing to keep.
class Transaction
{
public:
    Transaction(sqlite3 *db, bool write)
        : db_(db)
    {
        // A writer takes the write lock up front: upgrading a read transaction in WAL mode fails
        // at once when another process wrote meanwhile, without waiting for the busy timeout.
        execOrThrow(db_, write ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    ~Transaction()
    {
        // The result is ignored: a destructor must not throw, and SQLite may have rolled back by
        // itself after an error.
        if (!done_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit()
    {
        execOrThrow(db_, "COMMIT");
        // Set only after COMMIT succeeded; if it throws, the destructor still rolls back.
        done_ = true;
    }

private:
    sqlite3 *db_;
    bool done_ = false;
};

// Values outside the range stick to its ends instead of wrapping: -1 gives 0 and 5000000000 gives
// 4294967295.
std::uint32_t clampToU32(std::int64_t value)
{
    if (value < 0)
        return 0;
    if (value > std::numeric_limits<std::uint32_t>::max())
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

} // namespace

class RegistryStore
{
public:
    ~RegistryStore() { sqlite3_close_v2(db_); }

    static std::shared_ptr<RegistryStore> open(const std::string &path, bool readOnly);

    bool writable() const { return writable_; }
    // A read-only store that had no tables when opened must be opened again later, when
    // another process may have filled it.
    bool cacheable() const { return !emptyReadOnly_; }

    // Runs body inside one transaction; commits only when it answers Ok.
    template<typename Body>
    RegStatus run(bool write, Body &&body)
    {
        // Held for the whole transaction: a connection has one transaction at a time, and
        // sqlite3_changes must report the body's own statement, not another thread's.
        std::lock_guard<std::mutex> lock(mutex_);
        try {
            Transaction transaction(db_, write);
            RegStatus status = body();
            // Any other status, such as NotFound, leaves without a commit and so drops what the
            // body wrote.
            if (status == RegStatus::Ok && write)
                transaction.commit();
            return status;
        } catch (const SqlError &error) {
            return statusOf(error.code);
        }
    }

    // The id of the key at the path (0 is the root), or NotFound.
    RegStatus findKey(const std::vector<std::string> &components, std::int64_t *id)
    {
        // Each name costs one index look-up under the key found before it. An empty list skips the
        // loop and gives the root; on NotFound *id is left alone.
        std::int64_t current = 0;
        for (const std::string &name : components) {
            if (!findChild(current, name, &current))
                return RegStatus::NotFound;
        }
        *id = current;
        return RegStatus::Ok;
    }

    // Runs body(id) with the id of the key at the path inside one transaction; a key that is
    // gone answers NotFound without running it.
    template<typename Body>
    RegStatus withKey(bool write, const std::vector<std::string> &components, Body &&body)
    {
        // Look-up and body share the transaction, so the id cannot be deleted by another process
        // between them.
        return run(write, [&] {
            std::int64_t id = 0;
            RegStatus found = findKey(components, &id);
            return found == RegStatus::Ok ? body(id) : found;
        });
    }

    // Inside a write transaction: the key at the path, made with every missing key on the way.
    std::int64_t makeKey(const std::vector<std::string> &components, bool *createdLast)
    {
        std::int64_t current = 0;
        *createdLast = false;
        for (const std::string &name : components) {
            // The insert does nothing for a key that exists, whose stored case stays; the look-up
            // below then finds the id either way. Each pass overwrites createdLast, so for "A\B\C"
            // with only A present two rows are added and the flag tells about C.
            Statement insert(db_,
                             "INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3) "
                             "ON CONFLICT(parent, fold) DO NOTHING");
            insert.bind(1, current).bindBytes(2, name).bindBytes(3, fold(name));
            insert.step();
            *createdLast = sqlite3_changes(db_) > 0;
            // The row was just inserted or was already there, so not finding it means an
            // inconsistent store.
            if (!findChild(current, name, &current))
                throw SqlError {SQLITE_INTERNAL};
        }
        return current;
    }

    sqlite3 *db() const { return db_; }

private:
    RegistryStore(sqlite3 *db, bool writable, bool emptyReadOnly)
        : db_(db)
        , writable_(writable)
        , emptyReadOnly_(emptyReadOnly)
    { }

    // parent is taken by value, so callers can pass the same variable as the starting point and
    // the result.
    bool findChild(std::int64_t parent, const std::string &name, std::int64_t *id)
    {
        Statement select(db_, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
        select.bind(1, parent).bindBytes(2, fold(name));
        if (!select.step())
            return false;
        *id = select.integer(0);
        return true;
    }

    static int userVersion(sqlite3 *db)
    {
        // A new SQLite file has user_version 0, which is below schemaVersion and marks it as not
        // set up.
        Statement version(db, "PRAGMA user_version");
        return version.step() ? static_cast<int>(version.integer(0)) : 0;
    }

    // WAL lets readers go on while one process writes. Switching needs a moment alone with the
    // file, which the busy handler does not always wait for, so a busy answer is tried again.
    static void enableWal(sqlite3 *db)
    {
        auto deadline
                = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs);
        for (;;) {
            int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK)
                return;
            int primary = rc & 0xFF;
            // Other errors will not clear by waiting and are thrown at once. A busy one is retried
            // every 5 ms until the ten seconds are over.
            if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED)
                || std::chrono::steady_clock::now() >= deadline) {
                throw SqlError {rc};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    static void prepareWritable(sqlite3 *db)
    {
        enableWal(db);
        // Every commit reaches the disk before it is reported: the store holds few writes, and
        // a setting that a power cut takes back after the program was told it was saved (the
        // installed system, a program's path) is worse than the wait.
        execOrThrow(db, "PRAGMA synchronous=FULL");
        // Keep the WAL files after the last close, so that a process that may not create files
        // in the store's folder can still read the store.
        int persist = 1;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        // A kept WAL file is cut back to this size after each checkpoint.
        execOrThrow(db, "PRAGMA journal_size_limit=1048576");
        if (userVersion(db) >= schemaVersion)
            return;
        Transaction transaction(db, true);
        execOrThrow(db, schemaSql);
        execOrThrow(db, "PRAGMA user_version=1");
        transaction.commit();
    }

    sqlite3 *db_;
    bool writable_;
    bool emptyReadOnly_;
    std::mutex mutex_;
};

// Tries a writable connection first and falls back to a read-only one when rights are lacking;
// null when neither works. Asking for readOnly skips the first part, so no file is created or
// changed to WAL.
std::shared_ptr<RegistryStore> RegistryStore::open(const std::string &path, bool readOnly)
{
    auto openWith = [&path](int flags) -> sqlite3 * {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            // SQLite usually gives a handle even when opening fails, and it must be closed;
            // closing null does nothing.
            sqlite3_close_v2(db);
            return nullptr;
        }
        // From here on errors may carry extended codes, which is why comparisons mask them with
        // 0xFF.
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, busyTimeoutMs);
        return db;
    };

    if (!readOnly) {
        // A file without write permission opens read-only here; sqlite3_db_readonly tells.
        if (sqlite3 *db = openWith(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
            if (sqlite3_db_readonly(db, "main") == 0) {
                try {
                    prepareWritable(db);
                    // The constructor is private, so std::make_shared could not reach it.
                    return std::shared_ptr<RegistryStore>(new RegistryStore(db, true, false));
                } catch (const SqlError &error) {
                    sqlite3_close_v2(db);
                    // A folder we may not write in (no WAL or journal file) still allows reads.
                    if (!isAccessError(error.code) && (error.code & 0xFF) != SQLITE_CANTOPEN)
                        return nullptr;
                }
            } else {
                sqlite3_close_v2(db);
            }
        }
    }

    // Without the CREATE flag a missing file fails here instead of being made.
    sqlite3 *db = openWith(SQLITE_OPEN_READONLY);
    if (!db)
        return nullptr;
    try {
        bool empty = userVersion(db) < schemaVersion;
        if (empty) {
            // Nothing stored yet: empty tables of our own stand in, so every look-up answers
            // NotFound.
            std::string temp = schemaSql;
            // The replaced text no longer contains the 12 characters searched for, so searching
            // again from the same place moves on. The index statements need no change: SQLite puts
            // an index on a temporary table into the temporary schema.
            for (std::size_t at = 0; (at = temp.find("CREATE TABLE", at)) != std::string::npos;)
                temp.replace(at, 12, "CREATE TEMP TABLE");
            execOrThrow(db, temp.c_str());
        }
        return std::shared_ptr<RegistryStore>(new RegistryStore(db, false, empty));
    } catch (const SqlError &) {
        sqlite3_close_v2(db);
        return nullptr;
    }
}

namespace {

// What the stored settings decide (which program runs for a document, where the suite's programs
// are) must come from this user alone. So the store, the WAL and shared-memory files SQLite keeps
// beside it, and the folder holding them must belong to the user and be writable by nobody else;
// anything else may have been planted or changed by another user and is not opened at all.
// Missing ones are made private: the folder 0700, the store 0600 (SQLite gives its side files
// the store's mode).
struct StoreCheck
{
    std::string problem; // empty: the store may be used
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};

std::string modeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Why an entry of the store cannot be trusted, or empty when it can.
std::string untrusted(const std::string &what, const std::string &path, const struct stat &st,
                      bool folder)
{
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
        return what + " " + path + (folder ? " is not a folder" : " is not a plain file");
    if (st.st_uid != ::geteuid()) {
        return what + " " + path + " belongs to another user (uid " + std::to_string(st.st_uid)
                + ")";
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        return what + " " + path + " can be written by group or others (mode "
                + modeText(st.st_mode) + ")";
    }
    return {};
}

// Checks one file of the store (lstat: a link could lead anywhere) and takes group and other
// bits off a file of the user's own, as an older store made with the default mode has them.
std::string checkStoreFile(const std::string &what, const std::string &path, struct stat *st,
                           bool *exists, void (*makeMissing)(const std::string &) = nullptr)
{
    *exists = false;
    if (::lstat(path.c_str(), st) != 0) {
        if (errno != ENOENT || !makeMissing)
            return {};
        makeMissing(path);
        if (::lstat(path.c_str(), st) != 0)
            return {};
    }
    *exists = true;
    std::string problem = untrusted(what, path, *st, false);
    if (problem.empty() && (st->st_mode & 077) != 0)
        ::chmod(path.c_str(), st->st_mode & 0700);
    return problem;
}

// Makes the missing folder, and any missing folder above it, with mode 0700: a folder made on
// the way that others could write would let them swap the store's folder. A failure is left to
// the open, which then fails as for any store that cannot be opened.
void makeFolder(const std::filesystem::path &folder)
{
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
        struct stat st
        {
        };
        if (::stat(at.c_str(), &st) == 0 || errno != ENOENT)
            break;
        missing.push_back(at);
        if (at == at.parent_path())
            break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) == 0)
            ::chmod(it->c_str(), 0700); // whatever the umask took off
    }
}

// Makes the missing store as an empty file of mode 0600. Made here rather than by SQLite, which
// would give it the umask's mode; SQLite takes an empty file for an empty store.
void makeStoreFile(const std::string &file)
{
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
}

StoreCheck checkStore(const std::filesystem::path &file, bool mayCreate)
{
    StoreCheck check;
    if (file.empty()) {
        check.problem = "no home folder is known (HOME is unset and the password database "
                        "names none)";
        return check;
    }
    std::filesystem::path folder = file.parent_path();
    if (folder.empty())
        folder = ".";

    // The folder is followed when it is a link: what counts is who may change the folder the
    // files are in, and SQLite puts its side files beside the store's real path.
    struct stat st
    {
    };
    if (::stat(folder.c_str(), &st) != 0) {
        if (errno != ENOENT || !mayCreate)
            return check;
        makeFolder(folder);
        if (::stat(folder.c_str(), &st) != 0)
            return check;
    }
    check.problem = untrusted("folder", folder.string(), st, true);
    if (!check.problem.empty())
        return check;

    check.problem = checkStoreFile("store", file.string(), &st, &check.exists,
                                   mayCreate ? makeStoreFile : nullptr);
    if (!check.problem.empty())
        return check;
    check.device = st.st_dev;
    check.inode = st.st_ino;
    for (const char *suffix : {"-wal", "-shm"}) {
        bool present = false;
        struct stat side
        {
        };
        check.problem = checkStoreFile("store file", file.string() + suffix, &side, &present);
        if (!check.problem.empty())
            return check;
    }
    return check;
}

// A refusal goes to the debugger output once, not at every call that finds the store refused.
void reportRefusal(const std::string &problem)
{
    static std::mutex mutex;
    static std::string lastReported;
    std::string text = "settings store refused: " + problem
            + "; the store and its folder must belong to this user and be writable "
              "by nobody else";
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (text == lastReported)
            return;
        lastReported = text;
    }
    debugOutput(text);
}

// One store per thread, opened again when QK_REGISTRY names another file or the file was
// replaced.
struct CachedStore
{
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    bool readOnly = false;
    std::shared_ptr<RegistryStore> store;
};

// Belongs to one thread, so it needs no lock. Keys hold references of their own and keep working
// on their store after this entry is replaced.
thread_local CachedStore cachedStore;

// The store at the current registryPath(), or null when it cannot be opened or is refused (every
// call on the root then fails, as for a store that cannot be opened).
std::shared_ptr<RegistryStore> currentStore()
{
    std::filesystem::path file = registryPath();
    std::string path = file.string();
    bool readOnly = forcedReadOnly.load();
    CachedStore &cache = cachedStore;
    // Checked at every call, so a store that stops being trustworthy is not handed out again.
    StoreCheck check = checkStore(file, !readOnly);
    if (!check.problem.empty()) {
        cache = CachedStore {};
        reportRefusal(check.problem);
        return nullptr;
    }
    if (check.exists && cache.store && cache.path == path && cache.device == check.device
        && cache.inode == check.inode && cache.readOnly == readOnly) {
        return cache.store;
    }
    std::shared_ptr<RegistryStore> store = RegistryStore::open(path, readOnly);
    cache = CachedStore {};
    if (store && store->cacheable() && check.exists)
        cache = CachedStore {path, check.device, check.inode, readOnly, store};
    return store;
}

std::vector<std::string> joined(const std::vector<std::string> &base, std::string_view subPath)
{
    // Works on a copy, so the base key is unchanged. An empty subPath adds nothing and names the
    // base itself.
    std::vector<std::string> all = base;
    for (std::string &part : splitPath(subPath))
        all.push_back(std::move(part));
    return all;
}

// What every call checks before it touches the store: a key that is no key fails, and a change
// needs a writable key. Ok when the call may go on.
RegStatus refusal(const RegistryKey &key, bool write)
{
    // Tested first, so that an invalid key answers Failed for a write too, not AccessDenied.
    if (!key.valid())
        return RegStatus::Failed;
    if (write && !key.writable())
        return RegStatus::AccessDenied;
    return RegStatus::Ok;
}

// A value's length is reported in 32 bits, so nothing longer is stored.
bool tooLong(std::string_view data)
{
    return data.size() > std::numeric_limits<std::uint32_t>::max();
}

// Binds key ?1, name ?2 and ?3, type ?4 and data ?5 of an insert into vals.
void bindValue(Statement &insert, std::int64_t key, std::string_view name, std::uint32_t type,
               std::string_view data)
{
    // Both spellings are bound: the name as given, for display, and its folded form, for matching.
    insert.bind(1, key).bindBytes(2, name).bindBytes(3, fold(name));
    insert.bind(4, static_cast<std::int64_t>(type)).bindBytes(5, data);
}

// Reads the columns name, type, data of the current row.
void readValueRow(Statement &select, RegValue *value)
{
    // The order must match the column list of the SELECT in readValue and enumValue.
    value->name = select.bytes(0);
    value->type = static_cast<std::uint32_t>(select.integer(1));
    value->data = select.bytes(2);
}

} // namespace

void setRegistryReadOnlyForTest(bool readOnly)
{
    forcedReadOnly.store(readOnly);
}

int registrySynchronousForTest()
{
    std::shared_ptr<RegistryStore> store = currentStore();
    if (!store)
        return -1;
    int level = -1;
    store->run(false, [&] {
        Statement pragma(store->db(), "PRAGMA synchronous");
        if (pragma.step())
            level = static_cast<int>(pragma.integer(0));
        return RegStatus::Ok;
    });
    return level;
}

RegistryKey::RegistryKey(std::shared_ptr<RegistryStore> store, std::vector<std::string> components,
                         bool writable)
    : store_(std::move(store))
    , components_(std::move(components))
    , writable_(writable)
{ }

RegistryKey RegistryKey::classesRoot()
{
    std::shared_ptr<RegistryStore> store = currentStore();
    // Read before store is moved from on the next line. Without a store this is false, and no
    // error is reported here.
    bool writable = store && store->writable();
    return RegistryKey(std::move(store), {}, writable);
}

bool RegistryKey::writable() const
{
    // Both must allow it: a key opened for reading on a writable store still refuses changes.
    return store_ && writable_ && store_->writable();
}

std::string RegistryKey::path() const
{
    // Gives the names as the callers spelled them, which may differ in case from the stored ones.
    // The root gives an empty string.
    std::string text;
    for (const std::string &part : components_) {
        if (!text.empty())
            text += '\\';
        text += part;
    }
    return text;
}

RegStatus RegistryKey::openKey(std::string_view subPath, RegAccess access,
                               RegistryKey *result) const
{
    bool wantWrite = access == RegAccess::ReadWrite;
    if (RegStatus refused = refusal(*this, wantWrite); refused != RegStatus::Ok)
        return refused;
    std::vector<std::string> components = joined(components_, subPath);
    // A read transaction is enough even for write access, since nothing changes yet. The key may
    // be deleted afterwards; later calls look it up again and then answer NotFound.
    RegStatus status
            = store_->withKey(false, components, [](std::int64_t) { return RegStatus::Ok; });
    // *result is left alone on failure. The new key shares this one's store, so keys from one root
    // use one connection.
    if (status == RegStatus::Ok)
        *result = RegistryKey(store_, std::move(components), wantWrite);
    return status;
}

RegStatus RegistryKey::createKey(std::string_view subPath, RegAccess access, RegistryKey *result,
                                 RegDisposition *disposition) const
{
    // Most calls find the key: that needs no write lock.
    RegStatus status = openKey(subPath, access, result);
    // Stays false when openKey finds the key, which is then reported as OpenedExisting.
    bool created = false;
    if (status == RegStatus::NotFound) {
        // When only read access was asked for, openKey has not tested for write rights, but making
        // the key needs them.
        if (!writable())
            return RegStatus::AccessDenied;
        std::vector<std::string> components = joined(components_, subPath);
        // Another process may make the key between the failed look-up and this transaction.
        // makeKey then inserts nothing for it and created stays false.
        status = store_->run(true, [&] {
            store_->makeKey(components, &created);
            return RegStatus::Ok;
        });
        if (status == RegStatus::Ok)
            *result = RegistryKey(store_, std::move(components), access == RegAccess::ReadWrite);
    }
    if (status == RegStatus::Ok && disposition)
        *disposition = created ? RegDisposition::CreatedNew : RegDisposition::OpenedExisting;
    return status;
}

RegStatus RegistryKey::deleteKey(std::string_view subPath) const
{
    // An empty path, or one of backslashes only, would name this key itself; refusing it keeps a
    // key, and so the root, from being deleted through itself.
    if (splitPath(subPath).empty())
        return RegStatus::Failed;
    if (RegStatus refused = refusal(*this, true); refused != RegStatus::Ok)
        return refused;
    return store_->withKey(true, joined(components_, subPath), [&](std::int64_t id) {
        sqlite3 *db = store_->db();
        // Values go first: the tree is worked out from the rows in keys, so once those are gone
        // the values below could no longer be found.
        Statement values(db, deleteTreeValuesSql);
        values.bind(1, id).step();
        Statement keys(db, deleteTreeKeysSql);
        keys.bind(1, id).step();
        return RegStatus::Ok;
    });
}

RegStatus RegistryKey::queryValue(std::string_view name, std::span<char> buffer,
                                  std::uint32_t *type, std::uint32_t *size) const
{
    RegValue value;
    RegStatus status = readValue(name, &value);
    if (status != RegStatus::Ok)
        return status;
    // Type and size are given before the room is checked: a 10-byte value with a 4-byte buffer
    // reports 10 and MoreData, so the caller can retry with enough room. The buffer is not touched
    // then.
    if (type)
        *type = value.type;
    if (size)
        *size = clampToU32(static_cast<std::int64_t>(value.data.size()));
    if (value.data.size() > buffer.size())
        return RegStatus::MoreData;
    // An exact fit is enough, and no terminating NUL is added.
    value.data.copy(buffer.data(), value.data.size());
    return RegStatus::Ok;
}

RegStatus RegistryKey::readValue(std::string_view name, RegValue *value) const
{
    if (RegStatus refused = refusal(*this, false); refused != RegStatus::Ok)
        return refused;
    return store_->withKey(false, components_, [&](std::int64_t id) {
        Statement select(store_->db(),
                         "SELECT name, type, data FROM vals WHERE key = ?1 AND fold = ?2");
        // Matching uses the folded name, while the row returns the stored spelling in value->name.
        // Without a match *value is not changed.
        select.bind(1, id).bindBytes(2, fold(name));
        if (!select.step())
            return RegStatus::NotFound;
        readValueRow(select, value);
        return RegStatus::Ok;
    });
}

RegStatus RegistryKey::setValue(std::string_view name, std::uint32_t type,
                                std::string_view data) const
{
    if (RegStatus refused = refusal(*this, true); refused != RegStatus::Ok)
        return refused;
    // Checked before the transaction, so an oversized value does not take the write lock.
    if (tooLong(data))
        return RegStatus::Failed;
    return store_->withKey(true, components_, [&](std::int64_t id) {
        // The conflict branch keeps the row, so the value keeps its place and its name's case.
        Statement upsert(
                store_->db(),
                "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, "
                "data = excluded.data");
        bindValue(upsert, id, name, type, data);
        upsert.step();
        return RegStatus::Ok;
    });
}

RegStatus RegistryKey::setValueIfAbsent(std::string_view name, std::uint32_t type,
                                        std::string_view data, bool *written) const
{
    // Set before any early return, so a refused or failed call also reports that nothing was
    // written.
    if (written)
        *written = false;
    if (RegStatus refused = refusal(*this, true); refused != RegStatus::Ok)
        return refused;
    if (tooLong(data))
        return RegStatus::Failed;
    bool inserted = false;
    RegStatus status = store_->withKey(true, components_, [&](std::int64_t id) {
        // Test and insert are one statement: when two processes set the same missing value, both
        // get Ok but only one sees written as true.
        Statement insert(
                store_->db(),
                "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                "ON CONFLICT(key, fold) DO NOTHING");
        bindValue(insert, id, name, type, data);
        insert.step();
        inserted = sqlite3_changes(store_->db()) > 0;
        return RegStatus::Ok;
    });
    // Reported only after the commit; if that fails, the insert was undone and written stays
    // false.
    if (status == RegStatus::Ok && written)
        *written = inserted;
    return status;
}

RegStatus RegistryKey::deleteValue(std::string_view name) const
{
    if (RegStatus refused = refusal(*this, true); refused != RegStatus::Ok)
        return refused;
    return store_->withKey(true, components_, [&](std::int64_t id) {
        Statement remove(store_->db(), "DELETE FROM vals WHERE key = ?1 AND fold = ?2");
        remove.bind(1, id).bindBytes(2, fold(name)).step();
        // NotFound makes run roll back, which loses nothing as no row was deleted.
        return sqlite3_changes(store_->db()) > 0 ? RegStatus::Ok : RegStatus::NotFound;
    });
}

RegStatus RegistryKey::queryInfo(RegKeyInfo *info) const
{
    if (RegStatus refused = refusal(*this, false); refused != RegStatus::Ok)
        return refused;
    return store_->withKey(false, components_, [&](std::int64_t id) {
        // Counts direct subkeys, not deeper ones. An aggregate gives one row even for an empty
        // key, so the result of step is not tested; max is NULL then and coalesce makes it 0. The
        // names are blobs, so length counts bytes.
        Statement keys(store_->db(),
                       "SELECT count(*), coalesce(max(length(name)), 0) "
                       "FROM keys WHERE parent = ?1");
        keys.bind(1, id).step();
        Statement values(store_->db(),
                         "SELECT count(*), coalesce(max(length(name)), 0), "
                         "coalesce(max(length(data)), 0) FROM vals WHERE key = ?1");
        values.bind(1, id).step();
        // Filled completely before it is copied out, so an SQL error leaves *info as it was.
        RegKeyInfo result;
        result.subkeyCount = clampToU32(keys.integer(0));
        result.maxSubkeyNameLength = clampToU32(keys.integer(1));
        result.valueCount = clampToU32(values.integer(0));
        result.maxValueNameLength = clampToU32(values.integer(1));
        result.maxValueDataSize = clampToU32(values.integer(2));
        *info = result;
        return RegStatus::Ok;
    });
}

RegStatus RegistryKey::enumKey(std::uint32_t index, std::string *name) const
{
    if (RegStatus refused = refusal(*this, false); refused != RegStatus::Ok)
        return refused;
    return store_->withKey(false, components_, [&](std::int64_t id) {
        // Sorted by folded name, so "b", "A", "c" come as A, b, c. Each call counts afresh: after
        // deleting the key at index 0, the next one is at 0 again, and going on to 1 would skip
        // it.
        Statement select(store_->db(),
                         "SELECT name FROM keys WHERE parent = ?1 "
                         "ORDER BY fold, name LIMIT 1 OFFSET ?2");
        select.bind(1, id).bind(2, static_cast<std::int64_t>(index));
        // An index past the last subkey gives no row, so NotFound ends a loop over the indexes.
        if (!select.step())
            return RegStatus::NotFound;
        *name = select.bytes(0);
        return RegStatus::Ok;
    });
}

RegStatus RegistryKey::enumValue(std::uint32_t index, RegValue *value) const
{
    if (RegStatus refused = refusal(*this, false); refused != RegStatus::Ok)
        return refused;
    return store_->withKey(false, components_, [&](std::int64_t id) {
        // Ordered by row id, the order in which values were first set, not by name as in enumKey.
        // Setting a value again keeps its row and so its index; deleting one moves later values
        // down.
        Statement select(store_->db(),
                         "SELECT name, type, data FROM vals WHERE key = ?1 "
                         "ORDER BY id LIMIT 1 OFFSET ?2");
        select.bind(1, id).bind(2, static_cast<std::int64_t>(index));
        if (!select.step())
            return RegStatus::NotFound;
        readValueRow(select, value);
        return RegStatus::Ok;
    });
}

} // namespace platform
