/*
 * Checks how a tool's value is split into a program and its parameters, how the leading ampersand
 * is taken off an item text, and which command ids count as tools. The three functions are tested
 * apart, with no shared state.
 */
#include "viewer/core/tool_command.h"

#include <gtest/gtest.h>

namespace {

TEST(ToolCommand, TheValueIsCutAtItsFirstBar)
{
    // Blanks are dropped just in front of the parameters: the tab, the space and byte 1 go, yet
    // the trailing space in "x|y " remains. Without a bar the whole value is the program.
    const struct
    {
        const char *value;
        const char *program;
        const char *parameters;
    } cases[] = {
            {"prog|  a b", "prog", "a b"},
            {"/opt/tools/calc", "/opt/tools/calc", ""},
            {"prog|", "prog", ""},
            {"prog|\t \x01x|y ", "prog", "x|y "}, // every blank goes, the second bar stays
            {"C:\\A B\\p.exe|\"q r\"", "C:\\A B\\p.exe", "\"q r\""},
            {"|only", "", "only"},
            {"prog|\xA0"
             "a",
             "prog",
             "\xA0"
             "a"}, // byte 160 is a letter, not a blank
            {"", "", ""},
    };
    for (const auto &c : cases) {
        const ToolCommand tool = SplitToolCommand(c.value);
        EXPECT_EQ(tool.program, c.program) << c.value;
        EXPECT_EQ(tool.parameters, c.parameters) << c.value;
    }
}

TEST(ToolCommand, TheValueNameIsTheItemTextBehindItsAmpersand)
{
    EXPECT_EQ(ToolValueName("&Calculator"), "Calculator");
    EXPECT_EQ(ToolValueName("&&Odd"), "&Odd");
    EXPECT_EQ(ToolValueName("&"), "");
    EXPECT_EQ(ToolValueName("Plain"), "Plain");
}

TEST(ToolCommand, OnlyTheToolsIdsAreTools)
{
    EXPECT_FALSE(IsToolCommand(3899));
    EXPECT_TRUE(IsToolCommand(3900));
    EXPECT_TRUE(IsToolCommand(3999));
    EXPECT_FALSE(IsToolCommand(4000));
    EXPECT_FALSE(IsToolCommand(24310)) << "Exit";
    EXPECT_FALSE(IsToolCommand(32041)) << "the tool bar";
}

} // namespace
