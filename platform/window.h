#pragma once

#include "platform/message.h"

#include <optional>
#include <string>
#include <string_view>

// Windows as message targets. A window belongs to the thread that created it: its procedure
// runs only in that thread, when the thread reads its messages. Every window of the session is
// listed in the session's window directory with its class name and title, so other processes
// can find it and send to it. Handles are unique in the session and never reused, so a stored
// handle of a window that is gone can never reach another window.
namespace platform {

// Creates a window of the calling thread. 0 when the session cannot be used (the window could
// not be reached by other processes) or the handles are used up. Class names and titles are
// bytes; an entry keeps at most MaxClassNameLength and MaxTitleLength of them.
WindowHandle createWindow(std::string_view className, std::string_view title,
                          WindowProcedure procedure);

// Only the owner thread destroys a window; false for any other caller or a handle that is no
// window of this process. Messages still queued for it are dropped, sends waiting for it answer
// "no window", its timers end.
bool destroyWindow(WindowHandle window);

// True for a window of any process of the session whose owner thread is still there. A window
// of a process that ended, even by a crash, is no window.
bool isWindow(WindowHandle window);

// The first live window (lowest handle) whose class name and/or title match, ignoring case
// (ASCII letters); a missing criterion matches every window. 0 when none matches or both are
// missing.
WindowHandle findWindow(std::optional<std::string_view> className,
                        std::optional<std::string_view> title = std::nullopt);

std::optional<std::string> windowText(WindowHandle window);
std::optional<std::string> windowClassName(WindowHandle window);
std::optional<ProcessId> windowProcess(WindowHandle window);

// Changes the title of a window of this process (any of its threads).
bool setWindowText(WindowHandle window, std::string_view title);

// True when the window belongs to the calling thread.
bool isWindowOfCurrentThread(WindowHandle window);

// Show, restore and raise across processes: the request is posted to the owner as
// WM_PLATFORM_SHOW (wParam the show command, e.g. SW_RESTORE) or WM_PLATFORM_RAISE, which its
// GUI toolkit carries out. False when the target is no window.
bool showWindow(WindowHandle window, std::int32_t showCommand);
bool bringToFront(WindowHandle window);

// The minimised state as the owner reports it (the owner's toolkit keeps it up to date), so that
// other processes can decide whether to ask for a restore.
bool isIconic(WindowHandle window);
bool setIconic(WindowHandle window, bool iconic);

} // namespace platform
