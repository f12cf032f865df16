// The writer through which the communications program fills the live segments that every
// process reads.

#include "qklib/channel_model.h"
#include "qklib/live_data.h"
#include "qklib/request_channel.h"
#include "qklib/segments.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qklib {
namespace {

constexpr std::int32_t FrameKind = 2;
constexpr std::int32_t HeaderKind = 1;
constexpr std::int32_t ConfigKind = 13;

// Kind 2 is converted in a frame of the writing process and only then copied whole into the
// shared one, so readers of the live frame only ever see converted frames. Held as a plain
// array: the library leaves nothing for the runtime to tear down at exit.
std::array<std::uint8_t, LiveFrameSize> privateFrame {};

void copyInto(std::span<std::uint8_t> target, const char *data, std::size_t length)
{
    std::memcpy(target.data(), data, std::min(length, target.size()));
}

} // namespace
} // namespace qklib

// Readers see the live buffers without a lock, by design (they may combine fields of two
// successive frames). The desktop system ran this copy at raised thread priority; here thread
// priorities do not exist, so the copy simply runs.
QK_EXPORT void QKWriteSharedData(std::int32_t kind, const char *data, std::int32_t length)
{
    using namespace qklib;
    if (data == nullptr || length < 0 || !isAttached())
        return;
    const auto size = static_cast<std::size_t>(length);
    switch (kind) {
    case FrameKind: {
        const std::span<std::uint8_t> live = segmentBytes(LiveFrameSegment);
        if (live.size() < privateFrame.size())
            return;
        // A shorter frame keeps the rest of the last one written.
        copyInto(privateFrame, data, size);
        ProcessCurrentFrame(privateFrame, true);
        std::memcpy(live.data(), privateFrame.data(), privateFrame.size());
        break;
    }
    case HeaderKind: {
        const std::span<std::uint8_t> header = segmentBytes(LiveHeaderSegment);
        copyInto(header, data, size);
        // The header arrives in the controller's order.
        ConvertHeaderToPcOrder(header);
        break;
    }
    case ConfigKind:
        copyInto(segmentBytes(ConfigTransferSegment), data, size);
        break;
    default:
        break;
    }
}
QK_EXPORT_ALIAS(QKWriteSharedData)
