// The controller commands, checked byte for byte against the records that the stand-in
// communications program received, their answers, what happens without a live communications
// program, and the input bits read from a live frame.

#include "qklib/control_block.h"
#include "qklib/export_table.h"
#include "tests/qklib/comms_fixture.h"

#include "platform/clock.h"
#include "platform/shared_memory.h"
#include "support/byte_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using qklib::ControlBlock;
using qktest::hexBytes;

// Hex bytes as the tables spell them, grouped by field, without the blanks between groups.
std::string packed(std::string hex)
{
    std::erase(hex, ' ');
    return hex;
}

// One export called with fixed arguments, and what the communications program must get: the
// message ("link" or "file"), the request code and the whole record in hex (length word
// included), or "-" for a request without a record.
struct CommandCase
{
    std::string label;
    // Carries its arguments with it, so a test can run the whole table in one loop and look at
    // nothing but the result.
    std::function<std::int32_t()> call;
    std::string kind;
    // Many link commands share 201 and are told apart by their record alone, so the code by itself
    // does not identify a command.
    std::int32_t code;
    std::string record;
};

class ControllerCommandTest : public qktest::CommsTest
{
protected:
    template<typename Sig>
    std::function<Sig> bind(const char *name)
    {
        // Wrapping the pointer in a std::function gives the lambdas in cases() something they can
        // copy and keep after that method has returned.
        return std::function<Sig>(fn<Sig>(name));
    }

    // The line the stand-in writes for a request it answered with `answer`. A record travels in
    // a slot taken for exactly its length; every record gets slot 0, as its reader freed the
    // slot of the one before.
    static std::string expectedLine(const CommandCase &c, std::int32_t answer = 0)
    {
        const std::string record = packed(c.record);
        // Two hex digits make one byte: "06000000 06 09" packs to 12 digits, so autozero is
        // expected as "link 201 0 kept=6 060000000609 0". A request without a record shows slot -1
        // and zero bytes kept.
        const std::string slot = record == "-"
                ? "-1 kept=0 -"
                : "0 kept=" + std::to_string(record.size() / 2) + " " + record;
        return c.kind + " " + std::to_string(c.code) + " " + slot + " " + std::to_string(answer);
    }

    // Builds the table afresh on each call. The lambdas capture the bound exports by value, since
    // the returned vector outlives these locals; a capture by reference would dangle. The helper
    // for exports without arguments holds only the fixture pointer and is used while the table is
    // being built.
    std::vector<CommandCase> cases()
    {
        // Floats travel in three bytes, high byte first: a sign bit, seven exponent bits with a
        // bias of 63, and 16 fraction bits after an implied one. So 1 is 3f0000, -2 is c00000, and
        // 2.5, which is 1.25 times 2, is 404000. Zero is three zero bytes. The record is 11 bytes:
        // length word 4, command byte 1, two floats of 3.
        auto setpoint = bind<std::int32_t(float, float)>("QKChangeSetpoint");
        auto modes = bind<std::int32_t(std::uint8_t, std::uint8_t)>("QKChangeControlModes");
        // Setpoint 1 gets command byte 02 and other numbers get 03, which is why the table also
        // tries 0. The value 65536 is 2 to the 16th, so its first byte is 63 + 16 = 79, or 4f.
        auto increment = bind<std::int32_t(std::int32_t, float)>("QKIncrementSetpoint");
        // The line number goes out high byte first, 300 being 01 2c, although the length word in
        // front of it is low byte first.
        auto startAt = bind<std::int32_t(std::uint16_t)>("QKStartTestAtLine");
        // The second argument does not reach the record: 1234 is passed, yet only the channel 9
        // follows the command byte.
        auto autozero = bind<std::int32_t(std::uint8_t, std::int32_t)>("QKAutozeroChannel");
        auto constant = bind<std::int32_t(std::uint8_t, float)>("QKSetConstant");
        // Here the integer is sent low byte first, so 0x11223344 becomes 44 33 22 11.
        auto calibrate = bind<std::int32_t(std::uint8_t, std::int32_t)>("QKCalibrateChannel");
        // The third argument is not sent as a field; it selects the command byte, 11 when it is 1
        // and 0c when it is 0. The value is low byte first, so -2 becomes fe ff ff ff.
        auto memory = bind<std::int32_t(std::uint8_t, std::int32_t, std::int32_t)>(
                "QKSetMemoryChannel");
        // Length 0f is 15: length word 4, command byte 1, two single bytes, then two integers of 4
        // bytes, low byte first.
        auto interpolation
                = bind<std::int32_t(std::uint8_t, std::uint8_t, std::int32_t, std::int32_t)>(
                        "QKSetInterpolationEntry");
        // Both relay commands send their integers high byte first, unlike the calibration and
        // memory commands. Using one byte order for all of them would break one group or the
        // other.
        auto relay = bind<std::int32_t(std::int32_t, std::int32_t)>("QKWriteRelay");
        // Shares command byte 12 with the reset command; the length tells them apart, 13 bytes
        // here against 5 there.
        auto relayNet = bind<std::int32_t(std::int32_t, std::int32_t)>("QKSetRelayNetState");
        auto byteCommand = bind<std::int32_t(std::uint8_t)>("QKSendByteCommand");
        auto comment = bind<std::int32_t(const char *)>("QKRecordCommentLine");
        auto dataLine = bind<std::int32_t(std::int32_t)>("QKRecordDataLine");
        // The letter turns into the request code, counted from 420 for 'A': 'C' gives 422 and 'E'
        // gives 424. No record goes along.
        auto softKey = bind<std::int32_t(std::uint8_t)>("QKDoSoftKeyFunction");
        auto bare = [this](const char *name) { return bind<std::int32_t()>(name); };

        // Length 3d is 61: the length word and a zero word of 4 bytes each, 52 characters of text
        // and the terminating zero.
        const std::string postmortem = "3d000000 00000000"s
                + hexBytes("Operator forced post mortem capture via Halvex node.") + "00";
        // The limits commands differ in their code and in the last record byte too, so a mix-up of
        // either one shows: on is 605 with 01, off is 604 with 00, reset is 606 with 02.
        return {
                {"setpoints 1 and -2", [=] { return setpoint(1.0f, -2.0f); }, "link", 201,
                 "0b000000 00 3f0000 c00000"},
                {"setpoints 0 and 2.5", [=] { return setpoint(0.0f, 2.5f); }, "link", 201,
                 "0b000000 00 000000 404000"},
                {"control modes", [=] { return modes(3, 0xFE); }, "link", 201,
                 "07000000 01 03 fe"},
                {"increment setpoint 1", [=] { return increment(1, 1.5f); }, "link", 201,
                 "08000000 02 3f8000"},
                {"increment setpoint 2", [=] { return increment(2, 65536.0f); }, "link", 201,
                 "08000000 03 4f0000"},
                {"increment other setpoint", [=] { return increment(0, -1.0f); }, "link", 201,
                 "08000000 03 bf0000"},
                {"start at line 300", [=] { return startAt(300); }, "link", 201,
                 "07000000 04 012c"},
                {"autozero", [=] { return autozero(9, 1234); }, "link", 201, "06000000 06 09"},
                {"constant 77", [=] { return constant(77, 2.5f); }, "link", 201,
                 "09000000 07 4d 404000"},
                {"calibrate", [=] { return calibrate(5, 0x11223344); }, "link", 201,
                 "0a000000 0b 05 44332211"},
                {"memory channel flagged", [=] { return memory(6, -2, 1); }, "link", 201,
                 "0a000000 11 06 feffffff"},
                {"memory channel", [=] { return memory(6, 0x01020304, 0); }, "link", 201,
                 "0a000000 0c 06 04030201"},
                {"interpolation entry", [=] { return interpolation(2, 3, 0x0A0B0C0D, -1); },
                 "link", 201, "0f000000 0d 02 03 0d0c0b0a ffffffff"},
                {"relay", [=] { return relay(12, 1); }, "link", 201,
                 "0d000000 10 0000000c 00000001"},
                {"relay net", [=] { return relayNet(0x01020304, -2); }, "link", 201,
                 "0d000000 12 01020304 fffffffe"},
                {"reset", bare("QKResetSystem"), "link", 201, "05000000 12"},
                {"byte command", [=] { return byteCommand(0x2A); }, "link", 201, "05000000 2a"},
                {"comment line", [=] { return comment("Bearing check"); }, "link", 202,
                 "2d000000" + hexBytes("Bearing check") + std::string(2 * 28, '0')},
                {"post mortem", bare("QKPostmortemCapture"), "file", 603, postmortem},
                {"pause autotest", bare("QKPauseAutotest"), "file", 601, "06000000 0100"},
                {"resume autotest", bare("QKResumeAutotest"), "file", 602, "06000000 0000"},
                {"limits on", bare("QKLimitsOn"), "file", 605, "06000000 0001"},
                {"limits off", bare("QKLimitsOff"), "file", 604, "06000000 0000"},
                {"limits reset", bare("QKLimitsReset"), "file", 606, "06000000 0002"},
                {"record data line", [=] { return dataLine(77); }, "file", 419, "-"},
                {"soft key A", [=] { return softKey('A'); }, "file", 420, "-"},
                {"soft key C", [=] { return softKey('C'); }, "file", 422, "-"},
                {"soft key E", [=] { return softKey('E'); }, "file", 424, "-"},
                {"erase recorded data", bare("QKEraseRecordedData"), "file", 425, "-"},
                {"end autotest", bare("QKEndAutotest"), "file", 426, "-"},
                {"start autotest", bare("QKStartAutotest"), "file", 427, "-"},
                {"toggle control", bare("QKToggleControl"), "file", 428, "-"},
                {"lock handheld", bare("QKLockHandheld"), "file", 432, "-"},
                {"unlock handheld", bare("QKUnlockHandheld"), "file", 433, "-"},
                {"erase last line", bare("QKEraseLastLine"), "file", 600, "-"},
        };
    }

    static bool allSlotsFree(const std::vector<std::uint8_t> &control)
    {
        // The block is laid over a copy because the snapshot arrives as const, and callers go on
        // to compare it with later ones.
        std::vector<std::uint8_t> copy = control;
        const ControlBlock block(copy);
        for (std::uint32_t slot = 0; slot < ControlBlock::TxSlotCount; ++slot) {
            if (!block.slotIsFree(slot))
                return false;
        }
        return true;
    }
};

TEST_F(ControllerCommandTest, EveryExportHasBothSpellings)
{
    // Counts the entries looked at, since a table without this family would otherwise pass with
    // nothing checked.
    int commands = 0;
    for (const qklib::ExportEntry &entry : qklib::ExportTable) {
        if (entry.family != qklib::ExportFamily::ControllerCommands)
            continue;
        SCOPED_TRACE(std::string(entry.name));
        ++commands;
        void *plain = library().symbol(entry.name);
        EXPECT_NE(plain, nullptr);
        // Equality alone would also hold if neither name were found, as both lookups would give
        // null; the check above rules that out.
        EXPECT_EQ(library().symbol("_"s + std::string(entry.name)), plain);
    }
    EXPECT_GT(commands, 0) << "the table lists no controller command";
}

TEST_F(ControllerCommandTest, EachCommandSendsItsRecord)
{
    startComms();
    for (const CommandCase &c : cases()) {
        SCOPED_TRACE(c.label);
        // Taken before the call, so the test can tell that exactly one line was added, not merely
        // that the last line looks right.
        const std::size_t before = requests().size();
        EXPECT_EQ(c.call(), 0);
        const std::vector<std::string> lines = requests();
        // Must stop the test here: without a new line, back() would read an older request, or an
        // empty list on the first round.
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back(), expectedLine(c));
    }
    // expectedLine() relies on this too: a record left in slot 0 would push the next one into
    // another slot.
    EXPECT_TRUE(allSlotsFree(controlBytes()));
}

TEST_F(ControllerCommandTest, AnswersOfTheCommunicationsProgramArePassedOn)
{
    startComms({"--busy", "201", "--busy", "202", "--busy", "419", "--busy", "603", "--answer",
                "605=17", "--answer", "426=3"});
    auto autozero = fn<std::int32_t(std::uint8_t, std::int32_t)>("QKAutozeroChannel");
    auto comment = fn<std::int32_t(const char *)>("QKRecordCommentLine");
    auto dataLine = fn<std::int32_t(std::int32_t)>("QKRecordDataLine");
    EXPECT_EQ(autozero(1, 0), 2);
    EXPECT_EQ(comment("note"), 2);
    EXPECT_EQ(dataLine(0), 2);
    EXPECT_EQ(fn<std::int32_t()>("QKPostmortemCapture")(), 2);
    EXPECT_EQ(fn<std::int32_t()>("QKLimitsOn")(), 17);
    EXPECT_EQ(fn<std::int32_t()>("QKEndAutotest")(), 3);
    // 604 was given no special answer, so this 0 shows that the settings of the other codes do not
    // spill over.
    EXPECT_EQ(fn<std::int32_t()>("QKLimitsOff")(), 0);

    const std::vector<std::string> lines = requests();
    // The loop below indexes the answers by line, so the two lists must have the same length.
    ASSERT_EQ(lines.size(), 7u);
    const std::vector<std::string> answers = {"2", "2", "2", "2", "17", "3", "0"};
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(fields(lines[i]).back(), answers[i]) << lines[i];
    // A busy answer still came from a reader that took the record out of its slot.
    EXPECT_TRUE(allSlotsFree(controlBytes()));
}

TEST_F(ControllerCommandTest, WithoutCommunicationsProgramNothingIsTakenOrSent)
{
    // The whole control block is compared later, not just its slots, so any counter or flag left
    // changed by a refused call shows as well.
    const std::vector<std::uint8_t> before = controlBytes();
    ASSERT_TRUE(allSlotsFree(before));
    for (const CommandCase &c : cases())
        EXPECT_EQ(c.call(), 1) << c.label;
    // More calls than there are slots: had any of them kept its slot, a take would have had
    // to release others by force.
    EXPECT_EQ(controlBytes(), before);
    EXPECT_TRUE(allSlotsFree(controlBytes()));
}

TEST_F(ControllerCommandTest, DeadCommunicationsProgramAnswersNoLink)
{
    startComms();
    killComms();
    // The premise of the test: the status still claims a link after the kill, so an export that
    // trusted the status alone would send into nothing instead of returning 1.
    ASSERT_GE(fn<std::int32_t()>("QKGetCommStatus")(), ControlBlock::LinkUp)
            << "it died without unregistering";
    const std::vector<std::uint8_t> before = controlBytes();
    for (const CommandCase &c : cases())
        EXPECT_EQ(c.call(), 1) << c.label;
    EXPECT_EQ(controlBytes(), before);
    EXPECT_TRUE(allSlotsFree(controlBytes()));
    EXPECT_TRUE(requests().empty());
}

TEST_F(ControllerCommandTest, SoftKeysOutsideAToEAreRefusedUnsent)
{
    startComms();
    auto softKey = fn<std::int32_t(std::uint8_t)>("QKDoSoftKeyFunction");
    // '@' and 'F' lie directly beside the range, 'a' and 'e' check that case matters, and 0xC1 is
    // 'A' with the top bit set, which would pass if that bit were masked off.
    const std::uint8_t letters[] = {'F', '@', 'a', 'e', 0, 0xC1};
    for (std::uint8_t letter : letters)
        EXPECT_EQ(softKey(letter), 7) << int(letter);
    EXPECT_TRUE(requests().empty());
    // A valid letter on the same link shows that the empty list above came from the refusal and
    // not from a dead link. 'B' is 420 + 1.
    EXPECT_EQ(softKey('B'), 0);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests().back(), "file 421 -1 kept=0 - 0");
}

TEST_F(ControllerCommandTest, CommentLineIsCutAtFortyCharactersAndZeroFilled)
{
    startComms();
    auto comment = fn<std::int32_t(const char *)>("QKRecordCommentLine");
    // Exactly at the limit: a cut at 39 or 41 would change the payload of this text or of the
    // longer one below.
    const std::string forty = "0123456789abcdefghijABCDEFGHIJ0123456789";
    ASSERT_EQ(forty.size(), 40u);
    struct Case
    {
        std::string text;
        std::string payload; // the 41 bytes after the length word
    };
    // Each payload is 40 characters and a final zero. "M\xFChle 3" has 7 bytes, so 34 zeros
    // follow, and its byte above 7F must pass unchanged. The longest text loses "and more" and
    // still ends in a zero.
    const Case cases[] = {
            {"", std::string(41, '\0')},
            {"M\xFChle 3", "M\xFChle 3" + std::string(34, '\0')},
            {forty, forty + '\0'},
            {forty + "and more", forty + '\0'},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(comment(c.text.c_str()), 0) << c.text;
        // 45 bytes kept, 2d in hex, are the length word of 4 and the payload of 41, whatever the
        // length of the text.
        EXPECT_EQ(requests().back(), "link 202 0 kept=45 2d000000" + hexBytes(c.payload) + " 0");
    }

    // A short text in a buffer of its own size: nothing past its terminator is read (the
    // sanitizer build catches a read of the full 40 bytes).
    const auto shortText = std::make_unique<char[]>(3);
    shortText[0] = 'o';
    shortText[1] = 'k';
    shortText[2] = '\0';
    EXPECT_EQ(comment(shortText.get()), 0);
    EXPECT_EQ(requests().back(),
              "link 202 0 kept=45 2d000000" + hexBytes("ok" + std::string(39, '\0')) + " 0");

    // The list already holds the earlier comments, so the null case is checked by an unchanged
    // count and not by an empty list.
    const std::size_t sent = requests().size();
    EXPECT_EQ(comment(nullptr), 3);
    EXPECT_EQ(requests().size(), sent) << "a null comment is not sent";
}

// Pins the time zone to UTC and the clock to a chosen second, since the command sends local time.
// Both outlast a single test in the process and are therefore put back in TearDown().
class SystemTimeTest : public ControllerCommandTest
{
protected:
    void SetUp() override
    {
        ControllerCommandTest::SetUp();
        // The text is copied before setenv, which may overwrite the storage that getenv points
        // into.
        if (const char *tz = std::getenv("TZ"))
            savedTz_ = tz;
        ::setenv("TZ", "UTC", 1);
    }

    void TearDown() override
    {
        // Takes the fixed clock of the last case out again, so later tests do not run at that
        // moment.
        platform::setEpochSourceForTest({});
        if (savedTz_)
            ::setenv("TZ", savedTz_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ControllerCommandTest::TearDown();
    }

private:
    // Stays empty if TZ was not set at all; TearDown() then removes the variable instead of
    // setting it.
    std::optional<std::string> savedTz_;
};

TEST_F(SystemTimeTest, SendsTheLocalTimeFields)
{
    startComms();
    auto setTime = fn<std::int32_t()>("QKSetSystemTime");
    struct Case
    {
        const char *moment;
        std::int64_t epoch;
        std::string fields; // hour, minute, second, day, month, year, day of week
    };
    // The day of the week counts from Sunday as 1, so Wednesday is 04 and Friday 06. Months count
    // from 1, and the year is sent as its last two digits: 1999 gives 99, or 63 in hex, and 2000
    // gives 00.
    const Case cases[] = {
            {"Wednesday 2008-03-05 14:07:09", 1204726029, "0e 07 09 05 03 08 04"},
            {"Friday 1999-12-31 23:59:58", 946684798, "17 3b 3a 1f 0c 63 06"},
            {"Sunday 2000-01-02 00:00:00", 946771200, "00 00 00 02 01 00 01"},
    };
    for (const Case &c : cases) {
        platform::setEpochSourceForTest([epoch = c.epoch] { return epoch; });
        EXPECT_EQ(setTime(), 0) << c.moment;
        // The record has no command byte: 11 bytes are the length word and the seven time fields.
        EXPECT_EQ(requests().back(), "link 201 0 kept=11 0b000000" + packed(c.fields) + " 0")
                << c.moment;
    }
}

// The input bits that the communications program writes into the live frame's I/O area.
class InputBitTest : public ControllerCommandTest
{
protected:
    void SetUp() override
    {
        ControllerCommandTest::SetUp();
        // A failed ASSERT in the base SetUp() only leaves that function, so without this test the
        // lookups below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        readInput_ = fn<std::int32_t(std::int32_t, std::int32_t)>("QKReadInput");
        relayNet_ = fn<std::int32_t(std::int32_t, std::int32_t)>("QKGetRelayNetState");
    }

    // Starts the communications program with a live header of format 53, whose live frames
    // carry their I/O area at 394 as they come, and takes that header.
    void startWithCurrentFormat()
    {
        std::string header(3370, '\0');
        // Puts the format number at offset 757, high byte first, so the bytes there are 00 35.
        qkbytes::writeBE16(header.data(), 757, 53);
        startComms({"--header", writeFile("header.bin", header).string()});
        ASSERT_EQ(fn<std::int32_t(std::int32_t)>("QKLoadCurrentDataHeader")(0), 0);
    }

    // A frame with these bits set: relay inputs 1, 10, 64; digital inputs 9, 32; relay net bits
    // 2, 10, 100, 128 of bank 1 and 3, 64 of the other bank. The bytes just outside the banks are
    // all ones, so a read one byte off shows.
    static std::string ioFrame()
    {
        // Bits count from 1, lowest bit of the first byte first: bit n is in byte (n - 1) / 8 at
        // position (n - 1) % 8. Relay inputs begin at 404, so bit 10 is byte 405, mask 02. Digital
        // inputs begin at 412, so bit 9 is byte 413, mask 01.
        std::string frame(678, '\0');
        frame[403] = '\xFF';
        frame[404] = '\x01';
        frame[405] = '\x02';
        frame[411] = '\x80';
        frame[413] = '\x01';
        frame[415] = '\x80';
        frame[416] = '\xFF';
        frame[417] = '\xFF';
        frame[652] = '\xFF';
        frame[653] = '\xFF';
        frame[654] = '\x02';
        frame[655] = '\x02';
        // Bank 1 of the relay net begins at 654: bit 100 is byte 12 of the bank, position 3, hence
        // mask 08.
        frame[666] = '\x08';
        frame[669] = '\x80';
        // The other bank begins at 670, directly after bank 1, and its bit 64 is the top bit of
        // the frame's last byte.
        frame[670] = '\x04';
        frame[677] = '\x80';
        return frame;
    }

    void writeFrame(const std::string &frame)
    {
        // Buffer 2 is the live frame that both read functions take their bits from.
        fn<void(std::int32_t, const char *, std::int32_t)>("QKWriteSharedData")(
                2, frame.data(), static_cast<std::int32_t>(frame.size()));
    }

    void setConfigState(std::uint8_t state)
    {
        // Opens the same named segment that the library uses, so the change is seen by its next
        // call without going through an export.
        auto control = platform::SharedMemory::openExisting("QKGlobalDllData");
        ASSERT_TRUE(control);
        control->data()[ControlBlock::ConfigStateOffset] = state;
    }

    std::int32_t (*readInput_)(std::int32_t, std::int32_t) = nullptr;
    std::int32_t (*relayNet_)(std::int32_t, std::int32_t) = nullptr;
};

TEST_F(InputBitTest, EachBankReadsItsOwnBits)
{
    startWithCurrentFormat();
    writeFrame(ioFrame());
    struct Bank
    {
        const char *name;
        std::int32_t (*read)(std::int32_t, std::int32_t);
        std::int32_t bank;
        std::int32_t bits;
        std::vector<std::int32_t> set;
    };
    // Only bank number 1 is special; 0, 7, 2 and -1 show that other numbers fall to the second
    // bank of each function instead of being refused.
    const Bank banks[] = {
            {"relay inputs", readInput_, 1, 64, {1, 10, 64}},
            {"digital inputs", readInput_, 0, 32, {9, 32}},
            {"digital inputs, bank 7", readInput_, 7, 32, {9, 32}},
            {"relay net bank 1", relayNet_, 1, 128, {2, 10, 100, 128}},
            {"relay net other bank", relayNet_, 2, 64, {3, 64}},
            {"relay net bank -1", relayNet_, -1, 64, {3, 64}},
    };
    for (const Bank &b : banks) {
        SCOPED_TRACE(b.name);
        // Walks through the clear bits too, so a wrong mask or a shifted byte shows up as an
        // unexpected 1.
        for (std::int32_t bit = 1; bit <= b.bits; ++bit) {
            const bool set = std::find(b.set.begin(), b.set.end(), bit) != b.set.end();
            EXPECT_EQ(b.read(bit, b.bank), set ? 1 : 0) << "bit " << bit;
        }
        EXPECT_EQ(b.read(0, b.bank), -1);
        EXPECT_EQ(b.read(b.bits + 1, b.bank), -1);
        EXPECT_EQ(b.read(-5, b.bank), -1);
    }
    // A digital bit number beyond 32 is out of range even though relay inputs go to 64.
    EXPECT_EQ(readInput_(33, 0), -1);
    EXPECT_EQ(readInput_(33, 1), 0);
}

TEST_F(InputBitTest, RangeIsCheckedBeforeTheLiveConfigurationState)
{
    startWithCurrentFormat();
    writeFrame(ioFrame());
    // State 255 makes a valid bit answer -2, while a bit out of range must still answer -1.
    setConfigState(255);
    struct Case
    {
        bool relayNet; // QKGetRelayNetState, else QKReadInput
        std::int32_t bit;
        std::int32_t bank;
        std::int32_t expected;
    };
    const Case cases[] = {
            {false, 1, 1, -2},  {false, 9, 0, -2},  {false, 0, 1, -1}, {false, 33, 0, -1},
            {false, 65, 1, -1}, {true, 128, 1, -2}, {true, 3, 2, -2},  {true, 129, 1, -1},
            {true, 65, 2, -1},  {true, 0, 2, -1},
    };
    for (const Case &c : cases) {
        const auto read = c.relayNet ? relayNet_ : readInput_;
        EXPECT_EQ(read(c.bit, c.bank), c.expected)
                << (c.relayNet ? "relay net " : "input ") << c.bit << " bank " << c.bank;
    }

    // Any other state reads the bits.
    setConfigState(1);
    EXPECT_EQ(readInput_(1, 1), 1);
    EXPECT_EQ(relayNet_(128, 1), 1);
    // The direct neighbour of 255, to show that large values are not refused as a group.
    setConfigState(254);
    EXPECT_EQ(readInput_(9, 0), 1);
}

} // namespace
