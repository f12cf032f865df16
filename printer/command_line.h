#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How the printer is started: the starter hands over the QKD path as the whole parameter text and
// the channel group as the show value. The path is the command tail exactly as it arrives: quotes
// are not removed and trailing blanks stay, so a path with blanks is passed unquoted.

// A starter that gives no show value yields this group, which is not a group at all.
inline constexpr std::int32_t NoShowValueGroup = 10;

// The tail of a whole command line: leading blanks and tabs skipped, the program name skipped
// (a quoted one up to and including its closing quote, else up to the next blank or tab), then
// blanks and tabs skipped; the rest unchanged.
std::string CommandTailFromLine(std::string_view commandLine);

// The tail as the started program sees it here. The parameter text arrives as one argument
// (several arguments, as typed at a shell, are joined with single blanks); it is taken as the
// tail of a command line made of the program name and that text, so leading blanks and tabs go
// and everything after them stays.
std::string CommandTailFromArguments(int argc, const char *const *argv);

struct StartRequest
{
    std::string path;
    std::int32_t group = NoShowValueGroup;
};

// The path from the arguments and the group from the start-up show value (QK_SHOW_COMMAND).
StartRequest ReadStartRequest(int argc, const char *const *argv);

// True for the ten groups of a channel order block, 0 to 9.
bool IsPrintableGroup(std::int32_t group);
