#include "platform/debug_output.h"
#include "platform/registry.h"
#include "platform/shell_execute.h"
#include "tests/common/session_fixture.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::RegAccess;
using platform::RegistryKey;
using platform::RegStatus;
using platform::RegValue;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The tests run as root, so another user's files are made by handing ours to "nobody".
constexpr uid_t OtherUser = 65534;

// Writes the default value of each key named in the arguments (key path, text, key path, text,
// ...) into the store at QK_REGISTRY: a store someone made in another process.
QK_TEST_CHILD(plant_store)
{
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        RegistryKey key;
        if (RegistryKey::classesRoot().createKey(args[i], RegAccess::ReadWrite, &key)
            != RegStatus::Ok) {
            return 3;
        }
        if (key.setValue("", platform::RegString, args[i + 1] + '\0') != RegStatus::Ok)
            return 4;
    }
    return 0;
}

mode_t modeOf(const fs::path &path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class RegistrySafetyTest : public qktest::SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        previousSink_ = platform::setDebugOutputSink([this](std::string_view text) {
            std::lock_guard<std::mutex> lock(mutex_);
            reports_.emplace_back(text);
        });
    }
    void TearDown() override
    {
        platform::setDebugOutputSink(previousSink_);
        ::unsetenv("QK_XDG_OPEN");
        SessionTest::TearDown();
    }

    std::vector<std::string> takeReports()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(reports_, {});
    }

    // Points QK_REGISTRY at a store in a folder of its own below the work folder.
    fs::path useStoreIn(const std::string &folder) const
    {
        fs::path store = workDir() / folder / "registry.sqlite";
        ::setenv("QK_REGISTRY", store.c_str(), 1);
        return store;
    }

    // A store with the key "Korvath32\Planted" made by another process, its WAL and
    // shared-memory files left beside it as SQLite keeps them.
    static void plant(const fs::path &store)
    {
        ASSERT_EQ(qktest::runChild("plant_store", {"Korvath32\\Planted", "/planted/program"}), 0);
        ASSERT_TRUE(fs::exists(store));
        ASSERT_TRUE(fs::exists(store.string() + "-wal"));
        ASSERT_TRUE(fs::exists(store.string() + "-shm"));
    }

    static RegStatus readPlanted(std::string *text = nullptr)
    {
        RegistryKey key;
        RegStatus opened
                = RegistryKey::classesRoot().openKey("Korvath32\\Planted", RegAccess::Read, &key);
        if (opened != RegStatus::Ok)
            return opened;
        RegValue value;
        RegStatus status = key.readValue("", &value);
        if (text)
            *text = value.data;
        return status;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> reports_;
    platform::DebugOutputSink previousSink_;
};

TEST_F(RegistrySafetyTest, AStoreThatAnotherUserOwnsOrMayWriteIsNeverOpened)
{
    struct Case
    {
        const char *what;
        // Turns the planted store (of this user, in a private folder) into an untrusted one and
        // names the entry that the refusal must name.
        std::function<fs::path(const fs::path &store)> spoil;
        const char *reason;
    };
    auto chownTo = [](const fs::path &path) {
        EXPECT_EQ(::lchown(path.c_str(), OtherUser, OtherUser), 0) << path;
        return path;
    };
    auto chmodTo = [](const fs::path &path, mode_t mode) {
        EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
        return path;
    };
    const std::vector<Case> cases {
            {"store of another user", [&](const fs::path &s) { return chownTo(s); },
             "belongs to another user (uid 65534)"},
            {"store writable by group", [&](const fs::path &s) { return chmodTo(s, 0620); },
             "can be written by group or others (mode 0620)"},
            {"store writable by others", [&](const fs::path &s) { return chmodTo(s, 0606); },
             "can be written by group or others"},
            {"folder of another user", [&](const fs::path &s) { return chownTo(s.parent_path()); },
             "belongs to another user"},
            {"folder shared by all users, like /tmp",
             [&](const fs::path &s) { return chmodTo(s.parent_path(), 01777); },
             "can be written by group or others (mode 1777)"},
            {"folder writable by group",
             [&](const fs::path &s) { return chmodTo(s.parent_path(), 0770); },
             "can be written by group or others"},
            {"WAL file of another user",
             [&](const fs::path &s) { return chownTo(s.string() + "-wal"); },
             "belongs to another user"},
            {"shared-memory file writable by others",
             [&](const fs::path &s) { return chmodTo(s.string() + "-shm", 0666); },
             "can be written by group or others"},
            // A link could lead to a file in any folder, whoever may change that one.
            {"link in place of the store",
             [&](const fs::path &s) {
                 fs::path real = s.string() + ".real";
                 fs::rename(s, real);
                 fs::create_symlink(real, s);
                 return s;
             },
             "is not a plain file"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path store = useStoreIn("case" + std::to_string(n++));
        plant(store);
        std::string text;
        ASSERT_EQ(readPlanted(&text), RegStatus::Ok) << "the store of this user's own is read";
        EXPECT_EQ(text, std::string("/planted/program\0", 17));
        takeReports();

        const fs::path offending = c.spoil(store);
        RegistryKey root = RegistryKey::classesRoot();
        EXPECT_FALSE(root.valid());
        EXPECT_EQ(readPlanted(), RegStatus::Failed);
        RegistryKey key;
        EXPECT_EQ(root.createKey("Korvath32\\Mine", RegAccess::ReadWrite, &key),
                  RegStatus::Failed);
        EXPECT_EQ(root.setValue("Mine", platform::RegString, "x"), RegStatus::Failed);
        EXPECT_EQ(root.deleteKey("Korvath32"), RegStatus::Failed);

        // Reported once, naming the entry and why, however often the store is asked for.
        EXPECT_THAT(takeReports(),
                    ElementsAre(AllOf(HasSubstr("settings store refused"),
                                      HasSubstr(offending.string() + " " + c.reason))));
    }
}

// The fault as it was met: a document's registered command comes from a store that another user
// planted. The planted command must not run.
TEST_F(RegistrySafetyTest, APlantedCommandIsNotRun)
{
    const fs::path planted = writeFile("planted", "#!/bin/sh\nexit 0\n");
    fs::permissions(planted, fs::perms::owner_all);
    const std::string doc = writeFile("run.QKX", "x").string();
    // No opener: an unregistered document then has no association at all.
    ::setenv("QK_XDG_OPEN", file("no such opener").c_str(), 1);
    const fs::path store = std::getenv("QK_REGISTRY");
    ASSERT_EQ(qktest::runChild("plant_store",
                               {".qkx", "qkx_auto_file", "qkx_auto_file\\shell\\open\\command",
                                planted.string() + " %1"}),
              0);
    ASSERT_EQ(::chown(store.c_str(), OtherUser, OtherUser), 0);

    EXPECT_EQ(platform::shellExecute("open", doc, "", "", 1), platform::ShellNoAssociation);
    EXPECT_EQ(takeReports().size(), 1u);
}

// Umask 0 for the test's time: modes must come from the platform, not from the umask.
class OpenUmask
{
public:
    OpenUmask()
        : saved_(::umask(0))
    { }
    ~OpenUmask() { ::umask(saved_); }
    OpenUmask(const OpenUmask &) = delete;
    OpenUmask &operator=(const OpenUmask &) = delete;

private:
    mode_t saved_;
};

TEST_F(RegistrySafetyTest, AMadeStoreIsPrivateWhateverTheUmask)
{
    OpenUmask umask;
    const fs::path store = useStoreIn("new/korvath32");
    RegistryKey key;
    ASSERT_EQ(RegistryKey::classesRoot().createKey("Korvath32", RegAccess::ReadWrite, &key),
              RegStatus::Ok);
    ASSERT_EQ(key.setValue("Where", platform::RegString, "here"), RegStatus::Ok);

    EXPECT_EQ(modeOf(workDir() / "new"), 0700u) << "a folder made on the way";
    EXPECT_EQ(modeOf(store.parent_path()), 0700u);
    EXPECT_EQ(modeOf(store), 0600u);
    EXPECT_EQ(modeOf(store.string() + "-wal"), 0600u);
    EXPECT_EQ(modeOf(store.string() + "-shm"), 0600u);
    EXPECT_TRUE(takeReports().empty());
}

TEST_F(RegistrySafetyTest, AStoreOfTheUsersOwnLosesItsGroupAndOtherBits)
{
    struct Case
    {
        mode_t before;
        mode_t after;
    };
    // 0444: a read-only store stays read-only; nothing is ever added.
    const std::vector<Case> cases {{0644, 0600}, {0640, 0600}, {0604, 0600}, {0444, 0400}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        const fs::path store = useStoreIn("older" + std::to_string(n++));
        plant(store);
        const std::vector<fs::path> files {store, store.string() + "-wal",
                                           store.string() + "-shm"};
        for (const fs::path &f : files)
            ASSERT_EQ(::chmod(f.c_str(), c.before), 0);

        ASSERT_EQ(readPlanted(), RegStatus::Ok);
        for (const fs::path &f : files)
            EXPECT_EQ(modeOf(f), c.after) << f;
    }
    EXPECT_TRUE(takeReports().empty());
}

} // namespace
