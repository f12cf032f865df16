// Loading a specification file into the controller's constants 77 to 99.

#include "viewer/document/specification_file.h"

#include "tests/viewer_document/bound_library.h"

#include "tests/processing/specification_records.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

// The calls the fakes saw and the answers they give. By default the file is accepted and each
// constant is set at the first try.
struct Library
{
    std::vector<std::string> seen;
    std::int32_t validation = 3;
    // The blanks on both sides are there to be trimmed before the name reaches the file check.
    std::string liveConfig = "  ENGINE1 ";
    std::string checkedName;
    // Answers of QKSetConstant by call, 0 beyond the list.
    std::vector<std::int32_t> constantAnswers;
    // Serves both as the index into the answers and as the number of calls the tests check.
    std::size_t constantCalls = 0;
};
Library library;

using spectest::someValues;
using spectest::specRecord;

class SpecificationFileTest : public viewtest::BoundLibraryTest
{
protected:
    void SetUp() override
    {
        BoundLibraryTest::SetUp();
        if (HasFatalFailure())
            return;
        library = {};
        // Hands out a pointer into the string of the global, which stays valid only until that
        // string is changed or library is reset.
        binding().QKGetConfigFilename = [](std::int32_t source, std::int32_t) {
            library.seen.push_back("config name " + std::to_string(source));
            return library.liveConfig.data();
        };
        binding().QKValidateFile = [](std::int32_t code, std::int32_t type, const char *path,
                                      char *name, std::int32_t flags) {
            library.checkedName = name;
            library.seen.push_back("validate " + std::to_string(code) + " " + std::to_string(type)
                                   + " " + std::string(path) + " " + std::to_string(flags));
            return library.validation;
        };
        binding().QKPauseCurrentData = [] {
            library.seen.push_back("pause");
            return 0;
        };
        binding().QKResumeCurrentData = [] {
            library.seen.push_back("resume");
            return 0;
        };
        binding().QKSetConstant = [](std::uint8_t channel, float value) {
            // The index is taken before the count goes up, so the first call reads answer 0.
            // Retries use up answers as well: the list follows the calls, not the constants.
            const std::size_t call = library.constantCalls++;
            library.seen.push_back("set " + std::to_string(channel) + " " + std::to_string(value));
            return call < library.constantAnswers.size() ? library.constantAnswers[call] : 0;
        };
    }

    int load(const std::string &path, int kind = 9)
    {
        // The wait is passed in as a function that writes the interval into the same log as the
        // calls, so no test sleeps and the order of waits and calls can be checked.
        return LoadSpecificationFile(
                kind, path, &binding(), [this](std::chrono::milliseconds interval) {
                    library.seen.push_back("wait " + std::to_string(interval.count()));
                });
    }

    // Leaves out the lookups made before the transfer, the configuration name and the validation.
    // An empty result therefore means that nothing was paused, sent or waited for.
    std::vector<std::string> setsAndWaits() const
    {
        std::vector<std::string> out;
        for (const std::string &s : library.seen) {
            if (s.rfind("set ", 0) == 0 || s.rfind("wait", 0) == 0 || s == "pause"
                || s == "resume")
                out.push_back(s);
        }
        return out;
    }
};

TEST_F(SpecificationFileTest, AllConstantsAreSetInTurnWithTheLiveDataPaused)
{
    const std::vector<float> values = someValues();
    const std::string path = writeFile("PWR.CST", specRecord(values)).string();
    EXPECT_EQ(load(path), 0);
    EXPECT_EQ(library.checkedName, "ENGINE1") << "the live configuration's name, trimmed";
    ASSERT_GE(library.seen.size(), 2u);
    EXPECT_EQ(library.seen[0], "config name 0");
    EXPECT_EQ(library.seen[1], "validate 0 9 " + path + " 1");
    // One wait of 200 ms lies between the pause and the first constant; there is none between
    // constants that are accepted at once.
    std::vector<std::string> expected {"pause", "wait 200"};
    // 23 values fill the constants from 77, for i = 0, to 99, for i = 22.
    for (int i = 0; i < 23; ++i)
        expected.push_back("set " + std::to_string(77 + i) + " " + std::to_string(values[i]));
    expected.push_back("resume");
    EXPECT_EQ(setsAndWaits(), expected);
}

TEST_F(SpecificationFileTest, RefusalsComeBeforeAnythingIsSent)
{
    const std::string good = writeFile("PWR.CST", specRecord(someValues())).string();
    std::vector<float> nan = someValues();
    nan[5] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> inf = someValues();
    // The last value is the bad one, so the test shows that all values are checked before the
    // first is sent; otherwise 22 constants would already have changed.
    inf[22] = -std::numeric_limits<float>::infinity();
    const struct
    {
        const char *name;
        int kind;
        std::int32_t validation;
        std::string path;
        int result;
    } cases[] = {
            {"another kind of file", 8, 3, good, 10},
            {"a file of another configuration", 9, -5, good, 13},
            {"not a specification file", 9, -3, good, 12},
            {"a file the check cannot read", 9, -8, good, 12},
            {"a file that is gone after its check", 9, 3, (workDir() / "gone.CST").string(), 7},
            {"a short file", 9, 3, writeFile("S.CST", specRecord(someValues(), 100)).string(), 11},
            {"a folder", 9, 3, workDir().string(), 7},
            {"a constant that is not a number", 9, 3, writeFile("N.CST", specRecord(nan)).string(),
             14},
            {"an infinite constant", 9, 3, writeFile("I.CST", specRecord(inf)).string(), 14},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        library.seen.clear();
        library.validation = c.validation;
        // Validation answer -5 gives its own result, 13, while -3 and -8 share 12. The missing
        // file and the folder pass the faked check and fail only when they are read, with 7.
        EXPECT_EQ(load(c.path, c.kind), c.result);
        EXPECT_TRUE(setsAndWaits().empty()) << "nothing paused or sent";
    }
}

TEST_F(SpecificationFileTest, ABusyControllerIsAskedUpTo15MoreTimesAndAFailureStops)
{
    const std::string path = writeFile("PWR.CST", specRecord(someValues())).string();

    // The first constant is busy twice, then set; the rest go through.
    library.constantAnswers = {2, 2, 0};
    EXPECT_EQ(load(path), 0);
    std::vector<std::string> sent = setsAndWaits();
    // Guards the indexes below. The list starts with pause, wait, set, wait, set, wait, set, so
    // entries 2 and 4 are two tries at the same constant.
    ASSERT_GE(sent.size(), 7u);
    EXPECT_EQ(sent[2], sent[4]);
    EXPECT_EQ(sent[3], "wait 200");
    EXPECT_EQ(sent[5], "wait 200");
    // 23 constants plus the two repeated calls for the first.
    EXPECT_EQ(library.constantCalls, 25u);

    // Busy throughout: 16 calls for constant 77, then the load gives up with the busy answer.
    library = {};
    // More busy answers than the 16 calls need, because a call beyond the list would answer 0 and
    // look like success.
    library.constantAnswers = std::vector<std::int32_t>(100, 2);
    EXPECT_EQ(load(path), 2);
    EXPECT_EQ(library.constantCalls, 16u);
    EXPECT_EQ(setsAndWaits().back(), "resume");

    // Another failure on constant 80 stops there.
    library = {};
    // The three zeros set 77, 78 and 79; the fourth call, for 80, fails with 4. That is not the
    // busy answer, so it is not repeated and the later constants are not sent.
    library.constantAnswers = {0, 0, 0, 4};
    EXPECT_EQ(load(path), 4);
    EXPECT_EQ(library.constantCalls, 4u);
    EXPECT_EQ(setsAndWaits().back(), "resume");
}

} // namespace
