#pragma once

#include "platform/process.h"

#include <cstdint>
#include <functional>

// The plain values of the window message system: handles, message numbers and the message record
// that a window procedure receives. Handles, numbers and parameters are 32-bit on every side,
// because that is all that crosses between processes.
namespace platform {

using WindowHandle = std::uint32_t; // 0 is no window

constexpr std::uint32_t WM_NULL = 0x0000;
constexpr std::uint32_t WM_ACTIVATE = 0x0006;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_QUIT = 0x0012;
constexpr std::uint32_t WM_COMMAND = 0x0111;
constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
constexpr std::uint32_t WM_TIMER = 0x0113;
constexpr std::uint32_t WM_USER = 0x0400;

// System commands carried by WM_SYSCOMMAND in wParam.
constexpr std::uint32_t SC_MINIMIZE = 0xF020;
constexpr std::uint32_t SC_MAXIMIZE = 0xF030;
constexpr std::uint32_t SC_RESTORE = 0xF120;

// Requests that another process makes of a window's look. The owner's GUI toolkit carries them
// out in its window procedure (or its bridge); a window without a toolkit may ignore them.
// WM_PLATFORM_SHOW carries a show command (SW_...) in wParam; WM_PLATFORM_RAISE asks for the
// window to be brought to the front.
constexpr std::uint32_t WM_PLATFORM_SHOW = 0x03F0;
constexpr std::uint32_t WM_PLATFORM_RAISE = 0x03F1;

constexpr std::int32_t SW_HIDE = 0;
constexpr std::int32_t SW_SHOWNORMAL = 1;
constexpr std::int32_t SW_SHOWMINIMIZED = 2;
constexpr std::int32_t SW_SHOWMAXIMIZED = 3;
constexpr std::int32_t SW_SHOW = 5;
constexpr std::int32_t SW_MINIMIZE = 6;
constexpr std::int32_t SW_RESTORE = 9;

// Registered message numbers lie in this range.
constexpr std::uint32_t FirstRegisteredMessage = 0xC000;
constexpr std::uint32_t LastRegisteredMessage = 0xFFFF;

struct Message
{
    WindowHandle window = 0; // 0 for a thread message or a thread timer
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::int32_t lParam = 0;
    std::uint32_t time = 0; // tick count when it was queued
    // The buffer of a message sent or posted with a pointer; only ever set for a message from
    // the same process.
    void *pointer = nullptr;
    // The process that sent or posted it (this process for its own messages and timer ticks).
    ProcessId senderProcess = 0;
};

// A window procedure answers a message with a 32-bit value. An exception that leaves it is
// caught where the message is dispatched and answers 0.
using WindowProcedure = std::function<std::int32_t(const Message &message)>;

} // namespace platform
