// The comma separated export of the largest test the format holds (65,535 lines, a comment line
// every 150), every one of the 90 display slots filled with a channel of the run, measured
// beside the floor of the same bytes written the plain way, in the same run, repeated; the
// medians' ratio is printed last.
//
//   - export: csv::CsvWriter over the values (each line formatted whole, with each column's
//     decimals) into a platform::ReplacementFile in chunks of 1 MiB, committed under the name,
//     as the data window writes it;
//   - floor: the same lines formatted with snprintf("%.*f,") into one buffer, then one write()
//     of it into a file opened with fopen.
//
// Both start from the values in memory: what the library costs to hand them over is measured
// by loaded_data_bench.

#include "processing/csv_writer.h"

#include "platform/files.h"
#include "tools/testdata/test_data.h"

#include "bench/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int Repetitions = 9;
constexpr std::size_t Slots = 90;
constexpr std::size_t WriteChunk = 1 << 20;

struct Export
{
    std::vector<csv::Column> columns;
    std::vector<std::vector<double>> values; // per line; empty for a comment line
    std::vector<std::string> comments; // per line; empty for a data line
};

const Export &largestTest()
{
    static const Export test = [] {
        qktestdata::Options options;
        options.lineCount = 65535;
        options.commentEvery = 150;
        const qktestdata::TestData run = qktestdata::generateEngineRun(options);
        std::vector<std::uint16_t> channels;
        for (const qktestdata::Channel &channel : run.channels) {
            if (run.expectedValue(1, channel.number))
                channels.push_back(channel.number);
        }
        Export out;
        for (std::size_t s = 0; s < Slots; ++s) {
            const qktestdata::Channel *channel = run.channel(channels[s % channels.size()]);
            out.columns.push_back({channel->name, channel->units, channel->decimals});
        }
        for (std::uint32_t line = 1; line <= options.lineCount; ++line) {
            std::vector<double> values;
            std::string comment;
            if (run.isComment(line)) {
                comment = run.commentText(line);
            } else {
                for (std::size_t s = 0; s < Slots; ++s) {
                    const std::optional<double> value
                            = run.expectedValue(line, channels[s % channels.size()]);
                    // The library hands over floats.
                    values.push_back(static_cast<float>(value.value_or(0.0)));
                }
            }
            out.values.push_back(std::move(values));
            out.comments.push_back(std::move(comment));
        }
        return out;
    }();
    return test;
}

fs::path benchFolder()
{
    static const fs::path folder = [] {
        const fs::path path = fs::temp_directory_path() / "qk_csv_bench";
        fs::create_directories(path);
        return path;
    }();
    return folder;
}

void BM_CsvExport(benchmark::State &state)
{
    const Export &test = largestTest();
    const fs::path target = benchFolder() / "export.csv";
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::optional<platform::ReplacementFile> file = platform::ReplacementFile::create(target);
        if (!file) {
            state.SkipWithError("cannot make the file");
            return;
        }
        std::string pending;
        pending.reserve(WriteChunk + 4096);
        bytes = 0;
        bool ok = true;
        csv::CsvWriter writer(test.columns, [&](std::string_view part) {
            pending.append(part);
            if (pending.size() < WriteChunk)
                return true;
            bytes += pending.size();
            ok = file->write(pending);
            pending.clear();
            return ok;
        });
        ok = writer.WriteHeadings();
        for (std::size_t line = 0; ok && line < test.values.size(); ++line) {
            const auto number = static_cast<std::int32_t>(line + 1);
            ok = test.values[line].empty() ? writer.WriteCommentLine(test.comments[line])
                                           : writer.WriteDataLine(number, test.values[line]);
        }
        ok = ok && writer.Finish();
        bytes += pending.size();
        ok = ok && file->write(pending) && file->commit();
        if (!ok)
            state.SkipWithError("the export failed");
    }
    state.counters["MB"] = double(bytes) / 1e6;
}

void BM_FloorSnprintfOneWrite(benchmark::State &state)
{
    const Export &test = largestTest();
    const fs::path target = benchFolder() / "floor.csv";
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string buffer;
        buffer.reserve(64u << 20);
        char field[600];
        const auto add = [&](const char *text, int length) { buffer.append(text, length); };
        buffer += "Line,";
        for (const csv::Column &c : test.columns)
            buffer += c.name + ",";
        buffer += "\r\nno,";
        for (const csv::Column &c : test.columns)
            buffer += c.units + ",";
        buffer += "\r\n";
        for (std::size_t line = 0; line < test.values.size(); ++line) {
            if (test.values[line].empty()) {
                buffer += "Comment: " + test.comments[line] + "\r\n";
                continue;
            }
            add(field, std::snprintf(field, sizeof field, "%zu,", line + 1));
            for (std::size_t s = 0; s < Slots; ++s)
                add(field,
                    std::snprintf(field, sizeof field, "%.*f,", test.columns[s].decimals,
                                  test.values[line][s]));
            buffer += "\r\n";
        }
        buffer += '\x1A';
        std::FILE *out = std::fopen(target.c_str(), "wb");
        if (out == nullptr || std::fwrite(buffer.data(), 1, buffer.size(), out) != buffer.size()
            || std::fclose(out) != 0) {
            state.SkipWithError("the plain write failed");
            return;
        }
        bytes = buffer.size();
    }
    state.counters["MB"] = double(bytes) / 1e6;
}

BENCHMARK(BM_CsvExport)->Apply(RepeatedInMs<Repetitions>);
BENCHMARK(BM_FloorSnprintfOneWrite)->Apply(RepeatedInMs<Repetitions>);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    largestTest(); // made before any timing
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_CsvExport", "BM_FloorSnprintfOneWrite");
    // Both wrote the same bytes, or the comparison means nothing.
    const auto bytesOf = [](const fs::path &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const bool same
            = bytesOf(benchFolder() / "export.csv") == bytesOf(benchFolder() / "floor.csv");
    std::printf("export and floor files identical: %s\n", same ? "yes" : "NO");
    std::error_code ignored;
    fs::remove_all(benchFolder(), ignored);
    benchmark::Shutdown();
    return 0;
}
