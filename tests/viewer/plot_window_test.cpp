// The plot window above a recording chart: what it sets from the settings store, its placement
// and the chart's two files in the Temp folder.
#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/placement.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/plot/chart/chart_ids.h"
#include "viewer/plot/chart/qcp_chart.h"
#include "viewer/plot/chart/recording_chart.h"
#include "viewer/plot/draw_window.h"

#include "platform/files.h"
#include "support/registry_values.h"

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace viewertest;

// Each test builds a window, runs SetupWindow on it and reads the outcome from `chart`, `builds`
// or the settings store. The settings are read during SetupWindow or OnApplySettings, so store()
// has to come before those calls.
class PlotWindowTest : public ViewerTest
{
protected:
    void SetUp() override
    {
        // The override hides the base version, so it has to be called by hand.
        ViewerTest::SetUp();
        // 640 x 480 differs from the 500 x 400 used for the plot window, so a placement check can
        // tell which of the two rectangles was taken.
        dataWindow.setGeometry(100, 120, 640, 480);
    }

    // A window whose chart is a recording one (kept in `chart`).
    std::unique_ptr<TDrawWindow> makeWindow(bool shift = false)
    {
        auto window = std::make_unique<TDrawWindow>(
                &dataWindow,
                [this](QWidget *) {
                    auto made = std::make_unique<RecordingChart>();
                    // The raw pointer is taken before ownership goes to the window with the
                    // return. It is good for as long as that window lives, and the next window's
                    // factory call replaces it.
                    chart = made.get();
                    return made;
                },
                [shift] { return shift; });
        // Records the page of each build, so comparing the whole vector checks both the page and
        // how often a build was asked for.
        window->setBuildHook([this](int page) { builds.push_back(page); });
        return window;
    }

    // ASSERT in a helper leaves the helper and not the test: a failed write marks the test as
    // failed, but its remaining lines still run.
    static void store(const char *name, const std::string &value)
    {
        ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, name, value));
    }
    // Uses EXPECT because ASSERT needs a function that returns void. After a failed read the test
    // goes on with whatever is in `text`.
    static std::string stored(const char *name)
    {
        std::string text;
        EXPECT_TRUE(GetSuiteRegString(OstrelSettingsKey, name, text, 100, false)) << name;
        return text;
    }
    static double cell(const ChartControl &chart, int id)
    {
        // A start value that no test expects, so a read that fails and leaves it untouched cannot
        // pass for a real result.
        double value = -12345.0;
        EXPECT_TRUE(chart.PEvgetcell(id, 0, value)) << id;
        return value;
    }

    fs::path temp() const { return suite() / "Temp"; }

    // The tests hold their windows as locals, which are destroyed before the fixture's members, so
    // the data window outlives the plot windows that point to it.
    QWidget dataWindow;
    // Not owned. Null until the first factory call.
    RecordingChart *chart = nullptr;
    std::vector<int> builds;
};

TEST_F(PlotWindowTest, SetUpAppliesTheBaseSettingsAndAsksForTheBuild)
{
    CurrentScreen = 2;
    auto window = makeWindow();
    window->SetupWindow(CurrentScreen);
    ASSERT_NE(chart, nullptr);
    // One entry, 2: the page given to SetupWindow reaches the hook, and set-up asks for one build,
    // not several.
    EXPECT_EQ(builds, std::vector<int>({2}));
    EXPECT_EQ(window->windowTitle().toStdString(), "Halvex Data Plot");
    // A first start writes the defaults.
    EXPECT_EQ(stored("Plot Cursor"), "ON");
    EXPECT_EQ(stored("LineStyle"), "medium");
    EXPECT_EQ(stored("Grid shade"), "DARK");

    EXPECT_EQ(chart->PEnget(2155), 1);
    // -999999.9 has no exact binary form, so the cell is narrowed to float and compared with a
    // float's tolerance.
    EXPECT_FLOAT_EQ(float(cell(*chart, chartid::NoPointX)), -999999.9f);
    EXPECT_FLOAT_EQ(float(cell(*chart, chartid::NoPointY)), -999999.9f);
    EXPECT_EQ(chart->PEvcount(2635), 0u);
    EXPECT_EQ(chart->PEvcount(3042), 0u);
    EXPECT_EQ(chart->PEszget(2445), "Arial");
    EXPECT_EQ(chart->PEszget(2485), "Arial");
    ChartColour colour;
    ASSERT_TRUE(chart->PEvgetcell(2320, 0, colour));
    EXPECT_EQ(colour, (ChartColour {255, 255, 255}));
    EXPECT_EQ(chart->PEnget(chartid::CursorMode), 2);
    // Looks at the recorded calls and not at the value, because a value of 0 would not tell a
    // property left alone from one set to 0.
    EXPECT_TRUE(chart->callsOf("PEnset", chartid::CursorOff).empty());
    EXPECT_EQ(chart->PEnget(2936), 0);
    // Only the first entry names std::pair. The list's element type is deduced from it and the
    // other entries convert to it, so the first one must keep its type.
    for (const auto &[id, value] : {std::pair {3104, 6},
                                   {3273, 2},
                                   {2435, 2},
                                   {3252, 500},
                                   {3282, 3},
                                   {2620, 3},
                                   {2175, 0},
                                   {3120, 1}})
        EXPECT_EQ(chart->PEnget(id), value) << id;
    // The chart is fitted to the window.
    EXPECT_EQ(chart->PEnget(chartid::WindowWidth), window->client()->width());
    EXPECT_EQ(chart->PEnget(chartid::WindowHeight), window->client()->height());
    // Setting the two sizes is not enough for this check: the chart must also have been told of
    // the change through PEresized.
    EXPECT_FALSE(chart->callsOf("PEresized").empty());
}

// The opposite of the first-start case: there the cursor mode is 2, CursorOff is left alone and
// property 2936 is 0; here they are 0, 1 and 1.
TEST_F(PlotWindowTest, CursorOffAndStylePageComeFromTheStore)
{
    store("Plot Cursor", "OFF");
    store("ShowStylePage", "on");
    auto window = makeWindow();
    window->SetupWindow(0);
    EXPECT_EQ(chart->PEnget(chartid::CursorMode), 0);
    EXPECT_EQ(chart->PEnget(chartid::CursorOff), 1);
    EXPECT_EQ(chart->PEnget(2936), 1);
}

TEST_F(PlotWindowTest, StoredValuesGiveTheChartLevelProperties)
{
    // The rows build on each other: nothing is reset between them, so a value stored by one row
    // still holds for the later ones. Order therefore matters. LY-Axis is back to LINEAR before
    // "Auto Y-Axis" is tried, as a range from 0 on a LOG axis would give mode 0 and not 3.
    const struct
    {
        const char *name;
        const char *value;
        // The property read back after set-up. A setting that drives two properties, such as "Auto
        // X-Axis", has a row for each.
        int id;
        int expected;
    } cases[] = {
            {"Grid style", "THICK", chartid::GridStyle, 1},
            {"Grid style", "dash", chartid::GridStyle, 3},
            {"Grid style", "other", chartid::GridStyle, 2},
            {"X-Axis", "TOPandBOTTOM", chartid::TopXAxis, 1},
            {"X-Axis", "BOTTOM", chartid::TopXAxis, 0},
            {"Print plot as portrait", "true", chartid::PrintOrientation, 2},
            {"Print plot as portrait", "false", chartid::PrintOrientation, 1},
            {"RY Grid", "GRID", chartid::RightGrid, 1},
            {"LY Grid", "GRID", chartid::LeftGrid, 1},
            {"LY Grid", "TICKS", chartid::LeftGrid, 0},
            {"RY-Axis", "LOG", chartid::RightYScale, 2},
            {"LY-Axis", "LOG", chartid::LeftYScale, 2},
            {"LY-Axis", "LINEAR", chartid::LeftYScale, 1},
            {"Auto X-Axis", "false", chartid::XRangeMode, 3},
            {"Auto X-Axis", "false", chartid::TopXRangeMode, 3},
            {"Auto Y-Axis", "false", chartid::YRangeMode, 3},
            // Back to a linear right axis, where the fixed range from 0 can be drawn.
            {"RY-Axis", "LINEAR", chartid::RightYScale, 1},
            {"Auto RY-Axis", "false", chartid::RightYRangeMode, 3},
            {"Auto RY-Axis", "true", chartid::RightYRangeMode, 0},
    };
    for (const auto &c : cases) {
        // The rows share one EXPECT line, so the trace is what names the setting and value that
        // failed.
        SCOPED_TRACE(std::string(c.name) + " = " + c.value);
        store(c.name, c.value);
        // A new window for each row makes SetupWindow read the store again. It ends with the loop
        // body, so `chart` must not be used after that.
        auto window = makeWindow();
        window->SetupWindow(0);
        EXPECT_EQ(chart->PEnget(c.id), c.expected);
    }
}

TEST_F(PlotWindowTest, GridShadeAndFixedRanges)
{
    store("Grid shade", "LIGHT");
    store("Auto X-Axis", "false");
    // One stored pair serves both X axes: 10.5 and 250 are expected in the bottom axis cells and
    // again in the top axis cells.
    store("MIN X", "10.5");
    store("MAX X", "250");
    // A log axis cannot start at 0: it goes automatic.
    store("LY-Axis", "LOG");
    store("Auto Y-Axis", "false");
    store("MIN Y", "0.0");
    store("MAX Y", "50");
    auto window = makeWindow();
    window->SetupWindow(0);
    ChartColour grey;
    ASSERT_TRUE(chart->PEvgetcell(chartid::GridColour, 0, grey));
    // LIGHT gives the grey 220, 220, 220.
    EXPECT_EQ(grey, (ChartColour {220, 220, 220}));
    EXPECT_EQ(chart->PEnget(chartid::XRangeMode), 3);
    EXPECT_DOUBLE_EQ(cell(*chart, chartid::XMin), 10.5);
    EXPECT_DOUBLE_EQ(cell(*chart, chartid::XMax), 250.0);
    EXPECT_DOUBLE_EQ(cell(*chart, chartid::TopXMin), 10.5);
    EXPECT_DOUBLE_EQ(cell(*chart, chartid::TopXMax), 250.0);
    // "Auto Y-Axis" is false, which gives mode 3 on a linear axis. Here LOG together with a
    // minimum of 0.0 turns it into 0.
    EXPECT_EQ(chart->PEnget(chartid::YRangeMode), 0);
}

TEST_F(PlotWindowTest, ApplyingSettingsRebuildsOnlyWhenThePlotChanges)
{
    auto window = makeWindow();
    window->SetupWindow(1);
    // Drops what SetupWindow recorded, so the checks below see only what OnApplySettings does.
    builds.clear();
    chart->calls.clear();

    store("Grid style", "THICK");
    window->OnApplySettings(1);
    // A grid style is a property of the chart alone: the chart is reinitialised and takes the new
    // value 1, with no build.
    EXPECT_TRUE(builds.empty());
    EXPECT_FALSE(chart->callsOf("PEreinitialize").empty());
    EXPECT_EQ(chart->PEnget(chartid::GridStyle), 1);

    store("LineStyle", "thick");
    window->OnApplySettings(1);
    // `builds` was still empty after the first apply, so the single 1 comes from the line style
    // change and carries the page given to OnApplySettings.
    EXPECT_EQ(builds, std::vector<int>({1}));
    // The stored word "thick" becomes the number 6 in the window's settings.
    EXPECT_EQ(window->settings().lineStyle, 6);
}

TEST_F(PlotWindowTest, ChartFilesRoundTripThroughTemp)
{
    {
        auto window = makeWindow();
        window->SetupWindow(0);
        // Each value differs in size or sign from its neighbours, so a swapped or wrongly sized
        // field shows up in the bytes. 2245 gets 7 to show that it is kept as a yes or no: it is
        // written as 1 and comes back as 1.
        chart->PEnset(3095, 0x01020304);
        chart->PEnset(2245, 7);
        chart->PEnset(3105, -5);
        chart->PEnset(3115, 9);
        chart->PEnset(3635, 1);
        chart->PEnset(3125, 2);
        chart->PEnset(3220, 3);
        chart->PEnset(3202, 4);
        // The chart's files are written here, so they can be read once this call is done.
        window->EvDestroy();
    }
    const auto prop = platform::readWholeFile(temp() / "PLOTPROP.DAT");
    ASSERT_TRUE(prop);
    // Fourteen bytes, low byte first: 0x01020304 as 04 03 02 01, then 7 as 01, -5 as FB FF FF FF,
    // and one byte each for 9, 1, 2, 3 and 4. That is 4 + 1 + 4 + 5. Changing the order or a width
    // makes existing files read wrongly.
    EXPECT_EQ(*prop, std::string("\x04\x03\x02\x01\x01\xFB\xFF\xFF\xFF\x09\x01\x02\x03\x04", 14));
    const auto global = platform::readWholeFile(temp() / "PEGLOBAL.DAT");
    ASSERT_TRUE(global);
    EXPECT_EQ(global->size(), ChartControl::SettingsBlockSize);

    // A second window with a new chart, so the values below can only have come from the files.
    auto window = makeWindow();
    window->SetupWindow(0);
    EXPECT_EQ(chart->PEnget(3095), 0x01020304);
    EXPECT_EQ(chart->PEnget(2245), 1);
    EXPECT_EQ(chart->PEnget(3105), -5);
    EXPECT_EQ(chart->PEnget(3202), 4);
    // The global block found in the folder is handed to the chart once.
    EXPECT_EQ(chart->callsOf("PEsetglobal").size(), 1u);
}

TEST_F(PlotWindowTest, ShortPropertyFileLeavesTheRestAsItWas)
{
    // Only the first field is there: the others stay as the chart had them.
    ASSERT_TRUE(platform::replaceFile(temp() / "PLOTPROP.DAT", std::string("\x2A\0\0\0", 4)));
    auto window = makeWindow();
    window->SetupWindow(0);
    EXPECT_EQ(chart->PEnget(3095), 42);
    EXPECT_EQ(chart->PEnget(3105), 0);
    EXPECT_EQ(chart->PEnget(3202), 0);
    // This test writes no PEGLOBAL.DAT, so there is no block to hand over.
    EXPECT_TRUE(chart->callsOf("PEsetglobal").empty());
}

TEST_F(PlotWindowTest, ForeignGlobalFileIsIgnoredByTheRealChart)
{
    ASSERT_TRUE(platform::replaceFile(temp() / "PEGLOBAL.DAT", std::string(776, 'x')));
    QcpChart *real = nullptr;
    // Built without makeWindow because the real chart has to judge the block: the recording one
    // would merely note the call.
    TDrawWindow window(&dataWindow, [&real](QWidget *parent) {
        auto made = std::make_unique<QcpChart>(parent, QRect(0, 0, 400, 300));
        real = made.get();
        return made;
    });
    window.SetupWindow(0);
    ASSERT_NE(real, nullptr);
    // The yardstick is an untouched chart of the same rectangle. Equal blocks mean that the 776
    // foreign bytes changed none of the settings the block holds.
    const QcpChart fresh(nullptr, QRect(0, 0, 400, 300));
    EXPECT_EQ(real->PEgetglobal(), fresh.PEgetglobal());
    // Saving replaces the foreign file, so the next start finds a block written by the chart.
    window.EvDestroy();
    // Saved again as the chart's own block.
    const auto global = platform::readWholeFile(temp() / "PEGLOBAL.DAT");
    ASSERT_TRUE(global);
    EXPECT_NE(*global, std::string(776, 'x'));
    EXPECT_EQ(global->size(), ChartControl::SettingsBlockSize);
}

TEST_F(PlotWindowTest, NoTempFolderNoChartFiles)
{
    // Neither loading in SetupWindow nor saving in EvDestroy may create the folder again.
    fs::remove_all(temp());
    auto window = makeWindow();
    window->SetupWindow(0);
    window->EvDestroy();
    EXPECT_FALSE(fs::exists(temp()));
}

TEST_F(PlotWindowTest, PlacementRoundTrip)
{
    {
        auto window = makeWindow();
        window->SetupWindow(0);
        // No stored record: the data window's rectangle.
        EXPECT_EQ(window->placement().width, dataWindow.frameGeometry().width());
        // Changed after set-up, so the saved 500 x 400 must come from the window as it stands at
        // EvDestroy and not from what set-up gave it.
        window->setGeometry(50, 60, 500, 400);
        window->EvDestroy();
    }
    std::string record;
    ASSERT_TRUE(GetSuiteRegBinary(OstrelSettingsKey, "PlotWinSizePos", record, 20, false));
    const auto saved = PlacementFromRecord(record);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width, 500);
    EXPECT_EQ(saved->height, 400);
    // Show command 1 is the normal state; closing the window maximised gives 3.
    EXPECT_EQ(saved->showCommand, 1);
    {
        auto window = makeWindow();
        window->SetupWindow(0);
        EXPECT_EQ(window->width(), 500);
        EXPECT_EQ(window->height(), 400);
        // Closed maximised: the normal size stays, show command 3.
        window->setWindowState(Qt::WindowMaximized);
        window->EvDestroy();
    }
    ASSERT_TRUE(GetSuiteRegBinary(OstrelSettingsKey, "PlotWinSizePos", record, 20, false));
    const auto maximised = PlacementFromRecord(record);
    ASSERT_TRUE(maximised);
    EXPECT_EQ(maximised->showCommand, 3);
    // The record keeps the size to go back to, not the maximised one. Otherwise the next window
    // could not be restored to 500 x 400.
    EXPECT_EQ(maximised->width, 500);
    EXPECT_EQ(maximised->height, 400);
    {
        auto window = makeWindow();
        window->SetupWindow(0);
        EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
        EXPECT_EQ(window->placement().width, 500);
    }
    {
        // Shift: over the data window, the stored record left as it was.
        auto window = makeWindow(true);
        window->SetupWindow(0);
        EXPECT_EQ(window->placement().width, dataWindow.frameGeometry().width());
        std::string still;
        ASSERT_TRUE(GetSuiteRegBinary(OstrelSettingsKey, "PlotWinSizePos", still, 20, false));
        // Byte for byte the record from the maximised close, so opening with Shift has not written
        // to it.
        EXPECT_EQ(still, record);
    }
}

TEST_F(PlotWindowTest, DamagedPlacementGivesTheDataWindowsRectangle)
{
    // Five bytes do not make a placement record, so the window must open as if nothing had been
    // stored.
    ASSERT_TRUE(SetSuiteRegBinary(OstrelSettingsKey, "PlotWinSizePos", "short"));
    auto window = makeWindow();
    window->SetupWindow(0);
    EXPECT_EQ(window->placement().width, dataWindow.frameGeometry().width());
    EXPECT_EQ(window->placement().height, dataWindow.frameGeometry().height());
}

TEST_F(PlotWindowTest, EveryCallIsSafeWithoutAChart)
{
    // An empty function in place of the factory leaves chart() null, and set-up, applying,
    // resizing and closing must each cope with that.
    TDrawWindow window(&dataWindow, {});
    window.SetupWindow(0);
    EXPECT_EQ(window.chart(), nullptr);
    window.OnApplySettings(0);
    window.resize(300, 200);
    window.EvDestroy();
    // With no chart there are no properties to save, so closing leaves no property file.
    EXPECT_FALSE(fs::exists(temp() / "PLOTPROP.DAT"));
}

} // namespace

namespace {

using namespace viewertest;

// A library of named files: the code each load gives and the lines it then has.
struct FakeFiles
{
    std::map<std::string, std::int32_t> lines; // a path not listed fails to load (code 4)
    std::int32_t loaded = 0;
    bool ok = false;

    // The three functions capture `this`, so the object must stay in place for as long as a
    // library made from it is used. Two libraries made from one object share its state.
    overlay::OverlayLibrary Interface()
    {
        return {
                [this](const char *path) {
                    // A null path looks up the name "Recorded", which loads only if it is listed
                    // in `lines`.
                    const auto found = lines.find(path != nullptr ? path : "Recorded");
                    ok = found != lines.end();
                    // The state is that of the last load alone. After "/data/a.QKD" the results
                    // are 0 and 300 lines; after an unlisted path they are 4, 0 lines and -1 from
                    // the third function.
                    loaded = ok ? found->second : 0;
                    return ok ? 0 : 4;
                },
                [this] { return loaded; },
                [this] { return ok ? 0 : -1; },
        };
    }
};

class PlotOverlayTest : public ViewerTest
{
protected:
    std::unique_ptr<TDrawWindow> makeWindow()
    {
        auto window = std::make_unique<TDrawWindow>(
                &dataWindow, [](QWidget *) { return std::make_unique<RecordingChart>(); });
        window->setBuildHook([this](int page) { builds.push_back(page); });
        window->setOverlays(
                files.Interface(), [] { return std::string("/data/main.QKD"); },
                [this](OpenFileData &data, const std::string &title, bool several,
                       std::vector<std::string> &chosen) {
                    titles.push_back(title);
                    EXPECT_TRUE(several);
                    EXPECT_EQ(data.filter, TestDataFilter);
                    startFolders.push_back(data.initialFolder);
                    proposed.push_back(data.fileName);
                    chosen = choose;
                    return !choose.empty();
                });
        // This folder and name should reach the dialog as its initialFolder and fileName.
        // `lastSave` is read at each call, so a test may change it after the window is made.
        window->setOverlayDialogStart([] { return std::string("/data/views"); },
                                      [this] { return lastSave; });
        // Leaves main as the loaded file with its 100 lines. The call goes through a second
        // library object but changes the same `files`.
        files.Interface().load("/data/main.QKD");
        return window;
    }
    // The menu's texts in order ("-" a separator), with "*" after a checked item and "!" after
    // a disabled one.
    static std::vector<std::string> menuTexts(const TDrawWindow &window)
    {
        std::vector<std::string> texts;
        for (const QAction *action : window.overlayMenu()->actions()) {
            if (action->isSeparator()) {
                texts.push_back("-");
                continue;
            }
            // The marks are added in a fixed order, so a checked and disabled item would end in
            // "*!".
            std::string text = action->text().toStdString();
            if (action->isChecked())
                text += "*";
            if (!action->isEnabled())
                text += "!";
            texts.push_back(text);
        }
        return texts;
    }
    // Runs the menu item of this id.
    static void trigger(const TDrawWindow &window, int id)
    {
        for (QAction *action : window.overlayMenu()->actions())
            if (action->data().toInt() == id && !action->isSeparator()) {
                // Leaves at once: the command may change the menu's items, and the list being
                // walked is a copy taken before that.
                action->trigger();
                return;
            }
        ADD_FAILURE() << "no menu item " << id;
    }

    QWidget dataWindow;
    // The line counts differ, so MostLines() tells which files are shown: 300 with a, 100 with
    // main but not a.
    FakeFiles files {{{"/data/main.QKD", 100}, {"/data/a.QKD", 300}, {"/data/b.QKD", 50}}};
    std::vector<std::string> choose;
    std::vector<std::string> titles;
    std::vector<std::string> startFolders;
    std::vector<std::string> proposed;
    std::string lastSave = "DATA7";
    std::vector<int> builds;
};

TEST_F(PlotOverlayTest, MenuAddsTogglesAndClearsOverlays)
{
    auto window = makeWindow();
    window->SetupWindow(0);
    // Without overlays there is nothing to toggle or clear, so both commands are disabled. Slot 0
    // has its own item and starts checked.
    EXPECT_EQ(menuTexts(*window),
              (std::vector<std::string> {"&Open", "-", "main*", "-", "Toggle &All!", "-",
                                         "&Clear All!"}));
    builds.clear();
    // Differs from the page given to SetupWindow, so the 3 in `builds` shows that a menu command
    // uses the current screen.
    CurrentScreen = 3;
    choose = {"/data/a.QKD", "/data/b.QKD"};
    trigger(*window, 2544);
    EXPECT_EQ(titles, std::vector<std::string>({"Overlay Test(s)..."}));
    EXPECT_EQ(startFolders, std::vector<std::string>({"/data/views"}));
    EXPECT_EQ(proposed, std::vector<std::string>({"DATA7"}));
    // Two files were added, yet one build is asked for.
    EXPECT_EQ(builds, std::vector<int>({3}));
    // The last chosen goes to slot 1.
    EXPECT_EQ(menuTexts(*window),
              (std::vector<std::string> {"&Open", "-", "main*", "-", "b*", "a*", "-",
                                         "Toggle &All", "-", "&Clear All"}));
    EXPECT_EQ(window->overlays()->MostLines(), 300);
    EXPECT_EQ(window->overlays()->ShownFiles(), 3);

    // Item 5 in the menu is a: Open, separator, main, separator, b, a. Hiding it leaves main with
    // 100 lines and b with 50, so the most is 100.
    trigger(*window, 2552); // slot 2: a
    EXPECT_EQ(menuTexts(*window)[5], "a");
    EXPECT_EQ(window->overlays()->MostLines(), 100);
    // Slot 0 has an id apart from the overlays' ids.
    trigger(*window, 4000);
    EXPECT_EQ(menuTexts(*window)[2], "main");

    trigger(*window, 2578);
    // Clearing takes the overlays out but leaves main as it was, hidden by the step before.
    EXPECT_EQ(menuTexts(*window),
              (std::vector<std::string> {"&Open", "-", "main", "-", "Toggle &All!", "-",
                                         "&Clear All!"}));
    // One build for each command since the clear: open, toggle a, toggle main, clear all.
    EXPECT_EQ(builds.size(), 4u);
    // An id that is no overlay command is refused with false.
    EXPECT_FALSE(window->OverlayCommand(2600, 0));
}

TEST_F(PlotOverlayTest, CancelledDialogChangesNothing)
{
    auto window = makeWindow();
    window->SetupWindow(0);
    builds.clear();
    trigger(*window, 2544);
    EXPECT_TRUE(builds.empty());
    EXPECT_EQ(window->overlays()->CountFiles(), 1);
}

TEST_F(PlotOverlayTest, OverlayListIsKeptAndADamagedFileMarked)
{
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Overlay 1", "/data/damaged.QKD"));
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Overlay 2", "/data/a.QKD"));
    auto window = makeWindow();
    window->SetupWindow(0);
    // Overlays start hidden.
    EXPECT_EQ(menuTexts(*window)[4], "damaged");
    // The first toggle is where the failed load shows: the name had no mark until now. The item is
    // still checked although its file gave code 4.
    trigger(*window, 2551);
    EXPECT_EQ(menuTexts(*window)[4], "damaged (not loaded)*");
    trigger(*window, 2578);
    window->EvDestroy();
    std::string text = "unchanged";
    ASSERT_TRUE(GetSuiteRegString(OstrelSettingsKey, "Overlay 2", text, 260, false));
    EXPECT_EQ(text, "");
}

} // namespace

namespace {

using namespace viewertest;

// Runs the whole viewer and replaces just the chart, so opening and closing go through the data
// window and the application's commands.
class PlotFromDataWindowTest : public ViewerTest
{
protected:
    ostrelApp &start()
    {
        ostrelApp &app = startViewer();
        // Set before any plot window is opened, since the window takes its chart from this
        // factory.
        app.DataWindow()->SetPlotChartFactory(
                [](QWidget *) { return std::make_unique<RecordingChart>(); });
        return app;
    }
};

TEST_F(PlotFromDataWindowTest, PlotCommandOpensAndClosesTheWindow)
{
    ostrelApp &app = start();
    EXPECT_FALSE(app.Commands().IsEnabled(cmd::CM_PLOT)) << "nothing shown";
    const fs::path test = writeTest("RUN1", 20);
    ASSERT_EQ(app.ViewTestData(test.string().c_str()), 0);
    ASSERT_TRUE(app.Commands().IsEnabled(cmd::CM_PLOT));

    TAB_WIN &data = *app.DataWindow();
    // The same command opens the window and, sent again below, closes it. The action's check mark
    // follows the window's state.
    app.Command(cmd::CM_PLOT);
    ASSERT_TRUE(data.IsPlotWindowOpen());
    TDrawWindow *window = data.PlotWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    ASSERT_NE(window->overlays(), nullptr);
    EXPECT_EQ(window->overlays()->Slot(0).path, test.string());
    EXPECT_TRUE(app.Frame()->CommandAction(cmd::CM_PLOT)->isChecked());
    // Asked again while open: the same window.
    data.ShowPlotWindow(1);
    EXPECT_EQ(data.PlotWindow(), window);

    app.Command(cmd::CM_PLOT);
    EXPECT_FALSE(data.IsPlotWindowOpen());
    EXPECT_FALSE(app.Frame()->CommandAction(cmd::CM_PLOT)->isChecked());
    std::string record;
    // Closing through the command also writes the placement, as a record of full size.
    EXPECT_TRUE(GetSuiteRegBinary(OstrelSettingsKey, "PlotWinSizePos", record, 20, false));
    EXPECT_EQ(record.size(), PlacementRecordSize);
    data.ShowPlotWindow(0); // nothing open: nothing happens
    EXPECT_FALSE(data.IsPlotWindowOpen());
}

TEST_F(PlotFromDataWindowTest, AWindowOpenAtTheEndSavesItsOverlayList)
{
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Overlay 1", "/data/kept.QKD"));
    {
        // Kept in a block because the second startViewer() ends the viewer that `app` refers to;
        // the reference must not be used after that.
        ostrelApp &app = start();
        const fs::path test = writeTest("RUN1", 20);
        ASSERT_EQ(app.ViewTestData(test.string().c_str()), 0);
        // Nothing in the test closes this window, so the save has to come from the end of the
        // viewer itself.
        app.DataWindow()->ShowPlotWindow(1);
        ASSERT_TRUE(app.DataWindow()->IsPlotWindowOpen());
        ASSERT_TRUE(app.DataWindow()->PlotWindow()->OverlayCommand(2578, 0));
        ASSERT_TRUE(SetSuiteRegBinary(OstrelSettingsKey, "PlotWinSizePos", ""));
        startViewer(); // the first viewer goes with its windows
    }
    std::string text = "unchanged";
    ASSERT_TRUE(GetSuiteRegString(OstrelSettingsKey, "Overlay 1", text, 260, false));
    EXPECT_EQ(text, "");
    std::string record;
    ASSERT_TRUE(GetSuiteRegBinary(OstrelSettingsKey, "PlotWinSizePos", record, 20, false));
    EXPECT_EQ(record.size(), PlacementRecordSize);
}

TEST_F(PlotFromDataWindowTest, ClearingTheDataOrClosingTheWindowClosesIt)
{
    ostrelApp &app = start();
    const fs::path test = writeTest("RUN1", 20);
    ASSERT_EQ(app.ViewTestData(test.string().c_str()), 0);
    TAB_WIN &data = *app.DataWindow();
    data.ShowPlotWindow(1);
    ASSERT_TRUE(data.IsPlotWindowOpen());
    app.Document().Clear();
    // Clearing the document closes the window within the call, with no event processing needed.
    EXPECT_FALSE(data.IsPlotWindowOpen());

    data.ShowPlotWindow(1);
    ASSERT_TRUE(data.IsPlotWindowOpen());
    // The close box asks the data window, which closes the window when the request arrives.
    data.PlotWindow()->close();
    // Still open: close() merely sends a request, which waits until events are processed. Code
    // that calls close() must not count on the window being gone when it returns.
    EXPECT_TRUE(data.IsPlotWindowOpen());
    QCoreApplication::processEvents();
    EXPECT_FALSE(data.IsPlotWindowOpen());
}

TEST_F(PlotFromDataWindowTest, AnotherShownFileBecomesSlotZero)
{
    ostrelApp &app = start();
    const fs::path first = writeTest("RUN1", 20);
    const fs::path second = writeTest("RUN2", 40);
    ASSERT_EQ(app.ViewTestData(first.string().c_str()), 0);
    TAB_WIN &data = *app.DataWindow();
    data.ShowPlotWindow(1);
    ASSERT_TRUE(data.IsPlotWindowOpen());
    // Kept as a number, because the window stays open and its overlay object may change with the
    // next file.
    const auto before = data.PlotWindow()->overlays()->MostLines();
    ASSERT_EQ(app.ViewTestData(second.string().c_str()), 0);
    // Showing another file keeps the plot window open, unlike clearing the document, and just
    // changes slot 0.
    ASSERT_TRUE(data.IsPlotWindowOpen());
    EXPECT_EQ(data.PlotWindow()->overlays()->Slot(0).path, second.string());
    EXPECT_GT(data.PlotWindow()->overlays()->MostLines(), before);
}

} // namespace

namespace {

using namespace viewertest;

using PlotReviewImageTest = ViewerTest;

TEST_F(PlotReviewImageTest, ThePlotWindowWithTwoOverlaysIsSavedForReview)
{
    const fs::path main = writeTest("Run1", 120);
    const fs::path first = writeTest("Run2", 80);
    const fs::path second = writeTest("Run3", 60);
    // Stored before the viewer starts, so that the window finds its overlay list when it opens.
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Overlay 1", first.string()));
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Overlay 2", second.string()));
    ostrelApp &app = startViewer();
    ASSERT_EQ(app.ViewTestData(main.string().c_str()), 0);
    TAB_WIN &data = *app.DataWindow();
    data.ShowPlotWindow(1); // the real chart
    ASSERT_TRUE(data.IsPlotWindowOpen());
    TDrawWindow &window = *data.PlotWindow();
    // Overlays from the stored list start hidden, so each is switched on by its toggle id. With
    // main that makes three shown files.
    ASSERT_TRUE(window.OverlayCommand(overlay::FirstToggleId, 0));
    ASSERT_TRUE(window.OverlayCommand(overlay::FirstToggleId + 1, 0));
    EXPECT_EQ(window.overlays()->ShownFiles(), 3);
    window.resize(800, 600);
    // Lets waiting resize and paint work run before the picture is taken.
    QCoreApplication::processEvents();

    const QImage image = window.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The picture is in device pixels: 800 x 600 at a ratio of 2 gives 1600 x 1200.
    EXPECT_EQ(image.size(), window.size() * window.devicePixelRatio());
    // Not blank: the chart draws more than one colour.
    const QRgb corner = image.pixel(0, 0);
    bool varied = false;
    // Looks at every third pixel in both directions and stops at the first one that differs from
    // the top left corner.
    for (int y = 0; y < image.height() && !varied; y += 3)
        for (int x = 0; x < image.width() && !varied; x += 3)
            varied = image.pixel(x, y) != corner;
    EXPECT_TRUE(varied);
    const fs::path folder = QK_REVIEW_DIR;
    // Succeeds as well when the folder is already there, so the test can be run again.
    fs::create_directories(folder);
    const fs::path saved = folder / "plot_window.png";
    ASSERT_TRUE(image.save(QString::fromStdString(saved.string())));
    EXPECT_GT(fs::file_size(saved), 0u);
    EXPECT_TRUE(boxes.requests().empty());
}

} // namespace
