// Viewing a saved test: View Saved Test's dialog, the view of a generated QKD file with its
// caption, status texts, display groups and print values, damaged files, and Close.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/scroll_codes.h"
#include "viewer/core/view_rules.h"
#include "viewer/document/qkcomm.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/resources/string_table.h"
#include "viewer/table/tab_win.h"

#include "support/channel_page.h"
#include "support/path.h"

#include <QAction>
#include <QLabel>
#include <QScrollBar>

#include <string>

namespace {

namespace fs = std::filesystem;

// Follows a saved test from the dialog to the screen: choosing the file, loading it through the
// library, and filling the caption, status texts, display groups and print values. The failing
// paths (damaged files, a missing data header) and Close must all end in the same empty state,
// which one shared helper checks. Settings are written to the suite's registry before the view and
// read back after it, because the view both uses them and writes defaults.
std::string text(const QLabel *label)
{
    return label != nullptr ? label->text().toStdString() : std::string("(no label)");
}

// Gives a marker text when the setting does not exist, so a missing value cannot be mistaken for
// an empty one.
std::string viewerValue(const char *name)
{
    std::string value = "(missing)";
    if (!GetSuiteRegString("Applications\\Ostrel", name, value, 100, false))
        return "(missing)";
    return value;
}

class ViewSavedFileTest : public viewertest::ViewerTest
{
protected:
    // Every trace of a test has to be gone: the document, the caption, the window title, the
    // status texts and the scroll bars.
    void expectNothingShown(ostrelApp &app)
    {
        EXPECT_FALSE(app.Document().IsDataLoaded());
        EXPECT_EQ(app.Document().LineCount(), 0);
        EXPECT_EQ(app.Caption(), "Halvex Data");
        EXPECT_EQ(app.Frame()->windowTitle().toStdString(), "Halvex Data");
        EXPECT_EQ(app.ShownFileLabel(), "");
        EXPECT_EQ(text(app.StatusMessage()), "");
        EXPECT_EQ(text(app.ConfigGadget()), "");
        // isHidden() asks whether the bar itself was hidden, so the answer does not depend on the
        // frame being on screen.
        EXPECT_TRUE(app.Frame()->ScrollBar(scroll::SB_VERT)->isHidden());
        EXPECT_TRUE(app.Frame()->ScrollBar(scroll::SB_HORZ)->isHidden());
    }
};

TEST_F(ViewSavedFileTest, ASavedTestIsShownWithItsCaptionStatusAndDisplayGroups)
{
    hosttest::TestFile test;
    // The generated test is handed back as well, because its channel pages are the expected values
    // for the display groups below.
    const fs::path path = writeTest("Run1", 120, &test);
    ostrelApp &app = startViewer();
    ASSERT_TRUE(SetSuiteRegString("Systems\\Demo", "Last Save FName", "Run9"));
    // A live update that was on goes off with the view of a file.
    app.Document().SetAutoRefresh(true);
    // The setting is stored apart from the document's own flag, so both are switched on here and
    // both are checked at the end.
    ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "Auto Data Refresh", "1"));
    // Two globals are set beforehand: the view must clear the error flag, while the screen number
    // must survive and decide which menu entry is checked.
    MathErrorFlag = 1;
    CurrentScreen = 2;

    chooseFile = path.string();
    EXPECT_EQ(app.ViewSavedTest(nullptr, nullptr), 0);

    ASSERT_EQ(dialogTitles.size(), 1u);
    EXPECT_EQ(dialogTitles[0], "View Saved Test...");
    // The proposed name is that of the last save, Run9, and has no bearing on the file chosen,
    // Run1.
    EXPECT_EQ(proposedNames[0], "Run9");
    EXPECT_EQ(MathErrorFlag, 0);

    TAB_WIN &window = *app.DataWindow();
    EXPECT_TRUE(window.Document().IsDataLoaded());
    EXPECT_TRUE(window.Document().IsSavedFileShown());
    EXPECT_EQ(window.Document().LineCount(), 120);
    EXPECT_EQ(window.Document().TestName(), "Run1");
    EXPECT_EQ(window.Document().FilePath(), path.string());
    EXPECT_EQ(window.TopLine(), 1);
    const std::string caption = "Halvex Data - Run1  (" + path.string() + ")";
    EXPECT_EQ(app.Caption(), caption);
    EXPECT_EQ(app.Frame()->windowTitle().toStdString(), caption);
    EXPECT_EQ(app.ShownFileLabel(), path.string());
    EXPECT_EQ(app.LastFolder(), PathDriveDir(path.string(), true));
    EXPECT_EQ(text(app.StatusMessage()), "120 lines total");
    EXPECT_EQ(text(app.ConfigGadget()).rfind("Config: ENGINE1", 0), 0u)
            << text(app.ConfigGadget());

    // The display groups come from the file's own channel order.
    for (int g = 0; g < DisplayGroupCount; ++g) {
        SCOPED_TRACE("group " + std::to_string(g));
        EXPECT_EQ(window.Document().Display().groups[g].name, test.pages[g].name);
        for (std::size_t s = 0; s < test.pages[g].channels.size(); ++s)
            EXPECT_EQ(window.Document().Display().slot(g, int(s)), test.pages[g].channels[s]);
        // Slot 3 lies behind the channels of the generated pages, so it must hold the empty
        // marker.
        EXPECT_EQ(window.Document().Display().slot(g, 3), EmptySlot);
        const QAction *item = app.Frame()->CommandAction(cmd::CM_SCREEN_FIRST + g);
        ASSERT_NE(item, nullptr);
        // Only the start of the menu text is compared, so anything after the group's name does not
        // matter.
        EXPECT_EQ(item->text().toStdString().rfind(test.pages[g].name, 0), 0u)
                << item->text().toStdString();
        EXPECT_EQ(item->isChecked(), g == 2);
    }
    // Only the first group prints by default; the default is written back.
    EXPECT_EQ(window.Document().Display().groups[0].printGroup, 1);
    EXPECT_EQ(window.Document().Display().groups[1].printGroup, 0);
    EXPECT_EQ(viewerValue("Print Groups"), "1,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(viewerValue("Print pages"), "all");
    EXPECT_EQ(window.Document().PrintRange()[1], 1);
    // 120 lines and the five statistics rows of the column data: four pages of 40.
    ASSERT_EQ(window.Document().PrintColumnData(), 1);
    EXPECT_EQ(window.Document().PrintRange()[2], 4);

    EXPECT_EQ(window.Document().AutoRefresh(), false);
    EXPECT_FALSE(window.Document().IsRefreshActive());
    EXPECT_EQ(viewerValue("Auto Data Refresh"), "0");
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ViewSavedFileTest, TheDialogProposesTheGivenFileAndACancelViewsNothing)
{
    const fs::path path = writeTest("Run2", 10);
    ostrelApp &app = startViewer();
    // No file was prepared for the dialog, so it ends as a cancel and the view gives -1.
    EXPECT_EQ(app.ViewSavedTest("Overlay...", "/elsewhere/Proposed.QKD"), -1);
    ASSERT_EQ(dialogTitles.size(), 1u);
    EXPECT_EQ(dialogTitles[0], "Overlay...");
    // The folder and the extension are stripped from the given path before it is proposed.
    EXPECT_EQ(proposedNames[0], "Proposed");
    EXPECT_FALSE(app.Document().IsDataLoaded());

    // The dialog starts where the last file was viewed.
    ASSERT_EQ(app.ViewTestData(path.string().c_str()), 0);
    // This dialog is cancelled too; only the folder it was opened with matters.
    app.CmViewSavedTest();
    EXPECT_EQ(app.OpenData().initialFolder, PathDriveDir(path.string(), true));
}

TEST_F(ViewSavedFileTest, PrintSettingsNarrowTheGroupsAndPages)
{
    const fs::path path = writeTest("Run3", 200);
    ostrelApp &app = startViewer();
    // Any non-zero number switches a group on, so 7 becomes 1. The six groups the list does not
    // reach are on as well, unlike the case without a setting, where only the first group prints.
    ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "Print Groups", "1,1,0,7"));
    ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "Print pages", "range"));
    ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "Print start page", "4"));
    ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "Print end page", "2"));
    ASSERT_EQ(app.ViewTestData(path.string().c_str()), 0);
    const TAB_WIN &window = *app.DataWindow();
    const std::uint16_t expected[] = {1, 1, 0, 1, 1, 1, 1, 1, 1, 1};
    for (int g = 0; g < DisplayGroupCount; ++g)
        EXPECT_EQ(window.Document().Display().groups[g].printGroup, expected[g]) << g;
    // 200 lines print on 5 pages; an end before the start prints the start page alone.
    EXPECT_EQ(window.Document().PrintRange()[1], 4);
    EXPECT_EQ(window.Document().PrintRange()[2], 4);
}

TEST_F(ViewSavedFileTest, ADamagedFileIsReportedWithTheLibrarysMessageAndShowsNothing)
{
    hosttest::TestFile test;
    const fs::path good = writeTest("Good", 50, &test);
    std::string wrongMagic = test.image;
    // Exclusive-or with a non-zero value always changes the byte, whatever the generated file
    // starts with.
    wrongMagic[0] = static_cast<char>(wrongMagic[0] ^ 0x55);
    const struct
    {
        const char *name;
        std::string bytes;
    } cases[] = {
            {"truncated inside its head", test.image.substr(0, 20)},
            {"truncated inside its data", test.image.substr(0, test.image.size() / 2)},
            {"with a wrong magic number", wrongMagic},
    };
    ostrelApp &app = startViewer();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A good file is shown before each case, so that the failed load has something to clear
        // away.
        ASSERT_EQ(app.ViewTestData(good.string().c_str()), 0);
        const fs::path damaged = writeFile("Damaged.QKD", c.bytes);
        const std::size_t before = boxes.requests().size();
        const int code = app.ViewTestData(damaged.string().c_str());
        // The exact code is left open; it only has to be a failure, and the box must show the text
        // that belongs to that same code.
        EXPECT_FALSE(view::IsLoadSuccess(code)) << code;
        const auto requests = boxes.requests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().caption, "Unable to Load Stored Data");
        EXPECT_EQ(requests.back().text,
                  LoadViewerString(LoadStoredDataMessageId(static_cast<std::int16_t>(code))));
        EXPECT_EQ(requests.back().style, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        expectNothingShown(app);
    }
}

TEST_F(ViewSavedFileTest, ALoadWithoutLinesShowsAnEmptyTest)
{
    const fs::path empty = writeTest("Empty", 0);
    ostrelApp &app = startViewer();
    // The library answers 7 when nothing was recorded; the test loaded is still shown.
    static std::int32_t (*realLoad)(const char *, std::int32_t) = nullptr;
    realLoad = Mx610->QKLoadStoredData;
    // The real load still runs. Its success is reported as 7 and its failure as -1, so a file that
    // did not load cannot pass for an empty test.
    Mx610->QKLoadStoredData = [](const char *path, std::int32_t playback) {
        return realLoad(path, playback) == 0 ? 7 : -1;
    };
    EXPECT_EQ(app.ViewTestData(empty.string().c_str()), 7);
    EXPECT_TRUE(app.Document().IsDataLoaded());
    EXPECT_EQ(app.Document().LineCount(), 0);
    EXPECT_EQ(app.Caption(), "Halvex Data - Empty  (" + empty.string() + ")");
    EXPECT_EQ(text(app.StatusMessage()), "No data");
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ViewSavedFileTest, WithoutItsDataHeaderTheViewFailsWithOneBox)
{
    const fs::path path = writeTest("Run4", 30);
    ostrelApp &app = startViewer();
    // Only the header lookup fails, so the load itself has already gone through and its data must
    // be dropped again.
    Mx610->QKGetHeaderPointer = [](std::int32_t, std::int32_t) -> char * { return nullptr; };
    EXPECT_EQ(app.ViewTestData(path.string().c_str()), view::NoDataHeader);
    const auto requests = boxes.requests();
    // The load reports nothing of its own here, so a second box would mean the same failure was
    // announced twice.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "Error obtaining ostrel data header pointer");
    EXPECT_EQ(requests[0].caption, "Stored data error");
    EXPECT_EQ(requests[0].style, platform::MB_OK);
    expectNothingShown(app);
}

TEST_F(ViewSavedFileTest, CloseForgetsTheTestAndSwitchesTheLiveUpdateOffQuietly)
{
    const fs::path path = writeTest("Run5", 60);
    ostrelApp &app = startViewer();
    ASSERT_EQ(app.ViewTestData(path.string().c_str()), 0);
    // Viewing the file switched the update off, so it is switched on again in its three places:
    // the document, the menu mark and the stored setting. Close has to reset each of them.
    app.Document().SetAutoRefresh(true);
    app.Frame()->CheckMenuItem(cmd::CM_AUTODATAREFRESH, true);
    ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "Auto Data Refresh", "1"));

    app.CmCloseData();
    expectNothingShown(app);
    EXPECT_EQ(text(app.PageGadget()), "");
    EXPECT_EQ(text(app.TestedOnGadget()), "");
    EXPECT_EQ(app.Document().AutoRefresh(), false);
    EXPECT_FALSE(app.Document().IsRefreshActive());
    EXPECT_EQ(viewerValue("Auto Data Refresh"), "0");
    const QAction *refresh = app.Frame()->CommandAction(cmd::CM_AUTODATAREFRESH);
    ASSERT_NE(refresh, nullptr);
    EXPECT_FALSE(refresh->isChecked());
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ViewSavedFileTest, AFileCalledRecordedCountsAsTheCurrentTest)
{
    const fs::path recorded = writeTest("Recorded", 20);
    // The two names differ only in case, so they are separate files only on a file system that
    // tells cases apart. Just the exact spelling Recorded counts as the current test.
    const fs::path lower = writeTest("recorded", 20);
    ostrelApp &app = startViewer();
    ASSERT_EQ(app.ViewTestData(recorded.string().c_str()), 0);
    EXPECT_TRUE(app.Document().IsCurrentTestShown());
    // Being the current test and being live memory are separate states: this one was read from
    // disk, which is why the refresh may not empty it.
    EXPECT_FALSE(app.Document().IsLiveMemory());
    // Its lines are on disk: no link (no communications program here) leaves the table as it is.
    app.Document().RefreshStep();
    EXPECT_EQ(app.Document().LineCount(), 20);
    ASSERT_EQ(app.ViewTestData(lower.string().c_str()), 0);
    EXPECT_TRUE(app.Document().IsSavedFileShown());
}

} // namespace
