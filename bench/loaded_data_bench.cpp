// Reading a large recorded test through the interface library, against reading the same file and
// decoding the same values straight from its bytes, measured in one run:
//   - the load of a 65,535-line format-50 QKD file (QKLoadStoredData) against reading the file
//     into memory;
//   - every measured channel of every line through QKLoadStoredDataFrame and QKGetChannelValue,
//     against a decoder that works on the file's bytes;
//   - calculated channels (a power formula, a formula through an interpolation table) against a
//     measured channel, through the library.
// The figures are the best of several rounds. The library is loaded by name from its build
// folder in a session of its own, as the suite's programs load it.

#include "tools/testdata/linearisation.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/test_data.h"

#include "platform/dynamic_library.h"
#include "platform/files.h"
#include "support/byte_order.h"
#include "support/controller_numbers.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Rounds = 5;
constexpr std::uint32_t LineCount = 65535;

using LoadStoredData = std::int32_t (*)(const char *, std::int32_t);
using LoadStoredDataFrame = std::int32_t (*)(std::int32_t, std::int32_t);
using GetChannelValue = float (*)(std::int32_t, std::uint16_t);

double bestSeconds(const std::function<void()> &work)
{
    double best = 1e30;
    for (int round = 0; round < Rounds; ++round) {
        const Clock::time_point start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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

int run()
{
    char pattern[] = "/tmp/qk-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return 1;
    const std::filesystem::path root = pattern;
    ::setenv("QK_SESSION", (root / "session").c_str(), 1);
    ::setenv("QK_REGISTRY", (root / "registry.sqlite").c_str(), 1);
    ::setenv("QK_LIBRARY_DIR", QK_QKLIB_DIR, 1);

    qktestdata::Options options;
    options.formatVersion = 50;
    options.lineCount = LineCount;
    options.commentEvery = 0;
    const qktestdata::TestData data = qktestdata::generateEngineRun(options);
    const std::filesystem::path qkd = root / "bench.qkd";
    qktestdata::QkdSections sections;
    sections.config = data.config;
    sections.data = data.rawFile();
    if (!platform::replaceFile(qkd, qktestdata::qkdImage(sections))) {
        std::fprintf(stderr, "cannot write %s\n", qkd.c_str());
        return 1;
    }

    std::string error;
    platform::DynamicLibrary library = platform::loadLibrary("QKLIB32.DLL", &error);
    if (!library.isLoaded()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    auto load = library.function<LoadStoredData>("QKLoadStoredData");
    auto frame = library.function<LoadStoredDataFrame>("QKLoadStoredDataFrame");
    auto value = library.function<GetChannelValue>("QKGetChannelValue");
    if (!load || !frame || !value)
        return 1;

    std::string bytes;
    const double readTime = bestSeconds([&] { bytes = readFile(qkd); });
    std::int32_t loaded = -1;
    const double loadTime = bestSeconds([&] { loaded = load(qkd.c_str(), 0); });
    if (loaded != 0) {
        std::fprintf(stderr, "QKLoadStoredData gave %d\n", loaded);
        return 1;
    }

    const std::vector<Measured> measured = measuredChannels(data.config);
    const std::string_view file = bytes;
    const std::uint32_t dataOffset = qkbytes::readLE32(file, 16);
    const std::string_view header = file.substr(dataOffset, data.header.size());
    const std::size_t lineSize = data.lineSize();
    const std::size_t firstLine = dataOffset + data.header.size();

    // Sums keep the compiler from dropping the work and show both sides read the same values.
    double librarySum = 0.0;
    const double libraryTime = bestSeconds([&] {
        librarySum = 0.0;
        for (std::uint32_t line = 1; line <= LineCount; ++line) {
            frame(static_cast<std::int32_t>(line), 0);
            for (const Measured &channel : measured)
                librarySum += value(1, channel.number);
        }
    });
    double baselineSum = 0.0;
    const double baselineTime = bestSeconds([&] {
        baselineSum = 0.0;
        const Decoder decoder(data.config, header);
        for (std::uint32_t line = 0; line < LineCount; ++line) {
            const std::string_view bytesOfLine
                    = file.substr(firstLine + line * lineSize, lineSize);
            for (const Measured &channel : measured)
                baselineSum += decoder.value(channel, bytesOfLine);
        }
    });

    // Calculated channels beside a measured one: each line is made current once and one channel
    // is asked for several times, so that the frame's own cost weighs little in the difference.
    constexpr int Repeats = 8;
    auto perValue = [&](std::uint16_t channel) {
        double sum = 0.0;
        const double frames = bestSeconds([&] {
            for (std::uint32_t line = 1; line <= LineCount; ++line)
                sum += frame(static_cast<std::int32_t>(line), 0);
        });
        const double withValue = bestSeconds([&] {
            for (std::uint32_t line = 1; line <= LineCount; ++line) {
                sum += frame(static_cast<std::int32_t>(line), 0);
                for (int repeat = 0; repeat < Repeats; ++repeat)
                    sum += value(1, channel);
            }
        });
        if (sum == 0.0)
            std::printf("(no values)\n");
        return std::max(0.0, withValue - frames) / (static_cast<double>(LineCount) * Repeats)
                * 1e9;
    };
    const double torque = perValue(2);
    const double power = perValue(100);
    const double table = perValue(104);

    const double values = static_cast<double>(LineCount) * measured.size();
    std::printf("test: %u lines of format 50, %zu measured channels, %zu bytes\n", LineCount,
                measured.size(), bytes.size());
    std::printf("read the file into memory   %9.3f ms\n", readTime * 1e3);
    std::printf("QKLoadStoredData            %9.3f ms   ratio to the read %.2f (target 2)\n",
                loadTime * 1e3, loadTime / readTime);
    std::printf("baseline decode             %9.2f ns per value\n", baselineTime / values * 1e9);
    std::printf("frame + QKGetChannelValue   %9.2f ns per value   ratio to the baseline %.2f "
                "(target: under 40 ns)\n",
                libraryTime / values * 1e9, libraryTime / baselineTime);
    std::printf("sums (library, baseline)    %.6g, %.6g\n", librarySum, baselineSum);
    std::printf("measured channel (Torque)   %9.2f ns per value\n", torque);
    std::printf("power formula (Power)       %9.2f ns per value   ratio %.2f (target 3)\n", power,
                power / torque);
    std::printf("table formula (VolEff)      %9.2f ns per value   ratio %.2f (target 3)\n", table,
                table / torque);

    library = {};
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}

} // namespace

int main()
{
    return run();
}
