// The plot window's chart at its largest: ten tests of eight channels, 80 series of 65,535
// points, handed to the chart control, rebuilt and drawn offscreen into an image of a fixed
// size, measured beside QCustomPlot drawing the same data straight, in the same run, repeated;
// the medians' ratios are printed last.
//
//   - chart, arrays: PEnset of series and points, PEvset of the X and Y float arrays,
//     PEreinitialize, PEresetimage, the widget rendered into the image;
//   - chart, cells: the same with every X and Y value set by PEvsetcell;
//   - floor: one QCPGraph per series given the same values as double vectors (made before the
//     timing) with setData, replot, the widget rendered into the image.
//
// The floor is the plotting library itself, so this file (outside the chart's folder) uses its
// header too.

#include "viewer/plot/chart/chart_ids.h"
#include "viewer/plot/chart/qcp_chart.h"

#include "bench/bench_ratio.h"
#include "bench/chart_draw.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Repetitions = 7;
constexpr int Tests = 10;
constexpr int Channels = 8;
constexpr int SeriesCount = Tests * Channels;
constexpr int Points = 65535;
constexpr int Width = 1600;
constexpr int Height = 1000;

// Channel-major as the window fills them: series k x tests + f. X rises (a speed sweep).
struct DataSet
{
    std::vector<float> x;
    std::vector<float> y;
    std::vector<QVector<double>> keys;
    std::vector<QVector<double>> values;
};

const DataSet &dataSet()
{
    static const DataSet data = [] {
        DataSet d;
        d.x.resize(std::size_t(SeriesCount) * Points);
        d.y.resize(d.x.size());
        for (int s = 0; s < SeriesCount; ++s) {
            const int f = s % Tests;
            const int k = s / Tests;
            QVector<double> keys(Points), values(Points);
            for (int i = 0; i < Points; ++i) {
                const float x = 1200.0f + float(i) * 0.07f + float(f);
                const float y = float(k * 50) + 40.0f * std::sin(float(i) * 0.001f * float(k + 1))
                        + float(f) + float((i * 7919) % 13) * 0.1f;
                d.x[std::size_t(s) * Points + i] = x;
                d.y[std::size_t(s) * Points + i] = y;
                keys[i] = x;
                values[i] = y;
            }
            d.keys.push_back(std::move(keys));
            d.values.push_back(std::move(values));
        }
        return d;
    }();
    return data;
}

QWidget &window()
{
    static QWidget *w = [] {
        auto *widget = new QWidget;
        widget->resize(Width, Height);
        widget->show();
        return widget;
    }();
    return *w;
}

void BM_ChartArrays(benchmark::State &state)
{
    const DataSet &data = dataSet();
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (!DrawChartOnce(window(), image, SeriesCount, Points, data.x, data.y, -999999.9f))
            state.SkipWithError("the series were not all graphs");
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_ChartCells(benchmark::State &state)
{
    const DataSet &data = dataSet();
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QcpChart chart(&window(), QRect(0, 0, Width, Height));
        chart.PEvset(chartid::NoPointX, -999999.9f);
        chart.PEvset(chartid::NoPointY, -999999.9f);
        chart.PEnset(chartid::Series, SeriesCount);
        chart.PEnset(chartid::Points, Points);
        const int cells = int(data.x.size());
        for (int i = 0; i < cells; ++i) {
            chart.PEvsetcell(chartid::XData, i, data.x[std::size_t(i)]);
            chart.PEvsetcell(chartid::YData, i, data.y[std::size_t(i)]);
        }
        chart.PEreinitialize();
        chart.PEresetimage(0, 0);
        chart.widget()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_FloorQCustomPlot(benchmark::State &state)
{
    const DataSet &data = dataSet();
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QCustomPlot plot(&window());
        plot.setGeometry(0, 0, Width, Height);
        plot.setViewport(QRect(0, 0, Width, Height));
        for (int s = 0; s < SeriesCount; ++s) {
            QCPGraph *graph = plot.addGraph();
            graph->setData(data.keys[std::size_t(s)], data.values[std::size_t(s)], true);
        }
        plot.rescaleAxes();
        plot.replot();
        plot.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(BM_ChartArrays)->Apply(RepeatedInMs<Repetitions>);
BENCHMARK(BM_ChartCells)->Apply(RepeatedInMs<Repetitions>);
BENCHMARK(BM_FloorQCustomPlot)->Apply(RepeatedInMs<Repetitions>);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    dataSet(); // made before any timing
    window();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_ChartArrays", "BM_FloorQCustomPlot");
    reporter.PrintRatio("BM_ChartCells", "BM_FloorQCustomPlot");
    benchmark::Shutdown();
    return 0;
}
