#include "viewer/core/tool_command.h"

#include "support/text.h"

ToolCommand SplitToolCommand(std::string_view value)
{
    const std::size_t bar = value.find('|');
    if (bar == std::string_view::npos)
        return {std::string(value), {}};
    return {std::string(value.substr(0, bar)),
            std::string(SkipLeadingBlanks(value.substr(bar + 1)))};
}

std::string ToolValueName(std::string_view itemText)
{
    if (!itemText.empty() && itemText.front() == '&')
        itemText.remove_prefix(1);
    return std::string(itemText);
}
