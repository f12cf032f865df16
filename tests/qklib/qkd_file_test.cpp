// Checking the files the suite passes around: QKD heads and their sections, specification file
// heads, and test group files.

#include "support/byte_order.h"
#include "support/test_group.h"
#include "tests/qklib/library_fixture.h"
#include "tests/qklib/qkd_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using ValidateFn = std::int32_t(std::int32_t, std::int32_t, const char *, char *, std::int32_t);

// These codes go in the second argument of QKValidateFile and pick the check that is made.
// OtherTypesAnswerByCode covers types whose answer follows from the code and type arguments.
constexpr std::int32_t QkdType = 7;
constexpr std::int32_t SpecType = 9;
constexpr std::int32_t TestGroupType = 10;

using qktest::qkdFile;
using qktest::QkdParts;
using qktest::withVersion;
using qktest::withWord;

// A specification file head: tag at 0, value at 8, configuration name at 19.
std::string specFile(const std::string &configName, std::uint16_t value = 7,
                     const std::string &tag = "P117531", std::size_t size = 120)
{
    // The zero fill counts: with the seven-character default tag, byte 7 stays zero, and a short
    // configuration name is followed by zeros.
    std::string bytes(size, '\0');
    bytes.replace(0, tag.size(), tag);
    qkbytes::writeLE16(bytes.data(), 8, value);
    // Both lengths are limited to size - 19, so an overlong name is cut and the file keeps its
    // size. At 120 bytes there is room for 101 characters of name.
    bytes.replace(19, std::min(configName.size(), size - 19), configName, 0, size - 19);
    return bytes;
}

class ValidateFileTest : public qktest::LibraryTest
{
protected:
    // A fatal failure in the base SetUp returns only from that function, so it has to be tested
    // here before the set-up goes on.
    void SetUp() override
    {
        LibraryTest::SetUp();
        if (HasFatalFailure())
            return;
        validate = fn<ValidateFn>("QKValidateFile");
    }

    std::int32_t check(std::int32_t type, const std::string &bytes, char *name = nullptr,
                       std::int32_t flags = 0)
    {
        // The path is held in a local string because the library gets a bare pointer into it.
        // Every call uses the same file name, so a test can't count on the bytes of an earlier
        // case.
        const std::string path = writeFile("checked.bin", bytes).string();
        return validate(0, type, path.c_str(), name, flags);
    }

    ValidateFn *validate = nullptr;
};

TEST_F(ValidateFileTest, QkdFileAnswers)
{
    const std::string good = qkdFile();
    QkdParts old;
    old.version = "1.00";
    old.channelOrder = false;
    // Overwriting the first four bytes keeps the length and all the offsets, so the magic is the
    // only thing wrong.
    std::string versionFirst = good;
    versionFirst.replace(0, 4, "1.10");
    std::string rightMagicOnly = good.substr(0, 4);

    struct Case
    {
        const char *what;
        std::string bytes;
        std::int32_t expected;
    };
    // The default file has its configuration at 24, comments at 88, data at 5368, channel order at
    // 5568 and its end at 8658. The failing offsets miss by little: data at 5367 cuts one byte off
    // the comments, and channel order at 5569 would end at 8659. Offsets near 2^32 catch sums made
    // in 32 bits: 0xFFFFF000 + 5280 wraps to 1184, which would look like a valid end. The version
    // cases show that -9 is given before the offsets are looked at.
    const std::vector<Case> cases {
            {"a complete 1.10 file", good, 0},
            {"a 1.00 file without channel order", qkdFile(old), 0},
            {"the version text where the magic belongs", versionFirst, -3},
            {"another version", withVersion(good, "1.20"), -9},
            {"another version with offsets past the end",
             withWord(withVersion(good, "2.00"), 16, ~0u), -9},
            {"100 bytes with the right magic", good.substr(0, 100), -8},
            {"123 bytes with the right magic", good.substr(0, 123), -8},
            // Too short to hold the magic: short, not a wrong magic.
            {"three bytes", good.substr(0, 3), -8},
            {"three other bytes", "abc", -8},
            {"an empty file", "", -8},
            {"only the magic", rightMagicOnly, -8},
            {"four other bytes", "1.10", -3},
            {"data offset past the end", withWord(good, 16, 0x7FFFFFF0), -8},
            {"comments section overlapping the data", withWord(good, 16, 88 + 5279), -8},
            {"comments offset inside the head", withWord(good, 12, 10), -8},
            {"configuration offset inside the head", withWord(good, 8, 0), -8},
            {"configuration after the comments", withWord(good, 8, 89), -8},
            {"comments offset near 2^32", withWord(good, 12, 0xFFFFF000), -8},
            {"channel order past the end", withWord(good, 20, good.size() - 3089), -8},
            {"channel order inside the data", withWord(good, 20, 24), -8},
            {"channel order offset near 2^32", withWord(good, 20, 0xFFFFFF00), -8},
            {"a truncated channel order section", good.substr(0, good.size() - 1), -8},
            {"a 1.00 file ignores the channel order offset",
             withWord(qkdFile(old), 20, 0xFFFFFFFF), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(check(QkdType, c.bytes), c.expected) << c.what;
}

// A missing file, a directory and a null path all give -4, which keeps them apart from the -8 of a
// file that opens but is too short.
TEST_F(ValidateFileTest, QkdFileThatCannotBeOpened)
{
    EXPECT_EQ(validate(0, QkdType, file("missing.QKD").string().c_str(), nullptr, 0), -4);
    EXPECT_EQ(validate(0, QkdType, workDir().string().c_str(), nullptr, 0), -4);
    EXPECT_EQ(validate(0, QkdType, nullptr, nullptr, 0), -4);
    // A stored name of other case still finds the file.
    writeFile("Run1.QKD", qkdFile());
    EXPECT_EQ(validate(0, QkdType, file("RUN1.qkd").string().c_str(), nullptr, 0), 0);
}

TEST_F(ValidateFileTest, SpecificationFileAnswers)
{
    // A match returns the value stored at byte 8 and leaves this buffer alone, even where the file
    // spells the name in another case.
    char name[16] = "ABC";
    EXPECT_EQ(check(SpecType, specFile("abc", 1234), name, 1), 1234);
    EXPECT_STREQ(name, "ABC");
    // Without flag bit 0 the configuration does not matter.
    EXPECT_EQ(check(SpecType, specFile("XYZ", 5), name, 0), 5);
    // Flag value 2 leaves bit 0 clear, so it must not switch the name comparison on.
    EXPECT_EQ(check(SpecType, specFile("abc", 5), name, 2), 5);
    // The 16-bit value is widened without sign: 0xFFFF has to come back as 65535, not as -1, which
    // would read as an error.
    EXPECT_EQ(check(SpecType, specFile("abc", 0xFFFF), name, 0), 0xFFFF);
    EXPECT_EQ(check(SpecType, specFile("abc", 3, "p117531"), name, 1), 3);
    EXPECT_EQ(check(SpecType, specFile("abc", 3, "P117532"), name, 1), -3);
    // The eighth character lands in byte 7, which is zero in a good file, so comparing only the
    // first seven bytes would wrongly accept this tag.
    EXPECT_EQ(check(SpecType, specFile("abc", 3, "P1175310"), name, 1), -3);
    EXPECT_EQ(check(SpecType, specFile("abc", 3, "P117531", 119), name, 1), -8);
    EXPECT_EQ(check(SpecType, "", name, 1), -8);
    EXPECT_STREQ(name, "ABC");
    // A longer file is read by its first 120 bytes.
    EXPECT_EQ(check(SpecType, specFile("ABC", 9, "P117531", 4000), name, 1), 9);
    EXPECT_EQ(validate(0, SpecType, file("none.spc").string().c_str(), name, 1), -4);

    // On a mismatch the file's own name replaces the caller's, so name holds XYZ from here on.
    EXPECT_EQ(check(SpecType, specFile("XYZ"), name, 1), -5);
    EXPECT_STREQ(name, "XYZ");
}

TEST_F(ValidateFileTest, ForeignConfigurationNameIsCopiedBounded)
{
    // The name field runs unterminated to the end of the head: at most 9 characters and a
    // terminator reach the caller.
    std::string buffer = std::string("MINE") + '\0' + std::string(27, '#');
    // The buffer has 32 bytes: MINE, a zero and 27 marks. Nine characters and a terminator use up
    // 10, so the last 22 must still be marks.
    EXPECT_EQ(check(SpecType, specFile(std::string(101, 'N')), buffer.data(), 1), -5);
    EXPECT_EQ(buffer.substr(0, 10), std::string(9, 'N') + '\0');
    EXPECT_EQ(buffer.substr(10), std::string(22, '#'));
}

TEST_F(ValidateFileTest, TestGroupFileAnswers)
{
    TEST_GROUP group;
    const std::string path = file("group.tgp").string();
    ASSERT_EQ(group.Save(path), 0);
    // A sound test group file answers with 102 rather than zero, so callers can't take nonzero for
    // failure.
    EXPECT_EQ(validate(0, TestGroupType, path.c_str(), nullptr, 0), 102);

    const std::string record(group.record().data(), group.record().size());
    std::string wrongTag = record;
    // Changing one bit of the first byte keeps the length right, so only the tag check can refuse
    // the record.
    wrongTag[0] ^= 0x20;
    EXPECT_EQ(check(TestGroupType, wrongTag), -3);
    EXPECT_EQ(check(TestGroupType, record.substr(0, 3000)), -8);
    EXPECT_EQ(validate(0, TestGroupType, file("none.tgp").string().c_str(), nullptr, 0), -4);
}

TEST_F(ValidateFileTest, OtherTypesAnswerByCode)
{
    struct Case
    {
        std::int32_t code;
        std::int32_t type;
        std::int32_t expected;
    };
    // Type 0 gives -1 whatever the code. For type 3 the codes 38 and 255 are accepted, while 37
    // and 0 are not.
    const std::vector<Case> cases {
            {0, 0, -1},  {99, 0, -1}, {0, 3, -2},    {99, 3, 0},  {38, 3, 0},
            {255, 3, 0}, {37, 3, -2}, {256, 11, -2}, {38, -1, 0}, {1, -7, -2},
    };
    const std::string path = writeFile("any.bin", qkdFile()).string();
    for (const Case &c : cases)
        EXPECT_EQ(validate(c.code, c.type, path.c_str(), nullptr, 0), c.expected)
                << "code " << c.code << ", type " << c.type;
}

} // namespace
