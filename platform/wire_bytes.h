#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Little-endian fields of the platform's own small records (window directory entries, message
// packets, the registered-message table). Every read is checked against the real length, since
// these bytes come from files and other processes.
namespace platform::wire {

inline void appendLE32(std::string &out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

inline std::optional<std::uint32_t> readLE32(std::string_view bytes, std::size_t offset)
{
    if (offset > bytes.size() || bytes.size() - offset < 4)
        return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + std::size_t(i)]);
    return value;
}

// A length-prefixed byte string at offset; advances offset past it. Nothing when the length
// is above maxLength or runs past the end.
inline std::optional<std::string> readCounted(std::string_view bytes, std::size_t &offset,
                                              std::uint32_t maxLength)
{
    auto length = readLE32(bytes, offset);
    if (!length || *length > maxLength || bytes.size() - offset - 4 < *length)
        return std::nullopt;
    std::string text(bytes.substr(offset + 4, *length));
    offset += 4 + *length;
    return text;
}

inline void appendCounted(std::string &out, std::string_view text)
{
    appendLE32(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

} // namespace platform::wire
