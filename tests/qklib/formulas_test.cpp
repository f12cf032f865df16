// Calculated channels: the formula byte code run through the channel value query on a live
// configuration, header and frame built here, the interpolation tables of the header, nested
// and self-referring formulas, malformed formulas and math errors.

#include "support/byte_order.h"
#include "support/controller_numbers.h"
#include "tests/qklib/config_records.h"
#include "tests/qklib/library_fixture.h"

#include "platform/math_errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr float Inf = std::numeric_limits<float>::infinity();

// The measured inputs, as the frame and the header give them (scale 1, no zero, no offset).
constexpr std::int16_t Channel1 = 12;
constexpr std::int16_t Channel2 = 3;
constexpr std::int16_t Channel3 = 0;
constexpr std::int16_t Channel4 = -8;
constexpr std::uint16_t RawChannel13 = 0x1234;
constexpr std::uint32_t PeriodCount7 = 250;

// Formula pieces: one byte per operation, operands behind.
Bytes ch(std::uint8_t channel)
{
    return {0x80, channel};
}

Bytes table(std::uint8_t channel)
{
    return {0x81, channel};
}

Bytes raw(std::uint8_t channel)
{
    return {0x8E, channel};
}

// An operation followed by a constant as a 3-byte controller float.
Bytes withConstant(std::uint8_t op, double value)
{
    std::uint16_t mantissa = 0;
    std::uint8_t exponent = 0;
    DoubleToControllerFloat(value, mantissa, exponent);
    return {op, exponent, static_cast<std::uint8_t>(mantissa >> 8),
            static_cast<std::uint8_t>(mantissa)};
}

Bytes k(double value)
{
    return withConstant(0x82, value);
}

const Bytes End {0x00};
const Bytes Mul {0x83};
const Bytes Div {0x84};
const Bytes Add {0x85};
const Bytes Sub {0x86};
const Bytes Pow {0x87};
const Bytes Sin {0x88};
const Bytes Cos {0x89};
const Bytes Tan {0x8A};
const Bytes Asin {0x8B};
const Bytes Acos {0x8C};
const Bytes Atan {0x8D};
const Bytes Cmp {0x8F};
const Bytes Abs {0x93};
const Bytes Multiple {0x94};
const Bytes DropFour {0x97};

Bytes ifBelow(double v)
{
    return withConstant(0x90, v);
}
Bytes ifEqual(double v)
{
    return withConstant(0x91, v);
}
Bytes ifAbove(double v)
{
    return withConstant(0x92, v);
}

Bytes f(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes repeat(const Bytes &part, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A formula of `values` pushes of 1.0 summed: it peaks at that many values and gives `values`.
Bytes sumOfOnes(int values)
{
    return f({k(1.0), repeat(f({k(1.0), Add}), values - 1), End});
}

// A formula that pushes `values` ones first and sums them only at the end.
Bytes deepSumOfOnes(int values)
{
    return f({repeat(k(1.0), values), repeat(Add, values - 1), End});
}

using Formulas = std::vector<std::pair<int, Bytes>>;

void writeBEFloat(std::string &bytes, std::size_t offset, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    qkbytes::writeBE32(bytes.data(), offset, bits);
}

std::size_t tableAt(int channel)
{
    return 1532 + 170 * std::size_t(channel - 130);
}

void pairsTable(std::string &header, int channel, std::uint16_t count,
                const std::vector<std::pair<float, float>> &points)
{
    const std::size_t at = tableAt(channel);
    qkbytes::writeBE16(header.data(), at, count);
    for (std::size_t i = 0; i < points.size(); ++i) {
        writeBEFloat(header, at + 2 + 4 * i, points[i].first);
        writeBEFloat(header, at + 86 + 4 * i, points[i].second);
    }
}

void stepsTable(std::string &header, int channel, float step, const std::vector<float> &values)
{
    const std::size_t at = tableAt(channel);
    writeBEFloat(header, at, step);
    for (std::size_t i = 0; i < values.size(); ++i)
        writeBEFloat(header, at + 4 + 4 * i, values[i]);
}

// A format-53 header as the controller sends it: a scale of 1.0 for the measured channels and
// the interpolation tables.
std::string controllerHeader()
{
    std::string header(3370, '\0');
    qkbytes::writeBE16(header.data(), 757, 53);
    for (int channel = 1; channel <= 76; ++channel)
        writeBEFloat(header, 764 + 10 * channel + 4, 1.0f);
    pairsTable(header, 130, 2, {{0, 0}, {10, 100}});
    std::vector<float> squares;
    for (int i = 0; i <= 20; ++i)
        squares.push_back(float(i * i));
    stepsTable(header, 131, 10, squares);
    pairsTable(header, 132, 4, {{0, 0}, {10, 100}, {20, 120}, {30, 300}});
    pairsTable(header, 135, 1, {{0, 5}, {10, 100}});
    // A count beyond the table's 21 points: only 21 are read (more would run past the table,
    // and past the header).
    std::vector<std::pair<float, float>> many;
    for (int i = 0; i <= 20; ++i)
        many.emplace_back(float(10 * i), float(i * i));
    pairsTable(header, 136, 300, many);
    stepsTable(header, 137, 0, squares);
    pairsTable(header, 138, 2, {{5, 1}, {5, 9}});
    pairsTable(header, 139, 0, {{0, 0}, {10, 100}});
    return header;
}

// A data line as the controller records it (big-endian), in a frame-sized buffer.
std::string controllerFrame()
{
    std::string frame(678, '\0');
    const auto analog = [&](int channel, std::uint16_t word) {
        const int index = channel <= 6 ? channel : channel - 6;
        qkbytes::writeBE16(frame.data(), 38 + 2 * index, word);
    };
    analog(1, static_cast<std::uint16_t>(Channel1));
    analog(2, static_cast<std::uint16_t>(Channel2));
    analog(3, static_cast<std::uint16_t>(Channel3));
    analog(4, static_cast<std::uint16_t>(Channel4));
    analog(13, RawChannel13);
    qkbytes::writeBE32(frame.data(), 0, PeriodCount7);
    return frame;
}

std::vector<std::string> hookCalls;
constexpr double HookAnswer = 0.5;

double answeringHook(const platform::MathError &error)
{
    hookCalls.emplace_back(error.function);
    return HookAnswer;
}

class FormulaTest : public qktest::LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        if (HasFatalFailure())
            return;
        load_ = fn<std::int32_t(const char *, std::int32_t, std::int32_t)>("QKLoadConfig");
        write_ = fn<void(std::int32_t, const char *, std::int32_t)>("QKWriteSharedData");
        value_ = fn<float(std::int32_t, std::uint16_t)>("QKGetChannelValue");
        const std::string header = controllerHeader();
        write_(1, header.data(), static_cast<std::int32_t>(header.size()));
        const std::string frame = controllerFrame();
        write_(2, frame.data(), static_cast<std::int32_t>(frame.size()));
        hookCalls.clear();
    }

    void TearDown() override
    {
        platform::setMathErrorHook(nullptr);
        LibraryTest::TearDown();
    }

    // Loads a live configuration with these calculated channels.
    void configure(const Formulas &formulas, bool endsWithLastFormula = false)
    {
        const std::string path
                = writeFile("formulas.cfg",
                            qktest::calculatedConfigRecord(formulas, endsWithLastFormula))
                          .string();
        ASSERT_EQ(load_(path.c_str(), 0, 0), 0);
    }

    float value(std::uint16_t channel) { return value_(0, channel); }

    std::int32_t (*load_)(const char *, std::int32_t, std::int32_t) = nullptr;
    void (*write_)(std::int32_t, const char *, std::int32_t) = nullptr;
    float (*value_)(std::int32_t, std::uint16_t) = nullptr;
};

struct Case
{
    const char *name;
    // Channel 100's formula, given last; other calculated channels before it.
    Bytes formula;
    float expected;
    Formulas others = {};
    // 0: as exact as single precision allows.
    float tolerance = 0.0f;
};

void expectValue(float actual, float expected, float tolerance)
{
    if (std::isinf(expected) || expected == 0.0f)
        EXPECT_EQ(actual, expected);
    else if (tolerance == 0.0f)
        EXPECT_FLOAT_EQ(actual, expected);
    else
        EXPECT_NEAR(actual, expected, tolerance);
}

// Runs each case on a configuration of its own.
class FormulaCases : public FormulaTest
{
protected:
    void run(const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            Formulas formulas = c.others;
            formulas.emplace_back(100, c.formula);
            configure(formulas);
            if (HasFatalFailure())
                return;
            expectValue(value(100), c.expected, c.tolerance);
        }
    }
};

TEST_F(FormulaCases, OperatorsConstantsAndOperands)
{
    run({
            {"sum of two channels", f({ch(1), ch(2), Add, End}), 15},
            {"difference, a - b", f({ch(1), ch(2), Sub, End}), 9},
            {"product", f({ch(1), ch(2), Mul, End}), 36},
            {"quotient, a / b", f({ch(2), ch(1), Div, End}), 0.25f},
            // The constant 2.0 is the bytes 40 00 00: zeros inside an operand end nothing.
            {"half of channel 1", f({ch(1), k(2.0), Div, End}), 6},
            {"division by a zero channel", f({ch(1), ch(3), Div, End}), 0},
            {"power", f({ch(2), k(2.0), Pow, End}), 9},
            {"negative base, whole exponent", f({ch(4), k(3.0), Pow, End}), -512},
            {"negative constant", f({k(-2.5), End}), -2.5f},
            {"absolute value", f({ch(4), Abs, End}), 8},
            {"sine of 90 degrees", f({k(90), Sin, End}), 1, {}, 1e-6f},
            {"cosine of 60 degrees", f({k(60), Cos, End}), 0.5f, {}, 1e-6f},
            {"tangent of 45 degrees", f({k(45), Tan, End}), 1, {}, 1e-6f},
            {"arc sine in degrees", f({k(0.5), Asin, End}), 30, {}, 1e-4f},
            {"arc cosine in degrees", f({k(0.5), Acos, End}), 60, {}, 1e-4f},
            {"arc tangent of 1", f({k(1), Atan, End}), 45, {}, 1e-4f},
            // Raw readings: the analog word unsigned, the period count of 7 to 12.
            {"raw word read unsigned", f({raw(4), End}), 65536.0f + Channel4},
            {"raw word above channel 12", f({raw(13), End}), float(RawChannel13)},
            {"raw period count", f({raw(7), End}), float(PeriodCount7)},
            {"raw analog word of channel 1", f({raw(1), End}), float(Channel1)},
            // The bytes give the order of operations.
            {"a - b x c", f({ch(1), ch(2), k(2.0), Mul, Sub, End}), 6},
            {"(a - b) x c", f({ch(1), ch(2), Sub, k(2.0), Mul, End}), 18},
            {"a / (b + c)", f({ch(1), ch(2), k(1.0), Add, Div, End}), 3},
            // Bytes that name no operation are skipped.
            {"unknown bytes", f({ch(1), {0x95, 0x96, 0x7F, 0x01, 0xFF}, ch(2), Add, End}), 15},
            // Four values off, 0.0 on: exactly four are taken.
            {"four values dropped", f({k(9), k(1), k(2), k(3), k(4), DropFour, Add, End}), 9},
    });
}

TEST_F(FormulaCases, ComparisonsConditionalsAndMultiples)
{
    run({
            // b = 10 below a = 12: -1, so 0x90 replaces the top.
            {"below replaces", f({ch(1), k(10), Cmp, ifBelow(5), End}), 5},
            {"not below keeps a", f({ch(1), k(20), Cmp, ifBelow(5), End}), 12},
            {"equal replaces", f({ch(1), k(12), Cmp, ifEqual(7), End}), 7},
            {"equal keeps a otherwise", f({ch(1), k(10), Cmp, ifEqual(7), End}), 12},
            {"above replaces", f({ch(2), k(10), Cmp, ifAbove(7), End}), 7},
            {"above keeps a otherwise", f({ch(1), k(10), Cmp, ifAbove(7), End}), 12},
            // A conditional that does not replace still consumes its constant.
            {"constant consumed when not replacing",
             f({ch(1), k(10), Cmp, ifEqual(5), k(1), Add, End}), 13},
            {"conditional before any comparison",
             f({ch(1), ifBelow(5), ifEqual(5), ifAbove(5), k(1), Add, End}), 13},
            {"the latest comparison decides",
             f({ch(1), k(10), Cmp, k(20), Cmp, ifBelow(5), ifAbove(6), End}), 6},
            // Multiples: up from a fraction of 0.48, toward zero for negative quotients.
            {"7.3 to a multiple of 0.5", f({k(7.3), k(0.5), Multiple, End}), 7.5f},
            {"7.245 to a multiple of 0.5", f({k(7.245), k(0.5), Multiple, End}), 7.5f},
            {"7.23 to a multiple of 0.5", f({k(7.23), k(0.5), Multiple, End}), 7.0f},
            {"-7.3 to a multiple of 0.5", f({k(-7.3), k(0.5), Multiple, End}), -7.0f},
            {"a multiple of zero", f({ch(1), ch(3), Multiple, End}), 0},
    });
}

TEST_F(FormulaCases, InterpolationTablesOfTheHeader)
{
    run({
            {"pairs, extrapolated above", f({k(15), table(130), End}), 150},
            {"pairs, inside", f({k(2.5), table(130), End}), 25},
            {"pairs, extrapolated below", f({k(-1), table(130), End}), -10},
            {"pairs, tiny result is zero", f({k(0.000001), table(130), End}), 0},
            {"pairs, second segment", f({k(15), table(132), End}), 110},
            {"pairs, on a point", f({k(10), table(132), End}), 100},
            {"pairs, third segment", f({k(25), table(132), End}), 210},
            {"pairs, beyond the last point", f({k(40), table(132), End}), 480},
            {"pairs, before the first point", f({k(-5), table(132), End}), -50},
            {"pairs, one point", f({k(5), table(135), End}), 0},
            {"pairs, no points", f({k(5), table(139), End}), 0},
            // Points 19 (190, 361) and 20 (200, 400): slope 3.9.
            {"pairs, count above 21", f({k(1000), table(136), End}), 3520},
            {"pairs, equal abscissas", f({k(5), table(138), End}), 9},
            {"steps, beyond the last step", f({k(225), table(131), End}),
             361 + (400 - 361) * 3.5f},
            {"steps, inside", f({k(25), table(131), End}), 6.5f},
            {"steps, below zero", f({k(-5), table(131), End}), -0.5f},
            {"steps, step zero", f({k(25), table(137), End}), 0},
            {"table channel below 130", f({k(5), table(129), End}), 0},
            {"table channel above 139", f({k(5), table(140), End}), 0},
            {"not a table type", f({k(5), table(133), End}), 0},
            {"absent table channel", f({k(5), table(134), End}), 0},
            {"a table's result computes on", f({ch(1), table(130), ch(2), Add, End}), 123},
    });
}

TEST_F(FormulaCases, NestedChannels)
{
    const Bytes sum = f({ch(1), ch(2), Add, End});
    // Each link adds 1 to the next one; 129 ends the chain with channel 1.
    Formulas chain;
    for (int channel = 129; channel > 100; --channel)
        chain.emplace_back(channel,
                           channel == 129 ? f({ch(1), End})
                                          : f({ch(std::uint8_t(channel + 1)), k(1), Add, End}));
    run({
            {"a nested sum", f({ch(101), k(2.0), Mul, End}), 30, {{101, sum}}},
            {"the same bytes written in", f({ch(1), ch(2), Add, k(2.0), Mul, End}), 30},
            {"nested twice over",
             f({ch(101), ch(102), Add, End}),
             15 + 18,
             {{101, sum}, {102, f({ch(101), k(3.0), Add, End})}}},
            {"thirty formulas deep", f({ch(101), k(1), Add, End}), float(Channel1 + 29), chain},
            // A nested formula has its own comparison, and leaves the outer one alone.
            {"outer comparison not seen inside",
             f({ch(1), k(10), Cmp, ch(101), Add, End}),
             15,
             {{101, f({ch(2), ifBelow(99), End})}}},
            {"inner comparison not seen outside",
             f({ch(2), ch(101), Add, ifAbove(77), End}),
             15,
             {{101, f({ch(1), k(20), Cmp, End})}}},
            // The inner formula may not take the outer one's values, even when it ends with
            // one value of its own.
            {"inner formula takes an outer value",
             f({ch(1), ch(101), Add, End}),
             0,
             {{101, f({k(3), Add, k(1), End})}}},
            {"a malformed inner formula spoils the outer",
             f({ch(1), ch(101), Add, End}),
             0,
             {{101, f({ch(2), ch(2), End})}}},
    });
}

TEST_F(FormulaCases, SelfReferenceGivesZero)
{
    run({
            {"itself", f({ch(100), End}), 0},
            {"itself among others", f({ch(1), ch(100), Add, End}), 0},
            {"through another",
             f({ch(1), ch(101), Add, End}),
             0,
             {{101, f({ch(100), k(1), Add, End})}}},
            {"through a longer loop",
             f({ch(101), End}),
             0,
             {{101, f({ch(102), End})}, {102, f({ch(2), ch(101), Add, End})}}},
    });
    // The loop is no value for any of its members, and other channels are unharmed.
    configure({{101, f({ch(100), End})}, {102, f({ch(1), End})}, {100, f({ch(101), End})}});
    EXPECT_EQ(value(101), 0.0f);
    EXPECT_EQ(value(100), 0.0f);
    EXPECT_EQ(value(102), float(Channel1));
}

TEST_F(FormulaCases, MalformedFormulasGiveZero)
{
    run({
            {"fifty values fit", deepSumOfOnes(50), 50},
            {"fifty-one values overflow", deepSumOfOnes(51), 0},
            {"a long formula within the stack", sumOfOnes(200), 200},
            {"take from an empty stack", f({Add, End}), 0},
            {"binary operation on one value", f({ch(1), Mul, End}), 0},
            {"comparison on one value", f({ch(1), Cmp, End}), 0},
            {"four dropped from three", f({k(1), k(2), k(3), DropFour, End}), 0},
            {"function on an empty stack", f({Sin, k(1), End}), 0},
            {"table on an empty stack", f({table(130), k(1), End}), 0},
            {"conditional on an empty stack", f({ifBelow(1), k(1), End}), 0},
            {"two values at the end", f({ch(1), ch(2), End}), 0},
            {"nothing at the end", f({End}), 0},
            // The stack is shared with the nested formula: 44 + 6 values fit, 45 + 6 do not.
            {"nested values fit the shared stack",
             f({repeat(k(1), 44), ch(101), repeat(Add, 44), End}),
             50,
             {{101, deepSumOfOnes(6)}}},
            {"nested values overflow the shared stack",
             f({repeat(k(1), 45), ch(101), repeat(Add, 45), End}),
             0,
             {{101, deepSumOfOnes(6)}}},
    });
}

TEST_F(FormulaTest, FormulaEndsInsideTheRecord)
{
    // Each formula is the last bytes of its record. Whole, it gives its value; cut short, it
    // runs to the end of the record, and the zeros that follow the record in memory are not
    // part of it.
    struct EndCase
    {
        const char *name;
        Bytes whole;
        std::size_t cut; // bytes taken off the end
        float wholeValue;
    };
    const std::vector<EndCase> cases = {
            {"no end", f({ch(1), ch(2), Add, ch(1), Add, ch(1), Add, End}), 1, 39},
            {"operand cut by the end of the record",
             f({ch(1), ch(2), Add, ch(1), Add, ch(2), Add, ifEqual(2.0), End}), 3, 30},
    };
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.name);
        configure({{100, c.whole}}, true);
        EXPECT_EQ(value(100), c.wholeValue);
        configure({{100, Bytes(c.whole.begin(), c.whole.end() - c.cut)}}, true);
        EXPECT_EQ(value(100), 0.0f);
    }
}

TEST_F(FormulaTest, MalformedFormulasLeaveTheStackAsTheyFoundIt)
{
    configure({
            {101, f({ch(1), ch(2), End})}, // one value too many
            {102, f({ch(1), Add, End})}, // one too few
            {103, deepSumOfOnes(51)}, // overflow
            {104, f({ch(104), ch(1), End})}, // itself
            {105, f({k(1), k(2), k(3), ch(101), End})}, // spoiled with values on the stack
            {100, deepSumOfOnes(50)},
    });
    for (int round = 0; round < 60; ++round) {
        for (std::uint16_t channel = 101; channel <= 105; ++channel)
            ASSERT_EQ(value(channel), 0.0f) << "channel " << channel << ", round " << round;
    }
    // Any value left behind would make the deepest formula overflow.
    EXPECT_EQ(value(100), 50.0f);
}

struct MathCase
{
    const char *name;
    Bytes formula;
    float withoutHook;
    float withHook;
    std::vector<std::string> reported;
};

TEST_F(FormulaTest, MathErrorsGoThroughTheProcessHook)
{
    const float hookDegrees = float(HookAnswer * 57.29577951);
    const std::vector<MathCase> cases = {
            {"arc sine of 2", f({k(2.0), Asin, End}), 0, hookDegrees, {"asin"}},
            {"arc cosine of -3", f({k(-3.0), Acos, End}), 0, hookDegrees, {"acos"}},
            {"square root of a negative", f({ch(4), k(0.5), Pow, End}), 0, HookAnswer, {"pow"}},
            {"zero to a negative power", f({ch(3), k(-1.0), Pow, End}), Inf, HookAnswer, {"pow"}},
            {"power too large for a double",
             f({k(10), k(400), Pow, End}),
             Inf,
             HookAnswer,
             {"pow"}},
            // 1e40 overflows only the single-precision store: an infinity, not an error.
            {"power too large for a float", f({k(10), k(40), Pow, End}), Inf, Inf, {}},
            {"sine of an infinity", f({k(10), k(40), Pow, Sin, End}), 0, HookAnswer, {"sin"}},
            {"both in one formula",
             f({k(2.0), Asin, k(-3.0), Acos, Add, End}),
             0,
             2 * hookDegrees,
             {"asin", "acos"}},
            {"valid arguments",
             f({k(1), Asin, k(-1), Acos, Add, k(4), k(0.5), Pow, Add, End}),
             272,
             272,
             {}},
    };
    for (const bool hooked : {false, true}) {
        platform::setMathErrorHook(hooked ? &answeringHook : nullptr);
        for (const MathCase &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (hooked ? ", hooked" : ", default hook"));
            configure({{100, c.formula}});
            hookCalls.clear();
            expectValue(value(100), hooked ? c.withHook : c.withoutHook, 1e-4f);
            if (hooked)
                EXPECT_EQ(hookCalls, c.reported);
            else
                EXPECT_TRUE(hookCalls.empty());
        }
    }
}

} // namespace
