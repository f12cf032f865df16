#include "platform/files.h"
#include "tests/common/session_fixture.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

class FilesTest : public qktest::SessionTest
{};

TEST_F(FilesTest, BackslashesReadAsSlashesAndCaseIsIgnoredOnSecondLookup)
{
    // Only the upper-case file exists at first, so the exact lookup of run7.qkd misses and the
    // search that ignores case has to find it.
    writeFile("Data/RUN7.QKD", "x");
    std::string suitePath = (workDir() / "Data").string() + "\\run7.qkd";
    auto found = platform::findExisting(suitePath);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->filename(), "RUN7.QKD");
    // The exact name wins over a case variant.
    writeFile("Data/run7.qkd", "y");
    EXPECT_EQ(platform::findExisting(suitePath)->filename(), "run7.qkd");
    EXPECT_FALSE(platform::findExisting((workDir() / "Data" / "run8.qkd").string()));
    // A folder counts as an existing entry.
    EXPECT_TRUE(platform::entryExists(workDir() / "Data"));
}

TEST_F(FilesTest, ReplaceWritesNewContentsAndKeepsModeAndLeavesNoTemporary)
{
    auto target = writeFile("a.txt", "old");
    ::chmod(target.c_str(), 0640);
    // Nine bytes are "new", a NUL and "bytes"; the comparison fails if writing or reading stops at
    // the NUL.
    ASSERT_TRUE(platform::replaceFile(target, std::string("new\0bytes", 9)));
    EXPECT_EQ(*platform::readWholeFile(target), std::string("new\0bytes", 9));
    struct stat st {};
    ::stat(target.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    int entries = 0;
    for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(workDir()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

// A child whose file size limit makes every write beyond 4 bytes fail, as a full disk would.
QK_TEST_CHILD(replaceUnderSizeLimit)
{
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the child.
    // The hard limit is lowered too, which an ordinary process cannot undo.
    rlimit limit {4, 4};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The exit code is turned round: 0 means that the replace failed, as the test wants.
    return platform::replaceFile(args.at(0), "a much longer text than allowed") ? 1 : 0;
}

TEST_F(FilesTest, FailedReplaceLeavesOldFileIntact)
{
    auto target = writeFile("keep.txt", "precious");
    EXPECT_EQ(qktest::runChild("replaceUnderSizeLimit", {target.string()}), 0);
    EXPECT_EQ(*platform::readWholeFile(target), "precious");
    int entries = 0;
    for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(workDir()))
        ++entries;
    EXPECT_EQ(entries, 1) << "the temporary file was left behind";
}

TEST_F(FilesTest, ReplaceTakesTheNameOfALinkAndNeverWritesThroughIt)
{
    auto outside = writeFile("outside.txt", "theirs");
    ::chmod(outside.c_str(), 0604);
    auto link = workDir() / "report.txt";
    std::filesystem::create_symlink(outside, link);
    auto dangling = workDir() / "dangling.txt";
    std::filesystem::create_symlink(workDir() / "nowhere" / "made.txt", dangling);

    ASSERT_TRUE(platform::replaceFile(link, "ours"));
    ASSERT_TRUE(platform::replaceFile(dangling, "ours too"));
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(*platform::readWholeFile(link), "ours");
    EXPECT_EQ(*platform::readWholeFile(dangling), "ours too");
    EXPECT_EQ(*platform::readWholeFile(outside), "theirs");
    EXPECT_FALSE(platform::entryExists(workDir() / "nowhere"));
    // The bits are those of a new file, not of whatever the link pointed at.
    struct stat st = {};
    ::stat(link.c_str(), &st);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

TEST_F(FilesTest, SyncFileFlushesRegularFilesOnly)
{
    auto path = writeFile("synced.bin", "bytes");
    EXPECT_TRUE(platform::syncFile(path));
    EXPECT_EQ(*platform::readWholeFile(path), "bytes");
    // A read-only file is flushed too: it may have been written before it was made so.
    ASSERT_TRUE(platform::setReadOnly(path, true));
    EXPECT_TRUE(platform::syncFile(path));
    EXPECT_FALSE(platform::syncFile(workDir() / "missing"));
    EXPECT_FALSE(platform::syncFile(workDir()));
}

TEST_F(FilesTest, ReadOnlyAttributeIsTheWriteBits)
{
    auto path = writeFile("ro.txt", "x");
    EXPECT_FALSE(platform::isReadOnly(path));
    ASSERT_TRUE(platform::setReadOnly(path, true));
    EXPECT_TRUE(platform::isReadOnly(path));
    ASSERT_TRUE(platform::setReadOnly(path, false));
    EXPECT_FALSE(platform::isReadOnly(path));
    // A missing file is reported as a failure and not passed over.
    EXPECT_FALSE(platform::setReadOnly(workDir() / "missing", true));
}

TEST_F(FilesTest, CopyRefusesExistingTargetWhenAskedAndFreeSpaceIsKnown)
{
    auto from = writeFile("from.bin", "abc");
    auto to = workDir() / "to.bin";
    // The third argument makes an existing target an error. The first copy succeeds because to.bin
    // is not there yet, the same call then fails, and with false the file is overwritten.
    ASSERT_TRUE(platform::copyFile(from, to, true));
    EXPECT_EQ(*platform::readWholeFile(to), "abc");
    EXPECT_FALSE(platform::copyFile(from, to, true));
    EXPECT_TRUE(platform::copyFile(from, to, false));
    EXPECT_FALSE(platform::copyFile(workDir() / "none", to, false));
    auto space = platform::freeSpace(workDir());
    ASSERT_TRUE(space);
    EXPECT_GT(*space, 0u);
}

TEST_F(FilesTest, ReadWholeFileRefusesOversizeAndMissing)
{
    auto path = writeFile("big.bin", std::string(100, 'z'));
    // The limit is inclusive: 100 bytes are refused at 99 and read in full at 100.
    EXPECT_FALSE(platform::readWholeFile(path, 99));
    EXPECT_EQ(platform::readWholeFile(path, 100)->size(), 100u);
    EXPECT_FALSE(platform::readWholeFile(workDir() / "none"));
    EXPECT_FALSE(platform::readWholeFile(workDir())); // a folder is no file
}

} // namespace
