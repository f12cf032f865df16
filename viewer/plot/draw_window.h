#pragma once

#include "viewer/core/placement.h"
#include "viewer/core/plot_settings.h"
#include "viewer/dialogs/open_test_data_dialog.h"
#include "viewer/document/overlay_slots.h"
#include "viewer/document/plot_build.h"
#include "viewer/plot/chart/chart_control.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

class MX610;
class QMenu;

// The viewer's plot window: a top-level window owned by the data window, with one chart control
// covering it. It applies the plot settings to the chart, keeps the chart's two files in the
// Temp folder and its own placement; building the plot itself is left to the build hook.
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
    // A command of the window's own, run now; false for an id it does not know.
    bool Command(int id);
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

    QWidget *dataWindow_;
    ChartFactory factory_;
    ShiftHeld shiftHeld_;
    BuildHook buildHook_;
    std::function<void()> closeRequest_;
    DataWindowPost dataWindowPost_;
    const MX610 *library_ = nullptr;
    OrderSource orderSource_;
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
