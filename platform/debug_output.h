#pragma once

#include <functional>
#include <string_view>

// Text for a developer watching the program (the desktop system's debugger output): reports
// that must not interrupt the user, such as a library that could not be loaded. Written to
// stderr unless a sink is installed.
namespace platform {

using DebugOutputSink = std::function<void(std::string_view)>;

// Sends the text, bytes unchanged, to the sink. Safe from any thread; the sink runs outside any
// lock. The default writes it to stderr and ends the line when the text does not.
void debugOutput(std::string_view text);

// Installs a sink and gives back the one it replaces (empty for the default). An empty function
// restores the default.
DebugOutputSink setDebugOutputSink(DebugOutputSink sink);

} // namespace platform
