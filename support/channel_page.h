#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// One page of a channel order block, as the viewer and the printer read it. The block holds ten
// pages of 309 bytes: a name of up to 100 bytes, a 16-bit channel count (PC order) and nine
// entries of 17 bytes, each starting with its channel number (PC order). Blocks come from files,
// so the name need not end within its field and the count may lie outside 0 to 9.
namespace channelorder {

inline constexpr std::size_t BlockSize = 3090;
inline constexpr std::size_t PageSize = 309;
inline constexpr int PageCount = 10;
inline constexpr std::size_t NameSize = 100;
inline constexpr std::size_t CountOffset = 100;
inline constexpr std::size_t EntriesOffset = 104;
inline constexpr std::size_t EntrySize = 17;
inline constexpr int MaxChannels = 9;

struct ChannelPage
{
    std::string name; // up to the first zero, at most NameSize bytes
    std::int16_t storedCount = 0; // the count as the block holds it
    std::array<std::uint16_t, MaxChannels> channels {}; // all nine entries, used or not

    // The stored count clamped to 0..MaxChannels.
    int channelCount() const;
};

// Page 0 to 9 of the block; a page outside the block, or a block shorter than the page, gives an
// empty page.
ChannelPage readChannelPage(std::span<const std::uint8_t> block, int page);

} // namespace channelorder
