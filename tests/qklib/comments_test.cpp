// The comments block of a QKD file and of comments.txt in the active "System" folder.

#include "support/byte_order.h"
#include "support/registry_values.h"
#include "tests/qklib/library_fixture.h"
#include "tests/qklib/qkd_builder.h"

#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using ReadCommentsFn = std::int32_t(const char *, char *);
using WriteCommentsFn = std::int32_t(const char *, const char *);

// 22 lines of 240 bytes each; numberedBlock and the comments.txt cases use the same two numbers.
constexpr std::size_t BlockSize = 5280;
// The comments start behind the 24-byte head and the 40-byte configuration, at 64, and the data
// section behind one block, at 64 + 5280 = 5344.
constexpr std::uint32_t CommentsOffset = 24 + 40;
constexpr std::uint32_t DataOffset = CommentsOffset + BlockSize;

// A 1.10 QKD file: a 40-byte configuration, comments made of `comments` (padded with zeros),
// 100 bytes of data and the channel order section; every byte outside the comments is marked
// so that a write at the wrong place shows.
std::string qkdFile(const std::string &comments = "first line")
{
    qktest::QkdParts parts;
    parts.configSize = CommentsOffset - 24;
    parts.dataSize = 100;
    parts.filler = 'x';
    parts.comments = comments;
    return qktest::qkdFile(parts);
}

using qktest::withVersion;
using qktest::withWord;

// A block whose every line is numbered, so that a shifted or partial copy shows.
std::string numberedBlock()
{
    // Numbering from 100 to 121 keeps each label at exactly 8 bytes, so replace does not change
    // the block's length; the other 232 bytes of a line stay zero.
    std::string block(BlockSize, '\0');
    for (std::size_t line = 0; line < 22; ++line)
        block.replace(line * 240, 8, "line " + std::to_string(100 + line));
    return block;
}

std::string readBack(const std::filesystem::path &path)
{
    return platform::readWholeFile(path).value_or("<unreadable>");
}

// Resolves the two exports the tests call. A file name sends them to that QKD file, a null name to
// comments.txt in the registered folder. Neither takes a length, so each buffer passed in must
// hold a full block.
class CommentsTest : public qktest::LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the lookups would go on without a usable library.
        if (HasFatalFailure())
            return;
        readComments = fn<ReadCommentsFn>("QKReadComments");
        writeComments = fn<WriteCommentsFn>("QKWriteComments");
    }

    void setSystemFolder(const std::string &folder)
    {
        ASSERT_TRUE(SetSuiteRegString("Paths\\Active", "System", folder));
    }

    ReadCommentsFn *readComments = nullptr;
    WriteCommentsFn *writeComments = nullptr;
};

TEST_F(CommentsTest, ReadsTheQkdCommentsSection)
{
    const std::string block = numberedBlock();
    std::string bytes = qkdFile();
    bytes.replace(CommentsOffset, BlockSize, block);
    const std::string path = writeFile("Run.QKD", bytes).string();

    // '#' occurs in neither the zero padding nor the labels, so a byte the call did not write
    // shows up.
    std::string out(BlockSize, '#');
    ASSERT_EQ(readComments(path.c_str(), out.data()), 0);
    EXPECT_EQ(out, block);
    // A stored name of other case finds the file too.
    out.assign(BlockSize, '#');
    ASSERT_EQ(readComments(file("RUN.qkd").string().c_str(), out.data()), 0);
    EXPECT_EQ(out, block);
}

// Each kind of refusal has its own answer: 1 for a file that is not there, 2 for a layout that is
// cut short or leaves no room for a block, 3 for the magic and 4 for the version. Both calls must
// agree on it and leave buffer and file as they were.
TEST_F(CommentsTest, RefusesDamagedQkdFilesOnBothSides)
{
    const std::string good = qkdFile();
    struct Case
    {
        const char *what;
        std::string bytes;
        std::int32_t readAnswer;
        std::int32_t writeAnswer;
    };
    // In the head, the word at 12 is the comments offset and the one at 16 the data offset.
    // 0xFFFFFFF0 plus a block of 5280 wraps to 5264 in 32 bits, so a check on that sum alone would
    // let it pass. DataOffset - 1 = 5343 leaves 5279 bytes from 64, one too few.
    const std::vector<Case> cases {
            {"wrong magic", withWord(good, 0, 0x4C3D2E1F), 3, 3},
            {"other version", withVersion(good, "1.01"), 4, 4},
            {"a head of 10 bytes", good.substr(0, 10), 2, 2},
            {"two bytes", good.substr(0, 2), 2, 2},
            {"cut inside the comments", good.substr(0, CommentsOffset + 100), 2, 2},
            {"comments offset past the end", withWord(good, 12, 0xFFFFFFF0), 2, 2},
            {"comments offset in the head", withWord(good, 12, 4), 2, 2},
            // A block written there would run into the data section.
            {"data closer than a block", withWord(good, 16, DataOffset - 1), 2, 2},
            {"data offset past the end", withWord(good, 16, good.size() + 1), 2, 2},
    };
    const std::string block = numberedBlock();
    for (const Case &c : cases) {
        const auto path = writeFile("damaged.QKD", c.bytes);
        std::string out(BlockSize, '#');
        EXPECT_EQ(readComments(path.string().c_str(), out.data()), c.readAnswer) << c.what;
        EXPECT_EQ(out, std::string(BlockSize, '#')) << c.what;
        EXPECT_EQ(writeComments(path.string().c_str(), block.data()), c.writeAnswer) << c.what;
        EXPECT_EQ(readBack(path), c.bytes) << c.what;
    }
    std::string out(BlockSize, '#');
    const std::string missing = file("missing.QKD").string();
    EXPECT_EQ(readComments(missing.c_str(), out.data()), 1);
    EXPECT_EQ(writeComments(missing.c_str(), block.data()), 1);
    EXPECT_FALSE(platform::entryExists(missing));
}

TEST_F(CommentsTest, WritingReplacesTheQkdFileWithOnlyTheCommentsChanged)
{
    const std::string original = qkdFile("old comments");
    const auto path = writeFile("Run.QKD", original);
    // A second name for the old file: an update in place would change it as well.
    const auto oldName = file("old.QKD");
    std::filesystem::create_hard_link(path, oldName);

    const std::string block = numberedBlock();
    ASSERT_EQ(writeComments(path.string().c_str(), block.data()), 0);
    std::string expected = original;
    // Only the block differs from the original, so the comparison also covers the head, the
    // configuration, the data and the channel order.
    expected.replace(CommentsOffset, BlockSize, block);
    EXPECT_EQ(readBack(path), expected);
    // Both names shared one file until the write; the old content here shows that Run.QKD now
    // names a new file.
    EXPECT_EQ(readBack(oldName), original);

    std::string out(BlockSize, '#');
    ASSERT_EQ(readComments(path.string().c_str(), out.data()), 0);
    EXPECT_EQ(out, block);
}

TEST_F(CommentsTest, ReadOnlyQkdFileIsNotWritten)
{
    const std::string original = qkdFile();
    const auto path = writeFile("Locked.QKD", original);
    ASSERT_TRUE(platform::setReadOnly(path, true));
    // On POSIX systems, putting a new file in place of another needs rights on the folder only, so
    // the read-only mark has to be respected separately.
    EXPECT_EQ(writeComments(path.string().c_str(), numberedBlock().data()), 1);
    EXPECT_EQ(readBack(path), original);
    std::string out(BlockSize, '#');
    EXPECT_EQ(readComments(path.string().c_str(), out.data()), 0);
}

// The file is cut every 240 bytes, and each piece fills one line of the block. A Ctrl+Z (0x1A) is
// dropped only as the last byte of a piece: 239 letters and a Ctrl+Z make the first 240 bytes, so
// "next" starts the second line. Of 23 pieces (5520 bytes) the last is left out.
TEST_F(CommentsTest, CommentsTextIsReadInPiecesOf240Bytes)
{
    setSystemFolder(workDir().string());
    struct Case
    {
        const char *what;
        std::string text;
        std::vector<std::string> lines; // the leading lines; the rest are empty
    };
    const std::string full(240, 'a');
    const std::vector<Case> cases {
            {"100 bytes ending in Ctrl+Z", std::string(99, 'c') + '\x1A', {std::string(99, 'c')}},
            {"Ctrl+Z ending a whole piece",
             std::string(239, 'a') + '\x1A' + "next",
             {std::string(239, 'a'), "next"}},
            {"Ctrl+Z inside a piece is kept",
             std::string("a\x1A") + "b",
             {std::string("a\x1A") + "b"}},
            {"full pieces", full + full, {full, full}},
            {"an empty file", "", {}},
            {"more than 22 pieces", std::string(23 * 240, 'z'),
             std::vector<std::string>(22, std::string(240, 'z'))},
    };
    for (const Case &c : cases) {
        writeFile("comments.txt", c.text);
        std::string out(BlockSize, '#');
        ASSERT_EQ(readComments(nullptr, out.data()), 0) << c.what;
        // Zeros against the '#' in out: lines without text must be cleared, for the empty file the
        // whole block.
        std::string expected(BlockSize, '\0');
        for (std::size_t line = 0; line < c.lines.size(); ++line)
            expected.replace(line * 240, c.lines[line].size(), c.lines[line]);
        EXPECT_EQ(out, expected) << c.what;
    }
}

TEST_F(CommentsTest, CommentsTextIsFoundIgnoringCase)
{
    setSystemFolder(workDir().string());
    writeFile("COMMENTS.TXT", "upper");
    std::string out(BlockSize, '#');
    ASSERT_EQ(readComments(nullptr, out.data()), 0);
    EXPECT_EQ(out.substr(0, 6), std::string("upper") + '\0');
}

// The block overlays the first 5280 bytes without cutting the file: a shorter one grows to that
// size, a longer one keeps what lies behind.
TEST_F(CommentsTest, CommentsTextIsOverwrittenFromItsStart)
{
    setSystemFolder(workDir().string());
    const std::string block = numberedBlock();

    const auto shortFile = writeFile("comments.txt", "short");
    ASSERT_EQ(writeComments(nullptr, block.data()), 0);
    EXPECT_EQ(readBack(shortFile), block);

    const std::string tail(700, 't');
    writeFile("comments.txt", std::string(BlockSize, 'o') + tail);
    ASSERT_EQ(writeComments(nullptr, block.data()), 0);
    EXPECT_EQ(readBack(shortFile), block + tail);

    std::string out(BlockSize, '#');
    ASSERT_EQ(readComments(nullptr, out.data()), 0);
    EXPECT_EQ(out, block);
}

// Here reading answers 5 and writing 6, whatever the reason: no folder, an empty one, no file or,
// for writing, a read-only file.
TEST_F(CommentsTest, CommentsTextThatCannotBeOpened)
{
    const std::string block = numberedBlock();
    std::string out(BlockSize, '#');

    // No folder set, then an empty one (which would name a file at the root).
    EXPECT_EQ(readComments(nullptr, out.data()), 5);
    EXPECT_EQ(writeComments(nullptr, block.data()), 6);
    setSystemFolder("");
    EXPECT_EQ(readComments(nullptr, out.data()), 5);
    EXPECT_EQ(writeComments(nullptr, block.data()), 6);

    // The file must exist: writing never creates it.
    setSystemFolder(workDir().string());
    EXPECT_EQ(readComments(nullptr, out.data()), 5);
    EXPECT_EQ(writeComments(nullptr, block.data()), 6);
    EXPECT_FALSE(platform::entryExists(file("comments.txt")));
    EXPECT_EQ(out, std::string(BlockSize, '#'));

    const auto locked = writeFile("comments.txt", "locked");
    ASSERT_TRUE(platform::setReadOnly(locked, true));
    EXPECT_EQ(writeComments(nullptr, block.data()), 6);
    EXPECT_EQ(readBack(locked), "locked");
}

} // namespace
