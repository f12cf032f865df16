/*
 * Decodes a record's constants and, as a separate test, checks that they are finite; decoding
 * alone lets infinities through.
 */
#include "processing/specification_record.h"

#include "support/byte_order.h"

#include <algorithm>
#include <cmath>

namespace specrecord {

std::optional<Constants> ReadConstants(std::string_view record)
{
    // Covers the last read: 28 + 4 x 22 = 116, ending at byte 120.
    if (record.size() < RecordSize)
        return std::nullopt;
    Constants values {};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = qkbytes::readLEFloat(record, ValuesOffset + 4 * i);
    return values;
}

bool AllFinite(const Constants &constants)
{
    return std::all_of(constants.begin(), constants.end(),
                       [](float value) { return std::isfinite(value); });
}

} // namespace specrecord
