// The printer program run as the viewer starts it: the path as the whole parameter text, the
// group as the show value, the job written as a PDF into QK_PRINT_TO_FILE's folder.

#include "printer/print_host.h"

#include "platform/files.h"
#include "platform/process.h"
#include "support/registry_values.h"
#include "tests/common/session_fixture.h"
#include "tests/printer/host_test_files.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Two minutes in milliseconds. The limit holds for each single wait, so a test that waits for ten
// printers in turn can take longer than this before it gives up.
constexpr int RunTimeoutMs = 120000;

// A program of the test tools, looked for along PATH.
fs::path toolPath(const std::string &name)
{
    // When PATH is not set, the two usual system folders are searched instead. An empty result
    // means that no folder holds the tool.
    const char *path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t at = 0;
    // The comparison includes the size itself, so that a last empty piece still ends the loop
    // normally. For "/a:/b" the pieces start at 0 and 3; then at becomes 6, past the size of 5,
    // and the loop stops.
    while (at <= folders.size()) {
        std::size_t end = folders.find(':', at);
        if (end == std::string::npos)
            end = folders.size();
        const fs::path candidate = fs::path(folders.substr(at, end - at)) / name;
        // Empty pieces are skipped, because the candidate would then be the bare name, looked up
        // in the current folder.
        if (end > at && fs::exists(candidate))
            return candidate;
        at = end + 1;
    }
    return {};
}

// The PDF's text as pdftotext lays it out; empty when it cannot be read.
std::string pdfText(const fs::path &pdf)
{
    const fs::path tool = toolPath("pdftotext");
    EXPECT_FALSE(tool.empty()) << "pdftotext (poppler-utils) is needed";
    // The text goes beside the PDF under another ending: run-group0.pdf gives run-group0.txt.out.
    const fs::path text = fs::path(pdf).replace_extension(".txt.out");
    std::optional<platform::Process> process
            = platform::startProcess(tool, {"-layout", pdf.string(), text.string()});
    int code = -1;
    // Not started, not finished in time and a non-zero exit code all give the empty text. The
    // callers then fail when they look for their words in it.
    if (!process || process->wait(RunTimeoutMs, &code) != platform::Process::Wait::Exited
        || code != 0)
        return {};
    std::ifstream in(text, std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function and not a string.
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The text lies in the output folder when the PDF does, and pdfs() lists each entry there.
    // Left behind, it would break the next round's check for a single report.
    fs::remove(text);
    return content;
}

class HostProgram : public qktest::SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the work folder is used.
        if (HasFatalFailure())
            return;
        out_ = workDir() / "printed";
        fs::create_directories(out_);
        // The settings as the demo's suite holds them.
        ASSERT_TRUE(SetSuiteRegString("Systems", "Active System", "Demo"));
        ASSERT_TRUE(SetSuiteRegString("Paths\\Active", "Programs",
                                      fs::path(QK_DATA_PRINTER).parent_path().string()));
        ASSERT_TRUE(SetSuiteRegString("Paths\\Active", "Data", workDir().string()));
        // This is the title that the PDF text is searched for later. The section switches are not
        // stored here.
        ASSERT_TRUE(SetSuiteRegString("Common", "Header 1", "Korvath Engine Test Cell"));
        ASSERT_TRUE(SetSuiteRegString("Common", "Header 2", "Bay 3"));
        ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "Print pages", "all"));
    }

    const fs::path &out() const { return out_; }

    // printTo empty: the test's own output folder.
    std::optional<platform::Process> start(const std::string &parameterText,
                                           std::optional<std::int32_t> group,
                                           const std::string &printTo = {},
                                           const std::string &libraryDir = QK_QKLIB_DIR) const
    {
        platform::StartOptions options;
        // Without a group, the program is started with no show value at all, which is a case of
        // its own and not the same as group 0.
        options.showValue = group;
        // The output folder and the library folder reach the child through its environment, so
        // each run can be given other ones without changing the test process.
        options.environment = {{"QK_PRINT_TO_FILE", printTo.empty() ? out_.string() : printTo},
                               {"QK_LIBRARY_DIR", libraryDir}};
        // The path is handed over unquoted as the whole parameter text, even with a blank in it.
        // Quotes would count as part of the file name, as the "quoted tail" case shows.
        return platform::startProgram(QK_DATA_PRINTER, parameterText, options);
    }

    // Runs the printer to its end and gives its exit code. Two negative results mean that there
    // was none: -1 when the program did not start, -2 when it had not exited within the time limit
    // and was killed.
    int run(const std::string &parameterText, std::optional<std::int32_t> group,
            const std::string &printTo = {}, const std::string &libraryDir = QK_QKLIB_DIR) const
    {
        std::optional<platform::Process> process
                = start(parameterText, group, printTo, libraryDir);
        if (!process)
            return -1;
        int code = -1;
        if (process->wait(RunTimeoutMs, &code) != platform::Process::Wait::Exited) {
            process->kill();
            return -2;
        }
        return code;
    }

    // Lists each entry of the output folder, whatever its ending, so stray files show up as well.
    // The order of a directory listing is not fixed; the tests compare the list only with none or
    // one entry.
    std::vector<fs::path> pdfs() const
    {
        std::vector<fs::path> found;
        for (const auto &entry : fs::directory_iterator(out_))
            found.push_back(entry.path());
        return found;
    }

private:
    fs::path out_;
};

TEST_F(HostProgram, PrintsTheGroupsChannelsToAPdf)
{
    const hosttest::TestFile test = hosttest::engineTest(200);
    // The blank in the name checks that the path is not split at it, and that it is kept in the
    // name of the PDF.
    const fs::path path = writeFile("cell run.qkd", test.image);
    // Groups count from 0 while the page names count from 1, so group 7 prints the page "Group 8"
    // into "cell run-group7.pdf".
    for (std::int32_t group : {0, 7}) {
        SCOPED_TRACE("group " + std::to_string(group));
        ASSERT_EQ(run(path.string(), group), PrintExitDone);
        const fs::path pdf = out() / ("cell run-group" + std::to_string(group) + ".pdf");
        ASSERT_TRUE(fs::exists(pdf));
        const std::string text = pdfText(pdf);
        ASSERT_FALSE(text.empty()) << "pdftotext read nothing from " << pdf;
        EXPECT_NE(text.find("Korvath Engine Test Cell"), std::string::npos);
        EXPECT_NE(text.find("\"Group " + std::to_string(group + 1) + "\""), std::string::npos);
        for (std::uint16_t number : test.pages[group].channels) {
            const qktestdata::Channel *channel = test.data.channel(number);
            ASSERT_NE(channel, nullptr);
            EXPECT_NE(text.find(channel->name), std::string::npos) << channel->name;
        }
        // A channel of another group only, not printed here.
        const hosttest::Page &other = test.pages[(group + 1) % 10];
        for (std::uint16_t number : other.channels) {
            // engineTest deals out the configured channels three to a page and starts again from
            // the first when they run out, so two neighbouring pages can hold the same channel.
            // Such a channel rightly appears in this report and is left out of the check.
            bool shared = false;
            for (std::uint16_t mine : test.pages[group].channels)
                shared = shared || mine == number;
            const std::string &name = test.data.channel(number)->name;
            // Names of up to three characters are not checked, as they could turn up as some other
            // word of the report. The blanks around the longer ones keep a match inside a longer
            // word from counting.
            if (!shared && name.size() > 3) {
                EXPECT_EQ(text.find(" " + name + " "), std::string::npos) << name;
            }
        }
    }
}

TEST_F(HostProgram, BadInputsPrintNothingAndFail)
{
    const hosttest::TestFile test = hosttest::engineTest(50);
    const fs::path good = writeFile("good.qkd", test.image);
    std::string damaged = test.image;
    // XOR with a non-zero value changes the byte whatever it held, so the head is sure to differ
    // from the good file.
    damaged[1] ^= 0x33;
    const fs::path broken = writeFile("broken.qkd", damaged);
    // The cut falls inside the file: the channel order block alone holds ten pages of 309 bytes,
    // more than 2000.
    const fs::path cut = writeFile("cut.qkd", test.image.substr(0, 2000));

    struct BadRun
    {
        const char *what;
        std::string text;
        std::optional<std::int32_t> group;
        int code;
    };
    // Each run has one fault only: the file cases use a valid group, and the group cases use the
    // good file. Group 10 is the first number past the ten pages, and -1 the last before them.
    const BadRun runs[] = {
            {"missing file", (workDir() / "missing.qkd").string(), 0, PrintExitInvalidFile},
            {"damaged head", broken.string(), 0, PrintExitInvalidFile},
            {"cut file", cut.string(), 1, PrintExitInvalidFile},
            {"empty tail", "", 0, PrintExitInvalidFile},
            {"quoted tail", "\"" + good.string() + "\"", 0, PrintExitInvalidFile},
            {"group 10", good.string(), 10, PrintExitBadGroup},
            {"no show value", good.string(), std::nullopt, PrintExitBadGroup},
            {"group -1", good.string(), -1, PrintExitBadGroup},
    };
    for (const BadRun &bad : runs)
        EXPECT_EQ(run(bad.text, bad.group), bad.code) << bad.what;
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(pdfs().empty()) << pdfs().front();
}

TEST_F(HostProgram, NoLibraryOrAnUnwritableOutputFails)
{
    const fs::path good = writeFile("good.qkd", hosttest::engineTest(20).image);
    const fs::path emptyFolder = workDir() / "no-library";
    fs::create_directories(emptyFolder);
    // A folder that the PDF writer cannot write into.
    const fs::path notAFolder = writeFile("not-a-folder", "x");

    // The empty braces keep the usual output folder, so the missing library is the only thing
    // wrong in this run.
    EXPECT_EQ(run(good.string(), 0, {}, emptyFolder.string()), PrintExitNoLibrary);
    // The target is an ordinary file, so no PDF can be created beneath it, and the printer has to
    // report that through its exit code.
    EXPECT_EQ(run(good.string(), 0, notAFolder.string()), PrintExitPrinterError);
    EXPECT_TRUE(pdfs().empty()) << pdfs().front();
}

TEST_F(HostProgram, TenPrintersAtOnceOnOneFileAllPrint)
{
    const hosttest::TestFile test = hosttest::engineTest(400);
    const fs::path path = writeFile("shared.qkd", test.image);
    std::vector<platform::Process> printers;
    // All ten are started before the first wait, so that their runs can overlap on the one file.
    // Waiting inside this loop would print them one after another.
    for (std::int32_t group = 0; group < 10; ++group) {
        std::optional<platform::Process> started = start(path.string(), group);
        ASSERT_TRUE(started) << group;
        printers.push_back(std::move(*started));
    }
    // Waiting in order loses nothing: a printer that ended earlier still gives its exit code when
    // its turn comes. The PDFs are looked at only after all ten have exited.
    for (std::int32_t group = 0; group < 10; ++group) {
        int code = -1;
        ASSERT_EQ(printers[group].wait(RunTimeoutMs, &code), platform::Process::Wait::Exited);
        EXPECT_EQ(code, PrintExitDone) << group;
    }
    for (std::int32_t group = 0; group < 10; ++group) {
        const fs::path pdf = out() / ("shared-group" + std::to_string(group) + ".pdf");
        ASSERT_TRUE(fs::exists(pdf)) << pdf;
        const std::string text = pdfText(pdf);
        EXPECT_NE(text.find("\"Group " + std::to_string(group + 1) + "\""), std::string::npos)
                << group;
        // Every printer had the whole file: its data rows reach the last line.
        const qktestdata::Channel *first = test.data.channel(test.pages[group].channels[0]);
        EXPECT_NE(text.find(first->name), std::string::npos) << group;
        EXPECT_NE(text.find("400 lines total"), std::string::npos) << group;
    }
}

// The page count pdfinfo reads from the PDF; -1 when it cannot read it.
int pdfPages(const fs::path &pdf)
{
    const fs::path tool = toolPath("pdfinfo");
    EXPECT_FALSE(tool.empty()) << "pdfinfo (poppler-utils) is needed";
    // QProcess is used here because the answer is read from the tool's standard output, while
    // pdftotext writes a file.
    QProcess process;
    process.start(QString::fromStdString(tool.string()), {QString::fromStdString(pdf.string())});
    // waitForFinished is also false when the program could not start, so that case gives -1 as
    // well.
    if (!process.waitForFinished(RunTimeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return -1;
    const std::string text = process.readAllStandardOutput().toStdString();
    const std::size_t at = text.find("Pages:");
    // The 6 is the length of "Pages:"; atoi skips the blanks that follow, so "Pages:   12" gives
    // 12.
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 6);
}

TEST_F(HostProgram, ALinkAtTheReportsNameIsReplacedNotWrittenThrough)
{
    const fs::path good = writeFile("linked.qkd", hosttest::engineTest(60).image);
    // The folder holds this one file and nothing else, which the count at the end of each pass
    // relies on.
    const fs::path victim = writeFile("elsewhere/precious.txt", "not a report");
    const fs::path absent = workDir() / "elsewhere" / "absent.pdf";
    const fs::path folder = victim.parent_path();
    struct Case
    {
        const char *what;
        fs::path pointsAt;
    };
    // The three links would go wrong in different ways if followed: the first would overwrite the
    // text file, the second would create absent.pdf, and the third leads to a folder.
    const Case cases[] = {
            {"a link to a file", victim},
            {"a dangling link", absent},
            {"a link to a folder", folder},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path pdf = out() / "linked-group0.pdf";
        // Removes the report of the pass before, since create_symlink fails on a name that exists.
        // On a link, remove takes the link itself and not its target; in the first pass there is
        // nothing to remove.
        fs::remove(pdf);
        fs::create_symlink(c.pointsAt, pdf);
        ASSERT_EQ(run(good.string(), 0), PrintExitDone);
        // The report stands at its name as a file of its own ...
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(pdf)));
        // A regular file alone could still be empty or cut short; a page count shows that pdfinfo
        // can read it as a PDF.
        EXPECT_GT(pdfPages(pdf), 0);
        // ... and nothing the link pointed at was touched.
        EXPECT_EQ(*platform::readWholeFile(victim), "not a report");
        // A dangling link followed on writing would have created its target.
        EXPECT_FALSE(fs::exists(absent));
        int inFolder = 0;
        for ([[maybe_unused]] const auto &entry : fs::directory_iterator(folder))
            ++inFolder;
        // Only precious.txt may be here; a second entry would mean that the printer left something
        // in the linked folder.
        EXPECT_EQ(inFolder, 1);
    }
}

TEST_F(HostProgram, TenPrintersWritingOneNameLeaveOneWholeReport)
{
    // Ten tests of different lengths, all named run.qkd: their reports share one name.
    std::vector<fs::path> paths;
    std::vector<std::uint32_t> lineCounts;
    for (std::uint32_t k = 0; k < 10; ++k) {
        // The counts run from 200 to 1280 in steps of 120. As they all differ, the line total
        // printed in a report tells which test it came from.
        lineCounts.push_back(200 + 120 * k);
        // Each file has a folder of its own, cell0 to cell9, but the report is named after the
        // file name alone, so all ten aim at run-group0.pdf.
        paths.push_back(writeFile("cell" + std::to_string(k) + "/run.qkd",
                                  hosttest::engineTest(lineCounts.back()).image));
    }
    // A race: written in place, a round often ends with a report mixed of several.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<platform::Process> printers;
        for (const fs::path &path : paths) {
            std::optional<platform::Process> started = start(path.string(), 0);
            ASSERT_TRUE(started) << path;
            printers.push_back(std::move(*started));
        }
        // The checks need all ten to have exited, since a printer still running could replace the
        // report while it is read. Each must also report success, even when another one's report
        // is left at the name.
        for (std::size_t k = 0; k < printers.size(); ++k) {
            int code = -1;
            ASSERT_EQ(printers[k].wait(RunTimeoutMs, &code), platform::Process::Wait::Exited);
            EXPECT_EQ(code, PrintExitDone) << k;
        }
        // One report, whole: pdfinfo reads it, and it is one printer's report from its first
        // page to its last.
        ASSERT_EQ(pdfs(), std::vector<fs::path> {out() / "run-group0.pdf"});
        const fs::path pdf = out() / "run-group0.pdf";
        const int pages = pdfPages(pdf);
        ASSERT_GT(pages, 0) << "pdfinfo cannot read the report";
        const std::string text = pdfText(pdf);
        // Which printer wins is open, so any of the ten counts will do; -1 remains when the text
        // holds none of them.
        int whose = -1;
        for (std::size_t k = 0; k < lineCounts.size(); ++k) {
            if (text.find(std::to_string(lineCounts[k]) + " lines total") != std::string::npos)
                whose = int(k);
        }
        ASSERT_GE(whose, 0) << "the report names none of the tests' line counts";
        // Each page's footer must name the page count that pdfinfo gives. With 12 pages, that is
        // "Page 1 of 12" to "Page 12 of 12"; parts from a report of another length would carry
        // another total.
        for (int page = 1; page <= pages; ++page) {
            const std::string footer
                    = "Page " + std::to_string(page) + " of " + std::to_string(pages);
            EXPECT_NE(text.find(footer), std::string::npos) << footer;
        }
    }
}

} // namespace
