/*
 * Runs the file helpers on real files in the fixture's work folder and compares the resulting
 * bytes, records and names. suitePath turns a path into the backslash form, and some calls also
 * change the letter case, so the helpers have to find entries whichever way they are written.
 * Reading, searching, deleting and copying work on text lines, while the numbered and backup names
 * depend on which entries already exist.
 */
#include "support/file_helpers.h"

#include "platform/files.h"
#include "tests/common/session_fixture.h"

#include "tests/common/zone_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string readAll(const std::filesystem::path &path)
{
    // Binary mode keeps CR and LF as they are on disk. A file that does not open gives an empty
    // text, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The path as the suite stores it, with '\' between folders.
std::string suitePath(const std::filesystem::path &path)
{
    std::string text = path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

using qktest::ZoneGuard;

using FileHelpers = qktest::SessionTest;

TEST_F(FileHelpers, FileExistsOnlyForFilesThatOpen)
{
    writeFile("data.txt", "x");
    std::filesystem::create_directory(file("folder"));
    EXPECT_TRUE(FileExists(file("data.txt").string()));
    EXPECT_TRUE(FileExists(suitePath(file("DATA.TXT"))));
    EXPECT_FALSE(FileExists(file("absent.txt").string()));
    // The folder does exist, but it cannot be opened as a file.
    EXPECT_FALSE(FileExists(file("folder").string()));
}

TEST_F(FileHelpers, FileInfoGivesSizeLocalWriteTimeAndAttributes)
{
    ZoneGuard zone("EST5");
    const std::filesystem::path path = writeFile("data.txt", "12345");
    // 2021-06-15 02:30:00 UTC is still the 14th (a Monday) five hours west.
    const auto moment = std::chrono::sys_seconds(std::chrono::seconds(1623724200));
    // The file clock may count from another epoch than the system clock, so the moment has to be
    // converted.
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(moment));

    FileInfoRecord record;
    ASSERT_TRUE(GetFileInfo(suitePath(file("Data.TXT")), record));
    EXPECT_EQ(record.size, 5u);
    EXPECT_EQ(record.lastWriteForm0, "06/14/21  21:30:00");
    EXPECT_EQ(record.lastWriteForm1, "Mon Jun 14  21:30:00 2021");
    EXPECT_EQ(record.attributes, FILE_ATTRIBUTE_ARCHIVE);

    ASSERT_TRUE(platform::setReadOnly(path, true));
    ASSERT_TRUE(GetFileInfo(path.string(), record));
    // The read-only flag is added to the archive flag and does not replace it.
    EXPECT_EQ(record.attributes, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    platform::setReadOnly(path, false);

    std::filesystem::create_directory(file("folder"));
    ASSERT_TRUE(GetFileInfo(file("folder").string(), record));
    EXPECT_EQ(record.size, 0u);
    EXPECT_EQ(record.attributes, FILE_ATTRIBUTE_DIRECTORY);

    // 99 is a marker: a failed call must leave the caller's record as it was.
    record.size = 99;
    EXPECT_FALSE(GetFileInfo(file("absent").string(), record));
    EXPECT_EQ(record.size, 99u);
}

TEST_F(FileHelpers, FileInfoKeepsTheLowWordOfLargeSizes)
{
    const std::filesystem::path path = writeFile("big.bin", "");
    std::error_code ec;
    // The size is 2^32 + 7, whose low 32 bits are 7. The file is extended without writing data, so
    // it need not take up 4 GiB on disk.
    std::filesystem::resize_file(path, (std::uint64_t(1) << 32) + 7, ec); // sparse
    if (ec)
        GTEST_SKIP() << "the file system holds no file over 4 GiB: " << ec.message();
    FileInfoRecord record;
    ASSERT_TRUE(GetFileInfo(path.string(), record));
    EXPECT_EQ(record.size, 7u);
}

TEST(TextModeLineReader, DropsCrBeforeLfAndSplitsLongLines)
{
    // Lines keep their "\n", and it counts towards the limit: with a limit of 3, "abc\r\n" comes
    // out as "abc" and then "\n". A CR is dropped only directly before an LF, so "a\rb" and a
    // final "x\r" keep theirs. usesCrLf follows the first line end, which is why "a\rb\n\r\n"
    // gives false. A limit of 0 works like 1, since otherwise the reader could not move forward.
    const struct
    {
        std::string bytes;
        std::size_t maxLength;
        std::vector<std::string> lines;
        bool crLf;
    } cases[] = {
            {"one\r\ntwo\r\n", 80, {"one\n", "two\n"}, true},
            {"one\ntwo", 80, {"one\n", "two"}, false},
            {"a\rb\n\r\n", 80, {"a\rb\n", "\n"}, false},
            {"abcdefg\n", 3, {"abc", "def", "g\n"}, false},
            {"abc\r\nd", 3, {"abc", "\n", "d"}, true},
            {"x\r", 80, {"x\r"}, false},
            {"ab", 0, {"a", "b"}, false},
            {"", 80, {}, false},
    };
    for (const auto &c : cases) {
        TextModeLineReader reader(c.bytes, c.maxLength);
        std::vector<std::string> lines;
        std::string line;
        // next returns false once the text is used up, so an empty text gives no lines at all.
        while (reader.next(line))
            lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.bytes;
        EXPECT_EQ(reader.usesCrLf(), c.crLf) << c.bytes;
    }
}

TEST_F(FileHelpers, FindLineGivesTheFirstLineHoldingTheText)
{
    writeFile("list.txt", "alpha one\r\nbeta two\r\ngamma two\r\n");
    std::string text = "two";
    EXPECT_TRUE(FindLineInFile(suitePath(file("list.txt")), text, 255));
    // The text goes in as the search term and comes back as the whole matching line, with the CR
    // dropped and the LF kept. "gamma two" matches too but comes later.
    EXPECT_EQ(text, "beta two\n");

    text = "delta";
    EXPECT_FALSE(FindLineInFile(file("list.txt").string(), text, 255));
    // Without a match the search term stays in place, and the same holds below for a file that is
    // absent.
    EXPECT_EQ(text, "delta");
    text = "two";
    EXPECT_FALSE(FindLineInFile(file("absent.txt").string(), text, 255));
    EXPECT_EQ(text, "two");
}

TEST_F(FileHelpers, DeleteLineKeepsTheSourceLineEndsAndABackup)
{
    // A line must match as a whole, with its line end: "drop\n" removes both full lines, but the
    // final "drop" has no line end and stays.
    const struct
    {
        const char *stem;
        std::string before;
        std::string after;
    } cases[] = {
            {"crlf", "keep\r\ndrop\r\nkeep 2\r\ndrop\r\ndrop", "keep\r\nkeep 2\r\ndrop"},
            {"lf", "keep\ndrop\nkeep 2\ndrop\n", "keep\nkeep 2\n"},
    };
    for (const auto &c : cases) {
        const std::string stem = c.stem;
        writeFile(stem + ".txt", c.before);
        // With .000 taken, the new backup must go to .001 and leave the older one alone.
        writeFile(stem + ".000", "older backup");
        EXPECT_EQ(DeleteLineFromFile(suitePath(file(stem + ".txt")), "drop\n", 255), 0);
        EXPECT_EQ(readAll(file(stem + ".txt")), c.after) << stem;
        EXPECT_EQ(readAll(file(stem + ".001")), c.before) << stem;
        EXPECT_EQ(readAll(file(stem + ".000")), "older backup") << stem;
    }
}

TEST_F(FileHelpers, DeleteLineLeavesTheFileAloneWithoutABackup)
{
    // Every backup name taken: nothing may change.
    writeFile("data.txt", "drop\nkeep\n");
    // This takes all the names from data.000 to data.999, so no backup can be made.
    for (int i = 0; i < 1000; ++i) {
        char ext[8];
        std::snprintf(ext, sizeof ext, "%03d", i);
        writeFile(std::string("data.") + ext, "");
    }
    // The return value is 0 here just as after a deletion, so the file's contents have to show
    // that nothing changed.
    EXPECT_EQ(DeleteLineFromFile(file("data.txt").string(), "drop\n", 255), 0);
    EXPECT_EQ(readAll(file("data.txt")), "drop\nkeep\n");

    EXPECT_EQ(DeleteLineFromFile(file("absent.txt").string(), "drop\n", 255), 0);
    // A missing source must leave neither a backup nor a new, empty file behind.
    EXPECT_FALSE(platform::entryExists(file("absent.000")));
    EXPECT_FALSE(platform::entryExists(file("absent.txt")));
}

TEST_F(FileHelpers, CopyTextFileReproducesUniformLineEnds)
{
    for (const std::string &bytes :
         {std::string("a\r\nlong line here\r\nend"), std::string("a\nlong line here\n\n")}) {
        writeFile("src.txt", bytes);
        // The old contents are longer than either new text, so a destination that was not emptied
        // first would show leftover bytes at its end.
        writeFile("dst.txt", "old contents that are longer than the new");
        // The limit of 4 makes the reader split "long line here" into pieces, which must be joined
        // again without extra line ends.
        EXPECT_TRUE(CopyTextFile(file("src.txt").string(), suitePath(file("dst.txt")), 4));
        EXPECT_EQ(readAll(file("dst.txt")), bytes);
    }
    // Mixed line ends follow the first one.
    writeFile("src.txt", "a\r\nb\nc\r\n");
    EXPECT_TRUE(CopyTextFile(file("src.txt").string(), file("new.txt").string(), 80));
    EXPECT_EQ(readAll(file("new.txt")), "a\r\nb\r\nc\r\n");

    EXPECT_FALSE(CopyTextFile(file("absent.txt").string(), file("out.txt").string(), 80));
    // The source has to be opened before the destination is created; otherwise a failed copy would
    // leave an empty file.
    EXPECT_FALSE(platform::entryExists(file("out.txt")));
    EXPECT_FALSE(CopyTextFile(file("src.txt").string(), file("no/such/out.txt").string(), 80));
}

TEST_F(FileHelpers, NextNumberedNameSkipsEveryTakenEntry)
{
    writeFile("run3.QKD", "");
    std::filesystem::create_directory(file("run4.QKD"));
    writeFile("RUN5.qkd", "");
    // A file holds 3, a folder holds 4, and a name in other letter case holds 5, so the search
    // ends at 6. The number goes in as the first one to try and comes back as the one used.
    int number = 3;
    const std::optional<std::string> name
            = NextNumberedFileName(suitePath(file("run.QKD")), number);
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, suitePath(file("run6.QKD")));
    EXPECT_EQ(number, 6);

    number = 7;
    EXPECT_EQ(NextNumberedFileName(suitePath(file("run.QKD")), number),
              suitePath(file("run7.QKD")));
    EXPECT_EQ(number, 7);
}

TEST_F(FileHelpers, NextNumberedNameStopsAtTheLongestPath)
{
    const std::string folder = suitePath(workDir()) + "\\";
    // With a one-digit number the name has 259 characters, with two digits 260.
    const std::string stem(kMaxPath - 2 - folder.size(), 'n');
    int number = 1;
    EXPECT_EQ(NextNumberedFileName(folder + stem, number), folder + stem + "1");

    writeFile(stem + "9", "x");
    number = 9;
    EXPECT_FALSE(NextNumberedFileName(folder + stem, number));
    // The number has already moved on to 10 when the longer name is refused, so it changes even
    // though no name is returned.
    EXPECT_EQ(number, 10);

    number = 1;
    // With one more character even the first name is too long, so the number stays where it was.
    EXPECT_FALSE(NextNumberedFileName(folder + stem + "x", number));
    EXPECT_EQ(number, 1);
}

TEST_F(FileHelpers, NextBackupNameTakesTheFirstFreeThreeDigitExtension)
{
    writeFile("data.txt", "");
    std::string result;
    EXPECT_TRUE(NextBackupFileName(suitePath(file("data.txt")), result));
    EXPECT_EQ(result, suitePath(file("data.000")));

    writeFile("DATA.000", "");
    // A folder blocks a name just as a file does, so the next free extension is 002.
    std::filesystem::create_directory(file("data.001"));
    EXPECT_TRUE(NextBackupFileName(suitePath(file("data.txt")), result));
    EXPECT_EQ(result, suitePath(file("data.002")));

    for (int i = 0; i < 1000; ++i) {
        char ext[8];
        std::snprintf(ext, sizeof ext, "%03d", i);
        writeFile(std::string("data.") + ext, "");
    }
    EXPECT_FALSE(NextBackupFileName(file("data.txt").string(), result));
    // After a failure the result still holds the last name tried, so callers must check the return
    // value before using it.
    EXPECT_EQ(result, file("data.999").string());
}

TEST(IncrementBackupExtension, CarriesFromTheThirdCharacter)
{
    // The third character goes up by one, and a 9 becomes 0 and carries to the left, so 999 wraps
    // to 000. A character that is not a digit counts as 0 when the step reaches it: in "9a9" the
    // last 9 becomes 0 and the carry turns "a" into 1, giving "910". Short texts are filled with
    // zeros on the right, so "5" becomes "500" and then "501". A fourth character is left alone,
    // as "0099" shows.
    const std::pair<const char *, const char *> cases[] = {
            {"000", "001"}, {"009", "010"}, {"099", "100"},   {"998", "999"},
            {"999", "000"}, {"12x", "121"}, {"9a9", "910"},   {"x99", "100"},
            {"", "001"},    {"5", "501"},   {"0099", "0109"},
    };
    for (const auto &[extension, expected] : cases)
        EXPECT_EQ(IncrementBackupExtension(extension), expected) << extension;
}

} // namespace
