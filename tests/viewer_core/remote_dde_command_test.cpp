// The shell's DDE execute texts as the viewer's service reads them, and the checks of the
// numbers other programs send with their requests.

#include "viewer/core/dde_command.h"
#include "viewer/core/remote_requests.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Parsed
{
    bool ok = false;
    int index = -1;
    std::string argument;
};

Parsed parse(std::string_view text, std::size_t size = ddecmd::ExecuteDataSize)
{
    Parsed parsed;
    parsed.argument = "stale";
    parsed.ok = ddecmd::ParseDdeCommand(text, parsed.index, parsed.argument, size);
    return parsed;
}

TEST(DdeCommand, NamesInAnyCaseGiveTheirIndexAndTheArgumentUpToTheLastParenthesis)
{
    const struct
    {
        std::string text;
        int index;
        std::string argument;
    } cases[] = {
            {"[Open(/d/Run 1.QKD)]", ddecmd::Open, "/d/Run 1.QKD"},
            {"[open(/d/a b/[x] (2).QKD)]", ddecmd::Open, "/d/a b/[x] (2).QKD"},
            {"[OVERLAY(/d/Run (copy).QKD)]", ddecmd::Overlay, "/d/Run (copy).QKD"},
            {"[Overlay(/d/x)y)]", ddecmd::Overlay, "/d/x)y"},
            {"[Print(/d/a.QKD)]", ddecmd::Print, "/d/a.QKD"},
            {"[PrintExec(a)]", ddecmd::PrintExec, "a"},
            {"[install(a)]", ddecmd::Install, "a"},
            {"[InstallExec(a)]", ddecmd::InstallExec, "a"},
            {"[Open()]", ddecmd::Open, ""},
            // What follows the closing bracket is not read.
            {"[Open(a)]trailing", ddecmd::Open, "a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed parsed = parse(c.text);
        ASSERT_TRUE(parsed.ok);
        EXPECT_EQ(parsed.index, c.index);
        EXPECT_EQ(parsed.argument, c.argument);
        EXPECT_TRUE(ddecmd::IsValidDdeCommand(parsed.index));
    }
}

TEST(DdeCommand, TextsOutOfShapeFailWithNoIndexAndNoArgument)
{
    for (const std::string text :
         {std::string(), std::string("["), std::string("Open(a)]"), std::string(" [Open(a)]"),
          std::string("[Open(a)"), std::string("[Open(a) ]"), std::string("[Open a)]"),
          std::string("[Opener(a)]"), std::string("[Close(a)]"), std::string("[Open(a]"),
          std::string("[OPEN("), std::string("[Open(a\0b)", 10)}) {
        SCOPED_TRACE(text);
        const Parsed parsed = parse(text);
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.index, -1);
        EXPECT_EQ(parsed.argument, "");
    }
}

TEST(DdeCommand, TheArgumentIsCutToTwoBelowTheBuffer)
{
    const std::string path(300, 'p');
    const Parsed parsed = parse("[Open(" + path + ")]");
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.argument.size(), ddecmd::ExecuteDataSize - 2);
    EXPECT_EQ(parse("[Open(abcdef)]", 5).argument, "abc");
    EXPECT_EQ(parse("[Open(abcdef)]", 1).argument, "");
}

TEST(DdeCommand, TheExecuteDataEndAtTheirZeroOrAfter275Bytes)
{
    EXPECT_EQ(ddecmd::ExecuteText(std::string("[Open(a)]\0[Open(b)]", 19)), "[Open(a)]");
    const std::string unterminated(400, 'x');
    EXPECT_EQ(ddecmd::ExecuteText(unterminated), std::string(275, 'x'));
    // A text that needs more than 275 bytes loses its closing bracket, and with it the command.
    const std::string longOpen = "[Open(" + std::string(270, 'p') + ")]";
    EXPECT_FALSE(parse(ddecmd::ExecuteText(longOpen)).ok);
    const std::string fits = "[Open(" + std::string(267, 'p') + ")]";
    ASSERT_EQ(fits.size(), 275u);
    EXPECT_TRUE(parse(ddecmd::ExecuteText(fits)).ok);
}

TEST(DdeCommand, OnlyTheSixNamesAreValidIndexes)
{
    for (int index : {0, 1, 2, 3, 4, 5})
        EXPECT_TRUE(ddecmd::IsValidDdeCommand(index)) << index;
    for (int index : {-1, 6, 4500})
        EXPECT_FALSE(ddecmd::IsValidDdeCommand(index)) << index;
}

TEST(RemoteRequests, SlotAndLengthAreCheckedAtBothEnds)
{
    const struct
    {
        std::int32_t slot;
        std::int32_t length;
        bool valid;
    } cases[] = {
            {0, 0, true},          {9, 2560, true},       {5, 100, true},   {-1, 10, false},
            {10, 10, false},       {0, -1, false},        {0, 2561, false}, {9, 1 << 30, false},
            {INT32_MIN, 0, false}, {0, INT32_MAX, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(remote::IsValidSlotRequest(c.slot, c.length), c.valid)
                << c.slot << ", " << c.length;
}

TEST(RemoteRequests, PagesAreZeroToNine)
{
    EXPECT_TRUE(remote::IsValidPage(0));
    EXPECT_TRUE(remote::IsValidPage(9));
    EXPECT_FALSE(remote::IsValidPage(10));
    EXPECT_FALSE(remote::IsValidPage(0xFFFFFFFFu));
}

} // namespace
