// The plot window building its page from generated tests through the real library: what the
// chart is given in each compare mode, with overlays shown and hidden and a file grown since it
// was counted; and an image of the window in each mode, saved for review.
#include "tests/viewer/plot_test_support.h"

#include "viewer/core/channel_order_pages.h"
#include "viewer/plot/chart/chart_ids.h"
#include "viewer/plot/chart/qcp_chart.h"
#include "viewer/plot/chart/recording_chart.h"
#include "viewer/plot/draw_window.h"

#include "processing/plot_values.h"
#include "support/registry_values.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace viewertest;

constexpr float Scale = 10.0f;

class PlotBuildWindowTest : public PlotFilesTest
{
protected:
    void SetUp() override
    {
        PlotFilesTest::SetUp();
        if (HasFatalFailure())
            return;
        // Three runs of different lengths; each has a comment line every 40 lines.
        paths = {writeTest("Main", 90, &tests[0]), writeTest("Second", 70, &tests[1]),
                 writeTest("Third", 50, &tests[2])};
        // The data window's order is the main file's with entries 1 and 2 of page 0 plotted,
        // the second at ten times its value.
        order.assign(tests[0].image.end() - long(channelorder::BlockSize), tests[0].image.end());
        channelorder::EditablePages pages(std::span<std::uint8_t, channelorder::BlockSize>(
                order.data(), channelorder::BlockSize));
        pages.SetPlotted(0, 1, true);
        pages.SetPlotted(0, 2, true);
        pages.SetScale(0, 1, 1.0f);
        pages.SetScale(0, 2, Scale);
        x = pages.Channel(0, 0);
        y = {pages.Channel(0, 1), pages.Channel(0, 2)};
        ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Overlay 1", paths[1].string()));
        ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Overlay 2", paths[2].string()));
        dataWindow.setGeometry(100, 120, 800, 600);
    }

    std::unique_ptr<TDrawWindow> makeWindow(bool realChart = false)
    {
        auto window = newPlotWindow(realChart);
        // The data window's file is the loaded test when the plot window opens.
        EXPECT_EQ(Mx610->LoadStoredData(paths[0].string().c_str(), 0), 0);
        window->SetupWindow(0);
        // Builds run when asked for, not from the event loop.
        window->setBuildHook([](int) {});
        return window;
    }

    static void showOverlays(TDrawWindow &window)
    {
        window.OverlayCommand(2551, 0);
        window.OverlayCommand(2552, 0);
    }

    static void setMode(TDrawWindow &window, const char *mode)
    {
        ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Compare Mode", mode));
        window.ReadSettings();
    }

    // The test's own value of a channel on a line, as the library gives it (single precision).
    std::optional<float> value(int file, std::uint32_t line, std::uint16_t channel) const
    {
        const hosttest::TestFile &test = tests[std::size_t(file)];
        if (line > test.data.lines.size() || test.data.isComment(line))
            return std::nullopt;
        const auto v = test.data.expectedValue(line, channel);
        return v ? std::optional<float>(float(*v)) : std::nullopt;
    }

    // What series (k, f) holds at each point in a mode, computed here from the tests' values:
    // every data line of file f in order, against the main file's line of the same number.
    std::vector<float> expectedSeries(int k, int file, int mode, int points) const
    {
        std::vector<float> drawn;
        const auto &lines = tests[std::size_t(file)].data.lines;
        for (std::uint32_t n = 1; n <= lines.size() && int(drawn.size()) < points; ++n) {
            const auto yv = value(file, n, y[std::size_t(k)]);
            if (!yv)
                continue;
            if (mode == plotvalues::Normal) {
                drawn.push_back(*yv * (k == 1 ? Scale : 1.0f));
                continue;
            }
            if (n > tests[0].data.lines.size())
                continue;
            const float b = value(0, n, y[std::size_t(k)]).value_or(0.0f);
            drawn.push_back(plotvalues::PlottedValue(mode, *yv, b, 1.0f));
        }
        while (!drawn.empty() && int(drawn.size()) < points)
            drawn.push_back(drawn.back());
        return drawn;
    }

    std::vector<float> cells(int id) const
    {
        std::vector<float> out(chart->PEvcount(id));
        chart->PEvget(id, out);
        return out;
    }

    void expectSeries(int files, int mode)
    {
        const int points = chart->PEnget(chartid::Points);
        ASSERT_EQ(chart->PEnget(chartid::Series), 2 * files);
        const std::vector<float> ys = cells(chartid::YData);
        ASSERT_EQ(ys.size(), std::size_t(2 * files * points));
        for (int k = 0; k < 2; ++k) {
            for (int f = 0; f < files; ++f) {
                const std::vector<float> want = expectedSeries(k, f, mode, points);
                ASSERT_EQ(want.size(), std::size_t(points)) << k << " " << f;
                const std::size_t series = std::size_t(k * files + f);
                for (int i = 0; i < points; ++i) {
                    const float got = ys[series * std::size_t(points) + std::size_t(i)];
                    EXPECT_NEAR(got, want[std::size_t(i)],
                                1e-3f * std::max(1.0f, std::fabs(want[std::size_t(i)])))
                            << "mode " << mode << " series " << series << " point " << i;
                }
            }
        }
    }

    hosttest::TestFile tests[3];
    std::uint16_t x = 0;
    std::vector<std::uint16_t> y;
};

TEST_F(PlotBuildWindowTest, EachModeDrawsEveryShownFileAgainstTheMainFile)
{
    auto window = makeWindow();
    showOverlays(*window);
    // 90 lines with two comment lines are the most data lines.
    const struct
    {
        const char *text;
        int mode;
        const char *caption;
    } modes[] = {{"normal", plotvalues::Normal, "Halvex Data Plot - Normal "},
                 {"change", plotvalues::Change, "Halvex Data Plot - %Change "},
                 {"difference", plotvalues::Difference, "Halvex Data Plot - Difference "}};
    for (const auto &m : modes) {
        setMode(*window, m.text);
        window->BuildPlot(0);
        EXPECT_EQ(chart->PEnget(chartid::Points), 88) << m.text;
        expectSeries(3, m.mode);
        EXPECT_EQ(window->windowTitle().toStdString(), m.caption);
    }
    // The main file plots as 0 against itself.
    const std::vector<float> ys = cells(chartid::YData);
    EXPECT_FLOAT_EQ(ys[0], 0.0f);
    EXPECT_EQ(chart->PEszget(chartid::Subtitle), "Main, Second, Third");
    EXPECT_EQ(chart->PEvgetTexts(chartid::SeriesLabels),
              (std::vector<std::string> {"Main", "Second", "Third", "Main", "Second", "Third"}));
    // The data window keeps reading its own file.
    EXPECT_EQ(Mx610->GetNumQKLIBLoadedDataLines(), 90);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(PlotBuildWindowTest, AHiddenOverlayLeavesItsSeriesOut)
{
    auto window = makeWindow();
    showOverlays(*window);
    window->OverlayCommand(2551, 0); // the second file hidden again
    window->BuildPlot(0);
    EXPECT_EQ(chart->PEszget(chartid::Subtitle), "Main, Third");
    ASSERT_EQ(chart->PEnget(chartid::Series), 4);
    const int points = chart->PEnget(chartid::Points);
    const std::vector<float> ys = cells(chartid::YData);
    // Series 1 is the third file's first channel, at its own values.
    const std::vector<float> want = expectedSeries(0, 2, plotvalues::Normal, points);
    EXPECT_NEAR(ys[std::size_t(points)], want[0], 1e-3f * std::max(1.0f, std::fabs(want[0])));
    // The legend names each file once.
    std::vector<int> legend(chart->PEvcount(chartid::LegendEntries));
    chart->PEvget(chartid::LegendEntries, legend);
    EXPECT_EQ(legend, (std::vector<int> {0, 1}));
}

TEST_F(PlotBuildWindowTest, AFileGrownSinceItWasCountedStaysInsideItsSeries)
{
    auto window = makeWindow();
    showOverlays(*window);
    const int counted = window->overlays()->MostDataLines();
    // The third file is written anew, longer than any counted one, and nothing counts again.
    hosttest::TestFile longer = hosttest::engineTest(400);
    std::ofstream(paths[2], std::ios::binary | std::ios::trunc) << longer.image;
    window->BuildPlot(0);
    EXPECT_EQ(chart->PEnget(chartid::Points), counted);
    EXPECT_EQ(chart->PEvcount(chartid::YData), std::size_t(6 * counted));
    EXPECT_EQ(chart->PEvcount(chartid::XData), std::size_t(6 * counted));
}

TEST_F(PlotBuildWindowTest, AnImageOfEachCompareModeIsSavedForReview)
{
    auto window = makeWindow(true);
    showOverlays(*window);
    window->resize(900, 600);
    window->show();
    const fs::path folder = QK_REVIEW_DIR;
    fs::create_directories(folder);
    for (const char *mode : {"normal", "change", "difference"}) {
        setMode(*window, mode);
        window->BuildPlot(0);
        QApplication::processEvents();
        EXPECT_EQ(window->chart()->PEnget(chartid::Series), 6) << mode;
        const QImage image = window->grab().toImage();
        ASSERT_FALSE(image.isNull());
        const fs::path saved = folder / ("plot_" + std::string(mode) + ".png");
        ASSERT_TRUE(image.save(QString::fromStdString(saved.string())));
        EXPECT_GT(fs::file_size(saved), 0u);
    }
    EXPECT_TRUE(boxes.requests().empty());
}

} // namespace
