/*
 * Finds the stretch of reference values that all files share and the line on which each file
 * enters it. A first pass over the files collects ranges and checks the step; a second one, made
 * only when the range is usable and the step even, loads each file again to find its start line.
 * The source holds one loaded test and one current frame, so load, loadFrame and value must be
 * called in that order.
 */
#include "processing/average_range.h"

#include "processing/qkd_handler.h"

#include <cmath>
#include <optional>

namespace average {
namespace {

constexpr std::int32_t DataFrame = 0;
constexpr std::int32_t CommentFrame = -1;

double rounded(double v)
{
    return QKD_HANDLER::RoundHalfAway(v);
}

struct FileRange
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    std::int32_t dataLines = 0;
};

// One pass over the loaded test's data lines; `each` gets the line index (from 0) and the value
// and answers false to stop. Nothing when a frame cannot be had.
template<typename Each>
bool scanLines(const ReferenceSource &source, std::uint16_t channel, Each &&each)
{
    // Frames are numbered from 1, but the index handed to each starts at 0 and counts comment
    // lines too.
    const std::int32_t count = source.lineCount();
    for (std::int32_t k = 1; k <= count; ++k) {
        const std::int32_t frame = source.loadFrame(k);
        if (frame == CommentFrame)
            continue;
        // Any other answer leaves the previous frame current: its value is not this line's.
        if (frame != DataFrame)
            return false;
        // Stopping early is a success; false is kept for frames that failed.
        if (!each(k - 1, source.value(channel)))
            break;
    }
    return true;
}

} // namespace

std::string_view RangeErrorText(int code)
{
    switch (code) {
    case RangeUsable:
        return "No error.";
    case RangeUneven:
        return "Reference channel intervals are NOT evenly spaced.";
    case RangeNone:
        return "A Common reference channel range does NOT exist.";
    case RangeLoadError:
        return "Error attempting to load ostrel data file.";
    default:
        return {};
    }
}

int FindCommonReferenceRange(std::span<const std::string> paths, std::uint16_t channel,
                             const ReferenceSource &source, AverageParams &params,
                             StartLines &start)
{
    start.fill(0);
    if (paths.empty() || paths.size() > MaxFiles)
        return RangeNone;

    std::optional<double> step; // R(v) - R(previous v) of file 1's first two data lines
    bool uneven = false;
    float minimum = 0.0f;
    float maximum = 0.0f;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (source.load(paths[i]) != 0)
            return RangeLoadError;
        FileRange file;
        double previous = 0;
        const bool read = scanLines(source, channel, [&](std::int32_t, float v) {
            const double r = rounded(v);
            if (file.dataLines == 0) {
                file.minimum = file.maximum = v;
            } else {
                // Only file 1 sets the step, and it stays in force for the files after it.
                if (i == 0 && file.dataLines == 1)
                    step = r - previous;
                // With a step of -1, a 9 after a 10 passes, as 9 + 1 = 10; a rising file then
                // fails. The scan goes on regardless, since the range is still wanted.
                if (step && r - *step != previous)
                    uneven = true;
                // Rounded values are compared but the raw value is kept, so among values that
                // round alike the first one stays.
                if (r < rounded(file.minimum))
                    file.minimum = v;
                if (r > rounded(file.maximum))
                    file.maximum = v;
            }
            previous = r;
            ++file.dataLines;
            return true;
        });
        if (!read)
            return RangeLoadError;
        // Without two data lines in file 1 there is no step to line the others up on.
        if (i == 0 && file.dataLines < 2)
            return RangeNone;
        if (file.dataLines == 0)
            return RangeNone;
        if (i == 0) {
            minimum = file.minimum;
            maximum = file.maximum;
        } else {
            // The overlap runs from the largest minimum to the smallest maximum: 1 to 10 and 3 to
            // 12 give 3 to 10.
            if (rounded(file.minimum) > rounded(minimum))
                minimum = file.minimum;
            if (rounded(file.maximum) < rounded(maximum))
                maximum = file.maximum;
        }
    }
    params.rangeMinimum = minimum;
    params.rangeMaximum = maximum;
    // step is set here, because a file 1 with fewer than two data lines has already returned.
    params.interval = static_cast<float>(std::fabs(*step));
    // A single shared value is not a range, hence the strict comparison.
    if (!(rounded(minimum) < rounded(maximum)))
        return RangeNone;
    if (uneven)
        return RangeUneven;

    const double low = rounded(minimum);
    const double high = rounded(maximum);
    std::optional<double> entry; // R(v) on which file 1 enters the range
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (source.load(paths[i]) != 0)
            return RangeLoadError;
        std::optional<std::int32_t> first;
        double value = 0;
        const bool read = scanLines(source, channel, [&](std::int32_t index, float v) {
            const double r = rounded(v);
            if (r < low || r > high)
                return true;
            first = index;
            value = r;
            return false;
        });
        if (!read)
            return RangeLoadError;
        if (!first)
            return RangeNone;
        // With a step of 2, files running 0, 2, 4 and 1, 3, 5 overlap from 1 to 4 but enter on 2
        // and 1, so no common line exists.
        if (entry && *entry != value)
            return RangeNone;
        entry = value;
        start[i] = *first;
    }
    return RangeUsable;
}

} // namespace average
