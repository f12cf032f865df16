// The averaging command's texts built from names: the proposed file name base and the bounded
// question before the source files are deleted.

#include "viewer/core/average_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace averagetexts;

namespace {

TEST(AverageNameBase, KeepsOnlyAPlainNameWithoutDigits)
{
    // Digits, points, colons and slashes of both kinds are dropped, not replaced, so a stored path
    // collapses to one plain word. When nothing is left, as with "1234", the base is AVERAGE.
    const struct
    {
        const char *stored;
        const char *base;
    } cases[] = {
            {"RUN7", "RUN"},
            {"SPRING05", "SPRING"},
            {"..\\..\\Windows\\X", "WindowsX"},
            {"../../etc/passwd", "etcpasswd"},
            {"C:\\Data\\AVG", "CDataAVG"},
            {"1234", "AVERAGE"},
            {"..", "AVERAGE"},
            {"", "AVERAGE"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AverageNameBase(c.stored), c.base) << c.stored;
}

TEST(DeletionQuestion, ListsTheFilesWithOrWithoutTheDatabaseLine)
{
    // Without the database sentence its line stays empty, hence three line breaks in a row; the
    // file list starts at the same height either way.
    EXPECT_EQ(DeletionQuestion("AVG1", false, {"A.QKD", "B.QKD"}, {}),
              "Would you like to DELETE the original data files used to create the averaged "
              "data \"AVG1\"?\n\n\nThe files which will be deleted are:\n  A.QKD\n  B.QKD");
    EXPECT_EQ(DeletionQuestion("AVG1", true, {"A.QKD"}, {}),
              "Would you like to DELETE the original data files used to create the averaged "
              "data \"AVG1\"?\nThe associated Halvex database records will also be "
              "deleted.\n\nThe files which will be deleted are:\n  A.QKD");
}

TEST(DeletionQuestion, TenLongNamesEndWithHowManyMoreAndStayInTheBuffer)
{
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i)
        names.push_back(std::string(60, char('A' + i)) + ".QKD");
    const std::string text = DeletionQuestion(std::string(300, 'N'), true, names, {names[0]});
    EXPECT_LE(text.size(), MaxQuestionSize);
    const std::size_t more = text.find("\n  ...and ");
    ASSERT_NE(more, std::string::npos) << text;
    // The names listed and the number said add up to the ten.
    int listed = 0;
    // A name left out gives npos, which is not below more. The first name also stands in the kept
    // part, but behind that mark, so it counts just when listed.
    for (const std::string &name : names)
        listed += text.find("\n  " + name) < more ? 1 : 0;
    // The mark is 10 characters long, so the number starts at more + 10; stoi stops at the blank
    // after it.
    const int rest = std::stoi(text.substr(more + 10));
    EXPECT_EQ(listed + rest, 10);
    EXPECT_NE(text.find(" more\n\nKept, being the averaged file itself:\n  AAAA"),
              std::string::npos)
            << text;
}

} // namespace
