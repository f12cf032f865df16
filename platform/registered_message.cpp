/*
 * Hands out message numbers by name from a table file shared by the session. A call first looks in
 * a map of this process; on a miss it takes the session lock, reads the table, searches it and,
 * for a new name, appends it and replaces the file. A number is the name's position plus
 * FirstRegisteredMessage, so entries must not be removed or reordered. A failure gives 0 and is
 * not remembered, so a later call tries again.
 */
#include "platform/registered_message.h"

#include "platform/files.h"
#include "platform/message.h"
#include "platform/message_internal.h"
#include "platform/session.h"
#include "platform/session_lock.h"
#include "platform/wire_bytes.h"

#include <exception>
#include <map>
#include <mutex>

namespace platform {
namespace {

constexpr std::uint32_t Magic = 0x4D524B51; // "QKRM"
// Both ends count: 0xC000 to 0xFFFF makes 0x4000, or 16384, numbers.
constexpr std::uint32_t Capacity = LastRegisteredMessage - FirstRegisteredMessage + 1;

std::string foldCase(std::string_view name)
{
    std::string folded(name);
    for (char &c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

std::uint32_t lookUpOrAdd(std::string_view name)
{
    // Held until return, so that reading, searching and replacing form one step. Otherwise two
    // processes could append different names at the same position and share a number.
    SessionLock lock("registered-messages");
    std::filesystem::path file = sessionDir() / "registered-messages";
    std::vector<std::string> names;
    // The limit is the largest well-formed table: 8 header bytes, then a 4-byte length and up to
    // 255 bytes for each of 16384 names, 4243464 bytes in all.
    if (auto bytes = readWholeFile(file, 8 + Capacity * (4 + MaxRegisteredNameLength))) {
        auto parsed = parseRegisteredMessages(*bytes);
        // A damaged table must not be started afresh: numbers already handed out would be
        // given to other names.
        if (!parsed)
            return 0;
        names = std::move(*parsed);
    } else if (entryExists(file)) {
        // The file is there but could not be read, which is treated like damage. Only a missing
        // file starts an empty table.
        return 0;
    }
    std::string folded = foldCase(name);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (foldCase(names[i]) == folded)
            return FirstRegisteredMessage + static_cast<std::uint32_t>(i);
    }
    if (names.size() >= Capacity)
        return 0;
    names.emplace_back(name);
    if (!replaceFile(file, encodeRegisteredMessages(names)))
        return 0;
    return FirstRegisteredMessage + static_cast<std::uint32_t>(names.size() - 1);
}

} // namespace

std::optional<std::vector<std::string>> parseRegisteredMessages(std::string_view bytes)
{
    if (wire::readLE32(bytes, 0) != Magic)
        return std::nullopt;
    auto count = wire::readLE32(bytes, 4);
    if (!count || *count > Capacity)
        return std::nullopt;
    std::vector<std::string> names;
    std::size_t offset = 8;
    for (std::uint32_t i = 0; i < *count; ++i) {
        auto name = wire::readCounted(bytes, offset, MaxRegisteredNameLength);
        if (!name || name->empty())
            return std::nullopt;
        names.push_back(std::move(*name));
    }
    // Bytes left over after the counted names make the table malformed too.
    if (offset != bytes.size())
        return std::nullopt;
    return names;
}

std::string encodeRegisteredMessages(const std::vector<std::string> &names)
{
    std::string out;
    wire::appendLE32(out, Magic);
    wire::appendLE32(out, static_cast<std::uint32_t>(names.size()));
    for (const std::string &name : names)
        wire::appendCounted(out, name);
    return out;
}

std::uint32_t registerWindowMessage(std::string_view name)
{
    if (name.empty() || name.size() > MaxRegisteredNameLength)
        return 0;
    // Numbers never change once given, so each process keeps what it learnt (per session).
    static std::mutex mutex;
    static std::map<std::string, std::uint32_t> known;
    // The session is part of the key, so a process that changes session does not reuse the old
    // one's numbers. The NUL keeps the two parts from running together.
    std::string key = detail::sessionEnvironmentKey() + '\0' + foldCase(name);
    std::lock_guard guard(mutex);
    if (auto it = known.find(key); it != known.end())
        return it->second;
    std::uint32_t number = 0;
    try {
        number = lookUpOrAdd(name);
    } catch (const std::exception &) {
        number = 0;
    }
    if (number != 0)
        known.emplace(key, number);
    return number;
}

} // namespace platform
