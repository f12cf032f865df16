// The rules of the main menu's own commands that need no window: preference texts, the names
// the overlay takes from the settings store, folders that may be written, web addresses, and
// the test description's block as the editor shows and stores it.

#include "viewer/core/app_commands.h"
#include "viewer/core/command_ids.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace appcmd;

// The comparison ignores case but takes the text as a whole, so "true " with its trailing blank
// does not count as true. The toggled text is in lower case whatever the stored one was, and an
// unknown text such as "yes" becomes "true".
TEST(AppCommandsTest, TogglesTurnTrueInAnyCaseToFalseAndEverythingElseToTrue)
{
    const struct
    {
        const char *stored;
        bool isTrue;
        const char *toggled;
    } cases[] = {
            {"true", true, "false"},  {"TRUE", true, "false"},  {"True", true, "false"},
            {"false", false, "true"}, {"", false, "true"},      {"yes", false, "true"},
            {"true ", false, "true"}, {"FALSE", false, "true"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsTrueText(c.stored), c.isTrue) << c.stored;
        EXPECT_EQ(ToggledText(c.stored), c.toggled) << c.stored;
    }
}

// A name is plain only if it is not empty and has neither a separator of either kind nor two dots
// in a row, even in the middle as in "x..y". TempFileBase() falls back to "Recorded" for a name
// that is not plain.
TEST(AppCommandsTest, NamesFromTheStoreStayInsideTheirFolder)
{
    const struct
    {
        const char *name;
        bool plain;
        const char *tempBase;
    } cases[] = {
            {"Recorded", true, "Recorded"}, {"Run A", true, "Run A"},
            {"", false, "Recorded"},        {"..", false, "Recorded"},
            {"..\\x", false, "Recorded"},   {"a/b", false, "Recorded"},
            {"a\\b", false, "Recorded"},    {"x..y", false, "Recorded"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
        EXPECT_EQ(TempFileBase(c.name), c.tempBase) << c.name;
    }
    // A folder is refused when it is empty, consists of separators only or steps upwards with
    // "..". Paths of both styles, with a drive letter or with a leading slash, are accepted below.
    for (const char *folder : {"", "\\", "/", "\\\\", "C:\\Suite\\..\\Other"})
        EXPECT_FALSE(IsUsableFolder(folder)) << folder;
    for (const char *folder : {"C:\\Suite\\Temp", "/home/u/suite/Temp"})
        EXPECT_TRUE(IsUsableFolder(folder)) << folder;
}

TEST(AppCommandsTest, OverlayNameIsBaseBlankNumberAndTheNumberCountsOnAsSixteenBits)
{
    EXPECT_EQ(OverlayFileName(TempFileBase("Recorded"), TempFileNumberText("7")), "Recorded 7");
    // With nothing stored, both parts have a default: "Recorded" for the base and "1" for the
    // number.
    EXPECT_EQ(OverlayFileName(TempFileBase(""), TempFileNumberText("")), "Recorded 1");
    const struct
    {
        // The sum is kept to sixteen bits: 65535 + 1 is 65536, which becomes 0, and "65536"
        // already counts as 0, so its successor is 1. Text that is no number counts as 0 too.
        const char *number;
        const char *next;
    } cases[] = {{"7", "8"}, {"1", "2"}, {"65535", "0"}, {"65536", "1"}, {"abc", "1"}, {"", "1"}};
    for (const auto &c : cases)
        EXPECT_EQ(NextTempFileNumber(c.number), c.next) << c.number;
}

// The scheme may be in any case, but a host must follow the two slashes, and a blank or line end
// anywhere makes the address unusable.
TEST(AppCommandsTest, OnlyHttpAndHttpsAddressesWithAHostAreWebAddresses)
{
    const struct
    {
        const char *address;
        bool web;
    } cases[] = {
            {"https://www.korvath.example/", true},
            {"HTTP://host/path?q=1", true},
            {"http://", false},
            {"https:///path", false},
            {"file:///etc/passwd", false},
            {"/usr/bin/xterm", false},
            {"javascript:alert(1)", false},
            {"http://host/a b", false},
            {"http://host/\n", false},
            {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsWebAddress(c.address), c.web) << c.address;
    // Every link's default is one that opens; an unknown id of the family is the home page.
    for (int id : {cmd::CM_WEBWHATSNEW, cmd::CM_WEBPRODUCTINFO, cmd::CM_WEBFAQ, cmd::CM_WEBSUPPORT,
                   cmd::CM_WEBHOME}) {
        // Comparing the id shows that each link has an entry of its own, because an unknown id
        // would come back as CM_WEBHOME.
        EXPECT_EQ(WebLinkOf(id).id, id);
        EXPECT_TRUE(IsWebAddress(WebLinkOf(id).fallback)) << id;
    }
    EXPECT_EQ(WebLinkOf(1095).id, cmd::CM_WEBHOME);
}

TEST(AppCommandsTest, HeadingLinesKeepAtMostSeventyNineCharacters)
{
    EXPECT_EQ(BoundHeadingLine(std::string(100, 'x')), std::string(79, 'x'));
    EXPECT_EQ(BoundHeadingLine("Korvath Test Cell 3"), "Korvath Test Cell 3");
}

TEST(AppCommandsTest, CommentsTitlesNameTheTestByItsBaseName)
{
    // Either kind of separator ends the folder part, and only the last extension is dropped, so
    // "run.v2.QKD" keeps its ".v2".
    EXPECT_EQ(SavedCommentsTitle("C:\\Suite\\Data\\RUN12.QKD"), "Comments from Test: \"RUN12\"");
    EXPECT_EQ(SavedCommentsTitle("/suite/Data/run.v2.QKD"), "Comments from Test: \"run.v2\"");
    // An overlong name is cut so that the title and its terminator fit into CommentsTitleBytes.
    EXPECT_EQ(SavedCommentsTitle(std::string(400, 'n')).size(), CommentsTitleBytes - 1);
    EXPECT_EQ(BaseName("memory data"), "memory data");
    // The label is matched in any case but only as a whole, so a file that merely begins with
    // those words is not taken for it.
    EXPECT_TRUE(IsMemoryDataLabel("MEMORY DATA"));
    EXPECT_FALSE(IsMemoryDataLabel("memory data.QKD"));
}

TEST(AppCommandsTest, TheCommentsBlockShowsUpToItsFirstZeroWithPlainLineEnds)
{
    std::array<char, CommentsBlockBytes> block {};
    const std::string stored = "Full-load run\r\nsecond line";
    std::copy(stored.begin(), stored.end(), block.begin());
    // The text is 26 characters long, so the zero at index 26 ends it and this byte lies at index
    // 27.
    block[stored.size() + 1] = 'X'; // behind the terminator: not part of the text
    EXPECT_EQ(CommentsEditorText(block), "Full-load run\nsecond line");

    // Each line feed is stored as a carriage return and line feed. The new text takes 8 bytes, so
    // the byte set at index 27 above is cleared only if the whole remainder is filled.
    StoreCommentsEditorText("one\ntwo", block);
    EXPECT_EQ(std::string(block.data()), "one\r\ntwo");
    EXPECT_EQ(block[stored.size() + 1], '\0') << "the rest of the block is zeros";

    // The editor's limit is the block less its terminator; a line end is never cut in half.
    StoreCommentsEditorText(std::string(CommentsBlockBytes - 2, 'a') + "\nb", block);
    // One byte is left before the terminator, but the line end needs two. It is dropped whole, and
    // the "b" behind it is not stored either.
    EXPECT_EQ(std::string(block.data()).size(), CommentsBlockBytes - 2);
    EXPECT_EQ(block.back(), '\0');
    StoreCommentsEditorText(std::string(CommentsBlockBytes + 10, 'a'), block);
    // Without a line end at the limit, the text fills every byte but the last, which stays zero.
    EXPECT_EQ(std::string(block.data(), CommentsBlockBytes - 1),
              std::string(CommentsBlockBytes - 1, 'a'));
    EXPECT_EQ(block.back(), '\0');
}

TEST(AppCommandsTest, CommentsErrorsNameTheCode)
{
    EXPECT_EQ(ReadCommentsErrorText(3), "Error 3 reading comments file");
    EXPECT_EQ(WriteCommentsErrorText(6), "Error 6 writing comments file");
}

} // namespace
