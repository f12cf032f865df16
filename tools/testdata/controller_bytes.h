#pragma once

#include "support/byte_order.h"
#include "support/controller_numbers.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Writing the controller's number forms into a record, a header or a line at explicit offsets.
// Every writer leaves a field that would not fit the buffer unwritten, so that a line cut short
// by a small line size simply lacks its later fields.
namespace qktestdata {

inline bool fits(const std::string &bytes, std::size_t offset, std::size_t width)
{
    return offset <= bytes.size() && bytes.size() - offset >= width;
}

// A 3-byte controller float as the controller would hold a value: the mantissa truncated.
struct EncodedFloat
{
    std::uint8_t exponent = 0;
    std::uint16_t mantissa = 0;

    double value() const { return ControllerFloatToDouble(mantissa, exponent); }
};

inline EncodedFloat encodeControllerFloat(double value)
{
    EncodedFloat encoded;
    DoubleToControllerFloat(value, encoded.mantissa, encoded.exponent);
    return encoded;
}

// The value a reader gets back from the controller float of `value`.
inline double controllerFloatValue(double value)
{
    return encodeControllerFloat(value).value();
}

inline void putByte(std::string &bytes, std::size_t offset, std::uint8_t value)
{
    if (fits(bytes, offset, 1))
        bytes[offset] = static_cast<char>(value);
}

inline void putBE16(std::string &bytes, std::size_t offset, std::uint16_t value)
{
    if (fits(bytes, offset, 2))
        qkbytes::writeBE16(bytes.data(), offset, value);
}

inline void putBE32(std::string &bytes, std::size_t offset, std::uint32_t value)
{
    if (fits(bytes, offset, 4))
        qkbytes::writeBE32(bytes.data(), offset, value);
}

inline void putLE16(std::string &bytes, std::size_t offset, std::uint16_t value)
{
    if (fits(bytes, offset, 2))
        qkbytes::writeLE16(bytes.data(), offset, value);
}

inline void putBEFloat(std::string &bytes, std::size_t offset, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    putBE32(bytes, offset, bits);
}

inline void putControllerFloat(std::string &bytes, std::size_t offset, EncodedFloat value)
{
    if (!fits(bytes, offset, 3))
        return;
    bytes[offset] = static_cast<char>(value.exponent);
    qkbytes::writeBE16(bytes.data(), offset + 1, value.mantissa);
}

inline void putControllerFloat(std::string &bytes, std::size_t offset, double value)
{
    putControllerFloat(bytes, offset, encodeControllerFloat(value));
}

// A text in a fixed-width field, zero-filled behind it and not terminated when it fills the
// field (the controller's own habit with its 7- and 8-character names).
inline void putText(std::string &bytes, std::size_t offset, std::size_t width,
                    std::string_view text)
{
    if (!fits(bytes, offset, width))
        return;
    const std::size_t n = text.size() < width ? text.size() : width;
    std::memcpy(bytes.data() + offset, text.data(), n);
    std::memset(bytes.data() + offset + n, 0, width - n);
}

} // namespace qktestdata
