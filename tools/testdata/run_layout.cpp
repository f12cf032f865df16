/*
 * Derives the sizes and offsets of a run's lines from the options, and decides which lines are
 * comments, what they say and at which speed. Nothing is stored: each call works from its
 * arguments, so equal options give equal answers during generation and afterwards. The comment
 * text builds on the other functions, taking its speed from the step of its line and its room from
 * the layout.
 */
#include "tools/testdata/run_layout.h"

#include "support/data_header.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace qktestdata {
namespace {

constexpr std::size_t DefaultLineSize = 266;
constexpr std::size_t TransmissionLineSize = 394;
// The older line ends with the raw values of the two specific gravity channels at 232 and 234.
constexpr std::size_t OlderLineSize = 236;
constexpr std::size_t ZeroLineSize = 174; // what readers take a line size of 0 for

constexpr std::size_t CommentFlag = 184;
constexpr std::size_t CommentText = 40;
constexpr std::size_t OlderCommentFlag = 174;
constexpr std::size_t OlderCommentText = 30;

constexpr int SpeedSteps = 19;

} // namespace

std::size_t headerSizeForVersion(std::int32_t version)
{
    return DataHeaderSize(version);
}

RunLayout runLayout(const Options &options)
{
    RunLayout layout;
    layout.version = options.formatVersion;
    layout.older = options.formatVersion < CurrentLayoutVersion;
    layout.headerSize = headerSizeForVersion(options.formatVersion);
    std::size_t ownSize = DefaultLineSize;
    if (layout.older)
        ownSize = OlderLineSize;
    else if (options.formatVersion >= TransmissionVersion)
        ownSize = TransmissionLineSize;
    layout.lineSizeField
            = options.lineSize ? *options.lineSize : static_cast<std::uint16_t>(ownSize);
    // The field keeps the 0 that goes into the header, while the lines themselves get 174 bytes.
    layout.lineSize = layout.lineSizeField == 0 ? ZeroLineSize : layout.lineSizeField;
    layout.commentFlagOffset = layout.older ? OlderCommentFlag : CommentFlag;
    layout.commentTextOffset = layout.older ? OlderCommentText : CommentText;
    return layout;
}

bool isCommentLine(const Options &options, std::uint32_t line)
{
    if (options.commentEvery == 0 || line < 2 || line > options.lineCount)
        return false;
    if (line % options.commentEvery != 0)
        return false;
    const RunLayout layout = runLayout(options);
    // A short line size turns comments off altogether. With a size of 0 the line has 174 bytes,
    // and neither flag offset, 174 or 184, lies inside it.
    return layout.commentFlagOffset < layout.lineSize;
}

int speedStep(std::uint32_t lineCount, std::uint32_t line)
{
    if (lineCount < 2 || line < 1)
        return 0;
    const double progress = double(line - 1) / double(lineCount - 1);
    return std::min(SpeedSteps - 1, static_cast<int>(progress * SpeedSteps));
}

double stepSpeed(int step)
{
    return 1500.0 + 250.0 * step;
}

std::string commentTextFor(const Options &options, std::uint32_t line)
{
    if (!isCommentLine(options, line))
        return {};
    static constexpr std::array<const char *, 5> Notes = {
            "Stabilised at %d rpm, readings taken",
            "Oil and coolant checked, no leaks at %d rpm",
            "Fuel sample drawn at %d rpm",
            "Step to %d rpm, throttle wide open",
            "Exhaust temperatures even across banks at %d rpm",
    };
    // The check above guarantees a nonzero interval and a line that is a multiple of it, so this
    // neither divides by zero nor wraps below 0. The first comment takes note 0, and the sixth
    // starts the notes again.
    const std::uint32_t index = line / options.commentEvery - 1;
    const int speed = static_cast<int>(stepSpeed(speedStep(options.lineCount, line)));
    char text[96];
    std::snprintf(text, sizeof text, Notes[index % Notes.size()], speed);
    const RunLayout layout = runLayout(options);
    // The text and its terminator stay in front of the flag and inside the line.
    const std::size_t end = std::min(layout.commentFlagOffset, layout.lineSize - 1);
    std::string result(text);
    result.resize(std::min(result.size(), end - layout.commentTextOffset));
    return result;
}

} // namespace qktestdata
