#include "datamodel/selected_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The folder and two names, as a multi-select open dialog answers.
const std::string TwoFiles = "C:\\DATA\0a.qkd\0b.qkd\0\0"s;
const std::string OnePath = "C:\\DATA\\RUN0042.QKD\0\0"s;

TEST(HelpersSelectedFiles, CountsTheNamesAfterTheFolder)
{
    struct Case
    {
        std::string list;
        int expected;
    };
    const std::vector<Case> cases {
            {TwoFiles, 2},
            {OnePath, 1},
            {"/home/u/data\0one.qkd\0two.qkd\0three.qkd\0\0"s, 3},
            // Nothing at all still counts as one path.
            {"\0\0"s, 1},
            {""s, 1},
            // A list without its closing terminators is read only as far as it goes.
            {"C:\\DATA\0a.qkd\0b.qkd"s, 2},
            {"C:\\DATA\\X.QKD"s, 1},
            // Whatever follows the closing empty string is not part of the list.
            {"C:\\D\0a\0\0b\0c\0\0"s, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.list));
        EXPECT_EQ(CountSelectedFiles(c.list), c.expected);
    }
}

TEST(HelpersSelectedFiles, NamesAreTakenByIndexFromTheList)
{
    EXPECT_EQ(SelectedFileName(TwoFiles, 1, 2), "a.qkd");
    EXPECT_EQ(SelectedFileName(TwoFiles, 2, 2), "b.qkd");
    EXPECT_EQ(SelectedFileName(TwoFiles, 3, 2), std::nullopt);
    EXPECT_EQ(SelectedFileName(TwoFiles, 0, 2), std::nullopt);
    EXPECT_EQ(SelectedFileName(TwoFiles, -1, 2), std::nullopt);
    // A count larger than the list holds never reads past its end.
    EXPECT_EQ(SelectedFileName(TwoFiles, 3, 5), std::nullopt);
    EXPECT_EQ(SelectedFileName("C:\\DATA\0a.qkd"s, 2, 2), std::nullopt);
    EXPECT_EQ(SelectedFileName("C:\\DATA\0a.qkd\0b.qkd"s, 2, 2), "b.qkd");
}

TEST(HelpersSelectedFiles, ASinglePathGivesItsNameWithExtension)
{
    EXPECT_EQ(SelectedFileName(OnePath, 1, 1), "RUN0042.QKD");
    EXPECT_EQ(SelectedFileName("/home/u/data/run.qkd\0\0"s, 1, 1), "run.qkd");
    EXPECT_EQ(SelectedFileName("plain.qkd"s, 1, 0), std::nullopt);
    EXPECT_EQ(SelectedFileName("plain.qkd"s, 1, 1), "plain.qkd");
    EXPECT_EQ(SelectedFileName(OnePath, 2, 1), std::nullopt);
    // A long entry is copied whole.
    const std::string longName(3000, 'n');
    EXPECT_EQ(SelectedFileName("C:\\" + longName + ".QKD"s + "\0\0"s, 1, 1), longName + ".QKD");
    EXPECT_EQ(SelectedFileName("C:\\D\0"s + longName + "\0x\0\0"s, 1, 2), longName);
}

TEST(HelpersPathFolder, GivesTheFolderOfAPathOrEndsAFolderEntry)
{
    struct Case
    {
        std::string text;
        bool singlePath;
        std::string expected;
    };
    const std::vector<Case> cases {
            {"C:\\DATA\\X.QKD", true, "C:\\DATA\\"},
            {"X.QKD", true, ""},
            {"", true, ""},
            {"/home/u/data/x.qkd", true, "/home/u/data/"},
            {"C:\\DATA/sub\\x.qkd", true, "C:\\DATA/sub\\"},
            {"C:\\DATA", false, "C:\\DATA\\"},
            {"/home/u/data", false, "/home/u/data/"},
            {"DATA", false, "DATA\\"},
            // A root folder already ends in its separator and keeps that one alone.
            {"C:\\", false, "C:\\"},
            {"/", false, "/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text + (c.singlePath ? " single" : " folder"));
        EXPECT_EQ(PathFolder(c.text, c.singlePath), c.expected);
    }
}

TEST(HelpersPathFolder, FolderAndNameOfAListMakeTheFullPath)
{
    const std::string list = "/srv/tests\0r1.qkd\0r2.qkd\0\0"s;
    const int count = CountSelectedFiles(list);
    ASSERT_EQ(count, 2);
    const std::string folder = PathFolder(list.c_str(), false);
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i)
        paths.push_back(folder + SelectedFileName(list, i, count).value_or("?"));
    EXPECT_EQ(paths, (std::vector<std::string> {"/srv/tests/r1.qkd", "/srv/tests/r2.qkd"}));
}

} // namespace
