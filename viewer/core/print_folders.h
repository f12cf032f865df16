#pragma once

#include "platform/process_identity.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The print folders: each holds the copy and a mark naming every process that may still read
// it (the viewer that made it and each printer started on it), so a folder that a viewer left
// behind when it ended before its printers is known stale once they have all gone.
namespace printjob {

inline constexpr std::string_view ParentFolderName = "OstrelPrint";
inline constexpr std::string_view JobFolderPrefix = "Print.";

// "holder.<process id>.<start time>".
std::string HolderMarkName(const platform::ProcessIdentity &holder);
// The holder a mark names; nothing for any other name.
std::optional<platform::ProcessIdentity> ParseHolderMark(std::string_view name);

// Removes the print folders in parent whose holders have all ended (or that name none).
void SweepPrintFolders(const std::filesystem::path &parent);

} // namespace printjob
