// Memory blocks between a process and the communications program: named areas it fills, and
// blocks handed to it through a named segment of this process.

#include "qklib/peer_messages.h"
#include "qklib/request_channel.h"
#include "qklib/segments.h"
#include "qklib/transmit_slots.h"

#include "platform/message_queue.h"
#include "support/byte_order.h"
#include "support/memory_share.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qklib {
namespace {

constexpr std::int32_t MemoryNoLink = 9;
constexpr std::int32_t MemoryBadLength = 2;
constexpr std::int16_t TransmitMemoryMaxLength = 508;
constexpr std::size_t TransmitSizeWord = 4;

// Puts the name into a slot of its own as a request record and sends the message with the id
// and the slot. A slot whose message never arrived is freed again.
std::int32_t sendNamedMemoryRequest(std::uint32_t message, std::uint32_t id, std::string_view name,
                                    const std::function<bool()> &beforeSend = {})
{
    const std::optional<std::string> record = buildRequestRecord({}, name);
    if (!record)
        return RequestFailed;
    const std::int32_t slot = AllocateTxSlot(
            std::max<std::uint32_t>(RequestSlotSize, static_cast<std::uint32_t>(record->size())));
    if (slot < 0)
        return RequestFailed;
    std::memcpy(txSlotBytes(static_cast<std::uint32_t>(slot)).data(), record->data(),
                record->size());
    if (beforeSend && !beforeSend()) {
        FreeTxSlot(slot);
        return RequestFailed;
    }
    const std::uint32_t window = commWindow();
    const platform::SendResult result = window == 0
            ? platform::SendResult {}
            : platform::sendMessage(window, message, id, slot);
    if (!result.answered()) {
        FreeTxSlot(slot);
        return MemoryNoLink;
    }
    return result.value;
}

} // namespace
} // namespace qklib

QK_EXPORT std::int32_t QKReceiveMemory(std::int32_t memoryId, const char *name)
{
    using namespace qklib;
    if (commWindow() == 0)
        return MemoryNoLink;
    if (name == nullptr)
        return RequestFailed;
    return sendNamedMemoryRequest(ReceiveMemoryMessage, static_cast<std::uint32_t>(memoryId),
                                  name);
}
QK_EXPORT_ALIAS(QKReceiveMemory)

QK_EXPORT std::int32_t QKTransmitMemory(std::int16_t memoryId, const char *data,
                                        std::int16_t length)
{
    using namespace qklib;
    if (commWindow() == 0)
        return MemoryNoLink;
    if (length < 0 || length > TransmitMemoryMaxLength || (data == nullptr && length > 0))
        return MemoryBadLength;
    const std::string name = "QK_XMT_MEMORY_BUFF_" + std::to_string(instanceNumber());
    const auto blockSize = static_cast<std::size_t>(length) + TransmitSizeWord;
    // The block lives until the answer is back: the communications program copies it while it
    // handles the message.
    std::unique_ptr<MemoryShare> block;
    auto makeBlock = [&] {
        try {
            block = std::make_unique<MemoryShare>(name, blockSize);
        } catch (const InitShareError &) {
            return false;
        }
        char *bytes = reinterpret_cast<char *>(block->Data());
        qkbytes::writeLE32(bytes, 0, static_cast<std::uint32_t>(blockSize));
        if (length > 0)
            std::memcpy(bytes + TransmitSizeWord, data, static_cast<std::size_t>(length));
        return true;
    };
    // The id travels sign-extended from its 16 bits.
    const auto id = static_cast<std::uint32_t>(static_cast<std::int32_t>(memoryId));
    return sendNamedMemoryRequest(TransmitMemoryMessage, id, name, makeBlock);
}
QK_EXPORT_ALIAS(QKTransmitMemory)
