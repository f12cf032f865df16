#pragma once

#include "support/byte_order.h"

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

} // namespace qktest
