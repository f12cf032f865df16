// The checked mathematics functions: which arguments are errors of which kind, and that the
// process's hook decides the result of exactly those calls.

#include "platform/math_errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using platform::MathError;
using platform::MathErrorKind;

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// None of the error cases has this as its natural result, so getting it back proves that the
// hook's return value was used.
constexpr double HookValue = -4321.5;

// The hook is a plain function pointer and cannot capture anything, so it leaves its reports in
// this global. SetUp empties it because it outlives the single test.
std::vector<MathError> reports;

double recordingHook(const MathError &error)
{
    reports.push_back(error);
    return HookValue;
}

// Restores the default hook whatever a test did.
class MathErrors : public ::testing::Test
{
protected:
    void SetUp() override { reports.clear(); }
    void TearDown() override { platform::setMathErrorHook(nullptr); }
};

// One call of a checked function with its arguments, in a form that lets functions of one and of
// two arguments share the same tables.
struct Call
{
    // Compared with the function name in the error report, so it must match that name exactly and
    // is more than a label.
    const char *name;
    double (*call)(double, double);
    double argument;
    // Stays 0.0 for functions of one argument, and the report is expected to hold 0.0 as its
    // exponent too.
    double exponent;
};

// This and the adapters below give the functions of one argument the signature that Call needs;
// the second argument is dropped.
double sinOf(double x, double)
{
    return platform::checkedSin(x);
}
double cosOf(double x, double)
{
    return platform::checkedCos(x);
}
double tanOf(double x, double)
{
    return platform::checkedTan(x);
}
double asinOf(double x, double)
{
    return platform::checkedAsin(x);
}
double acosOf(double x, double)
{
    return platform::checkedAcos(x);
}
double atanOf(double x, double)
{
    return platform::checkedAtan(x);
}
double powOf(double x, double y)
{
    return platform::checkedPow(x, y);
}

// A call that must be reported, with the kind of error and the result expected when nothing
// replaces it.
struct ErrorCase
{
    Call call;
    MathErrorKind kind;
    // What the function gives without a hook of its own: a non-number or this infinity.
    bool naturalIsNaN;
    // Read only when naturalIsNaN is false; the other rows fill it with 0.0.
    double naturalInfinity;
};

// Shared by the test of the default hook and the test of the recording hook, so a row added here
// is checked both ways.
const std::vector<ErrorCase> &errorCases()
{
    // A negative base with a fractional exponent is a domain error even where a real root exists,
    // as with -8 and 1/3. The sign of an infinity follows the base when the exponent is an odd
    // integer: -0.0 to the power -3 and -10 to the power 401 both give minus infinity. 10 to the
    // power 400 overflows because a double ends near 1.8e308.
    static const std::vector<ErrorCase> cases = {
            {{"sin", sinOf, Inf, 0.0}, MathErrorKind::Domain, true, 0.0},
            {{"cos", cosOf, -Inf, 0.0}, MathErrorKind::Domain, true, 0.0},
            {{"tan", tanOf, Inf, 0.0}, MathErrorKind::Domain, true, 0.0},
            {{"asin", asinOf, 1.0000001, 0.0}, MathErrorKind::Domain, true, 0.0},
            {{"asin", asinOf, -2.0, 0.0}, MathErrorKind::Domain, true, 0.0},
            {{"acos", acosOf, 2.0, 0.0}, MathErrorKind::Domain, true, 0.0},
            {{"acos", acosOf, -Inf, 0.0}, MathErrorKind::Domain, true, 0.0},
            {{"pow", powOf, -8.0, 1.0 / 3.0}, MathErrorKind::Domain, true, 0.0},
            {{"pow", powOf, -2.0, 0.5}, MathErrorKind::Domain, true, 0.0},
            {{"pow", powOf, 0.0, -1.0}, MathErrorKind::Pole, false, Inf},
            {{"pow", powOf, -0.0, -3.0}, MathErrorKind::Pole, false, -Inf},
            {{"pow", powOf, 0.0, -0.5}, MathErrorKind::Pole, false, Inf},
            {{"pow", powOf, 10.0, 400.0}, MathErrorKind::Overflow, false, Inf},
            {{"pow", powOf, -10.0, 401.0}, MathErrorKind::Overflow, false, -Inf},
    };
    return cases;
}

TEST_F(MathErrors, DefaultHookKeepsTheNaturalResult)
{
    // Holds at the start of each test because TearDown of the one before put the default back.
    EXPECT_EQ(platform::mathErrorHook(), &platform::keepNaturalResult);
    for (const ErrorCase &c : errorCases()) {
        SCOPED_TRACE(std::string(c.call.name) + "(" + std::to_string(c.call.argument) + ", "
                     + std::to_string(c.call.exponent) + ")");
        const double result = c.call.call(c.call.argument, c.call.exponent);
        if (c.naturalIsNaN)
            EXPECT_TRUE(std::isnan(result)) << result;
        else
            EXPECT_EQ(result, c.naturalInfinity);
    }
}

TEST_F(MathErrors, EachErrorIsReportedOnceAndTheHookGivesTheResult)
{
    platform::setMathErrorHook(&recordingHook);
    for (const ErrorCase &c : errorCases()) {
        SCOPED_TRACE(std::string(c.call.name) + "(" + std::to_string(c.call.argument) + ", "
                     + std::to_string(c.call.exponent) + ")");
        // Emptied for each case, so that a size of 1 below means exactly one report for this call.
        reports.clear();
        EXPECT_EQ(c.call.call(c.call.argument, c.call.exponent), HookValue);
        // An assertion and not an expectation, since front() on an empty vector is undefined.
        ASSERT_EQ(reports.size(), 1u);
        const MathError &error = reports.front();
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_EQ(std::string(error.function), c.call.name);
        EXPECT_EQ(error.argument, c.call.argument);
        EXPECT_EQ(error.exponent, c.call.exponent);
        // A NaN is not equal even to itself, so it needs isnan instead of a comparison.
        if (c.naturalIsNaN)
            EXPECT_TRUE(std::isnan(error.naturalResult));
        else
            EXPECT_EQ(error.naturalResult, c.naturalInfinity);
    }
}

// The recording hook is installed for the whole test and must stay unused. Besides the values,
// this checks the borders of the error cases, such as asin at exactly 1 and a negative base with
// an integer exponent.
TEST_F(MathErrors, ValidArgumentsNeverReachTheHook)
{
    platform::setMathErrorHook(&recordingHook);
    struct ValidCase
    {
        Call call;
        double expected;
    };
    const double pi = std::acos(-1.0);
    const std::vector<ValidCase> cases = {
            {{"sin", sinOf, pi / 2, 0.0}, 1.0},
            {{"cos", cosOf, 0.0, 0.0}, 1.0},
            // Near the pole the tangent is large but finite: no pole in floating point.
            {{"tan", tanOf, pi / 4, 0.0}, 1.0},
            {{"asin", asinOf, 1.0, 0.0}, pi / 2},
            {{"acos", acosOf, -1.0, 0.0}, pi},
            {{"atan", atanOf, Inf, 0.0}, pi / 2},
            {{"atan", atanOf, -1e308, 0.0}, -pi / 2},
            {{"pow", powOf, -2.0, 3.0}, -8.0},
            {{"pow", powOf, -2.0, -2.0}, 0.25},
            {{"pow", powOf, 0.0, 0.0}, 1.0},
            {{"pow", powOf, 0.0, 2.0}, 0.0},
            {{"pow", powOf, 2.0, 0.5}, std::sqrt(2.0)},
            // Infinite arguments give their limits without an error.
            {{"pow", powOf, Inf, 2.0}, Inf},
            {{"pow", powOf, 2.0, -Inf}, 0.0},
            {{"pow", powOf, -Inf, 0.5}, Inf},
            // Tiny results are no error either.
            {{"pow", powOf, 10.0, -400.0}, 0.0},
    };
    for (const ValidCase &c : cases) {
        SCOPED_TRACE(std::string(c.call.name) + "(" + std::to_string(c.call.argument) + ", "
                     + std::to_string(c.call.exponent) + ")");
        // The comparison allows a few units in the last place, which the rounded pi needs, and
        // still accepts equal infinities.
        EXPECT_DOUBLE_EQ(c.call.call(c.call.argument, c.call.exponent), c.expected);
    }
    // The double pi / 2 lies slightly off the true value, so the tangent comes out near 1.6e16 and
    // stays finite.
    const double nearPole = platform::checkedTan(pi / 2);
    EXPECT_TRUE(std::isfinite(nearPole));
    EXPECT_GT(std::fabs(nearPole), 1e15);
    // A non-number in gives a non-number out, without an error.
    EXPECT_TRUE(std::isnan(platform::checkedSin(NaN)));
    EXPECT_TRUE(std::isnan(platform::checkedAsin(NaN)));
    EXPECT_TRUE(std::isnan(platform::checkedPow(-2.0, NaN)));
    EXPECT_TRUE(std::isnan(platform::checkedPow(NaN, -1.0)));
    // The condition guards front(), because the message is built only when the check fails and
    // must cope with either state.
    EXPECT_TRUE(reports.empty()) << reports.size() << " reports, the first for "
                                 << (reports.empty() ? "" : reports.front().function);
}

// Returns a value unlike HookValue and records nothing, so the next test can tell which of the two
// hooks ran.
double firstHook(const MathError &)
{
    return 1.0;
}

// Each call of the setter must return the hook installed by the step before. Between them asin(3),
// a domain error, shows which hook is active: 1.0 from the first, HookValue from the second and a
// NaN from the default.
TEST_F(MathErrors, SetterGivesThePreviousHookAndNullRestoresTheDefault)
{
    EXPECT_EQ(platform::setMathErrorHook(&firstHook), &platform::keepNaturalResult);
    EXPECT_EQ(platform::checkedAsin(3.0), 1.0);
    EXPECT_EQ(platform::setMathErrorHook(&recordingHook), &firstHook);
    EXPECT_EQ(platform::checkedAsin(3.0), HookValue);
    EXPECT_EQ(platform::setMathErrorHook(nullptr), &recordingHook);
    EXPECT_EQ(platform::mathErrorHook(), &platform::keepNaturalResult);
    EXPECT_TRUE(std::isnan(platform::checkedAsin(3.0)));
    // Three errors occurred, but only the one under recordingHook was recorded.
    EXPECT_EQ(reports.size(), 1u);
}

} // namespace
