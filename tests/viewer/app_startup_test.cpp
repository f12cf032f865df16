// The viewer's start: the main frame with its class, caption, menu, tool bar and status bar, the
// start-up settings, and the placement it takes and stores.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/placement.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/table/tab_win.h"

#include "platform/message_queue.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "support/registry_values.h"
#include "tests/platform_qt/qt_test_support.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace {

// Runs whole viewers through start, command handling and close, and checks the outcome from
// outside: in Qt widget state, platform window lookups and registry values. The fixture's static
// helpers seed, erase and read back values under one registry key. The order matters: a test seeds
// the registry before startViewer(), because settings and placement are taken during the start,
// and reads the placement back after the close that stores it. Registry values outlive a viewer,
// so a test that starts several in turn closes one before it seeds the next.
constexpr const char *ViewerKey = "Applications\\Ostrel";

class AppStartupTest : public viewertest::ViewerTest
{
protected:
    // An unreadable value gives nullopt, so callers assert on the result before they dereference
    // it.
    static std::optional<WindowPlacement> storedPlacement()
    {
        std::string record;
        if (!GetSuiteRegBinary(ViewerKey, "TabWinSizePos", record, 20, false))
            return std::nullopt;
        return PlacementFromRecord(record);
    }
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
    // calling test runs on with the failure recorded.
    static void storePlacement(const WindowPlacement &placement)
    {
        ASSERT_TRUE(SetSuiteRegBinary(ViewerKey, "TabWinSizePos", PlacementRecord(placement)));
    }
    // Goes to the registry directly, so the path spells out the root that ViewerKey leaves off for
    // the suite helpers. A key that cannot be opened is passed over, which covers the case where
    // nothing has been stored yet.
    static void clearPlacement()
    {
        platform::RegistryKey key;
        if (platform::RegistryKey::classesRoot().openKey("Korvath32\\Applications\\Ostrel",
                                                         platform::RegAccess::ReadWrite, &key)
            == platform::RegStatus::Ok)
            key.deleteValue("TabWinSizePos");
    }
    // A missing value gives nullopt, which compares unequal to every string, so comparing the
    // result with a text also proves that the value exists.
    static std::optional<std::string> setting(const char *name)
    {
        std::string text;
        if (!GetSuiteRegString(ViewerKey, name, text, 512, false))
            return std::nullopt;
        return text;
    }
    // Leaves out showCommand, which tests compare separately.
    static QRect rectOf(const WindowPlacement &placement)
    {
        return {placement.x, placement.y, placement.width, placement.height};
    }
    // Six tenths of the primary screen's width and three quarters of its height, centred. An 800
    // by 600 screen at the origin gives 480 by 450 at (160, 75). The result is compared exactly
    // with the frame's geometry, so the order of the integer operations counts: multiplying before
    // dividing keeps the rounding small. Adding the screen's own x and y keeps the rectangle on a
    // primary screen that does not start at (0, 0).
    static QRect defaultRect()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const int width = screen.width() * 6 / 10;
        const int height = screen.height() * 3 / 4;
        return {screen.x() + (screen.width() - width) / 2,
                screen.y() + (screen.height() - height) / 2, width, height};
    }
};

TEST_F(AppStartupTest, TheFrameIsFoundByItsClassWithCaptionMenuAndBars)
{
    ostrelApp &app = startViewer();
    SDIDecFrame *frame = app.Frame();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->Handle(), 0u);
    EXPECT_EQ(platform::findWindow("OstrelWindow"), frame->Handle());
    EXPECT_EQ(platform::windowText(frame->Handle()), "Halvex Data");
    EXPECT_EQ(frame->windowTitle(), QString("Halvex Data"));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(app.DataWindow()->window(), frame) << "the data window is the frame's client";
    EXPECT_EQ(TheApplication, &app);

    ASSERT_NE(app.ToolBar(), nullptr);
    ASSERT_NE(app.StatusBar(), nullptr);
    EXPECT_TRUE(app.ToolBar()->isVisible());
    EXPECT_TRUE(app.StatusBar()->isVisible());
    EXPECT_EQ(frame->statusBar(), app.StatusBar());
    for (const QLabel *gadget :
         {app.StatusMessage(), app.TestedOnGadget(), app.ConfigGadget(), app.PageGadget()}) {
        ASSERT_NE(gadget, nullptr);
        EXPECT_TRUE(gadget->text().isEmpty());
    }

    QStringList menus;
    for (QAction *menu : frame->menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, QStringList({"&File", "&View", "&Tools", "&Help"}));

    // What this build carries out is enabled; the rest of the menu is there, disabled.
    const struct
    {
        // Ids are written as plain numbers here, so renumbering a command constant shows up as a
        // failure instead of passing unnoticed.
        int id;
        const char *text;
        bool enabled;
    } items[] = {
            // The current test needs the link, which no program brings up here.
            {2273, "&View\tF3", false},
            {1266, "&View\tShift+F3", true},
            {2332, "&About", true},
            {24310, "E&xit\tAlt+F4", true},
            {32041, "&Tool Bar", true},
            {1267, "&Save\tF4", false},
            {1864, "&Print\tCtrl+P", false},
            {2414, "&Configure...", true},
            {2300, "Screen 1\t1", false},
            {2289, "&Auto data refresh", false},
            // The tool tip is the label of a button whose word alone would read as a menu.
            {2417, "View Current Test", false},
            {2419, "View Saved Test", true},
            {2282, "&Plot", false}, // the menu item before the button
    };
    for (const auto &item : items) {
        QAction *action = frame->CommandAction(item.id);
        ASSERT_NE(action, nullptr) << item.id;
        // The text is compared whole, with the mnemonic's ampersand and the key text after the
        // tab.
        EXPECT_EQ(action->text(), QString(item.text)) << item.id;
        EXPECT_EQ(action->isEnabled(), item.enabled) << item.id;
    }
    // An id that no action has gives null, not an empty action, so callers can test for it.
    EXPECT_EQ(frame->CommandAction(12345), nullptr);
    EXPECT_TRUE(frame->CommandAction(32040)->isChecked());
    EXPECT_TRUE(frame->CommandAction(32041)->isChecked());
    EXPECT_EQ(frame->CommandAction(2417)->toolTip(), QString("View Current Test"));
    EXPECT_EQ(frame->CommandAction(2273)->statusTip(),
              QString("View data currently recorded in test system"));
    // A hint that starts with its line break has no status text, only the tool tip.
    EXPECT_TRUE(frame->CommandAction(2417)->statusTip().isEmpty());

    // The ten page buttons: exclusive, the first one down.
    for (std::size_t i = 0; i < app.ScreenButtons().size(); ++i) {
        ASSERT_NE(app.ScreenButtons()[i], nullptr) << i;
        EXPECT_EQ(app.ScreenButtons()[i]->isChecked(), i == 0) << i;
        // Page ids run on without gaps from 2300, so the button at index 9 carries 2309.
        EXPECT_EQ(app.ScreenButtons()[i]->data().toInt(), 2300 + int(i));
    }
    ASSERT_NE(app.ScreenButtons()[0]->actionGroup(), nullptr);
    EXPECT_TRUE(app.ScreenButtons()[0]->actionGroup()->isExclusive());
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(AppStartupTest, TheStartUpSettingsReachTheDataWindowAndMissingOnesAreWritten)
{
    ostrelApp &first = startViewer();
    EXPECT_EQ(first.Document().AutoRefresh(), false);
    EXPECT_EQ(first.Document().PrintHeaderPage(), 1);
    EXPECT_EQ(first.Document().PrintColumnData(), 1);
    EXPECT_FALSE(first.Frame()->CommandAction(cmd::CM_AUTODATAREFRESH)->isChecked());
    // The first start found no values, so it used its defaults and wrote them out: off for the
    // refresh, on for both print settings.
    EXPECT_EQ(setting("Auto Data Refresh"), "0");
    EXPECT_EQ(setting("Print Header Pg"), "1");
    EXPECT_EQ(setting("Print column data"), "1");

    // Anything but a leading '0' is on.
    ASSERT_TRUE(SetSuiteRegString(ViewerKey, "Auto Data Refresh", "yes"));
    ASSERT_TRUE(SetSuiteRegString(ViewerKey, "Print Header Pg", "0"));
    // The texts tell a check of the first character from other readings: "yes" holds no number yet
    // counts as on, and "0 columns" is more than a bare "0" yet counts as off.
    ASSERT_TRUE(SetSuiteRegString(ViewerKey, "Print column data", "0 columns"));
    // The new values are already in place at this close, so the second viewer also shows that
    // closing does not write the first one's settings back over them.
    first.Frame()->close();
    ostrelApp &second = startViewer();
    EXPECT_EQ(second.Document().AutoRefresh(), true);
    EXPECT_EQ(second.Document().PrintHeaderPage(), 0);
    EXPECT_EQ(second.Document().PrintColumnData(), 0);
    EXPECT_TRUE(second.Frame()->CommandAction(cmd::CM_AUTODATAREFRESH)->isChecked());
}

TEST_F(AppStartupTest, ThePlacementIsTheStoredOneWhenItIsUsableElseTheDefault)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const struct
    {
        const char *what;
        // nullopt means no value in the registry at all, which is kept apart from a stored but
        // unusable one: only for the former does the test expect the default to be written during
        // the start.
        std::optional<WindowPlacement> stored;
        // The rectangle in the normal state, also for the maximised case.
        QRect expected;
        bool maximised;
    } cases[] = {
            {"nothing stored", std::nullopt, defaultRect(), false},
            {"stored", WindowPlacement {40, 30, 420, 310, 1}, QRect(40, 30, 420, 310), false},
            {"off every screen", WindowPlacement {screen.right() + 500, 30, 420, 310, 1},
             defaultRect(), false},
            {"without a size", WindowPlacement {40, 30, 0, 310, 1}, defaultRect(), false},
            {"maximised", WindowPlacement {50, 40, 400, 300, 3}, QRect(50, 40, 400, 300), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Every pass ends with a close that stores a placement, so the value is erased first and
        // the cases do not depend on their order.
        clearPlacement();
        if (c.stored)
            storePlacement(*c.stored);
        ostrelApp &app = startViewer();
        SDIDecFrame &frame = *app.Frame();
        // The maximise request is carried out once the frame exists.
        platform::processPendingMessages();
        EXPECT_EQ(frame.isMaximized(), c.maximised);
        // While maximised, geometry() is the enlarged rectangle; the stored one is found in
        // normalGeometry(), here 400 by 300 at (50, 40).
        EXPECT_EQ(c.maximised ? frame.normalGeometry() : frame.geometry(), c.expected);
        if (!c.stored) {
            const std::optional<WindowPlacement> written = storedPlacement();
            ASSERT_TRUE(written) << "the default is written when nothing is stored";
            EXPECT_EQ(rectOf(*written), defaultRect());
            EXPECT_EQ(written->showCommand, 1);
        }
        // Closed here, so its placement is written before the next case stores its own.
        frame.close();
    }
}

TEST_F(AppStartupTest, CloseStoresThePlacementUnlessMinimised)
{
    // Differs from the geometry set below in every number of the rectangle, so a placement left
    // alone can be told from one newly stored.
    const WindowPlacement before {60, 50, 300, 200, 1};
    const struct
    {
        const char *what;
        int state; // 0 normal, 1 maximised, 2 minimised
        WindowPlacement expected;
    } cases[] = {
            {"normal", 0, {70, 80, 500, 350, 1}},
            // The size it goes back to, and that it was maximised.
            {"maximised", 1, {70, 80, 500, 350, 3}},
            {"minimised", 2, before},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        storePlacement(before);
        ostrelApp &app = startViewer();
        SDIDecFrame &frame = *app.Frame();
        frame.setGeometry(70, 80, 500, 350);
        // The new geometry must have settled before the state changes, because the maximised case
        // expects exactly this rectangle as the one to go back to.
        ASSERT_TRUE(
                qktest::runQtUntil([&] { return frame.geometry() == QRect(70, 80, 500, 350); }));
        if (c.state == 1)
            frame.showMaximized();
        else if (c.state == 2)
            frame.showMinimized();
        // The normal case asks for no change of state, so its condition holds at once; the other
        // two wait until the window reports the new state.
        ASSERT_TRUE(qktest::runQtUntil([&] {
            return c.state == 0 || (c.state == 1 ? frame.isMaximized() : frame.isMinimized());
        }));
        app.Command(cmd::CM_EXIT);
        EXPECT_FALSE(frame.isVisible());
        const std::optional<WindowPlacement> stored = storedPlacement();
        ASSERT_TRUE(stored);
        EXPECT_EQ(rectOf(*stored), rectOf(c.expected));
        EXPECT_EQ(stored->showCommand, c.expected.showCommand);
        EXPECT_EQ(Mx610->GetWinHandle(3), 0u) << "the data window left the process registry";
    }
}

TEST_F(AppStartupTest, TheViewMenuShowsAndHidesTheBars)
{
    ostrelApp &app = startViewer();
    SDIDecFrame &frame = *app.Frame();
    const struct
    {
        int id;
        QWidget *bar;
    } bars[] = {{cmd::CM_VIEWSTATUSBAR, app.StatusBar()}, {cmd::CM_VIEWTOOLBAR, app.ToolBar()}};
    for (const auto &b : bars) {
        // Hides the bar through the action, as a menu click does, and shows it again through the
        // command id. Both ways must change the bar and its check mark together.
        frame.CommandAction(b.id)->trigger();
        EXPECT_FALSE(b.bar->isVisible()) << b.id;
        EXPECT_FALSE(frame.CommandAction(b.id)->isChecked()) << b.id;
        app.Command(b.id);
        EXPECT_TRUE(b.bar->isVisible()) << b.id;
        EXPECT_TRUE(frame.CommandAction(b.id)->isChecked()) << b.id;
    }
    // A refused command does nothing, whichever way it comes.
    app.Command(1267);
    // The refusal is silent too. 1267 is the Save item, which the first test finds disabled after
    // a plain start.
    EXPECT_TRUE(boxes.requests().empty());
}

} // namespace

namespace {

// The data window waits for the link while messages flow, so the viewer can be closed during
// that wait: the start then ends without a window, registered nowhere and with no timer.
TEST_F(AppStartupTest, AViewerClosedWhileItWaitsForTheLinkEndsItsStart)
{
    startComms({"--status", "1"});
    std::atomic<bool> posted {false};
    // Start() keeps this thread busy while it waits, so the close has to come from a second one.
    // That thread polls because the frame can be found only once Start() has created it.
    std::thread closer([&posted] {
        qktest::waitFor([&posted] {
            const platform::WindowHandle frame = platform::findWindow("OstrelWindow");
            // Becomes true only when the window was found and the message was accepted; otherwise
            // the poll tries again.
            posted = frame != 0 && platform::postMessage(frame, platform::WM_CLOSE, 0, 0);
            return posted.load();
        });
    });
    // Built directly here so that the result of Start() itself can be checked.
    ostrelApp app(*Mx610);
    const bool started = app.Start();
    // Joined before the first assertion: a failing ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the whole process.
    closer.join();
    // Without a posted close, a failed start would say nothing about closing during the wait.
    ASSERT_TRUE(posted);
    EXPECT_FALSE(started);
    EXPECT_EQ(Mx610->GetWinHandle(3), 0u) << "the data window left the process registry";
    EXPECT_FALSE(app.DataWindow()->IsTimerRunning());
    EXPECT_FALSE(app.DataWindow()->IsSetupDone());
    EXPECT_FALSE(app.Frame()->isVisible());
    EXPECT_TRUE(storedPlacement().has_value()) << "the close stored the placement";
}

} // namespace
