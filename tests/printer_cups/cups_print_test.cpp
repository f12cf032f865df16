// The printer program printing to a real print queue: a scheduler of the test's own (its
// configuration, spool and log in a folder of the test, listening on a private socket), a
// PDF queue as the default printer, and the printer started as the viewer starts it, without
// QK_PRINT_TO_FILE. The queue's backend writes the job as a PDF into the test's folder, where
// it is read back.

#include "printer/print_host.h"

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
        for (const char *folder : {"tmp", "out", "pdf-spool"}) {
            fs::create_directories(root_ / folder);
            fs::permissions(root_ / folder, fs::perms(01777));
        }
        socket_ = root_ / "cups.sock";
        queue_ = "qk_cups_test_" + std::to_string(::getpid()) + "_" + root_.filename().string();
        for (char &c : queue_)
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
        // The backend's settings for this queue only (it finds them by the queue name in the
        // device address): every file it writes goes to the test's folder, the PDF to out/.
        backendConfig_ = BackendConfigFolder / ("cups-pdf-" + queue_ + ".conf");
        writeLines(backendConfig_,
                   {"Out " + in("out"), "AnonDirName " + in("out"), "Spool " + in("pdf-spool"),
                    "GSTmp " + in("tmp"), "Log " + in("log"), "LogType 3"});
        ASSERT_TRUE(fs::exists(backendConfig_)) << "cannot write " << backendConfig_;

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

        const ToolRun added = tool("lpadmin",
                                   {"-p", QString::fromStdString(queue_), "-E", "-v",
                                    QString::fromStdString("cups-pdf:/" + queue_), "-P",
                                    QString::fromStdString(PdfModel.string())});
        ASSERT_TRUE(added.ok) << added.err;
        // The queue turns the job into PostScript for its backend; the default converter draws
        // the text as shapes that pdftotext cannot read back, this one keeps it text.
        const ToolRun renderer = tool("lpadmin",
                                      {"-p", QString::fromStdString(queue_), "-o",
                                       "pdftops-renderer-default=pdftocairo"});
        ASSERT_TRUE(renderer.ok) << renderer.err;
        // The default printer as a user sets it (kept in the test's own home).
        const ToolRun chosen = tool("lpoptions", {"-d", QString::fromStdString(queue_)});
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
        if (!backendConfig_.empty())
            fs::remove(backendConfig_);
        if (!root_.empty()) {
            std::error_code ignored;
            fs::remove_all(root_, ignored);
        }
        SessionTest::TearDown();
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

    // The printer as the viewer starts it, with the test's print system and no PDF folder.
    int print(const fs::path &file, std::int32_t group) const
    {
        platform::StartOptions options;
        options.showValue = group;
        options.environment = cupsEnvironment();
        options.environment.emplace_back("QK_LIBRARY_DIR", QK_QKLIB_DIR);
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

    // Waits for the queue to have finished `jobs` jobs with nothing left pending, and for as
    // many PDFs in the backend's output folder; their paths, oldest job first.
    std::vector<fs::path> waitForJobs(std::size_t jobs) const
    {
        const QString queue = QString::fromStdString(queue_);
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
            for (const auto &entry : fs::directory_iterator(root_ / "out"))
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

    const std::string &queue() const { return queue_; }

private:
    fs::path root_;
    fs::path socket_;
    fs::path backendConfig_;
    std::string queue_;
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

} // namespace
