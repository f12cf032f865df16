#pragma once

#include "tools/testdata/test_data.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The shape of a generated run that follows from its options alone: sizes, where comment lines
// keep their flag and text, which lines are comments and what they say. Both the generator and
// the questions TestData answers afterwards use it, so they cannot disagree.
namespace qktestdata {

inline constexpr std::uint16_t CurrentLayoutVersion = 50;
inline constexpr std::uint16_t MillisecondTimerVersion = 51;
inline constexpr std::uint16_t TransmissionVersion = 53;
inline constexpr std::uint32_t MaxLines = 65535;
inline constexpr std::size_t ChannelSlots = 236; // values per line: channels 0 to 235
inline constexpr double LineSeconds = 0.5;

struct RunLayout
{
    std::uint16_t version = 0;
    bool older = false; // the layouts of formats before 50
    std::size_t headerSize = 0;
    std::uint16_t lineSizeField = 0; // as written at 770
    std::size_t lineSize = 0; // the bytes of each line
    std::size_t commentFlagOffset = 0;
    std::size_t commentTextOffset = 0;
};

// The data header's size for a format version.
std::size_t headerSizeForVersion(std::int32_t version);

RunLayout runLayout(const Options &options);

// Line numbers count from 1; the first line is always a data line, and a line can only be a
// comment when its flag fits the line.
bool isCommentLine(const Options &options, std::uint32_t line);

// The text of comment line `line` as the operator would have typed it; it always fits between
// the text's offset and the comment flag.
std::string commentTextFor(const Options &options, std::uint32_t line);

// The speed step (0 to 18) that the run is at on a line, and its set speed.
int speedStep(std::uint32_t lineCount, std::uint32_t line);
double stepSpeed(int step);

} // namespace qktestdata
