/*
 * Tests the rules behind making a set of two diskettes, apart from any window or real drive. Most
 * of them are plain functions from values to values: where the image folders lie, whether the free
 * space will do, how much room is left for chosen files, how far the gauge stands and what the
 * screens say. The settings text is likewise handled as a string that goes in whole and comes out
 * whole. Only the listing of an image folder touches the disk, so that test alone uses the session
 * fixture and its work folder.
 */
#include "viewer/core/diskette_rules.h"

#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace diskette;

// The last part of the program folder is replaced by QKData and the numbered disk folder, joined
// with the separator the path already uses. A path without a separator gets backslashes, and an
// empty one stays empty, so no relative folder is made up from nothing.
TEST(DisketteRules, TheImageFoldersSitBesideThePrograms)
{
    EXPECT_EQ(ImageFolder("C:\\Suite\\Programs", 1), "C:\\Suite\\QKData\\Disk1");
    EXPECT_EQ(ImageFolder("/opt/suite/Programs", 2), "/opt/suite/QKData/Disk2");
    EXPECT_EQ(ImageFolder("Programs", 1), "QKData\\Disk1");
    EXPECT_EQ(ImageFolder("", 1), "");
}

TEST(DisketteRules, FreeSpaceIsJudgedAndComputedIn64Bits)
{
    // No value means the free space could not be found out, which is a different verdict from too
    // little space. The limit itself counts as enough: 1399999 fails and 1400000 passes.
    EXPECT_EQ(JudgeFreeSpace(std::nullopt), FreeSpaceVerdict::DisketteError);
    EXPECT_EQ(JudgeFreeSpace(1399999), FreeSpaceVerdict::TooSmall);
    EXPECT_EQ(JudgeFreeSpace(1400000), FreeSpaceVerdict::Enough);
    // Sizes a 32-bit count wraps into small or negative numbers.
    EXPECT_EQ(JudgeFreeSpace(0x100000000ULL + 10), FreeSpaceVerdict::Enough);
    EXPECT_EQ(JudgeFreeSpace(0x80000000ULL), FreeSpaceVerdict::Enough);
    // A count beyond the signed range is held at the largest signed value; a plain conversion
    // would turn it into -1.
    EXPECT_EQ(FreeBytes(UINT64_MAX), INT64_MAX);

    // The room is the free space less the size already needed and a reserve of 60000 bytes:
    // 1457664 - 300000 - 60000 = 1097664. The approximate figure then drops to whole thousands,
    // 1097000. In the negative case 1400000 - 1342001 - 60000 is -2001, which becomes -2000.
    EXPECT_EQ(RoomForFiles(1457664, 300000), 1097664);
    EXPECT_EQ(ApproximateRoom(1457664, 300000), 1097000);
    EXPECT_EQ(ApproximateRoom(1400000, 1342001), -2000) << "toward zero, may be negative";
    EXPECT_EQ(ApproximateRoom(10'000'000'000, 0), 9'999'940'000);

    EXPECT_EQ(RoomNote(9'999'940'000, false),
              "Note that approx. 9999940000 bytes are available on the diskette.");
    EXPECT_EQ(RoomNote(-2000, true),
              "Note that appox. -2000 bytes are available in the diskette.");
    EXPECT_EQ(TooSmallText(5'000'000'000).substr(0, 30), "Only 5000000000 bytes are avai");
    EXPECT_NE(FilesTooLargeText(3'000'000'000).find("total 3000000000 bytes.\n"),
              std::string::npos);
    EXPECT_EQ(GaugeTitle(2), "Creating Test Data Diskette 2");
}

TEST(DisketteRules, TheScreensKeepTheirWording)
{
    EXPECT_EQ(Screen(1).small, "This procedure requires 2 blank diskettes.");
    EXPECT_TRUE(Screen(1).choice1.empty());
    EXPECT_EQ(Screen(2).choice1, "Drive A");
    EXPECT_EQ(Screen(3).large, Screen(6).large);
    EXPECT_EQ(Screen(5).choice2, "No, do not add Test Data Files");
    EXPECT_EQ(Screen(7).next, "Finish");
    EXPECT_NE(Screen(7).small.find("run \"setup.exe\"."), std::string::npos);
    EXPECT_TRUE(Screen(8).large.empty());
}

TEST(DisketteRules, ProgressNeverDividesByZeroAndStartsAtEight)
{
    // The step is the share of 100 that one file takes. With no files it is 0, so later products
    // stay finite.
    EXPECT_EQ(ProgressStep(0), 0.0);
    EXPECT_DOUBLE_EQ(ProgressStep(3), 100.0 / 3);
    const double step = ProgressStep(4);
    // Four files give a step of 25. The first image file would stand at 0 but shows 8, and the
    // second shows 25. Chosen files carry on after the image files: 2 and 1 give 50, 2 and 2 give
    // 75.
    EXPECT_EQ(ImageFileProgress(0, step), 8);
    EXPECT_EQ(ImageFileProgress(1, step), 25);
    EXPECT_EQ(ChosenFileProgress(2, 1, step), 50);
    EXPECT_EQ(ChosenFileProgress(2, 2, step), 75);
    EXPECT_EQ(ImageFileProgress(0, ProgressStep(0)), 8);
}

TEST(DisketteRules, SettingsAreWrittenAsPrivateProfileWritesDo)
{
    const struct
    {
        const char *before;
        const char *value;
        const char *after;
    } cases[] = {
            {"", "Acme", "[ostrel data]\r\nheader one=Acme\r\n"},
            // The key found ignoring case and blanks; every other line kept byte for byte.
            {"[Other]\nheader one=keep\n[ OSTREL Data ]\r\n  Header One = old\r\nx=1\r\n", "new",
             "[Other]\nheader one=keep\n[ OSTREL Data ]\r\nheader one=new\r\nx=1\r\n"},
            // A missing key after the section's last filled line, before its blank lines.
            {"[ostrel data]\r\nheader two=b\r\n\r\n[next]\r\n", "a",
             "[ostrel data]\r\nheader two=b\r\nheader one=a\r\n\r\n[next]\r\n"},
            {"[ostrel data]\r\nheader two=b", "a",
             "[ostrel data]\r\nheader two=b\r\nheader one=a\r\n"},
            // A missing section at the end, after a line end of its own.
            {"[next]\r\nk=v", "a", "[next]\r\nk=v\r\n[ostrel data]\r\nheader one=a\r\n"},
            // Line breaks in a heading never start a line.
            {"", "one\r\n[evil]\nheader two=x",
             "[ostrel data]\r\nheader one=one  [evil] header two=x\r\n"},
    };
    // The function takes the whole old text and returns the whole new one, so each case also
    // proves what is left untouched, such as the same key in another section. In the last case
    // carriage return and line feed each become one blank, hence the two blanks before "[evil]".
    for (const auto &c : cases)
        EXPECT_EQ(WriteProfileString(c.before, "ostrel data", "header one", c.value), c.after)
                << c.before;

    // An empty heading still gets its line, "header two=", and a line break inside a heading
    // becomes a blank. Writing the result again finds every key and replaces it in place, so
    // nothing is added twice.
    const std::array<std::string, 5> headings = {"Line 1", "", "Line\n3", "Line 4", "Line 5"};
    const std::string text = SettingsText("", headings);
    EXPECT_EQ(text,
              "[ostrel data]\r\nheader one=Line 1\r\nheader two=\r\nheader three=Line 3\r\n"
              "header four=Line 4\r\nheader five=Line 5\r\n");
    EXPECT_EQ(SettingsText(text, headings), text) << "written again, nothing changes";
    EXPECT_EQ(ReadProfileString(text, "OSTREL DATA", "header four"), "Line 4");
    // A missing key and a missing section both give no value, which stays distinct from a key
    // stored with empty text.
    EXPECT_EQ(ReadProfileString(text, "ostrel data", "header six"), std::nullopt);
    EXPECT_EQ(ReadProfileString(text, "other", "header one"), std::nullopt);
}

class DisketteFolders : public qktest::SessionTest
{
};

// Entries come back sorted by name, not in the order they were made. The subfolder is listed but
// adds nothing to the total, which is 3 + 1000 = 1003 bytes. A missing folder gives no list at all
// instead of an empty one.
TEST_F(DisketteFolders, AnImageFolderListsItsEntriesButDotNamesAndAMissingOneFails)
{
    const auto folder = workDir() / "Disk1";
    std::filesystem::create_directories(folder / "sub");
    std::ofstream(folder / "setup.exe") << std::string(1000, 'x');
    std::ofstream(folder / ".hidden") << "h";
    std::ofstream(folder / "a.dat") << "abc";
    const auto entries = ListImageFolder(folder);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3U);
    EXPECT_EQ((*entries)[0].name, "a.dat");
    EXPECT_EQ((*entries)[1].name, "setup.exe");
    EXPECT_EQ((*entries)[2].name, "sub");
    EXPECT_EQ(TotalSize(*entries), 1003);
    EXPECT_FALSE(ListImageFolder(workDir() / "missing"));
}

} // namespace
