/*
 * Hands out numbers by keeping the last one in a small session file and advancing it under a
 * session lock. The lock is held from the read to the replacement, so two callers cannot take the
 * same number.
 */
#include "platform/session_counter.h"

#include "platform/files.h"
#include "platform/session.h"
#include "platform/session_lock.h"
#include "platform/wire_bytes.h"

#include <exception>

namespace platform {
namespace {

constexpr std::uint32_t FirstNumber = 0x10000;

} // namespace

std::optional<std::uint32_t> nextSessionNumber()
{
    try {
        SessionLock lock("session-numbers");
        std::filesystem::path file = sessionDir() / "session-numbers";
        // Without a file the count starts at 0xFFFF, so the first call returns 0x10000.
        std::uint32_t last = FirstNumber - 1;
        if (auto bytes = readWholeFile(file, 64)) {
            auto stored = wire::readLE32(*bytes, 0);
            // A counter file that cannot be read must not restart the count: handles would
            // be handed out twice.
            if (!stored || *stored < FirstNumber - 1)
                return std::nullopt;
            last = *stored;
        } else if (entryExists(file)) {
            return std::nullopt;
        }
        if (last == UINT32_MAX)
            return std::nullopt;
        std::string out;
        wire::appendLE32(out, last + 1);
        // The number is stored before it is returned.
        if (!replaceFile(file, out))
            return std::nullopt;
        return last + 1;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace platform
