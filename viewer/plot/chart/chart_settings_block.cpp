/*
 * Packs the chart's look into a fixed-size byte block and reads it back. One table, fields, drives
 * encode, decode and inRange, so the three agree on order and limits. Values are written as they
 * are by encode; decode checks the header first and then judges each value on its own.
 */
#include "viewer/plot/chart/chart_settings_block.h"

namespace chartsettings {

namespace {

// Offsets: 0 magic (32-bit), 4 version (16-bit), 6 size (16-bit), 8 the eight values (32-bit
// each, signed); the rest is zero. PC byte order throughout.
constexpr std::size_t ValuesOffset = 8;

struct Field
{
    int ChartLook::*member;
    int low;
    int high;
};
// The order of the rows is the stored layout: row i sits at byte 8 + 4 * i, so gridStyle is at 8
// and lineWidth at 36. Moving a row, or inserting one before others, would make existing blocks
// read back into the wrong members.
constexpr Field fields[] = {
        {&ChartLook::gridStyle, 0, 3},         {&ChartLook::gridGrey, 0, 255},
        {&ChartLook::legendShown, 0, 1},       {&ChartLook::legendCorner, 0, 3},
        {&ChartLook::titlePoints, 6, 48},      {&ChartLook::axisPoints, 6, 48},
        {&ChartLook::background, 0, 0xFFFFFF}, {&ChartLook::lineWidth, 1, 10},
};

void put32(Block &block, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        block[offset + i] = std::uint8_t(value >> (8 * i));
}

std::uint32_t get32(std::span<const std::uint8_t> block, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(block[offset + i]) << (8 * i);
    return value;
}

std::uint16_t get16(std::span<const std::uint8_t> block, std::size_t offset)
{
    return std::uint16_t(block[offset] | (block[offset + 1] << 8));
}

} // namespace

bool inRange(const ChartLook &look)
{
    for (const Field &f : fields) {
        if (look.*f.member < f.low || look.*f.member > f.high)
            return false;
    }
    return true;
}

Block encode(const ChartLook &look)
{
    Block block {};
    put32(block, 0, Magic);
    block[4] = std::uint8_t(Version);
    block[5] = std::uint8_t(Version >> 8);
    // Low byte first, as get16 expects: 776 is 0x308, stored as 08 03.
    block[6] = std::uint8_t(BlockSize);
    block[7] = std::uint8_t(BlockSize >> 8);
    std::size_t offset = ValuesOffset;
    for (const Field &f : fields) {
        put32(block, offset, std::uint32_t(look.*f.member));
        offset += 4;
    }
    return block;
}

std::optional<ChartLook> decode(std::span<const std::uint8_t> block, const ChartLook &current)
{
    // The length has to be settled before the header is read, since get32 and get16 index the span
    // directly.
    if (block.size() != BlockSize)
        return std::nullopt;
    if (get32(block, 0) != Magic || get16(block, 4) != Version || get16(block, 6) != BlockSize)
        return std::nullopt;
    ChartLook look;
    std::size_t offset = ValuesOffset;
    for (const Field &f : fields) {
        // Read back as signed, so a stored -1 falls below the lower limit instead of turning into
        // a huge number.
        const auto value = std::int32_t(get32(block, offset));
        offset += 4;
        look.*f.member = value >= f.low && value <= f.high ? int(value) : current.*f.member;
    }
    return look;
}

} // namespace chartsettings
