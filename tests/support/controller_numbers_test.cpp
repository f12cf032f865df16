#include "support/controller_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// (65536 + 0xFFFF) * 2^(127 - 79) and (65536 + 1) * 2^(0 - 79)
const double Largest = std::ldexp(131071.0, 48);
const double Smallest = std::ldexp(65537.0, -79);

struct FloatCase
{
    double value;
    std::uint8_t exponentByte;
    std::uint16_t mantissa;
    bool exact; // converting back gives the value itself
};

// The controller's encoding as a plain loop: the reference the fast version must match.
void loopEncode(double value, std::uint16_t &mantissa, int &exponent, bool &negative)
{
    mantissa = 0;
    exponent = 0;
    negative = false;
    if (value == 0)
        return;
    if (value < 0) {
        value = -value;
        negative = true;
    }
    int k = 0;
    while (value < 65536) {
        value *= 2;
        ++k;
    }
    while (value >= 131072) {
        value /= 2;
        --k;
    }
    exponent = 79 - k;
    mantissa = static_cast<std::uint16_t>(value - 65536);
}

// Checks one value against the loop where the format can hold it, and against the rules for
// zero and saturation where it cannot.
void expectLikeLoop(double value)
{
    std::uint16_t m = 0;
    std::uint8_t e = 0;
    DoubleToControllerFloat(value, m, e);
    if (std::isnan(value)) {
        EXPECT_EQ(e, 0);
        EXPECT_EQ(m, 0);
        return;
    }
    const std::uint8_t sign = std::signbit(value) ? 0x80 : 0;
    if (std::isinf(value)) {
        EXPECT_EQ(e, sign | 0x7F);
        EXPECT_EQ(m, 0xFFFF);
        return;
    }
    std::uint16_t refM = 0;
    int refE = 0;
    bool refNegative = false;
    loopEncode(value, refM, refE, refNegative);
    if (value == 0 || refE < 0) {
        EXPECT_EQ(e, 0) << value;
        EXPECT_EQ(m, 0) << value;
    } else if (refE > 127) {
        EXPECT_EQ(e, sign | 0x7F) << value;
        EXPECT_EQ(m, 0xFFFF) << value;
    } else {
        EXPECT_EQ(e, (refNegative ? 0x80 : 0) | refE) << value;
        EXPECT_EQ(m, refM) << value;
    }
}

TEST(ControllerFloat, EncodesAndDecodesTheTableOfCases)
{
    const FloatCase cases[] = {
            {0.0, 0, 0, true},
            {-0.0, 0, 0, false},
            {1.0, 63, 0, true},
            {1.5, 63, 32768, true},
            {-2.0, 0xC0, 0, true},
            {65536.0, 79, 0, true},
            {0.1, 59, 39321, false}, // 39321.6: truncated, not rounded
            {1.0 + std::ldexp(1.0, -17), 63, 0, false},
            {1.0 + std::ldexp(3.0, -17), 63, 1, false},
            {Largest, 0x7F, 0xFFFF, true},
            {-Largest, 0xFF, 0xFFFF, true},
            {Smallest, 0, 1, true},
            {-Smallest, 0x80, 1, true},
            // Beyond the format: saturate with the sign, or give 0.
            {std::ldexp(1.0, 65), 0x7F, 0xFFFF, false},
            {-1e300, 0xFF, 0xFFFF, false},
            {Inf, 0x7F, 0xFFFF, false},
            {-Inf, 0xFF, 0xFFFF, false},
            {NaN, 0, 0, false},
            {-NaN, 0, 0, false},
            {std::ldexp(1.0, -64), 0, 0, false},
            {-1e-300, 0, 0, false},
            {std::numeric_limits<double>::denorm_min(), 0, 0, false},
    };
    for (const FloatCase &c : cases) {
        SCOPED_TRACE(c.value);
        std::uint16_t m = 0x5555;
        std::uint8_t e = 0x55;
        DoubleToControllerFloat(c.value, m, e);
        EXPECT_EQ(e, c.exponentByte);
        EXPECT_EQ(m, c.mantissa);
        if (c.exact) {
            EXPECT_EQ(ControllerFloatToDouble(m, e), c.value);
        }
    }
}

TEST(ControllerFloat, DecodesSignAndExponentIncludingANegativeZeroExponent)
{
    EXPECT_EQ(ControllerFloatToDouble(0, 0), 0.0);
    // Only exponent byte 0 with mantissa 0 is zero; with the sign bit it is a real number.
    EXPECT_EQ(ControllerFloatToDouble(0, 0x80), -std::ldexp(65536.0, -79));
    EXPECT_EQ(ControllerFloatToDouble(1, 0), Smallest);
    EXPECT_EQ(ControllerFloatToDouble(0, 63), 1.0);
    EXPECT_EQ(ControllerFloatToDouble(32768, 63), 1.5);
    EXPECT_EQ(ControllerFloatToDouble(0, 0xC0), -2.0);
    EXPECT_EQ(ControllerFloatToDouble(0, 79), 65536.0);
    EXPECT_EQ(ControllerFloatToDouble(0xFFFF, 0x7F), Largest);
    EXPECT_EQ(ControllerFloatToDouble(0xFFFF, 0xFF), -Largest);
}

TEST(ControllerFloat, EveryEncodingSurvivesARoundTrip)
{
    for (int e = 0; e < 256; ++e) {
        for (int m = 0; m < 65536; ++m) {
            if (e == 0 && m == 0)
                continue; // the one encoding of zero
            const double value = ControllerFloatToDouble(std::uint16_t(m), std::uint8_t(e));
            std::uint16_t outM = 0;
            std::uint8_t outE = 0;
            DoubleToControllerFloat(value, outM, outE);
            if (outM != m || outE != e)
                FAIL() << "exponent byte " << e << " mantissa " << m;
        }
    }
}

TEST(ControllerFloat, MatchesTheDoublingLoopAndNeverWrapsTheExponent)
{
    std::mt19937_64 random(20080101);
    // Values throughout the format's range and a little beyond it on both sides.
    std::uniform_int_distribution<int> exponent(-70, 70);
    std::uniform_real_distribution<double> fraction(0.5, 1.0);
    for (int i = 0; i < 200000; ++i) {
        const double value = std::ldexp(fraction(random), exponent(random));
        expectLikeLoop(value);
        expectLikeLoop(-value);
    }
    // Either side of every power of two, where the loop's count changes.
    for (int p = -66; p <= 68; ++p) {
        const double power = std::ldexp(1.0, p);
        for (double v : {power, std::nextafter(power, 0.0), std::nextafter(power, Inf)}) {
            expectLikeLoop(v);
            expectLikeLoop(-v);
        }
    }
    // Any bit pattern at all, NaNs and subnormals included.
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        expectLikeLoop(value);
    }
}

TEST(ControllerFrequency, DecodesCountsOfEveryCode)
{
    struct Case
    {
        std::uint8_t code;
        std::uint16_t count;
        double hertz;
    };
    const Case cases[] = {
            {2, 64000, 1000.0},
            {0, 65535, 250000.0 / 65535},
            {0, 1, 250000.0},
            {10, 1, 2.74877906944e17},
            {11, 1, 250000.0 * std::pow(16.0, 11)},
            {12, 2, 250000.0 * std::pow(16.0, 12) / 2},
            {2, 0, 0.0},
            {13, 1, 0.0},
            {255, 64000, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.code) << "/" << c.count);
        EXPECT_EQ(ControllerFrequency(c.code, c.count), c.hertz);
    }
}

TEST(ControllerFrequency, EncodesInTheRangeAboveEachBound)
{
    struct Case
    {
        double hertz;
        std::uint8_t code;
        std::uint16_t count;
    };
    const Case cases[] = {
            {1000.0, 2, 64000},
            {3.9, 0, 64102},
            {3.8148, 0, 65534},
            {61.0361, 0, 4095}, // a bound itself belongs to the range below
            {61.0362, 1, 65534},
            {976.5775, 2, 65534},
            {4000061.036, 4, 4095},
            {4000061.037, 5, 65534},
            {262144000000.0, 5, 1},
            // Nothing to count: all code 0, count 0.
            {3.8147, 0, 0},
            {3.8, 0, 0},
            {0.0, 0, 0},
            {-5.0, 0, 0},
            {262144000001.0, 0, 0},
            {Inf, 0, 0},
            {-Inf, 0, 0},
            {NaN, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hertz);
        ControllerFrequencyCount out {7, 7};
        EXPECT_EQ(&ControllerFrequencyEncode(out, c.hertz), &out);
        EXPECT_EQ(out.code, c.code);
        EXPECT_EQ(out.count, c.count);
    }
}

TEST(ControllerFrequency, EncodedCountsGiveTheFrequencyBackToTheirResolution)
{
    std::mt19937_64 random(976);
    std::uniform_real_distribution<double> logHertz(std::log(3.8148), std::log(262144000000.0));
    for (int i = 0; i < 100000; ++i) {
        const double hertz = std::exp(logHertz(random));
        ControllerFrequencyCount out;
        ControllerFrequencyEncode(out, hertz);
        ASSERT_LE(out.code, 5) << hertz;
        ASSERT_GT(out.count, 0) << hertz;
        // The count is truncated, so the decoded frequency is at or just above the value.
        const double back = ControllerFrequency(out.code, out.count);
        EXPECT_GE(back, hertz * (1 - 1e-12)) << hertz;
        EXPECT_LT(back, hertz * (1.0 + 1.0 / out.count) * (1 + 1e-12)) << hertz;
        // The finest range was taken: the next faster clock would overflow the count.
        if (out.code < 5) {
            EXPECT_GT(ControllerFrequency(out.code + 1, 1) / hertz, 65534.9) << hertz;
        }
    }
}

} // namespace
