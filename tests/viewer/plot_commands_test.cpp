// The plot window's menu, keys and commands above a recording chart: each item's state in the
// window's states, what each command changes in the store and on the chart, the chart's
// notifications, and the data export through the real chart, read back.
#include "tests/viewer/plot_test_support.h"

#include "viewer/core/channel_order_pages.h"
#include "viewer/core/command_ids.h"
#include "viewer/core/plot_command_ids.h"
#include "viewer/core/viewer_messages.h"
#include "viewer/plot/chart/chart_ids.h"
#include "viewer/plot/chart/qcp_chart.h"
#include "viewer/plot/chart/recording_chart.h"
#include "viewer/plot/draw_window.h"

#include "support/registry_values.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace viewertest;

class PlotCommandsTest : public PlotFilesTest
{
protected:
    void SetUp() override
    {
        PlotFilesTest::SetUp();
        if (HasFatalFailure())
            return;
        paths = {writeTest("Main", 60, &main), writeTest("Other", 50)};
        order.assign(main.image.end() - long(channelorder::BlockSize), main.image.end());
        channelorder::EditablePages pages(std::span<std::uint8_t, channelorder::BlockSize>(
                order.data(), channelorder::BlockSize));
        for (int p = 0; p < 10; ++p) {
            pages.SetPlotted(p, 1, true);
            pages.SetScale(p, 1, 1.0f);
        }
        // The fourth page has no channels.
        pages.SetChannelCount(3, 0);
        ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Overlay 1", paths[1].string()));
        dataWindow.setGeometry(100, 120, 800, 600);
        CurrentScreen = 0;
    }

    std::unique_ptr<TDrawWindow> makeWindow(bool realChart = false)
    {
        auto window = newPlotWindow(realChart);
        window->setDataWindowPost([this](std::uint32_t message, std::uint32_t wParam) {
            posted.emplace_back(message, wParam);
        });
        window->setZoomWriter([this](int page, const channelorder::PageZoom &zoom) {
            channelorder::WritePageZoom(order, page, zoom);
        });
        window->setApplication({[this](int id) {
                                    application.push_back(id);
                                    return true;
                                },
                                [](int id) { return id != cmd::CM_VIEWCURRENT; },
                                [](int id) -> std::optional<bool> {
                                    if (id == cmd::CM_LUMAROSETUP)
                                        return true;
                                    return std::nullopt;
                                }});
        EXPECT_EQ(Mx610->LoadStoredData(paths[0].string().c_str(), 0), 0);
        window->SetupWindow(0);
        window->setBuildHook([this](int page) { builds.push_back(page); });
        return window;
    }

    static QAction *item(TDrawWindow &window, int id)
    {
        for (QAction *action : window.menuBar()->findChildren<QAction *>()) {
            if (action->menu() == nullptr && action->data().toInt() == id)
                return action;
        }
        return nullptr;
    }
    static std::string stored(const char *name)
    {
        std::string text;
        EXPECT_TRUE(GetSuiteRegString(OstrelSettingsKey, name, text, 100, false)) << name;
        return text;
    }

    hosttest::TestFile main;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> posted;
    std::vector<int> application;
    std::vector<int> builds;
};

TEST_F(PlotCommandsTest, ItemsShowTheWindowsState)
{
    auto window = makeWindow();
    CurrentScreen = 2;
    window->UpdateCommandItems();
    // Screens: an empty page cannot be shown; the current one is marked.
    for (int page = 0; page < 10; ++page) {
        QAction *screen = item(*window, plotcmd::FirstScreen + page);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->isEnabled(), page != 3) << page;
        EXPECT_EQ(screen->isChecked(), page == 2) << page;
    }
    // A page never zoomed cannot be zoomed back; the texts follow the chart.
    EXPECT_FALSE(item(*window, plotcmd::Zoom)->isEnabled());
    EXPECT_EQ(item(*window, plotcmd::Zoom)->text().toStdString(), "Zoo&m in\tAlt+Z");
    // The stored overlay is held beside the main file: both can be toggled or cleared.
    EXPECT_TRUE(window->IsCommandEnabled(plotcmd::ToggleAll));
    EXPECT_TRUE(item(*window, plotcmd::Cursor)->isChecked());
    EXPECT_TRUE(item(*window, plotcmd::TestDescription)->isEnabled());
    EXPECT_TRUE(item(*window, plotcmd::CompareNormal)->isChecked());
    EXPECT_FALSE(item(*window, plotcmd::CompareChange)->isChecked());
    EXPECT_TRUE(item(*window, plotcmd::ColourIsChannel)->isChecked());
    EXPECT_TRUE(item(*window, plotcmd::LineMedium)->isChecked());
    // The application's commands take the application's states and marks.
    EXPECT_FALSE(item(*window, cmd::CM_VIEWCURRENT)->isEnabled());
    EXPECT_TRUE(item(*window, cmd::CM_SAVECURRENT)->isEnabled());
    EXPECT_TRUE(item(*window, cmd::CM_LUMAROSETUP)->isChecked());
    // A disabled command does nothing from its key either.
    EXPECT_FALSE(window->RunCommand(cmd::CM_VIEWCURRENT));
    EXPECT_FALSE(window->RunCommand(plotcmd::FirstScreen + 3));
    EXPECT_TRUE(application.empty());
    EXPECT_TRUE(posted.empty());

    window->OverlayCommand(2578, 0); // clear all
    window->UpdateCommandItems();
    EXPECT_FALSE(window->IsCommandEnabled(plotcmd::ToggleAll));
    EXPECT_FALSE(window->IsCommandEnabled(plotcmd::ClearAll));

    // Without the cursor there is no test description to show.
    window->RunCommand(plotcmd::Cursor);
    window->UpdateCommandItems();
    EXPECT_FALSE(item(*window, plotcmd::Cursor)->isChecked());
    EXPECT_FALSE(item(*window, plotcmd::TestDescription)->isEnabled());
}

TEST_F(PlotCommandsTest, SettingsCommandsWriteTheStoreAndApplyAtOnce)
{
    auto window = makeWindow();
    // The compare mode key cycles normal, % change, difference and back.
    for (const char *mode : {"change", "difference", "normal"}) {
        builds.clear();
        ASSERT_TRUE(window->RunCommand(plotcmd::NextCompareMode));
        EXPECT_EQ(stored("Compare Mode"), mode);
        EXPECT_EQ(builds, std::vector<int>({0})) << mode;
    }
    const struct
    {
        int id;
        const char *name;
        const char *text;
    } cases[] = {
            {plotcmd::CompareDifference, "Compare Mode", "difference"},
            {plotcmd::OtherColourMode, "Color Is Channel", "false"},
            {plotcmd::OtherColourMode, "Color Is Channel", "true"},
            {plotcmd::ColourIsTest, "Color Is Channel", "false"},
            {plotcmd::LineThick, "LineStyle", "thick"},
            {plotcmd::LineDefault, "LineStyle", "default"},
            {plotcmd::DualY, "Y-Axis", "LEFTandRIGHT"},
            {plotcmd::DualY, "Y-Axis", "LEFT"},
            {plotcmd::DualX, "X-Axis", "TOPandBOTTOM"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(window->RunCommand(c.id)) << c.id;
        EXPECT_EQ(stored(c.name), c.text) << c.id;
    }
    // Applied at once: the window holds what the store says.
    EXPECT_EQ(window->settings().compareMode, plotsettings::CompareDifference);
    EXPECT_FALSE(window->settings().colourIsChannel);
    EXPECT_EQ(window->settings().lineStyle, plotsettings::LineDefault);
    EXPECT_EQ(chart->PEnget(chartid::TopXAxis), 1);

    // Maximums flip their value and ask for a build; the defaults view flips on the chart.
    builds.clear();
    window->RunCommand(plotcmd::Maximums);
    EXPECT_EQ(stored("Plot show max"), "true");
    EXPECT_EQ(builds, std::vector<int>({0}));
    window->RunCommand(plotcmd::ShowDefaults);
    EXPECT_EQ(chart->PEnget(chartid::DefaultsShown), 1);
    // The draw of disparate overlays flips, and a value that cannot be read is written empty.
    window->RunCommand(plotcmd::DisparateOverlays);
    EXPECT_EQ(stored("Disparate overlays"), "true");
    ASSERT_TRUE(
            SetSuiteRegBinary(OstrelSettingsKey, "Disparate overlays", std::string("\x01", 1)));
    window->RunCommand(plotcmd::DisparateOverlays);
    EXPECT_EQ(stored("Disparate overlays"), "");
}

TEST_F(PlotCommandsTest, CursorAndDescriptionToggleOnTheChartAndInTheStore)
{
    auto window = makeWindow();
    window->RunCommand(plotcmd::Cursor);
    EXPECT_EQ(chart->PEnget(chartid::CursorMode), 0);
    EXPECT_EQ(chart->PEnget(chartid::CursorOff), 1);
    EXPECT_EQ(stored("Plot Cursor"), "OFF");
    window->RunCommand(plotcmd::Cursor);
    EXPECT_EQ(chart->PEnget(chartid::CursorMode), 2);
    EXPECT_EQ(chart->PEnget(chartid::CursorOff), 0);
    EXPECT_EQ(stored("Plot Cursor"), "ON");

    window->BuildPlot(0);
    window->RunCommand(plotcmd::TestDescription);
    EXPECT_EQ(stored("Plot Comments"), "ON");
    EXPECT_TRUE(window->DescriptionShown());
    // The description of the file under the cursor, "Power run" in the generated tests.
    std::string text;
    ASSERT_TRUE(chart->PEvgetcell(chartid::FreeTexts, 0, text));
    EXPECT_EQ(text, "|r*** Main ***\nPower run");
    window->RunCommand(plotcmd::TestDescription);
    ASSERT_TRUE(chart->PEvgetcell(chartid::FreeTexts, 0, text));
    EXPECT_EQ(text, "");
}

TEST_F(PlotCommandsTest, ZoomIsKeptInThePageAndShownInTheCaption)
{
    auto window = makeWindow();
    window->BuildPlot(0);
    chart->userZoom(1000, 2000, 10, 20);
    const channelorder::PageZoom zoom = channelorder::ReadPageZoom(order, 0);
    EXPECT_TRUE(zoom.zoomed);
    EXPECT_TRUE(zoom.restorable);
    EXPECT_EQ(zoom.limits, (std::array<double, 4> {1000, 2000, 10, 20}));
    EXPECT_EQ(window->windowTitle().toStdString(), "Halvex Data Plot - Normal   (Zoomed)");
    window->UpdateCommandItems();
    EXPECT_TRUE(item(*window, plotcmd::Zoom)->isEnabled());
    EXPECT_EQ(item(*window, plotcmd::Zoom)->text().toStdString(), "Zoo&m out\tAlt+Z");

    // Zooming out keeps the limits, so the zoom can be had back.
    window->RunCommand(plotcmd::Zoom);
    EXPECT_EQ(chart->PEnget(chartid::Zoomed), 0);
    EXPECT_FALSE(channelorder::ReadPageZoom(order, 0).zoomed);
    EXPECT_EQ(window->windowTitle().toStdString(), "Halvex Data Plot - Normal ");
    window->RunCommand(plotcmd::Zoom);
    EXPECT_EQ(chart->PEnget(chartid::Zoomed), 1);
    EXPECT_TRUE(channelorder::ReadPageZoom(order, 0).zoomed);

    chart->userUndoZoom();
    EXPECT_FALSE(channelorder::ReadPageZoom(order, 0).zoomed);
    EXPECT_TRUE(channelorder::ReadPageZoom(order, 0).restorable);
    // A rebuild of the page draws it unzoomed.
    window->BuildPlot(0);
    EXPECT_EQ(chart->PEnget(chartid::Zoomed), 0);

    // Turning to dual Y axes on a zoomed page undoes the zoom first.
    window->RunCommand(plotcmd::Zoom);
    ASSERT_EQ(chart->PEnget(chartid::Zoomed), 1);
    window->RunCommand(plotcmd::DualY);
    EXPECT_EQ(chart->PEnget(chartid::Zoomed), 0);
    EXPECT_FALSE(channelorder::ReadPageZoom(order, 0).zoomed);
}

TEST_F(PlotCommandsTest, ClicksAndCommandsReachTheDataWindowAndTheApplication)
{
    auto window = makeWindow();
    const struct
    {
        int kind;
        std::uint32_t message;
    } toData[] = {{ChartClickRecord::Series, viewermsg::ChannelOrderDialogMessage},
                  {ChartClickRecord::Legend, viewermsg::ChannelOrderDialogMessage},
                  {ChartClickRecord::Specification, viewermsg::SpecDialogMessage}};
    for (const auto &c : toData) {
        posted.clear();
        chart->userClick(c.kind);
        QApplication::processEvents();
        ASSERT_EQ(posted.size(), 1u) << c.kind;
        EXPECT_EQ(posted[0].first, c.message) << c.kind;
    }
    posted.clear();
    chart->userClick(ChartClickRecord::Nothing);
    QApplication::processEvents();
    EXPECT_TRUE(posted.empty());

    const struct
    {
        int id;
        std::uint32_t message;
        std::uint32_t wParam;
    } commands[] = {{cmd::CM_CHANNELORDER, viewermsg::ChannelOrderDialogMessage, 0},
                    {cmd::CM_AVERAGECOLUMNS, viewermsg::ColumnWindowMessage, 0},
                    {cmd::CM_POSTPROCESS, viewermsg::PostProcessMessage, 0},
                    {plotcmd::FirstScreen + 4, viewermsg::ShowScreenMessage, 4},
                    {plotcmd::Close, viewermsg::PlotWindowMessage, 0}};
    for (const auto &c : commands) {
        posted.clear();
        ASSERT_TRUE(window->RunCommand(c.id)) << c.id;
        ASSERT_EQ(posted.size(), 1u) << c.id;
        EXPECT_EQ(posted[0], std::make_pair(c.message, c.wParam)) << c.id;
    }
    // The viewer's own commands go to the application, View Saved Test under its own id.
    window->RunCommand(plotcmd::ViewSaved);
    window->RunCommand(cmd::CM_SAVECURRENT);
    EXPECT_EQ(application, (std::vector<int> {cmd::CM_VIEWSAVED, cmd::CM_SAVECURRENT}));
    // Print and the chart's own dialogs.
    window->RunCommand(plotcmd::Print);
    window->RunCommand(plotcmd::ExportImage);
    window->RunCommand(plotcmd::Customise);
    EXPECT_EQ(chart->callsOf("PElaunchprintdialog").size(), 1u);
    EXPECT_EQ(chart->callsOf("PElaunchexport").size(), 1u);
    EXPECT_EQ(chart->callsOf("PElaunchcustomize").size(), 1u);
}

// The modal dialog a command opens: its title, and how many items its first list shows; it is
// then accepted.
struct ModalSeen
{
    QStringList titles;
    int listItems = -1;
};

void RunAcceptingModals(const std::function<void()> &command, ModalSeen &seen)
{
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (modal == nullptr)
            return;
        seen.titles << modal->windowTitle();
        if (auto *list = modal->findChild<QListWidget *>())
            seen.listItems = list->count();
        modal->accept();
    });
    timer.start();
    command();
}

TEST_F(PlotCommandsTest, ColoursDescriptionsAndSettingsOpenTheirDialogs)
{
    auto window = makeWindow();
    window->OverlayCommand(2551, 0); // the overlay shown
    // While colours name the channels they are set in the channel order dialog.
    ASSERT_TRUE(window->RunCommand(plotcmd::ChangeColours));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].first, viewermsg::ChannelOrderDialogMessage);

    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Color Is Channel", "false"));
    window->ReadSettings();
    ModalSeen seen;
    RunAcceptingModals([&] { window->RunCommand(plotcmd::ChangeColours); }, seen);
    EXPECT_EQ(seen.titles, QStringList {"Select color for each overlay..."});
    // OK writes the ten colours, which the window has read again.
    EXPECT_EQ(stored("Overlay Color 9"), std::to_string(window->settings().testColours[9]));

    seen = {};
    RunAcceptingModals([&] { window->RunCommand(plotcmd::TestDescriptions); }, seen);
    EXPECT_EQ(seen.titles, QStringList {"Test Description Notes"});
    EXPECT_EQ(seen.listItems, 2); // the main file and the overlay

    seen = {};
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Compare Mode", "difference"));
    RunAcceptingModals([&] { window->RunCommand(plotcmd::Settings); }, seen);
    EXPECT_EQ(seen.titles, QStringList {"Plot Settings"});
    // OK applied the Display page, which showed the stored mode, and the window read it.
    EXPECT_EQ(window->settings().compareMode, plotsettings::CompareDifference);
    EXPECT_EQ(stored("Compare Mode"), "difference");
}

TEST_F(PlotCommandsTest, TheDataExportWritesTheValuesAndEveryShownDescription)
{
    auto window = makeWindow(true);
    window->OverlayCommand(2551, 0); // the overlay shown
    window->BuildPlot(0);
    window->setOverlayDialogStart([this] { return (suite() / "Data").string(); },
                                  [] { return std::string(); });
    // A file of the proposed name exists: the next number is proposed.
    std::ofstream(suite() / "Data" / "Export - Main, Other, #1.txt") << "old";
    std::string proposed;
    const fs::path chosen = suite() / "Data" / "export.txt";
    window->setSaveDialogRunner([&](QWidget *, OpenFileData &data, const std::string &title) {
        EXPECT_EQ(title, "Save As...");
        proposed = data.fileName;
        data.fileName = chosen.string();
        return true;
    });
    const fs::path opened = file("opened.record");
    ::setenv("QK_RECORD", opened.c_str(), 1);
    const fs::path opener = file("opener.sh");
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$QK_RECORD\"\n";
    fs::permissions(opener, fs::perms::owner_all);
    ::setenv("QK_XDG_OPEN", opener.c_str(), 1);

    ASSERT_TRUE(window->RunCommand(plotcmd::ExportData));
    EXPECT_EQ(proposed, "Export - Main, Other, #2");
    const std::string text = bytesOf(chosen);
    // The plotted values first, then each shown file's name and description.
    EXPECT_NE(text.find("\n\nMain\nPower run"), std::string::npos) << text.substr(0, 200);
    EXPECT_NE(text.find("\n\nOther\nPower run"), std::string::npos);
    EXPECT_LT(text.find_first_of("0123456789"), text.find("\n\nMain\n"));
    ASSERT_TRUE(qktest::waitFor([&] { return fs::exists(opened); }));
    EXPECT_NE(bytesOf(opened).find(chosen.string()), std::string::npos);
    ::unsetenv("QK_XDG_OPEN");

    // A cancelled dialog writes nothing.
    fs::remove(chosen);
    window->setSaveDialogRunner(
            [](QWidget *, OpenFileData &, const std::string &) { return false; });
    window->RunCommand(plotcmd::ExportData);
    EXPECT_FALSE(fs::exists(chosen));
}

} // namespace
