// The live data: the header request and its conversion to PC order, the line count of the
// controller, pausing and resuming, and the screen notice to the main test program.

#include "support/byte_order.h"
#include "tests/common/message_test_support.h"
#include "tests/qklib/comms_fixture.h"

#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Size of a format 50 header. The last of the 23 constants written below starts at 3234 + 6 * 22 =
// 3366 and takes four bytes, so it ends exactly here; a smaller size would put that write past the
// string.
constexpr std::size_t HeaderSize = 3370;

// Builds the value from its most significant byte down, so only the order of visiting the bytes
// differs: the bytes 04 D2 give 1234 as big-endian and 0xD204 as PC order. A width above 4 would
// shift the leading bytes out.
std::uint32_t get(const char *bytes, std::size_t offset, int width, bool bigEndian)
{
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i) {
        const int at = bigEndian ? i : width - 1 - i;
        // Without the cast a byte such as 184 would be sign-extended where char is signed and
        // would set all the higher bits.
        value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + at]);
    }
    return value;
}

// A data header as the controller sends it: big-endian words and constants, the line size in
// PC order.
std::string controllerHeader(std::uint16_t versionWord, std::uint16_t lines)
{
    std::string header(HeaderSize, '\0');
    // 0x0102, 0x0203 up to 0x0506: the two bytes of each word differ, so a missing or doubled swap
    // shows.
    for (int i = 0; i < 5; ++i)
        qkbytes::writeBE16(header.data(), 18 + 2 * i, 0x0102 + 0x0101 * i);
    qkbytes::writeBE16(header.data(), 755, lines);
    qkbytes::writeBE16(header.data(), 757, versionWord);
    header.replace(759, 8, "ENGINE01");
    // Byte 771 stays zero, so the two bytes read 184 in PC order; swapping them would give 0xB800.
    header[770] = static_cast<char>(184); // PC order
    for (int i = 0; i < 23; ++i)
        qkbytes::writeBE32(header.data(), 3234 + 6 * i, 0x40490FD0u + i);
    return header;
}

class LiveDataTest : public qktest::CommsTest
{
protected:
    void SetUp() override
    {
        CommsTest::SetUp();
        // A fatal assertion in the base only returns from its own SetUp, so without this check the
        // lookups would go on without a usable library.
        if (HasFatalFailure())
            return;
        loadHeader_ = fn<std::int32_t(std::int32_t)>("QKLoadCurrentDataHeader");
        remoteLines_ = fn<std::int32_t(std::int32_t)>("QKGetNumRemoteRecordedDataLines");
        headerPointer_ = fn<char *(std::int32_t, std::int32_t)>("QKGetHeaderPointer");
        frame_ = fn<char *()>("QKGetCurrentDataFrame");
    }

    // Set once in SetUp, where fn() throws for a missing export. They point into the loaded
    // library, so they must not be called after unloadLibrary(), and reloadLibrary() does not
    // renew them.
    std::int32_t (*loadHeader_)(std::int32_t) = nullptr;
    std::int32_t (*remoteLines_)(std::int32_t) = nullptr;
    char *(*headerPointer_)(std::int32_t, std::int32_t) = nullptr;
    char *(*frame_)() = nullptr;
};

TEST_F(LiveDataTest, HeaderIsConvertedOnlyFromVersionFifty)
{
    struct Case
    {
        const char *name;
        // The top bit is not part of the number: 0x8032 without it is 0x32, which is 50, and
        // converts like the plain word.
        std::uint16_t versionWord;
        bool converted;
    };
    for (const Case &c :
         {Case {"version 50 with the top bit", 0x8032, true}, Case {"version 50", 0x0032, true},
          Case {"version 45", 0x002D, false}, Case {"version 30", 0x001E, false}}) {
        SCOPED_TRACE(c.name);
        const std::string sent = controllerHeader(c.versionWord, 1234);
        startComms({"--header", writeFile("header.bin", sent).string()});
        ASSERT_EQ(loadHeader_(0), 0);
        const char *header = headerPointer_(0, 0);
        ASSERT_NE(header, nullptr);
        // An unconverted header must still hold the words and constants in the order they were
        // sent.
        const bool be = !c.converted;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(get(header, 18 + 2 * i, 2, be), 0x0102u + 0x0101u * i) << "word " << i;
        EXPECT_EQ(get(header, 755, 2, be), 1234u);
        for (int i = 0; i < 23; ++i)
            EXPECT_EQ(get(header, 3234 + 6 * i, 4, be), 0x40490FD0u + i) << "constant " << i;
        // The version word stays as the controller sent it, the line size is PC order already.
        EXPECT_EQ(get(header, 757, 2, true), c.versionWord);
        EXPECT_EQ(get(header, 770, 2, false), 184u);
        EXPECT_EQ(std::string(header + 759, 8), "ENGINE01");
        // The count is read in the order that the header's version has.
        EXPECT_EQ(remoteLines_(0), 1234);
        // Each case needs a communications program started with its own header file.
        stopComms();
    }
}

TEST_F(LiveDataTest, FailedHeaderRequestHidesTheLiveBuffers)
{
    // Nothing requested yet: the live buffers are there.
    EXPECT_NE(headerPointer_(0, 0), nullptr);
    EXPECT_NE(frame_(), nullptr);
    // No communications program.
    EXPECT_EQ(loadHeader_(0), 1);
    // A failed request must hide the live pointers, so that a caller cannot take old data for
    // current.
    EXPECT_EQ(headerPointer_(0, 0), nullptr);
    EXPECT_EQ(frame_(), nullptr);
    EXPECT_EQ(remoteLines_(0), -1);
    EXPECT_EQ(headerPointer_(1, 0), nullptr) << "no test is loaded";

    struct Case
    {
        // Request number and the answer to it: "1=7" answers the header request with 7. The
        // library turns that into its own result, 3 here, and the line count gives the same result
        // negated.
        const char *answer;
        std::int32_t result;
    };
    for (const Case &c : {Case {"1=1", 2}, Case {"1=7", 3}}) {
        SCOPED_TRACE(c.answer);
        startComms({"--transfer-answer", c.answer});
        EXPECT_EQ(loadHeader_(0), c.result);
        EXPECT_EQ(headerPointer_(0, 0), nullptr);
        EXPECT_EQ(frame_(), nullptr);
        EXPECT_EQ(remoteLines_(0), -c.result);
        stopComms();
    }

    startComms({"--header", writeFile("h.bin", controllerHeader(50, 12)).string()});
    // One successful request makes both live buffers available again.
    EXPECT_EQ(loadHeader_(0), 0);
    EXPECT_NE(headerPointer_(0, 0), nullptr);
    EXPECT_NE(frame_(), nullptr);
}

TEST_F(LiveDataTest, ConvertedFrameGivesTheLineCountWithoutARequest)
{
    startComms();
    // Opened by name, these are the blocks the library itself uses, so what is written here is
    // what it reads.
    auto control = platform::SharedMemory::openExisting("QKGlobalDllData");
    auto frame = platform::SharedMemory::openExisting("QKCurrentDataBuff");
    ASSERT_TRUE(control && frame);
    // The frame's count is in PC order as written.
    frame->data()[396] = 0x39;
    // Low byte first: 0x39 and 0x30 make 0x3039.
    frame->data()[397] = 0x30;
    qklib::ControlBlock(control->bytes()).setFrameConverted(1);
    EXPECT_EQ(remoteLines_(0), 0x3039);
    EXPECT_TRUE(requests().empty());

    // With the flag cleared the count has to come from a header request. The 77 differs from the
    // 0x3039 put in the frame, so the result shows which source was used.
    qklib::ControlBlock(control->bytes()).setFrameConverted(0);
    stopComms();
    startComms({"--header", writeFile("h.bin", controllerHeader(50, 77)).string()});
    EXPECT_EQ(remoteLines_(0), 77);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(fields(requests().front()).at(1), "1");
}

TEST_F(LiveDataTest, WithoutControllerOnlyTheVersionIsSet)
{
    // With this system type the load succeeds without sending a request, and the live header stays
    // available.
    startComms({"--system-type", "99"});
    EXPECT_EQ(loadHeader_(0), 0);
    EXPECT_TRUE(requests().empty());
    EXPECT_NE(headerPointer_(0, 0), nullptr);
}

TEST_F(LiveDataTest, PauseAndResumeAreRequestsWithoutRecord)
{
    auto pause = fn<std::int32_t()>("QKPauseCurrentData");
    auto resume = fn<std::int32_t()>("QKResumeCurrentData");
    EXPECT_EQ(pause(), 1);
    EXPECT_EQ(resume(), 1);
    // Only 404 gets a set answer. Unlike the header request, the answer comes back unchanged as
    // the result: 0 for the pause, 2 for the resume.
    startComms({"--answer", "404=2"});
    EXPECT_EQ(pause(), 0);
    EXPECT_EQ(resume(), 2);
    const std::vector<std::string> lines = requests();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(fields(lines[0]),
              (std::vector<std::string> {"file", "403", "-1", "kept=0", "-", "0"}));
    EXPECT_EQ(fields(lines[1]),
              (std::vector<std::string> {"file", "404", "-1", "kept=0", "-", "2"}));
}

TEST_F(LiveDataTest, ScreenNoticeGoesToTheMainTestProgram)
{
    auto setScreen = fn<std::int32_t(std::int32_t)>("QKSetCurrentDataScreen");
    EXPECT_EQ(setScreen(3), 0) << "no main test program";

    // Declared before the window so that it is destroyed after it, as the window's procedure
    // records into it.
    qktest::Recorder recorder;
    qktest::ScopedWindow window("MainProgram", "main", recorder.procedure(7));
    ASSERT_NE(window.handle(), 0u);
    // Gives the library the window to notify; before this call the notice has no receiver and
    // returns 0.
    fn<std::int32_t(std::uint32_t, std::int32_t, std::int32_t)>("QKInitMx610")(window.handle(), 2,
                                                                               0);
    // The 7 is what the window procedure returns, so the library waits for the window to handle
    // the message and passes its result on.
    EXPECT_EQ(setScreen(3), 7);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].message, platform::WM_USER + 2236);
    EXPECT_EQ(recorder.messages[0].wParam, 3u);
    EXPECT_EQ(recorder.messages[0].lParam, 0);
}

} // namespace
