/*
 * Simulates a dynamometer run one line at a time, each call deriving a full set of readings from
 * the line number and the state kept between calls. The step and its age give the speed, the speed
 * gives the torque, and from these follow power, fuel and most other readings; the highest torque
 * and power so far are updated before they are copied out. Every reading's noise comes from one
 * generator, so adding, removing or reordering a noise() call changes all later values for a given
 * seed.
 */
#include "tools/testdata/engine_model.h"

#include "tools/testdata/run_layout.h"

#include <algorithm>
#include <cmath>

namespace qktestdata {
namespace {

constexpr double PeakTorqueSpeed = 4100.0;
constexpr double PeakTorque = 430.0;
// Indexed by gear - 1, so it needs an entry for each gear that next() can choose.
constexpr std::array<double, 4> GearRatios = {2.84, 1.55, 1.0, 0.7};

void set(EngineSample &sample, Quantity q, double value)
{
    sample.quantity[static_cast<std::size_t>(q)] = value;
}

} // namespace

EngineModel::EngineModel(std::uint32_t seed, std::uint32_t lineCount)
    : state_(0x9E3779B97F4A7C15ull * (std::uint64_t(seed) + 1))
    , lineCount_(lineCount)
{ }

double EngineModel::noise()
{
    // splitmix64 steps; the sum of four uniform numbers is near enough to normal for noise.
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The top 53 bits fill a double's mantissa exactly, giving a number from 0 up to but not
        // including 1.
        sum += double(z >> 11) / double(1ull << 53);
    }
    // Four uniform numbers have mean 2 and variance 4/12, so the root of 3 scales the deviation to
    // 1. No result lies further than about 3.46 from 0.
    return (sum - 2.0) * 1.7320508075688772; // deviation 1
}

EngineSample EngineModel::next()
{
    EngineSample s;
    s.line = ++line_;
    s.seconds = (s.line - 1) * LineSeconds;
    s.step = speedStep(lineCount_, s.line);
    if (s.line == 1 || s.step != step_) {
        step_ = s.step;
        stepLine_ = s.line;
    }
    s.stepSeconds = (s.line - stepLine_) * LineSeconds;
    // Runs from 0 on the first line to 1 on the last; the test avoids dividing by zero in a
    // one-line run.
    const double progress = lineCount_ > 1 ? double(s.line - 1) / (lineCount_ - 1) : 0.0;

    // The speed settles onto each new set speed within a few seconds.
    s.setPoint1 = stepSpeed(s.step);
    s.setPoint2 = 100.0;
    // Falls from 1 at the start of a step: the speed starts 60 rpm low and is about 3 rpm low
    // after 4.5 seconds.
    const double settle = std::exp(-s.stepSeconds / 1.5);
    const double speed = s.setPoint1 - 60.0 * settle + 4.0 * noise();
    const double off = speed - PeakTorqueSpeed;
    const double torque = PeakTorque - 0.000025 * off * off + 1.5 * noise();
    const double power = torque * speed / 5252.0;
    const double coolant = 182.0 + 20.0 * progress + 0.2 * noise();
    const double oil = 195.0 + 45.0 * progress + 0.2 * noise();
    // The floor keeps the flow positive, so the pulse total below rises on every line.
    const double fuel = std::max(1.0, 0.46 * power + 0.5 * noise());

    set(s, Quantity::Speed, speed);
    set(s, Quantity::Torque, torque);
    set(s, Quantity::OilPressure, 18.0 + 0.0075 * speed - 0.02 * (oil - 200.0) + 0.3 * noise());
    set(s, Quantity::ManifoldPressure, 28.6 - 0.00015 * speed + 0.05 * noise());
    set(s, Quantity::CoolantTemperature, coolant);
    set(s, Quantity::OilTemperature, oil);
    set(s, Quantity::FuelFlow, fuel);
    set(s, Quantity::TurboSpeed, 35000.0 + 18.0 * speed + 100.0 * noise());
    set(s, Quantity::AirFlow, fuel * 12.8 / 60.0 + 0.05 * noise());
    // The fuel meter gives 1000 pulses a pound.
    pulses_ += fuel * LineSeconds / 3600.0 * 1000.0;
    set(s, Quantity::FuelPulses, pulses_);
    set(s, Quantity::FuelPressure, 58.0 - 0.0005 * speed + 0.2 * noise());
    set(s, Quantity::AirTemperature, 76.0 + 6.0 * progress + 0.3 * noise());
    set(s, Quantity::Throttle, std::min(100.0, 100.0 - 2.0 * settle + 0.05 * noise()));
    for (int i = 0; i < 8; ++i) {
        // A fraction of the thermocouple table's range, not a temperature; the line writer turns
        // it into a raw reading.
        const double fraction = 0.40 + 0.40 * power / 400.0 + 0.01 * i + 0.003 * noise();
        set(s, static_cast<Quantity>(static_cast<int>(Quantity::Exhaust1) + i),
            std::clamp(fraction, 0.02, 0.97));
    }

    if (torque > maxTorque_) {
        maxTorque_ = torque;
        speedAtMaxTorque_ = speed;
    }
    if (power > maxPower_) {
        maxPower_ = power;
        speedAtMaxPower_ = speed;
    }
    s.maxTorque = maxTorque_;
    s.speedAtMaxTorque = speedAtMaxTorque_;
    s.maxPower = maxPower_;
    s.speedAtMaxPower = speedAtMaxPower_;

    // The transmission behind the engine shifts up through the sweep.
    const int gear = 1 + s.step * 4 / 19;
    auto &t = s.transmission;
    t[0] = static_cast<float>(gear);
    t[1] = static_cast<float>(40.0 + 5.0 * gear + 0.3 * noise()); // EPC
    t[2] = gear >= 3 ? 100.0f : 0.0f; // TCC
    t[3] = static_cast<float>(speed);
    t[4] = static_cast<float>(speed / GearRatios[gear - 1]);
    for (int i = 0; i < 4; ++i) {
        t[5 + i] = static_cast<float>(165.0 + 30.0 * progress + 2.0 * i + 0.2 * noise());
        t[9 + i] = static_cast<float>(175.0 + 25.0 * progress + 1.0 * i + 0.2 * noise());
    }
    for (int i = 0; i < 12; ++i)
        t[13 + i] = ((gear + i) % 3 == 0) ? 100.0f : (i % 4 == 0 ? 50.0f : 0.0f);
    return s;
}

} // namespace qktestdata
