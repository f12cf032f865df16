/*
 * Checks the folder that QK_SESSION selects: its permissions, its refusal when the path is a plain
 * file, the tag that goes with it, and how block names are turned into file names. The fixture
 * tests set QK_SESSION or QK_REGISTRY and then call the platform functions, so they count on a
 * change within one process being noticed.
 */
#include "platform/session.h"
#include "tests/common/session_fixture.h"

#include <cstdlib>
#include <sys/stat.h>

namespace {

class SessionFolderTest : public qktest::SessionTest
{};

TEST_F(SessionFolderTest, FolderIsPrivateAndSubfoldersTooAndTagFollowsTheFolder)
{
    auto dir = platform::sessionDir();
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // The mask drops the file type bits that stat() also puts into st_mode.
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
    // Only the side effect matters: the call must bring the existing folder from 0777 to 0700.
    platform::sessionDir();
    struct stat st {};
    ::stat(dir.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SessionFolderTest, AFileWhereTheFolderShouldBeIsRefused)
{
    auto path = writeFile("not-a-folder", "x");
    ::setenv("QK_SESSION", path.c_str(), 1);
    EXPECT_THROW(platform::sessionDir(), std::runtime_error);
}

TEST_F(SessionFolderTest, RegistryPathFollowsTheVariableAndItsFolderIsMade)
{
    // The folder "deep" does not exist yet, so registryPath() has to make it.
    auto wanted = workDir() / "deep" / "store.sqlite";
    ::setenv("QK_REGISTRY", wanted.c_str(), 1);
    EXPECT_EQ(platform::registryPath(), wanted);
    EXPECT_TRUE(std::filesystem::is_directory(wanted.parent_path()));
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
