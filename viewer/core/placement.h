#pragma once

#include "platform/message.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The main frame's placement: its default, the 20-byte record of "TabWinSizePos" and whether a
// stored one can be used on the screens there are now.

// The frame's placement: x, y, width, height and show command, also the 20 bytes of the
// registry value "TabWinSizePos" (five 32-bit values, PC order).
struct WindowPlacement
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t showCommand = platform::SW_SHOWNORMAL;
};

// A screen's geometry in desktop coordinates.
struct ScreenArea
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

inline constexpr std::size_t PlacementRecordSize = 20;

// 60 % of the screen's width by 75 % of its height (each cut to a whole number), centred on
// the screen, shown normally.
WindowPlacement DefaultPlacement(const ScreenArea &screen);

// x, y, width, height and show command as 32-bit values in PC byte order.
std::string PlacementRecord(const WindowPlacement &placement);
// Nothing unless the record has exactly the 20 bytes.
std::optional<WindowPlacement> PlacementFromRecord(std::string_view record);

// A positive size and a rectangle that meets at least one of the screens.
bool IsPlacementUsable(const WindowPlacement &placement, std::span<const ScreenArea> screens);

// The placement the frame takes: the stored record unless Shift is held, nothing is stored, or
// the record is malformed or lies off every screen; then the default.
WindowPlacement ChoosePlacement(std::optional<std::string_view> stored, bool shiftHeld,
                                const WindowPlacement &fallback,
                                std::span<const ScreenArea> screens);

// Where tiling puts the frame: the right half of the work area, its full height (the plot
// window takes the left half).
WindowPlacement RightHalfOf(const ScreenArea &workArea);
