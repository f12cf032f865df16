#pragma once

#include "qklib/export.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The suite's installation-wide settings below "Korvath32" of the classes root, addressed by a
// numeric parameter id: the group in the high byte, the value index in the low 24 bits.
//   group 0   "Common"
//   group 1   "Paths\Active" (folders)
//   group 255 "Systems\<system>": the active system (named by the value "Active System" of
//             "Systems") or a system the caller names
// Values are strings. The library writes no defaults: a reader puts its fallback into the buffer
// first, and a missing key or value leaves the buffer as the caller filled it.
namespace qklib {

inline constexpr std::uint32_t CommonGroup = 0;
inline constexpr std::uint32_t ActivePathsGroup = 1;
inline constexpr std::uint32_t SystemGroup = 255;

constexpr std::uint32_t registryParamId(std::uint32_t group, std::uint32_t index)
{
    return (group << 24) | (index & 0xFFFFFF);
}
constexpr std::uint32_t registryParamGroup(std::uint32_t id)
{
    return id >> 24;
}
constexpr std::uint32_t registryParamIndex(std::uint32_t id)
{
    return id & 0xFFFFFF;
}

// Value names by index, one table per group.
inline constexpr std::array<std::string_view, 15> CommonValueNames {
        "CompanyName", "UserName",      "Header 1",      "Header 2",       "Header 3",
        "Header 4",    "Header 5",      "QK Net name",   "Unique name",    "Halvex Release",
        "Halvex Root", "Halvex Folder", "Log File Name", "Temp File Name", "Temp File Number"};

inline constexpr std::array<std::string_view, 3> ActivePathValueNames {"Programs", "Temp",
                                                                       "System"};

// clang-format off
inline constexpr std::array<std::string_view, 36> SystemValueNames{
        /*  0 */ "Type", "Version", "Linvar", "Archeon", "Can Close", "Man. Inc. Data FName",
        /*  6 */ "Def. Autotest Data FName", "Last Save FName", "AutoStart", "Session File",
        /* 10 */ "Command Master", "X-axis Unsorted", "System Name", "Auto Session File",
        /* 14 */ "Haulex enabled", "Haulex editor name", "Haulex editor cmd", "Channel - Speed",
        /* 18 */ "Channel - Distance", "Channel - Weight", "Channel - Mult", "Channel - Slope",
        /* 22 */ "Post Mortem File Name", "Config", "Data", "Test", "Limits",
        /* 27 */ "Man. Inc. Data Number", "Def. Autotest Data Number", "Post Mortem File Number",
        /* 30 */ "Auto Playback", "Auto Playback File", "Example Memory Data",
        /* 33 */ "Example Post Mortem", "Auto Open Data", "Auto Overlay Data",
};
// clang-format on

// The ids the library itself reads.
inline constexpr std::uint32_t CompanyNameParam = registryParamId(CommonGroup, 0);
inline constexpr std::uint32_t LogFileNameParam = registryParamId(CommonGroup, 12);
inline constexpr std::uint32_t ProgramsParam = registryParamId(ActivePathsGroup, 0);
inline constexpr std::uint32_t TempParam = registryParamId(ActivePathsGroup, 1);
inline constexpr std::uint32_t SystemFolderParam = registryParamId(ActivePathsGroup, 2);
inline constexpr std::uint32_t ArcheonParam = registryParamId(SystemGroup, 3);
inline constexpr std::uint32_t SessionFileParam = registryParamId(SystemGroup, 9);
inline constexpr std::uint32_t ConfigParam = registryParamId(SystemGroup, 23);

// The key below the classes root that holds the group's values ("Korvath32\Common", ...);
// nothing for the system group (its key depends on the system) or an unknown group.
std::optional<std::string> registryParamGroupKey(std::uint32_t group);
// The value name of an id; nothing for an unknown group or an index past its group's table.
std::optional<std::string_view> registryParamValueName(std::uint32_t id);

// Whether a system name (from a caller or from "Active System") can become a key below
// "Systems": it must name a key, not the Systems key itself, so it may not be empty and may not
// hold an empty component ("\" at either end or "\\" inside). "\" inside a name addresses a key
// below another system's key, as names were always taken.
bool isUsableSystemName(std::string_view name);

// The key path of the active system, "Korvath32\Systems\<name>" with the name held in the value
// "Active System" of "Systems"; false when that value cannot be read or is not a usable name.
bool GetActiveSystemKey(std::string &path);

// How one parameter access ended, finer than the answer the exports give.
enum class ParamAccess {
    Done, // read into the buffer, or written
    UnknownId, // a group other than 0, 1 and 255, or an index past its group's table
    NoActiveSystem, // the system group without a name, and no active system could be read
    KeyMissing, // the key does not exist (or the system name does not name a key)
    NotRead, // missing value, a value too large for the buffer, or a store that failed
    NotWritten, // the store refused the write
};

// Reads a parameter: the value's bytes (of any type), followed by a terminator unless they end
// with one, replace the start of the buffer when they fit; nothing else of the buffer changes.
// When they do not fit, or the value is missing, the buffer is left untouched. The system name
// is used for the system group only; null means the active system.
ParamAccess readRegistryParam(std::uint32_t id, std::span<char> buffer, const char *systemName);
// Writes the text (up to a terminator in it) and one terminator as a string value. The key is not
// created.
ParamAccess writeRegistryParam(std::uint32_t id, std::string_view text, const char *systemName);

// Both in one, with the answer the suite's programs rely on: false only for an unknown id or
// when the active system is not found; a missing key or value, or a failed read or write, still
// gives true. A write takes the buffer's text up to its first terminator.
bool AccessRegistryParam(std::uint32_t id, std::span<char> buffer, bool read,
                         const char *systemName);

// A parameter as text for the library's own use: the fallback when the value is missing or
// cannot be read, nothing when the id is unknown or the active system is not found.
std::optional<std::string> registryParamText(std::uint32_t id, std::string_view fallback = {},
                                             const char *systemName = nullptr);

} // namespace qklib

// The exports. Results are 1 for true and 0 for false.

// Reads a parameter into the buffer (size bytes, terminator included); a null system name reads
// the active system's key. 0 (with the buffer emptied) for an unknown id or when the active
// system is not found; otherwise 1, and a missing key or value leaves the buffer as it was.
QK_EXPORT std::int32_t QKGetRegistryParam(std::uint32_t id, char *buffer, std::uint32_t size,
                                          const char *systemName);

// Writes the text (with its terminator) as a string value of the parameter. 0 also when the key
// does not exist or the store refuses the write: nothing was written then.
QK_EXPORT std::int32_t QKSetRegistryParam(std::uint32_t id, const char *text,
                                          const char *systemName);

// The installed systems (the subkeys of "Systems"). Without names: *count and *longest (the
// longest name's length, no terminator) are set. With names, the values *count and *longest
// hold on entry are the capacities: at most *count buffers are filled, each of *longest + 1
// bytes, so callers pass back what the first call gave them (a system added in between cannot
// overflow their arrays). *count then tells how many buffers were filled and *longest the
// longest name among them. 0 when "Systems" cannot be opened or a step fails (a name that does
// not fit its buffer, or fewer systems than asked for); a buffer that got no name is emptied.
QK_EXPORT std::int32_t QKEnumSystems(char **names, std::uint32_t *count, std::uint32_t *longest);

// The values of any key below the classes root, with the same capacity rule as QKEnumSystems:
// names of *longestName + 1 bytes; data buffers, when given, of *longestData + 1 bytes (data is
// copied as stored and terminated after its last byte; data buffers without longestData are
// refused). Without arrays *longestData (when given) gets the longest data size in bytes.
QK_EXPORT std::int32_t QKEnumKeyValues(const char *keyPath, char **names, std::uint32_t *count,
                                       std::uint32_t *longestName, char **data,
                                       std::uint32_t *longestData);

// Makes the named system the active one ("Active System" of "Systems", which must exist). A
// name that cannot be one system's key (see isUsableSystemName) is refused.
QK_EXPORT std::int32_t QKSetSystem(const char *systemName);

// 1 when some installed system's "Type" equals the text, ignoring case. A system without a
// "Type" gets "None" written there first.
QK_EXPORT std::int32_t QKIsSystemInstalled(const char *typeText);
