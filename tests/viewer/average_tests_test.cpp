// Average Tests... end to end in the viewer: the chosen files, the reference dialog, the save
// dialog and the deletion question replaced by the test, every box recorded, the database
// manager a window of this thread. The averaged file must validate through the library, load,
// and hold the means of the tests' aligned lines.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/command_ids.h"
#include "viewer/dialogs/avg_data_dialog.h"
#include "viewer/dialogs/avg_saved_dialog.h"

#include "datamodel/registry_param_ids.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "processing/test_average.h"
#include "qklib/peer_messages.h"
#include "support/byte_order.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/test_data.h"
#include "viewer/core/app_commands.h"
#include "viewer/core/viewer_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

using namespace viewertest;

constexpr std::uint16_t LineNo = 231;

// The smallest step between two values of a series: one raw step of the channel's encoding.
double resolution(const std::vector<float> &values)
{
    double step = 1e30;
    for (std::size_t i = 1; i < values.size(); ++i)
        if (const double d = std::fabs(double(values[i]) - double(values[i - 1])); d > 1e-6)
            step = std::min(step, d);
    return step;
}

struct Received
{
    std::uint32_t message = 0;
    std::string slotText;
};

// The test database manager (program 4): a window of this thread that reads every slot.
class DatabaseWindow
{
public:
    explicit DatabaseWindow(const MX610 &library)
        : library_(library)
    {
        handle_ = platform::createWindow("Peer", "Database", [this](const platform::Message &m) {
            if (m.message != qklib::AddDatabaseRecordMessage
                && m.message != qklib::RemoveDatabaseRecordMessage)
                return std::int32_t(0);
            std::string text(static_cast<std::size_t>(m.lParam), '\0');
            library_.ReadInternalData(static_cast<std::int32_t>(m.wParam), text.data(), m.lParam);
            received.push_back({m.message, text});
            return std::int32_t(1);
        });
        library_.SetWinHandle(handle_, 4);
    }
    ~DatabaseWindow()
    {
        library_.SetWinHandle(0, 4);
        platform::destroyWindow(handle_);
    }

    std::vector<Received> received;

private:
    const MX610 &library_;
    platform::WindowHandle handle_ = 0;
};

class AverageTestsTest : public ViewerTest
{
protected:
    // A generated test without comment lines whose lines carry the numbers first, first + step,
    // ... (what LineNo reads), written into the Data folder.
    fs::path writeRun(const std::string &name, std::uint32_t lines, std::uint32_t seed,
                      std::uint16_t first = 1, std::uint16_t step = 1, std::uint16_t version = 50)
    {
        qktestdata::Options options;
        options.formatVersion = version;
        options.lineCount = lines;
        options.commentEvery = 0;
        options.seed = seed;
        qktestdata::TestData run = qktestdata::generateEngineRun(options);
        const std::size_t numberAt = version >= 50 ? 36 : 26;
        for (std::size_t i = 0; i < run.lines.size(); ++i)
            qkbytes::writeBE16(run.lines[i].data(), numberAt,
                               static_cast<std::uint16_t>(first + step * i));
        qktestdata::QkdSections sections;
        sections.config = run.config;
        sections.comments = "Run " + name;
        sections.data = run.rawFile();
        sections.channelOrder = std::string(3090, '\0');
        const fs::path path = suite() / "Data" / (name + ".QKD");
        std::ofstream(path, std::ios::binary) << qktestdata::qkdImage(sections);
        runs[name] = std::move(run);
        return path;
    }

    // The command run with the files chosen; the dialogs answer as the test's members say.
    void average(const std::vector<fs::path> &files)
    {
        app()->SetAverageFileDialog([this, files](OpenFileData &data, const std::string &title,
                                                  bool several, std::vector<std::string> &chosen) {
            openTitles.push_back(title);
            EXPECT_TRUE(several);
            for (const fs::path &file : files)
                chosen.push_back(file.string());
            return !files.empty();
        });
        app()->SetDialogRunner([this](QDialog &dialog) {
            if (auto *reference = dynamic_cast<AvgDataDlg *>(&dialog)) {
                referenceText = reference->Combo()->currentText().toStdString();
                shownRange = {reference->Edit(AvgDataDlg::MinimumEdit)->text().toStdString(),
                              reference->Edit(AvgDataDlg::MaximumEdit)->text().toStdString(),
                              reference->Edit(AvgDataDlg::IntervalEdit)->text().toStdString()};
                okEnabled = reference->Button(AvgDataDlg::OkButton)->isEnabled();
                if (!acceptReference || !okEnabled)
                    return int(QDialog::Rejected);
                reference->Button(AvgDataDlg::OkButton)->click();
                return reference->result();
            }
            if (auto *question = dynamic_cast<AvgSavedDlg *>(&dialog)) {
                deletionQuestions.push_back(question->Message());
                promptTicked = question->Box()->isChecked();
                if (untickPrompt)
                    question->Box()->click();
                return int(deleteSources ? QDialog::Accepted : QDialog::Rejected);
            }
            ADD_FAILURE() << "an unexpected dialog";
            return int(QDialog::Rejected);
        });
        app()->SetSaveDialog([this](QWidget *, OpenFileData &data, const std::string &title) {
            saveTitles.push_back(title);
            proposedSaveNames.push_back(data.fileName);
            if (saveAs.empty())
                return false;
            data.fileName = saveAs.string();
            return true;
        });
        app()->Command(cmd::CM_AVERAGETESTS);
    }

    std::vector<std::string> boxTexts(const std::string &caption) const
    {
        std::vector<std::string> texts;
        for (const auto &request : boxes.requests())
            if (request.caption == caption)
                texts.push_back(request.text);
        return texts;
    }

    // The value of a channel at each data line of a file, read through the library.
    std::vector<float> valuesOf(const fs::path &file, std::uint16_t channel)
    {
        std::vector<float> values;
        EXPECT_EQ(Mx610->LoadStoredData(file.string().c_str(), 0), 0) << file;
        const std::int32_t lines = Mx610->GetNumQKLIBLoadedDataLines();
        for (std::int32_t k = 1; k <= lines; ++k) {
            if (Mx610->LoadStoredDataFrame(k, 0) == 0)
                values.push_back(Mx610->GetChannelValue(1, channel));
        }
        return values;
    }

    std::int32_t validate(const fs::path &file)
    {
        char name[10] = {};
        return Mx610->ValidateFile(0, 7, file.string().c_str(), name, 0);
    }

    std::map<std::string, qktestdata::TestData> runs;
    bool acceptReference = true;
    bool deleteSources = true;
    bool untickPrompt = false;
    fs::path saveAs;
    std::vector<std::string> openTitles;
    std::vector<std::string> saveTitles;
    std::vector<std::string> proposedSaveNames;
    std::vector<std::string> deletionQuestions;
    std::string referenceText;
    std::vector<std::string> shownRange;
    bool okEnabled = false;
    bool promptTicked = false;
};

TEST_F(AverageTestsTest, AveragesTwoTestsDeletesThemAndTellsTheDatabase)
{
    ASSERT_NE(Mx610->SetRegistryParam(appcmd::DatabaseParam, "on", nullptr), 0);
    ostrelApp &app = startViewer();
    platform::processPendingMessages();
    DatabaseWindow database(*Mx610);
    // Different lengths: 120 lines against 100; LineNo 1 to 120 and 1 to 100.
    const fs::path a = writeRun("RUNA", 120, 3);
    const fs::path b = writeRun("RUNB", 100, 4);
    const std::vector<float> speedA = valuesOf(a, 1);
    const std::vector<float> speedB = valuesOf(b, 1);
    saveAs = suite() / "Data" / "SPRING05.QKD";
    boxes.answerWith({platform::IDYES}); // add to the database

    average({a, b});

    EXPECT_EQ(openTitles, std::vector<std::string>({"Average Tests..."}));
    EXPECT_EQ(referenceText.substr(0, 6), "LineNo") << "preselected by number";
    EXPECT_EQ(shownRange, std::vector<std::string>({"1", "100", "1"}));
    EXPECT_EQ(saveTitles, std::vector<std::string>({"Data averaged OK. Save average file as..."}));
    EXPECT_EQ(proposedSaveNames, std::vector<std::string>({"AVERAGE1"}));
    ASSERT_TRUE(boxTexts("AVERAGE ERROR").empty());

    // The averaged file validates, is shown, and holds the means of the aligned lines.
    ASSERT_TRUE(fs::exists(saveAs));
    EXPECT_GE(validate(saveAs), 0);
    EXPECT_EQ(app.ShownFileLabel(), saveAs.string());
    EXPECT_EQ(Mx610->GetNumQKLIBLoadedDataLines(), 100);
    const std::vector<float> lineNumbers = valuesOf(saveAs, LineNo);
    ASSERT_EQ(lineNumbers.size(), 100U);
    EXPECT_EQ(lineNumbers.front(), 1.0f);
    EXPECT_EQ(lineNumbers.back(), 100.0f);
    const std::vector<float> speed = valuesOf(saveAs, 1);
    ASSERT_EQ(speed.size(), 100U);
    for (std::size_t j = 0; j < speed.size(); ++j) {
        const double mean = (double(speedA[j]) + double(speedB[j])) / 2;
        // The mean of the raw words rounded: within one raw step of the mean of the values.
        EXPECT_NEAR(speed[j], mean, resolution(speedA)) << "line " << j + 1;
    }

    // Both sources went, each with its database record; the average was added by its path.
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    ASSERT_EQ(deletionQuestions.size(), 1U);
    EXPECT_NE(deletionQuestions[0].find("\"SPRING05\"?\nThe associated Halvex database records "
                                        "will also be deleted."),
              std::string::npos);
    EXPECT_NE(deletionQuestions[0].find("are:\n  RUNA.QKD\n  RUNB.QKD"), std::string::npos);
    ASSERT_EQ(database.received.size(), 3U);
    EXPECT_EQ(database.received[0].message, qklib::RemoveDatabaseRecordMessage);
    EXPECT_EQ(database.received[0].slotText, "RUNA");
    EXPECT_EQ(database.received[1].slotText, "RUNB");
    EXPECT_EQ(database.received[2].message, qklib::AddDatabaseRecordMessage);
    EXPECT_EQ(database.received[2].slotText, saveAs.string());

    // What the next run starts from.
    EXPECT_EQ(ReadViewerValue("AvgRefCh", "", 40), "231");
    EXPECT_EQ(ReadViewerValue("AvgIncrementFile", "", 40), "SPRING");
    EXPECT_EQ(regparam::Read(*Mx610, regparam::LastSaveFName), "SPRING05");
}

TEST_F(AverageTestsTest, ShiftedGridsOfTheOlderFormatLineUpOnTheReference)
{
    ostrelApp &app = startViewer();
    // File 1 starts two numbers lower, so its third line meets file 2's first.
    const fs::path a = writeRun("OLDA", 70, 5, 1, 1, 45);
    const fs::path b = writeRun("OLDB", 60, 6, 3, 1, 45);
    const std::vector<float> wordA = valuesOf(a, 13);
    const std::vector<float> wordB = valuesOf(b, 13);
    saveAs = suite() / "Data" / "OLDAVG.QKD";
    deleteSources = false;

    average({a, b});

    EXPECT_EQ(shownRange, std::vector<std::string>({"3", "62", "1"}));
    ASSERT_TRUE(fs::exists(saveAs));
    EXPECT_GE(validate(saveAs), 0);
    EXPECT_EQ(app.ShownFileLabel(), saveAs.string());
    const std::vector<float> lineNumbers = valuesOf(saveAs, LineNo);
    ASSERT_EQ(lineNumbers.size(), 60U);
    EXPECT_EQ(lineNumbers.front(), 3.0f) << "the base record is file 1's aligned line";
    const std::vector<float> word = valuesOf(saveAs, 13);
    for (std::size_t j = 0; j < word.size(); ++j) {
        const double mean = (double(wordA[j + 2]) + double(wordB[j])) / 2;
        EXPECT_NEAR(word[j], mean, resolution(wordA)) << "line " << j + 1;
    }
    EXPECT_TRUE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
}

TEST_F(AverageTestsTest, SavingOverASourceKeepsTheAveragedFile)
{
    startViewer();
    const fs::path a = writeRun("KEEPA", 50, 7);
    const fs::path b = writeRun("KEEPB", 50, 8);
    const std::string before = bytesOf(a);
    saveAs = a;

    average({a, b});

    ASSERT_EQ(deletionQuestions.size(), 1U);
    EXPECT_EQ(deletionQuestions[0].find("  KEEPA.QKD\n"), std::string::npos)
            << deletionQuestions[0];
    EXPECT_NE(deletionQuestions[0].find("Kept, being the averaged file itself:\n  KEEPA.QKD"),
              std::string::npos)
            << deletionQuestions[0];
    ASSERT_TRUE(fs::exists(a)) << "the averaged file was deleted";
    EXPECT_NE(bytesOf(a), before);
    EXPECT_GE(validate(a), 0);
    EXPECT_NE(bytesOf(a).find("avg[231]: KEEPA, KEEPB"), std::string::npos);
    EXPECT_FALSE(fs::exists(b));
}

TEST_F(AverageTestsTest, EveryExitWithoutTheAverageGivesTheTableItsFileBack)
{
    const struct
    {
        const char *what;
        bool acceptReference;
        bool mismatch; // file 2 of another data format
        const char *saveAs; // empty: the save dialog is cancelled
        const char *box; // the caption of the box expected, if any
    } exits[] = {
            {"reference cancelled", false, false, "", nullptr},
            {"averaging refused", true, true, "", "AVERAGE ERROR"},
            {"save cancelled", true, false, "", nullptr},
            {"write failed", true, false, "no such folder/X.QKD", "AVERAGE ERROR"},
    };
    ostrelApp &app = startViewer();
    const fs::path shown = writeRun("SHOWN", 30, 9);
    ASSERT_EQ(app.ViewTestData(shown.string().c_str()), 0);
    for (const auto &exit : exits) {
        const fs::path a = writeRun("EXA", 80, 10);
        const fs::path b
                = exit.mismatch ? writeRun("EXB", 80, 11, 1, 1, 51) : writeRun("EXB", 80, 11);
        acceptReference = exit.acceptReference;
        saveAs = *exit.saveAs ? suite() / exit.saveAs : fs::path();
        const std::size_t boxesBefore = boxes.requests().size();

        average({a, b});

        EXPECT_EQ(app.ShownFileLabel(), shown.string()) << exit.what;
        EXPECT_EQ(Mx610->GetNumQKLIBLoadedDataLines(), 30) << exit.what;
        EXPECT_TRUE(fs::exists(a) && fs::exists(b)) << exit.what;
        EXPECT_TRUE(deletionQuestions.empty()) << exit.what;
        const auto requests = boxes.requests();
        ASSERT_EQ(requests.size() - boxesBefore, exit.box ? 1U : 0U) << exit.what;
        if (exit.box)
            EXPECT_EQ(requests.back().caption, exit.box) << exit.what;
    }
    EXPECT_EQ(boxTexts("AVERAGE ERROR"),
              std::vector<std::string>({"DDF version numbers do not match.",
                                        "Unable to write averaged file "
                                                + (suite() / "no such folder/X.QKD").string()}));
}

TEST_F(AverageTestsTest, GridsThatDoNotLineUpKeepOkDisabled)
{
    startViewer();
    const fs::path odd = writeRun("ODD", 40, 12, 1, 2);
    const fs::path even = writeRun("EVEN", 40, 13, 2, 2);

    average({odd, even});

    EXPECT_FALSE(okEnabled);
    const std::vector<std::string> texts = boxTexts("Can't average using this channel...");
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_EQ(texts[0],
              "A Common reference channel range does NOT exist.\n\rPlease select "
              "another reference channel.\n\r(Such as LineNo.)");
    EXPECT_TRUE(saveTitles.empty());
}

TEST_F(AverageTestsTest, OneFileOrElevenAskToChooseAgain)
{
    startViewer();
    const fs::path a = writeRun("ONLY", 10, 14);
    boxes.answerWith({platform::IDYES});
    average({a});
    // Yes starts the command again once the loop runs; this time nothing is chosen.
    app()->SetAverageFileDialog(
            [this](OpenFileData &, const std::string &title, bool, std::vector<std::string> &) {
                openTitles.push_back(title);
                return false;
            });
    QCoreApplication::processEvents();
    EXPECT_EQ(openTitles.size(), 2U);
    ASSERT_EQ(boxTexts("CAN'T AVERAGE ONE FILE").size(), 1U);

    average(std::vector<fs::path>(11, a));
    const std::vector<std::string> many = boxTexts("CAN'T AVERAGE THAT MANY FILES");
    ASSERT_EQ(many.size(), 1U);
    EXPECT_NE(many[0].find("together is 10.\n"), std::string::npos);
}

TEST_F(AverageTestsTest, UntickingThePromptStopsTheQuestion)
{
    ostrelApp &app = startViewer();
    const fs::path a = writeRun("PA", 20, 15);
    const fs::path b = writeRun("PB", 20, 16);
    saveAs = suite() / "Data" / "PAVG.QKD";
    untickPrompt = true;
    deleteSources = false;

    average({a, b});
    EXPECT_TRUE(promptTicked);
    EXPECT_EQ(ReadViewerValue("Prompt to del avg file", "", 8), "0");
    EXPECT_FALSE(app.Document().PromptDeleteAverage());

    untickPrompt = false;
    deleteSources = true;
    saveAs = suite() / "Data" / "PAVG2.QKD";
    average({a, b});
    EXPECT_EQ(deletionQuestions.size(), 1U) << "asked only the first time";
    EXPECT_TRUE(fs::exists(a) && fs::exists(b));
    EXPECT_TRUE(fs::exists(saveAs));

    // The menu's command turns it on again.
    app.Command(cmd::CM_PROMPTDELETEFILES);
    EXPECT_EQ(ReadViewerValue("Prompt to del avg file", "", 8), "1");
}

} // namespace
