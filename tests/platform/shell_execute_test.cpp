#include "platform/dde.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/shell_execute.h"
#include "tests/common/session_fixture.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::RegistryKey;

// The recorder program: writes its arguments (one per line in brackets), its show value and its
// working folder to $QK_RECORD, through a temporary file so that a reader never sees half.
constexpr const char *RecorderScript = R"sh(#!/bin/sh
{
  printf 'count=%s\n' "$#"
  for a in "$@"; do printf '[%s]\n' "$a"; done
  printf 'show=%s\n' "$QK_SHOW_COMMAND"
  printf 'pwd=%s\n' "$(pwd -P)"
} > "$QK_RECORD.tmp" && mv "$QK_RECORD.tmp" "$QK_RECORD"
)sh";

struct DdeVerb
{
    std::string application;
    std::string topic; // empty: not written
    std::string execute;
    std::string ifexec; // empty: not written
};

class ShellExecuteTest : public qktest::SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        ::setenv("QK_RECORD", record().c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("QK_RECORD");
        ::unsetenv("QK_XDG_OPEN");
        if (server_) {
            if (server_->wait(0) != platform::Process::Wait::Exited)
                server_->kill();
            server_->wait(5000);
        }
        SessionTest::TearDown();
    }

    fs::path record() const { return file("record.txt"); }

    // What the recorder wrote, once it has.
    std::string recorded() const
    {
        EXPECT_TRUE(qktest::waitFor([&] { return platform::entryExists(record()); }));
        return platform::readWholeFile(record()).value_or("<nothing recorded>");
    }

    fs::path writeRecorder(const std::string &name) const
    {
        fs::path path = writeFile(name, RecorderScript);
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    // A registration as the suite writes it: default values with their terminator.
    static void setDefault(const std::string &keyPath, const std::string &text)
    {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::classesRoot().createKey(keyPath, platform::RegAccess::ReadWrite,
                                                       &key),
                  platform::RegStatus::Ok);
        ASSERT_EQ(key.setValue("", platform::RegString, text + '\0'), platform::RegStatus::Ok);
    }
    static void registerType(const std::string &extension, const std::string &verb,
                             const std::string &command,
                             const std::optional<DdeVerb> &dde = std::nullopt)
    {
        const std::string type = extension.substr(1) + "_auto_file";
        setDefault(extension, type);
        const std::string verbKey = type + "\\shell\\" + verb;
        setDefault(verbKey + "\\command", command);
        if (!dde)
            return;
        setDefault(verbKey + "\\ddeexec", dde->execute);
        setDefault(verbKey + "\\ddeexec\\Application", dde->application);
        if (!dde->topic.empty())
            setDefault(verbKey + "\\ddeexec\\topic", dde->topic);
        if (!dde->ifexec.empty())
            setDefault(verbKey + "\\ddeexec\\ifexec", dde->ifexec);
    }

    std::string ddeReceived() const
    {
        return platform::readWholeFile(file("dde.txt")).value_or("");
    }

    std::optional<platform::Process> server_;
};

TEST_F(ShellExecuteTest, AnExecutableRunsDirectlyWithItsParameterTextAndShowValue)
{
    const fs::path program = writeRecorder("My Tools/Report Tool");
    fs::create_directories(workDir() / "run here");
    std::string stored = program.string() + ".EXE";
    for (char &c : stored) {
        if (c == '/')
            c = '\\';
    }
    const std::string parameters = "  -a \"b c\" 'd'  ";
    for (const std::string &name : {program.string(), stored}) {
        SCOPED_TRACE(name);
        fs::remove(record());
        EXPECT_GT(
                platform::shellExecute("", name, parameters, (workDir() / "run here").string(), 7),
                32);
        EXPECT_EQ(recorded(),
                  "count=1\n[" + parameters + "]\nshow=7\npwd="
                          + fs::canonical(workDir() / "run here").string() + "\n");
    }
}

TEST_F(ShellExecuteTest, ACommandGetsTheDocumentAsOneArgumentWhereverPercentOneStands)
{
    const fs::path program = writeRecorder("Halvex Suite/bin/viewer");
    const std::string doc = writeFile("my \"quoted\" data (1).QKX", "x").string();
    struct Case
    {
        std::string command;
        std::string expectedArguments;
    };
    const std::vector<Case> cases {
            {'"' + program.string() + "\" \"%1\"", "count=1\n[" + doc + "]\n"},
            // Unquoted program in a folder with blanks: the longest existing prefix.
            {program.string() + " -v %1 --tail", "count=3\n[-v]\n[" + doc + "]\n[--tail]\n"},
            {program.string() + " --file=\"%1\" \"a b\"",
             "count=2\n[--file=" + doc + "]\n[a b]\n"},
            // Without %1 the document is added at the end.
            {program.string() + " -p", "count=2\n[-p]\n[" + doc + "]\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        fs::remove(record());
        // The extension's case does not matter, nor does the verb's.
        registerType(".qkx", "Open", c.command);
        EXPECT_EQ(platform::shellExecute("OPEN", doc, "", "", 3), platform::ShellSuccess);
        EXPECT_EQ(recorded(),
                  c.expectedArguments + "show=3\npwd=" + fs::canonical(fs::current_path()).string()
                          + "\n");
    }
}

TEST_F(ShellExecuteTest, MissingThingsGiveTheDesktopErrorCodes)
{
    const fs::path program = writeRecorder("viewer");
    const fs::path notExecutable = writeFile("plain", "x");
    const std::string doc = writeFile("run.QKX", "x").string();
    const std::string lone = writeFile("lone.QKY", "x").string();
    setDefault(".QKY", "QKY_auto_file"); // a type without any verb
    ::setenv("QK_XDG_OPEN", file("no such opener").c_str(), 1);
    struct Case
    {
        std::string command; // registered for Open of .qkx
        std::string verb;
        std::string file;
        std::string directory;
        std::int32_t expected;
    };
    const std::vector<Case> cases {
            {program.string() + " %1", "open", file("missing.QKX").string(), "",
             platform::ShellFileNotFound},
            {program.string() + " %1", "", "", "", platform::ShellFileNotFound},
            {program.string() + " %1", "print", doc, "", platform::ShellNoAssociation},
            {program.string() + " %1", "open", lone, "", platform::ShellNoAssociation},
            {program.string() + " %1", "open", doc, file("no folder").string(),
             platform::ShellPathNotFound},
            {file("gone/viewer").string() + " %1", "open", doc, "", platform::ShellFileNotFound},
            {notExecutable.string() + " %1", "open", doc, "", platform::ShellAccessDenied},
            // An unregistered document with no opener at hand.
            {program.string() + " %1", "open", writeFile("x.unknown", "x").string(), "",
             platform::ShellNoAssociation},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command + " / " + c.verb + " / " + c.file);
        registerType(".qkx", "open", c.command);
        EXPECT_EQ(platform::shellExecute(c.verb, c.file, "", c.directory, 1), c.expected);
    }
    EXPECT_FALSE(platform::entryExists(record()));
}

TEST_F(ShellExecuteTest, UnregisteredDocumentsFoldersAndUrlsGoToTheOpener)
{
    ::setenv("QK_XDG_OPEN", writeRecorder("opener").c_str(), 1);
    fs::create_directories(workDir() / "Some Folder");
    struct Case
    {
        std::string verb;
        std::string target;
        std::string expectedArgument;
    };
    const std::vector<Case> cases {
            {"open", writeFile("notes.unknown", "x").string(), file("notes.unknown").string()},
            // A relative name is looked for in the folder given and handed on as an absolute path.
            {"open", "-notes.unknown", file("-notes.unknown").string()},
            {"explore", (workDir() / "Some Folder").string(),
             (workDir() / "Some Folder").string()},
            {"open", "mailto:service@example.com", "mailto:service@example.com"},
            {"open", "http://example.com/a b?c=\"d\"", "http://example.com/a b?c=\"d\""},
    };
    writeFile("-notes.unknown", "x");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        fs::remove(record());
        EXPECT_EQ(platform::shellExecute(c.verb, c.target, "", workDir().string(), 1),
                  platform::ShellSuccess);
        EXPECT_EQ(recorded(),
                  "count=1\n[" + c.expectedArgument
                          + "]\nshow=1\npwd=" + fs::canonical(workDir()).string() + "\n");
    }
    // The opener only opens; other verbs of unregistered things have no association.
    EXPECT_EQ(platform::shellExecute("print", file("notes.unknown").string(), "", "", 1),
              platform::ShellNoAssociation);
}

// The registered program is this test executable running the "dde_server" child (defined with
// the DDE tests): it records what it is sent and ends after the first execute.
TEST_F(ShellExecuteTest, WithoutARunningServerTheProgramIsStartedAndGetsTheIfexecText)
{
    const std::string service = "ShellStartedServer";
    registerType(".QKD", "Open",
                 '"' + platform::programFile().string() + "\" --qk-child dde_server " + service
                         + " \"" + file("dde.txt").string() + "\" once",
                 DdeVerb {service, "System", "[Open(%1)]", "[IfExec(%1)]"});
    const std::string doc = writeFile("run (2) [a].QKD", "x").string();

    EXPECT_EQ(platform::shellExecute("open", doc, "", "", 1), platform::ShellSuccess);
    EXPECT_EQ(ddeReceived(), "System|[IfExec(" + doc + ")]\n");
    // The server ends after that one execute, which takes its service away.
    EXPECT_TRUE(qktest::waitFor(
            [&] { return !platform::DdeClient::connect(service, "System").has_value(); }));
}

TEST_F(ShellExecuteTest, ARunningServerGetsTheDdeexecTextWithoutANewStart)
{
    const std::string service = "RunningServer";
    server_ = qktest::startChild("dde_server", {service, file("dde.txt").string()});
    ASSERT_TRUE(server_);
    ASSERT_TRUE(qktest::waitFor(
            [&] { return platform::DdeClient::connect(service, "System").has_value(); }));
    // A command that cannot start: any attempt to start it would fail the execute. Without a
    // topic the shell asks for "System".
    registerType(".QKD", "Overlay", file("no such program").string(),
                 DdeVerb {service, "", "[Open(%1)]", "[IfExec(%1)]"});
    const std::string doc = writeFile("a b.QKD", "x").string();

    EXPECT_EQ(platform::shellExecute("overlay", doc, "", "", 1), platform::ShellSuccess);
    EXPECT_EQ(ddeReceived(), "System|[Open(" + doc + ")]\n");
    // A text the server does not act on is the shell's DDE failure.
    registerType(".QKD", "Overlay", file("no such program").string(),
                 DdeVerb {service, "System", "[Overlay(%1)]", ""});
    EXPECT_EQ(platform::shellExecute("overlay", doc, "", "", 1), platform::ShellDdeFailed);
}

} // namespace
