// The plot window's property file (viewer/core/plot_settings.h): any bytes are read field by
// field as far as they go, and a whole record read from them is written back as the same 14
// bytes, the flag byte as 0 or 1.
// Input: the file's bytes.

#include "viewer/core/plot_settings.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    plotsettings::PlotPropRecord record;
    plotsettings::ReadPlotProp(bytes, record);
    if (size < plotsettings::PlotPropSize)
        return 0;
    std::string expected(bytes.substr(0, plotsettings::PlotPropSize));
    expected[4] = expected[4] != 0 ? 1 : 0;
    if (plotsettings::PlotPropBytes(record) != expected)
        std::abort();
    return 0;
}
