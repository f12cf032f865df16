#pragma once

#include "tools/testdata/engine_channels.h"

#include <array>
#include <cstdint>

// The engine on the dynamometer: a stepped speed sweep at wide-open throttle with a torque
// curve that peaks in the middle of the range, slowly warming fluids and a little measurement
// noise. The noise comes from the seed alone, so a seed always gives the same run.
namespace qktestdata {

struct EngineSample
{
    std::uint32_t line = 0; // from 1
    double seconds = 0.0; // since the first line
    int step = 0; // speed step 0 to 18
    double stepSeconds = 0.0; // since the step began
    std::array<double, QuantityCount> quantity {};
    double setPoint1 = 0.0; // set speed, rpm
    double setPoint2 = 0.0; // set throttle, %
    double maxTorque = 0.0; // so far in the run
    double speedAtMaxTorque = 0.0;
    double maxPower = 0.0;
    double speedAtMaxPower = 0.0;
    std::array<float, 32> transmission {}; // channels 140 to 171

    double operator[](Quantity q) const { return quantity[static_cast<std::size_t>(q)]; }
};

class EngineModel
{
public:
    EngineModel(std::uint32_t seed, std::uint32_t lineCount);

    // The next line's sample; call once for every line, comment lines included, so that time
    // and the run's counters advance with the lines.
    EngineSample next();

private:
    double noise(); // roughly normal, mean 0, deviation 1

    std::uint64_t state_;
    std::uint32_t lineCount_;
    std::uint32_t line_ = 0;
    int step_ = 0;
    std::uint32_t stepLine_ = 1; // the first line of the current step
    double pulses_ = 0.0;
    double maxTorque_ = 0.0;
    double speedAtMaxTorque_ = 0.0;
    double maxPower_ = 0.0;
    double speedAtMaxPower_ = 0.0;
};

} // namespace qktestdata
