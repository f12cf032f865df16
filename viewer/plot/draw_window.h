#pragma once

#include "viewer/core/command_table.h"
#include "viewer/core/page_zoom.h"
#include "viewer/core/placement.h"
#include "viewer/core/plot_settings.h"
#include "viewer/dialogs/open_test_data_dialog.h"
#include "viewer/dialogs/save_file_dialog.h"
#include "viewer/document/overlay_slots.h"
#include "viewer/document/plot_build.h"
#include "viewer/plot/chart/chart_control.h"
#include "viewer/plot/plot_application.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class MX610;
class QLabel;
class QMenu;

// The viewer's plot window: a top-level window owned by the data window, with one chart control
// covering it. It applies the plot settings to the chart, keeps the chart's two files in the
// Temp folder and its own placement, builds the plot of the data window's page and runs its
// menu, keys and the chart's notifications.
class TDrawWindow : public QMainWindow
{
public:
    // Makes the chart as a child of the given widget (the window's client area); tests hand a
    // recording chart.
    using ChartFactory = std::function<std::unique_ptr<ChartControl>(QWidget *window)>;
    // Asked for a (re)build of the page.
    using BuildHook = std::function<void(int page)>;
    using ShiftHeld = std::function<bool()>;

    TDrawWindow(QWidget *dataWindow, ChartFactory factory, ShiftHeld shiftHeld = {});
    ~TDrawWindow() override;

    // The interface library through which the window reads files and suite parameters; it
    // outlives the window.
    void setLibrary(const MX610 *library) { library_ = library; }
    const MX610 *library() const { return library_; }

    void setBuildHook(BuildHook hook) { buildHook_ = std::move(hook); }
    // The Close command and the window's close box ask the owner to close the window; the
    // owner destroys it.
    void setCloseRequest(std::function<void()> request) { closeRequest_ = std::move(request); }
    void CmClose();
    // The overlay slots: the library that counts files, the data window's file (slot 0) and
    // the runner of the overlay open dialog (Qt's file dialog when empty).
    void setOverlays(overlay::OverlayLibrary library, std::function<std::string()> mainPath,
                     FileListDialogRunner runner = {});

    // The Overlay menu's commands: open 2544, slots 2551-2559, main file 4000, toggle all 2560,
    // clear all 2578. False for another id.
    bool OverlayCommand(int id, int page);
    // Where the overlay open dialog starts: the viewer's view folder and the last saved test's
    // name ("Last Save FName"), asked each time the dialog opens.
    void setOverlayDialogStart(std::function<std::string()> folder,
                               std::function<std::string()> lastSaveName)
    {
        dialogFolder_ = std::move(folder);
        dialogLastSave_ = std::move(lastSaveName);
    }
    // Messages for the data window (its channel order dialog and the like), posted to it.
    using DataWindowPost = std::function<void(std::uint32_t message, std::uint32_t wParam)>;
    void setDataWindowPost(DataWindowPost post) { dataWindowPost_ = std::move(post); }
    void setApplication(PlotApplication application) { application_ = std::move(application); }
    // Where a page's zoom is kept (the data window's channel order).
    using ZoomWriter = std::function<void(int page, const channelorder::PageZoom &zoom)>;
    void setZoomWriter(ZoomWriter writer) { zoomWriter_ = std::move(writer); }
    // The save dialog of the data export (Qt's when empty).
    void setSaveDialogRunner(SaveDialogRunner runner) { saveRunner_ = std::move(runner); }

    // A command of the window's own, or one it hands to the application, run now whether or
    // not its menu item is enabled (as a posted command is); false for an id it does not know.
    bool Command(int id);
    // A command from the menu or a key: nothing happens while it is disabled.
    bool RunCommand(int id);
    // The menu's items and keys brought up to date (enabled, check marks, texts).
    void UpdateCommandItems();
    bool IsCommandEnabled(int id) const;
    // What the chart tells its parent.
    void OnChartNotify(int code);
    void ToggleZoom();
    // The window on the left half of the desktop's work area, the data window's frame asked to
    // take the right half.
    void Tile();
    // The label of the series under the cursor in the chart's top right corner.
    void DrawCursorBox();
    const std::string &CursorLabel() const { return cursorLabel_; }
    // The Tools popup from the user's tool list.
    void RebuildToolsMenu();
    // The same command handled after what runs now, as a posted command is.
    void PostCommand(int id);
    // ApplySettingsMessage handled after what runs now.
    void PostApplySettings();

    // The data window's channel order, which the plot draws a page of.
    using OrderSource = std::function<std::span<const std::uint8_t>()>;
    void setChannelOrderSource(OrderSource source) { orderSource_ = std::move(source); }

    // The plot of the page (0 to 9; any other page is ignored) built and drawn.
    void BuildPlot(int page);
    // Asks for a build, handled after what runs now (the build hook instead, when one is set).
    void PostBuildPlot(int page);
    // The screen items of the plot window's menus take the pages' names.
    void RenameScreens();
    void UpdateCaption(int page);
    // The free text: the description of the file under the cursor while descriptions show.
    void PlaceAnnotations();
    bool DescriptionShown() const;
    bool ShowMaxOn() const;
    void SetShowMax(bool on);
    // The chart drawn again after its data changed; after a change of its looks only.
    void Redraw();
    void RedrawView();
    // What the last build found per plotted channel (the cursor box and descriptions use it).
    const plotbuild::PlotModel &LastBuild() const { return lastBuild_; }

    // Files overlaid from elsewhere (the viewer's overlay commands, other programs, the
    // desktop), as the overlay open dialog adds them; false without slots or when the count
    // failed.
    bool AddOverlayFiles(const std::vector<std::string> &paths);

    // The data window shows another file.
    void MainFileChanged(int page);
    const overlay::OverlaySlots *overlays() const { return overlays_ ? &*overlays_ : nullptr; }
    QMenu *overlayMenu() const { return overlayMenu_; }

    // Set-up of a new window: placement, chart, settings, chart files; then a build is asked.
    void SetupWindow(int page);
    // Saves the chart files and the placement; the chart goes.
    void EvDestroy();

    void ApplyBaseSettings();
    // Every plot setting read and the chart-level ones applied; true when the plot must be
    // built again.
    bool ReadSettings();
    void OnApplySettings(int page);
    void LoadChartFiles();
    void SaveChartFiles();

    ChartControl *chart() const { return chart_.get(); }
    const plotsettings::PlotSettings &settings() const { return settings_; }
    const WindowPlacement &placement() const { return placement_; }
    QWidget *client() const { return client_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FitChart();
    void BuildOverlayMenu();
    void BuildMenus();
    void AddCommands();
    int ShownPage() const;
    channelorder::PageZoom PageZoomOf(int page) const;
    void WriteSetting(std::string_view name, std::string_view text);
    void ApplyAtOnce();
    void ExportData();
    void ToggleCursor();
    void ToggleDescription();

    QWidget *dataWindow_;
    ChartFactory factory_;
    ShiftHeld shiftHeld_;
    BuildHook buildHook_;
    std::function<void()> closeRequest_;
    DataWindowPost dataWindowPost_;
    const MX610 *library_ = nullptr;
    OrderSource orderSource_;
    PlotApplication application_;
    ZoomWriter zoomWriter_;
    SaveDialogRunner saveRunner_;
    CommandTable commands_;
    QLabel *cursorBox_ = nullptr;
    std::string cursorLabel_;
    plotbuild::PlotModel lastBuild_; // without its data arrays
    bool buildPending_ = false;
    int pendingPage_ = 0;
    std::unique_ptr<ChartControl> chart_;
    plotsettings::PlotSettings settings_;
    WindowPlacement placement_;
    std::optional<overlay::OverlaySlots> overlays_;
    std::function<std::string()> mainPath_;
    FileListDialogRunner dialogRunner_;
    std::function<std::string()> dialogFolder_;
    std::function<std::string()> dialogLastSave_;
    bool open_ = false; // set up and not yet destroyed
    QWidget *client_ = nullptr; // below the menu bar; the chart covers it
    QMenu *overlayMenu_ = nullptr;
};
