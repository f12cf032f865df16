#include "printer/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

struct NumberCase
{
    float value;
    std::uint8_t decimals;
    const char *expected;
};

TEST(SourceNumberText, FormatsWithGroupingAndRoundsTheShortestFormHalfAwayFromZero)
{
    const float inf = std::numeric_limits<float>::infinity();
    const NumberCase cases[] = {
            {12345.6f, 0, "12,346"},
            {0.005f, 2, "0.01"}, // the float lies just below 0.005
            {-0.005f, 2, "-0.01"},
            {0.125f, 2, "0.13"}, // half away from zero, not to even
            {2.5f, 0, "3"},
            {-2.5f, 0, "-3"},
            {0.0f, 0, "0"},
            {0.0f, 3, "0.000"},
            {-0.0f, 2, "0.00"},
            {-0.001f, 2, "0.00"}, // rounds to zero: no sign
            {-0.4f, 0, "0"},
            {999.5f, 0, "1,000"}, // the carry makes a new digit and a new group
            {9.995f, 2, "10.00"},
            {-999999.5f, 0, "-1,000,000"},
            {123.456f, 1, "123.5"},
            {100.0f, 3, "100.000"},
            {1e7f, 0, "10,000,000"},
            {1234567.0f, 1, "1,234,567.0"},
            {999.0f, 0, "999"},
            {-1000.0f, 0, "-1,000"},
            {0.1f, 20, "0.10000000000000000000"},
            {1e-10f, 3, "0.000"},
            {6e-4f, 3, "0.001"},
            {1.5e-45f, 2, "0.00"}, // the smallest subnormal
            {3.4028235e38f, 0, "340,282,350,000,000,000,000,000,000,000,000,000,000"},
            {inf, 2, "INF"},
            {-inf, 0, "-INF"},
            {std::numeric_limits<float>::quiet_NaN(), 2, "NAN"},
            {-std::numeric_limits<float>::quiet_NaN(), 0, "NAN"},
    };
    for (const NumberCase &c : cases)
        EXPECT_EQ(FormatChannelNumber(c.value, c.decimals), c.expected)
                << c.value << " with " << int(c.decimals) << " decimals";
}

TEST(SourceNumberText, DoublesRoundFromTheirOwnShortestForm)
{
    struct DoubleCase
    {
        double value;
        std::uint8_t decimals;
        const char *expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const DoubleCase cases[] = {
            {1234567.875, 2, "1,234,567.88"}, // as a float: 1234567.9, giving .90
            {-1234567.875, 2, "-1,234,567.88"},
            {16777217.0, 0, "16,777,217"}, // no float holds it
            {0.1, 20, "0.10000000000000000000"}, // the double's shortest form, not the float's
            {double(0.1f), 10, "0.1000000015"},
            {0.125, 2, "0.13"},
            {-0.001, 2, "0.00"},
            {9.995, 2, "10.00"}, // from the shortest form, though the double lies below
            {inf, 2, "INF"},
            {-inf, 0, "-INF"},
            {std::numeric_limits<double>::quiet_NaN(), 2, "NAN"},
    };
    for (const DoubleCase &c : cases)
        EXPECT_EQ(FormatChannelNumber(c.value, c.decimals), c.expected)
                << c.value << " with " << int(c.decimals) << " decimals";
    // Exponents beyond any float's.
    std::string huge = "1";
    for (int group = 0; group < 100; ++group)
        huge += ",000";
    EXPECT_EQ(FormatChannelNumber(1e300, 0), huge);
    EXPECT_EQ(FormatChannelNumber(2.5e-250, 250), "0." + std::string(249, '0') + "3");
}

TEST(SourceNumberText, HonoursEveryDecimalCountAFormatCanHold)
{
    // The 5 of -1234.5 uses up one decimal, so a count of 255 leaves 254 zeros to fill.
    const std::string formatted = FormatChannelNumber(-1234.5f, 255);
    EXPECT_EQ(formatted, "-1,234.5" + std::string(254, '0'));

    // The rounding digit can lie far behind the point.
    const std::string small = FormatChannelNumber(5e-40f, 40);
    // The shortest form of this float is 5e-40, so its one digit stands exactly at decimal 40,
    // behind 39 zeros.
    EXPECT_EQ(small, "0." + std::string(39, '0') + "5");
    // With 39 decimals the 5 is the first digit dropped; a half rounds away from zero and puts a 1
    // at decimal 39.
    EXPECT_EQ(FormatChannelNumber(5e-40f, 39), "0." + std::string(38, '0') + "1");
}

} // namespace
