// The application's commands that the data window's message hub carries out: the plot
// window's keys, tiling, zoom, the context menu key and the command answered with nothing.

#include "viewer/app/ostrel_app.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/viewer_messages.h"
#include "viewer/table/tab_win.h"

#include "platform/message_queue.h"

#include <QMetaObject>
#include <QPoint>

void ostrelApp::AddDataWindowCommands()
{
    using namespace cmd;
    const auto shown = [this] { return !shownFileLabel_.empty(); };
    // The plot window's keys of the main window reach the plot through the data window.
    const auto postToDataWindow = [this](std::uint32_t message) {
        return [this, message](int) {
            if (dataWindow_ != nullptr && dataWindow_->Handle() != 0)
                platform::postMessage(dataWindow_->Handle(), message, 0, 0);
        };
    };
    commands_.Add(CM_PLOTTOGGLEALL, postToDataWindow(viewermsg::PlotToggleAllMessage));
    commands_.Add(CM_PLOTCLEARALL, postToDataWindow(viewermsg::PlotClearAllMessage));
    commands_.Add(CM_PLOTMAXIMUMS, postToDataWindow(viewermsg::PlotMaximumsMessage));
    commands_.Add(CM_PLOTCOMPAREMODE, postToDataWindow(viewermsg::PlotCompareModeMessage));
    commands_.Add(CM_PLOTCOLORMODE, postToDataWindow(viewermsg::PlotColorModeMessage));
    commands_.Add(CM_PLOTZOOM, [this](int) {
        if (dataWindow_ != nullptr)
            dataWindow_->ZoomPlot();
    });
    // Tile Vertical: the plot window opens first when it is closed, then takes the left half
    // of the work area and hands the right half on to the main frame.
    const auto tile = [this](int) {
        if (dataWindow_ == nullptr || shownFileLabel_.empty())
            return;
        if (!dataWindow_->IsPlotWindowOpen())
            Command(CM_PLOT);
        dataWindow_->TilePlot();
    };
    commands_.Add(CM_TILEVERTICAL, tile, shown);
    commands_.Add(CM_TILEVERTICAL_OTHER, tile, shown);
    // The context menu's key shows it at the data window's top-left corner, once the key's
    // own handling is over.
    commands_.Add(CM_CONTEXTMENU, [this](int) {
        if (dataWindow_ != nullptr)
            QMetaObject::invokeMethod(
                    dataWindow_, [window = dataWindow_] { window->EvRButtonDown(QPoint(0, 0)); },
                    Qt::QueuedConnection);
    });
    commands_.Add(
            CM_NOACTION, [](int) {}, shown);
}
