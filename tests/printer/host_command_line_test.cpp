// The printer's start contract: the command tail is the QKD path exactly as the starter passed
// it, and the show value is the group.

#include "printer/command_line.h"

#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct TailCase
{
    const char *line;
    const char *tail;
};

TEST(HostCommandLine, TailOfAWholeCommandLine)
{
    const TailCase cases[] = {
            {"", ""},
            {"QKDataPrinter", ""},
            {"QKDataPrinter   ", ""},
            {"QKDataPrinter /data/run.qkd", "/data/run.qkd"},
            {"  \tQKDataPrinter \t /data/run.qkd", "/data/run.qkd"},
            // Blanks inside and after the path belong to it; nothing is unquoted.
            {"QKDataPrinter /data/my run.qkd  ", "/data/my run.qkd  "},
            {"QKDataPrinter \"/data/my run.qkd\"", "\"/data/my run.qkd\""},
            {"QKDataPrinter a\tb", "a\tb"},
            // A quoted program name ends at its closing quote, blanks and all.
            {"\"/opt/suite/QK Data Printer\" /data/run.qkd", "/data/run.qkd"},
            {"\"/opt/suite/QKDataPrinter\"/data/run.qkd", "/data/run.qkd"},
            {"\"/opt/suite/QKDataPrinter\"", ""},
            {"\"/opt/unclosed /data/run.qkd", ""},
            // Only blanks and tabs separate; other control bytes are part of the text.
            {"QKDataPrinter \r/data/run.qkd", "\r/data/run.qkd"},
    };
    for (const TailCase &c : cases)
        EXPECT_EQ(CommandTailFromLine(c.line), c.tail) << "line [" << c.line << "]";
}

struct ArgumentCase
{
    std::vector<const char *> arguments; // after the program name
    const char *tail;
};

TEST(HostCommandLine, TailFromTheStartedProgramsArguments)
{
    const ArgumentCase cases[] = {
            {{}, ""},
            {{"/data/run.qkd"}, "/data/run.qkd"},
            {{"/data/my run.qkd "}, "/data/my run.qkd "},
            {{"\"/data/run.qkd\""}, "\"/data/run.qkd\""},
            {{" \t/data/run.qkd"}, "/data/run.qkd"},
            // Typed at a shell as separate words.
            {{"/data/my", "run.qkd"}, "/data/my run.qkd"},
    };
    for (const ArgumentCase &c : cases) {
        std::vector<const char *> argv {"/opt/suite/QKDataPrinter"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(CommandTailFromArguments(static_cast<int>(argv.size()), argv.data()), c.tail)
                << "expected [" << c.tail << "]";
    }
}

TEST(HostCommandLine, ShowValueIsTheGroupAndTenWithoutOne)
{
    const char *argv[] = {"QKDataPrinter", "/data/run.qkd"};
    struct ShowCase
    {
        const char *value; // nullptr: unset
        std::int32_t group;
    };
    const ShowCase cases[] = {{nullptr, 10}, {"", 10},   {"0", 0},   {"9", 9},
                              {"3", 3},      {"-1", -1}, {"12", 12}, {"x", 10}};
    const char *saved = std::getenv("QK_SHOW_COMMAND");
    const std::string savedValue = saved ? saved : "";
    for (const ShowCase &c : cases) {
        if (c.value)
            ::setenv("QK_SHOW_COMMAND", c.value, 1);
        else
            ::unsetenv("QK_SHOW_COMMAND");
        const StartRequest request = ReadStartRequest(2, argv);
        EXPECT_EQ(request.path, "/data/run.qkd");
        EXPECT_EQ(request.group, c.group) << (c.value ? c.value : "(unset)");
    }
    if (saved)
        ::setenv("QK_SHOW_COMMAND", savedValue.c_str(), 1);
    else
        ::unsetenv("QK_SHOW_COMMAND");
}

TEST(HostCommandLine, OnlyTheTenPagesOfTheBlockArePrintableGroups)
{
    for (std::int32_t group = -2; group <= 11; ++group)
        EXPECT_EQ(IsPrintableGroup(group), group >= 0 && group <= 9) << group;
    EXPECT_FALSE(IsPrintableGroup(NoShowValueGroup));
    EXPECT_FALSE(IsPrintableGroup(INT32_MIN));
    EXPECT_FALSE(IsPrintableGroup(INT32_MAX));
}

} // namespace
