// Values of tests recorded in the formats before 50: generated engine runs of every older header
// size read as the generator meant them, and hand-made records, headers and lines pin the value
// rules, the choices where the rules leave room, and the bounds on everything taken from a file.

#include "support/byte_order.h"
#include "support/controller_numbers.h"
#include "support/data_header.h"
#include "tests/qklib/config_records.h"
#include "tests/qklib/library_fixture.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/test_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t LineSize = 236;
constexpr double GravityUnit = 0.000492201679638;

void putControllerFloat(std::string &bytes, std::size_t offset, double value)
{
    std::uint16_t mantissa = 0;
    std::uint8_t exponent = 0;
    DoubleToControllerFloat(value, mantissa, exponent);
    bytes[offset] = static_cast<char>(exponent);
    qkbytes::writeBE16(bytes.data(), offset + 1, mantissa);
}

std::string controllerFloatBytes(double value)
{
    std::string bytes(3, '\0');
    putControllerFloat(bytes, 0, value);
    return bytes;
}

// Formula byte code.
std::string opChannel(std::uint8_t channel)
{
    return {static_cast<char>(0x80), static_cast<char>(channel)};
}
std::string opTable(std::uint8_t channel)
{
    return {static_cast<char>(0x81), static_cast<char>(channel)};
}
std::string opConstant(double value)
{
    return static_cast<char>(0x82) + controllerFloatBytes(value);
}
std::string opRaw(std::uint8_t channel)
{
    return {static_cast<char>(0x8E), static_cast<char>(channel)};
}
std::string op(std::uint8_t code)
{
    return std::string(1, static_cast<char>(code));
}
const std::string End(1, '\0');

// An older configuration record: the channel table for channels 1 to 235 (96 to 801), the name
// and the controller table (whose modes name the channels the set points control) behind it,
// then descriptors.
struct OlderConfig
{
    static constexpr std::size_t NameAt = 810;
    static constexpr std::size_t ControllerTableAt = 830;
    static constexpr std::size_t FirstDescriptorAt = 900;
    static constexpr std::size_t DescriptorStride = 72;

    std::string bytes;
    std::size_t next = FirstDescriptorAt;

    explicit OlderConfig(std::size_t size = 4800)
        : bytes(size, '\0')
    {
        qkbytes::writeBE16(bytes.data(), 0, 0x5678);
        if (size >= NameAt + 8) {
            qkbytes::writeBE16(bytes.data(), 8, NameAt);
            qkbytes::writeBE16(bytes.data(), 10, ControllerTableAt);
            bytes.replace(NameAt, 6, "OLDCFG");
        }
        for (std::size_t channel = 1; channel <= 235; ++channel) {
            const std::size_t at = 96 + 3 * (channel - 1);
            if (at < size)
                bytes[at] = static_cast<char>(0x80);
        }
    }

    OlderConfig &entry(std::uint16_t channel, std::uint8_t type, std::size_t offset)
    {
        const std::size_t at = 96 + 3 * (channel - 1u);
        bytes[at] = static_cast<char>(type);
        qkbytes::writeBE16(bytes.data(), at + 1, static_cast<std::uint16_t>(offset));
        return *this;
    }

    // A descriptor of 32 bytes: number, name, type, byte 17 and 18, controller floats at the
    // offsets given and the bytes from 23 (a formula, or raw bytes such as a count factor).
    OlderConfig &add(std::uint16_t channel, std::uint8_t type, std::uint8_t byte17,
                     std::uint8_t byte18, std::vector<std::pair<std::size_t, double>> floats,
                     const std::string &from23 = {}, std::size_t at = 0)
    {
        if (at == 0) {
            at = next;
            next += DescriptorStride;
        }
        entry(channel, type, at);
        bytes[at] = static_cast<char>(channel);
        bytes.replace(at + 1, 4, "Chan");
        bytes[at + 15] = static_cast<char>(type);
        bytes[at + 17] = static_cast<char>(byte17);
        bytes[at + 18] = static_cast<char>(byte18);
        for (const auto &[offset, value] : floats)
            putControllerFloat(bytes, at + offset, value);
        bytes.replace(at + 23, from23.size(), from23);
        return *this;
    }

    // An equal-steps table in its channel's descriptor: the step at 3, the 21 values behind it.
    OlderConfig &stepsTable(std::uint16_t channel, double step, double (*value)(int k),
                            std::size_t at = 0)
    {
        if (at == 0) {
            at = next;
            next += DescriptorStride;
        }
        entry(channel, 127, at);
        putControllerFloat(bytes, at + 3, step);
        for (int k = 0; k < 21; ++k) {
            if (at + 6 + 3 * k + 3 <= bytes.size())
                putControllerFloat(bytes, at + 6 + 3 * k, value(k));
        }
        return *this;
    }

    // The channels that modes 1 to 5 of set point 1 (index 0) or 2 control.
    OlderConfig &modes(int index, std::vector<std::uint8_t> channels)
    {
        for (std::size_t i = 0; i < channels.size(); ++i)
            bytes[ControllerTableAt + 30 + 5 * index + i] = static_cast<char>(channels[i]);
        return *this;
    }

    std::string finish() const { return qktest::finishConfigRecord(bytes); }
};

// An older data header in the controller's order.
struct OlderHeader
{
    std::string bytes;

    OlderHeader(std::uint16_t version, std::uint16_t lines)
        : bytes(DataHeaderSize(version), '\0')
    {
        qkbytes::writeBE16(bytes.data(), 755, lines);
        qkbytes::writeBE16(bytes.data(), 757, version);
        bytes.replace(759, 6, "OLDCFG");
        qkbytes::writeLE16(bytes.data(), 770, LineSize);
    }

    OlderHeader &word(std::size_t offset, std::uint16_t value)
    {
        qkbytes::writeBE16(bytes.data(), offset, value);
        return *this;
    }

    // The entry of measured channel c: its number (or another one), the zero or factor and
    // the scale.
    OlderHeader &measured(std::uint16_t channel, std::uint16_t zeroOrFactor, double scale,
                          std::uint8_t number = 0)
    {
        const std::size_t at = 32 + 8 * (channel - 1u);
        bytes[at] = static_cast<char>(number == 0 ? channel : number);
        qkbytes::writeBE16(bytes.data(), at + 3, zeroOrFactor);
        putControllerFloat(bytes, at + 5, scale);
        return *this;
    }

    OlderHeader &constant(std::uint16_t channel, double value, std::uint8_t number)
    {
        const std::size_t at = 640 + 5 * (channel - 77u);
        bytes[at] = static_cast<char>(number);
        putControllerFloat(bytes, at + 1, value);
        return *this;
    }

    // A pairs table with the count byte as given and the points behind it.
    OlderHeader &pairs(std::uint16_t channel, std::uint8_t count,
                       const std::vector<std::pair<double, double>> &points)
    {
        const std::size_t at = 980 + 128 * (channel - 130u);
        bytes[at] = static_cast<char>(count);
        for (std::size_t i = 0; i < points.size(); ++i) {
            putControllerFloat(bytes, at + 1 + 6 * i, points[i].first);
            putControllerFloat(bytes, at + 4 + 6 * i, points[i].second);
        }
        return *this;
    }
};

// An older line in the controller's order.
struct OlderLine
{
    std::string bytes = std::string(LineSize, '\0');

    OlderLine &byte(std::size_t offset, std::uint8_t value)
    {
        bytes[offset] = static_cast<char>(value);
        return *this;
    }
    OlderLine &word(std::size_t offset, std::uint16_t value)
    {
        qkbytes::writeBE16(bytes.data(), offset, value);
        return *this;
    }
    OlderLine &controllerFloat(std::size_t offset, double value)
    {
        putControllerFloat(bytes, offset, value);
        return *this;
    }
    OlderLine &clock(std::uint8_t hour, std::uint8_t minute, std::uint8_t second,
                     std::uint8_t hundredths)
    {
        return byte(18, hour).byte(19, minute).byte(20, second).byte(21, hundredths);
    }
    OlderLine &setPoints(std::uint8_t mode1, double setPoint1, std::uint8_t mode2,
                         double setPoint2)
    {
        return byte(194, mode1)
                .byte(195, mode2)
                .controllerFloat(196, setPoint1)
                .controllerFloat(199, setPoint2);
    }
};

double squares(int k)
{
    return double(k) * k;
}

// The record every hand-made test below loads: one channel per rule and bounded case.
std::string handMadeConfig()
{
    OlderConfig c;
    // Analog: zero flag with a header entry; zero flag without one (the descriptor's scale, an
    // offset too small to count).
    c.add(1, 0, 1, 0, {{20, 10.0}, {23, 99.0}});
    c.add(2, 1, 1, 0, {{20, 0.00005}, {23, 2.0}});
    // 3 is absent; 4's descriptor lies past the record.
    c.entry(4, 0, c.bytes.size() + 100);
    // Frequency: plain; a range code above 12 (with an offset); a zero at record offset
    // 40 + 2.
    c.add(7, 2, 0, 0, {{23, 99.0}});
    c.add(8, 2, 0, 0, {{20, 3.0}, {23, 1.0}});
    c.add(9, 2, 1, 40, {{23, 99.0}});
    putControllerFloat(c.bytes, 42, 1000.0);
    // Counts: with a header entry; from the descriptor (factor 3 at 21, scale 2 at 23); none.
    c.add(10, 3, 0, 0, {});
    c.add(11, 3, 0, 0, {{23, 2.0}});
    qkbytes::writeBE16(c.bytes.data(), c.next - OlderConfig::DescriptorStride + 21, 3);
    c.add(12, 3, 0, 0, {});
    // Linearised: byte 17 the unit selector, byte 18 the table kind.
    c.add(13, 4, 0, 0, {});
    c.add(14, 4, 0, 0, {});
    c.add(15, 4, 1, 0, {});
    c.add(16, 4, 1, 0, {});
    c.add(17, 4, 0, 4, {}); // k = 8
    c.add(18, 4, 1, 0xFF, {}); // k = -1
    c.add(19, 4, 1, 3, {}); // k = 7
    // Constants: from the header's entry; from the descriptor when the entry names another.
    c.add(77, 5, 0, 0, {{17, 11.0}});
    c.add(78, 5, 0, 0, {{17, 350.0}});

    const std::vector<std::string> formulas = {
            opRaw(1) + End, // 100
            opRaw(2) + End,
            opRaw(7) + End,
            opChannel(1) + op(0x97) + op(0x95) + op(0xFE) + End,
            opConstant(25) + opTable(131) + End,
            opConstant(-5) + opTable(131) + End, // 105
            opConstant(250) + opTable(131) + End,
            opConstant(6) + opTable(134) + End,
            opConstant(15) + opTable(130) + End,
            opConstant(-5) + opTable(130) + End,
            opConstant(25) + opTable(130) + End, // 110
            opConstant(10) + opTable(130) + End,
            opConstant(5) + opTable(135) + End,
            opConstant(300) + opTable(139) + End,
            opConstant(3e19) + opConstant(3e19) + op(0x83) + End,
            opConstant(2) + op(0x8B) + End, // 115
            opChannel(116) + End,
            opConstant(50) + opTable(132) + End,
            opConstant(5) + opTable(137) + End,
            opConstant(5) + opTable(129) + End,
            opChannel(4) + opConstant(1) + op(0x85) + End, // 120
            opChannel(100) + opChannel(77) + op(0x85) + End,
            opChannel(1) + opConstant(10) + op(0x8F) + static_cast<char>(0x90)
                    + controllerFloatBytes(5) + End,
            opConstant(7.3) + opConstant(0.5) + op(0x94) + End,
    };
    for (std::size_t i = 0; i < formulas.size(); ++i)
        c.add(static_cast<std::uint16_t>(100 + i), 6, 0, 0, {}, formulas[i]);

    c.entry(130, 126, 0);
    c.stepsTable(131, 10.0, squares);
    // 32 bytes of this descriptor lie inside the record, its 21 values do not.
    c.stepsTable(132, 10.0, squares, c.bytes.size() - 40);
    c.stepsTable(134, 2.5, squares);
    c.entry(135, 126, 0);
    c.entry(139, 126, 0);
    // A steps table whose values happen to put 6 at the descriptor's type byte and a formula
    // (push 5.0, end) from its byte 23.
    const std::size_t table136 = c.next;
    c.stepsTable(136, 10.0, squares);
    c.bytes[table136 + 15] = 6;
    c.bytes.replace(table136 + 23, 5, opConstant(5.0) + End);

    // Set point 1's modes: analog 1, frequency 9 (zeroed), count 10, absent 3, frequency 7;
    // set point 2's: analog 2, linearised 13, 4 (past the record), channel 0.
    c.modes(0, {1, 9, 10, 3, 7});
    c.modes(1, {2, 13, 4, 0, 0});
    return c.finish();
}

std::string handMadeHeader(std::uint16_t version, std::uint16_t lines)
{
    OlderHeader h(version, lines);
    h.word(18, 2000).word(22, 100).word(26, 1000);
    h.measured(1, 100, 0.5).measured(7, 0, 1.0).measured(8, 0, 1.0).measured(9, 0, 0.5);
    h.measured(10, 10, 4.0).measured(12, 10, 4.0);
    // An entry that names another channel is no entry of channel 2: neither zero nor scale.
    h.measured(2, 7, 99.0, 99);
    h.constant(77, 29.5, 77).constant(78, 99.0, 0);
    if (h.bytes.size() >= 2260) {
        h.pairs(130, 3, {{0, 0}, {10, 100}, {20, 150}});
        h.pairs(135, 2, {{0.9, 0}, {10.6, 100}});
        std::vector<std::pair<double, double>> line;
        for (int i = 0; i < 21; ++i)
            line.emplace_back(10.0 * i, 20.0 * i);
        h.pairs(139, 255, line);
    } else if (h.bytes.size() >= 980 + 128) {
        // Where format 45 keeps the table: older headers have room there but no table.
        h.pairs(130, 3, {{0, 0}, {10, 100}, {20, 150}});
    }
    return h.bytes;
}

// The line every hand-made test starts from: 2:30:15 in the afternoon and the readings of the
// channels above.
OlderLine baseLine()
{
    OlderLine l;
    l.clock(0x82, 30, 15, 0);
    l.word(26, 1).word(28, 600).word(170, 90).word(172, 500);
    l.word(30, 1100); // channel 1
    l.word(32, static_cast<std::uint16_t>(-30)); // channel 2
    l.byte(0, 2).word(1, 5000); // 7: code 2, count 5000
    l.byte(3, 13).word(4, 100); // 8: code 13
    l.byte(6, 1).word(7, 2000); // 9: 2000 Hz
    l.byte(9, 1).word(10, 0); // 10: count 65536
    l.byte(12, 0).word(13, 5); // 11: count 5
    // 12 counts nothing.
    l.word(42, 0); // 13
    l.word(44, 410); // 14
    l.word(46, 4368); // 15
    l.word(48, 4369); // 16
    l.word(50, 100); // 17
    l.word(52, 100); // 18
    l.word(54, 4095); // 19
    for (int k = 0; k < 9; ++k)
        l.word(176 + 2 * k, static_cast<std::uint16_t>(123 + k));
    l.setPoints(6, 1234.5, 0, -7.25);
    for (int m = 0; m < 10; ++m)
        l.controllerFloat(202 + 3 * m, 1.5 * (m + 1) * (m % 2 == 0 ? 1 : -1));
    l.word(232, 2010).word(234, 0x8000);
    return l;
}

struct ValueCase
{
    std::uint16_t channel;
    float expected;
    const char *what;
};

class OlderFormatTest : public qktest::LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        if (HasFatalFailure())
            return;
        loadStored_ = fn<std::int32_t(const char *, std::int32_t)>("QKLoadStoredData");
        loadFrame_ = fn<std::int32_t(std::int32_t, std::int32_t)>("QKLoadStoredDataFrame");
        value_ = fn<float(std::int32_t, std::uint16_t)>("QKGetChannelValue");
        commentLine_ = fn<char *()>("QKGetCommentLine");
    }

    std::int32_t load(const std::string &config, const std::string &data)
    {
        qktestdata::QkdSections sections;
        sections.config = config;
        sections.data = data;
        const std::string path = writeFile("older.qkd", qktestdata::qkdImage(sections)).string();
        return loadStored_(path.c_str(), 0);
    }

    std::int32_t loadHandMade(std::uint16_t version, const std::vector<OlderLine> &lines)
    {
        std::string data = handMadeHeader(version, static_cast<std::uint16_t>(lines.size()));
        for (const OlderLine &line : lines)
            data += line.bytes;
        return load(handMadeConfig(), data);
    }

    void expectValues(const std::vector<ValueCase> &cases)
    {
        for (const ValueCase &c : cases) {
            for (std::int32_t source : {1, 2})
                EXPECT_FLOAT_EQ(value_(source, c.channel), c.expected)
                        << "channel " << c.channel << " (" << c.what << "), source " << source;
        }
    }

    std::int32_t (*loadStored_)(const char *, std::int32_t) = nullptr;
    std::int32_t (*loadFrame_)(std::int32_t, std::int32_t) = nullptr;
    float (*value_)(std::int32_t, std::uint16_t) = nullptr;
    char *(*commentLine_)() = nullptr;
};

// Generated engine runs of every older header size, in QKD files: each data line's channels read
// what the generator put into them, comment lines are told by their flag at 174, and the live
// source, without a playback, values none of it.
TEST_F(OlderFormatTest, GeneratedRunsOfEveryHeaderSizeReadAsTheGeneratorMeantThem)
{
    struct Run
    {
        std::uint16_t version;
        std::size_t headerSize;
    };
    for (const Run run :
         {Run {30, 772}, Run {31, 852}, Run {40, 980}, Run {41, 1364}, Run {45, 2260}}) {
        SCOPED_TRACE("format " + std::to_string(run.version));
        qktestdata::Options options;
        options.formatVersion = run.version;
        options.lineCount = 40;
        options.commentEvery = 15;
        options.seed = run.version;
        const qktestdata::TestData data = qktestdata::generateEngineRun(options);
        ASSERT_EQ(data.header.size(), run.headerSize);
        ASSERT_EQ(load(data.config, data.rawFile()), 0);

        for (std::uint32_t line = 1; line <= options.lineCount; ++line) {
            if (data.isComment(line)) {
                ASSERT_EQ(loadFrame_(static_cast<std::int32_t>(line), 0), -1) << line;
                ASSERT_NE(commentLine_(), nullptr) << line;
                EXPECT_EQ(std::string(commentLine_()), data.commentText(line)) << line;
                continue;
            }
            ASSERT_EQ(loadFrame_(static_cast<std::int32_t>(line), 0), 0) << line;
            int configured = 0;
            int calculated = 0;
            for (std::uint16_t channel = 0; channel <= 235; ++channel) {
                const std::optional<double> expected = data.expectedValue(line, channel);
                if (!expected) {
                    EXPECT_EQ(value_(1, channel), 0.0f)
                            << "channel " << channel << " of line " << line << " carries nothing";
                    continue;
                }
                const qktestdata::Channel *described = data.channel(channel);
                if (described != nullptr && described->type == 6) {
                    // Formulas work in single precision on the generator's exact operands.
                    EXPECT_NEAR(value_(1, channel), *expected, 4e-6 * std::fabs(*expected))
                            << "channel " << channel << " of line " << line;
                    ++calculated;
                } else {
                    EXPECT_FLOAT_EQ(value_(1, channel), static_cast<float>(*expected))
                            << "channel " << channel << " of line " << line;
                    if (described != nullptr)
                        ++configured;
                }
                EXPECT_EQ(value_(0, channel), 0.0f) << "channel " << channel << " of line " << line
                                                    << " through the live source";
            }
            // The configured channels were compared, not only the system ones.
            EXPECT_GT(configured, 20) << line;
            EXPECT_GE(calculated, 4) << line;
        }
    }
}

TEST_F(OlderFormatTest, ConfiguredChannelsAreValuedByTheirDescriptorsType)
{
    ASSERT_EQ(loadHandMade(45, {baseLine()}), 0);
    ASSERT_EQ(loadFrame_(1, 0), 0);
    const double linearised14 = -460.0 + (410 - 273) * (-145.0 + 460.0) / 273.0;
    expectValues({
            {1, (1100 - 100) * 0.5f + 10, "header zero and scale, descriptor offset"},
            {2, -30 * 2.0f, "no entry of its own: no zero, descriptor scale, tiny offset dropped"},
            {3, 0.0f, "absent"},
            {7, 12800.0f, "range code 2, count 5000"},
            {8, 3.0f, "range code 13: no frequency, the offset stays"},
            {9, (2000 - 1000) * 0.5f, "less the zero at record offset 40 + 2"},
            {10, 10.0f * 65536 / 4, "24-bit count, factor and scale from the header"},
            {11, 3.0f * 5 / 2, "factor and scale from the descriptor"},
            {12, 0.0f, "count 0"},
            {13, -460.0f, "table 0 at 0"},
            {14, static_cast<float>(linearised14), "table 0, second segment"},
            {15, 1030.0f, "table 1 at its last breakpoint"},
            {16, 0.0f, "beyond 16 x 273"},
            {17, 0.0f, "k = 8"},
            {18, 0.0f, "k = -1"},
            {19, 1000.0f, "table 7 at 15 x 273"},
            {77, 29.5f, "header constant"},
            {78, 350.0f, "header entry names another channel: the descriptor's"},
            {130, 0.0f, "a table channel has no value of its own"},
            {136, 0.0f, "nor does one whose values read as a calculated channel's type"},
            {140, 0.0f, "no transmission values"},
    });
}

TEST_F(OlderFormatTest, SystemChannelsComeFromTheLinesFields)
{
    ASSERT_EQ(loadHandMade(45, {baseLine()}), 0);
    ASSERT_EQ(loadFrame_(1, 0), 0);
    const auto memory = [](int m) { return 1.5f * (m + 1) * (m % 2 == 0 ? 1 : -1); };
    expectValues({
            {200, 14.0f, "hour"},
            {201, 30.0f, "minute"},
            {202, 15.0f, "second"},
            {203, 52215.0f, "2:30:15 in the afternoon"},
            {204, 10.0f, "test time"},
            {205, 1.5f, "run time"},
            {206, static_cast<float>(500 * 1000 * 0.000022819), "fuel"},
            {207, 1234.5f, "set point 1, mode 6"},
            {208, -7.25f, "set point 2, mode 0"},
            {209, static_cast<float>(1.0 - 10 * GravityUnit), "gravity 1"},
            // The raw values count unsigned: 0x8000 is 32768 counts, not -32768.
            {219, static_cast<float>(1.0 - (32768 - 100) * GravityUnit), "gravity 2"},
            {210, 12.3f, "timer 1"},
            {218, 13.1f, "timer 9"},
            {220, memory(0), "memory 0"},
            {229, memory(9), "memory 9"},
            {231, 1.0f, "line number"},
            {230, 0.0f, "memory 10"},
            {232, 0.0f, "year"},
            {235, 0.0f, "day of week"},
    });
}

// The 12-hour clock with its afternoon flag, and the set points through the channels their
// modes control, one line each.
TEST_F(OlderFormatTest, ClockAndSetPointsFollowTheirFlagsAndModes)
{
    struct LineCase
    {
        std::uint8_t hour, minute, second, hundredths;
        std::uint8_t mode1;
        double setPoint1;
        std::uint8_t mode2;
        double setPoint2;
        float hours, secondsOfDay, value207, value208;
        const char *what;
    };
    const std::vector<LineCase> cases = {
            {0x0C, 5, 0, 50, 6, 1.0, 6, 2.0, 0, 300.5f, 1.0f, 2.0f, "midnight; mode 6"},
            {0x8C, 0, 10, 0, 0, 3.0, 0, 4.0, 12, 43210, 3.0f, 4.0f, "noon; mode 0"},
            {0x8B, 59, 59, 99, 7, 5.0, 200, 6.0, 23, 86399.99f, 5.0f, 6.0f,
             "11 pm; modes outside 1 to 5 leave the set points as they are"},
            {0x0E, 0, 0, 0, 1, 1234.7, 1, -30.5, 2, 7200, (1234 - 100) * 0.5f + 10, -60.0f,
             "hour 14 counts as 2; analog channels scale the set point cut to a whole number"},
            {0x00, 0, 0, 0, 1, -5.9, 2, 80.0, 0, 0, (-5 - 100) * 0.5f + 10, 0.0f,
             "cut toward zero; a linearised channel gives nothing"},
            {0x00, 0, 0, 0, 1, 1e6, 3, 80.0, 0, 0, (32767 - 100) * 0.5f + 10, 0.0f,
             "held to the word's range; a descriptor past the record gives nothing"},
            {0x00, 0, 0, 0, 2, 1500.0, 4, 80.0, 0, 0, 500.0f, 0.0f,
             "a zeroed frequency channel; channel 0 gives nothing"},
            {0x00, 0, 0, 0, 3, 1500.0, 5, 80.0, 0, 0, 0.0f, 0.0f, "a count channel; channel 0"},
            {0x00, 0, 0, 0, 4, 1500.0, 0, 80.0, 0, 0, 0.0f, 80.0f, "an absent channel"},
            {0x00, 0, 0, 0, 5, 250.0, 0, 80.0, 0, 0, 250.0f, 80.0f,
             "a frequency channel without its zero flag"},
    };
    std::vector<OlderLine> lines;
    for (const LineCase &c : cases) {
        OlderLine line = baseLine();
        line.clock(c.hour, c.minute, c.second, c.hundredths);
        line.setPoints(c.mode1, c.setPoint1, c.mode2, c.setPoint2);
        lines.push_back(line);
    }
    ASSERT_EQ(loadHandMade(45, lines), 0);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const LineCase &c = cases[i];
        SCOPED_TRACE(c.what);
        ASSERT_EQ(loadFrame_(static_cast<std::int32_t>(i + 1), 0), 0);
        EXPECT_FLOAT_EQ(value_(1, 200), c.hours);
        EXPECT_FLOAT_EQ(value_(1, 203), c.secondsOfDay);
        EXPECT_FLOAT_EQ(value_(1, 207), c.value207);
        EXPECT_FLOAT_EQ(value_(1, 208), c.value208);
    }
}

TEST_F(OlderFormatTest, FormulasUseTheOlderByteCodeAndTables)
{
    ASSERT_EQ(loadHandMade(45, {baseLine()}), 0);
    ASSERT_EQ(loadFrame_(1, 0), 0);
    expectValues({
            {100, 1100.0f, "raw word"},
            {101, 65506.0f, "raw word read unsigned"},
            {102, 0x0213, "the word at a frequency channel's raw position"},
            {103, 510.0f, "0x97 and the bytes from 0x95 do nothing"},
            {104, 6.5f, "steps: (20, 4) to (30, 9) at 25"},
            {105, -0.5f, "steps: below 0 the first step"},
            {106, 595.0f, "steps: beyond 20 steps the last"},
            {107, 6.5f, "steps of 2.5: abscissas 5 and 7.5 cut to 5 and 7"},
            {108, 125.0f, "pairs: between the points"},
            {109, -50.0f, "pairs: before the first point"},
            {110, 175.0f, "pairs: past the last point"},
            {111, 100.0f, "pairs: at a point, the segment that starts there"},
            {112, 50.0f, "pairs: abscissas 0.9 and 10.6 cut to 0 and 10"},
            {113, 600.0f, "a point count of 255 reads 21 points"},
            {114, 0.0f, "an infinite result"},
            {115, 0.0f, "not a number"},
            {116, 0.0f, "a formula that names itself"},
            {117, 0.0f, "a steps table whose values lie past the record"},
            {118, 0.0f, "a channel that is no table"},
            {119, 0.0f, "a table channel outside 130 to 139"},
            {120, 1.0f, "a channel whose descriptor lies past the record reads 0"},
            {121, 1129.5f, "a calculated channel and a constant"},
            {122, 5.0f, "comparison and conditional constant"},
            {123, 7.5f, "multiple"},
    });
}

// Before format 45 a pairs table has no place these readers know: the header bytes where format
// 45 keeps it are not taken for one.
TEST_F(OlderFormatTest, PairsTablesLieInTheHeaderFromFormat45)
{
    for (const auto &[version, expected] :
         std::vector<std::pair<std::uint16_t, float>> {{45, 125.0f}, {44, 0.0f}, {41, 0.0f}}) {
        ASSERT_EQ(loadHandMade(version, {baseLine()}), 0) << version;
        ASSERT_EQ(loadFrame_(1, 0), 0);
        EXPECT_FLOAT_EQ(value_(1, 108), expected) << version;
        EXPECT_FLOAT_EQ(value_(1, 104), 6.5f) << version << ": steps tables do not move";
    }
}

// A frequency channel's zero lies at the record offset its descriptor's byte 18 gives (+ 2);
// one that does not lie inside the record leaves the channel without a value.
TEST_F(OlderFormatTest, FrequencyZeroOutsideTheRecordGivesNothing)
{
    for (const auto &[position, expected] :
         std::vector<std::pair<std::uint8_t, float>> {{40, 500.0f}, {250, 0.0f}}) {
        // A record that ends right behind channel 9's descriptor.
        OlderConfig c(184);
        c.add(9, 2, 1, position, {{23, 0.5}}, {}, 150);
        putControllerFloat(c.bytes, 42, 1000.0);
        OlderLine line;
        line.byte(6, 1).word(7, 2000);
        ASSERT_EQ(load(c.finish(), OlderHeader(30, 1).bytes + line.bytes), 0);
        ASSERT_EQ(loadFrame_(1, 0), 0);
        EXPECT_FLOAT_EQ(value_(1, 9), expected) << int(position);
    }
}

} // namespace
