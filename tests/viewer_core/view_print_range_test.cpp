// The print groups and the printed page range that a load takes from the viewer's print values.

#include "viewer/core/print_range.h"

#include "support/print_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>

namespace {

using Flags = std::array<std::uint16_t, 10>;

TEST(PrintGroups, ANumberOtherThanZeroKeepsTheGroupAndZeroClearsIt)
{
    // Groups 0 to 7 have channels, 8 and 9 have none.
    const Flags built {1, 1, 1, 1, 1, 1, 1, 1, 0, 0};
    const struct
    {
        const char *text;
        Flags expected;
    } cases[] = {
            {"1,0,0,0,0,0,0,0,0,0", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
            {"1,1", {1, 1, 1, 1, 1, 1, 1, 1, 0, 0}},
            {"0", {0, 1, 1, 1, 1, 1, 1, 1, 0, 0}},
            // Any number but 0 sets the group: 2 and -1 are not and-ed away bit by bit.
            {"2,-1,16", {1, 1, 1, 1, 1, 1, 1, 1, 0, 0}},
            {"1,1,1,1,1,1,1,1,1,1", {1, 1, 1, 1, 1, 1, 1, 1, 0, 0}},
            // Empty fields and fields that are no number leave their group alone.
            {",0,,x,0", {1, 0, 1, 1, 0, 1, 1, 1, 0, 0}},
            {" 0, 00,+0", {0, 0, 0, 1, 1, 1, 1, 1, 0, 0}},
            {"", {1, 1, 1, 1, 1, 1, 1, 1, 0, 0}},
            // Fields after the tenth are ignored.
            {"1,1,1,1,1,1,1,1,1,1,0,0", {1, 1, 1, 1, 1, 1, 1, 1, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Flags flags = built;
        printrange::ApplyPrintGroups(c.text, flags);
        EXPECT_EQ(flags, c.expected);
    }
}

TEST(PrintPages, LeadingNumbersReadAsTheCLibraryReadsThem)
{
    const struct
    {
        const char *text;
        long value;
    } cases[] = {
            {"12", 12},
            {"  7 pages", 7},
            {"-3", -3},
            {"+4", 4},
            {"abc", 0},
            {"", 0},
            {"9999", 9999},
            {"99999999999999999999", LONG_MAX},
            {"-99999999999999999999", LONG_MIN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(printsettings::viewer::LeadingNumber(c.text), c.value);
    }
}

TEST(PrintPages, ARangeFromTheSettingsStaysWithinThePrintedPages)
{
    const struct
    {
        const char *pages;
        long start;
        long end;
        int printed;
        int first;
        int last;
    } cases[] = {
            {"all", 3, 4, 5, 1, 5},
            {"all", 0, 9999, 0, 1, 1},
            {"range", 0, 9999, 5, 1, 5},
            {"range", 2, 4, 5, 2, 4},
            // An end before the start prints the start page alone.
            {"range", 3, 2, 5, 3, 3},
            {"range", 9, 9999, 5, 5, 5},
            {"range", 9, 2, 5, 5, 5},
            {"range", -4, -2, 5, 1, 1},
            {"range", 0, 0, 5, 1, 1},
            {"ALL", 2, 3, 5, 2, 3},
            {"range", LONG_MAX, LONG_MIN, 5, 5, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pages) + " " + std::to_string(c.start) + " to "
                     + std::to_string(c.end) + " of " + std::to_string(c.printed));
        const printrange::PageRange range
                = printrange::ComputePageRange(c.pages, c.start, c.end, c.printed);
        EXPECT_EQ(range.first, c.first);
        EXPECT_EQ(range.last, c.last);
    }
}

} // namespace
