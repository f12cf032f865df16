#pragma once

#include "viewer/app/ostrel_app.h"
#include "viewer/core/viewer_globals.h"
#include "viewer/document/test_document.h"
#include "viewer/table/tab_win.h"

#include "datamodel/mx610.h"
#include "platform/process.h"
#include "support/registry_values.h"
#include "tests/common/message_box_recorder.h"
#include "tests/common/session_fixture.h"
#include "tests/printer/host_test_files.h"
#include "tests/viewer_document/bound_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace viewertest {

namespace fs = std::filesystem;

// A file's bytes; empty for a file that is not there.
inline std::string bytesOf(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A test of the viewer in this process: a suite of its own (folders and settings as the demo
// suite holds them) on top of the bound library of BoundLibraryTest, every message box recorded.
// startViewer() makes the application object and its windows as the program does, without
// entering the message loop.
class ViewerTest : public viewtest::BoundLibraryTest
{
protected:
    void SetUp() override
    {
        BoundLibraryTest::SetUp();
        if (HasFatalFailure())
            return;
        suite_ = workDir() / "suite";
        for (const char *folder : {"Config", "Data", "System", "Programs", "Temp"})
            fs::create_directories(suite_ / folder);
        const struct
        {
            const char *key;
            const char *name;
            std::string value;
        } settings[] = {
                {"Systems\\Demo", "Config", (suite_ / "Config").string()},
                {"Systems\\Demo", "Data", (suite_ / "Data").string()},
                {"Paths\\Active", "Programs", (suite_ / "Programs").string()},
                {"Paths\\Active", "Temp", (suite_ / "Temp").string()},
                {"Paths\\Active", "System", (suite_ / "System").string()},
        };
        for (const auto &setting : settings)
            ASSERT_TRUE(SetSuiteRegString(setting.key, setting.name, setting.value));
        std::string comments = "Full-load power run.";
        comments.resize(240, '\0');
        std::ofstream(suite_ / "System" / "comments.txt", std::ios::binary) << comments;
        CurrentScreen = 0;
        MathErrorFlag = 0;
    }

    void TearDown() override
    {
        // The windows leave the library's process registry before the binding goes.
        app_.reset();
        stopComms();
        BoundLibraryTest::TearDown();
    }

    // The viewer started in this process; the open dialog answers with chooseFile (cancelled
    // while it is empty).
    ostrelApp &startViewer()
    {
        // A viewer of this test started before goes first, as a second program would wait for
        // the first to end: its frame writes its placement when it goes.
        app_.reset();
        app_ = std::make_unique<ostrelApp>(*Mx610);
        app_->SetOpenDialog([this](OpenFileData &data, const std::string &title) {
            dialogTitles.push_back(title);
            proposedNames.push_back(data.fileName);
            if (chooseFile.empty())
                return false;
            data.fileName = chooseFile;
            return true;
        });
        EXPECT_TRUE(app_->Start()) << "the viewer did not start";
        return *app_;
    }
    ostrelApp *app() const { return app_.get(); }

    const fs::path &suite() const { return suite_; }

    // A generated engine run written as a QKD file into the suite's Data folder.
    fs::path writeTest(const std::string &name, std::uint32_t lines,
                       hosttest::TestFile *test = nullptr)
    {
        hosttest::TestFile made = hosttest::engineTest(lines);
        const fs::path path = suite_ / "Data" / (name + ".QKD");
        std::ofstream(path, std::ios::binary) << made.image;
        if (test != nullptr)
            *test = std::move(made);
        return path;
    }

    // The stand-in communications program as program 1, with its extra arguments; waits until
    // it has registered.
    void startComms(const std::vector<std::string> &extra = {})
    {
        stopComms();
        commsRecord_ = file("comms.record");
        std::vector<std::string> args = {"--record", commsRecord_.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        auto process = platform::startProcess(QK_STAND_IN_COMMS, args);
        ASSERT_TRUE(process) << "cannot start " << QK_STAND_IN_COMMS;
        comms_ = std::move(*process);
        ASSERT_TRUE(qktest::waitFor([&] { return Mx610->GetWinHandle(1) != 0; }))
                << "the stand-in communications program did not register";
    }
    void stopComms()
    {
        if (!comms_)
            return;
        comms_->kill();
        comms_->wait(5000, nullptr);
        comms_.reset();
    }
    const fs::path &commsRecord() const { return commsRecord_; }

    std::string chooseFile;
    std::vector<std::string> dialogTitles;
    std::vector<std::string> proposedNames;

private:
    fs::path suite_;
    std::unique_ptr<ostrelApp> app_;
    std::optional<platform::Process> comms_;
    fs::path commsRecord_;
};

} // namespace viewertest
