#include "qklib/derived_values.h"

#include "qklib/formulas.h"

namespace qklib {

float CalculatedChannelValue(const CalculatedChannel &channel)
{
    return EvaluateCalculatedChannel(channel);
}

// The readers of the older formats are not built yet: until they are, these channels read 0.0,
// as a channel without a value does.
float OlderFormatChannelValue(std::int32_t, std::uint16_t)
{
    return 0.0f;
}

} // namespace qklib
