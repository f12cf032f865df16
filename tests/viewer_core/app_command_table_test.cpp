// The command table: which commands a window has, which of them run now, and what they run.

#include "viewer/core/command_table.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CommandTable, HeldCommandsRunTheirHandlerWithTheirIdWhileTheirRuleAllows)
{
    CommandTable table;
    std::vector<int> ran;
    bool allowed = true;
    table.Add(10, [&](int id) { ran.push_back(id); });
    table.Add(
            11, [&](int id) { ran.push_back(id); }, [&] { return allowed; });
    table.AddRange(20, 22, [&](int id) { ran.push_back(id); });
    table.Reserve(30);

    struct Case
    {
        int id;
        bool held;
        bool enabled;
    };
    for (const Case &c : {Case {10, true, true}, Case {11, true, true}, Case {20, true, true},
                          Case {22, true, true}, Case {23, false, false}, Case {30, true, false},
                          Case {99, false, false}}) {
        EXPECT_EQ(table.Holds(c.id), c.held) << c.id;
        EXPECT_EQ(table.IsEnabled(c.id), c.enabled) << c.id;
        EXPECT_EQ(table.Run(c.id), c.enabled) << c.id;
    }
    EXPECT_EQ(ran, (std::vector<int> {10, 11, 20, 22}));

    // The rule is asked at every run.
    allowed = false;
    EXPECT_FALSE(table.IsEnabled(11));
    EXPECT_FALSE(table.Run(11));
    EXPECT_EQ(ran.size(), 4u);
}

TEST(CommandTable, AReservedCommandKeepsAHandlerAddedBeforeAndTakesOneAddedAfter)
{
    CommandTable table;
    int runs = 0;
    table.Add(1, [&](int) { ++runs; });
    table.Reserve(1);
    EXPECT_TRUE(table.Run(1));
    table.Reserve(2);
    table.Add(2, [&](int) { ++runs; });
    EXPECT_TRUE(table.Run(2));
    EXPECT_EQ(runs, 2);
}

TEST(CommandTable, AHandlerMayChangeTheTableWhileItRuns)
{
    CommandTable table;
    int runs = 0;
    // A command that enters its own replacement, as a rebuilt menu does.
    table.Add(5, [&](int) {
        ++runs;
        table.Add(5, [&](int) { runs += 10; });
    });
    EXPECT_TRUE(table.Run(5));
    EXPECT_TRUE(table.Run(5));
    EXPECT_EQ(runs, 11);
}
