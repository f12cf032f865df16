#pragma once

// QKD file images for the QKD file model's and the rpm-grid processor's tests, made with the
// test data generator: engine runs of the current formats, and speed traces written into the
// lines of one (period counts of a frequency channel and packed time stamps).

#include "processing/qkd_handler.h"
#include "support/byte_order.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/run_clock.h"
#include "tools/testdata/test_data.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qkdtest {

// A channel order block with a pattern, so that a byte out of place shows.
inline std::string channelOrderBlock()
{
    std::string block(QKD_HANDLER::ChannelOrderSize, '\0');
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return block;
}

inline std::string commentsBlock()
{
    std::string block(QKD_HANDLER::CommentsSize, '\0');
    const std::string first = "Engine power run, speed sweep";
    const std::string second = "Operator: processing test";
    block.replace(0, first.size(), first);
    block.replace(240, second.size(), second);
    return block;
}

inline qktestdata::TestData engineRun(std::uint16_t version, std::uint32_t lines,
                                      std::uint32_t commentEvery = 7, bool packed = false,
                                      std::optional<std::uint16_t> lineSize = std::nullopt)
{
    qktestdata::Options options;
    options.formatVersion = version;
    options.lineCount = lines;
    options.commentEvery = commentEvery;
    options.packedStamps = packed;
    options.lineSize = lineSize;
    return qktestdata::generateEngineRun(options);
}

// The image of a run. With `numbered`, every line (comment lines too) carries its number at
// 36, as a file the model has saved does.
inline std::string qkdOf(const qktestdata::TestData &run, bool numbered = true,
                         const std::string &version = "1.10")
{
    std::string data = run.header;
    for (std::size_t i = 0; i < run.lines.size(); ++i) {
        std::string line = run.lines[i];
        if (numbered && line.size() >= 38)
            qkbytes::writeBE16(line.data(), 36, static_cast<std::uint16_t>(i + 1));
        data += line;
    }
    qktestdata::QkdSections sections;
    sections.config = run.config;
    sections.comments = commentsBlock();
    sections.data = data;
    sections.channelOrder = channelOrderBlock();
    sections.version = version;
    return qktestdata::qkdImage(sections);
}

inline void putHeaderFloat(QKD_HANDLER::QKDFile &file, std::size_t offset, float value)
{
    qkbytes::writeBE32(reinterpret_cast<char *>(file.DataHeader().data()), offset,
                       std::bit_cast<std::uint32_t>(value));
}

inline constexpr std::uint16_t SpeedChannel = 7;
inline constexpr float SpeedScale = 6.0e7f; // rpm = 6e7 / period count
inline constexpr std::uint16_t CounterChannel = 80;

inline void setStamp(QKD_HANDLER::QKDLine &line, double seconds)
{
    const ControllerStamp stamp = qktestdata::packedStamp(qktestdata::runClock(seconds));
    std::copy(stamp.begin(), stamp.end(), line.Bytes().begin() + QKD_HANDLER::StampOffset);
}

// A file whose data lines carry the speeds `rpm` on channel 7 (offset 0, scale 6e7), recorded
// every `secondsPerLine` from `startSeconds` past the run's start (11:58:30.00), with a comment
// line after every `commentEvery`-th data line (0: none). The counter channel 80 holds 60.
inline std::unique_ptr<QKD_HANDLER::QKDFile> traceFile(const std::vector<double> &rpm,
                                                       double secondsPerLine = 0.01,
                                                       double startSeconds = 0.0,
                                                       std::uint32_t commentEvery = 0)
{
    const auto lines = static_cast<std::uint32_t>(rpm.size());
    auto file = std::make_unique<QKD_HANDLER::QKDFile>(qkdOf(engineRun(50, lines, 0)), "");
    putHeaderFloat(*file, 764 + 10 * SpeedChannel, 0.0f);
    putHeaderFloat(*file, 768 + 10 * SpeedChannel, SpeedScale);
    putHeaderFloat(*file, 2772 + 6 * CounterChannel, 60.0f);
    QKD_HANDLER::Channel &speed = file->Channels()[SpeedChannel];
    for (std::uint32_t i = 1; i <= lines; ++i) {
        QKD_HANDLER::QKDLine &line = file->Lines()[i];
        setStamp(line, startSeconds + (i - 1) * secondsPerLine);
        speed.SetValue(static_cast<float>(rpm[i - 1]), line);
    }
    if (commentEvery) {
        QKD_HANDLER::QKDLine comment;
        comment.Bytes()[QKD_HANDLER::CommentFlagOffset] = 1;
        std::memcpy(comment.Bytes().data() + 40, "Note", 5);
        for (std::uint32_t n = lines / commentEvery; n >= 1; --n)
            file->Lines().Insert(n * commentEvery + 1 <= file->Lines().Count()
                                         ? n * commentEvery + 1
                                         : file->Lines().Count(),
                                 comment);
    }
    return file;
}

// A speed ramp from `from` to `to` over `count` lines (both ends included).
inline std::vector<double> ramp(double from, double to, std::size_t count)
{
    std::vector<double> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = from + (to - from) * double(i) / double(count - 1);
    return out;
}

} // namespace qkdtest
