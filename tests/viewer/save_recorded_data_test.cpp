// Saving what the controller recorded: the stand-in communications program answers the
// transfer into temp.ddf, the library builds the QKD file from it, and the viewer numbers the
// file, keeps the counter and "Last Save FName", tells the main test program, views and prints.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/command_ids.h"
#include "viewer/output/print_job.h"

#include "datamodel/registry_param_ids.h"
#include "platform/message_queue.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "qklib/peer_messages.h"
#include "support/byte_order.h"
#include "tests/platform_qt/qt_test_support.h"
#include "tools/testdata/test_data.h"

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace viewertest;

constexpr std::size_t FrameSize = 678;
constexpr std::size_t OldIoAreaOffset = 262;
constexpr std::size_t IoAreaCountOffset = 2;
// The file request the library sends for the controller's recorded data (file type 7).
constexpr const char *RecordedDataRequest = "411";

class SaveRecordedDataTest : public ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Prompt before save", "false"));
    }

    void TearDown() override
    {
        if (mainProgram_) {
            Mx610->SetWinHandle(0, 2);
            mainProgram_->kill();
            mainProgram_->wait(5000);
        }
        ViewerTest::TearDown();
    }

    // The stand-in as a controller that holds `lines` recorded lines of a generated run and
    // writes them as the raw file when the viewer asks for them; transfer: whether the file
    // request writes the file at all.
    void startController(std::uint32_t lines, const std::vector<std::string> &extra = {},
                         bool transfer = true)
    {
        test_ = hosttest::engineTest(lines);
        const fs::path raw = file("run.raw");
        ASSERT_TRUE(qktestdata::writeFiles(test_.data, suite() / "Config", raw));
        std::vector<std::string> args
                = {"--status",   "101",
                   "--recorded", raw.string(),
                   "--config",   writeFile("ENGINE1.cfa", test_.data.config).string(),
                   "--header",   writeFile("header.bin", test_.data.header).string()};
        if (transfer) {
            args.push_back("--file");
            args.push_back(std::string(RecordedDataRequest) + "=" + raw.string());
        }
        args.insert(args.end(), extra.begin(), extra.end());
        startComms(args);
        std::string frame(FrameSize, '\0');
        qkbytes::writeLE16(frame.data(), OldIoAreaOffset + IoAreaCountOffset,
                           static_cast<std::uint16_t>(lines));
        Mx610->WriteSharedData(2, frame.data(), std::int32_t(frame.size()));
    }

    std::string param(std::uint32_t id) const { return regparam::Read(*Mx610, id); }
    void setParam(std::uint32_t id, const std::string &text) const
    {
        ASSERT_EQ(Mx610->SetRegistryParam(id, text.c_str(), nullptr), 1);
    }

    fs::path data(const std::string &name) const { return suite() / "Data" / name; }
    fs::path tempDdf() const { return suite() / "Temp" / "temp.ddf"; }
    std::string suitePath(const std::string &name) const
    {
        return (suite() / "Data").string() + "\\" + name;
    }

    // The requests for the recorded data that reached the stand-in.
    int recordedDataRequests() const
    {
        std::ifstream in(commsRecord());
        int count = 0;
        for (std::string line; std::getline(in, line);)
            count += line.rfind(std::string("file ") + RecordedDataRequest + " ", 0) == 0;
        return count;
    }

    // The saved file is the controller's run: every line's speed and first channels as meant.
    void expectSavedRun(const fs::path &path)
    {
        ASSERT_EQ(Mx610->LoadStoredData(path.string().c_str(), 0), 0);
        const auto lines = static_cast<std::uint32_t>(Mx610->GetNumQKLIBLoadedDataLines());
        ASSERT_EQ(lines, test_.data.lines.size());
        int compared = 0;
        for (std::uint32_t line = 1; line <= lines; ++line) {
            const std::int32_t kind = Mx610->LoadStoredDataFrame(std::int32_t(line), 0);
            ASSERT_EQ(kind == -1, test_.data.isComment(line)) << "line " << line;
            if (kind != 0)
                continue;
            for (const qktestdata::Channel &channel : test_.data.channels) {
                const std::optional<double> meant = test_.data.expectedValue(line, channel.number);
                if (!meant || channel.type > 2)
                    continue;
                const float value = Mx610->GetChannelValue(1, channel.number);
                EXPECT_NEAR(value, *meant, std::abs(*meant) * 1e-6 + 1e-6)
                        << "line " << line << " channel " << channel.number;
                ++compared;
            }
        }
        EXPECT_GT(compared, 100);
    }

    // The stand-in main test program: another process, registered as program 2, that writes
    // down every message it gets.
    void startMainProgram()
    {
        mainRecord_ = file("main.record");
        auto process = platform::startProcess(
                QK_STAND_IN_PEER, {"--class", "MainTest", "--record", mainRecord_.string()});
        ASSERT_TRUE(process) << "cannot start " << QK_STAND_IN_PEER;
        mainProgram_ = std::move(*process);
        ASSERT_TRUE(qktest::waitFor([] { return platform::findWindow("MainTest") != 0; }))
                << "the stand-in main test program made no window";
        mainWindow_ = platform::findWindow("MainTest");
        Mx610->SetWinHandle(mainWindow_, 2);
    }

    // What the main test program got up to a marker posted to it now: every message the
    // viewer sent before is then in the record, and nothing after it counts.
    std::vector<std::string> mainProgramGot()
    {
        constexpr std::uint32_t Marker = platform::WM_USER + 999;
        platform::postMessage(mainWindow_, Marker, ++markers_, 0);
        const std::string marker
                = "posted " + std::to_string(Marker) + " " + std::to_string(markers_) + " 0";
        std::vector<std::string> got;
        EXPECT_TRUE(qktest::waitFor([&] {
            got.clear();
            std::ifstream record(mainRecord_);
            bool marked = false;
            for (std::string line; std::getline(record, line);) {
                if (line == marker)
                    marked = true;
                else if (!line.starts_with("started"))
                    got.push_back(line);
            }
            return marked;
        })) << "the stand-in main test program did not get its marker";
        std::erase_if(got, [](const std::string &line) {
            return line.starts_with("posted " + std::to_string(Marker) + " ");
        });
        return got;
    }

    // The boxes shown since the last mark.
    void markBoxes() { mark_ = boxes.requests().size(); }
    std::vector<platform::MessageBoxRequest> newBoxes() const
    {
        std::vector<platform::MessageBoxRequest> all = boxes.requests();
        all.erase(all.begin(), all.begin() + std::ptrdiff_t(std::min(mark_, all.size())));
        return all;
    }

    hosttest::TestFile test_;
    std::optional<platform::Process> mainProgram_;
    platform::WindowHandle mainWindow_ = 0;
    fs::path mainRecord_;
    int markers_ = 0;
    std::size_t mark_ = 0;
};

TEST_F(SaveRecordedDataTest, TwoSavesInARowMakeNumberedFilesAndAdvanceTheCounter)
{
    startController(90);
    ostrelApp &app = startViewer();
    // A transfer file of an earlier save is not taken for this one's.
    std::ofstream(tempDdf(), std::ios::binary) << "stale";

    ASSERT_TRUE(app.SaveRecordedData(false));
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_TRUE(fs::exists(data("DATA1.QKD")));
    EXPECT_EQ(param(regparam::ManIncDataNumber), "2");
    EXPECT_EQ(param(regparam::LastSaveFName), "DATA1");
    EXPECT_EQ(app.LastSavedPath(), suitePath("DATA1.QKD"));
    EXPECT_FALSE(fs::exists(tempDdf())) << "the transfer file goes after the build";
    EXPECT_FALSE(app.Document().IsDataLoaded()) << "saving alone shows nothing";
    expectSavedRun(data("DATA1.QKD"));

    ASSERT_TRUE(app.SaveRecordedData(false));
    EXPECT_TRUE(fs::exists(data("DATA2.QKD")));
    EXPECT_EQ(param(regparam::ManIncDataNumber), "3");
    EXPECT_EQ(param(regparam::LastSaveFName), "DATA2");
    EXPECT_EQ(recordedDataRequests(), 2);
    EXPECT_TRUE(dialogTitles.empty()) << "no dialog while the prompt is off";
}

TEST_F(SaveRecordedDataTest, TheProposedNameSkipsTakenNamesAndTheStoredBase)
{
    const struct
    {
        const char *base; // "" for none stored
        const char *number;
        std::vector<std::string> taken;
        const char *saved;
        const char *counter;
    } cases[] = {
            {"", "", {"DATA1.QKD"}, "DATA2.QKD", "3"},
            {"", "7", {"DATA7.QKD", "data8.qkd"}, "DATA9.QKD", "10"},
            {"RUN", "12", {}, "RUN12.QKD", "13"},
    };
    startController(45);
    ostrelApp &app = startViewer();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.base) + " " + c.number);
        for (const fs::directory_entry &entry : fs::directory_iterator(suite() / "Data"))
            fs::remove(entry.path());
        setParam(regparam::ManIncDataFName, c.base);
        setParam(regparam::ManIncDataNumber, c.number);
        for (const std::string &name : c.taken)
            std::ofstream(data(name)) << "taken";
        std::string proposed;
        const int number = app.DefaultDataFileName(proposed);
        EXPECT_EQ(proposed, suitePath(c.saved));
        EXPECT_EQ(std::to_string(number + 1), c.counter);
        ASSERT_TRUE(app.SaveRecordedData(false));
        EXPECT_TRUE(fs::exists(data(c.saved)));
        EXPECT_EQ(param(regparam::ManIncDataNumber), c.counter);
        for (const std::string &name : c.taken)
            EXPECT_EQ(bytesOf(data(name)), "taken");
    }
}

TEST_F(SaveRecordedDataTest, ThePromptProposesTheNameAndAnotherNameKeepsTheCounter)
{
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Prompt before save", "TRUE"));
    startController(45);
    ostrelApp &app = startViewer();
    std::vector<OpenFileData> asked;
    std::string answer;
    app.SetSaveDialog([&](QWidget *, OpenFileData &data, const std::string &title) {
        dialogTitles.push_back(title);
        asked.push_back(data);
        if (answer.empty())
            return false;
        data.fileName = answer;
        return true;
    });

    // Cancelled: nothing.
    EXPECT_FALSE(app.SaveRecordedData(false));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(dialogTitles.back(), "Save Recorded Data");
    EXPECT_EQ(asked[0].fileName, "DATA1");
    EXPECT_EQ(asked[0].initialFolder, (suite() / "Data").string());
    EXPECT_EQ(asked[0].filter, "Test data (*.QKD)|*.qkd|");
    EXPECT_EQ(asked[0].defaultExtension, "QKD");
    EXPECT_EQ(recordedDataRequests(), 0);
    EXPECT_TRUE(fs::is_empty(suite() / "Data"));
    EXPECT_EQ(param(regparam::ManIncDataNumber), "");

    // Another name: made, the counter left alone.
    answer = data("Chosen.QKD").string();
    ASSERT_TRUE(app.SaveRecordedData(false));
    EXPECT_TRUE(fs::exists(data("Chosen.QKD")));
    EXPECT_FALSE(fs::exists(data("DATA1.QKD")));
    EXPECT_EQ(param(regparam::ManIncDataNumber), "");
    EXPECT_EQ(param(regparam::LastSaveFName), "Chosen");

    // A name differing from the proposal only in case is another name: the counter stays,
    // and the next proposal skips it (a free name is free in any case).
    answer = suitePath("data1.QKD");
    ASSERT_TRUE(app.SaveRecordedData(false));
    EXPECT_EQ(param(regparam::ManIncDataNumber), "");
    // The proposed name taken as offered uses up its number.
    answer = suitePath("DATA2.QKD");
    ASSERT_TRUE(app.SaveRecordedData(false));
    EXPECT_EQ(asked.back().fileName, "DATA2");
    EXPECT_EQ(param(regparam::ManIncDataNumber), "3");
    EXPECT_TRUE(fs::exists(data("DATA2.QKD")));
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(SaveRecordedDataTest, AFailedTransferLeavesNoFileAndNoTransferFile)
{
    const struct
    {
        const char *name;
        std::vector<std::string> extra;
        bool transfer;
        const char *text; // part of the box's text
    } cases[] = {
            {"the controller refuses",
             {"--answer", "411=3"},
             true,
             "Unable to Save Recorded Data"},
            {"the controller is busy", {"--busy", "411"}, true, "Unable to Save Recorded Data"},
            {"an answer of no message",
             {"--answer", "411=-4"},
             true,
             "Unable to Save Recorded Data"},
            {"no file written", {}, false, "The controller sent no recorded data."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startController(45, c.extra, c.transfer);
        ostrelApp &app = startViewer();
        markBoxes();
        std::ofstream(tempDdf(), std::ios::binary) << "stale";
        EXPECT_FALSE(app.SaveRecordedData(true));
        ASSERT_EQ(newBoxes().size(), 1u);
        EXPECT_NE(newBoxes()[0].text.find(c.text), std::string::npos) << newBoxes()[0].text;
        EXPECT_EQ(newBoxes()[0].caption, "Error");
        EXPECT_TRUE(fs::is_empty(suite() / "Data"));
        EXPECT_FALSE(fs::exists(tempDdf()));
        EXPECT_EQ(param(regparam::ManIncDataNumber), "");
        EXPECT_EQ(param(regparam::LastSaveFName), "");
        EXPECT_FALSE(app.Document().IsDataLoaded());
    }
}

TEST_F(SaveRecordedDataTest, AFailedBuildShowsItsTextAndNothingIsPrinted)
{
    fs::create_symlink(QK_DATA_PRINTER, suite() / "Programs" / "QKDataPrinter");
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Prompt before print", "FALSE"));
    // The controller gives no configuration: the file cannot be built.
    startController(45, {"--transfer-answer", "13=1"});
    ostrelApp &app = startViewer();
    app.Document().RefreshStep();
    ASSERT_TRUE(app.Commands().IsEnabled(cmd::CM_SAVEANDPRINT));
    app.Command(cmd::CM_SAVEANDPRINT);
    ASSERT_EQ(boxes.requests().size(), 1u);
    // One of the build's own texts, not a transfer failure.
    const std::string text = boxes.requests()[0].text;
    const bool buildText = text == "Unable to create QKD file"
            || text == "Unable to create temp file" || text == "Unable to open config file"
            || text == "Unable to open comments file"
            || text == "Unable to write channel order information"
            || (text.rfind("Error ", 0) == 0 && text.ends_with(" creating QKD file"));
    EXPECT_TRUE(buildText) << text;
    EXPECT_EQ(boxes.requests()[0].caption, "Error");
    EXPECT_EQ(boxes.requests()[0].style & platform::MB_ICONSTOP, platform::MB_ICONSTOP);
    EXPECT_TRUE(fs::is_empty(suite() / "Data")) << "the half-made file is deleted";
    EXPECT_FALSE(fs::exists(tempDdf()));
    EXPECT_EQ(param(regparam::ManIncDataNumber), "");
    EXPECT_TRUE(app.PrintJobs().empty());
    EXPECT_FALSE(app.Document().IsDataLoaded());

    // An earlier file the user chose to replace is still there, whole, after a failed build.
    const fs::path earlier = writeTest("Earlier", 5);
    const std::string before = bytesOf(earlier);
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Prompt before save", "true"));
    app.SetSaveDialog([&](QWidget *, OpenFileData &data, const std::string &) {
        data.fileName = earlier.string();
        return true;
    });
    EXPECT_FALSE(app.SaveRecordedData(false));
    EXPECT_EQ(boxes.requests().size(), 2u);
    EXPECT_EQ(bytesOf(earlier), before);
    EXPECT_FALSE(fs::exists(tempDdf()));
}

TEST_F(SaveRecordedDataTest, SaveAndViewShowsTheNewFileAndSaveAndPrintPrintsIt)
{
    fs::create_symlink(QK_DATA_PRINTER, suite() / "Programs" / "QKDataPrinter");
    const fs::path printed = workDir() / "printed";
    fs::create_directories(printed);
    ::setenv("QK_PRINT_TO_FILE", printed.c_str(), 1);
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Prompt before print", "FALSE"));
    startController(60);
    ostrelApp &app = startViewer();
    app.Document().RefreshStep();
    ASSERT_TRUE(app.Commands().IsEnabled(cmd::CM_SAVEANDVIEW));

    app.Command(cmd::CM_SAVEANDVIEW);
    EXPECT_EQ(app.Document().FilePath(), suitePath("DATA1.QKD"));
    EXPECT_TRUE(app.Document().IsSavedFileShown());
    EXPECT_EQ(app.ShownFileLabel(), suitePath("DATA1.QKD"));
    EXPECT_EQ(app.Document().LineCount(), 60);
    EXPECT_TRUE(app.PrintJobs().empty());

    app.Command(cmd::CM_SAVEANDPRINT);
    EXPECT_EQ(app.Document().FilePath(), suitePath("DATA2.QKD"));
    EXPECT_FALSE(app.PrintJobs().empty()) << "the saved test goes to the printer";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!app.PrintJobs().empty() && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(app.PrintJobs().empty());
    EXPECT_FALSE(fs::is_empty(printed));
    ::unsetenv("QK_PRINT_TO_FILE");
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(SaveRecordedDataTest, WithoutAControllerTheExampleDataAreCopiedAndTheMainProgramTold)
{
    startComms({"--system-type", "99", "--status", "101"});
    ASSERT_TRUE(qktest::waitFor([] { return Mx610->GetSystemType() == 99; }));
    const fs::path example = writeTest("Example", 30);
    ostrelApp &app = startViewer();
    startMainProgram();

    // No example data: nothing is made, nothing advances, nobody is told.
    EXPECT_FALSE(app.SaveRecordedData(false));
    ASSERT_EQ(newBoxes().size(), 1u);
    EXPECT_EQ(newBoxes()[0].text, "Unable to create file " + suitePath("DATA1.QKD"));
    EXPECT_FALSE(fs::exists(data("DATA1.QKD")));
    EXPECT_EQ(param(regparam::ManIncDataNumber), "");
    EXPECT_EQ(param(regparam::LastSaveFName), "");
    EXPECT_TRUE(mainProgramGot().empty());

    setParam(regparam::ExampleMemoryData, example.string());
    markBoxes();
    ASSERT_TRUE(app.SaveRecordedData(true));
    EXPECT_TRUE(newBoxes().empty());
    EXPECT_EQ(bytesOf(data("DATA1.QKD")), bytesOf(example));
    EXPECT_EQ(param(regparam::ManIncDataNumber), "2");
    EXPECT_EQ(param(regparam::LastSaveFName), "DATA1");
    EXPECT_EQ(app.Document().FilePath(), suitePath("DATA1.QKD"));
    EXPECT_EQ(recordedDataRequests(), 0) << "no transfer without a controller";
    const std::vector<std::string> notice {
            "posted " + std::to_string(qklib::MainProgramNotifyMessage) + " 0 0"};
    EXPECT_EQ(mainProgramGot(), notice);

    // The example file chosen as the target would be copied onto itself: refused.
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Prompt before save", "true"));
    app.SetSaveDialog([&](QWidget *, OpenFileData &data, const std::string &) {
        data.fileName = example.string();
        return true;
    });
    const std::string before = bytesOf(example);
    markBoxes();
    EXPECT_FALSE(app.SaveRecordedData(false));
    ASSERT_EQ(newBoxes().size(), 1u);
    EXPECT_EQ(newBoxes()[0].text, "Unable to create file " + example.string());
    EXPECT_EQ(bytesOf(example), before);
    EXPECT_EQ(param(regparam::LastSaveFName), "DATA1");
    EXPECT_EQ(mainProgramGot(), notice) << "no second notice";
}

TEST_F(SaveRecordedDataTest, BadSettingsAreRefusedWithAMessage)
{
    startController(45);
    ostrelApp &app = startViewer();
    const struct
    {
        const char *name;
        std::function<void()> set;
        const char *text;
    } cases[] = {
            {"no Data folder", [&] { setParam(regparam::Data, ""); }, "(\"Data\") is not set"},
            {"no Temp folder", [&] { setParam(regparam::Temp, ""); }, "(\"Temp\") is not set"},
            {"a base with a folder", [&] { setParam(regparam::ManIncDataFName, "..\\up"); },
             "is not a plain file name"},
            {"a base with a separator", [&] { setParam(regparam::ManIncDataFName, "a/b"); },
             "is not a plain file name"},
            {"an unreadable prompt",
             [&] {
                 ASSERT_TRUE(SetSuiteRegBinary(OstrelSettingsKey, "Prompt before save",
                                               std::string(4, '\1')));
             },
             "\"Prompt before save\" cannot be read"},
    };
    const std::string dataFolder = param(regparam::Data);
    const std::string tempFolder = param(regparam::Temp);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        markBoxes();
        EXPECT_FALSE(app.SaveRecordedData(false));
        ASSERT_EQ(newBoxes().size(), 1u);
        EXPECT_NE(newBoxes()[0].text.find(c.text), std::string::npos) << newBoxes()[0].text;
        EXPECT_EQ(recordedDataRequests(), 0);
        EXPECT_TRUE(fs::is_empty(suite() / "Data"));
        EXPECT_FALSE(fs::exists(fs::path("/DATA1.QKD")));
        setParam(regparam::Data, dataFolder);
        setParam(regparam::Temp, tempFolder);
        setParam(regparam::ManIncDataFName, "");
        ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Prompt before save", "false"));
    }
    // With the settings back, the save goes through.
    EXPECT_TRUE(app.SaveRecordedData(false));
}

TEST_F(SaveRecordedDataTest, NoRecordedLinesMeansNothingToSave)
{
    startController(0);
    ostrelApp &app = startViewer();
    EXPECT_FALSE(app.SaveRecordedData(false));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "No data lines recorded");
    EXPECT_EQ(boxes.requests()[0].caption, "Error");
    EXPECT_EQ(recordedDataRequests(), 0);
}

TEST_F(SaveRecordedDataTest, TheSaveCommandsAreEnabledWhileThereIsSomethingToSave)
{
    const int saveCommands[] = {cmd::CM_SAVECURRENT, cmd::CM_SAVEANDVIEW, cmd::CM_SAVEANDVIEW_TB,
                                cmd::CM_SAVEANDPRINT, cmd::CM_SAVEPRINTANDVIEW};
    const auto enabled = [&](ostrelApp &app) {
        int count = 0;
        for (int id : saveCommands)
            count += app.Commands().IsEnabled(id);
        return count;
    };
    startController(0);
    ostrelApp &app = startViewer();
    app.Document().RefreshStep();
    EXPECT_EQ(app.Document().LinkStatus(), 101);
    EXPECT_EQ(enabled(app), 0) << "no lines recorded";
    EXPECT_FALSE(app.Commands().IsEnabled(cmd::CM_SAVEAS));
    EXPECT_FALSE(app.Commands().IsEnabled(cmd::CM_EXPORT));
    EXPECT_TRUE(app.Commands().Holds(cmd::CM_SAVEANDOVERLAY));
    EXPECT_FALSE(app.Commands().IsEnabled(cmd::CM_SAVEANDOVERLAY)) << "reserved for the plot";

    startController(45);
    app.Document().RefreshStep();
    EXPECT_EQ(enabled(app), 5);

    // The current test shown: lines, but no saved file.
    ASSERT_EQ(app.ViewTestData(nullptr), 0);
    EXPECT_TRUE(app.Commands().IsEnabled(cmd::CM_EXPORT));
    EXPECT_FALSE(app.Commands().IsEnabled(cmd::CM_SAVEAS));
    ASSERT_EQ(app.ViewTestData(writeTest("Saved", 10).string().c_str()), 0);
    EXPECT_TRUE(app.Commands().IsEnabled(cmd::CM_SAVEAS));

    // Without a controller the example data can always be saved.
    startComms({"--system-type", "99", "--status", "101"});
    ASSERT_TRUE(qktest::waitFor([] { return Mx610->GetSystemType() == 99; }));
    app.Document().RefreshStep();
    EXPECT_EQ(enabled(app), 5);
}

} // namespace
