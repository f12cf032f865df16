// The plot window's menu, keys and commands, what each item shows, and what the chart tells
// the window: most commands change a plot setting in the store and have the window read its
// settings again; the viewer's own commands go to the application, the data window's dialogs
// are asked of it by message.
#include "viewer/plot/draw_window.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/plot_command_ids.h"
#include "viewer/core/viewer_globals.h"
#include "viewer/core/viewer_messages.h"
#include "viewer/plot/chart/chart_ids.h"
#include "viewer/plot/overlay_color_dialog.h"
#include "viewer/plot/plot_notes_dialog.h"
#include "viewer/plot/plot_pref_sheet.h"
#include "viewer/plot/settings_apply.h"
#include "viewer/resources/main_menu.h"
#include "viewer/resources/plot_menu.h"

#include "datamodel/help.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "support/path.h"
#include "support/registry_values.h"
#include "support/shell.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <array>
#include <string>

namespace {

// Menu items and keys enter at RunCommand, which asks IsCommandEnabled and then has Command offer
// the id to the overlay commands, to the table filled by AddCommands, and last to the application.
// Handlers for stored options write the text first and then call ApplyAtOnce, while zoom, cursor
// and description act on the chart themselves. Opening a menu runs UpdateCommandItems, which takes
// ticks and enabled states from settings_, the chart and the store. OnChartNotify goes the other
// way and turns chart events into commands, a message to the data window or a saved page zoom.
// Menu and chart both read a page's zoom through orderSource_ and write it through zoomWriter_.
constexpr std::uint32_t SettingSize = plotsettings::ValueSize;

// The viewer's commands that the plot window's menu and keys give to the application, by the
// id the application knows them under.
int ApplicationId(int id)
{
    // Only ViewSaved has an id of its own in the plot menu; the other ids pass unchanged. The
    // table's run and enabled calls and the tick query all translate through here, so they ask
    // about the same command.
    return id == plotcmd::ViewSaved ? cmd::CM_VIEWSAVED : id;
}

// AddCommands registers a forwarding handler for each id here, so an application command added to
// the plot menu must be listed too. ViewSaved stands under its plot menu id, not the
// application's.
constexpr int ApplicationCommands[] = {
        cmd::CM_VIEWCURRENT,
        cmd::CM_SAVECURRENT,
        cmd::CM_SAVEANDVIEW,
        cmd::CM_PRINTCURRENT,
        cmd::CM_SAVEANDPRINT,
        cmd::CM_SAVEPRINTANDVIEW,
        cmd::CM_SAVEANDOVERLAY,
        plotcmd::ViewSaved,
        cmd::CM_PRINTSAVED,
        cmd::CM_PLAYBACKSAVED,
        cmd::CM_PROMPTBEFORESAVE,
        cmd::CM_PROMPTDATABASE,
        cmd::CM_PLOTWHENVIEWING,
        cmd::CM_CUSTOMERDATAPACK,
        cmd::CM_COMMUNICATIONS,
        cmd::CM_SAVEAS,
        cmd::CM_ABOUT,
        cmd::CM_CURRENTDATA,
        cmd::CM_DATABASE,
        cmd::CM_AVERAGETESTS,
        cmd::CM_PROMPTDELETEFILES,
        cmd::CM_PLOT,
        cmd::CM_OVERLAYCURRENT,
        cmd::CM_PLAYBACKCURRENT,
        cmd::CM_LUMARO,
        cmd::CM_LUMAROSETUP,
        cmd::CM_RECORDLINE,
        cmd::CM_WEBWHATSNEW,
        cmd::CM_WEBPRODUCTINFO,
        cmd::CM_WEBFAQ,
        cmd::CM_WEBSUPPORT,
        cmd::CM_WEBHOME,
};

bool IsApplicationCommand(int id)
{
    for (const int a : ApplicationCommands) {
        if (a == id)
            return true;
    }
    // User tools are not in the list; they are known by their range, CM_TOOL_FIRST up to and
    // including CM_TOOL_FIRST + 99.
    return id >= cmd::CM_TOOL_FIRST && id < cmd::CM_TOOL_FIRST + 100;
}

std::string ReadSetting(std::string_view name, std::string_view fallback)
{
    // The fallback is put in the buffer before the read. When the read itself reports failure the
    // result is empty text, not the fallback, so callers must compare with the word that matters:
    // empty is not "TOPandBOTTOM", for example, and DualX then writes "TOPandBOTTOM".
    std::string text(fallback);
    if (!GetSuiteRegString(OstrelSettingsKey, name, text, SettingSize, true))
        return {};
    return text;
}

bool Is(std::string_view text, std::string_view word)
{
    return platform::equalsIgnoringCase(text, word);
}

} // namespace

void TDrawWindow::BuildMenus()
{
    // Both builds share this one map of actions by id, and the overlay menu is added between them
    // because the order of the calls is the order on the menu bar.
    std::map<int, QAction *> actions;
    const auto trigger = [this](int id) { RunCommand(id); };
    const auto available = [this](int id) { return IsCommandEnabled(id); };
    mainmenu::BuildMenu(menuBar(), plotmenu::PlotMenuHead(), trigger, available,
                        plotmenu::IsCheckable, actions);
    overlayMenu_ = menuBar()->addMenu("&Overlay");
    mainmenu::BuildMenu(menuBar(), plotmenu::PlotMenuTail(), trigger, available,
                        plotmenu::IsCheckable, actions);
    // Keys use the same trigger as the items. No menu opens for a key, so the item states may be
    // out of date; RunCommand therefore checks the command anew at each press.
    mainmenu::InstallAccelerators(this, plotmenu::PlotAccelerators(), trigger);
    // This reaches the menus that exist now, nested ones and the overlay menu included, so it has
    // to follow both builds. Opening one menu refreshes the items of them all.
    for (QMenu *menu : menuBar()->findChildren<QMenu *>())
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandItems(); });
    cursorBox_ = new QLabel(client_);
    cursorBox_->hide();
    AddCommands();
}

void TDrawWindow::AddCommands()
{
    CommandTable &t = commands_;
    // The handlers below copy this lambda, since the local is gone by the time they run. Without a
    // data window connection the message is dropped quietly.
    const auto post = [this](std::uint32_t message, std::uint32_t wParam = 0) {
        if (dataWindowPost_)
            dataWindowPost_(message, wParam);
    };
    t.Add(cmd::CM_CHANNELORDER, [post](int) { post(viewermsg::ChannelOrderDialogMessage); });
    t.Add(cmd::CM_SPECIFICATIONS, [post](int) { post(viewermsg::SpecDialogMessage); });
    t.Add(cmd::CM_AVERAGECOLUMNS, [post](int) { post(viewermsg::ColumnWindowMessage); });
    t.Add(cmd::CM_POSTPROCESS, [post](int) { post(viewermsg::PostProcessMessage); });
    t.Add(cmd::CM_HEADINGS, [post](int) { post(viewermsg::HeadingsMessage); });
    t.Add(plotcmd::Close, [post](int) { post(viewermsg::PlotWindowMessage, 0); });
    // The data window gets the page number counted from 0: FirstScreen + 2 is sent as 2. No
    // enabled test is given here because IsCommandEnabled answers for the screen ids before it
    // asks the table.
    t.AddRange(plotcmd::FirstScreen, plotcmd::LastScreen,
               [post](int id) {
                   post(viewermsg::ShowScreenMessage, std::uint32_t(id - plotcmd::FirstScreen));
               },
               {});
    t.Add(plotcmd::ExportImage, [this](int) {
        if (chart_)
            chart_->PElaunchexport();
    });
    t.Add(plotcmd::ExportData, [this](int) { ExportData(); });
    t.Add(plotcmd::Print, [this](int) {
        if (chart_)
            chart_->PElaunchprintdialog(1, 100, 100);
    });
    t.Add(plotcmd::Customise, [this](int) {
        if (chart_)
            chart_->PElaunchcustomize();
    });
    t.Add(plotcmd::Settings, [this](int) {
        PlotPrefSheet sheet(*this, "Plot Settings", 0);
        if (sheet.Execute() == 1)
            ApplyAtOnce();
    });
    t.Add(plotcmd::ChangeColours, [this, post](int) {
        // Colours that name the channels are set in the data window's channel order dialog.
        if (!Is(ReadSetting("Color Is Channel", "true"), "false")) {
            post(viewermsg::ChannelOrderDialogMessage);
            return;
        }
        // The dialog keeps a reference to apply, so apply must be declared first and outlive it.
        // The dialog writes its colours to the store before it returns 1, which lets ApplyAtOnce
        // pick them up.
        SettingsApply apply(*this);
        OVERLAY_COLOR_DLG dialog(this, apply, *this);
        if (dialog.Execute() == 1)
            ApplyAtOnce();
    });
    t.Add(plotcmd::TestDescriptions, [this](int) {
        if (!overlays_ || !library_)
            return;
        std::vector<std::string> paths;
        for (const overlay::FileSlot &slot : overlays_->Slots()) {
            if (!slot.path.empty() && slot.shown)
                paths.push_back(slot.path);
        }
        // Command can be called without the enabled check, so the handler itself refuses an empty
        // list.
        if (paths.empty())
            return;
        PlotNotesDlg dialog(this, paths, BoundNotesLibrary(*library_));
        dialog.Execute();
    });
    t.Add(plotcmd::DisparateOverlays, [this](int) {
        std::string text = "false";
        if (!GetSuiteRegString(OstrelSettingsKey, "Disparate overlays", text, SettingSize, true))
            WriteSetting("Disparate overlays", "");
        else
            WriteSetting("Disparate overlays", Is(text, "false") ? "true" : "false");
        if (overlays_)
            overlays_->Recount();
        PostBuildPlot(ShownPage());
    });
    t.Add(plotcmd::ShowDefaults, [this](int) {
        if (!chart_)
            return;
        chart_->PEnset(chartid::DefaultsShown,
                       chart_->PEnget(chartid::DefaultsShown) == 0 ? 1 : 0);
        RedrawView();
    });
    t.Add(plotcmd::DualX, [this](int) {
        // The pair of words is the whole state: "TOPandBOTTOM" goes back to "BOTTOM", and anything
        // else becomes "TOPandBOTTOM".
        WriteSetting("X-Axis",
                     Is(ReadSetting("X-Axis", "BOTTOM"), "TOPandBOTTOM") ? "BOTTOM"
                                                                         : "TOPandBOTTOM");
        ApplyAtOnce();
    });
    t.Add(plotcmd::DualY, [this](int) {
        WriteSetting("Y-Axis",
                     Is(ReadSetting("Y-Axis", "LEFT"), "LEFTandRIGHT") ? "LEFT" : "LEFTandRIGHT");
        ApplyAtOnce();
    });
    // Shared by the three direct items and by NextCompareMode below. Any id other than change or
    // difference stores "normal".
    const auto compareMode = [this](int id) {
        const char *text = id == plotcmd::CompareChange ? "change"
                : id == plotcmd::CompareDifference      ? "difference"
                                                        : "normal";
        WriteSetting("Compare Mode", text);
        ApplyAtOnce();
    };
    t.AddRange(plotcmd::CompareNormal, plotcmd::CompareDifference, compareMode);
    t.Add(plotcmd::NextCompareMode, [this, compareMode](int) {
        // The step starts from the mode the window last read, not from the store: normal leads to
        // change, change to difference, and difference or any other value back to normal.
        const int mode = settings_.compareMode;
        compareMode(mode == plotsettings::CompareNormal           ? plotcmd::CompareChange
                            : mode == plotsettings::CompareChange ? plotcmd::CompareDifference
                                                                  : plotcmd::CompareNormal);
    });
    const auto colourMode = [this](int id) {
        WriteSetting("Color Is Channel", id == plotcmd::ColourIsTest ? "false" : "true");
        ApplyAtOnce();
    };
    t.Add(plotcmd::ColourIsTest, colourMode);
    t.Add(plotcmd::ColourIsChannel, colourMode);
    t.Add(plotcmd::OtherColourMode, [this, colourMode](int) {
        colourMode(settings_.colourIsChannel ? plotcmd::ColourIsTest : plotcmd::ColourIsChannel);
    });
    t.AddRange(plotcmd::LineDefault, plotcmd::LineThick, [this](int id) {
        // The id's distance from LineDefault is the index, so LineDefault + 2 stores "medium". The
        // four ids must stay consecutive and in this order, or the index picks the wrong word or
        // leaves the array.
        static constexpr std::array<const char *, 4> styles {"default", "thin", "medium", "thick"};
        WriteSetting("LineStyle", styles[std::size_t(id - plotcmd::LineDefault)]);
        ApplyAtOnce();
    });
    t.Add(plotcmd::Cursor, [this](int) { ToggleCursor(); });
    t.Add(plotcmd::TestDescription, [this](int) { ToggleDescription(); });
    t.Add(plotcmd::Maximums, [this](int) {
        SetShowMax(!ShowMaxOn());
        PostBuildPlot(ShownPage());
    });
    // The item is available only when the shown page has a zoom that can be brought back.
    // OnChartNotify sets that flag at the first zoom with the chart and undoing the zoom does not
    // clear it, so the command can switch back and forth.
    t.Add(
            plotcmd::Zoom, [this](int) { ToggleZoom(); },
            [this] { return PageZoomOf(ShownPage()).restorable; });
    t.Add(cmd::CM_TILEVERTICAL, [this](int) { Tile(); });
    t.Add(plotcmd::CursorLabel, [this](int) { DrawCursorBox(); });
    t.Add(cmd::CM_REBUILDTOOLS, [this](int) { RebuildToolsMenu(); });
    t.Add(plotcmd::HelpContents, [](int) { ShowHelpContext("Halvex", 108); });
    t.Add(plotcmd::HelpUsing, [](int) { ShowHelpContents("winhelp.hlp"); });
    // The enabled test captures its id by value, one per command, while the handler is given the
    // id at the call. With no application callback set, the command counts as disabled.
    for (const int id : ApplicationCommands) {
        t.Add(
                id,
                [this](int command) {
                    if (application_.run)
                        application_.run(ApplicationId(command));
                },
                [this, id] {
                    return application_.enabled && application_.enabled(ApplicationId(id));
                });
    }
}

// Runs a command without asking whether it is enabled, and returns whether something took it. The
// overlay commands come first because they also need the shown page; tool ids are not registered
// in the table and so fall through to the last test.
bool TDrawWindow::Command(int id)
{
    if (OverlayCommand(id, ShownPage()))
        return true;
    if (commands_.Invoke(id))
        return true;
    // A user tool runs from the main frame.
    if (IsApplicationCommand(id) && application_.run)
        return application_.run(id);
    return false;
}

// The way in for menu items and keys. False means either that the command was disabled or that
// nothing handled it.
bool TDrawWindow::RunCommand(int id)
{
    if (!IsCommandEnabled(id))
        return false;
    return Command(id);
}

// Answers from the present state, not from what the menu last showed. Screens, overlay commands,
// descriptions and tools are decided here because their state depends on the order, slots or
// chart; the rest is left to the test registered with the command, if it has one.
bool TDrawWindow::IsCommandEnabled(int id) const
{
    if (id >= plotcmd::FirstScreen && id <= plotcmd::LastScreen) {
        if (!orderSource_)
            return false;
        // A screen can be chosen only if its page has at least one channel. The page number counts
        // from 0, so FirstScreen + 3 looks at page 3.
        return channelorder::readChannelPage(orderSource_(), id - plotcmd::FirstScreen)
                       .channelCount()
                != 0;
    }
    switch (id) {
    case plotcmd::OverlayOpen:
    case plotcmd::MainFile:
        return overlays_.has_value();
    case plotcmd::ToggleAll:
    case plotcmd::ClearAll:
        return overlays_ && overlays_->CanToggleOrClearAll();
    case plotcmd::TestDescription:
        return chart_ && chart_->PEnget(chartid::CursorMode) != 0;
    case plotcmd::TestDescriptions:
        return overlays_ && overlays_->CountShownFiles() > 0;
    default:
        break;
    }
    // Toggles start at slot 1: FirstToggleId stands for slot 1 and FirstToggleId + 4 for slot 5.
    // Slot 0 has no toggle id, and an empty slot leaves its toggle disabled.
    if (id >= overlay::FirstToggleId && id < overlay::FirstToggleId + overlay::MaxOverlays)
        return overlays_ && !overlays_->Slot(id - overlay::FirstToggleId + 1).path.empty();
    if (id >= cmd::CM_TOOL_FIRST && id < cmd::CM_TOOL_FIRST + 100)
        return application_.run != nullptr;
    return commands_.IsEnabled(id);
}

void TDrawWindow::UpdateCommandItems()
{
    // These values are the same for all items, so the chart and the store are asked once before
    // the loop. Without a chart they read as cursor off and not zoomed.
    const int page = ShownPage();
    const int cursorMode = chart_ ? chart_->PEnget(chartid::CursorMode) : 0;
    const bool zoomed = chart_ && chart_->PEnget(chartid::Zoomed) != 0;
    const bool defaultsShown = chart_ && chart_->PEnget(chartid::DefaultsShown) == 0;
    const bool showMax = ShowMaxOn();
    const std::string disparate = ReadSetting("Disparate overlays", "false");
    for (QAction *action : menuBar()->findChildren<QAction *>()) {
        bool isCommand = false;
        const int id = action->data().toInt(&isCommand);
        // Left out are actions that carry no command number, those with id 0, and the titles that
        // open a submenu.
        if (!isCommand || id == 0 || action->menu() != nullptr)
            continue;
        // The overlay items are made anew with their states by the overlay menu.
        if (action->parent() == overlayMenu_)
            continue;
        action->setEnabled(IsCommandEnabled(id));
        // Stays empty for items without an on or off state, and their check mark is then left
        // alone.
        std::optional<bool> mark;
        if (id >= plotcmd::FirstScreen && id <= plotcmd::LastScreen)
            mark = id - plotcmd::FirstScreen == page;
        switch (id) {
        case plotcmd::ShowDefaults:
            mark = defaultsShown;
            break;
        case plotcmd::Zoom:
            // The text names what the next use will do, not the present state. Qt shows the part
            // after the tab in the shortcut column but binds no key to it; the keys come from
            // InstallAccelerators.
            action->setText(zoomed ? "Zoo&m out\tAlt+Z" : "Zoo&m in\tAlt+Z");
            break;
        case plotcmd::Cursor:
            mark = cursorMode != 0;
            break;
        case plotcmd::TestDescription:
            mark = DescriptionShown();
            break;
        case plotcmd::Maximums:
            mark = showMax;
            break;
        case plotcmd::DualX:
            mark = settings_.topXAxis;
            break;
        case plotcmd::DualY:
            mark = settings_.dualYAxes;
            break;
        case plotcmd::ColourIsTest:
            mark = !settings_.colourIsChannel;
            break;
        case plotcmd::ColourIsChannel:
            mark = settings_.colourIsChannel;
            break;
        case plotcmd::LineDefault:
        case plotcmd::LineThin:
        case plotcmd::LineMedium:
        case plotcmd::LineThick: {
            static constexpr std::array<int, 4> codes {
                    plotsettings::LineDefault, plotsettings::LineThin, plotsettings::LineMedium,
                    plotsettings::LineThick};
            // The stored codes are looked up in menu order, so they need not be consecutive; the
            // four ids must be.
            mark = settings_.lineStyle == codes[std::size_t(id - plotcmd::LineDefault)];
            break;
        }
        case plotcmd::CompareNormal:
        case plotcmd::CompareChange:
        case plotcmd::CompareDifference:
            // There is no table here, so the compare mode numbers must count from 0 in the same
            // order as the ids: CompareNormal + 1 is ticked when compareMode is 1.
            mark = settings_.compareMode == id - plotcmd::CompareNormal;
            break;
        case plotcmd::DisparateOverlays:
            mark = Is(disparate, "true");
            break;
        default:
            if (IsApplicationCommand(id) && application_.checked)
                mark = application_.checked(ApplicationId(id));
            break;
        }
        // Qt flips a checkable action by itself when it is chosen, even if the command then
        // changes nothing, so the tick is set again from the real state. setChecked does not emit
        // triggered.
        if (mark && action->isCheckable())
            action->setChecked(*mark);
    }
    // Must stay after the loop. It makes the overlay actions anew, and the loop's list holds plain
    // pointers to the old ones.
    BuildOverlayMenu();
}

// Receives the chart's events. Cursor moves and most clicks go on as posted commands, while zoom
// changes are recorded at once for the shown page.
void TDrawWindow::OnChartNotify(int code)
{
    switch (code) {
    case chartid::CursorMoved:
    case chartid::CursorPlaced:
        PostCommand(plotcmd::CursorLabel);
        break;
    case chartid::Clicked: {
        // Starts as zeros, so the record has defined contents even when there is no chart to fill
        // it.
        std::array<int, ChartClickRecord::Fields> record {};
        if (chart_)
            chart_->PEvget(chartid::ClickRecord, std::span<int>(record));
        const int kind = record[ChartClickRecord::Kind];
        if (kind == ChartClickRecord::Series || kind == ChartClickRecord::Legend) {
            if (dataWindowPost_)
                dataWindowPost_(viewermsg::ChannelOrderDialogMessage, 0);
        } else if (kind == ChartClickRecord::Subtitle) {
            PostCommand(plotcmd::OverlayOpen);
        } else if (kind == ChartClickRecord::Specification) {
            // The single kinds are tested before the range from Title to Footer, so one whose
            // number lies inside that range still opens its own dialog.
            PostCommand(cmd::CM_SPECIFICATIONS);
        } else if (kind >= ChartClickRecord::Title && kind <= ChartClickRecord::Footer) {
            PostCommand(plotcmd::Settings);
        }
        break;
    }
    case chartid::ZoomedIn: {
        const int page = ShownPage();
        // Starts from the saved record so that fields not set here are kept when it is written
        // back.
        channelorder::PageZoom zoom = PageZoomOf(page);
        zoom.zoomed = true;
        zoom.restorable = true;
        if (chart_) {
            // The order of these ids is the order of zoom.limits: x minimum, x maximum, y minimum,
            // y maximum. The loop runs over limits, which therefore may not hold more than four
            // entries.
            const int ids[]
                    = {chartid::ZoomXMin, chartid::ZoomXMax, chartid::ZoomYMin, chartid::ZoomYMax};
            for (std::size_t i = 0; i < zoom.limits.size(); ++i)
                chart_->PEvgetcell(ids[i], 0, zoom.limits[i]);
        }
        if (zoomWriter_)
            zoomWriter_(page, zoom);
        UpdateCaption(page);
        break;
    }
    case chartid::ZoomUndone: {
        const int page = ShownPage();
        channelorder::PageZoom zoom = PageZoomOf(page);
        // Only zoomed is cleared. The limits and restorable stay, which keeps the Zoom command
        // available for returning to the same section.
        zoom.zoomed = false;
        if (zoomWriter_)
            zoomWriter_(page, zoom);
        UpdateCaption(page);
        PlaceAnnotations();
        break;
    }
    default:
        break;
    }
}

void TDrawWindow::ToggleZoom()
{
    if (!chart_)
        return;
    const int page = ShownPage();
    // This is the new state, not the present one: a property of 0 gives true and is then set to 1.
    // The page's saved limits are kept as they were.
    const bool zoomed = chart_->PEnget(chartid::Zoomed) == 0;
    chart_->PEnset(chartid::Zoomed, zoomed ? 1 : 0);
    channelorder::PageZoom zoom = PageZoomOf(page);
    zoom.zoomed = zoomed;
    if (zoomWriter_)
        zoomWriter_(page, zoom);
    UpdateCaption(page);
    // As after ZoomUndone, the annotations are placed again only when the full view returns, and
    // before the redraw so that it shows them in their new place.
    if (!zoomed)
        PlaceAnnotations();
    RedrawView();
}

void TDrawWindow::ToggleCursor()
{
    if (!chart_)
        return;
    // Any mode but 0 counts as on and is turned off. CursorOff is kept as the opposite of the
    // mode, so the two properties must change together.
    const int mode = chart_->PEnget(chartid::CursorMode) != 0 ? 0 : 2;
    WriteSetting("Plot Cursor", mode == 0 ? "OFF" : "ON");
    chart_->PEnset(chartid::CursorMode, mode);
    chart_->PEnset(chartid::CursorOff, mode == 0 ? 1 : 0);
    PlaceAnnotations();
    RedrawView();
}

void TDrawWindow::ToggleDescription()
{
    // The flag in settings_ is flipped along with the store because this command does not call
    // ApplyAtOnce; the menu tick and PlaceAnnotations would otherwise work from the old value.
    settings_.commentsOn = !settings_.commentsOn;
    WriteSetting("Plot Comments", settings_.commentsOn ? "ON" : "OFF");
    PlaceAnnotations();
    if (settings_.commentsOn && chart_)
        chart_->PEnset(3202, 1);
    RedrawView();
}

void TDrawWindow::Tile()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect work = screen->availableGeometry();
    // A maximized or minimized window would not keep the new geometry as its normal state, so both
    // flags are cleared first.
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    // The plot takes the left half of the work area, which excludes the taskbar: with 1920 by 1040
    // it becomes 960 wide and 1040 high. The data window is told afterwards so that it can arrange
    // itself.
    setGeometry(work.x(), work.y(), work.width() / 2, work.height());
    if (dataWindowPost_)
        dataWindowPost_(viewermsg::TileMessage, 0);
}

// Runs after each cursor event by way of the CursorLabel command. The box with the series name and
// the test description exclude each other: while the description is shown the box is hidden and
// the view redrawn instead.
void TDrawWindow::DrawCursorBox()
{
    PlaceAnnotations();
    if (DescriptionShown()) {
        cursorBox_->hide();
        Redraw();
        return;
    }
    if (!chart_ || chart_->PEnget(chartid::CursorMode) == 0) {
        cursorBox_->hide();
        cursorLabel_.clear();
        return;
    }
    std::string label;
    chart_->PEvgetcell(chartid::SeriesLabels, chart_->PEnget(chartid::CursorSeries), label);
    cursorLabel_ = label;
    ChartColour text;
    ChartColour back {255, 255, 255};
    chart_->PEvgetcell(chartid::CursorBoxText, 0, text);
    chart_->PEvgetcell(chartid::CursorBoxBackground, 0, back);
    QFont font("Arial");
    font.setPixelSize(13);
    cursorBox_->setFont(font);
    cursorBox_->setStyleSheet(QString("color: rgb(%1,%2,%3); background: rgb(%4,%5,%6);")
                                      .arg(text.r)
                                      .arg(text.g)
                                      .arg(text.b)
                                      .arg(back.r)
                                      .arg(back.g)
                                      .arg(back.b));
    cursorBox_->setText(QString::fromStdString(label));
    cursorBox_->adjustSize();
    // The size is valid only after adjustSize. The box sits 2 pixels from the right edge and a
    // quarter of its own height from the top: 60 by 20 in a client 800 wide lands at 738, 5.
    const int height = cursorBox_->height();
    cursorBox_->move(client_->width() - (cursorBox_->width() + 2), height / 4);
    cursorBox_->show();
    // The box is a child of the client area, so it is raised above its siblings there to stay
    // visible.
    cursorBox_->raise();
}

void TDrawWindow::RebuildToolsMenu()
{
    QMenu *tools = nullptr;
    for (QAction *action : menuBar()->actions()) {
        // The menu is found by its caption, ampersand included, so the text must match the menu's
        // title exactly; otherwise the tools are left as they are.
        if (action->menu() != nullptr && action->text() == "&Tools")
            tools = action->menu();
    }
    if (tools == nullptr)
        return;
    std::vector<mainmenu::ToolItem> items = mainmenu::SortedToolItems(mainmenu::ReadToolNames());
    // The plot window's own ids start at 4000, so no more than 100 tools are listed.
    std::erase_if(items, [](const mainmenu::ToolItem &item) {
        return item.id >= cmd::CM_TOOL_FIRST + 100;
    });
    mainmenu::RebuildToolsMenu(tools, items, [this](int id) { RunCommand(id); });
}

int TDrawWindow::ShownPage() const
{
    // Keeps the global screen number within the ten pages: -1 gives 0 and 12 gives 9.
    return std::clamp(CurrentScreen, 0, 9);
}

// Reads the order afresh at each call, so a zoom written a moment ago is seen if the source
// returns it. Without a source the record is a default one.
channelorder::PageZoom TDrawWindow::PageZoomOf(int page) const
{
    if (!orderSource_)
        return {};
    return channelorder::ReadPageZoom(orderSource_(), page);
}

void TDrawWindow::WriteSetting(std::string_view name, std::string_view text)
{
    SetSuiteRegString(OstrelSettingsKey, name, text);
}

// Call it after WriteSetting, since the new value reaches the plot by being read back from the
// store.
void TDrawWindow::ApplyAtOnce()
{
    OnApplySettings(ShownPage());
}
