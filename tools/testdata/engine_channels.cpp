/*
 * Builds the plan of channels, tables and formulas for one format version. Small helpers make a
 * ChannelSpec of each kind, and enginePlan appends them in ascending channel number, adjusting the
 * last one where it differs from the helper's defaults. A calculated channel is described twice,
 * as postfix bytes and as a C++ function for the value those bytes should give, so the two must be
 * changed together. The interpolation functions here supply that second description for the
 * channels that use a table. A missing input passes through the calculations as NaN.
 */
#include "tools/testdata/engine_channels.h"

#include "tools/testdata/controller_bytes.h"
#include "tools/testdata/linearisation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qktestdata {
namespace {

// The formula byte code: postfix, operands pushed, 0x00 ends it with the result on top.
namespace op {

// The number gets one byte, so it must stay below 256; channel 100 becomes the bytes 80 64.
std::string channel(std::uint16_t number)
{
    return {char(0x80), char(number)};
}

// An operand can look like an operator: 130 is 0x82 and 131 is 0x83, the codes for constant and
// multiply. A formula can therefore only be read from its start, operand by operand.
std::string table(std::uint16_t number)
{
    return {char(0x81), char(number)};
}

// The mantissa goes high byte first. One of its bytes can be zero, so a zero ends the formula only
// where an operator is due, and the string's length must be kept.
std::string constant(double value)
{
    const EncodedFloat encoded = encodeControllerFloat(value);
    return {char(0x82), char(encoded.exponent), char(encoded.mantissa >> 8),
            char(encoded.mantissa & 0xFF)};
}

const std::string multiply(1, char(0x83));
const std::string divide(1, char(0x84));
// Made with an explicit length, because a string built from a literal would stop at the zero and
// be empty.
const std::string end(1, '\0');

} // namespace op

// Throws std::out_of_range for a channel past the end of the vector, where operator[] would read
// beyond it.
double at(const LineValues &values, std::uint16_t channel)
{
    return values.at(channel);
}

// Small results of a table are taken as 0, as the readers take them.
double cutSmall(double value)
{
    // NaN fails the comparison and is returned unchanged.
    return std::fabs(value) < 0.0001 ? 0.0 : value;
}

// Needs at least two points with x ascending. Speed 2500 lies between 2000 and 3000, so i is 2,
// the slope is (89.25 - 84) / 1000 = 0.00525 and the result 13.125 + 73.5 = 86.625.
double interpolatePairs(const std::vector<double> &x, const std::vector<double> &y, double v)
{
    const std::size_t n = x.size();
    // The last segment is the default: it serves values between the last two points, extends
    // beyond the table's end and lets NaN through. Values below x[0] extend the first segment
    // instead, so 500 gives 75.75.
    std::size_t i = n - 1;
    if (v < x[0]) {
        i = 1;
    } else if (v <= x[n - 1]) {
        for (std::size_t k = 1; k + 1 < n; ++k) {
            if (v <= x[k]) {
                i = k;
                break;
            }
        }
    }
    // Two equal x values would divide by zero; a flat slope makes the result y[i].
    const double slope = x[i] == x[i - 1] ? 0.0 : (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
    return cutSmall(slope * v + (y[i] - slope * x[i]));
}

double interpolateSteps(double step, const std::array<double, TablePoints> &v, double value)
{
    if (step == 0.0)
        return 0.0;
    // A line too short to hold the speed gives no value, and no step index can be made of it.
    if (!std::isfinite(value))
        return std::numeric_limits<double>::quiet_NaN();
    // Clamped while still a double, since converting a huge quotient to int is undefined. The
    // upper limit of 19 leaves v[k + 1] inside the table, and values outside the table extend the
    // first or last segment. With a step of 400, speed 1000 gives k = 2 and a result halfway
    // between 2.54 and 3.24, 2.89.
    const double quotient = std::trunc(value / step);
    const int k = static_cast<int>(std::clamp(quotient, 0.0, double(TablePoints - 2)));
    const double slope = (v[k + 1] - v[k]) / step;
    return cutSmall(slope * value + (v[k] - k * slope * step));
}

// Leaves the zero, its flag and the offset at their defaults; a channel that needs them sets them
// on the returned spec or after appending it.
ChannelSpec analog(std::uint16_t number, const char *name, const char *units,
                   std::uint8_t decimals, double minimum, double maximum, Quantity quantity,
                   double scale)
{
    ChannelSpec spec;
    spec.number = number;
    spec.name = name;
    spec.units = units;
    spec.type = AnalogType;
    spec.decimals = decimals;
    spec.minimum = minimum;
    spec.maximum = maximum;
    spec.quantity = quantity;
    spec.scale = scale;
    return spec;
}

// The analog scale is 0 because frequency channels use periodScale or hertzScale, depending on the
// format.
ChannelSpec frequency(std::uint16_t number, const char *name, const char *units,
                      std::uint8_t decimals, double maximum, Quantity quantity, double periodScale,
                      double hertzScale)
{
    ChannelSpec spec = analog(number, name, units, decimals, 0.0, maximum, quantity, 0.0);
    spec.type = FrequencyType;
    spec.periodScale = periodScale;
    spec.hertzScale = hertzScale;
    return spec;
}

// For k = 3 this gives channel 16, EGT4, in Celsius with table kind 1 and selector 1, from which a
// writer forms 2 x 1 + 1 = 3 again. The names and numbers follow k, so k must stay within 0 to 7.
ChannelSpec exhaust(int k)
{
    ChannelSpec spec;
    spec.number = static_cast<std::uint16_t>(13 + k);
    spec.name = "EGT" + std::to_string(k + 1);
    // The unit selector picks the table's scale: 0 degrees Fahrenheit, 1 Celsius.
    spec.units = k % 2 == 0 ? "deg F" : "deg C";
    spec.type = LinearisedType;
    spec.decimals = 0;
    spec.minimum = currentTableLimit(k) * 0.1;
    spec.maximum = currentTablePoint(k, CurrentTablePoints - 1) * 0.1;
    // Relies on the eight exhaust quantities being consecutive in the enumeration.
    spec.quantity = static_cast<Quantity>(static_cast<int>(Quantity::Exhaust1) + k);
    spec.tableKind = static_cast<std::uint8_t>(k / 2);
    spec.unitSelector = static_cast<std::uint8_t>(k % 2);
    return spec;
}

// The configured value fills both ends of the range, while the recorded one is kept apart for the
// run. Both are doubles side by side, so swapped arguments would compile unnoticed.
ChannelSpec constant(std::uint16_t number, const char *name, const char *units,
                     std::uint8_t decimals, double configured, double recorded)
{
    ChannelSpec spec;
    spec.number = number;
    spec.name = name;
    spec.units = units;
    spec.type = ConstantType;
    spec.decimals = decimals;
    spec.maximum = configured;
    spec.minimum = configured;
    spec.constant = recorded;
    return spec;
}

ChannelSpec calculated(std::uint16_t number, const char *name, const char *units,
                       std::uint8_t decimals, double minimum, double maximum, std::string formula,
                       std::function<double(const LineValues &)> intended)
{
    ChannelSpec spec;
    spec.number = number;
    spec.name = name;
    spec.units = units;
    spec.type = CalculatedType;
    spec.decimals = decimals;
    spec.minimum = minimum;
    spec.maximum = maximum;
    spec.formula = std::move(formula);
    spec.intended = std::move(intended);
    return spec;
}

ChannelSpec tableChannel(std::uint16_t number, const char *name, std::uint8_t type)
{
    ChannelSpec spec;
    spec.number = number;
    spec.name = name;
    spec.type = type;
    return spec;
}

} // namespace

// Returns nullptr for a number the plan lacks, such as 10, or 105 before format 50. The pointer
// refers into the vector and is invalidated when that reallocates.
const ChannelSpec *EnginePlan::channel(std::uint16_t number) const
{
    for (const ChannelSpec &spec : channels) {
        if (spec.number == number)
            return &spec;
    }
    return nullptr;
}

EnginePlan enginePlan(std::uint16_t version)
{
    const bool older = version < 50;
    // Table values as the format records them: single-precision floats, or controller floats.
    const auto recorded = [older](double value) {
        // The tables keep the rounded values, so that interpolating them here starts from the same
        // numbers as the record holds.
        return older ? controllerFloatValue(value) : double(static_cast<float>(value));
    };

    EnginePlan plan;
    // The flags decide whether a table exists; its values are filled in below for every version,
    // so data in pairsX or steps proves nothing.
    plan.hasPairsTable = version >= 45;
    plan.hasStepsTable = !older;
    for (int i = 0; i < 7; ++i) {
        static constexpr double Efficiency[] = {78.5, 84.0, 89.25, 93.5, 91.75, 86.0, 80.5};
        plan.pairsX.push_back(recorded(1000.0 * (i + 1)));
        plan.pairsY.push_back(recorded(Efficiency[i]));
    }
    plan.step = recorded(400.0);
    for (std::size_t k = 0; k < TablePoints; ++k)
        plan.steps[k] = recorded(1.5 + 0.4 * k + 0.06 * k * k);

    std::vector<ChannelSpec> &c = plan.channels;
    // 8000 rpm takes 8000 / 0.25 = 32000 counts, just under the 32767 of a signed word; a wider
    // range needs a coarser scale.
    c.push_back(analog(1, "Speed", "rpm", 0, 0, 8000, Quantity::Speed, 0.25));
    c.back().zero = 37; // recorded, but the channel does not use it
    c.push_back(analog(2, "Torque", "lb-ft", 1, -50, 600, Quantity::Torque, 0.02));
    c.back().zeroFlag = true;
    c.back().zero = 150;
    c.push_back(analog(3, "OilP", "psi", 1, 0, 150, Quantity::OilPressure, 0.005));
    c.back().type = AnalogOtherType;
    // Combines a negative zero and an offset: 50 psi is (50 + 2.5) / 0.005 = 10500 counts,
    // recorded as 10300.
    c.back().zeroFlag = true;
    c.back().zero = -200;
    c.back().offset = -2.5;
    c.push_back(analog(4, "ManP", "inHg", 2, 0, 40, Quantity::ManifoldPressure, 0.00125));
    c.push_back(analog(5, "CoolT", "deg F", 1, 0, 300, Quantity::CoolantTemperature, 0.01));
    c.back().offset = 32.0;
    c.push_back(analog(6, "OilT", "deg F", 1, 0, 350, Quantity::OilTemperature, 0.01));
    c.back().type = AnalogOtherType;
    c.back().offset = 32.0;
    c.push_back(frequency(7, "FuelFl", "lbs/hr", 1, 250, Quantity::FuelFlow, 2.4e6, 0.125));
    c.push_back(frequency(8, "TurbSp", "rpm", 0, 160000, Quantity::TurboSpeed, 6.0e9, 2.0));
    c.push_back(frequency(9, "AirFl", "lb/min", 2, 60, Quantity::AirFlow, 4.0e5, 0.03125));
    c.back().offset = -0.5;
    // Built as a frequency channel and then retyped. In older formats it reads factor x count /
    // scale, here 10 x count / 4.
    c.push_back(frequency(12, "Pulses", "count", 0, 1.0e6, Quantity::FuelPulses, 0.0, 4.0));
    c.back().type = CountType;
    c.back().countFactor = 10;
    for (int k = 0; k < LinearisationTables; ++k)
        c.push_back(exhaust(k));
    c.push_back(analog(21, "FuelP", "psi", 1, 0, 100, Quantity::FuelPressure, 0.004));
    c.back().zeroFlag = true;
    c.back().zero = 64;
    c.push_back(analog(22, "AirT", "deg F", 1, -40, 160, Quantity::AirTemperature, 0.01));
    c.back().offset = -40.0;
    c.push_back(analog(23, "Throtl", "%", 1, 0, 100, Quantity::Throttle, 0.005));
    c.back().type = AnalogOtherType;
    c.back().headerEntry = false;

    // The configured and recorded pressures differ on purpose here, so a reader that takes the
    // descriptor's value gives 29.92 instead of 29.38.
    c.push_back(constant(77, "Baro", "inHg", 2, 29.92, 29.38));
    c.push_back(constant(78, "Displ", "cu in", 1, 350.0, 350.0));
    c.push_back(constant(79, "Bore", "in", 3, 4.0, 4.0));
    c.push_back(constant(80, "Stroke", "in", 3, 3.48, 3.48));
    c.push_back(constant(81, "FuelSG", "", 3, 0.745, 0.745));
    // Without a header entry the descriptor's value serves in older formats, so configured and
    // recorded must be equal.
    c.back().headerEntry = false;

    // Observed power from torque and speed: hp = torque x rpm / 5252.
    c.push_back(calculated(100, "Power", "hp", 1, 0, 600,
                           op::channel(2) + op::channel(1) + op::multiply + op::constant(5252)
                                   + op::divide + op::end,
                           [](const LineValues &v) { return at(v, 2) * at(v, 1) / 5252.0; }));
    // Power corrected to standard barometric pressure; it builds on the power channel.
    const double standardBaro = controllerFloatValue(29.92);
    // The formula holds 29.92 as a truncated controller float, so the intended value uses the same
    // truncated number. Channel 100 must be evaluated before this one.
    c.push_back(calculated(101, "CorPowr", "hp", 1, 0, 650,
                           op::channel(100) + op::constant(29.92) + op::multiply + op::channel(77)
                                   + op::divide + op::end,
                           [standardBaro](const LineValues &v) {
                               // A zero divisor is meant to give 0, not infinity, here and in the
                               // two ratios below; a NaN divisor is not equal to 0 and still gives
                               // NaN.
                               return at(v, 77) == 0.0 ? 0.0
                                                       : at(v, 100) * standardBaro / at(v, 77);
                           }));
    c.push_back(calculated(
            102, "BSFC", "lb/hph", 3, 0, 1,
            op::channel(7) + op::channel(100) + op::divide + op::end,
            [](const LineValues &v) { return at(v, 100) == 0.0 ? 0.0 : at(v, 7) / at(v, 100); }));
    // The factor 60 turns lb/min of air into lb/hr to match the fuel: 20 x 60 / 100 = 12.
    c.push_back(calculated(103, "AFR", "", 2, 8, 20,
                           op::channel(9) + op::constant(60) + op::multiply + op::channel(7)
                                   + op::divide + op::end,
                           [](const LineValues &v) {
                               return at(v, 7) == 0.0 ? 0.0 : at(v, 9) * 60.0 / at(v, 7);
                           }));
    if (plan.hasPairsTable) {
        // The lambda copies the table because the function is stored in the plan and can outlive
        // this local object. The copy is taken now, so the table must be complete before this
        // point.
        c.push_back(calculated(104, "VolEff", "%", 1, 0, 110,
                               op::channel(1) + op::table(PairsTableChannel) + op::end,
                               [x = plan.pairsX, y = plan.pairsY](const LineValues &v) {
                                   return interpolatePairs(x, y, at(v, 1));
                               }));
    }
    if (plan.hasStepsTable) {
        c.push_back(calculated(105, "FricHp", "hp", 1, 0, 50,
                               op::channel(1) + op::table(StepsTableChannel) + op::end,
                               [s = plan.step, t = plan.steps](const LineValues &v) {
                                   return interpolateSteps(s, t, at(v, 1));
                               }));
    }
    // The table channels come last to keep the list in number order, under the same flags as the
    // channels that look them up.
    if (plan.hasPairsTable)
        c.push_back(tableChannel(PairsTableChannel, "VETbl", PairsTableType));
    if (plan.hasStepsTable)
        c.push_back(tableChannel(StepsTableChannel, "FricTb", StepsTableType));
    return plan;
}

} // namespace qktestdata
