// The controller command objects: the retry while the communications program is busy, the
// message of each failure code and how it is shown, and the path a sent file travels with.

#include "viewer/document/qkcomm.h"
#include "viewer/resources/string_table.h"

#include "tests/viewer_document/bound_library.h"

#include "datamodel/registry_param_ids.h"
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A command object on a scripted call: the answers in turn (the last one repeated), each wait
// written down instead of slept.
class ScriptedComm : public QKCOMM
{
public:
    // The list of answers must hold at least one entry, since Run picks from it without a check
    // for an empty script.
    explicit ScriptedComm(std::vector<std::int32_t> answers)
        : QKCOMM(nullptr)
        , answers_(std::move(answers))
    { }
    // Any message table would do here: the test that uses this class looks at results, call counts
    // and events, not at messages.
    int MessageId(std::int16_t code) const override { return LoadStoredDataMessageId(code); }
    std::int16_t Run()
    {
        // The lambda stands for the library call. With the script {2, 5} the first call answers 2
        // and is repeated, the second answers 5 and ends the loop; a third call would answer 5
        // again.
        return CallWhileBusy([this] {
            // The counter rises before the index is clamped to the last answer, so it gives the
            // true number of calls even when the script is shorter: {2} is read ten times and
            // leaves calls at 10.
            const std::size_t i = std::min(calls++, answers_.size() - 1);
            events.push_back("call");
            return answers_[i];
        });
    }

    std::size_t calls = 0;
    // Calls and waits share one list, so a test can check how they alternate and not just how many
    // there were.
    std::vector<std::string> events;

protected:
    // Replaces the real pause, so the case that stays busy does not cost nine waits of 100 ms.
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
        // For 0x10004 the low 16 bits, 4, are the result. They are not the busy code, so that case
        // ends after a single call.
        EXPECT_EQ(comm.Run(), c.result);
        EXPECT_EQ(comm.calls, c.calls);
        // The first call has no wait before it and the last one none after it: three calls give
        // call, wait, call, wait, call, and ten calls have nine waits.
        std::vector<std::string> expected {"call"};
        for (std::size_t i = 1; i < c.calls; ++i) {
            expected.push_back("wait 100");
            expected.push_back("call");
        }
        EXPECT_EQ(comm.events, expected);
    }
}

// The message tables, by class; each class's objects answer with their table.
struct MessageTable
{
    const char *name;
    int (*table)(std::int16_t);
    // Shared pointers, because the braced lists in messageTables copy their elements, which a
    // unique_ptr would not allow.
    std::vector<std::shared_ptr<const QKCOMM>> objects;
};

// Builds new objects on each call. They are made with a null argument, and the tests ask them for
// nothing but MessageId. A command class that is not listed here is left out of the table tests
// below.
std::vector<MessageTable> messageTables()
{
    return {
            {"load stored data",
             &LoadStoredDataMessageId,
             {std::make_shared<QKLoadStoredDataComm>(nullptr)}},
            {"receive file to disk",
             &ReceiveFileToDiskMessageId,
             {std::make_shared<QKReceiveFileToDiskComm>(nullptr)}},
            {"send file", &SendFileMessageId, {std::make_shared<QKSendFileComm>(nullptr)}},
            {"load config", &LoadConfigMessageId, {std::make_shared<QKLoadConfigComm>(nullptr)}},
            {"controller commands",
             &ControllerCommandMessageId,
             {std::make_shared<QKAutozeroChannelComm>(nullptr),
              std::make_shared<QKRecordDataLineComm>(nullptr),
              std::make_shared<QKSetConstantComm>(nullptr)}},
    };
}

// The number of values a 16-bit code can take, held in an int so that the loop counter can reach
// it.
constexpr int AllCodes = 1 << 16;

// Maps 0 to -32768, 0x8000 to 0 and 65535 to 32767. The codes come out in rising order, on which
// the count of specific messages in the test below relies.
std::int16_t codeAt(int i)
{
    return static_cast<std::int16_t>(i - 0x8000);
}

// The message of a code that no table knows: every table gives the same one.
int genericMessageId()
{
    return LoadStoredDataMessageId(std::numeric_limits<std::int16_t>::max());
}

TEST(CommandObject, EveryCodeOfEveryTableHasAMessageInTheStringTable)
{
    // These checks come first because the loop uses this id to tell a code's own message from the
    // shared one; were it 0 or without a text, the comparisons would mean little.
    const int generic = genericMessageId();
    ASSERT_NE(generic, 0);
    ASSERT_NE(LoadViewerString(generic), nullptr);
    for (const MessageTable &t : messageTables()) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.table(0), 0) << "success has no message";
        int specific = 0;
        for (int i = 0; i < AllCodes; ++i) {
            const std::int16_t code = codeAt(i);
            const int id = t.table(code);
            // Ties the virtual MessageId of each object to the free function of its class, so a
            // class that answers from another table fails here.
            for (const auto &object : t.objects)
                ASSERT_EQ(object->MessageId(code), id) << "code " << code;
            if (code == 0)
                continue;
            ASSERT_NE(id, 0) << "code " << code;
            ASSERT_NE(LoadViewerString(id), nullptr) << "code " << code << " id " << id;
            if (id == generic)
                continue;
            // The library's failure codes count up from 1: a table names a run of them and
            // leaves the rest to the generic message.
            ++specific;
            // Negative codes come first in the loop, so one with its own message would already
            // fail here against 1. A gap fails as well: with messages for 1, 2 and 4, code 4 would
            // meet a count of 3.
            ASSERT_EQ(code, specific) << "id " << id;
        }
        EXPECT_GE(specific, QKCOMM::Busy) << "a table names at least the busy answer";
        // Probes both sides of the run, just below zero and just past its last code, and then the
        // lowest value a code can have.
        for (const std::int16_t unknown : {std::int16_t(-1), std::int16_t(specific + 1),
                                           std::numeric_limits<std::int16_t>::min()})
            EXPECT_EQ(t.table(unknown), generic) << "code " << unknown;
    }
}

TEST(CommandObject, TheBusyAnswerHasOneMessageOfItsOwnInEveryTable)
{
    // The retry ends busy whichever call it was; the user reads the same words for it.
    const std::vector<MessageTable> tables = messageTables();
    const int busy = tables.front().table(QKCOMM::Busy);
    // Without this check the loop below would also pass if no table named the busy code, as each
    // would then give the generic message.
    EXPECT_NE(busy, genericMessageId());
    for (const MessageTable &t : tables)
        EXPECT_EQ(t.table(QKCOMM::Busy), busy) << t.name;
}

TEST(CommandObject, EachMessageIsShownWithItsCodeOrAsItIs)
{
    // The generic message names the code; a code's own message has nothing to fill in.
    const int generic = genericMessageId();
    // A negative code, a small positive one and the largest: the digits and the sign have to
    // appear in the text, and no percent sign may be left over.
    for (const std::int16_t code :
         {std::int16_t(-3), std::int16_t(99), std::numeric_limits<std::int16_t>::max()}) {
        const std::string text = FormatCommMessage(LoadViewerString(generic), code);
        EXPECT_NE(text.find(std::to_string(code)), std::string::npos) << text;
        EXPECT_EQ(text.find('%'), std::string::npos) << text;
    }
    for (const MessageTable &t : messageTables()) {
        // Stops at the first code that gets the generic message. As the codes with their own
        // message run from 1 without a gap, this covers all of them.
        for (std::int16_t code = 1; t.table(code) != generic; ++code) {
            const char *format = LoadViewerString(t.table(code));
            ASSERT_NE(format, nullptr);
            EXPECT_NE(std::string(format), "") << t.name << " code " << code;
            // Getting the text back unchanged shows that it holds neither %d nor %%, so a code's
            // own message does not print its number.
            EXPECT_EQ(FormatCommMessage(format, code), format) << t.name << " code " << code;
        }
    }
}

TEST(CommandObject, MessagesShowTheCodeOnlyWhereTheirTextAsksForIt)
{
    const struct
    {
        const char *format;
        std::int16_t code;
        // Goes straight after the message with no separator added, which is why the case that uses
        // it brings its own line break.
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
        // In the mixed case with code 7, %% becomes one percent sign, %d becomes 7, and both %s
        // and the single percent sign at the end are kept.
        EXPECT_EQ(FormatCommMessage(c.format, c.code, c.extra), c.text);
    }
}

TEST(CommandObject, ShowErrorRaisesAnExclamationBoxWithTheCallersCaption)
{
    // Has to be in place before the first ShowError, as the checks at the end read the boxes from
    // it.
    qktest::MessageBoxRecorder boxes;
    QKLoadStoredDataComm comm(nullptr);
    EXPECT_EQ(comm.ShowError(comm.MessageId(4), 4, "Unable to Load Stored Data"), platform::IDOK);
    // Code -2 has no message of its own, so MessageId gives the generic text, the code is filled
    // in, and the extra text follows it directly.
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
        // The expected text of type 17 is joined from two literals on purpose: in a single one,
        // the hex escape of the second byte would take in the C and the A of CAL.DAT as further
        // digits.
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
        // The folder is put before a bare name only: a slash, a backslash or a drive colon in the
        // path keeps it as given. A backslash joins the two unless the folder already ends in a
        // separator, and an empty folder adds nothing. For type 17 the argument 0x0201 goes in
        // front as two bytes, low byte first, and the folder is not used.
        EXPECT_EQ(QKSendFileComm::FullPath(c.type, c.path, c.argument, c.folder), c.sent);
    }
    EXPECT_EQ(QKSendFileComm::FolderParameter(4), regparam::Test);
    EXPECT_EQ(QKSendFileComm::FolderParameter(5), regparam::Limits);
    EXPECT_EQ(QKSendFileComm::FolderParameter(1), regparam::Config);
    // The counts are in waits of 100 ms, the interval CountingSendFile checks: 30 is three
    // seconds, 10 one second and 5 half a second.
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
    // Keeps rising past the end of the answers; answer() clamps it when it reads the list.
    std::size_t next = 0;
    std::int32_t answer()
    {
        // An empty list means success for each call. The test for it also keeps size() - 1 from
        // wrapping around.
        const std::int32_t a = answers.empty() ? 0 : answers[std::min(next, answers.size() - 1)];
        ++next;
        return a;
    }
};
// At file scope because the fakes capture nothing and reach it by name.
Calls calls;

// Counts the waits instead of sleeping. The pauses between busy calls and those after a send both
// go through Wait, so waits holds their sum.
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
        // The global outlives a single test, so the log and the answers of the previous one have
        // to be dropped here.
        calls = {};
    }
};

TEST_F(BoundCommTest, TheClassesCallTheLibraryWithTheirArguments)
{
    // A null path is a valid argument here and is logged as a word, since appending a null pointer
    // to a std::string is undefined.
    binding().QKLoadStoredData = [](const char *path, std::int32_t playback) {
        calls.seen.push_back(std::string("load ") + (path ? path : "(null)") + " "
                             + std::to_string(playback));
        return calls.answer();
    };
    binding().QKReceiveFileToDisk = [](std::int32_t type, const char *path) {
        calls.seen.push_back("receive " + std::to_string(type) + " " + path);
        return calls.answer();
    };
    // The last argument is logged too, so the test pins the 0 that the class passes for it.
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
    // std::to_string writes a float with six decimals, hence 2.500000 for 2.5f.
    EXPECT_EQ(calls.seen,
              (std::vector<std::string> {"load /d/Run1.QKD 0", "load (null) 0",
                                         "receive 3 /t/x.cfa", "config /c/E.cfa -1 0",
                                         "autozero 12 0", "record 0", "constant 80 2.500000"}));

    // A real class retries busy answers like any other.
    calls = {};
    calls.answers = {2, 2, 6};
    // Two busy answers lead to two more calls. The third answer, 6, is a failure but not the busy
    // one, so it ends the loop and is returned.
    EXPECT_EQ(QKLoadConfigComm(nullptr).Run("/c/E.cfa", 1), 6);
    EXPECT_EQ(calls.seen.size(), 3u);
}

TEST_F(BoundCommTest, ASentFileGoesToTheActiveSystemsFolderAndIsWaitedFor)
{
    // The folder that Run has to find for a file of type 4; an ASSERT, because the expected paths
    // below depend on it.
    ASSERT_TRUE(SetSuiteRegString("Systems\\Demo", "Test", "/suite/Test"));
    binding().QKSendFile = [](std::int32_t type, const char *path) {
        calls.seen.push_back(std::to_string(type) + " " + path);
        return calls.answer();
    };

    calls.answers = {2, 0};
    CountingSendFile sent(nullptr);
    EXPECT_EQ(sent.Run(4, "RUN.TST"), 0);
    // The repeated call carries the same full path as the first one, so the folder is not added a
    // second time.
    EXPECT_EQ(calls.seen,
              (std::vector<std::string> {"4 /suite/Test\\RUN.TST", "4 /suite/Test\\RUN.TST"}));
    // One wait between the two calls, then ten for the controller to take a test in.
    EXPECT_EQ(sent.waits, 1 + 10);

    calls = {};
    calls.answers = {8};
    CountingSendFile refused(nullptr);
    // 8 is not the busy code, so there is one call and no retry. A successful send of type 1 would
    // have been followed by 30 waits.
    EXPECT_EQ(refused.Run(1, "/abs/CFG.cfa"), 8);
    EXPECT_EQ(calls.seen, (std::vector<std::string> {"1 /abs/CFG.cfa"}));
    EXPECT_EQ(refused.waits, 0) << "no wait after a failed send";
}

} // namespace
