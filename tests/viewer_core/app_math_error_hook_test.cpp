/*
 * Runs the platform's checked math functions with the viewer's error hook installed and looks at
 * both the value they return and MathErrorFlag. The hook and the flag are shared by the whole
 * process. The fixture therefore installs the hook and clears the flag before each test, then puts
 * back the earlier hook and clears the flag again.
 */
#include "viewer/core/math_error_hook.h"
#include "viewer/core/viewer_globals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

class ViewerMathHook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous_ = InstallMathErrorHook();
        MathErrorFlag = 0;
    }
    void TearDown() override
    {
        platform::setMathErrorHook(previous_);
        MathErrorFlag = 0;
    }

private:
    platform::MathErrorHook previous_ = nullptr;
};

TEST_F(ViewerMathHook, ErrorsGiveOneAndMarkTheTestUnderflowStaysNatural)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char *what;
        // Wrapped in a function so that the calculation runs inside the loop, after the flag has
        // been cleared.
        std::function<double()> call;
        double expected;
        bool flagged;
    } cases[] = {
            {"asin(2): domain", [] { return platform::checkedAsin(2.0); }, 1.0, true},
            {"acos(-3): domain", [] { return platform::checkedAcos(-3.0); }, 1.0, true},
            {"sin(inf): domain", [inf] { return platform::checkedSin(inf); }, 1.0, true},
            {"pow(-8, 0.5): domain", [] { return platform::checkedPow(-8.0, 0.5); }, 1.0, true},
            {"pow(0, -1): pole", [] { return platform::checkedPow(0.0, -1.0); }, 1.0, true},
            {"pow(10, 400): overflow", [] { return platform::checkedPow(10.0, 400.0); }, 1.0,
             true},
            {"pow(10, -400): underflow", [] { return platform::checkedPow(10.0, -400.0); }, 0.0,
             false},
            {"pow(2, 10)", [] { return platform::checkedPow(2.0, 10.0); }, 1024.0, false},
            {"asin(0.5)", [] { return platform::checkedAsin(0.5); }, std::asin(0.5), false},
    };
    for (const auto &c : cases) {
        // Cleared for each case, so that an error in one row cannot count for the next.
        MathErrorFlag = 0;
        EXPECT_EQ(c.call(), c.expected) << c.what;
        EXPECT_EQ(MathErrorFlag, c.flagged ? 1 : 0) << c.what;
    }
}

TEST_F(ViewerMathHook, TheHookIsTheProcesssOneAndGivesBackThePrevious)
{
    EXPECT_EQ(platform::mathErrorHook(), &MathErrorHook);
    // A second installation returns the viewer's own hook; previous_ is left alone, so TearDown()
    // still restores the earlier one.
    EXPECT_EQ(InstallMathErrorHook(), &MathErrorHook);
}

} // namespace
