/*
 * Checks how child processes are started, waited for, killed and dropped, and how program paths,
 * command tails and the show value are read. Some children write what they received to a report
 * file in the session folder, which the parent reads only after the child has exited. Tests that
 * start several such children in a row remove the report first, or the answer of one child could
 * pass for that of the next. The sleeping child writes no report and is judged by its exit code
 * and its entry in /proc.
 */
#include "platform/files.h"
#include "platform/process.h"
#include "platform/session.h"
#include "tests/common/session_fixture.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

class ProcessTest : public qktest::SessionTest
{
protected:
    // A test that stops at a failed ASSERT skips its own cleanup, and setenv changes the whole
    // test process. Without this, later tests and their children would inherit the variable.
    void TearDown() override
    {
        ::unsetenv("QK_SHOW_COMMAND");
        SessionTest::TearDown();
    }

    static std::filesystem::path reportFile()
    {
        return platform::sessionSubdir("probe") / "report";
    }
    static std::string report()
    {
        return platform::readWholeFile(reportFile()).value_or("<none>");
    }
};

// Children report what they received through a file in the session they inherit.
void writeReport(const std::string &text)
{
    std::ofstream out(platform::sessionSubdir("probe") / "report", std::ios::binary);
    out << text;
}

// Puts a NUL after each part, so the borders between arguments stay visible: {"a b"} gives one NUL
// and {"a", "b"} gives two, where joining with blanks would give the same text.
std::string joinedWithNul(const std::vector<std::string> &parts)
{
    std::string joined;
    for (const auto &part : parts)
        joined += part + '\0';
    return joined;
}

QK_TEST_CHILD(processReportArguments)
{
    writeReport(joinedWithNul(args));
    return 0;
}

QK_TEST_CHILD(processReportShowValue)
{
    writeReport(std::to_string(platform::startupShowValue()));
    return 0;
}

// Ends with 3 after the given milliseconds, a code that differs from success and from the 137 of a
// killed child.
QK_TEST_CHILD(processSleep)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(args.at(0).c_str())));
    return 3;
}

TEST_F(ProcessTest, ParameterTextArrivesAsOneArgumentUnchanged)
{
    // Each text holds something that a shell or a quoting step would change: backslashes, quotes,
    // outer blanks, expansions, or bytes that are not valid UTF-8. The literal with \xB0 is split
    // because the C after it is a hex digit and would be read as part of the escape.
    const std::vector<std::string> texts = {
            "C:\\Data\\run 7.QKD",
            "\"quoted path\" and 'more'  ",
            "  leading and trailing  ",
            "$HOME; echo x | cat & `id` *?",
            "\xB0"
            "C \xE9t\xE9\t\r\n",
    };
    for (const auto &text : texts) {
        std::filesystem::remove(reportFile());
        EXPECT_EQ(qktest::runChild("processReportArguments", {text}), 0);
        EXPECT_EQ(report(), joinedWithNul({text})) << text;
    }
}

TEST(CommandTailTest, TailIsTheArgumentsAfterTheProgram)
{
    struct Case
    {
        std::vector<const char *> argv;
        std::string tail;
    } cases[] = {
            {{"printer"}, ""},
            {{"printer", "C:\\Data\\run 7.QKD  "}, "C:\\Data\\run 7.QKD  "},
            {{"printer", " \"a b\" "}, " \"a b\" "},
            {{"printer", ""}, ""},
            // Typed at a shell the tail comes in pieces, joined back with single blanks.
            {{"printer", "/data/run", "7.QKD"}, "/data/run 7.QKD"},
    };
    // These vectors have no closing null pointer as a real argv does, so commandTail has to stop
    // by the count alone.
    for (const auto &c : cases) {
        EXPECT_EQ(platform::commandTail(static_cast<int>(c.argv.size()), c.argv.data()), c.tail)
                << c.tail;
    }
}

TEST_F(ProcessTest, ShowValueArrivesAndIsTenWhenNoneWasGiven)
{
    // The starter's own show value must not leak into a child started without one.
    ::setenv("QK_SHOW_COMMAND", "5", 1);
    // An empty showValue means none was given, while 0 is a real value and has to arrive as 0, not
    // as the default of 10.
    struct Case
    {
        std::optional<std::int32_t> showValue;
        std::vector<std::pair<std::string, std::string>> environment;
        std::string expected;
    } cases[] = {
            {std::nullopt, {}, "10"},
            {0, {}, "0"},
            {7, {}, "7"},
            {9, {}, "9"},
            {std::nullopt, {{"QK_SHOW_COMMAND", "garbage"}}, "10"},
    };
    for (const auto &c : cases) {
        std::filesystem::remove(reportFile());
        platform::StartOptions options;
        options.showValue = c.showValue;
        options.environment = c.environment;
        auto child = platform::startProcess(platform::programFile(),
                                            {"--qk-child", "processReportShowValue"}, options);
        ASSERT_TRUE(child);
        int code = -1;
        ASSERT_EQ(child->wait(30000, &code), platform::Process::Wait::Exited);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(report(), c.expected) << c.showValue.value_or(-1);
    }
}

TEST_F(ProcessTest, ShowValueThatIsNotANumberReadsAsTen)
{
    // The whole text has to be a number that fits 32 bits: "12abc" is not read as 12, and
    // 99999999999 falls back to 10 while 2147483647, the largest that fits, is kept.
    struct Case
    {
        const char *value;
        std::int32_t expected;
    } cases[] = {
            {"3", 3},
            {"-1", -1},
            {"", 10},
            {"garbage", 10},
            {"12abc", 10},
            {"99999999999", 10},
            {"2147483647", 2147483647},
    };
    for (const auto &c : cases) {
        ::setenv("QK_SHOW_COMMAND", c.value, 1);
        EXPECT_EQ(platform::startupShowValue(), c.expected) << '"' << c.value << '"';
    }
    ::unsetenv("QK_SHOW_COMMAND");
    EXPECT_EQ(platform::startupShowValue(), 10);
}

TEST_F(ProcessTest, ProgramThatCannotRunGivesNoProcess)
{
    auto data = writeFile("data.txt", "just text");
    auto garbage = writeFile("garbage", "\x01\x02\x03 not a program");
    ::chmod(garbage.c_str(), 0755);
    // The 0755 mode on garbage rules out a missing permission as the reason, so there it is the
    // content that cannot be run.
    for (const auto &program : {workDir() / "missing", data, workDir(), garbage}) {
        EXPECT_FALSE(platform::startProcess(program, {}).has_value()) << program;
        EXPECT_FALSE(platform::startProgram(program, "x").has_value()) << program;
    }
}

TEST_F(ProcessTest, WaitTimesOutKillEndsAndExitCodesArrive)
{
    // A minute is far longer than the waits below, so neither the timeout nor the kill can be
    // mistaken for the child ending by itself.
    auto sleeper = qktest::startChild("processSleep", {"60000"});
    ASSERT_TRUE(sleeper);
    EXPECT_EQ(sleeper->wait(50), platform::Process::Wait::Timeout);
    EXPECT_TRUE(sleeper->running());
    EXPECT_TRUE(sleeper->kill());
    int code = -1;
    ASSERT_EQ(sleeper->wait(10000, &code), platform::Process::Wait::Exited);
    // An end by signal is reported as 128 plus the signal number, here 128 + 9 = 137 for SIGKILL.
    EXPECT_EQ(code, 128 + 9);
    EXPECT_FALSE(sleeper->running());
    // Once collected, the process is not signalled again: its id may already be someone else's.
    EXPECT_FALSE(sleeper->kill());
    // Reset so that the second wait has to deliver the remembered code itself.
    code = -1;
    EXPECT_EQ(sleeper->wait(0, &code), platform::Process::Wait::Exited);
    EXPECT_EQ(code, 128 + 9);

    auto quick = qktest::startChild("processSleep", {"0"});
    ASSERT_TRUE(quick);
    ASSERT_EQ(quick->wait(-1, &code), platform::Process::Wait::Exited);
    EXPECT_EQ(code, 3);

    // No process stands behind this handle. Its kill has to refuse, since on POSIX a signal sent
    // to pid 0 or -1 goes to many processes at once.
    platform::Process none;
    EXPECT_EQ(none.wait(0), platform::Process::Wait::Failed);
    EXPECT_FALSE(none.kill());
}

TEST_F(ProcessTest, DroppedHandleLeavesNoZombie)
{
    // Polls, since the child may end and be collected some time after its handle was dropped.
    auto gone = [](platform::ProcessId pid) {
        return qktest::waitFor(
                [pid] { return !platform::entryExists("/proc/" + std::to_string(pid)); }, 10000);
    };
    // A zombie keeps its /proc entry until its parent collects it.
    struct Case
    {
        const char *how;
        const char *sleepMs;
    } cases[] = {
            {"destroyed", "0"}, {"destroyed", "200"}, {"detached", "100"}, {"assigned over", "0"}};
    // With 0 ms the child may have ended before its handle goes; with 100 or 200 it is most likely
    // still running, so its exit comes when no handle waits for it.
    for (const auto &c : cases) {
        auto child = qktest::startChild("processSleep", {c.sleepMs});
        ASSERT_TRUE(child);
        // Taken now, because the handle no longer gives this id once it is reset, detached or
        // assigned over.
        platform::ProcessId pid = child->id();
        std::string how = c.how;
        if (how == "destroyed") {
            child.reset();
        } else if (how == "detached") {
            child->detach();
            EXPECT_FALSE(child->valid());
        } else {
            auto other = qktest::startChild("processSleep", {"0"});
            ASSERT_TRUE(other);
            platform::ProcessId otherPid = other->id();
            *child = std::move(*other);
            EXPECT_EQ(child->id(), otherPid);
            EXPECT_FALSE(other->valid());
            // Collects the second child, which the handle now stands for; the check below is about
            // the first one.
            EXPECT_EQ(child->wait(10000), platform::Process::Wait::Exited);
        }
        EXPECT_TRUE(gone(pid)) << c.how << " after " << c.sleepMs << " ms: still in /proc";
    }
}

TEST_F(ProcessTest, StoredProgramPathsResolveToFilesWithoutExe)
{
    // Suite paths are stored with '\'; every '/' of the test folder is written that way.
    auto suite = [this](const std::string &name) {
        std::string text = (workDir() / name).string();
        for (char &ch : text) {
            if (ch == '/')
                ch = '\\';
        }
        return text;
    };
    writeFile("qkdataprinter", "");
    writeFile("Ostrel", "");
    writeFile("Ostrel.exe", "");
    writeFile("tool.exe", "");
    writeFile("Peer", "");
    struct Case
    {
        const char *stored;
        const char *found; // nullptr: nothing found
    } cases[] = {
            {"QKDataPrinter.exe", "qkdataprinter"},
            {"QKDATAPRINTER.EXE", "qkdataprinter"},
            {"Ostrel.exe", "Ostrel"}, // the file without .exe wins
            {"TOOL.exe", "tool.exe"}, // only the .exe name exists
            {"peer", "Peer"},
            {"missing.exe", nullptr},
    };
    for (const auto &c : cases) {
        auto resolved = platform::resolveProgramPath(suite(c.stored));
        if (!c.found) {
            EXPECT_FALSE(resolved) << c.stored;
            continue;
        }
        ASSERT_TRUE(resolved) << c.stored;
        // The result carries the spelling found on disk, not the stored one: "QKDATAPRINTER.EXE"
        // gives "qkdataprinter".
        EXPECT_EQ(*resolved, workDir() / c.found) << c.stored;
    }
}

} // namespace
