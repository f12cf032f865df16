#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Help files of the viewer. A help request names a file by path, usually without extension
// ("Halvex" is Halvex.HLP in the current folder); the extension follows the help kind.

constexpr int HelpKindWinHelp = 0; // extension "HLP"
constexpr int HelpKindHtml = 1; // extension "CHM"

// The kind of every help file of this program: always HelpKindWinHelp.
int HelpKind();

// Drive, folder and name of the path followed by "." and the kind's extension; any extension
// of the path is replaced ("C:\X\winhelp.hlp" gives "C:\X\winhelp.HLP").
std::string HelpFileName(std::string_view path);

// Opens the help file of the path (found ignoring the case of its name) with the desktop's
// opener. The desktop has no help engine that takes the suite's context ids, so both calls show
// the file as a whole. True when the opener took the file; a missing file or an opener that
// cannot be started shows nothing, which callers do not report.
bool ShowHelpContents(std::string_view path);
bool ShowHelpContext(std::string_view path, std::uint32_t contextId);
