/*
 * Turns an engine plan into the bytes of a configuration record, and into the list of channels a
 * reader should get back from it. The record is a header, a table with one entry for each possible
 * channel, the name, the controller table and then the channel descriptors. The fixed part is laid
 * out first, descriptors are appended while their offsets go into the table, and the length and
 * checksum come last because they depend on all that precedes them.
 */
#include "tools/testdata/config_record.h"

#include "tools/testdata/controller_bytes.h"

#include <algorithm>

namespace qktestdata {
namespace {

constexpr std::uint16_t Magic = 0x5678;
constexpr std::uint16_t IdWord = 0x0101;
constexpr std::size_t ChannelTableOffset = 96;
// One type byte followed by the two-byte offset of the channel's descriptor.
constexpr std::size_t EntrySize = 3;
constexpr std::size_t CurrentEntries = 139;
constexpr std::size_t OlderEntries = 235;
constexpr std::uint8_t AbsentType = 0xFF;
constexpr std::size_t NameSize = 16;
constexpr std::size_t ControllerTableSize = 40;
constexpr std::size_t DescriptorSize = 32;
constexpr std::size_t FormulaOffset = 23;

// The controller table: control system type 1 with the dynamometer and the throttle
// controllers, each with its modes (0: no mode).
std::string controllerTable()
{
    std::string table(ControllerTableSize, '\0');
    putByte(table, 2, 1);
    putByte(table, 3, 2);
    putText(table, 16, 7, "Dyno");
    putText(table, 23, 7, "Throtl");
    const std::uint8_t modes[10] = {1, 2, 5, 0, 0, 3, 4, 0, 0, 0};
    for (std::size_t i = 0; i < 10; ++i)
        putByte(table, 30 + i, modes[i]);
    return table;
}

// A formula of up to 8 characters fits the usual 32 bytes (23 + 8 + 1); one of 9 makes the
// descriptor 33. The extra byte keeps a zero after the formula.
std::size_t descriptorSize(const ChannelSpec &spec)
{
    return std::max(DescriptorSize, FormulaOffset + spec.formula.size() + 1);
}

// One descriptor. Fields that only the older readers use (the channel number at 0, the scale
// at 23, the count factor at 21) are written for every format; the current readers pass over
// them.
std::string descriptor(const ChannelSpec &spec)
{
    std::string d(descriptorSize(spec), '\0');
    putByte(d, 0, static_cast<std::uint8_t>(spec.number));
    putText(d, 1, 7, spec.name);
    putText(d, 8, 7, spec.units);
    putByte(d, 15, spec.type);
    putByte(d, 16, spec.decimals);
    switch (spec.type) {
    case AnalogType:
    case AnalogOtherType:
    case FrequencyType:
    case CountType:
        putByte(d, 17, spec.zeroFlag ? 1 : 0);
        // The count factor at 21 lies within the bytes the offset takes from 20, so a descriptor
        // can hold only one of the two.
        if (spec.type == CountType) {
            putBE16(d, 21, spec.countFactor);
        } else {
            putControllerFloat(d, 20, spec.offset);
        }
        putControllerFloat(d, 23,
                           spec.type == AnalogType || spec.type == AnalogOtherType
                                   ? spec.scale
                                   : spec.hertzScale);
        putControllerFloat(d, 26, spec.maximum);
        putControllerFloat(d, 29, spec.minimum);
        break;
    case LinearisedType:
        putByte(d, 17, spec.unitSelector);
        putByte(d, 18, spec.tableKind);
        putControllerFloat(d, 19, spec.maximum);
        putControllerFloat(d, 22, spec.minimum);
        break;
    case ConstantType:
        putControllerFloat(d, 17, spec.maximum);
        break;
    case CalculatedType:
        putControllerFloat(d, 17, spec.maximum);
        putControllerFloat(d, 20, spec.minimum);
        // Replaces as many bytes as it inserts, so the descriptor keeps its length and the zero
        // after the formula.
        d.replace(FormulaOffset, spec.formula.size(), spec.formula);
        break;
    default:
        break;
    }
    return d;
}

} // namespace

std::string buildConfigRecord(const EnginePlan &plan, const std::string &name, bool older)
{
    const std::size_t entries = older ? OlderEntries : CurrentEntries;
    // With 139 entries the name starts at 96 + 3 * 139 = 513, the controller table at 529 and the
    // first descriptor at 569; with 235 entries these are 801, 817 and 857.
    const std::size_t nameOffset = ChannelTableOffset + EntrySize * entries;
    const std::size_t tableOffset = nameOffset + NameSize;
    std::string record(tableOffset + ControllerTableSize, '\0');
    putBE16(record, 0, Magic);
    putBE16(record, 8, static_cast<std::uint16_t>(nameOffset));
    putBE16(record, 10, static_cast<std::uint16_t>(tableOffset));
    putBE16(record, 12, IdWord);
    putText(record, nameOffset, NameSize, name); // at most 8 characters: always terminated
    record.replace(tableOffset, ControllerTableSize, controllerTable());
    for (std::size_t i = 0; i < entries; ++i)
        putByte(record, ChannelTableOffset + EntrySize * i, AbsentType);

    for (const ChannelSpec &spec : plan.channels) {
        // Channel numbers count from 1 and must not exceed the number of entries: number 1 is at
        // 96, and a number beyond the table would overwrite the name.
        const std::size_t entry = ChannelTableOffset + EntrySize * (spec.number - 1u);
        putByte(record, entry, spec.type);
        // Has to come before the append, while the record's size is still the place where the
        // descriptor will start. Offsets have 16 bits, so the record must stay below 64 KB.
        putBE16(record, entry + 1, static_cast<std::uint16_t>(record.size()));
        record += descriptor(spec);
    }

    // Counts the bytes from offset 4 on. It is written before the sum is taken, because the sum
    // covers it; the sum's own field at 2 lies outside, and the total wraps at 16 bits.
    putBE16(record, 4, static_cast<std::uint16_t>(record.size() - 4));
    std::uint16_t sum = 0;
    for (std::size_t i = 4; i < record.size(); ++i)
        sum = static_cast<std::uint16_t>(sum + static_cast<std::uint8_t>(record[i]));
    putBE16(record, 2, sum);
    return record;
}

std::vector<Channel> describedChannels(const EnginePlan &plan)
{
    std::vector<Channel> channels;
    for (const ChannelSpec &spec : plan.channels) {
        Channel channel;
        channel.number = spec.number;
        channel.name = spec.name;
        channel.units = spec.units;
        channel.type = spec.type;
        channel.decimals = spec.decimals;
        if (spec.type <= CalculatedType) {
            const auto range
                    = [](double value) { return static_cast<float>(controllerFloatValue(value)); };
            channel.maximum = range(spec.maximum);
            // A constant's descriptor stores a single value, so that value serves as both ends of
            // the range.
            channel.minimum = spec.type == ConstantType ? channel.maximum : range(spec.minimum);
        }
        channels.push_back(channel);
    }
    return channels;
}

} // namespace qktestdata
