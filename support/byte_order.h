#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

// Reading and writing the suite's binary layouts at explicit offsets. Controller data and the
// suite file header are big-endian; the QKD head, the control block, transmit-slot lengths and the
// test group file are in PC (little-endian) order. Callers check offset + width against the real
// length before calling; these helpers do not.
namespace qkbytes {

// Bytes of a buffer or segment as the text view the readers below take.
inline std::string_view asText(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

inline std::uint8_t byteAt(std::string_view bytes, std::size_t offset)
{
    return static_cast<std::uint8_t>(bytes[offset]);
}

// Each reader takes its bytes in one load and puts them in order with at most one swap, which
// is what the readers of every value and line spend their time in.
template<typename Word>
inline Word loadWord(std::string_view bytes, std::size_t offset)
{
    Word word;
    std::memcpy(&word, bytes.data() + offset, sizeof word);
    return word;
}

inline std::uint16_t swapped16(std::uint16_t v)
{
    return __builtin_bswap16(v);
}

inline std::uint32_t swapped32(std::uint32_t v)
{
    return __builtin_bswap32(v);
}

inline std::uint16_t readBE16(std::string_view bytes, std::size_t offset)
{
    const auto word = loadWord<std::uint16_t>(bytes, offset);
    return std::endian::native == std::endian::little ? swapped16(word) : word;
}

inline std::uint32_t readBE32(std::string_view bytes, std::size_t offset)
{
    const auto word = loadWord<std::uint32_t>(bytes, offset);
    return std::endian::native == std::endian::little ? swapped32(word) : word;
}

inline std::uint16_t readLE16(std::string_view bytes, std::size_t offset)
{
    const auto word = loadWord<std::uint16_t>(bytes, offset);
    return std::endian::native == std::endian::little ? word : swapped16(word);
}

inline std::uint32_t readLE32(std::string_view bytes, std::size_t offset)
{
    const auto word = loadWord<std::uint32_t>(bytes, offset);
    return std::endian::native == std::endian::little ? word : swapped32(word);
}

inline float readLEFloat(std::string_view bytes, std::size_t offset)
{
    std::uint32_t bits = readLE32(bytes, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline double readLEDouble(std::string_view bytes, std::size_t offset)
{
    std::uint64_t bits = std::uint64_t(readLE32(bytes, offset))
            | (std::uint64_t(readLE32(bytes, offset + 4)) << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Writers into a caller's buffer of at least offset + width bytes.
inline void writeBE16(char *out, std::size_t offset, std::uint16_t v)
{
    out[offset] = static_cast<char>(v >> 8);
    out[offset + 1] = static_cast<char>(v);
}

inline void writeBE32(char *out, std::size_t offset, std::uint32_t v)
{
    out[offset] = static_cast<char>(v >> 24);
    out[offset + 1] = static_cast<char>(v >> 16);
    out[offset + 2] = static_cast<char>(v >> 8);
    out[offset + 3] = static_cast<char>(v);
}

inline void writeLE16(char *out, std::size_t offset, std::uint16_t v)
{
    out[offset] = static_cast<char>(v);
    out[offset + 1] = static_cast<char>(v >> 8);
}

inline void writeLE32(char *out, std::size_t offset, std::uint32_t v)
{
    out[offset] = static_cast<char>(v);
    out[offset + 1] = static_cast<char>(v >> 8);
    out[offset + 2] = static_cast<char>(v >> 16);
    out[offset + 3] = static_cast<char>(v >> 24);
}

inline void writeLEFloat(char *out, std::size_t offset, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeLE32(out, offset, bits);
}

inline void writeLEDouble(char *out, std::size_t offset, double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeLE32(out, offset, static_cast<std::uint32_t>(bits));
    writeLE32(out, offset + 4, static_cast<std::uint32_t>(bits >> 32));
}

// A zero-terminated text inside a fixed-width field: at most width bytes, stopping at the first
// zero, so a field without a terminator never runs into its neighbour.
inline std::string_view fieldText(std::string_view bytes, std::size_t offset, std::size_t width)
{
    std::string_view field = bytes.substr(offset, width);
    return field.substr(0, field.find('\0'));
}

// Writes a text into a fixed-width field: cut to width - 1 bytes, always terminated, the rest of
// the field zero-filled.
inline void writeFieldText(char *out, std::size_t offset, std::size_t width, std::string_view text)
{
    if (width == 0)
        return;
    std::size_t n = text.size() < width - 1 ? text.size() : width - 1;
    std::memcpy(out + offset, text.data(), n);
    std::memset(out + offset + n, 0, width - n);
}

} // namespace qkbytes
