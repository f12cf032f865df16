/*
 * Converts one series of raw float cells into the containers QCustomPlot draws from. The result of
 * xRises tells which one fits: graphData hands its points over as already sorted by X, so it needs
 * a series that passes that test, while curveData numbers the points and takes X in any order.
 * Both drop a cell without a good X and mark the break with a NaN point.
 */
#include "viewer/plot/chart/chart_series_data.h"

#include <cmath>
#include <limits>

namespace seriesdata {

namespace {

bool good(float value, float noPoint)
{
    return std::isfinite(value) && value != noPoint;
}

constexpr double Gap = std::numeric_limits<double>::quiet_NaN();

} // namespace

bool xRises(const SeriesCells &cells)
{
    float last = -std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < cells.count; ++i) {
        const float x = cells.x[i];
        if (!good(x, cells.noPointX))
            continue;
        // Equal neighbours pass, so a vertical step still counts as rising.
        if (x < last)
            return false;
        last = x;
    }
    return true;
}

QSharedPointer<QCPGraphDataContainer> graphData(const SeriesCells &cells)
{
    QVector<QCPGraphData> points;
    // Enough even with breaks, because a gap point is added only after at least one cell was
    // dropped.
    points.reserve(qsizetype(cells.count));
    bool broken = false;
    for (std::size_t i = 0; i < cells.count; ++i) {
        const float x = cells.x[i];
        if (!good(x, cells.noPointX)) {
            broken = true;
            continue;
        }
        // The gap repeats the last key to keep the keys sorted: X of 1, missing, 3 yields the keys
        // 1, 1 (NaN) and 3. A run of missing cells adds one gap; a leading or trailing run adds
        // none.
        if (broken && !points.isEmpty())
            points.append(QCPGraphData(points.last().key, Gap));
        broken = false;
        const float y = cells.y[i];
        points.append(QCPGraphData(x, good(y, cells.noPointY) ? double(y) : Gap));
    }
    auto container = QSharedPointer<QCPGraphDataContainer>::create();
    container->set(points, true); // shares the vector: the keys rise already
    return container;
}

QSharedPointer<QCPCurveDataContainer> curveData(const SeriesCells &cells)
{
    QVector<QCPCurveData> points;
    points.reserve(qsizetype(cells.count));
    bool broken = false;
    double t = 0;
    for (std::size_t i = 0; i < cells.count; ++i) {
        const float x = cells.x[i];
        if (!good(x, cells.noPointX)) {
            broken = true;
            continue;
        }
        // The gap takes a t of its own, so it sorts between its neighbours.
        if (broken && !points.isEmpty())
            points.append(QCPCurveData(t++, points.last().key, Gap));
        broken = false;
        const float y = cells.y[i];
        points.append(QCPCurveData(t++, x, good(y, cells.noPointY) ? double(y) : Gap));
    }
    auto container = QSharedPointer<QCPCurveDataContainer>::create();
    container->set(points, true); // t counts up in cell order
    return container;
}

} // namespace seriesdata
