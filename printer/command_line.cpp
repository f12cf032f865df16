#include "printer/command_line.h"

#include "platform/process.h"

namespace {

bool isBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

std::size_t skipBlanksAndTabs(std::string_view text, std::size_t at)
{
    while (at < text.size() && isBlankOrTab(text[at]))
        ++at;
    return at;
}

} // namespace

std::string CommandTailFromLine(std::string_view commandLine)
{
    std::size_t at = skipBlanksAndTabs(commandLine, 0);
    if (at < commandLine.size() && commandLine[at] == '"') {
        std::size_t close = commandLine.find('"', at + 1);
        at = close == std::string_view::npos ? commandLine.size() : close + 1;
    } else {
        while (at < commandLine.size() && !isBlankOrTab(commandLine[at]))
            ++at;
    }
    at = skipBlanksAndTabs(commandLine, at);
    return std::string(commandLine.substr(at));
}

std::string CommandTailFromArguments(int argc, const char *const *argv)
{
    // The program name is already apart; the line the desktop would build is the quoted name,
    // a blank and the parameter text, whose tail is the text without its leading blanks.
    const std::string text = platform::commandTail(argc, argv);
    return CommandTailFromLine("\"\" " + text);
}

StartRequest ReadStartRequest(int argc, const char *const *argv)
{
    StartRequest request;
    request.path = CommandTailFromArguments(argc, argv);
    request.group = platform::startupShowValue();
    return request;
}

bool IsPrintableGroup(std::int32_t group)
{
    return group >= 0 && group <= 9;
}
