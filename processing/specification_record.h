#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// A specification file's record (.CST): the 23 specification constants that the controller
// holds as its constants 77 to 99.
namespace specrecord {

inline constexpr int FileKind = 9;
inline constexpr std::size_t RecordSize = 120;
inline constexpr std::uint8_t FirstConstant = 77;
inline constexpr std::size_t ConstantCount = 23;
inline constexpr std::size_t ValuesOffset = 28;

using Constants = std::array<float, ConstantCount>;

// The 23 constants: 32-bit floats from offset 28, in PC byte order like the rest of the record
// (the viewer writes these files; the controller never sees them whole). Nothing when the bytes
// are shorter than the record.
std::optional<Constants> ReadConstants(std::string_view record);

// Every constant a finite number: the controller's number format holds nothing else.
bool AllFinite(const Constants &constants);

} // namespace specrecord
