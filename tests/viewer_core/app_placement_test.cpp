/*
 * Checks how the frame window's placement is worked out, stored and chosen again. A default comes
 * from the screen's size, a record turns a placement into bytes and back, and a stored placement
 * counts only if it meets one of the given screens. ChoosePlacement() joins these steps and takes
 * the fallback when one of them fails. The screens are passed in as plain values, so the results
 * do not depend on the machine's display.
 */
#include "viewer/core/placement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string record(const std::vector<std::uint8_t> &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

bool same(const WindowPlacement &a, const WindowPlacement &b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height
            && a.showCommand == b.showCommand;
}

// Fractions of a pixel are dropped: for 801 by 601, 60% of 801 is 480.6 and gives 480, 75% of 601
// is 450.75 and gives 450, and half of the remaining 321 gives x = 160. The screen's origin is
// added last, as in -1280 + 256 = -1024.
TEST(FramePlacement, TheDefaultIsSixtyBySeventyFivePercentCentred)
{
    const struct
    {
        ScreenArea screen;
        WindowPlacement expected;
    } cases[] = {
            {{0, 0, 1920, 1080}, {384, 135, 1152, 810, 1}},
            {{0, 0, 1366, 768}, {273, 96, 819, 576, 1}},
            {{0, 0, 801, 601}, {160, 75, 480, 450, 1}},
            // A primary screen that does not start at the origin.
            {{-1280, 200, 1280, 1024}, {-1024, 328, 768, 768, 1}},
    };
    for (const auto &c : cases) {
        const WindowPlacement placement = DefaultPlacement(c.screen);
        EXPECT_TRUE(same(placement, c.expected))
                << c.screen.width << "x" << c.screen.height << ": " << placement.x << ","
                << placement.y << " " << placement.width << "x" << placement.height;
    }
}

TEST(FramePlacement, TheRecordIsFiveLittleEndianWords)
{
    const WindowPlacement placement {0x01020304, -2, 640, 480, 3};
    const std::string bytes = PlacementRecord(placement);
    // The low byte comes first and negative values are in two's complement, so -2 is FE FF FF FF
    // and 640, which is 0x280, is 80 02 00 00.
    EXPECT_EQ(bytes, record({0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x80, 0x02,
                             0,    0,    0xE0, 0x01, 0,    0,    0x03, 0,    0,    0}));
    const std::optional<WindowPlacement> back = PlacementFromRecord(bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(same(*back, placement));

    // The length must be exactly 20 bytes; one less, one more or none gives no placement.
    EXPECT_FALSE(PlacementFromRecord(bytes.substr(0, 19)));
    EXPECT_FALSE(PlacementFromRecord(bytes + '\0'));
    EXPECT_FALSE(PlacementFromRecord({}));
}

// The window must overlap a screen by at least a pixel; touching an edge is not enough, so x =
// -800 with width 800 ends at 0 and fails. In the rows with huge values, x plus width can exceed
// 32 bits, and a wrapped sum would give a wrong answer. The last row ends at -2147483000 +
// 2147483647 = 647, inside the first screen.
TEST(FramePlacement, AStoredPlacementMustHaveASizeAndMeetAScreen)
{
    const std::vector<ScreenArea> screens = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    const struct
    {
        WindowPlacement placement;
        bool usable;
    } cases[] = {
            {{100, 100, 800, 600, 1}, true},
            {{2000, 100, 800, 600, 1}, true}, // on the second screen
            {{-700, -500, 800, 600, 1}, true}, // partly off the first screen
            {{-800, 0, 800, 600, 1}, false}, // touches the left edge only
            {{3200, 0, 100, 100, 1}, false}, // right of the second screen
            {{0, 1080, 800, 600, 1}, false}, // below the first screen, left of the second
            {{100, 100, 0, 600, 1}, false},
            {{100, 100, 800, -1, 1}, false},
            {{2147483000, 2147483000, 2147483647, 2147483647, 1}, false},
            {{-2147483647, -2147483647, 2147483647, 2147483647, 1}, false}, // ends at 0, 0
            {{-2147483000, -2147483000, 2147483647, 2147483647, 1}, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsPlacementUsable(c.placement, screens), c.usable)
                << c.placement.x << "," << c.placement.y << " " << c.placement.width << "x"
                << c.placement.height;
    }
    EXPECT_FALSE(IsPlacementUsable({100, 100, 800, 600, 1}, {}));
}

TEST(FramePlacement, TheStoredRecordIsUsedUnlessShiftOrItCannotBe)
{
    const std::vector<ScreenArea> screens = {{0, 0, 1024, 768}};
    const WindowPlacement fallback = DefaultPlacement(screens[0]);
    const WindowPlacement stored {10, 20, 500, 400, 3};
    const std::string storedRecord = PlacementRecord(stored);
    // Well formed but to the right of the 1024 pixel wide screen, so it is turned down for its
    // position and not for its format.
    const std::string offScreen = PlacementRecord({5000, 20, 500, 400, 1});

    EXPECT_TRUE(same(ChoosePlacement(storedRecord, false, fallback, screens), stored));
    // The second argument is the Shift key, which overrules even a usable record.
    EXPECT_TRUE(same(ChoosePlacement(storedRecord, true, fallback, screens), fallback));
    EXPECT_TRUE(same(ChoosePlacement(std::nullopt, false, fallback, screens), fallback));
    EXPECT_TRUE(same(ChoosePlacement(offScreen, false, fallback, screens), fallback));
    EXPECT_TRUE(
            same(ChoosePlacement(storedRecord.substr(0, 16), false, fallback, screens), fallback));
}

TEST(FramePlacement, TilingTakesTheRightHalfOfTheWorkArea)
{
    EXPECT_TRUE(same(RightHalfOf({0, 0, 1920, 1040}), {960, 0, 960, 1040, 1}));
    // An odd width is halved downwards: 1001 gives 500, the window starts at 100 + 500 = 600, and
    // the last pixel column stays free.
    EXPECT_TRUE(same(RightHalfOf({100, 30, 1001, 700}), {600, 30, 500, 700, 1}));
}

} // namespace
