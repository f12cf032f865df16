#pragma once

#include <qcustomplot.h>

#include <cstddef>

// One series' cells turned into the plot's data in a single pass. A cell pair holds no point
// when either value is the no-point value, NaN or infinite; a missing X drops the point and
// breaks the line there, a missing Y (with a good X) is a gap.
struct SeriesCells
{
    const float *x = nullptr;
    const float *y = nullptr;
    std::size_t count = 0;
    float noPointX = 0;
    float noPointY = 0;
};

namespace seriesdata {

// Whether the good X values never fall: such a series is a graph (sorted keys, sampled when
// dense), any other a curve (points in cell order).
bool xRises(const SeriesCells &cells);
QSharedPointer<QCPGraphDataContainer> graphData(const SeriesCells &cells);
QSharedPointer<QCPCurveDataContainer> curveData(const SeriesCells &cells);

} // namespace seriesdata
