/*
 * Stores one small file per window in the session's windows folder, named after the handle, so
 * that processes can look up each other's windows. publish writes the encoded record; findLive
 * reads it back, checks it and asks the transport whether the owner's endpoint is still alive. A
 * record left behind by a dead owner is deleted by the reader that comes across it. listLive
 * applies findLive to each file name that is a handle.
 */
#include "platform/window_directory.h"

#include "platform/files.h"
#include "platform/message_transport.h"
#include "platform/session.h"
#include "platform/wire_bytes.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::uint32_t Magic = 0x4E574B51; // "QKWN"
// Five fixed fields of 4 bytes make 20, and each text has 4 more for its length: 24 bytes before
// the class name and 4 before the title.
constexpr std::uint64_t MaxRecordSize = 24 + MaxClassNameLength + 4 + MaxTitleLength;

std::optional<std::filesystem::path> recordPath(WindowHandle handle)
{
    try {
        char name[16];
        // Zero-padded lowercase is the form handleFromName accepts: handle 26 becomes 0000001a.
        std::snprintf(name, sizeof name, "%08x", handle);
        return sessionSubdir("windows") / name;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<WindowHandle> handleFromName(const std::string &name)
{
    // Checked before stoul, which throws on a name without digits and would read just the leading
    // digits of one like 12.tmp.
    if (name.size() != 8 || name.find_first_not_of("0123456789abcdef") != std::string::npos)
        return std::nullopt;
    return static_cast<WindowHandle>(std::stoul(name, nullptr, 16));
}

std::optional<WindowRecord> readRecord(WindowHandle handle)
{
    auto path = recordPath(handle);
    if (!path)
        return std::nullopt;
    auto bytes = readWholeFile(*path, MaxRecordSize);
    if (!bytes)
        return std::nullopt;
    auto record = parseWindowRecord(*bytes);
    // The handle inside must agree with the file name, or a misnamed file would answer for another
    // window.
    if (!record || record->handle != handle)
        return std::nullopt;
    return record;
}

bool isLive(const WindowRecord &record)
{
    return transport::endpointAlive(record.endpoint);
}

void forget(const WindowRecord &record)
{
    windowdirectory::remove(record.handle);
    transport::removeStaleEndpoint(record.endpoint);
}

} // namespace

std::string encodeWindowRecord(const WindowRecord &record)
{
    std::string out;
    wire::appendLE32(out, Magic);
    wire::appendLE32(out, record.handle);
    wire::appendLE32(out, static_cast<std::uint32_t>(record.process));
    wire::appendLE32(out, record.endpoint);
    wire::appendLE32(out, record.flags);
    wire::appendCounted(out, std::string_view(record.className).substr(0, MaxClassNameLength));
    wire::appendCounted(out, std::string_view(record.title).substr(0, MaxTitleLength));
    return out;
}

std::optional<WindowRecord> parseWindowRecord(std::string_view bytes)
{
    if (wire::readLE32(bytes, 0) != Magic)
        return std::nullopt;
    WindowRecord record;
    auto handle = wire::readLE32(bytes, 4);
    auto process = wire::readLE32(bytes, 8);
    auto endpoint = wire::readLE32(bytes, 12);
    auto flags = wire::readLE32(bytes, 16);
    if (!handle || !process || !endpoint || !flags || *handle == 0)
        return std::nullopt;
    record.handle = *handle;
    record.process = static_cast<ProcessId>(*process);
    record.endpoint = *endpoint;
    record.flags = *flags;
    std::size_t offset = 20;
    auto className = wire::readCounted(bytes, offset, MaxClassNameLength);
    if (!className)
        return std::nullopt;
    auto title = wire::readCounted(bytes, offset, MaxTitleLength);
    // The title must end exactly where the data ends; left-over bytes make the record invalid.
    if (!title || offset != bytes.size())
        return std::nullopt;
    record.className = std::move(*className);
    record.title = std::move(*title);
    return record;
}

namespace windowdirectory {

bool publish(const WindowRecord &record)
{
    auto path = recordPath(record.handle);
    return path && replaceFile(*path, encodeWindowRecord(record));
}

void remove(WindowHandle handle)
{
    if (auto path = recordPath(handle))
        ::unlink(path->c_str());
}

std::optional<WindowRecord> findLive(WindowHandle handle)
{
    if (handle == 0)
        return std::nullopt;
    auto record = readRecord(handle);
    if (!record)
        return std::nullopt;
    if (!isLive(*record)) {
        forget(*record);
        return std::nullopt;
    }
    return record;
}

std::vector<WindowRecord> listLive()
{
    // Handles are gathered before any record is read, because findLive may delete files and would
    // otherwise do so while the folder is being iterated.
    std::vector<WindowHandle> handles;
    try {
        // With ec, a folder that cannot be opened gives an empty range; an error while stepping
        // through it throws and ends in the catch, which also returns no windows.
        std::error_code ec;
        for (const auto &entry :
             std::filesystem::directory_iterator(sessionSubdir("windows"), ec)) {
            if (auto handle = handleFromName(entry.path().filename().string()))
                handles.push_back(*handle);
        }
    } catch (const std::exception &) {
        return {};
    }
    std::sort(handles.begin(), handles.end());
    std::vector<WindowRecord> records;
    for (WindowHandle handle : handles) {
        if (auto record = findLive(handle))
            records.push_back(std::move(*record));
    }
    return records;
}

} // namespace windowdirectory
} // namespace platform
