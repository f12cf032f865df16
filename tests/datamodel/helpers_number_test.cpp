/*
 * Pins down how many digits IntegerDigits counts before a float's decimal point, and how that
 * count serves as a precision for "%g".
 */
#include "datamodel/integer_digits.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(HelpersIntegerDigits, CountsDigitsBeforeThePoint)
{
    struct Case
    {
        float value;
        int expected;
    };
    // The sign is not counted, and 9.99 stays at 1 because nothing is rounded up. FLT_MAX is about
    // 3.4e38, which takes 39 digits.
    const std::vector<Case> cases {
            {0.0f, 0},     {-0.0f, 0},  {0.5f, 0},     {0.999f, 0},    {1.0f, 1},    {7.9f, 1},
            {-7.9f, 1},    {9.99f, 1},  {10.0f, 2},    {99.5f, 2},     {100.0f, 3},  {-123.4f, 3},
            {99999.0f, 5}, {1.0e6f, 7}, {FLT_MAX, 39}, {-FLT_MAX, 39}, {FLT_MIN, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IntegerDigits(c.value), c.expected);
    }
}

TEST(HelpersIntegerDigits, NotANumberAndInfinitiesGiveZero)
{
    EXPECT_EQ(IntegerDigits(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(IntegerDigits(-std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(IntegerDigits(std::numeric_limits<float>::infinity()), 0);
    EXPECT_EQ(IntegerDigits(-std::numeric_limits<float>::infinity()), 0);
}

TEST(HelpersIntegerDigits, WithTheDecimalsItGivesTheSignificantDigitsOfAConversion)
{
    // The viewer's conversion: "%g" to IntegerDigits + decimals significant digits.
    struct Case
    {
        float value;
        int decimals;
        std::string expected;
    };
    // 123.456 has 3 digits before the point, so 2 decimals make "%.5g" and "123.46". -7.25 is
    // exact in binary and lies halfway, so it rounds to the even digit, "-7.2". 0.5 with 3
    // decimals stays "0.5" because "%g" drops trailing zeros.
    const std::vector<Case> cases {
            {123.456f, 2, "123.46"},
            {-7.25f, 1, "-7.2"},
            {1500.0f, 0, "1500"},
            {0.5f, 3, "0.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        char text[64];
        std::snprintf(text, sizeof text, "%.*g", IntegerDigits(c.value) + c.decimals,
                      static_cast<double>(c.value));
        EXPECT_EQ(text, c.expected);
    }
}

} // namespace
