// The printer program printing to a real print queue: a scheduler of the test's own (its
// configuration, spool and log in a folder of the test, listening on a private socket), a
// PDF queue as the default printer, and the printer started as the viewer starts it, without
// QK_PRINT_TO_FILE. The queue's backend writes the job as a PDF into the test's folder, where
// it is read back. Tests of the chosen printer add a second PDF queue with an output folder of
// its own, so that where a job went is told by the folder it lands in.

#include "printer/print_host.h"

#include "support/print_settings.h"
#include "support/registry_values.h"
#include "tests/common/session_fixture.h"
#include "tests/printer/host_test_files.h"

#include "platform/process.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int RunTimeoutMs = 120000;
constexpr int ToolTimeoutMs = 60000;
// The bounded waits for the scheduler to listen and for a job to come out of the queue.
constexpr int StartWaitMs = 30000;
constexpr int JobWaitMs = 180000;

const fs::path Cupsd = "/usr/sbin/cupsd";
const fs::path PdfBackend = "/usr/lib/cups/backend/cups-pdf";
const fs::path PdfModel = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
// The PDF backend reads its settings from here only: a file per queue, named after the queue.
const fs::path BackendConfigFolder = "/etc/cups";

// A program of the test tools, looked for along PATH and in the system folders.
fs::path toolPath(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::string folders = std::string(path ? path : "") + ":/usr/sbin:/usr/bin:/sbin:/bin";
    std::size_t at = 0;
    while (at <= folders.size()) {
        std::size_t end = folders.find(':', at);
        if (end == std::string::npos)
            end = folders.size();
        const fs::path candidate = fs::path(folders.substr(at, end - at)) / name;
        std::error_code unreadable; // a folder of PATH that cannot be read holds nothing
        if (end > at && fs::exists(candidate, unreadable))
            return candidate;
        at = end + 1;
    }
    return {};
}

void writeText(const fs::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

void writeLines(const fs::path &path, const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    writeText(path, text);
}

std::string readText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {(std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()};
}

// The end of the scheduler's log, for a failure's message.
std::string logTail(const fs::path &path)
{
    const std::string text = readText(path);
    constexpr std::size_t Keep = 6000;
    return text.size() > Keep ? "...\n" + text.substr(text.size() - Keep) : text;
}

// A PDF queue of the test's scheduler and the folder its backend writes the jobs to.
struct Queue
{
    std::string name;
    fs::path out;
};

struct ToolRun
{
    bool ok = false; // ran and exited with 0
    std::string out;
    std::string err;
};

// What pdfinfo reports of a PDF: its page count and its first page's size in points.
struct PdfInfo
{
    int pages = -1;
    std::string size; // "595 x 842" as pdfinfo prints it, rounded to whole points
};

class CupsPrint : public qktest::SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string missing;
        for (const fs::path &needed : {Cupsd, PdfBackend, PdfModel})
            if (std::error_code unreadable; !fs::exists(needed, unreadable))
                missing += " " + needed.string();
        for (const char *tool : {"lpadmin", "lpoptions", "lpstat", "pdfinfo", "pdftotext"})
            if (toolPath(tool).empty())
                missing += std::string(" ") + tool;
        if (!missing.empty())
            GTEST_SKIP() << "CUPS with the PDF queue (scripts/setup: cups, "
                            "printer-driver-cups-pdf) is not installed; missing:"
                         << missing;
        // The printer is to print, not to write a PDF of its own.
        ::unsetenv("QK_PRINT_TO_FILE");
        if (::geteuid() != 0)
            GTEST_SKIP() << "the test's own scheduler and the PDF backend run as root only";

        // The scheduler's folders: the filters run as the scheduler's unprivileged user, so the
        // root folder is one they can reach, not the session's private one.
        std::string pattern = (fs::temp_directory_path() / "qk-cups-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::permissions(root_, fs::perms(0755));
        for (const char *folder : {"conf", "spool", "cache", "state", "log", "home"})
            fs::create_directories(root_ / folder);
        // Written by the filters and by the backend once it has become the job's user.
        for (const char *folder : {"tmp", "pdf-spool"}) {
            fs::create_directories(root_ / folder);
            fs::permissions(root_ / folder, fs::perms(01777));
        }
        socket_ = root_ / "cups.sock";
        // Unique on the machine: the backend's settings are kept by queue name in a system
        // folder that tests running at the same time share.
        suffix_ = std::to_string(::getpid()) + "_" + root_.filename().string();
        for (char &c : suffix_)
            if (c == '-')
                c = '_';

        const auto in = [&](const fs::path &relative) { return (root_ / relative).string(); };
        writeLines(root_ / "conf" / "cupsd.conf",
                   {"Listen " + socket_.string(), "LogLevel debug", "Browsing No",
                    "WebInterface No", "DefaultAuthType None", "<Location />",
                    "  Order allow,deny", "  Allow all", "</Location>", "<Location /admin>",
                    "  Order allow,deny", "  Allow all", "</Location>"});
        // Every file the scheduler keeps, the printcap too, stays in the test's folder.
        writeLines(root_ / "conf" / "cups-files.conf",
                   {"ServerRoot " + in("conf"), "RequestRoot " + in("spool"),
                    "TempDir " + in("tmp"), "CacheDir " + in("cache"), "StateDir " + in("state"),
                    "ErrorLog " + in("log/error_log"), "AccessLog " + in("log/access_log"),
                    "PageLog " + in("log/page_log"), "Printcap " + in("state/printcap")});

        cupsd_ = platform::startProcess(Cupsd,
                                        {"-f", "-c", (root_ / "conf/cupsd.conf").string(), "-s",
                                         (root_ / "conf/cups-files.conf").string()});
        ASSERT_TRUE(cupsd_) << "cupsd cannot be started";
        // lpstat exits with 0 either way; only its answer tells.
        const auto answers = [&]() {
            const ToolRun status = tool("lpstat", {"-r"});
            return status.ok && status.out.find("scheduler is running") != std::string::npos;
        };
        ASSERT_TRUE(waitFor(StartWaitMs, [&]() { return !cupsd_->running() || answers(); })
                    && answers())
                << "the scheduler does not answer on " << socket_ << "\n"
                << logTail(root_ / "log" / "error_log");

        ASSERT_NO_FATAL_FAILURE(addQueue("qk_cups_test", defaultQueue_));
        // The default printer as a user sets it (kept in the test's own home).
        const ToolRun chosen
                = tool("lpoptions", {"-d", QString::fromStdString(defaultQueue_.name)});
        ASSERT_TRUE(chosen.ok) << chosen.err;

        ASSERT_TRUE(SetSuiteRegString("Systems", "Active System", "Demo"));
        ASSERT_TRUE(SetSuiteRegString("Paths\\Active", "Programs",
                                      fs::path(QK_DATA_PRINTER).parent_path().string()));
        ASSERT_TRUE(SetSuiteRegString("Paths\\Active", "Data", workDir().string()));
        ASSERT_TRUE(SetSuiteRegString("Common", "Header 1", "Korvath Engine Test Cell"));
        ASSERT_TRUE(SetSuiteRegString("Common", "Header 2", "Bay 3"));
        ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "Print pages", "all"));
    }

    void TearDown() override
    {
        if (cupsd_) {
            // Stopped by its id; a scheduler that does not end in time is killed.
            ::kill(cupsd_->id(), SIGTERM);
            if (cupsd_->wait(StartWaitMs) != platform::Process::Wait::Exited) {
                cupsd_->kill();
                cupsd_->wait(StartWaitMs);
            }
            cupsd_.reset();
        }
        for (const fs::path &config : backendConfigs_)
            fs::remove(config);
        if (!root_.empty()) {
            std::error_code ignored;
            fs::remove_all(root_, ignored);
        }
        SessionTest::TearDown();
    }

    // Adds a PDF queue named `prefix` and the test's suffix to the running scheduler, with an
    // output folder of its own, and gives it in `added`.
    void addQueue(const std::string &prefix, Queue &added)
    {
        added.name = prefix + "_" + suffix_;
        added.out = root_ / ("out-" + added.name);
        // Written by the backend once it has become the job's user.
        fs::create_directories(added.out);
        fs::permissions(added.out, fs::perms(01777));
        const auto in = [&](const fs::path &relative) { return (root_ / relative).string(); };
        // The backend's settings for this queue only (it finds them by the queue name in the
        // device address): every file it writes goes to the test's folder, the PDF to the
        // queue's output folder. Noted for removal before it is written, so that a half
        // written file goes too.
        const fs::path config = BackendConfigFolder / ("cups-pdf-" + added.name + ".conf");
        backendConfigs_.push_back(config);
        writeLines(config,
                   {"Out " + added.out.string(), "AnonDirName " + added.out.string(),
                    "Spool " + in("pdf-spool"), "GSTmp " + in("tmp"), "Log " + in("log"),
                    "LogType 3"});
        ASSERT_TRUE(fs::exists(config)) << "cannot write " << config;

        const QString name = QString::fromStdString(added.name);
        const ToolRun created
                = tool("lpadmin",
                       {"-p", name, "-E", "-v", QString::fromStdString("cups-pdf:/" + added.name),
                        "-P", QString::fromStdString(PdfModel.string())});
        ASSERT_TRUE(created.ok) << created.err;
        // The queue turns the job into PostScript for its backend; the default converter draws
        // the text as shapes that pdftotext cannot read back, this one keeps it text.
        const ToolRun renderer
                = tool("lpadmin", {"-p", name, "-o", "pdftops-renderer-default=pdftocairo"});
        ASSERT_TRUE(renderer.ok) << renderer.err;
    }

    // The environment that every CUPS client of the test uses: the test's scheduler, its server
    // root (a client of a local scheduler reads a queue's PPD from there, as from /etc/cups
    // otherwise), and a home of its own for the user's options, so neither the machine's
    // default printer nor its options reach the test.
    std::vector<std::pair<std::string, std::string>> cupsEnvironment() const
    {
        return {{"CUPS_SERVER", socket_.string()},
                {"CUPS_SERVERROOT", (root_ / "conf").string()},
                {"HOME", (root_ / "home").string()}};
    }

    ToolRun tool(const std::string &name, const QStringList &arguments) const
    {
        ToolRun run;
        const fs::path program = toolPath(name);
        if (program.empty())
            return run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto &[key, value] : cupsEnvironment())
            environment.insert(QString::fromStdString(key), QString::fromStdString(value));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QString::fromStdString(program.string()), arguments);
        if (!process.waitForFinished(ToolTimeoutMs)) {
            process.kill();
            process.waitForFinished(ToolTimeoutMs);
            return run;
        }
        run.out = process.readAllStandardOutput().toStdString();
        run.err = process.readAllStandardError().toStdString();
        run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        return run;
    }

    template<typename Condition>
    static bool waitFor(int timeoutMs, Condition condition)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }

    // The printer as the viewer starts it, with the test's print system and no PDF folder
    // unless `pdfFolder` names one.
    int print(const fs::path &file, std::int32_t group, const fs::path &pdfFolder = {}) const
    {
        platform::StartOptions options;
        options.showValue = group;
        options.environment = cupsEnvironment();
        options.environment.emplace_back("QK_LIBRARY_DIR", QK_QKLIB_DIR);
        if (!pdfFolder.empty())
            options.environment.emplace_back("QK_PRINT_TO_FILE", pdfFolder.string());
        std::optional<platform::Process> process
                = platform::startProgram(QK_DATA_PRINTER, file.string(), options);
        if (!process)
            return -1;
        int code = -1;
        if (process->wait(RunTimeoutMs, &code) != platform::Process::Wait::Exited) {
            process->kill();
            return -2;
        }
        return code;
    }

    // The same file printed to a PDF in a folder, as the program tests print it.
    int printToFile(const fs::path &file, std::int32_t group, const fs::path &folder) const
    {
        platform::StartOptions options;
        options.showValue = group;
        options.environment
                = {{"QK_LIBRARY_DIR", QK_QKLIB_DIR}, {"QK_PRINT_TO_FILE", folder.string()}};
        std::optional<platform::Process> process
                = platform::startProgram(QK_DATA_PRINTER, file.string(), options);
        int code = -1;
        if (!process || process->wait(RunTimeoutMs, &code) != platform::Process::Wait::Exited)
            return -2;
        return code;
    }

    // Waits for the default queue to have finished `jobs` jobs; see below.
    std::vector<fs::path> waitForJobs(std::size_t jobs) const
    {
        return waitForJobs(defaultQueue_, jobs);
    }

    // Waits for the queue to have finished `jobs` jobs with nothing left pending, and for as
    // many PDFs in the backend's output folder; their paths, oldest job first.
    std::vector<fs::path> waitForJobs(const Queue &target, std::size_t jobs) const
    {
        const QString queue = QString::fromStdString(target.name);
        std::vector<fs::path> found;
        const bool done = waitFor(JobWaitMs, [&]() {
            const ToolRun pending = tool("lpstat", {"-o", queue});
            const ToolRun completed = tool("lpstat", {"-W", "completed", "-o", queue});
            if (!pending.ok || !pending.out.empty() || !completed.ok)
                return false;
            std::size_t lines = 0;
            for (char c : completed.out)
                lines += c == '\n';
            if (lines < jobs)
                return false;
            found.clear();
            for (const auto &entry : fs::directory_iterator(target.out))
                if (entry.path().extension() == ".pdf")
                    found.push_back(entry.path());
            return found.size() >= jobs;
        });
        EXPECT_TRUE(done) << "the queue did not put out " << jobs << " job(s) in "
                          << JobWaitMs / 1000 << " s\n"
                          << tool("lpstat", {"-W", "all", "-l", "-o", queue}).out
                          << logTail(root_ / "log" / "error_log");
        if (!done)
            return {};
        std::sort(found.begin(), found.end(), [](const fs::path &a, const fs::path &b) {
            return fs::last_write_time(a) < fs::last_write_time(b);
        });
        return found;
    }

    PdfInfo pdfInfo(const fs::path &pdf) const
    {
        PdfInfo info;
        const ToolRun run = tool("pdfinfo", {QString::fromStdString(pdf.string())});
        if (!run.ok)
            return info;
        const std::size_t pages = run.out.find("Pages:");
        if (pages != std::string::npos)
            info.pages = std::atoi(run.out.c_str() + pages + 6);
        const std::size_t size = run.out.find("Page size:");
        if (size != std::string::npos) {
            double width = 0, height = 0;
            if (std::sscanf(run.out.c_str() + size + 10, " %lf x %lf", &width, &height) == 2)
                info.size = std::to_string(int(width + 0.5)) + " x "
                        + std::to_string(int(height + 0.5));
        }
        return info;
    }

    std::string pdfText(const fs::path &pdf) const
    {
        const fs::path text = root_ / "text.out";
        const ToolRun run = tool("pdftotext",
                                 {"-layout", QString::fromStdString(pdf.string()),
                                  QString::fromStdString(text.string())});
        if (!run.ok)
            return {};
        std::string content = readText(text);
        fs::remove(text);
        return content;
    }

    // What every printed report holds: the header, the group, its channels, the line count,
    // and a footer "Page k of N" on each of its N pages.
    void expectReport(const fs::path &pdf, const hosttest::TestFile &test, std::int32_t group,
                      std::uint32_t lines, int pages) const
    {
        const std::string text = pdfText(pdf);
        ASSERT_FALSE(text.empty()) << "pdftotext read nothing from " << pdf;
        EXPECT_NE(text.find("Korvath Engine Test Cell"), std::string::npos);
        EXPECT_NE(text.find("\"Group " + std::to_string(group + 1) + "\""), std::string::npos);
        EXPECT_NE(text.find(std::to_string(lines) + " lines total"), std::string::npos);
        for (std::uint16_t number : test.pages[group].channels) {
            const qktestdata::Channel *channel = test.data.channel(number);
            ASSERT_NE(channel, nullptr);
            EXPECT_NE(text.find(channel->name), std::string::npos) << channel->name;
        }
        for (int page = 1; page <= pages; ++page) {
            const std::string footer
                    = "Page " + std::to_string(page) + " of " + std::to_string(pages);
            EXPECT_NE(text.find(footer), std::string::npos) << footer;
        }
        const std::string beyond
                = "Page " + std::to_string(pages + 1) + " of " + std::to_string(pages);
        EXPECT_EQ(text.find(beyond), std::string::npos);
    }

    // That the queue was given no job at all, pending or done, and wrote nothing. Asked once
    // the program has ended: it hands its job to the scheduler before it exits, so a job sent
    // to this queue would be listed by then.
    void expectNoJob(const Queue &target) const
    {
        const ToolRun jobs
                = tool("lpstat", {"-W", "all", "-o", QString::fromStdString(target.name)});
        EXPECT_TRUE(jobs.ok) << jobs.err;
        EXPECT_EQ(jobs.out, "") << "jobs on " << target.name;
        EXPECT_TRUE(fs::is_empty(target.out)) << target.out << " was written";
    }

    const std::string &queue() const { return defaultQueue_.name; }
    const Queue &defaultQueue() const { return defaultQueue_; }

private:
    fs::path root_;
    fs::path socket_;
    std::string suffix_;
    std::vector<fs::path> backendConfigs_;
    Queue defaultQueue_;
    std::optional<platform::Process> cupsd_;
};

constexpr std::uint32_t Lines = 1500;
constexpr std::int32_t Group = 2;

// The report on Letter as a PDF written by the program itself, as the program tests print it:
// the page count that Letter paper gives.
TEST_F(CupsPrint, TheJobReachesTheDefaultPrinterOnTheQueuesPaper)
{
    const hosttest::TestFile test = hosttest::engineTest(Lines);
    const fs::path path = writeFile("cell run.qkd", test.image);
    const fs::path fileFolder = workDir() / "to-file";
    fs::create_directories(fileFolder);
    ASSERT_EQ(printToFile(path, Group, fileFolder), PrintExitDone);
    const PdfInfo letterFile = pdfInfo(fileFolder / "cell run-group2.pdf");
    ASSERT_EQ(letterFile.size, "612 x 792");
    ASSERT_GT(letterFile.pages, 2);

    // The queue's paper as its model ships it: A4.
    ASSERT_EQ(print(path, Group), PrintExitDone);
    const std::vector<fs::path> printed = waitForJobs(1);
    ASSERT_EQ(printed.size(), 1u);
    const PdfInfo a4 = pdfInfo(printed[0]);
    EXPECT_EQ(a4.size, "595 x 842");
    ASSERT_GT(a4.pages, 0) << "pdfinfo cannot read " << printed[0];
    expectReport(printed[0], test, Group, Lines, a4.pages);
    // A4 is the taller sheet: it holds more rows, so the report takes fewer pages.
    EXPECT_LT(a4.pages, letterFile.pages);
}

TEST_F(CupsPrint, TheJobFollowsTheDefaultPaperSetForTheQueue)
{
    const hosttest::TestFile test = hosttest::engineTest(Lines);
    const fs::path path = writeFile("cell run.qkd", test.image);
    const fs::path fileFolder = workDir() / "to-file";
    fs::create_directories(fileFolder);
    ASSERT_EQ(printToFile(path, Group, fileFolder), PrintExitDone);
    const PdfInfo letterFile = pdfInfo(fileFolder / "cell run-group2.pdf");
    ASSERT_EQ(letterFile.size, "612 x 792");

    // Letter made the queue's default paper, as an administrator sets it: the report is laid
    // out for Letter. A printer's page leaves margins that a PDF written by the program does
    // not, so the queue's report takes at least the pages of the Letter PDF (A4, the taller
    // sheet, takes fewer) and not many more.
    const ToolRun letter
            = tool("lpadmin", {"-p", QString::fromStdString(queue()), "-o", "PageSize=Letter"});
    ASSERT_TRUE(letter.ok) << letter.err;
    ASSERT_EQ(print(path, Group), PrintExitDone);
    const std::vector<fs::path> printed = waitForJobs(1);
    ASSERT_EQ(printed.size(), 1u);
    const PdfInfo queued = pdfInfo(printed[0]);
    EXPECT_EQ(queued.size, "612 x 792");
    EXPECT_GE(queued.pages, letterFile.pages);
    EXPECT_LE(queued.pages, letterFile.pages + letterFile.pages / 10 + 1);
    expectReport(printed[0], test, Group, Lines, queued.pages);
}

// The printer chosen by name ("Print printer name") beside the default one: a second queue with
// an output folder of its own.
class CupsChosenPrinter : public CupsPrint
{
protected:
    void SetUp() override
    {
        CupsPrint::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(addQueue("qk_cups_chosen", chosen_));
    }

    static bool choosePrinter(const std::string &name)
    {
        return SetSuiteRegString("Applications\\Ostrel", printsettings::PrinterNameValue, name);
    }

    const Queue &chosen() const { return chosen_; }

private:
    Queue chosen_;
};

constexpr std::uint32_t ShortLines = 200;

TEST_F(CupsChosenPrinter, TheJobGoesToTheNamedPrinterAndNotToTheDefaultOne)
{
    const hosttest::TestFile test = hosttest::engineTest(ShortLines);
    const fs::path path = writeFile("cell run.qkd", test.image);
    ASSERT_TRUE(choosePrinter(chosen().name));
    ASSERT_EQ(print(path, Group), PrintExitDone);

    const std::vector<fs::path> printed = waitForJobs(chosen(), 1);
    ASSERT_EQ(printed.size(), 1u);
    const PdfInfo info = pdfInfo(printed[0]);
    ASSERT_GT(info.pages, 0) << "pdfinfo cannot read " << printed[0];
    expectReport(printed[0], test, Group, ShortLines, info.pages);
    expectNoJob(defaultQueue());
}

// Printing to a folder wins over the chosen printer: no queue is given the job.
TEST_F(CupsChosenPrinter, APdfFolderWinsOverTheNamedPrinter)
{
    const hosttest::TestFile test = hosttest::engineTest(ShortLines);
    const fs::path path = writeFile("cell run.qkd", test.image);
    const fs::path fileFolder = workDir() / "to-file";
    fs::create_directories(fileFolder);
    ASSERT_TRUE(choosePrinter(chosen().name));
    ASSERT_EQ(print(path, Group, fileFolder), PrintExitDone);

    const fs::path pdf = fileFolder / "cell run-group2.pdf";
    const PdfInfo info = pdfInfo(pdf);
    EXPECT_EQ(info.size, "612 x 792");
    ASSERT_GT(info.pages, 0) << "pdfinfo cannot read " << pdf;
    expectReport(pdf, test, Group, ShortLines, info.pages);
    expectNoJob(chosen());
    expectNoJob(defaultQueue());
}

// What the value names when the job is to fall back to the default printer.
struct FallbackCase
{
    const char *label;
    enum Names {
        Nothing, // the value is empty
        NoPrinter, // a name the scheduler has never had
        RemovedPrinter, // the second queue's name, that queue deleted since it was chosen
    } names;
};

// The case by its label in the test's name and messages.
void PrintTo(const FallbackCase &fallback, std::ostream *out)
{
    *out << fallback.label;
}

class CupsPrinterFallback : public CupsChosenPrinter,
                            public ::testing::WithParamInterface<FallbackCase>
{
};

TEST_P(CupsPrinterFallback, TheJobGoesToTheDefaultPrinter)
{
    const hosttest::TestFile test = hosttest::engineTest(ShortLines);
    const fs::path path = writeFile("cell run.qkd", test.image);
    std::string value;
    switch (GetParam().names) {
    case FallbackCase::Nothing:
        break;
    case FallbackCase::NoPrinter:
        value = "qk_cups_missing_" + chosen().name;
        break;
    case FallbackCase::RemovedPrinter: {
        value = chosen().name;
        const ToolRun removed = tool("lpadmin", {"-x", QString::fromStdString(chosen().name)});
        ASSERT_TRUE(removed.ok) << removed.err;
        break;
    }
    }
    ASSERT_TRUE(choosePrinter(value));
    ASSERT_EQ(print(path, Group), PrintExitDone);

    const std::vector<fs::path> printed = waitForJobs(1);
    ASSERT_EQ(printed.size(), 1u);
    const PdfInfo info = pdfInfo(printed[0]);
    ASSERT_GT(info.pages, 0) << "pdfinfo cannot read " << printed[0];
    expectReport(printed[0], test, Group, ShortLines, info.pages);
    // A deleted queue has no job list left to ask; its folder tells.
    if (GetParam().names == FallbackCase::RemovedPrinter)
        EXPECT_TRUE(fs::is_empty(chosen().out)) << chosen().out << " was written";
    else
        expectNoJob(chosen());
}

INSTANTIATE_TEST_SUITE_P(Values, CupsPrinterFallback,
                         ::testing::Values(FallbackCase {"Empty", FallbackCase::Nothing},
                                           FallbackCase {"NoSuchPrinter", FallbackCase::NoPrinter},
                                           FallbackCase {"RemovedPrinter",
                                                         FallbackCase::RemovedPrinter}),
                         [](const ::testing::TestParamInfo<FallbackCase> &info) {
                             return std::string(info.param.label);
                         });

} // namespace
