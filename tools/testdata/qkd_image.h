#pragma once

#include <cstdint>
#include <string>

// A QKD file laid out as the library builds one: the 24-byte head (PC order), the configuration
// record, the 5280-byte comments block, the raw recorded data and the 3090-byte channel order
// block, each section right after the one before. Tests and benchmarks use it to have a QKD file
// without going through the library's own builder.
namespace qktestdata {

inline constexpr std::size_t QkdCommentsSize = 5280;
inline constexpr std::size_t QkdChannelOrderSize = 3090;

struct QkdSections
{
    std::string config; // the configuration record
    std::string comments; // padded with zeros (or cut) to the block's size
    std::string data; // a raw recorded-data file: header and lines
    std::string channelOrder; // padded with zeros (or cut) to the block's size
    std::string version = "1.10";
};

std::string qkdImage(const QkdSections &sections);

} // namespace qktestdata
