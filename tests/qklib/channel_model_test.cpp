// The channel model: what each channel number is (validity, texts, decimals, range, type) and
// the value rules of every channel kind, read from the live data and from a loaded test, and
// the conversion of frames to PC order.

#include "support/byte_order.h"
#include "support/controller_numbers.h"
#include "tests/qklib/config_records.h"
#include "tests/qklib/library_fixture.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/test_data.h"

#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sizes in bytes of a configuration record, a live frame, a data header and a data line. A live
// frame is a line of 394 bytes followed by an I/O area of 284, which makes 678.
constexpr std::size_t RecordSize = 2048;
constexpr std::size_t FrameSize = 678;
constexpr std::size_t HeaderSize = 3370;
constexpr std::size_t LineSize = 394;

// Gives the bits of a float as an integer, so that the integer writers can store it in the
// controller's byte order.
std::uint32_t floatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Stores a controller float in three bytes: the exponent first, then the mantissa with its high
// byte first.
void writeControllerFloat(std::string &bytes, std::size_t offset, double value)
{
    std::uint16_t mantissa = 0;
    std::uint8_t exponent = 0;
    DoubleToControllerFloat(value, mantissa, exponent);
    bytes[offset] = static_cast<char>(exponent);
    qkbytes::writeBE16(bytes.data(), offset + 1, mantissa);
}

// A channel's descriptor as the controller writes it into a configuration record.
struct Descriptor
{
    std::uint16_t channel = 0;
    std::uint8_t type = 0; // both the channel table's and the descriptor's type byte
    // Up to seven bytes, as are the units: the name field runs from offset 1 to 7 and the units
    // from 8 to 14, and a longer text would run into the next field.
    std::string name;
    std::string units;
    std::uint8_t decimals = 0;
    std::uint8_t byte17 = 0; // zero flag or unit selector
    std::uint8_t byte18 = 0; // table kind
    std::vector<std::pair<std::size_t, double>> floats; // controller floats at these offsets
    std::string formula; // from offset 23
};

// A configuration record: the name and controller table behind the channel table (96 to 512),
// then descriptors one after the other from FirstDescriptorAt. The channel table marks every
// channel without a descriptor absent.
constexpr std::size_t FirstDescriptorAt = 600;

// Builds a record in place. The replace calls put in as many bytes as they take out, so the record
// keeps its 2048 bytes and the offsets stay right.
struct ConfigBuilder
{
    std::string bytes = std::string(RecordSize, '\0');
    std::size_t next = FirstDescriptorAt;

    ConfigBuilder()
    {
        qkbytes::writeBE16(bytes.data(), 0, 0x5678);
        qkbytes::writeBE16(bytes.data(), 8, 520);
        qkbytes::writeBE16(bytes.data(), 10, 540);
        bytes.replace(520, 7, "CHANCFG");
        // An entry takes three bytes, the type and a two-byte offset, from byte 96 on. Channel 139
        // has the last one, at 510 to 512.
        for (int channel = 1; channel <= 139; ++channel)
            bytes[96 + 3 * (channel - 1)] = static_cast<char>(0x80);
    }

    // Points a channel's table entry at a descriptor and replaces what was there. Channel numbers
    // start at 1, so channel 12 has its entry at 96 + 33 = 129; a number above 139 would write
    // behind the table.
    ConfigBuilder &entry(std::uint16_t channel, std::uint8_t tableType, std::size_t offset)
    {
        const std::size_t at = 96 + 3 * (channel - 1);
        bytes[at] = static_cast<char>(tableType);
        qkbytes::writeBE16(bytes.data(), at + 1, static_cast<std::uint16_t>(offset));
        return *this;
    }

    // Writes a descriptor and its table entry. An offset of 0 stands for the next free place;
    // places lie 48 bytes apart, which leaves room for the 32 bytes that a descriptor of these
    // tests fills at most. An offset given by the caller does not move that place.
    ConfigBuilder &add(const Descriptor &d, std::size_t at = 0)
    {
        if (at == 0) {
            at = next;
            next += 48;
        }
        entry(d.channel, d.type, at);
        bytes[at] = static_cast<char>(d.channel);
        bytes.replace(at + 1, d.name.size(), d.name);
        bytes.replace(at + 8, d.units.size(), d.units);
        bytes[at + 15] = static_cast<char>(d.type);
        bytes[at + 16] = static_cast<char>(d.decimals);
        bytes[at + 17] = static_cast<char>(d.byte17);
        bytes[at + 18] = static_cast<char>(d.byte18);
        // The floats come after bytes 17 and 18 because some types keep a float there: channel 77
        // has one at offset 17 that covers 17 to 19. The other way round, byte17 and byte18 would
        // overwrite its first two bytes.
        for (const auto &[offset, value] : d.floats)
            writeControllerFloat(bytes, at + offset, value);
        bytes.replace(at + 23, d.formula.size(), d.formula);
        return *this;
    }

    // Closes a copy of the record, so the builder itself can be used further. A byte changed after
    // this step makes the load fail, as the test with the damaged record shows.
    std::string finish() const { return qktest::finishConfigRecord(bytes); }
};

std::string formulaTwiceChannelOne()
{
    // Eight bytes: 0x82 with the constant 2.0 as a controller float, 0x80 with channel number 1,
    // then 0x83 and 0. Channel 100 carries them and reads twice channel 1, for example 1020 when
    // channel 1 reads 510.
    std::string formula(4, '\0');
    formula[0] = static_cast<char>(0x82);
    writeControllerFloat(formula, 1, 2.0);
    formula += {static_cast<char>(0x80), 1, static_cast<char>(0x83), 0};
    return formula;
}

// The configuration every test here loads: one channel per rule, with texts and ranges that
// tell the fields apart.
std::string channelConfig()
{
    ConfigBuilder b;
    // The header gives channels 1 and 2 the same zero of 200, but of the two just channel 2 has
    // byte17 set. So channel 1 scales its full reading of 1000, and channel 2 scales 1000 - 200 =
    // 800.
    b.add({1, 0, "Speed", "rpm", 0, 0, 0, {{20, 10.0}, {26, 6000.0}, {29, 0.0}}, ""});
    // A full 7-byte name and units: only a copy can terminate them.
    b.add({2, 1, "TORQUE1", "lbft/in", 2, 1, 0, {{20, -5.0}, {26, 500.0}, {29, -100.0}}, ""});
    b.add({3, 3, "Spare", "", 0, 0, 0, {{26, 50.0}, {29, -50.0}}, ""});
    // Type 4 keeps its range at offsets 19 and 22 instead of 26 and 29, so the maximum 1000 and
    // the minimum -40 have to come from there.
    b.add({4, 4, "ExhTmp", "degC", 1, 1, 0, {{19, 1000.0}, {22, -40.0}}, ""});
    b.add({5, 4, "Low", "degC", 1, 0, 0, {}, ""});
    // k agrees with 2 x byte18 + byte17, with byte18 read as signed: 2 x 4 + 0 = 8 here, and 2 x
    // -1 + 1 = -1 for channel 9.
    b.add({6, 4, "Kind4", "degC", 1, 0, 4, {}, ""}); // k = 8
    b.add({7, 2, "Flow", "l/min", 1, 0, 0, {{26, 250.0}, {29, 0.0}}, ""});
    b.add({8, 2, "Flow2", "l/min", 1, 0, 0, {}, ""});
    b.add({9, 4, "NegK", "degC", 1, 1, 0xFF, {}, ""}); // k = -1
    b.add({10, 9, "Odd", "x", 0, 0, 0, {{26, 5.0}, {29, 1.0}}, ""});
    b.add({13, 0, "Press", "kPa", 1, 0, 0, {}, ""});
    b.add({14, 4, "Past", "degC", 1, 1, 0, {}, ""});
    b.add({15, 4, "Neg", "degC", 1, 1, 0, {}, ""});
    b.add({16, 0, "Broken", "", 0, 0, 0, {}, ""});
    b.add({17, 4, "Low2", "degC", 1, 0, 0, {}, ""});
    // Type 5 has a single float, at 17, which is expected as both maximum and minimum. The
    // channel's value comes from the data header, where it is 12.25, so the two cannot be mixed up
    // unseen.
    b.add({77, 5, "Baro", "inHg", 2, 0, 0, {{17, 29.5}}, ""});
    b.add({100, 6, "Power", "hp", 1, 0, 0, {{17, 800.0}, {20, -10.0}}, formulaTwiceChannelOne()});
    b.add({130, 126, "Table", "", 0, 0, 0, {}, ""});
    // Descriptors at the end of the record: the last one that still holds its fixed fields,
    // one byte past it, and a valid descriptor whose channel table entry marks it absent.
    b.add({11, 3, "Edge", "", 0, 0, 0, {}, ""}, RecordSize - 32);
    // A descriptor needs 32 bytes. Channel 11 starts at 2016 and ends with the record; this one
    // would start at 2017, so channel 12 counts as absent.
    b.entry(12, 3, RecordSize - 31);
    b.add({20, 0, "Gone", "", 0, 0, 0, {}, ""});
    // Replaces the entry that add has just written. The offset still leads to a descriptor, the
    // one of channel 1, while the type byte 0x80 marks the channel absent.
    b.entry(20, 0x80, FirstDescriptorAt);
    return b.finish();
}

// A data header in the controller's order.
struct HeaderBuilder
{
    std::string bytes = std::string(HeaderSize, '\0');

    explicit HeaderBuilder(std::uint16_t versionWord, std::uint16_t lines = 1)
    {
        qkbytes::writeBE16(bytes.data(), 755, lines);
        qkbytes::writeBE16(bytes.data(), 757, versionWord);
        bytes.replace(759, 7, "CHANCFG");
        // The line length is stored lowest byte first, unlike the other numbers of this header.
        qkbytes::writeLE16(bytes.data(), 770, LineSize);
        analog(1, 200, 0.5f).analog(2, 200, 0.25f).analog(13, 0, 2.0f);
        analog(16, 0, std::numeric_limits<float>::quiet_NaN());
        frequency(7, 3.0f, 1.5e6f).frequency(8, 7.5f, 100.0f);
        qkbytes::writeBE32(bytes.data(), 2772 + 6 * 77, floatBits(12.25f));
    }

    // Channel entries take ten bytes, and the one of channel 1 starts at 774. An analog entry has
    // a two-byte zero at 2 and the scale at 4.
    HeaderBuilder &analog(int channel, std::int16_t zero, float scale)
    {
        qkbytes::writeBE16(bytes.data(), 764 + 10 * channel + 2, static_cast<std::uint16_t>(zero));
        qkbytes::writeBE32(bytes.data(), 764 + 10 * channel + 4, floatBits(scale));
        return *this;
    }

    // A frequency entry uses the same ten bytes in another way: a float offset at 0, which reaches
    // over the place of an analog zero, and the scale at 4. A channel can therefore be given one
    // kind or the other, not both.
    HeaderBuilder &frequency(int channel, float offset, float scale)
    {
        qkbytes::writeBE32(bytes.data(), 764 + 10 * channel, floatBits(offset));
        qkbytes::writeBE32(bytes.data(), 764 + 10 * channel + 4, floatBits(scale));
        return *this;
    }
};

// A data line of format 50 and later in the controller's order, followed by an I/O area, as the
// communications program hands a frame over.
std::string controllerFrame()
{
    std::string f(FrameSize, '\0');
    qkbytes::writeBE32(f.data(), 0, 50000); // channel 7's period count; channel 8's stays 0
    // Time stamp: 2:30:15.45 in the afternoon of Tuesday 17 June 2024.
    qkbytes::writeBE16(f.data(), 24, 45);
    // Marks the afternoon: with it, hour 2 is expected as 14 in channel 200.
    f[26] = 1;
    f[27] = 15;
    f[28] = 30;
    f[29] = 2;
    f[30] = 3;
    f[31] = 17;
    f[32] = 6;
    f[33] = 24;
    qkbytes::writeBE16(f.data(), 34, 2024);
    qkbytes::writeBE16(f.data(), 36, 42);
    qkbytes::writeBE16(f.data(), 38, 123);
    const std::pair<int, std::int16_t> words[]
            = {{1, 1000},  {2, 1000},  {3, 448},   {4, 448}, {5, 4}, {6, 448},
               {13, -300}, {14, 4096}, {15, -100}, {16, 7},  {17, 7}};
    for (const auto &[channel, word] : words) {
        // The words of the line go straight from channel 6 to channel 13, as channels 7 to 12 have
        // none among them: channel 13 is word 7, at byte 38 + 14 = 52.
        const int index = channel <= 6 ? channel : channel - 6;
        qkbytes::writeBE16(f.data(), 38 + 2 * index, static_cast<std::uint16_t>(word));
    }
    qkbytes::writeBE16(f.data(), 180, 456);
    for (int timer = 1; timer <= 9; ++timer)
        qkbytes::writeBE16(f.data(), 186 + 2 * (timer - 1),
                           static_cast<std::uint16_t>(11 * timer));
    qkbytes::writeBE32(f.data(), 206, floatBits(1.5f));
    qkbytes::writeBE32(f.data(), 210, floatBits(-2.5f));
    for (int m = 0; m <= 10; ++m)
        qkbytes::writeBE32(f.data(), 214 + 4 * m, floatBits(m + 0.5f));
    // The time in milliseconds that timer 2 shows in formats 51 and 53: 12345 reads as 12.345,
    // where format 50 takes the 22 stored above and reads 2.2.
    qkbytes::writeBE32(f.data(), 258, 12345);
    qkbytes::writeBE32(f.data(), 266, floatBits(3.0f)); // channel 140
    qkbytes::writeBE32(f.data(), 266 + 4 * 31, floatBits(-8.5f)); // channel 171
    return f;
}

class ChannelModelTest : public qktest::LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // A fatal failure in the base SetUp ends that function alone, so it is checked here before
        // exports are looked up in a library that may not be loaded.
        if (HasFatalFailure())
            return;
        valid_ = fn<std::int32_t(std::uint16_t, std::int32_t)>("QKIsChannelValid");
        name_ = fn<const char *(std::uint16_t, std::int32_t)>("QKGetChannelName");
        units_ = fn<const char *(std::uint16_t, std::int32_t)>("QKGetChannelUnits");
        format_ = fn<std::uint8_t(std::uint16_t, std::int32_t)>("QKGetChannelFormat");
        max_ = fn<float(std::uint16_t, std::int32_t)>("QKGetChannelMax");
        min_ = fn<float(std::uint16_t, std::int32_t)>("QKGetChannelMin");
        // Takes the source first and the channel second, the reverse of the other channel queries.
        value_ = fn<float(std::int32_t, std::uint16_t)>("QKGetChannelValue");
        type_ = fn<std::uint8_t(std::uint16_t, std::int32_t)>("QKGetChannelType");
        write_ = fn<void(std::int32_t, const char *, std::int32_t)>("QKWriteSharedData");
        loadConfig_ = fn<std::int32_t(const char *, std::int32_t, std::int32_t)>("QKLoadConfig");
        liveFrame_ = fn<char *()>("QKGetCurrentDataFrame");
    }

    // Loads into source 0, the live one. A failed load ends this helper alone; the calling test
    // goes on with the failure recorded.
    void loadLiveConfig(const std::string &record = channelConfig())
    {
        ASSERT_EQ(loadConfig_(writeFile("live.cfa", record).c_str(), 0, 0), 0);
    }

    // Hands over the header as block 1, then the frame as block 2. The header has to come first,
    // since its version word decides how the frame is converted.
    void writeLive(const std::string &header, const std::string &frame = controllerFrame())
    {
        write_(1, header.data(), static_cast<std::int32_t>(header.size()));
        write_(2, frame.data(), static_cast<std::int32_t>(frame.size()));
    }

    // Copies the frame, so that a later write cannot change what a test compares. A null frame
    // gives an empty vector.
    std::vector<std::uint8_t> liveFrameBytes()
    {
        const char *frame = liveFrame_();
        EXPECT_NE(frame, nullptr);
        if (frame == nullptr)
            return {};
        return {frame, frame + FrameSize};
    }

    // Reads the four bytes at 42 of the control block, which the tests expect to be 1 after a
    // frame was converted. Without a block the answer is 0.
    std::uint32_t frameConvertedField()
    {
        auto block = platform::SharedMemory::openExisting("QKGlobalDllData");
        EXPECT_TRUE(block);
        return block ? qkbytes::readLE32({reinterpret_cast<char *>(block->data()), 46}, 42) : 0;
    }

    // Sets the field back, so that a 1 seen later must come from the frame written after this
    // call.
    void clearFrameConvertedField()
    {
        auto block = platform::SharedMemory::openExisting("QKGlobalDllData");
        ASSERT_TRUE(block);
        qkbytes::writeLE32(reinterpret_cast<char *>(block->data()), 42, 0);
    }

    std::int32_t (*valid_)(std::uint16_t, std::int32_t) = nullptr;
    const char *(*name_)(std::uint16_t, std::int32_t) = nullptr;
    const char *(*units_)(std::uint16_t, std::int32_t) = nullptr;
    std::uint8_t (*format_)(std::uint16_t, std::int32_t) = nullptr;
    float (*max_)(std::uint16_t, std::int32_t) = nullptr;
    float (*min_)(std::uint16_t, std::int32_t) = nullptr;
    float (*value_)(std::int32_t, std::uint16_t) = nullptr;
    std::uint8_t (*type_)(std::uint16_t, std::int32_t) = nullptr;
    void (*write_)(std::int32_t, const char *, std::int32_t) = nullptr;
    std::int32_t (*loadConfig_)(const char *, std::int32_t, std::int32_t) = nullptr;
    char *(*liveFrame_)() = nullptr;
};

// The expected answers of the exports that describe a channel. Validity is 1 for a configured
// channel, -1 for the system channels from 200 on, -2 for the digital ones from 2000 on, -3 for
// 140 to 171 and 0 for no channel.
struct Identity
{
    std::uint16_t channel;
    std::int32_t validity;
    const char *name;
    const char *units;
    int decimals;
    int type; // as the unsigned byte the export gives
    float maximum;
    float minimum;
};

const std::vector<Identity> &noChannelRows()
{
    // The numbers lie just outside the valid ranges: 172 and 199 end the gap below the system
    // channels, 236 and 1999 the gap above them, and 2160 follows the last digital channel.
    static const std::vector<Identity> rows = {
            {0, 0, "------", "------", 0, 0xFF, 0, 0},
            {172, 0, "------", "------", 0, 0xFF, 0, 0},
            {199, 0, "------", "------", 0, 0xFF, 0, 0},
            {236, 0, "------", "------", 0, 0xFF, 0, 0},
            {1999, 0, "------", "------", 0, 0xFF, 0, 0},
            {2160, 0, "------", "------", 0, 0xFF, 0, 0},
            {0xFFFF, 0, "------", "------", 0, 0xFF, 0, 0},
    };
    return rows;
}

// Channels whose identity does not depend on a configuration.
const std::vector<Identity> &fixedRows()
{
    // Digital names count from the start of their own group, so 2031 is DgIn32 and 2040 is DOut9,
    // the ninth from 2032 on.
    static const std::vector<Identity> rows = {
            {140, -3, "Gear  ", "      ", 0, 100, 0, 0},
            {141, -3, "EPC   ", "   %  ", 1, 100, 0, 0},
            {144, -3, "OutSpd", " rpm  ", 0, 100, 0, 0},
            {152, -3, "TC4   ", "deg F ", 0, 100, 0, 0},
            {161, -3, "Sol-9 ", "  %   ", 1, 100, 0, 0},
            {164, -3, "Sol-12", "  %   ", 1, 100, 0, 0},
            {171, -3, "rsv171", "      ", 0, 100, 0, 0},
            {200, -1, "Time-H", "Hours ", 0, 100, 0, 0},
            {202, -1, "Time-S", "Second", 2, 100, 0, 0},
            {206, -1, "Fuel-M", "lbs/hr", 1, 100, 0, 0},
            {209, -1, "SpcGv1", "      ", 3, 100, 0, 0},
            {211, -1, "Timer2", "Secnds", 1, 100, 0, 0},
            {218, -1, "Timer9", "Secnds", 1, 100, 0, 0},
            {229, -1, "Memry9", "      ", 4, 100, 0, 0},
            {230, -1, "Memr10", "      ", 4, 100, 0, 0},
            {231, -1, "LineNo", "      ", 0, 100, 0, 0},
            {235, -1, "DayWk ", "      ", 0, 100, 0, 0},
            {2000, -2, "DgIn1", "On/Off", 0, 200, 1, 0},
            {2031, -2, "DgIn32", "On/Off", 0, 200, 1, 0},
            {2040, -2, "DOut9", "On/Off", 0, 200, 1, 0},
            {2064, -2, "RyIn1", "On/Off", 0, 200, 1, 0},
            {2127, -2, "RyIn64", "On/Off", 0, 200, 1, 0},
            {2128, -2, "ROut1", "On/Off", 0, 200, 1, 0},
            {2159, -2, "ROut32", "On/Off", 0, 200, 1, 0},
    };
    return rows;
}

// The configured channels of channelConfig() and the ones it leaves absent.
const std::vector<Identity> &configuredRows()
{
    static const std::vector<Identity> rows = {
            {1, 1, "Speed", "rpm", 0, 0, 6000, 0},
            {2, 1, "TORQUE1", "lbft/in", 2, 1, 500, -100},
            {3, 1, "Spare", "", 0, 3, 50, -50},
            {4, 1, "ExhTmp", "degC", 1, 4, 1000, -40},
            {7, 1, "Flow", "l/min", 1, 2, 250, 0},
            {10, 1, "Odd", "x", 0, 9, 0, 0},
            {77, 1, "Baro", "inHg", 2, 5, 29.5f, 29.5f},
            {100, 1, "Power", "hp", 1, 6, 800, -10},
            {130, 1, "Table", "", 0, 126, 0, 0},
            {11, 1, "Edge", "", 0, 3, 0, 0},
    };
    return rows;
}

const std::vector<std::uint16_t> &absentConfiguredChannels()
{
    // Never described, a descriptor reaching past the record, an entry marked absent, the last.
    static const std::vector<std::uint16_t> channels = {18, 12, 20, 139};
    return channels;
}

} // namespace

class ChannelIdentityTest : public ChannelModelTest
{
protected:
    void expectRows(const std::vector<Identity> &rows, std::int32_t source)
    {
        for (const Identity &row : rows) {
            SCOPED_TRACE("channel " + std::to_string(row.channel) + " of source "
                         + std::to_string(source));
            EXPECT_EQ(valid_(row.channel, source), row.validity);
            EXPECT_STREQ(name_(row.channel, source), row.name);
            EXPECT_STREQ(units_(row.channel, source), row.units);
            EXPECT_EQ(format_(row.channel, source), row.decimals);
            EXPECT_EQ(type_(row.channel, source), row.type);
            EXPECT_FLOAT_EQ(max_(row.channel, source), row.maximum);
            EXPECT_FLOAT_EQ(min_(row.channel, source), row.minimum);
        }
    }

    void expectAbsent(const std::vector<std::uint16_t> &channels, std::int32_t source)
    {
        std::vector<Identity> rows;
        for (std::uint16_t channel : channels)
            rows.push_back({channel, 0, "------", "------", 0, 0xFF, 0, 0});
        expectRows(rows, source);
    }
};

TEST_F(ChannelIdentityTest, LiveSourceAnswersFromTheSharedConfiguration)
{
    loadLiveConfig();
    // Format 50, because fixedRows() expects one decimal for channel 211 and format 51 would give
    // three.
    writeLive(HeaderBuilder(50).bytes);
    expectRows(configuredRows(), 0);
    expectAbsent(absentConfiguredChannels(), 0);
    expectRows(fixedRows(), 0);
    expectRows(noChannelRows(), 0);
}

TEST_F(ChannelIdentityTest, NeverLoadedOrFailedSourceHasNoConfiguredChannels)
{
    std::vector<std::uint16_t> configured;
    for (const Identity &row : configuredRows())
        configured.push_back(row.channel);

    // The live configuration is loaded; the loaded source never was.
    loadLiveConfig();
    for (std::int32_t source : {1, 2}) {
        expectAbsent(configured, source);
        expectRows(fixedRows(), source);
        expectRows(noChannelRows(), source);
    }

    // A failed load leaves the live source without configured channels too.
    std::string damaged = channelConfig();
    // Byte 500 belongs to the table entry of channel 135, which is absent anyway. The load is
    // still expected to fail, so damage counts even where no descriptor is in use.
    damaged[500] = static_cast<char>(damaged[500] ^ 0x55);
    ASSERT_EQ(loadConfig_(writeFile("damaged.cfa", damaged).c_str(), 0, 0), 4);
    expectAbsent(configured, 0);
    expectRows(fixedRows(), 0);
}

TEST_F(ChannelIdentityTest, OtherSourcesHaveNoChannelsAtAll)
{
    loadLiveConfig();
    std::vector<std::uint16_t> channels = {1, 2, 77, 100, 140, 200, 231, 2000, 2159};
    for (std::int32_t source : {3, -1, 0x7FFFFFFF}) {
        expectAbsent(channels, source);
        for (std::uint16_t channel : channels)
            EXPECT_EQ(value_(source, channel), 0.0f) << channel << " of source " << source;
    }
}

TEST_F(ChannelIdentityTest, TextsStayValidWhileOtherChannelsAreAsked)
{
    loadLiveConfig();
    // The pointers are collected first and compared afterwards. A single buffer shared by the
    // answers would make them all read the last text.
    const char *bit1 = name_(2000, 0);
    const char *bit2 = name_(2001, 0);
    const char *relay = name_(2127, 0);
    const char *speed = name_(1, 0);
    const char *torque = name_(2, 0);
    const char *torqueUnits = units_(2, 0);
    EXPECT_STREQ(bit1, "DgIn1");
    EXPECT_STREQ(bit2, "DgIn2");
    EXPECT_STREQ(relay, "RyIn64");
    EXPECT_STREQ(speed, "Speed");
    EXPECT_STREQ(torque, "TORQUE1");
    EXPECT_STREQ(torqueUnits, "lbft/in");
}

TEST_F(ChannelIdentityTest, TimerTwoDecimalsFollowTheFormat)
{
    loadLiveConfig();
    // 0x8033 and 0x8032 are 51 and 50 with the top bit set. The bit must not count for this rule,
    // or 0x8032 would pass as a format above 51 and give three decimals.
    for (const auto &[word, decimals] :
         {std::pair<std::uint16_t, int> {50, 1}, {51, 3}, {53, 3}, {0x8033, 3}, {0x8032, 1}}) {
        writeLive(HeaderBuilder(word).bytes);
        EXPECT_EQ(format_(211, 0), decimals) << "version word " << word;
        EXPECT_EQ(format_(210, 0), 1) << "version word " << word;
    }
}

struct ValueCase
{
    std::uint16_t channel;
    float expected;
};

struct VersionCases
{
    std::uint16_t versionWord;
    std::vector<ValueCase> cases;
};

// The system channels of controllerFrame(), for formats 50 and 51 alike except timer 2.
std::vector<ValueCase> systemCases(bool millisecondTimer)
{
    // Channel 203 is the time of day in seconds: 14 x 3600 + 30 x 60 + 15.45 = 52215.45. Channels
    // 204 and 205 are words in tenths, 123 and 456.
    return {{200, 14},    {201, 30},    {202, 15.45f}, {203, 52215.45f},
            {204, 12.3f}, {205, 45.6f}, {206, 0},      {207, 1.5f},
            {208, -2.5f}, {209, 0},     {210, 1.1f},   {211, millisecondTimer ? 12.345f : 2.2f},
            {212, 3.3f},  {218, 9.9f},  {219, 0},      {220, 0.5f},
            {229, 9.5f},  {230, 10.5f}, {231, 42},     {232, 2024},
            {233, 6},     {234, 17},    {235, 3}};
}

// Values that no format rule changes.
std::vector<ValueCase> commonCases()
{
    // A refused value reads 0 just like an empty field, so the frame holds a word other than 0 for
    // channels 3, 5, 6, 15 and 16.
    return {
            {0, 0},       {3, 0}, // no-value type, although its word is not 0
            {5, 0}, // interpolated below the table's limit
            {6, 0}, // k = 8
            {9, 0}, // k = -1
            {10, 0}, // unknown type
            {15, 0}, // negative reading
            {16, 0}, // a scale that is not a number
            {7, 33}, // 1.5e6 / 50000 + 3
            {8, 7.5f}, // period count 0: the offset alone
            {77, 12.25f}, {130, 0}, // a table channel has no value of its own
            {18, 0}, // absent
            {180, 0},     {2000, 0}, {2159, 0}, {3000, 0},
    };
}

std::vector<ValueCase> plus(std::vector<ValueCase> a, const std::vector<ValueCase> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<VersionCases> &valueTable()
{
    // Analog: 1000 x 0.5 + 10; (1000 - 200) x 0.25 - 5; -300 x 2; then x 0.125 for 52 and 54.
    // Linearised channel 4: reading 448 gives r = 896 (h 3, f 128) in table 1: 81.4; r / 8 =
    // 112 (h 0, f 112): -31.4. Channel 14: r = 8192 lies past the table, r / 8 = 1024 is its
    // point 4: 100.1. Channel 17: r = 14 gives -49.7, just above the limit.
    const std::vector<ValueCase> plain = {{1, 510}, {2, 195}, {13, -600}, {100, 1020}};
    // The factor applies to the reading and not to the offset of the descriptor: 1000 x 0.125 x
    // 0.5 + 10 = 72.5, and 800 x 0.125 x 0.25 - 5 = 20. Channel 100 follows with 2 x 72.5 = 145.
    const std::vector<ValueCase> eighth = {{1, 72.5f}, {2, 20}, {13, -75}, {100, 145}};
    const std::vector<ValueCase> wholeR = {{4, 81.4f}, {14, 0}, {17, -49.7f}};
    // Dividing by 8 turns two cases around: channel 14 comes back into the table, while channel 17
    // falls from 14 to less than 2, below the limit, and reads 0.
    const std::vector<ValueCase> dividedR = {{4, -31.4f}, {14, 100.1f}, {17, 0}};
    const std::vector<ValueCase> noTransmission = {{140, 0}, {171, 0}};
    const std::vector<ValueCase> transmission = {{140, 3}, {171, -8.5f}};
    // Three rules change at different formats. The eighth holds for 52 and 54, the divided r for
    // 52, 54 and from 60 on, and the transmission channels have values from 53 on. Format 60
    // therefore pairs plain analog values with a divided r.
    static const std::vector<VersionCases> table = {
            {50, plus(plus(plus(plain, wholeR), noTransmission), systemCases(false))},
            {51, plus(plus(plus(plain, wholeR), noTransmission), systemCases(true))},
            {52, plus(plus(eighth, dividedR), noTransmission)},
            {53, plus(plus(plus(plain, wholeR), transmission), systemCases(true))},
            {54, plus(plus(eighth, dividedR), transmission)},
            {60, plus(plus(plain, dividedR), transmission)},
            // Format 52 with the flag bit: not exactly 52 for the analog rule, but 60 or more
            // for the linearised one.
            {0x8034, plus(plus(plain, dividedR), noTransmission)},
    };
    return table;
}

TEST_F(ChannelModelTest, LiveValuesFollowTheRulesOfEachFormat)
{
    loadLiveConfig();
    for (const VersionCases &version : valueTable()) {
        writeLive(HeaderBuilder(version.versionWord).bytes);
        for (const ValueCase &c : plus(version.cases, commonCases()))
            EXPECT_FLOAT_EQ(value_(0, c.channel), c.expected)
                    << "channel " << c.channel << ", version word " << version.versionWord;
    }
}

TEST_F(ChannelModelTest, LiveDataOfAnOlderFormatIsNotValued)
{
    loadLiveConfig();
    writeLive(HeaderBuilder(53).bytes);
    // Makes sure that there were values to lose: line number 42 is read before the header goes
    // back to format 45.
    ASSERT_FLOAT_EQ(value_(0, 231), 42);
    writeLive(HeaderBuilder(45).bytes);
    for (std::uint16_t channel : {1, 7, 77, 140, 200, 231})
        EXPECT_EQ(value_(0, channel), 0.0f) << channel;
}

TEST_F(ChannelModelTest, LoadedSourceReadsNothingBeforeATestIsLoaded)
{
    loadLiveConfig();
    writeLive(HeaderBuilder(53).bytes);
    ASSERT_FLOAT_EQ(value_(0, 1), 510);
    for (std::int32_t source : {1, 2})
        for (std::uint16_t channel : {1, 7, 77, 140, 203, 231})
            EXPECT_EQ(value_(source, channel), 0.0f) << channel << " of source " << source;
}

// The fields of a line of format 50 and later that the conversion turns around, as
// (offset, width), and those of the I/O area of a live frame.
std::vector<std::pair<std::size_t, std::size_t>> lineFields()
{
    std::vector<std::pair<std::size_t, std::size_t>> fields;
    const auto run = [&](std::size_t offset, std::size_t width, int count) {
        for (int i = 0; i < count; ++i)
            fields.emplace_back(offset + width * i, width);
    };
    run(0, 4, 6);
    // Bytes 24 to 35 are left out: the time stamp stays in the controller's order, its two-byte
    // hundredths and year included.
    run(36, 2, 2);
    run(40, 2, 70);
    run(180, 2, 2);
    run(186, 2, 9);
    run(206, 4, 2);
    run(214, 4, 11);
    run(258, 4, 1);
    return fields;
}

std::vector<std::pair<std::size_t, std::size_t>> transmissionFields()
{
    // A four-byte field at 262 and the 32 transmission channels: 33 x 4 = 132 bytes, from 262 up
    // to the end of the line at 394.
    std::vector<std::pair<std::size_t, std::size_t>> fields = {{262, 4}};
    for (int i = 0; i < 32; ++i)
        fields.emplace_back(266 + 4 * i, 4);
    return fields;
}

std::vector<std::pair<std::size_t, std::size_t>> ioFields()
{
    // Offsets in the layout of format 53, where the I/O area starts at 394. The I/O area of an
    // older layout has to be moved there before they apply.
    std::vector<std::pair<std::size_t, std::size_t>> fields;
    for (std::size_t offset :
         {398, 416, 430, 432, 444, 446, 448, 450, 612, 614, 616, 618, 630, 642, 652})
        fields.emplace_back(offset, 2);
    for (std::size_t offset : {400, 644, 648})
        fields.emplace_back(offset, 4);
    return fields;
}

// Reverses the bytes of the listed fields in place. A field listed twice would be turned back
// again, and a field has to lie within the frame.
void turn(std::vector<std::uint8_t> &bytes,
          const std::vector<std::pair<std::size_t, std::size_t>> &fields)
{
    for (const auto &[offset, width] : fields)
        std::reverse(bytes.begin() + offset, bytes.begin() + offset + width);
}

std::vector<std::uint8_t> patternFrame()
{
    std::vector<std::uint8_t> frame(FrameSize);
    // Neighbouring bytes differ by 7, modulo 256, so a field turned by mistake or left unturned
    // shows. The values repeat after 256 bytes, so a shift by the 132 bytes of the transmission
    // area shows too.
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // With 0 here the frame is a data line; 1 makes it a comment, which is not converted.
    frame[184] = 0;
    return frame;
}

std::string asString(const std::vector<std::uint8_t> &bytes)
{
    return {bytes.begin(), bytes.end()};
}

TEST_F(ChannelModelTest, LiveFrameOfFormatFiftyThreeIsTurnedFieldByField)
{
    writeLive(HeaderBuilder(53).bytes, std::string(FrameSize, '\0'));
    clearFrameConvertedField();
    const std::vector<std::uint8_t> sent = patternFrame();
    write_(2, reinterpret_cast<const char *>(sent.data()), FrameSize);

    std::vector<std::uint8_t> expected = sent;
    turn(expected, lineFields());
    turn(expected, transmissionFields());
    turn(expected, ioFields());
    EXPECT_EQ(liveFrameBytes(), expected);
    EXPECT_EQ(frameConvertedField(), 1u);
}

TEST_F(ChannelModelTest, LiveFrameOfAnOlderLayoutHasItsIoAreaMovedBehindTheTransmissions)
{
    for (std::uint16_t word : {52, 50, 0x8034}) {
        SCOPED_TRACE("version word " + std::to_string(word));
        writeLive(HeaderBuilder(word).bytes, std::string(FrameSize, '\0'));
        const std::vector<std::uint8_t> sent = patternFrame();
        write_(2, reinterpret_cast<const char *>(sent.data()), FrameSize);

        std::vector<std::uint8_t> expected = sent;
        turn(expected, lineFields());
        // The 284 bytes are taken from the frame as sent and go to 394, where they end with the
        // frame at 678. The 132 bytes before them are cleared afterwards, since the old I/O area
        // began there, and the I/O fields are turned last because their offsets count from the new
        // place.
        std::copy(sent.begin() + 262, sent.begin() + 262 + 284, expected.begin() + 394);
        std::fill(expected.begin() + 262, expected.begin() + 394, 0);
        turn(expected, ioFields());
        EXPECT_EQ(liveFrameBytes(), expected);
    }
}

TEST_F(ChannelModelTest, CommentLineIsLeftAsItCameButCountsAsConverted)
{
    writeLive(HeaderBuilder(52).bytes, std::string(FrameSize, '\0'));
    clearFrameConvertedField();
    std::vector<std::uint8_t> sent = patternFrame();
    // Even in format 52 the I/O area of such a frame stays where it is, though the field is set to
    // 1.
    sent[184] = 1;
    write_(2, reinterpret_cast<const char *>(sent.data()), FrameSize);
    EXPECT_EQ(liveFrameBytes(), sent);
    EXPECT_EQ(frameConvertedField(), 1u);
}

// The same channels read from a test loaded in this process.
class LoadedChannelTest : public ChannelModelTest
{
protected:
    void SetUp() override
    {
        ChannelModelTest::SetUp();
        if (HasFatalFailure())
            return;
        loadStored_ = fn<std::int32_t(const char *, std::int32_t)>("QKLoadStoredData");
        // Takes the line number, counted from 1, and gives 0 for a data line and -1 for a comment
        // line.
        loadFrame_ = fn<std::int32_t(std::int32_t, std::int32_t)>("QKLoadStoredDataFrame");
    }

    std::int32_t loadTest(std::uint16_t versionWord, const std::string &config = channelConfig())
    {
        qktestdata::QkdSections sections;
        sections.config = config;
        // A stored line has no I/O area, so the live frame is cut to its first 394 bytes. The same
        // line is stored twice, which is why the header is given a line count of 2.
        sections.data = HeaderBuilder(versionWord, 2).bytes + controllerFrame().substr(0, LineSize)
                + controllerFrame().substr(0, LineSize);
        const std::string path = writeFile("test.qkd", qktestdata::qkdImage(sections)).string();
        return loadStored_(path.c_str(), 0);
    }

    std::int32_t (*loadStored_)(const char *, std::int32_t) = nullptr;
    std::int32_t (*loadFrame_)(std::int32_t, std::int32_t) = nullptr;
};

TEST_F(LoadedChannelTest, LoadedTestIsValuedThroughSourcesOneAndTwo)
{
    const std::vector<VersionCases> &table = valueTable();
    for (const VersionCases &version : table) {
        // The loaded frame carries no I/O area: a format-52 line only loses its transmission
        // values, as the live frame does.
        ASSERT_EQ(loadTest(version.versionWord), 0) << version.versionWord;
        ASSERT_EQ(loadFrame_(2, 0), 0);
        for (std::int32_t source : {1, 2})
            for (const ValueCase &c : plus(version.cases, commonCases()))
                EXPECT_FLOAT_EQ(value_(source, c.channel), c.expected)
                        << "channel " << c.channel << " of source " << source << ", version word "
                        << version.versionWord;
    }
}

TEST_F(LoadedChannelTest, LoadedConfigurationIsItsOwnSource)
{
    // The live source has another configuration: channel 1 only.
    ConfigBuilder live;
    live.add({1, 0, "LiveSpd", "rpm", 3, 0, 0, {{26, 10.0}}, ""});
    loadLiveConfig(live.finish());
    ASSERT_EQ(loadTest(53), 0);
    EXPECT_STREQ(name_(1, 0), "LiveSpd");
    EXPECT_STREQ(name_(1, 1), "Speed");
    EXPECT_EQ(format_(1, 0), 3);
    EXPECT_EQ(format_(1, 1), 0);
    EXPECT_EQ(valid_(2, 0), 0);
    EXPECT_EQ(valid_(2, 1), 1);
    EXPECT_STREQ(name_(100, 2), "Power");
    EXPECT_FLOAT_EQ(max_(4, 1), 1000);
}

// The loaded configuration can change under the same channel numbers: by the next load, by a
// configuration loaded into the loaded source, or by a failed load. The answers follow each.
TEST_F(LoadedChannelTest, AnswersFollowEveryChangeOfTheLoadedConfiguration)
{
    ASSERT_EQ(loadTest(53), 0);
    ASSERT_EQ(valid_(2, 1), 1);
    const float before = value_(1, 2);

    ConfigBuilder other;
    other.add({1, 0, "Other", "rpm", 3, 0, 0, {{26, 10.0}}, ""});
    // The 1 after the path makes this load replace the configuration of the loaded test. Channel 2
    // is not in the new one and must lose its value with it.
    ASSERT_EQ(loadConfig_(writeFile("other.cfa", other.finish()).c_str(), 1, 0), 0);
    EXPECT_STREQ(name_(1, 1), "Other");
    EXPECT_EQ(valid_(2, 1), 0);
    EXPECT_FLOAT_EQ(value_(1, 2), 0.0f);

    ASSERT_EQ(loadTest(53), 0);
    EXPECT_STREQ(name_(1, 1), "Speed");
    EXPECT_FLOAT_EQ(value_(1, 2), before);

    EXPECT_NE(loadStored_(writeFile("broken.qkd", "not a test").c_str(), 0), 0);
    // The failed load must not leave the earlier test in place: channel 1 was valid until then.
    EXPECT_EQ(valid_(1, 1), 0);
    EXPECT_FLOAT_EQ(value_(1, 1), 0.0f);
}

// A generated engine run in a QKD file: every line's measured, linearised, constant, system and
// transmission channels read as the generator meant them.
TEST_F(LoadedChannelTest, GeneratedRunReadsAsTheGeneratorMeantIt)
{
    for (std::uint16_t version : {50, 51, 52, 53, 54}) {
        SCOPED_TRACE("format " + std::to_string(version));
        qktestdata::Options options;
        options.formatVersion = version;
        options.lineCount = 40;
        options.commentEvery = 15;
        const qktestdata::TestData data = qktestdata::generateEngineRun(options);
        qktestdata::QkdSections sections;
        sections.config = data.config;
        sections.data = data.rawFile();
        const std::string path = writeFile("run.qkd", qktestdata::qkdImage(sections)).string();
        ASSERT_EQ(loadStored_(path.c_str(), 0), 0);

        std::vector<std::uint16_t> channels;
        for (const qktestdata::Channel &channel : data.channels) {
            // Formula and table channels have the types 6 and 126 and are left out.
            if (channel.type <= 5)
                channels.push_back(channel.number);
        }
        for (std::uint16_t channel = 140; channel <= 235; ++channel) {
            if (channel <= 171 || channel >= 200)
                channels.push_back(channel);
        }

        for (std::uint32_t line = 1; line <= options.lineCount; ++line) {
            if (data.isComment(line)) {
                EXPECT_EQ(loadFrame_(static_cast<std::int32_t>(line), 0), -1) << line;
                continue;
            }
            ASSERT_EQ(loadFrame_(static_cast<std::int32_t>(line), 0), 0) << line;
            int compared = 0;
            for (std::uint16_t channel : channels) {
                // An empty result means that the generator has no value to compare for this
                // channel. Such channels are skipped without a failure, so the counter has to show
                // that enough were compared.
                const std::optional<double> expected = data.expectedValue(line, channel);
                if (!expected)
                    continue;
                EXPECT_FLOAT_EQ(value_(1, channel), static_cast<float>(*expected))
                        << "channel " << channel << " of line " << line;
                ++compared;
            }
            // More than the 36 system channels: the configured ones were compared too.
            EXPECT_GT(compared, 36) << line;
        }
    }
}
