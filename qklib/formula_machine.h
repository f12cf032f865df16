#pragma once

#include "qklib/formulas.h"

#include "platform/math_errors.h"

#include <array>
#include <atomic>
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

// Brings a to a multiple of b, rounding up from a fraction of 0.48 of b; toward zero for
// negative quotients.
inline float multipleOf(float a, float b)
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

// The arithmetic of the operations that take two values (a below b) or one, and of Compare:
// every way of running a formula computes with these, so all give the same floats.
[[gnu::always_inline]] inline float binaryResult(std::uint8_t op, float a, float b)
{
    switch (op) {
    case Multiply:
        return a * b;
    case Divide:
        return b == 0.0f ? 0.0f : a / b;
    case Add:
        return a + b;
    case Subtract:
        return a - b;
    case Power:
        return static_cast<float>(platform::checkedPow(a, b));
    default: // Multiple
        return multipleOf(a, b);
    }
}

[[gnu::always_inline]] inline float unaryResult(std::uint8_t op, float v)
{
    switch (op) {
    case Sine:
        return static_cast<float>(platform::checkedSin(v * DegreesToRadians));
    case Cosine:
        return static_cast<float>(platform::checkedCos(v * DegreesToRadians));
    case Tangent:
        return static_cast<float>(platform::checkedTan(v * DegreesToRadians));
    case ArcSine:
        return static_cast<float>(platform::checkedAsin(v) * RadiansToDegrees);
    case ArcCosine:
        return static_cast<float>(platform::checkedAcos(v) * RadiansToDegrees);
    case ArcTangent:
        return static_cast<float>(platform::checkedAtan(v) * RadiansToDegrees);
    default: // Absolute
        return std::fabs(v);
    }
}

// Compare of a (below) with b: 1 when b is above a, -1 when below, else 0.
inline int comparisonOf(float a, float b)
{
    return b > a ? 1 : (b < a ? -1 : 0);
}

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
        case Divide:
        case Add:
        case Subtract:
        case Power:
        case Multiple: {
            if (!has(2))
                return false;
            const float b = s_.stack[--s_.depth];
            top() = binaryResult(op, top(), b);
            return true;
        }
        case Sine:
        case Cosine:
        case Tangent:
        case ArcSine:
        case ArcCosine:
        case ArcTangent:
        case Absolute:
            if (!has(1))
                return false;
            top() = unaryResult(op, top());
            return true;
        case Compare: {
            if (!has(2))
                return false;
            const float b = s_.stack[--s_.depth];
            comparison_ = comparisonOf(top(), b);
            compared_ = true;
            return true;
        }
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

// How many threads are evaluating a chain of formulas. A thread that reads 0 is evaluating none
// itself (its own count is never missed): its state then holds no chain, no fault and an empty
// stack, and a formula that can neither fail nor run another needs none of the state's checks.
inline std::atomic<std::uint32_t> outermostRuns {0};

// The checks before every run, shared by nested formulas: a channel already in the chain of
// formulas being evaluated refers to itself, and a chain may nest only so deep. False when the
// formula may not run: the whole chain has then failed.
inline bool mayRun(EvaluationState &s, FormulaChannel channel)
{
    for (std::size_t i = 0; i < s.nesting; ++i) {
        if (s.chain[i].source == channel.source && s.chain[i].channel == channel.channel) {
            s.failed = true;
            return false;
        }
    }
    if (s.nesting >= MaxFormulaNesting) {
        s.failed = true;
        return false;
    }
    return true;
}

// What a run that has ended gives: 0.0 when anything in the chain failed; the outermost run
// clears the fault for the next evaluation.
inline float runResult(EvaluationState &s, float result)
{
    const bool failed = s.failed;
    if (s.nesting == 0)
        s.failed = false;
    return failed ? 0.0f : result;
}

// A run in the chain, with the checks around it; a fault anywhere in the chain makes the whole
// chain give 0.0.
template<typename Run>
inline float evaluateInChain(FormulaChannel channel, Run run)
{
    EvaluationState &s = evaluationState();
    if (!mayRun(s, channel))
        return 0.0f;
    const bool outermost = s.nesting == 0;
    if (outermost)
        outermostRuns.fetch_add(1, std::memory_order_relaxed);
    s.chain[s.nesting++] = channel;

    const std::size_t base = s.depth;
    float result = 0.0f;
    const bool wellFormed = run(s, result);
    s.depth = base;
    --s.nesting;
    if (outermost)
        outermostRuns.fetch_sub(1, std::memory_order_relaxed);
    if (!wellFormed)
        s.failed = true;
    return runResult(s, result);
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

// The operations that only the steps of a direct formula (CompiledFormula::directSteps) hold,
// each standing for steps of the byte code that it does the work of, in the same order and with
// the same float operations:
//   - PushAnalog: PushChannel of an analog channel, whose offset the step's constant holds and
//     whose zero is subtracted when the step's flag is set;
//   - InterpolatePairsTable, InterpolateStepsTable: Interpolate through a table channel whose
//     table has that form;
//   - WithConstant(a binary operation): PushConstant of the step's constant, then the operation;
//   - WithAnalog(Multiply, Divide, Add or Subtract): PushAnalog, then the operation.
enum DirectOp : std::uint8_t {
    PushAnalog = 0xA0,
    InterpolatePairsTable = 0xA2,
    InterpolateStepsTable = 0xA3,
};

constexpr std::uint8_t WithConstant(std::uint8_t op)
{
    return static_cast<std::uint8_t>(op + 0x30);
}

constexpr std::uint8_t WithAnalog(std::uint8_t op)
{
    return static_cast<std::uint8_t>(op + 0x50);
}

// The steps of a balanced formula (see CompiledFormula) on a stack of its own. Whether each
// step finds its values on the stack was settled when the formula was decoded, and its channels
// run no formula, so no step can fail and nothing else looks at the stack while it runs.
template<typename Operands>
[[gnu::always_inline]] inline float runBalanced(const CompiledFormula &formula, Operands &operands)
{
    // The top of the stack is kept apart from the values below it, so that a value is not
    // written out and read back between one step and the next. below[0] holds whatever top
    // was before the first push, which no balanced formula ever takes.
    float below[EvaluationStackSize + 1];
    std::size_t stored = 0;
    float top = 0.0f;
    int comparison = 0;
    bool compared = false;
    const auto push = [&](float value) {
        below[stored++] = top;
        top = value;
    };
    // Each operation spelled out, so that its arithmetic is chosen here and not again.
    const auto binary = [&](std::uint8_t op) { top = binaryResult(op, below[--stored], top); };
    const auto withConstant
            = [&](std::uint8_t op, float constant) { top = binaryResult(op, top, constant); };
    const auto analog = [&](const FormulaStep &step) {
        return operands.analogValue(step.operand, step.flag != 0, step.constant);
    };
    const auto unary = [&](std::uint8_t op) { top = unaryResult(op, top); };
    for (const FormulaStep &step : formula.directSteps) {
        switch (step.op) {
        case End:
            return top;
        case PushAnalog:
            push(analog(step));
            break;
        case WithAnalog(Multiply):
            top = binaryResult(Multiply, top, analog(step));
            break;
        case WithAnalog(Divide):
            top = binaryResult(Divide, top, analog(step));
            break;
        case WithAnalog(Add):
            top = binaryResult(Add, top, analog(step));
            break;
        case WithAnalog(Subtract):
            top = binaryResult(Subtract, top, analog(step));
            break;
        case PushChannel:
            push(operands.channelValue(step.operand));
            break;
        case Interpolate:
            top = operands.tableValue(step.operand, top);
            break;
        case InterpolatePairsTable:
            top = TableResult(InterpolatePairs, operands.tableOf(step.operand), top);
            break;
        case InterpolateStepsTable:
            top = TableResult(InterpolateSteps, operands.tableOf(step.operand), top);
            break;
        case PushConstant:
            push(step.constant);
            break;
        case PushRaw:
            push(operands.rawReading(step.operand));
            break;
        case IfBelow:
        case IfEqual:
        case IfAbove: {
            const int wanted = step.op == IfBelow ? -1 : (step.op == IfEqual ? 0 : 1);
            if (compared && comparison == wanted)
                top = step.constant;
            break;
        }
        case Multiply:
            binary(Multiply);
            break;
        case Divide:
            binary(Divide);
            break;
        case Add:
            binary(Add);
            break;
        case Subtract:
            binary(Subtract);
            break;
        case Power:
            binary(Power);
            break;
        case Multiple:
            binary(Multiple);
            break;
        case WithConstant(Multiply):
            withConstant(Multiply, step.constant);
            break;
        case WithConstant(Divide):
            withConstant(Divide, step.constant);
            break;
        case WithConstant(Add):
            withConstant(Add, step.constant);
            break;
        case WithConstant(Subtract):
            withConstant(Subtract, step.constant);
            break;
        case WithConstant(Power):
            withConstant(Power, step.constant);
            break;
        case WithConstant(Multiple):
            withConstant(Multiple, step.constant);
            break;
        case Compare: {
            const float a = below[--stored];
            comparison = comparisonOf(a, top);
            compared = true;
            top = a;
            break;
        }
        case DropFour:
            stored -= 3;
            top = 0.0f;
            break;
        case Sine:
            unary(Sine);
            break;
        case Cosine:
            unary(Cosine);
            break;
        case Tangent:
            unary(Tangent);
            break;
        case ArcSine:
            unary(ArcSine);
            break;
        case ArcCosine:
            unary(ArcCosine);
            break;
        case ArcTangent:
            unary(ArcTangent);
            break;
        default: // Absolute
            unary(Absolute);
            break;
        }
    }
    return 0.0f; // a balanced formula ends at its End
}

// Whether a direct formula may run on its own stack with none of the checks: while no thread
// evaluates a chain, and when it fits an empty stack.
inline bool mayRunAlone(const CompiledFormula &formula)
{
    return outermostRuns.load(std::memory_order_relaxed) == 0
            && formula.peakDepth <= EvaluationStackSize;
}

// RunBalanced for a formula that may not run alone: inside a chain, with its checks.
template<typename Operands>
float RunBalancedInChain(const CompiledFormula &formula, FormulaChannel channel,
                         Operands &operands)
{
    EvaluationState &s = evaluationState();
    if (!mayRun(s, channel))
        return 0.0f;
    if (s.depth + formula.peakDepth > EvaluationStackSize)
        return RunCompiled(formula, channel, operands);
    return runResult(s, runBalanced(formula, operands));
}

// RunCompiled for a formula the caller knows to be balanced and to name no calculated channel:
// the same checks of the chain, the same result, without the shared stack. Where the shared
// stack has too little room left, the checked run gives the overflow.
template<typename Operands>
[[gnu::always_inline]] inline float RunBalanced(const CompiledFormula &formula,
                                                FormulaChannel channel, Operands &operands)
{
    if (mayRunAlone(formula))
        return runBalanced(formula, operands);
    return RunBalancedInChain(formula, channel, operands);
}

} // namespace qklib::formula_machine
