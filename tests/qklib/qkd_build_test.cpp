// Building a QKD file from a raw recorded-data file: its sections, the configuration it takes,
// what a failed build leaves, the system log record and the test database manager's notice.

#include "support/byte_order.h"
#include "support/registry_values.h"
#include "tests/qklib/comms_fixture.h"
#include "tests/qklib/config_records.h"

#include "platform/files.h"
#include "platform/message_queue.h"
#include "platform/process.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using BuildFn = std::int32_t(char *, const char *, std::int32_t, std::int32_t, const char *);
using ValidateFn = std::int32_t(std::int32_t, std::int32_t, const char *, char *, std::int32_t);
using ReadBlockFn = std::int32_t(const char *, char *);
using InitFn = std::int32_t(std::uint32_t, std::int32_t, std::int32_t);
using ReadSlotFn = std::int32_t(std::int32_t, char *, std::int32_t);

// The size is 22 pieces of 240 bytes, the piece length that expectedComments() lays out.
constexpr std::size_t CommentsSize = 5280;
constexpr std::size_t OrderSize = 3090;
constexpr std::uint32_t AddDatabaseRecord = 0x0400 + 48;

// A raw recorded-data file as the controller sends it: a format 50 data header (3370 bytes,
// version big-endian at 757, the configuration name at 759, the line size at 770) and three
// numbered lines.
std::string rawFile(const std::string &configName = "ENGINE1")
{
    const std::size_t lineSize = 200;
    // Zero filling leaves a terminator after the configuration name: "ENGINE1" takes bytes 759 to
    // 765 and byte 766 stays 0. A name has to end before 770, or the line size written there would
    // overwrite it.
    std::string bytes(3370, '\0');
    // A repeating alphabet rather than zeros lets the later byte-for-byte comparison notice a
    // header that was shifted or partly copied.
    for (std::size_t i = 0; i < 700; ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    // The 3 matches the number of lines appended below. This field and the version are big-endian
    // while the line size at 770 is little-endian, so the helpers are not interchangeable.
    qkbytes::writeBE16(bytes.data(), 755, 3);
    qkbytes::writeBE16(bytes.data(), 757, 50);
    bytes.replace(759, configName.size(), configName);
    qkbytes::writeLE16(bytes.data(), 770, lineSize);
    // The lines are filled with '1', '2' and '3', which makes the whole file 3370 + 3 * 200 = 3970
    // bytes.
    for (int line = 1; line <= 3; ++line)
        bytes += std::string(lineSize, static_cast<char>('0' + line));
    return bytes;
}

// A valid configuration record with bytes after its extent, which a file copy keeps.
std::string configFile(char mark = 'c')
{
    std::string record = qktest::smallestConfigRecord();
    // The tail separates the two sources of a configuration: one taken from a file keeps these 40
    // bytes, one received from the controller is cut at the record's extent. A different mark
    // tells two otherwise equal files apart.
    return record + std::string(40, mark);
}

// A test group file whose channel order block is numbered.
std::string orderBlock()
{
    std::string block(OrderSize, '\0');
    // The values run from 1 to 253 and then repeat, so no byte is zero and a block that was left
    // cleared or read from a wrong offset does not compare equal.
    for (std::size_t i = 0; i < OrderSize; ++i)
        block[i] = static_cast<char>(i % 253 + 1);
    return block;
}

std::string testGroupFile(const std::string &block)
{
    std::string bytes(3748, '\0');
    // The explicit length of 8 keeps the terminating zero as part of the signature; a string made
    // from the literal alone would stop before it.
    bytes.replace(0, 8, std::string("TGP1413\0", 8));
    qkbytes::writeLE16(bytes.data(), 8, 102);
    // The block must be exactly OrderSize long, or the replacement would change the file's size.
    // It covers bytes 619 to 3708 and leaves 39 zero bytes behind it.
    bytes.replace(619, OrderSize, block);
    return bytes;
}

std::string readBack(const fs::path &path)
{
    // A file that cannot be read gives a text that no expected content equals, so comparisons fail
    // with a readable message, and a polling test can call this before the file exists.
    return platform::readWholeFile(path).value_or("<unreadable>");
}

// Lists the direct entries of a folder, subfolders included. Tests compare it with the one
// expected name to show that a build left no temporary file beside the target.
std::set<std::string> namesIn(const fs::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Started as the test database manager: writes down its show value and argument count.
QK_TEST_CHILD(database_manager_start)
{
    if (args.empty())
        return 10;
    // The first argument is the record path, so it is left out of the count. The stream is a
    // temporary that closes with the statement, and the newline comes last, so a reader that sees
    // it has the full line.
    std::ofstream(args[0]) << "show=" << platform::startupShowValue()
                           << " arguments=" << args.size() - 1 << "\n";
    return 0;
}

// Fixture in which a build succeeds as it stands: an active system "Rig", a configuration matching
// the raw file's name, a test group, a comments.txt and a raw file. Each test then removes or
// replaces the one input it is about. The target itself is not created here.
class QkdBuildTest : public qktest::CommsTest
{
protected:
    void SetUp() override
    {
        CommsTest::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so it has to be
        // checked here before the library is used.
        if (HasFatalFailure())
            return;
        bind();
        configFolder = workDir() / "Config";
        systemFolder = workDir() / "System";
        outFolder = workDir() / "out";
        for (const fs::path &folder : {configFolder, systemFolder, outFolder})
            fs::create_directories(folder);
        // This value names the system whose settings are read, so the "Systems\\Rig" keys below
        // take effect through it.
        ASSERT_TRUE(SetSuiteRegString("Systems", "Active System", "Rig"));
        ASSERT_TRUE(SetSuiteRegString("Systems\\Rig", "Config", configFolder.string()));
        ASSERT_TRUE(SetSuiteRegString("Paths\\Active", "System", systemFolder.string()));
        const fs::path group = writeFile("Session.TGP", testGroupFile(orderBlock()));
        ASSERT_TRUE(SetSuiteRegString("Systems\\Rig", "Session File", group.string()));
        // There is no line break after the 240 letters, so the split before "second line" comes
        // from the piece length alone. The closing 0x1A is Ctrl+Z, which must not reach the block.
        commentsText = std::string(240, 'A') + "second line" + '\x1A';
        std::ofstream(systemFolder / "comments.txt", std::ios::binary) << commentsText;
        // The file name is the name stored in the raw file plus ".cfa"; rawFile() uses "ENGINE1"
        // by default.
        std::ofstream(configFolder / "ENGINE1.cfa", std::ios::binary) << configFile();
        rawPath = writeFile("Recorded.DDF", rawFile()).string();
        target = (outFolder / "Run.QKD").string();
    }

    // Looks up the exports in the library as it is loaded now. After an unload and reload the old
    // pointers are stale, so this must run again before build() or the readers are used.
    void bind()
    {
        build_ = fn<BuildFn>("QKBuildQKDFile");
        validate = fn<ValidateFn>("QKValidateFile");
        readOrder = fn<ReadBlockFn>("QKReadChannelOrder");
        readComments = fn<ReadBlockFn>("QKReadComments");
    }

    // Builds into `path` through a buffer of the size the suite's programs use; `buffer` then
    // holds what the build left in it.
    std::int32_t build(const std::string &path, const char *raw, std::int32_t fromFile = 1,
                       std::int32_t notify = 0, const char *comments = nullptr)
    {
        // The buffer carries data both ways: the target path goes in, and after answer 3 it holds
        // the name of the configuration that failed. The zero filling terminates the copied path,
        // which therefore must be shorter than 260 bytes.
        buffer.assign(260, '\0');
        std::memcpy(buffer.data(), path.c_str(), path.size());
        // The tests below pin the answers: 0 for success, 1 for a target that cannot be written, 2
        // for the raw file, 3 for the configuration and 4 for the comments.
        return build_(buffer.data(), raw, fromFile, notify, comments);
    }

    // Cuts at the first zero; comparing the string itself would take in all 260 bytes.
    std::string bufferText() const { return std::string(buffer.c_str()); }

    // The comments block that comments.txt gives: pieces of 240 bytes, Ctrl+Z dropped.
    std::string expectedComments() const
    {
        std::string block(CommentsSize, '\0');
        block.replace(0, 240, std::string(240, 'A'));
        // The second piece starts at 240 even though its text is only 11 bytes long; bytes 251 to
        // 5279 stay zero.
        block.replace(240, 11, "second line");
        return block;
    }

    BuildFn *build_ = nullptr;
    ValidateFn *validate = nullptr;
    ReadBlockFn *readOrder = nullptr;
    ReadBlockFn *readComments = nullptr;
    fs::path configFolder;
    fs::path systemFolder;
    fs::path outFolder;
    std::string commentsText;
    std::string rawPath;
    std::string target;
    std::string buffer;
};

TEST_F(QkdBuildTest, SectionsHoldTheConfigurationCommentsRawDataAndActiveOrder)
{
    // An older file of that name is replaced.
    std::ofstream(target) << "old contents";
    ASSERT_EQ(build(target, rawPath.c_str()), 0);
    EXPECT_EQ(bufferText(), target);
    EXPECT_EQ(validate(0, 7, target.c_str(), nullptr, 0), 0);

    const std::string bytes = readBack(target);
    const std::string config = configFile();
    const std::string raw = rawFile();
    // The last offset is read from bytes 20 to 23, so a shorter file has to stop the test here.
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(qkbytes::readLE32(bytes, 0), 0x1F2E3D4Cu);
    EXPECT_EQ(bytes.substr(4, 4), "1.10");
    const std::uint32_t configAt = qkbytes::readLE32(bytes, 8);
    const std::uint32_t commentsAt = qkbytes::readLE32(bytes, 12);
    const std::uint32_t dataAt = qkbytes::readLE32(bytes, 16);
    const std::uint32_t orderAt = qkbytes::readLE32(bytes, 20);
    // The header is 4 bytes of signature, 4 of version text and four 4-byte offsets, 24 in all,
    // and the first section follows directly.
    EXPECT_EQ(configAt, 24u);
    EXPECT_EQ(commentsAt, configAt + config.size());
    EXPECT_EQ(dataAt, commentsAt + CommentsSize);
    EXPECT_EQ(orderAt, dataAt + raw.size());
    // The sections leave no gaps and nothing follows the order block. With a 5280-byte comments
    // block, 3970 raw bytes and 3090 order bytes, the file is 12364 bytes plus the configuration.
    ASSERT_EQ(bytes.size(), orderAt + OrderSize);
    EXPECT_EQ(bytes.substr(configAt, config.size()), config);
    EXPECT_EQ(bytes.substr(commentsAt, CommentsSize), expectedComments());
    EXPECT_EQ(bytes.substr(dataAt, raw.size()), raw);
    EXPECT_EQ(bytes.substr(orderAt), orderBlock());

    // The library's own readers agree.
    std::string block(OrderSize, '#');
    // The '#' filling shows that the reader writes the whole block, zeros included.
    EXPECT_EQ(readOrder(target.c_str(), block.data()), 0);
    EXPECT_EQ(block, orderBlock());
    std::string comments(CommentsSize, '#');
    EXPECT_EQ(readComments(target.c_str(), comments.data()), 0);
    EXPECT_EQ(comments, expectedComments());
    EXPECT_EQ(namesIn(outFolder), std::set<std::string> {"Run.QKD"});
}

TEST_F(QkdBuildTest, GivenCommentsFileAndDefaultOrderWithoutAnActiveGroup)
{
    // The text has neither a line end nor Ctrl+Z, so the end of the file alone must close the last
    // piece.
    const fs::path comments = writeFile("notes.txt", "just one line");
    ASSERT_TRUE(SetSuiteRegString("Systems\\Rig", "Session File", ""));
    ASSERT_EQ(build(target, rawPath.c_str(), 1, 0, comments.c_str()), 0);

    std::string block(CommentsSize, '#');
    ASSERT_EQ(readComments(target.c_str(), block.data()), 0);
    std::string expected(CommentsSize, '\0');
    expected.replace(0, 13, "just one line");
    EXPECT_EQ(block, expected);

    std::string order(OrderSize, '#');
    std::string defaults(OrderSize, '?');
    ASSERT_EQ(readOrder(target.c_str(), order.data()), 0);
    // Without a file name the reader gives the built-in order. The two buffers start with
    // different fillings, so they can only compare equal if both were written.
    ASSERT_EQ(readOrder(nullptr, defaults.data()), 0);
    EXPECT_EQ(order, defaults);
    EXPECT_EQ(order.substr(0, 6), std::string("Page1") + '\0');
}

TEST_F(QkdBuildTest, ConfigurationNameLosesItsBlanksButKeepsThemInTheAnswer)
{
    const std::string raw = writeFile("Blank.DDF", rawFile("TEST 1")).string();
    // The 't' tail differs from the 'c' tail of ENGINE1.cfa, so the comparison below also proves
    // which file was taken.
    const std::string config = configFile('t');
    std::ofstream(configFolder / "TEST1.cfa", std::ios::binary) << config;
    ASSERT_EQ(build(target, raw.c_str()), 0);
    const std::string bytes = readBack(target);
    EXPECT_EQ(bytes.substr(24, config.size()), config);

    fs::remove(configFolder / "TEST1.cfa");
    // The file looked for is "TEST1.cfa", but the answer names it as the raw file spells it, blank
    // included.
    EXPECT_EQ(build((outFolder / "Second.QKD").string(), raw.c_str()), 3);
    EXPECT_EQ(bufferText(), "TEST 1.cfa");
    EXPECT_FALSE(platform::entryExists(outFolder / "Second.QKD"));
}

TEST_F(QkdBuildTest, NamesThatLeadOutOfTheConfigFolderAreRefused)
{
    // Valid configuration files wherever each name would lead, so only the refusal stops them.
    std::ofstream(workDir() / "x.cfa", std::ios::binary) << configFile();
    fs::create_directories(configFolder / "a");
    std::ofstream(configFolder / "a" / "b.cfa", std::ios::binary) << configFile();
    std::ofstream(configFolder / "c:.cfa", std::ios::binary) << configFile();
    std::ofstream(configFolder / "ab.cfa", std::ios::binary) << configFile();
    std::ofstream(configFolder / "..cfa.cfa", std::ios::binary) << configFile();
    std::ofstream(configFolder / "...cfa", std::ios::binary) << configFile();

    // Each name has a matching file above. For example "..cfa" gives "..cfa.cfa", ". ." without
    // its blank gives "...cfa", and "a\tb" would reach "ab.cfa" if the tab were dropped like a
    // blank.
    for (const std::string name : {"../x", "a\\b", "a/b", "c:", "a\tb", "..cfa", ". ."}) {
        const std::string raw = writeFile("Hostile.DDF", rawFile(name)).string();
        EXPECT_EQ(build(target, raw.c_str()), 3) << name;
        // A refused name comes back unchanged, with its blanks and separators, just as a missing
        // one does.
        EXPECT_EQ(bufferText(), name + ".cfa");
        EXPECT_FALSE(platform::entryExists(target)) << name;
    }
}

TEST_F(QkdBuildTest, InvalidConfigurationsAreNotWritten)
{
    std::string checksum = configFile();
    // One flipped bit is enough: the rest of the record is still valid, so only the checksum can
    // reject it.
    checksum[3] ^= 1;
    std::string magic = configFile();
    magic[0] = 0x12;
    struct Case
    {
        const char *what;
        std::string bytes;
    };
    const std::vector<Case> cases {
            {"wrong checksum", checksum},
            {"wrong magic", magic},
            {"empty", ""},
            {"longer than a record", configFile() + std::string(8192, '\0')},
    };
    for (const Case &c : cases) {
        std::ofstream(configFolder / "ENGINE1.cfa", std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(build(target, rawPath.c_str()), 3) << c.what;
        EXPECT_EQ(bufferText(), "ENGINE1.cfa") << c.what;
        EXPECT_FALSE(platform::entryExists(target)) << c.what;
    }

    // A "Config" folder that is not set is no folder at all.
    std::ofstream(configFolder / "ENGINE1.cfa", std::ios::binary | std::ios::trunc)
            << configFile();
    ASSERT_TRUE(SetSuiteRegString("Systems\\Rig", "Config", ""));
    std::ofstream(workDir() / "ENGINE1.cfa", std::ios::binary) << configFile();
    // Valid copies lie in both the earlier folder and the work folder, so answer 3 shows that
    // neither was used.
    EXPECT_EQ(build(target, rawPath.c_str()), 3);
    EXPECT_EQ(bufferText(), "ENGINE1.cfa");
}

TEST_F(QkdBuildTest, FailedBuildLeavesTheOldFileAndNothingElse)
{
    const std::string old = "an older test that must survive";
    std::ofstream(target, std::ios::binary) << old;
    // The table below keeps a bare pointer into this path, so it has to outlive the loop.
    const fs::path givenComments = workDir() / "missing-notes.txt";
    struct Case
    {
        const char *what;
        std::string raw; // empty: no file
        const char *comments;
        std::int32_t answer;
        bool dropCommentsText = false;
        bool emptySystemFolder = false;
    };
    // The cut keeps bytes 0 to 766, so the file ends before the line size at 770 and its header is
    // incomplete.
    const std::string shortRaw = writeFile("Short.DDF", rawFile().substr(0, 767)).string();
    // The order of the rows matters: the changes made by the last two are not undone, so a row
    // that needs comments.txt or the System folder must stand before them.
    const std::vector<Case> cases {
            {"missing raw file", (workDir() / "none.DDF").string(), nullptr, 2},
            {"raw file without its name", shortRaw, nullptr, 2},
            {"raw path is a folder", workDir().string(), nullptr, 2},
            {"missing configuration", writeFile("Other.DDF", rawFile("OTHER")).string(), nullptr,
             3},
            {"given comments file missing", rawPath, givenComments.c_str(), 4},
            {"comments.txt missing", rawPath, nullptr, 4, true},
            {"no System folder", rawPath, nullptr, 4, false, true},
    };
    for (const Case &c : cases) {
        if (c.dropCommentsText)
            fs::remove(systemFolder / "comments.txt");
        if (c.emptySystemFolder) {
            ASSERT_TRUE(SetSuiteRegString("Paths\\Active", "System", ""));
        }
        EXPECT_EQ(build(target, c.raw.c_str(), 1, 0, c.comments), c.answer) << c.what;
        // Checked after every row, because a build that opened the target before all its inputs
        // were read would already have destroyed the old contents.
        EXPECT_EQ(readBack(target), old) << c.what;
        EXPECT_EQ(namesIn(outFolder), std::set<std::string> {"Run.QKD"}) << c.what;
    }
    EXPECT_EQ(build(target, nullptr), 2);
    EXPECT_EQ(readBack(target), old);
}

TEST_F(QkdBuildTest, TargetThatCannotBeWritten)
{
    // The missing folder is not created for the caller; the build answers 1.
    EXPECT_EQ(build((workDir() / "no such folder" / "Run.QKD").string(), rawPath.c_str()), 1);
    EXPECT_EQ(build(outFolder.string(), rawPath.c_str()), 1);

    const std::string old = "protected";
    std::ofstream(target, std::ios::binary) << old;
    // The folder stays writable, so replacing the file by a rename could still succeed on some
    // systems. The read-only mark itself has to stop the build.
    ASSERT_TRUE(platform::setReadOnly(target, true));
    EXPECT_EQ(build(target, rawPath.c_str()), 1);
    EXPECT_EQ(readBack(target), old);
    EXPECT_EQ(namesIn(outFolder), std::set<std::string> {"Run.QKD"});
}

TEST_F(QkdBuildTest, ConfigurationFromTheControllerIsTheRecordAsReceived)
{
    // Without a communications program nothing is received.
    EXPECT_EQ(build(target, rawPath.c_str(), 0), 3);
    EXPECT_EQ(bufferText(), "from Remote");
    EXPECT_FALSE(platform::entryExists(target));

    // The controller's record fills its 8192-byte buffer; only the record itself is written.
    const std::string record = qktest::smallestConfigRecord();
    std::string received = record + std::string(100, 'z');
    // The filling after the record is not zero, so bytes copied beyond the record's extent would
    // show up in the file.
    received.resize(8192, 'z');
    const fs::path sent = writeFile("controller.cfa", received);
    startComms({"--config", sent.string()});
    // A fatal failure inside startComms() does not end this test by itself.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(build(target, rawPath.c_str(), 0), 0);
    const std::string bytes = readBack(target);
    // The comments start right after the record, which proves that none of the 'z' filling was
    // written. A configuration file from disk would have kept its tail.
    EXPECT_EQ(qkbytes::readLE32(bytes, 12), 24 + record.size());
    EXPECT_EQ(bytes.substr(24, record.size()), record);
    EXPECT_EQ(validate(0, 7, target.c_str(), nullptr, 0), 0);

    // The raw data file is still needed.
    EXPECT_EQ(build((outFolder / "Second.QKD").string(), (workDir() / "none.DDF").c_str(), 0), 2);
    EXPECT_FALSE(platform::entryExists(outFolder / "Second.QKD"));
}

TEST_F(QkdBuildTest, SystemWithoutControllerHasNoConfigurationToGive)
{
    // With system type 99 the load answers 0 without receiving anything.
    startComms({"--system-type", "99"});
    ASSERT_FALSE(HasFatalFailure());
    // The communications program sets the type from its own process, so the build has to wait
    // until the library reports it.
    ASSERT_TRUE(qktest::waitFor([&] { return fn<std::int32_t()>("QKGetSystemType")() == 99; }));
    // The load's answer of 0 must not be taken for a received configuration; the build fails as it
    // does with no communications program.
    EXPECT_EQ(build(target, rawPath.c_str(), 0), 3);
    EXPECT_EQ(bufferText(), "from Remote");
    EXPECT_FALSE(platform::entryExists(target));
}

TEST_F(QkdBuildTest, RegisteredDatabaseManagerIsToldOfTheNewFile)
{
    // The window belongs to the test process, so the notice arrives in the test's own queue, where
    // collect() can read it.
    const platform::WindowHandle window = platform::createWindow(
            "ArcheonTest", "Database", [](const platform::Message &) { return 0; });
    ASSERT_NE(window, 0u);
    fn<InitFn>("QKInitMx610")(window, 4, platform::currentProcessId());
    // Empties the queue and keeps what was sent to this window. Messages for other windows are
    // dropped.
    auto collect = [&] {
        std::vector<platform::Message> messages;
        platform::Message message;
        while (platform::peekMessage(message))
            if (message.window == window)
                messages.push_back(message);
        return messages;
    };

    // The notice needs both the caller's flag and the system's "Archeon" value "on".
    ASSERT_TRUE(SetSuiteRegString("Systems\\Rig", "Archeon", "off"));
    ASSERT_EQ(build(target, rawPath.c_str(), 1, 1), 0);
    ASSERT_TRUE(SetSuiteRegString("Systems\\Rig", "Archeon", "ON"));
    ASSERT_EQ(build(target, rawPath.c_str(), 1, 0), 0);
    // One check covers both builds above: the first had the flag without the setting, the second
    // the setting without the flag.
    EXPECT_TRUE(collect().empty());

    // The setting is still "ON" from above, so this also shows that its case does not matter.
    ASSERT_EQ(build(target, rawPath.c_str(), 1, 1), 0);
    const std::vector<platform::Message> messages = collect();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, AddDatabaseRecord);
    EXPECT_EQ(messages[0].lParam, static_cast<std::int32_t>(target.size()));
    char text[300];
    std::memset(text, '#', sizeof text);
    // The message carries no path, only the slot number in wParam and the length in lParam; the
    // text itself is fetched from the library's internal data.
    ASSERT_EQ(fn<ReadSlotFn>("QKReadInternalData")(static_cast<std::int32_t>(messages[0].wParam),
                                                   text, sizeof text - 1),
              0);
    EXPECT_EQ(std::string(text, target.size()), target);
    platform::destroyWindow(window);
}

TEST_F(QkdBuildTest, DatabaseManagerIsStartedMinimisedWhenNoneIsRegistered)
{
    const fs::path programs = workDir() / "Program Files";
    fs::create_directories(programs);
    const fs::path record = file("manager.record");
    const fs::path program = programs / "Archeon";
    std::ofstream(program) << "#!/bin/sh\nexec '" << platform::programFile().string()
                           << "' --qk-child database_manager_start '" << record.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    ASSERT_TRUE(SetSuiteRegString("Paths\\Active", "Programs", programs.string()));
    ASSERT_TRUE(SetSuiteRegString("Systems\\Rig", "Archeon", "on"));

    ASSERT_EQ(build(target, rawPath.c_str(), 1, 1), 0);
    // The build does not wait for the started program to write its record. Until the file exists
    // readBack() gives a text without a newline, so the wait simply goes on.
    ASSERT_TRUE(qktest::waitFor([&] { return readBack(record).find('\n') != std::string::npos; }));
    // Minimised without being activated, and no arguments.
    EXPECT_EQ(readBack(record), "show=7 arguments=0\n");
}

TEST_F(QkdBuildTest, BuildIsLoggedWithTheNodeName)
{
    // The log file is made when the library is attached with the System folder set.
    ASSERT_TRUE(SetSuiteRegString("Common", "CompanyName", "Ferrow Test Works"));
    ASSERT_TRUE(SetSuiteRegString("Common", "Log File Name", ""));
    unloadLibrary();
    reloadLibrary();
    // The pointers taken in SetUp() belong to the unloaded library and must be looked up again
    // before build().
    bind();
    fn<void(const char *)>("QKSetCommNodeName")("BENCH-7");
    ASSERT_EQ(build(target, rawPath.c_str()), 0);
    // Detach writes what is still queued.
    unloadLibrary();

    const std::string log = readBack(systemFolder / "ActiveLog.qkl");
    const std::string text = "Received file <" + target + ">";
    // Including the terminator makes the match end where the logged text ends, so a longer text
    // with the same beginning does not count.
    const std::size_t at = log.find(text + '\0');
    ASSERT_NE(at, std::string::npos) << "no record of the build";
    ASSERT_GE(at, 19u);
    // The text starts 19 bytes into its record, so the record's start is found by stepping back
    // from the match.
    const std::size_t record = at - 19;
    // The node name field is the last one read, and it ends at 275 + 101 = 376 bytes from the
    // record's start.
    ASSERT_LE(record + 376, log.size());
    EXPECT_EQ(qkbytes::readBE16(log, record), 7);
    EXPECT_EQ(qkbytes::fieldText(log, record + 275, 101), "BENCH-7");
}

} // namespace
