// Files changed in place through a handle: opening without creating or truncating, reads and
// writes at offsets, the size, truncation and flushing, the advisory lock that goes with the
// handle, read-only files, and telling the same file from a replaced one.

#include "platform/file_handle.h"
#include "platform/files.h"
#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::FileHandle;
using Access = platform::FileHandle::Access;

// 0 the child took the file's exclusive lock, 1 another holder has it, 2 no file.
QK_TEST_CHILD(handleLockTry)
{
    std::optional<FileHandle> file = FileHandle::openExisting(args.at(0), Access::Read);
    if (!file)
        return 2;
    return file->tryLockExclusive() == FileHandle::Lock::Locked ? 0 : 1;
}

class FileHandleTest : public qktest::SessionTest
{
};

std::string contents(const fs::path &path)
{
    return platform::readWholeFile(path).value_or("<unreadable>");
}

TEST_F(FileHandleTest, OpensOnlyExistingRegularFilesAndNeverTruncates)
{
    const fs::path missing = file("missing");
    const fs::path folder = file("folder");
    fs::create_directories(folder);
    for (Access access : {Access::Read, Access::ReadWrite}) {
        SCOPED_TRACE(access == Access::Read ? "read" : "read and write");
        EXPECT_FALSE(FileHandle::openExisting(missing, access));
        EXPECT_FALSE(FileHandle::openExisting(folder, access));
        EXPECT_FALSE(fs::exists(missing));

        const fs::path existing = writeFile("existing", "kept bytes");
        std::optional<FileHandle> handle = FileHandle::openExisting(existing, access);
        ASSERT_TRUE(handle);
        EXPECT_EQ(handle->size(), 10u);
        EXPECT_EQ(contents(existing), "kept bytes");
    }
    EXPECT_FALSE(FileHandle::openOrCreate(folder));

    // openOrCreate makes a private empty file, and keeps an existing one's bytes.
    std::optional<FileHandle> made = FileHandle::openOrCreate(missing);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->size(), 0u);
    EXPECT_EQ(fs::status(missing).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(made->writeAt(0, "abc"));
    made.reset();
    std::optional<FileHandle> again = FileHandle::openOrCreate(missing);
    ASSERT_TRUE(again);
    EXPECT_EQ(contents(missing), "abc");
}

TEST_F(FileHandleTest, ReadsAndWritesAtOffsetsWithoutAPosition)
{
    const fs::path path = writeFile("data", "0123456789");
    std::optional<FileHandle> file = FileHandle::openExisting(path, Access::ReadWrite);
    ASSERT_TRUE(file);

    // Writes in the middle, at the end and past it (the gap reads as zeros); reads in any
    // order between them.
    ASSERT_TRUE(file->writeAt(3, "ab"));
    ASSERT_TRUE(file->writeAt(10, "END"));
    std::string head(4, '?');
    ASSERT_TRUE(file->readAt(1, head));
    EXPECT_EQ(head, "12ab");
    ASSERT_TRUE(file->writeAt(16, "Z"));
    EXPECT_EQ(file->size(), 17u);
    EXPECT_EQ(contents(path), std::string("012ab56789END\0\0\0Z", 17));

    // A read that would run past the end reads nothing and fails.
    std::string tail(5, '?');
    EXPECT_FALSE(file->readAt(14, tail));
    std::string empty;
    EXPECT_TRUE(file->readAt(17, empty));

    ASSERT_TRUE(file->truncate(5));
    EXPECT_EQ(file->size(), 5u);
    EXPECT_EQ(contents(path), "012ab");
    ASSERT_TRUE(file->truncate(7));
    EXPECT_EQ(contents(path), std::string("012ab\0\0", 7));
    EXPECT_TRUE(file->sync());

    // A handle opened for reading only cannot write.
    std::optional<FileHandle> reader = FileHandle::openExisting(path, Access::Read);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->writeAt(0, "x"));
    EXPECT_FALSE(reader->truncate(0));
    EXPECT_EQ(contents(path), std::string("012ab\0\0", 7));
}

TEST_F(FileHandleTest, TheExclusiveLockGoesWithTheHandle)
{
    const fs::path path = writeFile("locked", "x");
    std::optional<FileHandle> first = FileHandle::openExisting(path, Access::ReadWrite);
    std::optional<FileHandle> second = FileHandle::openExisting(path, Access::Read);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->tryLockExclusive(), FileHandle::Lock::Locked);
    // Another handle of the same process is another holder, and so is another process.
    EXPECT_EQ(second->tryLockExclusive(), FileHandle::Lock::Busy);
    EXPECT_EQ(qktest::runChild("handleLockTry", {path.string()}), 1);

    // A moved handle takes its lock along; the lock ends with the handle that holds it.
    FileHandle moved = std::move(*first);
    first.reset();
    EXPECT_EQ(second->tryLockExclusive(), FileHandle::Lock::Busy);
    {
        FileHandle gone = std::move(moved);
    }
    EXPECT_EQ(qktest::runChild("handleLockTry", {path.string()}), 0);
    EXPECT_EQ(second->tryLockExclusive(), FileHandle::Lock::Locked);
}

TEST_F(FileHandleTest, AReadOnlyFileOpensForWritingAndStaysReadOnly)
{
    const fs::path path = writeFile("readonly", "old");
    ASSERT_TRUE(platform::setReadOnly(path, true));
    const fs::perms before = fs::status(path).permissions();
    {
        std::optional<FileHandle> file = FileHandle::openExisting(path, Access::ReadWrite);
        ASSERT_TRUE(file);
        EXPECT_TRUE(file->isReadOnly());
        ASSERT_TRUE(file->writeAt(3, " and new"));
        EXPECT_EQ(fs::status(path).permissions(), before);
    }
    EXPECT_EQ(contents(path), "old and new");
    EXPECT_TRUE(platform::isReadOnly(path));

    // The attribute through the handle, as platform::setReadOnly keeps it.
    std::optional<FileHandle> file = FileHandle::openExisting(path, Access::Read);
    ASSERT_TRUE(file);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    ASSERT_TRUE(file->setReadOnly(false));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
                      | fs::perms::group_write);
    EXPECT_FALSE(file->isReadOnly());
    ASSERT_TRUE(file->setReadOnly(true));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read);
    EXPECT_TRUE(file->isReadOnly());
}

TEST_F(FileHandleTest, TheIdentityTellsTheSameFileFromAReplacedOne)
{
    const fs::path path = writeFile("named", "first");
    const fs::path link = file("second name");
    fs::create_hard_link(path, link);
    std::optional<FileHandle> held = FileHandle::openExisting(path, Access::Read);
    std::optional<FileHandle> byLink = FileHandle::openExisting(link, Access::Read);
    std::optional<FileHandle> other
            = FileHandle::openExisting(writeFile("other", "first"), Access::Read);
    ASSERT_TRUE(held && byLink && other);
    ASSERT_TRUE(held->identity());
    EXPECT_EQ(held->identity(), byLink->identity());
    EXPECT_NE(held->identity(), other->identity());

    ASSERT_TRUE(platform::replaceFile(path, "second"));
    std::optional<FileHandle> replaced = FileHandle::openExisting(path, Access::Read);
    ASSERT_TRUE(replaced);
    EXPECT_NE(replaced->identity(), held->identity());
    // The held handle still reads the file it opened.
    std::string bytes(5, '?');
    ASSERT_TRUE(held->readAt(0, bytes));
    EXPECT_EQ(bytes, "first");
}

} // namespace
