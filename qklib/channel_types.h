#pragma once

#include <cstdint>

// The codes of a channel descriptor's type byte (DescriptorTypeField in config.h): what the
// channel measures or how its value is made. The channel model (formats from 50) and the readers
// of the older formats value the same codes, each by its own format's rules.
namespace qklib {

enum ChannelType : std::uint8_t {
    AnalogType = 0,
    AnalogOtherType = 1,
    FrequencyType = 2,
    // A counter: a 24-bit count at its raw position in an older line, valued there as the
    // count times the factor of its header entry (or of its descriptor) over its scale. From
    // format 50 the channel model gives it no value (0.0), only the range its descriptor holds.
    CountType = 3,
    LinearisedType = 4,
    ConstantType = 5,
    CalculatedType = 6,
};

} // namespace qklib
