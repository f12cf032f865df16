#pragma once

#include <cstdint>
#include <string>

class MX610;

// The suite parameters that the programs read through the interface library, by id: the group
// in the high byte (0 Common, 1 Paths\Active, 255 the active system), the value's index in the
// low 24 bits.
namespace regparam {

constexpr std::uint32_t id(std::uint32_t group, std::uint32_t index)
{
    return (group << 24) | (index & 0xFFFFFF);
}

inline constexpr std::uint32_t Programs = id(1, 0);
inline constexpr std::uint32_t Temp = id(1, 1);
inline constexpr std::uint32_t System = id(1, 2);
inline constexpr std::uint32_t TempFileName = id(0, 13);
inline constexpr std::uint32_t TempFileNumber = id(0, 14);
inline constexpr std::uint32_t ManIncDataFName = id(255, 5);
inline constexpr std::uint32_t LastSaveFName = id(255, 7);
inline constexpr std::uint32_t XAxisUnsorted = id(255, 11);
inline constexpr std::uint32_t Config = id(255, 23);
inline constexpr std::uint32_t Data = id(255, 24);
inline constexpr std::uint32_t Test = id(255, 25);
inline constexpr std::uint32_t Limits = id(255, 26);
inline constexpr std::uint32_t ManIncDataNumber = id(255, 27);
inline constexpr std::uint32_t ExampleMemoryData = id(255, 32);
inline constexpr std::uint32_t AutoOpenData = id(255, 34);
inline constexpr std::uint32_t AutoOverlayData = id(255, 35);

// Reads a parameter of the active system's installation into a text: the fallback when the
// value is missing, empty when the library answers that it cannot be read. At most size - 1
// bytes are taken.
std::string Read(const MX610 &library, std::uint32_t parameter, const std::string &fallback = {},
                 std::uint32_t size = 260);

} // namespace regparam
