/*
 * Generates engine runs and decodes their configuration record, header and lines byte by byte,
 * comparing the result with the values and channel descriptions that the generator reports. A
 * decoder goes from the channel table in the configuration to a channel's descriptor, from there
 * to its calibration in the header, and then to the raw reading in the line. Format 50 divides the
 * two families of layouts, which is why there are two decoders and why the suites run over formats
 * on both sides of it. Calculated channels are checked separately, by running their stored
 * formulas on the expected values of their operands. The last tests look at the run as a whole and
 * at the files written from it.
 */
#include "tools/testdata/test_data.h"

#include "platform/files.h"
#include "support/byte_order.h"
#include "support/controller_numbers.h"
#include "support/controller_stamp.h"
#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <vector>

namespace {

using qktestdata::Options;
using qktestdata::TestData;

// Readers of the controller's forms, written from the documented layouts and kept apart from
// the generator's own code, so that they check it rather than repeat it.
std::uint8_t byteAt(const std::string &bytes, std::size_t offset)
{
    // The qualified name is required: a plain byteAt would find this function again and recurse
    // without end.
    return qkbytes::byteAt(bytes, offset);
}

// Assembles the big-endian word first and then copies its bits into a float, so the result does
// not depend on the host's byte order. The bytes 3F 80 00 00 give 1.0. The copy is used because
// reading the integer through a float pointer is undefined in C++.
float beFloat(const std::string &bytes, std::size_t offset)
{
    const std::uint32_t bits = qkbytes::readBE32(bytes, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Takes three bytes: the first is passed as the second argument and the big-endian word after it
// as the first. Two such numbers in a row are therefore 3 bytes apart, as at 26 and 29 in a
// descriptor.
double controllerFloat(const std::string &bytes, std::size_t offset)
{
    return ControllerFloatToDouble(qkbytes::readBE16(bytes, offset + 1), byteAt(bytes, offset));
}

std::string zeroEnded(const std::string &bytes, std::size_t offset, std::size_t width)
{
    return std::string(qkbytes::fieldText(bytes, offset, width));
}

struct TableEntry
{
    // Types from 128 up mean that the number has no channel, so an entry left at its default
    // counts as absent.
    std::uint8_t type = 0xFF;
    std::uint16_t descriptor = 0;
};

// Channel numbers start at 1, so channel 1 has its entry at 96 and channel 13 at 132. The
// descriptor is an offset from the start of the record. Channel 0 has no entry and must not be
// passed.
TableEntry tableEntry(const std::string &config, std::uint16_t channel)
{
    const std::size_t at = 96 + 3 * (channel - 1u);
    return {byteAt(config, at), qkbytes::readBE16(config, at + 1)};
}

// Sets only what nearly every test varies; the rest keeps the defaults of Options. With
// commentEvery at 0 the run has no comment lines.
Options runOptions(std::uint16_t version, std::uint32_t lines, std::uint32_t commentEvery = 0)
{
    Options options;
    options.formatVersion = version;
    options.lineCount = lines;
    options.commentEvery = commentEvery;
    return options;
}

// The table ends at 96 + 3 * 235 = 801 before format 50 and at 96 + 3 * 139 = 513 from then on.
// Both sizes take in the table numbers 130 to 139.
std::size_t channelEntries(std::uint16_t version)
{
    return version < 50 ? 235 : 139;
}

// --- The configuration record -----------------------------------------------------------------

class ConfigRecordTest : public ::testing::TestWithParam<std::uint16_t>
{
};

// The sizes and offsets are asserted rather than expected, because the reads after them use
// offsets taken from the record itself.
TEST_P(ConfigRecordTest, RecordIsValidAndDescribesTheChannels)
{
    const std::uint16_t version = GetParam();
    const TestData data = qktestdata::generateEngineRun(runOptions(version, 5));
    const std::string &config = data.config;
    ASSERT_GE(config.size(), 96 + 3 * channelEntries(version));
    ASSERT_LE(config.size(), 8192u);
    EXPECT_EQ(qkbytes::readBE16(config, 0), 0x5678);
    // The length counts from its own position at 4, so the marker and the sum in front of it are
    // not included and the record is 4 bytes longer.
    const std::uint16_t length = qkbytes::readBE16(config, 4);
    ASSERT_EQ(length + 4u, config.size());
    // The sum runs modulo 65536 over the counted bytes, the length word among them. A change to
    // any part of the record after the sum has to be followed by a new sum.
    std::uint16_t sum = 0;
    for (std::size_t i = 4; i < 4u + length; ++i)
        sum = static_cast<std::uint16_t>(sum + byteAt(config, i));
    EXPECT_EQ(qkbytes::readBE16(config, 2), sum);

    const std::uint16_t nameAt = qkbytes::readBE16(config, 8);
    ASSERT_LT(nameAt + 9u, config.size());
    EXPECT_EQ(zeroEnded(config, nameAt, 9), "ENGINE1");
    const std::uint16_t controllers = qkbytes::readBE16(config, 10);
    // The reads below reach up to 30 bytes past this offset, which the 40 bytes required here
    // cover.
    ASSERT_LE(controllers + 40u, config.size());
    EXPECT_EQ(byteAt(config, controllers + 2), 1) << "control system type";
    EXPECT_EQ(byteAt(config, controllers + 3), 2) << "controllers";
    EXPECT_FALSE(zeroEnded(config, controllers + 16, 7).empty());
    EXPECT_FALSE(zeroEnded(config, controllers + 23, 7).empty());
    EXPECT_NE(byteAt(config, controllers + 30), 0) << "controller 0 has a first mode";

    const std::size_t tableEnd = 96 + 3 * channelEntries(version);
    std::vector<std::uint16_t> present;
    for (std::uint16_t c = 1; c <= channelEntries(version); ++c) {
        const TableEntry entry = tableEntry(config, c);
        // Types 126 and 127, the tables, lie below this limit, so they count as present, need a
        // descriptor and have to appear in the channel list too.
        if (entry.type >= 128)
            continue;
        SCOPED_TRACE("channel " + std::to_string(c));
        present.push_back(c);
        ASSERT_GE(entry.descriptor, tableEnd) << "descriptors follow the channel table";
        // The last number read from a descriptor starts at 29 and is three bytes long, so 32 bytes
        // are enough for every read in this loop.
        ASSERT_LE(entry.descriptor + 32u, config.size()) << "the descriptor lies in the record";
        const qktestdata::Channel *channel = data.channel(c);
        ASSERT_NE(channel, nullptr);
        const std::size_t d = entry.descriptor;
        EXPECT_EQ(zeroEnded(config, d + 1, 7), channel->name);
        EXPECT_EQ(zeroEnded(config, d + 8, 7), channel->units);
        EXPECT_EQ(byteAt(config, d + 15), entry.type);
        EXPECT_EQ(channel->type, entry.type);
        EXPECT_EQ(byteAt(config, d + 16), channel->decimals);
        // The range where the channel's type keeps it.
        std::size_t maxAt = 0, minAt = 0;
        if (entry.type <= 3) {
            maxAt = 26;
            minAt = 29;
        } else if (entry.type == 4) {
            maxAt = 19;
            minAt = 22;
        } else if (entry.type == 5) {
            // A channel of type 5 has a single value, which serves as both ends of its range.
            maxAt = minAt = 17;
        } else if (entry.type == 6) {
            maxAt = 17;
            minAt = 20;
        }
        // No range starts at offset 0 of a descriptor, so 0 stands for a type without one, such as
        // a table.
        if (maxAt != 0) {
            EXPECT_EQ(static_cast<float>(controllerFloat(config, d + maxAt)), channel->maximum);
            EXPECT_EQ(static_cast<float>(controllerFloat(config, d + minAt)), channel->minimum);
            EXPECT_GE(channel->maximum, channel->minimum);
        }
    }
    std::vector<std::uint16_t> listed;
    for (const qktestdata::Channel &channel : data.channels)
        listed.push_back(channel.number);
    // Comparing the two lists in order catches a channel missing from either side as well as one
    // listed twice or out of order.
    EXPECT_EQ(present, listed) << "the channel list is the record's, in number order";
}

// Every formula runs to its end with exactly one value left, names channels that exist and
// tables that are tables.
TEST_P(ConfigRecordTest, FormulasAreWellFormed)
{
    const std::uint16_t version = GetParam();
    const TestData data = qktestdata::generateEngineRun(runOptions(version, 1));
    int formulas = 0;
    for (const qktestdata::Channel &channel : data.channels) {
        if (channel.type != 6)
            continue;
        SCOPED_TRACE("channel " + std::to_string(channel.number));
        ++formulas;
        // The formula follows the range of a type 6 descriptor directly: the maximum takes 17 to
        // 19, the minimum 20 to 22.
        std::size_t at = tableEntry(data.config, channel.number).descriptor + 23u;
        // Follows only the number of values on the stack, not the values. For channel, channel,
        // multiply, end it goes 1, 2, 1 and is 1 at the end, as required.
        int depth = 0;
        bool ended = false;
        while (!ended) {
            ASSERT_LT(at, data.config.size()) << "the formula ends inside the record";
            const std::uint8_t op = byteAt(data.config, at++);
            if (op == 0x00) {
                EXPECT_EQ(depth, 1);
                ended = true;
            } else if (op == 0x80) {
                // An operand is one byte, so a formula can name channels up to 255 only.
                const std::uint8_t operand = byteAt(data.config, at++);
                EXPECT_NE(data.channel(operand), nullptr) << "operand " << int(operand);
                // A formula that used its own channel would make an evaluation recurse without
                // end.
                EXPECT_NE(operand, channel.number);
                ++depth;
            } else if (op == 0x81) {
                const std::uint8_t table = byteAt(data.config, at++);
                EXPECT_GE(table, 130);
                EXPECT_LE(table, 139);
                const std::uint8_t type = tableEntry(data.config, table).type;
                EXPECT_TRUE(type == 126 || type == 127) << "table " << int(table);
                // A table lookup replaces the top value with the looked-up one, so it needs a
                // value but leaves the depth unchanged.
                EXPECT_GE(depth, 1);
            } else if (op == 0x82) {
                // A constant is stored in the formula as a three-byte controller number.
                at += 3;
                ++depth;
            } else if (op >= 0x83 && op <= 0x87) {
                // Two values are taken and one is put back, a net loss of one.
                EXPECT_GE(depth, 2);
                --depth;
            } else {
                // Without knowing the operation the length of its operand is unknown too, so the
                // walk cannot go on; FAIL leaves the test.
                FAIL() << "unexpected operation " << int(op);
            }
        }
    }
    // Guards against a run without type 6 channels, for which the loop would check nothing and
    // pass.
    EXPECT_GE(formulas, 4);
}

INSTANTIATE_TEST_SUITE_P(Formats, ConfigRecordTest, ::testing::Values(30, 45, 50, 53),
                         ::testing::PrintToStringParamName());

// --- Header and lines ---------------------------------------------------------------------------

struct SizeCase
{
    std::uint16_t version;
    std::size_t headerSize;
    std::size_t lineSize;
};

TEST(GeneratorLayout, HeaderAndLinesHaveTheSizesOfTheirFormat)
{
    // The rows stand on both sides of each change, such as 44 and 45, 49 and 50, or 52 and 53.
    // From format 53 a line holds 32 transmission values of 4 bytes from 266 on, which gives 266 +
    // 128 = 394.
    const SizeCase cases[] = {{30, 772, 236},  {31, 852, 236},  {40, 980, 236},  {44, 1364, 236},
                              {45, 2260, 236}, {49, 2260, 236}, {50, 3370, 266}, {51, 3370, 266},
                              {52, 3370, 266}, {53, 3370, 394}, {54, 3370, 394}, {60, 3370, 394}};
    for (const SizeCase &c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.version));
        const TestData data = qktestdata::generateEngineRun(runOptions(c.version, 12, 5));
        ASSERT_EQ(data.header.size(), c.headerSize);
        EXPECT_EQ(qkbytes::readBE16(data.header, 755), 12);
        // The top bit of this word is not part of the version number and has to be masked off.
        EXPECT_EQ(qkbytes::readBE16(data.header, 757) & 0x7FFF, c.version);
        // The line size is little-endian, unlike the two words before it.
        EXPECT_EQ(qkbytes::readLE16(data.header, 770), c.lineSize);
        EXPECT_EQ(zeroEnded(data.header, 759, 9), "ENGINE1");
        EXPECT_EQ(data.lineSize(), c.lineSize);
        ASSERT_EQ(data.lines.size(), 12u);
        for (const std::string &line : data.lines)
            EXPECT_EQ(line.size(), c.lineSize);
        std::string joined = data.header;
        for (const std::string &line : data.lines)
            joined += line;
        // The raw file is the header followed by the lines, with no separator or trailer.
        EXPECT_EQ(data.rawFile(), joined);
        EXPECT_EQ(data.values.size(), 12u);
    }
}

TEST(GeneratorLayout, ConfigurationNameFillsItsEightCharacters)
{
    struct NameCase
    {
        const char *given;
        // The zeros are written out because the comparison takes exactly 8 bytes from this
        // pointer.
        const char *field; // the 8 bytes at 759
    };
    const NameCase cases[]
            = {{"E1", "E1\0\0\0\0\0\0"}, {"ENGINE12", "ENGINE12"}, {"ENGINE123", "ENGINE12"}};
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.given);
        Options options = runOptions(50, 2);
        options.configName = c.given;
        const TestData data = qktestdata::generateEngineRun(options);
        EXPECT_EQ(data.header.substr(759, 8), std::string(c.field, 8));
        // Byte 767 ends the name even when all 8 characters are used, so "ENGINE12" still reads as
        // a terminated text.
        EXPECT_EQ(byteAt(data.header, 767), 0);
        const std::uint16_t nameAt = qkbytes::readBE16(data.config, 8);
        // Going through c_str cuts the expected field at its first zero, so "E1" is compared
        // without its padding. The width of 16 exceeds the name's room, so the record's own
        // terminator has to end it.
        EXPECT_EQ(zeroEnded(data.config, nameAt, 16), std::string(c.field, 8).c_str());
        // The options returned with the data hold the shortened name, not the one the caller
        // passed.
        EXPECT_EQ(data.options.configName, zeroEnded(data.config, nameAt, 16));
    }
}

TEST(GeneratorLayout, LineSizeOptionIsWrittenAndShapesTheLines)
{
    Options options = runOptions(53, 30, 10);
    // A size of 0 goes into the header as it is, while the lines themselves get 174 bytes.
    options.lineSize = 0;
    const TestData cut = qktestdata::generateEngineRun(options);
    EXPECT_EQ(qkbytes::readLE16(cut.header, 770), 0);
    EXPECT_EQ(cut.lineSize(), 174u);
    for (std::uint32_t line = 1; line <= 30; ++line) {
        ASSERT_EQ(cut.lines[line - 1].size(), 174u);
        // The comment flag at 184 does not fit a 174-byte line, nor do the set points on.
        EXPECT_FALSE(cut.isComment(line));
        EXPECT_TRUE(cut.expectedValue(line, 1).has_value());
        EXPECT_TRUE(cut.expectedValue(line, 231).has_value());
        EXPECT_FALSE(cut.expectedValue(line, 207).has_value());
        EXPECT_FALSE(cut.expectedValue(line, 143).has_value());
    }

    // Room for the comment flag at 184 and for the first transmission values: channel 143 takes
    // 278 to 281, while channel 171 would start at 390.
    options.lineSize = 300;
    const TestData wide = qktestdata::generateEngineRun(options);
    EXPECT_EQ(qkbytes::readLE16(wide.header, 770), 300);
    EXPECT_EQ(wide.lines.at(0).size(), 300u);
    EXPECT_TRUE(wide.isComment(10));
    EXPECT_TRUE(wide.expectedValue(1, 143).has_value()) << "transmission values start at 266";
    EXPECT_FALSE(wide.expectedValue(1, 171).has_value()) << "the last ones end past 300";

    // Too short for the engine speed: what is calculated from it has no value either.
    options.lineSize = 40;
    const TestData narrow = qktestdata::generateEngineRun(options);
    EXPECT_EQ(narrow.lines.at(0).size(), 40u);
    EXPECT_FALSE(narrow.expectedValue(1, 1).has_value());
    EXPECT_FALSE(narrow.expectedValue(1, 105).has_value());
}

TEST(GeneratorLayout, SameSeedGivesTheSameRunAndAnotherSeedAnotherOne)
{
    Options options = runOptions(53, 200, 40);
    options.seed = 7;
    const TestData first = qktestdata::generateEngineRun(options);
    const TestData again = qktestdata::generateEngineRun(options);
    EXPECT_EQ(first.config, again.config);
    EXPECT_EQ(first.rawFile(), again.rawFile());
    ASSERT_EQ(first.values.size(), again.values.size());
    for (std::size_t i = 0; i < first.values.size(); ++i) {
        ASSERT_EQ(first.values[i].size(), again.values[i].size());
        for (std::size_t c = 0; c < first.values[i].size(); ++c) {
            const double a = first.values[i][c], b = again.values[i][c];
            // NaN does not compare equal to itself, so two of them in the same place are accepted
            // explicitly.
            EXPECT_TRUE((std::isnan(a) && std::isnan(b)) || a == b) << i << "/" << c;
        }
    }

    // Only the seed changes, so a difference in the configuration or header would mean that the
    // noise reaches beyond the lines.
    options.seed = 8;
    const TestData other = qktestdata::generateEngineRun(options);
    EXPECT_EQ(other.config, first.config);
    EXPECT_EQ(other.header, first.header);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < first.lines.size(); ++i)
        differing += first.lines[i] != other.lines[i] ? 1 : 0;
    EXPECT_GT(differing, first.lines.size() / 2) << "the noise follows the seed";
}

struct CommentCase
{
    std::uint16_t version;
    // The text area runs from its own offset up to the flag, which is 144 bytes in both layouts:
    // 184 - 40 and 174 - 30.
    std::size_t flag;
    std::size_t text;
};

TEST(GeneratorLayout, CommentLinesCarryFlagAndTextWhereTheFormatKeepsThem)
{
    for (const CommentCase c :
         {CommentCase {50, 184, 40}, CommentCase {53, 184, 40}, CommentCase {45, 174, 30}}) {
        SCOPED_TRACE("format " + std::to_string(c.version));
        const TestData data = qktestdata::generateEngineRun(runOptions(c.version, 50, 7));
        for (std::uint32_t line = 1; line <= 50; ++line) {
            SCOPED_TRACE("line " + std::to_string(line));
            const std::string &bytes = data.lines[line - 1];
            // Lines are numbered from 1, so the comments fall on 7, 14 and so on up to 49.
            const bool comment = line % 7 == 0;
            EXPECT_EQ(data.isComment(line), comment);
            EXPECT_EQ(byteAt(bytes, c.flag), comment ? 1 : 0);
            if (comment) {
                const std::string text = data.commentText(line);
                EXPECT_FALSE(text.empty());
                EXPECT_EQ(zeroEnded(bytes, c.text, c.flag - c.text), text);
                // A comment line has no values at all, not even the line number of channel 231,
                // although its bytes lie in front of the text.
                EXPECT_FALSE(data.expectedValue(line, 231).has_value());
                EXPECT_FALSE(data.expectedValue(line, 1).has_value());
            } else {
                EXPECT_EQ(data.commentText(line), "");
                EXPECT_TRUE(data.expectedValue(line, 231).has_value());
            }
        }
    }

    // An interval of 1 would make every line a comment, but the first line stays a data line.
    const TestData every = qktestdata::generateEngineRun(runOptions(50, 4, 1));
    EXPECT_FALSE(every.isComment(1)) << "the first line is a data line";
    EXPECT_TRUE(every.isComment(2) && every.isComment(3) && every.isComment(4));
    const TestData none = qktestdata::generateEngineRun(runOptions(50, 40, 0));
    for (std::uint32_t line = 1; line <= 40; ++line)
        EXPECT_FALSE(none.isComment(line));
}

TEST(GeneratorLayout, EmptyAndLargestRuns)
{
    const TestData empty = qktestdata::generateEngineRun(runOptions(50, 0, 10));
    EXPECT_TRUE(empty.lines.empty());
    EXPECT_TRUE(empty.values.empty());
    EXPECT_EQ(qkbytes::readBE16(empty.header, 755), 0);
    EXPECT_EQ(empty.rawFile(), empty.header);
    // Asking for a line the run does not have gives no value instead of reading past the end.
    EXPECT_FALSE(empty.expectedValue(1, 1).has_value());

    // 65535 is the largest count the 16-bit field at 755 can hold.
    const TestData full = qktestdata::generateEngineRun(runOptions(53, 65535, 150));
    ASSERT_EQ(full.lines.size(), 65535u);
    EXPECT_EQ(qkbytes::readBE16(full.header, 755), 65535);
    EXPECT_EQ(full.rawFile().size(), 3370u + 65535u * 394u);
    const std::string &last = full.lines.back();
    // 65535 leaves 135 when divided by 150, so the last line is a data line and its values may be
    // dereferenced below.
    ASSERT_FALSE(full.isComment(65535));
    EXPECT_EQ(qkbytes::readBE16(last, 36), 65535);
    EXPECT_NEAR(*full.expectedValue(65535, 1), 6000.0, 30.0) << "the sweep ends at 6000 rpm";
    EXPECT_EQ(*full.expectedValue(65535, 231), 65535.0);

    // 65536 would wrap to 0 in the header's line count, so the generator has to refuse it.
    EXPECT_THROW(qktestdata::generateEngineRun(runOptions(50, 65536)), std::invalid_argument);
}

// --- Values decoded straight from the bytes ---------------------------------------------------

// The thermocouple table of kind 0, unit selector 0, in tenths of a degree.
constexpr std::int32_t ThermocoupleK0[33]
        = {-532,  124,   784,   1451,  2122,  2796,  3470,  4144,  4815,  5482,  6144,
           6800,  7451,  8098,  8740,  9381,  10020, 10659, 11300, 11943, 12591, 13242,
           13899, 14562, 15230, 15905, 16586, 17273, 17967, 18667, 19376, 20092, 20819};

// What a reader of formats from 50 gets for a channel of a data line.
std::optional<float> decodeCurrent(const TestData &data, const std::string &line, std::uint16_t c)
{
    // Gives nothing for channels it does not decode, calculated ones among them, and the caller
    // passes over those. The line must be a data line, since a comment's text would be read as
    // numbers.
    const std::string &h = data.header;
    // The whole word is kept beside the version because the scaling below tests it unmasked. With
    // its top bit set it equals neither 52 nor 54, yet counts as at least 60.
    const std::uint16_t word = qkbytes::readBE16(h, 757);
    const std::uint16_t version = word & 0x7FFF;
    if (c >= 140 && c <= 171)
        return version >= 53 ? beFloat(line, 266 + 4 * (c - 140u)) : 0.0f;
    if (c >= 200) {
        const std::optional<ControllerStamp> stamp = ControllerStampAt(line, 24);
        switch (c) {
        case 200:
            return static_cast<float>(ControllerStampHour(*stamp));
        case 203:
            return ControllerStampSecondsOfDay(*stamp);
        case 204:
            // The product is formed in double and rounded once. Multiplying by 0.1f could differ
            // in the last bit, and the results are compared exactly.
            return static_cast<float>(qkbytes::readBE16(line, 38) * 0.1);
        case 211:
            // From format 51 the reading is a 32-bit count of thousandths, before that a 16-bit
            // count of tenths at another place.
            return version >= 51 ? static_cast<float>(qkbytes::readBE32(line, 258) * 0.001)
                                 : static_cast<float>(qkbytes::readBE16(line, 188) * 0.1);
        case 220:
            return beFloat(line, 214);
        case 231:
            return static_cast<float>(qkbytes::readBE16(line, 36));
        default:
            return std::nullopt;
        }
    }
    const TableEntry entry = tableEntry(data.config, c);
    const std::size_t d = entry.descriptor;
    // Header entries are 10 bytes long, with channel 1 at 774.
    const std::size_t e = 764 + 10 * c;
    // Channels 1 to 6 use the words at 40 to 50 and channel 13 follows at 52. Channels 7 to 12 are
    // left out of this row because their counts stand at the start of the line.
    const std::size_t analog = 38 + 2 * (c <= 6 ? c : c - 6u);
    switch (entry.type) {
    case 0:
    case 1: {
        std::int32_t raw = static_cast<std::int16_t>(qkbytes::readBE16(line, analog));
        // A nonzero byte here means that the zero reading kept in the header is taken off before
        // scaling.
        if (byteAt(data.config, d + 17) != 0)
            raw -= static_cast<std::int16_t>(qkbytes::readBE16(h, e + 2));
        float value = static_cast<float>(raw) * beFloat(h, e + 4);
        if (word == 52 || word == 54)
            value *= 0.125f;
        return value + static_cast<float>(controllerFloat(data.config, d + 20));
    }
    case 2: {
        // The counts take 4 bytes each, so channel 7 is at 0 and channel 12 ends at 24, where the
        // time stamp begins. The value falls as the count grows. A count of 0 cannot be divided by
        // and gives the offset alone.
        const std::uint32_t count = qkbytes::readBE32(line, 4 * (c - 7u));
        return count == 0 ? beFloat(h, e) : beFloat(h, e + 4) / float(count) + beFloat(h, e);
    }
    case 4: {
        if (byteAt(data.config, d + 17) != 0 || byteAt(data.config, d + 18) != 0)
            return std::nullopt; // only the first table is known here
        std::int32_t r = 2 * static_cast<std::int16_t>(qkbytes::readBE16(line, analog));
        if (word == 52 || word == 54 || word >= 60)
            r /= 8;
        // The high part picks the table segment and the low byte the place within it. A raw
        // reading of 300 without the division by 8 gives r = 600, so i = 2 and f = 88, and t is
        // 784 + 667 * 88 / 256 = 1013, or 101.3 degrees. As i + 1 is read too, i has to stay
        // within 0 to 31.
        const std::int32_t i = r >> 8, f = r & 0xFF;
        const std::int32_t t
                = ThermocoupleK0[i] + ((ThermocoupleK0[i + 1] - ThermocoupleK0[i]) * f) / 256;
        // Anything below -50.0 degrees reads as 0, which includes the table's first entry.
        return t < -500 ? 0.0f : static_cast<float>(t * 0.1);
    }
    case 5:
        return beFloat(h, 2772 + 6 * c);
    default:
        return std::nullopt;
    }
}

// What a reader of the older formats gets.
std::optional<float> decodeOlder(const TestData &data, const std::string &line, std::uint16_t c)
{
    const std::string &h = data.header;
    if (c >= 200) {
        // The low seven bits are the hour on a twelve-hour clock and the top bit marks the
        // afternoon.
        const std::uint8_t hourByte = byteAt(line, 18);
        const int hour = hourByte & 0x7F;
        const bool afternoon = (hourByte & 0x80) != 0;
        switch (c) {
        case 200:
            return static_cast<float>(hour + (afternoon ? 12 : 0));
        case 203:
            // Twelve counts as hour 0 of its half day, and the afternoon adds 43200 seconds.
            // 11:58:30 in the morning gives 43110, and 12:05:00 in the afternoon gives 300 + 43200
            // = 43500.
            return static_cast<float>((hour == 12 ? 0 : hour) * 3600 + byteAt(line, 19) * 60
                                      + byteAt(line, 20) + byteAt(line, 21) * 0.01
                                      + (afternoon ? 43200 : 0));
        case 204:
            return static_cast<float>(qkbytes::readBE16(line, 28) / 60.0);
        case 206:
            return static_cast<float>(qkbytes::readBE16(line, 172) * qkbytes::readBE16(h, 26)
                                      * 0.000022819);
        case 209:
            return static_cast<float>(1.0
                                      - (qkbytes::readBE16(line, 232) - qkbytes::readBE16(h, 18))
                                              * 0.000492201679638);
        case 220:
            return static_cast<float>(controllerFloat(line, 202));
        case 231:
            return static_cast<float>(qkbytes::readBE16(line, 26));
        default:
            return std::nullopt;
        }
    }
    const TableEntry entry = tableEntry(data.config, c);
    const std::size_t d = entry.descriptor;
    const std::size_t e = 32 + 8 * (c - 1u);
    // An entry in use starts with its own channel number. Without that match its other bytes mean
    // nothing for the channel, and the scale comes from the descriptor instead.
    const bool hasEntry = byteAt(h, e) == c;
    double offset = controllerFloat(data.config, d + 20);
    // Offsets this close to zero count as none.
    if (std::fabs(offset) < 0.0001)
        offset = 0.0;
    const double scale
            = hasEntry ? controllerFloat(h, e + 5) : controllerFloat(data.config, d + 23);
    switch (entry.type) {
    case 0:
    case 1: {
        // Two runs of words that join: channels 1 to 6 at 30 to 40, and channel 13 at 42.
        const std::size_t at = c <= 6 ? 30 + 2 * (c - 1u) : 42 + 2 * (c - 13u);
        double raw = static_cast<std::int16_t>(qkbytes::readBE16(line, at));
        // The zero reading is kept in the header entry, so it can be taken off only when that
        // entry belongs to the channel.
        if (byteAt(data.config, d + 17) != 0 && hasEntry)
            raw -= static_cast<std::int16_t>(qkbytes::readBE16(h, e + 3));
        return static_cast<float>(raw * scale + offset);
    }
    case 2: {
        // Each frequency takes three bytes, so channel 7 is at 0 and channel 12 ends at 18, where
        // the hour byte stands.
        const std::size_t at = 3 * (c - 7u);
        const double hertz
                = ControllerFrequency(byteAt(line, at), qkbytes::readBE16(line, at + 1));
        return static_cast<float>(hertz * scale + offset);
    }
    case 5: {
        // The entries for constants are 5 bytes long, start with channel 77 at 640 and begin with
        // the channel number. If that does not match, the value in the descriptor is used.
        const std::size_t ce = 640 + 5 * (c - 77u);
        return static_cast<float>(byteAt(h, ce) == c ? controllerFloat(h, ce + 1)
                                                     : controllerFloat(data.config, d + 17));
    }
    default:
        return std::nullopt;
    }
}

struct DecodeCase
{
    std::uint16_t version;
    bool packedStamps;
};

// GoogleTest finds this overload through the type's namespace and uses it to describe a case in
// its messages, where it would otherwise print raw bytes.
void PrintTo(const DecodeCase &c, std::ostream *out)
{
    *out << "format " << c.version << (c.packedStamps ? " with packed stamps" : "");
}

class DecodedValuesTest : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodedValuesTest, ExpectedValuesDescribeTheBytes)
{
    Options options = runOptions(GetParam().version, 400, 9);
    options.packedStamps = GetParam().packedStamps;
    const TestData data = qktestdata::generateEngineRun(options);
    const bool older = options.formatVersion < 50;
    std::vector<std::uint16_t> channels = {200, 203, 204, 211, 220, 231, 140, 143, 171};
    if (older)
        channels = {200, 203, 204, 206, 209, 220, 231};
    for (const qktestdata::Channel &channel : data.channels) {
        // Types 3 and 6 and the tables are left out, because the decoders have no rule for them.
        if (channel.type <= 2 || channel.type == 4 || channel.type == 5)
            channels.push_back(channel.number);
    }
    int compared = 0;
    for (std::uint32_t line = 1; line <= 400; line += 7) {
        if (data.isComment(line))
            continue;
        for (const std::uint16_t c : channels) {
            const std::optional<float> decoded = older
                    ? decodeOlder(data, data.lines[line - 1], c)
                    : decodeCurrent(data, data.lines[line - 1], c);
            if (!decoded)
                continue;
            const std::optional<double> expected = data.expectedValue(line, c);
            ASSERT_TRUE(expected.has_value()) << "line " << line << " channel " << c;
            // The comparison is exact in float. The decoders therefore depend on the order of
            // their operations and on where they round, and rearranging an expression there can
            // make this fail.
            EXPECT_EQ(static_cast<float>(*expected), *decoded)
                    << "line " << line << " channel " << c;
            ++compared;
        }
    }
    // Channels that cannot be decoded are passed over silently, so this minimum keeps the test
    // from passing on too few comparisons.
    EXPECT_GT(compared, 500);
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodedValuesTest,
                         ::testing::Values(DecodeCase {50, false}, DecodeCase {51, true},
                                           DecodeCase {52, false}, DecodeCase {53, false},
                                           DecodeCase {54, true}, DecodeCase {60, false},
                                           DecodeCase {45, false}),
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ within the suite, which gives names such as V51Packed.
                             return "V" + std::to_string(info.param.version)
                                     + (info.param.packedStamps ? "Packed" : "");
                         });

// A formula evaluated on the expected values of its operands and the tables in the header
// gives the calculated channel's intended value.
class CalculatedValuesTest : public ::testing::TestWithParam<std::uint16_t>
{
};

double interpolateTable(const TestData &data, std::uint16_t table, double v)
{
    const std::uint8_t type = tableEntry(data.config, table).type;
    const std::uint16_t version = qkbytes::readBE16(data.header, 757) & 0x7FFF;
    std::vector<double> x, y;
    if (version < 50) {
        // Blocks of 128 bytes, one for each table from 130 on. A count byte comes first, then
        // pairs of three-byte numbers, x before y. Table 139 ends at 2260, the header's size from
        // format 45.
        const std::size_t at = 980 + 128 * (table - 130u);
        for (std::size_t i = 0; i < byteAt(data.header, at); ++i) {
            x.push_back(controllerFloat(data.header, at + 1 + 6 * i));
            y.push_back(controllerFloat(data.header, at + 4 + 6 * i));
        }
    } else {
        const std::size_t at = 1532 + 170 * (table - 130u);
        if (type == 126) {
            // The x values have room for 21 floats after the count, so the y values start at 2 + 4
            // * 21 = 86 and the block ends at 170.
            for (std::size_t i = 0; i < qkbytes::readBE16(data.header, at); ++i) {
                x.push_back(beFloat(data.header, at + 2 + 4 * i));
                y.push_back(beFloat(data.header, at + 86 + 4 * i));
            }
        } else {
            // The other type stores only a step and 21 y values; x starts at 0 and grows evenly.
            const double step = beFloat(data.header, at);
            for (std::size_t k = 0; k < 21; ++k) {
                x.push_back(step * k);
                y.push_back(beFloat(data.header, at + 4 + 4 * k));
            }
        }
    }
    // Linear between the points around v, the end segments beyond the ends.
    std::size_t i = 1;
    // Stops at the last segment, so a v beyond either end extends the segment nearest to it. With
    // x at 0, 10 and 20, a v of 25 uses the points at 10 and 20. The table needs at least two
    // points with rising x, since the difference of the two is the divisor below.
    while (i + 1 < x.size() && v > x[i])
        ++i;
    return y[i - 1] + (v - x[i - 1]) * (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
}

TEST_P(CalculatedValuesTest, FormulasGiveTheIntendedValues)
{
    const TestData data = qktestdata::generateEngineRun(runOptions(GetParam(), 300, 25));
    std::map<std::uint16_t, int> checked;
    for (std::uint32_t line = 1; line <= 300; line += 3) {
        if (data.isComment(line))
            continue;
        // A std::function because the lambda calls itself by name. It refers to the current line
        // and is used only within this pass of the loop.
        std::function<double(std::uint16_t)> evaluate = [&](std::uint16_t channel) {
            const qktestdata::Channel *described = data.channel(channel);
            // Measured channels end the recursion with their expected value. A calculated operand
            // is evaluated from its own formula again, so formulas must not depend on each other
            // in a circle.
            if (described == nullptr || described->type != 6)
                return *data.expectedValue(line, channel);
            std::vector<double> stack;
            std::size_t at = tableEntry(data.config, channel).descriptor + 23u;
            for (std::uint8_t op; (op = byteAt(data.config, at++)) != 0;) {
                // A malformed formula reads as no number rather than running off the stack.
                const std::size_t needs = op == 0x80 || op == 0x82 ? 0 : op == 0x81 ? 1 : 2;
                // Three bytes is the longest operand, so one test covers all operations. NaN then
                // fails the comparison below, as it is near no number.
                if (stack.size() < needs || at + 3 > data.config.size())
                    return std::nan("");
                if (op == 0x80) {
                    stack.push_back(evaluate(byteAt(data.config, at++)));
                } else if (op == 0x81) {
                    stack.back() = interpolateTable(data, byteAt(data.config, at++), stack.back());
                } else if (op == 0x82) {
                    stack.push_back(controllerFloat(data.config, at));
                    at += 3;
                } else {
                    // The right operand is on top: with 8 pushed before 2, operation 0x84 gives 4.
                    // Dividing by 0 gives 0 rather than infinity.
                    const double b = stack.back();
                    stack.pop_back();
                    double &a = stack.back();
                    a = op == 0x83       ? a * b
                            : op == 0x84 ? (b == 0 ? 0.0 : a / b)
                            : op == 0x85 ? a + b
                                         : a - b;
                }
            }
            return stack.size() == 1 ? stack.back() : std::nan("");
        };
        for (const qktestdata::Channel &channel : data.channels) {
            if (channel.type != 6)
                continue;
            const std::optional<double> expected = data.expectedValue(line, channel.number);
            ASSERT_TRUE(expected.has_value()) << "channel " << channel.number;
            const double evaluated = evaluate(channel.number);
            // The tolerance is relative, with a floor for small values: 6e-6 at 6000, but still
            // 1e-9 at 0.01.
            EXPECT_NEAR(*expected, evaluated, 1e-9 * std::max(1.0, std::fabs(evaluated)))
                    << "line " << line << " channel " << channel.number;
            ++checked[channel.number];
        }
    }
    EXPECT_GE(checked.size(), 5u);
    if (GetParam() >= 50) {
        EXPECT_EQ(checked.count(105), 1u) << "the equal-steps table is used";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CalculatedValuesTest, ::testing::Values(45, 50, 53),
                         ::testing::PrintToStringParamName());

// --- The run itself -----------------------------------------------------------------------------

TEST(GeneratedRun, IsAPlausibleEnginePowerSweep)
{
    const TestData data = qktestdata::generateEngineRun(runOptions(53, 2000, 0));
    // Dereferences without a check, which holds because the run is generated without comment
    // lines.
    const auto value
            = [&](std::uint32_t line, std::uint16_t c) { return *data.expectedValue(line, c); };
    EXPECT_LT(value(1, 1), 1600.0);
    EXPECT_GT(value(2000, 1), 5900.0);
    double peak = 0.0, speedAtPeak = 0.0;
    for (std::uint32_t line = 1; line <= 2000; ++line) {
        // The strict comparison keeps the first line that reaches the peak if later ones equal it.
        if (value(line, 2) > peak) {
            peak = value(line, 2);
            speedAtPeak = value(line, 1);
        }
        EXPECT_GT(value(line, 7), 0.0) << "fuel flows";
        for (std::uint16_t egt = 13; egt <= 20; ++egt) {
            EXPECT_GE(value(line, egt), data.channel(egt)->minimum);
            EXPECT_LE(value(line, egt), data.channel(egt)->maximum);
        }
        if (line > 1) {
            // Lines are half a second apart, which puts noon 90 seconds, or 180 lines, after the
            // start.
            EXPECT_NEAR(value(line, 203) - value(line - 1, 203), 0.5, 1e-3) << line;
            // The line number has to rise with each line but may jump ahead by more than one.
            EXPECT_GE(value(line, 231), value(line - 1, 231) + 1);
        }
    }
    EXPECT_GT(speedAtPeak, 3000.0) << "torque peaks mid-range";
    EXPECT_LT(speedAtPeak, 5000.0);
    EXPECT_GT(value(2000, 5), value(1, 5) + 10.0) << "the coolant warms";
    EXPECT_GT(value(2000, 6), value(1, 6) + 20.0) << "the oil warms";

    // 14 March 2024, a Thursday, from 11:58:30, past noon 180 lines later.
    EXPECT_EQ(value(1, 232), 2024.0);
    EXPECT_EQ(value(1, 233), 3.0);
    EXPECT_EQ(value(1, 234), 14.0);
    // Thursday is 5, so the week is counted from Sunday as 1.
    EXPECT_EQ(value(1, 235), 5.0);
    EXPECT_EQ(value(1, 200), 11.0);
    EXPECT_EQ(value(1, 201), 58.0);
    EXPECT_FLOAT_EQ(value(1, 203), 11 * 3600 + 58 * 60 + 30);
    EXPECT_EQ(value(400, 200), 12.0);
    EXPECT_EQ(value(2000, 200), 12.0) << "16 minutes after noon";
}

// --- Files
// ----------------------------------------------------------------------------------------

class GeneratorFilesTest : public qktest::SessionTest
{
};

TEST_F(GeneratorFilesTest, WritesConfigurationIntoFolderAndRawFileAtPath)
{
    Options options = runOptions(51, 30, 10);
    options.configName = "TEST 1";
    const TestData data = qktestdata::generateEngineRun(options);
    ASSERT_TRUE(qktestdata::writeFiles(data, workDir(), file("run.raw")));
    // The result is compared without dereferencing it, so a file that was not written fails the
    // check instead of reading an empty optional.
    EXPECT_EQ(platform::readWholeFile(file("TEST1.cfa")), data.config)
            << "blanks are left out of the file name";
    EXPECT_EQ(platform::readWholeFile(file("run.raw")), data.rawFile());

    // Each of the two calls has one target in a folder that does not exist. Writing reports
    // failure there and does not create the folder.
    EXPECT_FALSE(qktestdata::writeFiles(data, workDir() / "missing", file("other.raw")));
    EXPECT_FALSE(qktestdata::writeFiles(data, workDir(), workDir() / "missing" / "run.raw"));
}

} // namespace
