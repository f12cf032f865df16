/*
 * Checks the platform clock: 32-bit tick arithmetic, replaceable tick and epoch sources, and the
 * conversion of epoch seconds to local time. An injected source stays in force until an empty one
 * is set, and a ZoneGuard sets the zone before each conversion so that the expected fields do not
 * depend on the machine.
 */
#include "platform/clock.h"

#include "tests/common/zone_guard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using qktest::ZoneGuard;

TEST(Clock, TickComparisonsSurviveTheWrap)
{
    // From 0xFFFFFF00 it takes 0x100 ticks to reach the wrap and 0x100 more to arrive at 0x100,
    // hence 0x200.
    const std::uint32_t nearWrap = 0xFFFFFF00u;
    EXPECT_EQ(platform::ticksElapsed(nearWrap, 0x00000100u), 0x200u);
    EXPECT_TRUE(platform::tickReached(0x00000010u, nearWrap));
    EXPECT_FALSE(platform::tickReached(nearWrap, 0x00000010u));
    EXPECT_TRUE(platform::tickReached(5, 5));
}

TEST(Clock, InjectedSourcesAreUsedAndCanBeRemoved)
{
    platform::setTickSourceForTest([] { return 0xFFFFFFFEu; });
    EXPECT_EQ(platform::tickCount(), 0xFFFFFFFEu);
    platform::setTickSourceForTest({});
    std::uint32_t a = platform::tickCount();
    std::uint32_t b = platform::tickCount();
    // The difference is unsigned, so a tick count running backwards would give a huge number and
    // fail here.
    EXPECT_LT(platform::ticksElapsed(a, b), 1000u);

    ZoneGuard zone("UTC0");
    // 2008-01-01 12:35:00 UTC, a Tuesday.
    platform::setEpochSourceForTest([] { return std::int64_t(1199190900); });
    platform::LocalTime now = platform::localNow();
    platform::setEpochSourceForTest({});
    EXPECT_EQ(now.year, 2008);
    EXPECT_EQ(now.month, 1);
    EXPECT_EQ(now.day, 1);
    EXPECT_EQ(now.hour, 12);
    EXPECT_EQ(now.minute, 35);
    EXPECT_EQ(now.dayOfWeek, 2);
}

TEST(Clock, LocalTimeFollowsTheZoneWithDateAndDaylightSaving)
{
    ZoneGuard zone("EST5EDT,M3.2.0,M11.1.0");
    // 2008-01-01 03:00 UTC is the previous evening in New York winter time.
    platform::LocalTime winter = platform::toLocalTime(1199156400);
    // 03:00 less five hours is 22:00 on Monday, 31 December 2007; weekdays count from Sunday as 0.
    EXPECT_EQ(winter.year, 2007);
    EXPECT_EQ(winter.month, 12);
    EXPECT_EQ(winter.day, 31);
    EXPECT_EQ(winter.hour, 22);
    EXPECT_EQ(winter.dayOfWeek, 1);
    // 2008-07-01 03:00 UTC: summer time, four hours behind.
    platform::LocalTime summer = platform::toLocalTime(1214881200);
    EXPECT_EQ(summer.day, 30);
    EXPECT_EQ(summer.hour, 23);
}

} // namespace
