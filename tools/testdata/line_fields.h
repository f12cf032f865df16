#pragma once

#include "tools/testdata/engine_channels.h"
#include "tools/testdata/engine_model.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The run's counters as the controller keeps them on every line, shared by both line layouts.
namespace qktestdata {

struct LineCounters
{
    std::uint16_t testTenthsOfMinute = 0;
    std::uint16_t runTenthsOfMinute = 0; // the engine's running time, which began before the test
    std::array<std::uint16_t, 9> timers {}; // tenths of seconds
    std::uint32_t timer2Milliseconds = 0;
    std::array<double, 11> memories {};
};

LineCounters lineCounters(const EngineSample &sample);

// Writes a big-endian word of the line when it fits the line, and notes the value a reader is
// to get for its channel; a word beyond a short line is neither written nor expected.
void putExpectedWord(std::string &line, LineValues &values, std::size_t offset,
                     std::uint16_t word, std::uint16_t channel, double reading);

} // namespace qktestdata
