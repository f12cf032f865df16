#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The viewer's own values under Applications\Ostrel.

// The value's text, its default written back when missing; the default also when the value
// cannot be read (of another type, or longer than size bytes with the terminator).
std::string ReadViewerValue(std::string_view name, std::string_view fallback, std::uint32_t size);

bool WriteViewerValue(std::string_view name, std::string_view text);
