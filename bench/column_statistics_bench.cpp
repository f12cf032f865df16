// The column statistics of a full page (nine channels) over the largest test the format holds
// (65,535 lines, a comment line every 150), measured in one run, repeated, beside two floors:
//   - statistics: columnstats::ComputePage through the interface library's frame and value
//     calls, loaded by name as the viewer loads it;
//   - library pass: the same lines made current and the same nine values read through the same
//     calls, summed, without statistics (what the library costs to hand the values over);
//   - memory pass: one pass over the same values already in memory, keeping the sums, the
//     maximums and the minimums.
// The first ratio is the statistics' own cost on top of the library; the second is the whole
// against the plain pass in memory. The sums are printed so that all three are seen to read the
// same values.

#include "processing/column_statistics.h"

#include "platform/dynamic_library.h"
#include "platform/files.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/test_data.h"

#include "bench/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int Repetitions = 9;
constexpr std::uint32_t LineCount = 65535;
constexpr std::size_t Slots = columnstats::MaxSlots;

using LoadStoredData = std::int32_t (*)(const char *, std::int32_t);
using LoadStoredDataFrame = std::int32_t (*)(std::int32_t, std::int32_t);
using GetChannelValue = float (*)(std::int32_t, std::uint16_t);

struct Bench
{
    fs::path root;
    platform::DynamicLibrary library;
    LoadStoredDataFrame frame = nullptr;
    GetChannelValue value = nullptr;
    std::array<std::uint16_t, Slots> channels {};
    // The page's values per data line, as the library hands them over (floats).
    std::vector<std::array<float, Slots>> values;
    bool ready = false;
};

Bench &bench()
{
    static Bench b = [] {
        Bench made;
        char pattern[] = "/tmp/qk-colstats-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return made;
        made.root = pattern;
        ::setenv("QK_SESSION", (made.root / "session").c_str(), 1);
        ::setenv("QK_REGISTRY", (made.root / "registry.sqlite").c_str(), 1);
        ::setenv("QK_LIBRARY_DIR", QK_QKLIB_DIR, 1);

        qktestdata::Options options;
        options.lineCount = LineCount;
        options.commentEvery = 150;
        const qktestdata::TestData data = qktestdata::generateEngineRun(options);
        // The page: the speed sweep's first nine channels with a value on a data line.
        std::size_t used = 0;
        for (const qktestdata::Channel &channel : data.channels) {
            if (used < Slots && data.expectedValue(1, channel.number))
                made.channels[used++] = channel.number;
        }
        if (used < Slots)
            return made;
        qktestdata::QkdSections sections;
        sections.config = data.config;
        sections.data = data.rawFile();
        const fs::path qkd = made.root / "bench.qkd";
        if (!platform::replaceFile(qkd, qktestdata::qkdImage(sections)))
            return made;

        std::string error;
        made.library = platform::loadLibrary("QKLIB32.DLL", &error);
        if (!made.library.isLoaded()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return made;
        }
        auto load = made.library.function<LoadStoredData>("QKLoadStoredData");
        made.frame = made.library.function<LoadStoredDataFrame>("QKLoadStoredDataFrame");
        made.value = made.library.function<GetChannelValue>("QKGetChannelValue");
        if (!load || !made.frame || !made.value || load(qkd.c_str(), 0) != 0)
            return made;
        // The floor's values are the library's own, read once before any timing.
        for (std::int32_t line = 1; line <= std::int32_t(LineCount); ++line) {
            if (made.frame(line, 0) != columnstats::DataLine)
                continue;
            std::array<float, Slots> row {};
            for (std::size_t s = 0; s < Slots; ++s)
                row[s] = made.value(1, made.channels[s]);
            made.values.push_back(row);
        }
        made.frame(1, 0);
        made.ready = true;
        return made;
    }();
    return b;
}

columnstats::ColumnSource boundSource(const Bench &b)
{
    columnstats::ColumnSource source;
    source.loadFrame = [frame = b.frame](std::int32_t line) { return frame(line, 0); };
    source.value = [value = b.value](std::uint16_t channel) { return value(1, channel); };
    source.commentText = [] { return std::string(); };
    return source;
}

double statisticsSum = 0.0;
double libraryPassSum = 0.0;
double memoryPassSum = 0.0;

void BM_ColumnStatistics(benchmark::State &state)
{
    const Bench &b = bench();
    if (!b.ready) {
        state.SkipWithError("the library or the test is not there");
        return;
    }
    const columnstats::ColumnSource source = boundSource(b);
    for (auto _ : state) {
        const columnstats::PageStatistics page
                = columnstats::ComputePage(source, b.channels, {1, std::int32_t(LineCount)});
        benchmark::DoNotOptimize(page);
        statisticsSum = 0.0;
        for (std::size_t s = 0; s < Slots; ++s)
            statisticsSum += double(page.columns[s].average) * page.dataLines;
    }
}

void BM_FloorLibraryPass(benchmark::State &state)
{
    const Bench &b = bench();
    if (!b.ready) {
        state.SkipWithError("the library or the test is not there");
        return;
    }
    // Through the same std::functions as the statistics, so only the statistics differ.
    const columnstats::ColumnSource source = boundSource(b);
    for (auto _ : state) {
        double sum = 0.0;
        for (std::int32_t line = 1; line <= std::int32_t(LineCount); ++line) {
            if (source.loadFrame(line) != columnstats::DataLine)
                continue;
            for (std::size_t s = 0; s < Slots; ++s)
                sum += source.value(b.channels[s]);
        }
        source.loadFrame(1);
        benchmark::DoNotOptimize(sum);
        libraryPassSum = sum;
    }
}

void BM_FloorMemoryPass(benchmark::State &state)
{
    const Bench &b = bench();
    if (!b.ready) {
        state.SkipWithError("the library or the test is not there");
        return;
    }
    for (auto _ : state) {
        std::array<double, Slots> sums {};
        std::array<float, Slots> maximum = b.values.front();
        std::array<float, Slots> minimum = b.values.front();
        for (const std::array<float, Slots> &row : b.values) {
            for (std::size_t s = 0; s < Slots; ++s) {
                sums[s] += row[s];
                maximum[s] = std::max(maximum[s], row[s]);
                minimum[s] = std::min(minimum[s], row[s]);
            }
        }
        benchmark::DoNotOptimize(sums);
        benchmark::DoNotOptimize(maximum);
        benchmark::DoNotOptimize(minimum);
        memoryPassSum = 0.0;
        for (double sum : sums)
            memoryPassSum += sum;
    }
}

BENCHMARK(BM_ColumnStatistics)->Apply(RepeatedInMs<Repetitions>);
BENCHMARK(BM_FloorLibraryPass)->Apply(RepeatedInMs<Repetitions>);
BENCHMARK(BM_FloorMemoryPass)->Apply(RepeatedInMs<Repetitions>);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    const Bench &b = bench(); // made before any timing
    std::printf("test: %u lines, %zu data lines, a page of %zu channels\n", LineCount,
                b.values.size(), Slots);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_ColumnStatistics", "BM_FloorLibraryPass");
    reporter.PrintRatio("BM_ColumnStatistics", "BM_FloorMemoryPass");
    reporter.PrintRatio("BM_FloorLibraryPass", "BM_FloorMemoryPass");
    // The statistics' sums come back from float averages, so they agree to float precision.
    std::printf("sums (statistics, library pass, memory pass): %.7g, %.7g, %.7g\n", statisticsSum,
                libraryPassSum, memoryPassSum);
    benchmark::Shutdown();
    std::error_code ignored;
    if (!bench().root.empty())
        fs::remove_all(bench().root, ignored);
    return 0;
}
