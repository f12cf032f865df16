/*
 * Turns requests into window messages to the communications program and its answers into result
 * codes. A record is built first, then sendInSlot takes a transmit slot, copies the bytes in and
 * passes the slot's number through sendRequest. Bulk data comes back the other way: a transfer is
 * requested, the block is copied out of a named mapping, and a done message ends the exchange.
 * Sending depends on commWindow, which gives 0 while this process is not attached.
 */
#include "qklib/request_channel.h"

#include "qklib/control_block.h"
#include "qklib/peer_messages.h"
#include "qklib/process_registry.h"
#include "qklib/segments.h"
#include "qklib/transmit_slots.h"

#include "platform/message_queue.h"
#include "platform/shared_memory.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace qklib {
namespace {

std::string transferMappingName(std::uint32_t instance)
{
    return "QKTransferFile" + std::to_string(instance);
}

// Sends the request code with the slot (or -1) to program 1; nothing when it did not answer.
std::optional<std::int32_t> sendRequest(std::int32_t code, std::int32_t slot)
{
    const std::uint32_t window = commWindow();
    if (window == 0)
        return std::nullopt;
    // Code 412 lies in 400 to 441 and goes out as FileRequestMessage; code 500 lies in neither
    // file range and goes out as LinkRequestMessage.
    const std::uint32_t message
            = isFileRequestCode(code) ? FileRequestMessage : LinkRequestMessage;
    const platform::SendResult result
            = platform::sendMessage(window, message, static_cast<std::uint32_t>(code), slot);
    // Kept apart from an answer of 0, so that sendInSlot can tell an undelivered slot from an
    // accepted one.
    if (!result.answered())
        return std::nullopt;
    return result.value;
}

} // namespace

std::uint32_t commWindow()
{
    // The attachment is tested first because controlBlock() is invalid while the segments are not
    // mapped.
    if (!isAttached() || controlBlock().linkStatus() == ControlBlock::LinkNone)
        return 0;
    return QKGetWinHandle(ControlBlock::CommProgram);
}

std::int32_t SendLinkRequest(std::int32_t code, std::int32_t slot)
{
    return sendRequest(code, slot).value_or(RequestNoLink);
}

namespace {

// Puts a whole record into a slot taken with `slotSize` bytes and sends the request with it.
// The link is checked before the slot is taken, so a request that cannot go out leaves the slots
// as they were.
std::int32_t sendInSlot(std::int32_t code, std::string_view record, std::uint32_t slotSize)
{
    if (commWindow() == 0)
        return RequestNoLink;
    const std::int32_t slot = AllocateTxSlot(slotSize);
    if (slot < 0)
        return RequestFailed;
    const std::span<std::uint8_t> bytes = txSlotBytes(static_cast<std::uint32_t>(slot));
    // Also catches the empty span that txSlotBytes gives for a slot it cannot reach.
    if (bytes.size() < record.size()) {
        FreeTxSlot(slot);
        return RequestFailed;
    }
    std::memcpy(bytes.data(), record.data(), record.size());
    const std::optional<std::int32_t> answer = sendRequest(code, slot);
    if (!answer) {
        // Nobody will read the slot: the communications program ended before it took the
        // message.
        FreeTxSlot(slot);
        return RequestNoLink;
    }
    // Once there is an answer, whatever its value, the slot is not freed here.
    return *answer;
}

} // namespace

std::int32_t SendRecordRequest(std::int32_t code, std::string_view prefix, std::string_view text)
{
    const std::optional<std::string> record = buildRequestRecord(prefix, text);
    if (!record)
        return RequestFailed;
    // An 8-character text without prefix makes a record of 4 + 8 + 1 = 13 bytes in a slot taken
    // with 256; a 300-byte record takes 300.
    return sendInSlot(code, *record,
                      std::max<std::uint32_t>(RequestSlotSize,
                                              static_cast<std::uint32_t>(record->size())));
}

std::int32_t SendCommandRecord(std::int32_t code, std::string_view payload)
{
    // The payload may hold up to 2560 - 4 = 2556 bytes. No terminator is added, so 10 payload
    // bytes give a length word of 14.
    if (RequestRecordHeaderSize + payload.size() > TxSlotSize)
        return RequestFailed;
    std::string record(RequestRecordHeaderSize, '\0');
    record += payload;
    qkbytes::writeLE32(record.data(), 0, static_cast<std::uint32_t>(record.size()));
    return sendInSlot(code, record, static_cast<std::uint32_t>(record.size()));
}

std::int32_t RequestTransferFile(std::uint32_t kind, std::int32_t parameter)
{
    const std::uint32_t window = commWindow();
    if (window == 0)
        return RequestNoLink;
    const platform::SendResult result
            = platform::sendMessage(window, TransferRequestMessage, kind, parameter);
    if (!result.answered())
        return RequestNoLink;
    // The answer is translated because the peer's 1 means busy, while a result of 1 means no link.
    switch (result.value) {
    case 0:
        return RequestDone;
    case 1:
        return RequestBusy;
    default:
        return RequestFailed;
    }
}

void TransferDone()
{
    const std::uint32_t window = commWindow();
    if (window != 0)
        platform::sendMessage(window, TransferDoneMessage, instanceNumber(), 0);
}

std::int32_t FetchTransferFile(std::uint32_t kind, std::vector<std::uint8_t> &block)
{
    // Emptied first, so a failed fetch never leaves an earlier block behind.
    block.clear();
    const std::uint32_t instance = instanceNumber();
    const std::int32_t result = RequestTransferFile(kind, static_cast<std::int32_t>(instance));
    if (result != RequestDone)
        return result;
    std::optional<platform::SharedMemory> mapping
            = platform::SharedMemory::openExisting(transferMappingName(instance));
    if (!mapping || !mapping->isValid())
        return RequestFailed;
    const std::optional<std::span<const std::uint8_t>> data = transferBlock(mapping->bytes());
    // The span points into the mapping, so the copy must come before close() and before the done
    // message lets the peer drop the block.
    if (data)
        block.assign(data->begin(), data->end());
    mapping->close();
    TransferDone();
    // Only whether a block was found is tested here; its bytes are no longer mapped.
    return data ? RequestDone : RequestFailed;
}

} // namespace qklib
