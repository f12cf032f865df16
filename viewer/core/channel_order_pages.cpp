#include "viewer/core/channel_order_pages.h"

#include "support/byte_order.h"

#include <algorithm>
#include <cstring>

namespace channelorder {

namespace {

int clampCount(std::int16_t stored)
{
    return std::clamp<int>(stored, 0, MaxChannels);
}

std::uint16_t countWord(int count)
{
    return static_cast<std::uint16_t>(std::clamp(count, 0, MaxChannels));
}

} // namespace

bool EditablePages::Valid(int page, int slot)
{
    return page >= 0 && page < PageCount && slot >= 0 && slot < MaxChannels;
}

std::uint16_t EditablePages::Word(std::size_t offset) const
{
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
    const void *end = std::memchr(field, '\0', NameSize);
    return std::string(field, end != nullptr ? static_cast<const char *>(end) - field : NameSize);
}

void EditablePages::SetName(int page, std::string_view name)
{
    if (!Valid(page, 0))
        return;
    std::uint8_t *field = block_.data() + PageStart(page);
    std::fill(field, field + NameSize, std::uint8_t(0));
    const std::size_t length = std::min(name.size(), MaxNameLength);
    std::memcpy(field, name.data(), length);
}

std::int16_t EditablePages::StoredChannelCount(int page) const
{
    return Valid(page, 0) ? static_cast<std::int16_t>(Word(PageStart(page) + CountOffset)) : 0;
}

int EditablePages::ChannelCount(int page) const
{
    return clampCount(StoredChannelCount(page));
}

void EditablePages::SetChannelCount(int page, int count)
{
    if (Valid(page, 0))
        SetWord(PageStart(page) + CountOffset, countWord(count));
}

std::int16_t EditablePages::StoredSpecCount(int page) const
{
    return Valid(page, 0) ? static_cast<std::int16_t>(Word(PageStart(page) + SpecCountOffset)) : 0;
}

int EditablePages::SpecCount(int page) const
{
    return clampCount(StoredSpecCount(page));
}

void EditablePages::SetSpecCount(int page, int count)
{
    if (Valid(page, 0))
        SetWord(PageStart(page) + SpecCountOffset, countWord(count));
}

std::uint16_t EditablePages::Channel(int page, int slot) const
{
    return Valid(page, slot) ? Word(EntryStart(page, slot)) : 0;
}

void EditablePages::SetChannel(int page, int slot, std::uint16_t channel)
{
    if (Valid(page, slot))
        SetWord(EntryStart(page, slot), channel);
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

std::uint16_t EditablePages::SpecChannel(int page, int slot) const
{
    return Valid(page, slot) ? Word(PageStart(page) + SpecChannelsOffset + 2 * std::size_t(slot))
                             : 0;
}

void EditablePages::SetSpecChannel(int page, int slot, std::uint16_t channel)
{
    if (Valid(page, slot))
        SetWord(PageStart(page) + SpecChannelsOffset + 2 * std::size_t(slot), channel);
}

} // namespace channelorder
