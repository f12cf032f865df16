#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Values of data recorded in the formats before 50. Their lines keep every field big-endian
// where the controller put it (3-byte controller floats, range codes with 16-bit period counts,
// 24-bit counts), their data header holds 8-byte scaling entries per measured channel and
// 5-byte constant entries, and their configuration record has a channel table for channels 1
// to 235. Such data is only ever valued from the loaded test (or a playback of it): the live
// data of an older controller has no values.
namespace qklib {

// Older line fields.
inline constexpr std::size_t OlderClockOffset = 18; // hour (bit 7: afternoon), min, s, 1/100
inline constexpr std::size_t OlderLineNumberOffset = 26;
inline constexpr std::size_t OlderTestTimeOffset = 28;
inline constexpr std::size_t OlderRunTimeOffset = 170;
inline constexpr std::size_t OlderFuelCountOffset = 172;
inline constexpr std::size_t OlderTimersOffset = 176;
inline constexpr std::size_t OlderModesOffset = 194;
inline constexpr std::size_t OlderSetPoint1Offset = 196;
inline constexpr std::size_t OlderSetPoint2Offset = 199;
inline constexpr std::size_t OlderMemoriesOffset = 202;
inline constexpr std::size_t OlderGravity1Offset = 232;
inline constexpr std::size_t OlderGravity2Offset = 234;

// Older header fields.
inline constexpr std::size_t OlderGravity1Reference = 18;
inline constexpr std::size_t OlderGravity2Reference = 22;
inline constexpr std::size_t OlderFuelFactorOffset = 26;
inline constexpr std::size_t OlderMeasuredEntries = 32; // 8 bytes per channel 1 to 76
inline constexpr std::size_t OlderConstantEntries = 640; // 5 bytes per channel 77 to 99
inline constexpr std::size_t OlderTablesOffset = 980; // 128 bytes per channel 130 to 139
inline constexpr std::uint16_t OlderTablesInHeaderVersion = 45;

// Where the raw reading of measured channel 1 to 76 lies in an older line; nothing for other
// channels, which have none.
std::optional<std::size_t> olderRawPosition(std::uint16_t channel);

// What one value of older data is read from, as bytes.
struct OlderData
{
    std::span<const std::uint8_t> line; // the line as recorded
    std::span<const std::uint8_t> header; // the data header as recorded
    std::span<const std::uint8_t> record; // the configuration record
    // The format version last taken from a header: from 45 the pairs tables lie in the header.
    std::uint16_t tableVersion = 0;
};

// The value of a channel of older data: configured channels 1 to 139 by their descriptor's
// type, system channels 200 to 235 from the line's fields, 0.0 for everything else, for
// absent channels and for fields that do not lie inside their bytes. Infinities and
// non-numbers give 0.0.
float OlderChannelValue(const OlderData &data, std::uint16_t channel);

// The value of channel c of source s, whose data is of an older format: 0.0 for the live
// source without a playback; otherwise the line is the live frame (source 0 during a playback)
// or the loaded frame, and header, configuration and version are the loaded test's.
float LegacyChannelValue(std::int32_t source, std::uint16_t channel);

} // namespace qklib
