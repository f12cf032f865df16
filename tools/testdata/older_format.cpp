/*
 * Builds the data header and fills the data lines for the formats before 50. olderHeader stores
 * the scales, zeros, factors and constants that turn raw words into readings, and writeOlderLine
 * writes those words, so both must be given the same plan. For a measured channel the target is
 * turned into its raw form, written, and worked back into a reading, which becomes the expected
 * value for the line. The clock, counters and set points follow in writeSystem, which runs last
 * and also gives a value to the channels these lines do not hold.
 */
#include "tools/testdata/older_format.h"

#include "tools/testdata/controller_bytes.h"
#include "tools/testdata/header_fields.h"
#include "tools/testdata/line_fields.h"
#include "tools/testdata/linearisation.h"
#include "tools/testdata/run_clock.h"

#include <algorithm>
#include <cmath>

namespace qktestdata {
namespace {

// Offsets in the data header. The line's own offsets start at ClockOffset, and 18 and 26 occur in
// both sets with different contents.
constexpr std::size_t Gravity1Reference = 18;
constexpr std::size_t Gravity2Reference = 22;
constexpr std::size_t FuelFactorOffset = 26;
constexpr std::size_t MeasuredEntries = 32;
constexpr std::size_t MeasuredEntrySize = 8;
constexpr std::size_t ConstantEntries = 640;
constexpr std::size_t ConstantEntrySize = 5;
constexpr std::size_t TablesOffset = 980;
constexpr std::size_t TableSize = 128;
constexpr std::uint16_t TablesInHeaderVersion = 45;

// Offsets in a data line. The clock follows channel 12's three bytes at 15 to 17, and the run time
// at 170 follows channel 76's word at 168.
constexpr std::size_t ClockOffset = 18;
constexpr std::size_t LineNumberOffset = 26;
constexpr std::size_t TestTimeOffset = 28;
constexpr std::size_t RunTimeOffset = 170;
constexpr std::size_t FuelCountOffset = 172;
constexpr std::size_t TimersOffset = 176;
constexpr std::size_t ModesOffset = 194;
constexpr std::size_t SetPoint1Offset = 196;
constexpr std::size_t SetPoint2Offset = 199;
constexpr std::size_t MemoriesOffset = 202;
constexpr std::size_t Gravity1Raw = 232;
constexpr std::size_t Gravity2Raw = 234;

constexpr std::uint16_t GravityReference = 2000;
constexpr std::uint16_t FuelFactor = 1000;
constexpr double FuelCountUnit = 0.000022819;
constexpr double GravityUnit = 0.000492201679638;
constexpr std::uint32_t RunSecondsBefore = 12000;
// Set point modes that leave the set point as it is: the readers then need no controlled
// channel to value it.
constexpr std::uint8_t UnchangedMode = 6;
constexpr std::uint8_t NoMode = 0;

// Channels count from 1; 0 would wrap the unsigned subtraction. The line is not in channel order:
// 7 to 12 take three bytes each from 0, 1 to 6 a word each from 30, and 13 onwards a word each
// from 42. So channel 8 lies at 3, channel 2 at 32 and channel 14 at 44.
std::size_t rawPosition(std::uint16_t channel)
{
    if (channel <= 6)
        return 30 + 2 * (channel - 1u);
    if (channel <= 12)
        return 3 * (channel - 7u);
    return 42 + 2 * (channel - 13u);
}

// Channel 76's entry covers 632 to 639, right up to ConstantEntries; a higher number would run
// into the constants.
std::size_t entryOffset(std::uint16_t channel)
{
    return MeasuredEntries + MeasuredEntrySize * (channel - 1u);
}

// Passes the scale through the controller's float form, because the header stores it that way and
// a reader sees only the rounded value.
double recordedScale(const ChannelSpec &spec)
{
    const bool analog = spec.type == AnalogType || spec.type == AnalogOtherType;
    return controllerFloatValue(analog ? spec.scale : spec.hertzScale);
}

// The descriptor's offset, which readers take as none when it is tiny.
double recordedOffset(const ChannelSpec &spec)
{
    const double offset = controllerFloatValue(spec.offset);
    return std::fabs(offset) < 0.0001 ? 0.0 : offset;
}

// Rounds to single precision and widens again, so the double kept as expected equals a reading
// held in a float.
double asFloat(double value)
{
    return static_cast<float>(value);
}

// The reading is worked out from the raw form and not from the target, so rounding and clamping
// are already in it. A channel that does not fit the line gets neither bytes nor a value.
void writeMeasured(const ChannelSpec &spec, const EngineSample &sample, std::string &line,
                   LineValues &values)
{
    const double target = sample[spec.quantity];
    const std::uint16_t c = spec.number;
    const std::size_t at = rawPosition(c);
    switch (spec.type) {
    case AnalogType:
    case AnalogOtherType: {
        if (!fits(line, at, 2))
            return;
        // The zero counts only when the header has an entry to carry it. With a zero of 12, a
        // target worth 1000 counts is written as 1012 and read back as 1000.
        const bool zeroed = spec.zeroFlag && spec.headerEntry;
        const double counts = (target - recordedOffset(spec)) / recordedScale(spec);
        const long long word = std::llround(counts) + (zeroed ? spec.zero : 0);
        // Clamped after the zero is added, so a large target saturates instead of wrapping to the
        // other sign.
        const auto raw = static_cast<std::int16_t>(std::clamp<long long>(word, -32768, 32767));
        putBE16(line, at, static_cast<std::uint16_t>(raw));
        const int reading = raw - (zeroed ? spec.zero : 0);
        values[c] = asFloat(reading * recordedScale(spec) + recordedOffset(spec));
        return;
    }
    case FrequencyType: {
        if (!fits(line, at, 3))
            return;
        ControllerFrequencyCount count;
        ControllerFrequencyEncode(count, (target - recordedOffset(spec)) / recordedScale(spec));
        putByte(line, at, count.code);
        putBE16(line, at + 1, count.count);
        const double hertz = ControllerFrequency(count.code, count.count);
        values[c] = asFloat(hertz * recordedScale(spec) + recordedOffset(spec));
        return;
    }
    case CountType: {
        // Only channels 7 to 12 have the three-byte slots a count needs; elsewhere it would spill
        // into the next channel's word.
        if (c < 7 || c > 12 || !fits(line, at, 3))
            return;
        // Keeps 24 bits: the high byte goes first, then the low word. A count of 70000 gives the
        // byte 1 and the word 4464.
        const auto n = static_cast<std::uint32_t>(std::llround(target)) & 0xFFFFFF;
        putByte(line, at, static_cast<std::uint8_t>(n >> 16));
        putBE16(line, at + 1, static_cast<std::uint16_t>(n));
        values[c] = n == 0 ? 0.0 : asFloat(spec.countFactor * double(n) / recordedScale(spec));
        return;
    }
    case LinearisedType: {
        if (!fits(line, at, 2))
            return;
        const int k = 2 * spec.tableKind + spec.unitSelector;
        // Inside the first 15 segments: the last one of some tables turns back.
        const auto r = static_cast<std::uint16_t>(std::llround(target * 15 * OlderStep));
        putBE16(line, at, r);
        values[c] = asFloat(olderLinearisedValue(k, r));
        return;
    }
    default:
        return;
    }
}

// Writes everything in the line that is not a configured channel, and notes the values under
// channels 200 and up.
void writeSystem(const EngineSample &sample, std::string &line, LineValues &values)
{
    const ClockTime clock = runClock(sample.seconds);
    const bool afternoon = clock.hour >= 12;
    // The hour is stored as 0 to 11 with the top bit set for the afternoon: 13 is written as 0x81,
    // and noon as 0x80, not as 12.
    const int hour = clock.hour % 12;
    if (fits(line, ClockOffset, 4)) {
        putByte(line, ClockOffset, static_cast<std::uint8_t>(hour | (afternoon ? 0x80 : 0)));
        putByte(line, ClockOffset + 1, static_cast<std::uint8_t>(clock.minute));
        putByte(line, ClockOffset + 2, static_cast<std::uint8_t>(clock.second));
        putByte(line, ClockOffset + 3, static_cast<std::uint8_t>(clock.hundredths));
        values[200] = hour + (afternoon ? 12 : 0);
        values[201] = clock.minute;
        values[202] = asFloat(clock.second + clock.hundredths * 0.01);
        values[203] = asFloat(hour * 3600 + clock.minute * 60 + clock.second
                              + clock.hundredths * 0.01 + (afternoon ? 43200 : 0));
    }
    const LineCounters counters = lineCounters(sample);
    const auto word = [&](std::size_t offset, std::uint16_t value, std::uint16_t channel,
                          double reading) {
        putExpectedWord(line, values, offset, value, channel, reading);
    };
    const auto controllerFloat = [&](std::size_t offset, double value, std::uint16_t channel) {
        if (!fits(line, offset, 3))
            return;
        // The expected value goes through the same three-byte form as the written one, so it
        // carries the same rounding.
        putControllerFloat(line, offset, value);
        values[channel] = asFloat(controllerFloatValue(value));
    };

    const auto lineNumber = static_cast<std::uint16_t>(sample.line);
    const auto testSeconds = static_cast<std::uint16_t>(std::floor(sample.seconds));
    // At 90 seconds the test time reads 1.5 minutes and the run time, 12090 seconds, reads 201.5.
    const auto runSeconds = static_cast<std::uint16_t>((RunSecondsBefore + testSeconds) & 0xFFFF);
    word(LineNumberOffset, lineNumber, 231, lineNumber);
    word(TestTimeOffset, testSeconds, 204, asFloat(testSeconds / 60.0));
    word(RunTimeOffset, runSeconds, 205, asFloat(runSeconds / 60.0));
    // One count is worth FuelFactor times FuelCountUnit, 0.022819, so a flow of 40 is written as
    // 1753 and reads as about 40.002. The header must hold the same FuelFactor for a reader to
    // agree.
    const auto fuel = static_cast<std::uint16_t>(std::clamp<long long>(
            std::llround(sample[Quantity::FuelFlow] / (FuelFactor * FuelCountUnit)), 0, 0xFFFF));
    word(FuelCountOffset, fuel, 206, asFloat(fuel * double(FuelFactor) * FuelCountUnit));
    for (std::uint16_t k = 0; k < 9; ++k) {
        const std::uint16_t timer = counters.timers[k];
        word(TimersOffset + 2 * k, timer, static_cast<std::uint16_t>(210 + k),
             asFloat(timer * 0.1));
    }
    putByte(line, ModesOffset, UnchangedMode);
    putByte(line, ModesOffset + 1, NoMode);
    controllerFloat(SetPoint1Offset, sample.setPoint1, 207);
    controllerFloat(SetPoint2Offset, sample.setPoint2, 208);
    // Ten memories of three bytes fill 202 to 231, up to the first gravity word; the counters'
    // eleventh has no place here.
    for (std::uint16_t m = 0; m < 10; ++m)
        controllerFloat(MemoriesOffset + 3 * m, counters.memories[m],
                        static_cast<std::uint16_t>(220 + m));
    // The specific gravity sensors drift a little about their references.
    const auto gravity1 = static_cast<std::uint16_t>(GravityReference + sample.line % 7 - 3);
    const auto gravity2 = static_cast<std::uint16_t>(GravityReference + sample.line % 5 - 2);
    word(Gravity1Raw, gravity1, 209, asFloat(1.0 - (gravity1 - GravityReference) * GravityUnit));
    word(Gravity2Raw, gravity2, 219, asFloat(1.0 - (gravity2 - GravityReference) * GravityUnit));

    // What the older lines do not hold reads as 0.
    for (std::uint16_t c : {230, 232, 233, 234, 235})
        values[c] = 0.0;
    for (std::uint16_t c = 140; c <= 171; ++c)
        values[c] = 0.0;
}

} // namespace

// The header starts as zeros, so entries and bytes not written below stay 0. The gravity
// references and fuel factor are the constants that writeSystem computes with.
std::string olderHeader(const EnginePlan &plan, const RunLayout &layout, const std::string &name,
                        std::uint32_t lineCount)
{
    std::string header(layout.headerSize, '\0');
    putBE16(header, Gravity1Reference, GravityReference);
    putBE16(header, Gravity2Reference, GravityReference);
    putBE16(header, FuelFactorOffset, FuelFactor);
    putHeaderCommonFields(header, layout, name, lineCount);
    for (const ChannelSpec &spec : plan.channels) {
        if (!spec.headerEntry)
            continue;
        switch (spec.type) {
        case AnalogType:
        case AnalogOtherType:
        case FrequencyType:
        case CountType: {
            const std::size_t entry = entryOffset(spec.number);
            putByte(header, entry, static_cast<std::uint8_t>(spec.number));
            // One word serves two purposes: the factor for a count channel, the zero for the
            // others.
            const std::uint16_t zeroOrFactor = spec.type == CountType
                    ? spec.countFactor
                    : static_cast<std::uint16_t>(spec.zero);
            putBE16(header, entry + 3, zeroOrFactor);
            putControllerFloat(header, entry + 5, recordedScale(spec));
            break;
        }
        case ConstantType: {
            // Constants are numbered from 77, so channel 79 has its entry at 650.
            const std::size_t entry = ConstantEntries + ConstantEntrySize * (spec.number - 77u);
            putByte(header, entry, static_cast<std::uint8_t>(spec.number));
            putControllerFloat(header, entry + 1, spec.constant);
            break;
        }
        default:
            break;
        }
    }
    if (plan.hasPairsTable && layout.version >= TablesInHeaderVersion) {
        const std::size_t at = TablesOffset + TableSize * (PairsTableChannel - 130u);
        putByte(header, at, static_cast<std::uint8_t>(plan.pairsX.size()));
        // Each pair takes six bytes after the count, x before y, so 21 pairs fill 127 of the
        // table's 128 bytes. pairsY must be at least as long as pairsX.
        for (std::size_t i = 0; i < plan.pairsX.size(); ++i) {
            putControllerFloat(header, at + 1 + 6 * i, plan.pairsX[i]);
            putControllerFloat(header, at + 4 + 6 * i, plan.pairsY[i]);
        }
    }
    return header;
}

// Constants, calculated channels and table channels put no bytes in the line; only their expected
// values are settled here.
void writeOlderLine(const EnginePlan &plan, const EngineSample &sample, std::string &line,
                    LineValues &values)
{
    for (const ChannelSpec &spec : plan.channels) {
        switch (spec.type) {
        case ConstantType:
            // Without a header entry the descriptor's maximum serves as the constant.
            values[spec.number] = asFloat(
                    controllerFloatValue(spec.headerEntry ? spec.constant : spec.maximum));
            break;
        case CalculatedType:
            // Leaves whatever value the caller has already put there.
            break;
        case PairsTableType:
        case StepsTableType:
            values[spec.number] = 0.0;
            break;
        default:
            writeMeasured(spec, sample, line, values);
            break;
        }
    }
    writeSystem(sample, line, values);
}

} // namespace qktestdata
