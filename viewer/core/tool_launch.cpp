#include "viewer/core/tool_launch.h"

#include "platform/message.h"
#include "platform/process.h"
#include "support/text.h"

std::vector<std::string> SplitToolParameters(std::string_view parameters)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (const char c : parameters) {
        if (c == '"') {
            quoted = !quoted;
            // An empty group is still an argument.
            inArgument = true;
        } else if (!quoted && IsBlank(c)) {
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current.push_back(c);
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

bool StartToolProgram(std::string_view program, std::string_view parameters)
{
    const std::optional<std::filesystem::path> path = platform::resolveProgramPath(program);
    if (!path)
        return false;
    platform::StartOptions options;
    options.showValue = platform::SW_SHOWNORMAL;
    std::optional<platform::Process> started
            = platform::startProcess(*path, SplitToolParameters(parameters), options);
    if (!started)
        return false;
    started->detach();
    return true;
}
