#pragma once

#include "support/byte_order.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qktest {

// A QKD file as the builder lays it out: the head, then each section right after the one before.
// Bytes outside the head and the comments hold `filler`, so a read or write at the wrong place
// shows.
struct QkdParts
{
    std::string version = "1.10";
    std::size_t configSize = 64;
    std::size_t dataSize = 200;
    bool channelOrder = true;
    char filler = 'd';
    // The comments text, padded with zeros to the block; none leaves the block as filler.
    std::optional<std::string> comments;
};

inline constexpr std::size_t QkdCommentsBlockSize = 5280;

inline std::string qkdFile(const QkdParts &parts = {})
{
    const std::uint32_t config = 24;
    const auto comments = static_cast<std::uint32_t>(config + parts.configSize);
    const auto data = static_cast<std::uint32_t>(comments + QkdCommentsBlockSize);
    const auto order = static_cast<std::uint32_t>(data + parts.dataSize);
    std::string bytes(order + (parts.channelOrder ? 3090 : 0), parts.filler);
    qkbytes::writeLE32(bytes.data(), 0, 0x1F2E3D4C);
    bytes.replace(4, 4, parts.version);
    qkbytes::writeLE32(bytes.data(), 8, config);
    qkbytes::writeLE32(bytes.data(), 12, comments);
    qkbytes::writeLE32(bytes.data(), 16, data);
    qkbytes::writeLE32(bytes.data(), 20, parts.channelOrder ? order : 0);
    if (parts.comments) {
        std::string block = *parts.comments;
        block.resize(QkdCommentsBlockSize, '\0');
        bytes.replace(comments, QkdCommentsBlockSize, block);
    }
    return bytes;
}

inline std::string withWord(std::string bytes, std::size_t offset, std::uint32_t value)
{
    qkbytes::writeLE32(bytes.data(), offset, value);
    return bytes;
}

inline std::string withVersion(std::string bytes, const std::string &version)
{
    bytes.replace(4, 4, version);
    return bytes;
}

} // namespace qktest
