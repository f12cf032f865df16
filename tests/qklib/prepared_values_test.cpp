// The loaded test's values come from channels and formulas decoded once per load; the live data's
// are looked up and interpreted at every call. The same configuration, header and lines given to
// both must give the same bits for every channel, the faults of malformed formulas included.

#include "support/byte_order.h"
#include "support/controller_numbers.h"
#include "tests/qklib/config_records.h"
#include "tests/qklib/library_fixture.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/test_data.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::string;

Bytes op(std::uint8_t code)
{
    return Bytes(1, static_cast<char>(code));
}

Bytes withOperand(std::uint8_t code, std::uint8_t operand)
{
    return {static_cast<char>(code), static_cast<char>(operand)};
}

Bytes ch(std::uint8_t channel)
{
    return withOperand(0x80, channel);
}

Bytes withConstant(std::uint8_t code, double value)
{
    std::uint16_t mantissa = 0;
    std::uint8_t exponent = 0;
    DoubleToControllerFloat(value, mantissa, exponent);
    return {static_cast<char>(code), static_cast<char>(exponent), static_cast<char>(mantissa >> 8),
            static_cast<char>(mantissa)};
}

Bytes k(double value)
{
    return withConstant(0x82, value);
}

Bytes repeat(const Bytes &part, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

const Bytes End = op(0x00);
const Bytes Mul = op(0x83);
const Bytes Div = op(0x84);
const Bytes Add = op(0x85);
const Bytes Sub = op(0x86);

using Formulas = std::vector<std::pair<int, Bytes>>;

std::string configRecord(const Formulas &formulas, bool endsWithLastFormula = false)
{
    return qktest::calculatedConfigRecord(formulas, endsWithLastFormula);
}

// Formulas that work, and one of each fault: a fault gives 0.0 to its channel and to every
// formula that uses it.
const Formulas MendFormulas = {
        {100, ch(1) + ch(2) + Mul + k(5252) + Div + End},
        {101, ch(100) + ch(3) + Add + End},
        {102, ch(102) + End}, // refers to itself
        {103, ch(104) + End}, // refers to itself through 104
        {104, ch(103) + k(1) + Add + End},
        {105, Add + End}, // takes what it did not push
        {106, k(1) + k(2) + End}, // ends with two values
        {107, repeat(k(1), 50) + repeat(Add, 49) + End}, // fills the stack, no more
        {108, repeat(k(1), 51) + repeat(Add, 50) + End}, // one value too many
        {109, repeat(k(1), 10) + ch(107) + repeat(Add, 10) + End}, // overflows through 107
        {110, ch(1) + withOperand(0x81, 130) + End},
        {111, ch(2) + withOperand(0x81, 131) + End},
        {112, withOperand(0x8E, 7) + withOperand(0x8E, 13) + Add + ch(4) + Sub + End},
        {113, ch(1) + ch(2) + op(0x8F) + withConstant(0x92, 7.5) + withConstant(0x90, -2) + End},
        {114,
         ch(1) + op(0x88) + ch(2) + op(0x89) + Add + op(0x8D) + ch(3) + op(0x93) + op(0x87) + ch(4)
                 + k(3) + op(0x94) + Add + End},
        {115, k(1) + k(2) + k(3) + k(4) + k(5) + op(0x97) + Add + op(0x7E) + End},
        {116, ch(109) + k(1) + Add + End}, // uses a formula that failed
        {117, ch(201) + ch(231) + Add + ch(150) + Add + End},
        // Constants taken by the operation after them, a division by zero among them.
        {119,
         ch(1) + k(0) + Div + k(2) + op(0x87) + k(0.5) + op(0x94) + k(3) + Sub + k(1.5) + Mul
                 + k(0.25) + Add + End},
        // Tables of each kind, a constant channel and an absent one read as tables, an absent
        // channel, measured channels taken by the operation after them.
        {120,
         ch(1) + withOperand(0x81, 133) + ch(2) + withOperand(0x81, 134) + Add + ch(50) + Add
                 + ch(3) + withOperand(0x81, 137) + Add + ch(4) + withOperand(0x81, 130) + Add
                 + ch(2) + Div + ch(1) + Add + ch(3) + Mul + End},
        // Power on top of 48 values still fits the stack; on top of 49 it overflows it.
        {121, repeat(k(1), 48) + ch(100) + repeat(Add, 48) + End},
        {122, repeat(k(1), 49) + ch(100) + repeat(Add, 49) + End},
        // Cut short at the record's end (the record is given with nothing behind it).
        {118, k(2) + k(2) + Add + withConstant(0x82, 1).substr(0, 2)},
};

class PreparedValuesTest : public qktest::LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        if (HasFatalFailure())
            return;
        loadConfig_ = fn<std::int32_t(const char *, std::int32_t, std::int32_t)>("QKLoadConfig");
        write_ = fn<void(std::int32_t, const char *, std::int32_t)>("QKWriteSharedData");
        value_ = fn<float(std::int32_t, std::uint16_t)>("QKGetChannelValue");
        load_ = fn<std::int32_t(const char *, std::int32_t)>("QKLoadStoredData");
        frame_ = fn<std::int32_t(std::int32_t, std::int32_t)>("QKLoadStoredDataFrame");
    }

    // The run's header and lines as the live data and as a loaded test, both with `config`.
    void give(const qktestdata::TestData &run, const std::string &config)
    {
        ASSERT_EQ(loadConfig_(writeFile("live.cfg", config).c_str(), 0, 0), 0);
        write_(1, run.header.data(), static_cast<std::int32_t>(run.header.size()));
        qktestdata::QkdSections sections;
        sections.config = config;
        sections.data = run.rawFile();
        ASSERT_EQ(load_(writeFile("run.qkd", qktestdata::qkdImage(sections)).c_str(), 0), 0);
    }

    // Line n (from 1) current in both; then every channel, measured, calculated and fixed.
    void expectSameValues(const qktestdata::TestData &run, std::int32_t line)
    {
        const std::string &bytes = run.lines[line - 1];
        write_(2, bytes.data(), static_cast<std::int32_t>(bytes.size()));
        ASSERT_EQ(frame_(line, 0), 0);
        for (std::uint16_t channel = 1; channel <= 235; ++channel) {
            SCOPED_TRACE(channel);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(value_(1, channel)),
                      std::bit_cast<std::uint32_t>(value_(0, channel)))
                    << value_(1, channel) << " loaded, " << value_(0, channel) << " live";
        }
    }

    std::int32_t (*loadConfig_)(const char *, std::int32_t, std::int32_t) = nullptr;
    void (*write_)(std::int32_t, const char *, std::int32_t) = nullptr;
    float (*value_)(std::int32_t, std::uint16_t) = nullptr;
    std::int32_t (*load_)(const char *, std::int32_t) = nullptr;
    std::int32_t (*frame_)(std::int32_t, std::int32_t) = nullptr;
};

qktestdata::TestData engineRun(std::uint16_t version)
{
    qktestdata::Options options;
    options.formatVersion = version;
    options.lineCount = 4;
    options.commentEvery = 0;
    return qktestdata::generateEngineRun(options);
}

TEST_F(PreparedValuesTest, TheEngineConfigurationGivesTheSameValuesLoadedAndLive)
{
    for (const std::uint16_t version : {50, 52, 53}) {
        SCOPED_TRACE(version);
        const qktestdata::TestData run = engineRun(version);
        give(run, run.config);
        if (HasFatalFailure())
            return;
        for (std::int32_t line = 1; line <= 4; ++line)
            expectSameValues(run, line);
        // Power from torque and speed is there, so the comparison compares something.
        EXPECT_NE(value_(1, 100), 0.0f);
    }
}

TEST_F(PreparedValuesTest, MalformedAndSelfReferringFormulasFailTheSameLoadedAndLive)
{
    const qktestdata::TestData run = engineRun(53);
    give(run, configRecord(MendFormulas, true));
    if (HasFatalFailure())
        return;
    for (std::int32_t line = 1; line <= 4; ++line)
        expectSameValues(run, line);
    EXPECT_NE(value_(1, 100), 0.0f);
    EXPECT_NE(value_(1, 101), 0.0f);
    EXPECT_EQ(value_(1, 107), 50.0f);
    EXPECT_EQ(value_(1, 119), -4.25f);
    EXPECT_EQ(value_(1, 121), 48.0f + value_(1, 100));
    for (const std::uint16_t failed : {102, 103, 104, 105, 106, 108, 109, 116, 118, 122}) {
        SCOPED_TRACE(failed);
        EXPECT_EQ(value_(1, failed), 0.0f);
    }
}

TEST_F(PreparedValuesTest, AnotherConfigurationLoadedIsPreparedAgain)
{
    const qktestdata::TestData run = engineRun(53);
    give(run, configRecord({{100, k(7) + End}, {101, ch(100) + k(2) + Mul + End}}));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(value_(1, 101), 14.0f);
    give(run, configRecord({{100, k(3) + End}, {101, ch(100) + k(2) + Mul + End}}));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(value_(1, 101), 6.0f);
    // The loaded configuration alone, loaded without a new test, is prepared again too.
    ASSERT_EQ(loadConfig_(writeFile("other.cfg", configRecord({{101, k(5) + End}})).c_str(), 1, 0),
              0);
    EXPECT_EQ(value_(1, 101), 5.0f);
    EXPECT_EQ(value_(1, 100), 0.0f);
}

} // namespace
