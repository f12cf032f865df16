#include "platform/files.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "support/process_start.h"
#include "tests/common/session_fixture.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A program that runs without ever reading messages, as a console tool does, until the file
// named by its argument appears or the test's folder is gone.
QK_TEST_CHILD(never_reads_messages)
{
    if (args.empty())
        return 2;
    const fs::path stop = args[0];
    // Two conditions end the wait, so the child also leaves when the folder vanished before it saw
    // the stop file. The limit of 60 seconds ends it in any case.
    qktest::waitFor(
            [&] {
                return platform::entryExists(stop) || !platform::entryExists(stop.parent_path());
            },
            60000);
    return 0;
}

QK_TEST_CHILD(ends_at_once)
{
    return 0;
}

class ProcessStartTest : public qktest::SessionTest
{
protected:
    void TearDown() override
    {
        // Must come before the base TearDown, while the child that outlived its timeout can still
        // be told to end.
        platform::replaceFile(stopFile(), "stop");
        SessionTest::TearDown();
    }

    fs::path stopFile() const { return file("stop"); }
};

TEST_F(ProcessStartTest, ThePeerStartsFromAStoredPathWithBlanksAndAnswersWhenIdle)
{
    // The suite stores program paths with '\' and ".exe"; a folder with blanks must not split
    // the path.
    const fs::path program = workDir() / "Halvex Suite (x86)" / "stand in peer";
    fs::create_directories(program.parent_path());
    ASSERT_TRUE(platform::copyFile(QK_STAND_IN_PEER, program, false));
    fs::permissions(program, fs::perms::owner_all);
    // The file on disk has no extension and lies under '/' folders, so the stored form has to be
    // translated back before anything can start.
    std::string stored = program.string() + ".EXE";
    for (char &c : stored) {
        if (c == '/')
            c = '\\';
    }

    // Quotes, double blanks and blanks at both ends must reach the peer unchanged; the window is
    // looked up by this exact title below.
    const std::string title = " Peer \"one\"  [two] ";
    const fs::path record = file("record.txt");
    const std::vector<std::string> arguments {
            "--class",  "QkProcessStartPeer", "--title",    title,
            "--answer", "0x401=77",           "--answer",   "1026=-5",
            "--record", record.string(),      "--lifetime", "30000"};
    // The value 3 is the show command, which the peer records as "show=3". The scripted answers
    // use both notations: 0x401 is message 1025 and 1026 is 0x402.
    ASSERT_EQ(CreateProcessAndWait(stored, arguments, 3, 20000), WAIT_OBJECT_0);

    const platform::WindowHandle window = platform::findWindow("QkProcessStartPeer", title);
    ASSERT_NE(window, 0u);
    const platform::SendResult scripted = platform::sendMessage(window, 0x401, 5, -6, 10000);
    ASSERT_TRUE(scripted.answered());
    EXPECT_EQ(scripted.value, 77);
    EXPECT_EQ(platform::sendMessage(window, 0x402, 0, 0, 10000).value, -5);
    // No answer was scripted for 0x403, so the peer replies with 0, which answered() tells apart
    // from no reply.
    const platform::SendResult unscripted = platform::sendMessage(window, 0x403, 1, 2, 10000);
    EXPECT_TRUE(unscripted.answered());
    EXPECT_EQ(unscripted.value, 0);
    EXPECT_TRUE(platform::postMessage(window, 0x404, 7, 8));
    EXPECT_TRUE(platform::postMessage(window, platform::WM_CLOSE, 0, 0));

    // Posted messages are handled later than the call returns, so the record is read once the
    // window is gone.
    ASSERT_TRUE(qktest::waitFor([&] { return !platform::isWindow(window); }));
    // The record uses decimal numbers: 0x404 appears as 1028 and WM_CLOSE as 16.
    EXPECT_EQ(platform::readWholeFile(record).value_or("<no record>"),
              "started show=3\n"
              "sent 1025 5 -6\n"
              "sent 1026 0 0\n"
              "sent 1027 1 2\n"
              "posted 1028 7 8\n"
              "posted 16 0 0\n");
}

TEST_F(ProcessStartTest, EachOutcomeHasItsOwnResult)
{
    const std::string self = platform::programFile().string();
    const fs::path notExecutable = writeFile("plain", "not a program");
    struct Case
    {
        std::string name;
        std::string program;
        std::vector<std::string> arguments;
        std::uint32_t timeoutMs;
        std::int64_t expected;
    };
    // The first case must run into its timeout, so it gets just 300 ms. The child that exits gets
    // 20 seconds, so its end is noticed well before the time is up. Both start failures share one
    // result.
    const std::vector<Case> cases {
            {"never reads messages",
             self,
             {"--qk-child", "never_reads_messages", stopFile().string()},
             300,
             WAIT_TIMEOUT},
            {"ends without reading", self, {"--qk-child", "ends_at_once"}, 20000, WAIT_FAILED},
            {"missing program", file("no such program").string(), {}, 1000, PROCESS_START_FAILED},
            {"not executable", notExecutable.string(), {}, 1000, PROCESS_START_FAILED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CreateProcessAndWait(c.program, c.arguments, 1, c.timeoutMs), c.expected);
    }
}

} // namespace
