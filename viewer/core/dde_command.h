#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The execute texts the shell hands the viewer's DDE service: "[NAME(argument)]", where the
// shell puts the document's path in place of the argument. The service must survive any bytes a
// client sends, so the text is read only within its own length.
namespace ddecmd {

// What the service reads of one execute request, and the buffer the argument must fit.
inline constexpr std::size_t ExecuteDataSize = 275;

// The command names in the order that gives their index.
enum DdeCommandIndex : int {
    Open = 0,
    Print = 1,
    PrintExec = 2,
    Install = 3,
    InstallExec = 4,
    Overlay = 5,
};
inline constexpr int CommandCount = 6;

// The execute data as the service reads it: at most ExecuteDataSize bytes, ending at the first
// zero byte when there is one (a client need not end the text).
std::string ExecuteText(std::string_view data);

// "[" then a command name with its "(" (case ignored), the argument up to the last ")", and
// "]" right after that. The argument is cut to size - 2 characters. False for anything else,
// with index -1 and an empty argument.
bool ParseDdeCommand(std::string_view text, int &index, std::string &argument,
                     std::size_t size = ExecuteDataSize);

// An index that ParseDdeCommand can give.
bool IsValidDdeCommand(int index);

} // namespace ddecmd
