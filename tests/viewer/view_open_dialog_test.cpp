// The open dialog for test data files: its filter in Qt's form, its settings, and the name list
// it gives in the desktop's form.

#include "viewer/dialogs/open_test_data_dialog.h"

#include "tests/viewer_document/bound_library.h"

#include "datamodel/selected_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Checks the three stages of the open dialog: the desktop's filter text turned into Qt's, the
// chosen paths packed into one null-separated list, and the whole call with its start folder and
// proposed name. The whole call is tested with a runner function in place of a real dialog, which
// records what it was given and returns a prepared answer.
TEST(OpenTestDataDialog, TheDesktopFilterBecomesQtsNameFilters)
{
    EXPECT_EQ(QtNameFilters(TestDataFilter),
              "Test data (*.qkd *.QKD);;Raw data (*.0\?\?);;Post mortem (*.qkp *.QKP);;"
              "All data (*.qkd *.QKD *.0\?\? *.qkp *.QKP)");
    // Split at the bars, the text gives the pairs Text with *.txt and Nothing with an empty
    // pattern, then Last with no pattern at all. Only the first pair is usable, and its pattern is
    // listed in both cases for file systems that tell them apart.
    EXPECT_EQ(QtNameFilters("Text|*.txt|Nothing||Last"), "Text (*.txt *.TXT)");
    EXPECT_EQ(QtNameFilters(""), "");
}

TEST(OpenTestDataDialog, ChosenFilesAreListedAsTheDesktopListsThem)
{
    EXPECT_EQ(DesktopNameList({}), "");
    EXPECT_EQ(DesktopNameList({"/d/Run1.QKD"}), "/d/Run1.QKD\0\0"s);
    const std::string several = DesktopNameList({"/d/Run1.QKD", "/d/Run2.QKD", "/e/Other.QKD"});
    // With several files the folder comes first and bare names follow, so the file from /e cannot
    // be expressed and is left out. The s suffix keeps the embedded nulls in the expected text.
    EXPECT_EQ(several, "/d\0Run1.QKD\0Run2.QKD\0\0"s);
    // The viewer's selection helpers read it back.
    ASSERT_EQ(CountSelectedFiles(several), 2);
    EXPECT_EQ(SelectedFileName(several, 2, 2), "Run2.QKD");
    EXPECT_EQ(PathFolder("/d", false) + *SelectedFileName(several, 1, 2), "/d/Run1.QKD");
}

class OpenDialogTest : public viewtest::BoundLibraryTest
{
protected:
    struct Seen
    {
        OpenFileData data;
        std::string title;
        bool several = false;
    };

    // The runner holds a pointer to the fixture, so it must not outlive the test. It fills in the
    // choice even when it reports a cancel, so the caller has to go by the result and not by the
    // list.
    FileListDialogRunner answering(std::vector<std::string> choice, bool accept = true)
    {
        return [this, choice, accept](OpenFileData &data, const std::string &title, bool several,
                                      std::vector<std::string> &chosen) {
            seen.push_back({data, title, several});
            chosen = choice;
            return accept;
        };
    }

    std::vector<Seen> seen;
};

TEST_F(OpenDialogTest, TheDialogStartsInTheGivenFolderOrTheSystemsDataFolder)
{
    ASSERT_TRUE(SetSuiteRegString("Systems\\Demo", "Data", "/suite/Data"));
    ASSERT_TRUE(SetSuiteRegString("Systems\\Demo", "Last Save FName", "Run7"));

    EXPECT_EQ(OpenTestDataDialog(nullptr, "Overlay...", true, "/given",
                                 answering({"/given/a.QKD", "/given/b.QKD"})),
              "/given\0a.QKD\0b.QKD\0\0"s);
    EXPECT_EQ(OpenTestDataDialog(nullptr, "One", false, nullptr, answering({"/suite/Data/x.QKD"})),
              "/suite/Data/x.QKD\0\0"s);
    // An empty folder text counts like a null one: both fall back to the system's Data setting.
    EXPECT_EQ(OpenTestDataDialog(nullptr, "Empty folder text", false, "",
                                 answering({"/suite/Data/y.QKD"})),
              "/suite/Data/y.QKD\0\0"s);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].data.initialFolder, "/given");
    EXPECT_EQ(seen[0].title, "Overlay...");
    EXPECT_TRUE(seen[0].several);
    EXPECT_EQ(seen[0].data.fileName, "Run7");
    EXPECT_EQ(seen[0].data.filter, TestDataFilter);
    EXPECT_EQ(seen[0].data.defaultExtension, "qkd");
    EXPECT_EQ(seen[1].data.initialFolder, "/suite/Data");
    EXPECT_FALSE(seen[1].several);
    EXPECT_EQ(seen[2].data.initialFolder, "/suite/Data");
}

TEST_F(OpenDialogTest, CancelGivesAnEmptyList)
{
    EXPECT_EQ(OpenTestDataDialog(nullptr, "t", true, "/d", answering({"/d/a.QKD"}, false)), "");
    // Accepting without any file gives the same empty text as a cancel.
    EXPECT_EQ(OpenTestDataDialog(nullptr, "t", true, "/d", answering({})), "");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].data.fileName, "") << "no Last Save FName set";
}

} // namespace
