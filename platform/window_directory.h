#pragma once

#include "platform/message.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The session's directory of windows: one small file per window in the session's "windows"
// folder, naming the owner process and the message endpoint of the owner thread, with the class
// name and title that findWindow looks for. Every process reads it; only the owner writes its
// own windows' entries.
namespace platform {

constexpr std::uint32_t WindowIconicFlag = 0x01;

struct WindowRecord
{
    WindowHandle handle = 0;
    ProcessId process = 0;
    std::uint32_t endpoint = 0;
    std::uint32_t flags = 0;
    std::string className;
    std::string title;
};

// Longest class name and title an entry carries.
constexpr std::uint32_t MaxClassNameLength = 256;
constexpr std::uint32_t MaxTitleLength = 4096;

std::string encodeWindowRecord(const WindowRecord &record);
// Nothing unless the bytes are one complete, consistent entry.
std::optional<WindowRecord> parseWindowRecord(std::string_view bytes);

namespace windowdirectory {

// Writes (or rewrites) the entry of a window.
bool publish(const WindowRecord &record);
void remove(WindowHandle handle);

// The entry of a window whose owner thread still listens. An entry left by a thread or process
// that is gone is removed on the way and answers nothing.
std::optional<WindowRecord> findLive(WindowHandle handle);

// Every live entry, oldest handle first.
std::vector<WindowRecord> listLive();

} // namespace windowdirectory
} // namespace platform
