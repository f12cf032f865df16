// The main frame's messages and the application's smaller duties: remote view requests, the
// Tools menu's programs, dropped files, the scroll bars, tiling and the status texts.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/scroll_codes.h"
#include "viewer/core/viewer_messages.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/resources/main_menu.h"
#include "viewer/table/tab_win.h"

#include "platform/message_queue.h"
#include "platform/registry.h"
#include "tests/platform_qt/qt_test_support.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The tests drive one viewer inside the test process: they send platform messages to the frame's
// handle, Qt events or menu triggers, then read the document, the gadgets, dialogTitles and boxes.
// Order matters in them. Registry values and the comms come before startViewer(), and queued
// messages run only once the test pumps them, for example with platform::processPendingMessages().
class AppFrameTest : public viewertest::ViewerTest
{
protected:
    // Goes through the frame's handle instead of calling a method, so the dispatch is tested too.
    // The result tells whether there was an answer apart from its value, because a value of 0
    // alone would not show that the message was handled.
    static platform::SendResult send(SDIDecFrame &frame, std::uint32_t message,
                                     std::uint32_t wParam)
    {
        return platform::sendMessage(frame.Handle(), message, wParam, 0);
    }

    // A program that writes its argument count and first argument to a marker file.
    fs::path writeMarkerProgram(const std::string &name, const fs::path &marker)
    {
        const fs::path program = workDir() / name;
        // The temporary stream is destroyed at the end of this statement, so the script is
        // complete and closed before it can be run. It appends with >>, so a second run leaves a
        // second line that an exact comparison catches. Run with the arguments a and b it writes
        // "2:a".
        std::ofstream(program) << "#!/bin/sh\nprintf '%s:%s\\n' \"$#\" \"$1\" >> '"
                               << marker.string() << "'\n";
        // A file made by ofstream has no execute permission, and without it the program could not
        // be started directly.
        fs::permissions(program, fs::perms::owner_all);
        return program;
    }
    // The value's name becomes the menu text, and its data is the program, optionally followed by
    // a bar and the parameters. A failed ASSERT leaves only this helper: the test is marked as
    // failed, but its caller goes on.
    static void setTool(const std::string &name, const std::string &value)
    {
        platform::RegistryKey tools;
        ASSERT_EQ(platform::RegistryKey::classesRoot().createKey("Korvath32\\Applications\\Tools",
                                                                 platform::RegAccess::ReadWrite,
                                                                 &tools),
                  platform::RegStatus::Ok);
        std::string data = value;
        // A registry string is stored with its terminating null, which the size of a std::string
        // does not count, so it is added to the data by hand.
        data.push_back('\0');
        ASSERT_EQ(tools.setValue(name, platform::RegString, data), platform::RegStatus::Ok);
    }
    // A file that does not exist gives an empty string. The polling in the tool test relies on
    // this while the marker is not there yet.
    static std::string readFile(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Finds the menu by its place in the menu bar, so a menu inserted before it would make the
    // test look at the wrong one.
    static QMenu *toolsMenu(SDIDecFrame &frame) { return frame.menuBar()->actions()[2]->menu(); }
};

TEST_F(AppFrameTest, RemoteViewRequestsViewTheCurrentTestOrOpenTheDialog)
{
    const fs::path example = writeTest("Example", 18);
    // Request 1 below ends at this path. The 18 lines written above are the count that shows the
    // right file was loaded.
    ASSERT_TRUE(SetSuiteRegString("Systems\\Demo", "Example Memory Data", example.string()));
    // A system without a live controller: its current test is the example file.
    startComms({"--system-type", "99"});
    ASSERT_TRUE(qktest::waitFor([] { return Mx610->GetSystemType() == 99; }));
    ostrelApp &app = startViewer();
    SDIDecFrame &frame = *app.Frame();

    // Other values do nothing.
    const platform::SendResult other = send(frame, viewermsg::RemoteViewMessage, 3);
    ASSERT_TRUE(other.answered());
    EXPECT_EQ(other.value, 0);
    EXPECT_TRUE(dialogTitles.empty());
    EXPECT_FALSE(app.Document().IsDataLoaded());

    const platform::SendResult saved = send(frame, viewermsg::RemoteViewMessage, 2);
    ASSERT_TRUE(saved.answered());
    EXPECT_EQ(saved.value, 0);
    // The count runs through the whole test: 0 after request 3, 1 here, and still 1 at the end,
    // which shows that request 1 opens no dialog.
    EXPECT_EQ(dialogTitles.size(), 1u) << "View Saved Test's dialog";
    EXPECT_FALSE(app.Document().IsDataLoaded()) << "the dialog was cancelled";

    const platform::SendResult current = send(frame, viewermsg::RemoteViewMessage, 1);
    ASSERT_TRUE(current.answered());
    EXPECT_EQ(current.value, 0);
    // The current test is shown under this fixed label, not under its file name, and the caption
    // is built from the same label.
    EXPECT_EQ(app.ShownFileLabel(), "memory data");
    EXPECT_EQ(app.Caption(), "Halvex Data - memory data");
    EXPECT_EQ(app.Document().LineCount(), 18);
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(dialogTitles.size(), 1u);
}

TEST_F(AppFrameTest, ARequestDuringTheDataWindowsSetUpWaitsForItsEnd)
{
    ostrelApp &app = startViewer();
    // A frame of the viewer's commands whose data window is not set up yet.
    TestDocument document(*Mx610);
    // SetupWindow() has not run on this window when the frame gets it, which is the state in which
    // a request has to be kept instead of carried out.
    TAB_WIN *window = new TAB_WIN(document);
    SDIDecFrame frame(app.Commands(), window, "waiting");
    send(frame, viewermsg::RemoteViewMessage, 2);
    EXPECT_TRUE(dialogTitles.empty());

    // The set-up's end is a message of its own, after which the request runs.
    window->SetupWindow();
    // Still nothing: the request must not run from inside SetupWindow(), only from the queue.
    EXPECT_TRUE(dialogTitles.empty());
    platform::processPendingMessages();
    EXPECT_EQ(dialogTitles.size(), 1u);
    // The request is dropped when it is carried out, so a direct call finds nothing pending and
    // the count stays at 1.
    frame.RunPendingRemoteView();
    EXPECT_EQ(dialogTitles.size(), 1u) << "carried out once";
    // This frame is a local object, so its clean-up is called by hand. Locals are destroyed in
    // reverse order, so the frame goes before the document its window was built on.
    frame.CleanupWindow();
}

TEST_F(AppFrameTest, AToolRunsItsProgramWithItsParametersAsArguments)
{
    const fs::path marker = file("tool.marker");
    const fs::path program = writeMarkerProgram("prog", marker);
    // The three tools are written in the order Zed Tool, alpha, Beta, which differs from the
    // menu's order and also from a case-sensitive sort, where alpha would come last. The extra
    // blanks after the bar must not turn into empty arguments.
    setTool("Zed Tool", program.string() + "|  a b");
    setTool("alpha", file("missing-program").string());
    setTool("Beta", program.string());

    ostrelApp &app = startViewer();
    SDIDecFrame &frame = *app.Frame();
    // The data window asks for the Tools menu once it is set up.
    platform::processPendingMessages();
    QMenu *tools = toolsMenu(frame);
    QStringList texts;
    QList<int> ids;
    for (QAction *action : tools->actions()) {
        texts << action->text();
        ids << action->data().toInt();
    }
    // The tools start at index 2, after the configure entry and an entry without text, hence
    // mid(2) below and index 4 for Zed Tool. They are sorted without regard to case.
    ASSERT_EQ(texts, QStringList({"&Configure...", "", "&alpha", "&Beta", "&Zed Tool"}));
    // Zed Tool was written first and has 3900, alpha has 3901 and Beta 3902. Sorting moves the
    // entries, but each keeps its id.
    EXPECT_EQ(ids.mid(2), QList<int>({3901, 3902, 3900})) << "ids in the registry's order";

    // The tool is a process of its own, so its output is polled. Waiting for the final newline
    // avoids comparing a half-written line. This only shows that at least one line has arrived;
    // the exact comparison after it rules out a second.
    const auto ranOnce = [&] {
        return qktest::waitFor([&] {
            const std::string text = readFile(marker);
            return !text.empty() && text.back() == '\n';
        });
    };
    tools->actions()[4]->trigger();
    ASSERT_TRUE(ranOnce());
    EXPECT_EQ(readFile(marker), "2:a\n") << "blanks separate the arguments";

    // The old line would satisfy ranOnce() at once, so the marker has to go before the next run.
    fs::remove(marker);
    platform::sendMessage(frame.Handle(), platform::WM_COMMAND, 3902, 0);
    ASSERT_TRUE(ranOnce());
    EXPECT_EQ(readFile(marker), "0:\n") << "no bar: no parameters";

    // A missing program, an id beyond the menu's tools and a value gone since the menu was
    // built all do nothing: after them, one tool that does run leaves the only line.
    fs::remove(marker);
    // 3901 is alpha, whose file was never created, and 3903 is one past the highest id, 3902.
    app.Command(3901);
    app.Command(3903);
    platform::RegistryKey key;
    ASSERT_EQ(platform::RegistryKey::classesRoot().openKey("Korvath32\\Applications\\Tools",
                                                           platform::RegAccess::ReadWrite, &key),
              platform::RegStatus::Ok);
    // The menu still holds 3900 after this. That the command then does nothing shows that the
    // program is looked up when the command runs, not remembered from when the menu was built.
    key.deleteValue("Zed Tool");
    app.Command(3900);
    app.Command(3902);
    ASSERT_TRUE(ranOnce());
    EXPECT_EQ(readFile(marker), "0:\n");
    EXPECT_TRUE(boxes.requests().empty());

    // Commands beyond the tools' ids that reach the frame are the application's.
    ASSERT_TRUE(app.ToolBar()->isVisible());
    // The command toggles the bar, so the check above that it is visible decides which result is
    // right here.
    platform::sendMessage(frame.Handle(), platform::WM_COMMAND, cmd::CM_VIEWTOOLBAR, 0);
    EXPECT_FALSE(app.ToolBar()->isVisible());
    platform::sendMessage(frame.Handle(), platform::WM_COMMAND, cmd::CM_EXIT, 0);
    EXPECT_FALSE(frame.isVisible());
}

TEST_F(AppFrameTest, AMenuHintTakesTheWholeStatusBarWhileItShows)
{
    ostrelApp &app = startViewer();
    SDIDecFrame &frame = *app.Frame();
    // The fit of the hint is measured against the bar's width, so the frame gets a fixed width,
    // and the test waits until it has taken effect.
    frame.resize(960, 600);
    ASSERT_TRUE(qktest::runQtUntil([&] { return frame.width() == 960; }));
    const std::vector<const QLabel *> gadgets
            = {app.TestedOnGadget(), app.ConfigGadget(), app.PageGadget()};
    for (const QLabel *gadget : gadgets)
        ASSERT_TRUE(gadget->isVisible());

    // The longest hint of the menu, as the menu shows it while its item is selected.
    const QString hint = QString::fromStdString(mainmenu::CommandHint(cmd::CM_AUTOOVERLAY));
    // Guards the test itself: a short hint would fit beside the gadgets and prove nothing.
    ASSERT_GT(hint.size(), 90);
    // QStatusBar hides its normal widgets during a temporary message but keeps permanent ones, so
    // a gadget added as a permanent widget would fail the next check.
    app.StatusBar()->showMessage(hint);
    for (const QLabel *gadget : gadgets)
        EXPECT_FALSE(gadget->isVisible());
    // The whole hint fits in the bar's width.
    EXPECT_LT(app.StatusBar()->fontMetrics().horizontalAdvance(hint), app.StatusBar()->width());

    app.StatusBar()->clearMessage();
    for (const QLabel *gadget : gadgets)
        EXPECT_TRUE(gadget->isVisible());
}

TEST_F(AppFrameTest, DroppedFilesProposeTheLastOneAndOpenNothing)
{
    ostrelApp &app = startViewer();
    SDIDecFrame &frame = *app.Frame();
    const fs::path first = writeTest("First", 5);
    const fs::path second = writeTest("Second", 5);
    const fs::path third = writeTest("Third", 5);

    // The events below keep only a pointer to this object, so it has to outlive them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(first.string())),
                  QUrl::fromLocalFile(QString::fromStdString(second.string())),
                  QUrl::fromLocalFile(QString::fromStdString(third.string()))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &drop);
    EXPECT_TRUE(drop.isAccepted());

    EXPECT_EQ(app.OpenData().fileName, third.string());
    EXPECT_FALSE(app.Document().IsDataLoaded());
    EXPECT_TRUE(app.ShownFileLabel().empty());
    EXPECT_EQ(frame.windowTitle().toStdString(), "Halvex Data");
    EXPECT_TRUE(dialogTitles.empty());
    EXPECT_TRUE(boxes.requests().empty());

    // The next View Saved Test proposes it, once.
    app.CmViewSavedTest();
    app.CmViewSavedTest();
    ASSERT_EQ(proposedNames.size(), 2u);
    EXPECT_EQ(proposedNames[0], third.string());
    EXPECT_EQ(proposedNames[1], "");

    // Something that is no file is not taken.
    QMimeData web;
    web.setUrls({QUrl("https://example.org/a.QKD")});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    // Clears the flag first, so that the check below sees the frame's decision and not the state
    // the event was created with.
    refused.setAccepted(false);
    QApplication::sendEvent(&frame, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(AppFrameTest, TheScrollBarsFollowTheDesktopRulesAndReportToTheDataWindow)
{
    const fs::path path = writeTest("Long", 200);
    ostrelApp &app = startViewer();
    SDIDecFrame &frame = *app.Frame();

    {
        // The rules themselves, on a frame without a client (the data window sets its bars
        // again whenever it is resized).
        SDIDecFrame bare(app.Commands(), nullptr, "bare");
        QScrollBar *bar = bare.ScrollBar(scroll::SB_VERT);
        ASSERT_NE(bar, nullptr);
        EXPECT_NE(bare.ScrollBar(scroll::SB_HORZ), bar);
        // 7 is neither of the two bar codes, and the answer is null instead of one of the bars.
        EXPECT_EQ(bare.ScrollBar(7), nullptr);
        // isVisibleTo() asks whether the bar would show if the frame did. The bare frame is never
        // shown here, so isVisible() would be false throughout.
        EXPECT_FALSE(bar->isVisibleTo(&bare)) << "no range at first";
        bare.SetScrollRange(scroll::SB_VERT, 1, 50);
        EXPECT_TRUE(bar->isVisibleTo(&bare));
        int minimum = 0;
        int maximum = 0;
        bare.GetScrollRange(scroll::SB_VERT, minimum, maximum);
        EXPECT_EQ(minimum, 1);
        EXPECT_EQ(maximum, 50);
        bare.SetScrollPos(scroll::SB_VERT, 80);
        EXPECT_EQ(bare.GetScrollPos(scroll::SB_VERT), 50) << "kept in the range";
        bare.EnableScrollBar(scroll::SB_VERT, false);
        EXPECT_FALSE(bar->isEnabled());
        EXPECT_TRUE(bar->isVisibleTo(&bare)) << "disabled, not hidden";
        // The position is pulled along with the range, from 50 to 5. It stays at 5 when the range
        // becomes 1 to 50 again, which is the value checked after the step below.
        bare.SetScrollRange(scroll::SB_VERT, 5, 5);
        EXPECT_FALSE(bar->isVisibleTo(&bare)) << "an empty range hides the bar";
        // An explicit call wins over the rule for empty ranges, in both directions.
        bare.ShowScrollBar(scroll::SB_VERT, true);
        EXPECT_TRUE(bar->isVisibleTo(&bare));
        bare.ShowScrollBar(scroll::SB_VERT, false);
        EXPECT_FALSE(bar->isVisibleTo(&bare));
        // Without a client an action goes nowhere.
        bare.SetScrollRange(scroll::SB_VERT, 1, 50);
        // Qt moves the slider position before it announces the action and takes the value from
        // that position afterwards. The bar therefore stays at 5 only if the position is put back
        // in between.
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(bar->value(), 5) << "the bar does not move by itself";
        bare.close();
    }

    QScrollBar *vertical = frame.ScrollBar(scroll::SB_VERT);
    // The user's actions reach the data window as scroll codes; the bar goes where the window
    // puts it.
    ASSERT_EQ(app.ViewTestData(path.string().c_str()), 0);
    ASSERT_TRUE(vertical->isVisibleTo(&frame));
    ASSERT_TRUE(vertical->isEnabled());
    EXPECT_EQ(app.DataWindow()->TopLine(), 1);
    vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(app.DataWindow()->TopLine(), 2);
    EXPECT_EQ(vertical->value(), 2);
    vertical->triggerAction(QAbstractSlider::SliderToMaximum);
    // The last top line depends on how many lines fit in the window, so it is read back, not
    // written as a number.
    const int bottom = app.DataWindow()->TopLine();
    EXPECT_GT(bottom, 2);
    EXPECT_EQ(vertical->value(), bottom);
    vertical->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(app.DataWindow()->TopLine(), 1);

    // Dragging: the thumb follows, the table moves on release.
    vertical->setSliderDown(true);
    vertical->setSliderPosition(60);
    EXPECT_EQ(app.DataWindow()->TopLine(), 1) << "the table keeps its place while the thumb moves";
    vertical->setSliderDown(false);
    EXPECT_EQ(app.DataWindow()->TopLine(), 60);
    EXPECT_EQ(vertical->value(), 60);
    EXPECT_EQ(app.PageGadget()->text(), QString("Page 2"));
}

TEST_F(AppFrameTest, TilingPutsTheFrameOnTheRightHalfOfTheWorkArea)
{
    ostrelApp &app = startViewer();
    SDIDecFrame &frame = *app.Frame();
    // Starts from a maximised frame, so that tiling has to end that state as well as move the
    // frame.
    frame.showMaximized();
    ASSERT_TRUE(qktest::runQtUntil([&] { return frame.isMaximized(); }));
    const QRect area = frame.screen()->availableGeometry();
    ASSERT_TRUE(send(frame, viewermsg::TileMessage, 0).answered());
    // Integer division drops an odd pixel: a work area 1367 wide at x 0 gives a frame at x 683
    // that is 683 wide. The area's own x and y are added because panels can shift its origin.
    const QRect expected(area.x() + area.width() / 2, area.y(), area.width() / 2, area.height());
    // frameGeometry() includes the title bar and borders, which have to fit in the half as well.
    // It is polled because a window system may apply the change later.
    EXPECT_TRUE(qktest::runQtUntil([&] { return frame.frameGeometry() == expected; }))
            << frame.frameGeometry().x() << "," << frame.frameGeometry().y() << " "
            << frame.frameGeometry().width() << "x" << frame.frameGeometry().height();
    EXPECT_FALSE(frame.isMaximized());
}

TEST_F(AppFrameTest, TheStatusBarShowsTheShownTest)
{
    hosttest::TestFile test;
    const fs::path path = writeTest("Dated", 45, &test);
    ostrelApp &app = startViewer();
    ASSERT_EQ(app.ViewTestData(path.string().c_str()), 0);

    EXPECT_EQ(app.StatusMessage()->text(), QString("45 lines total"));
    EXPECT_EQ(app.ConfigGadget()->text(), QString("Config: ENGINE1"));
    EXPECT_EQ(app.PageGadget()->text(), QString("Page 1"));
    const auto value = [&](std::uint16_t channel) {
        // If the file has no value for the channel, -1 goes into the expected text instead of an
        // empty optional being read.
        return static_cast<float>(test.data.expectedValue(1, channel).value_or(-1.0));
    };
    char expected[128];
    // %2.0f rounds to a whole number and pads with a blank, not a zero: 7 becomes " 7".
    std::snprintf(expected, sizeof expected, "Tested on: %2.0f/%2.0f/%4.0f at %2.0f:%2.0f",
                  value(233), value(234), value(232), value(200), value(201));
    EXPECT_EQ(app.TestedOnGadget()->text().toStdString(), expected);

    const struct
    {
        int lines;
        const char *text;
    } counts[] = {{0, "No data"}, {1, "1 line total"}, {300, "300 lines total"}};
    for (const auto &c : counts) {
        // Only the text is tested, so no file with that many lines is needed. Zero and one have
        // wordings of their own.
        app.ShowLineCount(c.lines);
        EXPECT_EQ(app.StatusMessage()->text(), QString(c.text));
    }
    app.ClearTestedOn();
    app.ClearConfigName();
    app.ClearPageNumber();
    EXPECT_TRUE(app.TestedOnGadget()->text().isEmpty());
    EXPECT_TRUE(app.ConfigGadget()->text().isEmpty());
    EXPECT_TRUE(app.PageGadget()->text().isEmpty());
}

TEST_F(AppFrameTest, ActivationHandsAPendingActivationToTheDataWindow)
{
    ostrelApp &app = startViewer();
    SDIDecFrame &frame = *app.Frame();
    // Empties the queue, so that messages left over from the start are not counted below.
    platform::processPendingMessages();
    // What reaches the data window's platform window, watched beside its own procedure.
    static std::vector<platform::Message> seen;
    // A static vector keeps its contents if the test runs again in the same process.
    seen.clear();
    const platform::WindowHandle watched = app.DataWindow()->Handle();
    app.DataWindow()->SetActivationPending(true);
    frame.activateWindow();
    // The flag is cleared when the activation is passed on; the message itself is still in the
    // queue at this point.
    EXPECT_TRUE(qktest::runQtUntil([&] { return !app.DataWindow()->IsActivationPending(); }));
    platform::Message message;
    // Takes the messages out one by one, so that those for the data window can be recorded. Each
    // one is still dispatched afterwards.
    while (platform::peekMessage(message)) {
        if (message.window == watched)
            seen.push_back(message);
        platform::dispatchMessage(message);
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, platform::WM_ACTIVATE);
    EXPECT_EQ(seen[0].wParam, 0u) << "not minimised";
}

} // namespace
