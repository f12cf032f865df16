#pragma once

#include "qklib/derived_values.h"
#include "qklib/export.h"

#include <cstdint>
#include <span>

// The channel model: every channel number's kind, name, units, decimals, range, type and value,
// for the live data (source 0) and the test loaded in this process (source 1; 2 means the same
// and serves the playback). Values are computed at every call, from the source's frame (one
// data line in PC order), header and configuration.
namespace qklib {

// Converts one frame in place from the controller's byte order to the PC's: a live frame as
// the communications program writes it (live), or a loaded or played-back line (not live).
// Comment lines are left as they are. Sets the control block's frame-converted field.
void ProcessCurrentFrame(std::span<std::uint8_t> frame, bool live);

// The value of a channel that a calculated channel's formula uses: the same source, frame and
// header as the formula's own, as QKGetChannelValue gives it.
float NestedChannelValue(const CalculatedChannel &outer, std::uint16_t channel);

// A 3-byte controller float (exponent byte, then the mantissa big-endian) as a float.
float ControllerFloat3ToFloat(std::span<const std::uint8_t, 3> bytes);

} // namespace qklib

// 1 configured, -3 transmission, -1 system, -2 I/O bit, 0 no channel.
QK_EXPORT std::int32_t QKIsChannelValid(std::uint16_t channel, std::int32_t source);
// Terminated texts that stay valid until the source's data changes; "------" for no channel.
QK_EXPORT const char *QKGetChannelName(std::uint16_t channel, std::int32_t source);
QK_EXPORT const char *QKGetChannelUnits(std::uint16_t channel, std::int32_t source);
QK_EXPORT std::uint8_t QKGetChannelFormat(std::uint16_t channel, std::int32_t source);
QK_EXPORT float QKGetChannelMax(std::uint16_t channel, std::int32_t source);
QK_EXPORT float QKGetChannelMin(std::uint16_t channel, std::int32_t source);
// The source comes first here.
QK_EXPORT float QKGetChannelValue(std::int32_t source, std::uint16_t channel);
// The type byte of a configured channel, 100 for transmission and system channels, 200 for I/O
// bits, 0xFF (-1 as a signed byte) for everything else.
QK_EXPORT std::uint8_t QKGetChannelType(std::uint16_t channel, std::int32_t source);
