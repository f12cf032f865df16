#include "support/test_group.h"

#include "platform/files.h"
#include "tests/common/session_fixture.h"

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>
#include <sys/resource.h>

namespace {

const std::string Tag("TGP1413\0", 8);

// A test group file of the given version and length with every byte after the version set to
// a pattern, so that any byte that is dropped, moved or cleared shows.
std::string groupFile(std::uint16_t version, std::size_t size)
{
    std::string bytes(std::max<std::size_t>(size, 10), '\0');
    for (std::size_t i = 10; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('A' + i % 23);
    bytes.replace(0, 8, Tag);
    bytes[8] = static_cast<char>(version);
    bytes[9] = static_cast<char>(version >> 8);
    bytes.resize(size);
    return bytes;
}

std::string recordBytes(const TEST_GROUP &group)
{
    return std::string(group.record().data(), group.record().size());
}

std::string textOf(char c, std::size_t n)
{
    return std::string(n, c);
}

class TestGroupTest : public qktest::SessionTest
{
};

TEST_F(TestGroupTest, StartsWithTheDefaults)
{
    const TEST_GROUP group;
    const std::string bytes = recordBytes(group);
    ASSERT_EQ(bytes.size(), 3748u);
    EXPECT_EQ(bytes.substr(0, 8), Tag);
    EXPECT_EQ(group.version(), 102);
    EXPECT_EQ(bytes.substr(8, 2), std::string("\x66\0", 2)); // PC byte order
    EXPECT_EQ(group.description(), "Enter your Test Group Description here...");
    for (std::size_t i = 0; i < TEST_GROUP::NameCount; ++i)
        EXPECT_EQ(group.nameText(i), "") << i;
    EXPECT_EQ(group.optionByte(), 0);
    EXPECT_EQ(group.flag(0), 1);
    EXPECT_EQ(group.flag(1), 0);
    EXPECT_EQ(group.flag(2), 1);
    EXPECT_EQ(group.flag(3), 1);
    EXPECT_EQ(group.flag(4), 0);
    // Everything not named above is zero: the description's tail, the names, the block.
    std::string expected(3748, '\0');
    expected.replace(0, 10, Tag + std::string("\x66\0", 2));
    expected.replace(10, 41, "Enter your Test Group Description here...");
    expected.replace(615, 4, std::string("\1\0\1\1", 4));
    EXPECT_EQ(bytes, expected);
}

TEST_F(TestGroupTest, LoadsEachVersionAndClearsWhatItsVersionDoesNotHave)
{
    struct Case
    {
        std::uint16_t version;
        std::size_t size;
        std::size_t keptUpTo; // bytes of the file taken over; the rest are zero
    };
    // Whatever follows the end of a file's version is not read; versions below 100 read as 100.
    const Case cases[] = {
            {100, 3709, 3709}, {100, 3748, 3709}, {101, 3722, 3722}, {101, 3748, 3722},
            {102, 3748, 3748}, {102, 5000, 3748}, {7, 3709, 3709},   {500, 3748, 3748},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " / " << c.size);
        const std::string file = groupFile(c.version, c.size);
        const auto path = writeFile("group.tgp", file);
        TEST_GROUP group;
        ASSERT_EQ(group.Load(path.string()), 0);
        EXPECT_EQ(group.version(), 102);
        std::string expected = file.substr(0, c.keptUpTo);
        expected.resize(3748, '\0');
        expected[8] = 102;
        expected[9] = 0;
        EXPECT_EQ(recordBytes(group), expected);
    }
}

TEST_F(TestGroupTest, TextsStopAtTheirFieldsEvenWithoutTerminators)
{
    TEST_GROUP group;
    ASSERT_EQ(group.loadBytes(groupFile(102, 3748)), 0);
    const std::string file = groupFile(102, 3748);
    EXPECT_EQ(group.description(), std::string_view(file).substr(10, 500));
    EXPECT_EQ(group.nameText(0), std::string_view(file).substr(510, 13));
    EXPECT_EQ(group.optionByte(), std::uint8_t(file[523]));
    EXPECT_EQ(group.nameText(1), std::string_view(file).substr(524, 13));
    EXPECT_EQ(group.nameText(7), std::string_view(file).substr(602, 13));
    EXPECT_EQ(group.flag(3), std::uint8_t(file[618]));
    EXPECT_EQ(group.nameText(8), std::string_view(file).substr(3709, 13));
    EXPECT_EQ(group.nameText(10), std::string_view(file).substr(3735, 13));
    EXPECT_EQ(group.nameText(11), "");
    const auto block = group.channelOrder();
    EXPECT_EQ(std::string_view(block.data(), block.size()),
              std::string_view(file).substr(619, 3090));

    // With terminators the texts end there.
    std::string short_ = file;
    short_.replace(10, 6, std::string("Brake\0", 6));
    short_.replace(3735, 3, std::string("E9\0", 3));
    ASSERT_EQ(group.loadBytes(short_), 0);
    EXPECT_EQ(group.description(), "Brake");
    EXPECT_EQ(group.nameText(10), "E9");
    // Reading never changed a byte.
    short_[8] = 102;
    short_[9] = 0;
    EXPECT_EQ(recordBytes(group), short_);
}

TEST_F(TestGroupTest, RefusesShortFilesAndWrongTagsAndKeepsTheRecord)
{
    TEST_GROUP group;
    ASSERT_EQ(group.loadBytes(groupFile(101, 3722)), 0);
    const std::string before = recordBytes(group);

    struct Case
    {
        std::string bytes;
        int result;
    };
    std::vector<Case> cases = {
            {groupFile(100, 3700), 3},
            {groupFile(100, 3708), 3},
            {groupFile(101, 3721), 3},
            {groupFile(102, 3722), 3},
            {groupFile(102, 3747), 3},
            {groupFile(102, 10), 3},
            {Tag, 3}, // the tag and nothing else
            // The tag is read first: too short for it is a wrong tag.
            {"", 4},
            {Tag.substr(0, 7), 4},
            {std::string("tgp1413\0", 8) + groupFile(102, 3748).substr(8), 4},
            {"TGP14130" + groupFile(102, 3748).substr(8), 4},
    };
    for (std::size_t i = 0; i < 8; ++i) {
        std::string bytes = groupFile(102, 3748);
        bytes[i] = static_cast<char>(bytes[i] ^ 0x20);
        cases.push_back({bytes, 4});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes.size() << " bytes: " << c.bytes.substr(0, 8));
        const auto path = writeFile("bad.tgp", c.bytes);
        EXPECT_EQ(group.Load(path.string()), c.result);
        EXPECT_EQ(recordBytes(group), before);
    }
}

TEST_F(TestGroupTest, FindsTheFileIgnoringCaseAndBackslashesAndTellsWhenItCannot)
{
    writeFile("Groups/ENGINE.TGP", groupFile(102, 3748));
    TEST_GROUP group;
    EXPECT_EQ(group.Load((workDir() / "Groups").string() + "\\engine.tgp"), 0);
    EXPECT_EQ(group.nameText(0), groupFile(102, 3748).substr(510, 13));

    const std::string before = recordBytes(group);
    EXPECT_EQ(group.Load(file("missing.tgp").string()), 1);
    EXPECT_EQ(group.Load((workDir() / "Groups").string()), 1);
    EXPECT_EQ(group.Load(""), 1);
    EXPECT_EQ(recordBytes(group), before);
}

TEST_F(TestGroupTest, SavesTheWholeRecordAndLoadsItBackUnchanged)
{
    const TEST_GROUP defaults;
    const auto path = file("new.tgp");
    ASSERT_EQ(defaults.Save(path.string()), 0);
    EXPECT_EQ(*platform::readWholeFile(path), recordBytes(defaults));
    TEST_GROUP reloaded;
    reloaded.channelOrder()[0] = 'x'; // must be overwritten by the load
    ASSERT_EQ(reloaded.Load(path.string()), 0);
    EXPECT_EQ(recordBytes(reloaded), recordBytes(defaults));

    // The library's way: load, change only the channel order block, save whole. All other
    // bytes, texts without terminators included, come through as they were.
    const auto oldPath = writeFile("old.tgp", groupFile(101, 3722));
    TEST_GROUP group;
    ASSERT_EQ(group.Load(oldPath.string()), 0);
    const std::string loaded = recordBytes(group);
    for (char &c : group.channelOrder())
        c = '\x5A';
    ASSERT_EQ(group.Save(oldPath.string()), 0);
    const std::string saved = *platform::readWholeFile(oldPath);
    ASSERT_EQ(saved.size(), 3748u);
    EXPECT_EQ(saved.substr(0, 619), loaded.substr(0, 619));
    EXPECT_EQ(saved.substr(619, 3090), textOf('\x5A', 3090));
    EXPECT_EQ(saved.substr(3709), loaded.substr(3709));
    EXPECT_EQ(saved.substr(3722), textOf('\0', 26)); // the names version 101 lacked, cleared
    EXPECT_EQ(saved.substr(8, 2), std::string("\x66\0", 2));
}

TEST_F(TestGroupTest, SaveThatCannotCreateTheFileGivesOneAndLeavesTheOldFile)
{
    const TEST_GROUP group;
    EXPECT_EQ(group.Save(file("no-such-folder/a.tgp").string()), 1);
    EXPECT_FALSE(platform::entryExists(file("no-such-folder")));

    std::filesystem::create_directory(file("folder.tgp"));
    EXPECT_EQ(group.Save(file("folder.tgp").string()), 1);
    EXPECT_TRUE(std::filesystem::is_directory(file("folder.tgp")));

    const auto readOnly = writeFile("locked.tgp", "old contents");
    ASSERT_TRUE(platform::setReadOnly(readOnly, true));
    EXPECT_EQ(group.Save(readOnly.string()), 1);
    EXPECT_EQ(*platform::readWholeFile(readOnly), "old contents");
}

// Saves defaults over the file in args[0] with files limited to args[1] bytes. The signal
// for going over the limit is ignored so the write fails instead, even for root.
QK_TEST_CHILD(saveTestGroupUnderFileSizeLimit)
{
    if (args.size() != 2)
        return 100;
    ::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = std::stoul(args[1]);
    const rlimit r {limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &r) != 0)
        return 101;
    return TEST_GROUP().Save(args[0]);
}

TEST_F(TestGroupTest, FailedWriteGivesTwoAndLeavesTheOldFileIntact)
{
    const std::string old = groupFile(102, 3748);
    const auto path = writeFile("kept.tgp", old);
    EXPECT_EQ(qktest::runChild("saveTestGroupUnderFileSizeLimit", {path.string(), "1000"}), 2);
    EXPECT_EQ(*platform::readWholeFile(path), old);
    // Nothing half written is left beside it.
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(workDir()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> {"kept.tgp"});

    // The same child without a tight limit saves, so the failure above was the write.
    EXPECT_EQ(qktest::runChild("saveTestGroupUnderFileSizeLimit", {path.string(), "100000"}), 0);
    EXPECT_EQ(*platform::readWholeFile(path), recordBytes(TEST_GROUP()));
}

} // namespace
