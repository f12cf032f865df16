/*
 * Checks how a help file's name is formed from a path, and how showing help hands an existing file
 * to an opener program. The fixture writes a shell script as that opener and names it in
 * QK_XDG_OPEN. The script records its arguments in the file named by QK_RECORD, which opened()
 * waits for and reads. Both variables hold paths in the work folder, so they are set only after
 * the base SetUp has made it.
 */
#include "datamodel/help.h"
#include "platform/files.h"
#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(HelpersHelpFileName, TakesTheKindsExtensionInPlaceOfAnyOther)
{
    EXPECT_EQ(HelpKind(), HelpKindWinHelp);
    struct Case
    {
        std::string path;
        std::string expected;
    };
    // Only the part after the last point of the file name is replaced: "a.b.c" becomes "a.b.HLP",
    // while the point in the folder "X.Y" is left alone.
    const std::vector<Case> cases {
            {"Halvex", "Halvex.HLP"},
            {"C:\\X\\winhelp.hlp", "C:\\X\\winhelp.HLP"},
            {"C:\\X.Y\\name", "C:\\X.Y\\name.HLP"},
            {"/usr/share/qk/Halvex.chm", "/usr/share/qk/Halvex.HLP"},
            {"a.b.c", "a.b.HLP"},
            {"", ".HLP"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(HelpFileName(c.path), c.expected);
    }
    // A long path is formed whole, without a fixed-size buffer.
    const std::string folder = "/" + std::string(400, 'f') + "/";
    EXPECT_EQ(HelpFileName(folder + "Halvex.txt"), folder + "Halvex.HLP");
}

// Writes its arguments (one per line in brackets) to $QK_RECORD, through a temporary file so
// that a reader never sees half.
constexpr const char *OpenerScript = R"sh(#!/bin/sh
{
  for a in "$@"; do printf '[%s]\n' "$a"; done
} > "$QK_RECORD.tmp" && mv "$QK_RECORD.tmp" "$QK_RECORD"
)sh";

class HelpersShowHelp : public qktest::SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        ::setenv("QK_RECORD", record().c_str(), 1);
        const fs::path opener = writeFile("bin/opener", OpenerScript);
        // A file written through a stream is not executable, so the script needs the owner's
        // execute bit before it can be started.
        fs::permissions(opener, fs::perms::owner_all);
        ::setenv("QK_XDG_OPEN", opener.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("QK_XDG_OPEN");
        ::unsetenv("QK_RECORD");
        SessionTest::TearDown();
    }

    fs::path record() const { return file("record.txt"); }

    std::string opened() const
    {
        // EXPECT and not ASSERT, since ASSERT can't be used in a function that returns a value.
        // When no record arrives, the placeholder text makes the caller's comparison fail too.
        EXPECT_TRUE(qktest::waitFor([&] { return platform::entryExists(record()); }));
        return platform::readWholeFile(record()).value_or("<nothing opened>");
    }
};

TEST_F(HelpersShowHelp, OpensTheHelpFileOfThePathWithTheDesktopOpener)
{
    const fs::path help = writeFile("Halvex.HLP", "help");
    ASSERT_TRUE(ShowHelpContext(file("Halvex").string(), 848));
    EXPECT_EQ(opened(), "[" + help.string() + "]\n");

    // Without this, opened() would find the first call's record at once and the second call would
    // go unchecked.
    fs::remove(record());
    ASSERT_TRUE(ShowHelpContents(file("Halvex.txt").string()));
    EXPECT_EQ(opened(), "[" + help.string() + "]\n");
}

TEST_F(HelpersShowHelp, FindsTheFileIgnoringCaseAndInTheCurrentFolder)
{
    const fs::path help = writeFile("winhelp.hlp", "help");
    const fs::path before = fs::current_path();
    fs::current_path(workDir());
    const bool shown = ShowHelpContents("winhelp.hlp");
    // The current folder belongs to the whole process, so it is put back before the ASSERT, which
    // could leave the test early.
    fs::current_path(before);
    ASSERT_TRUE(shown);
    // The record reads "[path]\n", so the path starts at 1 and is three characters shorter than
    // the whole.
    const std::string argument = opened();
    // The opener gets the file that exists, under its own spelling.
    EXPECT_EQ(fs::path(argument.substr(1, argument.size() - 3)).filename(), "winhelp.hlp");
    EXPECT_TRUE(fs::equivalent(argument.substr(1, argument.size() - 3), help));
}

TEST_F(HelpersShowHelp, AMissingFileOrOpenerShowsNothing)
{
    EXPECT_FALSE(ShowHelpContext(file("Nothing").string(), 1));
    EXPECT_FALSE(ShowHelpContents(file("Nothing").string()));
    // With the help file in place, the missing opener is the one reason left for a false result.
    writeFile("Halvex.HLP", "help");
    ::setenv("QK_XDG_OPEN", file("no such opener").c_str(), 1);
    EXPECT_FALSE(ShowHelpContents(file("Halvex").string()));
    EXPECT_FALSE(platform::entryExists(record()));
}

} // namespace
