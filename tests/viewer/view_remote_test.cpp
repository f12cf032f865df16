// Views that other programs ask for: a path in a message or in a transmit slot, and the
// command forwarded to the main test program.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/command_ids.h"
#include "viewer/core/view_rules.h"
#include "viewer/frame/sdi_dec_frame.h"
#include "viewer/table/tab_win.h"

#include "platform/message.h"
#include "platform/message_queue.h"
#include "platform/window.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Exercises the ways another program can make the viewer show a test: a path in a message, a path
// left in one of the library's transmit slots, and a command forwarded the other way to the main
// test program. Paths from outside are checked before loading, and a refusal must leave the shown
// test untouched. Some tests swap the library's read function for a stub, so that they can count
// calls or force an error code.
class ViewRemoteTest : public viewertest::ViewerTest
{
protected:
    // The refusal box of a path that names no regular file.
    void expectRefusal(std::size_t boxesBefore)
    {
        const auto requests = boxes.requests();
        // The exact count proves that one box appeared, and it also keeps back() from being called
        // on an empty list.
        ASSERT_EQ(requests.size(), boxesBefore + 1);
        EXPECT_EQ(requests.back().text, "Unable to open ostrel data file");
        EXPECT_EQ(requests.back().caption, "Unable to Load Stored Data");
        EXPECT_EQ(requests.back().style, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    }
};

TEST_F(ViewRemoteTest, APathFromAMessageMustNameARegularFile)
{
    const fs::path shown = writeTest("Shown", 40);
    fs::create_directories(suite() / "Data" / "Folder.QKD");
    ostrelApp &app = startViewer();
    ASSERT_EQ(app.OnViewFile(0, shown.string().c_str()), 0);
    EXPECT_TRUE(app.Document().IsSavedFileShown());
    const std::string caption = app.Caption();

    // The cases are a folder with the right extension, a path that does not exist, and a device
    // that exists but is no regular file. Neither the extension nor mere existence may be enough.
    for (const fs::path &refused : {suite() / "Data" / "Folder.QKD",
                                    suite() / "Data" / "Missing.QKD", fs::path("/dev/null")}) {
        SCOPED_TRACE(refused.string());
        const std::size_t before = boxes.requests().size();
        EXPECT_EQ(app.OnViewFile(0, refused.string().c_str()), view::CannotOpenFile);
        expectRefusal(before);
        // Nothing was loaded: the shown test stays.
        EXPECT_TRUE(app.Document().IsDataLoaded());
        EXPECT_EQ(app.Document().FilePath(), shown.string());
        EXPECT_EQ(app.Caption(), caption);
    }
}

TEST_F(ViewRemoteTest, ARemotePathIsCutToTheViewersPathLength)
{
    ostrelApp &app = startViewer();
    // A file whose path is exactly 259 characters long, asked for with more behind it.
    const std::string folder = (suite() / "Data").string() + "/";
    // At least one letter and the four characters of .QKD must fit behind the folder.
    ASSERT_LT(folder.size() + 5, view::MaxPathLength);
    // With a folder part of 40 characters, for example, 259 - 40 leaves a name of 219: 215 letters
    // and the extension.
    const std::size_t nameLength = view::MaxPathLength - folder.size();
    ASSERT_LE(nameLength, 255u) << "a file name can hold it";
    const std::string name = std::string(nameLength - 4, 'L') + ".QKD";
    const std::string path = folder + name;
    ASSERT_EQ(path.size(), view::MaxPathLength);
    // The extension is taken off again because writeTest is given the bare test name.
    writeTest(name.substr(0, name.size() - 4), 12);

    // The extra text starts right after the last character allowed. Without the cut the path would
    // lead through a regular file as if it were a folder and could not be opened.
    EXPECT_EQ(app.OnViewFile(0, (path + "/beyond").c_str()), 0);
    EXPECT_EQ(app.Document().FilePath(), path);
    EXPECT_EQ(app.Document().LineCount(), 12);
}

TEST_F(ViewRemoteTest, ANonZeroWParamOpensTheDialogAndAnEmptyTextViewsTheCurrentTest)
{
    ostrelApp &app = startViewer();
    // With a non-zero first argument the text is not needed, so null is passed. The dialog is left
    // unanswered, and that still counts as 0 here.
    EXPECT_EQ(app.OnViewFile(1, nullptr), 0);
    EXPECT_EQ(dialogTitles, std::vector<std::string> {"View Saved Test..."});

    // Without a communications program there is no recorded data: the library's code for it.
    const std::size_t before = boxes.requests().size();
    EXPECT_EQ(app.OnViewFile(0, nullptr), 1);
    ASSERT_EQ(boxes.requests().size(), before + 1);
    EXPECT_EQ(boxes.requests().back().text, "Communications with linvar not established");
    EXPECT_FALSE(app.Document().IsDataLoaded());
}

TEST_F(ViewRemoteTest, APathInATransmitSlotIsViewed)
{
    const fs::path path = writeTest("Slot", 25);
    fs::create_directories(suite() / "Data" / "Dir");
    ostrelApp &app = startViewer();

    const std::string text = path.string();
    const std::int32_t slot = Mx610->WriteInternalData(text.c_str(), std::int32_t(text.size()));
    ASSERT_GE(slot, 0);
    // Slots 0 to 9 are the ones ViewInternalFile accepts; 10 is refused in the bounds test.
    ASSERT_LE(slot, 9);
    EXPECT_EQ(app.ViewInternalFile(slot, std::int32_t(text.size())), 0);
    EXPECT_EQ(app.Document().FilePath(), text);
    EXPECT_EQ(app.Document().LineCount(), 25);

    // A folder in a slot is refused like one in a message.
    const std::string folder = (suite() / "Data" / "Dir").string();
    const std::int32_t other
            = Mx610->WriteInternalData(folder.c_str(), std::int32_t(folder.size()));
    ASSERT_GE(other, 0);
    const std::size_t before = boxes.requests().size();
    // 2560 is the largest length accepted and far more than was written. The refusal must come
    // from the folder check and not from the length check, which would give 1.
    EXPECT_EQ(app.ViewInternalFile(other, 2560), view::CannotOpenFile);
    expectRefusal(before);
    EXPECT_EQ(app.Document().FilePath(), text);
}

TEST_F(ViewRemoteTest, ASlotOrLengthOutOfBoundsIsRefusedWithoutReading)
{
    ostrelApp &app = startViewer();
    // The stub has no captures, so its counter is static; it is set to 0 again because a static
    // keeps its value when the test is repeated in one process.
    static int reads = 0;
    reads = 0;
    Mx610->QKReadInternalData = [](std::int32_t, char *, std::int32_t) {
        ++reads;
        return 0;
    };
    // The first two pairs have a bad slot with a good length, the others a good slot with a bad
    // length: below zero, one past 2560, and 1073741824.
    const std::pair<std::int32_t, std::int32_t> refused[]
            = {{-1, 10}, {10, 10}, {0, -1}, {0, 2561}, {9, 1 << 30}};
    for (const auto &[slot, length] : refused) {
        SCOPED_TRACE(std::to_string(slot) + ", " + std::to_string(length));
        EXPECT_EQ(app.ViewInternalFile(slot, length), 1);
    }
    // No read at all shows that the bounds are checked before the library is called.
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ViewRemoteTest, AFailedSlotReadViewsNothingAndGivesItsCode)
{
    const fs::path path = writeTest("Shown", 10);
    ostrelApp &app = startViewer();
    ASSERT_EQ(app.ViewTestData(path.string().c_str()), 0);
    // The stub fails with 5, which must come back unchanged while the earlier file stays shown.
    Mx610->QKReadInternalData = [](std::int32_t, char *, std::int32_t) { return 5; };
    EXPECT_EQ(app.ViewInternalFile(3, 100), 5);
    EXPECT_EQ(app.Document().FilePath(), path.string());
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ViewRemoteTest, TheForwardedCommandReachesTheMainTestProgram)
{
    ostrelApp &app = startViewer();
    // Messages left from the viewer's start are worked off before the receiving window exists.
    platform::processPendingMessages();
    static std::vector<std::pair<std::uint32_t, std::uint32_t>> received;
    received.clear();
    const platform::WindowHandle mainProgram
            = platform::createWindow("MainTest", "Main test", [](const platform::Message &m) {
                  received.emplace_back(m.message, m.wParam);
                  return std::int32_t(0);
              });
    ASSERT_NE(mainProgram, 0u);
    // Nothing is posted while no main test program is registered.
    app.CmForwardToMainProgram();
    // A posted message arrives only when the queue is processed, so the list would be empty
    // without proof if this call were missing.
    platform::processPendingMessages();
    EXPECT_TRUE(received.empty());

    Mx610->SetWinHandle(mainProgram, 2);
    ASSERT_EQ(Mx610->GetWinHandle(2), mainProgram);
    app.CmForwardToMainProgram();
    const std::pair<std::uint32_t, std::uint32_t> forwarded {platform::WM_COMMAND,
                                                             cmd::CM_FORWARDTOMAIN};
    // The queue is processed on every poll, since the window gets its message only that way.
    EXPECT_TRUE(qktest::waitFor([&] {
        platform::processPendingMessages();
        return !received.empty();
    }));
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> only {forwarded};
    // Comparing the whole list also rules out a second or foreign message.
    EXPECT_EQ(received, only);
    // The handle is taken out of the library before the window is destroyed, so nothing can be
    // posted to a window that is gone.
    Mx610->SetWinHandle(0, 2);
    platform::destroyWindow(mainProgram);
}

} // namespace
