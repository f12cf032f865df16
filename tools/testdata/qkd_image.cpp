/*
 * Builds a QKD file image in memory: it works out where each section starts, writes those offsets
 * into the head, then appends the sections in the same order.
 */
#include "tools/testdata/qkd_image.h"

#include "support/byte_order.h"

namespace qktestdata {
namespace {

constexpr std::uint32_t Magic = 0x1F2E3D4C;
constexpr std::uint32_t HeadSize = 24;

std::string fitted(std::string block, std::size_t size)
{
    block.resize(size, '\0');
    return block;
}

} // namespace

std::string qkdImage(const QkdSections &sections)
{
    // Each offset is the one before plus that section's size, so the appends below must keep this
    // order. A 100-byte configuration puts the comments at 124 and the data at 5404.
    const std::uint32_t config = HeadSize;
    const auto comments = static_cast<std::uint32_t>(config + sections.config.size());
    const auto data = static_cast<std::uint32_t>(comments + QkdCommentsSize);
    const auto order = static_cast<std::uint32_t>(data + sections.data.size());
    std::string bytes(HeadSize, '\0');
    qkbytes::writeLE32(bytes.data(), 0, Magic);
    // Exactly four bytes replace four; a different length would shift everything after them.
    bytes.replace(4, 4, fitted(sections.version, 4));
    qkbytes::writeLE32(bytes.data(), 8, config);
    qkbytes::writeLE32(bytes.data(), 12, comments);
    qkbytes::writeLE32(bytes.data(), 16, data);
    qkbytes::writeLE32(bytes.data(), 20, order);
    bytes += sections.config;
    bytes += fitted(sections.comments, QkdCommentsSize);
    bytes += sections.data;
    bytes += fitted(sections.channelOrder, QkdChannelOrderSize);
    return bytes;
}

} // namespace qktestdata
