/*
 * Reads and writes the fields of a channel order block in place, through a span onto bytes the
 * caller owns, so a setter changes the caller's block at once. Getters and setters check page and
 * slot with Valid, turn them into a byte offset and hand that to the little-endian helpers. The
 * two slot lists share their count and channel code, in which CountStart and ListChannelStart
 * choose the offset. Counts and slots are independent: changing a count leaves the slots as they
 * are.
 */
#include "viewer/core/channel_order_pages.h"

#include "support/byte_order.h"

#include <algorithm>
#include <cstring>

namespace channelorder {

bool EditablePages::Valid(int page, int slot)
{
    // Must come before any offset is computed: a negative page cast to size_t would give an
    // enormous offset. Fields that belong to the page alone pass slot 0.
    return page >= 0 && page < PageCount && slot >= 0 && slot < MaxChannels;
}

std::uint16_t EditablePages::Word(std::size_t offset) const
{
    // No range check here or in SetWord; callers have passed Valid.
    return qkbytes::readLE16(qkbytes::asText(block_), offset);
}

void EditablePages::SetWord(std::size_t offset, std::uint16_t value)
{
    qkbytes::writeLE16(reinterpret_cast<char *>(block_.data()), offset, value);
}

std::string EditablePages::Name(int page) const
{
    if (!Valid(page, 0))
        return {};
    const char *field = reinterpret_cast<const char *>(block_.data() + PageStart(page));
    // The search stops at NameSize because a field filled to its last byte has no zero.
    const void *end = std::memchr(field, '\0', NameSize);
    return std::string(field, end != nullptr ? static_cast<const char *>(end) - field : NameSize);
}

void EditablePages::SetName(int page, std::string_view name)
{
    if (!Valid(page, 0))
        return;
    std::uint8_t *field = block_.data() + PageStart(page);
    // Clearing first keeps the tail of a longer old name from showing behind a shorter new one.
    std::fill(field, field + NameSize, std::uint8_t(0));
    const std::size_t length = std::min(name.size(), MaxNameLength);
    std::memcpy(field, name.data(), length);
}

std::size_t EditablePages::CountStart(SlotList list, int page)
{
    return PageStart(page) + (list == Channels ? CountOffset : SpecCountOffset);
}

std::size_t EditablePages::ListChannelStart(SlotList list, int page, int slot)
{
    // A channel number opens its entry, so those lie EntrySize apart, while specification channels
    // are packed two bytes apart: slot 3 is at 257 + 6 = 263 within the page.
    return list == Channels ? EntryStart(page, slot)
                            : PageStart(page) + SpecChannelsOffset + 2 * std::size_t(slot);
}

std::int16_t EditablePages::StoredCount(SlotList list, int page) const
{
    return Valid(page, 0) ? static_cast<std::int16_t>(Word(CountStart(list, page))) : 0;
}

int EditablePages::Count(SlotList list, int page) const
{
    // A stored 0xFFFF is read as -1 and shows as 0.
    return std::clamp<int>(StoredCount(list, page), 0, MaxChannels);
}

void EditablePages::SetCount(SlotList list, int page, int count)
{
    // Clamping precedes the narrowing; otherwise 65537 would be stored as 1.
    if (Valid(page, 0))
        SetWord(CountStart(list, page),
                static_cast<std::uint16_t>(std::clamp(count, 0, MaxChannels)));
}

std::uint16_t EditablePages::ListChannel(SlotList list, int page, int slot) const
{
    return Valid(page, slot) ? Word(ListChannelStart(list, page, slot)) : 0;
}

void EditablePages::SetListChannel(SlotList list, int page, int slot, std::uint16_t channel)
{
    if (Valid(page, slot))
        SetWord(ListChannelStart(list, page, slot), channel);
}

bool EditablePages::Plotted(int page, int slot) const
{
    return Valid(page, slot) && block_[EntryStart(page, slot) + EntryPlottedOffset] != 0;
}

void EditablePages::SetPlotted(int page, int slot, bool plotted)
{
    if (Valid(page, slot))
        block_[EntryStart(page, slot) + EntryPlottedOffset] = plotted ? 1 : 0;
}

std::uint32_t EditablePages::Colour(int page, int slot) const
{
    return Valid(page, slot) ? qkbytes::readLE32(qkbytes::asText(block_),
                                                 EntryStart(page, slot) + EntryColourOffset)
                             : 0;
}

void EditablePages::SetColour(int page, int slot, std::uint32_t colour)
{
    // Writes all four bytes, entry offsets 3 to 6; the scale follows at 7.
    if (Valid(page, slot))
        qkbytes::writeLE32(reinterpret_cast<char *>(block_.data()),
                           EntryStart(page, slot) + EntryColourOffset, colour);
}

float EditablePages::Scale(int page, int slot) const
{
    return Valid(page, slot) ? qkbytes::readLEFloat(qkbytes::asText(block_),
                                                    EntryStart(page, slot) + EntryScaleOffset)
                             : 0.0f;
}

void EditablePages::SetScale(int page, int slot, float scale)
{
    if (Valid(page, slot))
        qkbytes::writeLEFloat(reinterpret_cast<char *>(block_.data()),
                              EntryStart(page, slot) + EntryScaleOffset, scale);
}

} // namespace channelorder
