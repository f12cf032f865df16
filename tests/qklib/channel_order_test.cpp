// The channel order block: its defaults and where it is read and written (test group files, the
// active test group, QKD files).

#include "support/byte_order.h"
#include "support/registry_values.h"
#include "tests/qklib/library_fixture.h"
#include "tests/qklib/qkd_builder.h"

#include "platform/files.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using ReadOrderFn = std::int32_t(const char *, char *);
using WriteOrderFn = std::int32_t(const char *, const char *);

// The block is ten pages of PageSize bytes each: 10 x 309 = 3090.
constexpr std::size_t BlockSize = 3090;
constexpr std::size_t PageSize = 309;
// In a test group file the block covers bytes 619 to 3708, since 619 + 3090 = 3709. What follows
// it up to byte 3748 depends on the file's version.
constexpr std::size_t GroupBlockOffset = 619;
constexpr std::size_t GroupRecordSize = 3748;

// A block whose every byte differs from its neighbours' and from the defaults, with counts no
// reader would accept: the library passes blocks through as bytes.
std::string patternBlock(int seed)
{
    std::string block(BlockSize, '\0');
    // The values run from 1 to 251, so no byte is zero here, and neighbours lie 7 apart modulo
    // 251. With seed 3 the block starts 4, 11, 18. Two seeds that differ modulo 251 give blocks
    // that differ at every byte except the two set below, so an old block cannot pass for a new
    // one.
    for (std::size_t i = 0; i < BlockSize; ++i)
        block[i] = static_cast<char>((i * 7 + seed) % 251 + 1);
    // Offset 100 is the first page's entry count, which is 9 in the defaults; 65535 entries could
    // not fit in a page.
    qkbytes::writeLE16(block.data(), 100, 0xFFFF);
    return block;
}

// A test group file of the version, with its tail cut where that version ends, and every byte
// outside the block marked, so that a save that loses or moves a byte shows.
std::string testGroupFile(std::uint16_t version, const std::string &block)
{
    std::string bytes(GroupRecordSize, '\0');
    // The letters start at 8 to leave the tag alone. The version and the block are written over
    // them afterwards, so this loop has to come first.
    for (std::size_t i = 8; i < GroupRecordSize; ++i)
        bytes[i] = static_cast<char>('A' + i % 26);
    // The explicit length keeps the closing zero as part of the eight-byte tag; without it the
    // string would stop at seven characters and the replace would shorten the record.
    bytes.replace(0, 8, std::string("TGP1413\0", 8));
    qkbytes::writeLE16(bytes.data(), 8, version);
    bytes.replace(GroupBlockOffset, BlockSize, block);
    // Version 100 stops right after the block, at 619 + 3090 = 3709. Version 101 has 13 bytes
    // more, and version 102 keeps the full 3748.
    if (version == 100)
        bytes.resize(3709);
    else if (version == 101)
        bytes.resize(3722);
    return bytes;
}

// A 1.10 QKD file whose channel order section holds the block.
std::string qkdWithOrder(const std::string &block)
{
    std::string bytes = qktest::qkdFile();
    // The section is the last 3090 bytes of the built file. The block must have exactly that
    // length, or the file size would change.
    bytes.replace(bytes.size() - BlockSize, BlockSize, block);
    return bytes;
}

// A file that cannot be read becomes a text that matches no expected content, so the comparison in
// the test fails and shows it.
std::string readBack(const std::filesystem::path &path)
{
    return platform::readWholeFile(path).value_or("<unreadable>");
}

// Reads a 16-bit value at an offset within a page, with pages counted from 0: page 2, offset 104
// is byte 2 x 309 + 104 = 722.
std::uint16_t word(const std::string &block, std::size_t page, std::size_t offset)
{
    return qkbytes::readLE16(block, page * PageSize + offset);
}

class ChannelOrderTest : public qktest::LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before the library's functions are looked up.
        if (HasFatalFailure())
            return;
        readOrder = fn<ReadOrderFn>("QKReadChannelOrder");
        writeOrder = fn<WriteOrderFn>("QKWriteChannelOrder");
    }

    // The active system "Rig" with the "Session File" value (none: the value is not set).
    void setActiveGroup(const std::string &sessionFile)
    {
        ASSERT_TRUE(SetSuiteRegString("Systems", "Active System", "Rig"));
        ASSERT_TRUE(SetSuiteRegString("Systems\\Rig", "Session File", sessionFile));
    }

    // The buffer starts full of '#', so bytes the library leaves unwritten show up in comparisons.
    // The block is returned even when the result code is not the expected one. A null path asks
    // for the active test group.
    std::string read(const char *path, std::int32_t expected)
    {
        std::string block(BlockSize, '#');
        EXPECT_EQ(readOrder(path, block.data()), expected) << (path ? path : "<active>");
        return block;
    }

    // Gives the defaults only while no usable test group is active, so tests call it before they
    // name a session file.
    std::string defaults() { return read(nullptr, 0); }

    ReadOrderFn *readOrder = nullptr;
    WriteOrderFn *writeOrder = nullptr;
};

TEST_F(ChannelOrderTest, DefaultPagesWithoutAnActiveTestGroup)
{
    const std::string block = defaults();
    for (std::size_t page = 0; page < 10; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        const std::string name = "Page" + std::to_string(page + 1);
        // The name field is 100 bytes, filled up with zeros: "Page1" is followed by 95 of them,
        // "Page10" by 94.
        EXPECT_EQ(block.substr(page * PageSize, 100), name + std::string(100 - name.size(), '\0'));
        EXPECT_EQ(word(block, page, 100), 9);
        EXPECT_EQ(word(block, page, 102), 0);
        EXPECT_EQ(word(block, page, 104), 231) << "entry 0 is the X channel";
        for (std::size_t entry = 0; entry < 9; ++entry) {
            // Entries are 17 bytes long and start at 104, so the ninth ends at 104 + 9 x 17 = 257.
            // That is where a separate table of nine 16-bit values begins, which runs up to 275.
            const std::size_t at = page * PageSize + 104 + 17 * entry;
            EXPECT_EQ(block[at + 2], 0);
            EXPECT_EQ(qkbytes::readLEFloat(block, at + 7), 1.0f);
            EXPECT_EQ(qkbytes::readLE16(block, at + 11), 0);
            EXPECT_EQ(qkbytes::readLE16(block, at + 13), 0);
            EXPECT_EQ(qkbytes::readLE16(block, at + 15), 1);
            EXPECT_EQ(word(block, page, 257 + 2 * entry), 77);
        }
        EXPECT_EQ(block[page * PageSize + 275], 0);
        EXPECT_EQ(block[page * PageSize + 276], 0);
        // Four doubles from offset 277 fill the page to its end: 277 + 4 x 8 = 309. Both values
        // are exact in binary, so plain equality works.
        const std::array<double, 4> zoom {0, 100, 0, 100};
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(qkbytes::readLEDouble(block, page * PageSize + 277 + 8 * i), zoom[i]);
    }

    // Page 3: channels 13 to 20 with the colours black, red, blue, green, ... as blue x 65536 +
    // green x 256 + red.
    const std::array<std::uint32_t, 9> colours {0x000000, 0x0000E1, 0xE10000, 0x00A000, 0xA000A0,
                                                0x00A0A0, 0xA0A000, 0xFF00FF, 0xFFFF00};
    for (std::size_t entry = 0; entry < 9; ++entry) {
        // The 2 is page 3 counted from 0. Its channels follow 12 + entry, from 13 for entry 1 to
        // 20 for entry 8, while entry 0 stays 231.
        const std::size_t at = 2 * PageSize + 104 + 17 * entry;
        EXPECT_EQ(qkbytes::readLE16(block, at), entry == 0 ? 231 : 12 + entry) << entry;
        // The colour is a 32-bit value at offset 3 of the entry, so it is not aligned and is read
        // bytewise from the string.
        EXPECT_EQ(qkbytes::readLE32(block, at + 3), colours[entry]) << entry;
    }
    // Page 6 shows 61 twice and no 62; page 2 mixes in the 200s; page 10 ends at 129.
    const std::vector<std::pair<std::size_t, std::vector<std::uint16_t>>> pages {
            {5, {231, 61, 61, 63, 64, 65, 66, 67, 68}},
            {1, {231, 9, 10, 11, 12, 200, 201, 202, 203}},
            {6, {231, 69, 70, 100, 101, 102, 103, 104, 105}},
            {9, {231, 122, 123, 124, 125, 126, 127, 128, 129}},
    };
    for (const auto &[page, channels] : pages) {
        for (std::size_t entry = 0; entry < 9; ++entry)
            EXPECT_EQ(word(block, page, 104 + 17 * entry), channels[entry])
                    << "page " << page + 1 << " entry " << entry;
    }

    // An active system without a "Session File" value, or with an empty one, reads the same.
    setActiveGroup("");
    EXPECT_EQ(read(nullptr, 0), block);
}

TEST_F(ChannelOrderTest, TestGroupFileBlockIsReadAndWrittenAsBytes)
{
    const std::string block = patternBlock(3);
    const std::string original = testGroupFile(102, block);
    const auto path = writeFile("Group.TGP", original);
    EXPECT_EQ(read(path.c_str(), 0), block);

    const std::string replacement = patternBlock(90);
    ASSERT_EQ(writeOrder(path.c_str(), replacement.data()), 0);
    // The expected file is built from the original bytes, not from the saved file, so a change in
    // the header, the marked bytes or the length fails the comparison.
    std::string expected = original;
    expected.replace(GroupBlockOffset, BlockSize, replacement);
    EXPECT_EQ(readBack(path), expected) << "only the block may change";
    EXPECT_EQ(read(path.c_str(), 0), replacement);
}

TEST_F(ChannelOrderTest, OlderTestGroupFilesAreSavedAsVersion102)
{
    const std::string replacement = patternBlock(17);
    for (std::uint16_t version : {100, 101}) {
        SCOPED_TRACE(version);
        const std::string original = testGroupFile(version, patternBlock(version));
        const auto path = writeFile("Old.TGP", original);
        EXPECT_EQ(read(path.c_str(), 0), patternBlock(version));
        ASSERT_EQ(writeOrder(path.c_str(), replacement.data()), 0);

        const std::string saved = readBack(path);
        // Fatal, because the substr calls below would throw on a file shorter than their start
        // offsets.
        ASSERT_EQ(saved.size(), GroupRecordSize);
        EXPECT_EQ(qkbytes::readLE16(saved, 8), 102);
        // The comparison starts at 10 because bytes 8 and 9 hold the version, which the save
        // raises to 102.
        EXPECT_EQ(saved.substr(10, GroupBlockOffset - 10),
                  original.substr(10, GroupBlockOffset - 10));
        EXPECT_EQ(saved.substr(GroupBlockOffset, BlockSize), replacement);
        // For version 100 both sides are empty, as that file ends at 3709. For version 101 they
        // are the 13 marked bytes up to 3722, which must survive the save.
        EXPECT_EQ(saved.substr(3709, original.size() - 3709), original.substr(3709));
        // The name texts the old version lacked are empty.
        EXPECT_EQ(saved.substr(original.size()),
                  std::string(GroupRecordSize - original.size(), '\0'));
    }
}

// With a null path both functions go to the file named by "Session File", so a write there must be
// seen by the next null read.
TEST_F(ChannelOrderTest, ActiveTestGroupIsTheSessionFile)
{
    const std::string block = patternBlock(5);
    const auto path = writeFile("Session.TGP", testGroupFile(102, block));
    setActiveGroup(path.string());
    EXPECT_EQ(read(nullptr, 0), block);

    const std::string replacement = patternBlock(66);
    ASSERT_EQ(writeOrder(nullptr, replacement.data()), 0);
    EXPECT_EQ(readBack(path).substr(GroupBlockOffset, BlockSize), replacement);
    EXPECT_EQ(read(nullptr, 0), replacement);
}

TEST_F(ChannelOrderTest, ActiveTestGroupThatCannotBeUsed)
{
    // Taken before any session file is set, as the reference for the failing reads below.
    const std::string fallback = defaults();
    const std::string block = patternBlock(8);

    // None named: reading gives the defaults, writing has nowhere to go.
    EXPECT_EQ(writeOrder(nullptr, block.data()), 4);
    setActiveGroup("");
    // An empty name gives the same code as no active system at all.
    EXPECT_EQ(writeOrder(nullptr, block.data()), 4);

    // A named file that is missing, too short or wrongly tagged: the load's code, the defaults,
    // and the file as it was.
    struct Case
    {
        const char *what;
        // No value means the file is never created, which is the missing case.
        std::optional<std::string> bytes;
        std::int32_t answer;
    };
    std::string wrongTag = testGroupFile(102, patternBlock(1));
    // Byte 3 is the first character after "TGP", so only the tag is wrong; the size and version
    // remain those of a good file.
    wrongTag[3] = 'X';
    const std::vector<Case> cases {
            {"missing", std::nullopt, 1},
            {"too short", testGroupFile(102, patternBlock(1)).substr(0, 3700), 3},
            {"wrong tag", wrongTag, 4},
    };
    for (const Case &c : cases) {
        // Each case has its own file name, so a file from an earlier case cannot stand in for the
        // missing one.
        const auto path = file(std::string("bad-") + c.what + ".TGP");
        if (c.bytes)
            writeFile(path.filename().string(), *c.bytes);
        setActiveGroup(path.string());
        // The result code reports the failed load, yet the buffer is still filled with the
        // defaults. A refused explicit path, in contrast, leaves the buffer untouched.
        EXPECT_EQ(read(nullptr, c.answer), fallback) << c.what;
        EXPECT_EQ(writeOrder(nullptr, block.data()), c.answer) << c.what;
        if (c.bytes)
            EXPECT_EQ(readBack(path), *c.bytes) << c.what;
        else
            EXPECT_FALSE(platform::entryExists(path)) << c.what;
    }
}

TEST_F(ChannelOrderTest, QkdFileSectionIsReadAndWrittenInPlace)
{
    const std::string block = patternBlock(11);
    const std::string original = qkdWithOrder(block);
    const auto path = writeFile("Run.QKD", original);
    EXPECT_EQ(read(path.c_str(), 0), block);
    // The stored name may differ in case from the file's.
    EXPECT_EQ(read(file("RUN.qkd").c_str(), 0), block);

    // Rewritten in place and flushed: the same file holds the new block, nothing else moved.
    struct stat before = {};
    struct stat after = {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const std::string replacement = patternBlock(200);
    ASSERT_EQ(writeOrder(path.c_str(), replacement.data()), 0);
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // The same inode shows that the file was not replaced by a new one under its name.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(readBack(path), qkdWithOrder(replacement));
    EXPECT_EQ(read(path.c_str(), 0), replacement);

    // A read-only file still has a valid section, so the write fails with 1, not with the 3 given
    // for files that are refused.
    ASSERT_TRUE(platform::setReadOnly(path, true));
    EXPECT_EQ(writeOrder(path.c_str(), block.data()), 1);
    EXPECT_EQ(readBack(path), qkdWithOrder(replacement));
}

TEST_F(ChannelOrderTest, OldQkdFileHasTheActiveGroupsOrderAndIsNotWritten)
{
    qktest::QkdParts parts;
    parts.version = "1.00";
    parts.channelOrder = false;
    const std::string original = qktest::qkdFile(parts);
    const auto path = writeFile("Old.QKD", original);

    // Without an active test group the defaults, with one its block.
    EXPECT_EQ(read(path.c_str(), 0), defaults());
    const std::string block = patternBlock(21);
    setActiveGroup(writeFile("Session.TGP", testGroupFile(102, block)).string());
    EXPECT_EQ(read(path.c_str(), 0), block);

    // Writing is refused with 3 even though reading succeeds and a usable test group is active:
    // the block that was read came from the group, and this file has no section to hold one.
    EXPECT_EQ(writeOrder(path.c_str(), patternBlock(4).data()), 3);
    EXPECT_EQ(readBack(path), original);
}

TEST_F(ChannelOrderTest, OtherFilesAreRefusedAndLeftAlone)
{
    const std::string good = qkdWithOrder(patternBlock(2));
    // The header holds the data offset at byte 16 and the order offset at byte 20; the cases below
    // change the latter.
    const std::uint32_t dataOffset = qkbytes::readLE32(good, 16);
    struct Case
    {
        const char *what;
        std::optional<std::string> bytes;
    };
    // The first bad offset leaves the block one byte short of room. The second would wrap in
    // 32-bit arithmetic: 0xFFFFFF00 + 3090 comes to 2834, which looks like a valid end, so a
    // bounds check must not add that way.
    const std::vector<Case> cases {
            {"a text file", std::string("Engine run of Tuesday\r\nNothing else here.\r\n")},
            {"an empty file", std::string()},
            {"a missing file", std::nullopt},
            {"order offset past the end", qktest::withWord(good, 20, good.size() - BlockSize + 1)},
            {"order offset far past the end", qktest::withWord(good, 20, 0xFFFFFF00)},
            {"order inside the data", qktest::withWord(good, 20, dataOffset - 1)},
            {"cut inside the order", good.substr(0, good.size() - 10)},
            {"an unknown version", qktest::withVersion(good, "1.20")},
    };
    const std::string block = patternBlock(77);
    for (const Case &c : cases) {
        const auto path = file("other.dat");
        std::error_code ec;
        // The name is shared by all cases, so the previous file has to go or the missing case
        // would find it. The error code keeps an absent file from throwing.
        std::filesystem::remove(path, ec);
        if (c.bytes)
            writeFile("other.dat", *c.bytes);
        std::string out(BlockSize, '#');
        EXPECT_EQ(readOrder(path.c_str(), out.data()), 3) << c.what;
        // A refused read must not touch the caller's buffer, not even to put defaults there.
        EXPECT_EQ(out, std::string(BlockSize, '#')) << c.what;
        EXPECT_EQ(writeOrder(path.c_str(), block.data()), 3) << c.what;
        if (c.bytes)
            EXPECT_EQ(readBack(path), *c.bytes) << c.what;
        else
            EXPECT_FALSE(platform::entryExists(path)) << c.what;
    }
}

} // namespace
