#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Message numbers by name: the same name (ignoring case) gives the same number, 0xC000 to
// 0xFFFF, in every process of the session, so programs agree on a message without a header.
namespace platform {

// 0 for an empty name, when the session table cannot be used, or when all numbers are taken.
std::uint32_t registerWindowMessage(std::string_view name);

// Longest name the table takes.
constexpr std::size_t MaxRegisteredNameLength = 255;

// The table file's layout, for reading it on memory: "QKRM", a count, then counted names;
// the n-th name (from 0) has the number 0xC000 + n. Nothing unless well formed.
std::optional<std::vector<std::string>> parseRegisteredMessages(std::string_view bytes);
std::string encodeRegisteredMessages(const std::vector<std::string> &names);

} // namespace platform
