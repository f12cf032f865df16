/*
 * Runs the plot window from set-up to close and feeds its one chart. The constructor only makes
 * the client area and menus; SetupWindow creates the chart, layers base settings, user settings
 * and the kept chart files on it, and asks for the first build. EvDestroy saves the same state and
 * drops the chart, after which methods that test chart_ do nothing. Changes to overlays or
 * settings do not build the plot directly: they go through PostBuildPlot, which queues the work
 * and merges repeated requests.
 */
#include "viewer/plot/draw_window.h"

#include "viewer/controls/screen_areas.h"
#include "viewer/core/command_ids.h"
#include "viewer/core/plot_command_ids.h"
#include "viewer/core/viewer_globals.h"
#include "viewer/core/viewer_messages.h"
#include "viewer/plot/chart/chart_ids.h"

#include "datamodel/registry_param_ids.h"
#include "platform/files.h"
#include "support/registry_values.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QResizeEvent>
#include <QScreen>

#include <vector>

namespace {

// The eight chart properties that PLOTPROP.DAT keeps, as the chart has them now.
plotsettings::PlotPropRecord ChartProperties(const ChartControl &chart)
{
    // Reads the values as they stand in the chart. Used both to save them and as the starting
    // point when the file is loaded.
    plotsettings::PlotPropRecord r;
    r.property3095 = chart.PEnget(3095);
    // Reduced to 0 or 1 before narrowing, so a value such as 256 stays true; the plain casts below
    // keep the low byte only.
    r.property2245 = std::uint8_t(chart.PEnget(2245) != 0);
    r.property3105 = chart.PEnget(3105);
    r.property3115 = std::uint8_t(chart.PEnget(3115));
    r.property3635 = std::uint8_t(chart.PEnget(3635));
    r.property3125 = std::uint8_t(chart.PEnget(3125));
    r.property3220 = std::uint8_t(chart.PEnget(3220));
    r.property3202 = std::uint8_t(chart.PEnget(3202));
    return r;
}

constexpr std::string_view PlacementValue = "PlotWinSizePos";

std::string TempFolder()
{
    std::string text;
    // When the value cannot be read the folder is empty; the callers pass it on to ChartFilePath
    // and skip a file for which that gives no path.
    if (!GetSuiteRegString("Paths\\Active", "Temp", text, 260, false))
        return {};
    return text;
}

void SetRange(ChartControl &chart, int modeId, int minId, int maxId,
              const plotsettings::AxisRange &range)
{
    // The mode is 0 for an automatic range and 3 for a fixed one. The limits are written in both
    // cases, so PlaceAnnotations can read YMin and YMax whatever the mode.
    chart.PEnset(modeId, range.automatic ? 0 : 3);
    chart.PEvset(minId, range.minimum);
    chart.PEvset(maxId, range.maximum);
}

} // namespace

TDrawWindow::TDrawWindow(QWidget *dataWindow, ChartFactory factory, ShiftHeld shiftHeld)
    : QMainWindow(dataWindow, Qt::Window)
    , dataWindow_(dataWindow)
    , factory_(std::move(factory))
    , shiftHeld_(std::move(shiftHeld))
{
    setWindowTitle("Halvex Data Plot");
    client_ = new QWidget(this);
    setCentralWidget(client_);
    // The chart follows the client area's size, which is set after the window's own resize.
    client_->installEventFilter(this);
    // BuildMenus has to come first: overlayMenu_ is null until then, and BuildOverlayMenu uses it
    // unchecked.
    BuildMenus();
    BuildOverlayMenu();
}

void TDrawWindow::setOverlays(overlay::OverlayLibrary library,
                              std::function<std::string()> mainPath, FileListDialogRunner runner)
{
    // Call this before SetupWindow, which reads the stored slots only when overlays_ exists. A
    // second call replaces the slots, and the menu is not rebuilt here.
    overlays_.emplace(std::move(library));
    mainPath_ = std::move(mainPath);
    dialogRunner_ = std::move(runner);
}

// The result says whether the id belongs to this menu, not whether something changed: a cancelled
// dialog still returns true, while without slots every id returns false.
bool TDrawWindow::OverlayCommand(int id, int page)
{
    if (!overlays_)
        return false;
    if (id == 2544) {
        OpenFileData data;
        data.filter = std::string(TestDataFilter);
        data.defaultExtension = "QKD";
        if (dialogFolder_)
            data.initialFolder = dialogFolder_();
        if (dialogLastSave_)
            data.fileName = overlay::ProposedOverlayName(dialogLastSave_());
        std::vector<std::string> chosen;
        // The dialog asks for several files. A runner handed to setOverlays takes the place of
        // Qt's dialog, which lets the command run without a user.
        const bool ok = dialogRunner_
                ? dialogRunner_(data, std::string(overlay::OpenTitle), true, chosen)
                : RunFileDialog(this, data, std::string(overlay::OpenTitle), true, chosen);
        // Nothing was chosen, so neither the menu nor the plot needs a rebuild.
        if (!ok || chosen.empty())
            return true;
        overlays_->AddFiles(chosen);
    } else if (id >= overlay::FirstToggleId
               && id < overlay::FirstToggleId + overlay::MaxOverlays) {
        // Slot 0 is the main file, so the overlay items start at slot 1: FirstToggleId + 2 gives
        // slot 3. The main file has its own id in the next branch.
        overlays_->Toggle(id - overlay::FirstToggleId + 1);
    } else if (id == 4000) {
        overlays_->Toggle(0);
    } else if (id == 2560) {
        overlays_->ToggleAll();
    } else if (id == 2578) {
        overlays_->ClearAll();
    } else {
        return false;
    }
    // Reached by each command that may have changed the slots. The menu is refreshed at once, the
    // plot through the queue.
    BuildOverlayMenu();
    PostBuildPlot(page);
    return true;
}

void TDrawWindow::PostCommand(int id)
{
    // Qt drops a queued call when its context object is destroyed, so passing this as the context
    // keeps a late command from running on a deleted window.
    QMetaObject::invokeMethod(
            this, [this, id] { Command(id); }, Qt::QueuedConnection);
}

void TDrawWindow::PostApplySettings()
{
    // CurrentScreen is read when the call runs, not when it is posted, so the screen current at
    // that moment is built.
    QMetaObject::invokeMethod(
            this, [this] { OnApplySettings(CurrentScreen); }, Qt::QueuedConnection);
}

bool TDrawWindow::AddOverlayFiles(const std::vector<std::string> &paths)
{
    if (!overlays_ || paths.empty())
        return false;
    // A failed count does not stop here: the menu and plot are refreshed anyway, and only the
    // return value tells the caller.
    const bool counted = overlays_->AddFiles(paths);
    BuildOverlayMenu();
    PostBuildPlot(ShownPage());
    return counted;
}

void TDrawWindow::MainFileChanged(int page)
{
    if (!overlays_)
        return;
    // The path is fetched anew through the callback. Without a callback, slot 0 is given an empty
    // path.
    overlays_->MainFileChanged(mainPath_ ? mainPath_() : std::string());
    BuildOverlayMenu();
    PostBuildPlot(page);
}

void TDrawWindow::BuildOverlayMenu()
{
    // Rebuilt whole from the slots, so no item of an earlier build can stay behind.
    overlayMenu_->clear();
    // Makes one item, keeps its id in the action's data and sends a click to OverlayCommand with
    // the screen current at the time of the click.
    const auto add = [this](int id, const QString &text) {
        QAction *action = overlayMenu_->addAction(text);
        action->setData(id);
        connect(action, &QAction::triggered, this,
                [this, id] { OverlayCommand(id, CurrentScreen); });
        return action;
    };
    add(2544, "&Open");
    overlayMenu_->addSeparator();
    QAction *main = add(4000,
                        overlays_ ? QString::fromStdString(overlays_->MainFileMenuText())
                                  : QString("Main file..."));
    main->setCheckable(true);
    // The check mark comes from the slot, not from the click. Qt flips a checkable item by itself,
    // and the rebuild after the command puts it back in step with slot 0.
    main->setChecked(overlays_ && overlays_->Slot(0).shown);
    overlayMenu_->addSeparator();
    if (overlays_) {
        for (const overlay::OverlayMenuItem &item : overlays_->MenuItems()) {
            QAction *action = add(item.id, QString::fromStdString(item.text));
            action->setCheckable(true);
            action->setChecked(item.checked);
        }
        if (overlays_->HasOverlaySeparator())
            overlayMenu_->addSeparator();
    }
    // One condition serves both items below; without slots they are disabled.
    const bool all = overlays_ && overlays_->CanToggleOrClearAll();
    add(2560, "Toggle &All")->setEnabled(all);
    overlayMenu_->addSeparator();
    add(2578, "&Clear All")->setEnabled(all);
}

// EvDestroy clears open_, so a window that was already closed through it is not saved a second
// time here.
TDrawWindow::~TDrawWindow()
{
    // Going with the data window saves what a close would.
    if (open_)
        EvDestroy();
}

// The order matters: the window is placed, then the chart is made, then its settings are applied
// from the most general to the most specific, and the build is asked last. Each step from the base
// settings on needs the chart to exist.
void TDrawWindow::SetupWindow(int page)
{
    open_ = true;
    WindowPlacement fallback;
    if (dataWindow_) {
        // A top-level data window gives its frame; one embedded in another widget gives its own
        // area, mapped to screen coordinates.
        const QRect r = dataWindow_->isWindow()
                ? dataWindow_->frameGeometry()
                : QRect(dataWindow_->mapToGlobal(QPoint(0, 0)), dataWindow_->size());
        fallback = {r.x(), r.y(), r.width(), r.height(), 1};
    }
    // Holding Shift leaves the stored placement unread, which is a way back for a window that was
    // saved in an awkward spot.
    const bool shift = shiftHeld_ && shiftHeld_();
    std::optional<std::string> stored;
    if (!shift) {
        // The buffer starts as a valid record of the fallback, but it counts as stored only when
        // the read succeeds. Otherwise stored stays empty and PlotPlacement has only the fallback
        // to go by.
        std::string record = PlacementRecord(fallback);
        if (GetSuiteRegBinary(OstrelSettingsKey, PlacementValue, record, PlacementRecordSize,
                              true))
            stored = record;
    }
    const auto screens = WorkAreas();
    placement_ = plotsettings::PlotPlacement(stored, shift, fallback, screens);
    move(placement_.x, placement_.y);
    resize(placement_.width, placement_.height);
    // The normal rectangle is set before maximising. EvDestroy relies on placement_ still holding
    // that rectangle.
    if (placement_.showCommand == 3)
        setWindowState(windowState() | Qt::WindowMaximized);

    if (factory_)
        chart_ = factory_(client_);
    // The handler captures this without ownership; the chart belongs to the window and is reset in
    // EvDestroy.
    if (chart_)
        chart_->setNotify([this](int code) { OnChartNotify(code); });
    RebuildToolsMenu();
    // The screen items take the pages' names once the set-up is done.
    QMetaObject::invokeMethod(
            this, [this] { RenameScreens(); }, Qt::QueuedConnection);
    ApplyBaseSettings();
    // The result is ignored because a build is posted at the end in any case.
    ReadSettings();
    // Runs after both settings steps, so the block and properties kept from the last session are
    // laid over them.
    LoadChartFiles();
    if (overlays_) {
        // The slots are read and recounted before the menu is built, since its texts and check
        // marks come from them.
        overlays_->ReadFromStore(mainPath_ ? mainPath_() : std::string());
        overlays_->Recount();
    }
    BuildOverlayMenu();
    // Resizes that arrived before the chart was made were skipped by FitChart, so the chart gets
    // its size here.
    FitChart();
    PostBuildPlot(page);
}

void TDrawWindow::EvDestroy()
{
    open_ = false;
    if (overlays_)
        overlays_->WriteToStore();
    // Must come before chart_.reset(), because the bytes to save are read from the live chart.
    SaveChartFiles();
    // A maximised window keeps the normal rectangle it opened with, so it opens there again
    // before it is maximised.
    WindowPlacement saved = placement_;
    if (windowState() & Qt::WindowMaximized) {
        saved.showCommand = 3;
    } else {
        // A window that is not maximised saves its present rectangle with show command 1, in place
        // of the one it opened with.
        const QRect r = geometry();
        saved = {r.x(), r.y(), r.width(), r.height(), 1};
    }
    SetSuiteRegBinary(OstrelSettingsKey, PlacementValue, PlacementRecord(saved));
    // A build still waiting in the queue finds no chart after this and returns at once.
    chart_.reset();
}

void TDrawWindow::ApplyBaseSettings()
{
    // The same reading as ReadSettings, so the texts are compared by one rule.
    const plotsettings::PlotSettings read = plotsettings::ReadPlotSettings(settings_.testColours);
    // Only commentsOn is taken over. The other fields of settings_ stay as they were, so
    // ReadSettings can still compare old with new.
    settings_.commentsOn = read.commentsOn;
    const bool cursorOff = !read.cursorOn;
    const bool stylePage = read.showStylePage;
    if (!chart_)
        return;
    ChartControl &c = *chart_;
    // The cursor setting becomes mode 0 or 2. DescriptionShown and PlaceAnnotations later depend
    // on this mode being other than 0.
    const int cursorMode = cursorOff ? 0 : 2;
    c.PEnset(2155, 1);
    c.PEvset(chartid::NoPointX, -999999.9f);
    c.PEvset(chartid::NoPointY, -999999.9f);
    // Only the first entry names std::pair: the list's element type is deduced from it and the
    // bare braces after it convert to that type. Removing the name breaks the loop.
    for (const auto &[id, value] : {std::pair {3215, 1},
                                   {3104, 6},
                                   {3273, 2},
                                   {3610, 1},
                                   {3045, 1},
                                   {3230, 1},
                                   {3269, 1},
                                   {2435, 2}})
        c.PEnset(id, value);
    const float one = 1.0f;
    c.PEvset(2635, &one, 0);
    c.PEvset(3042, &one, 0);
    for (const auto &[id, value] : {std::pair {2425, 1}, {2240, 0}, {3043, 1}, {3078, 1}})
        c.PEnset(id, value);
    c.PEvset(2320, ChartColour {255, 255, 255});
    c.PEnset(2325, 0);
    c.PEszset(2445, "Arial");
    c.PEnset(2450, 1);
    c.PEnset(2455, 0);
    c.PEnset(2460, 0);
    c.PEszset(2485, "Arial");
    c.PEnset(2490, 0);
    c.PEnset(2495, 1);
    c.PEnset(2500, 0);
    c.PEnset(3252, 500);
    c.PEnset(chartid::CursorMode, cursorMode);
    // Sent only when the cursor is off; nothing here sets it back to 0.
    if (cursorMode == 0)
        c.PEnset(chartid::CursorOff, 1);
    for (const auto &[id, value] : {std::pair {2622, 1},
                                   {3200, 1},
                                   {3282, 3},
                                   {3652, 1},
                                   {2620, 3},
                                   {3210, 1},
                                   {2600, 1},
                                   {3083, 1},
                                   {2924, 1},
                                   {2925, 1},
                                   {3229, 1},
                                   {2175, 0},
                                   {2170, 1},
                                   {2928, 1},
                                   {2165, 1},
                                   {2932, 0},
                                   {2937, 0}})
        c.PEnset(id, value);
    c.PEnset(2936, stylePage ? 1 : 0);
    c.PEnset(3091, 1);
    c.PEnset(3067, 1);
    c.PEnset(3120, 1);
}

bool TDrawWindow::ReadSettings()
{
    // Kept for two comparisons: whether the plot must be rebuilt, and whether the axis layout
    // changed.
    const plotsettings::PlotSettings before = settings_;
    // The test colours are handed in from the old settings, since settings_ is replaced as a
    // whole.
    settings_ = plotsettings::ReadPlotSettings(before.testColours);
    // The draw order is the active system's: "false" sorts the lines by X.
    settings_.sortByX
            = library_
            && platform::equalsIgnoringCase(
                      regparam::Read(*library_, regparam::XAxisUnsorted, {}, 25), "false");
    // Compared after sortByX is filled in, so the check sees the complete new settings.
    const bool rebuild = settings_.NeedsRebuild(before);
    // The zoom of one axis layout means nothing in the other.
    if (settings_.dualYAxes != before.dualYAxes && chart_ && chart_->PEnget(chartid::Zoomed) != 0
        && PageZoomOf(ShownPage()).zoomed)
        ToggleZoom();
    // The settings are read and compared even without a chart, so the answer is still valid for
    // the caller.
    if (!chart_)
        return rebuild;
    ChartControl &c = *chart_;
    c.PEnset(chartid::GridStyle, settings_.gridStyle);
    const int g = settings_.gridShade;
    // One shade fills all three parts, so the grid is always grey: 128 gives {128, 128, 128}.
    c.PEvset(chartid::GridColour, ChartColour {std::uint8_t(g), std::uint8_t(g), std::uint8_t(g)});
    c.PEnset(chartid::TopXAxis, settings_.topXAxis ? 1 : 0);
    c.PEnset(chartid::PrintOrientation, settings_.portrait ? 2 : 1);
    c.PEnset(chartid::RightGrid, settings_.rightGrid ? 1 : 0);
    c.PEnset(chartid::RightYScale, settings_.rightScale);
    c.PEnset(chartid::LeftGrid, settings_.leftGrid ? 1 : 0);
    c.PEnset(chartid::LeftYScale, settings_.leftScale);
    // Both X axes get this one range, so the top axis cannot drift from the bottom one. The Y
    // ranges are worked out separately, each with its own scale, where a scale of 2 passes true to
    // DrawableRange.
    const auto x = plotsettings::DrawableRange(settings_.x, false);
    SetRange(c, chartid::XRangeMode, chartid::XMin, chartid::XMax, x);
    SetRange(c, chartid::TopXRangeMode, chartid::TopXMin, chartid::TopXMax, x);
    SetRange(c, chartid::YRangeMode, chartid::YMin, chartid::YMax,
             plotsettings::DrawableRange(settings_.y, settings_.leftScale == 2));
    SetRange(c, chartid::RightYRangeMode, chartid::RightYMin, chartid::RightYMax,
             plotsettings::DrawableRange(settings_.rightY, settings_.rightScale == 2));
    return rebuild;
}

void TDrawWindow::OnApplySettings(int page)
{
    // A rebuild is queued and ends in its own redraw; when the plot's data still holds, the chart
    // is only redrawn, at once.
    if (ReadSettings())
        PostBuildPlot(page);
    else
        Redraw();
}

void TDrawWindow::LoadChartFiles()
{
    if (!chart_)
        return;
    const std::string temp = TempFolder();
    // No path or no readable file leaves the chart as it is, which is the normal case on a first
    // start.
    if (const auto path = plotsettings::ChartFilePath(temp, plotsettings::GlobalFileName)) {
        if (const auto bytes = platform::readWholeFile(*path, 4096))
            chart_->PEsetglobal(std::span(reinterpret_cast<const std::uint8_t *>(bytes->data()),
                                          bytes->size()));
    }
    if (const auto path = plotsettings::ChartFilePath(temp, plotsettings::PropertyFileName)) {
        if (const auto bytes = platform::readWholeFile(*path, 4096)) {
            // The record starts from the chart's own values, so a field that ReadPlotProp leaves
            // alone goes back as it was read. It is taken after the global block is applied, so
            // changes made by that block are included.
            plotsettings::PlotPropRecord r = ChartProperties(*chart_);
            plotsettings::ReadPlotProp(*bytes, r);
            chart_->PEnset(3095, r.property3095);
            chart_->PEnset(2245, r.property2245);
            chart_->PEnset(3105, r.property3105);
            chart_->PEnset(3115, r.property3115);
            chart_->PEnset(3635, r.property3635);
            chart_->PEnset(3125, r.property3125);
            chart_->PEnset(3220, r.property3220);
            chart_->PEnset(3202, r.property3202);
        }
    }
}

void TDrawWindow::SaveChartFiles()
{
    if (!chart_)
        return;
    const std::string temp = TempFolder();
    if (const auto path = plotsettings::ChartFilePath(temp, plotsettings::GlobalFileName)) {
        // The block is a named local because the string_view below only points into it.
        const auto block = chart_->PEgetglobal();
        platform::replaceFile(
                *path,
                std::string_view(reinterpret_cast<const char *>(block.data()), block.size()));
    }
    if (const auto path = plotsettings::ChartFilePath(temp, plotsettings::PropertyFileName)) {
        platform::replaceFile(*path, plotsettings::PlotPropBytes(ChartProperties(*chart_)));
    }
}

void TDrawWindow::CmClose()
{
    // Without a request set, closing does nothing and the window stays open.
    if (closeRequest_)
        closeRequest_();
}

void TDrawWindow::closeEvent(QCloseEvent *event)
{
    // The owner closes the window, so that it saves what it keeps first.
    event->ignore();
    CmClose();
}

bool TDrawWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The filter only listens: the event goes on to the base class and still reaches the client
    // area.
    if (watched == client_ && event->type() == QEvent::Resize)
        FitChart();
    return QMainWindow::eventFilter(watched, event);
}

void TDrawWindow::FitChart()
{
    if (!chart_)
        return;
    const int w = client_->width();
    const int h = client_->height();
    chart_->PEnset(chartid::WindowWidth, w);
    chart_->PEnset(chartid::WindowHeight, h);
    // The rectangle starts at the origin, so its far corner equals the size: 800 by 600 gives {0,
    // 0, 800, 600}.
    const int rect[] = {0, 0, w, h};
    chart_->PEvset(chartid::WindowRect, rect, 4);
    // Told last, so the chart finds the new width, height and rectangle already set.
    chart_->PEresized();
}

void TDrawWindow::PostBuildPlot(int page)
{
    // A hook takes the place of the queue: it runs straight away, once for each request, with no
    // merging.
    if (buildHook_) {
        buildHook_(page);
        return;
    }
    // Builds asked for in a row (each settings page applied posts one) run once, for the
    // page asked last.
    pendingPage_ = page;
    // A run is already queued and will pick up pendingPage_. Asking for page 2 and then page 5
    // before it runs gives a single BuildPlot(5).
    if (buildPending_)
        return;
    buildPending_ = true;
    QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the build, so a request made while BuildPlot runs queues another
                // build instead of being lost.
                buildPending_ = false;
                BuildPlot(pendingPage_);
            },
            Qt::QueuedConnection);
}
