#pragma once

#include "qklib/derived_values.h"
#include "qklib/table_interpolation.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Calculated channels: the postfix byte code that a calculated channel's descriptor carries
// from its offset 23, and the tables of the table channels 130 to 139 as the configuration
// names them (their interpolation: table_interpolation.h).
//
// A formula is a run of one-byte operations, some followed by a 1- or 3-byte operand, ending at
// the operation 0x00. Operands are pushed on a stack of 50 single-precision values, which nested
// formulas (a formula that uses another calculated channel) share; each evaluation may only take
// what it pushed itself. A formula that is malformed gives 0.0, and so does every formula that
// uses it: one that overflows or underflows the stack, ends with other than exactly one value,
// has no end inside the configuration record, or refers to its own channel directly or through
// others (or nests more than MaxFormulaNesting deep).
namespace qklib {

inline constexpr std::size_t FormulaOffset = 23;
inline constexpr std::size_t EvaluationStackSize = 50;
inline constexpr std::size_t MaxFormulaNesting = 30;

// v in the table of channel t, whose form the record's channel table gives and which the header
// holds; results below 0.0001 in magnitude are 0.0. 0.0 when t is outside 130 to 139, is no
// table, or its table lies outside the header.
float InterpolateTableChannel(std::span<const std::uint8_t> record,
                              std::span<const std::uint8_t> header, int tableChannel, float v);

// The form of table channel t in the record's channel table (PairsTableType, StepsTableType or
// anything else for no table); 0 when t is outside 130 to 139 or its entry outside the record.
std::uint8_t TableFormOf(std::span<const std::uint8_t> record, int tableChannel);

// 0x8E of formats from 50: the reading of a measured channel as the frame (PC order) holds it,
// the period count of the frequency channels 7 to 12, else the analog word taken unsigned; 0.0
// for a field outside the frame.
float RawReading(std::span<const std::uint8_t> frame, std::uint8_t channel);

// The operations of the byte code that read something outside the formula: each family of
// data formats reads channels, raw readings and tables from its own layouts.
class FormulaOperands
{
public:
    // 0x80: the value of a channel of the same data.
    virtual float channelValue(std::uint8_t channel) = 0;
    // 0x8E: the raw reading of a measured channel in the current line.
    virtual float rawReading(std::uint8_t channel) = 0;
    // 0x81: v through the table of a table channel; 0.0 for no table.
    virtual float tableValue(std::uint8_t tableChannel, float v) = 0;

protected:
    ~FormulaOperands() = default;
};

enum class FormulaDialect {
    Current, // formats from 50
    Older, // before 50: 0x97 is no operation
};

// The channel whose formula runs, as the self-reference check tells channels apart.
struct FormulaChannel
{
    std::int32_t source = 0;
    std::uint16_t channel = 0;
};

// Runs the formula that starts at `start` in `bytes`, which bound it (the configuration record
// up to its extent), on the evaluation stack shared by every formula of the thread. 0.0 when
// it, or any formula it uses, is malformed or refers to itself (see above); otherwise its
// result, which may be a non-number or an infinity.
float EvaluateFormula(std::span<const std::uint8_t> bytes, std::size_t start,
                      FormulaChannel channel, FormulaDialect dialect, FormulaOperands &operands);

// A formula of formats from 50 decoded once: its operations in order, the constants of 0x82 and
// 0x90 to 0x92 converted, unknown bytes left out, ending at its end or, when its bytes are cut
// short or have no end inside the bytes given, at a step that fails the run there.
struct FormulaStep
{
    static constexpr std::uint8_t Malformed = 0xFF;

    std::uint8_t op = 0;
    std::uint8_t operand = 0; // the channel or table channel of 0x80, 0x81 and 0x8E
    std::uint8_t flag = 0; // what a direct step knows of its channel
    float constant = 0.0f;
};

struct CompiledFormula
{
    std::vector<FormulaStep> steps;
    // Balanced: every step finds the values it takes on the stack and the formula ends with
    // exactly one, whatever the values (the stack's depth at each step does not depend on
    // them); peakDepth is the most values it then holds at once.
    bool balanced = false;
    std::size_t peakDepth = 0;
    // Set by whoever resolves the formula's channels: balanced, and none of the channels it
    // names runs a formula. Such a formula can run without the shared stack, from directSteps:
    // its steps with what is known of its channels and constants folded in (see
    // formula_machine::DirectOp).
    bool direct = false;
    std::vector<FormulaStep> directSteps;
};

CompiledFormula CompileFormula(std::span<const std::uint8_t> bytes, std::size_t start);

// Runs a decoded formula exactly as EvaluateFormula runs the bytes it came from (the same
// checks of the stack, nesting and self-reference, the same float operations in the same
// order), in the current dialect.
float RunCompiledFormula(const CompiledFormula &formula, FormulaChannel channel,
                         FormulaOperands &operands);

// The value of a calculated channel: its formula run on the channel's frame, header and record.
// Channels the formula names (byte 0x80) are valued through the channel model with the same
// source. The result may be a non-number or an infinity; the channel model decides what those
// read as.
float EvaluateCalculatedChannel(const CalculatedChannel &channel);

} // namespace qklib
