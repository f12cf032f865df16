// The shown test: what a load, a failed load, a clear and the refresh step leave, and what they
// tell the windows that observe it.

#include "viewer/document/test_document.h"

#include "tests/printer/host_test_files.h"
#include "tests/viewer_document/bound_library.h"

#include "support/registry_values.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The signals of a document, in the order they came.
struct SignalLog
{
    explicit SignalLog(TestDocument &document)
    {
        QObject::connect(&document, &TestDocument::loadStarting,
                         [this] { seen.push_back("starting"); });
        QObject::connect(&document, &TestDocument::channelOrderChanged,
                         [this] { seen.push_back("order"); });
        QObject::connect(&document, &TestDocument::loadFinished, [this](std::int16_t code) {
            seen.push_back("finished " + std::to_string(code));
        });
        QObject::connect(&document, &TestDocument::cleared, [this] { seen.push_back("cleared"); });
        QObject::connect(&document, &TestDocument::lineCountChanged,
                         [this](std::int32_t previous, std::int32_t lines) {
                             seen.push_back("lines " + std::to_string(previous) + " "
                                            + std::to_string(lines));
                         });
    }
    std::vector<std::string> seen;
};

class TestDocumentTest : public viewtest::BoundLibraryTest
{
protected:
    fs::path writeTest(const std::string &name, std::uint32_t lines)
    {
        test = hosttest::engineTest(lines);
        const fs::path path = workDir() / (name + ".QKD");
        std::ofstream(path, std::ios::binary) << test.image;
        return path;
    }

    hosttest::TestFile test;
};

TEST_F(TestDocumentTest, ASavedFileIsShownWithItsGroupsAndPrintRange)
{
    const fs::path path = writeTest("Run1", 120);
    TestDocument document(binding());
    SignalLog log(document);
    EXPECT_EQ(document.DataKind(), TestDocument::Kind::None);

    ASSERT_EQ(document.Load(path.string().c_str(), true), 0);
    EXPECT_EQ(log.seen, (std::vector<std::string> {"starting", "order", "finished 0"}));
    EXPECT_EQ(document.DataKind(), TestDocument::Kind::SavedFile);
    EXPECT_TRUE(document.IsSavedFileShown());
    EXPECT_FALSE(document.IsLiveMemory());
    EXPECT_EQ(document.FilePath(), path.string());
    EXPECT_EQ(document.TestName(), "Run1");
    EXPECT_EQ(document.LineCount(), 120);
    EXPECT_FALSE(document.IsRefreshActive());
    // The file's own channel order makes the groups: ten named pages of three channels.
    EXPECT_EQ(document.Display().fill, 90);
    EXPECT_EQ(document.Display().groups[0].name, "Group 1");
    EXPECT_EQ(document.PageChannelCount(0), static_cast<int>(test.pages[0].channels.size()));
    for (std::size_t s = 0; s < test.pages[0].channels.size(); ++s)
        EXPECT_EQ(document.Display().slot(0, int(s)), test.pages[0].channels[s]) << s;
    // 120 lines with the column statistics: three printed pages, all of them printed.
    EXPECT_EQ(document.PrintedPages(), PrintedPageCount(120, true));
    EXPECT_EQ(document.PrintRange()[1], 1);
    EXPECT_EQ(document.PrintRange()[2], document.PrintedPages());
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(TestDocumentTest, AFailedLoadShowsNothingAndSaysWhy)
{
    const fs::path good = writeTest("Good", 60);
    const fs::path bad = workDir() / "Bad.QKD";
    std::ofstream(bad, std::ios::binary) << "not a test";
    TestDocument document(binding());
    ASSERT_EQ(document.Load(good.string().c_str(), true), 0);
    SignalLog log(document);

    const std::int16_t code = document.Load(bad.string().c_str(), true);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, 7);
    EXPECT_EQ(log.seen,
              (std::vector<std::string> {"starting", "finished " + std::to_string(code)}));
    EXPECT_FALSE(document.IsDataLoaded());
    EXPECT_EQ(document.LineCount(), 0);
    const auto requests = boxes.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].caption, "Unable to Load Stored Data");
}

TEST_F(TestDocumentTest, AFileCalledRecordedIsTheCurrentTestAndKeepsItsLines)
{
    const fs::path path = writeTest("Recorded", 80);
    TestDocument document(binding());
    ASSERT_EQ(document.Load(path.string().c_str(), true), 0);
    EXPECT_EQ(document.DataKind(), TestDocument::Kind::CurrentTest);
    EXPECT_TRUE(document.IsRecordedFile());
    EXPECT_FALSE(document.IsLiveMemory());

    // Without a communications program no recorded data is available: a file on disk keeps
    // its lines all the same.
    SignalLog log(document);
    document.RefreshStep();
    EXPECT_EQ(document.LineCount(), 80);
    EXPECT_EQ(document.RemoteLineCount(), 0);
    EXPECT_TRUE(log.seen.empty());

    // Reloading is for the controller's data refreshed automatically only.
    document.ReloadCurrentTest();
    EXPECT_TRUE(log.seen.empty());
}

TEST_F(TestDocumentTest, ClearingForgetsTheLinesAndTellsTheWindows)
{
    const fs::path path = writeTest("Run2", 60);
    TestDocument document(binding());
    ASSERT_EQ(document.Load(path.string().c_str(), true), 0);
    document.SetAutoRefresh(true);
    SignalLog log(document);
    document.Clear();
    EXPECT_EQ(log.seen, (std::vector<std::string> {"cleared"}));
    EXPECT_FALSE(document.IsDataLoaded());
    EXPECT_EQ(document.LineCount(), 0);
    EXPECT_EQ(document.Display().fill, 0);
    EXPECT_FALSE(document.IsRefreshActive());
    EXPECT_EQ(document.DataKind(), TestDocument::Kind::None);
}

TEST_F(TestDocumentTest, ThePrintValuesNarrowThePrintedGroupsAndPages)
{
    ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "Print Groups", "0,1,1"));
    ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "Print pages", "range"));
    ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "Print start page", "2"));
    ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "Print end page", "3"));
    const fs::path path = writeTest("Run3", 400);
    TestDocument document(binding());
    ASSERT_EQ(document.Load(path.string().c_str(), true), 0);
    EXPECT_EQ(document.Display().groups[0].printGroup, 0);
    EXPECT_EQ(document.Display().groups[1].printGroup, 1);
    EXPECT_EQ(document.Display().groups[2].printGroup, 1);
    EXPECT_EQ(document.PrintRange()[1], 2);
    EXPECT_EQ(document.PrintRange()[2], 3);
}

} // namespace
