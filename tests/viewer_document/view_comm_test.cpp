// The controller command objects: the retry while the communications program is busy, the
// message of each failure code and how it is shown, and the path a sent file travels with.

#include "viewer/document/qkcomm.h"

#include "tests/viewer_document/bound_library.h"

#include "datamodel/registry_param_ids.h"
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A command object on a scripted call: the answers in turn (the last one repeated), each wait
// written down instead of slept.
class ScriptedComm : public QKCOMM
{
public:
    explicit ScriptedComm(std::vector<std::int32_t> answers)
        : QKCOMM(nullptr)
        , answers_(std::move(answers))
    { }
    int MessageId(std::int16_t code) const override { return LoadStoredDataMessageId(code); }
    std::int16_t Run()
    {
        return CallWhileBusy([this] {
            const std::size_t i = std::min(calls++, answers_.size() - 1);
            events.push_back("call");
            return answers_[i];
        });
    }

    std::size_t calls = 0;
    std::vector<std::string> events;

protected:
    void Wait(std::chrono::milliseconds interval) override
    {
        events.push_back("wait " + std::to_string(interval.count()));
    }

private:
    std::vector<std::int32_t> answers_;
};

TEST(CommandObject, ABusyAnswerIsAskedAgainAfter100MsAtMostTenCallsInAll)
{
    const struct
    {
        const char *name;
        std::vector<std::int32_t> answers;
        std::int16_t result;
        std::size_t calls;
    } cases[] = {
            {"done at once", {0}, 0, 1},
            {"failure at once", {4}, 4, 1},
            {"busy twice, then done", {2, 2, 0}, 0, 3},
            {"busy, then another failure", {2, 5}, 5, 2},
            {"busy nine times, then done", {2, 2, 2, 2, 2, 2, 2, 2, 2, 0}, 0, 10},
            {"busy throughout", {2}, 2, 10},
            // The library's answers are 16-bit codes.
            {"a code beyond 16 bits", {0x10004}, 4, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedComm comm(c.answers);
        EXPECT_EQ(comm.Run(), c.result);
        EXPECT_EQ(comm.calls, c.calls);
        std::vector<std::string> expected {"call"};
        for (std::size_t i = 1; i < c.calls; ++i) {
            expected.push_back("wait 100");
            expected.push_back("call");
        }
        EXPECT_EQ(comm.events, expected);
    }
}

TEST(CommandObject, EachClassMapsItsCodesToItsMessages)
{
    using Table = int (*)(std::int16_t);
    const struct
    {
        const char *name;
        Table table;
        std::vector<std::pair<std::int16_t, int>> codes;
    } cases[] = {
            {"load stored data",
             &LoadStoredDataMessageId,
             {{0, 0},
              {1, 25000},
              {2, 25010},
              {3, 25030},
              {4, 25080},
              {5, 25090},
              {6, 25100},
              {7, 25110},
              {8, 25120},
              {9, 25130},
              {10, 25140},
              {11, 25150},
              {12, 25160},
              {13, 25050},
              {14, 25180},
              {15, 25040},
              {-3, 25040}}},
            {"receive file to disk",
             &ReceiveFileToDiskMessageId,
             {{0, 0}, {1, 25000}, {2, 25010}, {3, 25020}, {4, 25030}, {5, 25050}, {6, 25040}}},
            {"send file",
             &SendFileMessageId,
             {{0, 0},
              {1, 25000},
              {2, 25010},
              {3, 25020},
              {4, 25030},
              {5, 25072},
              {6, 25074},
              {7, 25060},
              {8, 25070},
              {9, 25076},
              {10, 25050},
              {11, 25040}}},
            {"load config",
             &LoadConfigMessageId,
             {{0, 0},
              {1, 25000},
              {2, 25010},
              {3, 25030},
              {4, 25042},
              {5, 25045},
              {6, 25070},
              {7, 25040}}},
            {"controller commands",
             &ControllerCommandMessageId,
             {{0, 0}, {1, 25000}, {2, 25010}, {3, 25020}, {4, 25030}, {5, 25040}, {-1, 25040}}},
    };
    for (const auto &c : cases) {
        for (const auto &[code, id] : c.codes) {
            SCOPED_TRACE(std::string(c.name) + " code " + std::to_string(code));
            EXPECT_EQ(c.table(code), id);
        }
    }
    // The classes answer with their tables.
    EXPECT_EQ(QKLoadStoredDataComm(nullptr).MessageId(14), 25180);
    EXPECT_EQ(QKReceiveFileToDiskComm(nullptr).MessageId(5), 25050);
    EXPECT_EQ(QKSendFileComm(nullptr).MessageId(9), 25076);
    EXPECT_EQ(QKLoadConfigComm(nullptr).MessageId(6), 25070);
    EXPECT_EQ(QKAutozeroChannelComm(nullptr).MessageId(3), 25020);
    EXPECT_EQ(QKRecordDataLineComm(nullptr).MessageId(4), 25030);
    EXPECT_EQ(QKSetConstantComm(nullptr).MessageId(1), 25000);
}

TEST(CommandObject, MessagesShowTheCodeOnlyWhereTheirTextAsksForIt)
{
    const struct
    {
        const char *format;
        std::int16_t code;
        const char *extra;
        const char *text;
    } cases[] = {
            {"Error %d from communications request", 42, "",
             "Error 42 from communications request"},
            {"Error %d from communications request", -1, "",
             "Error -1 from communications request"},
            {"Linvar busy - try again", 2, "", "Linvar busy - try again"},
            {"Linvar busy - try again", 2, "\nRun1.QKD", "Linvar busy - try again\nRun1.QKD"},
            // Nothing but %d and %% is formatted: a stray conversion stays as it is.
            {"100%% of %s at %d%", 7, "", "100% of %s at 7%"},
            {"", 3, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatCommMessage(c.format, c.code, c.extra), c.text);
    }
}

TEST(CommandObject, ShowErrorRaisesAnExclamationBoxWithTheCallersCaption)
{
    qktest::MessageBoxRecorder boxes;
    QKLoadStoredDataComm comm(nullptr);
    EXPECT_EQ(comm.ShowError(comm.MessageId(4), 4, "Unable to Load Stored Data"), platform::IDOK);
    comm.ShowError(comm.MessageId(-2), -2, "Caption", " (Run1)");
    // An id the string table does not hold still says which code failed.
    comm.ShowError(12345, 9, "Other");
    const auto requests = boxes.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].text, "Unable to open ostrel data file");
    EXPECT_EQ(requests[0].caption, "Unable to Load Stored Data");
    EXPECT_EQ(requests[0].style, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    EXPECT_EQ(requests[1].text, "Error -2 from communications request (Run1)");
    EXPECT_EQ(requests[1].caption, "Caption");
    EXPECT_EQ(requests[2].text, "Error 9 from communications request");
}

TEST(CommandObject, ASentFileTravelsWithTheFolderOfItsType)
{
    const struct
    {
        std::uint8_t type;
        std::string path;
        std::uint16_t argument;
        std::string folder;
        std::string sent;
    } cases[] = {
            {4, "RUN.TST", 0, "C:\\Suite\\Test", "C:\\Suite\\Test\\RUN.TST"},
            {5, "L1.LMT", 0, "/s/Limits/", "/s/Limits/L1.LMT"},
            {2, "ENGINE1.cfa", 0, "/s/Config", "/s/Config\\ENGINE1.cfa"},
            {2, "/elsewhere/ENGINE1.cfa", 0, "/s/Config", "/elsewhere/ENGINE1.cfa"},
            {2, "sub\\ENGINE1.cfa", 0, "/s/Config", "sub\\ENGINE1.cfa"},
            {2, "C:ENGINE1.cfa", 0, "/s/Config", "C:ENGINE1.cfa"},
            {2, "ENGINE1.cfa", 0, "", "ENGINE1.cfa"},
            {17, "CAL.DAT", 0x0201, "/ignored", std::string("\x01\x02") + "CAL.DAT"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(QKSendFileComm::FullPath(c.type, c.path, c.argument, c.folder), c.sent);
    }
    EXPECT_EQ(QKSendFileComm::FolderParameter(4), regparam::Test);
    EXPECT_EQ(QKSendFileComm::FolderParameter(5), regparam::Limits);
    EXPECT_EQ(QKSendFileComm::FolderParameter(1), regparam::Config);
    const std::pair<std::uint8_t, int> pauses[]
            = {{1, 30}, {4, 10}, {5, 10}, {6, 10}, {2, 5}, {3, 5}, {7, 5}, {17, 5}};
    for (const auto &[type, count] : pauses)
        EXPECT_EQ(QKSendFileComm::PausesAfterSend(type), count) << int(type);
}

// The library's calls, as the fakes below saw them.
struct Calls
{
    std::vector<std::string> seen;
    std::vector<std::int32_t> answers; // in turn; the last repeated
    std::size_t next = 0;
    std::int32_t answer()
    {
        const std::int32_t a = answers.empty() ? 0 : answers[std::min(next, answers.size() - 1)];
        ++next;
        return a;
    }
};
Calls calls;

class CountingSendFile : public QKSendFileComm
{
public:
    using QKSendFileComm::QKSendFileComm;
    int waits = 0;

protected:
    void Wait(std::chrono::milliseconds interval) override
    {
        EXPECT_EQ(interval, 100ms);
        ++waits;
    }
};

class BoundCommTest : public viewtest::BoundLibraryTest
{
protected:
    void SetUp() override
    {
        BoundLibraryTest::SetUp();
        calls = {};
    }
};

TEST_F(BoundCommTest, TheClassesCallTheLibraryWithTheirArguments)
{
    binding().QKLoadStoredData = [](const char *path, std::int32_t playback) {
        calls.seen.push_back(std::string("load ") + (path ? path : "(null)") + " "
                             + std::to_string(playback));
        return calls.answer();
    };
    binding().QKReceiveFileToDisk = [](std::int32_t type, const char *path) {
        calls.seen.push_back("receive " + std::to_string(type) + " " + path);
        return calls.answer();
    };
    binding().QKLoadConfig = [](const char *path, std::int32_t source, std::int32_t ignored) {
        calls.seen.push_back("config " + std::string(path) + " " + std::to_string(source) + " "
                             + std::to_string(ignored));
        return calls.answer();
    };
    binding().QKAutozeroChannel = [](std::uint8_t channel, std::int32_t ignored) {
        calls.seen.push_back("autozero " + std::to_string(channel) + " "
                             + std::to_string(ignored));
        return calls.answer();
    };
    binding().QKRecordDataLine = [](std::int32_t ignored) {
        calls.seen.push_back("record " + std::to_string(ignored));
        return calls.answer();
    };
    binding().QKSetConstant = [](std::uint8_t index, float value) {
        calls.seen.push_back("constant " + std::to_string(index) + " " + std::to_string(value));
        return calls.answer();
    };

    calls.answers = {0};
    EXPECT_EQ(QKLoadStoredDataComm(nullptr).Run("/d/Run1.QKD"), 0);
    EXPECT_EQ(QKLoadStoredDataComm(nullptr).Run(nullptr), 0);
    EXPECT_EQ(QKReceiveFileToDiskComm(nullptr).Run(3, "/t/x.cfa"), 0);
    EXPECT_EQ(QKLoadConfigComm(nullptr).Run("/c/E.cfa", -1), 0);
    EXPECT_EQ(QKAutozeroChannelComm(nullptr).Run(12), 0);
    EXPECT_EQ(QKRecordDataLineComm(nullptr).Run(), 0);
    EXPECT_EQ(QKSetConstantComm(nullptr).Run(80, 2.5f), 0);
    EXPECT_EQ(calls.seen,
              (std::vector<std::string> {"load /d/Run1.QKD 0", "load (null) 0",
                                         "receive 3 /t/x.cfa", "config /c/E.cfa -1 0",
                                         "autozero 12 0", "record 0", "constant 80 2.500000"}));

    // A real class retries busy answers like any other.
    calls = {};
    calls.answers = {2, 2, 6};
    EXPECT_EQ(QKLoadConfigComm(nullptr).Run("/c/E.cfa", 1), 6);
    EXPECT_EQ(calls.seen.size(), 3u);
}

TEST_F(BoundCommTest, ASentFileGoesToTheActiveSystemsFolderAndIsWaitedFor)
{
    ASSERT_TRUE(SetSuiteRegString("Systems\\Demo", "Test", "/suite/Test"));
    binding().QKSendFile = [](std::int32_t type, const char *path) {
        calls.seen.push_back(std::to_string(type) + " " + path);
        return calls.answer();
    };

    calls.answers = {2, 0};
    CountingSendFile sent(nullptr);
    EXPECT_EQ(sent.Run(4, "RUN.TST"), 0);
    EXPECT_EQ(calls.seen,
              (std::vector<std::string> {"4 /suite/Test\\RUN.TST", "4 /suite/Test\\RUN.TST"}));
    // One wait between the two calls, then ten for the controller to take a test in.
    EXPECT_EQ(sent.waits, 1 + 10);

    calls = {};
    calls.answers = {8};
    CountingSendFile refused(nullptr);
    EXPECT_EQ(refused.Run(1, "/abs/CFG.cfa"), 8);
    EXPECT_EQ(calls.seen, (std::vector<std::string> {"1 /abs/CFG.cfa"}));
    EXPECT_EQ(refused.waits, 0) << "no wait after a failed send";
}

} // namespace
