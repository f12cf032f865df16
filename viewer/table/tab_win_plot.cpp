/*
 * Opens and closes the plot window that the data window owns, and puts away a window that is being
 * closed. ShowPlotWindow takes 0 as close and other values as open, with plotWindow_ as the shared
 * record of whether a plot exists. A new plot gets its callbacks and document connections first,
 * then SetupWindow runs, then it is shown. A close request from the plot comes back through the
 * event queue to ShowPlotWindow(0).
 */
#include "viewer/table/tab_win.h"

#include "viewer/core/viewer_globals.h"
#include "viewer/document/overlay_slots.h"
#include "viewer/document/test_document.h"
#include "viewer/plot/chart/qcp_chart.h"
#include "viewer/plot/draw_window.h"

#include "datamodel/registry_param_ids.h"
#include "platform/message_queue.h"

#include <QGuiApplication>
#include <QMetaObject>

// Deletion is left to the event loop, so code of the window that is still running when this is
// called can return first.
void TAB_WIN::DismissWindow(QWidget *window)
{
    window->hide();
    window->deleteLater();
    if (QWidget *frame = this->window()) {
        frame->activateWindow();
        frame->raise();
    }
}

void TAB_WIN::ShowPlotWindow(int wParam)
{
    if (wParam == 0) {
        if (plotWindow_ == nullptr)
            return;
        TDrawWindow *window = plotWindow_;
        // Cleared before EvDestroy, so anything that runs during the teardown finds no open plot,
        // and a nested close returns at once.
        plotWindow_ = nullptr;
        window->EvDestroy();
        DismissWindow(window);
        return;
    }
    if (plotWindow_ != nullptr)
        return;
    PlotChartFactory factory = plotChartFactory_;
    if (!factory)
        factory = [](QWidget *parent) -> std::unique_ptr<ChartControl> {
            return std::make_unique<QcpChart>(parent, parent->rect());
        };
    // The data window is the owner: the plot window stays above it and goes with it.
    plotWindow_ = new TDrawWindow(this, std::move(factory), [] {
        // Reads the keys as they are at this moment; keyboardModifiers would give the state of the
        // last event received.
        return bool(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
    });
    TDrawWindow *window = plotWindow_;
    window->setOverlays(overlay::BoundOverlayLibrary(document_.Library()),
                        [this] { return document_.FilePath(); });
    window->setOverlayDialogStart(viewFolder_, [this] {
        return regparam::Read(document_.Library(), regparam::LastSaveFName);
    });
    window->setLibrary(&document_.Library());
    window->setApplication(plotApplication_);
    window->setZoomWriter([this](int page, const channelorder::PageZoom &zoom) {
        document_.SetPageZoom(page, zoom);
    });
    window->setChannelOrderSource(
            [this]() -> std::span<const std::uint8_t> { return document_.ChannelOrder(); });
    window->setDataWindowPost([this](std::uint32_t message, std::uint32_t wParam) {
        platform::postMessage(Handle(), message, wParam, 0);
    });
    window->setCloseRequest([this] {
        QMetaObject::invokeMethod(
                this, [this] { ShowPlotWindow(0); }, Qt::QueuedConnection);
    });
    // The connections go with the window.
    connect(&document_, &TestDocument::cleared, window, [this] { ShowPlotWindow(0); });
    connect(&document_, &TestDocument::loadFinished, window, [window] {
        window->MainFileChanged(CurrentScreen);
        window->RenameScreens();
    });
    // A new order from the channel order dialogs changes what the page draws.
    connect(&document_, &TestDocument::channelOrderChanged, window,
            [window] { window->PostBuildPlot(CurrentScreen); });
    window->SetupWindow(CurrentScreen);
    window->show();
    window->activateWindow();
    window->setFocus();
}
