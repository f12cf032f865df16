#pragma once

#include <cstdint>

// What the data window checks of a request from another program before it acts on it: the
// numbers arrive unchecked, from any process of the user.
namespace remote {

inline constexpr std::int32_t SlotCount = 10;
inline constexpr std::int32_t MaxSlotLength = 2560;
inline constexpr std::int32_t PageCount = 10;
// The answer of a view request that could not run: no application object, or a request
// refused before anything was read.
inline constexpr std::int32_t NotViewed = 4;

// A transmit slot (0 to 9) and a text length (0 to 2560), checked before anything is read or
// a buffer of length + 2 bytes is made.
bool IsValidSlotRequest(std::int32_t slot, std::int32_t length);

// A page or screen number 0 to 9; other numbers are ignored.
bool IsValidPage(std::uint32_t page);

} // namespace remote
