// The plot window's build at its largest: ten generated 65,535-line tests of format 50, the
// data window's file and nine overlays all shown, page 0 drawing eight channels against Speed,
// sorted by X; measured beside the floor of reading the same values through the library into
// plain arrays, in the same run, repeated; the medians' ratios are printed last.
//
//   - build: plotbuild::BuildPlot through the bound library (the model only);
//   - build and draw: TDrawWindow::BuildPlot over a QcpChart, then the chart widget rendered
//     into an image (the first draw, offscreen);
//   - chart draw: the chart benchmark's draw (arrays set, reinitialised, rendered) of one
//     build's arrays, the part of the build and draw the build itself does not pay for;
//   - floor: each file loaded, every line's frame loaded and the nine channels read into float
//     vectors, no sort and no chart;
//   - sort: SortLinesByX of 65,535 X keys with many ties beside std::sort of the same floats,
//     and both again at four times the size, for the growth.
//
// The library is loaded by name from its build folder, in a session and settings store of the
// program's own under a temporary folder removed at the end.

#include "viewer/core/channel_order_pages.h"
#include "viewer/core/viewer_globals.h"
#include "viewer/document/overlay_slots.h"
#include "viewer/document/plot_build.h"
#include "viewer/plot/chart/chart_ids.h"
#include "viewer/plot/chart/qcp_chart.h"
#include "viewer/plot/draw_window.h"

#include "datamodel/mx610.h"
#include "datamodel/registry_param_ids.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "processing/plot_values.h"
#include "qklib/config.h"
#include "support/registry_values.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/test_data.h"

#include "bench/bench_ratio.h"
#include "bench/chart_draw.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int Repetitions = 7;
constexpr int Files = 10;
constexpr std::uint32_t Lines = 65535;
constexpr int Page = 0;
// Speed, quantised to a quarter rpm, has many lines at the same X on the steady points.
constexpr std::uint16_t XChannel = 1;
// Torque, the pressures and temperatures, fuel flow, turbo speed and air flow.
constexpr std::array<std::uint16_t, plotbuild::MaxPlottedChannels> YChannels {2, 3, 4, 5,
                                                                              6, 7, 8, 9};
constexpr int SeriesCount = Files * int(YChannels.size());
constexpr int Width = 1600; // the chart benchmark's size
constexpr int Height = 1000;
constexpr std::size_t SortSize = Lines;
constexpr std::size_t DistinctKeys = SortSize / 16;

// Boxes would stop the run; they are counted instead and a case that raised one fails.
std::atomic<int> boxes {0};

// The data window's channel order: page 0 with Speed as X and the eight channels plotted.
std::vector<std::uint8_t> orderBlock()
{
    std::vector<std::uint8_t> block(channelorder::BlockSize, 0);
    channelorder::EditablePages pages(
            std::span<std::uint8_t, channelorder::BlockSize>(block.data(), block.size()));
    pages.SetName(Page, "Power");
    pages.SetChannelCount(Page, 1 + int(YChannels.size()));
    pages.SetChannel(Page, 0, XChannel);
    for (int j = 1; j <= int(YChannels.size()); ++j) {
        pages.SetChannel(Page, j, YChannels[std::size_t(j - 1)]);
        pages.SetPlotted(Page, j, true);
        pages.SetScale(Page, j, 1.0f);
        pages.SetColour(Page, j, channelorder::ColourValue(std::uint8_t(30 * j), 0, 200));
    }
    return block;
}

// The temporary suite: the session, the settings store, the ten files and the bound library.
struct Suite
{
    fs::path root;
    std::vector<std::string> paths; // [0] the data window's file, then the overlays
    std::vector<std::uint8_t> order;
    std::unique_ptr<MX610> library;
};

Suite &suite()
{
    static Suite s;
    return s;
}

bool makeSuite()
{
    Suite &s = suite();
    char pattern[] = "/tmp/qk-plot-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return false;
    s.root = pattern;
    ::setenv("QK_SESSION", (s.root / "session").c_str(), 1);
    ::setenv("QK_REGISTRY", (s.root / "registry.sqlite").c_str(), 1);
    ::setenv("QK_LIBRARY_DIR", QK_QKLIB_DIR, 1);
    for (const char *folder : {"Config", "Data", "Temp"})
        fs::create_directories(s.root / folder);

    s.order = orderBlock();
    for (int f = 0; f < Files; ++f) {
        qktestdata::Options options;
        options.formatVersion = 50;
        options.lineCount = Lines;
        options.commentEvery = 0;
        options.seed = std::uint32_t(f + 1);
        const qktestdata::TestData data = qktestdata::generateEngineRun(options);
        qktestdata::QkdSections sections;
        sections.config = data.config;
        sections.comments = "Bench run";
        sections.data = data.rawFile();
        sections.channelOrder.assign(s.order.begin(), s.order.end());
        const fs::path path = s.root / "Data" / ("Run" + std::to_string(f) + ".QKD");
        if (!platform::replaceFile(path, qktestdata::qkdImage(sections))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return false;
        }
        s.paths.push_back(path.string());
    }

    const struct
    {
        const char *key;
        const char *name;
        std::string value;
    } settings[] = {
            {"Systems", "Active System", "Demo"},
            {"Systems\\Demo", "Type", "Motrel"},
            {"Systems\\Demo", "Config", (s.root / "Config").string()},
            {"Systems\\Demo", "Data", (s.root / "Data").string()},
            {"Paths\\Active", "Temp", (s.root / "Temp").string()},
    };
    for (const auto &setting : settings) {
        if (!SetSuiteRegString(setting.key, setting.name, setting.value))
            return false;
    }
    for (int slot = 1; slot < Files; ++slot) {
        if (!SetSuiteRegString(OstrelSettingsKey, overlay::OverlayValueName(slot),
                               s.paths[std::size_t(slot)]))
            return false;
    }

    s.library = std::make_unique<MX610>();
    if (s.library->GetHandle() == 0) {
        std::fprintf(stderr, "the interface library did not bind\n");
        return false;
    }
    Mx610 = s.library.get();
    CurrentScreen = Page;
    // The window sorts by X when the active system's draw order says "false" (not unsorted).
    if (s.library->SetRegistryParam(regparam::XAxisUnsorted, "false", nullptr) == 0) {
        std::fprintf(stderr, "cannot set the X-axis order\n");
        return false;
    }
    return s.library->LoadStoredData(s.paths[0].c_str(), 0) == 0;
}

// The slots as the plot window has them after its set-up and every overlay toggled on.
const overlay::OverlaySlots &overlaySlots()
{
    static const overlay::OverlaySlots *made = [] {
        auto *o = new overlay::OverlaySlots(overlay::BoundOverlayLibrary(*suite().library));
        o->ReadFromStore(suite().paths[0]);
        o->Recount();
        for (int slot = 1; slot < Files; ++slot)
            o->Toggle(slot);
        return o;
    }();
    return *made;
}

plotbuild::BuildInput buildInput(const plotsettings::PlotSettings &settings)
{
    plotbuild::BuildInput input;
    input.page = Page;
    input.order = suite().order;
    input.fileSlots = &overlaySlots().Slots();
    input.mostLines = overlaySlots().MostLines();
    input.mostDataLines = overlaySlots().MostDataLines();
    input.settings = &settings;
    input.sortByX = true;
    input.release = "1.10";
    input.date = "01/04/27";
    input.time = "08:50:00";
    return input;
}

bool fullModel(const plotbuild::PlotModel &model)
{
    return model.seriesCount == SeriesCount && model.points == int(Lines)
            && model.x.size() == std::size_t(SeriesCount) * Lines && model.frameErrorFiles.empty();
}

void BM_PlotBuild(benchmark::State &state)
{
    const plotbuild::PlotLibrary library = plotbuild::BoundPlotLibrary(*suite().library);
    const plotsettings::PlotSettings settings;
    const plotbuild::BuildInput input = buildInput(settings);
    const int boxesBefore = boxes;
    for (auto _ : state) {
        const plotbuild::PlotModel model = plotbuild::BuildPlot(library, input);
        if (!fullModel(model))
            state.SkipWithError("the build did not draw every line of every file");
        benchmark::DoNotOptimize(model.x.data());
        benchmark::DoNotOptimize(model.y.data());
    }
    if (boxes != boxesBefore)
        state.SkipWithError("the build raised a message box");
}

// The host of the chart benchmark's draw, and the data window the plot window belongs to.
QWidget &host()
{
    static QWidget *w = [] {
        auto *widget = new QWidget;
        widget->resize(Width, Height);
        widget->show();
        return widget;
    }();
    return *w;
}

// The plot window as the viewer opens it, every overlay shown, its chart Width x Height.
struct Window
{
    std::unique_ptr<TDrawWindow> window;
    QcpChart *chart = nullptr;
};

Window &window()
{
    static Window *made = [] {
        auto *w = new Window;
        w->window = std::make_unique<TDrawWindow>(
                &host(),
                [w](QWidget *parent) -> std::unique_ptr<ChartControl> {
                    auto chart = std::make_unique<QcpChart>(parent, parent->rect());
                    w->chart = chart.get();
                    return chart;
                },
                [] { return false; });
        TDrawWindow &d = *w->window;
        d.setLibrary(suite().library.get());
        d.setOverlays(overlay::BoundOverlayLibrary(*suite().library),
                      [] { return suite().paths[0]; });
        d.setChannelOrderSource([]() -> std::span<const std::uint8_t> { return suite().order; });
        suite().library->LoadStoredData(suite().paths[0].c_str(), 0);
        d.SetupWindow(Page);
        // Builds run when the benchmark asks, not from the event loop.
        d.setBuildHook([](int) {});
        for (int slot = 1; slot < Files; ++slot)
            d.OverlayCommand(overlay::FirstToggleId - 1 + slot, Page);
        d.show();
        QApplication::processEvents();
        const QSize frame = d.size() - d.client()->size();
        d.resize(Width + frame.width(), Height + frame.height());
        QApplication::processEvents();
        return w;
    }();
    return *made;
}

void BM_PlotBuildAndDraw(benchmark::State &state)
{
    Window &w = window();
    if (!w.chart || !w.window->settings().sortByX || w.window->overlays()->ShownFiles() != Files) {
        state.SkipWithError("the window is not set up as measured");
        return;
    }
    QImage image(w.chart->widget()->size(), QImage::Format_ARGB32_Premultiplied);
    const int boxesBefore = boxes;
    for (auto _ : state) {
        w.window->BuildPlot(Page);
        w.chart->widget()->render(&image);
        if (w.chart->graphCount() != SeriesCount)
            state.SkipWithError("the series were not all graphs");
        benchmark::DoNotOptimize(image.constBits());
    }
    if (boxes != boxesBefore)
        state.SkipWithError("the build raised a message box");
    state.counters["chart_width"] = w.chart->widget()->width();
    state.counters["chart_height"] = w.chart->widget()->height();
}

// One build's arrays, made before any timing.
const plotbuild::PlotModel &builtModel()
{
    static const plotbuild::PlotModel model = [] {
        const plotbuild::PlotLibrary library = plotbuild::BoundPlotLibrary(*suite().library);
        const plotsettings::PlotSettings settings;
        return plotbuild::BuildPlot(library, buildInput(settings));
    }();
    return model;
}

void BM_ChartDraw(benchmark::State &state)
{
    const plotbuild::PlotModel &model = builtModel();
    if (!fullModel(model)) {
        state.SkipWithError("the build did not draw every line of every file");
        return;
    }
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (!DrawChartOnce(host(), image, model.seriesCount, model.points, model.x, model.y,
                           plotbuild::NoPoint)
            || model.seriesCount != SeriesCount)
            state.SkipWithError("the series were not all graphs");
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The floor: the same nine values of every line of every file, read through the binding into
// float vectors made before the timing.
void BM_ReadFloor(benchmark::State &state)
{
    const MX610 &library = *suite().library;
    constexpr std::size_t Columns = 1 + YChannels.size();
    std::array<std::uint16_t, Columns> channels {XChannel};
    std::copy(YChannels.begin(), YChannels.end(), channels.begin() + 1);
    std::vector<std::vector<float>> values(std::size_t(Files) * Columns,
                                           std::vector<float>(Lines));
    for (auto _ : state) {
        std::size_t read = 0;
        for (int f = 0; f < Files; ++f) {
            if (library.LoadStoredData(suite().paths[std::size_t(f)].c_str(), 0) != 0) {
                state.SkipWithError("a file did not load");
                break;
            }
            const std::int32_t lines
                    = std::min<std::int32_t>(library.GetNumQKLIBLoadedDataLines(), Lines);
            std::vector<float> *columns = &values[std::size_t(f) * Columns];
            for (std::int32_t line = 1; line <= lines; ++line) {
                if (library.LoadStoredDataFrame(line, 0) != 0)
                    continue;
                for (std::size_t c = 0; c < Columns; ++c)
                    columns[c][std::size_t(line - 1)]
                            = library.GetChannelValue(qklib::LoadedSource, channels[c]);
                ++read;
            }
        }
        if (read != std::size_t(Files) * Lines)
            state.SkipWithError("not every line was read");
        benchmark::DoNotOptimize(values.front().data());
    }
    // The data window's file is the loaded one again for whatever runs next.
    library.LoadStoredData(suite().paths[0].c_str(), 0);
}

// X keys in random order over DistinctKeys quarter-rpm values (sixteen lines a value on
// average), the same for both sorts.
const std::vector<float> &tiedKeys(std::size_t n)
{
    static std::vector<std::vector<float>> made;
    for (const auto &keys : made) {
        if (keys.size() == n)
            return keys;
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, int(n / 16) - 1);
    std::vector<float> keys(n);
    for (float &k : keys)
        k = 800.0f + 0.25f * float(pick(random));
    made.push_back(std::move(keys));
    return made.back();
}

void SortByX(benchmark::State &state, std::size_t n)
{
    const std::vector<float> &keys = tiedKeys(n);
    std::vector<std::int32_t> lines(n);
    for (auto _ : state) {
        std::iota(lines.begin(), lines.end(), 0);
        plotvalues::SortLinesByX(lines, keys, 1);
        benchmark::DoNotOptimize(lines.data());
    }
    if (!std::is_sorted(lines.begin(), lines.end(), [&](std::int32_t a, std::int32_t b) {
            return keys[std::size_t(a)] < keys[std::size_t(b)];
        }))
        state.SkipWithError("the lines were not sorted by X");
}

void StdSortKeys(benchmark::State &state, std::size_t n)
{
    const std::vector<float> &keys = tiedKeys(n);
    std::vector<float> sorted(n);
    for (auto _ : state) {
        std::copy(keys.begin(), keys.end(), sorted.begin());
        std::sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
    }
}

// The ratio of a job's median to a budget made of other medians; nothing when one did not run.
void PrintBudget(const RatioReporter &reporter, const char *job, double floorTimes,
                 const char *floor, const char *draw)
{
    const auto &m = reporter.medians;
    if (!m.count(job) || !m.count(floor) || !m.count(draw))
        return;
    const double budget = floorTimes * m.at(floor) + m.at(draw);
    std::printf("%s: median %.2f ms against %.0f x %s + %s: %.2f ms: ratio %.2f\n", job, m.at(job),
                floorTimes, floor, draw, budget, m.at(job) / budget);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    platform::setMessageBoxSink([](const platform::MessageBoxRequest &request) {
        ++boxes;
        std::fprintf(stderr, "box: %s: %s\n", request.caption.c_str(), request.text.c_str());
        return platform::defaultMessageBoxAnswer(request.style);
    });
    if (!makeSuite())
        return 1;
    // Made before any timing.
    overlaySlots();
    builtModel();
    window();
    tiedKeys(SortSize);
    tiedKeys(4 * SortSize);

    benchmark::RegisterBenchmark("BM_PlotBuild", BM_PlotBuild)->Apply(RepeatedInMs<Repetitions>);
    benchmark::RegisterBenchmark("BM_PlotBuildAndDraw", BM_PlotBuildAndDraw)
            ->Apply(RepeatedInMs<Repetitions>);
    benchmark::RegisterBenchmark("BM_ChartDraw", BM_ChartDraw)->Apply(RepeatedInMs<Repetitions>);
    benchmark::RegisterBenchmark("BM_ReadFloor", BM_ReadFloor)->Apply(RepeatedInMs<Repetitions>);
    // One name per size: the reporter keeps a median per name.
    benchmark::RegisterBenchmark("BM_SortByX", SortByX, SortSize)
            ->Apply(RepeatedInMs<Repetitions>);
    benchmark::RegisterBenchmark("BM_StdSortKeys", StdSortKeys, SortSize)
            ->Apply(RepeatedInMs<Repetitions>);
    benchmark::RegisterBenchmark("BM_SortByX4x", SortByX, 4 * SortSize)
            ->Apply(RepeatedInMs<Repetitions>);
    benchmark::RegisterBenchmark("BM_StdSortKeys4x", StdSortKeys, 4 * SortSize)
            ->Apply(RepeatedInMs<Repetitions>);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_PlotBuild", "BM_ReadFloor");
    reporter.PrintRatio("BM_PlotBuildAndDraw", "BM_ReadFloor");
    PrintBudget(reporter, "BM_PlotBuildAndDraw", 2.0, "BM_ReadFloor", "BM_ChartDraw");
    reporter.PrintRatio("BM_SortByX", "BM_StdSortKeys");
    reporter.PrintRatio("BM_SortByX4x", "BM_StdSortKeys4x");
    // n log n from 65,535 to 262,140 keys: 4 x 18 / 16 = 4.5.
    reporter.PrintRatio("BM_SortByX4x", "BM_SortByX");
    reporter.PrintRatio("BM_StdSortKeys4x", "BM_StdSortKeys");
    std::printf("growth expected of n log n at 4x the keys: %.2f\n",
                4.0 * std::log2(4.0 * SortSize) / std::log2(double(SortSize)));
    benchmark::Shutdown();

    window().window.reset();
    suite().library.reset();
    Mx610 = nullptr;
    std::error_code ec;
    fs::remove_all(suite().root, ec);
    return 0;
}
