// Printing a large test with the background printer, measured in one run:
//   - QKDataPrinter prints a generated format-50 test (all pages) to a PDF, for a 6,553-line and
//     a 65,535-line test: pages per second and the printer's peak memory, which must not grow
//     with the number of pages;
//   - the same table rows written as plain text through the same library calls and the same
//     number formatter, the floor for formatting the values.
// The printer runs as the viewer starts it, in a session and settings store of its own.

#include "printer/number_text.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/test_data.h"

#include "platform/dynamic_library.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/registry_values.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The printer's high-water mark of resident memory, in KiB, as the kernel keeps it.
long highWaterKiB(platform::ProcessId pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Pages of a PDF: the count of page objects in it.
long pdfPages(const fs::path &pdf)
{
    const std::string bytes = platform::readWholeFile(pdf).value_or(std::string());
    long pages = 0;
    for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos;
         at = bytes.find("/Type /Page", at + 1)) {
        if (bytes.compare(at, 12, "/Type /Pages") != 0)
            ++pages;
    }
    return pages;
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
    const std::uint16_t channels[9] = {231, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int page = 0; page < 10; ++page) {
        const std::size_t base = 309 * static_cast<std::size_t>(page);
        const std::string pageName = "Page" + std::to_string(page + 1);
        order.replace(base, pageName.size(), pageName);
        order[base + 100] = 9;
        for (int i = 0; i < 9; ++i) {
            order[base + 104 + 17 * i] = static_cast<char>(channels[i] & 0xFF);
            order[base + 105 + 17 * i] = static_cast<char>(channels[i] >> 8);
        }
    }
    sections.channelOrder = order;
    const fs::path path = folder / (name + ".QKD");
    platform::replaceFile(path, qktestdata::qkdImage(sections));
    return path;
}

struct PrintRun
{
    double seconds = 0.0;
    long pages = 0;
    long peakKiB = 0;
    int exitCode = -1;
};

PrintRun printTest(const fs::path &test, const fs::path &prints)
{
    PrintRun run;
    const Clock::time_point start = Clock::now();
    platform::StartOptions options;
    options.showValue = 0; // channel group 0, as the viewer passes it
    std::optional<platform::Process> printer
            = platform::startProcess(QK_DATA_PRINTER, {test.string()}, options);
    if (!printer)
        return run;
    while (printer->running()) {
        run.peakKiB = std::max(run.peakKiB, highWaterKiB(printer->id()));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    printer->wait(-1, &run.exitCode);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.pages = pdfPages(prints / (test.stem().string() + "-group0.pdf"));
    return run;
}

// The table's rows as plain text: every line made current, every channel of the group valued
// and formatted as the report formats it.
double writeText(const fs::path &test, const fs::path &out, long &rows)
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
        return -1.0;
    const std::uint16_t channels[9] = {231, 1, 2, 3, 4, 5, 6, 7, 8};
    const Clock::time_point start = Clock::now();
    std::ofstream text(out, std::ios::trunc);
    const std::int32_t lines = count();
    rows = 0;
    for (std::int32_t line = 1; line <= lines; ++line) {
        if (frame(line, 0) != 0)
            continue;
        for (std::uint16_t channel : channels)
            text << FormatChannelNumber(value(1, channel), format(channel, 1)) << '\t';
        text << '\n';
        ++rows;
    }
    text.close();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int run()
{
    char pattern[] = "/tmp/qk-print-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return 1;
    const fs::path root = pattern;
    const fs::path prints = root / "Prints";
    fs::create_directories(prints);
    fs::create_directories(root / "runtime");
    fs::permissions(root / "runtime", fs::perms::owner_all);
    ::setenv("QK_SESSION", (root / "session").c_str(), 1);
    ::setenv("QK_REGISTRY", (root / "registry.sqlite").c_str(), 1);
    ::setenv("QK_LIBRARY_DIR", QK_QKLIB_DIR, 1);
    ::setenv("QK_PRINT_TO_FILE", prints.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    SetSuiteRegString("Systems", "Active System", "Bench");
    SetSuiteRegString("Systems\\Bench", "Type", "Motrel");
    SetSuiteRegString("Common", "Header 1", "Benchmark run");

    const fs::path small = writeTest(root, "Small", 6553);
    const fs::path large = writeTest(root, "Large", 65535);
    const PrintRun smallRun = printTest(small, prints);
    const PrintRun largeRun = printTest(large, prints);
    long rows = 0;
    const double textSeconds = writeText(large, root / "Large.txt", rows);

    for (const auto &[name, r] : {std::pair {"6,553 lines", smallRun}, {"65,535 lines", largeRun}})
        std::printf("print %-13s exit %d, %5ld pages in %7.3f s: %7.1f pages per second, "
                    "peak memory %ld KiB\n",
                    name, r.exitCode, r.pages, r.seconds, r.pages / r.seconds, r.peakKiB);
    std::printf("plain text of the 65,535-line table: %ld rows in %.3f s (%.1f pages' worth "
                "per second at the printed rows per page)\n",
                rows, textSeconds, largeRun.pages > 0 ? largeRun.pages / textSeconds : 0.0);
    std::printf("targets: at least 100 pages per second; peak memory not growing with pages "
                "(ratio %.2f for 10x the pages)\n",
                smallRun.peakKiB > 0 ? double(largeRun.peakKiB) / smallRun.peakKiB : 0.0);
    std::error_code ec;
    fs::remove_all(root, ec);
    return smallRun.exitCode == 0 && largeRun.exitCode == 0 ? 0 : 1;
}

} // namespace

int main()
{
    return run();
}
