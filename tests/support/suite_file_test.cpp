/*
 * Builds small suite files in memory, stamps them with their size and checksum, and checks how
 * they are read, validated and matched by name or id. The header takes 94 bytes, with big-endian
 * words in the file and three fixed text fields from byte 28 to 62. The checksum word is chosen so
 * that all bytes of the file sum to 0 modulo 256, which is why the size has to be stamped before
 * it. Many tests damage one property of a good image, and several run the file and memory versions
 * side by side so that the two must agree.
 */
#include "support/suite_file.h"

#include "support/byte_order.h"
#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr std::uint32_t kLogType = 1245;

// A unique_ptr does not call its deleter for null, so a failed open needs no special case. Closing
// also flushes, so the tests close a stamped file before they read it back by path.
struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

FileHandle openFile(const std::filesystem::path &path, const char *mode)
{
    return FileHandle(std::fopen(path.c_str(), mode));
}

std::string readAll(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A header with two text sections behind it: "first" and then the file's name.
std::string unstampedImage(std::uint32_t type, std::string_view name, std::uint32_t id = 0)
{
    SuiteFileHeader header;
    InitSuiteFileHeader(header, type, 100);
    header.id = id;
    SetSuiteHeaderText(header.text1, "20240101120000");
    SetSuiteHeaderText(header.text2, "abc");
    // The first section starts right behind the 94-byte header. "first" and its terminator take 6
    // bytes, so the name starts at 100, and the next offset marks where the name section ends: 106
    // for "Run 7" with its terminator.
    header.sectionOffsets[0] = 94;
    header.sectionOffsets[1] = 94 + 6;
    header.sectionOffsets[2] = header.sectionOffsets[1] + std::uint32_t(name.size()) + 1;
    std::string image = SerialiseSuiteFileHeader(header);
    image += std::string("first") + '\0';
    image += std::string(name) + '\0';
    // Three of these bytes lie above 0x7F, so the sums are also tried on values that are negative
    // where char is signed. With the name "Run 7" the whole image is 106 + 36 = 142 bytes long.
    image += "payload bytes \xE9\xFF\x80 after the sections";
    return image;
}

std::string stampedImage(std::uint32_t type, std::string_view name, std::uint32_t id = 0)
{
    std::string image = unstampedImage(type, name, id);
    // A non-fatal check, because ASSERT_TRUE can only be used in functions that return void.
    EXPECT_TRUE(StampSuiteFileImage(image));
    return image;
}

using SuiteFile = qktest::SessionTest;

TEST(SuiteFileHeader, SerialisesBigEndianWordsAtTheirOffsets)
{
    SuiteFileHeader header;
    InitSuiteFileHeader(header, 1238, 0x01020304);
    header.id = 0xA1B2C3D4;
    // The last of eight offset words. They start at byte 62, right after the texts, so this one
    // lies at 62 + 7 * 4 = 90 and ends the header at 94.
    header.sectionOffsets[7] = 0x11223344;
    SetSuiteHeaderText(header.text1, "0123456789ABCDEFGH"); // cut to 15, stays terminated
    SetSuiteHeaderText(header.text3, "xyz");

    const std::string bytes = SerialiseSuiteFileHeader(header);
    ASSERT_EQ(bytes.size(), kSuiteFileHeaderSize);
    EXPECT_EQ(bytes.substr(0, 4), "QKID");
    EXPECT_EQ(qkbytes::readBE32(bytes, 4), 100u);
    EXPECT_EQ(qkbytes::readBE32(bytes, 8), 1238u);
    EXPECT_EQ(bytes.substr(12, 4), "\x01\x02\x03\x04");
    EXPECT_EQ(qkbytes::readBE32(bytes, 24), 0xA1B2C3D4u);
    EXPECT_EQ(bytes.substr(28, 16), std::string("0123456789ABCDE") + '\0');
    // The second text was never set, so its nine bytes must be written as zeros.
    EXPECT_EQ(bytes.substr(44, 9), std::string(9, '\0'));
    EXPECT_EQ(bytes.substr(53, 9), std::string("xyz") + std::string(6, '\0'));
    EXPECT_EQ(qkbytes::readBE32(bytes, 90), 0x11223344u);

    const std::optional<SuiteFileHeader> parsed = ParseSuiteFileHeader(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(SerialiseSuiteFileHeader(*parsed), bytes);
    EXPECT_EQ(parsed->magic, kSuiteFileMagic);
    EXPECT_EQ(parsed->writerWord, 0x01020304u);
    EXPECT_EQ(SuiteHeaderText(parsed->text1), "0123456789ABCDE");
    // One byte less than a header gives no result instead of a partly filled one.
    EXPECT_FALSE(ParseSuiteFileHeader(bytes.substr(0, 93)));
}

TEST(SuiteFileHeader, TextsThatFillTheirFieldStayInside)
{
    // A file may hold texts without terminators; they must not run into the next field, and
    // bytes after a terminator are not carried over.
    std::string bytes(kSuiteFileHeaderSize, '\0');
    std::memcpy(bytes.data() + 28, "ABCDEFGHIJKLMNOP", 16);
    std::memcpy(bytes.data() + 44, "123456789", 9);
    std::memcpy(bytes.data() + 53, "ab\0junk!!", 9);
    // These four bytes are the first section offset, directly behind the third text. A text read
    // or written past its field would pick them up or damage them.
    std::memcpy(bytes.data() + 62, "\xFF\xFF\xFF\xFF", 4);

    // The magic is zero in these bytes, yet a header must come back: parsing accepts what
    // validation would refuse.
    const SuiteFileHeader header = *ParseSuiteFileHeader(bytes);
    EXPECT_EQ(SuiteHeaderText(header.text1), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(SuiteHeaderText(header.text2), "123456789");
    EXPECT_EQ(SuiteHeaderText(header.text3), "ab");
    std::string expected = bytes;
    std::memcpy(expected.data() + 53, "ab\0\0\0\0\0\0\0", 9);
    EXPECT_EQ(SerialiseSuiteFileHeader(header), expected);

    std::array<char, kSuiteFileHeaderSize> swapped;
    SwapSuiteFileHeader(swapped, std::span<const char, kSuiteFileHeaderSize>(bytes.data(), 94));
    // Only the 34 text bytes, from 28 to 62, are compared, since the words around them are
    // reversed by the swap. The junk behind "ab" must be cleared here just as it is when a header
    // is serialised.
    EXPECT_EQ(std::string_view(swapped.data() + 28, 34),
              std::string_view(expected).substr(28, 34));
}

TEST(SuiteFileHeader, SwapReversesWordsBothWaysAndInPlace)
{
    const std::string file = unstampedImage(kLogType, "Run 7").substr(0, kSuiteFileHeaderSize);
    std::array<char, kSuiteFileHeaderSize> pc;
    SwapSuiteFileHeader(pc, std::span<const char, kSuiteFileHeaderSize>(file.data(), 94));
    const std::string_view pcView(pc.data(), pc.size());
    EXPECT_EQ(qkbytes::readLE32(pcView, 0), kSuiteFileMagic);
    EXPECT_EQ(qkbytes::readLE32(pcView, 8), kLogType);
    // Byte 66 holds the second section offset, 94 + 6 = 100, the start of the name.
    EXPECT_EQ(qkbytes::readLE32(pcView, 66), 100u);
    EXPECT_EQ(pcView.substr(28, 34), std::string_view(file).substr(28, 34));

    // Source and target are the same buffer, so each word has to be read completely before it is
    // written. A second swap must give back the bytes of the file.
    SwapSuiteFileHeader(pc, pc);
    EXPECT_EQ(std::string(pc.data(), pc.size()), file);
}

TEST_F(SuiteFile, StampedFileValidatesWithItsOwnTypeOrAny)
{
    const std::filesystem::path path = writeFile("log.dat", unstampedImage(kLogType, "Run 7"));
    {
        FileHandle file = openFile(path, "r+b");
        ASSERT_TRUE(file);
        ASSERT_EQ(std::fseek(file.get(), 30, SEEK_SET), 0);
        // The size comes first because its bytes count towards the sum; stamping it after the
        // checksum would make the checksum wrong.
        EXPECT_EQ(StampSuiteFileSize(file.get()), 0);
        EXPECT_EQ(StampSuiteFileChecksum(file.get()), 0);
        EXPECT_EQ(std::ftell(file.get()), 30); // both stamps leave the position alone
    }
    const std::string bytes = readAll(path);
    EXPECT_EQ(qkbytes::readBE32(bytes, 16), bytes.size());
    // The checksum has a whole word but never needs more than one byte. If the other bytes sum to
    // 44 modulo 256, the word is 212, and together they wrap to 0.
    EXPECT_LE(qkbytes::readBE32(bytes, 20), 255u);
    EXPECT_EQ(SuiteByteSum(bytes), 0);
    EXPECT_EQ(bytes, stampedImage(kLogType, "Run 7")); // the memory stamp agrees

    SuiteFileHeader header;
    EXPECT_EQ(ValidateSuiteFile(path.string(), kLogType, &header), SuiteFileValid);
    EXPECT_EQ(header.typeCode, kLogType);
    EXPECT_EQ(header.writerWord, 100u);
    EXPECT_EQ(header.fileSize, bytes.size());
    EXPECT_EQ(SuiteHeaderText(header.text1), "20240101120000");
    // Type 0 accepts a file of any type, while any other type has to match the header.
    EXPECT_EQ(ValidateSuiteFile(path.string(), 0), SuiteFileValid);
    EXPECT_EQ(ValidateSuiteFile(path.string(), 1230), SuiteFileWrongType);
    EXPECT_EQ(ValidateSuiteFileBytes(bytes, kLogType), SuiteFileValid);
    EXPECT_EQ(ValidateSuiteFileBytes(bytes, 1246), SuiteFileWrongType);
}

TEST_F(SuiteFile, AnySingleChangedByteAfterTheTypeFailsTheChecksum)
{
    const std::string good = stampedImage(kLogType, "Run 7");
    const std::filesystem::path path = file("log.dat");
    // Starts at 12 because the magic, version and type before it have results of their own. Adding
    // 1 always shifts the sum by 1 modulo 256, even when 255 wraps to 0, so no position can
    // escape. A changed size word is therefore reported as a bad checksum too.
    for (std::size_t offset = 12; offset < good.size(); ++offset) {
        std::string bad = good;
        bad[offset] = static_cast<char>(bad[offset] + 1);
        writeFile("log.dat", bad);
        SuiteFileHeader header;
        header.id = 77;
        EXPECT_EQ(ValidateSuiteFile(path.string(), kLogType, &header), SuiteFileBadChecksum)
                << offset;
        EXPECT_EQ(header.id, 77u) << "the header is handed back only for a valid file";
    }
}

TEST_F(SuiteFile, ShortAndForeignFilesAreNotSuiteFiles)
{
    const std::string good = stampedImage(kLogType, "Run 7");
    std::string wrongMagic = good;
    wrongMagic[1] = 'X';
    std::string version99 = good;
    // This change and the one to the magic also upset the byte sum, yet the expected result is not
    // a bad checksum: whether it is a suite file at all is decided first.
    qkbytes::writeBE32(version99.data(), 4, 99);
    // 93 bytes with the right magic, version and type whose bytes still sum to 0.
    std::string short93 = good.substr(0, 93);
    // Taking the remaining sum off the last byte brings the total to 0: with a sum of 5 the byte
    // drops by 5, wrapping if needed. Only the length is then left as a reason to refuse the
    // bytes.
    short93[92] = static_cast<char>(short93[92] - SuiteByteSum(short93));
    ASSERT_EQ(SuiteByteSum(short93), 0);

    const struct
    {
        const char *label;
        std::string bytes;
    } cases[] = {
            {"empty", ""},
            {"12 bytes", good.substr(0, 12)},
            {"93 bytes", short93},
            {"wrong magic", wrongMagic},
            {"version 99", version99},
    };
    for (const auto &c : cases) {
        const std::filesystem::path path = writeFile("x.dat", c.bytes);
        EXPECT_EQ(ValidateSuiteFile(path.string(), kLogType), SuiteFileNotSuiteFile) << c.label;
        EXPECT_EQ(ValidateSuiteFileBytes(c.bytes, kLogType), SuiteFileNotSuiteFile) << c.label;
    }

    // Exactly a header, stamped, is a valid suite file.
    std::string only = good.substr(0, kSuiteFileHeaderSize);
    // Stamping again replaces the size and checksum of the longer file. The section offsets still
    // say 94, 100 and 106, at or past the end of these 94 bytes, so validation does not depend on
    // them.
    ASSERT_TRUE(StampSuiteFileImage(only));
    EXPECT_EQ(ValidateSuiteFile(writeFile("h.dat", only).string(), kLogType), SuiteFileValid);
}

TEST_F(SuiteFile, MissingFilesAndFoldersCannotBeOpened)
{
    EXPECT_EQ(ValidateSuiteFile(file("absent.dat").string(), 0), SuiteFileCannotOpen);
    // On Linux fopen can succeed on a folder when reading, so a failed open alone would not give
    // this result.
    std::filesystem::create_directory(file("folder.dat"));
    EXPECT_EQ(ValidateSuiteFile(file("folder.dat").string(), 0), SuiteFileCannotOpen);
    // The second look-up ignores case, and '\' separates folders.
    writeFile("Log.DAT", stampedImage(kLogType, "n"));
    // Differs from the stored name in case, and after the replacement has no '/' left, so both
    // conversions are needed to find the file.
    std::string suitePath = file("LOG.dat").string();
    std::replace(suitePath.begin(), suitePath.end(), '/', '\\');
    EXPECT_EQ(ValidateSuiteFile(suitePath, kLogType), SuiteFileValid);
}

TEST_F(SuiteFile, ByteSumReadsLargeFilesInPiecesAndKeepsThePosition)
{
    std::string big = unstampedImage(1230, "big");
    // The length, 3 * 65536 + 123, is no multiple of a usual buffer size, so the last piece read
    // is a short one. The pattern runs through all 256 byte values.
    for (int i = 0; big.size() < 3 * 65536 + 123; ++i)
        big += static_cast<char>(i * 7 + 3);
    const std::filesystem::path path = writeFile("big.dat", big);
    FileHandle file = openFile(path, "r+b");
    ASSERT_TRUE(file);
    // Starting away from the beginning shows that the sum covers the whole file and not just what
    // follows the current position.
    ASSERT_EQ(std::fseek(file.get(), 1000, SEEK_SET), 0);
    EXPECT_EQ(SuiteFileByteSum(file.get()), SuiteByteSum(big));
    EXPECT_EQ(std::ftell(file.get()), 1000);
    EXPECT_EQ(StampSuiteFileSize(file.get()), 0);
    EXPECT_EQ(StampSuiteFileChecksum(file.get()), 0);
    file.reset();
    EXPECT_EQ(ValidateSuiteFile(path.string(), 1230), SuiteFileValid);
}

TEST_F(SuiteFile, ChecksumOfAFileThatAlreadySumsToZeroIsZero)
{
    std::string image = unstampedImage(1231, "zero");
    // Make the bytes sum to 0 with the checksum word at 0, using a payload byte.
    image.back() = static_cast<char>(image.back() - SuiteByteSum(image));
    ASSERT_EQ(SuiteByteSum(image), 0);
    const std::filesystem::path path = writeFile("z.dat", image);
    FileHandle file = openFile(path, "r+b");
    ASSERT_EQ(StampSuiteFileChecksum(file.get()), 0);
    file.reset();
    EXPECT_EQ(qkbytes::readBE32(readAll(path), 20), 0u);
}

TEST_F(SuiteFile, StampsAndSumsReportReadAndWriteFailures)
{
    // A stream open for writing only cannot be read back to sum it.
    const std::filesystem::path path = writeFile("w.dat", unstampedImage(1231, "w"));
    {
        // Append mode opens for writing without emptying the file, which "wb" would do; the next
        // block still needs its contents.
        FileHandle file = openFile(path, "ab");
        ASSERT_TRUE(file);
        EXPECT_FALSE(SuiteFileByteSum(file.get()));
        EXPECT_EQ(StampSuiteFileChecksum(file.get()), -1);
    }
    {
        FileHandle file = openFile(path, "rb");
        // Here it is the other way round: the stream can be read, but the size cannot be written
        // to it.
        EXPECT_EQ(StampSuiteFileSize(file.get()), -1);
    }
    // A file shorter than its header is not stamped (and not extended).
    const std::filesystem::path shortPath = writeFile("s.dat", "QKID");
    {
        FileHandle file = openFile(shortPath, "r+b");
        EXPECT_EQ(StampSuiteFileSize(file.get()), -1);
        EXPECT_EQ(StampSuiteFileChecksum(file.get()), -1);
    }
    EXPECT_EQ(readAll(shortPath), "QKID");
    std::string tooShort(93, 'x');
    EXPECT_FALSE(StampSuiteFileImage(tooShort));
    EXPECT_EQ(tooShort, std::string(93, 'x'));
}

TEST_F(SuiteFile, NameMatchesTrimmedAndIgnoringCaseOrById)
{
    const std::filesystem::path path = writeFile("n.dat", stampedImage(kLogType, "Run 7", 42));
    // Name or id is enough: "RUN 7" matches although 5 is not the id, and "Run 8" matches through
    // 42. Blanks are trimmed at the end of the caller's name but not at its start, and a mere
    // beginning such as "Run" does not count.
    const struct
    {
        const char *name;
        std::uint32_t id;
        bool matches;
    } cases[] = {
            {"run 7  \t", 0, true}, {"RUN 7", 5, true}, {"Run 8", 42, true},
            {"Run 8", 41, false},   {"Run", 0, false},  {" Run 7", 0, false},
    };
    for (const auto &c : cases) {
        // Both arguments go in as what is wanted and come out as what the file holds, even without
        // a match, so each case needs fresh copies.
        std::string name = c.name;
        std::uint32_t id = c.id;
        EXPECT_EQ(MatchSuiteFileName(path.string(), name, id), c.matches) << c.name;
        EXPECT_EQ(name, "Run 7");
        EXPECT_EQ(id, 42u);
    }

    // An id of 0 in the file never matches, not even the caller's 0.
    const std::filesystem::path noId = writeFile("z.dat", stampedImage(kLogType, "A", 0));
    std::string name = "B";
    std::uint32_t id = 0;
    EXPECT_FALSE(MatchSuiteFileName(noId.string(), name, id));
    EXPECT_EQ(name, "A");
}

TEST_F(SuiteFile, BadNameSectionsNeverMatchByName)
{
    const std::string good = stampedImage(kLogType, "Run 7", 42);
    // Bytes 66 and 70 hold the start and end of the name section, 100 and 106 in the good image.
    // The image is not stamped again, so matching must work without a valid checksum.
    auto withSection = [&](std::uint32_t begin, std::uint32_t end, std::size_t size = 0) {
        std::string bytes = good;
        qkbytes::writeBE32(bytes.data(), 66, begin);
        qkbytes::writeBE32(bytes.data(), 70, end);
        // The file grows so that the overlong section lies within it. The limit, and not the end
        // of the file, is then what rules the name out.
        if (size > bytes.size())
            bytes.resize(size, 'x');
        return bytes;
    };
    const std::uint32_t size = std::uint32_t(good.size());
    // Each caller's name is what a reader without the checks would find in the section.
    const struct
    {
        const char *label;
        std::string bytes;
        const char *name;
    } cases[] = {
            {"reversed", withSection(106, 100), ""},
            {"inside the header", withSection(28, 44), "20240101120000"},
            {"past the end", withSection(100, size + 1), "Run 7"},
            {"huge", withSection(100, 0xFFFFFFF0), "Run 7"},
            {"longer than the limit",
             withSection(100, 100 + kMaxSuiteFileNameSection + 1, 2 * kMaxSuiteFileNameSection),
             "Run 7"},
    };
    for (const auto &c : cases) {
        const std::filesystem::path path = writeFile("b.dat", c.bytes);
        std::string name = c.name;
        // Cannot match the 42 in the file, so the first call depends on the name alone. It leaves
        // 42 here, which is what makes the second call succeed.
        std::uint32_t id = 0;
        EXPECT_FALSE(MatchSuiteFileName(path.string(), name, id)) << c.label;
        EXPECT_EQ(name, "") << c.label;
        EXPECT_EQ(id, 42u) << c.label;
        // The id still matches.
        name = c.name;
        EXPECT_TRUE(MatchSuiteFileName(path.string(), name, id)) << c.label;
    }
}

TEST_F(SuiteFile, NameMatchOnUnreadableFilesChangesNothing)
{
    const std::string good = stampedImage(kLogType, "Run 7", 7);
    const std::filesystem::path shortPath = writeFile("s.dat", good.substr(0, 93));
    for (const std::filesystem::path &path : {shortPath, file("absent.dat")}) {
        std::string name = "Run 7";
        // Differs from the 7 in the file, while the name is equal to the one stored there. A
        // function that used part of a cut header would match or overwrite one of them; unlike a
        // bad name section, an unreadable header leaves both alone.
        std::uint32_t id = 42;
        EXPECT_FALSE(MatchSuiteFileName(path.string(), name, id)) << path;
        EXPECT_EQ(name, "Run 7");
        EXPECT_EQ(id, 42u);
    }
}

TEST(SuiteFileTypeIndex, MapsTheKnownCodes)
{
    // The indexes do not follow the order of the codes, so they cannot be worked out by
    // subtraction. Some codes inside the range, such as 1231 and 1240, give 0 just like unknown
    // ones, and 1229 and 1247 test the values right outside it.
    const std::pair<std::uint32_t, int> cases[] = {
            {1230, 10}, {1231, 0},  {1232, 7},  {1233, 8}, {1234, 9}, {1235, 6}, {1236, 11},
            {1237, 2},  {1238, 4},  {1239, 5},  {1240, 0}, {1241, 0}, {1242, 1}, {1243, 13},
            {1244, 0},  {1245, 14}, {1246, 15}, {1229, 0}, {1247, 0}, {9999, 0}, {0, 0},
    };
    for (const auto &[code, index] : cases)
        EXPECT_EQ(SuiteFileTypeIndex(code), index) << code;
}

} // namespace
