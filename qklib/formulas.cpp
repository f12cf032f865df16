#include "qklib/formulas.h"

#include "qklib/formula_machine.h"

#include "qklib/channel_model.h"
#include "qklib/config.h"

#include "platform/math_errors.h"
#include "support/byte_order.h"
#include "support/controller_numbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace qklib {

using namespace formula_machine;

namespace {

using qkbytes::asText;

float controllerFloat(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<float>(
            ControllerFloatToDouble(qkbytes::readBE16(asText(bytes), offset + 1), bytes[offset]));
}

thread_local EvaluationState state;

std::size_t operandSizeOf(std::uint8_t op)
{
    switch (op) {
    case PushChannel:
    case Interpolate:
    case PushRaw:
        return 1;
    case PushConstant:
    case IfBelow:
    case IfEqual:
    case IfAbove:
        return 3;
    default:
        return 0;
    }
}

// One run of a formula's bytes; false when it is malformed. Every operation is checked as it
// comes, so a formula cut short runs up to the cut (no end inside the record is a fault).
bool runBytes(FormulaMachine<FormulaOperands> &machine, std::span<const std::uint8_t> bytes,
              std::size_t at, float &result)
{
    while (at < bytes.size()) {
        const std::uint8_t op = bytes[at++];
        if (op == End)
            return machine.end(result);
        const std::size_t operandSize = operandSizeOf(op);
        if (bytes.size() - at < operandSize)
            return false;
        const std::span<const std::uint8_t> operand = bytes.subspan(at, operandSize);
        at += operandSize;
        bool done = true;
        switch (op) {
        case PushChannel:
            done = machine.pushChannel(operand[0]);
            break;
        case Interpolate:
            done = machine.interpolate(operand[0]);
            break;
        case PushConstant:
            done = machine.push(controllerFloat(operand, 0));
            break;
        case PushRaw:
            done = machine.pushRaw(operand[0]);
            break;
        case IfBelow:
        case IfEqual:
        case IfAbove:
            // The constant is read whether or not it replaces the top.
            done = machine.conditional(op, controllerFloat(operand, 0));
            break;
        default:
            done = machine.perform(op);
            break;
        }
        if (!done)
            return false;
    }
    // No end inside the record.
    return false;
}

// The operands of formats from 50: channels through the channel model with the same source,
// raw readings from the frame in PC order, the tables of the data header.
class CurrentOperands final : public FormulaOperands
{
public:
    CurrentOperands(const CalculatedChannel &channel, std::span<const std::uint8_t> record)
        : channel_(channel)
        , record_(record)
    { }

    float channelValue(std::uint8_t n) override { return NestedChannelValue(channel_, n); }

    float rawReading(std::uint8_t n) override { return RawReading(channel_.frame, n); }

    float tableValue(std::uint8_t tableChannel, float v) override
    {
        return InterpolateTableChannel(record_, channel_.header, tableChannel, v);
    }

private:
    const CalculatedChannel &channel_;
    const std::span<const std::uint8_t> record_;
};

} // namespace

namespace formula_machine {

// Not inline: the one place the thread-local state is reached, however often it is asked for.
[[gnu::noinline]] EvaluationState &evaluationState()
{
    return state;
}

} // namespace formula_machine

float InterpolateTableChannel(std::span<const std::uint8_t> record,
                              std::span<const std::uint8_t> header, int tableChannel, float v)
{
    if (tableChannel < FirstTableChannel || tableChannel > LastTableChannel)
        return 0.0f;
    const std::size_t entry = 96 + 3 * std::size_t(tableChannel - 1);
    if (entry >= configExtent(record))
        return 0.0f;
    const std::size_t offset = TablesOffset + TableSize * std::size_t(tableChannel - 130);
    if (offset + TableSize > header.size())
        return 0.0f;
    return InterpolateTableForm(record[entry], header, tableChannel, v);
}

std::uint8_t TableFormOf(std::span<const std::uint8_t> record, int tableChannel)
{
    if (tableChannel < FirstTableChannel || tableChannel > LastTableChannel)
        return 0;
    const std::size_t entry = 96 + 3 * std::size_t(tableChannel - 1);
    if (entry >= configExtent(record))
        return 0;
    return record[entry];
}

float RawReading(std::span<const std::uint8_t> frame, std::uint8_t n)
{
    if (n >= 7 && n <= 12) {
        const std::size_t offset = 4 * std::size_t(n - 7);
        if (offset + 4 > frame.size())
            return 0.0f;
        return static_cast<float>(qkbytes::readLE32(asText(frame), offset));
    }
    const std::size_t index = n <= 6 ? n : n - 6;
    const std::size_t offset = 38 + 2 * index;
    if (offset + 2 > frame.size())
        return 0.0f;
    return static_cast<float>(qkbytes::readLE16(asText(frame), offset));
}

float EvaluateFormula(std::span<const std::uint8_t> bytes, std::size_t start,
                      FormulaChannel channel, FormulaDialect dialect, FormulaOperands &operands)
{
    return evaluateInChain(channel, [&](EvaluationState &s, float &result) {
        FormulaMachine<FormulaOperands> machine(s, dialect, operands);
        return runBytes(machine, bytes, start, result);
    });
}

namespace {

// How many values a step takes from the stack and how many it leaves in their place.
struct StackEffect
{
    std::size_t takes = 0;
    std::size_t leaves = 0;
};

StackEffect stackEffectOf(std::uint8_t op)
{
    switch (op) {
    case PushChannel:
    case PushConstant:
    case PushRaw:
        return {0, 1};
    case Multiply:
    case Divide:
    case Add:
    case Subtract:
    case Power:
    case Compare:
    case Multiple:
        return {2, 1};
    case DropFour:
        return {4, 1};
    default: // the operations of one value, the interpolation and the conditionals
        return {1, 1};
    }
}

// Whether the decoded steps are balanced, and their peak depth (see CompiledFormula).
void settleDepths(CompiledFormula &formula)
{
    std::size_t depth = 0;
    for (const FormulaStep &step : formula.steps) {
        if (step.op == FormulaStep::Malformed)
            return;
        if (step.op == End) {
            formula.balanced = depth == 1;
            return;
        }
        const StackEffect effect = stackEffectOf(step.op);
        if (depth < effect.takes)
            return;
        depth = depth - effect.takes + effect.leaves;
        formula.peakDepth = std::max(formula.peakDepth, depth);
    }
}

} // namespace

CompiledFormula CompileFormula(std::span<const std::uint8_t> bytes, std::size_t start)
{
    CompiledFormula formula;
    std::size_t at = start;
    while (at < bytes.size()) {
        const std::uint8_t op = bytes[at++];
        if (op == End) {
            formula.steps.push_back({End, 0, 0, 0.0f});
            settleDepths(formula);
            return formula;
        }
        const std::size_t operandSize = operandSizeOf(op);
        if (bytes.size() - at < operandSize)
            break;
        const std::span<const std::uint8_t> operand = bytes.subspan(at, operandSize);
        at += operandSize;
        switch (op) {
        case PushChannel:
        case Interpolate:
        case PushRaw:
            formula.steps.push_back({op, operand[0], 0, 0.0f});
            break;
        case PushConstant:
        case IfBelow:
        case IfEqual:
        case IfAbove:
            formula.steps.push_back({op, 0, 0, controllerFloat(operand, 0)});
            break;
        case Multiply:
        case Divide:
        case Add:
        case Subtract:
        case Power:
        case Sine:
        case Cosine:
        case Tangent:
        case ArcSine:
        case ArcCosine:
        case ArcTangent:
        case Compare:
        case Absolute:
        case Multiple:
        case DropFour:
            formula.steps.push_back({op, 0, 0, 0.0f});
            break;
        default:
            break; // unknown bytes do nothing
        }
    }
    // Cut short, or no end inside the record: the run fails where the bytes do.
    formula.steps.push_back({FormulaStep::Malformed, 0, 0, 0.0f});
    return formula;
}

float RunCompiledFormula(const CompiledFormula &formula, FormulaChannel channel,
                         FormulaOperands &operands)
{
    return formula_machine::RunCompiled(formula, channel, operands);
}

float EvaluateCalculatedChannel(const CalculatedChannel &channel)
{
    // The formula must end inside the part of the record that its length word covers.
    const std::span<const std::uint8_t> record
            = channel.record.first(configExtent(channel.record));
    CurrentOperands operands(channel, record);
    return EvaluateFormula(record, std::size_t(channel.descriptorOffset) + FormulaOffset,
                           {channel.source, channel.channel}, FormulaDialect::Current, operands);
}

} // namespace qklib
