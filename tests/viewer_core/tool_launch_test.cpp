/*
 * Checks how a tool's parameter text is split into arguments and that a program which cannot be
 * found reports failure.
 */
#include "viewer/core/tool_launch.h"

#include <gtest/gtest.h>

namespace {

// Quotes group text but do not end an argument, so a"b c"d is the single argument ab cd. An empty
// pair still yields an empty argument. A backslash does not escape: in back\"slash it is kept, and
// the quote opens a group that runs to the end.
TEST(ToolLaunch, BlanksSeparateAndDoubleQuotesGroup)
{
    using Args = std::vector<std::string>;
    const struct
    {
        const char *parameters;
        Args arguments;
    } cases[] = {
            {"", {}},
            {"   \t ", {}},
            {"a b", {"a", "b"}},
            {"  a\t\tb  ", {"a", "b"}},
            {"\"two words\" x", {"two words", "x"}},
            {"a\"b c\"d", {"ab cd"}},
            {"\"\"", {""}},
            {"x \"\" y", {"x", "", "y"}},
            {"\"open to the end", {"open to the end"}},
            // Nothing a shell would read means anything here.
            {"; rm -rf $(x) `y` | z", {";", "rm", "-rf", "$(x)", "`y`", "|", "z"}},
            {"'single quotes' stay", {"'single", "quotes'", "stay"}},
            {"back\\\"slash", {"back\\slash"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitToolParameters(c.parameters), c.arguments) << c.parameters;
}

TEST(ToolLaunch, AMissingProgramDoesNotStart)
{
    EXPECT_FALSE(StartToolProgram("/nonexistent/folder/tool", "a"));
    EXPECT_FALSE(StartToolProgram("", ""));
}

} // namespace
