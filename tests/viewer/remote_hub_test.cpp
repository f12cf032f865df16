// The data window's message hub: requests of the suite's other programs (views, prints,
// overlays and pages through transmit slots; pointer-carrying messages refused), the private
// messages of the viewer's own windows, the context menu and the command enabler.

#include "tests/viewer/remote_sender.h"
#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/viewer_globals.h"
#include "viewer/core/viewer_messages.h"
#include "viewer/dialogs/print_setup_dialog.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/plot/chart/recording_chart.h"
#include "viewer/plot/draw_window.h"
#include "viewer/table/tab_win.h"

#include "datamodel/mx610.h"
#include "platform/message.h"
#include "platform/message_queue.h"
#include "platform/process.h"
#include "platform/window.h"
#include "qklib/peer_messages.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// Runs as a separate process and sends the viewer one message, since the hub treats other programs
// differently from its own windows. The fixture's slot, plain and pointer start it with the answer
// file, the kind, the message number and the arguments of that kind; it finds the viewer through
// the library, sends, and writes status, value and slot to the file, from which answered judges
// the outcome. Work the viewer puts off until after its answer is run by pump. Printing and
// dialogs are replaced by recorders, so the tests see what would have been printed or asked.
QK_TEST_CHILD(remoteSender)
{
    if (args.size() < 3)
        return 2;
    const std::string &answerFile = args[0];
    const std::string &kind = args[1];
    const auto message = static_cast<std::uint32_t>(std::stoul(args[2], nullptr, 0));
    MX610 library;
    if (library.GetHandle() == 0)
        return 3;
    const platform::WindowHandle viewer = library.GetWinHandle(3);
    if (viewer == 0)
        return 4;
    std::int32_t slot = -1;
    platform::SendResult result;
    if (kind == "slot" && args.size() >= 4) {
        const std::string &text = args[3];
        const auto size = static_cast<std::int32_t>(text.size());
        slot = library.WriteInternalData(text.c_str(), size);
        if (slot < 0)
            return 5;
        // A length other than the text's may be asked for.
        const std::int32_t length = args.size() >= 5 ? std::stoi(args[4]) : size;
        // A sixth argument replaces the slot number in the message but not the slot the text was
        // written to. With {"5", "10"} the message asks for 5 bytes of slot 10, while the text
        // lies in a valid slot.
        const auto wParam = args.size() >= 6 ? static_cast<std::uint32_t>(std::stol(args[5]))
                                             : static_cast<std::uint32_t>(slot);
        result = platform::sendMessage(viewer, message, wParam, length, 10000);
    } else if (kind == "plain" && args.size() >= 5) {
        result = platform::sendMessage(viewer, message,
                                       static_cast<std::uint32_t>(std::stoul(args[3])),
                                       static_cast<std::int32_t>(std::stol(args[4])), 10000);
    } else if (kind == "pointer") {
        char buffer[260] = "/etc/passwd";
        result = platform::sendMessagePointer(viewer, message, 0, buffer, 10000);
    } else {
        return 6;
    }
    // The line is written only after a send; a run that ends early leaves its exit code, 2 to 6,
    // to tell which step failed. The slot is -1 for kinds that use none. The temporary stream
    // closes at the end of the statement, so the answer is complete before the process ends.
    std::ofstream(answerFile) << static_cast<int>(result.status) << ' ' << result.value << ' '
                              << slot << '\n';
    return 0;
}

namespace {

namespace fs = std::filesystem;
using remotetest::Answer;
using viewertest::ViewerTest;

// Each test runs a viewer whose outside effects are recorded: start replaces the chart and the
// print question, startMainProgram adds a peer for the notices, and the helpers send from another
// process. Sending and effect can be two steps, so a test checks what is put off until after the
// answer only when it has pumped.
class RemoteHubTest : public ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        if (HasFatalFailure())
            return;
        answer_ = file("answer.txt");
        // Views open no plot window of their own here.
        ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "Plot when viewing", "false"));
    }
    void TearDown() override
    {
        // The peer exists only where startMainProgram was called. Its handle is cleared in the
        // library before the process is killed, so that no window of a dead program stays
        // registered; wait then collects the ended process.
        if (mainProgram_) {
            Mx610->SetWinHandle(0, 2);
            mainProgram_->kill();
            mainProgram_->wait(5000);
        }
        ViewerTest::TearDown();
    }

    ostrelApp &start()
    {
        ostrelApp &app = startViewer();
        // The plot window draws on a recorder: nothing depends on the screen.
        app.DataWindow()->SetPlotChartFactory(
                [](QWidget *) { return std::make_unique<RecordingChart>(); });
        // Print asks through this runner while the prompt is on, so an entry in printedFiles means
        // that a print was requested, and Cancel keeps a printer from starting. The path is read
        // at that moment, which shows whether the right file was loaded before the print ran.
        app.SetPrintSetupRunner([this](PAGE_SEL_DIALOG &) {
            // The explicit this is needed because the local app hides the fixture's function of
            // that name.
            printedFiles.push_back(this->app()->Document().FilePath());
            return PAGE_SEL_DIALOG::CancelResult;
        });
        platform::processPendingMessages();
        return app;
    }

    // The extra arguments are the length and then the slot number to send instead of the true
    // ones. Without them the child uses the text's own size and the slot it was given.
    Answer slot(std::uint32_t message, const std::string &text,
                const std::vector<std::string> &more = {})
    {
        std::vector<std::string> args {"slot", std::to_string(message), text};
        args.insert(args.end(), more.begin(), more.end());
        return remotetest::sendFromAnotherProcess(answer_, args);
    }
    Answer plain(std::uint32_t message, std::uint32_t wParam, std::int32_t lParam)
    {
        return remotetest::sendFromAnotherProcess(answer_,
                                                  {"plain", std::to_string(message),
                                                   std::to_string(wParam),
                                                   std::to_string(lParam)});
    }
    Answer pointer(std::uint32_t message)
    {
        return remotetest::sendFromAnotherProcess(answer_, {"pointer", std::to_string(message)});
    }

    // The stand-in main test program registered as program 2; its record file.
    fs::path startMainProgram()
    {
        const fs::path record = file("main.record");
        auto process = platform::startProcess(
                QK_STAND_IN_PEER, {"--class", "MainTest", "--record", record.string()});
        // EXPECT instead of ASSERT, because ASSERT returns without a value and this function must
        // give one back; the early return takes its place.
        EXPECT_TRUE(process);
        if (!process)
            return record;
        mainProgram_ = std::move(*process);
        // startProcess can return before the peer has its window, and until then there is no
        // handle to register.
        EXPECT_TRUE(qktest::waitFor([] { return platform::findWindow("MainTest") != 0; }));
        Mx610->SetWinHandle(platform::findWindow("MainTest"), 2);
        return record;
    }

    // A handled message may post another or leave work in Qt's event queue, and that work may post
    // messages again. Both queues are therefore emptied in turn, several times over; work chained
    // deeper than five rounds may be left undone.
    static void pump()
    {
        for (int i = 0; i < 5; ++i) {
            platform::processPendingMessages();
            QCoreApplication::processEvents();
        }
    }

    std::vector<std::string> printedFiles;

private:
    fs::path answer_;
    std::optional<platform::Process> mainProgram_;
};

// All three parts matter: done alone would accept a refused send, and the value alone could be
// that of a send which never got an answer.
bool answered(const Answer &answer, std::int32_t value)
{
    return answer.done && answer.status == platform::SendStatus::Answered && answer.value == value;
}

TEST_F(RemoteHubTest, SlotRequestsFromAnotherProgramViewAndPrint)
{
    const fs::path first = writeTest("Remote One", 30);
    const fs::path second = writeTest("Remote Two", 17);
    const fs::path third = writeTest("Remote Three", 9);
    ostrelApp &app = start();

    // Zero is the answer for a file that loaded. The view is done within the send, so the document
    // can be checked before pump.
    EXPECT_TRUE(answered(slot(viewermsg::ViewInternalFileMessage, first.string()), 0));
    EXPECT_EQ(app.Document().FilePath(), first.string());
    EXPECT_EQ(app.Document().LineCount(), 30);
    pump();
    EXPECT_TRUE(printedFiles.empty()) << "a view alone prints nothing";

    // View and print: the print runs after the answer, on the file just viewed.
    EXPECT_TRUE(answered(slot(viewermsg::ViewPrintInternalFileMessage, second.string()), 0));
    pump();
    EXPECT_EQ(app.Document().FilePath(), second.string());
    EXPECT_EQ(printedFiles, std::vector<std::string> {second.string()});

    // The notifying variant also tells the main test program when it is registered.
    const fs::path record = startMainProgram();
    EXPECT_TRUE(answered(slot(viewermsg::ViewPrintNotifyMessage, third.string()), 0));
    pump();
    EXPECT_EQ(app.Document().FilePath(), third.string());
    EXPECT_EQ(printedFiles.size(), 2u);
    const std::string notice
            = "posted " + std::to_string(qklib::MainProgramNotifyMessage) + " 0 0";
    // Another process writes the record in its own time, so the file is opened afresh and read
    // from the start on each try until the line is there.
    EXPECT_TRUE(qktest::waitFor([&] {
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);)
            if (line == notice)
                return true;
        return false;
    })) << "the main test program was not told";

    // A file that fails to load is not printed.
    const std::size_t boxesBefore = boxes.requests().size();
    const Answer missing = slot(viewermsg::ViewPrintInternalFileMessage,
                                (suite() / "Data" / "No.QKD").string());
    pump();
    // Any non-zero answer counts as a failed load here. The user gets one box, and the prints stay
    // at 2, from the second and third files.
    EXPECT_TRUE(missing.done && missing.value != 0);
    EXPECT_EQ(boxes.requests().size(), boxesBefore + 1);
    EXPECT_EQ(printedFiles.size(), 2u);
}

// Each request carries the path of a test that exists, so a request that slipped past the checks
// would change the shown file, open the plot or print. All the refusals give the answer 1 and no
// box.
TEST_F(RemoteHubTest, SlotsAndLengthsOutOfBoundsAreRefusedBeforeAnythingIsRead)
{
    const fs::path shown = writeTest("Shown", 12);
    ostrelApp &app = start();
    ASSERT_EQ(app.ViewTestData(shown.string().c_str()), 0);
    const std::string other = writeTest("Other", 5).string();
    for (std::uint32_t message :
         {viewermsg::ViewInternalFileMessage, viewermsg::ViewPrintInternalFileMessage,
          viewermsg::OverlayInternalFileMessage}) {
        SCOPED_TRACE(message);
        // A length beyond the slot, and a slot index beyond the ten.
        EXPECT_TRUE(answered(slot(message, other, {"2561"}), 1));
        // The length 5 is valid here, so only slot 10, one past the last index 9, can cause the
        // refusal.
        EXPECT_TRUE(answered(slot(message, other, {"5", "10"}), 1));
        EXPECT_TRUE(answered(slot(message, other, {"-1"}), 1));
    }
    pump();
    EXPECT_EQ(app.Document().FilePath(), shown.string());
    EXPECT_FALSE(app.DataWindow()->IsPlotWindowOpen());
    EXPECT_TRUE(printedFiles.empty());
    EXPECT_TRUE(boxes.requests().empty());
}

// Spaces, parentheses and brackets in the name show that the path arrives unchanged. With nothing
// shown the plot opens within the request, so no pump comes before the checks.
TEST_F(RemoteHubTest, AnOverlayFromAnotherProgramViewsAndOpensThePlot)
{
    const fs::path overlay = writeTest("Overlay (a) [b]", 21);
    ostrelApp &app = start();
    // Nothing shown: the file is viewed and the plot window opens on it.
    EXPECT_TRUE(answered(slot(viewermsg::OverlayInternalFileMessage, overlay.string()), 0));
    EXPECT_EQ(app.Document().FilePath(), overlay.string());
    EXPECT_TRUE(app.DataWindow()->IsPlotWindowOpen());
}

TEST_F(RemoteHubTest, WithDataShownTheOverlayWaitsOnceForThePlotWindow)
{
    const fs::path shown = writeTest("Shown", 12);
    ostrelApp &app = start();
    ASSERT_EQ(app.ViewTestData(shown.string().c_str()), 0);
    TAB_WIN &window = *app.DataWindow();

    // The request is answered at once and the plot window asked for first.
    const std::string path = writeTest("Later", 8).string();
    const std::int32_t taken = Mx610->WriteInternalData(path.c_str(), std::int32_t(path.size()));
    ASSERT_GE(taken, 0);
    // false marks the first try: as the plot window is missing, the handler asks for it, answers 0
    // and tries again later, which happens in pump.
    EXPECT_EQ(window.OverlayInternalFile(taken, std::int32_t(path.size()), false), 0);
    EXPECT_FALSE(window.IsPlotWindowOpen());
    pump();
    EXPECT_TRUE(window.IsPlotWindowOpen());
    window.ShowPlotWindow(0);

    // When the plot window is still missing on the second try, the request ends with a box,
    // and the slot is read (which frees it) without anything being viewed.
    static std::vector<std::int32_t> reads;
    reads.clear();
    // The replacement notes the slot and hands out no text. It captures nothing, which a plain
    // function pointer requires, so reads is static and must be emptied in case the test runs
    // again in the same process.
    Mx610->QKReadInternalData = [](std::int32_t slot, char *, std::int32_t) {
        reads.push_back(slot);
        return 0;
    };
    // true marks the second try. This test never filled slot 6, which does not matter because the
    // read is replaced; what counts is that the slot is read once, as the last check shows.
    EXPECT_EQ(window.OverlayInternalFile(6, std::int32_t(path.size()), true), -1);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].caption, "Overlay");
    EXPECT_FALSE(window.IsPlotWindowOpen());
    EXPECT_EQ(app.Document().FilePath(), shown.string());
    EXPECT_EQ(reads, std::vector<std::int32_t> {6});
}

TEST_F(RemoteHubTest, PointerCarryingMessagesFromAnotherProgramAreRefused)
{
    const fs::path shown = writeTest("Shown", 12);
    ostrelApp &app = start();
    ASSERT_EQ(app.ViewTestData(shown.string().c_str()), 0);

    // A buffer pointer never crosses: the platform refuses the send.
    for (std::uint32_t message : {viewermsg::ViewFileMessage, viewermsg::ViewPrintFileMessage,
                                  viewermsg::OverlayFilesMessage, viewermsg::DdeOpenMessage,
                                  viewermsg::DdeOverlayMessage, viewermsg::GetFilePathMessage}) {
        SCOPED_TRACE(message);
        const Answer answer = pointer(message);
        EXPECT_TRUE(answer.done);
        EXPECT_EQ(answer.status, platform::SendStatus::Refused);
    }
    // The same messages with a plain number where the pointer would be do nothing: no path is
    // read from it, no current test is viewed in its place, no dialog is shown.
    const struct
    {
        std::uint32_t message;
        std::int32_t answer;
    } plainCases[] = {
            {viewermsg::ViewFileMessage, 4},      {viewermsg::ViewPrintFileMessage, 4},
            {viewermsg::OverlayFilesMessage, -1}, {viewermsg::DdeOpenMessage, 4},
            {viewermsg::DdeOverlayMessage, 0},    {viewermsg::GetFilePathMessage, 0},
    };
    for (const auto &c : plainCases) {
        SCOPED_TRACE(c.message);
        // 0x1000 is not zero, so a handler that only checked for null would read from it. The
        // expected answers differ by message: 4 for the views and the DDE open, -1 for the overlay
        // files, and 0 for the DDE overlay and the path.
        EXPECT_TRUE(answered(plain(c.message, 0, 0x1000), c.answer));
    }
    pump();
    EXPECT_EQ(app.Document().FilePath(), shown.string());
    EXPECT_TRUE(dialogTitles.empty());
    EXPECT_TRUE(printedFiles.empty());
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_FALSE(app.DataWindow()->IsPlotWindowOpen());

    // Plain numbers are answered: the line count and the kind of data.
    EXPECT_TRUE(answered(plain(viewermsg::GetLineCountMessage, 0, 0), 12));
    EXPECT_TRUE(answered(plain(viewermsg::GetDataKindMessage, 0, 0), 2));
}

TEST_F(RemoteHubTest, AnotherProgramIsAnsweredBeforeTheDialogItAskedForShows)
{
    ostrelApp &app = start();
    const fs::path answerFile = file("answer.txt");
    bool answeredFirst = false;
    // The dialog waits (without reading messages) until the sender has its answer: had the
    // sender been kept waiting for the dialog, it never would.
    app.SetOpenDialog([&](OpenFileData &, const std::string &title) {
        dialogTitles.push_back(title);
        // The wait runs inside the dialog call. If the answer were sent only after the dialog
        // closed, it would time out and answeredFirst would stay false.
        answeredFirst = qktest::waitFor([&] { return remotetest::readAnswer(answerFile).done; });
        return false;
    });
    // With 1 and 0 the message asks for the dialog; the same message with 0 and a number in the
    // last place is answered with 4 in the test before this one.
    EXPECT_TRUE(answered(plain(viewermsg::ViewFileMessage, 1, 0), 0));
    pump();
    EXPECT_EQ(dialogTitles, std::vector<std::string> {"View Saved Test..."});
    EXPECT_TRUE(answeredFirst);
}

TEST_F(RemoteHubTest, PagesFromAnotherProgramAreShownAndOthersIgnored)
{
    const fs::path shown = writeTest("Shown", 12);
    ostrelApp &app = start();
    ASSERT_EQ(app.ViewTestData(shown.string().c_str()), 0);
    EXPECT_TRUE(answered(plain(viewermsg::ShowScreenMessage, 4, 0), 0));
    EXPECT_EQ(CurrentScreen, 4);
    // 10 is the first page past 0 to 9, and 0xFFFFFFFF would be -1 if it were read as a signed
    // number. Ignored pages are answered with 0 like good ones, so CurrentScreen is what tells
    // them apart.
    for (std::uint32_t page : {10u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(answered(plain(viewermsg::ShowScreenMessage, page, 0), 0));
        EXPECT_EQ(CurrentScreen, 4) << page;
    }
}

TEST_F(RemoteHubTest, RemoteCommandsRunTheApplicationsCommandsAfterTheAnswer)
{
    const fs::path shown = writeTest("Shown", 12);
    ostrelApp &app = start();
    ASSERT_EQ(app.ViewTestData(shown.string().c_str()), 0);
    // Print Saved Test shows the open dialog (proposing the shown file), then prints.
    chooseFile = shown.string();
    EXPECT_TRUE(answered(plain(viewermsg::RemotePrintSavedMessage, 0, 0), 0));
    pump();
    EXPECT_EQ(dialogTitles, std::vector<std::string> {"Print Test..."});
    EXPECT_EQ(printedFiles, std::vector<std::string> {shown.string()});
    // Saving without a link tells the user there is nothing recorded.
    EXPECT_TRUE(answered(plain(viewermsg::SaveCurrentTestMessage, 0, 0), 0));
    pump();
    ASSERT_FALSE(boxes.requests().empty());
    EXPECT_EQ(boxes.requests().back().text, "No data lines recorded");
}

TEST_F(RemoteHubTest, TheOwnWindowsMessagesReachTheirHandlers)
{
    const fs::path shown = writeTest("Shown", 12);
    const fs::path b = writeTest("B", 7);
    const fs::path c = writeTest("C", 5);
    ostrelApp &app = start();
    TAB_WIN &window = *app.DataWindow();
    const platform::WindowHandle handle = window.Handle();
    ASSERT_NE(handle, 0u);

    // The overlay dialog's three files while no plot window is open: the first is viewed and
    // the plot window opens on it.
    window.SetOverlayDialog([&](OpenFileData &, const std::string &title, bool several,
                                std::vector<std::string> &chosen) {
        dialogTitles.push_back(title);
        EXPECT_TRUE(several);
        chosen = {shown.string(), b.string(), c.string()};
        return true;
    });
    // Within the process a pointer message is allowed, and a null pointer here means that the
    // files are still to be chosen, so the dialog appears.
    EXPECT_EQ(
            platform::sendMessagePointer(handle, viewermsg::OverlayFilesMessage, 0, nullptr).value,
            0);
    EXPECT_EQ(dialogTitles, std::vector<std::string> {"Overlay Test(s)..."});
    EXPECT_EQ(app.Document().FilePath(), shown.string());
    EXPECT_TRUE(window.IsPlotWindowOpen());

    // Accessors: the path into the caller's buffer, the line count, the kind.
    char path[260] = {};
    EXPECT_EQ(platform::sendMessagePointer(handle, viewermsg::GetFilePathMessage, 0, path).value,
              std::int32_t(shown.string().size()));
    EXPECT_EQ(std::string(path), shown.string());
    EXPECT_EQ(platform::sendMessage(handle, viewermsg::GetLineCountMessage, 0, 0).value, 12);
    EXPECT_EQ(platform::sendMessage(handle, viewermsg::GetDataKindMessage, 0, 0).value, 2);

    // The page switch; a page beyond the ten is ignored.
    platform::sendMessage(handle, viewermsg::ShowScreenMessage, 4, 0);
    EXPECT_EQ(CurrentScreen, 4);
    platform::sendMessage(handle, viewermsg::ShowScreenMessage, 10, 0);
    EXPECT_EQ(CurrentScreen, 4);

    // A saved file is no current test: no activation notice is pending.
    window.SetActivationPending(true);
    // The notice is set by hand first; otherwise the flag could be false before the message and
    // the check would prove nothing.
    platform::sendMessage(handle, viewermsg::ActivatePendingMessage, 0, 0);
    EXPECT_FALSE(window.IsActivationPending());

    // The plot window: 1 on an open one changes nothing, 0 closes it.
    TDrawWindow *plot = window.PlotWindow();
    // Comparing the pointer tells a window left alone from one closed and opened again, which
    // IsPlotWindowOpen could not.
    platform::sendMessage(handle, viewermsg::PlotWindowMessage, 1, 0);
    EXPECT_EQ(window.PlotWindow(), plot);
    platform::sendMessage(handle, viewermsg::PlotWindowMessage, 0, 0);
    EXPECT_FALSE(window.IsPlotWindowOpen());

    // An OPEN from the DDE service with the empty text views the current test, which without a
    // link is the library's "not established".
    char empty[1] = {'\0'};
    // Text that is empty is not the same as no pointer: it asks for the current test. The failed
    // attempt answers 1 and also takes away the data shown before.
    EXPECT_EQ(platform::sendMessagePointer(handle, viewermsg::DdeOpenMessage, 0, empty).value, 1);
    EXPECT_FALSE(app.Document().IsDataLoaded());
    // An empty OVERLAY is no request.
    const std::size_t titles = dialogTitles.size();
    // A dialog would add a title, so the unchanged count shows that the empty text was not taken
    // as a wish to choose files, as a null pointer is by OverlayFilesMessage.
    EXPECT_EQ(platform::sendMessagePointer(handle, viewermsg::DdeOverlayMessage, 0, empty).value,
              0);
    EXPECT_EQ(dialogTitles.size(), titles);
}

TEST_F(RemoteHubTest, TheTableHoldsEveryMessageButThePrintAndInstallCommands)
{
    using namespace viewermsg;
    // The list is kept by hand, so a handler added to the table is covered only when its message
    // is added here.
    for (std::uint32_t message : {ChannelOrderDialogMessage,
                                  SpecDialogMessage,
                                  NoActionMessage,
                                  PlotWindowMessage,
                                  DdeOverlayMessage,
                                  OverlayFilesMessage,
                                  TileFromDataMessage,
                                  ShowScreenMessage,
                                  TileMessage,
                                  ChannelOrderAppliedMessage,
                                  SpecOrderAppliedMessage,
                                  FileRenamedMessage,
                                  PostProcessMessage,
                                  AverageTestsMessage,
                                  ColumnWindowMessage,
                                  TogglePromptDeleteMessage,
                                  HeadingsMessage,
                                  DdeOpenMessage,
                                  ViewFileMessage,
                                  ViewInternalFileMessage,
                                  ViewPrintFileMessage,
                                  ViewPrintInternalFileMessage,
                                  ViewPrintNotifyMessage,
                                  OverlayInternalFileMessage,
                                  SaveCurrentTestMessage,
                                  SetupDoneMessage,
                                  ActivatePendingMessage,
                                  GetFilePathMessage,
                                  GetDataKindMessage,
                                  GetLineCountMessage,
                                  PlotToggleAllMessage,
                                  PlotClearAllMessage,
                                  PlotMaximumsMessage,
                                  PlotColorModeMessage,
                                  PlotCompareModeMessage,
                                  RemoteViewCurrentMessage,
                                  RemoteSaveViewMessage,
                                  RemoteSavePrintMessage,
                                  RemoteSavePrintViewMessage,
                                  RemoteSaveOverlayMessage,
                                  RemotePrintSavedMessage,
                                  RemoteOverlaySavedMessage,
                                  OverlayCurrentTestMessage})
        EXPECT_NE(TAB_WIN::Find(message), nullptr) << message;
    for (std::uint32_t message : {4501u, 4502u, 4503u, 4504u, 4506u, 0u})
        EXPECT_EQ(TAB_WIN::Find(message), nullptr) << message;
}

TEST_F(RemoteHubTest, TheContextMenuListsItsCommandsAndMarksTheOpenWindows)
{
    const fs::path shown = writeTest("Shown", 12);
    ostrelApp &app = start();
    ASSERT_EQ(app.ViewTestData(shown.string().c_str()), 0);
    TAB_WIN &window = *app.DataWindow();
    window.EvRButtonDown(QPoint(10, 10));
    QMenu *menu = window.ContextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    QStringList texts;
    QAction *plot = nullptr;
    for (QAction *action : menu->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        if (action->data().toInt() == cmd::CM_PLOT)
            plot = action;
    }
    EXPECT_EQ(texts,
              QStringList({"&Saved Test\tShift+F3", "&Current Test\tF3", "-", "&Print\tCtrl+P",
                           "Play&back", "-", "Average Colu&mns", "Average &Tests...", "-",
                           "Post P&rocess...", "-", "Channel &Order", "Test &Description\tF10",
                           "-", "P&lot", "Tile &Vertical\tF11"}));
    ASSERT_NE(plot, nullptr);
    EXPECT_FALSE(plot->isChecked());
    menu->hide();

    // Its commands go to the main frame: P&lot opens the plot window.
    plot->trigger();
    pump();
    EXPECT_TRUE(window.IsPlotWindowOpen());
    window.EvRButtonDown(QPoint(10, 10));
    // The pointer is still the one from the first showing, so the menu must be kept and updated,
    // not built anew, each time it opens.
    EXPECT_TRUE(plot->isChecked());
    menu->hide();
}

TEST_F(RemoteHubTest, TheMenuFollowsTheEnablerAndTheCommandTable)
{
    ostrelApp &app = start();
    SDIDecFrame &frame = *app.Frame();
    // The items may lag behind the viewer's state, so each question updates them first. A missing
    // action is reported and then counts as disabled, because the return must not dereference
    // null.
    const auto enabled = [&](int id) {
        app.UpdateCommandItems();
        QAction *action = frame.CommandAction(id);
        EXPECT_NE(action, nullptr) << id;
        return action != nullptr && action->isEnabled();
    };
    // Nothing shown.
    EXPECT_FALSE(enabled(cmd::CM_PRINT));
    EXPECT_FALSE(enabled(cmd::CM_SAVEAS));
    EXPECT_FALSE(enabled(cmd::CM_VIEWCURRENT)) << "the link is down";
    EXPECT_TRUE(enabled(cmd::CM_VIEWSAVED));

    const fs::path shown = writeTest("Shown", 12);
    ASSERT_EQ(app.ViewTestData(shown.string().c_str()), 0);
    EXPECT_TRUE(enabled(cmd::CM_PRINT));
    EXPECT_TRUE(enabled(cmd::CM_SAVEAS));
    EXPECT_TRUE(enabled(cmd::CM_EXPORT));
    EXPECT_FALSE(enabled(cmd::CM_SAVECURRENT));
    // The specifications (asked for by the plot window's menu) need the plot window.
    TAB_WIN &window = *app.DataWindow();
    EXPECT_FALSE(window.EvCommandEnable(cmd::CM_SPECIFICATIONS, false).enabled);
    EXPECT_FALSE(frame.CommandAction(cmd::CM_PLOT)->isChecked());
    window.ShowPlotWindow(1);
    EXPECT_TRUE(window.EvCommandEnable(cmd::CM_SPECIFICATIONS, false).enabled);
    EXPECT_TRUE(enabled(cmd::CM_PLOT));
    // The mark can be read without another update because enabled, called just before, has done
    // one.
    EXPECT_TRUE(frame.CommandAction(cmd::CM_PLOT)->isChecked());
    // Shift turns the channel order item into the factory defaults.
    app.SetShiftState([] { return true; });
    app.UpdateCommandItems();
    EXPECT_EQ(frame.CommandAction(cmd::CM_CHANNELORDER)->text(),
              QStringLiteral("*** RESTORE FACTORY DEFAULTS ***"));
    // Overlaying saved tests is always there; the current test's overlay needs recorded data.
    EXPECT_TRUE(enabled(cmd::CM_OVERLAYSAVED));
    EXPECT_FALSE(enabled(cmd::CM_OVERLAYCURRENT));
}

TEST_F(RemoteHubTest, ThePlotKeysAndTilingReachThePlotWindowThroughTheDataWindow)
{
    const fs::path shown = writeTest("Shown", 12);
    ostrelApp &app = start();
    ASSERT_EQ(app.ViewTestData(shown.string().c_str()), 0);
    TAB_WIN &window = *app.DataWindow();
    // Tile Vertical opens the plot window, which takes the left half; the frame the right.
    app.Command(cmd::CM_TILEVERTICAL);
    ASSERT_TRUE(window.IsPlotWindowOpen());
    pump();
    TDrawWindow &plot = *window.PlotWindow();
    const QRect area = plot.screen()->availableGeometry();
    // With an area starting at 0 and 1920 wide the middle is 960: the plot's centre must lie left
    // of 960 and the frame start at 959 or later. The one pixel allows for rounding of an odd
    // width.
    const int middle = area.x() + area.width() / 2;
    EXPECT_LT(plot.frameGeometry().center().x(), middle);
    EXPECT_GE(app.Frame()->frameGeometry().x(), middle - 1);

    // The main window's plot keys are posted to the data window, which hands them on.
    const bool maximums = plot.ShowMaxOn();
    app.Command(cmd::CM_PLOTMAXIMUMS);
    // The state before is read, not assumed, and must still hold here; pump then runs the posted
    // message and turns it round.
    EXPECT_EQ(plot.ShowMaxOn(), maximums) << "posted, not run at once";
    pump();
    EXPECT_EQ(plot.ShowMaxOn(), !maximums);
    const bool colourIsChannel = plot.settings().colourIsChannel;
    app.Command(cmd::CM_PLOTCOLORMODE);
    pump();
    EXPECT_EQ(plot.settings().colourIsChannel, !colourIsChannel);
}

TEST_F(RemoteHubTest, MouseButtonsOpenTheContextMenuTheChannelOrderOrTheOpenDialog)
{
    ostrelApp &app = start();
    TAB_WIN &window = *app.DataWindow();
    std::vector<QString> modal;
    window.SetModalRunner([&](QDialog &dialog) {
        modal.push_back(dialog.windowTitle());
        return int(QDialog::Rejected);
    });
    // The event carries both the local and the global position, since a menu opens in screen
    // coordinates. sendEvent delivers it before it returns, so the results can be checked without
    // pump.
    const auto click = [&](QEvent::Type type, Qt::MouseButton button) {
        QMouseEvent event(type, QPointF(20, 30), window.mapToGlobal(QPointF(20, 30)), button,
                          button, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    };
    // Nothing shown: a double click opens View Saved Test.
    click(QEvent::MouseButtonDblClick, Qt::LeftButton);
    EXPECT_EQ(dialogTitles, std::vector<std::string> {"View Saved Test..."});
    EXPECT_TRUE(modal.empty());

    const fs::path shown = writeTest("Shown", 12);
    ASSERT_EQ(app.ViewTestData(shown.string().c_str()), 0);
    // The same double click now finds data shown, so the channel order opens; the title count of 1
    // shows that the open dialog did not come up again.
    click(QEvent::MouseButtonDblClick, Qt::LeftButton);
    EXPECT_EQ(modal, std::vector<QString> {QStringLiteral("Channel Order")});
    EXPECT_EQ(dialogTitles.size(), 1u);

    click(QEvent::MouseButtonPress, Qt::RightButton);
    ASSERT_NE(window.ContextMenu(), nullptr);
    EXPECT_TRUE(window.ContextMenu()->isVisible());
    window.ContextMenu()->hide();
}

TEST_F(RemoteHubTest, TheViewMenusPageItemsTakeThePageNamesAfterALoad)
{
    ostrelApp &app = start();
    SDIDecFrame &frame = *app.Frame();
    // Before a test names them, the pages keep the menu's own names.
    EXPECT_EQ(frame.CommandAction(cmd::CM_SCREEN_FIRST)->text(), QStringLiteral("Screen 1\t1"));
    EXPECT_EQ(frame.CommandAction(cmd::CM_SCREEN_LAST)->text(), QStringLiteral("Screen 10\t0"));

    const fs::path shown = writeTest("Shown", 12);
    ASSERT_EQ(app.ViewTestData(shown.string().c_str()), 0);
    const DisplayTable &display = app.Document().Display();
    int named = 0;
    for (int page = 0; page < DisplayGroupCount; ++page) {
        const std::string &name = display.groups[static_cast<std::size_t>(page)].name;
        // Page 0 gets key 1 and page 9 gets (9 + 1) % 10 = 0, as on a row of number keys. An
        // unnamed page falls back to "Screen" and its number, so page 3 would be "Screen 4" with
        // key 4.
        const std::string expected = (name.empty() ? "Screen " + std::to_string(page + 1) : name)
                + "\t" + std::to_string((page + 1) % 10);
        named += name.empty() ? 0 : 1;
        // The commands of the pages must follow one another from CM_SCREEN_FIRST, because the page
        // number is added to it.
        EXPECT_EQ(frame.CommandAction(cmd::CM_SCREEN_FIRST + page)->text().toStdString(), expected)
                << page;
    }
    // If every name were empty, the loop would compare only fallback names and pass, so at least
    // one real name is required.
    EXPECT_GT(named, 0) << "the test names its pages";
}

} // namespace
