#pragma once

#include "tests/viewer/viewer_fixture.h"

#include "viewer/plot/chart/qcp_chart.h"
#include "viewer/plot/chart/recording_chart.h"
#include "viewer/plot/draw_window.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace viewertest {

// A plot window over generated tests and the real library: the data window stands in as a
// plain widget, the channel order is the test's own (a copy the test may change), slot 0 is
// paths[0].
class PlotFilesTest : public ViewerTest
{
protected:
    // The window before its set-up; its chart is a recording one (kept in `chart`) unless the
    // real one is asked for.
    std::unique_ptr<TDrawWindow> newPlotWindow(bool realChart)
    {
        auto window = std::make_unique<TDrawWindow>(
                &dataWindow,
                [this, realChart](QWidget *parent) -> std::unique_ptr<ChartControl> {
                    if (realChart)
                        return std::make_unique<QcpChart>(parent, parent->rect());
                    auto made = std::make_unique<RecordingChart>();
                    chart = made.get();
                    return made;
                },
                [] { return false; });
        window->setLibrary(Mx610);
        window->setOverlays(overlay::BoundOverlayLibrary(*Mx610),
                            [this] { return paths[0].string(); });
        window->setChannelOrderSource([this]() -> std::span<const std::uint8_t> { return order; });
        return window;
    }

    QWidget dataWindow;
    std::vector<fs::path> paths;
    std::vector<std::uint8_t> order;
    RecordingChart *chart = nullptr;
};

} // namespace viewertest
