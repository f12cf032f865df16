/*
 * Keeps the suite's programs findable for one another through small fields of the shared control
 * block. A program stores its window with QKInitMx610, others look it up with QKGetWinHandle, and
 * QKLaunchRegisteredApplication polls that same lookup after it has started a program. The field
 * accessors fetch the control block at each call and test it before use, so an unattached process
 * gets a fixed answer. QKSetSystemType and QKGetLoadedFileName also reach into the live frame
 * segment, the first to clear its tail, the second to read a name.
 */
#include "qklib/process_registry.h"

#include "qklib/control_block.h"
#include "qklib/peer_messages.h"
#include "qklib/registry_params.h"
#include "qklib/segments.h"

#include "platform/message.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "support/byte_order.h"
#include "support/process_start.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

namespace qklib {
namespace {

// How the library finds and starts each program of the registry.
struct ProgramEntry
{
    std::string_view fileName; // in the "Programs" folder, as "%s\%s.exe"
    // Each row of the table gives either a class name or a title, and findWindow receives both as
    // they stand.
    std::optional<std::string_view> className;
    std::optional<std::string_view> title;
    // Limits the wait inside CreateProcessAndWait; the polling for a registration comes on top of
    // it.
    std::uint32_t startupWaitMs;
};

// Indexed by program number minus 1, so the order of the rows is the numbering: program 3 reads
// Programs[2], the Ostrel row.
constexpr ProgramEntry Programs[ControlBlock::ProgramCount] = {
        {"Brisko", "LinvarWindow", std::nullopt, 10000},
        {"Halvex", "HalvexWindow", std::nullopt, 20000},
        {"Ostrel", "OstrelWindow", std::nullopt, 10000},
        {"Archeon", std::nullopt, "Korvath Test Database Manager", 10000},
};

// After the start-up wait, the registration is looked for once and then this many times more.
constexpr int RegistrationPolls = 100;
// 100 pauses of 200 ms make the 20 s that a started program has for its registration.
constexpr auto RegistrationPollInterval = std::chrono::milliseconds(200);

// The I/O area of the live frame: its last 284 bytes.
constexpr std::size_t FrameIoAreaSize = 284;
// The name field of the live frame that QKGetLoadedFileName reads.
constexpr std::size_t FrameFileNameOffset = 434;
// With the offset above, the field covers bytes 434 to 443 of the frame.
constexpr std::size_t FrameFileNameSize = 10;
constexpr std::int32_t LoadedFileNameType = 9;

// The setters here store only 0 and 1, so this answer cannot be mistaken for a byte that they
// wrote.
constexpr std::uint8_t NoFlag = 255;

// Numbers from callers as unsigned, so a negative one is out of every range.
std::uint32_t asNumber(std::int32_t value)
{
    // For example, -1 becomes 4294967295 and fails a check for 1 to 4 without a separate test for
    // negative numbers.
    return static_cast<std::uint32_t>(value);
}

// A stored window can outlive the real one: a program that ends without QKUnInitMx610 leaves its
// field set, and program 1's field is kept even after that call. The value therefore counts only
// while the platform still knows it as a window.
std::uint32_t liveWindow(const ControlBlock &block, std::uint32_t program)
{
    const std::uint32_t window = block.window(program);
    return window != 0 && platform::isWindow(window) ? window : 0;
}

std::optional<std::string> programPath(const ProgramEntry &entry)
{
    std::optional<std::string> folder = registryParamText(ProgramsParam);
    // With an empty folder the path would become "\Brisko.exe", a file at the root of the current
    // drive.
    if (!folder || folder->empty())
        return std::nullopt;
    return *folder + "\\" + std::string(entry.fileName) + ".exe";
}

// Looks up to 101 times, and through QKGetWinHandle, so a registration counts only when its window
// is alive.
std::uint32_t waitForRegistration(std::uint32_t program)
{
    for (int attempt = 0; attempt <= RegistrationPolls; ++attempt) {
        // The first look needs no pause, since the program may have registered during its start-up
        // wait.
        if (attempt > 0)
            std::this_thread::sleep_for(RegistrationPollInterval);
        if (std::uint32_t window = QKGetWinHandle(static_cast<std::int32_t>(program)))
            return window;
    }
    // The started program is not ended when the time runs out; it may still register, and a later
    // QKGetWinHandle then finds it.
    return 0;
}

// Shared by set and clear. The previous byte tells the caller whether the call made a change:
// setting a flag that is 0 gives 0, and setting it again gives 1.
std::uint8_t changeStatusFlag(std::int32_t flag, std::uint8_t value)
{
    ControlBlock block = controlBlock();
    if (!block.isValid() || !ControlBlock::isStatusFlag(asNumber(flag)))
        return NoFlag;
    const std::uint8_t previous = block.statusFlag(asNumber(flag));
    block.setStatusFlag(asNumber(flag), value);
    return previous;
}

} // namespace
} // namespace qklib

using qklib::ControlBlock;

QK_EXPORT std::int32_t QKInitMx610(std::uint32_t window, std::int32_t program,
                                   std::int32_t processId)
{
    // The result is 1 on every path, so only a lookup with QKGetWinHandle shows whether the window
    // was registered. A slot already in use is not refused: the later window takes its place.
    ControlBlock block = qklib::controlBlock();
    const std::uint32_t number = qklib::asNumber(program);
    if (!block.isValid() || window == 0 || !ControlBlock::isProgram(number))
        return 1;
    block.setWindow(number, window);
    if (number == ControlBlock::CommProgram) {
        // The link status comes last, after the window and the process id that belong to it.
        block.setCommProcessId(processId);
        block.setLinkStatus(ControlBlock::LinkRegistered);
    }
    return 1;
}
QK_EXPORT_ALIAS(QKInitMx610)

QK_EXPORT std::int32_t QKUnInitMx610(std::uint32_t window)
{
    ControlBlock block = qklib::controlBlock();
    if (!block.isValid())
        return 0;
    // The loop goes on after a match, so a window registered under two numbers is removed from
    // both.
    for (std::uint32_t program = 1; program <= ControlBlock::ProgramCount; ++program) {
        // Compared with the stored field and not through liveWindow, so a window that is already
        // destroyed is still found.
        if (block.window(program) != window)
            continue;
        if (program == ControlBlock::CommProgram) {
            // The window field keeps its value; the link status tells that it is gone.
            block.setLinkStatus(ControlBlock::LinkNone);
            block.setCommProcessId(0);
        } else {
            block.setWindow(program, 0);
        }
    }
    return 0;
}
QK_EXPORT_ALIAS(QKUnInitMx610)

QK_EXPORT std::uint32_t QKGetWinHandle(std::int32_t program)
{
    ControlBlock block = qklib::controlBlock();
    if (!block.isValid())
        return 0;
    return qklib::liveWindow(block, qklib::asNumber(program));
}
QK_EXPORT_ALIAS(QKGetWinHandle)

QK_EXPORT void QKSetWinHandle(std::uint32_t window, std::int32_t program)
{
    ControlBlock block = qklib::controlBlock();
    // Unlike QKInitMx610, this accepts a window of 0, which empties the slot.
    if (block.isValid())
        block.setWindow(qklib::asNumber(program), window);
}
QK_EXPORT_ALIAS(QKSetWinHandle)

QK_EXPORT std::int32_t QKGetProcessID(std::int32_t program)
{
    ControlBlock block = qklib::controlBlock();
    // QKInitMx610 stores a process id for program 1 only, so other numbers have none to give.
    if (!block.isValid() || qklib::asNumber(program) != ControlBlock::CommProgram)
        return 0;
    return block.commProcessId();
}
QK_EXPORT_ALIAS(QKGetProcessID)

QK_EXPORT std::uint32_t QKLaunchRegisteredApplication(std::int32_t program, std::int32_t front)
{
    // The registration alone decides whether a program is started; the window found by class or
    // title serves only the step that brings it to the front.
    const std::uint32_t number = qklib::asNumber(program);
    if (!ControlBlock::isProgram(number) || !qklib::isAttached())
        return 0;
    const qklib::ProgramEntry &entry = qklib::Programs[number - 1];
    const std::optional<std::string> path = qklib::programPath(entry);
    const platform::WindowHandle running
            = path ? platform::findWindow(entry.className, entry.title) : 0;

    // Without a registered window and without a path there is nothing to start, and the lookup at
    // the end gives the answer.
    if (QKGetWinHandle(program) == 0 && path) {
        // Started by its path as one argument vector: the folder from the registry is never
        // seen by a shell.
        if (CreateProcessAndWait(*path, {}, platform::SW_SHOWNORMAL, entry.startupWaitMs)
            == PROCESS_START_FAILED)
            return 0;
        // The front argument plays no part on this path: the new program is shown normally by its
        // start.
        return qklib::waitForRegistration(number);
    }

    if (front != 0) {
        // The window found by class or title goes before the registered one, which may be a
        // different window.
        platform::WindowHandle window = running != 0 ? running : QKGetWinHandle(program);
        if (window != 0) {
            // Only a minimised window is restored, because SW_RESTORE would also shrink a
            // maximised one to its normal size.
            if (platform::isIconic(window))
                platform::showWindow(window, platform::SW_RESTORE);
            platform::bringToFront(window);
        }
    }
    // Looked up afresh, and it is the registered window even when another one was raised.
    return QKGetWinHandle(program);
}
QK_EXPORT_ALIAS(QKLaunchRegisteredApplication)

QK_EXPORT std::int32_t QKGetCommStatus()
{
    ControlBlock block = qklib::controlBlock();
    return block.isValid() ? block.linkStatus() : ControlBlock::LinkNone;
}
QK_EXPORT_ALIAS(QKGetCommStatus)

QK_EXPORT void QKSetCommStatus(std::int32_t status)
{
    ControlBlock block = qklib::controlBlock();
    if (!block.isValid())
        return;
    // Only the change is announced: going from 1 to 101 posts the notice, setting 101 again does
    // not.
    if (status == ControlBlock::LinkRecordedData
        && block.linkStatus() != ControlBlock::LinkRecordedData) {
        // Only a live window gets the notice: a post to no window would land in the caller's
        // own thread queue.
        if (std::uint32_t window = qklib::liveWindow(block, ControlBlock::CommProgram))
            platform::postMessage(window, qklib::RecordedDataReadyMessage, 0, 0);
    }
    // Stored whether or not a notice was posted.
    block.setLinkStatus(status);
}
QK_EXPORT_ALIAS(QKSetCommStatus)

QK_EXPORT void QKSetCommNodeName(const char *name)
{
    ControlBlock block = qklib::controlBlock();
    if (!block.isValid() || name == nullptr)
        return;
    // Reads at most one byte beyond the limit, so 16 means "too long" whatever the real length,
    // and such a text is refused whole, not cut.
    const std::size_t length = ::strnlen(name, ControlBlock::NodeNameMaxLength + 1);
    if (length > ControlBlock::NodeNameMaxLength)
        return;
    block.setNodeName(std::string_view(name, length));
}
QK_EXPORT_ALIAS(QKSetCommNodeName)

QK_EXPORT void QKSetSystemType(std::uint32_t window, std::int32_t systemType)
{
    ControlBlock block = qklib::controlBlock();
    // An empty slot also holds 0, so without the test for 0 a null window would match while
    // program 1 is not registered.
    if (!block.isValid() || window == 0 || block.window(ControlBlock::CommProgram) != window)
        return;
    // Read before the store, or the change to 99 could no longer be seen; a repeated 99 leaves the
    // frame alone.
    const std::int32_t previous = block.systemType();
    block.setSystemType(systemType);
    if (systemType == ControlBlock::SystemTypeNoController && previous != systemType) {
        // Without a live controller the I/O bits of the last frame would read as current.
        std::span<std::uint8_t> frame = qklib::segmentBytes(qklib::LiveFrameSegment);
        // span::last requires at least 284 bytes, so the segment must not become smaller than this
        // area.
        std::span<std::uint8_t> io = frame.last(qklib::FrameIoAreaSize);
        std::fill(io.begin(), io.end(), std::uint8_t(0));
    }
}
QK_EXPORT_ALIAS(QKSetSystemType)

QK_EXPORT std::int32_t QKGetSystemType()
{
    ControlBlock block = qklib::controlBlock();
    return block.isValid() ? block.systemType() : ControlBlock::SystemTypeUnset;
}
QK_EXPORT_ALIAS(QKGetSystemType)

QK_EXPORT char *QKGetMx610Version()
{
    // Callers keep the pointer, so the text lives in the library for as long as it is loaded.
    static char version[16];
    // Each call writes the same text again, so what a caller changed through the pointer lasts
    // only until the next call.
    std::snprintf(version, sizeof version, "%s.%s.%s", "6", "7", "0");
    return version;
}
QK_EXPORT_ALIAS(QKGetMx610Version)

QK_EXPORT std::uint8_t QKGetCommandMaster()
{
    ControlBlock block = qklib::controlBlock();
    return block.isValid() ? block.commandMaster() : 0;
}
QK_EXPORT_ALIAS(QKGetCommandMaster)

QK_EXPORT void QKSetCommandMaster(std::uint8_t value)
{
    ControlBlock block = qklib::controlBlock();
    if (block.isValid())
        block.setCommandMaster(value);
}
QK_EXPORT_ALIAS(QKSetCommandMaster)

QK_EXPORT std::uint8_t QKGetStatusFlag(std::int32_t flag)
{
    ControlBlock block = qklib::controlBlock();
    if (!block.isValid() || !ControlBlock::isStatusFlag(qklib::asNumber(flag)))
        return qklib::NoFlag;
    return block.statusFlag(qklib::asNumber(flag));
}
QK_EXPORT_ALIAS(QKGetStatusFlag)

QK_EXPORT std::uint8_t QKSetStatusFlag(std::int32_t flag)
{
    return qklib::changeStatusFlag(flag, 1);
}
QK_EXPORT_ALIAS(QKSetStatusFlag)

QK_EXPORT std::uint8_t QKClearStatusFlag(std::int32_t flag)
{
    return qklib::changeStatusFlag(flag, 0);
}
QK_EXPORT_ALIAS(QKClearStatusFlag)

QK_EXPORT void QKSetUserAccess(std::uint32_t bits)
{
    ControlBlock block = qklib::controlBlock();
    if (block.isValid())
        block.setUserAccess(bits);
}
QK_EXPORT_ALIAS(QKSetUserAccess)

QK_EXPORT std::int32_t QKHasUserAccess(std::uint32_t bits)
{
    ControlBlock block = qklib::controlBlock();
    // One common bit is enough: access 2 asked for 6 gives 1. Asking for 0 gives 0.
    return block.isValid() && (block.userAccess() & bits) != 0 ? 1 : 0;
}
QK_EXPORT_ALIAS(QKHasUserAccess)

QK_EXPORT std::int32_t QKGetLoadedFileName(std::int32_t fileType, char *buffer,
                                           std::int32_t *length)
{
    if (buffer == nullptr || length == nullptr)
        return 0;
    // *length is the buffer size on entry and the text length on return. Below 1 not even the
    // terminator fits, so the buffer stays untouched.
    if (*length < 1) {
        *length = 0;
        return 0;
    }
    // Stays empty for another file type or an absent frame, which then takes the same path below
    // and yields an empty text.
    std::string_view name;
    std::span<std::uint8_t> frame = qklib::segmentBytes(qklib::LiveFrameSegment);
    if (fileType == qklib::LoadedFileNameType && !frame.empty()) {
        // The communications program writes the field; it need not have terminated it.
        name = qkbytes::fieldText({reinterpret_cast<const char *>(frame.data()), frame.size()},
                                  qklib::FrameFileNameOffset, qklib::FrameFileNameSize);
    }
    // One byte is kept for the terminator: with *length 5, a name of 8 bytes is cut to 4. The test
    // for a length below 1 keeps this subtraction from wrapping round.
    const std::size_t count = std::min(name.size(), static_cast<std::size_t>(*length) - 1);
    // An empty name can have a null data pointer, which memcpy must not get even for 0 bytes.
    if (count > 0)
        std::memcpy(buffer, name.data(), count);
    buffer[count] = '\0';
    *length = static_cast<std::int32_t>(count);
    // The result is 0 in every case; the caller learns the outcome from *length.
    return 0;
}
QK_EXPORT_ALIAS(QKGetLoadedFileName)
