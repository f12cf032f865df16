// The channel model: what every channel number is, its texts, range and type, and its value from
// the source's frame, header and configuration.
//
// One thing is prepared: the loaded configuration's channels (descriptor offsets, types, zero
// flags, offsets, linearisation tables and decoded formulas, prepared_channels.h), once per
// change of that configuration (loadedConfigGeneration in config.h). A value is asked for once
// per shown cell or plotted point, and the loaded configuration changes only when this process
// loads one. The header's fields are read at every value, as the header is handed out for
// writing. The live configuration's descriptors are looked up, and its formulas interpreted, at
// every call, because any process may load it at any moment. The name and unit texts are copied
// into buffers kept per source and channel (the I/O bits' names into one per bit) only so that a
// returned pointer stays valid after later calls; every call writes its text afresh. Values are
// never kept: each is made from the frame, header and configuration as they are at the call,
// because the live data changes under the reader with every frame and the loaded test with every
// load. A frame is converted to PC order in place, in the buffer its caller hands in (the loaded
// test's current frame, or a private frame that is then copied whole into the live segment); no
// copy of it is kept here.

#include "qklib/channel_model.h"

#include "qklib/channel_types.h"
#include "qklib/config.h"
#include "qklib/control_block.h"
#include "qklib/derived_values.h"
#include "qklib/formula_machine.h"
#include "qklib/formulas.h"
#include "qklib/live_data.h"
#include "qklib/loaded_data.h"
#include "qklib/playback_state.h"
#include "qklib/prepared_channels.h"
#include "qklib/segments.h"

#include "support/byte_order.h"
#include "support/controller_numbers.h"
#include "support/controller_stamp.h"
#include "support/linearisation_tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

namespace qklib {
namespace {

// Answers of QKIsChannelValid.
constexpr std::int32_t NoChannel = 0;
constexpr std::int32_t Configured = 1;
constexpr std::int32_t SystemChannel = -1;
constexpr std::int32_t IoBit = -2;
constexpr std::int32_t TransmissionChannel = -3;

constexpr std::uint16_t FirstTransmission = 140;
constexpr std::uint16_t LastTransmission = 171;
constexpr std::uint16_t FirstSystem = 200;
constexpr std::uint16_t LastSystem = 235;
constexpr std::uint16_t FirstIoBit = 2000;
constexpr std::uint16_t LastIoBit = 2159;

// Types reported for channels that have no descriptor.
constexpr std::uint8_t FixedChannelType = 100;
constexpr std::uint8_t IoBitType = 200;
constexpr std::uint8_t NoChannelType = 0xFF;

const char NoChannelText[] = "------";
const char OnOffText[] = "On/Off";
const char BlankText[] = "      ";

// Descriptor fields. Every field up to the last range value must lie inside the record before
// a channel counts as configured; the formula of a calculated channel is bounded by the record.
constexpr std::size_t NameField = 1;
constexpr std::size_t UnitsField = 8;
constexpr std::size_t TextWidth = 7;
constexpr std::size_t DecimalsField = 16;
constexpr std::size_t ZeroFlagField = 17; // analog; the unit selector of a linearised channel
constexpr std::size_t TableKindField = 18;

// Header fields: the measured channels' entries stay big-endian; the constants are converted.
constexpr std::size_t MeasuredEntriesOffset = 764;
constexpr std::size_t MeasuredEntrySize = 10;
constexpr std::size_t ConstantsOffset = 2772;
constexpr std::size_t ConstantStride = 6;

// Frame fields.
constexpr std::size_t StampOffset = 24;
constexpr std::size_t LineNumberOffset = 36;
constexpr std::size_t TestTimeOffset = 38;
constexpr std::size_t AnalogBase = 38; // channel word i at AnalogBase + 2 x i
constexpr std::size_t RunTimeOffset = 180;
constexpr std::size_t TimersOffset = 186;
constexpr std::size_t SetPoint1Offset = 206;
constexpr std::size_t SetPoint2Offset = 210;
constexpr std::size_t MemoriesOffset = 214;
constexpr std::size_t MillisecondTimerOffset = 258;
constexpr std::size_t IoAreaOffset = 394;
constexpr std::size_t OldIoAreaOffset = 262;
constexpr std::size_t IoAreaSize = LiveFrameSize - IoAreaOffset;
constexpr std::size_t TransmissionOffset = 266;
constexpr std::size_t TransmissionAreaSize = IoAreaOffset - OldIoAreaOffset;

// Format versions that change the frame or the value rules.
constexpr std::uint16_t MillisecondTimerVersion = 51;
constexpr std::uint16_t TransmissionVersion = 53;

struct FixedChannel
{
    const char *name;
    const char *units;
    std::uint8_t decimals;
};

constexpr std::array<FixedChannel, LastSystem - FirstSystem + 1> SystemChannels = {{
        {"Time-H", "Hours ", 0},  {"Time-M", "Minute", 0},  {"Time-S", "Second", 2},
        {"SecDay", "Second", 0},  {"TsTime", "Minute", 1},  {"RnTime", "Minute", 1},
        {"Fuel-M", "lbs/hr", 1},  {"SetPt1", BlankText, 0}, {"SetPt2", BlankText, 0},
        {"SpcGv1", BlankText, 3}, {"Timer1", "Secnds", 1},  {"Timer2", "Secnds", 1},
        {"Timer3", "Secnds", 1},  {"Timer4", "Secnds", 1},  {"Timer5", "Secnds", 1},
        {"Timer6", "Secnds", 1},  {"Timer7", "Secnds", 1},  {"Timer8", "Secnds", 1},
        {"Timer9", "Secnds", 1},  {"SpcGv2", BlankText, 3}, {"Memry0", BlankText, 4},
        {"Memry1", BlankText, 4}, {"Memry2", BlankText, 4}, {"Memry3", BlankText, 4},
        {"Memry4", BlankText, 4}, {"Memry5", BlankText, 4}, {"Memry6", BlankText, 4},
        {"Memry7", BlankText, 4}, {"Memry8", BlankText, 4}, {"Memry9", BlankText, 4},
        {"Memr10", BlankText, 4}, {"LineNo", BlankText, 0}, {"Year  ", BlankText, 0},
        {"Month ", BlankText, 0}, {"Day   ", BlankText, 0}, {"DayWk ", BlankText, 0},
}};

constexpr std::array<FixedChannel, LastTransmission - FirstTransmission + 1> TransmissionChannels
        = {{
                {"Gear  ", BlankText, 0}, {"EPC   ", "   %  ", 1},  {"TCC   ", "   %  ", 1},
                {"InSpd ", " rpm  ", 0},  {"OutSpd", " rpm  ", 0},  {"TOT1  ", "deg F ", 0},
                {"TOT2  ", "deg F ", 0},  {"TOT3  ", "deg F ", 0},  {"TOT4  ", "deg F ", 0},
                {"TC1   ", "deg F ", 0},  {"TC2   ", "deg F ", 0},  {"TC3   ", "deg F ", 0},
                {"TC4   ", "deg F ", 0},  {"Sol-1 ", "  %   ", 1},  {"Sol-2 ", "  %   ", 1},
                {"Sol-3 ", "  %   ", 1},  {"Sol-4 ", "  %   ", 1},  {"Sol-5 ", "  %   ", 1},
                {"Sol-6 ", "  %   ", 1},  {"Sol-7 ", "  %   ", 1},  {"Sol-8 ", "  %   ", 1},
                {"Sol-9 ", "  %   ", 1},  {"Sol-10", "  %   ", 1},  {"Sol-11", "  %   ", 1},
                {"Sol-12", "  %   ", 1},  {"rsv165", BlankText, 0}, {"rsv166", BlankText, 0},
                {"rsv167", BlankText, 0}, {"rsv168", BlankText, 0}, {"rsv169", BlankText, 0},
                {"rsv170", BlankText, 0}, {"rsv171", BlankText, 0},
        }};

constexpr int LinearisationPoints = CurrentLinearisationPoints;
constexpr const auto &LinearisationLimits = CurrentLinearisationLimits;
constexpr const auto &LinearisationTables = CurrentLinearisationTables;

// Terminated copies of the descriptors' names and units, per configuration source (live,
// loaded) and channel: a full 7-byte field has no terminator of its own. Plain arrays: the
// library leaves nothing for the runtime to tear down at exit.
using TextBuffer = std::array<char, TextWidth + 1>;
std::array<std::array<TextBuffer, ConfigChannelCount>, 2> descriptorNames {};
std::array<std::array<TextBuffer, ConfigChannelCount>, 2> descriptorUnits {};
// The I/O bits' names, one per bit, so that names asked for one after the other all stay valid.
std::array<TextBuffer, LastIoBit - FirstIoBit + 1> ioBitNames {};

using qkbytes::asText;

bool isDataSource(std::int32_t source)
{
    return source >= 0 && source <= 2;
}

// Source 0 reads the live segments, except during this process's playback, when the played-back
// lines arrive in the live frame but belong to the loaded test's header and configuration.
bool readsLoadedTest(std::int32_t source)
{
    return source != LiveSource || playbackMode();
}

std::int32_t configSourceOf(std::int32_t source)
{
    return readsLoadedTest(source) ? LoadedSource : LiveSource;
}

std::span<const std::uint8_t> headerOf(std::int32_t source)
{
    return readsLoadedTest(source)
            ? std::span<const std::uint8_t>(loadedHeader())
            : std::span<const std::uint8_t>(segmentBytes(LiveHeaderSegment));
}

std::span<const std::uint8_t> frameOf(std::int32_t source)
{
    return source == LiveSource ? std::span<const std::uint8_t>(segmentBytes(LiveFrameSegment))
                                : std::span<const std::uint8_t>(loadedFrame());
}

// The version word without its flag bit is the format version (headerFormatVersion).
constexpr std::uint16_t VersionBits = 0x7FFF;

// The version word as recorded, flag bit included; 0 for a header too short to hold it.
std::uint16_t versionWord(std::span<const std::uint8_t> header)
{
    if (header.size() < HeaderVersionOffset + 2)
        return 0;
    return qkbytes::readBE16(asText(header), HeaderVersionOffset);
}

struct Descriptor
{
    std::span<const std::uint8_t> record;
    std::uint32_t offset = 0;
    std::int32_t configSource = 0;

    std::uint8_t byte(std::size_t field) const { return record[offset + field]; }
    std::int8_t signedByte(std::size_t field) const
    {
        return static_cast<std::int8_t>(record[offset + field]);
    }
    float controllerFloat(std::size_t field) const
    {
        return ControllerFloat3ToFloat(record.subspan(offset + field).first<3>());
    }
    const char *text(std::size_t field, TextBuffer &buffer) const
    {
        const std::string_view value
                = qkbytes::fieldText(asText(record), offset + field, TextWidth);
        qkbytes::writeFieldText(buffer.data(), 0, buffer.size(), value);
        return buffer.data();
    }
};

std::optional<Descriptor> descriptorOf(std::uint16_t channel, std::int32_t source)
{
    if (!isDataSource(source) || channel < 1 || channel > ConfigChannelCount)
        return std::nullopt;
    const std::int32_t configSource = configSourceOf(source);
    const std::span<const std::uint8_t> record = configRecord(configSource);
    // Each query looks the live descriptor up once and uses that: another process may load
    // the live configuration between two look-ups.
    if (configSource == LoadedSource) {
        const PreparedChannel &prepared = PreparedLoadedChannels().channels[channel - 1];
        if (!prepared.present)
            return std::nullopt;
        return Descriptor {record, prepared.descriptorOffset, configSource};
    }
    const std::optional<std::uint32_t> offset = LookUpDescriptor(channel, configSource, record);
    if (!offset)
        return std::nullopt;
    return Descriptor {record, *offset, configSource};
}

std::int32_t channelKind(std::uint16_t channel, std::int32_t source)
{
    if (!isDataSource(source))
        return NoChannel;
    if (channel >= 1 && channel <= ConfigChannelCount)
        return descriptorOf(channel, source) ? Configured : NoChannel;
    if (channel >= FirstTransmission && channel <= LastTransmission)
        return TransmissionChannel;
    if (channel >= FirstSystem && channel <= LastSystem)
        return SystemChannel;
    if (channel >= FirstIoBit && channel <= LastIoBit)
        return IoBit;
    return NoChannel;
}

const FixedChannel *fixedChannel(std::uint16_t channel)
{
    if (channel >= FirstTransmission && channel <= LastTransmission)
        return &TransmissionChannels[channel - FirstTransmission];
    if (channel >= FirstSystem && channel <= LastSystem)
        return &SystemChannels[channel - FirstSystem];
    return nullptr;
}

const char *ioBitName(std::uint16_t channel)
{
    struct Group
    {
        std::uint16_t first;
        const char *pattern;
    };
    static constexpr Group Groups[]
            = {{2128, "ROut%d"}, {2064, "RyIn%d"}, {2032, "DOut%d"}, {FirstIoBit, "DgIn%d"}};
    for (const Group &group : Groups) {
        if (channel >= group.first) {
            TextBuffer &buffer = ioBitNames[channel - FirstIoBit];
            std::snprintf(buffer.data(), buffer.size(), group.pattern, channel - group.first + 1);
            return buffer.data();
        }
    }
    return NoChannelText;
}

// Readers of frame and header fields: a field that does not lie inside its buffer reads 0.
std::uint16_t u16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return offset + 2 <= bytes.size() ? qkbytes::readLE16(asText(bytes), offset) : 0;
}

std::uint32_t u32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return offset + 4 <= bytes.size() ? qkbytes::readLE32(asText(bytes), offset) : 0;
}

float f32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return offset + 4 <= bytes.size() ? qkbytes::readLEFloat(asText(bytes), offset) : 0.0f;
}

float bigEndianFloat(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    if (offset + 4 > bytes.size())
        return 0.0f;
    const std::uint32_t bits = qkbytes::readBE32(asText(bytes), offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float tenths(std::uint32_t count)
{
    return static_cast<float>(count * 0.1);
}

float systemValue(std::uint16_t channel, std::span<const std::uint8_t> frame,
                  std::uint16_t version)
{
    const std::optional<ControllerStamp> stamp = ControllerStampAt(asText(frame), StampOffset);
    const auto stampField
            = [&](auto field) { return stamp ? static_cast<float>(field(*stamp)) : 0.0f; };
    switch (channel) {
    case 200:
        return stampField(ControllerStampHour);
    case 201:
        return stampField(ControllerStampMinute);
    case 202:
        return stampField(ControllerStampSecond);
    case 203:
        return stampField(ControllerStampSecondsOfDay);
    case 204:
        return tenths(u16(frame, TestTimeOffset));
    case 205:
        return tenths(u16(frame, RunTimeOffset));
    case 207:
        return f32(frame, SetPoint1Offset);
    case 208:
        return f32(frame, SetPoint2Offset);
    case 211:
        if (version >= MillisecondTimerVersion)
            return static_cast<float>(u32(frame, MillisecondTimerOffset) * 0.001);
        return tenths(u16(frame, TimersOffset + 2));
    case 231:
        return u16(frame, LineNumberOffset);
    case 232:
        return stampField(ControllerStampYear);
    case 233:
        return stampField(ControllerStampMonth);
    case 234:
        return stampField(ControllerStampDay);
    case 235:
        return stampField(ControllerStampDayOfWeek);
    default:
        break;
    }
    if (channel >= 210 && channel <= 218)
        return tenths(u16(frame, TimersOffset + 2 * (channel - 210)));
    if (channel >= 220 && channel <= 230)
        return f32(frame, MemoriesOffset + 4 * (channel - 220));
    return 0.0f; // 206, 209 and 219 carry no value in this format
}

// The word of a measured channel: channels 1 to 6 first, then 13 on (7 to 12 are counts).
std::size_t analogWordOffset(std::uint16_t channel)
{
    const std::size_t index = channel <= 6 ? channel : channel - 6u;
    return AnalogBase + 2 * index;
}

std::int16_t analogWord(std::span<const std::uint8_t> frame, std::uint16_t channel)
{
    return static_cast<std::int16_t>(u16(frame, analogWordOffset(channel)));
}

std::size_t measuredEntry(std::uint16_t channel)
{
    return MeasuredEntriesOffset + MeasuredEntrySize * channel;
}

// k is 2 x the descriptor's table kind + its unit selector.
[[gnu::always_inline]] inline float linearisedValue(int k, std::uint16_t channel,
                                                    std::span<const std::uint8_t> frame,
                                                    std::uint16_t word)
{
    std::int32_t r = 2 * static_cast<std::int32_t>(analogWord(frame, channel));
    if (word == 52 || word == 54 || word >= 60)
        r /= 8;
    // Readings outside the table (below its first point or past its last) have no value.
    if (k < 0 || k > 7 || r < 0)
        return 0.0f;
    const std::int32_t h = r >> 8;
    const std::int32_t f = r & 0xFF;
    if (h + 1 >= LinearisationPoints)
        return 0.0f;
    const auto &table = LinearisationTables[k];
    const std::int32_t t = table[h] + ((table[h + 1] - table[h]) * f) / 256;
    if (t < LinearisationLimits[k])
        return 0.0f;
    return static_cast<float>(t * 0.1);
}

float configuredValue(const Descriptor &descriptor, std::int32_t source, std::uint16_t channel,
                      std::span<const std::uint8_t> frame, std::span<const std::uint8_t> header)
{
    const std::uint16_t word = versionWord(header);
    const std::size_t entry = measuredEntry(channel);
    switch (descriptor.byte(DescriptorTypeField)) {
    case AnalogType:
    case AnalogOtherType: {
        std::int32_t raw = analogWord(frame, channel);
        if (descriptor.byte(ZeroFlagField) != 0)
            raw -= static_cast<std::int16_t>(
                    entry + 4 <= header.size() ? qkbytes::readBE16(asText(header), entry + 2) : 0);
        float value = static_cast<float>(raw) * bigEndianFloat(header, entry + 4);
        if (word == 52 || word == 54)
            value *= 0.125f;
        return value + descriptor.controllerFloat(DescriptorOffsetField);
    }
    case FrequencyType: {
        // The six period counts belong to channels 7 to 12; a lower channel has none.
        if (channel < 7)
            return 0.0f;
        const std::uint32_t count = u32(frame, 4 * (channel - 7u));
        const float offset = bigEndianFloat(header, entry);
        if (count == 0)
            return offset;
        return bigEndianFloat(header, entry + 4) / static_cast<float>(count) + offset;
    }
    case LinearisedType:
        return linearisedValue(2 * descriptor.signedByte(TableKindField)
                                       + descriptor.signedByte(ZeroFlagField),
                               channel, frame, word);
    case ConstantType:
        return f32(header, ConstantsOffset + ConstantStride * channel);
    case CalculatedType: {
        CalculatedChannel calculated;
        calculated.source = source;
        calculated.channel = channel;
        calculated.frame = frame;
        calculated.header = header;
        calculated.record = descriptor.record;
        calculated.descriptorOffset = descriptor.offset;
        return CalculatedChannelValue(calculated);
    }
    default:
        return 0.0f; // counters have no value in these formats, nor have unknown types
    }
}

// A frame and a header whose sizes have been checked: every field the prepared values read
// then lies at a fixed place inside them, and their sizes are known where the values are made.
using CheckedFrame = std::span<const std::uint8_t, LiveFrameSize>;
using CheckedHeader = std::span<const std::uint8_t, FullHeaderSize>;

// An analog channel's value from its prepared fields: the word, less the header's zero when
// the descriptor asks for it, by the header's scale, an eighth of that for the versions that
// record eight times the resolution, plus the descriptor's offset.
[[gnu::always_inline]] inline float analogValue(CheckedFrame frame, CheckedHeader header,
                                                std::uint16_t channel, bool subtractZero,
                                                float offset, std::uint16_t word)
{
    const std::size_t entry = measuredEntry(channel);
    std::int32_t raw = analogWord(frame, channel);
    if (subtractZero)
        raw -= static_cast<std::int16_t>(
                entry + 4 <= header.size() ? qkbytes::readBE16(asText(header), entry + 2) : 0);
    float value = static_cast<float>(raw) * bigEndianFloat(header, entry + 4);
    if (word == 52 || word == 54)
        value *= 0.125f;
    return value + offset;
}

float preparedValue(const PreparedChannels &table, const PreparedChannel &prepared,
                    std::int32_t source, std::uint16_t channel, CheckedFrame frame,
                    CheckedHeader header, std::uint16_t word);
[[gnu::noinline]] float preparedCalculatedValue(const PreparedChannels &table,
                                                const PreparedChannel &prepared,
                                                std::int32_t source, std::uint16_t channel,
                                                CheckedFrame frame, CheckedHeader header,
                                                std::uint16_t word);

// The operands of a decoded formula of the loaded configuration: channels through the prepared
// table with the same source, frame and header, as NestedChannelValue gives them.
class PreparedOperands final
{
public:
    PreparedOperands(const PreparedChannels &table, std::int32_t source, CheckedFrame frame,
                     CheckedHeader header, std::uint16_t word)
        : table_(table)
        , source_(source)
        , frame_(frame)
        , header_(header)
        , word_(word)
    { }

    // Inlined into the formula's run, the calculated channels it uses being run out of line.
    [[gnu::always_inline]] float channelValue(std::uint8_t channel)
    {
        float value = 0.0f;
        if (channel >= 1 && channel <= ConfigChannelCount) {
            const PreparedChannel &prepared = table_.channels[channel - 1];
            if (prepared.present)
                value = preparedValue(table_, prepared, source_, channel, frame_, header_, word_);
        } else if (channel >= FirstSystem && channel <= LastSystem) {
            value = systemValue(channel, frame_, word_ & VersionBits);
        } else if (channel >= FirstTransmission && channel <= LastTransmission) {
            value = f32(frame_, TransmissionOffset + 4 * (channel - FirstTransmission));
        }
        return std::isnan(value) ? 0.0f : value;
    }

    // An analog channel that a direct formula names, from what its step holds.
    [[gnu::always_inline]] float analogValue(std::uint8_t channel, bool subtractZero, float offset)
    {
        const float value
                = qklib::analogValue(frame_, header_, channel, subtractZero, offset, word_);
        return std::isnan(value) ? 0.0f : value;
    }

    // The table of a table channel 130 to 139 that a direct formula names; the checked header
    // holds every one.
    [[gnu::always_inline]] std::span<const std::uint8_t, TableSize>
    tableOf(std::uint8_t tableChannel) const
    {
        static_assert(TablesOffset + TableSize * (LastTableChannel - FirstTableChannel + 1)
                      <= FullHeaderSize);
        const std::size_t at
                = TablesOffset + TableSize * std::size_t(tableChannel - FirstTableChannel);
        return std::span<const std::uint8_t, TableSize>(header_.data() + at, TableSize);
    }

    float rawReading(std::uint8_t channel) { return RawReading(frame_, channel); }

    float tableValue(std::uint8_t tableChannel, float v)
    {
        const std::uint8_t form
                = tableChannel >= FirstTableChannel && tableChannel <= LastTableChannel
                ? table_.tableForms[tableChannel - FirstTableChannel]
                : 0;
        return InterpolateTableForm(form, header_, tableChannel, v);
    }

private:
    const PreparedChannels &table_;
    const std::int32_t source_;
    const CheckedFrame frame_;
    const CheckedHeader header_;
    // The header's version word, as it was when the outermost formula started.
    const std::uint16_t word_;
};

// configuredValue for a channel of the loaded configuration, from its prepared entry. Inlined
// into its callers: it is the whole work of most values.
[[gnu::always_inline]] inline float
preparedValue(const PreparedChannels &table, const PreparedChannel &prepared, std::int32_t source,
              std::uint16_t channel, CheckedFrame frame, CheckedHeader header, std::uint16_t word)
{
    const std::size_t entry = measuredEntry(channel);
    switch (prepared.type) {
    case AnalogType:
    case AnalogOtherType:
        return analogValue(frame, header, channel, prepared.subtractZero, prepared.offset, word);
    case FrequencyType: {
        if (channel < 7)
            return 0.0f;
        const std::uint32_t count = u32(frame, 4 * (channel - 7u));
        const float offset = bigEndianFloat(header, entry);
        if (count == 0)
            return offset;
        return bigEndianFloat(header, entry + 4) / static_cast<float>(count) + offset;
    }
    case LinearisedType:
        return linearisedValue(prepared.linearisation, channel, frame, word);
    case ConstantType:
        return f32(header, ConstantsOffset + ConstantStride * channel);
    case CalculatedType:
        return preparedCalculatedValue(table, prepared, source, channel, frame, header, word);
    default:
        return 0.0f;
    }
}

float preparedCalculatedValue(const PreparedChannels &table, const PreparedChannel &prepared,
                              std::int32_t source, std::uint16_t channel, CheckedFrame frame,
                              CheckedHeader header, std::uint16_t word)
{
    PreparedOperands operands(table, source, frame, header, word);
    const CompiledFormula &formula = table.formulas[prepared.formula];
    if (formula.direct)
        return formula_machine::RunBalanced(formula, {source, channel}, operands);
    return formula_machine::RunCompiled(formula, {source, channel}, operands);
}

// A direct formula while another formula is being evaluated, with the checks of the chain.
// Apart, so that the run alone keeps its operands in registers.
[[gnu::noinline]] float directFormulaInChain(const PreparedChannels &table,
                                             const CompiledFormula &formula, std::int32_t source,
                                             std::uint16_t channel, const std::uint8_t *frame,
                                             const std::uint8_t *header)
{
    const CheckedHeader checkedHeader(header, FullHeaderSize);
    PreparedOperands operands(table, source, CheckedFrame(frame, LiveFrameSize), checkedHeader,
                              versionWord(checkedHeader));
    return formula_machine::RunBalancedInChain(formula, {source, channel}, operands);
}

// A direct formula asked for on its own: a call of its own with few arguments, so that the
// measured values' path stays as small as it is.
[[gnu::noinline]] float directFormulaValue(const PreparedChannels &table,
                                           const CompiledFormula &formula, std::int32_t source,
                                           std::uint16_t channel, const std::uint8_t *frame,
                                           const std::uint8_t *header)
{
    if (!formula_machine::mayRunAlone(formula))
        return directFormulaInChain(table, formula, source, channel, frame, header);
    const CheckedHeader checkedHeader(header, FullHeaderSize);
    PreparedOperands operands(table, source, CheckedFrame(frame, LiveFrameSize), checkedHeader,
                              versionWord(checkedHeader));
    return formula_machine::runBalanced(formula, operands);
}

// channelValue for a configured channel of the loaded configuration: one look-up in the
// prepared table, then the same checks in the same order.
float loadedConfiguredValue(std::int32_t source, std::uint16_t channel)
{
    const PreparedChannels &table = PreparedLoadedChannels();
    const PreparedChannel &prepared = table.channels[channel - 1];
    if (!prepared.present)
        return 0.0f;
    if (!(source == LiveSource && playbackMode()))
        setPlaybackDrawFlag(true);
    std::span<const std::uint8_t> header;
    std::span<const std::uint8_t> frame;
    if (source == LiveSource) {
        header = headerOf(source);
        frame = frameOf(source);
    } else {
        const LoadedTestView loaded = loadedTestView();
        if (loaded.header != nullptr)
            header = std::span<const std::uint8_t>(loaded.header, FullHeaderSize);
        frame = std::span<const std::uint8_t>(loaded.frame, FrameSize);
    }
    const std::uint16_t word = versionWord(header);
    if ((word & VersionBits) < PcOrderVersion)
        return OlderFormatChannelValue(source, channel);
    if (frame.size() < LiveFrameSize || header.size() < FullHeaderSize)
        return 0.0f;
    const CheckedFrame checkedFrame = frame.first<LiveFrameSize>();
    const CheckedHeader checkedHeader = header.first<FullHeaderSize>();
    if (prepared.type == CalculatedType && table.formulas[prepared.formula].direct)
        return directFormulaValue(table, table.formulas[prepared.formula], source, channel,
                                  checkedFrame.data(), checkedHeader.data());
    return preparedValue(table, prepared, source, channel, checkedFrame, checkedHeader, word);
}

float channelValue(std::int32_t source, std::uint16_t channel)
{
    if (!isDataSource(source))
        return 0.0f;
    if (channel == 0 || (channel > LastTransmission && channel < FirstSystem)
        || channel >= LastIoBit)
        return 0.0f;
    // A configured channel's descriptor is looked up once: it decides the kind and gives the
    // value, and another process may load the live configuration in between.
    if (channel <= ConfigChannelCount && configSourceOf(source) == LoadedSource)
        return loadedConfiguredValue(source, channel);
    std::optional<Descriptor> descriptor;
    std::int32_t kind = NoChannel;
    if (channel <= ConfigChannelCount) {
        descriptor = descriptorOf(channel, source);
        kind = descriptor ? Configured : NoChannel;
    } else {
        kind = channelKind(channel, source);
    }
    if (kind == NoChannel || kind == IoBit)
        return 0.0f;
    // The playback waits for a reader of anything but its own lines before it draws again.
    if (!(source == LiveSource && playbackMode()))
        setPlaybackDrawFlag(true);
    const std::span<const std::uint8_t> header = headerOf(source);
    const std::uint16_t version = headerFormatVersion(header);
    if (version < PcOrderVersion)
        return OlderFormatChannelValue(source, channel);
    const std::span<const std::uint8_t> frame = frameOf(source);
    if (frame.size() < LiveFrameSize || header.size() < FullHeaderSize)
        return 0.0f;
    if (kind == SystemChannel)
        return systemValue(channel, frame, version);
    if (kind == TransmissionChannel)
        return f32(frame, TransmissionOffset + 4 * (channel - FirstTransmission));
    return configuredValue(*descriptor, source, channel, frame, header);
}

float rangeValue(std::uint16_t channel, std::int32_t source, bool maximum)
{
    if (channelKind(channel, source) == IoBit)
        return maximum ? 1.0f : 0.0f;
    const std::optional<Descriptor> descriptor = descriptorOf(channel, source);
    if (!descriptor)
        return 0.0f;
    switch (descriptor->byte(DescriptorTypeField)) {
    case AnalogType:
    case AnalogOtherType:
    case FrequencyType:
    case CountType:
        return descriptor->controllerFloat(maximum ? 26 : 29);
    case LinearisedType:
        return descriptor->controllerFloat(maximum ? 19 : 22);
    case ConstantType:
        return descriptor->controllerFloat(17);
    case CalculatedType:
        return descriptor->controllerFloat(maximum ? 17 : 20);
    default:
        return 0.0f;
    }
}

// Frames are converted once for every line a reader makes current, so the swaps work on whole
// words rather than byte by byte.
void swapField(std::span<std::uint8_t> frame, std::size_t offset, std::size_t width)
{
    if (offset + width > frame.size())
        return;
    std::uint8_t *at = frame.data() + offset;
    if (width == 2) {
        std::uint16_t word;
        std::memcpy(&word, at, 2);
        word = __builtin_bswap16(word);
        std::memcpy(at, &word, 2);
    } else if (width == 4) {
        std::uint32_t word;
        std::memcpy(&word, at, 4);
        word = __builtin_bswap32(word);
        std::memcpy(at, &word, 4);
    } else {
        std::reverse(at, at + width);
    }
}

// A run of equal fields, checked once; the plain loops let the compiler swap many at a time.
void swapFields(std::span<std::uint8_t> frame, std::size_t offset, std::size_t width, int count)
{
    if (offset + width * count > frame.size())
        return;
    std::uint8_t *at = frame.data() + offset;
    // Whole words swapped by shifts, which the compiler turns into a few vector operations for
    // many words at once.
    if (width == 2) {
        for (int i = 0; i < count; ++i, at += 2) {
            std::uint16_t word;
            std::memcpy(&word, at, 2);
            word = static_cast<std::uint16_t>((word << 8) | (word >> 8));
            std::memcpy(at, &word, 2);
        }
    } else if (width == 4) {
        for (int i = 0; i < count; ++i, at += 4) {
            std::uint32_t word;
            std::memcpy(&word, at, 4);
            word = (word << 24) | ((word << 8) & 0x00FF0000u) | ((word >> 8) & 0x0000FF00u)
                    | (word >> 24);
            std::memcpy(at, &word, 4);
        }
    } else {
        for (int i = 0; i < count; ++i)
            swapField(frame, offset + width * i, width);
    }
}

} // namespace

float NestedChannelValue(const CalculatedChannel &outer, std::uint16_t channel)
{
    // The outer formula has already taken the source's frame and header, and checked their
    // sizes and format; a channel it uses reads the same ones.
    float value = 0.0f;
    if (channel >= 1 && channel <= ConfigChannelCount) {
        if (const std::optional<Descriptor> descriptor = descriptorOf(channel, outer.source))
            value = configuredValue(*descriptor, outer.source, channel, outer.frame, outer.header);
    } else if (channel >= FirstSystem && channel <= LastSystem) {
        value = systemValue(channel, outer.frame, headerFormatVersion(outer.header));
    } else if (channel >= FirstTransmission && channel <= LastTransmission) {
        value = f32(outer.frame, TransmissionOffset + 4 * (channel - FirstTransmission));
    }
    return std::isnan(value) ? 0.0f : value;
}

float ControllerFloat3ToFloat(std::span<const std::uint8_t, 3> bytes)
{
    const auto mantissa = static_cast<std::uint16_t>((bytes[1] << 8) | bytes[2]);
    return static_cast<float>(ControllerFloatToDouble(mantissa, bytes[0]));
}

void ProcessCurrentFrame(std::span<std::uint8_t> frame, bool live)
{
    const bool comment = frame.size() > CommentFlagOffset && frame[CommentFlagOffset] == 1;
    if (!comment) {
        swapFields(frame, 0, 4, 6); // period counts
        swapField(frame, LineNumberOffset, 2);
        swapField(frame, TestTimeOffset, 2);
        swapFields(frame, 40, 2, 70); // analog words
        swapField(frame, RunTimeOffset, 2);
        swapField(frame, 182, 2);
        swapFields(frame, TimersOffset, 2, 9);
        swapField(frame, SetPoint1Offset, 4);
        swapField(frame, SetPoint2Offset, 4);
        swapFields(frame, MemoriesOffset, 4, 11);
        swapField(frame, MillisecondTimerOffset, 4);

        // The live frame goes by the header the communications program wrote into the live
        // segment: that is the header its lines belong to, whichever process writes them.
        const std::uint16_t version = live ? headerFormatVersion(segmentBytes(LiveHeaderSegment))
                                           : loadedFormatVersion();
        if (version < TransmissionVersion && frame.size() >= LiveFrameSize) {
            // Older lines have no transmission values; the I/O area the communications program
            // sends follows their memories directly.
            std::uint8_t *base = frame.data();
            if (live)
                std::memmove(base + IoAreaOffset, base + OldIoAreaOffset, IoAreaSize);
            std::memset(base + OldIoAreaOffset, 0, TransmissionAreaSize);
        }
        swapField(frame, OldIoAreaOffset, 4);
        swapFields(frame, TransmissionOffset, 4, 32);

        if (live) {
            for (std::size_t offset :
                 {398, 416, 430, 432, 444, 446, 448, 450, 612, 614, 616, 618, 630, 642, 652})
                swapField(frame, offset, 2);
            for (std::size_t offset : {400, 644, 648})
                swapField(frame, offset, 4);
        }
    }
    ControlBlock block = controlBlock();
    if (block.isValid())
        block.setFrameConverted(1);
}

} // namespace qklib

QK_EXPORT std::int32_t QKIsChannelValid(std::uint16_t channel, std::int32_t source)
{
    return qklib::channelKind(channel, source);
}
QK_EXPORT_ALIAS(QKIsChannelValid)

QK_EXPORT const char *QKGetChannelName(std::uint16_t channel, std::int32_t source)
{
    using namespace qklib;
    if (const std::optional<Descriptor> descriptor = descriptorOf(channel, source))
        return descriptor->text(NameField, descriptorNames[descriptor->configSource][channel - 1]);
    switch (channelKind(channel, source)) {
    case SystemChannel:
    case TransmissionChannel:
        return fixedChannel(channel)->name;
    case IoBit:
        return ioBitName(channel);
    default:
        return NoChannelText;
    }
}
QK_EXPORT_ALIAS(QKGetChannelName)

QK_EXPORT const char *QKGetChannelUnits(std::uint16_t channel, std::int32_t source)
{
    using namespace qklib;
    if (const std::optional<Descriptor> descriptor = descriptorOf(channel, source))
        return descriptor->text(UnitsField,
                                descriptorUnits[descriptor->configSource][channel - 1]);
    switch (channelKind(channel, source)) {
    case SystemChannel:
    case TransmissionChannel:
        return fixedChannel(channel)->units;
    case IoBit:
        return OnOffText;
    default:
        return NoChannelText;
    }
}
QK_EXPORT_ALIAS(QKGetChannelUnits)

QK_EXPORT std::uint8_t QKGetChannelFormat(std::uint16_t channel, std::int32_t source)
{
    using namespace qklib;
    if (const std::optional<Descriptor> descriptor = descriptorOf(channel, source))
        return descriptor->byte(DecimalsField);
    switch (channelKind(channel, source)) {
    case SystemChannel:
        // The millisecond timer of format 51 on reads to the thousandth; the decision goes by
        // the header the frame's line belongs to.
        if (channel == 211 && headerFormatVersion(headerOf(source)) >= MillisecondTimerVersion)
            return 3;
        return fixedChannel(channel)->decimals;
    case TransmissionChannel:
        return fixedChannel(channel)->decimals;
    default:
        return 0;
    }
}
QK_EXPORT_ALIAS(QKGetChannelFormat)

QK_EXPORT float QKGetChannelMax(std::uint16_t channel, std::int32_t source)
{
    return qklib::rangeValue(channel, source, true);
}
QK_EXPORT_ALIAS(QKGetChannelMax)

QK_EXPORT float QKGetChannelMin(std::uint16_t channel, std::int32_t source)
{
    return qklib::rangeValue(channel, source, false);
}
QK_EXPORT_ALIAS(QKGetChannelMin)

QK_EXPORT float QKGetChannelValue(std::int32_t source, std::uint16_t channel)
{
    const float value = qklib::channelValue(source, channel);
    return std::isnan(value) ? 0.0f : value;
}
QK_EXPORT_ALIAS(QKGetChannelValue)

QK_EXPORT std::uint8_t QKGetChannelType(std::uint16_t channel, std::int32_t source)
{
    using namespace qklib;
    if (const std::optional<Descriptor> descriptor = descriptorOf(channel, source))
        return descriptor->byte(DescriptorTypeField);
    switch (channelKind(channel, source)) {
    case SystemChannel:
    case TransmissionChannel:
        return FixedChannelType;
    case IoBit:
        return IoBitType;
    default:
        return NoChannelType;
    }
}
QK_EXPORT_ALIAS(QKGetChannelType)
