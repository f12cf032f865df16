// The controller commands: records in transmit slots (or bare request codes) for the
// communications program, and the readers of the live frame's input bits.

#include "qklib/controller_commands.h"

#include "qklib/control_block.h"
#include "qklib/peer_messages.h"
#include "qklib/request_channel.h"
#include "qklib/segments.h"
#include "qklib/transmit_slots.h"

#include "platform/clock.h"
#include "platform/message_queue.h"
#include "support/byte_order.h"
#include "support/controller_numbers.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace qklib {
namespace {

// Subcommands of request 201.
constexpr std::uint8_t SetpointsCommand = 0;
// The numbers of this group are the first payload byte of a request 201 record, so they are wire
// values that the communications program must agree with, not free choices.
constexpr std::uint8_t ControlModesCommand = 1;
constexpr std::uint8_t IncrementSetpoint1Command = 2;
constexpr std::uint8_t IncrementSetpoint2Command = 3;
constexpr std::uint8_t StartAtLineCommand = 4;
constexpr std::uint8_t AutozeroCommand = 6;
constexpr std::uint8_t ConstantCommand = 7;
constexpr std::uint8_t CalibrateCommand = 11;
constexpr std::uint8_t MemoryChannelCommand = 12;
// Takes the same arguments as subcommand 12. The caller's flag is sent only through the choice
// between the two numbers.
constexpr std::uint8_t MemoryChannelFlaggedCommand = 17;
constexpr std::uint8_t InterpolationCommand = 13;
constexpr std::uint8_t RelayCommand = 16;
constexpr std::uint8_t RelayNetCommand = 18;
// A reset is the relay net subcommand without arguments: the record's length tells them apart.
constexpr std::uint8_t ResetCommand = 18;

// A string_view over the literal leaves out its closing zero, so QKPostmortemCapture adds the
// terminator itself.
constexpr std::string_view PostmortemText = "Operator forced post mortem capture via Halvex node.";

// Where the communications program puts the input bits in the live frame, and how many bytes
// each bank has.
constexpr std::size_t RelayInputOffset = 404;
// Eight bytes hold inputs 1 to 64 and end at 404 + 8 = 412, where the digital bank starts.
constexpr std::size_t RelayInputBytes = 8;
constexpr std::size_t DigitalInputOffset = 412;
constexpr std::size_t DigitalInputBytes = 4;
constexpr std::size_t RelayNetBank1Offset = 654;
constexpr std::size_t RelayNetBank1Bytes = 16;
constexpr std::size_t RelayNetBank2Offset = 670;
// The bank ends at 670 + 8 = 678, the furthest byte read here, so a shorter live frame gives no
// data for it.
constexpr std::size_t RelayNetBank2Bytes = 8;

// The live configuration state while the controller has no configuration to send data by.
constexpr std::uint8_t NoLiveConfiguration = 255;

// Both error values are negative, so a caller can tell them from a bit that reads 0 or 1.
constexpr std::int32_t BitOutOfRange = -1;
constexpr std::int32_t NoLiveData = -2;

// Built with a count, not from a C string, so a zero byte still takes its place in the record.
std::string byte(std::uint8_t value)
{
    return std::string(1, static_cast<char>(value));
}

std::string le16(std::uint16_t value)
{
    std::string out(2, '\0');
    qkbytes::writeLE16(out.data(), 0, value);
    return out;
}

std::string be16(std::uint16_t value)
{
    std::string out(2, '\0');
    qkbytes::writeBE16(out.data(), 0, value);
    return out;
}

// The cast to unsigned keeps the two's complement pattern, so -1 goes out as four FF bytes.
std::string le32(std::int32_t value)
{
    std::string out(4, '\0');
    qkbytes::writeLE32(out.data(), 0, static_cast<std::uint32_t>(value));
    return out;
}

std::string be32(std::int32_t value)
{
    std::string out(4, '\0');
    qkbytes::writeBE32(out.data(), 0, static_cast<std::uint32_t>(value));
    return out;
}

// The exponent byte, then the mantissa high byte first.
std::string controllerFloat(double value)
{
    // Filled in by the conversion through references. The three bytes that result are the fixed
    // width of every controller float in these records.
    std::uint16_t mantissa = 0;
    std::uint8_t exponent = 0;
    DoubleToControllerFloat(value, mantissa, exponent);
    return byte(exponent) + be16(mantissa);
}

// Puts the subcommand in front of its arguments and sends both as one request 201 record. With no
// arguments the payload is the single subcommand byte.
std::int32_t sendCommand(std::uint8_t subcommand, std::string_view arguments = {})
{
    return SendCommandRecord(CommandRequest, byte(subcommand) + std::string(arguments));
}

// For requests that consist of their code alone: no payload is built, and -1 goes in the second
// argument.
std::int32_t sendBare(std::int32_t code)
{
    return SendLinkRequest(code, -1);
}

// Bit n (1 and up) of a bank of the live frame: bit (n - 1) mod 8 of byte (n - 1) / 8. The
// range is checked before anything else, so a wrong bit number reads -1 whatever the state of
// the live data.
std::int32_t liveFrameBit(std::size_t offset, std::size_t size, std::int32_t bit)
{
    // The test for bit < 1 comes first, so a negative number never reaches the unsigned cast. With
    // 8 bytes, 64 is the last bit accepted and 65 gives -1.
    if (bit < 1 || static_cast<std::size_t>(bit) > size * 8)
        return BitOutOfRange;
    if (!isAttached())
        return NoLiveData;
    // Validity must be tested before the state is read, because a block over too short a span
    // holds a null pointer that configState would read through.
    const ControlBlock block = controlBlock();
    if (!block.isValid() || block.configState() == NoLiveConfiguration)
        return NoLiveData;
    // The bank must lie wholly inside the mapped bytes. A shorter segment counts as no live data,
    // even if the wanted bit itself would fit.
    const std::span<const std::uint8_t> frame = segmentBytes(LiveFrameSegment);
    if (frame.size() < offset + size)
        return NoLiveData;
    // Bit numbers start at 1 and the index at 0. Relay input 10 gives index 9, so bit 1 of frame
    // byte 404 + 1 = 405 is read, counting from the lowest bit.
    const auto index = static_cast<std::size_t>(bit - 1);
    return (frame[offset + index / 8] >> (index % 8)) & 1;
}

} // namespace
} // namespace qklib

using namespace qklib;

QK_EXPORT std::int32_t QKChangeSetpoint(float setpoint1, float setpoint2)
{
    // Three bytes for each setpoint follow the subcommand, seven in all. Both setpoints are always
    // sent, so a caller changing one must also pass the value wanted for the other.
    return sendCommand(SetpointsCommand, controllerFloat(setpoint1) + controllerFloat(setpoint2));
}
// The alias attribute needs its target defined in the same translation unit, so each alias line
// stays with its function's definition.
QK_EXPORT_ALIAS(QKChangeSetpoint)

QK_EXPORT std::int32_t QKChangeControlModes(std::uint8_t mode1, std::uint8_t mode2)
{
    return sendCommand(ControlModesCommand, byte(mode1) + byte(mode2));
}
QK_EXPORT_ALIAS(QKChangeControlModes)

QK_EXPORT std::int32_t QKIncrementSetpoint(std::int32_t setpoint, float increment)
{
    // Anything but 1 selects setpoint 2, including 0 and negative numbers; no setpoint number is
    // refused here.
    return sendCommand(setpoint == 1 ? IncrementSetpoint1Command : IncrementSetpoint2Command,
                       controllerFloat(increment));
}
QK_EXPORT_ALIAS(QKIncrementSetpoint)

QK_EXPORT std::int32_t QKStartTestAtLine(std::uint16_t line)
{
    return sendCommand(StartAtLineCommand, be16(line));
}
QK_EXPORT_ALIAS(QKStartTestAtLine)

QK_EXPORT std::int32_t QKAutozeroChannel(std::uint8_t channel, std::int32_t /*ignored*/)
{
    return sendCommand(AutozeroCommand, byte(channel));
}
QK_EXPORT_ALIAS(QKAutozeroChannel)

QK_EXPORT std::int32_t QKSetConstant(std::uint8_t index, float value)
{
    return sendCommand(ConstantCommand, byte(index) + controllerFloat(value));
}
QK_EXPORT_ALIAS(QKSetConstant)

QK_EXPORT std::int32_t QKCalibrateChannel(std::uint8_t channel, std::int32_t value)
{
    // This value goes low byte first, unlike the line number and the relay commands, so the
    // helpers must not be swapped for the sake of uniformity.
    return sendCommand(CalibrateCommand, byte(channel) + le32(value));
}
QK_EXPORT_ALIAS(QKCalibrateChannel)

QK_EXPORT std::int32_t QKSetMemoryChannel(std::uint8_t channel, std::int32_t value,
                                          std::int32_t flag)
{
    // Any nonzero flag selects subcommand 17, not only 1.
    return sendCommand(flag != 0 ? MemoryChannelFlaggedCommand : MemoryChannelCommand,
                       byte(channel) + le32(value));
}
QK_EXPORT_ALIAS(QKSetMemoryChannel)

QK_EXPORT std::int32_t QKSetInterpolationEntry(std::uint8_t table, std::uint8_t entry,
                                               std::int32_t value1, std::int32_t value2)
{
    // Ten argument bytes: two single bytes, then two 32-bit values. Their order is the layout,
    // since nothing in the payload labels them.
    return sendCommand(InterpolationCommand,
                       byte(table) + byte(entry) + le32(value1) + le32(value2));
}
QK_EXPORT_ALIAS(QKSetInterpolationEntry)

QK_EXPORT std::int32_t QKWriteRelay(std::int32_t relay, std::int32_t state)
{
    return sendCommand(RelayCommand, be32(relay) + be32(state));
}
QK_EXPORT_ALIAS(QKWriteRelay)

QK_EXPORT std::int32_t QKSetRelayNetState(std::int32_t net, std::int32_t state)
{
    // The eight argument bytes must always be present, because the same subcommand without them is
    // a reset.
    return sendCommand(RelayNetCommand, be32(net) + be32(state));
}
QK_EXPORT_ALIAS(QKSetRelayNetState)

QK_EXPORT std::int32_t QKResetSystem()
{
    return sendCommand(ResetCommand);
}
QK_EXPORT_ALIAS(QKResetSystem)

QK_EXPORT std::int32_t QKSendByteCommand(std::uint8_t command)
{
    // The byte is not checked, so it can name any subcommand. Passing 18 builds the same record as
    // QKResetSystem.
    return sendCommand(command);
}
QK_EXPORT_ALIAS(QKSendByteCommand)

QK_EXPORT std::int32_t QKSetSystemTime()
{
    // The clock is read once, so all seven fields belong to the same moment, even when a minute or
    // a day is just ending.
    const platform::LocalTime now = platform::localNow();
    // 2024 gives 24 and 1999 gives 99.
    const int shortYear = now.year >= 2000 ? now.year - 2000 : now.year - 1900;
    std::string payload;
    // The order of this list is the order of the bytes in the record. One is added to the weekday
    // because the record counts from 1 for Sunday.
    for (int field :
         {now.hour, now.minute, now.second, now.day, now.month, shortYear, now.dayOfWeek + 1})
        payload += byte(static_cast<std::uint8_t>(field));
    // Sent directly and not through sendCommand, which would put a subcommand byte in front; here
    // the hour is the first payload byte.
    return SendCommandRecord(CommandRequest, payload);
}
QK_EXPORT_ALIAS(QKSetSystemTime)

QK_EXPORT std::int32_t QKRecordCommentLine(const char *comment)
{
    if (comment == nullptr)
        return RequestFailed;
    // Up to the terminator and never past 40 bytes: the caller's buffer may be shorter than 40
    // bytes when its text is. The zero byte after the 40 ends even a cut comment.
    std::string payload(CommentLineLength + 1, '\0');
    // The length test stands before the read, so at most 40 bytes of the caller's buffer are
    // touched. Index 40 is never written and stays zero.
    for (std::size_t i = 0; i < CommentLineLength && comment[i] != '\0'; ++i)
        payload[i] = comment[i];
    return SendCommandRecord(CommentLineRequest, payload);
}
QK_EXPORT_ALIAS(QKRecordCommentLine)

QK_EXPORT std::int32_t QKPostmortemCapture()
{
    // The string is sized to four bytes first, because the float is written in place; the text is
    // then appended after it.
    std::string payload(4, '\0');
    qkbytes::writeLEFloat(payload.data(), 0, 0.0f);
    payload += PostmortemText;
    payload += '\0';
    return SendCommandRecord(PostmortemRequest, payload);
}
QK_EXPORT_ALIAS(QKPostmortemCapture)

QK_EXPORT std::int32_t QKPauseAutotest()
{
    // This word is in PC order while the limits commands use big-endian. A 1 is sent here as 01
    // 00, and by QKLimitsOn as 00 01.
    return SendCommandRecord(PauseAutotestRequest, le16(1));
}
QK_EXPORT_ALIAS(QKPauseAutotest)

QK_EXPORT std::int32_t QKResumeAutotest()
{
    return SendCommandRecord(ResumeAutotestRequest, le16(0));
}
QK_EXPORT_ALIAS(QKResumeAutotest)

QK_EXPORT std::int32_t QKLimitsOn()
{
    return SendCommandRecord(LimitsOnRequest, be16(1));
}
QK_EXPORT_ALIAS(QKLimitsOn)

QK_EXPORT std::int32_t QKLimitsOff()
{
    return SendCommandRecord(LimitsOffRequest, be16(0));
}
QK_EXPORT_ALIAS(QKLimitsOff)

QK_EXPORT std::int32_t QKLimitsReset()
{
    return SendCommandRecord(LimitsResetRequest, be16(2));
}
QK_EXPORT_ALIAS(QKLimitsReset)

QK_EXPORT std::int32_t QKRecordDataLine(std::int32_t /*ignored*/)
{
    return sendBare(RecordDataLineRequest);
}
QK_EXPORT_ALIAS(QKRecordDataLine)

QK_EXPORT std::int32_t QKDoSoftKeyFunction(std::uint8_t letter)
{
    // Only capitals pass, so 'a' is refused. 'C' gives 420 + 2 = 422.
    if (letter < 'A' || letter > 'E')
        return NoSuchSoftKey;
    return sendBare(FirstSoftKeyRequest + (letter - 'A'));
}
QK_EXPORT_ALIAS(QKDoSoftKeyFunction)

QK_EXPORT std::int32_t QKEraseRecordedData()
{
    return sendBare(EraseRecordedDataRequest);
}
QK_EXPORT_ALIAS(QKEraseRecordedData)

QK_EXPORT std::int32_t QKEndAutotest()
{
    return sendBare(EndAutotestRequest);
}
QK_EXPORT_ALIAS(QKEndAutotest)

QK_EXPORT std::int32_t QKStartAutotest()
{
    return sendBare(StartAutotestRequest);
}
QK_EXPORT_ALIAS(QKStartAutotest)

QK_EXPORT std::int32_t QKToggleControl()
{
    return sendBare(ToggleControlRequest);
}
QK_EXPORT_ALIAS(QKToggleControl)

QK_EXPORT std::int32_t QKLockHandheld()
{
    return sendBare(LockHandheldRequest);
}
QK_EXPORT_ALIAS(QKLockHandheld)

QK_EXPORT std::int32_t QKUnlockHandheld()
{
    return sendBare(UnlockHandheldRequest);
}
QK_EXPORT_ALIAS(QKUnlockHandheld)

QK_EXPORT std::int32_t QKEraseLastLine()
{
    return sendBare(EraseLastLineRequest);
}
QK_EXPORT_ALIAS(QKEraseLastLine)

QK_EXPORT std::int32_t QKReadInput(std::int32_t bit, std::int32_t bank)
{
    if (bank == 1)
        return liveFrameBit(RelayInputOffset, RelayInputBytes, bit);
    return liveFrameBit(DigitalInputOffset, DigitalInputBytes, bit);
}
QK_EXPORT_ALIAS(QKReadInput)

QK_EXPORT std::int32_t QKGetRelayNetState(std::int32_t bit, std::int32_t bank)
{
    // Bit 100 of bank 1 has index 99, which is bit 3 of frame byte 654 + 12 = 666.
    if (bank == 1)
        return liveFrameBit(RelayNetBank1Offset, RelayNetBank1Bytes, bit);
    return liveFrameBit(RelayNetBank2Offset, RelayNetBank2Bytes, bit);
}
QK_EXPORT_ALIAS(QKGetRelayNetState)
