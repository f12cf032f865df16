// Test data processing on the largest test the format holds: 65,535 lines of format 53 (the
// 394-byte line with the transmission values), measured beside the floor of the same work done
// the plain fast way in memory, in the same run, repeated; the medians' ratio is printed last.
//
//   - smoothing: PostProcessJob::ProcessImage with every one of the 87 entries selected, against
//     one pass over the lines that reads the same 87 series into memory and a running-sum
//     moving average of each with the same half-width and reflected ends.
//
//   - gridding: QKD_HANDLER::QKDFile read from a 65,535-line run-up (800 to 6000 rpm at 100
//     lines a second), QKD_PROCESSOR::QKDProcessor at 100 rpm without noise rejection, and the
//     file's new image, against one pass that reads the speed series, one scan that picks the
//     line nearest each multiple of 100 rpm, and the chosen lines copied out with the header.

#include "processing/post_process_job.h"
#include "processing/qkd_handler.h"
#include "processing/qkd_processor.h"
#include "tests/processing/qkd_test_files.h"

#include "support/byte_order.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/test_data.h"

#include "bench/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int Repetitions = 9;
constexpr int HalfWidth = 10;

const std::string &largeImage()
{
    static const std::string image = [] {
        qktestdata::Options options;
        options.formatVersion = 53;
        options.lineCount = 65535;
        options.commentEvery = 150;
        const qktestdata::TestData run = qktestdata::generateEngineRun(options);
        qktestdata::QkdSections sections;
        sections.config = run.config;
        sections.comments = "Bench run";
        sections.data = run.rawFile();
        return qktestdata::qkdImage(sections);
    }();
    return image;
}

postprocess::PostProcessTable everyChannel()
{
    postprocess::PostProcessTable table;
    for (std::size_t i = 0; i < postprocess::UsedEntries; ++i) {
        table.entries[i].valid = table.entries[i].selected = 1;
        table.entries[i].number = static_cast<std::uint8_t>(postprocess::EntryChannel(i));
    }
    table.smoothingAmount = HalfWidth;
    table.SetCommentText("Bench run");
    return table;
}

void BM_SmoothEveryChannel(benchmark::State &state)
{
    const std::string &image = largeImage();
    const postprocess::PostProcessJob job("bench.qkd", everyChannel(), {});
    for (auto _ : state) {
        postprocess::RunResult result = job.ProcessImage(image);
        if (result.code != 0)
            state.SkipWithError("the job refused the image");
        benchmark::DoNotOptimize(result.image->data());
    }
}

// The floor: the 87 series of the data lines read in one pass (the offsets the format keeps,
// frequency counts converted with the channel's offset and scale), then each averaged with a
// running sum over the series and its reflected ends.
void BM_FloorOnePassInMemory(benchmark::State &state)
{
    const std::string &image = largeImage();
    const std::size_t d = qkbytes::readLE32(image, 16);
    const std::size_t lines = qkbytes::readBE16(image, d + 755);
    const std::size_t size = qkbytes::readLE16(image, d + 770);
    const std::size_t first = d + 3370;
    struct Column
    {
        std::size_t offset;
        int kind; // 0 word, 1 count, 2 float
        double zero = 0, scale = 0;
    };
    std::vector<Column> columns;
    const auto beFloat = [&](std::size_t at) {
        const std::uint32_t bits = qkbytes::readBE32(image, at);
        float v;
        std::memcpy(&v, &bits, 4);
        return double(v);
    };
    for (std::size_t i = 0; i < postprocess::UsedEntries; ++i) {
        const std::uint16_t c = postprocess::EntryChannel(i);
        if (c >= 7 && c <= 12)
            columns.push_back(
                    {4u * (c - 7u), 1, beFloat(d + 764 + 10 * c), beFloat(d + 768 + 10 * c)});
        else if (c >= 220)
            columns.push_back({214u + 4u * (c - 220u), 2});
        else
            columns.push_back({40u + 2u * (c <= 6 ? c - 1u : c - 7u), 0});
    }
    std::vector<std::vector<double>> series(columns.size());
    std::vector<double> y;
    for (auto _ : state) {
        for (auto &s : series)
            s.clear();
        for (std::size_t l = 0; l < lines; ++l) {
            const std::string_view line = std::string_view(image).substr(first + l * size, size);
            if (line[184] == 1)
                continue;
            for (std::size_t k = 0; k < columns.size(); ++k) {
                const Column &col = columns[k];
                double v;
                if (col.kind == 0) {
                    v = qkbytes::readBE16(line, col.offset);
                } else if (col.kind == 1) {
                    const std::uint32_t count = qkbytes::readBE32(line, col.offset);
                    v = count == 0 ? col.zero : col.zero + col.scale / count;
                } else {
                    const std::uint32_t bits = qkbytes::readBE32(line, col.offset);
                    float f;
                    std::memcpy(&f, &bits, 4);
                    v = f;
                }
                series[k].push_back(v);
            }
        }
        for (const std::vector<double> &x : series) {
            const long n = long(x.size()), last = n - 1, h = HalfWidth;
            const auto at = [&](long j) {
                return j < 0       ? 2 * x[0] - x[std::size_t(-j)]
                        : j > last ? 2 * x[std::size_t(last)] - x[std::size_t(2 * last - j)]
                                   : x[std::size_t(j)];
            };
            y.resize(x.size());
            double sum = 0;
            for (long j = -h; j <= h; ++j)
                sum += at(j);
            for (long k = 0; k < n; ++k) {
                y[std::size_t(k)] = sum / double(2 * h + 1);
                if (k < last)
                    sum += at(k + h + 1) - at(k - h);
            }
            benchmark::DoNotOptimize(y.data());
        }
    }
}

// A run-up over the largest line count, as the Lumaro grid pass gets it.
const std::string &runUpImage()
{
    static const std::string image = [] {
        auto file = qkdtest::traceFile(qkdtest::ramp(800, 6000, 65535), 0.01);
        return file->ToBytes();
    }();
    return image;
}

constexpr std::uint16_t GridIncrement = 100;

void BM_GridRunUp(benchmark::State &state)
{
    const std::string &image = runUpImage();
    for (auto _ : state) {
        QKD_HANDLER::QKDFile file(image, "bench.qkd");
        QKD_PROCESSOR::QKDProcessor processor(file, GridIncrement, qkdtest::SpeedChannel,
                                              qkdtest::CounterChannel, 0, false);
        processor.Process();
        std::string out = file.ToBytes();
        benchmark::DoNotOptimize(out.data());
    }
}

// The floor: the speeds read in one pass (period counts at the channel's place with its scale),
// the nearest line to each multiple found in one scan of the rising series, and the chosen lines
// copied behind the sections before them.
void BM_FloorGridOnePass(benchmark::State &state)
{
    const std::string &image = runUpImage();
    const std::size_t d = qkbytes::readLE32(image, 16);
    const std::size_t lines = qkbytes::readBE16(image, d + 755);
    const std::size_t size = qkbytes::readLE16(image, d + 770);
    const std::size_t first = d + 3370;
    const std::uint32_t scaleBits = qkbytes::readBE32(image, d + 768 + 10 * qkdtest::SpeedChannel);
    float scale;
    std::memcpy(&scale, &scaleBits, 4);
    const std::size_t slot = 4u * (qkdtest::SpeedChannel - 7u);
    std::vector<double> rpm(lines);
    std::vector<std::size_t> chosen;
    for (auto _ : state) {
        for (std::size_t l = 0; l < lines; ++l) {
            const std::uint32_t count = qkbytes::readBE32(image, first + l * size + slot);
            rpm[l] = count == 0 ? 0.0 : double(scale) / count;
        }
        chosen.clear();
        std::size_t l = 0;
        for (double g = std::ceil(rpm.front() / GridIncrement) * GridIncrement; g <= rpm.back();
             g += GridIncrement) {
            while (l + 1 < lines && std::abs(rpm[l + 1] - g) <= std::abs(rpm[l] - g))
                ++l;
            chosen.push_back(l);
        }
        std::string out = image.substr(0, first);
        out.reserve(first + chosen.size() * size + 3090);
        for (std::size_t c : chosen)
            out.append(image, first + c * size, size);
        out.append(image, first + lines * size, std::string::npos);
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_GridRunUp)->Apply(RepeatedInMs<Repetitions>);
BENCHMARK(BM_FloorGridOnePass)->Apply(RepeatedInMs<Repetitions>);

BENCHMARK(BM_SmoothEveryChannel)->Apply(RepeatedInMs<Repetitions>);
BENCHMARK(BM_FloorOnePassInMemory)->Apply(RepeatedInMs<Repetitions>);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    largeImage(); // made before any timing
    runUpImage();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_SmoothEveryChannel", "BM_FloorOnePassInMemory");
    reporter.PrintRatio("BM_GridRunUp", "BM_FloorGridOnePass");
    benchmark::Shutdown();
    return 0;
}
