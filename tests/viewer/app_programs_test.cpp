// The commands that hand work to the suite's other programs: playback through the main test
// program and the database manager shown on the shown test, each given its text in a transmit
// slot of its own; Record a line; the customer data pack program.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/core/app_commands.h"
#include "viewer/core/command_ids.h"

#include "datamodel/registry_param_ids.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "qklib/peer_messages.h"

#include <sys/stat.h>

#include <fstream>
#include <future>
#include <thread>

namespace {

using namespace viewertest;

struct Received
{
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::int32_t lParam = 0;
    std::string slotText; // the slot's text, read (and freed) as the receiver does
};

// A window of this thread standing in for another program; it reads every slot it is given.
class PeerWindow
{
public:
    PeerWindow(const MX610 &library, std::int32_t program)
        : library_(library)
        , program_(program)
    {
        handle_ = platform::createWindow("Peer", "Peer", [this](const platform::Message &m) {
            // Only the notices count; being brought to the front comes as window requests.
            if (m.message != qklib::PlaybackFileMessage && m.message != qklib::ShowDatabaseMessage
                && m.message != qklib::ShowDatabaseTestMessage)
                return std::int32_t(0);
            Received got {m.message, m.wParam, m.lParam, {}};
            if (m.message == qklib::PlaybackFileMessage
                || m.message == qklib::ShowDatabaseTestMessage) {
                std::string text(static_cast<std::size_t>(m.lParam), '\0');
                library_.ReadInternalData(static_cast<std::int32_t>(m.wParam), text.data(),
                                          m.lParam);
                got.slotText = text;
            }
            received.push_back(got);
            return std::int32_t(1);
        });
        library_.SetWinHandle(handle_, program_);
    }
    ~PeerWindow()
    {
        library_.SetWinHandle(0, program_);
        platform::destroyWindow(handle_);
    }
    platform::WindowHandle handle() const { return handle_; }

    std::vector<Received> received;

private:
    const MX610 &library_;
    std::int32_t program_;
    platform::WindowHandle handle_ = 0;
};

class AppProgramsTest : public ViewerTest
{
};

TEST_F(AppProgramsTest, PlaybackHandsTheShownFileToTheMainTestProgram)
{
    ostrelApp &app = startViewer();
    platform::processPendingMessages();
    PeerWindow mainProgram(*Mx610, 2);
    ASSERT_NE(mainProgram.handle(), 0U);
    int pauses = 0;
    app.SetStartPause([&](int) { ++pauses; });
    const fs::path test = writeTest("RUN3", 20);
    ASSERT_EQ(app.ViewTestData(test.string().c_str()), 0);

    // The tool bar's Playback with a saved file shown plays that file.
    ASSERT_TRUE(app.Commands().Run(cmd::CM_PLAYBACK_TB));
    platform::processPendingMessages();
    ASSERT_EQ(mainProgram.received.size(), 1U);
    EXPECT_EQ(mainProgram.received[0].message, qklib::PlaybackFileMessage);
    EXPECT_EQ(mainProgram.received[0].slotText, test.string());
    EXPECT_EQ(mainProgram.received[0].lParam, std::int32_t(test.string().size()));
    EXPECT_EQ(pauses, 0) << "the program was running already";

    // Saved Test > Playback: the file chosen in "Playback Test...", the shown one proposed.
    const fs::path other = writeTest("RUN4", 10);
    chooseFile = other.string();
    app.Command(cmd::CM_PLAYBACKSAVED);
    platform::processPendingMessages();
    ASSERT_FALSE(dialogTitles.empty());
    EXPECT_EQ(dialogTitles.back(), "Playback Test...");
    ASSERT_EQ(mainProgram.received.size(), 2U);
    EXPECT_EQ(mainProgram.received[1].slotText, other.string());
    EXPECT_EQ(app.ShownFileLabel(), other.string());

    // Cancelled: nothing is played.
    chooseFile.clear();
    app.Command(cmd::CM_PLAYBACKSAVED);
    platform::processPendingMessages();
    EXPECT_EQ(mainProgram.received.size(), 2U);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(AppProgramsTest, TheDatabaseIsShownOnTheShownTest)
{
    ASSERT_NE(Mx610->SetRegistryParam(appcmd::DatabaseParam, "on", nullptr), 0);
    ostrelApp &app = startViewer();
    platform::processPendingMessages();
    PeerWindow database(*Mx610, 4);
    ASSERT_NE(database.handle(), 0U);

    // Nothing shown: only the request to show itself.
    ASSERT_TRUE(app.Commands().Run(cmd::CM_DATABASE_TB));
    platform::processPendingMessages();
    ASSERT_EQ(database.received.size(), 1U);
    EXPECT_EQ(database.received[0].message, qklib::ShowDatabaseMessage);

    const fs::path test = writeTest("RUN5", 20);
    ASSERT_EQ(app.ViewTestData(test.string().c_str()), 0);
    database.received.clear();
    ASSERT_TRUE(app.Commands().Run(cmd::CM_DATABASE));
    platform::processPendingMessages();
    ASSERT_EQ(database.received.size(), 2U);
    // The test's name is sent at once; the posted request to show arrives after it.
    EXPECT_EQ(database.received[0].message, qklib::ShowDatabaseTestMessage);
    EXPECT_EQ(database.received[0].slotText, "RUN5");
    EXPECT_EQ(database.received[1].message, qklib::ShowDatabaseMessage);
}

TEST_F(AppProgramsTest, WithoutTheMainTestProgramNothingIsPlayedOrLeftInASlot)
{
    ostrelApp &app = startViewer();
    const fs::path test = writeTest("RUN6", 20);
    ASSERT_EQ(app.ViewTestData(test.string().c_str()), 0);
    app.PlaybackFile(test.string());
    platform::processPendingMessages();
    EXPECT_TRUE(boxes.requests().empty()) << "a program that cannot start is not reported";
    // Every slot is still free: ten texts can still be placed without any being forced free.
    qktest::DebugOutputRecorder debug;
    std::vector<std::int32_t> taken;
    for (int i = 0; i < 10; ++i)
        taken.push_back(Mx610->WriteInternalData("x", 1));
    for (std::int32_t slot : taken) {
        EXPECT_GE(slot, 0);
        char byte = 0;
        Mx610->ReadInternalData(slot, &byte, 1);
    }
    EXPECT_TRUE(debug.texts().empty());
}

TEST_F(AppProgramsTest, ASlotWhoseNoticeWasNotAnsweredIsFreedAgain)
{
    ASSERT_NE(Mx610->SetRegistryParam(appcmd::DatabaseParam, "on", nullptr), 0);
    ostrelApp &app = startViewer();
    const fs::path test = writeTest("RUN9", 20);
    ASSERT_EQ(app.ViewTestData(test.string().c_str()), 0);
    // A database manager that hangs: its window's thread never reads a message.
    std::promise<platform::WindowHandle> made;
    std::promise<void> finish;
    std::thread hung([&] {
        const platform::WindowHandle window = platform::createWindow(
                "Peer", "Hung", [](const platform::Message &) { return std::int32_t(1); });
        made.set_value(window);
        finish.get_future().wait();
        platform::destroyWindow(window);
    });
    const platform::WindowHandle window = made.get_future().get();
    ASSERT_NE(window, 0U);
    Mx610->SetWinHandle(window, 4);

    app.CmShowDatabase();
    finish.set_value();
    hung.join();
    Mx610->SetWinHandle(0, 4);
    // The name's slot went back: all ten can be taken again without any being forced free.
    qktest::DebugOutputRecorder debug;
    std::vector<std::int32_t> taken;
    for (int i = 0; i < 10; ++i)
        taken.push_back(Mx610->WriteInternalData("x", 1));
    for (std::int32_t slot : taken) {
        EXPECT_GE(slot, 0);
        char byte = 0;
        Mx610->ReadInternalData(slot, &byte, 1);
    }
    for (const std::string &text : debug.texts())
        EXPECT_EQ(text.find("all transmit slots were taken"), std::string::npos) << text;
}

TEST_F(AppProgramsTest, TheCustomerDataPackProgramStartsFromThePrograms)
{
    ostrelApp &app = startViewer();
    EXPECT_TRUE(app.Commands().IsEnabled(cmd::CM_CUSTOMERDATAPACK)) << "the wizard without it";
    const fs::path marker = workDir() / "pack.started";
    const fs::path program = suite() / "Programs" / "Crateforge";
    std::ofstream(program) << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    ASSERT_TRUE(app.Commands().Run(cmd::CM_CUSTOMERDATAPACK));
    EXPECT_TRUE(qktest::waitFor([&] { return fs::exists(marker); }));
}

} // namespace
