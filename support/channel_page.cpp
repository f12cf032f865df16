/*
 * Decodes one page of a channel order block, keeping the count as stored; channelCount() limits it
 * for use.
 */
#include "support/channel_page.h"

#include "support/byte_order.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace channelorder {

int ChannelPage::channelCount() const
{
    return std::clamp<int>(storedCount, 0, MaxChannels);
}

ChannelPage readChannelPage(std::span<const std::uint8_t> block, int page)
{
    ChannelPage result;
    // The product is where the page ends: page 2 needs 3 * 309 = 927 bytes. The reads below stay
    // inside, as the last entry ends at 104 + 9 * 17 = 257.
    if (page < 0 || page >= PageCount
        || block.size() < (static_cast<std::size_t>(page) + 1) * PageSize)
        return result;
    const std::string_view bytes(reinterpret_cast<const char *>(block.data()) + page * PageSize,
                                 PageSize);
    // A name that fills its field has no terminator: it ends with the field.
    const std::string_view field = bytes.substr(0, NameSize);
    result.name = std::string(field.substr(0, std::min(field.find('\0'), field.size())));
    // The cast restores the sign: 0xFFFF becomes -1, which channelCount() gives as 0.
    result.storedCount = static_cast<std::int16_t>(qkbytes::readLE16(bytes, CountOffset));
    for (int entry = 0; entry < MaxChannels; ++entry)
        result.channels[entry] = qkbytes::readLE16(bytes, EntriesOffset + entry * EntrySize);
    return result;
}

} // namespace channelorder
