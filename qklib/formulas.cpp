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

using qkbytes::asText;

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
// outer one's operands, whichever family of formats each belongs to. Kept per thread: no
// program of the suite evaluates from two threads, and if one did, each would have a stack of
// its own instead of a torn one.
struct EvaluationState
{
    std::array<float, EvaluationStackSize> stack {};
    std::size_t depth = 0;
    std::array<FormulaChannel, MaxFormulaNesting> chain {};
    std::size_t nesting = 0;
    // Set when any formula of the chain is malformed: the whole chain then gives 0.0, as the
    // outer formula would with the inner formula's bytes written into it.
    bool failed = false;
};

thread_local EvaluationState state;

// The thread's state, looked up once per evaluation: in a shared library every access to a
// thread-local variable may cost a call into the loader, and the compiler repeats it freely.
[[gnu::noinline]] EvaluationState &evaluationState()
{
    return state;
}

// One run of one formula; false when it is malformed. It starts at the stack's current depth
// and may never take values below it.
class FormulaRun
{
public:
    FormulaRun(EvaluationState &s, FormulaDialect dialect, FormulaOperands &operands)
        : s_(s)
        , operands_(operands)
        , base_(s.depth)
        , dropFour_(dialect == FormulaDialect::Current)
    { }

    bool run(std::span<const std::uint8_t> bytes, std::size_t at, float &result)
    {
        while (at < bytes.size()) {
            const std::uint8_t op = bytes[at++];
            if (op == End) {
                if (s_.depth != base_ + 1)
                    return false;
                result = s_.stack[--s_.depth];
                return true;
            }
            const std::size_t operandSize = operandSizeOf(op);
            if (bytes.size() - at < operandSize)
                return false;
            const std::span<const std::uint8_t> operand = bytes.subspan(at, operandSize);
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

    bool has(std::size_t count) const { return s_.depth - base_ >= count; }

    bool push(float value)
    {
        if (s_.depth >= EvaluationStackSize)
            return false;
        s_.stack[s_.depth++] = value;
        return true;
    }

    float &top() { return s_.stack[s_.depth - 1]; }

    // Pops b and leaves a on top for the caller to replace.
    template<typename F>
    bool binary(F f)
    {
        if (!has(2))
            return false;
        const float b = s_.stack[--s_.depth];
        top() = f(top(), b);
        return true;
    }

    template<typename F>
    bool unary(F f)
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
            const float value = operands_.channelValue(operand[0]);
            // A malformed or self-referring formula further down spoils this one too.
            return !s_.failed && push(value);
        }
        case Interpolate:
            if (!has(1))
                return false;
            top() = operands_.tableValue(operand[0], top());
            return true;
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
            return push(operands_.rawReading(operand[0]));
        case Compare: {
            if (!has(2))
                return false;
            const float b = s_.stack[--s_.depth];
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
            if (!dropFour_)
                return true;
            if (!has(4))
                return false;
            s_.depth -= 4;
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

    EvaluationState &s_;
    FormulaOperands &operands_;
    const std::size_t base_;
    const bool dropFour_;
    int comparison_ = 0;
    bool compared_ = false;
};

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

    // The reading of a measured channel as the frame holds it: the period count of the
    // frequency channels 7 to 12, else the analog word taken unsigned.
    float rawReading(std::uint8_t n) override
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

    float tableValue(std::uint8_t tableChannel, float v) override
    {
        return InterpolateTableChannel(record_, channel_.header, tableChannel, v);
    }

private:
    const CalculatedChannel &channel_;
    const std::span<const std::uint8_t> record_;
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

float EvaluateFormula(std::span<const std::uint8_t> bytes, std::size_t start,
                      FormulaChannel channel, FormulaDialect dialect, FormulaOperands &operands)
{
    EvaluationState &s = evaluationState();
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
    s.chain[s.nesting++] = channel;

    const std::size_t base = s.depth;
    float result = 0.0f;
    const bool wellFormed = FormulaRun(s, dialect, operands).run(bytes, start, result);
    s.depth = base;
    --s.nesting;
    if (!wellFormed)
        s.failed = true;
    const bool failed = s.failed;
    if (s.nesting == 0)
        s.failed = false;
    return failed ? 0.0f : result;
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
