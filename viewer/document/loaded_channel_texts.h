#pragma once

#include <cstdint>
#include <string>

class MX610;

// What the library tells of a channel of its loaded test (data source 1), as texts bounded the
// way every reader of the library's texts bounds them, and its decimals.
std::string LoadedChannelName(const MX610 &library, std::uint16_t channel);
std::string LoadedChannelUnits(const MX610 &library, std::uint16_t channel);
int LoadedChannelDecimals(const MX610 &library, std::uint16_t channel);
