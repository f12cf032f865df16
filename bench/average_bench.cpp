// Averaging the largest tests the format holds: ten tests of 65,535 lines of format 53 (the
// 394-byte line with the transmission values), lined up on the same grid, measured beside the
// floor of the same means taken in one pass over the same values already decoded in memory, in
// the same run, repeated; the medians' ratio is printed last.
//
//   - averaging: average::BuildAverageImage over the ten whole-file images: every file's
//     layout checked, the constants averaged, each output line built from file 1's line with
//     the means of the six period counts (zero counts left out), the 70 analog words and the
//     11 memory floats written in, the comments' list appended.
//
//   - floor: the same 87 values of every line of every file as native numbers in arrays, and
//     one pass that sums them per line and stores the means.

#include "processing/average_range.h"
#include "processing/qkd_handler.h"
#include "processing/test_average.h"

#include "support/byte_order.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/test_data.h"

#include "bench/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int Repetitions = 9;
constexpr std::size_t Files = 10;
constexpr std::uint32_t Lines = 65535;

const std::vector<std::string> &images()
{
    static const std::vector<std::string> made = [] {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < Files; ++i) {
            qktestdata::Options options;
            options.formatVersion = 53;
            options.lineCount = Lines;
            options.commentEvery = 0;
            options.seed = std::uint32_t(i + 1);
            const qktestdata::TestData run = qktestdata::generateEngineRun(options);
            qktestdata::QkdSections sections;
            sections.config = run.config;
            sections.comments = "Bench run";
            sections.data = run.rawFile();
            out.push_back(qktestdata::qkdImage(sections));
        }
        return out;
    }();
    return made;
}

std::vector<average::SourceFile> sources()
{
    std::vector<average::SourceFile> files;
    for (std::size_t i = 0; i < Files; ++i)
        files.push_back({"RUN" + std::to_string(i + 1), images()[i], 0});
    return files;
}

void BM_AverageTenTests(benchmark::State &state)
{
    const std::vector<average::SourceFile> files = sources();
    average::AverageParams params;
    params.fileCount = Files;
    params.referenceChannel = 231;
    params.rangeMinimum = 1;
    params.rangeMaximum = float(Lines);
    params.interval = 1;
    const average::StartLines start {};
    for (auto _ : state) {
        average::BuildResult result = average::BuildAverageImage(files, params, start, {});
        if (result.code != average::NoError || result.lines != Lines)
            state.SkipWithError("the averaging refused the tests");
        benchmark::DoNotOptimize(result.image.data());
    }
}

// The values of one line of one file, decoded once outside the timing; held line by line and,
// within a line, file by file, so that the pass reads memory in order.
struct LineValues
{
    std::uint32_t counts[6];
    std::int16_t words[70];
    float floats[11];
};

const std::vector<LineValues> &decoded()
{
    static const std::vector<LineValues> values = [] {
        std::vector<average::SourceLayout> layouts(Files);
        for (std::size_t i = 0; i < Files; ++i)
            average::ReadSourceLayout(images()[i], layouts[i]);
        std::vector<LineValues> v(std::size_t(Lines) * Files);
        for (std::size_t j = 0; j < Lines; ++j)
            for (std::size_t i = 0; i < Files; ++i) {
                const std::string_view line
                        = std::string_view(images()[i])
                                  .substr(layouts[i].LineOffset(j), layouts[i].lineSize);
                LineValues &out = v[j * Files + i];
                for (std::size_t k = 0; k < 6; ++k)
                    out.counts[k] = qkbytes::readBE32(line, 4 * k);
                for (std::size_t w = 0; w < 70; ++w)
                    out.words[w] = std::int16_t(qkbytes::readBE16(line, 40 + 2 * w));
                for (std::size_t f = 0; f < 11; ++f)
                    out.floats[f] = std::bit_cast<float>(qkbytes::readBE32(line, 214 + 4 * f));
            }
        return v;
    }();
    return values;
}

void BM_FloorOnePassInMemory(benchmark::State &state)
{
    const std::vector<LineValues> &v = decoded();
    std::vector<LineValues> means(Lines);
    for (auto _ : state) {
        for (std::size_t j = 0; j < Lines; ++j) {
            std::uint64_t counts[6] = {};
            std::uint32_t pulses[6] = {};
            int words[70] = {};
            double floats[11] = {};
            for (std::size_t i = 0; i < Files; ++i) {
                const LineValues &line = v[j * Files + i];
                for (std::size_t k = 0; k < 6; ++k) {
                    counts[k] += line.counts[k];
                    pulses[k] += line.counts[k] != 0;
                }
                for (std::size_t w = 0; w < 70; ++w)
                    words[w] += line.words[w];
                for (std::size_t f = 0; f < 11; ++f)
                    floats[f] += line.floats[f];
            }
            LineValues &out = means[j];
            for (std::size_t k = 0; k < 6; ++k)
                out.counts[k]
                        = pulses[k] ? std::uint32_t(std::round(double(counts[k]) / pulses[k])) : 0;
            for (std::size_t w = 0; w < 70; ++w)
                out.words[w] = std::int16_t(std::round(double(words[w]) / Files));
            for (std::size_t f = 0; f < 11; ++f)
                out.floats[f] = float(floats[f] / Files);
        }
        benchmark::DoNotOptimize(means.data());
    }
}

} // namespace

BENCHMARK(BM_AverageTenTests)->Apply(RepeatedInMs<Repetitions>);
BENCHMARK(BM_FloorOnePassInMemory)->Apply(RepeatedInMs<Repetitions>);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    decoded(); // the tests made and decoded before any timing
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_AverageTenTests", "BM_FloorOnePassInMemory");
    benchmark::Shutdown();
    return 0;
}
