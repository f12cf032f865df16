#pragma once

#include "qklib/formulas.h"

#include "platform/math_errors.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

// The machine that runs formulas, shared by the byte code's reader (formulas.cpp) and by the
// decoded formulas of the loaded configuration (channel_model.cpp), which instantiate it with
// their own operands so that the operands' calls are direct. Only the readers of formulas
// include this.
namespace qklib::formula_machine {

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

inline constexpr double DegreesToRadians = 0.017453293;
inline constexpr double RadiansToDegrees = 57.29577951;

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

// The thread's state (formulas.cpp), looked up once per evaluation: in a shared library every
// access to a thread-local variable may cost a call into the loader.
EvaluationState &evaluationState();

// The stack machine of one run of one formula: every operation, with the checks of the stack
// that make a formula malformed. It starts at the stack's current depth and may never take
// values below it. The byte code's reader and the decoded formulas' runner both drive it, so
// the two compute with the same float operations in the same order.
template<typename Operands>
class FormulaMachine
{
public:
    FormulaMachine(EvaluationState &s, FormulaDialect dialect, Operands &operands)
        : s_(s)
        , operands_(operands)
        , base_(s.depth)
        , dropFour_(dialect == FormulaDialect::Current)
    { }

    // The operation End: false unless exactly the formula's one value is left.
    bool end(float &result)
    {
        if (s_.depth != base_ + 1)
            return false;
        result = s_.stack[--s_.depth];
        return true;
    }

    bool pushChannel(std::uint8_t channel)
    {
        const float value = operands_.channelValue(channel);
        // A malformed or self-referring formula further down spoils this one too.
        return !s_.failed && push(value);
    }

    bool interpolate(std::uint8_t tableChannel)
    {
        if (!has(1))
            return false;
        top() = operands_.tableValue(tableChannel, top());
        return true;
    }

    bool pushRaw(std::uint8_t channel) { return push(operands_.rawReading(channel)); }

    bool push(float value)
    {
        if (s_.depth >= EvaluationStackSize)
            return false;
        s_.stack[s_.depth++] = value;
        return true;
    }

    // IfBelow, IfEqual, IfAbove with their constant: it replaces the top only when the last
    // comparison came out as the operation wants; before any comparison it replaces nothing.
    bool conditional(std::uint8_t op, float constant)
    {
        if (!has(1))
            return false;
        const int wanted = op == IfBelow ? -1 : (op == IfEqual ? 0 : 1);
        if (compared_ && comparison_ == wanted)
            top() = constant;
        return true;
    }

    // The operations without an operand; unknown bytes do nothing.
    [[gnu::always_inline]] bool perform(std::uint8_t op)
    {
        switch (op) {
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
        case Compare: {
            if (!has(2))
                return false;
            const float b = s_.stack[--s_.depth];
            const float a = top();
            comparison_ = b > a ? 1 : (b < a ? -1 : 0);
            compared_ = true;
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
            return true;
        }
    }

private:
    bool has(std::size_t count) const { return s_.depth - base_ >= count; }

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
    Operands &operands_;
    const std::size_t base_;
    const bool dropFour_;
    int comparison_ = 0;
    bool compared_ = false;
};

// A decoded formula's steps, run as runBytes runs the bytes they came from.
template<typename Operands>
[[gnu::always_inline]] inline bool runSteps(FormulaMachine<Operands> &machine,
                                            const CompiledFormula &formula, float &result)
{
    for (const FormulaStep &step : formula.steps) {
        bool done = true;
        switch (step.op) {
        case End:
            return machine.end(result);
        case PushChannel:
            done = machine.pushChannel(step.operand);
            break;
        case Interpolate:
            done = machine.interpolate(step.operand);
            break;
        case PushConstant:
            done = machine.push(step.constant);
            break;
        case PushRaw:
            done = machine.pushRaw(step.operand);
            break;
        case IfBelow:
        case IfEqual:
        case IfAbove:
            done = machine.conditional(step.op, step.constant);
            break;
        default:
            done = step.op != FormulaStep::Malformed && machine.perform(step.op);
            break;
        }
        if (!done)
            return false;
    }
    return false;
}

// The checks around every run, shared by nested formulas: a channel already in the chain of
// formulas being evaluated refers to itself, a chain may nest only so deep, and a fault
// anywhere in the chain makes the whole chain give 0.0.
template<typename Run>
inline float evaluateInChain(FormulaChannel channel, Run run)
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
    const bool wellFormed = run(s, result);
    s.depth = base;
    --s.nesting;
    if (!wellFormed)
        s.failed = true;
    const bool failed = s.failed;
    if (s.nesting == 0)
        s.failed = false;
    return failed ? 0.0f : result;
}

// RunCompiledFormula with operands of a known type.
template<typename Operands>
float RunCompiled(const CompiledFormula &formula, FormulaChannel channel, Operands &operands)
{
    return evaluateInChain(channel, [&](EvaluationState &s, float &result) {
        FormulaMachine<Operands> machine(s, FormulaDialect::Current, operands);
        return runSteps(machine, formula, result);
    });
}

} // namespace qklib::formula_machine
