#pragma once

#include <cstdint>
#include <optional>

// Numbers that are unique in the session and never handed out twice, not even after the process
// that had one has ended: window handles and message endpoints are named by them, so a stale
// name can never reach a newer object.
namespace platform {

// The next number (from 0x10000 upwards). Nothing when the session folder or its counter file
// cannot be used, or when the 32-bit range is used up.
std::optional<std::uint32_t> nextSessionNumber();

} // namespace platform
