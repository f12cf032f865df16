#pragma once

#include "qklib/config.h"
#include "qklib/formulas.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// What the values of the loaded configuration's channels need of the configuration, decoded
// once per change of it (loadedConfigGeneration): a value is asked for once per shown cell,
// printed field or plotted point, and the loaded configuration changes only when this process
// loads one. The data header's fields (scales, zeros, constants, tables) are read at every
// value, as the header is handed out for writing.
namespace qklib {

struct PreparedChannel
{
    // Configured: the source's channel table gives a descriptor whose fixed fields lie inside
    // the record.
    bool present = false;
    std::uint8_t type = 0;
    // Analog channels: whether the header's zero is subtracted, and the descriptor's offset.
    bool subtractZero = false;
    float offset = 0.0f;
    // Linearised channels: the table, 2 x the table kind + the unit selector.
    int linearisation = 0;
    std::uint32_t descriptorOffset = 0;
    // Calculated channels: the decoded formula, an index into PreparedChannels::formulas.
    std::size_t formula = 0;
};

struct PreparedChannels
{
    std::array<PreparedChannel, ConfigChannelCount> channels {};
    // The form of each table channel 130 to 139 (see TableFormOf).
    std::array<std::uint8_t, LastTableChannel - FirstTableChannel + 1> tableForms {};
    std::vector<CompiledFormula> formulas;
};

// The descriptor offset of configured channel 1 to 139 of a source: present when the source's
// configuration is loaded, its channel table gives a type below 128 and the descriptor's fixed
// fields lie inside the record.
std::optional<std::uint32_t> LookUpDescriptor(std::uint16_t channel, std::int32_t configSource,
                                              std::span<const std::uint8_t> record);

namespace detail {
struct PreparedLoaded
{
    bool valid = false;
    std::uint32_t generation = 0;
    const PreparedChannels *channels = nullptr;
};
// What the last preparation made, and the preparation itself.
extern PreparedLoaded preparedLoaded;
const PreparedChannels &prepareLoadedChannels();
} // namespace detail

// The loaded configuration's channels, prepared again when that configuration changed. Inline:
// every value of the loaded test asks for it.
inline const PreparedChannels &PreparedLoadedChannels()
{
    const detail::PreparedLoaded &prepared = detail::preparedLoaded;
    if (prepared.valid && prepared.generation == loadedConfigGeneration())
        return *prepared.channels;
    return detail::prepareLoadedChannels();
}

} // namespace qklib
