// Requests of the library to the communications program, checked against what the stand-in
// communications program recorded: request codes, the records in their slots, the answers, and
// what happens without a live communications program.

#include "qklib/control_block.h"
#include "qklib/peer_messages.h"
#include "qklib/request_channel.h"
#include "tests/qklib/comms_fixture.h"

#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using qklib::ControlBlock;
using qktest::hexBytes;
using qktest::requestRecord;

// Calls the library's exported request functions in this process while a separate communications
// program records what reaches it, then compares return values with the recorded lines. The
// fixture looks the functions up once. A test then starts the program where it needs one, makes
// its calls and reads the record through requests(), while controlBytes() snapshots the shared
// control block to show that a refused call left no trace. The later suites need no communications
// program: they check the code ranges, the bounds of a transfer block and the shared data segments
// directly.
class RequestTest : public qktest::CommsTest
{
protected:
    void SetUp() override
    {
        CommsTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the lookups below
        // would go on without a loaded library.
        if (HasFatalFailure())
            return;
        sendFile_ = fn<std::int32_t(std::int32_t, const char *)>("QKSendFile");
        receiveFile_ = fn<std::int32_t(std::int32_t, const char *)>("QKReceiveFileToDisk");
        receiveMemory_ = fn<std::int32_t(std::int32_t, const char *)>("QKReceiveMemory");
        // Id and length are 16 bits wide here, while the other three functions take a 32-bit first
        // argument. The sign extension and the length limit tested below depend on this.
        transmitMemory_
                = fn<std::int32_t(std::int16_t, const char *, std::int16_t)>("QKTransmitMemory");
    }

    std::int32_t (*sendFile_)(std::int32_t, const char *) = nullptr;
    std::int32_t (*receiveFile_)(std::int32_t, const char *) = nullptr;
    std::int32_t (*receiveMemory_)(std::int32_t, const char *) = nullptr;
    std::int32_t (*transmitMemory_)(std::int16_t, const char *, std::int16_t) = nullptr;
};

// Runs one call per row and expects exactly one new recorded line each time. A recorded file line
// holds the word file, the request code, the slot, the kept size, the record in hex and the
// answer.
TEST_F(RequestTest, EachFileRequestCarriesItsCodeAndRecord)
{
    startComms();
    struct Case
    {
        bool send;
        std::int32_t type;
        std::int32_t code;
        std::string prefix; // the two bytes before the text for type 17
    };
    // Up to type 7 a send code is the type plus 412 and a receive code the type plus 404, so type
    // 5 gives 417 and 409. From type 9 on the codes are pairs with the receive code one higher, as
    // 434 and 435. The first type 17 prefix needs its explicit length because it contains a zero
    // byte, so the library cannot take the argument for plain text from its first byte.
    const std::vector<Case> cases = {
            {true, 1, 413, ""},
            {true, 2, 414, ""},
            {true, 5, 417, ""},
            {true, 9, 434, ""},
            {true, 11, 436, ""},
            {true, 13, 438, ""},
            {true, 17, 440, std::string("\x05\x00", 2)},
            {false, 2, 406, ""},
            {false, 5, 409, ""},
            {false, 6, 410, ""},
            {false, 7, 411, ""},
            {false, 9, 435, ""},
            {false, 11, 437, ""},
            {false, 13, 439, ""},
            {false, 17, 441, "\x01\x02"},
    };
    const std::string path = "C:\\Korvath\\Test\\Run 7.QKD";
    for (const Case &c : cases) {
        const std::string argument = c.prefix + path;
        // Counting from the current number of lines lets the cases share one running program.
        const std::size_t before = requests().size();
        const std::int32_t result = c.send ? sendFile_(c.type, argument.c_str())
                                           : receiveFile_(c.type, argument.c_str());
        EXPECT_EQ(result, 0) << c.code;
        const std::vector<std::string> lines = requests();
        ASSERT_EQ(lines.size(), before + 1) << c.code;
        // The slot was free again (its reader freed it), so every request gets slot 0.
        EXPECT_EQ(lines.back(),
                  "file " + std::to_string(c.code) + " 0 kept=256 "
                          + hexBytes(requestRecord(path, c.prefix)) + " 0");
    }
    std::vector<std::uint8_t> control = controlBytes();
    EXPECT_TRUE(ControlBlock(control).slotIsFree(0));
}

TEST_F(RequestTest, RecordsLongerThanTheDefaultSizeArriveWhole)
{
    startComms();
    // The path has 6 + 400 + 4 = 410 characters, so its record takes 4 + 410 + 1 = 415 bytes. That
    // is more than the 256 kept for the short records above, and the kept size must grow with it.
    const std::string longPath = "/data/" + std::string(400, 'p') + ".QKD";
    EXPECT_EQ(receiveFile_(9, longPath.c_str()), 0);
    ASSERT_EQ(requests().size(), 1u);
    const std::string record = requestRecord(longPath);
    EXPECT_EQ(requests().back(),
              "file 435 0 kept=" + std::to_string(record.size()) + " " + hexBytes(record) + " 0");

    // A record that does not fit a slot (4 + 2556 + 1 bytes) is refused before anything is
    // taken or sent.
    const std::vector<std::uint8_t> before = controlBytes();
    // 2556 characters need 2561 bytes and are refused with 3. The call with 2555 characters needs
    // 2560 and passes, which pins the limit from both sides.
    const std::string tooLong(2556, 'q');
    EXPECT_EQ(receiveFile_(9, tooLong.c_str()), 3);
    EXPECT_EQ(sendFile_(9, tooLong.c_str()), 3);
    EXPECT_EQ(controlBytes(), before);
    EXPECT_EQ(requests().size(), 1u);
    // One byte less fits exactly.
    EXPECT_EQ(receiveFile_(9, tooLong.substr(1).c_str()), 0);
    EXPECT_EQ(requests().size(), 2u);
}

TEST_F(RequestTest, BusyAnswerIsTheResult)
{
    // Type 2 is received with code 406 and type 11 with 437, so the two options hit one call each.
    // Type 3 matches neither option and gets the ordinary answer 0.
    startComms({"--busy", "406", "--answer", "437=17"});
    EXPECT_EQ(receiveFile_(2, "/tmp/a.lim"), 2);
    EXPECT_EQ(receiveFile_(11, "/tmp/b.dat"), 17) << "other answers are passed on";
    EXPECT_EQ(receiveFile_(3, "/tmp/c.dat"), 0);
    const std::vector<std::string> lines = requests();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(fields(lines[0]).back(), "2");
    EXPECT_EQ(fields(lines[0])[1], "406");
}

// Unknown types give 10 when sending and 9 when receiving. Type 1 is refused for receiving
// although it can be sent. The program is running, so an empty record means the refusal came from
// the type and not from a missing link.
TEST_F(RequestTest, TypesWithoutRequestCodeAreRefusedUnsent)
{
    startComms();
    for (std::int32_t type : {8, 10, 12, 14, 18, -1})
        EXPECT_EQ(sendFile_(type, "/tmp/x.dat"), 10) << type;
    for (std::int32_t type : {0, 1, 8, 18, -1})
        EXPECT_EQ(receiveFile_(type, "/tmp/x.dat"), 9) << type;
    EXPECT_TRUE(requests().empty());
}

// The file functions report the missing program with 1 and the memory functions with 9. The
// unchanged control block shows that no slot stays taken.
TEST_F(RequestTest, WithoutCommunicationsProgramNothingIsTakenOrSent)
{
    const std::vector<std::uint8_t> before = controlBytes();
    EXPECT_EQ(receiveFile_(2, "/tmp/a.lim"), 1);
    EXPECT_EQ(sendFile_(1, "/tmp/a.dat"), 1);
    EXPECT_EQ(receiveMemory_(3, "Area"), 9);
    EXPECT_EQ(transmitMemory_(3, "abc", 3), 9);
    EXPECT_EQ(controlBytes(), before);
}

TEST_F(RequestTest, DeadCommunicationsProgramAnswersNoLinkAndChangesNothing)
{
    startComms();
    // A killed program cannot unregister, so the status still reads as linked. The library has to
    // notice the death in another way, or these calls would report something other than a missing
    // link.
    killComms();
    auto commStatus = fn<std::int32_t()>("QKGetCommStatus");
    ASSERT_GE(commStatus(), ControlBlock::LinkUp) << "it died without unregistering";
    const std::vector<std::uint8_t> before = controlBytes();
    EXPECT_EQ(receiveFile_(2, "/tmp/a.lim"), 1);
    EXPECT_EQ(sendFile_(13, "/tmp/a.dat"), 1);
    EXPECT_EQ(receiveMemory_(3, "Area"), 9);
    EXPECT_EQ(transmitMemory_(3, "abc", 3), 9);
    EXPECT_EQ(controlBytes(), before);
    EXPECT_TRUE(requests().empty());
}

TEST_F(RequestTest, ReceiveMemoryNamesTheAreaToFill)
{
    const std::filesystem::path data = writeFile("memory.bin", "FILLED");
    startComms({"--memory", data.string()});
    // The caller creates the area and keeps it mapped. The request carries just its name, and the
    // program writes the file's six bytes into it before the call returns.
    auto area = platform::SharedMemory::createOrOpen("QKTestArea", 16);
    ASSERT_TRUE(area);
    EXPECT_EQ(receiveMemory_(-7, "QKTestArea"), 0);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests().back(),
              "receive-memory -7 0 " + hexBytes(requestRecord("QKTestArea")) + " 0");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(area->data()), 6), "FILLED");

    // The name travels in the same record form as a path, so the same length is refused with 3.
    const std::string longName(2556, 'n');
    EXPECT_EQ(receiveMemory_(1, longName.c_str()), 3) << "a name that does not fit a slot";
    EXPECT_EQ(requests().size(), 1u);
}

TEST_F(RequestTest, TransmitMemoryHandsTheBlockOverAndReleasesIt)
{
    // The answer is keyed by the message number here, since a memory request has no file request
    // code.
    startComms({"--answer", std::to_string(qklib::TransmitMemoryMessage) + "=5"});
    // The zero byte in the middle shows that the length argument decides how much is sent, not a
    // terminator.
    const std::string data("\x01\x02\x00\xFFtail", 8);
    // The id travels sign-extended from 16 bits.
    EXPECT_EQ(transmitMemory_(-2, data.data(), 8), 5);
    ASSERT_EQ(requests().size(), 1u);
    const std::vector<std::string> line = fields(requests().back());
    ASSERT_EQ(line.size(), 6u);
    EXPECT_EQ(line[0], "transmit-memory");
    EXPECT_EQ(line[1], "-2");
    const std::string record = qktest::unhex(line[3]);
    // The next line subtracts the four leading bytes and the terminator from the size, which would
    // wrap around for a shorter record.
    ASSERT_GE(record.size(), 5u);
    const std::string name = record.substr(4, record.size() - 5);
    EXPECT_EQ(name.rfind("QK_XMT_MEMORY_BUFF_", 0), 0u) << name;
    // Building the record again from the extracted name also checks the leading bytes and the
    // terminator that were cut off.
    EXPECT_EQ(record, requestRecord(name));
    EXPECT_EQ(line[4], hexBytes(data));
    EXPECT_EQ(line[5], "5");
    EXPECT_FALSE(platform::SharedMemory::openExisting(name)) << "the block is released";

    const std::string big(600, 'b');
    // 508 bytes is the most one call takes. 509 and a negative length are refused with 2, before
    // the program could give its answer 5.
    EXPECT_EQ(transmitMemory_(1, big.data(), 509), 2);
    EXPECT_EQ(transmitMemory_(1, big.data(), -1), 2);
    EXPECT_EQ(transmitMemory_(1, big.data(), 508), 5);
    EXPECT_EQ(fields(requests().back())[4], hexBytes(big.substr(0, 508)));
}

// Accepted codes lie in two ranges, tested at their edges: 400 and 441 pass while 399 and 442 do
// not, and 600 and 606 pass while 599 and 607 do not.
TEST(RequestMessages, FileCodesGoWithTheFileRequestMessage)
{
    for (std::int32_t code : {400, 412, 441, 600, 606})
        EXPECT_TRUE(qklib::isFileRequestCode(code)) << code;
    for (std::int32_t code : {399, 442, 599, 607, 0, -400})
        EXPECT_FALSE(qklib::isFileRequestCode(code)) << code;
}

TEST(TransferBlock, SizeWordMustLieWithinTheMapping)
{
    struct Case
    {
        std::vector<std::uint8_t> mapping;
        std::optional<std::size_t> size;
    };
    // The size is a little-endian word that counts itself, so 8 means four bytes of data. A
    // mapping may be longer than its block, as in the row with 6, but not shorter.
    const Case cases[] = {
            {{8, 0, 0, 0, 'a', 'b', 'c', 'd'}, 8},
            {{6, 0, 0, 0, 'a', 'b', 'c', 'd'}, 6},
            {{4, 0, 0, 0}, 4},
            {{9, 0, 0, 0, 'a', 'b', 'c', 'd'}, std::nullopt}, // beyond the mapping
            {{3, 0, 0, 0, 'a'}, std::nullopt}, // below its own size word
            {{0, 0, 0, 0}, std::nullopt},
            {{0xFF, 0xFF, 0xFF, 0xFF, 0}, std::nullopt},
            {{8, 0, 0}, std::nullopt}, // no room for the size word
    };
    for (const Case &c : cases) {
        const auto block = qklib::transferBlock(c.mapping);
        ASSERT_EQ(block.has_value(), c.size.has_value()) << int(c.mapping[0]);
        if (block) {
            EXPECT_EQ(block->size(), *c.size);
            // The block is a view into the mapping that starts at the size word, so it is valid
            // just as long as the mapping is.
            EXPECT_EQ(block->data(), c.mapping.data());
        }
    }
}

} // namespace

namespace {

class SharedDataTest : public qktest::LibraryTest
{
protected:
    // Copies the segment by pointer and length, so zero bytes survive and the copy can be compared
    // after later writes.
    std::string segment(const char *name)
    {
        auto memory = platform::SharedMemory::openExisting(name);
        EXPECT_TRUE(memory) << name;
        if (!memory)
            return {};
        return {reinterpret_cast<const char *>(memory->data()), memory->size()};
    }
};

TEST_F(SharedDataTest, ConfigurationRecordIsCopiedAsGivenAndCutToItsSegment)
{
    auto write = fn<void(std::int32_t, const char *, std::int32_t)>("QKWriteSharedData");
    // The pattern repeats every 253 bytes, which does not divide 8192, so data copied from a wrong
    // offset would show.
    std::string record(9000, '\0');
    for (std::size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<char>(i % 253);
    write(13, record.data(), static_cast<std::int32_t>(record.size()));
    EXPECT_EQ(segment("QKConfigXferBuff").substr(0, 8192), record.substr(0, 8192));

    // Data longer than the header and frame segments is cut to them.
    write(1, record.data(), static_cast<std::int32_t>(record.size()));
    write(2, record.data(), static_cast<std::int32_t>(record.size()));

    const std::string header = segment("QKCurrentDataHeaderBuff");
    const std::string frame = segment("QKCurrentDataBuff");
    const std::string config = segment("QKConfigXferBuff");
    const std::string other(16, 'z');
    // Kinds without a segment come with a good length, and the three real kinds with a negative
    // one. Either way nothing may be written, and the letters differ from the pattern, so a stray
    // write would show.
    for (std::int32_t kind : {0, 3, 12, 14, -1, 1, 2, 13}) {
        const std::int32_t length = (kind == 1 || kind == 2 || kind == 13) ? -1 : 16;
        write(kind, other.data(), length);
    }
    write(13, nullptr, 16);
    EXPECT_EQ(segment("QKCurrentDataHeaderBuff"), header);
    EXPECT_EQ(segment("QKCurrentDataBuff"), frame);
    EXPECT_EQ(segment("QKConfigXferBuff"), config);
}

} // namespace
