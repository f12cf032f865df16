/*
 * Builds a tab-separated table from flat X and Y arrays and returns it as one string. The heading
 * comes first, then a line per point that visits each series, with appendCell adding a value or
 * nothing. Separators are written whether or not a value is, which keeps the columns aligned.
 */
#include "viewer/plot/chart/chart_text_export.h"

#include <charconv>
#include <cmath>

namespace {

void appendCell(std::string &out, const float *cells, std::size_t count, std::size_t index,
                float noPoint)
{
    if (index >= count)
        return;
    const float value = cells[index];
    if (!std::isfinite(value) || value == noPoint)
        return;
    char buffer[32];
    // Gives the shortest text that reads back as the same float, with a decimal point whatever the
    // locale; 32 characters are ample for that.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

} // namespace

std::string chartValuesText(const ChartTextData &data)
{
    std::string out;
    if (data.series <= 0 || data.points <= 0)
        return out;
    for (int s = 0; s < data.series; ++s) {
        const std::string label = std::size_t(s) < data.labels.size()
                ? data.labels[std::size_t(s)]
                : "Series " + std::to_string(s + 1);
        out += (s ? "\t" : "") + label + " X\t" + label + " Y";
    }
    out += '\n';
    for (int p = 0; p < data.points; ++p) {
        for (int s = 0; s < data.series; ++s) {
            // The arrays hold series after series: with 5 points, point 2 of series 1 is cell 7.
            const std::size_t cell = std::size_t(s) * std::size_t(data.points) + std::size_t(p);
            if (s)
                out += '\t';
            appendCell(out, data.x, data.xCount, cell, data.noPointX);
            out += '\t';
            appendCell(out, data.y, data.yCount, cell, data.noPointY);
        }
        out += '\n';
    }
    return out;
}
