/*
 * Compares the viewer's short display texts with literal strings, so that a lost blank or a wrong
 * plural shows, and traces the search for the line a date is read from. The tests call free
 * functions and share no state; the search learns which lines are data from a callback.
 */
#include "viewer/core/status_texts.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

TEST(StatusTexts, LineCountPageAndConfiguration)
{
    EXPECT_EQ(LineCountText(0), "No data");
    EXPECT_EQ(LineCountText(1), "1 line total");
    EXPECT_EQ(LineCountText(2), "2 lines total");
    EXPECT_EQ(LineCountText(65535), "65535 lines total");

    const struct
    {
        int topLine;
        const char *text;
    } pages[] = {{1, "Page 1"}, {40, "Page 1"}, {41, "Page 2"}, {81, "Page 3"}};
    for (const auto &page : pages)
        EXPECT_EQ(PageNumberText(page.topLine), page.text) << page.topLine;

    EXPECT_EQ(ConfigNameText("ENGINE1"), "Config: ENGINE1");
    EXPECT_EQ(ConfigNameText(""), "Config: ");
    EXPECT_EQ(ConfigNameText(nullptr), "Config: None");
}

TEST(StatusTexts, TestedOnIsTheDateAndTimeOfTheLine)
{
    // Month, day, hour and minute are padded with blanks to two places and the year to four, which
    // keeps the text's width fixed for ordinary dates.
    EXPECT_EQ(TestedOnText(3, 7, 2024, 9, 5), "Tested on:  3/ 7/2024 at  9: 5");
    EXPECT_EQ(TestedOnText(12, 31, 1999, 23, 59), "Tested on: 12/31/1999 at 23:59");
    // Rounded as the format rounds, never cut.
    EXPECT_EQ(TestedOnText(11.6f, 1, 98, 0, 0), "Tested on: 12/ 1/  98 at  0: 0");
    // A value far out of range makes a long text, not an overrun.
    EXPECT_EQ(TestedOnText(1e30f, 1, 2000, 1, 1).substr(0, 14), "Tested on: 100");
}

TEST(StatusTexts, TheDateIsReadFromTheFirstDataLine)
{
    const std::set<int> comments = {1, 2, 4};
    std::vector<int> asked;
    const auto isData = [&](std::int32_t line) {
        asked.push_back(line);
        return comments.count(line) == 0;
    };
    EXPECT_EQ(FirstDataLine(10, isData), 3);
    EXPECT_EQ(asked, (std::vector<int> {1, 2, 3})) << "the search stops at the line it gives";

    EXPECT_EQ(FirstDataLine(2, isData), 0) << "only comment lines";
    EXPECT_EQ(FirstDataLine(0, isData), 0);
}

TEST(StatusTexts, AboutLines)
{
    EXPECT_EQ(AboutVersionText("Ostrel Data Viewer version"), "Ostrel Data Viewer version 5.2.0");
    EXPECT_EQ(AboutLibraryText("DLL Version:"), "DLL Version: 4.4.3");
}

} // namespace
