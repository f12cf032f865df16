/*
 * Forwards calculated channels to the formula evaluator and channels of older formats to their own
 * reader, unchanged.
 */
#include "qklib/derived_values.h"

#include "qklib/formulas.h"
#include "qklib/older_formats.h"

namespace qklib {

float CalculatedChannelValue(const CalculatedChannel &channel)
{
    return EvaluateCalculatedChannel(channel);
}

float OlderFormatChannelValue(std::int32_t source, std::uint16_t channel)
{
    return LegacyChannelValue(source, channel);
}

} // namespace qklib
