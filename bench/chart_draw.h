#pragma once

#include "viewer/plot/chart/chart_ids.h"
#include "viewer/plot/chart/qcp_chart.h"

#include <QImage>
#include <QWidget>

#include <vector>

// The chart's first draw as the benchmarks time it: a new chart on the host widget, the series'
// cells handed over whole, the data drawn and the widget rendered into the image. False when a
// series did not become a graph (the fast path the figures are about).
inline bool DrawChartOnce(QWidget &host, QImage &image, int series, int points,
                          const std::vector<float> &x, const std::vector<float> &y, float noPoint)
{
    QcpChart chart(&host, QRect(0, 0, image.width(), image.height()));
    chart.PEvset(chartid::NoPointX, noPoint);
    chart.PEvset(chartid::NoPointY, noPoint);
    chart.PEnset(chartid::Series, series);
    chart.PEnset(chartid::Points, points);
    chart.PEvset(chartid::XData, x.data(), int(x.size()));
    chart.PEvset(chartid::YData, y.data(), int(y.size()));
    chart.PEreinitialize();
    chart.PEresetimage(0, 0);
    chart.widget()->render(&image);
    return chart.graphCount() == series;
}
