// The system log: messages queued by QKLogSystemMessage and written by the Logger timer into the
// shared log file, the log lock and the take-over of a lock whose holder died, the error box,
// appends in place (bytes past the counts ignored), and several processes appending at once or
// killed while they append.
//
// The timer is driven as the loop of a program drives it: the tests move the platform's tick
// count on by one timer interval and run the thread's pending messages.

#include "platform/clock.h"
#include "platform/file_handle.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/registry.h"
#include "platform/shared_memory.h"
#include "support/byte_order.h"
#include "support/date_text.h"
#include "support/suite_file.h"
#include "tests/common/message_box_recorder.h"
#include "tests/qklib/library_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using LogFn = std::int32_t(const char *, std::int16_t, const char *, const char *);
using LockFn = std::int32_t(std::uint8_t);

// Follows messages from the log call into the shared log file and checks what a reader finds
// there. Messages wait in a queue inside the process until a Logger tick, which the tests cause by
// moving a fake tick count on and running the thread's pending messages. The settings must be in
// the registry before the tick or attach that uses them. Processes meet at the log file and at one
// lock byte in shared memory, so several tests start child processes that log, hold the lock or
// get killed. readLog is the common judge: it accepts complete, consistent logs and nothing else.
constexpr std::uint32_t LoggerInterval = 3300;
// One record is a 2-byte code, a 17-byte stamp, a 256-byte text and a 101-byte source: 2 + 17 +
// 256 + 101 = 376.
constexpr std::size_t RecordSize = 376;
// Where the log lock lies in the shared block QKGlobalDllData. Zero means free.
constexpr std::size_t LockByteOffset = 165;
const std::string NotFoundText = "File not found or error opening/creating file";

// The platform's tick count under the test's control, so a timer tick needs no waiting.
std::atomic<std::uint32_t> fakeTicks {0};

// The fake count starts from the real one, so a timer set while the library was loading sees no
// jump. After that, time stands still until runLoggerTick moves it.
void takeOverTickCount()
{
    fakeTicks = platform::tickCount();
    platform::setTickSourceForTest([] { return fakeTicks.load(); });
}

// One Logger tick, as the message loop of the loading thread runs it.
void runLoggerTick()
{
    // The count has to move before the messages run, or the timer would not be due yet and the
    // tick would be left for the next call.
    fakeTicks += LoggerInterval;
    platform::processPendingMessages();
}

// One decoded record. The code is unsigned here, so a message logged with -2 reads back as 0xFFFE.
struct LogEntry
{
    std::uint16_t code = 0;
    std::string stamp;
    std::string text;
    std::string source;
};

// The log file as a reader sees it, trusting the headers' counts only: the suite header's size
// word and the log header's record count must agree and lie inside the file, and the byte sum up
// to that size must be 0. Bytes past it (what an append that was cut short leaves) are ignored.
// Nothing (and the reason) unless it is a valid log.
struct LogContents
{
    std::string bytes; // up to the size the header gives
    std::size_t ignoredBytes = 0; // past it
    SuiteFileHeader header;
    std::vector<std::string> sections;
    // Four big-endian words between the sections and the records. The first is the number of
    // records.
    std::uint32_t logHeader[4] = {};
    std::vector<LogEntry> entries;
};

std::optional<LogContents> readLog(const fs::path &path, std::string *why = nullptr)
{
    auto fail = [why](const std::string &reason) {
        if (why != nullptr)
            *why = reason;
        return std::nullopt;
    };
    std::optional<std::string> bytes = platform::readWholeFile(path);
    if (!bytes)
        return fail("cannot read " + path.string());
    if (bytes->size() < 94)
        return fail("shorter than the suite header");
    const std::uint32_t size = qkbytes::readBE32(*bytes, 16);
    if (size > bytes->size())
        return fail("the size word says " + std::to_string(size) + " bytes, the file has "
                    + std::to_string(bytes->size()));
    LogContents log;
    log.bytes = bytes->substr(0, size);
    log.ignoredBytes = bytes->size() - size;
    if (int check = ValidateSuiteFileBytes(log.bytes, 1245, &log.header); check != 0)
        return fail("validation gives " + std::to_string(check));
    for (int i = 0; i < 5; ++i) {
        const std::uint32_t from = log.header.sectionOffsets[i];
        const std::uint32_t to = log.header.sectionOffsets[i + 1];
        if (from > to || to > log.bytes.size() || to == from)
            return fail("section " + std::to_string(i) + " out of place");
        log.sections.push_back(log.bytes.substr(from, to - from - 1));
    }
    const std::size_t logHeader = log.header.sectionOffsets[5];
    if (logHeader + 16 > log.bytes.size())
        return fail("log header outside the file");
    for (int i = 0; i < 4; ++i)
        log.logHeader[i] = qkbytes::readBE32(log.bytes, logHeader + 4 * i);
    const std::size_t records = logHeader + 16;
    if ((log.bytes.size() - records) % RecordSize != 0)
        return fail("a partial record");
    for (std::size_t at = records; at < log.bytes.size(); at += RecordSize) {
        const std::string_view record = std::string_view(log.bytes).substr(at, RecordSize);
        if (record[18] != '\0' || record[274] != '\0' || record[375] != '\0')
            return fail("an unterminated record text");
        log.entries.push_back({qkbytes::readBE16(record, 0),
                               std::string(qkbytes::fieldText(record, 2, 17)),
                               std::string(qkbytes::fieldText(record, 19, 256)),
                               std::string(qkbytes::fieldText(record, 275, 101))});
    }
    if (log.logHeader[0] != log.entries.size())
        return fail("the count says " + std::to_string(log.logHeader[0])
                    + " records, the size word makes it " + std::to_string(log.entries.size()));
    return log;
}

platform::RegistryKey registryKey(const std::string &path)
{
    platform::RegistryKey key;
    // EXPECT is used because ASSERT cannot return from a function with a result.
    EXPECT_EQ(platform::RegistryKey::classesRoot().createKey(path, platform::RegAccess::ReadWrite,
                                                             &key),
              platform::RegStatus::Ok);
    return key;
}

void setString(const std::string &keyPath, const std::string &name, const std::string &text)
{
    // The terminating zero is stored as part of the value, and readString cuts it off again.
    EXPECT_EQ(registryKey(keyPath).setValue(name, platform::RegString, text + '\0'),
              platform::RegStatus::Ok);
}

std::string readString(const std::string &keyPath, const std::string &name)
{
    platform::RegValue value;
    if (registryKey(keyPath).readValue(name, &value) != platform::RegStatus::Ok)
        return "<missing>";
    return value.data.substr(0, value.data.find('\0'));
}

// The settings of a System folder below the test's folder and a company name.
fs::path configureLog(const fs::path &workDir, const std::string &logName = "")
{
    const fs::path folder = workDir / "System";
    fs::create_directories(folder);
    setString("Korvath32\\Common", "CompanyName", "Ferrow Test Works");
    setString("Korvath32\\Common", "Log File Name", logName);
    setString("Korvath32\\Paths\\Active", "System", folder.string());
    // The path the library is expected to use. An empty name stands for ActiveLog, which the
    // library also writes back to the setting.
    return folder / ((logName.empty() ? "ActiveLog" : logName) + ".qkl");
}

// Records of one process: its source names it, its texts number them.
std::vector<int> sequenceOf(const std::vector<LogEntry> &entries, const std::string &source)
{
    std::vector<int> numbers;
    // The source is compared first, so texts of other writers without a number do not reach stoi,
    // which would throw. The text "FIRST #12" gives 12.
    for (const LogEntry &entry : entries)
        if (entry.source == source)
            numbers.push_back(std::stoi(entry.text.substr(entry.text.find('#') + 1)));
    return numbers;
}

// Comparing this with sequenceOf finds lost, repeated and reordered messages in one check: upTo(3)
// is 0, 1, 2.
std::vector<int> upTo(int count)
{
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i)
        numbers.push_back(i);
    return numbers;
}

// A child that logs args[2] numbered messages as source args[1], ticking after every fifth,
// once the file args[0] exists; it ends when the log file args[3] holds all of them.
QK_TEST_CHILD(log_and_flush)
{
    // The exit codes differ by cause, so the parent's failure message tells which step went wrong.
    if (args.size() < 4)
        return 10;
    platform::DynamicLibrary library = qktest::loadInterfaceLibrary();
    if (!library.isLoaded())
        return 2;
    auto log = library.function<LogFn *>("QKLogSystemMessage");
    takeOverTickCount();
    // Both children load the library first and then wait here, so their messages really compete
    // for the file.
    if (!qktest::waitFor([&] { return fs::exists(args[0]); }, 30000))
        return 3;
    const std::string &source = args[1];
    const int count = std::stoi(args[2]);
    for (int i = 0; i < count; ++i) {
        const std::string text = source + " #" + std::to_string(i);
        log(text.c_str(), static_cast<std::int16_t>(i), source.c_str(), "20240229235959");
        if (i % 5 == 4)
            runLoggerTick();
    }
    // Another process may hold the lock at any tick; the messages wait for a later one.
    for (int attempt = 0; attempt < 100000; ++attempt) {
        runLoggerTick();
        // Reading may fail while the other child is in the middle of a write. That counts as not
        // finished yet, not as an error.
        std::optional<LogContents> contents = readLog(args[3]);
        if (contents && static_cast<int>(sequenceOf(contents->entries, source).size()) == count)
            return 0;
        std::this_thread::yield();
    }
    return 4;
}

// A child that appends large batches for ever (until it is killed), numbering its messages.
QK_TEST_CHILD(log_for_ever)
{
    platform::DynamicLibrary library = qktest::loadInterfaceLibrary();
    if (!library.isLoaded())
        return 2;
    auto log = library.function<LogFn *>("QKLogSystemMessage");
    takeOverTickCount();
    for (int next = 0;;) {
        // The numbers run on across batches. One tick follows 2000 messages, so an append is one
        // large block that takes long enough to be interrupted.
        for (int i = 0; i < 2000; ++i, ++next) {
            const std::string text = "batch #" + std::to_string(next);
            log(text.c_str(), 1, "killed", nullptr);
        }
        runLoggerTick();
    }
}

// A child that locks the log and dies without unlocking it.
QK_TEST_CHILD(lock_and_die)
{
    if (args.empty())
        return 10;
    platform::DynamicLibrary library = qktest::loadInterfaceLibrary();
    if (!library.isLoaded())
        return 2;
    if (library.function<LockFn *>("QKLockSystemLog")(1) != 1)
        return 3;
    // The marker file is made after the lock is taken, so a parent that sees it knows the lock is
    // held. The loop below then keeps the process from ending normally.
    std::ofstream(args[0]) << "locked";
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

// A child that locks the log and keeps it, alive, until the file args[1] exists; then it
// unlocks it and ends.
QK_TEST_CHILD(lock_until_told)
{
    if (args.size() < 2)
        return 10;
    platform::DynamicLibrary library = qktest::loadInterfaceLibrary();
    if (!library.isLoaded())
        return 2;
    auto lockLog = library.function<LockFn *>("QKLockSystemLog");
    if (lockLog(1) != 1)
        return 3;
    std::ofstream(args[0]) << "locked";
    if (!qktest::waitFor([&] { return fs::exists(args[1]); }, 120000))
        return 4;
    return lockLog(0) == 1 ? 0 : 5;
}

// A child that appends batches of args[1] records as source args[0] for ever (until it is
// killed), a tick after each batch, numbering its messages.
QK_TEST_CHILD(append_batches)
{
    if (args.size() < 2)
        return 10;
    platform::DynamicLibrary library = qktest::loadInterfaceLibrary();
    if (!library.isLoaded())
        return 2;
    auto log = library.function<LogFn *>("QKLogSystemMessage");
    takeOverTickCount();
    const std::string &source = args[0];
    const int batch = std::stoi(args[1]);
    for (int next = 0;;) {
        for (int i = 0; i < batch; ++i, ++next) {
            const std::string text = source + " #" + std::to_string(next);
            log(text.c_str(), 1, source.c_str(), nullptr);
        }
        runLoggerTick();
    }
}

// The bytes of a log that an append leaves as they are: all but the size, checksum and count.
std::string steadyBytes(std::string bytes)
{
    if (bytes.size() < 94)
        return bytes;
    const std::size_t logHeader = qkbytes::readBE32(bytes, 82);
    for (std::size_t at : {std::size_t {16}, std::size_t {20}, logHeader})
        if (at + 4 <= bytes.size())
            bytes.replace(at, 4, 4, '\0');
    return bytes;
}

// The counts as a reader that polls them sees them, without reading the records.
struct LogHead
{
    std::uintmax_t fileSize = 0;
    std::uint32_t sizeWord = 0;
    std::uint32_t count = 0;
};

std::optional<LogHead> peekLog(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(512, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (head.size() < 94)
        return std::nullopt;
    const std::uint32_t logHeader = qkbytes::readBE32(head, 82);
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || logHeader + 4 > head.size())
        return std::nullopt;
    return LogHead {size, qkbytes::readBE32(head, 16), qkbytes::readBE32(head, logHeader)};
}

// Where a writer is killed: while it holds the log lock, once its records lie past the counts
// (written, the counts not yet updated), or wherever it happens to be.
enum class KillPoint { LockHeld, RecordsPastTheCounts, Anywhere };

// Gives the tests the two log functions, a controlled tick count and short ways to read the file
// and the lock byte.
class SystemLogTest : public qktest::LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        if (HasFatalFailure())
            return;
        log = fn<LogFn>("QKLogSystemMessage");
        lockLog = fn<LockFn>("QKLockSystemLog");
        takeOverTickCount();
    }

    void TearDown() override
    {
        // The real time sources come back after the base teardown, so that still runs on the
        // test's clock and the next test does not inherit it.
        LibraryTest::TearDown();
        platform::setTickSourceForTest({});
        platform::setEpochSourceForTest({});
    }

    // The old function pointers lead into the unloaded library, so both are looked up again.
    // Attaching again also makes the library act on settings written after the first load.
    void reload()
    {
        unloadLibrary();
        reloadLibrary();
        log = fn<LogFn>("QKLogSystemMessage");
        lockLog = fn<LockFn>("QKLockSystemLog");
    }

    std::uint8_t lockByte()
    {
        auto block = platform::SharedMemory::openExisting("QKGlobalDllData");
        EXPECT_TRUE(block);
        // 0xEE is a value no test stores in the lock byte, so a missing block cannot pass for a
        // free or a taken lock.
        return block ? block->data()[LockByteOffset] : 0xEE;
    }

    std::vector<LogEntry> entriesOf(const fs::path &path)
    {
        std::string why;
        std::optional<LogContents> contents = readLog(path, &why);
        EXPECT_TRUE(contents) << why;
        // An unreadable log is reported as a failure before the empty list is returned, so a test
        // expecting no entries does not pass on a broken file.
        return contents ? contents->entries : std::vector<LogEntry> {};
    }

    std::vector<std::string> textsOf(const fs::path &path)
    {
        std::vector<std::string> texts;
        for (const LogEntry &entry : entriesOf(path))
            texts.push_back(entry.text);
        return texts;
    }

    LogFn *log = nullptr;
    LockFn *lockLog = nullptr;
};

using Texts = std::vector<std::string>;

TEST_F(SystemLogTest, TicksAppendQueuedRecordsInOrderAndLeaveAValidReadOnlyFile)
{
    const fs::path path = configureLog(workDir());
    // A message without a stamp carries the time it was logged, not the time of the write.
    const std::int64_t loggedAt = 1709251199; // 2024-02-29 23:59:59 UTC
    platform::setEpochSourceForTest([&] { return loggedAt; });
    // The expected stamp is worked out in local time, so the test holds in any time zone.
    const platform::LocalTime local = platform::toLocalTime(loggedAt);
    char expectedStamp[32];
    std::snprintf(expectedStamp, sizeof expectedStamp, "%04d%02d%02d%02d%02d%02d", local.year,
                  local.month, local.day, local.hour, local.minute, local.second);

    // Both texts are longer than their fields. 300 characters are cut to 255 and 130 to 100,
    // leaving room for the terminator, and the 19-digit stamp below is cut to 16.
    const std::string longText(300, 'x');
    const std::string longSource(130, 's');
    EXPECT_EQ(log("first", 1, "NODE-A", "20010203040506"), 0);
    EXPECT_EQ(log("second", -2, "NODE-B", nullptr), 0);
    EXPECT_EQ(log(longText.c_str(), 0x1234, longSource.c_str(), "1234567890123456789"), 0);
    EXPECT_EQ(log(nullptr, 9, nullptr, "20240101000000"), 0);
    // The clock moves on by 40 days before the tick, so a stamp taken at the time of writing would
    // differ from the expected one.
    platform::setEpochSourceForTest([&] { return loggedAt + 86400 * 40; });
    runLoggerTick();

    std::vector<LogEntry> entries = entriesOf(path);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].code, 1);
    EXPECT_EQ(entries[0].stamp, "20010203040506");
    EXPECT_EQ(entries[0].text, "first");
    EXPECT_EQ(entries[0].source, "NODE-A");
    EXPECT_EQ(entries[1].code, 0xFFFE);
    EXPECT_EQ(entries[1].stamp, expectedStamp);
    EXPECT_EQ(entries[2].code, 0x1234);
    EXPECT_EQ(entries[2].text, longText.substr(0, 255));
    EXPECT_EQ(entries[2].source, longSource.substr(0, 100));
    EXPECT_EQ(entries[2].stamp, "1234567890123456");
    EXPECT_EQ(entries[3].text, "");
    EXPECT_EQ(entries[3].source, "");
    EXPECT_TRUE(platform::isReadOnly(path));
    // The log's name was empty: the library names it and keeps the name.
    EXPECT_EQ(readString("Korvath32\\Common", "Log File Name"), "ActiveLog");

    // A tick with nothing queued changes nothing.
    const std::optional<std::string> before = platform::readWholeFile(path);
    runLoggerTick();
    EXPECT_EQ(platform::readWholeFile(path), before);

    // Later messages follow the earlier ones, and the count follows the records.
    log("third", 3, "NODE-A", nullptr);
    log("fourth", 4, "NODE-A", nullptr);
    runLoggerTick();
    EXPECT_EQ(textsOf(path),
              (Texts {"first", "second", longText.substr(0, 255), "", "third", "fourth"}));
    // Validates the file on disk after a second append, which shows that the suite header was
    // brought up to date along with the records.
    EXPECT_EQ(ValidateSuiteFile(path.string(), 1245), 0);
    EXPECT_TRUE(platform::isReadOnly(path));
    EXPECT_EQ(lockByte(), 0) << "the lock byte stays set after a write";
}

TEST_F(SystemLogTest, AttachMakesTheMissingLogFileWithItsHeaders)
{
    const fs::path path = configureLog(workDir());
    ASSERT_FALSE(fs::exists(path));
    reload();

    std::string why;
    std::optional<LogContents> contents = readLog(path, &why);
    ASSERT_TRUE(contents) << why;
    const SuiteFileHeader &header = contents->header;
    EXPECT_EQ(header.writerWord, 100u);
    EXPECT_EQ(header.id, 0u);
    EXPECT_TRUE(IsStampText(SuiteHeaderText(header.text1))) << SuiteHeaderText(header.text1);
    EXPECT_EQ(SuiteHeaderText(header.text2), "ActiveLo"); // as much as the field holds
    EXPECT_EQ(SuiteHeaderText(header.text3), "");
    EXPECT_EQ(contents->sections,
              (Texts {"Ferrow Test Works", "", "Korvath Halvex", "Ferrow Test Works",
                      "Korvath Halvex log file."}));
    EXPECT_EQ(header.sectionOffsets[0], 94u);
    EXPECT_EQ(header.sectionOffsets[6], 0u);
    EXPECT_EQ(header.sectionOffsets[7], 0u);
    EXPECT_EQ(std::vector<std::uint32_t>(contents->logHeader, contents->logHeader + 4),
              (std::vector<std::uint32_t> {0, 16, 0, 0}));
    EXPECT_EQ(contents->bytes.size(), header.sectionOffsets[5] + 16u);
    EXPECT_EQ(header.fileSize, fs::file_size(path));
    EXPECT_TRUE(platform::isReadOnly(path));
    EXPECT_EQ(readString("Korvath32\\Common", "Log File Name"), "ActiveLog");

    // The next attach finds the file and leaves it alone.
    reload();
    EXPECT_EQ(platform::readWholeFile(path), contents->bytes);

    // A file deleted while programs run is made again, with its headers, by the next write.
    fs::remove(path);
    log("after the deletion", 1, "NODE", nullptr);
    runLoggerTick();
    EXPECT_EQ(textsOf(path), Texts {"after the deletion"});
}

TEST_F(SystemLogTest, TheLogNameComesFromTheSettingsAndMustNameAFileInTheFolder)
{
    const fs::path path = configureLog(workDir(), "Bench7");
    log("named", 1, "NODE", nullptr);
    runLoggerTick();
    EXPECT_EQ(textsOf(path), Texts {"named"});
    EXPECT_FALSE(fs::exists(path.parent_path() / "ActiveLog.qkl"));

    // A name that would reach outside the System folder places no file anywhere.
    qktest::MessageBoxRecorder boxes;
    // The System folder lies directly below the test's folder, so one step up would put the file
    // where the next check looks for it.
    setString("Korvath32\\Common", "Log File Name", "..\\escaped");
    log("nowhere", 2, "NODE", nullptr);
    runLoggerTick();
    EXPECT_FALSE(fs::exists(workDir() / "escaped.qkl"));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, NotFoundText);
}

// The function returns 1 when the byte was changed as asked and 0 when a lock is refused.
// Unlocking a free log also gives 1.
TEST_F(SystemLogTest, QKLockSystemLogTakesTheLockOnlyWhenItIsFree)
{
    EXPECT_EQ(lockLog(1), 1);
    EXPECT_EQ(lockByte(), 1);
    EXPECT_EQ(lockLog(1), 0);
    EXPECT_EQ(lockLog(5), 0);
    EXPECT_EQ(lockByte(), 1);
    EXPECT_EQ(lockLog(0), 1);
    EXPECT_EQ(lockByte(), 0);
    EXPECT_EQ(lockLog(0), 1);
    // The byte takes the caller's value.
    EXPECT_EQ(lockLog(5), 1);
    EXPECT_EQ(lockByte(), 5);
    EXPECT_EQ(lockLog(0), 1);
}

TEST_F(SystemLogTest, ALockedLogKeepsItsMessagesUntilATickAfterTheUnlock)
{
    const fs::path path = configureLog(workDir());
    qktest::MessageBoxRecorder boxes;
    // The lock has no owner: taken by this process, it still stops this process's own Logger.
    ASSERT_EQ(lockLog(1), 1);
    log("one", 1, "NODE", nullptr);
    runLoggerTick();
    log("two", 2, "NODE", nullptr);
    runLoggerTick();
    EXPECT_FALSE(fs::exists(path)) << "written through the lock";
    EXPECT_EQ(lockByte(), 1) << "a tick took the lock over";

    ASSERT_EQ(lockLog(0), 1);
    log("three", 3, "NODE", nullptr);
    runLoggerTick();
    std::string why;
    std::optional<LogContents> contents = readLog(path, &why);
    ASSERT_TRUE(contents) << why;
    EXPECT_EQ(contents->logHeader[0], 3u);
    EXPECT_EQ(textsOf(path), (Texts {"one", "two", "three"}));
    // Waiting for the lock is normal operation, so it must not show an error box.
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(SystemLogTest, AReaderHoldingTheFileLockDefersTheWriteWithoutAnError)
{
    const fs::path path = configureLog(workDir());
    reload();
    ASSERT_TRUE(fs::exists(path));
    qktest::MessageBoxRecorder boxes;
    std::FILE *reader = std::fopen(path.c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    // A flock belongs to the open file and not to the process, so this shared lock blocks an
    // exclusive one taken through another open of the same file, even in this process.
    ASSERT_EQ(platform::flockRetrying(fileno(reader), LOCK_SH), 0);
    log("while read", 1, "NODE", nullptr);
    runLoggerTick();
    EXPECT_EQ(textsOf(path), Texts {});
    // The deferred write must give the log lock back, or the next tick would find the log locked
    // by nobody.
    EXPECT_EQ(lockByte(), 0);
    std::fclose(reader);

    log("after", 2, "NODE", nullptr);
    runLoggerTick();
    EXPECT_EQ(textsOf(path), (Texts {"while read", "after"}));
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(SystemLogTest, AnInvalidLogFileIsLeftAloneAndItsMessagesWait)
{
    struct Case
    {
        const char *name;
        void (*spoil)(std::string &file);
        std::string boxText;
    };
    const Case cases[] = {
            {"not a suite file", [](std::string &file) { file[0] = 'X'; },
             "File invalid (not a recognized Korvath file)"},
            {"another type",
             [](std::string &file) {
                 // Changes the type word and stamps the image again, so the file is refused for
                 // its type and not for its checksum.
                 qkbytes::writeBE32(file.data(), 8, 1242);
                 StampSuiteFileImage(file);
             },
             "File type incorrect (did not match input parameter)"},
            {"a changed byte", [](std::string &file) { file[100] ^= 0x40; },
             "File corrupt (checksum failed)"},
    };
    const fs::path path = configureLog(workDir());
    reload();
    std::optional<std::string> good = platform::readWholeFile(path);
    ASSERT_TRUE(good);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string spoilt = *good;
        c.spoil(spoilt);
        ASSERT_TRUE(platform::replaceFile(path, spoilt));

        qktest::MessageBoxRecorder boxes;
        log("kept", 1, "NODE", nullptr);
        runLoggerTick();
        log("later", 2, "NODE", nullptr);
        runLoggerTick();
        // Once per failing tick, and the file as it was.
        ASSERT_EQ(boxes.requests().size(), 2u);
        EXPECT_EQ(boxes.requests()[0].text, c.boxText);
        EXPECT_EQ(boxes.requests()[0].caption, "Log File Error");
        EXPECT_EQ(boxes.requests()[0].style & platform::MB_ICONMASK, platform::MB_ICONSTOP);
        EXPECT_EQ(platform::readWholeFile(path), spoilt);
        EXPECT_EQ(lockByte(), 0);

        // With a good file again, the messages arrive oldest first.
        ASSERT_TRUE(platform::replaceFile(path, *good));
        // Nothing new is logged before this tick, so both records come from the queue that
        // outlasted the two failures.
        runLoggerTick();
        EXPECT_EQ(textsOf(path), (Texts {"kept", "later"}));
        ASSERT_TRUE(platform::replaceFile(path, *good));
    }
}

TEST_F(SystemLogTest, WithoutAPlaceForTheFileOneBoxPerTickAndNoneOverAnOpenOne)
{
    struct Case
    {
        const char *name;
        bool folderSetting;
    };
    // The first case leaves the setting empty, and the second names a folder that does not exist.
    // Both must look the same to the user.
    for (const Case &c : {Case {"no System folder", false}, Case {"a missing folder", true}}) {
        SCOPED_TRACE(c.name);
        const fs::path folder = workDir() / "Sys";
        setString("Korvath32\\Paths\\Active", "System", c.folderSetting ? folder.string() : "");

        std::vector<platform::MessageBoxRequest> boxes;
        int nestedBoxes = 0;
        bool inBox = false;
        platform::MessageBoxSink previous
                = platform::setMessageBoxSink([&](const platform::MessageBoxRequest &request) {
                      // A box that opens while another is open is counted and closed at once.
                      // Without this the nested ticks below could go ever deeper.
                      if (inBox) {
                          ++nestedBoxes;
                          return platform::IDOK;
                      }
                      boxes.push_back(request);
                      if (boxes.size() > 1)
                          return platform::IDOK;
                      // While the box is open the program's loop goes on: more messages come,
                      // and the timer ticks.
                      inBox = true;
                      log("during the box", 2, "NODE", nullptr);
                      // Two ticks while the first box is open: neither may open another box, and
                      // the message logged just before must stay in the queue.
                      runLoggerTick();
                      runLoggerTick();
                      inBox = false;
                      return platform::IDOK;
                  });
        log("waiting", 1, "NODE", nullptr);
        runLoggerTick();
        EXPECT_EQ(nestedBoxes, 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, NotFoundText);
        EXPECT_EQ(boxes[0].caption, "Log File Error");
        EXPECT_EQ(boxes[0].style & platform::MB_ICONMASK, platform::MB_ICONSTOP);
        // The next failing tick has its own box.
        runLoggerTick();
        EXPECT_EQ(boxes.size(), 2u);
        // The sink refers to local variables of this loop pass, so it has to be replaced before
        // they go away.
        platform::setMessageBoxSink(std::move(previous));
        for (const auto &entry : fs::recursive_directory_iterator(workDir()))
            EXPECT_NE(entry.path().extension(), ".qkl") << entry.path();

        // Once the folder is there, everything that waited is written in order.
        fs::create_directories(folder);
        setString("Korvath32\\Paths\\Active", "System", folder.string());
        runLoggerTick();
        EXPECT_EQ(textsOf(folder / "ActiveLog.qkl"), (Texts {"waiting", "during the box"}));
        // The second case needs the folder to be missing again.
        fs::remove_all(folder);
    }
}

TEST_F(SystemLogTest, DetachWritesWhatIsQueuedUnlessTheLogIsLocked)
{
    const fs::path path = configureLog(workDir());
    reload();
    log("before unload", 1, "NODE", nullptr);
    // No tick has run since the message was logged, so the record can only come from the detach.
    unloadLibrary();
    EXPECT_EQ(textsOf(path), Texts {"before unload"});

    reloadLibrary();
    log = fn<LogFn>("QKLogSystemMessage");
    lockLog = fn<LockFn>("QKLockSystemLog");
    // The lock is still held at the unload, so the detach must leave the file as it was and not
    // write past the lock.
    ASSERT_EQ(lockLog(1), 1);
    log("locked at unload", 2, "NODE", nullptr);
    unloadLibrary();
    EXPECT_EQ(textsOf(path), Texts {"before unload"});
}

TEST_F(SystemLogTest, TwoProcessesLoggingAtOnceLoseNothingAndKeepTheirOrder)
{
    const fs::path path = configureLog(workDir());
    const fs::path go = file("go");
    constexpr int Count = 60;
    auto first = qktest::startChild("log_and_flush",
                                    {go.string(), "FIRST", std::to_string(Count), path.string()});
    auto second = qktest::startChild(
            "log_and_flush", {go.string(), "SECOND", std::to_string(Count), path.string()});
    ASSERT_TRUE(first && second);
    // Written after both children were started, so neither gets far ahead of the other.
    std::ofstream(go) << "go";
    for (platform::Process *child : {&*first, &*second}) {
        int code = -1;
        EXPECT_EQ(child->wait(120000, &code), platform::Process::Wait::Exited);
        EXPECT_EQ(code, 0);
    }
    const std::vector<LogEntry> entries = entriesOf(path);
    // The total finds records from an unexpected source, which the two checks by source would pass
    // over.
    EXPECT_EQ(entries.size(), 2u * Count);
    EXPECT_EQ(sequenceOf(entries, "FIRST"), upTo(Count));
    EXPECT_EQ(sequenceOf(entries, "SECOND"), upTo(Count));
}

TEST_F(SystemLogTest, AWriterKilledMidAppendLeavesTheFileValid)
{
    const fs::path path = configureLog(workDir());
    reload();
    auto block = platform::SharedMemory::openExisting("QKGlobalDllData");
    ASSERT_TRUE(block);
    // Looks at the lock byte directly, since asking through lockLog would take the lock away from
    // the child. The block must stay mapped as long as this reference is used.
    std::atomic_ref<std::uint8_t> lock(block->data()[LockByteOffset]);

    auto child = qktest::startChild("log_for_ever");
    ASSERT_TRUE(child);
    // Kill it while it holds the log lock, that is inside an append, after a few whole ones.
    bool caught = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!caught && std::chrono::steady_clock::now() < deadline) {
        const std::uintmax_t size = fs::exists(path) ? fs::file_size(path) : 0;
        // The size must exceed 3 * 2000 * 376 = 2256000 bytes, so whole batches are there before
        // the kill. The child may move on before the kill lands, and the checks below hold in that
        // case too.
        caught = lock.load() != 0 && size > 3 * 2000 * RecordSize;
        if (!caught)
            std::this_thread::yield();
    }
    ASSERT_TRUE(caught) << "the child never appended";
    ASSERT_TRUE(child->kill());
    // The process has to be gone before the file is read, or it could still be writing.
    child->wait(30000);

    // Whole batches only, in order.
    std::vector<int> numbers = sequenceOf(entriesOf(path), "killed");
    EXPECT_GE(numbers.size(), 2000u);
    // A batch is either in the file with its count or not there at all, so the number of records
    // is a multiple of 2000.
    EXPECT_EQ(numbers.size() % 2000, 0u);
    EXPECT_EQ(numbers, upTo(static_cast<int>(numbers.size())));

    // The dead writer's lock is given back by hand; then this process appends after it.
    EXPECT_EQ(lockLog(0), 1);
    log("after the kill", 1, "SURVIVOR", nullptr);
    runLoggerTick();
    const std::vector<LogEntry> entries = entriesOf(path);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().text, "after the kill");
    EXPECT_EQ(entries.size(), numbers.size() + 1);
}

// Holders of the log lock.

TEST_F(SystemLogTest, ALockLeftByADeadHolderIsTakenOverAndSaid)
{
    // Who finds the dead holder's lock: the next Logger tick, or a program locking the log.
    struct Case
    {
        const char *name;
        bool byTick;
    };
    const fs::path path = configureLog(workDir());
    reload();
    int round = 0;
    for (const Case &c : {Case {"a Logger tick", true}, Case {"QKLockSystemLog", false}}) {
        SCOPED_TRACE(c.name);
        const fs::path locked = file("locked" + std::to_string(round++));
        auto child = qktest::startChild("lock_and_die", {locked.string()});
        ASSERT_TRUE(child);
        ASSERT_TRUE(qktest::waitFor([&] { return fs::exists(locked); }, 30000));
        const platform::ProcessId holder = child->id();
        ASSERT_TRUE(child->kill());
        child->wait(30000);
        ASSERT_EQ(lockByte(), 1) << "the dead holder's byte is still set";

        qktest::DebugOutputRecorder debug;
        const std::size_t before = entriesOf(path).size();
        if (c.byTick) {
            log("after the holder died", 1, "NODE", nullptr);
            runLoggerTick();
            const std::vector<LogEntry> after = entriesOf(path);
            ASSERT_EQ(after.size(), before + 1);
            EXPECT_EQ(after.back().text, "after the holder died");
            EXPECT_EQ(lockByte(), 0);
        } else {
            EXPECT_EQ(lockLog(7), 1);
            EXPECT_EQ(lockByte(), 7);
            // Held by a running process now: nobody takes it again.
            EXPECT_EQ(lockLog(1), 0);
            EXPECT_EQ(lockLog(0), 1);
            EXPECT_EQ(lockByte(), 0);
        }
        const std::vector<std::string> texts = debug.texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find("process " + std::to_string(holder) + ","), std::string::npos)
                << texts[0];
        EXPECT_NE(texts[0].find("taken over"), std::string::npos) << texts[0];
    }
}

TEST_F(SystemLogTest, ALockOfARunningHolderOrOfAProgramThatNamesNoneIsKept)
{
    struct Case
    {
        const char *name;
        bool runningChild; // else the byte is set straight in the shared block
    };
    const fs::path path = configureLog(workDir());
    reload();
    int round = 0;
    for (const Case &c :
         {Case {"a running holder", true}, Case {"the byte set without the library", false}}) {
        SCOPED_TRACE(c.name);
        const fs::path locked = file("locked" + std::to_string(round));
        const fs::path release = file("release" + std::to_string(round++));
        std::optional<platform::Process> child;
        if (c.runningChild) {
            child = qktest::startChild("lock_until_told", {locked.string(), release.string()});
            ASSERT_TRUE(child);
            ASSERT_TRUE(qktest::waitFor([&] { return fs::exists(locked); }, 30000));
        } else {
            // As a program of the suite that takes the byte itself.
            auto block = platform::SharedMemory::openExisting("QKGlobalDllData");
            ASSERT_TRUE(block);
            std::atomic_ref<std::uint8_t>(block->data()[LockByteOffset]).store(1);
        }

        qktest::DebugOutputRecorder debug;
        const std::size_t before = entriesOf(path).size();
        log("waited", 1, "NODE", nullptr);
        runLoggerTick();
        runLoggerTick();
        EXPECT_EQ(entriesOf(path).size(), before);
        EXPECT_EQ(lockLog(1), 0);
        EXPECT_EQ(lockByte(), 1);
        EXPECT_EQ(debug.texts(), std::vector<std::string> {});

        if (c.runningChild) {
            std::ofstream(release) << "go";
            int code = -1;
            EXPECT_EQ(child->wait(60000, &code), platform::Process::Wait::Exited);
            EXPECT_EQ(code, 0);
        } else {
            EXPECT_EQ(lockLog(0), 1);
        }
        runLoggerTick();
        const std::vector<LogEntry> entries = entriesOf(path);
        ASSERT_EQ(entries.size(), before + 1);
        EXPECT_EQ(entries.back().text, "waited");
    }
}

// Appends.

TEST_F(SystemLogTest, AnAppendAddsItsRecordsToTheFileInPlace)
{
    struct Case
    {
        const char *name;
        std::string company;
        bool inPlace;
    };
    const Case cases[] = {
            {"counts in the first sector", "Ferrow Test Works", true},
            // The company name comes twice before the log header: the counts lie past the first
            // sector, where one write of them might not land whole, so the file is replaced.
            {"counts past the first sector", std::string(220, 'F'), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = configureLog(workDir(), c.inPlace ? "InPlace" : "Replaced");
        setString("Korvath32\\Common", "CompanyName", c.company);
        log("first", 1, "NODE", nullptr);
        runLoggerTick();
        const std::optional<std::string> before = platform::readWholeFile(path);
        ASSERT_TRUE(before);
        // A second name of the file: it sees the appended records only if the file was changed
        // where it is, not replaced.
        const fs::path link = path.string() + ".link";
        fs::create_hard_link(path, link);

        log("second", 2, "NODE", nullptr);
        log("third", 3, "NODE", nullptr);
        runLoggerTick();
        EXPECT_EQ(textsOf(path), (Texts {"first", "second", "third"}));
        EXPECT_EQ(ValidateSuiteFile(path.string(), 1245), 0) << "bytes left past the counts";
        EXPECT_TRUE(platform::isReadOnly(path));
        const std::optional<std::string> after = platform::readWholeFile(path);
        ASSERT_TRUE(after);
        ASSERT_EQ(after->size(), before->size() + 2 * RecordSize);
        EXPECT_EQ(steadyBytes(after->substr(0, before->size())), steadyBytes(*before))
                << "an append changed more than the size, the checksum and the count";
        EXPECT_EQ(platform::readWholeFile(link), c.inPlace ? after : before);
        fs::remove(link);
    }
}

TEST_F(SystemLogTest, BytesPastTheCountsAreIgnoredAndTheNextAppendWritesOverThem)
{
    // What a writer killed between writing its records and updating the counts leaves behind.
    std::string ghosts;
    for (int i = 0; i < 2; ++i) {
        std::string record(RecordSize, '\0');
        qkbytes::writeBE16(record.data(), 0, 1);
        record.replace(19, 5, "ghost");
        ghosts += record;
    }
    struct Case
    {
        const char *name;
        std::string tail;
    };
    const Case cases[] = {
            {"part of a record", std::string(100, 'x')},
            {"whole records that the counts do not name", ghosts},
            {"more than the next append writes", std::string(5 * RecordSize + 3, '\x7f')},
    };
    const fs::path path = configureLog(workDir());
    log("a", 1, "NODE", nullptr);
    log("b", 2, "NODE", nullptr);
    log("c", 3, "NODE", nullptr);
    runLoggerTick();
    Texts expected {"a", "b", "c"};
    qktest::MessageBoxRecorder boxes;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Summed with the rest of the file, the tail would make it corrupt.
        ASSERT_NE(SuiteByteSum(c.tail), 0);
        const std::uint64_t size = fs::file_size(path);
        {
            std::optional<platform::FileHandle> file = platform::FileHandle::openExisting(
                    path, platform::FileHandle::Access::ReadWrite);
            ASSERT_TRUE(file);
            ASSERT_TRUE(file->writeAt(size, c.tail));
        }
        std::string why;
        std::optional<LogContents> contents = readLog(path, &why);
        ASSERT_TRUE(contents) << why;
        EXPECT_EQ(contents->ignoredBytes, c.tail.size());
        EXPECT_EQ(textsOf(path), expected);

        log(c.name, 4, "NODE", nullptr);
        runLoggerTick();
        expected.push_back(c.name);
        EXPECT_EQ(textsOf(path), expected);
        EXPECT_EQ(fs::file_size(path), size + RecordSize) << "the tail is still there";
        EXPECT_EQ(ValidateSuiteFile(path.string(), 1245), 0);
    }
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(SystemLogTest, ALargeLogTakesAppendsWholeWithAllItsRecords)
{
    constexpr int Large = 100000;
    const fs::path path = configureLog(workDir());
    for (int i = 0; i < Large; ++i) {
        const std::string text = "BULK #" + std::to_string(i);
        log(text.c_str(), static_cast<std::int16_t>(i), "BULK", "20240229235959");
    }
    runLoggerTick();
    const fs::path link = path.string() + ".link";
    fs::create_hard_link(path, link);

    int more = 0;
    for (int batch : {1, 250, 4000}) {
        for (int i = 0; i < batch; ++i, ++more) {
            const std::string text = "MORE #" + std::to_string(more);
            log(text.c_str(), 1, "MORE", "20240301000000");
        }
        runLoggerTick();
    }
    const std::vector<LogEntry> entries = entriesOf(path);
    EXPECT_EQ(entries.size(), static_cast<std::size_t>(Large + more));
    EXPECT_EQ(sequenceOf(entries, "BULK"), upTo(Large));
    EXPECT_EQ(sequenceOf(entries, "MORE"), upTo(more));
    EXPECT_EQ(ValidateSuiteFile(path.string(), 1245), 0);
    EXPECT_EQ(fs::file_size(link), fs::file_size(path)) << "the large log was replaced";
}

TEST_F(SystemLogTest, ACorruptRecordThatAnotherWriterAddedIsFoundBeforeTheNextAppend)
{
    const fs::path path = configureLog(workDir());
    reload();
    // This process checks the log and appends to it first.
    log("mine", 1, "NODE", nullptr);
    runLoggerTick();
    ASSERT_EQ(textsOf(path), Texts {"mine"});
    const fs::path go = file("go");
    std::ofstream(go) << "go";
    ASSERT_EQ(
            qktest::runChild("log_and_flush", {go.string(), "OTHER", "10", path.string()}, 120000),
            0);
    // Then one byte of the other writer's records changes where it lies.
    const std::uint64_t size = fs::file_size(path);
    {
        std::optional<platform::FileHandle> file = platform::FileHandle::openExisting(
                path, platform::FileHandle::Access::ReadWrite);
        ASSERT_TRUE(file);
        std::string byte(1, '\0');
        ASSERT_TRUE(file->readAt(size - 100, byte));
        byte[0] = static_cast<char>(byte[0] ^ 0x40);
        ASSERT_TRUE(file->writeAt(size - 100, byte));
    }
    const std::optional<std::string> spoilt = platform::readWholeFile(path);

    qktest::MessageBoxRecorder boxes;
    log("not on a corrupt log", 2, "NODE", nullptr);
    runLoggerTick();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, "File corrupt (checksum failed)");
    EXPECT_EQ(platform::readWholeFile(path), spoilt);
}

TEST_F(SystemLogTest, WritersKilledAtVariedMomentsLeaveAValidLogThatTheNextWriterTakesOver)
{
    struct Case
    {
        int batch;
        std::uint32_t afterRecords; // of this child, before the kill is sought
        KillPoint point;
    };
    const Case cases[] = {
            {1, 5, KillPoint::LockHeld},
            {7, 42, KillPoint::Anywhere},
            {50, 200, KillPoint::RecordsPastTheCounts},
            {300, 900, KillPoint::LockHeld},
            {2000, 4000, KillPoint::RecordsPastTheCounts},
            {13, 0, KillPoint::Anywhere},
    };
    const fs::path path = configureLog(workDir());
    reload();
    auto block = platform::SharedMemory::openExisting("QKGlobalDllData");
    ASSERT_TRUE(block);
    std::atomic_ref<std::uint8_t> lock(block->data()[LockByteOffset]);
    qktest::MessageBoxRecorder boxes;
    qktest::DebugOutputRecorder debug;
    int round = 0;
    for (const Case &c : cases) {
        const std::string source = "killed-" + std::to_string(round++);
        SCOPED_TRACE(source);
        const std::size_t start = entriesOf(path).size();
        auto child = qktest::startChild("append_batches", {source, std::to_string(c.batch)});
        ASSERT_TRUE(child);
        ASSERT_TRUE(qktest::waitFor(
                [&] {
                    const std::optional<LogHead> head = peekLog(path);
                    return head && head->count >= start + c.afterRecords;
                },
                120000))
                << "the child never appended";
        // The moment is sought for a while, polling without pause; the checks below hold
        // wherever the kill lands.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        auto reached = [&] {
            switch (c.point) {
            case KillPoint::LockHeld:
                return lock.load() != 0;
            case KillPoint::RecordsPastTheCounts: {
                const std::optional<LogHead> head = peekLog(path);
                return head && head->fileSize > head->sizeWord;
            }
            case KillPoint::Anywhere:
                break;
            }
            return true;
        };
        while (!reached() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_TRUE(child->kill());
        child->wait(30000);

        const std::vector<LogEntry> entries = entriesOf(path);
        const std::vector<int> numbers = sequenceOf(entries, source);
        EXPECT_EQ(numbers.size() % static_cast<std::size_t>(c.batch), 0u);
        EXPECT_EQ(numbers, upTo(static_cast<int>(numbers.size())));

        // No unlock by hand: the next writer takes over a lock that the child died holding,
        // and its record follows the counted ones, with nothing left past the counts.
        const std::string after = "after " + source;
        log(after.c_str(), 1, "SURVIVOR", nullptr);
        runLoggerTick();
        std::string why;
        std::optional<LogContents> contents = readLog(path, &why);
        ASSERT_TRUE(contents) << why;
        ASSERT_EQ(contents->entries.size(), entries.size() + 1);
        EXPECT_EQ(contents->entries.back().text, after);
        EXPECT_EQ(contents->ignoredBytes, 0u);
        EXPECT_EQ(lockByte(), 0);
    }
    EXPECT_TRUE(boxes.requests().empty());
    for (const std::string &text : debug.texts())
        EXPECT_NE(text.find("taken over"), std::string::npos) << text;
}

} // namespace
