#include "qklib/live_data.h"

#include "qklib/control_block.h"
#include "qklib/loaded_data.h"
#include "qklib/peer_messages.h"
#include "qklib/playback_state.h"
#include "qklib/process_registry.h"
#include "qklib/request_channel.h"
#include "qklib/segments.h"

#include "platform/message_queue.h"
#include "support/byte_order.h"
#include "support/data_header.h"

#include <algorithm>
#include <string_view>

namespace qklib {
namespace {

constexpr std::size_t HeaderWordsOffset = 18;
constexpr int HeaderWordCount = 5;
// The constants sit 6 bytes apart but 4 bytes of each are swapped. The last starts at 3234 + 6 *
// 22 = 3366 and ends at 3370, exactly FullHeaderSize.
constexpr std::size_t ConstantsOffset = 3234;
constexpr std::size_t ConstantStride = 6;
constexpr int ConstantCount = 23;
constexpr std::uint16_t VersionMask = 0x7FFF;

constexpr std::int32_t PauseRequest = 403;
constexpr std::int32_t ResumeRequest = 404;
constexpr std::int32_t MainProgram = 2;

constexpr std::int32_t HeaderAvailable = 0;
constexpr std::int32_t HeaderRequestFailed = -1;

// This process's live data state.
std::uint16_t formatVersion = 0;
// Starts as available, so the getters can return live memory before this process has made a
// request.
std::int32_t headerState = HeaderAvailable;

using qkbytes::asText;

// Does no bounds check: the caller must ensure that offset + width lies within the bytes.
void swapBytes(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t width)
{
    std::reverse(bytes.begin() + offset, bytes.begin() + offset + width);
}

std::int32_t requestLiveHeader()
{
    if (!isAttached())
        return RequestFailed;
    // Without a controller nothing is transferred, and headerState keeps its earlier value.
    if (controlBlock().systemType() == ControlBlock::SystemTypeNoController) {
        formatVersion = PcOrderVersion;
        return RequestDone;
    }
    const std::int32_t result = RequestTransferFile(TransferLiveHeader, 0);
    // A failure hides the live pointers until a later request succeeds, while formatVersion keeps
    // the last version obtained.
    headerState = result == RequestDone ? HeaderAvailable : HeaderRequestFailed;
    if (result == RequestDone)
        formatVersion = headerFormatVersion(segmentBytes(LiveHeaderSegment));
    return result;
}

} // namespace

std::size_t headerSizeForVersion(std::int32_t version)
{
    return DataHeaderSize(version);
}

std::uint16_t headerFormatVersion(std::span<const std::uint8_t> header)
{
    if (header.size() < HeaderVersionOffset + 2)
        return 0;
    // The top bit is dropped before versions are compared: 0x8032 gives 50.
    return qkbytes::readBE16(asText(header), HeaderVersionOffset) & VersionMask;
}

std::uint16_t headerLineSize(std::span<const std::uint8_t> header)
{
    if (header.size() < HeaderLineSizeOffset + 2)
        return DefaultLineSize;
    // Needs no version check, as conversion never touches this field.
    const std::uint16_t size = qkbytes::readLE16(asText(header), HeaderLineSizeOffset);
    return size == 0 ? DefaultLineSize : size;
}

std::uint16_t headerLineCount(std::span<const std::uint8_t> header)
{
    if (header.size() < HeaderLineCountOffset + 2)
        return 0;
    // The bytes 01 02 count as 513 from version 50 and as 258 before it, so reading an unconverted
    // newer header gives a wrong count.
    if (headerFormatVersion(header) >= PcOrderVersion)
        return qkbytes::readLE16(asText(header), HeaderLineCountOffset);
    return qkbytes::readBE16(asText(header), HeaderLineCountOffset);
}

// Swapping is its own inverse: the same call converts a received header and restores controller
// order for saving.
void SwapHeaderOrder(std::span<std::uint8_t> header)
{
    if (header.size() < FullHeaderSize)
        return;
    for (int i = 0; i < HeaderWordCount; ++i)
        swapBytes(header, HeaderWordsOffset + 2 * i, 2);
    swapBytes(header, HeaderLineCountOffset, 2);
    for (int i = 0; i < ConstantCount; ++i)
        swapBytes(header, ConstantsOffset + ConstantStride * i, 4);
}

void ConvertHeaderToPcOrder(std::span<std::uint8_t> header)
{
    // The version word is not among the swapped fields, so this test still passes after
    // conversion, and a second call would undo the first.
    if (headerFormatVersion(header) >= PcOrderVersion)
        SwapHeaderOrder(header);
}

std::uint16_t liveFormatVersion()
{
    return formatVersion;
}

} // namespace qklib

QK_EXPORT std::int32_t QKPauseCurrentData()
{
    return qklib::SendLinkRequest(qklib::PauseRequest, -1);
}
QK_EXPORT_ALIAS(QKPauseCurrentData)

QK_EXPORT std::int32_t QKResumeCurrentData()
{
    return qklib::SendLinkRequest(qklib::ResumeRequest, -1);
}
QK_EXPORT_ALIAS(QKResumeCurrentData)

QK_EXPORT std::int32_t QKSetCurrentDataScreen(std::int32_t screen)
{
    using namespace qklib;
    if (!isAttached())
        return 0;
    const std::uint32_t window = QKGetWinHandle(MainProgram);
    if (window == 0)
        return 0;
    const platform::SendResult result = platform::sendMessage(
            window, CurrentDataScreenMessage, static_cast<std::uint32_t>(screen), 0);
    // An answer of 0 looks the same to the caller as no answer.
    return result.answered() ? result.value : 0;
}
QK_EXPORT_ALIAS(QKSetCurrentDataScreen)

QK_EXPORT std::int32_t QKGetNumRemoteRecordedDataLines(std::int32_t)
{
    using namespace qklib;
    // Failures are negated so that callers can tell them from counts, which are unsigned 16-bit
    // values and never negative.
    if (!isAttached())
        return -RequestFailed;
    // Field 42 is set by any frame conversion, also of a loaded frame, so this can give 0
    // before the communications program has written a live frame.
    if (controlBlock().frameConverted() == 1) {
        const std::span<std::uint8_t> frame = segmentBytes(LiveFrameSegment);
        if (frame.size() < FrameLineCountOffset + 2)
            return 0;
        return qkbytes::readLE16(asText(frame), FrameLineCountOffset);
    }
    const std::int32_t result = requestLiveHeader();
    if (result != RequestDone)
        return -result;
    return headerLineCount(segmentBytes(LiveHeaderSegment));
}
QK_EXPORT_ALIAS(QKGetNumRemoteRecordedDataLines)

QK_EXPORT std::int32_t QKLoadCurrentDataHeader(std::int32_t)
{
    return qklib::requestLiveHeader();
}
QK_EXPORT_ALIAS(QKLoadCurrentDataHeader)

QK_EXPORT char *QKGetHeaderPointer(std::int32_t source, std::int32_t)
{
    using namespace qklib;
    if (!isAttached())
        return nullptr;
    // A playback shows the loaded test through source 0 while the live segments stay the
    // communications program's: neither header would be the one the frame belongs to.
    if (source == 0 && playbackMode())
        return nullptr;
    // After a failed request, or with an empty live segment, source 0 falls through to the loaded
    // header.
    if (source == 0 && headerState == HeaderAvailable) {
        const std::span<std::uint8_t> live = segmentBytes(LiveHeaderSegment);
        if (!live.empty())
            return reinterpret_cast<char *>(live.data());
    }
    // This points into the loaded test's own storage, not a copy: unloading or loading another
    // test changes what the caller sees through it.
    const std::span<std::uint8_t> loaded = loadedHeader();
    return loaded.empty() ? nullptr : reinterpret_cast<char *>(loaded.data());
}
QK_EXPORT_ALIAS(QKGetHeaderPointer)

QK_EXPORT char *QKGetCurrentDataFrame()
{
    using namespace qklib;
    // The frame depends on the header request's outcome too, since its layout follows the header's
    // format version.
    if (!isAttached() || headerState == HeaderRequestFailed)
        return nullptr;
    const std::span<std::uint8_t> frame = segmentBytes(LiveFrameSegment);
    return frame.empty() ? nullptr : reinterpret_cast<char *>(frame.data());
}
QK_EXPORT_ALIAS(QKGetCurrentDataFrame)
