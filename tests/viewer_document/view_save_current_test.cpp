// Saving the controller's data as a QKD file in the Temp folder, for overlay and playback.

#include "viewer/document/save_current_data.h"

#include "tests/viewer_document/bound_library.h"

#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What the fakes share with the tests: the order of the calls they saw, and the code each step is
// to answer with. The defaults make each step succeed.
struct Library
{
    std::vector<std::string> seen;
    // With 1 the save works on the controller's data; the example file test sets 99 to take the
    // other path.
    std::int32_t systemType = 1;
    std::int32_t load = 0;
    std::int32_t save = 0;
    std::int32_t build = 0;
};
// At file scope because the fakes capture nothing. SetUp resets it, so no test sees the calls of
// another.
Library library;

class SaveCurrentTest : public viewtest::BoundLibraryTest
{
protected:
    void SetUp() override
    {
        BoundLibraryTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only. Without this check
        // the fakes would be put into a binding that may not have been set up.
        if (HasFatalFailure())
            return;
        library = {};
        binding().QKGetSystemType = [] { return library.systemType; };
        binding().QKPauseCurrentData = [] {
            library.seen.push_back("pause");
            return 0;
        };
        binding().QKResumeCurrentData = [] {
            library.seen.push_back("resume");
            return 0;
        };
        binding().QKLoadStoredData = [](const char *path, std::int32_t) {
            library.seen.push_back(std::string("load ") + (path ? path : "(null)"));
            return library.load;
        };
        binding().QKSaveMemoryToDDFFile = [](const char *path) {
            library.seen.push_back(std::string("save ") + path);
            return library.save;
        };
        // Logs the two numbers and the comments without spaces between them, so 000 in an expected
        // line means 0, 0 and a null comments pointer.
        binding().QKBuildQKDFile = [](char *qkd, const char *raw, std::int32_t fromFile,
                                      std::int32_t notify, const char *comments) {
            library.seen.push_back(std::string("build ") + qkd + " " + raw + " "
                                   + std::to_string(fromFile) + std::to_string(notify)
                                   + (comments ? comments : "0"));
            // A successful build leaves a real file for the tests to find. A failed one writes
            // nothing and removes nothing, so the fake does not clear away an earlier file.
            if (library.build == 0)
                std::ofstream(platform_path(qkd)) << "built";
            return library.build;
        };
    }

    // The suite joins paths with a backslash, which is an ordinary character in a file name on
    // POSIX systems. Without the change the file would not land in the Temp folder.
    static fs::path platform_path(const std::string &suitePath)
    {
        std::string native = suitePath;
        for (char &c : native) {
            if (c == '\\')
                c = '/';
        }
        return native;
    }

    std::string base(const std::string &name) const { return temp().string() + "\\" + name; }
};

TEST_F(SaveCurrentTest, TheRecordedDataBecomesAQkdFileInTheTempFolder)
{
    std::string name = "Recorded 3";
    // The name goes in as a bare title and comes back as the full path of the finished file.
    EXPECT_EQ(SaveCurrentDataToFile(name, binding(), nullptr), 0);
    EXPECT_EQ(name, base("Recorded 3") + ".QKD");
    // The order matters: the data is paused before it is loaded with a null path, the raw file is
    // written before the build reads it, and the resume comes last.
    EXPECT_EQ(library.seen,
              (std::vector<std::string> {
                      "pause", "load (null)", "save " + base("Recorded 3") + ".DDF",
                      "build " + base("Recorded 3") + ".QKD " + base("Recorded 3") + ".DDF 000",
                      "resume"}));
    EXPECT_TRUE(fs::exists(temp() / "Recorded 3.QKD"));
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(SaveCurrentTest, NoLineRecordedStillCountsAsData)
{
    // A 7 from the load is not treated as a failure, unlike the 4 in the failure cases below: the
    // save carries on and the name is still set.
    library.load = 7;
    std::string name = "Recorded 1";
    EXPECT_EQ(SaveCurrentDataToFile(name, binding(), nullptr), 0);
    EXPECT_EQ(name, base("Recorded 1") + ".QKD");
}

TEST_F(SaveCurrentTest, WithoutALiveControllerTheExampleFileIsTheResult)
{
    library.systemType = 99;
    ASSERT_TRUE(SetSuiteRegString("Systems\\Demo", "Example Memory Data", "/demo/Example.QKD"));
    std::string name = "Recorded 1";
    EXPECT_EQ(SaveCurrentDataToFile(name, binding(), nullptr), 0);
    EXPECT_EQ(name, "/demo/Example.QKD");
    // The example file is loaded but neither saved nor built again, so its own path is what the
    // caller gets.
    EXPECT_EQ(library.seen,
              (std::vector<std::string> {"pause", "load /demo/Example.QKD", "resume"}));
}

TEST_F(SaveCurrentTest, FailuresLeaveNoQkdFileAndTheNameAsItWas)
{
    const struct
    {
        const char *name;
        std::int32_t load;
        std::int32_t save;
        std::int32_t build;
        std::int16_t result;
        const char *text;
        const char *caption;
    } cases[] = {
            {"the load fails", 4, 0, 0, -1, "Unable to open ostrel data file",
             "Unable to Load Stored Data"},
            {"the raw file cannot be written", 0, 3, 0, -2, "Unable to write the recorded data",
             "Stored data error"},
            {"the build fails", 0, 0, 4, -3, "Unable to build the test data file",
             "Stored data error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A file of an earlier save must not stand for this one.
        std::ofstream(temp() / "Recorded 2.QKD") << "earlier";
        // Starts each case with an empty log and all steps succeeding, so only the step named by
        // the case fails.
        library = {};
        library.load = c.load;
        library.save = c.save;
        library.build = c.build;
        // The recorded boxes add up over the cases, so each case is measured against the count
        // before it.
        const std::size_t before = boxes.requests().size();
        std::string name = "Recorded 2";
        EXPECT_EQ(SaveCurrentDataToFile(name, binding(), nullptr), c.result);
        EXPECT_EQ(name, "Recorded 2");
        EXPECT_EQ(library.seen.back(), "resume");
        // A failed load leaves the earlier file in place. When the save or the build fails, that
        // file has to be gone, or it would pass for the new result.
        EXPECT_EQ(fs::exists(temp() / "Recorded 2.QKD"), c.load != 0)
                << "the load failed before anything was written";
        const auto requests = boxes.requests();
        ASSERT_EQ(requests.size(), before + 1);
        // A search that may match only at position 0 is a test for a prefix: the message may go on
        // after the expected words.
        EXPECT_EQ(requests.back().text.rfind(c.text, 0), 0u) << requests.back().text;
        EXPECT_EQ(requests.back().caption, c.caption);
        EXPECT_EQ(requests.back().style, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    }
}

TEST_F(SaveCurrentTest, WithoutATempFolderNothingIsWrittenAnywhere)
{
    ASSERT_TRUE(SetSuiteRegString("Paths\\Active", "Temp", ""));
    std::string name = "Recorded 1";
    // The same result as for a raw file that cannot be written, though here the save is not even
    // called. The pause is still undone and the user sees one box.
    EXPECT_EQ(SaveCurrentDataToFile(name, binding(), nullptr), -2);
    EXPECT_EQ(library.seen, (std::vector<std::string> {"pause", "load (null)", "resume"}));
    ASSERT_EQ(boxes.requests().size(), 1u);
}

} // namespace
