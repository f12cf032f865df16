#include "tools/testdata/line_fields.h"

#include "tools/testdata/controller_bytes.h"

#include <cmath>

namespace qktestdata {
namespace {

constexpr std::uint32_t EngineHoursBefore = 4520; // tenths of a minute

std::uint16_t tenths(double seconds)
{
    return static_cast<std::uint16_t>(std::llround(seconds * 10.0) & 0xFFFF);
}

} // namespace

LineCounters lineCounters(const EngineSample &sample)
{
    LineCounters c;
    const auto minutesTenths = static_cast<std::uint32_t>(sample.seconds / 6.0);
    c.testTenthsOfMinute = static_cast<std::uint16_t>(minutesTenths & 0xFFFF);
    c.runTenthsOfMinute = static_cast<std::uint16_t>((EngineHoursBefore + minutesTenths) & 0xFFFF);
    // Timer 1 times the current step, timer 2 the test (it wraps as the word does), timer 3
    // each minute; the others are lap timers at slower rates.
    c.timers[0] = tenths(sample.stepSeconds);
    c.timers[1] = tenths(sample.seconds);
    c.timers[2] = tenths(std::fmod(sample.seconds, 60.0));
    for (int k = 4; k <= 9; ++k)
        c.timers[k - 1] = tenths(sample.seconds / (k - 2));
    c.timer2Milliseconds = static_cast<std::uint32_t>(std::llround(sample.seconds * 1000.0));
    c.memories[0] = sample.maxTorque;
    c.memories[1] = sample.speedAtMaxTorque;
    c.memories[2] = sample.maxPower;
    c.memories[3] = sample.speedAtMaxPower;
    c.memories[4] = sample.step;
    c.memories[5] = sample.setPoint1;
    for (int m = 6; m <= 10; ++m)
        c.memories[m] = 1.25 * (m - 5);
    return c;
}

void putExpectedWord(std::string &line, LineValues &values, std::size_t offset,
                     std::uint16_t word, std::uint16_t channel, double reading)
{
    if (!fits(line, offset, 2))
        return;
    putBE16(line, offset, word);
    values[channel] = reading;
}

} // namespace qktestdata
