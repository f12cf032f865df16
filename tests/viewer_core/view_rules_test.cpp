// The texts and arithmetic of viewing: captions, remote paths, status texts, the page items of
// the View menu and the refresh's top line.

#include "viewer/core/status_texts.h"
#include "viewer/core/table_scroll.h"
#include "viewer/core/view_rules.h"

#include "support/byte_order.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Just the last extension is dropped from the name, so run.2.qkd becomes run.2, and both kinds of
// slash end the folder. The full path follows unchanged in brackets.
TEST(ViewRules, CaptionNamesTheFileAndItsPathOrTheMemoryData)
{
    EXPECT_EQ(view::ViewCaption(""), "Halvex Data - memory data");
    EXPECT_EQ(view::ViewCaption("/data/Run1.QKD"), "Halvex Data - Run1  (/data/Run1.QKD)");
    EXPECT_EQ(view::ViewCaption("C:\\Data\\run.2.qkd"),
              "Halvex Data - run.2  (C:\\Data\\run.2.qkd)");
}

// The length of 20 given with the literal keeps the zero and the text behind it in the string;
// without it the constructor would stop at the zero and that case would test nothing. The long
// path has 401 characters and is cut to 259, while a text of exactly 259 stays whole.
TEST(ViewRules, RemotePathsEndAtTheirZeroAndFitTheViewersBuffers)
{
    const std::string longPath = "/" + std::string(400, 'a');
    const struct
    {
        std::string text;
        std::string expected;
    } cases[] = {
            {"", ""},
            {"/d/Run1.QKD", "/d/Run1.QKD"},
            {std::string("/d/a.QKD\0/etc/passwd", 20), "/d/a.QKD"},
            {longPath, longPath.substr(0, 259)},
            {std::string(259, 'b'), std::string(259, 'b')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(view::CutRemotePath(c.text), c.expected);
    }
}

// A folder that already ends in either slash gets no second separator, and an empty folder gives
// the bare name instead of a path starting with a backslash.
TEST(ViewRules, SuitePathsJoinWithABackslashUnlessTheFolderEndsInASeparator)
{
    EXPECT_EQ(view::JoinSuitePath("/s/Temp", "Recorded"), "/s/Temp\\Recorded");
    EXPECT_EQ(view::JoinSuitePath("C:\\Temp\\", "Recorded"), "C:\\Temp\\Recorded");
    EXPECT_EQ(view::JoinSuitePath("/s/Temp/", "Recorded"), "/s/Temp/Recorded");
    EXPECT_EQ(view::JoinSuitePath("", "Recorded"), "Recorded");
}

// Zero and negative counts share one text, and 1 takes the singular. The recorded count is
// appended even when there is no data.
TEST(ViewRules, LineCountTexts)
{
    EXPECT_EQ(LineCountText(0), "No data");
    EXPECT_EQ(LineCountText(-4), "No data");
    EXPECT_EQ(LineCountText(1), "1 line total");
    EXPECT_EQ(LineCountText(123), "123 lines total");
    EXPECT_EQ(view::LinesTotalWithRecordedText(123, 456), "123 lines total (456 recorded)");
    EXPECT_EQ(view::LinesTotalWithRecordedText(0, 7), "No data (7 recorded)");
}

// The key after the tab is the page index plus one, with the tenth page on 0, as the digits lie on
// a keyboard.
TEST(ViewRules, ScreenMenuItemsCarryThePageKey)
{
    EXPECT_EQ(view::ScreenMenuText("Power", 0), "Power\t1");
    EXPECT_EQ(view::ScreenMenuText("Temps", 8), "Temps\t9");
    EXPECT_EQ(view::ScreenMenuText("Last", 9), "Last\t0");
}

TEST(ViewRules, TheLastLineShowsInTheLastRow)
{
    const struct
    {
        std::int32_t lines;
        std::int32_t rows;
        std::int32_t top;
    } cases[] = {
            {100, 30, 76}, // rows 76 to 100 under the five heading rows
            {25, 30, 1},   {0, 30, 1}, {31, 30, 7}, {100, 0, 106},
    };
    // The top line is lines - rows + 6 and at least 1: 31 - 30 + 6 = 7, while 25 - 30 + 6 = 1 just
    // reaches the limit. Zero rows give 106, beyond the last line.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines, " + std::to_string(c.rows) + " rows");
        EXPECT_EQ(tablescroll::VerticalMaximum(c.lines, c.rows), c.top);
    }
}

TEST(ViewRules, TheControllersCountIsWord198OfTheLiveFrame)
{
    // Word 198 starts at byte 396. The 9 in the word before it would show up if the reader were
    // off by one word.
    std::string frame(678, '\0');
    qkbytes::writeLE16(frame.data(), 396, 456);
    qkbytes::writeLE16(frame.data(), 394, 9);
    EXPECT_EQ(view::FrameRecordedLines(frame), 456);
    EXPECT_EQ(view::FrameRecordedLines(std::string_view(frame).substr(0, 398)), 456);
    // 398 bytes hold the word completely. With 397 its high byte is missing, and the answer must
    // be no value instead of half a number.
    EXPECT_FALSE(view::FrameRecordedLines(std::string_view(frame).substr(0, 397)));
    EXPECT_FALSE(view::FrameRecordedLines({}));
}

} // namespace
