#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Small text helpers shared by the stand-in peer programs and the tests that read their records.
namespace qkpeer {

// A number from the command line, decimal or 0x-hex, taken as a 32-bit pattern: "-1" and
// "0xFFFFFFFF" both give all bits set.
template<typename Number>
std::optional<Number> parseNumber(std::string_view text)
{
    int base = 10;
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()
        || value > 0xFFFFFFFFu)
        return std::nullopt;
    auto bits = static_cast<std::uint32_t>(value);
    if (negative)
        bits = ~bits + 1;
    return static_cast<Number>(bits);
}

// Bytes as the peers write them in their records: lowercase hex, "-" for none.
inline std::string hexBytes(std::string_view bytes)
{
    if (bytes.empty())
        return "-";
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace qkpeer
