#pragma once

#include "platform/message.h"

#include <cstdint>
#include <string_view>

// The window messages that pass between the library, the viewer and the suite's peer programs
// (communications program, main test program, test database manager). The numbers are fixed:
// the peers were built against them, so none may move.
namespace qklib {

// Requests to the communications program (program 1). All are sent and wait for its answer,
// except RecordedDataReadyMessage, which is posted.

// wParam request code (outside 400-441 and 600-606), lParam transmit slot index or -1.
inline constexpr std::uint32_t LinkRequestMessage = platform::WM_USER + 2226;
// wParam transfer kind, lParam this process's instance number or 0.
inline constexpr std::uint32_t TransferRequestMessage = platform::WM_USER + 2227;
// wParam request code (400-441 and 600-606), lParam transmit slot index.
inline constexpr std::uint32_t FileRequestMessage = platform::WM_USER + 2228;
// wParam instance number, lParam 0: this process has read its transfer mapping.
inline constexpr std::uint32_t TransferDoneMessage = platform::WM_USER + 2232;
// Both parameters 0; posted when the link status becomes 101.
inline constexpr std::uint32_t RecordedDataReadyMessage = platform::WM_USER + 2233;
// wParam memory id, lParam transmit slot index holding the name of the area to fill.
inline constexpr std::uint32_t ReceiveMemoryMessage = platform::WM_USER + 2234;
// wParam memory id, lParam transmit slot index holding the name of the segment to take.
inline constexpr std::uint32_t TransmitMemoryMessage = platform::WM_USER + 2235;

// Request codes sent with FileRequestMessage; every other code goes with LinkRequestMessage.
constexpr bool isFileRequestCode(std::int32_t code)
{
    return (code >= 400 && code <= 441) || (code >= 600 && code <= 606);
}

// Transfer kinds of TransferRequestMessage.
inline constexpr std::uint32_t TransferRecordedData = 0; // answered in "QKTransferFile%d"
inline constexpr std::uint32_t TransferLiveHeader = 1; // answered in the shared segments
inline constexpr std::uint32_t TransferConfiguration = 13; // answered in the shared segments
inline constexpr std::uint32_t TransferRecordedLine = 15; // answered in "QKTransferFile%d"

// The communications program also takes a posted WM_COMMAND whose id is the number of this
// registered message (the viewer's "configure" request).
inline constexpr std::string_view LinvarConfigureMessageName = "QKMsgLinvarConfigure";

// Notices of the library to the main test program (program 2).

// wParam screen number, lParam 0; sent.
inline constexpr std::uint32_t CurrentDataScreenMessage = platform::WM_USER + 2236;
// wParam state code (1 playing forward, 5 playing backward, 3 paused, 2 stopped), lParam the
// speed; posted.
inline constexpr std::uint32_t PlaybackStateMessage = platform::WM_USER + 2237;

// What the viewer posts to the main test program.

// Both parameters 0: the viewer has saved or printed what the main test program asked for.
inline constexpr std::uint32_t MainProgramNotifyMessage = platform::WM_USER + 44;
// wParam transmit slot index, lParam length of the path of a file to play back; the receiver
// reads and frees the slot.
inline constexpr std::uint32_t PlaybackFileMessage = platform::WM_USER + 54;
// Posted as WM_COMMAND with this id: the viewer hands the command on to the main test program.
inline constexpr std::uint32_t ForwardToMainProgramCommand = 1041;

// What the viewer and the library send to the test database manager (program 4). Those with a
// slot carry its index in wParam and the text's length in lParam; the receiver reads and frees
// the slot.

// Both parameters 0; posted: show the database.
inline constexpr std::uint32_t ShowDatabaseMessage = platform::WM_USER + 19;
// Slot with a file path: add a record. Posted by the library after it built a QKD file.
inline constexpr std::uint32_t AddDatabaseRecordMessage = platform::WM_USER + 48;
// Slot with a test name; sent: show that test.
inline constexpr std::uint32_t ShowDatabaseTestMessage = platform::WM_USER + 50;
// Slot with a file path: remove a record.
inline constexpr std::uint32_t RemoveDatabaseRecordMessage = platform::WM_USER + 51;

} // namespace qklib
