// The test loaded in a process: loading a QKD file, its lines and comment lines as the current
// frame, damaged files, and writing the test back as a raw recorded-data file.

#include "support/byte_order.h"
#include "tests/qklib/library_fixture.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/test_data.h"

#include "platform/files.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t ConfigTableAt = 520;
constexpr std::size_t ConfigNameAt = 580;
constexpr std::size_t ConfigSize = 600;

// A configuration record as a .cfa file holds it: big-endian words, the name and controller
// table where its head says, no channels. The controller table's mode bytes carry high bits
// that a QKD file can hold but the controller never uses.
std::string configRecord(std::size_t size = ConfigSize)
{
    std::string record(size, '\0');
    qkbytes::writeBE16(record.data(), 0, 0x5678);
    qkbytes::writeBE16(record.data(), 4, static_cast<std::uint16_t>(size - 4));
    qkbytes::writeBE16(record.data(), 8, ConfigNameAt);
    qkbytes::writeBE16(record.data(), 10, ConfigTableAt);
    record.replace(ConfigNameAt, 7, "ENGINE1");
    for (int channel = 1; channel <= 139; ++channel)
        record[96 + 3 * (channel - 1)] = static_cast<char>(0x80);
    record[ConfigTableAt + 2] = 1; // control system type
    record[ConfigTableAt + 3] = 2; // controllers
    record[ConfigTableAt + 30] = static_cast<char>(0xF3);
    record[ConfigTableAt + 31] = static_cast<char>(0x80);
    record[ConfigTableAt + 39] = static_cast<char>(0x7A);
    std::uint16_t sum = 0;
    for (std::size_t i = 4; i < size; ++i)
        sum = static_cast<std::uint16_t>(sum + static_cast<std::uint8_t>(record[i]));
    qkbytes::writeBE16(record.data(), 2, sum);
    return record;
}

// Recorded data in the controller's order, made by hand: a header of the version's size with
// big-endian words, and lines whose fields are easy to tell apart after conversion.
struct Recording
{
    std::uint16_t versionWord = 50;
    std::size_t headerSize = 3370;
    std::uint16_t lineSize = 394;
    std::vector<std::string> lines;
    // The count written into the header; unset: the number of lines.
    std::optional<std::uint16_t> countInHeader;

    std::string header() const
    {
        std::string bytes(headerSize, '\0');
        for (int i = 0; i < 5; ++i)
            qkbytes::writeBE16(bytes.data(), 18 + 2 * i, 0x0102 + 0x0101 * i);
        qkbytes::writeBE16(bytes.data(), 755, countInHeader.value_or(lines.size()));
        qkbytes::writeBE16(bytes.data(), 757, versionWord);
        bytes.replace(759, 7, "ENGINE1");
        qkbytes::writeLE16(bytes.data(), 770, lineSize);
        if (headerSize >= 3370) {
            for (int i = 0; i < 23; ++i)
                qkbytes::writeBE32(bytes.data(), 3234 + 6 * i, 0x41200000u + i);
        }
        return bytes;
    }

    std::string raw() const
    {
        std::string bytes = header();
        for (const std::string &line : lines)
            bytes += line;
        return bytes;
    }

    // A data line of format 50 and later: line number at 36, test time at 38, and timer 1 at
    // 186 and set point 1 at 206 when the line reaches that far.
    Recording &dataLine(std::uint16_t number, float setPoint = 12.5f)
    {
        std::string line(lineSize, '\0');
        qkbytes::writeBE16(line.data(), 36, number);
        qkbytes::writeBE16(line.data(), 38, static_cast<std::uint16_t>(number + 0x0300));
        if (lineSize >= 188)
            qkbytes::writeBE16(line.data(), 186, static_cast<std::uint16_t>(number + 0x0500));
        if (lineSize >= 210) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &setPoint, 4);
            qkbytes::writeBE32(line.data(), 206, bits);
        }
        lines.push_back(line);
        return *this;
    }

    // A comment line: the flag at `flagAt`, the text from `textAt`, the rest filled with bytes
    // that are no terminator, so a text read past its line shows.
    Recording &commentLine(const std::string &text, std::size_t flagAt = 184,
                           std::size_t textAt = 40)
    {
        std::string line(lineSize, 'x');
        line[flagAt] = 1;
        line.replace(textAt, text.size(), text);
        line[textAt + text.size()] = '\0';
        lines.push_back(line);
        return *this;
    }
};

std::string qkdFile(const std::string &raw, const std::string &config = configRecord(),
                    const std::string &version = "1.10")
{
    qktestdata::QkdSections sections;
    sections.config = config;
    sections.comments = "A comment of the test";
    sections.data = raw;
    sections.channelOrder = std::string(3090, 'o');
    sections.version = version;
    return qktestdata::qkdImage(sections);
}

Recording fiveLines()
{
    Recording rec;
    rec.dataLine(0x0101).dataLine(0x0202).commentLine("Warm up done").dataLine(0x0404);
    rec.dataLine(0x0505);
    return rec;
}

// A generated run as a QKD file: its configuration, a comments block, its raw recorded data
// and a channel order block.
std::string qkdFile(const qktestdata::TestData &data)
{
    qktestdata::QkdSections sections;
    sections.config = data.config;
    sections.comments = "Generated run";
    sections.data = data.rawFile();
    sections.channelOrder = std::string(3090, 'o');
    return qktestdata::qkdImage(sections);
}

float beFloat(const std::string &bytes, std::size_t offset)
{
    const std::uint32_t bits = qkbytes::readBE32(bytes, offset);
    float value = 0.0f;
    std::memcpy(&value, &bits, 4);
    return value;
}

std::string text(const char *p)
{
    return p ? std::string(p) : std::string("(null)");
}

using LoadFn = std::int32_t (*)(const char *, std::int32_t);
using SaveFn = std::int32_t (*)(const char *);

class LoadedDataTest : public qktest::LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        if (HasFatalFailure())
            return;
        load_ = fn<std::int32_t(const char *, std::int32_t)>("QKLoadStoredData");
        frame_ = fn<std::int32_t(std::int32_t, std::int32_t)>("QKLoadStoredDataFrame");
        lineCount_ = fn<std::int32_t()>("QKGetNumQKLIBLoadedDataLines");
        commentLines_ = fn<std::int32_t()>("QKGetNumLoadedCommentLines");
        commentText_ = fn<char *()>("QKGetCommentLine");
        header_ = fn<char *(std::int32_t, std::int32_t)>("QKGetHeaderPointer");
        save_ = fn<std::int32_t(const char *)>("QKSaveMemoryToDDFFile");
        refresh_ = fn<std::int32_t()>("QKRefreshRecordedData");
        value_ = fn<float(std::int32_t, std::uint16_t)>("QKGetChannelValue");
    }

    std::int32_t loadBytes(const std::string &name, const std::string &bytes)
    {
        return load_(writeFile(name, bytes).c_str(), 0);
    }

    // What every failed load and an empty process show: no test at all.
    void expectNoTest()
    {
        EXPECT_EQ(lineCount_(), 0);
        EXPECT_EQ(frame_(1, 0), 1);
        EXPECT_EQ(commentLines_(), -1);
        EXPECT_EQ(commentText_(), nullptr);
        EXPECT_EQ(header_(1, 0), nullptr);
        EXPECT_EQ(save_(file("none.dat").c_str()), 1);
        EXPECT_FALSE(std::filesystem::exists(file("none.dat")));
    }

    std::int32_t (*load_)(const char *, std::int32_t) = nullptr;
    std::int32_t (*frame_)(std::int32_t, std::int32_t) = nullptr;
    std::int32_t (*lineCount_)() = nullptr;
    std::int32_t (*commentLines_)() = nullptr;
    char *(*commentText_)() = nullptr;
    char *(*header_)(std::int32_t, std::int32_t) = nullptr;
    std::int32_t (*save_)(const char *) = nullptr;
    std::int32_t (*refresh_)() = nullptr;
    float (*value_)(std::int32_t, std::uint16_t) = nullptr;
};

TEST_F(LoadedDataTest, HeaderSizeFollowsTheFormatVersion)
{
    auto size = fn<std::int32_t(std::int32_t)>("QKCalcHeaderSize");
    const std::vector<std::pair<std::int32_t, std::int32_t>> cases
            = {{-5, 772},  {30, 772},  {31, 852},  {39, 852},  {40, 980}, {41, 1364},
               {44, 1364}, {45, 2260}, {49, 2260}, {50, 3370}, {60, 3370}};
    for (const auto &[version, bytes] : cases)
        EXPECT_EQ(size(version), bytes) << "version " << version;
}

TEST_F(LoadedDataTest, NothingIsLoadedAtFirst)
{
    expectNoTest();
}

TEST_F(LoadedDataTest, LoadsAQkdFileWithItsLinesHeaderAndConfiguration)
{
    const Recording rec = fiveLines();
    ASSERT_EQ(loadBytes("run.qkd", qkdFile(rec.raw())), 0);
    EXPECT_EQ(lineCount_(), 5);

    // The header is held in PC order, except the version word.
    const char *header = header_(1, 0);
    ASSERT_NE(header, nullptr);
    const std::string_view held(header, 3370);
    EXPECT_EQ(qkbytes::readLE16(held, 755), 5);
    EXPECT_EQ(qkbytes::readBE16(held, 757), 50);
    EXPECT_EQ(qkbytes::readLE16(held, 770), 394);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(qkbytes::readLE16(held, 18 + 2 * i), 0x0102 + 0x0101 * i) << "word " << i;
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(qkbytes::readLE32(held, 3234 + 6 * i), 0x41200000u + i) << "constant " << i;

    // The configuration section is the loaded source's, its mode bytes cut to four bits.
    auto configName = fn<char *(std::int32_t, std::int32_t)>("QKGetConfigFilename");
    auto mode = fn<std::int32_t(std::int32_t, std::int32_t, std::int32_t)>("QKGetControllerMode");
    EXPECT_EQ(text(configName(1, 0)), "ENGINE1");
    EXPECT_EQ(mode(0, 0, 1), 3);
    EXPECT_EQ(mode(1, 0, 1), -1) << "0x80 has no mode in its low bits";
    EXPECT_EQ(mode(4, 1, 1), 10);
    EXPECT_EQ(text(configName(0, 0)), "(null)") << "the live configuration is untouched";

    // A loaded file has no controller behind it to refresh from.
    EXPECT_EQ(refresh_(), 12);
    EXPECT_EQ(lineCount_(), 5);
}

TEST_F(LoadedDataTest, FramesAreTheLinesConvertedAndCommentsKeepTheirText)
{
    const Recording rec = fiveLines();
    ASSERT_EQ(loadBytes("run.qkd", qkdFile(rec.raw())), 0);
    EXPECT_EQ(commentLines_(), 1);

    // Line 1 is current after the load.
    EXPECT_EQ(value_(1, 231), 0x0101);
    EXPECT_EQ(commentText_(), nullptr);

    const std::vector<std::int32_t> kinds = {0, 0, -1, 0, 0};
    for (std::int32_t line = 1; line <= 5; ++line) {
        SCOPED_TRACE(line);
        ASSERT_EQ(frame_(line, 0), kinds[line - 1]);
        if (kinds[line - 1] == -1) {
            EXPECT_EQ(text(commentText_()), "Warm up done");
            continue;
        }
        EXPECT_EQ(commentText_(), nullptr);
        // Words and floats of the line, read in PC order from the frame.
        const auto number = static_cast<std::uint16_t>(0x0101 * line);
        EXPECT_EQ(value_(1, 231), number);
        EXPECT_NEAR(value_(1, 204), (number + 0x0300) * 0.1, 1e-2);
        EXPECT_NEAR(value_(1, 210), (number + 0x0500) * 0.1, 1e-2);
        EXPECT_EQ(value_(1, 207), 12.5f);
    }
    EXPECT_EQ(frame_(0, 0), 2);
    EXPECT_EQ(frame_(-3, 0), 2);
    EXPECT_EQ(frame_(6, 0), 3);
    // A refused number leaves the current frame as it was.
    EXPECT_EQ(value_(1, 231), 0x0505);
}

TEST_F(LoadedDataTest, GeneratedRunsLoadAsRecordedAndSaveByteForByte)
{
    for (const std::uint16_t version : {50, 51, 53}) {
        SCOPED_TRACE("format " + std::to_string(version));
        qktestdata::Options options;
        options.formatVersion = version;
        options.lineCount = 90;
        options.commentEvery = 20;
        const qktestdata::TestData data = qktestdata::generateEngineRun(options);
        ASSERT_EQ(data.lines.size(), 90u);
        ASSERT_EQ(loadBytes("run.qkd", qkdFile(data)), 0);
        EXPECT_EQ(lineCount_(), 90);
        std::int32_t comments = 0;
        for (std::uint32_t line = 1; line <= 90; ++line)
            comments += data.isComment(line) ? 1 : 0;
        ASSERT_GT(comments, 0) << "the run has comment lines";
        EXPECT_EQ(commentLines_(), comments);

        for (std::uint32_t line = 1; line <= 90; ++line) {
            SCOPED_TRACE("line " + std::to_string(line));
            if (data.isComment(line)) {
                ASSERT_EQ(frame_(static_cast<std::int32_t>(line), 0), -1);
                EXPECT_EQ(text(commentText_()), data.commentText(line));
                continue;
            }
            ASSERT_EQ(frame_(static_cast<std::int32_t>(line), 0), 0);
            EXPECT_EQ(commentText_(), nullptr);
            // The frame holds the line's fields in PC order: the system channels read them.
            const std::string &raw = data.lines[line - 1];
            EXPECT_EQ(value_(1, 231), qkbytes::readBE16(raw, 36));
            EXPECT_NEAR(value_(1, 204), qkbytes::readBE16(raw, 38) * 0.1, 1e-2);
            EXPECT_NEAR(value_(1, 205), qkbytes::readBE16(raw, 180) * 0.1, 1e-2);
            EXPECT_NEAR(value_(1, 212), qkbytes::readBE16(raw, 190) * 0.1, 1e-2);
            EXPECT_EQ(value_(1, 207), beFloat(raw, 206));
            EXPECT_EQ(value_(1, 225), beFloat(raw, 234));
            if (version >= 51) {
                EXPECT_NEAR(value_(1, 211), qkbytes::readBE32(raw, 258) * 0.001, 1e-3);
            }
            if (version >= 53) {
                EXPECT_EQ(value_(1, 144), beFloat(raw, 282));
            }
        }

        const std::filesystem::path out = file("saved.dat");
        ASSERT_EQ(save_(out.c_str()), 0);
        const std::string saved = platform::readWholeFile(out).value_or("");
        ASSERT_EQ(saved.size(), data.rawFile().size());
        EXPECT_TRUE(saved.substr(0, data.header.size()) == data.header) << "the header";
        EXPECT_TRUE(saved == data.rawFile()) << "the lines";
    }
}

TEST_F(LoadedDataTest, CommentTextEndsWithItsLine)
{
    // The text has no terminator before the line ends: what is given back stops there.
    Recording rec;
    rec.lineSize = 200;
    std::string line(200, 'c');
    line[184] = 1;
    rec.dataLine(1);
    rec.lines.push_back(line);
    ASSERT_EQ(loadBytes("run.qkd", qkdFile(rec.raw())), 0);
    ASSERT_EQ(frame_(2, 0), -1);
    const std::string expected = line.substr(40);
    EXPECT_EQ(text(commentText_()), expected);
}

TEST_F(LoadedDataTest, AShortLineLeavesTheRestOfTheFrameZero)
{
    Recording wide;
    wide.dataLine(7, 99.0f);
    ASSERT_EQ(loadBytes("wide.qkd", qkdFile(wide.raw())), 0);
    ASSERT_EQ(value_(1, 207), 99.0f);

    // Lines of 200 bytes end before set point 1: nothing of the earlier frame may show there.
    Recording narrow;
    narrow.lineSize = 200;
    narrow.dataLine(8);
    ASSERT_EQ(loadBytes("narrow.qkd", qkdFile(narrow.raw())), 0);
    EXPECT_EQ(value_(1, 231), 8);
    EXPECT_EQ(value_(1, 207), 0.0f);
    ASSERT_EQ(frame_(1, 0), 0);
    EXPECT_EQ(value_(1, 207), 0.0f);
}

TEST_F(LoadedDataTest, OlderFormatsFindTheirCommentFlagInsideTheLine)
{
    // Format 45 keeps the flag at 174 and the text at 30.
    Recording older;
    older.versionWord = 45;
    older.headerSize = 2260;
    older.lineSize = 176;
    older.lines.push_back(std::string(176, '\0'));
    older.commentLine("Older note", 174, 30);
    ASSERT_EQ(loadBytes("older.qkd", qkdFile(older.raw())), 0);
    EXPECT_EQ(commentLines_(), 1);
    EXPECT_EQ(frame_(1, 0), 0);
    ASSERT_EQ(frame_(2, 0), -1);
    EXPECT_EQ(text(commentText_()), "Older note");

    // Lines of 174 bytes have no room for the flag: the byte after a line is the next line's
    // first byte, which must not make the line a comment.
    Recording full;
    full.versionWord = 45;
    full.headerSize = 2260;
    full.lineSize = 0; // 174
    full.lines = {std::string(174, '\0'), std::string(174, '\x01')};
    ASSERT_EQ(loadBytes("full.qkd", qkdFile(full.raw())), 0);
    EXPECT_EQ(lineCount_(), 2);
    EXPECT_EQ(commentLines_(), 0);
    EXPECT_EQ(frame_(1, 0), 0);
    EXPECT_EQ(commentText_(), nullptr);

    // Before format 40 comment lines are not counted.
    Recording oldest;
    oldest.versionWord = 30;
    oldest.headerSize = 772;
    oldest.lineSize = 176;
    oldest.commentLine("Oldest note", 174, 30);
    ASSERT_EQ(loadBytes("oldest.qkd", qkdFile(oldest.raw())), 0);
    EXPECT_EQ(commentLines_(), 0);
    EXPECT_EQ(frame_(1, 0), -1);
}

TEST_F(LoadedDataTest, DamagedFilesLoadNothing)
{
    const Recording good = fiveLines();

    Recording tooMany = fiveLines();
    tooMany.countInHeader = 6;
    Recording wideLines;
    wideLines.lineSize = 700;
    wideLines.dataLine(1);
    Recording shortLines;
    shortLines.lineSize = 180;
    shortLines.dataLine(1);
    Recording defaultSize; // 0 means 174, too short from format 50
    defaultSize.lineSize = 0;
    defaultSize.lines = {std::string(174, '\0')};

    std::string badChecksum = configRecord();
    badChecksum[ConfigNameAt] = 'X';
    std::string oversized = configRecord();
    oversized.resize(8200, '\0'); // a valid record, but more than a record's 8192 bytes

    std::string pastEnd = qkdFile(good.raw());
    qkbytes::writeLE32(pastEnd.data(), 16, static_cast<std::uint32_t>(pastEnd.size() + 10));

    // Data sections that end inside their header: the first 772 bytes, or the rest.
    const std::string cut = good.raw().substr(0, 500);
    Recording older;
    older.versionWord = 45;
    older.headerSize = 2260;
    const std::string olderCut = older.raw().substr(0, 1000);

    struct Case
    {
        const char *name;
        std::string bytes;
        std::int32_t result;
    };
    const std::vector<Case> cases = {
            {"a raw recorded-data file", good.raw(), 13},
            {"an unknown QKD version", qkdFile(good.raw(), configRecord(), "1.20"), 14},
            {"a missing file", "", 4},
            {"a data offset past the end", pastEnd, 4},
            {"more lines than the file holds", qkdFile(tooMany.raw()), 4},
            {"lines longer than a frame", qkdFile(wideLines.raw()), 4},
            {"lines of 180 bytes at format 50", qkdFile(shortLines.raw()), 4},
            {"lines of 174 bytes at format 50", qkdFile(defaultSize.raw()), 4},
            {"a configuration with a wrong checksum", qkdFile(good.raw(), badChecksum), 6},
            {"a configuration longer than a record", qkdFile(good.raw(), oversized), 6},
            {"a header cut short", qkdFile(cut), 7},
            {"an older header cut short", qkdFile(olderCut), 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A good test first: a failed load must not leave it (or anything) loaded.
        ASSERT_EQ(loadBytes("good.qkd", qkdFile(good.raw())), 0);
        ASSERT_EQ(lineCount_(), 5);
        const std::filesystem::path path = file("damaged.qkd");
        std::filesystem::remove(path);
        if (!c.bytes.empty())
            writeFile("damaged.qkd", c.bytes);
        EXPECT_EQ(load_(path.c_str(), 0), c.result);
        expectNoTest();
    }
}

TEST_F(LoadedDataTest, OlderQkdVersionLoadsItsDataToTheEndOfTheFile)
{
    // "1.00" files have no channel order section: the data section runs to the file's end.
    const Recording rec = fiveLines();
    qktestdata::QkdSections sections;
    sections.config = configRecord();
    sections.data = rec.raw();
    sections.version = "1.00";
    std::string bytes = qktestdata::qkdImage(sections);
    bytes.resize(bytes.size() - 3090);
    qkbytes::writeLE32(bytes.data(), 20, 0);
    ASSERT_EQ(loadBytes("old.qkd", bytes), 0);
    EXPECT_EQ(lineCount_(), 5);
}

TEST_F(LoadedDataTest, SavesTheTestAsTheRecordedDataCameFromTheController)
{
    struct Case
    {
        const char *name;
        Recording rec;
    };
    Recording older;
    older.versionWord = 45;
    older.headerSize = 2260;
    older.lineSize = 176;
    older.lines = {std::string(176, 'a'), std::string(176, 'b')};
    Recording flagged = fiveLines();
    flagged.versionWord = 0x8032; // format 50 with the top bit
    for (const Case &c : {Case {"format 50", fiveLines()}, Case {"format 45", older},
                          Case {"format 50 flagged", flagged}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(loadBytes("run.qkd", qkdFile(c.rec.raw())), 0);
        const std::filesystem::path out = file("saved.dat");
        ASSERT_EQ(save_(out.c_str()), 0);
        EXPECT_EQ(platform::readWholeFile(out).value_or(""), c.rec.raw());
        // The held header is still in PC order afterwards.
        if (c.rec.headerSize == 3370) {
            EXPECT_EQ(qkbytes::readLE16(std::string_view(header_(1, 0), 3370), 755), 5);
        }

        // And the saved file makes the same test again.
        ASSERT_EQ(loadBytes("again.qkd", qkdFile(platform::readWholeFile(out).value_or(""))), 0);
        EXPECT_EQ(lineCount_(), static_cast<std::int32_t>(c.rec.lines.size()));
    }
}

// Loads the QKD file args[0] and saves it over args[1] with files limited to args[2] bytes.
// The signal for going over the limit is ignored so the write fails instead, even for root.
QK_TEST_CHILD(saveLoadedTestUnderFileSizeLimit)
{
    if (args.size() != 3)
        return 100;
    platform::DynamicLibrary library = qktest::loadInterfaceLibrary();
    if (!library.isLoaded())
        return 101;
    if (library.function<LoadFn>("QKLoadStoredData")(args[0].c_str(), 0) != 0)
        return 102;
    ::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = std::stoul(args[2]);
    const rlimit r {limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &r) != 0)
        return 103;
    return library.function<SaveFn>("QKSaveMemoryToDDFFile")(args[1].c_str());
}

TEST_F(LoadedDataTest, AFailedSaveLeavesTheExistingFileAsItWas)
{
    const Recording rec = fiveLines();
    const std::filesystem::path qkd = writeFile("run.qkd", qkdFile(rec.raw()));
    const std::filesystem::path out = writeFile("kept.dat", "the file that was there");
    EXPECT_EQ(qktest::runChild("saveLoadedTestUnderFileSizeLimit",
                               {qkd.string(), out.string(), "1000"}),
              3);
    EXPECT_EQ(platform::readWholeFile(out).value_or(""), "the file that was there");
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(workDir()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> {"kept.dat", "run.qkd"}))
            << "nothing half written is left beside it";

    // Without a tight limit the same child saves, so the failure above was the write.
    EXPECT_EQ(qktest::runChild("saveLoadedTestUnderFileSizeLimit",
                               {qkd.string(), out.string(), "10000000"}),
              0);
    EXPECT_EQ(platform::readWholeFile(out).value_or(""), rec.raw());

    // A folder that does not exist cannot take the file.
    ASSERT_EQ(load_(qkd.c_str(), 0), 0);
    EXPECT_EQ(save_(file("no/such/folder.dat").c_str()), 3);
}

} // namespace
