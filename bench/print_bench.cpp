// Printing a large test with the background printer, beside a plain text-to-PDF pipeline doing
// the same work, in the same run, repeated, with the median and spread printed:
//   - QKDataPrinter prints a generated 65,535-line format-50 test (all pages) to a PDF, as the
//     viewer starts it, in a session and settings store of its own;
//   - the baseline: the same table rows, formatted by the report's own number formatter, as text
//     through enscript to a PostScript file (as many rows per page as the report has) and then
//     ps2pdf to a PDF. It is left out, with a message, where either tool is missing.
// Printed at the end: pages per second of both and their ratio, the two PDFs' sizes and their
// ratio, and the printer's memory per page: a 6,553-line test against the 65,535-line one, what
// each run held once the test was loaded subtracted from its peak after that, so that neither
// the program nor the loaded test counts.
// `--keep=FOLDER` copies the printer's PDFs there (to compare printed pages between builds).

#include "bench/bench_ratio.h"

#include "printer/number_text.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/test_data.h"

#include "platform/dynamic_library.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/registry_values.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int Repetitions = 5;
const std::uint16_t Channels[9] = {231, 1, 2, 3, 4, 5, 6, 7, 8};

// A figure of the printer's memory, in KiB, as the kernel keeps it.
long statusKiB(platform::ProcessId pid, const char *field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::size_t length = std::strlen(field);
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, length, field) == 0)
            return std::strtol(line.c_str() + length, nullptr, 10);
    }
    return -1;
}

// True once the printer holds the output folder open: it does so from the moment it creates
// the report's file, after the test is loaded and before the first page is drawn.
bool holdsFolder(platform::ProcessId pid, const fs::path &folder)
{
    std::error_code ec;
    for (const fs::directory_entry &fd :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code linkError;
        if (fs::read_symlink(fd.path(), linkError) == folder)
            return true;
    }
    return false;
}

// Pages of a PDF: the count of page objects in it ("/Type /Page" or "/Type/Page", not
// "/Pages").
long pdfPages(const fs::path &pdf)
{
    const std::string bytes = platform::readWholeFile(pdf).value_or(std::string());
    long pages = 0;
    for (std::size_t at = bytes.find("/Type"); at != std::string::npos;
         at = bytes.find("/Type", at + 1)) {
        std::size_t name = at + 5;
        while (name < bytes.size() && (bytes[name] == ' ' || bytes[name] == '\n'))
            ++name;
        if (bytes.compare(name, 5, "/Page") == 0
            && (name + 5 >= bytes.size() || bytes[name + 5] != 's'))
            ++pages;
    }
    return pages;
}

long fileBytes(const fs::path &path)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<long>(size);
}

// A program on PATH, or empty.
fs::path onPath(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t begin = 0;
    while (begin <= folders.size()) {
        std::size_t end = folders.find(':', begin);
        if (end == std::string::npos)
            end = folders.size();
        const fs::path candidate = fs::path(folders.substr(begin, end - begin)) / name;
        std::error_code ec;
        if (end > begin && fs::is_regular_file(candidate, ec))
            return candidate;
        begin = end + 1;
    }
    return {};
}

fs::path writeTest(const fs::path &folder, const std::string &name, std::uint32_t lines)
{
    qktestdata::Options options;
    options.formatVersion = 50;
    options.lineCount = lines;
    options.commentEvery = 500;
    const qktestdata::TestData data = qktestdata::generateEngineRun(options);
    qktestdata::QkdSections sections;
    sections.config = data.config;
    sections.data = data.rawFile();
    // The default pages: page 1 holds the line number and channels 1 to 8.
    std::string order(qktestdata::QkdChannelOrderSize, '\0');
    for (int page = 0; page < 10; ++page) {
        const std::size_t base = 309 * static_cast<std::size_t>(page);
        const std::string pageName = "Page" + std::to_string(page + 1);
        order.replace(base, pageName.size(), pageName);
        order[base + 100] = 9;
        for (int i = 0; i < 9; ++i) {
            order[base + 104 + 17 * i] = static_cast<char>(Channels[i] & 0xFF);
            order[base + 105 + 17 * i] = static_cast<char>(Channels[i] >> 8);
        }
    }
    sections.channelOrder = order;
    const fs::path path = folder / (name + ".QKD");
    platform::replaceFile(path, qktestdata::qkdImage(sections));
    return path;
}

// Everything made once, before any timing.
struct Setup
{
    fs::path root;
    fs::path prints;
    fs::path small;
    fs::path large;
    fs::path rows; // the large test's table rows as text
    long rowCount = 0;
    fs::path enscript;
    fs::path ps2pdf;
    fs::path keep;
};

Setup &setup()
{
    static Setup s;
    return s;
}

// The table's rows as text: every line made current, every channel of the group valued and
// formatted as the report formats it, each value right-aligned in a column of its own.
bool writeRows(const fs::path &test, const fs::path &out, long &rows)
{
    using Load = std::int32_t (*)(const char *, std::int32_t);
    using Frame = std::int32_t (*)(std::int32_t, std::int32_t);
    using Value = float (*)(std::int32_t, std::uint16_t);
    using Format = std::uint8_t (*)(std::uint16_t, std::int32_t);
    using Count = std::int32_t (*)();
    platform::DynamicLibrary library = platform::loadLibrary("QKLIB32.DLL");
    auto load = library.function<Load>("QKLoadStoredData");
    auto frame = library.function<Frame>("QKLoadStoredDataFrame");
    auto value = library.function<Value>("QKGetChannelValue");
    auto format = library.function<Format>("QKGetChannelFormat");
    auto count = library.function<Count>("QKGetNumQKLIBLoadedDataLines");
    if (!load || !frame || !value || !format || !count || load(test.c_str(), 0) != 0)
        return false;
    std::ofstream text(out, std::ios::trunc);
    const std::int32_t lines = count();
    rows = 0;
    char field[64];
    for (std::int32_t line = 1; line <= lines; ++line) {
        if (frame(line, 0) != 0)
            continue;
        for (std::uint16_t channel : Channels) {
            const std::string number = FormatChannelNumber(value(1, channel), format(channel, 1));
            std::snprintf(field, sizeof field, "%10s", number.c_str());
            text << field;
        }
        text << '\n';
        ++rows;
    }
    return static_cast<bool>(text.flush());
}

struct PrintRun
{
    int exitCode = -1;
    long pages = 0;
    long pdfBytes = 0;
    long afterLoadKiB = -1; // resident once the test is loaded
    long peakKiB = -1; // the most resident from then on
};

std::optional<PrintRun> printTest(const fs::path &test)
{
    const Setup &s = setup();
    const fs::path pdf = s.prints / (test.stem().string() + "-group0.pdf");
    std::error_code ec;
    fs::remove(pdf, ec);
    PrintRun run;
    platform::StartOptions options;
    options.showValue = 0; // channel group 0, as the viewer passes it
    std::optional<platform::Process> printer
            = platform::startProcess(QK_DATA_PRINTER, {test.string()}, options);
    if (!printer)
        return std::nullopt;
    // Resident memory, not the high-water mark: reading the test may take more for a moment
    // than printing it ever does, and would hide what the pages take.
    while (printer->running()) {
        const long resident = statusKiB(printer->id(), "VmRSS:");
        if (run.afterLoadKiB < 0 && resident > 0 && holdsFolder(printer->id(), s.prints))
            run.afterLoadKiB = resident;
        if (run.afterLoadKiB > 0)
            run.peakKiB = std::max(run.peakKiB, resident);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    printer->wait(-1, &run.exitCode);
    run.pages = pdfPages(pdf);
    run.pdfBytes = fileBytes(pdf);
    if (!s.keep.empty())
        fs::copy_file(pdf, s.keep / pdf.filename(), fs::copy_options::overwrite_existing, ec);
    return run;
}

int runTool(const fs::path &tool, const std::vector<std::string> &arguments)
{
    std::optional<platform::Process> process = platform::startProcess(tool, arguments);
    int exitCode = -1;
    if (process)
        process->wait(-1, &exitCode);
    return exitCode;
}

// What the benchmarks saw, per test; a rate is the median's.
struct Seen
{
    std::vector<PrintRun> runs;
    long pages = 0;
    long pdfBytes = 0;
};
Seen printedSmall;
Seen printedLarge;
Seen pipeline;

void printInto(benchmark::State &state, const fs::path &test, Seen &seen)
{
    for (auto _ : state) {
        const std::optional<PrintRun> run = printTest(test);
        if (!run || run->exitCode != 0 || run->pages <= 0) {
            state.SkipWithError("the printer failed");
            return;
        }
        seen.runs.push_back(*run);
        seen.pages = run->pages;
        seen.pdfBytes = run->pdfBytes;
    }
}

void BM_PrintLarge(benchmark::State &state)
{
    printInto(state, setup().large, printedLarge);
}

void BM_PrintSmall(benchmark::State &state)
{
    printInto(state, setup().small, printedSmall);
}

// The same rows through enscript (as many rows on a page as the report has, Letter, no page
// header) to PostScript, then ps2pdf.
void BM_TextPipeline(benchmark::State &state)
{
    const Setup &s = setup();
    const long perPage = printedLarge.pages > 0
            ? (s.rowCount + printedLarge.pages - 1) / printedLarge.pages
            : 55;
    const fs::path ps = s.root / "rows.ps";
    const fs::path pdf = s.root / "rows.pdf";
    for (auto _ : state) {
        if (runTool(s.enscript,
                    {"--quiet", "--no-header", "--media=Letter", "--font=Courier8",
                     "--lines-per-page=" + std::to_string(perPage), "--output=" + ps.string(),
                     s.rows.string()})
                    != 0
            || runTool(s.ps2pdf, {ps.string(), pdf.string()}) != 0) {
            state.SkipWithError("enscript or ps2pdf failed");
            return;
        }
    }
    pipeline.pages = pdfPages(pdf);
    pipeline.pdfBytes = fileBytes(pdf);
}

long median(std::vector<long> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The printing part of a run's memory: its peak from the load on, less what it held then.
long printingKiB(const Seen &seen)
{
    std::vector<long> values;
    for (const PrintRun &r : seen.runs) {
        if (r.afterLoadKiB > 0 && r.peakKiB >= r.afterLoadKiB)
            values.push_back(r.peakKiB - r.afterLoadKiB);
    }
    return median(values);
}

void report(RatioReporter &reporter)
{
    auto rate = [&](const char *name, long pages) {
        return reporter.medians.count(name) && reporter.medians[name] > 0
                ? 1000.0 * pages / reporter.medians[name]
                : 0.0;
    };
    const long largePages = printedLarge.pages;
    const double printRate = rate("BM_PrintLarge", largePages);
    std::printf("print 65,535 lines: %ld pages, %.1f pages per second (median), PDF %ld bytes\n",
                largePages, printRate, printedLarge.pdfBytes);
    std::printf("print  6,553 lines: %ld pages, %.1f pages per second (median), PDF %ld bytes\n",
                printedSmall.pages, rate("BM_PrintSmall", printedSmall.pages),
                printedSmall.pdfBytes);
    if (reporter.medians.count("BM_TextPipeline")) {
        // The same rows on the same number of pages: rates compare as the times do.
        const double pipelineRate = rate("BM_TextPipeline", largePages);
        std::printf("enscript + ps2pdf of the same %ld rows: %ld pages of its own, %.1f of the "
                    "report's pages per second (median), PDF %ld bytes\n",
                    setup().rowCount, pipeline.pages, pipelineRate, pipeline.pdfBytes);
        reporter.PrintRatio("BM_PrintLarge", "BM_TextPipeline");
        std::printf("pages per second, printer against pipeline: ratio %.2f (goal: 1.00 or "
                    "more)\n",
                    pipelineRate > 0 ? printRate / pipelineRate : 0.0);
        std::printf("PDF size, printer against pipeline: %ld against %ld bytes: ratio %.2f "
                    "(goal: 2.00 or less)\n",
                    printedLarge.pdfBytes, pipeline.pdfBytes,
                    pipeline.pdfBytes > 0 ? double(printedLarge.pdfBytes) / pipeline.pdfBytes
                                          : 0.0);
    }
    const long smallKiB = printingKiB(printedSmall);
    const long largeKiB = printingKiB(printedLarge);
    const long morePages = largePages - printedSmall.pages;
    std::printf("printing memory (peak less resident after the load, median): %ld KiB for %ld "
                "pages, %ld KiB for %ld pages: %.2f KiB per page more\n",
                smallKiB, printedSmall.pages, largeKiB, largePages,
                morePages > 0 ? double(largeKiB - smallKiB) / double(morePages) : 0.0);
}

// The command line without --keep=FOLDER, which is ours.
void takeKeep(int &argc, char **argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--keep=", 0) == 0) {
            setup().keep = argument.substr(7);
            fs::create_directories(setup().keep);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
}

bool prepare()
{
    Setup &s = setup();
    char pattern[] = "/tmp/qk-print-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return false;
    s.root = pattern;
    s.prints = s.root / "Prints";
    fs::create_directories(s.prints);
    fs::create_directories(s.root / "runtime");
    fs::permissions(s.root / "runtime", fs::perms::owner_all);
    ::setenv("QK_SESSION", (s.root / "session").c_str(), 1);
    ::setenv("QK_REGISTRY", (s.root / "registry.sqlite").c_str(), 1);
    ::setenv("QK_LIBRARY_DIR", QK_QKLIB_DIR, 1);
    ::setenv("QK_PRINT_TO_FILE", s.prints.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (s.root / "runtime").c_str(), 1);
    SetSuiteRegString("Systems", "Active System", "Bench");
    SetSuiteRegString("Systems\\Bench", "Type", "Motrel");
    SetSuiteRegString("Common", "Header 1", "Benchmark run");
    s.small = writeTest(s.root, "Small", 6553);
    s.large = writeTest(s.root, "Large", 65535);
    s.rows = s.root / "rows.txt";
    if (!writeRows(s.large, s.rows, s.rowCount))
        return false;
    s.enscript = onPath("enscript");
    s.ps2pdf = onPath("ps2pdf");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    takeKeep(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!prepare()) {
        std::fprintf(stderr, "print_bench: the tests could not be made\n");
        return 1;
    }
    const Setup &s = setup();
    // The large print first: the pipeline takes its rows per page from it.
    benchmark::RegisterBenchmark("BM_PrintLarge", BM_PrintLarge)
            ->Iterations(1)
            ->Apply(RepeatedInMs<Repetitions>);
    if (s.enscript.empty() || s.ps2pdf.empty())
        std::printf("enscript + ps2pdf baseline skipped: %s not found on PATH (Debian packages "
                    "enscript and ghostscript)\n",
                    s.enscript.empty() ? "enscript" : "ps2pdf");
    else
        benchmark::RegisterBenchmark("BM_TextPipeline", BM_TextPipeline)
                ->Iterations(1)
                ->Apply(RepeatedInMs<Repetitions>);
    benchmark::RegisterBenchmark("BM_PrintSmall", BM_PrintSmall)
            ->Iterations(1)
            ->Apply(RepeatedInMs<Repetitions>);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter);
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(s.root, ec);
    return 0;
}
