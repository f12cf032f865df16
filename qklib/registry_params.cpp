/*
 * Reads, writes and lists the suite's settings in the registry under the classes root. A numeric
 * parameter id is split into a group, which decides the key, and an index, which decides the value
 * name; openParamKey does both steps for the readers and the writer. Parameters of the system
 * group need a system: the one the caller names, else the one stored as "Active System", which is
 * looked up afresh on each such call. The exported functions reduce the detailed ParamAccess
 * answers to 1 or 0, and the enumerating ones work in two calls, first for sizes and then for
 * contents.
 */
#include "qklib/registry_params.h"

#include "platform/files.h"
#include "platform/registry.h"
#include "support/registry_values.h"

#include <algorithm>
#include <cstring>

using platform::RegAccess;
using platform::RegistryKey;
using platform::RegStatus;

namespace qklib {
namespace {

constexpr std::string_view SystemsKeyName = "Systems";
constexpr std::string_view ActiveSystemValueName = "Active System";
// A key name is at most this long in the store the suite was written for; a longer
// "Active System" cannot name a system.
constexpr std::size_t MaxSystemNameLength = 255;
// What the type of one system is read into.
constexpr std::uint32_t TypeTextSize = 256;

std::string systemsKeyPath()
{
    std::string path(SuiteRootKey);
    path += '\\';
    path += SystemsKeyName;
    return path;
}

// Registry text may or may not carry its terminator. When none is found, find gives npos and the
// smaller value, the text's own size, keeps all of it. The result is a view, so the text must
// outlive it.
std::string_view upToTerminator(std::string_view text)
{
    return text.substr(0, std::min(text.find('\0'), text.size()));
}

// Finds the key and value name of a parameter and opens the key (never creating it).
ParamAccess openParamKey(std::uint32_t id, bool forWriting, const char *systemName,
                         RegistryKey *key, std::string_view *valueName)
{
    // The id is checked before the registry is touched, so an unknown id gives UnknownId whatever
    // state the keys are in.
    const std::optional<std::string_view> name = registryParamValueName(id);
    if (!name)
        return ParamAccess::UnknownId;
    *valueName = *name;

    std::string keyPath;
    const std::uint32_t group = registryParamGroup(id);
    if (group != SystemGroup) {
        // Dereferencing is sound here: an id that got a value name belongs to one of three groups,
        // and the two besides SystemGroup both have a fixed key.
        keyPath = *registryParamGroupKey(group);
    } else if (systemName != nullptr) {
        // The caller's name is outside input: it may name a system's key and nothing else.
        if (!isUsableSystemName(systemName))
            return ParamAccess::KeyMissing;
        keyPath = systemsKeyPath() + '\\' + systemName;
    } else if (!GetActiveSystemKey(keyPath)) {
        return ParamAccess::NoActiveSystem;
    }

    const RegStatus opened = RegistryKey::classesRoot().openKey(
            keyPath, forWriting ? RegAccess::ReadWrite : RegAccess::Read, key);
    // A missing key is told apart from one that exists but cannot be opened. The second case takes
    // the answer of the intended access, NotWritten or NotRead.
    if (opened == RegStatus::NotFound)
        return ParamAccess::KeyMissing;
    if (opened != RegStatus::Ok)
        return forWriting ? ParamAccess::NotWritten : ParamAccess::NotRead;
    return ParamAccess::Done;
}

// Copies a text into a caller's buffer of the given capacity (terminator included). A text that
// does not fit leaves the buffer empty.
bool copyTerminated(char *destination, std::uint64_t capacity, std::string_view text)
{
    if (destination == nullptr || capacity == 0)
        return false;
    // The comparison is "at least" because the terminator needs a byte too: 5 characters fit a
    // capacity of 6, but not one of 5.
    if (text.size() >= capacity) {
        destination[0] = '\0';
        return false;
    }
    std::memcpy(destination, text.data(), text.size());
    destination[text.size()] = '\0';
    return true;
}

// Clears the slots in the half-open range from..to, so callers find empty text in entries that
// were not filled. Null arrays and null entries are skipped; any other entry must have room for
// one byte.
void emptyBuffers(char **buffers, std::uint32_t from, std::uint32_t to)
{
    if (buffers == nullptr)
        return;
    for (std::uint32_t i = from; i < to; ++i) {
        if (buffers[i] != nullptr)
            buffers[i][0] = '\0';
    }
}

} // namespace

std::optional<std::string> registryParamGroupKey(std::uint32_t group)
{
    std::string path(SuiteRootKey);
    if (group == CommonGroup)
        return path + "\\Common";
    if (group == ActivePathsGroup)
        return path + "\\Paths\\Active";
    // The system group has no fixed key, since its path depends on which system is meant;
    // openParamKey builds that one itself.
    return std::nullopt;
}

std::optional<std::string_view> registryParamValueName(std::uint32_t id)
{
    const std::uint32_t index = registryParamIndex(id);
    std::span<const std::string_view> names;
    switch (registryParamGroup(id)) {
    case CommonGroup:
        names = CommonValueNames;
        break;
    case ActivePathsGroup:
        names = ActivePathValueNames;
        break;
    case SystemGroup:
        names = SystemValueNames;
        break;
    default:
        return std::nullopt;
    }
    // The index comes from the id and may lie past the group's table, so it is checked before use.
    // The view returned points into the constant table.
    if (index >= names.size())
        return std::nullopt;
    return names[index];
}

// The name is appended to the "Systems" path after a backslash. An empty name would therefore
// address the "Systems" key itself, and a backslash at either end or a doubled one would leave an
// empty path component.
bool isUsableSystemName(std::string_view name)
{
    return !name.empty() && name.front() != '\\' && name.back() != '\\'
            && name.find("\\\\") == std::string_view::npos
            && name.find('\0') == std::string_view::npos;
}

bool GetActiveSystemKey(std::string &path)
{
    RegistryKey systems;
    if (RegistryKey::classesRoot().openKey(systemsKeyPath(), RegAccess::Read, &systems)
        != RegStatus::Ok) {
        return false;
    }
    platform::RegValue value;
    if (systems.readValue(ActiveSystemValueName, &value) != RegStatus::Ok)
        return false;
    // The value is shared and anyone may edit it: it is taken as one system's name only.
    const std::string_view name = upToTerminator(value.data);
    // A name of 255 characters passes and one of 256 is refused. The path is assigned only after
    // this check, so on failure the caller's string keeps its old content.
    if (name.size() > MaxSystemNameLength || !isUsableSystemName(name))
        return false;
    path = systemsKeyPath();
    path += '\\';
    path += name;
    return true;
}

ParamAccess readRegistryParam(std::uint32_t id, std::span<char> buffer, const char *systemName)
{
    RegistryKey key;
    std::string_view valueName;
    const ParamAccess opened = openParamKey(id, false, systemName, &key, &valueName);
    if (opened != ParamAccess::Done)
        return opened;

    // The value is read whole first, so a value that does not fit never touches the buffer.
    platform::RegValue value;
    if (key.readValue(valueName, &value) != RegStatus::Ok)
        return ParamAccess::NotRead;
    const std::string &bytes = value.data;
    const bool terminated = !bytes.empty() && bytes.back() == '\0';
    // One byte is added only when the value lacks a terminator: "ab" stored as 2 bytes needs 3,
    // and so does "ab" stored with its terminator. An empty value needs 1 and reads as empty text.
    const std::size_t needed = bytes.size() + (terminated ? 0 : 1);
    if (needed > buffer.size())
        return ParamAccess::NotRead;
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    if (!terminated)
        buffer[bytes.size()] = '\0';
    return ParamAccess::Done;
}

ParamAccess writeRegistryParam(std::uint32_t id, std::string_view text, const char *systemName)
{
    RegistryKey key;
    std::string_view valueName;
    const ParamAccess opened = openParamKey(id, true, systemName, &key, &valueName);
    if (opened != ParamAccess::Done)
        return opened;
    // The text is cut at its first terminator and given exactly one. This matters for
    // AccessRegistryParam, which passes its whole buffer: whatever follows the text in there is
    // not stored.
    std::string stored(upToTerminator(text));
    stored += '\0';
    if (key.setValue(valueName, platform::RegString, stored) != RegStatus::Ok)
        return ParamAccess::NotWritten;
    return ParamAccess::Done;
}

// Answers false only when the id is unknown or no active system can be determined. A missing key
// or a failed read or write still answers true, so callers that need to know whether the value was
// transferred must use readRegistryParam or writeRegistryParam.
bool AccessRegistryParam(std::uint32_t id, std::span<char> buffer, bool read,
                         const char *systemName)
{
    const ParamAccess result = read
            ? readRegistryParam(id, buffer, systemName)
            : writeRegistryParam(id, std::string_view(buffer.data(), buffer.size()), systemName);
    return result != ParamAccess::UnknownId && result != ParamAccess::NoActiveSystem;
}

std::optional<std::string> registryParamText(std::uint32_t id, std::string_view fallback,
                                             const char *systemName)
{
    RegistryKey key;
    std::string_view valueName;
    const ParamAccess opened = openParamKey(id, false, systemName, &key, &valueName);
    // Nothing is returned when the parameter cannot be located at all. When it can, but its key or
    // value cannot be read, the fallback is returned instead.
    if (opened == ParamAccess::UnknownId || opened == ParamAccess::NoActiveSystem)
        return std::nullopt;
    platform::RegValue value;
    if (opened != ParamAccess::Done || key.readValue(valueName, &value) != RegStatus::Ok)
        return std::string(fallback);
    return std::string(upToTerminator(value.data));
}

} // namespace qklib

QK_EXPORT std::int32_t QKGetRegistryParam(std::uint32_t id, char *buffer, std::uint32_t size,
                                          const char *systemName)
{
    if (buffer == nullptr)
        return 0;
    const std::span<char> bytes(buffer, size);
    const qklib::ParamAccess result = qklib::readRegistryParam(id, bytes, systemName);
    // The other failures answer 1 and leave the buffer as it was passed in, so text the caller
    // placed there beforehand survives. With size 0 no value fits, since even an empty one needs
    // its terminator.
    if (result == qklib::ParamAccess::UnknownId || result == qklib::ParamAccess::NoActiveSystem) {
        if (size > 0)
            buffer[0] = '\0';
        return 0;
    }
    return 1;
}
QK_EXPORT_ALIAS(QKGetRegistryParam)

QK_EXPORT std::int32_t QKSetRegistryParam(std::uint32_t id, const char *text,
                                          const char *systemName)
{
    if (text == nullptr)
        return 0;
    // Callers tell the user "Error writing to registry." on 0, so a write that did not happen
    // must not answer 1.
    return qklib::writeRegistryParam(id, text, systemName) == qklib::ParamAccess::Done ? 1 : 0;
}
QK_EXPORT_ALIAS(QKSetRegistryParam)

QK_EXPORT std::int32_t QKEnumSystems(char **names, std::uint32_t *count, std::uint32_t *longest)
{
    if (count == nullptr || longest == nullptr)
        return 0;
    RegistryKey systems;
    if (RegistryKey::classesRoot().openKey(qklib::systemsKeyPath(), RegAccess::Read, &systems)
        != RegStatus::Ok) {
        return 0;
    }
    // Without an array this is the sizing call: it reports how many names there are and the
    // longest length, to which the filling call adds one byte for the terminator.
    if (names == nullptr) {
        platform::RegKeyInfo info;
        if (systems.queryInfo(&info) != RegStatus::Ok)
            return 0;
        *count = info.subkeyCount;
        *longest = info.maxSubkeyNameLength;
        return 1;
    }

    // The caller sized its array from an earlier call: what it passes in is all there is room
    // for, however many systems exist by now.
    const std::uint32_t capacity = *count;
    // Widened before adding, so a longest length of 0xFFFFFFFF gives 2^32 and does not wrap to a
    // capacity of 0.
    const std::uint64_t nameCapacity = std::uint64_t(*longest) + 1;
    std::uint32_t filled = 0;
    std::uint32_t longestFilled = 0;
    bool ok = true;
    for (; filled < capacity; ++filled) {
        std::string name;
        // Running out of systems before the array is full also ends the loop as a failure. With
        // room for 4 and only 3 present, the three names are delivered, the fourth buffer is
        // emptied, count becomes 3 and the answer is 0. With more systems than room, the first
        // ones are delivered and the answer is 1.
        if (systems.enumKey(filled, &name) != RegStatus::Ok
            || !qklib::copyTerminated(names[filled], nameCapacity, name)) {
            ok = false;
            break;
        }
        longestFilled = std::max(longestFilled, std::uint32_t(name.size()));
    }
    qklib::emptyBuffers(names, filled, capacity);
    *count = filled;
    *longest = longestFilled;
    return ok ? 1 : 0;
}
QK_EXPORT_ALIAS(QKEnumSystems)

QK_EXPORT std::int32_t QKEnumKeyValues(const char *keyPath, char **names, std::uint32_t *count,
                                       std::uint32_t *longestName, char **data,
                                       std::uint32_t *longestData)
{
    if (keyPath == nullptr || count == nullptr || longestName == nullptr)
        return 0;
    // Data buffers without their size cannot be filled safely.
    if (data != nullptr && longestData == nullptr)
        return 0;
    RegistryKey key;
    if (RegistryKey::classesRoot().openKey(keyPath, RegAccess::Read, &key) != RegStatus::Ok)
        return 0;
    // Sizes are reported only when both arrays are null; with either one given, the call fills
    // that one and skips the other.
    if (names == nullptr && data == nullptr) {
        platform::RegKeyInfo info;
        if (key.queryInfo(&info) != RegStatus::Ok)
            return 0;
        *count = info.valueCount;
        *longestName = info.maxValueNameLength;
        if (longestData != nullptr)
            *longestData = info.maxValueDataSize;
        return 1;
    }

    // As for the systems: the values passed in are the capacities of the caller's arrays.
    const std::uint32_t capacity = *count;
    const std::uint64_t nameCapacity = std::uint64_t(*longestName) + 1;
    const std::uint64_t dataCapacity = data != nullptr ? std::uint64_t(*longestData) + 1 : 0;
    std::uint32_t filled = 0;
    std::uint32_t longestNameFilled = 0;
    std::uint32_t longestDataFilled = 0;
    bool ok = true;
    for (; filled < capacity; ++filled) {
        platform::RegValue value;
        // The name is copied before the data, so an entry can fail with its name already in place.
        // It is not counted, and emptying both arrays from this index on removes the name again,
        // keeping names and data paired.
        if (key.enumValue(filled, &value) != RegStatus::Ok
            || (names != nullptr
                && !qklib::copyTerminated(names[filled], nameCapacity, value.name))
            || (data != nullptr
                && !qklib::copyTerminated(data[filled], dataCapacity, value.data))) {
            ok = false;
            break;
        }
        longestNameFilled = std::max(longestNameFilled, std::uint32_t(value.name.size()));
        // Counts the data as stored, including a terminator if the value has one. It stays an
        // honest size for a later call, which adds its own extra byte.
        longestDataFilled = std::max(longestDataFilled, std::uint32_t(value.data.size()));
    }
    qklib::emptyBuffers(names, filled, capacity);
    qklib::emptyBuffers(data, filled, capacity);
    *count = filled;
    *longestName = longestNameFilled;
    if (longestData != nullptr)
        *longestData = longestDataFilled;
    return ok ? 1 : 0;
}
QK_EXPORT_ALIAS(QKEnumKeyValues)

QK_EXPORT std::int32_t QKSetSystem(const char *systemName)
{
    // These are the same limits GetActiveSystemKey applies when reading, so a name stored here is
    // not refused there for its form or length.
    if (systemName == nullptr || !qklib::isUsableSystemName(systemName)
        || std::strlen(systemName) > qklib::MaxSystemNameLength) {
        return 0;
    }
    RegistryKey systems;
    if (RegistryKey::classesRoot().openKey(qklib::systemsKeyPath(), RegAccess::ReadWrite, &systems)
        != RegStatus::Ok) {
        return 0;
    }
    std::string stored(systemName);
    stored += '\0';
    return systems.setValue(qklib::ActiveSystemValueName, platform::RegString, stored)
                    == RegStatus::Ok
            ? 1
            : 0;
}
QK_EXPORT_ALIAS(QKSetSystem)

QK_EXPORT std::int32_t QKIsSystemInstalled(const char *typeText)
{
    if (typeText == nullptr)
        return 0;
    RegistryKey systems;
    if (RegistryKey::classesRoot().openKey(qklib::systemsKeyPath(), RegAccess::Read, &systems)
        != RegStatus::Ok) {
        return 0;
    }
    // One pass over the names as they are now: counting first and naming afterwards would only
    // open a window for a system added in between.
    std::string name;
    for (std::uint32_t i = 0; systems.enumKey(i, &name) == RegStatus::Ok; ++i) {
        // Set anew for each system, so the type found for one cannot carry over to the next.
        std::string type = "None";
        // This path starts at "Systems", without the suite's root key that systemsKeyPath puts in
        // front.
        const std::string subkey = std::string(qklib::SystemsKeyName) + '\\' + name;
        if (GetSuiteRegString(subkey, "Type", type, qklib::TypeTextSize, true)
            && platform::equalsIgnoringCase(type, typeText)) {
            return 1;
        }
    }
    return 0;
}
QK_EXPORT_ALIAS(QKIsSystemInstalled)
