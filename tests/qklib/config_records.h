#pragma once

#include "support/byte_order.h"

#include <cstdint>
#include <string>

namespace qktest {

// The smallest valid configuration record: magic, length 4 and a checksum that covers the length
// word itself (0 + 4 + 3 + 250 = 257).
inline std::string smallestConfigRecord()
{
    std::string record(8, '\0');
    qkbytes::writeBE16(record.data(), 0, 0x5678);
    qkbytes::writeBE16(record.data(), 2, 257);
    qkbytes::writeBE16(record.data(), 4, 4);
    record[6] = 3;
    record[7] = static_cast<char>(250);
    return record;
}

// Sets a record's length word (every byte after the first four) and its checksum (the 16-bit sum
// of the bytes from offset 4).
inline std::string finishConfigRecord(std::string record)
{
    qkbytes::writeBE16(record.data(), 4, static_cast<std::uint16_t>(record.size() - 4));
    std::uint16_t sum = 0;
    for (std::size_t i = 4; i < record.size(); ++i)
        sum = static_cast<std::uint16_t>(sum + static_cast<std::uint8_t>(record[i]));
    qkbytes::writeBE16(record.data(), 2, sum);
    return record;
}

} // namespace qktest
