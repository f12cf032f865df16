/*
 * Reads and writes the zoom fields inside one page of a raw channel order block. Both directions
 * run the same bounds check, then address the fields from the page's start with shared offsets, so
 * a layout change reaches reader and writer together.
 */
#include "viewer/core/page_zoom.h"

#include "support/byte_order.h"
#include "support/channel_page.h"

namespace channelorder {

namespace {

bool Inside(std::size_t blockSize, int page)
{
    // The sign is tested before the cast, since a negative page would turn into a huge unsigned
    // number. The whole page must fit: page 1 needs twice PageSize bytes.
    return page >= 0 && page < PageCount && (std::size_t(page) + 1) * PageSize <= blockSize;
}

} // namespace

PageZoom ReadPageZoom(std::span<const std::uint8_t> block, int page)
{
    PageZoom zoom;
    if (!Inside(block.size(), page))
        return zoom;
    const std::size_t start = std::size_t(page) * PageSize;
    const std::string_view bytes = qkbytes::asText(block);
    zoom.zoomed = block[start + ZoomedOffset] != 0;
    zoom.restorable = block[start + ZoomRestoreOffset] != 0;
    for (std::size_t i = 0; i < zoom.limits.size(); ++i)
        zoom.limits[i] = qkbytes::readLEDouble(bytes, start + ZoomLimitsOffset + 8 * i);
    return zoom;
}

void WritePageZoom(std::span<std::uint8_t> block, int page, const PageZoom &zoom)
{
    // A page that does not fit leaves the block as it was, and the caller is not told.
    if (!Inside(block.size(), page))
        return;
    const std::size_t start = std::size_t(page) * PageSize;
    block[start + ZoomedOffset] = zoom.zoomed ? 1 : 0;
    block[start + ZoomRestoreOffset] = zoom.restorable ? 1 : 0;
    char *out = reinterpret_cast<char *>(block.data());
    for (std::size_t i = 0; i < zoom.limits.size(); ++i)
        qkbytes::writeLEDouble(out, start + ZoomLimitsOffset + 8 * i, zoom.limits[i]);
}

} // namespace channelorder
