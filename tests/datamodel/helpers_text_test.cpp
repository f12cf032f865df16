/*
 * Checks the small text functions that trim spaces, pad to a width, cut at a blank and count
 * decimals. Most tests run a table of inputs and expected results, with SCOPED_TRACE naming the
 * row that fails. The tests share no state, so a row or a test can be added anywhere.
 */
#include "datamodel/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(HelpersTrimText, RemovesOnlyLeadingAndTrailingSpaces)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    // The last row gives its lengths explicitly, because a string built from a plain literal would
    // end at the zero byte. That byte is kept like any other character.
    const std::vector<Case> cases {
            {"  ab c  ", "ab c"},
            {"abc", "abc"},
            {"    ", ""},
            {" x", "x"},
            // Only the space is trimmed: tabs and other control bytes stay.
            {"\tab\t", "\tab\t"},
            {" \xe9t\xe9 ", "\xe9t\xe9"},
            {std::string(" a\0b ", 5), std::string("a\0b", 3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TrimText(c.text), c.expected);
    }
}

TEST(HelpersTrimText, EmptyAndOverLongTextsComeBackUnchanged)
{
    EXPECT_EQ(TrimText(""), "");
    // One space on each side brings the text to exactly TrimTextLimit, and it comes back with both
    // spaces. A caller can't count on a trimmed result from that length on.
    const std::string limit = " " + std::string(TrimTextLimit - 2, 'x') + " ";
    ASSERT_EQ(limit.size(), TrimTextLimit);
    EXPECT_EQ(TrimText(limit), limit);
    const std::string longer = "  " + std::string(5000, 'y') + "  ";
    EXPECT_EQ(TrimText(longer), longer);
    // One below the limit is trimmed as usual.
    const std::string below = " " + std::string(TrimTextLimit - 3, 'z') + " ";
    EXPECT_EQ(TrimText(below), std::string(TrimTextLimit - 3, 'z'));
}

TEST(HelpersTrimText, ResultOfATrimCanBeTrimmedAgain)
{
    // The result is a value of its own, so feeding it back reads no overwritten buffer.
    const std::string once = TrimText("   inner  ");
    EXPECT_EQ(TrimText(TrimText("   inner  ")), "inner");
    EXPECT_EQ(once, "inner");
}

TEST(HelpersPadDisplayText, FillsCutsAndMovesToTheWidth)
{
    struct Case
    {
        std::string text;
        char fill;
        std::size_t width;
        bool padRight;
        std::string expected;
    };
    // Padding on the right also cuts: "123456" at width 4 gives "1234", and width 0 gives an empty
    // text. Padding on the left never cuts, so the same text comes back whole and may be wider
    // than asked.
    const std::vector<Case> cases {
            {"12", ' ', 5, false, "   12"},   {"12", ' ', 5, true, "12   "},
            {"123456", ' ', 4, true, "1234"}, {"123456", ' ', 4, false, "123456"},
            {"1234", ' ', 4, false, "1234"},  {"1234", ' ', 4, true, "1234"},
            {"", ' ', 3, false, "   "},       {"", ' ', 3, true, "   "},
            {"ab", ' ', 0, true, ""},         {"7", '0', 3, false, "007"},
            {"7", '*', 3, true, "7**"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text + " width " + std::to_string(c.width)
                     + (c.padRight ? " right" : " left"));
        EXPECT_EQ(PadDisplayTextWith(c.text, c.fill, c.width, c.padRight), c.expected);
        // PadDisplayText takes no fill character and pads with spaces, so the rows with another
        // fill don't apply to it.
        if (c.fill == ' ') {
            EXPECT_EQ(PadDisplayText(c.text, c.width, c.padRight), c.expected);
        }
    }
}

TEST(HelpersPadDisplayText, WideWidthsNeedNoBufferFromTheCaller)
{
    const std::string padded = PadDisplayText("name", 70000, true);
    ASSERT_EQ(padded.size(), 70000u);
    EXPECT_EQ(padded.substr(0, 5), "name ");
    // The search starts at index 4, just past "name", so finding nothing proves that the other
    // 69996 characters are all spaces.
    EXPECT_EQ(padded.find_first_not_of(' ', 4), std::string::npos);
}

TEST(HelpersCutAtInnerBlank, EndsTheTextAtItsFirstBlankAfterTheFirstCharacter)
{
    struct Case
    {
        std::string text;
        std::string expected;
    };
    // The search for a blank starts at the second character. So " ab cd" keeps its leading blank
    // and is cut at index 3, and a lone blank stays as it is.
    const std::vector<Case> cases {
            {"ab cd ef", "ab"}, {" ab cd", " ab"}, {"abc", "abc"},
            {"a ", "a"},        {" ", " "},        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::string cut = CutAtInnerBlank(c.text);
        EXPECT_EQ(cut, c.expected);
    }
}

TEST(HelpersDigitsAfterPoint, CountsAfterTheLastPointUpToSix)
{
    struct Case
    {
        std::string text;
        int expected;
    };
    // "1.2.34" counts from its last point and gives 2. Seven decimals still give 6, and the text
    // before the point need not be a number, as "x.12345678901" shows.
    const std::vector<Case> cases {
            {"12.345", 3},    {"12", 0},       {"", 0},
            {"1.", 0},        {".5", 1},       {"1.2.34", 2},
            {"0.1234567", 6}, {"0.123456", 6}, {"x.12345678901", 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DigitsAfterPoint(c.text), c.expected);
    }
}

} // namespace
