// Reading a large recorded test through the interface library, each job beside a floor that does
// the same work the plain way, in the same run, repeated, with the median and spread printed:
//   - the load of a 65,535-line format-50 QKD file (QKLoadStoredData) against one sized read()
//     of the same file into a buffer sized from fstat, in this process, and in a process started
//     for it (the library loaded by name first, as a program starting on a test does);
//   - every measured channel of every line through QKLoadStoredDataFrame and QKGetChannelValue,
//     against a decoder that works on the file's bytes;
//   - calculated channels (a power formula from torque and speed, a formula through an
//     interpolation table) against a measured channel, each asked for several times per line;
//     the ratio is also printed with the frames' own time taken from both sides.
// The library is loaded by name from its build folder in a session of its own, as the suite's
// programs load it.

#include "bench/bench_ratio.h"

#include "tools/testdata/linearisation.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/test_data.h"

#include "platform/dynamic_library.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/byte_order.h"
#include "support/controller_numbers.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Repetitions = 9;
constexpr std::uint32_t LineCount = 65535;
// How often one channel is asked for per current line in the calculated-channel jobs.
constexpr int Repeats = 8;

using LoadStoredData = std::int32_t (*)(const char *, std::int32_t);
using LoadStoredDataFrame = std::int32_t (*)(std::int32_t, std::int32_t);
using GetChannelValue = float (*)(std::int32_t, std::uint16_t);

float beFloat(std::string_view bytes, std::size_t offset)
{
    return std::bit_cast<float>(qkbytes::readBE32(bytes, offset));
}

float controllerFloat(std::string_view bytes, std::size_t offset)
{
    return static_cast<float>(ControllerFloatToDouble(qkbytes::readBE16(bytes, offset + 1),
                                                      static_cast<std::uint8_t>(bytes[offset])));
}

// What the baseline needs of one measured channel, taken from the configuration record.
struct Measured
{
    std::uint16_t number = 0;
    std::uint8_t type = 0;
    std::uint32_t descriptor = 0;
};

// Decodes a measured channel of one line (controller order) the way the channel model values it,
// without any of the library's bookkeeping.
class Decoder
{
public:
    Decoder(std::string_view config, std::string_view header)
        : config_(config)
        , header_(header)
    {
        version_ = qkbytes::readBE16(header, 757);
    }

    float value(const Measured &channel, std::string_view line) const
    {
        const std::uint16_t c = channel.number;
        const std::size_t entry = 764 + 10 * static_cast<std::size_t>(c);
        const std::size_t i = c <= 6 ? c : c - 6;
        switch (channel.type) {
        case 0:
        case 1: {
            float raw = static_cast<std::int16_t>(qkbytes::readBE16(line, 38 + 2 * i));
            if (config_[channel.descriptor + 17] != 0)
                raw -= static_cast<std::int16_t>(qkbytes::readBE16(header_, entry + 2));
            float scaled = raw * beFloat(header_, entry + 4);
            if (version_ == 52 || version_ == 54)
                scaled *= 0.125f;
            return scaled + controllerFloat(config_, channel.descriptor + 20);
        }
        case 2: {
            const std::uint32_t count = qkbytes::readBE32(line, 4 * (c - 7));
            const float offset = beFloat(header_, entry);
            return count == 0 ? offset : beFloat(header_, entry + 4) / count + offset;
        }
        case 4: {
            const std::int32_t r
                    = 2 * static_cast<std::int16_t>(qkbytes::readBE16(line, 38 + 2 * i));
            const int k = 2 * static_cast<std::int8_t>(config_[channel.descriptor + 18])
                    + static_cast<std::int8_t>(config_[channel.descriptor + 17]);
            return qktestdata::currentLinearisedValue(k, r).value_or(0.0f);
        }
        case 5:
            return beFloat(header_, 2772 + 6 * static_cast<std::size_t>(c));
        default:
            return 0.0f;
        }
    }

private:
    std::string_view config_;
    std::string_view header_;
    std::uint16_t version_ = 0;
};

std::vector<Measured> measuredChannels(std::string_view config)
{
    std::vector<Measured> channels;
    for (std::uint16_t c = 1; c <= 139; ++c) {
        const std::size_t entry = 96 + 3 * static_cast<std::size_t>(c - 1);
        const auto type = static_cast<std::uint8_t>(config[entry]);
        if (type <= 5)
            channels.push_back({c, type, qkbytes::readBE16(config, entry + 1)});
    }
    return channels;
}

// The test file, the library and the file's bytes, made once before any timing.
struct Setup
{
    std::filesystem::path root;
    std::filesystem::path qkd;
    qktestdata::TestData data;
    std::string bytes;
    std::vector<Measured> measured;
    platform::DynamicLibrary library;
    LoadStoredData load = nullptr;
    LoadStoredDataFrame frame = nullptr;
    GetChannelValue value = nullptr;
    double librarySum = 0.0;
    double baselineSum = 0.0;
};

Setup *setup = nullptr;

bool prepare()
{
    char pattern[] = "/tmp/qk-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return false;
    setup = new Setup;
    setup->root = pattern;
    ::setenv("QK_SESSION", (setup->root / "session").c_str(), 1);
    ::setenv("QK_REGISTRY", (setup->root / "registry.sqlite").c_str(), 1);
    ::setenv("QK_LIBRARY_DIR", QK_QKLIB_DIR, 1);

    qktestdata::Options options;
    options.formatVersion = 50;
    options.lineCount = LineCount;
    options.commentEvery = 0;
    setup->data = qktestdata::generateEngineRun(options);
    setup->qkd = setup->root / "bench.qkd";
    qktestdata::QkdSections sections;
    sections.config = setup->data.config;
    sections.data = setup->data.rawFile();
    const std::string image = qktestdata::qkdImage(sections);
    if (!platform::replaceFile(setup->qkd, image)) {
        std::fprintf(stderr, "cannot write %s\n", setup->qkd.c_str());
        return false;
    }
    setup->bytes = image;
    setup->measured = measuredChannels(setup->data.config);

    std::string error;
    setup->library = platform::loadLibrary("QKLIB32.DLL", &error);
    if (!setup->library.isLoaded()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    setup->load = setup->library.function<LoadStoredData>("QKLoadStoredData");
    setup->frame = setup->library.function<LoadStoredDataFrame>("QKLoadStoredDataFrame");
    setup->value = setup->library.function<GetChannelValue>("QKGetChannelValue");
    if (!setup->load || !setup->frame || !setup->value)
        return false;
    if (const std::int32_t loaded = setup->load(setup->qkd.c_str(), 0); loaded != 0) {
        std::fprintf(stderr, "QKLoadStoredData gave %d\n", loaded);
        return false;
    }
    return true;
}

// The file's bytes by one read() into a buffer of the size fstat gives (uncleared, as a reader
// that overwrites it all would take it), freed again, as the load frees the test it held.
bool sizedRead(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st
    {
    };
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return false;
    const auto size = static_cast<std::size_t>(st.st_size);
    std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer.get() + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer.get());
    benchmark::ClobberMemory();
    return done == size;
}

// The floor of the load.
void BM_FloorSizedRead(benchmark::State &state)
{
    for (auto _ : state) {
        if (!sizedRead(setup->qkd.c_str())) {
            state.SkipWithError("cannot read the test file");
            return;
        }
    }
}

// The same two in a process started for them: this program again, with --fresh-load (the
// library loaded by name, then the test) or --fresh-read (the sized read).
void freshProcess(benchmark::State &state, const char *job)
{
    for (auto _ : state) {
        std::optional<platform::Process> child
                = platform::startProcess(platform::programFile(), {job, setup->qkd.string()});
        int code = -1;
        if (!child || child->wait(-1, &code) != platform::Process::Wait::Exited || code != 0) {
            state.SkipWithError("the child failed");
            return;
        }
    }
}

void BM_FreshProcessLoad(benchmark::State &state)
{
    freshProcess(state, "--fresh-load");
}

void BM_FloorFreshProcessRead(benchmark::State &state)
{
    freshProcess(state, "--fresh-read");
}

// What a started child does: 0 when its job worked.
int freshChild(const std::string &job, const char *path)
{
    if (job == "--fresh-read")
        return sizedRead(path) ? 0 : 1;
    std::string error;
    platform::DynamicLibrary library = platform::loadLibrary("QKLIB32.DLL", &error);
    if (!library.isLoaded())
        return 1;
    const auto load = library.function<LoadStoredData>("QKLoadStoredData");
    return load && load(path, 0) == 0 ? 0 : 1;
}

void BM_LoadStoredData(benchmark::State &state)
{
    for (auto _ : state) {
        if (setup->load(setup->qkd.c_str(), 0) != 0) {
            state.SkipWithError("QKLoadStoredData failed");
            return;
        }
    }
}

// The floor of the channel values: every measured channel of every line decoded from the
// file's bytes.
void BM_FloorDirectDecode(benchmark::State &state)
{
    const std::string_view file = setup->bytes;
    const std::uint32_t dataOffset = qkbytes::readLE32(file, 16);
    const std::string_view header = file.substr(dataOffset, setup->data.header.size());
    const std::size_t lineSize = setup->data.lineSize();
    const std::size_t firstLine = dataOffset + setup->data.header.size();
    const Decoder decoder(setup->data.config, header);
    for (auto _ : state) {
        double sum = 0.0;
        for (std::uint32_t line = 0; line < LineCount; ++line) {
            const std::string_view bytesOfLine
                    = file.substr(firstLine + line * lineSize, lineSize);
            for (const Measured &channel : setup->measured)
                sum += decoder.value(channel, bytesOfLine);
        }
        benchmark::DoNotOptimize(sum);
        setup->baselineSum = sum;
    }
}

void BM_ChannelValues(benchmark::State &state)
{
    for (auto _ : state) {
        double sum = 0.0;
        for (std::uint32_t line = 1; line <= LineCount; ++line) {
            setup->frame(static_cast<std::int32_t>(line), 0);
            for (const Measured &channel : setup->measured)
                sum += setup->value(1, channel.number);
        }
        benchmark::DoNotOptimize(sum);
        setup->librarySum = sum;
    }
}

// Each line made current once and one channel asked for Repeats times.
void repeatedValues(benchmark::State &state, std::uint16_t channel, int repeats)
{
    for (auto _ : state) {
        double sum = 0.0;
        for (std::uint32_t line = 1; line <= LineCount; ++line) {
            sum += setup->frame(static_cast<std::int32_t>(line), 0);
            for (int repeat = 0; repeat < repeats; ++repeat)
                sum += setup->value(1, channel);
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_FramesOnly(benchmark::State &state)
{
    repeatedValues(state, 2, 0);
}

// The floor of the calculated channels: a measured channel (Torque).
void BM_FloorMeasuredValue(benchmark::State &state)
{
    repeatedValues(state, 2, Repeats);
}

void BM_PowerFormula(benchmark::State &state)
{
    repeatedValues(state, 100, Repeats);
}

void BM_TableFormula(benchmark::State &state)
{
    repeatedValues(state, 104, Repeats);
}

// The ratio of two jobs with the frames' own time taken from both, per value.
void printWithoutFrames(RatioReporter &reporter, const std::string &job, const std::string &floor)
{
    const std::string frames = "BM_FramesOnly";
    if (!reporter.medians.count(job) || !reporter.medians.count(floor)
        || !reporter.medians.count(frames))
        return;
    const double values = static_cast<double>(LineCount) * Repeats;
    const double jobNs = (reporter.medians[job] - reporter.medians[frames]) * 1e6 / values;
    const double floorNs = (reporter.medians[floor] - reporter.medians[frames]) * 1e6 / values;
    std::printf("%s without the frames: %.2f ns per value against %s: %.2f ns: ratio %.2f\n",
                job.c_str(), jobNs, floor.c_str(), floorNs, jobNs / floorNs);
}

} // namespace

BENCHMARK(BM_FloorSizedRead)->Apply(RepeatedInMs<Repetitions>);
BENCHMARK(BM_LoadStoredData)->Apply(RepeatedInMs<Repetitions>);
BENCHMARK(BM_FloorFreshProcessRead)->Apply(RepeatedInMs<Repetitions>);
BENCHMARK(BM_FreshProcessLoad)->Apply(RepeatedInMs<Repetitions>);
BENCHMARK(BM_FloorDirectDecode)->Apply(RepeatedInMs<Repetitions>);
BENCHMARK(BM_ChannelValues)->Apply(RepeatedInMs<Repetitions>);
BENCHMARK(BM_FramesOnly)->Apply(RepeatedInMs<Repetitions>);
BENCHMARK(BM_FloorMeasuredValue)->Apply(RepeatedInMs<Repetitions>);
BENCHMARK(BM_PowerFormula)->Apply(RepeatedInMs<Repetitions>);
BENCHMARK(BM_TableFormula)->Apply(RepeatedInMs<Repetitions>);

int main(int argc, char **argv)
{
    if (argc == 3
        && (std::string(argv[1]) == "--fresh-load" || std::string(argv[1]) == "--fresh-read"))
        return freshChild(argv[1], argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!prepare())
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("test: %u lines of format 50, %zu measured channels, %zu bytes\n", LineCount,
                setup->measured.size(), setup->bytes.size());
    reporter.PrintRatio("BM_LoadStoredData", "BM_FloorSizedRead");
    reporter.PrintRatio("BM_FreshProcessLoad", "BM_FloorFreshProcessRead");
    reporter.PrintRatio("BM_ChannelValues", "BM_FloorDirectDecode");
    if (setup->librarySum != 0.0 || setup->baselineSum != 0.0)
        std::printf("sums (library, decoder): %.9g, %.9g\n", setup->librarySum,
                    setup->baselineSum);
    reporter.PrintRatio("BM_PowerFormula", "BM_FloorMeasuredValue");
    reporter.PrintRatio("BM_TableFormula", "BM_FloorMeasuredValue");
    printWithoutFrames(reporter, "BM_PowerFormula", "BM_FloorMeasuredValue");
    printWithoutFrames(reporter, "BM_TableFormula", "BM_FloorMeasuredValue");
    benchmark::Shutdown();

    setup->library = {};
    std::error_code ec;
    std::filesystem::remove_all(setup->root, ec);
    return 0;
}
