// The loaded configuration's channels decoded once per load of it. Kept in storage the runtime
// never tears down (the formulas' memory is freed when the library is unloaded), as the rest of
// the library's state, so nothing depends on the order of the library's destructors.

#include "qklib/prepared_channels.h"

#include "qklib/channel_types.h"
#include "qklib/formula_machine.h"

#include "support/byte_order.h"
#include "support/controller_numbers.h"

#include <new>

namespace qklib {
namespace {

constexpr std::size_t ZeroFlagField = 17; // analog; the unit selector of a linearised channel
constexpr std::size_t TableKindField = 18;

alignas(PreparedChannels) unsigned char preparedStorage[sizeof(PreparedChannels)];

PreparedChannels &preparedChannels()
{
    static PreparedChannels &channels = *new (preparedStorage) PreparedChannels();
    return channels;
}

float controllerFloat(std::span<const std::uint8_t> record, std::size_t offset)
{
    const auto mantissa
            = static_cast<std::uint16_t>((record[offset + 1] << 8) | record[offset + 2]);
    return static_cast<float>(ControllerFloatToDouble(mantissa, record[offset]));
}

// Whether no channel the formula names is a calculated channel of the prepared table: the
// channels outside 1 to 139 that a formula can name are never calculated.
bool namesNoFormula(const PreparedChannels &prepared, const CompiledFormula &formula)
{
    for (const FormulaStep &step : formula.steps) {
        if (step.op != formula_machine::PushChannel || step.operand < 1
            || step.operand > ConfigChannelCount)
            continue;
        const PreparedChannel &named = prepared.channels[step.operand - 1];
        if (named.present && named.type == CalculatedType)
            return false;
    }
    return true;
}

bool takesConstantOperand(std::uint8_t op)
{
    using namespace formula_machine;
    return op == Multiply || op == Divide || op == Add || op == Subtract || op == Power
            || op == Multiple;
}

bool takesAnalogOperand(std::uint8_t op)
{
    using namespace formula_machine;
    return op == Multiply || op == Divide || op == Add || op == Subtract;
}

// A direct formula's steps with its analog channels' prepared fields and its constant operands
// folded in (see formula_machine::DirectOp).
std::vector<FormulaStep> directStepsOf(const PreparedChannels &prepared,
                                       const CompiledFormula &formula)
{
    using namespace formula_machine;
    std::vector<FormulaStep> steps;
    steps.reserve(formula.steps.size());
    for (const FormulaStep &step : formula.steps) {
        if (step.op == PushChannel && step.operand >= 1 && step.operand <= ConfigChannelCount) {
            const PreparedChannel &named = prepared.channels[step.operand - 1];
            if (named.present && (named.type == AnalogType || named.type == AnalogOtherType)) {
                steps.push_back({PushAnalog, step.operand,
                                 static_cast<std::uint8_t>(named.subtractZero ? 1 : 0),
                                 named.offset});
                continue;
            }
        }
        if (step.op == Interpolate && step.operand >= FirstTableChannel
            && step.operand <= LastTableChannel) {
            const std::uint8_t form = prepared.tableForms[step.operand - FirstTableChannel];
            if (form == PairsTableType || form == StepsTableType) {
                steps.push_back(
                        {form == PairsTableType ? InterpolatePairsTable : InterpolateStepsTable,
                         step.operand, 0, 0.0f});
                continue;
            }
        }
        if (takesConstantOperand(step.op) && !steps.empty() && steps.back().op == PushConstant) {
            steps.back() = {WithConstant(step.op), 0, 0, steps.back().constant};
            continue;
        }
        if (takesAnalogOperand(step.op) && steps.size() >= 2 && steps.back().op == PushAnalog) {
            FormulaStep &operand = steps.back();
            operand.op = WithAnalog(step.op);
            continue;
        }

        steps.push_back(step);
    }
    return steps;
}

void prepare(PreparedChannels &prepared, std::span<const std::uint8_t> record)
{
    prepared.formulas.clear();
    // A formula must end inside the part of the record that its length word covers.
    const std::span<const std::uint8_t> bounded = record.first(configExtent(record));
    for (std::uint16_t channel = 1; channel <= ConfigChannelCount; ++channel) {
        PreparedChannel &c = prepared.channels[channel - 1];
        c = PreparedChannel {};
        const std::optional<std::uint32_t> offset
                = LookUpDescriptor(channel, LoadedSource, record);
        if (!offset)
            continue;
        const std::size_t at = *offset;
        c.present = true;
        c.descriptorOffset = *offset;
        c.type = record[at + DescriptorTypeField];
        c.subtractZero = record[at + ZeroFlagField] != 0;
        c.offset = controllerFloat(record, at + DescriptorOffsetField);
        c.linearisation = 2 * static_cast<std::int8_t>(record[at + TableKindField])
                + static_cast<std::int8_t>(record[at + ZeroFlagField]);
        if (c.type == CalculatedType) {
            c.formula = prepared.formulas.size();
            prepared.formulas.push_back(CompileFormula(bounded, at + FormulaOffset));
        }
    }
    for (int table = FirstTableChannel; table <= LastTableChannel; ++table)
        prepared.tableForms[table - FirstTableChannel] = TableFormOf(bounded, table);
    for (CompiledFormula &formula : prepared.formulas) {
        formula.direct = formula.balanced && namesNoFormula(prepared, formula);
        if (formula.direct)
            formula.directSteps = directStepsOf(prepared, formula);
    }
}

[[gnu::destructor]] void freeAtUnload()
{
    detail::preparedLoaded.valid = false;
    std::vector<CompiledFormula>().swap(preparedChannels().formulas);
}

} // namespace

std::optional<std::uint32_t> LookUpDescriptor(std::uint16_t channel, std::int32_t configSource,
                                              std::span<const std::uint8_t> record)
{
    const std::span<const std::uint8_t> digest = SelectChannelTable(configSource);
    if (digest.size() < ConfigDigestSize || record.empty())
        return std::nullopt;
    const std::size_t entry = DigestChannelsOffset + DigestEntrySize * (channel - 1);
    if ((digest[entry] & ConfigAbsentChannelBit) != 0)
        return std::nullopt;
    const std::uint32_t offset = qkbytes::readLE32(qkbytes::asText(digest), entry + 2);
    const std::size_t extent = configExtent(record);
    if (offset > extent || extent - offset < DescriptorFixedSize)
        return std::nullopt;
    return offset;
}

namespace detail {

PreparedLoaded preparedLoaded;

const PreparedChannels &prepareLoadedChannels()
{
    const std::uint32_t generation = loadedConfigGeneration();
    PreparedChannels &channels = preparedChannels();
    preparedLoaded.valid = false;
    prepare(channels, configRecord(LoadedSource));
    preparedLoaded = {true, generation, &channels};
    return channels;
}

} // namespace detail

} // namespace qklib
