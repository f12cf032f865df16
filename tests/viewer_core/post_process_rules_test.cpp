// The Post Process sheet's rules without its widgets: the filter order's range, the new file's
// name, the channel listing, the specification rows written back, and specification files.

#include "viewer/core/post_process_rules.h"

#include "support/byte_order.h"
#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace postprocessrules;

TEST(PostProcessOrder, TheTypedOrderIsHeldToHalfTheLinesAndAtMostAHundred)
{
    const struct
    {
        std::int32_t lines;
        int high;
    } ranges[] = {{150, 75}, {4000, 100}, {201, 100}, {3, 1}, {2, 1}, {1, 0}, {0, 0}, {-4, 0}};
    for (const auto &r : ranges) {
        const OrderRange range = FilterOrderRange(r.lines);
        EXPECT_EQ(range.low, 1) << r.lines;
        EXPECT_EQ(range.high, r.high) << r.lines;
        EXPECT_EQ(range.CanFilter(), r.high >= 1) << r.lines;
    }

    const struct
    {
        const char *typed;
        std::int32_t lines;
        int order;
    } typed[] = {
            {"12", 150, 12},    {"0", 150, 1},
            {"-5", 150, 1},     {"500", 150, 75},
            {"75", 150, 75},    {"76", 150, 75},
            {"", 150, 1},       {"abc", 150, 1},
            {"200", 4000, 100}, {"99999999999999999999", 4000, 100},
            {"7", 1, 0},        {"1", 0, 0},
    };
    for (const auto &t : typed)
        EXPECT_EQ(ClampFilterOrder(t.typed, t.lines), t.order) << t.typed << " of " << t.lines;

    for (const auto &[lines, order] : std::vector<std::pair<int, int>> {
                 {150, 7}, {10, 1}, {5000, 100}, {0, 1}, {39, 1}, {40, 2}})
        EXPECT_EQ(SuggestFilterOrder(lines), order) << lines;
}

class PostProcessOutput : public qktest::SessionTest
{
};

TEST_F(PostProcessOutput, TheProposedNameIsTheSourcesNameWithoutDigitsAndTheFirstFreeNumber)
{
    const fs::path data = workDir() / "Data";
    fs::create_directories(data);
    std::ofstream(data / "RUN1.QKD") << "taken";
    std::ofstream(data / "run3.qkd") << "taken in another case";
    const std::string folder = data.string();
    EXPECT_EQ(ProposedOutputPath("C:\\Tests\\RUN0042.QKD", folder), folder + "\\RUN2.QKD");
    fs::create_directories(data / "RUN2.QKD");
    EXPECT_EQ(ProposedOutputPath("/x/RUN0042.QKD", folder), folder + "\\RUN4.QKD")
            << "a folder and a name in another case are taken too";
    EXPECT_EQ(ProposedOutputPath("/x/0042.QKD", folder), folder + "\\1.QKD");
    EXPECT_EQ(ProposedOutputPath("/x/" + std::string(300, 'A') + ".QKD", folder), "");
}

TEST(PostProcessName, TheNameLosesBlanksAndSeparatorsAndKeepsTheOutputsFolderAndExtension)
{
    const struct
    {
        const char *edited;
        const char *name;
    } names[] = {{"RUN5", "RUN5"},
                 {"  RUN5 ", "RUN5"},
                 {"..\\..\\etc/passwd", "....etcpasswd"},
                 {"C:RUN", "CRUN"},
                 {"", ""},
                 {"   ", ""},
                 {"\\/:", ""},
                 {"A B", "A B"}};
    for (const auto &n : names)
        EXPECT_EQ(OutputFileName(n.edited), n.name) << n.edited;

    EXPECT_EQ(JoinOutputPath("C:\\Data\\RUN1.QKD", "NEW"), "C:\\Data\\NEW.QKD");
    EXPECT_EQ(JoinOutputPath("/suite/Data\\RUN1.qkp", "X"), "/suite/Data\\X.qkp");
    EXPECT_EQ(JoinOutputPath("RUN1", "X"), "X");
}

TEST_F(PostProcessOutput, OnlyARegularFileThatOpensCountsAsOneToReplace)
{
    std::ofstream(workDir() / "THERE.QKD") << "x";
    fs::create_directories(workDir() / "FOLDER.QKD");
    EXPECT_TRUE(FileReadable((workDir() / "THERE.QKD").string()));
    EXPECT_TRUE(FileReadable((workDir() / "there.qkd").string())) << "found ignoring case";
    EXPECT_FALSE(FileReadable((workDir() / "FOLDER.QKD").string()));
    EXPECT_FALSE(FileReadable((workDir() / "MISSING.QKD").string()));
}

// ---- The listing ----

std::vector<ListEntry> someEntries()
{
    // Table order: measured channels, then system channels (type 100), one invalid entry.
    return {
            {true, 1, 0, "Speed"},    {true, 2, 0, "torque"}, {false, 3, 0, "Absent"},
            {true, 4, 1, "Air"},      {true, 5, 0, "Torque"}, {true, 220, 100, "Boost"},
            {true, 221, 100, "Zeta"}, {true, 6, 2, "Oil"},
    };
}

std::vector<int> channelsOf(const std::vector<ListEntry> &entries,
                            const std::vector<std::size_t> &order)
{
    std::vector<int> channels;
    for (std::size_t i : order)
        channels.push_back(entries[i].number);
    return channels;
}

TEST(PostProcessListing, EntriesAreListedInTableOrOrderByNameAndSystemChannelsOnlyWhereTheyExist)
{
    const std::vector<ListEntry> entries = someEntries();
    const struct
    {
        int nameOrder;
        int layoutFlag;
        std::vector<int> channels;
    } cases[] = {
            {0, 1, {1, 2, 4, 5, 220, 221, 6}},
            {0, 0, {1, 2, 4, 5, 6}},
            // Equal names (ignoring case) come in reverse table order.
            {1, 1, {4, 220, 6, 1, 5, 2, 221}},
            // A system channel sorting in the middle leaves out only itself.
            {1, 0, {4, 6, 1, 5, 2}},
            {-1, 1, {221, 5, 2, 1, 6, 220, 4}},
            {-1, 0, {5, 2, 1, 6, 4}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(channelsOf(entries, ListingOrder(entries, c.nameOrder, c.layoutFlag)),
                  c.channels)
                << "name order " << c.nameOrder << ", layout " << c.layoutFlag;
    EXPECT_TRUE(ListingOrder({}, 1, 0).empty());
}

TEST(PostProcessListing, AnItemShowsItsChannelAndNameAndGivesItsChannelBack)
{
    const struct
    {
        ListEntry entry;
        const char *text;
    } items[] = {
            {{true, 7, 0, "Speed"}, "  7 Speed "},     {{true, 76, 0, "Oil"}, " 76 Oil "},
            {{true, 230, 100, "Time"}, "230 Time "},   {{true, 12, 0, ""}, " 12  "},
            {{true, 3, 0, "Longname"}, "  3 Longna "},
    };
    for (const auto &item : items) {
        EXPECT_EQ(ListItemText(item.entry), item.text);
        EXPECT_EQ(ChannelOfItem(item.text), item.entry.number) << item.text;
    }
    for (const auto &[text, channel] : std::vector<std::pair<std::string, int>> {
                 {"", 0}, {"   ", 0}, {"abc", 0}, {"12ab", 12}, {"12345 x", 1234}, {" 9", 9}})
        EXPECT_EQ(ChannelOfItem(text), channel) << '"' << text << '"';

    for (const auto &[channel, entry] : std::vector<std::pair<int, int>> {{1, 0},
                                                                          {76, 75},
                                                                          {220, 76},
                                                                          {230, 86},
                                                                          {0, -1},
                                                                          {77, -1},
                                                                          {219, -1},
                                                                          {231, -1}}) {
        const auto found = EntryOfChannel(channel);
        EXPECT_EQ(found ? int(*found) : -1, entry) << channel;
    }
    EXPECT_EQ(GroupCaption(0), "Channels to Filter:  (0 selected)");
    EXPECT_EQ(GroupCaption(12), "Channels to Filter:  (12 selected)");
}

// ---- Specification values ----

TEST(PostProcessSpecValues, ValuesShowTheirDigitsAndOnlyPlainDecimalNumbersAreRead)
{
    EXPECT_EQ(SpecValueText(29.92f, 2), "29.92");
    EXPECT_EQ(SpecValueText(350.0f, 1), "350");
    EXPECT_EQ(SpecValueText(0.745f, 3), "0.745");
    EXPECT_EQ(SpecValueText(0.5f, 0), "0.5") << "at least one digit";
    EXPECT_EQ(SpecValueText(1234567.875f, 2), "1234567.88");
    EXPECT_EQ(SpecValueText(-12.5f, 1), "-12.5");

    for (const auto &[text, value] :
         std::vector<std::pair<std::string, float>> {{"12", 12.0f},
                                                     {"-3.5", -3.5f},
                                                     {".5", 0.5f},
                                                     {"5.", 5.0f},
                                                     {"-0", 0.0f},
                                                     {"007", 7.0f},
                                                     {"29.92", 29.92f}})
        EXPECT_EQ(ParseSpecValue(text), value) << text;
    for (const char *bad :
         {"", "-", ".", "..", "-.", "1-2", "1.2.3", "--1", "1e5", " 1", "1 ", "+1", "1,5"})
        EXPECT_FALSE(ParseSpecValue(bad)) << bad;
}

TEST(PostProcessSpecValues, OnlyChangedRowsAreWrittenAndAMalformedOneStopsEverything)
{
    const std::vector<SpecRow> rows = {
            // Shown cut by the edit and left alone: not read back as 1234567.8.
            {77, "1234567.8", "1234567.8"},
            {78, "350", "351.5"},
            {80, "3.48", "3.48"},
            {99, "0", "-2"},
    };
    const SpecChanges changes = ChangedSpecValues(rows);
    EXPECT_EQ(changes.badRow, -1);
    const std::vector<std::pair<std::size_t, float>> expected = {{1, 351.5f}, {22, -2.0f}};
    EXPECT_EQ(changes.values, expected);

    for (const char *bad : {"1-2", "..", "-", ""}) {
        std::vector<SpecRow> withBad = rows;
        withBad[2].editText = bad;
        const SpecChanges refused = ChangedSpecValues(withBad);
        EXPECT_EQ(refused.badRow, 2) << bad;
        EXPECT_TRUE(refused.values.empty()) << bad;
    }
    // A row without a specification channel is never written.
    const std::vector<SpecRow> hidden = {{0, "", "5"}, {100, "1", "2"}};
    EXPECT_TRUE(ChangedSpecValues(hidden).values.empty());
}

// ---- Specification files ----

std::string record(const std::string &configName, const std::string &tag = "P117531")
{
    std::string bytes(SpecRecordSize, '\0');
    bytes.replace(0, tag.size(), tag);
    qkbytes::writeLE16(bytes.data(), 8, 100);
    bytes.replace(SpecConfigNameOffset, configName.size(), configName);
    for (int i = 0; i < 23; ++i)
        qkbytes::writeLEFloat(bytes.data(), 28 + 4 * i, 1.25f * float(i) - 3.0f);
    return bytes;
}

TEST(PostProcessSpecFiles, ARecordFitsOnlyWithItsTagAndTheTestsConfiguration)
{
    const std::string good = record("ENGINE1");
    SpecFileCheck check = CheckSpecBytes(good + "more bytes after the record", "ENGINE1");
    EXPECT_EQ(check.code, SpecFileFits);
    EXPECT_EQ(std::string(check.record.begin(), check.record.end()), good);
    EXPECT_EQ(check.fileConfigName, "ENGINE1");

    const struct
    {
        std::string bytes;
        std::string testName;
        int code;
        const char *fileName;
    } cases[] = {
            {good, "  engine1 ", SpecFileFits, "ENGINE1"},
            {good.substr(0, 119), "ENGINE1", SpecFileShort, ""},
            {"", "ENGINE1", SpecFileShort, ""},
            {record("ENGINE1", "p117531"), "ENGINE1", SpecFileWrongTag, "ENGINE1"},
            {record("ENGINE1", "P1175310"), "ENGINE1", SpecFileWrongTag, "ENGINE1"},
            {record("ENGINE1", "P11753"), "ENGINE1", SpecFileWrongTag, "ENGINE1"},
            {good, "ENGINE2", SpecFileOtherConfiguration, "ENGINE1"},
            {good, "", SpecFileOtherConfiguration, "ENGINE1"},
            // Nine bytes of name with no zero after them: the values that follow are no part
            // of it.
            {record("CELLNINE9"), "CELLNINE9", SpecFileFits, "CELLNINE9"},
            {record("CELLNINE9"), "CELLNINE", SpecFileOtherConfiguration, "CELLNINE9"},
            {record(""), "", SpecFileFits, ""},
    };
    for (const auto &c : cases) {
        check = CheckSpecBytes(c.bytes, c.testName);
        EXPECT_EQ(check.code, c.code) << c.testName << " / " << c.fileName;
        EXPECT_EQ(check.fileConfigName, c.fileName);
    }
    std::string full = record("ABCDEFGHI");
    full[28] = 'Z';
    EXPECT_EQ(RecordConfigName(std::vector<std::uint8_t>(full.begin(), full.end())), "ABCDEFGHI");
}

TEST_F(PostProcessOutput, AFileIsCheckedOnItsFirstRecordAndEachFailureHasItsText)
{
    const fs::path good = workDir() / "GOOD.CST";
    std::ofstream(good, std::ios::binary) << record("ENGINE1") << std::string(50, 'x');
    const fs::path shortFile = workDir() / "SHORT.CST";
    std::ofstream(shortFile, std::ios::binary) << record("ENGINE1").substr(0, 119);
    fs::create_directories(workDir() / "FOLDER.CST");

    EXPECT_EQ(CheckSpecFile(good.string(), "ENGINE1").code, SpecFileFits);
    EXPECT_EQ(CheckSpecFile((workDir() / "good.cst").string(), "ENGINE1").code, SpecFileFits);
    EXPECT_EQ(CheckSpecFile(shortFile.string(), "ENGINE1").code, SpecFileShort);
    EXPECT_EQ(CheckSpecFile((workDir() / "FOLDER.CST").string(), "ENGINE1").code, SpecFileShort);
    EXPECT_EQ(CheckSpecFile((workDir() / "MISSING.CST").string(), "ENGINE1").code,
              SpecFileCannotOpen);

    EXPECT_EQ(SpecFileErrorText(SpecFileCannotOpen, "", ""), "Error opening file.");
    EXPECT_EQ(SpecFileErrorText(SpecFileShort, "", ""), "Error reading file.");
    EXPECT_EQ(SpecFileErrorText(SpecFileWrongTag, "", ""),
              "Requested file is not a Specification (.CST) file.");
    EXPECT_EQ(SpecFileErrorText(SpecFileOtherConfiguration, "CELL4", "ENGINE1"),
              "File configuration (.CFA) is incorrect.\nThe Specification file you selected uses "
              "configuration CELL4.\nYou must select a Specification file that uses configuration "
              "ENGINE1.");

    EXPECT_EQ(RunErrorText(0), "No errors.");
    EXPECT_EQ(RunErrorText(1), "Error filtering data file.");
    EXPECT_EQ(RunErrorText(2), "Error saving data file to disk.");
    EXPECT_EQ(RunErrorText(3), "Error displaying new data file.");
    EXPECT_EQ(RunErrorText(4), "unknown");
    EXPECT_EQ(RunErrorText(5), "unknown");
}

} // namespace
