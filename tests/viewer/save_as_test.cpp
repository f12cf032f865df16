// Save As: the shown saved file copied to a new name, which becomes the shown file; never onto
// the shown file itself, however the path spells it.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/command_ids.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace viewertest;

class SaveAsTest : public ViewerTest
{
protected:
    // The viewer showing a saved test; the save dialog answers with `answer` (cancelled while
    // it is empty).
    ostrelApp &showSaved()
    {
        shown_ = writeTest("Shown", 25);
        ostrelApp &app = startViewer();
        app.SetSaveDialog([this](QWidget *, OpenFileData &data, const std::string &title) {
            dialogTitles.push_back(title);
            asked.push_back(data);
            if (answer.empty())
                return false;
            data.fileName = answer;
            return true;
        });
        EXPECT_EQ(app.ViewTestData(shown_.string().c_str()), 0);
        return app;
    }

    fs::path shown_;
    std::string answer;
    std::vector<OpenFileData> asked;
};

TEST_F(SaveAsTest, TheCopyBecomesTheShownFile)
{
    ostrelApp &app = showSaved();
    ASSERT_TRUE(app.Commands().IsEnabled(cmd::CM_SAVEAS));
    const std::string original = bytesOf(shown_);
    const std::int32_t lines = app.Document().LineCount();

    // Cancelled: nothing.
    app.Command(cmd::CM_SAVEAS);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(dialogTitles.back(), "Save Test As...");
    EXPECT_EQ(asked[0].filter,
              "Test data (*.QKD)|*.qkd|Post mortem (*.QKP)|*.qkp|"
              "All data (*.QKD, *.QKP)|*.qkd;*.qkp|");
    EXPECT_EQ(asked[0].defaultExtension, "QKD");
    EXPECT_EQ(asked[0].initialFolder, app.LastFolder());
    EXPECT_EQ(asked[0].fileName, "");
    EXPECT_EQ(app.Document().FilePath(), shown_.string());

    const fs::path copy = suite() / "Data" / "Renamed.QKD";
    answer = copy.string();
    app.Command(cmd::CM_SAVEAS);
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(bytesOf(copy), original);
    EXPECT_EQ(bytesOf(shown_), original) << "the shown file stays as it was";
    EXPECT_EQ(app.Document().FilePath(), copy.string());
    EXPECT_EQ(app.ShownFileLabel(), copy.string());
    EXPECT_EQ(app.Caption(), "Halvex Data - Renamed  (" + copy.string() + ")");
    EXPECT_EQ(app.Document().LineCount(), lines);

    // An existing file of another test is replaced whole.
    const fs::path other = writeTest("Other", 3);
    answer = other.string();
    app.Command(cmd::CM_SAVEAS);
    EXPECT_EQ(bytesOf(other), original);
    EXPECT_EQ(app.Document().FilePath(), other.string());
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(SaveAsTest, AnySpellingOfTheShownFileIsRefused)
{
    ostrelApp &app = showSaved();
    const std::string original = bytesOf(shown_);
    const fs::path link = suite() / "Data" / "Link.QKD";
    fs::create_symlink(shown_, link);
    const fs::path hard = suite() / "Data" / "Hard.QKD";
    fs::create_hard_link(shown_, hard);
    const std::string spellings[] = {
            shown_.string(),
            fs::relative(shown_, fs::current_path()).string(),
            (suite() / "Data" / ".." / "Data" / "." / "Shown.QKD").string(),
            (suite() / "Data").string() + "\\Shown.QKD",
            link.string(),
            hard.string(),
    };
    std::size_t seen = 0;
    for (const std::string &spelling : spellings) {
        SCOPED_TRACE(spelling);
        answer = spelling;
        app.SaveTestAs();
        const std::vector<platform::MessageBoxRequest> shownBoxes = boxes.requests();
        ASSERT_EQ(shownBoxes.size(), seen + 1);
        EXPECT_EQ(shownBoxes.back().text, "Cannot SAVE AS to file with same name.");
        EXPECT_EQ(shownBoxes.back().caption, "Save As Error");
        EXPECT_EQ(shownBoxes.back().style & platform::MB_ICONSTOP, platform::MB_ICONSTOP);
        seen = shownBoxes.size();
        EXPECT_EQ(bytesOf(shown_), original);
        EXPECT_EQ(app.Document().FilePath(), shown_.string());
        EXPECT_TRUE(fs::is_symlink(link));
    }
}

TEST_F(SaveAsTest, ANameDifferingOnlyInCaseIsAnotherFile)
{
    ostrelApp &app = showSaved();
    const std::string original = bytesOf(shown_);
    const fs::path lower = suite() / "Data" / "shown.qkd";
    answer = lower.string();
    app.SaveTestAs();
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(bytesOf(lower), original);
    EXPECT_EQ(bytesOf(shown_), original);
    EXPECT_EQ(app.Document().FilePath(), lower.string());
}

TEST_F(SaveAsTest, AFailedCopyAndAnEmptyTestChangeNothing)
{
    ostrelApp &app = showSaved();
    const fs::path nowhere = suite() / "Missing" / "Copy.QKD";
    answer = nowhere.string();
    app.SaveTestAs();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "Unable to create file " + nowhere.string());
    EXPECT_EQ(boxes.requests()[0].caption, "Not Allowed");
    EXPECT_FALSE(fs::exists(nowhere));
    EXPECT_EQ(app.Document().FilePath(), shown_.string());

    app.CmCloseData();
    EXPECT_FALSE(app.Commands().IsEnabled(cmd::CM_SAVEAS));
    asked.clear();
    app.SaveTestAs();
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_EQ(boxes.requests()[1].text, "No data lines recorded");
    EXPECT_EQ(boxes.requests()[1].caption, "Error");
    EXPECT_TRUE(asked.empty()) << "no dialog without lines";
}

} // namespace
