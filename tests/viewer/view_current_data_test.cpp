// Viewing the data recorded in the controller: the current test loaded from the stand-in
// communications program, its QKD file in the Temp folder, and the refresh step that appends
// the lines recorded since.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/table_scroll.h"
#include "viewer/core/view_rules.h"
#include "viewer/table/tab_win.h"

#include "platform/qt/message_bridge.h"
#include "support/byte_order.h"
#include "tests/platform_qt/qt_test_support.h"
#include "tools/testdata/test_data.h"

#include <QLabel>

#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t FrameSize = 678;
// Formats before 53 send the I/O area right behind the memories; the frame's conversion moves
// it (and the recorded-line count 2 bytes into it) to 394.
constexpr std::size_t OldIoAreaOffset = 262;
// The count lands at byte 262 + 2 = 264 of the frame as a 16-bit little-endian number, so 45 is
// written as the bytes 2D 00.
constexpr std::size_t IoAreaCountOffset = 2;

class ViewCurrentDataTest : public viewertest::ViewerTest
{
protected:
    // The stand-in as a controller whose memory holds a generated run of `lines` lines.
    void startController(std::uint32_t lines, const std::vector<std::string> &extra = {})
    {
        test_ = hosttest::engineTest(lines);
        const fs::path raw = file("run.raw");
        ASSERT_TRUE(qktestdata::writeFiles(test_.data, suite() / "Config", raw));
        // The status 101 given here is the one the refresh test expects back from LinkStatus().
        std::vector<std::string> args
                = {"--status",   "101",
                   "--recorded", raw.string(),
                   "--config",   writeFile("ENGINE1.cfa", test_.data.config).string(),
                   "--header",   writeFile("header.bin", test_.data.header).string()};
        args.insert(args.end(), extra.begin(), extra.end());
        startComms(args);
    }

    // The controller now reports this many recorded lines in its live frames.
    void setControllerLines(std::uint16_t count)
    {
        // The whole frame is rewritten on each call, so every field apart from the count goes out
        // as zero.
        std::string frame(FrameSize, '\0');
        qkbytes::writeLE16(frame.data(), OldIoAreaOffset + IoAreaCountOffset, count);
        Mx610->WriteSharedData(2, frame.data(), std::int32_t(frame.size()));
    }

    // The path in the file system's form, used for checks on disk; the document spells the same
    // file with a backslash.
    fs::path recordedQkd() const { return suite() / "Temp" / "Recorded.QKD"; }

    hosttest::TestFile test_;
};

TEST_F(ViewCurrentDataTest, TheCurrentTestIsShownAndKeptAsRecordedQkd)
{
    // The run holds 60 lines but the frame announces 45. The view must stop at 45, which shows
    // that the announced count decides and not the size of the raw data.
    startController(60);
    setControllerLines(45);
    ostrelApp &app = startViewer();
    EXPECT_EQ(app.ViewTestData(nullptr), 0);

    TAB_WIN &window = *app.DataWindow();
    EXPECT_TRUE(window.Document().IsCurrentTestShown());
    EXPECT_TRUE(window.Document().IsLiveMemory());
    EXPECT_TRUE(window.Document().IsRecordedFile());
    EXPECT_EQ(window.Document().TestName(), "Recorded");
    EXPECT_EQ(window.Document().LineCount(), 45);
    EXPECT_EQ(app.Caption(), "Halvex Data - memory data");
    EXPECT_EQ(app.ShownFileLabel(), "memory data");
    // The document reports its path with a backslash before the name, so this text is built by
    // hand and not taken from recordedQkd().
    EXPECT_EQ(window.Document().FilePath(), (suite() / "Temp").string() + "\\Recorded.QKD");
    ASSERT_TRUE(fs::exists(recordedQkd()));
    EXPECT_TRUE(fs::exists(suite() / "Temp" / "Recorded")) << "the raw data beside it";
    EXPECT_TRUE(boxes.requests().empty());

    // The file built is a test of its own with the same lines.
    ASSERT_EQ(Mx610->LoadStoredData(recordedQkd().string().c_str(), 0), 0);
    // This count comes from the library after it has read the file, not from the document, so it
    // proves that the 45 lines really reached the disk.
    EXPECT_EQ(Mx610->GetNumQKLIBLoadedDataLines(), 45);
}

TEST_F(ViewCurrentDataTest, TheRefreshAppendsNewLinesAndKeepsTheLastInView)
{
    startController(150);
    setControllerLines(30);
    ostrelApp &app = startViewer();
    TAB_WIN &window = *app.DataWindow();
    // Switched on before the view: viewing the controller's memory keeps the update running,
    // whereas viewing a saved file switches it off.
    window.Document().SetAutoRefresh(true);
    ASSERT_EQ(app.ViewTestData(nullptr), 0);
    ASSERT_TRUE(window.Document().IsRefreshActive());
    ASSERT_EQ(window.Document().LineCount(), 30);
    // The expected top line below is worked out from the number of visible rows, so a window too
    // small to scroll sensibly stops the test here.
    ASSERT_GT(window.VisibleRows(), 6) << "the window shows some rows";

    for (const std::uint16_t raised : {90, 150}) {
        SCOPED_TRACE("raised to " + std::to_string(raised));
        setControllerLines(raised);
        // The step is called directly, which keeps the result independent of timer delays.
        window.Document().RefreshStep();
        EXPECT_EQ(window.Document().LinkStatus(), 101);
        EXPECT_EQ(window.Document().RemoteLineCount(), raised);
        EXPECT_EQ(window.Document().LineCount(), raised);
        // The top line has to sit at the scroll maximum for the new count, the position that
        // brings the last line into view.
        EXPECT_EQ(window.TopLine(), tablescroll::VerticalMaximum(raised, window.VisibleRows()));
        EXPECT_EQ(app.StatusMessage()->text().toStdString(),
                  std::to_string(raised) + " lines total");
    }
    EXPECT_GT(window.TopLine(), 1);
    // Nothing new: nothing moves.
    const std::int32_t top = window.TopLine();
    window.Document().RefreshStep();
    EXPECT_EQ(window.TopLine(), top);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ViewCurrentDataTest, TheRefreshTimerRunsTheStep)
{
    startController(80);
    setControllerLines(20);
    ostrelApp &app = startViewer();
    app.Document().SetAutoRefresh(true);
    // The view must be made first, since it gives the 20 lines and the active refresh that the
    // timer then builds on.
    ASSERT_EQ(app.ViewTestData(nullptr), 0);
    // The platform's messages and timers run inside Qt's loop, as in the program.
    platform::qt::MessageBridge bridge;
    ASSERT_TRUE(bridge.isActive());
    setControllerLines(70);
    // Nothing in this test calls RefreshStep, so the count can reach 70 only if the timer does it
    // from within the loop.
    EXPECT_TRUE(qktest::runQtUntil([&] { return app.Document().LineCount() == 70; }));
}

TEST_F(ViewCurrentDataTest, WithoutRefreshTheControllersCountShowsInTheStatusOnly)
{
    startController(80);
    setControllerLines(20);
    ostrelApp &app = startViewer();
    ASSERT_EQ(app.ViewTestData(nullptr), 0);
    ASSERT_FALSE(app.Document().IsRefreshActive());

    setControllerLines(64);
    app.Document().RefreshStep();
    EXPECT_EQ(app.Document().LineCount(), 20);
    EXPECT_EQ(app.DataWindow()->TopLine(), 1);
    EXPECT_EQ(app.StatusMessage()->text().toStdString(), "20 lines total (64 recorded)");
}

TEST_F(ViewCurrentDataTest, WhenRecordedDataGoesTheCurrentTestEmptiesButASavedFileStays)
{
    startController(40);
    setControllerLines(40);
    const fs::path saved = writeTest("Saved", 33);
    ostrelApp &app = startViewer();
    ASSERT_EQ(app.ViewTestData(nullptr), 0);
    ASSERT_EQ(app.Document().LineCount(), 40);

    // The frame still announces 40 lines at this point. The status change from 101 to 100 alone is
    // enough to bring the remote count to 0 and empty the table.
    Mx610->SetCommStatus(100);
    app.Document().RefreshStep();
    EXPECT_EQ(app.Document().LinkStatus(), 100);
    EXPECT_EQ(app.Document().RemoteLineCount(), 0);
    EXPECT_EQ(app.Document().LineCount(), 0);

    ASSERT_EQ(app.ViewTestData(saved.string().c_str()), 0);
    // The link status is still 100 here, the same condition that emptied the current test, yet the
    // 33 lines of the saved file must survive the step.
    app.Document().RefreshStep();
    EXPECT_EQ(app.Document().LineCount(), 33);
}

TEST_F(ViewCurrentDataTest, AReloadFetchesTheCurrentTestAgainOnlyWhileItIsShownAndLive)
{
    startController(90);
    setControllerLines(20);
    const fs::path saved = writeTest("Saved", 33);
    ostrelApp &app = startViewer();
    TAB_WIN &window = *app.DataWindow();
    ASSERT_EQ(app.ViewTestData(nullptr), 0);

    // The live update is off: the shown test stays as loaded.
    setControllerLines(50);
    // The controller has 50 lines by now, so a count that stays at 20 shows that the reload did
    // nothing.
    window.Document().ReloadCurrentTest();
    EXPECT_EQ(window.Document().LineCount(), 20);

    window.Document().SetAutoRefresh(true);
    window.Document().ReloadCurrentTest();
    EXPECT_EQ(window.Document().LineCount(), 50);
    EXPECT_TRUE(window.Document().IsRefreshActive());

    // A saved file is never replaced by the controller's data.
    ASSERT_EQ(app.ViewTestData(saved.string().c_str()), 0);
    // Viewing a file switches the update off, so it is switched on again. That leaves the kind of
    // test shown as the only reason for the reload to hold back.
    window.Document().SetAutoRefresh(true);
    window.Document().ReloadCurrentTest();
    EXPECT_EQ(window.Document().FilePath(), saved.string());
    EXPECT_EQ(window.Document().LineCount(), 33);
}

TEST_F(ViewCurrentDataTest, AFailedBuildLeavesNoRecordedQkdAndSaysSo)
{
    startController(30);
    setControllerLines(30);
    // Without comments.txt the QKD file cannot be built; an earlier one must not stand for it.
    fs::remove(suite() / "System" / "comments.txt");
    // The temporary stream closes at the end of the statement, so the old file is complete on disk
    // before the viewer starts.
    std::ofstream(recordedQkd()) << "an earlier run";
    ostrelApp &app = startViewer();
    // A failed build does not fail the view: the result is still 0, and the trouble shows only in
    // the box, the empty path and the missing file.
    EXPECT_EQ(app.ViewTestData(nullptr), 0);

    TAB_WIN &window = *app.DataWindow();
    EXPECT_TRUE(window.Document().IsDataLoaded()) << "the loaded data is still shown";
    EXPECT_TRUE(window.Document().IsLiveMemory());
    EXPECT_FALSE(window.Document().IsRecordedFile());
    EXPECT_EQ(window.Document().FilePath(), "");
    EXPECT_FALSE(fs::exists(recordedQkd()));
    const auto requests = boxes.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the file name is looked for separately.
    EXPECT_EQ(requests[0].text.rfind("Unable to build the test data file", 0), 0u)
            << requests[0].text;
    EXPECT_NE(requests[0].text.find("Recorded.QKD"), std::string::npos);
    EXPECT_EQ(requests[0].caption, "Stored data error");
}

TEST_F(ViewCurrentDataTest, WithoutALiveControllerTheExampleFileIsTheCurrentTest)
{
    const fs::path example = writeTest("Example", 18);
    ASSERT_TRUE(SetSuiteRegString("Systems\\Demo", "Example Memory Data", example.string()));
    startComms({"--system-type", "99"});
    // The system type is polled until the library reports it, because the viewer has to find it in
    // place when it picks the current test.
    ASSERT_TRUE(qktest::waitFor([] { return Mx610->GetSystemType() == 99; }));
    ostrelApp &app = startViewer();
    EXPECT_EQ(app.ViewTestData(nullptr), 0);
    // The caption speaks of memory data although the path is that of the example file: it stands
    // in fully for the current test.
    EXPECT_EQ(app.Caption(), "Halvex Data - memory data");
    EXPECT_EQ(app.Document().FilePath(), example.string());
    EXPECT_EQ(app.Document().LineCount(), 18);
}

} // namespace
