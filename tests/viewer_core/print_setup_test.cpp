// What Print Setup starts from and leaves in the print values, and which channel groups the
// print command hands to the printer program.

#include "viewer/core/print_setup.h"

#include "support/print_settings.h"
#include "support/registry_values.h"
#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using namespace printsetup;
using Flags = std::array<bool, DisplayGroupCount>;

std::string Stored(std::string_view name)
{
    std::string text;
    if (!GetSuiteRegString(OstrelSettingsKey, name, text, 512, false))
        return "<missing>";
    return text;
}

TEST(PrintSetupPages, RangeTextsHoldFourDigitsWhateverTheStoreSays)
{
    const struct
    {
        long page;
        const char *text;
    } shown[] = {{0, "0"}, {1, "1"}, {9999, "9999"}, {10000, "9999"}, {65535, "9999"},
                 {-1000, "0"}};
    for (const auto &c : shown)
        EXPECT_EQ(PageText(c.page), c.text) << c.page;

    const struct
    {
        const char *text;
        int page;
    } read[] = {{"", 0}, {"12", 12}, {"0007", 7}, {"99999", 9999}, {"-5", 0}, {"3x", 3}};
    for (const auto &c : read)
        EXPECT_EQ(PageNumber(c.text), c.page) << c.text;

    EXPECT_TRUE(IsPageText(""));
    EXPECT_TRUE(IsPageText("9999"));
    EXPECT_FALSE(IsPageText("10000"));
    EXPECT_FALSE(IsPageText("1a"));
    EXPECT_FALSE(IsPageText("-1"));
}

TEST(PrintSetupGroups, ThePrintCommandReadsEachPieceAndLeavesMissingOnesOff)
{
    const struct
    {
        const char *text;
        Flags expected;
    } cases[] = {
            {"1,0,0,0,0,0,0,0,0,0", {true}},
            {"1,1", {true, true}},
            {"0,0,0,0,0,0,0,0,0,1", {false, false, false, false, false, false, false, false,
                                     false, true}},
            {"", {}},
            {"0", {}},
            // Any number but 0 prints; a piece that is no number is 0.
            {"2,-1,x,,5", {true, true, false, false, true}},
            // Pieces after the tenth are not groups.
            {"0,0,0,0,0,0,0,0,0,0,1", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParsePrintGroups(c.text), c.expected) << c.text;
}

TEST(PrintSetupGroups, OnlyFlaggedGroupsWithChannelsArePrinted)
{
    DisplayTable display;
    display.groups[0].hasChannels = 1;
    display.groups[2].hasChannels = 1;
    const Flags flagged {true, true, true};
    EXPECT_EQ(GroupsToPrint(flagged, display), (Flags {true, false, true}));
    EXPECT_EQ(GroupsToPrint(Flags {}, display), Flags {});
}

TEST(PrintSetupRecord, TheDialogStartsFromTheShownTestsPrintState)
{
    DisplayTable display;
    for (int g : {0, 1, 4})
        display.groups[g].hasChannels = 1;
    display.groups[0].printGroup = 1;
    display.groups[3].printGroup = 1; // no channels: not ticked
    display.groups[4].printGroup = 1;

    const PrintSettingsRecord all = MakeRecord(display, {1, 1, 12, 0xFFFF, 0xFFFF}, true, false,
                                               true);
    EXPECT_EQ(all.groupFlags, (std::array<std::uint16_t, 10> {1, 0, 0, 0, 1}));
    EXPECT_EQ(all.allPages, 1);
    EXPECT_EQ(all.pageRange, 0);
    EXPECT_EQ(all.fromText, "1");
    EXPECT_EQ(all.toText, "12");
    EXPECT_EQ(all.headerPage, 1);
    EXPECT_EQ(all.columnData, 0);
    EXPECT_EQ(all.promptBeforePrint, 1);

    // The range words as a load leaves them before any page is known.
    const PrintSettingsRecord range = MakeRecord(display, {0, 0xFFFF, 0xFFFF, 0, 0}, false, true,
                                                 false);
    EXPECT_EQ(range.allPages, 0);
    EXPECT_EQ(range.pageRange, 1);
    EXPECT_EQ(range.fromText, "9999");
    EXPECT_EQ(range.toText, "9999");
}

class PrintSetupValues : public qktest::SessionTest
{};

TEST_F(PrintSetupValues, MissingSectionsAreStoredWithTheViewersDefaults)
{
    PrintSettingsRecord record;
    record.heading = record.configuration = record.comments = record.constants = 7;
    ReadSections(record);
    EXPECT_EQ(record.heading, 1);
    EXPECT_EQ(record.configuration, 1);
    EXPECT_EQ(record.comments, 1);
    EXPECT_EQ(record.constants, 0);
    EXPECT_EQ(record.averages, 0);
    EXPECT_EQ(record.minimums, 0);
    EXPECT_EQ(record.maximums, 1);
    EXPECT_EQ(Stored("Print header constants"), "0");
    EXPECT_EQ(Stored("Print header config"), "1");
    EXPECT_EQ(Stored("Print maximums"), "1");
}

TEST_F(PrintSetupValues, ASectionIsOnOnlyForOne)
{
    for (const char *text : {"1", "0", "yes", "", "01"}) {
        ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Print averages", text));
        PrintSettingsRecord record;
        ReadSections(record);
        EXPECT_EQ(record.averages, std::string(text) == "1" ? 1 : 0) << text;
    }
}

TEST_F(PrintSetupValues, ApplyWritesEveryValueAndGivesTheRange)
{
    PrintSettingsRecord record;
    record.groupFlags = {1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    record.allPages = 0;
    record.pageRange = 1;
    record.fromText = "2";
    record.toText = "0005";
    record.headerPage = 0;
    record.columnData = 1;
    record.promptBeforePrint = 0;
    record.heading = 0;
    record.configuration = 1;
    record.comments = 0;
    record.constants = 1;
    record.averages = 1;
    record.minimums = 0;
    record.maximums = 0;

    const std::array<std::uint16_t, 5> range = WriteRecord(record);
    EXPECT_EQ(range, (std::array<std::uint16_t, 5> {0, 2, 5, 0xFFFF, 0xFFFF}));
    const struct
    {
        const char *name;
        const char *text;
    } expected[] = {
            {"Print Groups", "1,0,1,0,0,0,0,0,0,1"},
            {"Print pages", "range"},
            {"Print start page", "2"},
            {"Print end page", "5"},
            {"Print header heading", "0"},
            {"Print header config", "1"},
            {"Print header comments", "0"},
            {"Print header constants", "1"},
            {"Print averages", "1"},
            {"Print minimums", "0"},
            {"Print maximums", "0"},
            {"Print Header Pg", "0"},
            {"Print column data", "1"},
            {"Prompt before print", "FALSE"},
    };
    for (const auto &value : expected)
        EXPECT_EQ(Stored(value.name), value.text) << value.name;

    // What the dialog writes, it reads back as it left it.
    PrintSettingsRecord again;
    ReadSections(again);
    EXPECT_EQ(again.configuration, 1);
    EXPECT_EQ(again.constants, 1);
    EXPECT_EQ(again.maximums, 0);
    EXPECT_FALSE(IsPromptBeforePrint());

    record.allPages = 1;
    record.promptBeforePrint = 1;
    WriteRecord(record);
    EXPECT_EQ(Stored("Print pages"), "all");
    EXPECT_EQ(Stored("Prompt before print"), "TRUE");
}

TEST_F(PrintSetupValues, OnlyFalseInAnyCaseSkipsTheQuestion)
{
    EXPECT_TRUE(IsPromptBeforePrint());
    EXPECT_EQ(Stored("Prompt before print"), "TRUE");
    const struct
    {
        const char *text;
        bool prompt;
    } cases[] = {{"false", false}, {"FALSE", false}, {"False", false}, {"0", true},
                 {"no", true}, {"", true}, {"true", true}};
    for (const auto &c : cases) {
        ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Prompt before print", c.text));
        EXPECT_EQ(IsPromptBeforePrint(), c.prompt) << c.text;
    }
}

} // namespace
