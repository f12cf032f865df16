#include "qklib/formulas.h"

#include "qklib/channel_model.h"
#include "qklib/config.h"

#include "platform/math_errors.h"
#include "support/byte_order.h"
#include "support/controller_numbers.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

namespace qklib {
namespace {

enum Op : std::uint8_t {
    End = 0x00,
    PushChannel = 0x80,
    Interpolate = 0x81,
    PushConstant = 0x82,
    Multiply = 0x83,
    Divide = 0x84,
    Add = 0x85,
    Subtract = 0x86,
    Power = 0x87,
    Sine = 0x88,
    Cosine = 0x89,
    Tangent = 0x8A,
    ArcSine = 0x8B,
    ArcCosine = 0x8C,
    ArcTangent = 0x8D,
    PushRaw = 0x8E,
    Compare = 0x8F,
    IfBelow = 0x90,
    IfEqual = 0x91,
    IfAbove = 0x92,
    Absolute = 0x93,
    Multiple = 0x94,
    DropFour = 0x97,
};

constexpr double DegreesToRadians = 0.017453293;
constexpr double RadiansToDegrees = 57.29577951;
constexpr float SmallestTableResult = 0.0001f;

std::string_view asText(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

float readBEFloat(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    const std::uint32_t bits = qkbytes::readBE32(asText(bytes), offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float controllerFloat(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<float>(
            ControllerFloatToDouble(qkbytes::readBE16(asText(bytes), offset + 1), bytes[offset]));
}

// The stack and the chain of formulas being evaluated. Nested evaluations run on top of the
// outer one's operands. Kept per thread: no program of the suite evaluates from two threads,
// and if one did, each would have a stack of its own instead of a torn one.
struct ActiveFormula
{
    std::int32_t source = 0;
    std::uint16_t channel = 0;
};

struct EvaluationState
{
    std::array<float, EvaluationStackSize> stack {};
    std::size_t depth = 0;
    std::array<ActiveFormula, MaxFormulaNesting> chain {};
    std::size_t nesting = 0;
    // Set when any formula of the chain is malformed: the whole chain then gives 0.0, as the
    // outer formula would with the inner formula's bytes written into it.
    bool failed = false;
};

thread_local EvaluationState state;

// One run of one formula; false when it is malformed. `base` is the depth at which it started:
// it may never take values below it.
class FormulaRun
{
public:
    FormulaRun(const CalculatedChannel &channel, std::span<const std::uint8_t> record)
        : channel_(channel)
        , record_(record)
        , base_(state.depth)
    { }

    bool run(float &result)
    {
        std::size_t at = channel_.descriptorOffset + FormulaOffset;
        while (at < record_.size()) {
            const std::uint8_t op = record_[at++];
            if (op == End) {
                if (state.depth != base_ + 1)
                    return false;
                result = state.stack[--state.depth];
                return true;
            }
            const std::size_t operandSize = operandSizeOf(op);
            if (record_.size() - at < operandSize)
                return false;
            const std::span<const std::uint8_t> operand = record_.subspan(at, operandSize);
            at += operandSize;
            if (!perform(op, operand))
                return false;
        }
        // No end inside the record.
        return false;
    }

private:
    static std::size_t operandSizeOf(std::uint8_t op)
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

    bool has(std::size_t count) const { return state.depth - base_ >= count; }

    bool push(float value)
    {
        if (state.depth >= EvaluationStackSize)
            return false;
        state.stack[state.depth++] = value;
        return true;
    }

    float &top() { return state.stack[state.depth - 1]; }

    // Pops b and leaves a on top for the caller to replace.
    bool binary(float (*f)(float a, float b))
    {
        if (!has(2))
            return false;
        const float b = state.stack[--state.depth];
        top() = f(top(), b);
        return true;
    }

    bool unary(float (*f)(float v))
    {
        if (!has(1))
            return false;
        top() = f(top());
        return true;
    }

    bool perform(std::uint8_t op, std::span<const std::uint8_t> operand)
    {
        switch (op) {
        case PushChannel: {
            const float value = QKGetChannelValue(channel_.source, operand[0]);
            // A malformed or self-referring formula further down spoils this one too.
            return !state.failed && push(value);
        }
        case Interpolate: {
            if (!has(1))
                return false;
            top() = InterpolateTableChannel(record_, channel_.header, operand[0], top());
            return true;
        }
        case PushConstant:
            return push(controllerFloat(operand, 0));
        case Multiply:
            return binary([](float a, float b) { return a * b; });
        case Divide:
            return binary([](float a, float b) { return b == 0.0f ? 0.0f : a / b; });
        case Add:
            return binary([](float a, float b) { return a + b; });
        case Subtract:
            return binary([](float a, float b) { return a - b; });
        case Power:
            return binary([](float a, float b) {
                return static_cast<float>(platform::checkedPow(a, b));
            });
        case Sine:
            return unary([](float v) {
                return static_cast<float>(platform::checkedSin(v * DegreesToRadians));
            });
        case Cosine:
            return unary([](float v) {
                return static_cast<float>(platform::checkedCos(v * DegreesToRadians));
            });
        case Tangent:
            return unary([](float v) {
                return static_cast<float>(platform::checkedTan(v * DegreesToRadians));
            });
        case ArcSine:
            return unary([](float v) {
                return static_cast<float>(platform::checkedAsin(v) * RadiansToDegrees);
            });
        case ArcCosine:
            return unary([](float v) {
                return static_cast<float>(platform::checkedAcos(v) * RadiansToDegrees);
            });
        case ArcTangent:
            return unary([](float v) {
                return static_cast<float>(platform::checkedAtan(v) * RadiansToDegrees);
            });
        case PushRaw:
            return push(rawReading(operand[0]));
        case Compare: {
            if (!has(2))
                return false;
            const float b = state.stack[--state.depth];
            const float a = top();
            comparison_ = b > a ? 1 : (b < a ? -1 : 0);
            compared_ = true;
            return true;
        }
        case IfBelow:
        case IfEqual:
        case IfAbove: {
            // The constant is read whether or not it replaces the top; before any comparison
            // it replaces nothing.
            if (!has(1))
                return false;
            const int wanted = op == IfBelow ? -1 : (op == IfEqual ? 0 : 1);
            if (compared_ && comparison_ == wanted)
                top() = controllerFloat(operand, 0);
            return true;
        }
        case Absolute:
            return unary([](float v) { return std::fabs(v); });
        case Multiple:
            return binary([](float a, float b) { return multipleOf(a, b); });
        case DropFour:
            if (!has(4))
                return false;
            state.depth -= 4;
            return push(0.0f);
        default:
            // Unknown bytes do nothing.
            return true;
        }
    }

    // Brings a to a multiple of b, rounding up from a fraction of 0.48 of b; toward zero for
    // negative quotients.
    static float multipleOf(float a, float b)
    {
        if (b == 0.0f)
            return 0.0f;
        const float q = a / b;
        float whole;
        const float fraction = std::modf(q, &whole);
        if (static_cast<double>(fraction) >= 0.48)
            whole += 1.0f;
        return whole * b;
    }

    // The reading of a measured channel as the frame holds it: the period count of the
    // frequency channels 7 to 12, else the analog word taken unsigned.
    float rawReading(std::uint8_t n) const
    {
        const std::span<const std::uint8_t> frame = channel_.frame;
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

    const CalculatedChannel &channel_;
    const std::span<const std::uint8_t> record_;
    const std::size_t base_;
    int comparison_ = 0;
    bool compared_ = false;
};

} // namespace

float InterpolatePairs(std::span<const std::uint8_t, TableSize> table, float v)
{
    constexpr std::size_t MaxPoints = 21;
    constexpr std::size_t AbscissasOffset = 2;
    constexpr std::size_t OrdinatesOffset = 86;
    const std::size_t points = qkbytes::readBE16(asText(table), 0);
    if (points < 2)
        return 0.0f;
    const std::size_t n = points > MaxPoints ? MaxPoints : points;
    const auto x = [&](std::size_t i) { return readBEFloat(table, AbscissasOffset + 4 * i); };
    const auto y = [&](std::size_t i) { return readBEFloat(table, OrdinatesOffset + 4 * i); };

    std::size_t i = n - 1;
    if (v < x(0)) {
        i = 1;
    } else if (!(v > x(n - 1))) {
        for (std::size_t k = 1; k <= n - 2; ++k) {
            if (v <= x(k)) {
                i = k;
                break;
            }
        }
    }
    const float run = x(i) - x(i - 1);
    const float slope = run == 0.0f ? 0.0f : (y(i) - y(i - 1)) / run;
    return slope * v + (y(i) - slope * x(i));
}

float InterpolateSteps(std::span<const std::uint8_t, TableSize> table, float v)
{
    constexpr std::size_t OrdinatesOffset = 4;
    constexpr int LastStep = 19;
    const float s = readBEFloat(table, 0);
    if (s == 0.0f)
        return 0.0f;
    const auto value = [&](int k) { return readBEFloat(table, OrdinatesOffset + 4 * k); };
    // The quotient is limited before it becomes an index (it may be huge or not a number).
    const float q = v / s;
    int k = 0;
    if (q >= float(LastStep))
        k = LastStep;
    else if (q > 0.0f)
        k = static_cast<int>(q);
    const float slope = (value(k + 1) - value(k)) / s;
    return slope * v + (value(k) - float(k) * slope * s);
}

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
    const std::span<const std::uint8_t, TableSize> table
            = header.subspan(offset).first<TableSize>();
    float result = 0.0f;
    switch (record[entry]) {
    case PairsTableType:
        result = InterpolatePairs(table, v);
        break;
    case StepsTableType:
        result = InterpolateSteps(table, v);
        break;
    default:
        return 0.0f;
    }
    return std::fabs(result) < SmallestTableResult ? 0.0f : result;
}

float EvaluateCalculatedChannel(const CalculatedChannel &channel)
{
    EvaluationState &s = state;
    for (std::size_t i = 0; i < s.nesting; ++i) {
        if (s.chain[i].source == channel.source && s.chain[i].channel == channel.channel) {
            s.failed = true;
            return 0.0f;
        }
    }
    if (s.nesting >= MaxFormulaNesting) {
        s.failed = true;
        return 0.0f;
    }
    s.chain[s.nesting++] = {channel.source, channel.channel};

    // The formula must end inside the part of the record that its length word covers.
    const std::span<const std::uint8_t> record
            = channel.record.first(configExtent(channel.record));
    const std::size_t base = s.depth;
    float result = 0.0f;
    bool wellFormed
            = channel.descriptorOffset < record.size() && FormulaRun(channel, record).run(result);
    s.depth = base;
    --s.nesting;
    if (!wellFormed)
        s.failed = true;
    const bool failed = s.failed;
    if (s.nesting == 0)
        s.failed = false;
    return failed ? 0.0f : result;
}

} // namespace qklib
