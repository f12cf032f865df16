#pragma once

#include "support/byte_order.h"

#include <string>
#include <vector>

namespace spectest {

// A specification record of the given size for configuration "ENGINE1" with the values as its
// constants (as many as fit).
inline std::string specRecord(const std::vector<float> &values, std::size_t size = 120)
{
    std::string record(size, '\0');
    record.replace(0, 7, "P117531");
    qkbytes::writeLE16(record.data(), 8, 100);
    record.replace(19, 7, "ENGINE1");
    for (std::size_t i = 0; i < values.size() && 28 + 4 * i + 4 <= size; ++i)
        qkbytes::writeLEFloat(record.data(), 28 + 4 * i, values[i]);
    return record;
}

// 23 distinct constants.
inline std::vector<float> someValues()
{
    std::vector<float> values;
    for (int i = 0; i < 23; ++i)
        values.push_back(1.5f * float(i) - 4.0f);
    return values;
}

} // namespace spectest
