// The file summary: kinds by extension, the QKD summary of generated files, and damaged files
// whose offsets or lengths do not fit.

#include "printer/file_info.h"

#include "datamodel/mx610.h"
#include "support/byte_order.h"
#include "tests/common/session_fixture.h"
#include "tests/qklib/library_fixture.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The test patches and measures images by this head length: the configuration starts right after
// it, and the head's own little-endian words at 8, 12 and 16 hold the offsets of the
// configuration, comments and data.
constexpr std::size_t HeadSize = 24;

// Keeps the sections beside the image built from them, so offsets can be worked out from section
// sizes. Patching the image leaves the sections as they were.
struct Generated
{
    qktestdata::TestData data;
    qktestdata::QkdSections sections;
    std::string image;
};

// Fills the sections from a generated run and turns them into an image as the last step, since the
// image is made from the sections as they stand then. The default configuration name is the title
// the summaries below expect.
Generated generated(std::uint32_t lines, const std::string &comments,
                    const std::string &channelOrder = {}, const std::string &config = "ENGINE1")
{
    qktestdata::Options options;
    options.lineCount = lines;
    options.commentEvery = 7;
    options.configName = config;
    Generated run {qktestdata::generateEngineRun(options), {}, {}};
    run.sections.config = run.data.config;
    run.sections.comments = comments;
    run.sections.data = run.data.rawFile();
    run.sections.channelOrder = channelOrder;
    run.image = qktestdata::qkdImage(run.sections);
    return run;
}

std::size_t commentsAt(const Generated &run)
{
    return HeadSize + run.sections.config.size();
}

// The comments block has a fixed size whatever its text, so the data start depends only on the
// configuration. With a configuration of 1000 bytes the comments start at 1024 and the data at
// 1024 + 5280 = 6304.
std::size_t dataAt(const Generated &run)
{
    return commentsAt(run) + qktestdata::QkdCommentsSize;
}

TEST(HostFileInfo, KindsByExtension)
{
    struct KindCase
    {
        const char *path;
        std::int32_t kind;
    };
    // Letter case does not count, and only the last dot of the last path component does:
    // "/a.dir/file" has no extension (21), while "x.qkd.bak" has an unknown one (22). A bare
    // trailing dot also gives 22, but an empty path gives 21.
    const KindCase cases[] = {
            {"run.qkd", 0}, {"RUN.QKD", 0}, {"a/b/run.Qkd", 0},  {"x.tpf", 1},
            {"x.tgp", 2},   {"x.cfd", 3},   {"x.cst", 4},        {"x.set", 5},
            {"x.txt", 6},   {"x.qkp", 12},  {"x.lmt", 13},       {"x.qkl", 14},
            {"x.csv", 15},  {"x.ini", 16},  {"x.cdf", 17},       {"x.cds", 18},
            {"x.dat", 19},  {"x.bat", 20},  {"noextension", 21}, {"/a.dir/file", 21},
            {"x.doc", 22},  {"x.", 22},     {"x.qkd.bak", 22},   {"", 21},
    };
    QKFileInfo info;
    for (const KindCase &c : cases)
        EXPECT_EQ(info.TypeFromExtension(c.path), c.kind) << c.path;
}

TEST(HostFileInfo, ClearLeavesOnlyKindTwentyTwo)
{
    QKFileInfo info;
    FileSummary summary;
    // Each field starts with a value that differs from its cleared one, so a field that Clear
    // skipped would show. Kind 0 is a real kind, which is why the cleared state is 22 and not
    // zero.
    summary.kind = 0;
    summary.size = 7;
    summary.lines = 9;
    summary.date = "d";
    summary.path = "p";
    summary.title = "t";
    summary.description = "x";
    summary.channelOrder[3089] = 1;
    info.Clear(summary);
    EXPECT_EQ(summary.kind, 22);
    EXPECT_EQ(summary.size, 0u);
    EXPECT_EQ(summary.lines, 0u);
    EXPECT_TRUE(summary.date.empty() && summary.path.empty() && summary.title.empty()
                && summary.description.empty());
    EXPECT_TRUE(std::all_of(summary.channelOrder.begin(), summary.channelOrder.end(),
                            [](std::uint8_t b) { return b == 0; }));
}

TEST(HostFileInfo, GeneratedQkdSummary)
{
    // The description is the comments block up to its first zero, whatever follows.
    std::string comments = "Cell 4 power run\r\nFuel: diesel";
    // The zero is appended as a character because inside a literal it would end the text, and the
    // second comment line would never reach the block.
    comments += '\0';
    comments += "second comment line";
    // 65535 is the largest count a 16-bit field can hold; reading it as signed would give -1.
    for (std::uint32_t lines : {1u, 600u, 65535u}) {
        const Generated run = generated(lines, comments);
        MemorySummaryBytes bytes(run.image);
        FileSummary summary;
        // Starting from 22 proves that the read itself sets kind 0.
        summary.kind = 22;
        ASSERT_TRUE(QKFileInfo::ReadTestDataSummary(bytes, summary)) << lines;
        EXPECT_EQ(summary.kind, 0);
        EXPECT_EQ(summary.lines, lines);
        EXPECT_EQ(summary.title, "ENGINE1");
        EXPECT_EQ(summary.description, "Cell 4 power run\r\nFuel: diesel");
    }
}

TEST(HostFileInfo, DescriptionAndTitleAreBoundedByTheirFields)
{
    // A comments block without any zero keeps all 5280 bytes and nothing of the data after it.
    const std::string full(qktestdata::QkdCommentsSize, 'c');
    Generated run = generated(5, full);
    // A configuration name filling all 9 bytes of its field, with no terminator.
    const std::size_t nameAt = HeadSize + qkbytes::readBE16(run.sections.config, 8);
    run.image.replace(nameAt, 9, "NINECHARS");
    // The byte after the field is made non-zero, so a read that ran past nine bytes would return a
    // longer title. Replacing bytes one for one keeps the image length and the other offsets
    // valid.
    run.image[nameAt + 9] = 'X';
    MemorySummaryBytes bytes(run.image);
    FileSummary summary;
    ASSERT_TRUE(QKFileInfo::ReadTestDataSummary(bytes, summary));
    EXPECT_EQ(summary.description, full);
    EXPECT_EQ(summary.title, "NINECHARS");
}

TEST(HostFileInfo, DamagedQkdFilesGiveNoSummary)
{
    const Generated run = generated(20, "comments");
    const std::size_t size = run.image.size();
    struct Damage
    {
        const char *what;
        std::string bytes;
    };
    // Works on a copy, so each case carries one damaged head word and the shared image stays sound
    // for the final check.
    auto withHeadWord = [&](std::size_t at, std::uint32_t value) {
        std::string bytes = run.image;
        qkbytes::writeLE32(bytes.data(), at, value);
        return bytes;
    };
    auto withNameOffset = [&](std::uint16_t value) {
        std::string bytes = run.image;
        qkbytes::writeBE16(bytes.data(), HeadSize + 8, value);
        return bytes;
    };
    // Each case breaks one bound. A data offset of size - 700 lies inside the file, but the line
    // count at 755 does not. Cutting at data + 756 keeps only the first of the count's two bytes.
    // The wrapping offsets catch sums done in 32 bits: 0xFFFFFFFF + 5280 becomes 5279, which looks
    // like a position inside the file. In the last case the name starts four bytes before the end,
    // too few for its nine-byte field.
    const Damage damages[] = {
            {"empty", ""},
            {"short head", run.image.substr(0, HeadSize - 1)},
            {"head only", run.image.substr(0, HeadSize)},
            {"cut inside the comments", run.image.substr(0, commentsAt(run) + 100)},
            {"cut before the line count", run.image.substr(0, dataAt(run) + 756)},
            {"comments offset past the end", withHeadWord(12, static_cast<std::uint32_t>(size))},
            {"comments block running past the end",
             withHeadWord(12, static_cast<std::uint32_t>(size - 100))},
            {"comments offset wrapping", withHeadWord(12, 0xFFFFFFFFu)},
            {"data offset past the end", withHeadWord(16, static_cast<std::uint32_t>(size - 700))},
            {"data offset wrapping", withHeadWord(16, 0xFFFFFFF0u)},
            {"configuration offset past the end",
             withHeadWord(8, static_cast<std::uint32_t>(size))},
            {"configuration offset wrapping", withHeadWord(8, 0xFFFFFFFEu)},
            {"name running past the end",
             withNameOffset(static_cast<std::uint16_t>(size - HeadSize - 4))},
    };
    // The last case casts its offset to 16 bits. With a larger image the cast could wrap to a
    // position inside the file, and the case would no longer test a name past the end.
    ASSERT_LT(size, 0xFFFFu) << "the name offset must be able to reach the end";
    for (const Damage &damage : damages) {
        MemorySummaryBytes bytes(damage.bytes);
        FileSummary summary;
        EXPECT_FALSE(QKFileInfo::ReadTestDataSummary(bytes, summary)) << damage.what;
    }
    // The file is sound apart from the damage: the unchanged image reads.
    MemorySummaryBytes sound(run.image);
    FileSummary summary;
    EXPECT_TRUE(QKFileInfo::ReadTestDataSummary(sound, summary));
}

// Adds nothing of its own; the tests use the inherited writeFile, file and workDir to put real
// files on disk.
class HostFileInfoFiles : public qktest::SessionTest
{
};

TEST_F(HostFileInfoFiles, ReadsFilesFromDisk)
{
    const Generated run = generated(30, "described");
    // By extension the second name is kind 12, yet both are read as test data and end with kind 0.
    for (const char *name : {"run.qkd", "post.QKP"}) {
        const std::string path = writeFile(name, run.image).string();
        QKFileInfo info;
        FileSummary summary;
        ASSERT_TRUE(info.Read(path, summary)) << name;
        EXPECT_EQ(summary.kind, 0) << name;
        EXPECT_EQ(summary.lines, 30u);
        EXPECT_EQ(summary.size, run.image.size());
        EXPECT_EQ(summary.path, path);
        EXPECT_EQ(summary.title, "ENGINE1");
        EXPECT_EQ(summary.description, "described");
        EXPECT_FALSE(summary.date.empty());
        EXPECT_LT(summary.date.size(), FileSummary::DateSize);
        // Without a library the channel order is left alone.
        EXPECT_TRUE(std::all_of(summary.channelOrder.begin(), summary.channelOrder.end(),
                                [](std::uint8_t b) { return b == 0; }));
    }

    QKFileInfo info;
    FileSummary summary;
    // The comments block alone takes 5280 bytes, so a cut at 3000 falls before the data section
    // and the read must fail there.
    const std::string damaged = writeFile("damaged.qkd", run.image.substr(0, 3000)).string();
    EXPECT_FALSE(info.Read(damaged, summary));

    // The summary is reused from the earlier reads, so the checks below also show that a failed
    // open leaves cleared fields and no leftovers.
    EXPECT_FALSE(info.Read(file("missing.qkd").string(), summary));
    EXPECT_EQ(summary.kind, 22);
    EXPECT_EQ(summary.size, 0u);
    EXPECT_TRUE(summary.path.empty() && summary.date.empty());

    // A file without extension or of an unread kind: only size, date and path.
    for (const char *name : {"README", "profile.tpf", "limits.lmt"}) {
        const std::string path = writeFile(name, std::string(200, 'a')).string();
        ASSERT_TRUE(info.Read(path, summary)) << name;
        // TypeFromExtension would give 21, 1 and 13 for these names. Read does not pass those on:
        // a file whose content it does not read keeps the cleared kind 22 and still counts as a
        // success.
        EXPECT_EQ(summary.kind, 22) << name;
        EXPECT_EQ(summary.size, 200u);
        EXPECT_EQ(summary.path, path);
        EXPECT_FALSE(summary.date.empty());
        EXPECT_TRUE(summary.description.empty() && summary.title.empty());
    }
}

TEST_F(HostFileInfoFiles, TextFilesGiveTheirFirstBytes)
{
    QKFileInfo info;
    FileSummary summary;
    // The file holds 19 bytes and the description keeps 18, so the final "!" is lost.
    const std::string small = writeFile("notes.txt", "line one\r\nline two!").string();
    ASSERT_TRUE(info.Read(small, summary));
    EXPECT_EQ(summary.kind, 6);
    // The last byte read gives way to the terminator.
    EXPECT_EQ(summary.description, "line one\r\nline two");

    const std::string big = writeFile("table.CSV", std::string(9000, 'v')).string();
    ASSERT_TRUE(info.Read(big, summary));
    // The extension alone would give 15 here and 16 for the .ini below, but files read as text all
    // report kind 6 in this test.
    EXPECT_EQ(summary.kind, 6);
    // The field bounds the read, not the file: one byte of the field goes to the terminator.
    EXPECT_EQ(summary.description.size(), FileSummary::DescriptionSize - 1);

    // With no byte read there is none to give up for the terminator, and an empty file is still a
    // successful read.
    const std::string empty = writeFile("empty.ini", "").string();
    ASSERT_TRUE(info.Read(empty, summary));
    EXPECT_EQ(summary.kind, 6);
    EXPECT_TRUE(summary.description.empty());
}

TEST_F(HostFileInfoFiles, LongPathsAreCutInTheSummaryOnly)
{
    std::filesystem::path folder = workDir();
    // Many folders of 40 characters take the whole path past 300 while each single name stays
    // short enough for the file system.
    while (folder.string().size() < 300)
        folder /= std::string(40, 'd');
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "run.qkd").string();
    const Generated run = generated(3, "");
    {
        // The inner block closes the stream, which flushes the image to disk before Read opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        out << run.image;
    }
    QKFileInfo info;
    FileSummary summary;
    ASSERT_TRUE(info.Read(path, summary));
    EXPECT_EQ(summary.path, path.substr(0, FileSummary::PathSize - 1));
    // The line count can only come from the file's content, so the file was opened by its full
    // path although the summary holds the cut one.
    EXPECT_EQ(summary.lines, 3u);
}

class HostFileInfoLibrary : public qktest::LibraryTest
{
};

// Passing the binding to Read is what fills the channel order; the same call without it leaves the
// order zeroed.
TEST_F(HostFileInfoLibrary, ChannelOrderComesThroughTheBinding)
{
    std::string order(qktestdata::QkdChannelOrderSize, '\0');
    // Multiplying by 7 makes any 256 neighbouring bytes differ, so a shifted block would not
    // match. Zeros occur early, the first at index 73 (73 * 7 + 1 = 512), so a copy that stopped
    // at a zero would fail too.
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<char>(i * 7 + 1);
    const Generated run = generated(12, "", order);
    const std::string path = writeFile("ordered.qkd", run.image).string();
    MX610 binding;
    ASSERT_NE(binding.GetHandle(), 0u);
    QKFileInfo info;
    FileSummary summary;
    ASSERT_TRUE(info.Read(path, summary, &binding));
    EXPECT_EQ(std::string(summary.channelOrder.begin(), summary.channelOrder.end()), order);

    // A block the library cannot read (its section cut off) is a failed summary.
    const std::string cut = run.image.substr(0, run.image.size() - 100);
    const std::string cutPath = writeFile("cut.qkd", cut).string();
    EXPECT_FALSE(info.Read(cutPath, summary, &binding));
}

} // namespace
