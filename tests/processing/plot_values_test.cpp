// The numbers of a plot: the order of lines sorted by X (against the insertion sort the draw
// order has always had), the value each compare mode draws, and the bounded value texts.

#include "processing/plot_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using plotvalues::BoundedDecimals;
using plotvalues::FixedText;
using plotvalues::PlottedValue;
using plotvalues::SignificantText;
using plotvalues::SortLinesByX;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// The draw order as it was first defined: each line in turn is inserted before the first line
// already placed whose X times the direction is not smaller than its own (so an equal X puts
// the later line first); a direction other than 1 or -1 counts as 1.
std::vector<std::int32_t> InsertionOrder(const std::vector<std::int32_t> &lines,
                                         const std::vector<float> &x, int direction)
{
    const float d = direction == -1 ? -1.0f : 1.0f;
    std::vector<std::int32_t> sorted;
    std::vector<float> keys;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const float key = x[i] * d;
        std::size_t at = 0;
        while (at < keys.size() && keys[at] < key)
            ++at;
        sorted.insert(sorted.begin() + std::ptrdiff_t(at), lines[i]);
        keys.insert(keys.begin() + std::ptrdiff_t(at), key);
    }
    return sorted;
}

// Line numbers 1, 2, ... for the given X values.
std::vector<std::int32_t> Numbered(std::size_t count)
{
    std::vector<std::int32_t> lines(count);
    for (std::size_t i = 0; i < count; ++i)
        lines[i] = std::int32_t(i + 1);
    return lines;
}

TEST(SortLinesByXTest, FiniteValuesComeInTheInsertionSortsOrder)
{
    struct Case
    {
        const char *what;
        std::vector<float> x;
        int direction;
    };
    const Case cases[] = {
            {"empty", {}, 1},
            {"one line", {4.0f}, 1},
            {"ascending input", {1.0f, 2.0f, 3.0f}, 1},
            {"reversed input", {3.0f, 2.0f, 1.0f}, 1},
            {"ties ascending", {2.0f, 1.0f, 2.0f, 1.0f, 2.0f}, 1},
            {"ties descending", {2.0f, 1.0f, 2.0f, 1.0f, 2.0f}, -1},
            {"all equal", {5.0f, 5.0f, 5.0f, 5.0f}, 1},
            {"descending mixed signs", {-1.5f, 3.0f, 0.0f, -7.0f, 3.0f, 2.0f}, -1},
            {"minus and plus zero tie", {0.0f, -0.0f, 0.0f, -0.0f}, 1},
            {"minus and plus zero descending", {-0.0f, 1.0f, 0.0f}, -1},
            {"direction 0 counts as ascending", {3.0f, 1.0f, 2.0f, 1.0f}, 0},
            {"direction 2 counts as ascending", {3.0f, 1.0f, 2.0f, 1.0f}, 2},
            {"direction -2 counts as ascending", {3.0f, 1.0f, 2.0f, 1.0f}, -2},
            {"large and tiny", {1e30f, -1e30f, 1e-30f, -1e-30f, 0.0f}, 1},
    };
    for (const Case &c : cases) {
        const std::vector<std::int32_t> given = Numbered(c.x.size());
        std::vector<std::int32_t> lines = given;
        SortLinesByX(lines, c.x, c.direction);
        EXPECT_EQ(lines, InsertionOrder(given, c.x, c.direction)) << c.what;
    }
}

TEST(SortLinesByXTest, ExplicitOrdersOfTiesAndDirections)
{
    // Written out so that the reference sort itself is checked as well.
    std::vector<std::int32_t> lines {10, 11, 12, 13, 14};
    const std::vector<float> x {2.0f, 1.0f, 2.0f, 1.0f, 3.0f};
    SortLinesByX(lines, x, 1);
    EXPECT_EQ(lines, (std::vector<std::int32_t> {13, 11, 12, 10, 14}));

    lines = {10, 11, 12, 13, 14};
    SortLinesByX(lines, x, -1);
    EXPECT_EQ(lines, (std::vector<std::int32_t> {14, 12, 10, 13, 11}));

    // The entries are moved as they stand, not renumbered.
    lines = {7, 3, 9};
    SortLinesByX(lines, std::vector<float> {0.5f, 0.25f, 0.75f}, 1);
    EXPECT_EQ(lines, (std::vector<std::int32_t> {3, 7, 9}));
}

TEST(SortLinesByXTest, NonFiniteValuesGoLastInReverseOrder)
{
    struct Case
    {
        const char *what;
        std::vector<float> x;
        int direction;
        std::vector<std::int32_t> expected; // of lines 1, 2, ...
    };
    const Case cases[] = {
            {"NaN among values", {2.0f, NaN, 1.0f, 1.0f}, 1, {4, 3, 1, 2}},
            {"NaN and both infinities", {2.0f, NaN, 1.0f, Inf, -Inf, 1.0f}, 1, {6, 3, 1, 5, 4, 2}},
            {"descending keeps them last", {2.0f, -Inf, 1.0f, NaN, 3.0f}, -1, {5, 1, 3, 4, 2}},
            {"only non-finite", {NaN, Inf, NaN}, 1, {3, 2, 1}},
            {"first line NaN", {NaN, 0.0f, -1.0f}, 1, {3, 2, 1}},
    };
    for (const Case &c : cases) {
        std::vector<std::int32_t> lines = Numbered(c.x.size());
        SortLinesByX(lines, c.x, c.direction);
        EXPECT_EQ(lines, c.expected) << c.what;
    }

    // Many NaNs among many values: the finite ones still come in the reference order, which a
    // comparison that breaks on NaN would not give.
    std::vector<float> x;
    std::vector<float> finite;
    for (int i = 0; i < 400; ++i) {
        const float v = float((i * 37) % 23) - 11.0f;
        if (i % 5 == 2) {
            x.push_back(NaN);
        } else {
            x.push_back(v);
            finite.push_back(v);
        }
    }
    std::vector<std::int32_t> lines = Numbered(x.size());
    SortLinesByX(lines, x, 1);
    std::vector<std::int32_t> finiteLines;
    std::vector<std::int32_t> nanLines;
    for (std::size_t i = 0; i < x.size(); ++i)
        (std::isnan(x[i]) ? nanLines : finiteLines).push_back(std::int32_t(i + 1));
    std::vector<std::int32_t> expected = InsertionOrder(finiteLines, finite, 1);
    expected.insert(expected.end(), nanLines.rbegin(), nanLines.rend());
    EXPECT_EQ(lines, expected);
}

TEST(PlottedValueTest, EachModeDrawsItsValue)
{
    using plotvalues::Change;
    using plotvalues::Difference;
    using plotvalues::Normal;
    struct Case
    {
        const char *what;
        int mode;
        float y;
        float b;
        float scale;
        float expected;
    };
    const Case cases[] = {
            {"normal scales", Normal, 2.5f, 7.0f, 10.0f, 25.0f},
            {"normal ignores the main value", Normal, 3.0f, 100.0f, 1.0f, 3.0f},
            {"normal small scale", Normal, 50.0f, 0.0f, 0.01f, 0.5f},
            {"difference ignores the scale", Difference, 12.0f, 5.0f, 10.0f, 7.0f},
            {"difference negative", Difference, 5.0f, 12.0f, 1000.0f, -7.0f},
            {"difference of equal values", Difference, 4.0f, 4.0f, 10.0f, 0.0f},
            {"change ignores the scale", Change, 60.0f, 50.0f, 10.0f, 20.0f},
            {"change negative", Change, 10.0f, 20.0f, 1.0f, -50.0f},
            {"change against a negative main value", Change, -30.0f, -20.0f, 1.0f, 50.0f},
            {"change of the main file itself", Change, 8.0f, 8.0f, 1.0f, 0.0f},
            {"change with b 0 and y positive", Change, 5.0f, 0.0f, 10.0f, 100.0f},
            {"change with b 0 and y negative", Change, -3.0f, 0.0f, 1.0f, 100.0f},
            {"change with b 0 and y 0", Change, 0.0f, 0.0f, 10.0f, 0.0f},
            {"change with b minus 0 and y 0", Change, 0.0f, -0.0f, 1.0f, 0.0f},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(PlottedValue(c.mode, c.y, c.b, c.scale), c.expected) << c.what;
}

// The significant digits of a "%f" or "%g" text: the digits from the first non-zero one to the
// last one written.
int SignificantDigits(const std::string &text)
{
    const std::string mantissa = text.substr(0, text.find_first_of("eE"));
    std::string digits;
    for (char c : mantissa)
        if (c >= '0' && c <= '9')
            digits += c;
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? 0 : int(digits.size() - first);
}

TEST(ValueTextTest, DecimalsAreBoundedToSeventeenSignificantDigits)
{
    struct Case
    {
        double value;
        int decimals;
        int expected;
    };
    const Case cases[] = {
            {1.5, 2, 2},         {1.5, 255, 16}, {0.5, 255, 17}, {12345.0, 255, 12},
            {-12345.0, 255, 12}, {0.0, 255, 17}, {9.99, 20, 16}, {1e20, 3, 0},
            {3.0, -4, 0},        {123.25, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BoundedDecimals(c.value, c.decimals), c.expected)
                << c.value << " with " << c.decimals;

    EXPECT_EQ(FixedText(12.345678, 2), "12.35");
    EXPECT_EQ(FixedText(-3.0, 0), "-3");
    EXPECT_EQ(FixedText(1.0 / 3.0, 255), "0.33333333333333331");
    for (const double value : {1.0 / 3.0, 2.0 / 3.0 * 1000.0, 98765.4321, -0.0625, 1234567.0}) {
        const std::string text = FixedText(value, 255);
        EXPECT_LE(SignificantDigits(text), 17) << text;
        EXPECT_LT(text.size(), 30u) << text;
    }
    // The largest float the library can hand over still fits, without decimals.
    const std::string largest = FixedText(std::numeric_limits<float>::max(), 255);
    EXPECT_EQ(largest.find('.'), std::string::npos) << largest;
    EXPECT_EQ(largest.size(), 39u) << largest;
}

TEST(ValueTextTest, SignificantTextKeepsThePointOfWholeNumbers)
{
    struct Case
    {
        double value;
        int digits;
        const char *expected;
    };
    const Case cases[] = {
            {25.0, 3, "25."},     {25.0, 2, "25."},          {-25.0, 4, "-25."},
            {0.0, 1, "0."},       {12.5, 4, "12.5"},         {12.5, 3, "12.5"},
            {3.14159, 3, "3.14"}, {0.0626, 2, "0.063"},      {1.0 / 3.0, 0, "0.3"},
            {1e20, 5, "1e+20"},   {123456.0, 3, "1.23e+05"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SignificantText(c.value, c.digits), c.expected)
                << c.value << " with " << c.digits;

    // Never more than 17 significant digits, however many are asked for.
    EXPECT_EQ(SignificantText(1.0 / 3.0, 255), "0.33333333333333331");
    EXPECT_LE(SignificantDigits(SignificantText(2.0 / 3.0 * 1e10, 40)), 17);
    EXPECT_EQ(SignificantText(1e16, 17), "10000000000000000.");
}

} // namespace
