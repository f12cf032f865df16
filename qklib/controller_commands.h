#pragma once

#include "qklib/export.h"

#include <cstddef>
#include <cstdint>

// The commands that drive the controller: each one is a small record in a transmit slot (or a
// bare request code) handed to the communications program, whose answer is the result. Also the
// two readers of the input bits that the communications program writes into the live frame.
//
// Results of the commands: 0 done, 1 no communications program (nothing taken, nothing sent),
// 2 busy, 3 no transmit slot could be had; any other answer of the communications program is
// passed on as it is.
namespace qklib {

// Request codes of the commands.
inline constexpr std::int32_t CommandRequest = 201; // the record's byte 4 is a subcommand
inline constexpr std::int32_t CommentLineRequest = 202;
inline constexpr std::int32_t RecordDataLineRequest = 419;
inline constexpr std::int32_t FirstSoftKeyRequest = 420; // soft key A; B to E follow
inline constexpr std::int32_t EraseRecordedDataRequest = 425;
inline constexpr std::int32_t EndAutotestRequest = 426;
inline constexpr std::int32_t StartAutotestRequest = 427;
inline constexpr std::int32_t ToggleControlRequest = 428;
inline constexpr std::int32_t LockHandheldRequest = 432;
inline constexpr std::int32_t UnlockHandheldRequest = 433;
inline constexpr std::int32_t EraseLastLineRequest = 600;
inline constexpr std::int32_t PauseAutotestRequest = 601;
inline constexpr std::int32_t ResumeAutotestRequest = 602;
inline constexpr std::int32_t PostmortemRequest = 603;
inline constexpr std::int32_t LimitsOffRequest = 604;
inline constexpr std::int32_t LimitsOnRequest = 605;
inline constexpr std::int32_t LimitsResetRequest = 606;

// What QKDoSoftKeyFunction gives for a letter other than A to E.
inline constexpr std::int32_t NoSuchSoftKey = 7;

// A comment line carries at most this many characters; the record's byte after them is 0.
inline constexpr std::size_t CommentLineLength = 40;

} // namespace qklib

// Request 201 with a subcommand byte and its arguments.

// Subcommand 0: both setpoints as controller floats.
QK_EXPORT std::int32_t QKChangeSetpoint(float setpoint1, float setpoint2);
// Subcommand 1: the two mode bytes.
QK_EXPORT std::int32_t QKChangeControlModes(std::uint8_t mode1, std::uint8_t mode2);
// Subcommand 2 for setpoint 1, 3 for any other number; the increment as a controller float.
QK_EXPORT std::int32_t QKIncrementSetpoint(std::int32_t setpoint, float increment);
// Subcommand 4: the line as a big-endian 16-bit word.
QK_EXPORT std::int32_t QKStartTestAtLine(std::uint16_t line);
// Subcommand 6: the channel. The second argument is passed by the callers and not used.
QK_EXPORT std::int32_t QKAutozeroChannel(std::uint8_t channel, std::int32_t ignored);
// Subcommand 7: the constant's index, then its value as a controller float.
QK_EXPORT std::int32_t QKSetConstant(std::uint8_t index, float value);
// Subcommand 11: the channel, then the value as it is (PC order).
QK_EXPORT std::int32_t QKCalibrateChannel(std::uint8_t channel, std::int32_t value);
// Subcommand 17 when the flag is set, else 12: the channel, then the value as it is (PC order).
QK_EXPORT std::int32_t QKSetMemoryChannel(std::uint8_t channel, std::int32_t value,
                                          std::int32_t flag);
// Subcommand 13: table, entry, then both values as they are (PC order).
QK_EXPORT std::int32_t QKSetInterpolationEntry(std::uint8_t table, std::uint8_t entry,
                                               std::int32_t value1, std::int32_t value2);
// Subcommand 16: relay and state as big-endian 32-bit values.
QK_EXPORT std::int32_t QKWriteRelay(std::int32_t relay, std::int32_t state);
// Subcommand 18: relay net and state as big-endian 32-bit values.
QK_EXPORT std::int32_t QKSetRelayNetState(std::int32_t net, std::int32_t state);
// Subcommand 18 alone.
QK_EXPORT std::int32_t QKResetSystem();
// The byte alone, as the subcommand.
QK_EXPORT std::int32_t QKSendByteCommand(std::uint8_t command);
// The PC's local time without a subcommand byte: hour, minute, second, day, month, two-digit
// year (year - 2000 from 2000, else year - 1900), day of week (1 Sunday to 7 Saturday).
QK_EXPORT std::int32_t QKSetSystemTime();

// Other commands.

// Request 202: the comment up to its terminator, at most 40 characters (a longer one is cut),
// zero-filled to 41 bytes. 3 for a null comment, without a request.
QK_EXPORT std::int32_t QKRecordCommentLine(const char *comment);
// Request 603: the float 0.0, then the operator's capture text with its terminator.
QK_EXPORT std::int32_t QKPostmortemCapture();
// Requests 601 and 602: the 16-bit word 1 or 0 in PC order.
QK_EXPORT std::int32_t QKPauseAutotest();
QK_EXPORT std::int32_t QKResumeAutotest();
// Requests 605, 604 and 606: the 16-bit word 1, 0 or 2 big-endian.
QK_EXPORT std::int32_t QKLimitsOn();
QK_EXPORT std::int32_t QKLimitsOff();
QK_EXPORT std::int32_t QKLimitsReset();

// Bare requests without a record. The argument of QKRecordDataLine is passed by the callers and
// not used.
QK_EXPORT std::int32_t QKRecordDataLine(std::int32_t ignored);
// Requests 420 to 424 for the letters 'A' to 'E'; 7 without a request for any other byte.
QK_EXPORT std::int32_t QKDoSoftKeyFunction(std::uint8_t letter);
QK_EXPORT std::int32_t QKEraseRecordedData();
QK_EXPORT std::int32_t QKEndAutotest();
QK_EXPORT std::int32_t QKStartAutotest();
QK_EXPORT std::int32_t QKToggleControl();
QK_EXPORT std::int32_t QKLockHandheld();
QK_EXPORT std::int32_t QKUnlockHandheld();
QK_EXPORT std::int32_t QKEraseLastLine();

// The input bits of the live frame: 1 or 0 for the bit; -1 for a bit number outside the bank
// (checked first), -2 while there is no live data (the live configuration state is 255, or this
// process is not attached).
// Bank 1: relay inputs 1 to 64; any other bank: digital inputs 1 to 32.
QK_EXPORT std::int32_t QKReadInput(std::int32_t bit, std::int32_t bank);
// Bank 1: relay net bits 1 to 128; any other bank: relay net bits 1 to 64.
QK_EXPORT std::int32_t QKGetRelayNetState(std::int32_t bit, std::int32_t bank);
