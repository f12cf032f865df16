// The plot chart's settings block (viewer/plot/chart/chart_settings_block.h): any bytes. A block
// that is taken must give values within their ranges, encode back to a block that decodes to
// the same values, and a block of any other length than 776 bytes must never be taken.

#include "viewer/plot/chart/chart_settings_block.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const ChartLook current;
    const std::optional<ChartLook> look
            = chartsettings::decode(std::span<const std::uint8_t>(data, size), current);
    if (!look)
        return 0;
    if (size != chartsettings::BlockSize || !chartsettings::inRange(*look))
        std::abort();
    const chartsettings::Block again = chartsettings::encode(*look);
    const std::optional<ChartLook> back = chartsettings::decode(again, ChartLook {});
    if (!back || !(*back == *look))
        std::abort();
    return 0;
}
