// The plot window's file slots: how files enter and leave them, the counts, the menu texts and
// the stored list; with a scripted library and with the real one on generated files.

#include "viewer/document/overlay_slots.h"

#include "tests/common/message_box_recorder.h"
#include "tests/common/session_fixture.h"
#include "tests/printer/host_test_files.h"
#include "tests/viewer_document/bound_library.h"

#include "platform/registry.h"
#include "support/registry_values.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using overlay::OverlaySlots;

// A library that holds one loaded test, scripted per path ("" for the current test).
struct ScriptedLibrary
{
    // What a load of one path answers: the result code, then all lines and, among them, the
    // comment lines.
    struct File
    {
        std::int32_t code = 0;
        std::int32_t lines = 0;
        std::int32_t comments = 0;
    };
    // A path that is not listed here fails to load with code 4.
    std::map<std::string, File> files;
    std::vector<std::string> loads; // the paths loaded, in order; "<current>" for a null path
    // Both counts belong to whatever was loaded last, so they change with each load, and -1
    // comments stands for no loaded test.
    std::int32_t lines = 0;
    std::int32_t comments = -1;

    // The three functions keep a pointer to this object, so it must stay in place and outlive the
    // OverlaySlots that uses them. They act on one shared state: a load replaces the counts that
    // the other two then return.
    overlay::OverlayLibrary Interface()
    {
        return {
                [this](const char *path) {
                    // A null path asks for the current test and is looked up under the empty key.
                    // The load list shows it as "<current>", so a null path can be told from an
                    // empty one.
                    const std::string key = path != nullptr ? path : "";
                    loads.push_back(path != nullptr ? key : "<current>");
                    const auto found = files.find(key);
                    const File file = found != files.end() ? found->second : File {4, 0, 0};
                    // Codes 0 and 7 both leave a test loaded.
                    const bool ok = file.code == 0 || file.code == 7;
                    // A failed load also discards the test held before. Code under test that
                    // forgets to load the main file again is therefore noticed through these
                    // counts.
                    lines = ok ? file.lines : 0;
                    comments = ok ? file.comments : -1;
                    return file.code;
                },
                [this] { return lines; },
                [this] { return comments; },
        };
    }
    // The data window's file, loaded as it would be before the plot window counts.
    void LoadMain(const std::string &path)
    {
        // Loading through the same interface sets the counts as any load does; clearing the list
        // afterwards leaves just the loads made by the slots themselves.
        Interface().load(path.c_str());
        loads.clear();
    }
};

// Gives all ten paths in slot order, with an empty text for a free slot, so one comparison checks
// both order and gaps.
std::vector<std::string> SlotPaths(const OverlaySlots &slots)
{
    std::vector<std::string> paths;
    for (const overlay::FileSlot &slot : slots.Slots())
        paths.push_back(slot.path);
    return paths;
}

// Starts each test with the main file in slot 0, no overlays, and a library that holds the main
// file.
class OverlaySlotsTest : public qktest::SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // 100 lines with 4 comments leave 96 data lines. The overlays A to K have 50 and 2, fewer
        // than the main file, so they never decide the largest count.
        library.files["/d/Main.QKD"] = {0, 100, 4};
        for (const char *name : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"})
            library.files[std::string("/d/") + name + ".QKD"] = {0, 50, 2};
        // The main file is loaded before the slots are set up, as the data window would have done.
        // The session's store holds no overlays yet, so slot 0 is the one slot taken.
        library.LoadMain("/d/Main.QKD");
        slots.ReadFromStore("/d/Main.QKD");
    }

    // Declared before slots, because members are built in this order and destroyed in reverse:
    // slots takes its functions from library and must not outlive it.
    ScriptedLibrary library;
    OverlaySlots slots {library.Interface()};
    qktest::MessageBoxRecorder boxes;
};

TEST_F(OverlaySlotsTest, FilesEnterInListOrderSoTheLastChosenIsSlotOne)
{
    EXPECT_EQ(slots.CountFiles(), 1);
    EXPECT_TRUE(slots.Slot(0).shown);
    ASSERT_TRUE(slots.AddFiles({"/d/A.QKD", "/d/B.QKD", "/d/C.QKD"}));
    // Each file enters at slot 1 and pushes the others down by one: A, then B A, then C B A.
    EXPECT_EQ(SlotPaths(slots),
              (std::vector<std::string> {"/d/Main.QKD", "/d/C.QKD", "/d/B.QKD", "/d/A.QKD", "", "",
                                         "", "", "", ""}));
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(slots.Slot(i).shown) << i;

    // A file already held is only shown again; the main file's own path becomes an overlay,
    // since slot 0 is not searched.
    ASSERT_TRUE(slots.Toggle(2));
    EXPECT_FALSE(slots.Slot(2).shown);
    // B is hidden in slot 2. Choosing it again shows it there without a second entry; the main
    // path then enters at slot 1 and pushes B down to slot 3.
    ASSERT_TRUE(slots.AddFiles({"/d/B.QKD", "/d/Main.QKD"}));
    EXPECT_EQ(SlotPaths(slots),
              (std::vector<std::string> {"/d/Main.QKD", "/d/Main.QKD", "/d/C.QKD", "/d/B.QKD",
                                         "/d/A.QKD", "", "", "", "", ""}));
    EXPECT_TRUE(slots.Slot(3).shown);
    EXPECT_EQ(slots.FindSlot("/d/B.QKD"), 3);
    EXPECT_EQ(slots.FindSlot("/d/Main.QKD"), 1);
    // 0 means not found. As slot 0 is not searched, it cannot be mistaken for a hit on the main
    // file.
    EXPECT_EQ(slots.FindSlot("/d/Z.QKD"), 0);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(OverlaySlotsTest, ATenthOverlayDropsSlotNineAndMoreThanNineChosenAreCut)
{
    ASSERT_TRUE(slots.AddFiles({"/d/A.QKD", "/d/B.QKD", "/d/C.QKD", "/d/D.QKD", "/d/E.QKD",
                                "/d/F.QKD", "/d/G.QKD", "/d/H.QKD", "/d/I.QKD"}));
    // Nine files fill the overlay slots, and the first one chosen has been pushed to the end.
    EXPECT_EQ(slots.Slot(9).path, "/d/A.QKD");
    ASSERT_TRUE(slots.AddFiles({"/d/J.QKD"}));
    EXPECT_EQ(slots.Slot(1).path, "/d/J.QKD");
    // J enters at slot 1, A falls off the end, and B becomes the last. Dropping an old overlay
    // this way brings up no message.
    EXPECT_EQ(slots.Slot(9).path, "/d/B.QKD");
    EXPECT_EQ(slots.FindSlot("/d/A.QKD"), 0);
    EXPECT_TRUE(boxes.requests().empty());

    ASSERT_TRUE(slots.ClearAll());
    ASSERT_TRUE(
            slots.AddFiles({"/d/A.QKD", "/d/B.QKD", "/d/C.QKD", "/d/D.QKD", "/d/E.QKD", "/d/F.QKD",
                            "/d/G.QKD", "/d/H.QKD", "/d/I.QKD", "/d/J.QKD", "/d/K.QKD"}));
    // The earlier checks found no message, so the single one here comes from the choice of eleven
    // files.
    const auto shown = boxes.requests();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "TOO MANY FILES SELECTED");
    EXPECT_EQ(shown[0].text,
              "The maximum number of overlay files allowed is 9. Only the first 9 "
              "files you selected will be plotted.");
    EXPECT_EQ(shown[0].style, platform::MB_OK | platform::MB_ICONINFORMATION);
    EXPECT_EQ(slots.Slot(1).path, "/d/I.QKD");
    EXPECT_EQ(slots.Slot(9).path, "/d/A.QKD");
    EXPECT_EQ(slots.FindSlot("/d/J.QKD"), 0);
    EXPECT_EQ(slots.FindSlot("/d/K.QKD"), 0);
}

// The main file counts toward the shown files but is not changed itself. With overlay 2 hidden and
// the main file shown, 2 of 3 are shown, which is more than half, so the overlays are hidden. With
// the main file as the one shown file, both overlays appear.
TEST_F(OverlaySlotsTest, ToggleAllShowsWhenAtMostHalfAreShown)
{
    struct Case
    {
        std::vector<int> hidden; // overlay slots hidden before Toggle All (of two)
        bool mainShown;
        bool expectShown;
    };
    // n = 3 (main and two overlays); s is the shown count.
    const Case cases[] = {
            {{2}, true, false}, // s 2 > 1: all hidden
            {{1, 2}, true, true}, // s 1: both shown
            {{1, 2}, false, true}, // s 0
            {{}, false, false}, // s 2
    };
    // Clearing and adding again brings back two shown overlays for each case.
    for (const Case &c : cases) {
        ASSERT_TRUE(slots.ClearAll());
        ASSERT_TRUE(slots.AddFiles({"/d/A.QKD", "/d/B.QKD"}));
        for (int slot : c.hidden)
            ASSERT_TRUE(slots.Toggle(slot));
        // The main file's flag is left from the case before, since clearing affects the overlays
        // alone; it is toggled just when it differs from what the case needs.
        if (slots.Slot(0).shown != c.mainShown)
            ASSERT_TRUE(slots.Toggle(0));
        ASSERT_TRUE(slots.ToggleAll());
        EXPECT_EQ(slots.Slot(1).shown, c.expectShown);
        EXPECT_EQ(slots.Slot(2).shown, c.expectShown);
        EXPECT_EQ(slots.Slot(0).shown, c.mainShown) << "the main file is not changed";
        for (int free = 3; free < overlay::SlotCount; ++free)
            EXPECT_FALSE(slots.Slot(free).shown) << "a free slot is never shown";
        // The main file adds one if shown, and the overlays add two or nothing, since Toggle All
        // gives both the same state.
        EXPECT_EQ(slots.ShownFiles(), (c.mainShown ? 1 : 0) + (c.expectShown ? 2 : 0));
    }
}

TEST_F(OverlaySlotsTest, ClearAllEmptiesTheOverlaysAndTheirMenu)
{
    // A single ampersand in a menu text marks the access key, so a name that contains one needs it
    // doubled to be displayed.
    library.files["/d/B&C.QKD"] = {0, 30, 0};
    ASSERT_TRUE(slots.AddFiles({"/d/A.QKD", "/d/B&C.QKD"}));
    auto items = slots.MenuItems();
    ASSERT_EQ(items.size(), 2u);
    // Items follow the slots, newest first, and the ids count up from 2551 for slot 1.
    EXPECT_EQ(items[0].id, 2551);
    EXPECT_EQ(items[0].text, "B&&C");
    EXPECT_EQ(items[1].id, 2552);
    EXPECT_EQ(items[1].text, "A");
    EXPECT_TRUE(slots.HasOverlaySeparator());
    EXPECT_TRUE(slots.CanToggleOrClearAll());
    EXPECT_EQ(slots.MainFileMenuText(), "Main");

    ASSERT_TRUE(slots.Toggle(1));
    items = slots.MenuItems();
    // The check mark follows the shown flag; a hidden overlay keeps its menu item so that it can
    // be shown again.
    EXPECT_FALSE(items[0].checked);
    EXPECT_TRUE(items[1].checked);

    // A free slot has nothing to show.
    ASSERT_TRUE(slots.Toggle(5));
    EXPECT_FALSE(slots.Slot(5).shown);
    // The main file and A are left: B&C was hidden above, and toggling the free slot 5 added
    // nothing.
    EXPECT_EQ(slots.CountShownFiles(), 2);

    ASSERT_TRUE(slots.ClearAll());
    EXPECT_TRUE(slots.MenuItems().empty());
    EXPECT_EQ(slots.CountShownFiles(), 1);
    // Without overlays the separator goes and the two commands for all overlays are disabled,
    // while the main file stays in its slot.
    EXPECT_FALSE(slots.HasOverlaySeparator());
    EXPECT_FALSE(slots.CanToggleOrClearAll());
    EXPECT_EQ(slots.CountFiles(), 1);
    EXPECT_EQ(slots.Slot(0).path, "/d/Main.QKD");
    // Path, flag and line count must all be reset, so that a freed slot leaves nothing behind in
    // later counts.
    for (int i = 1; i < overlay::SlotCount; ++i) {
        EXPECT_TRUE(slots.Slot(i).path.empty());
        EXPECT_FALSE(slots.Slot(i).shown);
        EXPECT_EQ(slots.Slot(i).lines, 0);
    }
}

TEST_F(OverlaySlotsTest, CountsTakeTheShownFilesAndEndWithTheMainFileLoaded)
{
    library.files["/d/Long.QKD"] = {0, 300, 10};
    library.files["/d/Hidden.QKD"] = {0, 900, 0};
    // A loaded test that answers -1 comment lines counts all its lines as data lines.
    library.files["/d/Odd.QKD"] = {0, 120, -1};
    ASSERT_TRUE(slots.AddFiles({"/d/Hidden.QKD", "/d/Odd.QKD", "/d/Long.QKD"}));
    // Loads made while adding the files are dropped, so the list below belongs to the single
    // Toggle that follows.
    library.loads.clear();
    ASSERT_TRUE(slots.Toggle(3)); // Hidden
    // The files stand as Long, Odd, Hidden in slots 1 to 3. Slot 3 has just been hidden and is not
    // loaded, the shown overlays are loaded in slot order, and the main file comes last, because
    // counting an overlay replaces the test that the library holds.
    EXPECT_EQ(library.loads,
              (std::vector<std::string> {"/d/Long.QKD", "/d/Odd.QKD", "/d/Main.QKD"}));
    EXPECT_EQ(slots.Slot(0).lines, 100);
    EXPECT_EQ(slots.Slot(0).dataLines, 96);
    EXPECT_EQ(slots.Slot(1).lines, 300);
    // Data lines are the lines less the comment lines: 300 - 10 for Long, as 100 - 4 for the main
    // file.
    EXPECT_EQ(slots.Slot(1).dataLines, 290);
    EXPECT_EQ(slots.Slot(2).dataLines, 120);
    // Hidden has 900 lines but is not shown, so Long's 300 is the largest.
    EXPECT_EQ(slots.MostLines(), 300);
    EXPECT_EQ(slots.MostDataLines(), 290);
    EXPECT_EQ(slots.ShownFiles(), 3);
    EXPECT_EQ(library.lines, 100) << "the library holds the main file again";

    // The main file hidden: it counts nothing, and only the overlays decide.
    ASSERT_TRUE(slots.Toggle(0));
    ASSERT_TRUE(slots.Toggle(1));
    // With the main file and Long both hidden, Odd alone is left with its 120 lines.
    EXPECT_EQ(slots.MostLines(), 120);
    EXPECT_EQ(slots.MostDataLines(), 120);
    EXPECT_EQ(slots.ShownFiles(), 1);
}

TEST_F(OverlaySlotsTest, AFileThatDoesNotLoadCountsNothingAndIsMarked)
{
    library.files["/d/Broken.QKD"] = {4, 0, 0};
    // Broken enters first and is pushed to slot 2 by A. Unlike a raw data file, a QKD file that
    // fails to load keeps its slot, and AddFiles still succeeds.
    ASSERT_TRUE(slots.AddFiles({"/d/Broken.QKD", "/d/A.QKD"}));
    EXPECT_TRUE(slots.Slot(2).loadFailed);
    EXPECT_EQ(slots.Slot(2).lines, 0);
    EXPECT_EQ(slots.Slot(2).dataLines, 0);
    EXPECT_FALSE(slots.Slot(1).loadFailed);
    const auto items = slots.MenuItems();
    EXPECT_EQ(items[0].text, "A");
    EXPECT_EQ(items[1].text, "Broken (not loaded)");
    // The main file's 100 lines decide, as A has 50 and Broken counts 0.
    EXPECT_EQ(slots.MostLines(), 100);
    // A failed file is still a shown file, so it is included in this number although it adds no
    // lines.
    EXPECT_EQ(slots.ShownFiles(), 3);
    EXPECT_TRUE(boxes.requests().empty()) << "an overlay's failure shows in the menu";

    // Once it loads, the mark goes.
    library.files["/d/Broken.QKD"] = {0, 400, 0};
    // Toggling A counts all shown files afresh, and this loads Broken again. Its mark is cleared
    // without the file being chosen a second time.
    ASSERT_TRUE(slots.Toggle(1));
    EXPECT_EQ(slots.MenuItems()[1].text, "Broken");
    EXPECT_EQ(slots.MostLines(), 400);
}

TEST_F(OverlaySlotsTest, PathsCompareExactlyButRecordedInAnyCase)
{
    library.files["/d/run.qkd"] = {0, 10, 0};
    library.files["/d/Run.QKD"] = {0, 20, 0};
    ASSERT_TRUE(slots.AddFiles({"/d/Run.QKD", "/d/run.qkd"}));
    // Two paths that differ in case alone are two files and take two slots beside the main file; a
    // third spelling is not found.
    EXPECT_EQ(slots.CountFiles(), 3);
    EXPECT_EQ(slots.FindSlot("/d/run.qkd"), 1);
    EXPECT_EQ(slots.FindSlot("/d/Run.QKD"), 2);
    EXPECT_EQ(slots.FindSlot("/d/RUN.QKD"), 0);
    EXPECT_EQ(slots.Slot(1).lines, 10);
    EXPECT_EQ(slots.Slot(2).lines, 20);

    // The scripted library looks up a null path under this empty key, so the 70 lines stand for
    // the current test.
    library.files[""] = {0, 70, 1};
    for (const char *recorded : {"Recorded", "RECORDED", "recorded"}) {
        EXPECT_TRUE(overlay::IsRecordedPath(recorded));
        ASSERT_TRUE(slots.ClearAll());
        library.loads.clear();
        ASSERT_TRUE(slots.AddFiles({recorded}));
        // The word itself never reaches the library as a path: the slot's first load passes null.
        // The main file's load comes after it, hence front().
        EXPECT_EQ(library.loads.front(), "<current>") << recorded;
        EXPECT_EQ(slots.Slot(1).lines, 70);
    }
    // The whole path must be the word. With a folder before it or an extension after it, it is an
    // ordinary file.
    EXPECT_FALSE(overlay::IsRecordedPath("/d/Recorded"));
    EXPECT_FALSE(overlay::IsRecordedPath("Recorded.QKD"));
}

TEST_F(OverlaySlotsTest, AChangedMainFileKeepsItsShownFlagAndIsLoadedLast)
{
    library.files["/d/Other.QKD"] = {0, 500, 5};
    ASSERT_TRUE(slots.AddFiles({"/d/A.QKD"}));
    ASSERT_TRUE(slots.Toggle(0));
    // The data window loads the new file first and then tells the slots, and the test keeps this
    // order. LoadMain also clears the load list, so the loads checked below come from
    // MainFileChanged.
    library.LoadMain("/d/Other.QKD");
    ASSERT_TRUE(slots.MainFileChanged("/d/Other.QKD"));
    EXPECT_EQ(slots.Slot(0).path, "/d/Other.QKD");
    EXPECT_FALSE(slots.Slot(0).shown);
    EXPECT_EQ(slots.Slot(0).lines, 500);
    EXPECT_EQ(slots.Slot(0).dataLines, 495);
    // The main file is hidden and is loaded all the same, and last, since the library has to end
    // up holding the test of the data window.
    EXPECT_EQ(library.loads, (std::vector<std::string> {"/d/A.QKD", "/d/Other.QKD"}));
    EXPECT_EQ(slots.MainFileMenuText(), "Other");
}

TEST_F(OverlaySlotsTest, AMainFileThatNoLongerLoadsIsReported)
{
    ASSERT_TRUE(slots.AddFiles({"/d/A.QKD"}));
    // The file loaded at set-up and fails from now on, as if it had been removed while the window
    // was open.
    library.files["/d/Main.QKD"] = {4, 0, 0};
    // The result tells whether the main file could be loaded again, so adding B makes the call
    // fail although B itself loads.
    EXPECT_FALSE(slots.AddFiles({"/d/B.QKD"}));
    const auto shown = boxes.requests();
    // One message is expected, for the main file; the failure of an overlay would show in the menu
    // alone.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Unable to Load Stored Data");
    EXPECT_EQ(shown[0].text, "Unable to open ostrel data file\n/d/Main.QKD");
    EXPECT_TRUE(slots.Slot(0).loadFailed);
    EXPECT_EQ(slots.MainFileMenuText(), "Main (not loaded)");
}

TEST_F(OverlaySlotsTest, ARawFileIsRefusedWithTheLoadsMessage)
{
    struct Case
    {
        const char *path;
        bool raw;
    };
    // A raw name has an extension of exactly three characters starting with 0: .001 and .0AB fit,
    // .01 and .1001 have the wrong length, and .100 starts with 1. A dot in a folder's name is not
    // an extension.
    const Case cases[] = {
            {"/d/Run.001", true},  {"/d/Run.0AB", true},   {"/d/Run.QKD", false},
            {"/d/Run.01", false},  {"/d/Run.1001", false}, {"/d/Run.100", false},
            {"/d.001/Run", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(overlay::IsRawDataPath(c.path), c.raw) << c.path;

    library.files["/d/Run.001"] = {13, 0, 0};
    library.files["/d/Copy.002"] = {0, 80, 0}; // a QKD file under a raw name still loads
    // Both a raw name and a failed load are needed for a refusal. Run.001 has both, so it gets a
    // message and no slot; Copy.002 loads and enters. The refusal does not stop the files after
    // it, and the call still succeeds.
    ASSERT_TRUE(slots.AddFiles({"/d/Run.001", "/d/A.QKD", "/d/Copy.002"}));
    const auto shown = boxes.requests();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Unable to Load Stored Data");
    EXPECT_EQ(shown[0].text, "Invalid file type specified\n/d/Run.001");
    EXPECT_EQ(SlotPaths(slots),
              (std::vector<std::string> {"/d/Main.QKD", "/d/Copy.002", "/d/A.QKD", "", "", "", "",
                                         "", "", ""}));
    EXPECT_EQ(slots.Slot(0).lines, 100) << "the main file is loaded again before it is counted";
    EXPECT_EQ(library.loads.back(), "/d/Main.QKD");
    // The refused file's failed load emptied the library, so these 100 lines prove that the main
    // file was loaded again.
    EXPECT_EQ(library.lines, 100);
}

TEST_F(OverlaySlotsTest, TheStoredListKeepsPathsOfAnyLength)
{
    // Set-up wrote the nine missing values empty.
    for (int i = 1; i <= 9; ++i) {
        // Starting from a text that is not empty shows that the read really delivered an empty
        // value and did not just leave the variable as it was.
        std::string text = "unset";
        EXPECT_TRUE(GetSuiteRegString(OstrelSettingsKey, overlay::OverlayValueName(i), text, 10,
                                      false));
        EXPECT_EQ(text, "") << i;
    }
    const std::string longPath = "/d/" + std::string(3000, 'x') + ".QKD";
    // "/d/" and ".QKD" take 7 characters, so 254 letters make a path of 261 in all, just over the
    // usual Windows limit of 260.
    const std::string path261 = "/d/" + std::string(261 - 7, 'y') + ".QKD";
    ASSERT_EQ(path261.size(), 261u);
    library.files[longPath] = {0, 5, 0};
    library.files[path261] = {0, 6, 0};
    ASSERT_TRUE(slots.AddFiles({longPath, path261}));
    ASSERT_TRUE(slots.WriteToStore());

    // A second object with the same library shares no slots with the first, so the paths it holds
    // must have come from the store.
    OverlaySlots again(library.Interface());
    again.ReadFromStore("/d/Main.QKD");
    // The order is kept as well: path261 was chosen last and comes back in slot 1.
    EXPECT_EQ(again.Slot(1).path, path261);
    EXPECT_EQ(again.Slot(2).path, longPath);
    EXPECT_FALSE(again.Slot(1).shown) << "overlays start hidden";
    EXPECT_TRUE(again.Slot(0).shown);
    EXPECT_EQ(again.CountFiles(), 3);
    EXPECT_EQ(again.FindSlot(longPath), 2);

    // A freed slot is written empty.
    ASSERT_TRUE(again.ClearAll());
    ASSERT_TRUE(again.WriteToStore());
    OverlaySlots third(library.Interface());
    third.ReadFromStore("/d/Main.QKD");
    // Only the main file is left, so the paths stored earlier were overwritten and do not return.
    EXPECT_EQ(third.CountFiles(), 1);
}

TEST(OverlayTexts, ProposedNameAndValueNames)
{
    EXPECT_EQ(overlay::ProposedOverlayName("Run7"), "Run7");
    // The text ERROR stands for no name and, like an empty one, proposes nothing.
    EXPECT_EQ(overlay::ProposedOverlayName("ERROR"), "");
    EXPECT_EQ(overlay::ProposedOverlayName(""), "");
    EXPECT_EQ(overlay::OverlayValueName(1), "Overlay 1");
    EXPECT_EQ(overlay::OverlayValueName(9), "Overlay 9");
    EXPECT_EQ(overlay::LoadFailureText(4), "Unable to open ostrel data file");
}

// The real library on generated files.
class BoundOverlaySlotsTest : public viewtest::BoundLibraryTest
{
protected:
    // Binary mode keeps the bytes from being translated. The stream is a temporary that closes at
    // the end of its statement, so the file is complete before its path is returned.
    fs::path WriteBytes(const std::string &name, const std::string &bytes)
    {
        const fs::path path = workDir() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Counts from the generated data, without the library, so that the library's answer is
    // compared with an independent number. Lines run from 1 up to and including the last.
    static std::int32_t Comments(const hosttest::TestFile &test, std::uint32_t lines)
    {
        std::int32_t comments = 0;
        for (std::uint32_t line = 1; line <= lines; ++line)
            comments += test.data.isComment(line) ? 1 : 0;
        return comments;
    }
};

TEST_F(BoundOverlaySlotsTest, GeneratedFilesCountTheirLinesAndCommentLines)
{
    const hosttest::TestFile mainTest = hosttest::engineTest(120);
    const hosttest::TestFile longTest = hosttest::engineTest(400);
    const std::string mainPath = WriteBytes("Main.QKD", mainTest.image).string();
    const std::string longPath = WriteBytes("Long.QKD", longTest.image).string();
    // Damaged: the file ends inside its sections.
    const std::string brokenPath
            = WriteBytes("Broken.QKD", longTest.image.substr(0, longTest.image.size() / 2))
                      .string();
    const std::int32_t longComments = Comments(longTest, 400);
    // Without a comment line the counts of lines and data lines would be equal, and mixing them up
    // would go unnoticed.
    ASSERT_GT(longComments, 0);

    // As in the viewer, the library holds the main file before the slots are made.
    ASSERT_EQ(binding().LoadStoredData(mainPath.c_str(), 0), 0);
    OverlaySlots slots(overlay::BoundOverlayLibrary(binding()));
    slots.ReadFromStore(mainPath);
    // Broken is chosen first and ends in slot 2, with Long in slot 1. The counts and the menu
    // texts below follow this order.
    ASSERT_TRUE(slots.AddFiles({brokenPath, longPath}));

    EXPECT_EQ(slots.Slot(0).lines, 120);
    EXPECT_EQ(slots.Slot(0).dataLines, 120 - Comments(mainTest, 120));
    EXPECT_EQ(slots.Slot(1).lines, 400);
    EXPECT_EQ(slots.Slot(1).dataLines, 400 - longComments);
    // The damaged file must be marked and count 0, not keep the numbers of the file loaded before
    // it.
    EXPECT_TRUE(slots.Slot(2).loadFailed);
    EXPECT_EQ(slots.Slot(2).lines, 0);
    EXPECT_EQ(slots.Slot(2).dataLines, 0);
    EXPECT_EQ(slots.MenuItems()[1].text, "Broken (not loaded)");
    EXPECT_EQ(slots.MostLines(), 400);
    EXPECT_EQ(slots.MostDataLines(), 400 - longComments);
    EXPECT_EQ(slots.ShownFiles(), 3);
    EXPECT_EQ(binding().GetNumQKLIBLoadedDataLines(), 120) << "the main file is loaded again";
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(BoundOverlaySlotsTest, ARawRecordedDataFileIsRefused)
{
    const hosttest::TestFile mainTest = hosttest::engineTest(120);
    const std::string mainPath = WriteBytes("Main.QKD", mainTest.image).string();
    const std::string rawPath = WriteBytes("Run.001", mainTest.data.rawFile()).string();
    // The code is taken from the library itself, so the expected message below does not depend on
    // a fixed number.
    const std::int32_t rawCode = binding().LoadStoredData(rawPath.c_str(), 0);
    ASSERT_NE(rawCode, 0) << "the library reads QKD files only";
    // The trial load above was for the code alone; the main file has to be loaded again before the
    // slots start.
    ASSERT_EQ(binding().LoadStoredData(mainPath.c_str(), 0), 0);
    OverlaySlots slots(overlay::BoundOverlayLibrary(binding()));
    slots.ReadFromStore(mainPath);

    ASSERT_TRUE(slots.AddFiles({rawPath}));
    // The raw file got no slot, and the main file is the only one counted.
    EXPECT_EQ(slots.CountFiles(), 1);
    const auto shown = boxes.requests();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Unable to Load Stored Data");
    EXPECT_EQ(shown[0].text, overlay::LoadFailureText(rawCode) + "\n" + rawPath);
    // Both the slot's count and the library's own are checked: the refused load must neither
    // disturb slot 0 nor leave the library without the main file.
    EXPECT_EQ(slots.Slot(0).lines, 120);
    EXPECT_EQ(binding().GetNumQKLIBLoadedDataLines(), 120);
}

} // namespace
