#pragma once

#include "qklib/channel_types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The configuration of the engine power run: which channel carries what, and how each is scaled
// in the controller's records. One plan serves the configuration record, the data header and
// the lines, so that the three always describe the same channels.
namespace qktestdata {

// What a measured channel reads on the engine.
enum class Quantity {
    None,
    Speed, // rpm
    Torque, // lb-ft
    OilPressure, // psi
    ManifoldPressure, // inHg
    CoolantTemperature, // deg F
    OilTemperature, // deg F
    FuelFlow, // lbs/hr
    TurboSpeed, // rpm
    AirFlow, // lb/min
    FuelPulses, // pulses of the fuel meter since the start
    FuelPressure, // psi
    AirTemperature, // deg F
    Throttle, // %
    Exhaust1, // exhaust temperatures 1 to 8, as a fraction of their thermocouple table's span
    Exhaust8 = Exhaust1 + 7,
    Count
};

inline constexpr std::size_t QuantityCount = static_cast<std::size_t>(Quantity::Count);

// The descriptor type codes are the library's; the tables' pseudo-types are the generator's.
using qklib::AnalogOtherType;
using qklib::AnalogType;
using qklib::CalculatedType;
using qklib::ConstantType;
using qklib::CountType;
using qklib::FrequencyType;
using qklib::LinearisedType;
inline constexpr std::uint8_t PairsTableType = 126;
inline constexpr std::uint8_t StepsTableType = 127;

inline constexpr std::uint16_t PairsTableChannel = 130;
inline constexpr std::uint16_t StepsTableChannel = 131;
inline constexpr std::size_t TablePoints = 21;

using LineValues = std::vector<double>; // by channel number, NaN where there is none

struct ChannelSpec
{
    std::uint16_t number = 0;
    std::string name;
    std::string units;
    std::uint8_t type = 0;
    std::uint8_t decimals = 0;
    double maximum = 0.0; // the range the descriptor holds; a constant's configured value
    double minimum = 0.0;

    Quantity quantity = Quantity::None;
    // Analog: engineering units per count; with the zero flag the header's zero is taken off
    // the reading first (the zero is recorded either way); the offset is added last.
    double scale = 0.0;
    bool zeroFlag = false;
    std::int16_t zero = 0;
    double offset = 0.0;
    // Frequency, formats from 50: value = periodScale / period count + offset.
    double periodScale = 0.0;
    // Frequency and counts, older formats: value = hertz x scale + offset; a count channel
    // reads factor x count / scale.
    double hertzScale = 0.0;
    std::uint16_t countFactor = 0;
    // Older formats: the header carries the channel's scaling entry (else the descriptor's
    // scale or value serves).
    bool headerEntry = true;
    // Linearised: the fixed table k = 2 x tableKind + unitSelector.
    std::uint8_t tableKind = 0;
    std::uint8_t unitSelector = 0;
    // Constant: the value recorded in the header for this run.
    double constant = 0.0;
    // Calculated: the formula bytes (ending with 0x00) and the value they are meant to give.
    std::string formula;
    std::function<double(const LineValues &)> intended;
};

struct EnginePlan
{
    std::vector<ChannelSpec> channels; // by number
    // The pairs table of channel 130 and the equal-steps table of channel 131, as the format
    // records them (single-precision floats from 50, controller floats before).
    std::vector<double> pairsX;
    std::vector<double> pairsY;
    double step = 0.0;
    std::array<double, TablePoints> steps {};
    bool hasPairsTable = false;
    bool hasStepsTable = false;

    const ChannelSpec *channel(std::uint16_t number) const;
};

// The plan for a format version: the interpolation tables and the channels that use them are
// left out where the format has no place for them (the equal-steps table before 50, the pairs
// table before 45).
EnginePlan enginePlan(std::uint16_t version);

} // namespace qktestdata
