#pragma once

#include "support/channel_page.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The pages of a channel order block as the channel order dialogs edit them: each page's name,
// its channel count and specification count, its nine channel entries (channel, plotted flag,
// colour, scale) and its nine specification channels, little-endian at the block's offsets.
// Bytes the dialogs do not edit (the entries' three trailing values, the zoom fields) are never
// touched. A page or slot outside the block reads as zero and is not written.
namespace channelorder {

inline constexpr std::size_t SpecCountOffset = 102;
inline constexpr std::size_t SpecChannelsOffset = 257;
inline constexpr std::size_t EntryPlottedOffset = 2;
inline constexpr std::size_t EntryColourOffset = 3;
inline constexpr std::size_t EntryScaleOffset = 7;
// The name edit takes one character less than the field, which keeps its terminator.
inline constexpr std::size_t MaxNameLength = NameSize - 1;

// A colour as the block keeps it: blue x 65536 + green x 256 + red.
constexpr std::uint32_t ColourValue(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return std::uint32_t(red) | (std::uint32_t(green) << 8) | (std::uint32_t(blue) << 16);
}
constexpr std::uint8_t RedOf(std::uint32_t colour)
{
    return colour & 0xFF;
}
constexpr std::uint8_t GreenOf(std::uint32_t colour)
{
    return (colour >> 8) & 0xFF;
}
constexpr std::uint8_t BlueOf(std::uint32_t colour)
{
    return (colour >> 16) & 0xFF;
}

// A page's two lists of slots, each with a count of its own: the channel entries and the
// specification channels.
enum class SlotList { Channels, Specifications };

class EditablePages
{
public:
    using enum SlotList;

    explicit EditablePages(std::span<std::uint8_t, BlockSize> block)
        : block_(block)
    { }

    // The name up to its first zero byte, at most the whole field.
    std::string Name(int page) const;
    // At most MaxNameLength characters are kept; the rest of the field becomes zeros.
    void SetName(int page, std::string_view name);

    // A slot list's count as stored, and clamped to 0..MaxChannels for showing (a block from a
    // file may hold any value); the channel in one of its slots.
    std::int16_t StoredCount(SlotList list, int page) const;
    int Count(SlotList list, int page) const;
    void SetCount(SlotList list, int page, int count);
    std::uint16_t ListChannel(SlotList list, int page, int slot) const;
    void SetListChannel(SlotList list, int page, int slot, std::uint16_t channel);

    std::int16_t StoredChannelCount(int page) const { return StoredCount(Channels, page); }
    int ChannelCount(int page) const { return Count(Channels, page); }
    void SetChannelCount(int page, int count) { SetCount(Channels, page, count); }
    std::int16_t StoredSpecCount(int page) const { return StoredCount(Specifications, page); }
    int SpecCount(int page) const { return Count(Specifications, page); }
    void SetSpecCount(int page, int count) { SetCount(Specifications, page, count); }

    std::uint16_t Channel(int page, int slot) const { return ListChannel(Channels, page, slot); }
    void SetChannel(int page, int slot, std::uint16_t channel)
    {
        SetListChannel(Channels, page, slot, channel);
    }
    bool Plotted(int page, int slot) const;
    void SetPlotted(int page, int slot, bool plotted);
    std::uint32_t Colour(int page, int slot) const;
    void SetColour(int page, int slot, std::uint32_t colour);
    float Scale(int page, int slot) const;
    void SetScale(int page, int slot, float scale);

    std::uint16_t SpecChannel(int page, int slot) const
    {
        return ListChannel(Specifications, page, slot);
    }
    void SetSpecChannel(int page, int slot, std::uint16_t channel)
    {
        SetListChannel(Specifications, page, slot, channel);
    }

private:
    // A page 0 to 9 and a slot 0 to 8.
    static bool Valid(int page, int slot);
    static std::size_t PageStart(int page) { return std::size_t(page) * PageSize; }
    static std::size_t EntryStart(int page, int slot)
    {
        return PageStart(page) + EntriesOffset + std::size_t(slot) * EntrySize;
    }
    static std::size_t CountStart(SlotList list, int page);
    static std::size_t ListChannelStart(SlotList list, int page, int slot);
    std::uint16_t Word(std::size_t offset) const;
    void SetWord(std::size_t offset, std::uint16_t value);

    std::span<std::uint8_t, BlockSize> block_;
};

} // namespace channelorder
