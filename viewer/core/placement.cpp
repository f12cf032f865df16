/*
 * Works out where the main frame goes and converts that placement to and from its stored record.
 * ChoosePlacement joins the steps: it decodes the record, tests the result against the current
 * screens and otherwise returns the caller's fallback. Nothing here keeps state or touches a
 * window, so each result depends on the arguments alone.
 */
#include "viewer/core/placement.h"

#include "support/byte_order.h"

#include <algorithm>
#include <cstdint>

WindowPlacement DefaultPlacement(const ScreenArea &screen)
{
    WindowPlacement placement;
    // Integer arithmetic cuts exactly where the product of a double might fall just short.
    placement.width = static_cast<std::int32_t>(std::int64_t(screen.width) * 3 / 5);
    placement.height = static_cast<std::int32_t>(std::int64_t(screen.height) * 3 / 4);
    // A 1920 by 1080 screen at 0, 0 gives a frame of 1152 by 810 at 384, 135.
    placement.x = screen.x + (screen.width - placement.width) / 2;
    placement.y = screen.y + (screen.height - placement.height) / 2;
    placement.showCommand = platform::SW_SHOWNORMAL;
    return placement;
}

std::string PlacementRecord(const WindowPlacement &placement)
{
    std::string record(PlacementRecordSize, '\0');
    // This order is the record's format. PlacementFromRecord reads the same five indexes back, so
    // the two must change together.
    const std::int32_t values[]
            = {placement.x, placement.y, placement.width, placement.height, placement.showCommand};
    for (std::size_t i = 0; i < std::size(values); ++i)
        qkbytes::writeLE32(record.data(), i * 4, static_cast<std::uint32_t>(values[i]));
    return record;
}

std::optional<WindowPlacement> PlacementFromRecord(std::string_view record)
{
    if (record.size() != PlacementRecordSize)
        return std::nullopt;
    const auto at = [&](std::size_t index) {
        // The cast back to signed restores negative coordinates, which a screen left of or above
        // the desktop's origin has.
        return static_cast<std::int32_t>(qkbytes::readLE32(record, index * 4));
    };
    WindowPlacement placement;
    placement.x = at(0);
    placement.y = at(1);
    placement.width = at(2);
    placement.height = at(3);
    placement.showCommand = at(4);
    return placement;
}

bool IsPlacementUsable(const WindowPlacement &placement, std::span<const ScreenArea> screens)
{
    if (placement.width <= 0 || placement.height <= 0)
        return false;
    // 64-bit edges: a stored record can hold any 32-bit values.
    const std::int64_t left = placement.x;
    const std::int64_t top = placement.y;
    const std::int64_t right = left + placement.width;
    const std::int64_t bottom = top + placement.height;
    return std::any_of(screens.begin(), screens.end(), [&](const ScreenArea &screen) {
        const std::int64_t screenRight = std::int64_t(screen.x) + screen.width;
        const std::int64_t screenBottom = std::int64_t(screen.y) + screen.height;
        // The comparisons are strict, so a frame that only touches a screen's edge does not count:
        // beside a screen from 0 to 1920, x 1920 fails and 1919 passes. An empty screen list gives
        // false.
        return screen.width > 0 && screen.height > 0 && left < screenRight && screen.x < right
                && top < screenBottom && screen.y < bottom;
    });
}

WindowPlacement ChoosePlacement(std::optional<std::string_view> stored, bool shiftHeld,
                                const WindowPlacement &fallback,
                                std::span<const ScreenArea> screens)
{
    if (shiftHeld || !stored)
        return fallback;
    const std::optional<WindowPlacement> placement = PlacementFromRecord(*stored);
    if (!placement || !IsPlacementUsable(*placement, screens))
        return fallback;
    return *placement;
}

WindowPlacement RightHalfOf(const ScreenArea &workArea)
{
    const std::int64_t left = workArea.x;
    const std::int64_t right = left + workArea.width;
    WindowPlacement placement;
    // The midpoint comes from 64-bit edges, so their sum cannot overflow. A work area from 1920 to
    // 3840 gives x 2880 and width 960.
    placement.x = static_cast<std::int32_t>((left + right) / 2);
    placement.y = workArea.y;
    placement.width = static_cast<std::int32_t>((right - left) / 2);
    placement.height = workArea.height;
    placement.showCommand = platform::SW_SHOWNORMAL;
    return placement;
}
