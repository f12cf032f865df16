#include "platform/session.h"
#include "tests/common/session_fixture.h"

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class SessionFolderTest : public qktest::SessionTest
{
};

TEST_F(SessionFolderTest, FolderIsPrivateAndSubfoldersTooAndTagFollowsTheFolder)
{
    auto dir = platform::sessionDir();
    struct stat st
    {
    };
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    auto shm = platform::sessionSubdir("shm");
    EXPECT_EQ(shm.parent_path(), dir);
    ASSERT_EQ(::stat(shm.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::string tag = platform::sessionTag();
    EXPECT_EQ(tag, platform::sessionTag());
    ::setenv("QK_SESSION", (workDir() / "other").c_str(), 1);
    EXPECT_NE(platform::sessionTag(), tag) << "two sessions must not share segment names";
}

TEST_F(SessionFolderTest, LooseModeIsTightened)
{
    auto dir = workDir() / "loose";
    std::filesystem::create_directories(dir);
    ::chmod(dir.c_str(), 0777);
    ::setenv("QK_SESSION", dir.c_str(), 1);
    platform::sessionDir();
    struct stat st
    {
    };
    ::stat(dir.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SessionFolderTest, AFileWhereTheFolderShouldBeIsRefused)
{
    auto path = writeFile("not-a-folder", "x");
    ::setenv("QK_SESSION", path.c_str(), 1);
    EXPECT_THROW(platform::sessionDir(), std::runtime_error);
}

TEST_F(SessionFolderTest, RegistryPathFollowsTheVariableAndAskingMakesNothing)
{
    auto wanted = workDir() / "deep" / "store.sqlite";
    ::setenv("QK_REGISTRY", wanted.c_str(), 1);
    EXPECT_EQ(platform::registryPath(), wanted);
    // The store makes its folder, privately, when it is opened; asking where it is must not
    // make folders, with whatever mode, in the user's home.
    EXPECT_FALSE(std::filesystem::exists(wanted.parent_path()));
}

// Sets or unsets a variable for one scope.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const char *value)
        : name_(name)
    {
        if (const char *old = std::getenv(name))
            saved_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    std::optional<std::string> saved_;
};

TEST_F(SessionFolderTest, TheDefaultStoreIsInTheUsersOwnHomeEvenWithoutHome)
{
    const passwd *entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr);
    const std::filesystem::path databaseHome = entry->pw_dir;
    const std::filesystem::path tail = std::filesystem::path("korvath32") / "registry.sqlite";
    struct Case
    {
        const char *home; // nullptr: unset
        const char *configHome; // nullptr: unset
        std::filesystem::path expected;
    };
    const std::vector<Case> cases {
            {nullptr, nullptr, databaseHome / ".config" / tail},
            {"", nullptr, databaseHome / ".config" / tail},
            // Relative folders would follow the working folder: they count as unset.
            {"elsewhere", nullptr, databaseHome / ".config" / tail},
            {"/home/tester", "config", "/home/tester/.config" / tail},
            {"/home/tester", nullptr, "/home/tester/.config" / tail},
            {"/home/tester", "/srv/config", "/srv/config" / tail},
            {nullptr, "/srv/config", "/srv/config" / tail},
    };
    ScopedEnv noExplicitStore("QK_REGISTRY", nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("HOME=") + (c.home ? c.home : "(unset)")
                     + " XDG_CONFIG_HOME=" + (c.configHome ? c.configHome : "(unset)"));
        ScopedEnv home("HOME", c.home);
        ScopedEnv configHome("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(platform::registryPath(), c.expected);
    }
}

TEST(SessionFileName, NamesCannotLeaveTheFolder)
{
    struct Case
    {
        const char *name;
        const char *file;
    } cases[] = {
            {"QKCurrentDataBuff", "QKCurrentDataBuff"},
            {"QK_XMT_MEMORY_BUFF_3", "QK_XMT_MEMORY_BUFF_3"},
            {"../etc", "%2E%2E%2Fetc"},
            {"a\\b c", "a%5Cb%20c"},
            {"", "%00"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(platform::sessionFileName(c.name), c.file) << c.name;
        EXPECT_EQ(platform::sessionFileName(c.name).find('/'), std::string::npos);
    }
    // Different names stay different after escaping.
    EXPECT_NE(platform::sessionFileName("a b"), platform::sessionFileName("a%20b"));
}

} // namespace
