/*
 * Names and reads holder marks, and deletes job folders that no running process holds.
 * SweepPrintFolders looks through the direct entries of a parent folder, hands the file names in a
 * job folder to ParseHolderMark and asks the platform about the process found. One running holder
 * is enough to keep a folder. HolderMarkName writes the form that ParseHolderMark reads, so the
 * two must change together.
 */
#include "viewer/core/print_folders.h"

#include <charconv>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view HolderPrefix = "holder.";

bool IsJobFolder(const fs::directory_entry &entry)
{
    std::error_code ignored;
    const std::string name = entry.path().filename().string();
    // is_directory follows links, so the second test is what keeps a link to a directory from
    // counting as a job folder.
    return entry.is_directory(ignored) && !entry.is_symlink(ignored)
            && name.starts_with(printjob::JobFolderPrefix);
}

} // namespace

namespace printjob {

std::string HolderMarkName(const platform::ProcessIdentity &holder)
{
    return std::string(HolderPrefix) + std::to_string(holder.pid) + "."
            + std::to_string(holder.startTime);
}

std::optional<platform::ProcessIdentity> ParseHolderMark(std::string_view name)
{
    if (!name.starts_with(HolderPrefix))
        return std::nullopt;
    name.remove_prefix(HolderPrefix.size());
    const char *end = name.data() + name.size();
    platform::ProcessIdentity holder;
    auto [afterPid, pidError] = std::from_chars(name.data(), end, holder.pid);
    if (pidError != std::errc() || holder.pid <= 0 || afterPid == end || *afterPid != '.')
        return std::nullopt;
    const char *start = afterPid + 1;
    auto [afterTime, timeError] = std::from_chars(start, end, holder.startTime);
    // The start time must use up the rest of the name: "holder.12.345" parses, "holder.12.345x"
    // does not.
    if (timeError != std::errc() || afterTime != end || afterTime == start)
        return std::nullopt;
    return holder;
}

void SweepPrintFolders(const fs::path &parent)
{
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(parent, error)) {
        if (!IsJobFolder(entry))
            continue;
        bool held = false;
        std::error_code listError;
        for (const fs::directory_entry &mark : fs::directory_iterator(entry.path(), listError)) {
            const auto holder = ParseHolderMark(mark.path().filename().string());
            if (holder && platform::isRunning(*holder)) {
                held = true;
                break;
            }
        }
        // A folder that could not be listed may still be held, so it stays.
        if (!held && !listError)
            fs::remove_all(entry.path(), error);
    }
}

} // namespace printjob
