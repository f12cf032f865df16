// Print and Print Setup against the real printer program printing to PDFs: which groups print,
// in whose channel order, what the user's file keeps, and what is refused before anything
// starts.

#include "viewer_fixture.h"

#include "viewer/core/command_ids.h"
#include "viewer/dialogs/print_setup_dialog.h"
#include "viewer/dialogs/qk_tprinter.h"
#include "viewer/output/print_job.h"

#include "platform/files.h"

#include "support/registry_values.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace viewertest;

// A printer that takes longer than this is stuck.
constexpr auto PrintersTimeout = std::chrono::seconds(120);

// The fixture links the real printer program into the suite, sends its output to pdfFolder_
// through the environment and switches the prompt off, so CM_PRINT starts printers straight away.
// A test then checks app.PrintJobs() while the jobs still exist, lets waitForPrinters run them to
// the end, and reads the results with printedFiles and pdfText. printFolders and captions show
// what a print left behind and what the user was told.
class PrintTest : public ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        if (HasFatalFailure())
            return;
        fs::create_symlink(QK_DATA_PRINTER, suite() / "Programs" / "QKDataPrinter");
        pdfFolder_ = workDir() / "printed";
        fs::create_directories(pdfFolder_);
        ::setenv("QK_PRINT_TO_FILE", pdfFolder_.c_str(), 1);
        ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Prompt before print", "FALSE"));
    }

    // The variable belongs to the whole process, so it is removed here, or a later test in the
    // same run would still print into this test's folder.
    void TearDown() override
    {
        ::unsetenv("QK_PRINT_TO_FILE");
        ViewerTest::TearDown();
    }

    // The event loop runs until every printer the viewer started has ended.
    bool waitForPrinters(ostrelApp &app) const
    {
        const auto until = std::chrono::steady_clock::now() + PrintersTimeout;
        while (!app.PrintJobs().empty()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            // processEvents returns as soon as nothing is pending, well before its 50 ms, so the
            // short sleep keeps the loop from spinning at full speed.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The finished job is deleted later.
        QCoreApplication::processEvents();
        return true;
    }

    // A directory is iterated in no particular order; the sorted names let a test compare the
    // whole list, which also catches a PDF too many.
    std::vector<std::string> printedFiles() const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(pdfFolder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The final "-" makes pdftotext write to standard output. A tool that cannot start or takes
    // over a minute gives an empty text, in which a caller's search finds nothing, so the test
    // fails instead of passing unread.
    std::string pdfText(const std::string &name) const
    {
        QProcess tool;
        tool.start("pdftotext",
                   {"-layout", QString::fromStdString((pdfFolder_ / name).string()), "-"});
        if (!tool.waitForFinished(60000))
            return {};
        return tool.readAllStandardOutput().toStdString();
    }

    // The error code turns a missing parent folder into an empty list instead of an exception, so
    // a print that never made a folder and one that removed its folder look the same here.
    std::vector<std::string> printFolders() const
    {
        std::vector<std::string> names;
        const fs::path parent = suite() / "Temp" / std::string(printjob::ParentFolderName);
        std::error_code ignored;
        for (const auto &entry : fs::directory_iterator(parent, ignored))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::vector<std::string> captions() const
    {
        std::vector<std::string> found;
        for (const auto &box : boxes.requests())
            found.push_back(box.caption);
        return found;
    }

    fs::path pdfFolder_;
};

// The bytes alone would miss a file rewritten with the same contents; the modification time, kept
// to the nanosecond, shows that too.
struct FileState
{
    std::string bytes;
    struct timespec modified
    {
    };
};

FileState StateOf(const fs::path &path)
{
    FileState state;
    state.bytes = *platform::readWholeFile(path);
    struct stat info
    {
    };
    ::stat(path.c_str(), &info);
    state.modified = info.st_mtim;
    return state;
}

// The viewer's own order: page 0 the file's page 3 backwards under a name of its own, page 1
// empty, page 2 the file's page 5.
std::string ViewerOrder(const hosttest::TestFile &test)
{
    std::vector<hosttest::Page> pages(10);
    // Reverse iterators turn the channel list round, for example 4, 7, 9 into 9, 7, 4, so output
    // in the file's own order can be told from output in the viewer's.
    pages[0] = {"Viewer order", {test.pages[3].channels.rbegin(), test.pages[3].channels.rend()}};
    pages[1] = {"Nothing here", {}};
    pages[2] = test.pages[5];
    // These pages get names but no channels: p = 3 gives "Page 4" and p = 9 gives "Page 10".
    // Groups 0 and 2 are then the only ones that can have something to print.
    for (int p = 3; p < 10; ++p)
        pages[p] = {"Page " + std::to_string(p + 1), {}};
    return hosttest::channelOrderBlock(pages);
}

// The block must hold at least ChannelOrderBlockSize bytes, since that many are copied whatever
// its length. The order goes to the document in memory, and the tests compare the file before and
// after a print to see that it stays there.
void ApplyOrder(ostrelApp &app, const std::string &block)
{
    std::array<std::uint8_t, ChannelOrderBlockSize> order {};
    std::memcpy(order.data(), block.data(), order.size());
    app.Document().ApplyChannelOrder(order);
}

TEST_F(PrintTest, EachChosenGroupWithChannelsPrintsInTheViewersOrderAndTheFileStaysAsItWas)
{
    hosttest::TestFile test;
    const fs::path path = writeTest("Cell run", 60, &test);
    ostrelApp &app = startViewer();
    ASSERT_EQ(app.ViewTestData(path.string().c_str()), 0);
    ApplyOrder(app, ViewerOrder(test));
    const FileState before = StateOf(path);
    // Group 1 is chosen but has no channels in the viewer's order: it is left out.
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Print Groups", "1,1,1,0,0,0,0,0,0,0"));

    app.Command(cmd::CM_PRINT);
    ASSERT_EQ(app.PrintJobs().size(), 1u);
    // The path is copied now because the job leaves the list once its printers end, and the folder
    // is checked after that.
    const fs::path folder = app.PrintJobs().front()->Folder();
    EXPECT_TRUE(app.PrintJobs().front()->OrderWritten());
    EXPECT_EQ(app.PrintJobs().front()->PrintersStarted(), 2u);
    ASSERT_TRUE(waitForPrinters(app)) << "the printers did not end";

    EXPECT_EQ(printedFiles(),
              (std::vector<std::string> {"Cell run-group0.pdf", "Cell run-group2.pdf"}));
    const std::string first = pdfText("Cell run-group0.pdf");
    EXPECT_NE(first.find("\"Viewer order\""), std::string::npos) << first.substr(0, 2000);
    // The viewer's order, not the file's: the channels in the order the page gives them.
    std::size_t at = 0;
    for (auto it = test.pages[3].channels.rbegin(); it != test.pages[3].channels.rend(); ++it) {
        const std::string &name = test.data.channel(*it)->name;
        // The search resumes behind the previous name: a name of four letters found at 100 moves
        // the start to 104. A channel printed too early is therefore not found, unless its name
        // turns up again later.
        const std::size_t found = first.find(name, at);
        ASSERT_NE(found, std::string::npos) << name << " after " << at;
        at = found + name.size();
    }
    const std::string third = pdfText("Cell run-group2.pdf");
    // Group 2 of the viewer's order is the file's page 5, so that page's name is expected, not the
    // name of the file's page 2.
    EXPECT_NE(third.find("\"" + test.pages[5].name + "\""), std::string::npos);
    EXPECT_NE(third.find("Cell run"), std::string::npos);

    const FileState after = StateOf(path);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(printFolders().empty());
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(PrintTest, NothingStartsForAFileThatIsGoneOrDamaged)
{
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "gone");
        const fs::path path = writeTest("Gone", 20);
        ostrelApp &app = startViewer();
        ASSERT_EQ(app.ViewTestData(path.string().c_str()), 0);
        // The file is lost or overwritten after it was loaded, so the viewer still shows the test
        // and only the print can notice.
        if (damaged)
            std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a test";
        else
            fs::remove(path);
        // Both rounds share one list of boxes, so each counts from where it started: exactly one
        // new box per refused print.
        const std::size_t before = boxes.requests().size();

        app.Command(cmd::CM_PRINT);
        EXPECT_TRUE(app.PrintJobs().empty());
        const auto requests = boxes.requests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().caption.rfind("Print Problem", 0), 0u)
                << requests.back().caption;
        EXPECT_NE(requests.back().text.find(path.string()), std::string::npos);
        EXPECT_TRUE(printedFiles().empty());
        EXPECT_TRUE(printFolders().empty());
    }
}

// Three refusals follow one another: no chosen group with channels, the error flag, and no printer
// program. The first two causes are cleared before the next step, so each box belongs to one cause
// and the box count rises by one each time.
TEST_F(PrintTest, APrintThatCannotHappenSaysWhyAndStartsNothing)
{
    const fs::path path = writeTest("Refused", 20);
    ostrelApp &app = startViewer();
    ASSERT_EQ(app.ViewTestData(path.string().c_str()), 0);
    const FileState before = StateOf(path);

    // No chosen group has channels: the file's page 1 has them, but only group 9 is chosen
    // and the shown order leaves it empty.
    std::vector<hosttest::Page> pages(10, hosttest::Page {"Empty", {}});
    pages[0] = {"Full", {1}};
    ApplyOrder(app, hosttest::channelOrderBlock(pages));
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Print Groups", "0,0,0,0,0,0,0,0,0,1"));
    app.Command(cmd::CM_PRINT);
    ASSERT_EQ(captions(), std::vector<std::string> {"Print Problem"});

    // Group 0 is the page "Full", which has a channel, so the choice of groups is no longer a
    // reason to refuse.
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Print Groups", "1"));
    MathErrorFlag = 1;
    app.Command(cmd::CM_PRINT);
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_NE(boxes.requests().back().text.find("invalid for one or more mathematical"),
              std::string::npos);
    // The flag is global: left set, it could be the reason for the next refusal and would stay on
    // for later tests.
    MathErrorFlag = 0;

    fs::remove(suite() / "Programs" / "QKDataPrinter");
    app.Command(cmd::CM_PRINT);
    ASSERT_EQ(boxes.requests().size(), 3u);
    EXPECT_NE(boxes.requests().back().text.find("QKDataPrinter.exe\""), std::string::npos);

    EXPECT_TRUE(app.PrintJobs().empty());
    EXPECT_TRUE(printedFiles().empty());
    EXPECT_TRUE(printFolders().empty()) << "no copy is made for a print that cannot happen";
    const FileState after = StateOf(path);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
}

// Print Setup driven through its controls as a user leaves them.
class PrintSetupTest : public PrintTest
{
protected:
    // The dialog is shown, changed by the script, and ended with the button the script
    // presses; a dialog that stays open (refused) is cancelled.
    void script(ostrelApp &app, std::function<void(PAGE_SEL_DIALOG &)> change,
                int button = PAGE_SEL_DIALOG::ApplyResult)
    {
        // The runner is called later, from inside app.Command, so it holds its own copies of
        // change and button. What change itself captures by reference must live until that command
        // is done.
        app.SetPrintSetupRunner([this, change, button](PAGE_SEL_DIALOG &dialog) {
            dialog.show();
            change(dialog);
            shownPrinter = dialog.SelectedPrinterText().toStdString();
            dialog.CloseWith(button);
            // CloseWith can leave the dialog open when it refuses the input. The dialog's own
            // result would then tell of no decision, so the viewer is given Cancel and stores
            // nothing.
            const int result
                    = dialog.isVisible() ? PAGE_SEL_DIALOG::CancelResult : dialog.result();
            dialog.hide();
            return result;
        });
    }

    // An absent value comes back as "<missing>", which keeps it apart from one stored as an empty
    // text.
    std::string stored(const char *name) const
    {
        std::string text;
        return GetSuiteRegString(OstrelSettingsKey, name, text, 512, false) ? text : "<missing>";
    }

    std::string shownPrinter;
};

TEST_F(PrintSetupTest, ApplyKeepsWhatTheUserLeftAndCancelKeepsNothing)
{
    hosttest::TestFile test;
    const fs::path path = writeTest("Setup", 200, &test);
    ostrelApp &app = startViewer();
    ASSERT_EQ(app.ViewTestData(path.string().c_str()), 0);
    std::vector<hosttest::Page> pages = test.pages;
    pages[4].channels.clear();
    ApplyOrder(app, hosttest::channelOrderBlock(pages));

    script(app, [&](PAGE_SEL_DIALOG &dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Print Setup");
        EXPECT_TRUE(dialog.GroupBox(0)->isChecked());
        EXPECT_EQ(dialog.GroupBox(3)->text().toStdString(), test.pages[3].name);
        // A group without channels cannot be chosen.
        EXPECT_FALSE(dialog.GroupBox(4)->isEnabled());
        EXPECT_FALSE(dialog.GroupBox(4)->isChecked());
        // The range texts follow the choice of all pages or a range.
        EXPECT_TRUE(dialog.Button(PAGE_SEL_DIALOG::AllPagesButton)->isChecked());
        EXPECT_TRUE(dialog.FromEdit()->isReadOnly());
        dialog.Button(PAGE_SEL_DIALOG::PageRangeButton)->click();
        EXPECT_FALSE(dialog.FromEdit()->isReadOnly());
        EXPECT_TRUE(dialog.ToEdit()->isEnabled());
        // Hidden but kept: the header page and column data switches.
        EXPECT_FALSE(dialog.Button(PAGE_SEL_DIALOG::HeaderPageBox)->isVisible());
        EXPECT_TRUE(dialog.Button(PAGE_SEL_DIALOG::HeaderPageBox)->isChecked());
        dialog.GroupBox(0)->setChecked(false);
        dialog.GroupBox(2)->setChecked(true);
        dialog.FromEdit()->setText("2");
        dialog.ToEdit()->setText("3");
        dialog.Button(PAGE_SEL_DIALOG::AveragesBox)->setChecked(true);
        dialog.Button(PAGE_SEL_DIALOG::MaximumsBox)->setChecked(false);
    });
    app.Command(cmd::CM_PRINTSETUP);
    EXPECT_TRUE(app.PrintJobs().empty()) << "Apply prints nothing";
    EXPECT_EQ(stored("Print Groups"), "0,0,1,0,0,0,0,0,0,0");
    EXPECT_EQ(stored("Print pages"), "range");
    EXPECT_EQ(stored("Print start page"), "2");
    EXPECT_EQ(stored("Print end page"), "3");
    EXPECT_EQ(stored("Print averages"), "1");
    EXPECT_EQ(stored("Print maximums"), "0");
    EXPECT_EQ(stored("Print Header Pg"), "1");
    EXPECT_EQ(stored("Prompt before print"), "FALSE");
    EXPECT_EQ(app.Document().Display().groups[0].printGroup, 0);
    EXPECT_EQ(app.Document().Display().groups[2].printGroup, 1);
    // The entered 2 and 3 are elements 1 and 2. Element 0 is 0 for a range here and 1 after a
    // Print from the dialog, as a later test checks.
    EXPECT_EQ(app.Document().PrintRange(),
              (std::array<std::uint16_t, 5> {0, 2, 3, 0xFFFF, 0xFFFF}));

    // The next showing starts where the user left it; Cancel keeps nothing of its changes.
    script(
            app,
            [&](PAGE_SEL_DIALOG &dialog) {
                EXPECT_TRUE(dialog.GroupBox(2)->isChecked());
                EXPECT_TRUE(dialog.Button(PAGE_SEL_DIALOG::PageRangeButton)->isChecked());
                EXPECT_EQ(dialog.FromEdit()->text(), "2");
                EXPECT_TRUE(dialog.Button(PAGE_SEL_DIALOG::AveragesBox)->isChecked());
                dialog.GroupBox(5)->setChecked(true);
            },
            PAGE_SEL_DIALOG::CancelResult);
    app.Command(cmd::CM_PRINTSETUP);
    EXPECT_EQ(stored("Print Groups"), "0,0,1,0,0,0,0,0,0,0");
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(PrintSetupTest, AStartPageAfterTheEndPageIsRefused)
{
    const fs::path path = writeTest("Range", 200);
    ostrelApp &app = startViewer();
    ASSERT_EQ(app.ViewTestData(path.string().c_str()), 0);
    // "All" selected or not, the numbers are checked.
    for (const bool all : {false, true}) {
        script(app, [&](PAGE_SEL_DIALOG &dialog) {
            dialog.Button(all ? PAGE_SEL_DIALOG::AllPagesButton : PAGE_SEL_DIALOG::PageRangeButton)
                    ->click();
            dialog.FromEdit()->setText("5");
            dialog.ToEdit()->setText("3");
        });
        // 5 is greater than 3 in both rounds, so the dialog stays open, the script turns that into
        // Cancel, and each round adds one box.
        app.Command(cmd::CM_PRINTSETUP);
    }
    const auto requests = boxes.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto &box : requests) {
        EXPECT_EQ(box.caption, "Invalid Page Numbers");
        EXPECT_EQ(box.text, "Start page cannot be greater than end page");
    }
    EXPECT_EQ(stored("Print start page"), "<missing>");
}

TEST_F(PrintSetupTest, PrintFromTheDialogPrintsTheGroupsChosenThereOnTheChosenPrinter)
{
    hosttest::TestFile test;
    const fs::path path = writeTest("From setup", 40, &test);
    ostrelApp &app = startViewer();
    ASSERT_EQ(app.ViewTestData(path.string().c_str()), 0);
    // The chooser answers in place of a printer selection, so the button's click needs no user and
    // gives a fixed name.
    app.GetPrinter()->SetChooser([](QWidget *, const std::string &) {
        return std::optional<std::string>("bay3-laser");
    });
    script(
            app,
            [&](PAGE_SEL_DIALOG &dialog) {
                dialog.Button(PAGE_SEL_DIALOG::PrinterButton)->click();
                dialog.GroupBox(0)->setChecked(false);
                dialog.GroupBox(7)->setChecked(true);
            },
            PAGE_SEL_DIALOG::PrintResult);
    app.Command(cmd::CM_PRINTSETUP);
    EXPECT_EQ(shownPrinter.rfind("Selected printer: bay3-laser on", 0), 0u) << shownPrinter;
    // The printer program reads the chosen printer from here.
    EXPECT_EQ(stored("Print printer name"), "bay3-laser");
    // Checked before the wait, because waitForPrinters returns true at once when no job was
    // started.
    ASSERT_EQ(app.PrintJobs().size(), 1u);
    ASSERT_TRUE(waitForPrinters(app));
    EXPECT_EQ(printedFiles(), std::vector<std::string> {"From setup-group7.pdf"});
    // No order was applied here, so group 7 is the file's own page 7.
    EXPECT_NE(pdfText("From setup-group7.pdf").find("\"" + test.pages[7].name + "\""),
              std::string::npos);
    // Print sets the range to every page of the shown test.
    EXPECT_EQ(app.Document().PrintRange()[0], 1);
    EXPECT_EQ(app.Document().PrintRange()[2], app.Document().PrintedPages());
}

TEST_F(PrintSetupTest, PrintAsksFirstWhenThePromptIsOn)
{
    const fs::path path = writeTest("Prompted", 20);
    ostrelApp &app = startViewer();
    ASSERT_EQ(app.ViewTestData(path.string().c_str()), 0);
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Prompt before print", "true"));
    int shown = 0;
    // The runner only counts its calls and cancels, which shows that CM_PRINT came to the setup
    // dialog without any printer being started.
    script(
            app, [&](PAGE_SEL_DIALOG &) { ++shown; }, PAGE_SEL_DIALOG::CancelResult);
    app.Command(cmd::CM_PRINT);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(app.PrintJobs().empty()) << "a cancelled question prints nothing";
}

} // namespace
