#pragma once

#include "platform/message.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

// One call each for the shell and window services the suite's programs use: the state of a key,
// bringing a window to the front, and opening, printing or exploring a file through the program
// its file type names. The shell routines hand back the shell's result unchanged: above 32 is
// success (platform/shell_execute.h has the error numbers).

// There is no keyboard state outside a GUI: without a source every key reads as up. A GUI
// installs a source that answers true while the virtual key is down. Gives the source it
// replaces; an empty function removes the source.
using KeyStateSource = std::function<bool(int virtualKey)>;
KeyStateSource setKeyStateSource(KeyStateSource source);

bool IsKeyDown(int virtualKey);

// Restores the window when it is minimised, then asks for it to be brought to the front. The
// window may belong to another process: both requests go to its owner. False when the handle is
// no window.
bool RestoreAndActivate(platform::WindowHandle window);

std::int32_t ShellVerb(std::string_view verb, std::string_view file);
std::int32_t ShellOpenWithParams(std::string_view file, std::string_view parameters,
                                 std::int32_t showCommand);
std::int32_t ShellOpen(std::string_view file);
std::int32_t ShellPrint(std::string_view file);
std::int32_t ShellExplore(std::string_view folder);

// The longest address ShellMailTo takes: "mailto:", the address and a terminator fill at most
// the 260 bytes of a path.
inline constexpr std::size_t MaxMailToAddressLength = 260 - 7 - 1;

// Opens a new mail to the address. A longer address is refused with ShellStartFailed (0)
// before anything is started.
std::int32_t ShellMailTo(std::string_view address);
