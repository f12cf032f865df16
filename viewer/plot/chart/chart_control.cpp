/*
 * Converts between a chart's stored arrays, which may hold another element type, and the types
 * callers ask for. Reads fetch the array by id through the virtual values() and pass it to one of
 * two templates, copyOut for whole arrays and cellOut for single cells. Tab-ended texts take the
 * opposite way: they are split here and handed to the virtual setValues().
 */
#include "viewer/plot/chart/chart_control.h"

#include <algorithm>

namespace {

// Copies the shorter of the two lengths and leaves the rest of out untouched: 5 stored values into
// a span of 3 give 3, and 2 into a span of 3 leave out[2] as it was. An id without an array gives
// 0.
template<typename T>
std::size_t copyOut(const ChartValues *values, std::span<T> out)
{
    if (!values)
        return 0;
    // When the stored type is the asked one, the elements are copied directly, with no trip
    // through ChartCell.
    if (const auto *same = std::get_if<std::vector<T>>(values)) {
        const std::size_t n = std::min(out.size(), same->size());
        std::copy_n(same->begin(), n, out.begin());
        return n;
    }
    const std::size_t n = std::min(out.size(), chartvalue::size(*values));
    for (std::size_t i = 0; i < n; ++i) {
        const ChartCell cell = chartvalue::at(*values, i);
        if constexpr (std::is_same_v<T, ChartColour>)
            out[i] = chartvalue::toColour(cell);
        else if constexpr (std::is_same_v<T, int>)
            out[i] = chartvalue::toInt(cell);
        else
            out[i] = T(chartvalue::toDouble(cell));
    }
    return n;
}

} // namespace

void ChartControl::PEvset(int id, std::string_view tabEndedTexts, int count)
{
    ChartTexts texts;
    std::size_t start = 0;
    for (int i = 0; i < count && start <= tabEndedTexts.size(); ++i) {
        // A text that ends in a tab leaves start at the size, and stopping here avoids an extra
        // empty text: "a\tb\t" with count 3 gives two texts. An empty text between two tabs is
        // kept.
        if (start == tabEndedTexts.size())
            break;
        std::size_t end = tabEndedTexts.find('\t', start);
        if (end == std::string_view::npos)
            end = tabEndedTexts.size();
        texts.emplace_back(tabEndedTexts.substr(start, end - start));
        // For "a\tb" the last end is 3, so start becomes 4, past the size, and the loop condition
        // ends the split before substr could throw.
        start = end + 1;
    }
    setValues(id, std::move(texts));
}

std::size_t ChartControl::PEvget(int id, std::span<float> out) const
{
    return copyOut(values(id), out);
}
std::size_t ChartControl::PEvget(int id, std::span<double> out) const
{
    return copyOut(values(id), out);
}
std::size_t ChartControl::PEvget(int id, std::span<int> out) const
{
    return copyOut(values(id), out);
}
std::size_t ChartControl::PEvget(int id, std::span<ChartColour> out) const
{
    return copyOut(values(id), out);
}

std::vector<std::string> ChartControl::PEvgetTexts(int id) const
{
    std::vector<std::string> texts;
    if (const ChartValues *v = values(id)) {
        for (std::size_t i = 0; i < chartvalue::size(*v); ++i)
            texts.push_back(chartvalue::toText(chartvalue::at(*v, i)));
    }
    return texts;
}

std::size_t ChartControl::PEvcount(int id) const
{
    // An id without an array and an empty array both count 0; only values() tells them apart.
    const ChartValues *v = values(id);
    return v ? chartvalue::size(*v) : 0;
}

namespace {

template<typename T>
bool cellOut(const ChartValues *values, int index, T &out)
{
    // Indexes run from 0 to size - 1, so with 3 cells index 3 fails. The negative test comes
    // before the cast to the unsigned size_t.
    if (!values || index < 0 || std::size_t(index) >= chartvalue::size(*values))
        return false;
    const ChartCell cell = chartvalue::at(*values, std::size_t(index));
    if constexpr (std::is_same_v<T, ChartColour>)
        out = chartvalue::toColour(cell);
    else if constexpr (std::is_same_v<T, int>)
        out = chartvalue::toInt(cell);
    else if constexpr (std::is_same_v<T, std::string>)
        out = chartvalue::toText(cell);
    else
        out = T(chartvalue::toDouble(cell));
    return true;
}

} // namespace

bool ChartControl::PEvgetcell(int id, int index, float &out) const
{
    return cellOut(values(id), index, out);
}
bool ChartControl::PEvgetcell(int id, int index, double &out) const
{
    return cellOut(values(id), index, out);
}
bool ChartControl::PEvgetcell(int id, int index, int &out) const
{
    return cellOut(values(id), index, out);
}
bool ChartControl::PEvgetcell(int id, int index, ChartColour &out) const
{
    return cellOut(values(id), index, out);
}
bool ChartControl::PEvgetcell(int id, int index, std::string &out) const
{
    return cellOut(values(id), index, out);
}

std::string ChartControl::cellText(int id, int index) const
{
    // The result of PEvgetcell can be ignored because a missing cell leaves this text empty, which
    // is then what PEszget returns.
    std::string text;
    PEvgetcell(id, index, text);
    return text;
}
