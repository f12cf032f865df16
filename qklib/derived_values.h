#pragma once

#include <cstdint>
#include <span>

// Values the channel model hands on: calculated channels, whose formulas are interpreted
// elsewhere, and every channel of data recorded in formats older than 50, whose layouts differ.
namespace qklib {

struct CalculatedChannel
{
    std::int32_t source = 0;
    std::uint16_t channel = 0;
    std::span<const std::uint8_t> frame; // the source's frame, 678 bytes
    std::span<const std::uint8_t> header; // the source's header
    std::span<const std::uint8_t> record; // the source's configuration record
    std::uint32_t descriptorOffset = 0; // inside `record`
};

// The value of a calculated channel (type 6).
float CalculatedChannelValue(const CalculatedChannel &channel);

// The value of channel c of source s when that source's data is of a format before 50.
float OlderFormatChannelValue(std::int32_t source, std::uint16_t channel);

} // namespace qklib
