/*
 * Keeps properties in two maps by id, one of single ints and one of typed arrays, and answers
 * reads with a fallback when nothing is there. The X and Y data arrays get a shorter path: setInt
 * and setValues recompute the cell limit when Series or Points is set, and setCell checks that
 * limit and writes through a cached pointer. Series and Points therefore have to be set before the
 * data cells; until then the limit is 0 and the cells are refused.
 */
#include "viewer/plot/chart/chart_store.h"

#include "viewer/plot/chart/chart_ids.h"

#include <limits>

int ChartStore::intOr(int id, int fallback) const
{
    // An int set for the id hides an array held under the same id.
    if (auto it = ints_.find(id); it != ints_.end())
        return it->second;
    return intCell(id, 0, fallback);
}

void ChartStore::setInt(int id, int value)
{
    ints_[id] = value;
    if (id == chartid::Series || id == chartid::Points)
        updateDataCells();
}

void ChartStore::setValues(int id, ChartValues values)
{
    // Assigns into the existing map node, so a pointer cached by dataArray still leads to this
    // id's array, whatever element type it now has.
    arrays_[id] = std::move(values);
    if (id == chartid::Series || id == chartid::Points)
        updateDataCells();
}

void ChartStore::updateDataCells()
{
    // Starting from 0 means that each early return below leaves the data arrays closed to setCell.
    dataCells_ = 0;
    const long long series = intOr(chartid::Series, 0);
    const long long points = intOr(chartid::Points, 0);
    if (series <= 0 || points <= 0)
        return;
    const long long cells = series * points; // both fit in an int, so no overflow here
    if (cells > (long long)(std::numeric_limits<int>::max()))
        return;
    dataCells_ = std::size_t(cells);
}

ChartValues *ChartStore::dataArray(int id)
{
    // Any id but XData lands on the Y pointer, so pass only the two data ids. A missing array is
    // not remembered as missing: the next call looks it up again.
    ChartValues *&cached = id == chartid::XData ? xData_ : yData_;
    if (!cached) {
        auto it = arrays_.find(id);
        if (it != arrays_.end())
            cached = &it->second;
    }
    return cached;
}

std::size_t ChartStore::dataCells() const
{
    return dataCells_;
}

bool ChartStore::setCell(int id, int index, const ChartCell &cell)
{
    if (index < 0)
        return false;
    const bool data = id == chartid::XData || id == chartid::YData;
    const std::size_t limit = data ? dataCells_ : MaxCellsGrown;
    if (std::size_t(index) >= limit)
        return false;
    if (data) {
        // The common case: a float cell into the float array that holds it already.
        ChartValues *array = dataArray(id);
        if (array) {
            auto *floats = std::get_if<std::vector<float>>(array);
            const float *value = std::get_if<float>(&cell);
            // Whatever this test turns away, such as a double cell, an int array or an array still
            // too short, goes on to the general path below, which converts and grows.
            if (floats && value && std::size_t(index) < floats->size()) {
                (*floats)[std::size_t(index)] = *value;
                return true;
            }
        }
    }
    auto it = arrays_.find(id);
    // The first cell fixes the element type of a new array; put converts later cells to it.
    if (it == arrays_.end())
        it = arrays_.emplace(id, chartvalue::emptyLike(cell)).first;
    // With 2 series of 3 points, setting cell 4 first makes all 6 cells, 5 of them without a
    // point. Growing in one go also lets the float cells that follow take the short path above.
    if (data && chartvalue::size(it->second) < limit) {
        // The data arrays are filled cell by cell: the cells not set yet hold no point.
        const double noPoint = doubleCell(
                id == chartid::XData ? chartid::NoPointX : chartid::NoPointY, 0, -999999.9);
        std::visit(
                [&](auto &v) {
                    using T = typename std::decay_t<decltype(v)>::value_type;
                    if constexpr (std::is_arithmetic_v<T>)
                        v.resize(limit, T(noPoint));
                    else
                        v.resize(limit);
                },
                it->second);
    }
    chartvalue::put(it->second, std::size_t(index), cell);
    return true;
}

const ChartValues *ChartStore::values(int id) const
{
    auto it = arrays_.find(id);
    return it == arrays_.end() ? nullptr : &it->second;
}

double ChartStore::doubleCell(int id, std::size_t index, double fallback) const
{
    const ChartValues *v = values(id);
    if (!v || index >= chartvalue::size(*v))
        return fallback;
    return chartvalue::toDouble(chartvalue::at(*v, index));
}

int ChartStore::intCell(int id, std::size_t index, int fallback) const
{
    const ChartValues *v = values(id);
    if (!v || index >= chartvalue::size(*v))
        return fallback;
    return chartvalue::toInt(chartvalue::at(*v, index));
}

ChartColour ChartStore::colourCell(int id, std::size_t index, ChartColour fallback) const
{
    const ChartValues *v = values(id);
    if (!v || index >= chartvalue::size(*v))
        return fallback;
    return chartvalue::toColour(chartvalue::at(*v, index));
}

std::string ChartStore::textCell(int id, std::size_t index) const
{
    const ChartValues *v = values(id);
    if (!v || index >= chartvalue::size(*v))
        return {};
    return chartvalue::toText(chartvalue::at(*v, index));
}
