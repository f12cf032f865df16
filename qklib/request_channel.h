#pragma once

#include "qklib/export.h"
#include "qklib/segments.h"

#include "support/byte_order.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The request channel to the communications program (program 1 of the process registry), which
// owns the controller link. Every request is a sent message that waits for its answer; records
// and names travel in transmit slots, bulk answers in a per-process named mapping
// "QKTransferFile%d".
//
// A request is made only while program 1's window is a live window: a communications program
// that died without unregistering leaves its link status behind, and a message to its dead
// window must never pass for an answer of 0. Such a request answers "no communications
// program" and changes no shared state.
namespace qklib {

// Results of requests.
inline constexpr std::int32_t RequestDone = 0;
inline constexpr std::int32_t RequestNoLink = 1;
inline constexpr std::int32_t RequestBusy = 2;
inline constexpr std::int32_t RequestFailed = 3; // no transmit slot, or a failed transfer

// A request record in a transmit slot: a 32-bit length (PC order) counting the whole record,
// the optional two bytes of the caller, the text and its terminator.
inline constexpr std::size_t RequestRecordHeaderSize = 4;
// Slots of request records are taken with at least this size; a longer record keeps its own
// length, so a reader that copies the kept size gets all of it.
inline constexpr std::uint32_t RequestSlotSize = 256;

// The record, or nothing when it does not fit a transmit slot.
inline std::optional<std::string> buildRequestRecord(std::string_view prefix,
                                                     std::string_view text)
{
    const std::size_t length = RequestRecordHeaderSize + prefix.size() + text.size() + 1;
    if (length > TxSlotSize)
        return std::nullopt;
    std::string record(length, '\0');
    qkbytes::writeLE32(record.data(), 0, static_cast<std::uint32_t>(length));
    record.replace(RequestRecordHeaderSize, prefix.size(), prefix);
    record.replace(RequestRecordHeaderSize + prefix.size(), text.size(), text);
    return record;
}

// The block of a transfer mapping: its first 32-bit word (PC order) gives the size of the whole
// block, that word included. The word comes from another process, so it must lie between 4 and
// the real size of the mapping; nothing otherwise.
inline std::optional<std::span<const std::uint8_t>>
transferBlock(std::span<const std::uint8_t> mapping)
{
    if (mapping.size() < 4)
        return std::nullopt;
    const std::string_view bytes(reinterpret_cast<const char *>(mapping.data()), mapping.size());
    const std::uint32_t size = qkbytes::readLE32(bytes, 0);
    if (size < 4 || size > mapping.size())
        return std::nullopt;
    return mapping.first(size);
}

// Program 1's window while it is a live window and the link status is not -1; 0 otherwise.
std::uint32_t commWindow();

// Sends a request code with a slot index (or -1 for none) as FileRequestMessage (codes 400 to
// 441 and 600 to 606) or LinkRequestMessage and gives the answer; 1 without a live
// communications program, also when it ended before it answered.
std::int32_t SendLinkRequest(std::int32_t code, std::int32_t slot);

// Puts the record (prefix bytes and text) into a slot of its own and sends the request code
// with it. 1 without a live communications program (checked before anything is taken), 3 when
// the record does not fit a slot or no slot can be had. A slot whose message never reached the
// communications program is freed again.
std::int32_t SendRecordRequest(std::int32_t code, std::string_view prefix, std::string_view text);

// Sends a binary command record: the 32-bit length (PC order, counting the whole record) and the
// payload, in a slot taken for exactly that many bytes. Answers as SendRecordRequest.
std::int32_t SendCommandRecord(std::int32_t code, std::string_view payload);
// Asks for a transfer (kinds in peer_messages.h): 1 without a communications program; its
// answer 0 gives 0, 1 gives 2 (busy), anything else 3.
std::int32_t RequestTransferFile(std::uint32_t kind, std::int32_t parameter);

// Asks for a transfer of kind 0 or 15 with this process's instance number and copies the block
// of "QKTransferFile<instance>" (size word included) into `block`. Gives 0, the request's result,
// or 3 when the mapping cannot be opened (no done message then) or its size word is below 4 or
// beyond the mapping (TransferDoneMessage is still sent, so the peer can let it go).
std::int32_t FetchTransferFile(std::uint32_t kind, std::vector<std::uint8_t> &block);

// Sends TransferDoneMessage for this process's instance.
void TransferDone();

// True when the controller's current calibration equals the calibration file's: both files
// well-formed and their two calibration blocks equal byte for byte. The controller's copy is
// fetched into "tempcal.cal" in the folder of the "Temp" parameter (false without one), retried
// up to 10 times 200 ms apart while the communications program is busy.
bool IsCalibrationInstalled(const char *path);

} // namespace qklib

// The exports of the request channel. File types and their request codes:
//   type          0    1    2-5      6    7    9    11   13   17
//   QKSendFile    412  413  414-417  418  -    434  436  438  440
//   QKReceive...  -    -    406-409  410  411  435  437  439  441
// For type 17 the path argument begins with two bytes of the caller that go before the text.

// Sends a file to the controller. 10 for a type without a request code; 0 with system type 99
// (nothing sent; the bare file name of types 9, 0, 5 and 4 goes into the live frame's name
// fields); a configuration (type 0) is checked first and refused with 6 (cannot open), 5 (read
// error) or 4 (not a valid record) without being sent; a configuration or calibration that the
// controller already holds is sent again only when status flag 7 is set and the user agrees
// (otherwise 0). Else the communications program's answer, 1 or 3 as for any request.
QK_EXPORT std::int32_t QKSendFile(std::int32_t fileType, const char *path);

// Asks the controller for a file to be written to the path: 9 for a type without a request
// code, otherwise as SendRecordRequest.
QK_EXPORT std::int32_t QKReceiveFileToDisk(std::int32_t fileType, const char *path);

// Asks the communications program to fill the named memory area: 9 without a communications
// program, 3 when the name does not fit a slot or no slot can be had, else its answer.
QK_EXPORT std::int32_t QKReceiveMemory(std::int32_t memoryId, const char *name);

// Hands a block of up to 508 bytes to the communications program through the named segment
// "QK_XMT_MEMORY_BUFF_<instance>" (a 32-bit size counting itself, then the data): 9 without a
// communications program, 2 for a length below 0 or above 508, 3 when no slot or segment can be
// had, else its answer. The segment is released when the call returns.
QK_EXPORT std::int32_t QKTransmitMemory(std::int16_t memoryId, const char *data,
                                        std::int16_t length);

// What the communications program writes into the live segments: kind 2 a frame (at most 678
// bytes, converted in a private frame and then copied whole into "QKCurrentDataBuff"), kind 1
// the data header (at most 3370 bytes into "QKCurrentDataHeaderBuff", converted there), kind 13
// the configuration record (at most 8192 bytes into "QKConfigXferBuff"). Longer data is cut;
// other kinds, a negative length or null data change nothing.
QK_EXPORT void QKWriteSharedData(std::int32_t kind, const char *data, std::int32_t length);
