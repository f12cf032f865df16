/*
 * Checks the text helpers at their edges: empty input, input that is blank throughout, and bytes
 * above ASCII. The skipping helper returns a view into its argument, so its test keeps the text in
 * named strings while it compares pointers. The splitting and padding tests run through tables of
 * cases and print the source text on failure.
 */
#include "support/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Text, BlankIsBytesOneToThirtyTwoOnly)
{
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end. Bytes from 128 up turn negative where char is signed, so a plain comparison with 32
    // would accept them.
    for (int byte = 0; byte < 256; ++byte) {
        const bool expected = byte >= 1 && byte <= 32;
        EXPECT_EQ(IsBlank(static_cast<char>(byte)), expected) << "byte " << byte;
    }
}

TEST(Text, TrimTrailingBlanksKeepsLettersAboveAscii)
{
    EXPECT_EQ(TrimTrailingBlanks("abc \t\r\n  "), "abc");
    EXPECT_EQ(TrimTrailingBlanks(" a b \x01"), " a b");
    EXPECT_EQ(TrimTrailingBlanks("caf\xE9"), "caf\xE9");
    EXPECT_EQ(TrimTrailingBlanks("x\xA0 "), "x\xA0");
    EXPECT_EQ(TrimTrailingBlanks("   "), "");
    EXPECT_EQ(TrimTrailingBlanks(""), "");
}

TEST(Text, SkipLeadingBlanksPointsIntoTheCallersText)
{
    const std::string allBlank = "   ";
    const std::string_view rest = SkipLeadingBlanks(allBlank);
    EXPECT_TRUE(rest.empty());
    // Blank text yields an empty view at its end, three bytes in, so positions can still be worked
    // out against the caller's text.
    EXPECT_EQ(rest.data(), allBlank.data() + 3);

    const std::string text = " \t\r\nvalue  ";
    EXPECT_EQ(SkipLeadingBlanks(text).data(), text.data() + 4);
    EXPECT_EQ(SkipLeadingBlanks(text), "value  ");
    EXPECT_EQ(SkipLeadingBlanks("\xE9t\xE9"), "\xE9t\xE9");
    EXPECT_TRUE(SkipLeadingBlanks("").empty());
}

TEST(Text, SplitAtBarCutsAtTheFirstBar)
{
    struct Case
    {
        const char *source;
        const char *text;
        const char *comment;
    };
    // Later bars stay in the comment, and blanks straight after the first bar go: "a|b | c" gives
    // "a" and "b | c".
    const Case cases[] = {
            {"abc|  note", "abc", "note"},
            {"abc", "abc", ""},
            {"a|b | c", "a", "b | c"},
            {"|x", "", "x"},
            {"abc|   ", "abc", ""},
            {"abc|", "abc", ""},
            {"", "", ""},
    };
    for (const Case &c : cases) {
        const BarSplit split = SplitAtBar(c.source);
        EXPECT_EQ(split.text, c.text) << c.source;
        EXPECT_EQ(split.comment, c.comment) << c.source;
    }
}

TEST(Text, PadTextOnEitherSide)
{
    struct Case
    {
        const char *source;
        char fill;
        std::uint16_t width;
        bool right;
        const char *expected;
    };
    // The side also decides about cutting: with right set, "123456" at width 4 becomes "1234",
    // while padding on the left leaves the longer text whole.
    const Case cases[] = {
            {"12", '0', 5, false, "00012"},   {"12", '0', 5, true, "12000"},
            {"123456", '0', 4, true, "1234"}, {"123456", '0', 4, false, "123456"},
            {"1234", ' ', 4, false, "1234"},  {"1234", ' ', 4, true, "1234"},
            {"", '*', 3, false, "***"},       {"", '*', 3, true, "***"},
            {"ab", '*', 0, true, ""},         {"ab", '*', 0, false, "ab"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PadText(c.source, c.fill, c.width, c.right), c.expected)
                << c.source << " width " << c.width << (c.right ? " right" : " left");
    }
    // The width is not limited by any destination buffer.
    EXPECT_EQ(PadText("x", '-', 1000, false).size(), 1000u);
}

TEST(Text, CountTrailingDigitsCountsFromTheEnd)
{
    EXPECT_EQ(CountTrailingDigits("run0042"), 4u);
    EXPECT_EQ(CountTrailingDigits("run"), 0u);
    EXPECT_EQ(CountTrailingDigits("12a"), 0u);
    EXPECT_EQ(CountTrailingDigits("789"), 3u);
    EXPECT_EQ(CountTrailingDigits(""), 0u);
    // Counting stops at the first byte from the end that is no digit, so the 7 before the blank is
    // left out.
    EXPECT_EQ(CountTrailingDigits("7 8"), 1u);
    // A text longer than any work buffer the caller might have had.
    EXPECT_EQ(CountTrailingDigits("x" + std::string(5000, '9')), 5000u);
}

TEST(Text, RemoveCountAndFindChars)
{
    EXPECT_EQ(RemoveChars("a-b_c-d", "-_"), "abcd");
    EXPECT_EQ(RemoveChars("abc", ""), "abc");
    EXPECT_EQ(RemoveChars("\xE9t\xE9", "\xE9"), "t");
    EXPECT_EQ(RemoveChars("---", "-"), "");

    EXPECT_EQ(CountChar("a,b,,c", ','), 3u);
    EXPECT_EQ(CountChar("abc", 'x'), 0u);
    EXPECT_EQ(CountChar("", ','), 0u);

    EXPECT_EQ(FindChar("abcabc", 'c'), 2u);
    EXPECT_EQ(FindChar("abc", 'x'), std::string_view::npos);
    EXPECT_EQ(FindChar("", 'a'), std::string_view::npos);
}

} // namespace
