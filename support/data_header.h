#pragma once

#include <cstddef>
#include <cstdint>

// The size of the controller's data header by data format version: every reader and writer of
// recorded data goes by it (negative versions count as the oldest ones).
inline std::size_t DataHeaderSize(std::int32_t version)
{
    if (version <= 30)
        return 772;
    if (version <= 39)
        return 852;
    if (version == 40)
        return 980;
    if (version <= 44)
        return 1364;
    if (version <= 49)
        return 2260;
    return 3370;
}
