/*
 * Tests the DDE client and server against each other, both across processes and within one thread.
 * In the first group a child process runs the server and appends what its callback receives to a
 * file, which the test reads back to learn what really arrived. Other tests host the server
 * themselves, where the callback writes straight into local variables, or feed it hand-made
 * transfer files. The last test needs no server and checks only the encoding and parsing of
 * request records.
 */
#include "platform/dde.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/message_queue.h"
#include "platform/registered_message.h"
#include "platform/session.h"
#include "platform/wire_bytes.h"
#include "tests/common/session_fixture.h"

#include <gmock/gmock.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::DdeClient;
using platform::DdeResult;
using platform::DdeServer;

constexpr const char *Service = "OstrelDDEServer";

// A server of the service in args[0] serving the topic "System": it appends "topic|command\n"
// to the file args[1] for every execute it receives and answers processed for commands that
// start with "[Open(" or "[IfExec(". "[Quit]" ends it; with args[2] == "once" the first
// execute does. The shell execute tests start it as the registered program.
QK_TEST_CHILD(dde_server)
{
    // The exit codes tell the endings apart: 2 for missing arguments, 3 for a failed registration,
    // 4 for the timer and 0 for a requested quit.
    if (args.size() < 2)
        return 2;
    const bool once = args.size() > 2 && args[2] == "once";
    const std::string record = args[1];
    DdeServer server(args[0], DdeServer::acceptTopics({"System"}),
                     [&](std::string_view topic, std::string_view command) {
                         {
                             // The inner block closes the stream, and so flushes it, before the
                             // callback answers. A client that has its answer can therefore read
                             // the line from the file at once.
                             std::ofstream out(record, std::ios::binary | std::ios::app);
                             out << topic << '|' << command << '\n';
                         }
                         // Posting only queues the quit, so the callback still returns its answer
                         // for this command and the message loop ends afterwards.
                         if (once || command == "[Quit]")
                             platform::postQuitMessage(0);
                         return command.starts_with("[Open(") || command.starts_with("[IfExec(");
                     });
    if (!server.registerService())
        return 3;
    // A server nobody stops must not outlive its test for long.
    platform::setThreadTimer(30000,
                             [](std::uint32_t, std::uint32_t) { platform::postQuitMessage(4); });
    platform::Message m;
    while (platform::getMessage(m))
        platform::dispatchMessage(m);
    return 0;
}

class DdeTest : public qktest::SessionTest
{
protected:
    // A test may end with the server still running, for instance after a failed assertion. A wait
    // of 0 only asks whether it has exited; if not, it is killed, and the second wait collects it.
    // The debug sink is removed here because a test's sink refers to that test's local variables.
    void TearDown() override
    {
        if (server_) {
            if (server_->wait(0) != platform::Process::Wait::Exited)
                server_->kill();
            server_->wait(5000);
        }
        platform::setDebugOutputSink({});
        SessionTest::TearDown();
    }

    // Starts the server child and waits until it takes connections.
    void startServer()
    {
        // Without a third argument the child serves until "[Quit]", a kill or its own timer. The
        // probing connections below execute nothing, so they leave no line in the record.
        server_ = qktest::startChild("dde_server", {Service, record().string()});
        ASSERT_TRUE(server_);
        ASSERT_TRUE(
                qktest::waitFor([] { return DdeClient::connect(Service, "System").has_value(); }));
    }

    // The child creates the record with its first execute. A missing file reads as an empty
    // string, so an empty result from received() means that no command has reached the callback.
    std::filesystem::path record() const { return file("received.txt"); }
    std::string received() const { return platform::readWholeFile(record()).value_or(""); }

    // Stays empty in the tests that host the server in their own thread; TearDown then has no
    // child to end.
    std::optional<platform::Process> server_;
};

TEST_F(DdeTest, ExecuteIsAnsweredAsTheServerCallbackDecides)
{
    startServer();
    // Service and topic names ignore case, as the shell's do.
    DdeResult status = DdeResult::Failed;
    auto client = DdeClient::connect("ostrelddeserver", "SYSTEM", 5000, &status);
    ASSERT_TRUE(client);
    EXPECT_EQ(status, DdeResult::Processed);

    EXPECT_EQ(client->execute("[Open(/data/run (2).QKD)]"), DdeResult::Processed);
    EXPECT_EQ(client->execute("[Print(x)]"), DdeResult::NotProcessed);
    // "[Quit]" matches neither accepted prefix, so it is answered as not processed although the
    // server acts on it.
    EXPECT_EQ(client->execute("[Quit]"), DdeResult::NotProcessed);
    int code = -1;
    // Code 0 shows that the posted quit ended the loop, not the timer, which would give 4.
    ASSERT_EQ(server_->wait(10000, &code), platform::Process::Wait::Exited);
    EXPECT_EQ(code, 0);
    // The callback gets the topic as the client spelled it, "SYSTEM", not as the server's filter
    // does.
    EXPECT_EQ(received(), "SYSTEM|[Open(/data/run (2).QKD)]\nSYSTEM|[Print(x)]\nSYSTEM|[Quit]\n");
}

TEST_F(DdeTest, WrongTopicOrServiceIsRefusedAtConnect)
{
    startServer();
    struct Case
    {
        std::string service;
        std::string topic;
        DdeResult expected;
    };
    // Empty names and names one character over the limit are bad in either position. A well-formed
    // name gets as far as the lookup, where an unknown service and an unserved topic give
    // different results.
    const std::vector<Case> cases {
            {Service, "Other", DdeResult::TopicRefused},
            {Service, "", DdeResult::BadName},
            {"NoSuchService", "System", DdeResult::NoServer},
            {"", "System", DdeResult::BadName},
            {std::string(platform::MaxDdeNameLength + 1, 'S'), "System", DdeResult::BadName},
            {Service, std::string(platform::MaxDdeNameLength + 1, 'T'), DdeResult::BadName},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.service.substr(0, 20) + " / " + c.topic.substr(0, 20));
        // Starts with a value that no case expects, so a connect that leaves the status untouched
        // fails the comparison.
        DdeResult status = DdeResult::Processed;
        EXPECT_FALSE(DdeClient::connect(c.service, c.topic, 5000, &status));
        EXPECT_EQ(status, c.expected);
    }
    EXPECT_EQ(received(), "");
}

TEST_F(DdeTest, AServerThatDiedIsNoServer)
{
    startServer();
    auto client = DdeClient::connect(Service, "System");
    ASSERT_TRUE(client);
    // The client connects before the kill, and the wait makes sure the process has ended before
    // the execute. This covers a connection whose server vanished, while the connect further down
    // covers a fresh attempt.
    ASSERT_TRUE(server_->kill());
    ASSERT_EQ(server_->wait(10000), platform::Process::Wait::Exited);

    EXPECT_EQ(client->execute("[Open(a)]", 5000), DdeResult::NoServer);
    DdeResult status = DdeResult::Processed;
    EXPECT_FALSE(DdeClient::connect(Service, "System", 5000, &status));
    EXPECT_EQ(status, DdeResult::NoServer);
}

TEST_F(DdeTest, AnOverLongExecuteIsRefusedUnsent)
{
    startServer();
    auto client = DdeClient::connect(Service, "System");
    ASSERT_TRUE(client);
    // "[Open(" and ")]" take 8 characters, so a filler of the limit less 8 makes the command
    // exactly as long as allowed; less 7 makes it one too long.
    const std::string longest
            = "[Open(" + std::string(platform::MaxDdeExecuteLength - 8, 'p') + ")]";
    ASSERT_EQ(longest.size(), platform::MaxDdeExecuteLength);
    const std::string tooLong
            = "[Open(" + std::string(platform::MaxDdeExecuteLength - 7, 'q') + ")]";

    // The refused command goes first and has a different filler. The record then holding only the
    // longest allowed command proves that nothing of the refused one was sent.
    EXPECT_EQ(client->execute(tooLong), DdeResult::TooLong);
    EXPECT_EQ(client->execute(longest), DdeResult::Processed);
    EXPECT_EQ(received(), "System|" + longest + "\n");
}

TEST_F(DdeTest, RegistrationInTheOwnThreadAndItsFailures)
{
    std::vector<std::string> notes;
    platform::setDebugOutputSink([&](std::string_view text) { notes.emplace_back(text); });
    std::vector<std::string> commands;
    {
        // The callback runs inside execute() on this same thread, so the commands vector needs no
        // lock and is filled when execute() returns.
        DdeServer server("LocalService", {}, [&](std::string_view, std::string_view command) {
            commands.emplace_back(command);
            return true;
        });
        ASSERT_TRUE(server.registerService());
        // Registering a service that is already registered succeeds and changes nothing the client
        // can see.
        EXPECT_TRUE(server.registerService());
        // Without a filter every topic is served; a send to the own thread is a direct call.
        auto client = DdeClient::connect("LocalService", "AnyTopic");
        ASSERT_TRUE(client);
        EXPECT_EQ(client->execute("[Open(x)]"), DdeResult::Processed);
        EXPECT_THAT(commands, testing::ElementsAre("[Open(x)]"));

        EXPECT_TRUE(server.unregisterService());
        EXPECT_FALSE(server.registered());
        // The client object outlives the registration, but its next execute finds no server.
        EXPECT_EQ(client->execute("[Open(y)]"), DdeResult::NoServer);
        EXPECT_FALSE(DdeClient::connect("LocalService", "AnyTopic"));
        EXPECT_TRUE(notes.empty());
        // Only the second, needless unregistering fails, and it writes one line to the debug
        // output; the successful steps before it wrote none.
        EXPECT_FALSE(server.unregisterService());
        EXPECT_EQ(notes.size(), 1u);
    }
    notes.clear();
    // An empty and an overlong name are both refused at registration, not in the constructor, with
    // one note each.
    DdeServer unnamed("", {}, {});
    EXPECT_FALSE(unnamed.registerService());
    DdeServer overLong(std::string(platform::MaxDdeNameLength + 1, 'n'), {}, {});
    EXPECT_FALSE(overLong.registerService());
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_THAT(notes[0], testing::HasSubstr("cannot register"));
}

// A request whose transfer file is not what a client writes is answered as a bad request and
// never reaches the callback.
TEST_F(DdeTest, MalformedTransferFilesNeverReachTheCallback)
{
    int calls = 0;
    DdeServer server("Guarded", {}, [&](std::string_view, std::string_view) {
        ++calls;
        return true;
    });
    ASSERT_TRUE(server.registerService());
    const std::uint32_t message = platform::registerWindowMessage("QKDdeRequest");
    ASSERT_NE(message, 0u);

    std::string valid
            = platform::encodeDdeRequest({platform::DdeExecuteRequest, "System", "[Open(x)]"});
    std::string hugeCount = valid;
    // The command has 9 characters and ends the record, so size - 13 is the byte four places
    // before its text, inside the length.
    hugeCount[valid.size() - 13] = '\x7f'; // the command's length far beyond the record
    const std::vector<std::string> files {
            std::string(),
            valid.substr(0, valid.size() - 1),
            valid + "extra",
            hugeCount,
            std::string(platform::MaxDdeExecuteLength * 2, 'x'),
    };
    std::uint32_t sequence = 900000;
    for (const std::string &bytes : files) {
        ++sequence;
        // The transfer file is named by the sender's process id and the sequence number. The
        // message carries the sequence, so file and message must use the same number.
        auto path = platform::sessionSubdir("dde")
                / (std::to_string(platform::currentProcessId()) + "-" + std::to_string(sequence));
        ASSERT_TRUE(platform::replaceFile(path, bytes));
        auto answer = platform::sendMessage(server.window(), message, sequence, 0);
        ASSERT_TRUE(answer.answered());
        EXPECT_EQ(answer.value, 3) << sequence;
        // The request file is gone after the answer even when its contents were refused.
        EXPECT_FALSE(platform::entryExists(path));
    }
    // No file at all (a request whose file someone removed).
    auto answer = platform::sendMessage(server.window(), message, 12345678, 0);
    EXPECT_EQ(answer.value, 3);
    EXPECT_EQ(calls, 0);
}

TEST(DdeRequestTest, RecordsParseOnlyWhenWellFormed)
{
    // The length is given because the text holds a NUL, at which a plain literal would end: 7
    // characters before it, the NUL and 3 after it make 11.
    const platform::DdeRequest request {platform::DdeExecuteRequest, "System",
                                        std::string("[Open(a\0b)]", 11)};
    const std::string bytes = platform::encodeDdeRequest(request);
    auto parsed = platform::parseDdeRequest(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->kind, request.kind);
    EXPECT_EQ(parsed->topic, request.topic);
    EXPECT_EQ(parsed->command, request.command);

    std::string badMagic = bytes;
    badMagic[0] = 'X';
    std::string badKind = bytes;
    // The kind follows the four bytes of the magic, so byte 4 changes it while the rest of the
    // record stays valid.
    badKind[4] = 9;
    std::string longTopic;
    longTopic = platform::encodeDdeRequest(
            {platform::DdeConnectRequest, std::string(platform::MaxDdeNameLength + 1, 't'), ""});
    std::string longCommand
            = platform::encodeDdeRequest({platform::DdeExecuteRequest, "System",
                                          std::string(platform::MaxDdeExecuteLength + 1, 'c')});
    // A record must be used up exactly: one cut to 10 bytes and one with a single byte added are
    // both refused.
    for (const std::string &bad :
         {badMagic, badKind, bytes.substr(0, 10), bytes + '\0', longTopic, longCommand}) {
        EXPECT_FALSE(platform::parseDdeRequest(bad)) << bad.substr(0, 16);
    }
}

} // namespace
