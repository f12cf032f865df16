/*
 * Writes the header and the data lines of a test run in one binary layout and, beside each line,
 * the values a reader should decode from it. The header holds the scales, zeros and tables, and
 * the lines hold raw counts that need them, so both must come from the same plan and layout. A
 * measured target is turned into a raw count, and the expected value is computed back from that
 * count, so that rounding and clamping show in it. An analog, frequency or linearised field that
 * does not fit the line is skipped and its expected value stays NaN.
 */
#include "tools/testdata/current_format.h"

#include "tools/testdata/controller_bytes.h"
#include "tools/testdata/header_fields.h"
#include "tools/testdata/line_fields.h"
#include "tools/testdata/linearisation.h"
#include "tools/testdata/run_clock.h"

#include <algorithm>
#include <cmath>

namespace qktestdata {
namespace {

constexpr std::size_t MeasuredEntries = 764;
constexpr std::size_t MeasuredEntrySize = 10;
constexpr std::size_t TablesOffset = 1532;
constexpr std::size_t TableSize = 170;
constexpr std::size_t ConstantsOffset = 2772;
constexpr std::size_t ConstantStride = 6;

// Offsets into a data line. The counts of channels 7 to 12 take bytes 0 to 23, right before the
// stamp. AnalogBase equals TestTimeOffset because analog channels start at 1, with the first word
// at 40; a channel 0 would overwrite the test time.
constexpr std::size_t StampOffset = 24;
constexpr std::size_t LineNumberOffset = 36;
constexpr std::size_t TestTimeOffset = 38;
constexpr std::size_t AnalogBase = 38;
constexpr std::size_t RunTimeOffset = 180;
constexpr std::size_t TimersOffset = 186;
constexpr std::size_t SetPoint1Offset = 206;
constexpr std::size_t SetPoint2Offset = 210;
constexpr std::size_t MemoriesOffset = 214;
constexpr std::size_t MillisecondOffset = 258;
constexpr std::size_t TransmissionOffset = 266;

// Versions whose analog words are in eighths, and whose linearised words are too.
bool eighthAnalog(std::uint16_t version)
{
    return version == 52 || version == 54;
}

// Versions from 60 on use eighths for the linearised words but not for the analog ones, so the two
// tests cannot be merged.
bool eighthLinearised(std::uint16_t version)
{
    return version == 52 || version == 54 || version >= 60;
}

// The count in the line is the same in every version; only the header's scale grows by 8, and the
// factor 0.125 on reading takes it back. Torque at 0.02 per count gets 0.16 in version 52.
float headerScale(const ChannelSpec &spec, std::uint16_t version)
{
    return static_cast<float>(eighthAnalog(version) ? spec.scale * 8.0 : spec.scale);
}

// Channels 7 to 12 are stored as counts elsewhere, so numbers from 13 on move down by six: channel
// 6 is at 50 and channel 13 at 38 + 2 x 7 = 52.
std::size_t analogWordOffset(std::uint16_t channel)
{
    return AnalogBase + 2 * (channel <= 6 ? channel : channel - 6u);
}

// Holds for measured channels only: channel 23 gets 764 + 230 = 994, but a constant such as 77
// would land at 1534, inside the interpolation tables.
std::size_t entryOffset(std::uint16_t channel)
{
    return MeasuredEntries + MeasuredEntrySize * channel;
}

// Saturates, since a plain cast would wrap a reading that is too large round to the opposite sign.
std::int16_t clampWord(long long value)
{
    return static_cast<std::int16_t>(std::clamp<long long>(value, -32768, 32767));
}

void putTables(std::string &header, const EnginePlan &plan)
{
    if (plan.hasPairsTable) {
        // The block holds the pair count, 84 bytes of x and 84 of y, which is room for 21 pairs;
        // more would run the x values into the y values.
        const std::size_t at = TablesOffset + TableSize * (PairsTableChannel - 130u);
        putBE16(header, at, static_cast<std::uint16_t>(plan.pairsX.size()));
        for (std::size_t i = 0; i < plan.pairsX.size(); ++i) {
            putBEFloat(header, at + 2 + 4 * i, static_cast<float>(plan.pairsX[i]));
            putBEFloat(header, at + 86 + 4 * i, static_cast<float>(plan.pairsY[i]));
        }
    }
    if (plan.hasStepsTable) {
        const std::size_t at = TablesOffset + TableSize * (StepsTableChannel - 130u);
        putBEFloat(header, at, static_cast<float>(plan.step));
        for (std::size_t k = 0; k < TablePoints; ++k)
            putBEFloat(header, at + 4 + 4 * k, static_cast<float>(plan.steps[k]));
    }
}

// Follows a reader's arithmetic step by step in single precision, so that the expected value
// carries the same rounding. The subtraction is done in 32 bits because a word near -32768 less a
// positive zero does not fit 16.
double analogValue(const ChannelSpec &spec, std::uint16_t version, std::int16_t raw)
{
    const std::int32_t reading = raw - (spec.zeroFlag ? spec.zero : 0);
    float value = static_cast<float>(reading) * headerScale(spec, version);
    if (eighthAnalog(version))
        value *= 0.125f;
    return value + static_cast<float>(controllerFloatValue(spec.offset));
}

void writeMeasured(const ChannelSpec &spec, const RunLayout &layout, const EngineSample &sample,
                   std::string &line, LineValues &values)
{
    const double target = sample[spec.quantity];
    const std::uint16_t c = spec.number;
    switch (spec.type) {
    case AnalogType:
    case AnalogOtherType: {
        // The inverse of analogValue: torque 500 gives 500 / 0.02 = 25000 counts, the zero of 150
        // makes it 25150, and reading takes both steps back. The truncated offset is used here
        // too, or the two directions would disagree.
        const double counts = (target - controllerFloatValue(spec.offset)) / spec.scale;
        const std::int16_t raw = clampWord(std::llround(counts) + (spec.zeroFlag ? spec.zero : 0));
        if (!fits(line, analogWordOffset(c), 2))
            return;
        putBE16(line, analogWordOffset(c), static_cast<std::uint16_t>(raw));
        values[c] = analogValue(spec, layout.version, raw);
        return;
    }
    case FrequencyType: {
        const std::size_t slot = 4 * (c - 7u);
        // The line holds a period, so a larger flow gives a smaller count: 100 lbs/hr on channel 7
        // is 2.4e6 / 100 = 24000. The floor of 1e-6 keeps a stopped or negative reading from
        // dividing by zero or changing sign. The clamp then keeps the count within 32 bits and
        // above zero, as the division below needs.
        const double hertzLike = std::max(1e-6, target - spec.offset);
        const auto count = static_cast<std::uint32_t>(
                std::clamp<double>(std::llround(spec.periodScale / hertzLike), 1, 0xFFFFFFFFu));
        if (!fits(line, slot, 4))
            return;
        putBE32(line, slot, count);
        const auto offset = static_cast<float>(spec.offset);
        values[c] = static_cast<float>(spec.periodScale) / static_cast<float>(count) + offset;
        return;
    }
    case CountType:
        // The pulses go into the line, but the expected value is 0 whether or not they fit. The
        // range test keeps c - 7 within the six count slots.
        if (c >= 7 && c <= 12)
            putBE32(line, 4 * (c - 7u), static_cast<std::uint32_t>(std::llround(target)));
        values[c] = 0.0;
        return;
    case LinearisedType: {
        const int k = 2 * spec.tableKind + spec.unitSelector;
        // A fixed-point table index (8 fractional bits) inside the table's 33 points.
        const auto index = static_cast<std::int32_t>(std::llround(target * 31 * 256));
        // Both forms lead back to the same index in r. A target of 0.5 gives index 3968: in
        // eighths the word is 15872 and 31744 / 8 = 3968, otherwise the word is 1984 and is
        // doubled. The halved form loses the lowest bit of an odd index.
        const std::int16_t word
                = eighthLinearised(layout.version) ? clampWord(4ll * index) : clampWord(index / 2);
        if (!fits(line, analogWordOffset(c), 2))
            return;
        putBE16(line, analogWordOffset(c), static_cast<std::uint16_t>(word));
        std::int32_t r = 2 * static_cast<std::int32_t>(word);
        if (eighthLinearised(layout.version))
            r /= 8;
        // Without a value from the table the channel stays NaN, although its word is already in
        // the line.
        if (const std::optional<float> value = currentLinearisedValue(k, r))
            values[c] = *value;
        return;
    }
    default:
        return;
    }
}

void writeSystem(const RunLayout &layout, const EngineSample &sample, bool packedStamps,
                 std::string &line, LineValues &values)
{
    const ClockTime clock = runClock(sample.seconds);
    const ControllerStamp stamp = packedStamps ? packedStamp(clock) : brokenDownStamp(clock);
    // The expected times are decoded from the encoded stamp rather than taken from the clock, so
    // they show just what the chosen stamp form can hold.
    if (fits(line, StampOffset, stamp.size())) {
        std::copy(stamp.begin(), stamp.end(), line.begin() + StampOffset);
        values[200] = static_cast<float>(ControllerStampHour(stamp));
        values[201] = static_cast<float>(ControllerStampMinute(stamp));
        values[202] = ControllerStampSecond(stamp);
        values[203] = ControllerStampSecondsOfDay(stamp);
        values[232] = static_cast<float>(ControllerStampYear(stamp));
        values[233] = static_cast<float>(ControllerStampMonth(stamp));
        values[234] = static_cast<float>(ControllerStampDay(stamp));
        values[235] = static_cast<float>(ControllerStampDayOfWeek(stamp));
    }
    const auto tenths = [](std::uint16_t word) { return double(static_cast<float>(word * 0.1)); };
    const LineCounters counters = lineCounters(sample);
    const auto word = [&](std::size_t offset, std::uint16_t value, std::uint16_t channel,
                          double reading) {
        putExpectedWord(line, values, offset, value, channel, reading);
    };
    const auto floatField = [&](std::size_t offset, double value, std::uint16_t channel) {
        if (!fits(line, offset, 4))
            return;
        putBEFloat(line, offset, static_cast<float>(value));
        values[channel] = static_cast<float>(value);
    };

    const auto lineNumber = static_cast<std::uint16_t>(sample.line);
    word(LineNumberOffset, lineNumber, 231, lineNumber);
    word(TestTimeOffset, counters.testTenthsOfMinute, 204, tenths(counters.testTenthsOfMinute));
    word(RunTimeOffset, counters.runTenthsOfMinute, 205, tenths(counters.runTenthsOfMinute));
    for (std::uint16_t k = 0; k < 9; ++k) {
        const std::uint16_t timer = counters.timers[k];
        word(TimersOffset + 2 * k, timer, static_cast<std::uint16_t>(210 + k), tenths(timer));
    }
    floatField(SetPoint1Offset, sample.setPoint1, 207);
    floatField(SetPoint2Offset, sample.setPoint2, 208);
    for (std::uint16_t m = 0; m <= 10; ++m)
        floatField(MemoriesOffset + 4 * m, counters.memories[m],
                   static_cast<std::uint16_t>(220 + m));
    // These channels have no field in the line written here and read as 0 at every line size.
    values[206] = 0.0;
    values[209] = 0.0;
    values[219] = 0.0;

    // Must come after the timer loop, which has already set channel 211 from its tenths word.
    // Clearing it first makes a line too short for the milliseconds give no value instead of the
    // coarser one.
    if (layout.version >= MillisecondTimerVersion) {
        values[211] = std::nan("");
        if (fits(line, MillisecondOffset, 4)) {
            putBE32(line, MillisecondOffset, counters.timer2Milliseconds);
            values[211] = static_cast<float>(counters.timer2Milliseconds * 0.001);
        }
    }

    for (std::uint16_t i = 0; i < sample.transmission.size(); ++i) {
        const std::uint16_t channel = 140 + i;
        if (layout.version < TransmissionVersion) {
            values[channel] = 0.0; // readers clear what older lines have there
        } else if (fits(line, TransmissionOffset + 4 * i, 4)) {
            putBEFloat(line, TransmissionOffset + 4 * i, sample.transmission[i]);
            values[channel] = sample.transmission[i];
        }
    }
}

} // namespace

std::string currentHeader(const EnginePlan &plan, const RunLayout &layout, const std::string &name,
                          std::uint32_t lineCount)
{
    std::string header(layout.headerSize, '\0');
    // Five words the controller keeps about the test; they only travel with the header.
    const std::uint16_t words[5] = {17, 3, 1, 2, 4};
    for (std::size_t i = 0; i < 5; ++i)
        putBE16(header, 18 + 2 * i, words[i]);
    putHeaderCommonFields(header, layout, name, lineCount);
    for (const ChannelSpec &spec : plan.channels) {
        const std::size_t entry = entryOffset(spec.number);
        switch (spec.type) {
        case AnalogType:
        case AnalogOtherType:
            // The zero is written even when the channel does not use it, a negative one in two's
            // complement: -200 becomes 0xFF38.
            putBE16(header, entry + 2, static_cast<std::uint16_t>(spec.zero));
            putBEFloat(header, entry + 4, headerScale(spec, layout.version));
            break;
        case FrequencyType:
            putBEFloat(header, entry, static_cast<float>(spec.offset));
            putBEFloat(header, entry + 4, static_cast<float>(spec.periodScale));
            break;
        case ConstantType:
            // Indexed by the channel number itself: channel 77 is at 2772 + 6 x 77 = 3234.
            putBEFloat(header, ConstantsOffset + ConstantStride * spec.number,
                       static_cast<float>(spec.constant));
            break;
        default:
            break;
        }
    }
    putTables(header, plan);
    return header;
}

// The elements of `values` are set without a range check, so it must reach at least channel 235.
void writeCurrentLine(const EnginePlan &plan, const RunLayout &layout, const EngineSample &sample,
                      bool packedStamps, std::string &line, LineValues &values)
{
    for (const ChannelSpec &spec : plan.channels) {
        switch (spec.type) {
        case ConstantType:
            // Taken from the plan without touching the line, so even a very short line has its
            // constants.
            values[spec.number] = static_cast<float>(spec.constant);
            break;
        case CalculatedType:
            break;
        case PairsTableType:
        case StepsTableType:
            values[spec.number] = 0.0; // a table has no value of its own
            break;
        default:
            writeMeasured(spec, layout, sample, line, values);
            break;
        }
    }
    writeSystem(layout, sample, packedStamps, line, values);
}

} // namespace qktestdata
