// Values of data recorded in the formats before 50. Every field is read big-endian where the
// controller put it, through readers that give 0 for a field outside its bytes; every offset
// taken from the configuration record is checked against the record's extent before use.

#include "qklib/older_formats.h"

#include "qklib/channel_types.h"
#include "qklib/config.h"
#include "qklib/formulas.h"
#include "qklib/live_data.h"
#include "qklib/loaded_data.h"
#include "qklib/playback_state.h"
#include "qklib/segments.h"

#include "support/byte_order.h"
#include "support/controller_numbers.h"
#include "support/linearisation_tables.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace qklib {
namespace {

// The configuration record's channel table (qklib/config.h) covers the channels 1 to 235 here.
// The set-point mode table (the record's controller table): the channel that each of the modes
// 1 to 5 of set point 1 and of set point 2 controls.
constexpr std::size_t ModeTableField = 10;
constexpr std::size_t SetPoint1Modes = 30;
constexpr std::size_t SetPoint2Modes = 35;
constexpr int FirstMode = 1;
constexpr int LastMode = 5;

// Descriptor fields.
constexpr std::size_t FlagField = 17; // zero flag (analog, frequency), unit selector (type 4)
constexpr std::size_t KindField = 18; // table kind (type 4), the frequency zero's position
constexpr std::size_t FactorField = 21; // count channels without a header entry
constexpr std::size_t ScaleField = 23;
constexpr std::size_t ConstantField = 17;
// A descriptor counts only when its fixed fields (DescriptorFixedSize) lie inside the record, as
// the channel model counts it: a formula that names a channel then reads what QKGetChannelValue
// would.
// An equal-steps table in its channel's descriptor: the step, then 21 values.
constexpr std::size_t StepsField = 3;
constexpr int TablePoints = 21;
constexpr std::size_t StepsFieldsEnd = StepsField + 3 * (1 + TablePoints);

constexpr std::uint16_t LastMeasured = 76;
constexpr std::uint16_t FirstConstant = 77;
constexpr std::uint16_t LastConstant = 99;
constexpr std::uint16_t LastConfigured = 139;
constexpr std::uint16_t FirstSystem = 200;
constexpr std::uint16_t LastSystem = 235;

// Older data is only ever the loaded test's, so its formulas are told apart by channel alone,
// under a source number that no formula of the newer formats runs with.
constexpr std::int32_t OlderFormulaSource = -1;

constexpr std::size_t MeasuredEntrySize = 8;
constexpr std::size_t ConstantEntrySize = 5;
constexpr std::size_t HeaderTableSize = 128;
constexpr std::size_t PairSize = 6;

constexpr double SmallestOffset = 0.0001;
constexpr double GravityUnit = 0.000492201679638;
constexpr double FuelUnit = 0.000022819;

// The fixed linearisation tables of older type-4 channels: 16 segments of 273 counts between
// the 17 breakpoints of the table that k = 2 x table kind + unit selector chooses.
constexpr int LinearSegments = OlderLinearisationPoints - 1;
constexpr std::int32_t LinearStep = 273;

float finiteOrZero(double value)
{
    const float result = static_cast<float>(value);
    return std::isfinite(result) ? result : 0.0f;
}

// Big-endian fields of a line, a header or a record; a field that does not lie wholly inside
// the bytes reads as 0.
class Bytes
{
public:
    explicit Bytes(std::span<const std::uint8_t> bytes)
        : bytes_(bytes)
    { }

    bool holds(std::size_t offset, std::size_t width) const
    {
        return offset <= bytes_.size() && bytes_.size() - offset >= width;
    }
    std::uint8_t u8(std::size_t offset) const { return holds(offset, 1) ? bytes_[offset] : 0; }
    std::int8_t s8(std::size_t offset) const { return static_cast<std::int8_t>(u8(offset)); }
    std::uint16_t be16(std::size_t offset) const
    {
        return holds(offset, 2) ? qkbytes::readBE16(text(), offset) : 0;
    }
    std::int16_t signed16(std::size_t offset) const
    {
        return static_cast<std::int16_t>(be16(offset));
    }
    double controllerFloat(std::size_t offset) const
    {
        if (!holds(offset, 3))
            return 0.0;
        return ControllerFloatToDouble(qkbytes::readBE16(text(), offset + 1), bytes_[offset]);
    }
    std::span<const std::uint8_t> span() const { return bytes_; }

private:
    std::string_view text() const
    {
        return {reinterpret_cast<const char *>(bytes_.data()), bytes_.size()};
    }

    std::span<const std::uint8_t> bytes_;
};

class OlderReader
{
public:
    explicit OlderReader(const OlderData &data)
        : data_(data)
        , line_(data.line)
        , header_(data.header)
        , record_(data.record.first(configExtent(data.record)))
    { }

    double value(std::uint16_t channel) const
    {
        if (channel >= FirstSystem && channel <= LastSystem)
            return systemValue(channel);
        if (channel < 1 || channel > LastConfigured)
            return 0.0; // transmission channels and numbers that are no channel
        // A table channel has no value of its own. An equal-steps table fills its descriptor
        // from offset 3 with its values, so the descriptor's type byte is no type there.
        const std::uint8_t tableType = record_.u8(tableEntry(channel));
        if (tableType == PairsTableType || tableType == StepsTableType)
            return 0.0;
        const std::optional<std::size_t> descriptor = descriptorOf(channel);
        return descriptor ? configuredValue(channel, *descriptor) : 0.0;
    }

    const OlderData &data() const { return data_; }
    const Bytes &line() const { return line_; }
    const Bytes &header() const { return header_; }
    const Bytes &record() const { return record_; }

    // The descriptor of a channel the record's table holds (1 to 139 and 200 to 235), when its
    // first `width` bytes lie inside the record.
    std::optional<std::size_t> descriptorOf(std::uint16_t channel,
                                            std::size_t width = DescriptorFixedSize) const
    {
        const bool lookedUp = (channel >= 1 && channel <= LastConfigured)
                || (channel >= FirstSystem && channel <= LastSystem);
        if (!lookedUp)
            return std::nullopt;
        const std::size_t entry = tableEntry(channel);
        if (!record_.holds(entry, ConfigChannelEntrySize)
            || (record_.u8(entry) & ConfigAbsentChannelBit) != 0)
            return std::nullopt;
        const std::size_t offset = record_.be16(entry + 1);
        if (!record_.holds(offset, width))
            return std::nullopt;
        return offset;
    }

    static std::size_t tableEntry(std::uint16_t channel)
    {
        return ConfigChannelTableOffset + ConfigChannelEntrySize * (channel - 1u);
    }

private:
    // The header's scaling entry of a measured channel, when it carries the channel's number.
    std::optional<std::size_t> measuredEntry(std::uint16_t channel) const
    {
        if (channel < 1 || channel > LastMeasured)
            return std::nullopt;
        const std::size_t entry = OlderMeasuredEntries + MeasuredEntrySize * (channel - 1u);
        if (!header_.holds(entry, MeasuredEntrySize) || header_.u8(entry) != channel)
            return std::nullopt;
        return entry;
    }

    double scaleOf(std::optional<std::size_t> entry, std::size_t descriptor) const
    {
        return entry ? header_.controllerFloat(*entry + 5)
                     : record_.controllerFloat(descriptor + ScaleField);
    }

    double offsetOf(std::size_t descriptor) const
    {
        const double offset = record_.controllerFloat(descriptor + DescriptorOffsetField);
        return std::fabs(offset) < SmallestOffset ? 0.0 : offset;
    }

    // An analog reading through its channel's zero, scale and offset.
    double analogScaled(std::uint16_t channel, std::size_t descriptor, std::int32_t raw) const
    {
        const std::optional<std::size_t> entry = measuredEntry(channel);
        if (record_.u8(descriptor + FlagField) != 0 && entry)
            raw -= header_.signed16(*entry + 3);
        return raw * scaleOf(entry, descriptor) + offsetOf(descriptor);
    }

    // The zero of a frequency channel: a controller float at the record offset that the
    // descriptor's byte 18 gives, plus 2. Nothing when it does not lie inside the record.
    std::optional<double> frequencyZero(std::size_t descriptor) const
    {
        const std::size_t at = std::size_t(record_.u8(descriptor + KindField)) + 2;
        if (!record_.holds(at, 3))
            return std::nullopt;
        return record_.controllerFloat(at);
    }

    double configuredValue(std::uint16_t channel, std::size_t descriptor) const
    {
        // Only the measured channels 1 to 76 have a reading in the line.
        const std::optional<std::size_t> raw = olderRawPosition(channel);
        switch (record_.u8(descriptor + DescriptorTypeField)) {
        case AnalogType:
        case AnalogOtherType:
            return raw ? analogScaled(channel, descriptor, line_.signed16(*raw)) : 0.0;
        case FrequencyType:
            return raw ? frequencyValue(channel, descriptor, *raw) : 0.0;
        case CountType:
            return raw ? countValue(channel, descriptor, *raw) : 0.0;
        case LinearisedType:
            return raw ? linearisedValue(descriptor, *raw) : 0.0;
        case ConstantType:
            return constantValue(channel, descriptor);
        case CalculatedType:
            return formulaValue(channel, descriptor);
        default:
            return 0.0; // the table channels and unknown types
        }
    }

    double frequencyValue(std::uint16_t channel, std::size_t descriptor, std::size_t at) const
    {
        double hertz = ControllerFrequency(line_.u8(at), line_.be16(at + 1));
        if (record_.u8(descriptor + FlagField) != 0) {
            const std::optional<double> zero = frequencyZero(descriptor);
            if (!zero)
                return 0.0;
            hertz -= *zero;
        }
        return hertz * scaleOf(measuredEntry(channel), descriptor) + offsetOf(descriptor);
    }

    double countValue(std::uint16_t channel, std::size_t descriptor, std::size_t at) const
    {
        const std::uint32_t n = (std::uint32_t(line_.u8(at)) << 16) | line_.be16(at + 1);
        if (n == 0)
            return 0.0;
        const std::optional<std::size_t> entry = measuredEntry(channel);
        const double factor
                = entry ? header_.be16(*entry + 3) : record_.be16(descriptor + FactorField);
        const double scale = scaleOf(entry, descriptor);
        return scale == 0.0 ? 0.0 : factor * n / scale;
    }

    double linearisedValue(std::size_t descriptor, std::size_t at) const
    {
        const int k = 2 * record_.s8(descriptor + KindField) + record_.s8(descriptor + FlagField);
        if (k < 0 || k >= LinearisationTableCount)
            return 0.0;
        const std::int32_t r = line_.be16(at);
        const auto &e = OlderLinearisationTables[k];
        for (int i = 0; i < LinearSegments; ++i) {
            if (r <= (i + 1) * LinearStep)
                return e[i] + double(r - i * LinearStep) * (e[i + 1] - e[i]) / LinearStep;
        }
        return 0.0; // beyond the last segment
    }

    double constantValue(std::uint16_t channel, std::size_t descriptor) const
    {
        if (channel >= FirstConstant && channel <= LastConstant) {
            const std::size_t entry = OlderConstantEntries + ConstantEntrySize * (channel - 77u);
            if (header_.holds(entry, ConstantEntrySize) && header_.u8(entry) == channel)
                return header_.controllerFloat(entry + 1);
        }
        return record_.controllerFloat(descriptor + ConstantField);
    }

    double formulaValue(std::uint16_t channel, std::size_t descriptor) const;

    double systemValue(std::uint16_t channel) const
    {
        const std::uint8_t hourByte = line_.u8(OlderClockOffset);
        const bool afternoon = (hourByte & 0x80) != 0;
        // A 12-hour clock: 12 with the flag clear is midnight, with it set noon.
        const int hour = (hourByte & 0x7F) % 12;
        const int minute = line_.u8(OlderClockOffset + 1);
        const double second
                = line_.u8(OlderClockOffset + 2) + line_.u8(OlderClockOffset + 3) * 0.01;
        switch (channel) {
        case 200:
            return hour + (afternoon ? 12 : 0);
        case 201:
            return minute;
        case 202:
            return second;
        case 203:
            return hour * 3600 + minute * 60 + second + (afternoon ? 43200 : 0);
        case 204:
            return line_.be16(OlderTestTimeOffset) / 60.0;
        case 205:
            return line_.be16(OlderRunTimeOffset) / 60.0;
        case 206:
            return double(line_.be16(OlderFuelCountOffset)) * header_.be16(OlderFuelFactorOffset)
                    * FuelUnit;
        case 207:
            return setPointValue(0);
        case 208:
            return setPointValue(1);
        case 209:
            return gravity(OlderGravity1Offset, OlderGravity1Reference);
        case 219:
            return gravity(OlderGravity2Offset, OlderGravity2Reference);
        case 231:
            return line_.be16(OlderLineNumberOffset);
        default:
            break;
        }
        if (channel >= 210 && channel <= 218)
            return line_.be16(OlderTimersOffset + 2 * (channel - 210u)) * 0.1;
        if (channel >= 220 && channel <= 229)
            return line_.controllerFloat(OlderMemoriesOffset + 3 * (channel - 220u));
        return 0.0; // 230 and 232 to 235: older lines hold no such field
    }

    // The specific gravity channels: the sensor's raw count against the header's reference.
    // Both are taken unsigned: they are counts about a positive reference, as the line's other
    // counters (fuel count, timers, line number) are, and a reading above 32767 then stays a
    // small step from its neighbours instead of jumping by 65536 counts.
    double gravity(std::size_t rawOffset, std::size_t referenceOffset) const
    {
        const double raw = line_.be16(rawOffset);
        return 1.0 - (raw - header_.be16(referenceOffset)) * GravityUnit;
    }

    // Set point 1 (index 0) or 2: as recorded for the modes that control nothing (0, 6 and any
    // byte outside 1 to 5), else through the controlled channel that the mode table names.
    double setPointValue(int index) const
    {
        const int mode = line_.u8(OlderModesOffset + index);
        const double setPoint
                = line_.controllerFloat(index == 0 ? OlderSetPoint1Offset : OlderSetPoint2Offset);
        if (mode < FirstMode || mode > LastMode)
            return setPoint;
        if (!record_.holds(ModeTableField, 2))
            return 0.0;
        const std::size_t at = record_.be16(ModeTableField)
                + (index == 0 ? SetPoint1Modes : SetPoint2Modes) + std::size_t(mode - FirstMode);
        if (!record_.holds(at, 1))
            return 0.0;
        const std::uint16_t controlled = record_.u8(at);
        const std::optional<std::size_t> descriptor = descriptorOf(controlled);
        if (!descriptor)
            return 0.0;
        switch (record_.u8(*descriptor + DescriptorTypeField)) {
        case FrequencyType: {
            if (record_.u8(*descriptor + FlagField) == 0)
                return setPoint;
            const std::optional<double> zero = frequencyZero(*descriptor);
            return zero ? setPoint - *zero : 0.0;
        }
        case AnalogType:
        case AnalogOtherType:
            // The set point stands in for the channel's raw word: cut toward zero to a whole
            // number and held to the word's range (a set point beyond it reads as the word's
            // limit rather than wrapping to the other sign), then scaled as a reading is.
            return analogScaled(controlled, *descriptor, rawWordOf(setPoint));
        default:
            return 0.0;
        }
    }

    static std::int32_t rawWordOf(double setPoint)
    {
        if (std::isnan(setPoint))
            return 0;
        return static_cast<std::int32_t>(std::clamp(std::trunc(setPoint), -32768.0, 32767.0));
    }

    const OlderData &data_;
    Bytes line_;
    Bytes header_;
    Bytes record_;
};

// The interpolation of an older formula's table byte on the segment from (x0, y0) to
// (x1, y1), the abscissas cut to whole numbers.
float onSegment(float x0, float y0, float x1, float y1, float v)
{
    x0 = std::trunc(x0);
    x1 = std::trunc(x1);
    const float slope = x1 == x0 ? 0.0f : (y1 - y0) / (x1 - x0);
    return slope * v + (y0 - slope * x0);
}

// The operands of older formulas: channels valued by the older rules from the same data, raw
// words where the older line keeps them, the tables of the descriptors and of the header.
class OlderOperands final : public FormulaOperands
{
public:
    explicit OlderOperands(const OlderReader &reader)
        : reader_(reader)
    { }

    float channelValue(std::uint8_t channel) override
    {
        return OlderChannelValue(reader_.data(), channel);
    }

    // The unsigned word at a measured channel's raw position in the line.
    float rawReading(std::uint8_t channel) override
    {
        const std::optional<std::size_t> at = olderRawPosition(channel);
        return at ? reader_.line().be16(*at) : 0.0f;
    }

    float tableValue(std::uint8_t table, float v) override
    {
        if (table < FirstTableChannel || table > LastTableChannel)
            return 0.0f;
        const Bytes &record = reader_.record();
        const std::size_t entry = OlderReader::tableEntry(table);
        if (!record.holds(entry, ConfigChannelEntrySize))
            return 0.0f;
        switch (record.u8(entry)) {
        case StepsTableType:
            return stepsValue(table, v);
        case PairsTableType:
            return pairsValue(table, v);
        default:
            return 0.0f;
        }
    }

private:
    // The equal-steps table in the table channel's descriptor: the step s, then the values at
    // 0, s, ..., 20 s. Beyond either end the first or last step goes on.
    float stepsValue(std::uint8_t table, float v) const
    {
        const std::optional<std::size_t> descriptor = reader_.descriptorOf(table, StepsFieldsEnd);
        if (!descriptor)
            return 0.0f;
        const Bytes &record = reader_.record();
        const auto point = [&](int k) {
            return static_cast<float>(
                    record.controllerFloat(*descriptor + StepsField + 3 * (1 + k)));
        };
        const auto s = static_cast<float>(record.controllerFloat(*descriptor + StepsField));
        // The quotient is limited before it becomes an index; with a step of 0 it is infinite
        // (or not a number for v = 0), which picks the outer steps.
        int k = 0;
        if (s != 0.0f) {
            const float q = v / s;
            if (q >= float(TablePoints - 2))
                k = TablePoints - 2;
            else if (q > 0.0f)
                k = static_cast<int>(q);
        } else if (v > 0.0f) {
            k = TablePoints - 2;
        }
        return onSegment(float(k) * s, point(k), float(k + 1) * s, point(k + 1), v);
    }

    // The pairs table: the header's from format 45 on; older data keeps no pairs table that
    // these readers know a place for, so it counts as no table there.
    float pairsValue(std::uint8_t table, float v) const
    {
        if (reader_.data().tableVersion < OlderTablesInHeaderVersion)
            return 0.0f;
        const Bytes &header = reader_.header();
        const std::size_t at = OlderTablesOffset + HeaderTableSize * (table - FirstTableChannel);
        if (!header.holds(at, HeaderTableSize))
            return 0.0f;
        const int count = std::min<int>(header.u8(at), TablePoints);
        if (count < 2)
            return 0.0f;
        const auto x = [&](int i) {
            return static_cast<float>(header.controllerFloat(at + 1 + PairSize * i));
        };
        const auto y = [&](int i) {
            return static_cast<float>(header.controllerFloat(at + 4 + PairSize * i));
        };
        // The segment ends at the first point beyond v; v before the first point takes the
        // first segment, v at or past the last point the last one.
        int end = count - 1;
        for (int i = 0; i < count; ++i) {
            if (x(i) > v) {
                end = std::max(i, 1);
                break;
            }
        }
        return onSegment(x(end - 1), y(end - 1), x(end), y(end), v);
    }

    const OlderReader &reader_;
};

double OlderReader::formulaValue(std::uint16_t channel, std::size_t descriptor) const
{
    OlderOperands operands(*this);
    return EvaluateFormula(record_.span(), descriptor + FormulaOffset,
                           {OlderFormulaSource, channel}, FormulaDialect::Older, operands);
}

} // namespace

std::optional<std::size_t> olderRawPosition(std::uint16_t channel)
{
    if (channel >= 1 && channel <= 6)
        return 30 + 2 * (channel - 1u);
    if (channel >= 7 && channel <= 12)
        return 3 * (channel - 7u);
    if (channel >= 13 && channel <= LastMeasured)
        return 42 + 2 * (channel - 13u);
    return std::nullopt;
}

float OlderChannelValue(const OlderData &data, std::uint16_t channel)
{
    return finiteOrZero(OlderReader(data).value(channel));
}

float LegacyChannelValue(std::int32_t source, std::uint16_t channel)
{
    // The live data of an older controller is not valued; during a playback its lines arrive
    // in the live frame, as recorded, and belong to the loaded test.
    if (source < LiveSource || source > 2 || (source == LiveSource && !playbackMode()))
        return 0.0f;
    if (!testLoaded())
        return 0.0f;
    const std::uint16_t version = loadedFormatVersion();
    OlderData data;
    data.line = source == LiveSource
            ? std::span<const std::uint8_t>(segmentBytes(LiveFrameSegment))
            : std::span<const std::uint8_t>(loadedFrame());
    const std::span<const std::uint8_t> header = loadedHeader();
    data.header = header.first(std::min(header.size(), headerSizeForVersion(version)));
    data.record = configRecord(LoadedSource);
    data.tableVersion = version;
    return OlderChannelValue(data, channel);
}

} // namespace qklib
