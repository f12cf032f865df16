#pragma once

#include "viewer/core/command_ids.h"

#include <string>
#include <string_view>

// A user tool of the Tools menu as its registry value holds it: the program's path, or the path,
// a bar and the parameters.
struct ToolCommand
{
    std::string program;
    std::string parameters;
};

// Cut at the first bar; the parameters lose their leading blanks. Without a bar there are no
// parameters.
ToolCommand SplitToolCommand(std::string_view value);

// The registry value name of a tool from its menu item's text, which is the name behind an
// access-key ampersand.
std::string ToolValueName(std::string_view itemText);

// The command ids kept for the tools of the Tools menu, 3900 on (the editor keeps at most 100);
// the commands above them, such as Exit and the View menu's bars, are the application's.
inline constexpr int ToolCommandCount = 100;
inline constexpr bool IsToolCommand(int id)
{
    return id >= cmd::CM_TOOL_FIRST && id < cmd::CM_TOOL_FIRST + ToolCommandCount;
}
