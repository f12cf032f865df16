// The viewer's DDE service: execute texts from a client in another process (paths with
// blanks, brackets and parentheses), topics refused, texts that do nothing, and the shell's
// verbs on a test file, which start the viewer or reach the one that runs.

#include "tests/viewer/remote_sender.h"
#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/file_type_registration.h"
#include "viewer/core/viewer_messages.h"
#include "viewer/plot/chart/recording_chart.h"
#include "viewer/remote/qk_dde_server.h"
#include "viewer/table/tab_win.h"

#include "datamodel/mx610.h"
#include "platform/dde.h"
#include "platform/debug_output.h"
#include "platform/message_queue.h"
#include "platform/process.h"
#include "platform/shell_execute.h"
#include "platform/window.h"

#include <fstream>
#include <string>
#include <vector>

QK_TEST_CHILD(ddeClient)
{
    if (args.size() < 3)
        return 2;
    platform::DdeResult result = platform::DdeResult::Failed;
    std::optional<platform::DdeClient> client
            = platform::DdeClient::connect("OstrelDDEServer", args[1], 10000, &result);
    if (client)
        result = client->execute(args[2], 10000);
    std::ofstream(args[0]) << static_cast<int>(result) << " 0 -1\n";
    return 0;
}

namespace {

namespace fs = std::filesystem;

constexpr int ProgramTimeoutMs = 30000;

class DdeServerTest : public viewertest::ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "Plot when viewing", "false"));
    }

    // The execute text sent by a client process, and how the service answered it.
    platform::DdeResult execute(const std::string &text, const std::string &topic = "System")
    {
        const fs::path answer = file("dde.answer");
        fs::remove(answer);
        std::optional<platform::Process> child
                = qktest::startChild("ddeClient", {answer.string(), topic, text});
        EXPECT_TRUE(child);
        if (!child)
            return platform::DdeResult::Failed;
        remotetest::pumpUntilEnded(*child);
        // The command reaches the window after the answer.
        for (int i = 0; i < 5; ++i) {
            platform::processPendingMessages();
            QCoreApplication::processEvents();
        }
        std::ifstream in(answer);
        int status = -1;
        in >> status;
        return static_cast<platform::DdeResult>(status);
    }

    ostrelApp &start()
    {
        ostrelApp &app = startViewer();
        app.DataWindow()->SetPlotChartFactory(
                [](QWidget *) { return std::make_unique<RecordingChart>(); });
        platform::processPendingMessages();
        return app;
    }
};

TEST_F(DdeServerTest, OpenAndOverlayFromAClientTakeWholePathsWithBlanksAndBrackets)
{
    const fs::path opened = writeTest("Run 1 [engine] (hot)", 33);
    const fs::path overlaid = writeTest("Run (2) [cold", 14);
    ostrelApp &app = start();
    ASSERT_NE(app.DataWindow()->DdeServer(), nullptr);
    EXPECT_TRUE(app.DataWindow()->DdeServer()->IsRegistered());

    EXPECT_EQ(execute("[open(" + opened.string() + ")]"), platform::DdeResult::Processed);
    EXPECT_EQ(app.Document().FilePath(), opened.string());
    EXPECT_EQ(app.Document().LineCount(), 33);

    // With a test shown and no plot window, the overlay views the file and opens the plot.
    EXPECT_EQ(execute("[Overlay(" + overlaid.string() + ")]"), platform::DdeResult::Processed);
    EXPECT_EQ(app.Document().FilePath(), overlaid.string());
    EXPECT_TRUE(app.DataWindow()->IsPlotWindowOpen());
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(DdeServerTest, TextsThatDoNotParseOrAreNotServedChangeNothing)
{
    const fs::path shown = writeTest("Shown", 12);
    const fs::path other = writeTest("Other", 5);
    ostrelApp &app = start();
    ASSERT_EQ(app.ViewTestData(shown.string().c_str()), 0);
    const std::string path = other.string();

    EXPECT_EQ(execute("[Open(" + path + ")"), platform::DdeResult::NotProcessed);
    EXPECT_EQ(execute("Open(" + path + ")]"), platform::DdeResult::NotProcessed);
    EXPECT_EQ(execute("[Close(" + path + ")]"), platform::DdeResult::NotProcessed);
    // Print and install are acknowledged, and do nothing.
    EXPECT_EQ(execute("[Print(" + path + ")]"), platform::DdeResult::Processed);
    EXPECT_EQ(execute("[InstallExec(" + path + ")]"), platform::DdeResult::Processed);
    // An empty overlay is no request.
    EXPECT_EQ(execute("[Overlay()]"), platform::DdeResult::Processed);
    // Another topic is refused at the connect.
    EXPECT_EQ(execute("[Open(" + path + ")]", "Other"), platform::DdeResult::TopicRefused);

    EXPECT_EQ(app.Document().FilePath(), shown.string());
    EXPECT_FALSE(app.DataWindow()->IsPlotWindowOpen());
    EXPECT_TRUE(dialogTitles.empty());
    EXPECT_TRUE(boxes.requests().empty());

    // An empty open views the current test; without a link that is the library's refusal.
    EXPECT_EQ(execute("[OPEN()]"), platform::DdeResult::Processed);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "Communications with linvar not established");
}

TEST_F(DdeServerTest, TheCallbackAnswersConnectsAndErrorsAndLogsWhatItIsGiven)
{
    start();
    std::vector<std::string> output;
    platform::DebugOutputSink previous = platform::setDebugOutputSink(
            [&](std::string_view text) { output.emplace_back(text); });
    EXPECT_EQ(DDEML_ServerCallback(DdeTransaction::Connect, "system", "OstrelDDEServer", {}), 1);
    EXPECT_EQ(DDEML_ServerCallback(DdeTransaction::Connect, "Other", "OstrelDDEServer", {}), 0);
    EXPECT_EQ(DDEML_ServerCallback(DdeTransaction::Connect, "System", "Another", {}), 0);
    EXPECT_EQ(DDEML_ServerCallback(DdeTransaction::Error, "System", "OstrelDDEServer", {}), 0);
    EXPECT_EQ(DDEML_ServerCallback(DdeTransaction::Other, "System", "OstrelDDEServer", {}), 0);
    // Data without an end: only the 275 bytes the service reads are written out.
    const std::string unterminated(400, 'x');
    EXPECT_EQ(DDEML_ServerCallback(DdeTransaction::Execute, "System", "OstrelDDEServer",
                                   unterminated),
              0);
    platform::setDebugOutputSink(std::move(previous));
    EXPECT_EQ(output,
              (std::vector<std::string> {"DDEML Error Encountered in CallBack\n",
                                         std::string(275, 'x')}));
}

// The program itself, started by the shell's verbs on a test file.
class ShellVerbTest : public DdeServerTest
{
protected:
    void TearDown() override
    {
        const platform::WindowHandle frame = platform::findWindow("OstrelWindow");
        if (frame != 0) {
            const std::optional<platform::ProcessId> id = platform::windowProcess(frame);
            platform::postMessage(frame, platform::WM_CLOSE, 0, 0);
            if (!qktest::waitFor([&] { return !platform::isWindow(frame); }, ProgramTimeoutMs)
                && id) {
                platform::Process viewer(*id);
                viewer.kill();
                viewer.wait(5000);
            }
            qktest::waitFor([&] { return Mx610->GetWinHandle(3) == 0; }, ProgramTimeoutMs);
        }
        DdeServerTest::TearDown();
    }

    // The line count the running viewer shows, asked as another program would.
    std::int32_t shownLines() const
    {
        const platform::WindowHandle window = Mx610->GetWinHandle(3);
        if (window == 0)
            return -1;
        const platform::SendResult result
                = platform::sendMessage(window, viewermsg::GetLineCountMessage, 0, 0, 5000);
        return result.answered() ? result.value : -1;
    }
};

TEST_F(ShellVerbTest, OpenStartsTheViewerAndOverlayReachesTheRunningOne)
{
    RegisterDataFileTypes(QK_OSTREL);
    const fs::path first = writeTest("Shell [1] (a b)", 27);
    const fs::path second = writeTest("Shell 2", 11);
    ASSERT_EQ(platform::findWindow("OstrelWindow"), 0u);

    EXPECT_GT(platform::shellExecute("Open", first.string(), {}, {}, platform::SW_SHOWNORMAL), 32);
    ASSERT_TRUE(qktest::waitFor([&] { return shownLines() == 27; }, ProgramTimeoutMs))
            << "the started viewer does not show the file";
    const platform::WindowHandle frame = platform::findWindow("OstrelWindow");
    ASSERT_NE(frame, 0u);
    const std::optional<platform::ProcessId> viewer = platform::windowProcess(frame);
    ASSERT_TRUE(viewer);

    EXPECT_GT(platform::shellExecute("Overlay", second.string(), {}, {}, platform::SW_SHOWNORMAL),
              32);
    EXPECT_TRUE(qktest::waitFor([&] { return shownLines() == 11; }, ProgramTimeoutMs))
            << "the running viewer did not take the overlay";
    // The same viewer took it: no second one was started.
    EXPECT_EQ(platform::findWindow("OstrelWindow"), frame);
    EXPECT_EQ(platform::windowProcess(Mx610->GetWinHandle(3)), viewer);
}

} // namespace
