#include "platform/process_identity.h"

#include "platform/files.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace platform {
namespace {

struct StatFields
{
    char state = '?';
    std::uint64_t startTime = 0;
};

// The state (field 3) and start time (field 22) of /proc/<pid>/stat. The command name (field
// 2) may hold blanks and parentheses, so the fields are counted from its last ')'.
std::optional<StatFields> readStat(ProcessId pid)
{
    const std::optional<std::string> stat
            = readWholeFile("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (!stat)
        return std::nullopt;
    const std::string_view text = *stat;
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    // After ") " come the fields from 3 on, one blank apart.
    std::string_view rest = text.substr(close + 1);
    StatFields fields;
    for (int field = 3; field <= 22; ++field) {
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(start);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        const std::string_view value = rest.substr(0, end);
        if (field == 3)
            fields.state = value.empty() ? '?' : value[0];
        if (field == 22) {
            const auto [ptr, error]
                    = std::from_chars(value.data(), value.data() + value.size(), fields.startTime);
            if (error != std::errc() || ptr != value.data() + value.size())
                return std::nullopt;
        }
        rest.remove_prefix(end);
    }
    return fields;
}

} // namespace

ProcessIdentity currentProcessIdentity()
{
    const ProcessId pid = currentProcessId();
    const std::optional<StatFields> fields = readStat(pid);
    return {pid, fields ? fields->startTime : 0};
}

std::optional<ProcessIdentity> processIdentity(ProcessId pid)
{
    if (pid <= 0)
        return std::nullopt;
    const std::optional<StatFields> fields = readStat(pid);
    if (!fields)
        return processExists(pid) ? std::optional<ProcessIdentity>({pid, 0}) : std::nullopt;
    // Zombie or dead: it has ended, only its entry is left.
    if (fields->state == 'Z' || fields->state == 'X' || fields->state == 'x')
        return std::nullopt;
    return ProcessIdentity {pid, fields->startTime};
}

bool isRunning(const ProcessIdentity &identity)
{
    const std::optional<ProcessIdentity> now = processIdentity(identity.pid);
    return now
            && (identity.startTime == 0 || now->startTime == 0
                || now->startTime == identity.startTime);
}

} // namespace platform
