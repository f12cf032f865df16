// The Lumaro client: one saved file processed with the real library as the viewer's commands
// do it, the progress window, the boxes of every failure, the reload, and the rule that only
// the outermost client runs.

#include "viewer/dialogs/lumaro_client.h"

#include "datamodel/gui/gauge_window.h"
#include "platform/files.h"
#include "processing/lumaro_settings.h"
#include "tests/processing/qkd_test_files.h"
#include "tests/viewer_document/bound_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// These tests write small recorded runs into the work folder, process them through short-lived
// clients and compare the file's bytes, the message boxes and the test left in the bound library.
// Clients are counted while they live and share one progress window, so the inner scopes matter:
// leaving a scope ends the client, and what must hold afterwards is checked behind it. The
// settings are kept in the store, which the fixture fills before each test.
class LumaroClientTest : public viewtest::BoundLibraryTest
{
protected:
    // The base set-up comes first because it prepares the session the settings are written to. A
    // failed ASSERT there only leaves that function, so the fatal failure has to be asked for here
    // before going on.
    void SetUp() override
    {
        BoundLibraryTest::SetUp();
        if (HasFatalFailure())
            return;
        // The runs' speed and counter channels; no backups, so the folder holds only the tests.
        const LUMARO_SETTINGS::LumaroSettings settings;
        // The setters write to the store and not into this object, so the values outlive it.
        ASSERT_TRUE(settings.SetLumaroEnabled(true));
        ASSERT_TRUE(settings.SetSpeedChannel(qkdtest::SpeedChannel));
        ASSERT_TRUE(settings.SetCounterChannel(qkdtest::CounterChannel));
        ASSERT_TRUE(settings.SetSmoothingAmount(10));
        ASSERT_TRUE(settings.SetBackupsEnabled(false));
    }

    // A run-up from 800 to 3000 rpm over 400 lines, recorded every secondsPerLine.
    fs::path writeRun(const std::string &name, double secondsPerLine = 0.01,
                      std::size_t lines = 400)
    {
        // The default 0.01 seconds per line is 100 lines per second, so 400 lines make a run of
        // about four seconds.
        auto file = qkdtest::traceFile(qkdtest::ramp(800, 3000, lines), secondsPerLine);
        const fs::path path = workDir() / name;
        file->SaveAs(path);
        return path;
    }

    // A file that cannot be read gives a marker text in place of its bytes, so a comparison never
    // has to handle an empty optional.
    static std::string bytesOf(const fs::path &path)
    {
        return platform::readWholeFile(path).value_or("<unreadable>");
    }
};

TEST_F(LumaroClientTest, AProcessedFileShowsProgressAndTheShownTestIsLoadedAgain)
{
    // 150 lines against the 400 of the processed run, so the line count alone tells which of the
    // two is loaded at the end.
    const fs::path shown = writeRun("SHOWN.QKD", 0.01, 150);
    const fs::path path = writeRun("RUN.QKD");
    const std::string raw = bytesOf(path);
    {
        LumaroOwlClient client(nullptr, binding(), false, true, shown.string());
        EXPECT_EQ(client.InstanceNumber(), 1);
        EXPECT_TRUE(client.ProcessWithLumaro(path.string()));
        // The window stays while the client lives.
        ASSERT_NE(LumaroOwlClient::ProgressWindow(), nullptr);
        EXPECT_EQ(LumaroOwlClient::ProgressWindow()->windowTitle(), "Lumaro processing...");
        EXPECT_EQ(LumaroOwlClient::ProgressWindow()->Maximum(), 87 + 5);
    }
    // Both are static, so they can be asked after the last client has gone.
    EXPECT_EQ(LumaroOwlClient::ProgressWindow(), nullptr);
    EXPECT_EQ(LumaroOwlClient::LivingClients(), 0);
    // Comparing inside EXPECT_FALSE keeps a failure from printing two whole binary files, as
    // EXPECT_NE would.
    EXPECT_FALSE(bytesOf(path) == raw);
    // The library holds the shown test again, not the processed one.
    EXPECT_EQ(binding().GetNumQKLIBLoadedDataLines(), 150);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(LumaroClientTest, NothingRunsWhileTheFilterIsOffOrAnotherClientIsAlive)
{
    const fs::path path = writeRun("RUN.QKD");
    const std::string raw = bytesOf(path);
    {
        // Order matters: the client built first gets number 1, and the second is refused because
        // of its number 2.
        LumaroOwlClient outer(nullptr, binding());
        LumaroOwlClient inner(nullptr, binding());
        EXPECT_EQ(inner.InstanceNumber(), 2);
        EXPECT_FALSE(inner.ProcessWithLumaro(path.string()));
    }
    ASSERT_TRUE(LUMARO_SETTINGS::LumaroSettings().SetLumaroEnabled(false));
    {
        // This client is alone again, so only the switched-off setting can be what refuses the
        // run.
        LumaroOwlClient client(nullptr, binding());
        EXPECT_FALSE(client.ProcessWithLumaro(path.string()));
        EXPECT_EQ(LumaroOwlClient::ProgressWindow(), nullptr);
    }
    EXPECT_TRUE(bytesOf(path) == raw);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(LumaroClientTest, EachFailureIsShownWithItsTextAndTheFileStaysAsItWas)
{
    // 0.05 seconds per line is 20 lines per second, a fifth of the default rate.
    const fs::path slow = writeRun("SLOW.QKD", 0.05);
    const fs::path text = workDir() / "NOTES.QKD";
    // The temporary stream is closed at the end of this statement, so the text is on disk before a
    // client opens the file.
    std::ofstream(text) << "not a test";
    const fs::path shown = writeRun("SHOWN.QKD", 0.01, 150);
    const struct
    {
        fs::path file;
        const char *caption;
        const char *textStart;
    } cases[] = {
            {workDir() / "MISSING.QKD", "Lumaro Error", "File not found."},
            {text, "Lumaro Error", "File type not supported."},
            {slow, "Lumaro Warning", "PROBLEM"},
    };
    // The slow file has to stay the last row, because the check after the loop reads the newest
    // box for its reason.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.string());
        const std::string before = fs::exists(c.file) ? bytesOf(c.file) : "";
        // The recorder keeps the boxes of earlier rows, so each row counts from here.
        const std::size_t shownBefore = boxes.requests().size();
        {
            LumaroOwlClient client(nullptr, binding(), false, true, shown.string());
            EXPECT_FALSE(client.ProcessWithLumaro(c.file.string()));
        }
        const auto requests = boxes.requests();
        // Fatal, since back() below needs at least one request.
        ASSERT_EQ(requests.size(), shownBefore + 1);
        EXPECT_EQ(requests.back().caption, c.caption);
        EXPECT_EQ(requests.back().text.rfind(c.textStart, 0), 0u) << requests.back().text;
        if (fs::exists(c.file))
            EXPECT_TRUE(bytesOf(c.file) == before);
        // Reloaded whatever the outcome.
        EXPECT_EQ(binding().GetNumQKLIBLoadedDataLines(), 150);
    }
    EXPECT_NE(boxes.requests().back().text.find("Test data record rate is too low for Lumaro."),
              std::string::npos);

    // A quiet client says nothing.
    const std::size_t before = boxes.requests().size();
    // The same slow file still fails for the quiet client, and the return value is then the only
    // sign of it.
    LumaroOwlClient quiet(nullptr, binding(), true, false, {});
    EXPECT_FALSE(quiet.ProcessWithLumaro(slow.string()));
    EXPECT_EQ(boxes.requests().size(), before);
}

} // namespace
