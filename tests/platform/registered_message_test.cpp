/*
 * Checks that a message name gets one number, whatever its case and whichever process asks, and
 * that damaged tables are refused. The numbers come from a table file in the session folder that
 * parent and child share, so a name registered by one is found by the other. The last test needs
 * no session and works on the encoded bytes alone.
 */
#include "platform/registered_message.h"
#include "platform/session.h"
#include "tests/common/session_fixture.h"

#include <gmock/gmock.h>

#include <fstream>

namespace {

class RegisteredMessageTest : public qktest::SessionTest
{
};

TEST_F(RegisteredMessageTest, OneNumberPerNameIgnoringCaseInTheRange)
{
    std::uint32_t configure = platform::registerWindowMessage("QKMsgLinvarConfigure");
    std::uint32_t other = platform::registerWindowMessage("QKMsgOther");
    EXPECT_GE(configure, 0xC000u);
    EXPECT_LE(configure, 0xFFFFu);
    EXPECT_GE(other, 0xC000u);
    EXPECT_NE(configure, other);
    EXPECT_EQ(platform::registerWindowMessage("qkmsglinvarconfigure"), configure);
    // 0 means that no number was given, and it lies outside the range of 0xC000 to 0xFFFF.
    EXPECT_EQ(platform::registerWindowMessage(""), 0u);
    EXPECT_EQ(platform::registerWindowMessage(std::string(300, 'a')), 0u);
}

QK_TEST_CHILD(register_names)
{
    // args: a name the parent registered and its number, a new name, a file for its number.
    std::uint32_t known = platform::registerWindowMessage(args.at(0));
    std::uint32_t fresh = platform::registerWindowMessage(args.at(2));
    std::ofstream(args.at(3)) << fresh;
    return known == std::stoul(args.at(1)) && fresh != known ? 0 : 1;
}

TEST_F(RegisteredMessageTest, TwoProcessesAgreeOnTheNumbers)
{
    std::uint32_t one = platform::registerWindowMessage("QKMsgOne");
    ASSERT_NE(one, 0u);
    auto answer = file("fresh.txt");
    // The name is passed in capitals, so the child has to find the parent's entry ignoring case.
    ASSERT_EQ(qktest::runChild("register_names",
                               {"QKMSGONE", std::to_string(one), "QKMsgTwo", answer.string()}),
              0);
    std::uint32_t childTwo = 0;
    std::ifstream(answer) >> childTwo;
    // The child added this name after the parent's first call, so the parent has to see entries
    // made by others since then.
    EXPECT_EQ(platform::registerWindowMessage("QKMsgTwo"), childTwo);
    EXPECT_NE(childTwo, 0u);
}

TEST_F(RegisteredMessageTest, ADamagedTableRefusesRatherThanStartingAfresh)
{
    std::uint32_t known = platform::registerWindowMessage("QKKnown");
    ASSERT_NE(known, 0u);
    // Another session whose table file is damaged: no number may be handed out from it.
    ::setenv("QK_SESSION", (workDir() / "damaged").c_str(), 1);
    std::ofstream(platform::sessionDir() / "registered-messages") << "QKRM\x05garbage";
    EXPECT_EQ(platform::registerWindowMessage("QKFresh"), 0u);
}

TEST(RegisteredMessageTable, ReadsBackAndRefusesDamage)
{
    std::vector<std::string> names {"QKMsgA", "B\xE9"};
    std::string bytes = platform::encodeRegisteredMessages(names);
    EXPECT_EQ(platform::parseRegisteredMessages(bytes), names);
    std::string countTooHigh = bytes;
    // The edits treat the count as four bytes after the magic, low byte first: 3 here claims one
    // name more than the two stored, and 0x7F at offset 7 makes it 0x7F000002.
    countTooHigh[4] = 3;
    std::string hugeCount = bytes;
    hugeCount[7] = '\x7F';
    const std::pair<const char *, std::string> damaged[] = {
            {"empty", ""},
            {"bad magic", "QKRX" + bytes.substr(4)},
            {"more names than bytes", countTooHigh},
            {"count beyond the range", hugeCount},
            {"cut", bytes.substr(0, bytes.size() - 1)},
            {"trailing", bytes + "z"},
    };
    for (const auto &[what, data] : damaged)
        EXPECT_FALSE(platform::parseRegisteredMessages(data)) << what;
}

} // namespace
