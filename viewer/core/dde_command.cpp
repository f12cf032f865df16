/*
 * Turns the raw bytes of an execute request into a command index and its argument. ExecuteText
 * first bounds the bytes, then ParseDdeCommand matches the name against a table whose positions
 * are the index values, so table and enum must keep the same order.
 */
#include "viewer/core/dde_command.h"

#include <array>
#include <cctype>

namespace ddecmd {

namespace {

// "PRINT(" is tried before "PRINTEXEC(", which it cannot match, as the "(" ends the name.
constexpr std::array<std::string_view, CommandCount> Names
        = {"OPEN(", "PRINT(", "PRINTEXEC(", "INSTALL(", "INSTALLEXEC(", "OVERLAY("};

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // The cast keeps bytes above 127 from reaching toupper as negative numbers, which it does
        // not accept. The prefixes are upper case already, so the text alone is converted.
        const auto c = static_cast<unsigned char>(text[i]);
        if (std::toupper(c) != static_cast<unsigned char>(prefix[i]))
            return false;
    }
    return true;
}

} // namespace

std::string ExecuteText(std::string_view data)
{
    data = data.substr(0, ExecuteDataSize);
    // Without a zero byte, end is npos and substr keeps the whole piece.
    const std::size_t end = data.find('\0');
    return std::string(data.substr(0, end));
}

bool ParseDdeCommand(std::string_view text, int &index, std::string &argument, std::size_t size)
{
    index = -1;
    argument.clear();
    if (text.empty() || text.front() != '[')
        return false;
    const std::string_view rest = text.substr(1);
    int found = -1;
    for (int i = 0; i < CommandCount; ++i) {
        if (startsWithIgnoringCase(rest, Names[static_cast<std::size_t>(i)])) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return false;
    const std::string_view tail = rest.substr(Names[static_cast<std::size_t>(found)].size());
    // The last ")" ends the argument, so a path that holds parentheses stays whole.
    const std::size_t close = tail.rfind(')');
    if (close == std::string_view::npos)
        return false;
    if (close + 1 >= tail.size() || tail[close + 1] != ']')
        return false;
    // A size of 0 or 1 gives no room instead of wrapping round to a huge count. The default 275
    // leaves 273 characters; a longer argument is cut and the parse still succeeds.
    const std::size_t room = size >= 2 ? size - 2 : 0;
    index = found;
    argument = std::string(tail.substr(0, std::min(close, room)));
    return true;
}

bool IsValidDdeCommand(int index)
{
    return index >= 0 && index < CommandCount;
}

} // namespace ddecmd
