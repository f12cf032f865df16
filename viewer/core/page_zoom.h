#pragma once

#include <array>
#include <cstdint>
#include <span>

// The zoom a page of a channel order block keeps for the plot: whether it is zoomed now,
// whether it was ever zoomed (so the zoom can be restored), and the four limits (X minimum,
// X maximum, Y minimum, Y maximum), little-endian doubles.
namespace channelorder {

inline constexpr std::size_t ZoomedOffset = 275;
inline constexpr std::size_t ZoomRestoreOffset = 276;
inline constexpr std::size_t ZoomLimitsOffset = 277;

struct PageZoom
{
    bool zoomed = false;
    bool restorable = false;
    std::array<double, 4> limits {0.0, 100.0, 0.0, 100.0};
};

// A page outside 0 to 9 (or outside the block) reads as never zoomed.
PageZoom ReadPageZoom(std::span<const std::uint8_t> block, int page);
void WritePageZoom(std::span<std::uint8_t> block, int page, const PageZoom &zoom);

} // namespace channelorder
