#pragma once

#include "tools/testdata/engine_model.h"

#include <array>
#include <cstdint>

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

} // namespace qktestdata
