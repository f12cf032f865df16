/*
 * Plain range checks on request numbers; the signed ones need a lower bound too, the unsigned page
 * only an upper.
 */
#include "viewer/core/remote_requests.h"

namespace remote {

bool IsValidSlotRequest(std::int32_t slot, std::int32_t length)
{
    return slot >= 0 && slot < SlotCount && length >= 0 && length <= MaxSlotLength;
}

bool IsValidPage(std::uint32_t page)
{
    return page < static_cast<std::uint32_t>(PageCount);
}

} // namespace remote
