#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The chart's settings block as the window keeps it between runs (776 bytes, opaque to the
// window): a magic, a version and the block's own size, then the chart-wide look. Widget-free,
// so the reader can be fuzzed.
struct ChartLook
{
    int gridStyle = 0; // 0 thin, 1 thick, 2 dotted, 3 dashed
    int gridGrey = 0; // 0-255
    int legendShown = 1; // 0 or 1
    int legendCorner = 0; // 0 top right, 1 top left, 2 bottom left, 3 bottom right
    int titlePoints = 12; // 6-48
    int axisPoints = 8; // 6-48
    int background = 0xFFFFFF; // 0xRRGGBB
    int lineWidth = 1; // 1-10
    friend bool operator==(const ChartLook &, const ChartLook &) = default;
};

namespace chartsettings {

inline constexpr std::size_t BlockSize = 776;
inline constexpr std::uint32_t Magic = 0x5452484B; // "KHRT" in PC byte order
inline constexpr std::uint16_t Version = 1;
using Block = std::array<std::uint8_t, BlockSize>;

Block encode(const ChartLook &look);
// Nothing for a block that is not ours (wrong length, magic, version or size field). A value
// out of its range takes the current one from `current`, so a damaged field changes nothing.
std::optional<ChartLook> decode(std::span<const std::uint8_t> block, const ChartLook &current);
// Whether every value lies in its range.
bool inRange(const ChartLook &look);

} // namespace chartsettings
