/*
 * Takes the test-data maker from its argument text to the files on disk. The first tests hand
 * parseMakeArguments lists of strings and look at what comes back: filled arguments, an error text
 * or a help flag. The later ones pass parsed arguments to runMakeTestData and check its result
 * code, its error stream and the files in the session's work folder. Their fixture parses a base
 * command instead of filling the structure by hand, so a run starts from arguments the parser has
 * accepted.
 */
#include "tools/testdata/make_command.h"

#include "platform/files.h"
#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

using qktestdata::parseMakeArguments;

TEST(MakeCommandArguments, TakesEveryOption)
{
    // The numbers sit on the edges of what is accepted: 65535 is the largest 16-bit count and
    // 4294967295 the largest 32-bit seed, which a signed 32-bit conversion would lose. The two
    // zeros are real values and must not be taken for options left out.
    const qktestdata::ParsedArguments parsed = parseMakeArguments(
            {"--config-folder", "/cfg", "--raw", "/data/run.raw", "--name", "DYNO 2", "--lines",
             "65535", "--format", "45", "--seed", "4294967295", "--comment-every", "0",
             "--line-size", "0", "--packed-stamps", "--qkd", "/data/run.qkd"});
    ASSERT_TRUE(parsed.arguments.has_value()) << parsed.error;
    const qktestdata::MakeArguments &a = *parsed.arguments;
    EXPECT_EQ(a.configFolder, "/cfg");
    EXPECT_EQ(a.rawPath, "/data/run.raw");
    ASSERT_TRUE(a.qkdPath.has_value());
    EXPECT_EQ(*a.qkdPath, "/data/run.qkd");
    EXPECT_EQ(a.options.configName, "DYNO 2");
    EXPECT_EQ(a.options.lineCount, 65535u);
    EXPECT_EQ(a.options.formatVersion, 45);
    EXPECT_EQ(a.options.seed, 4294967295u);
    EXPECT_EQ(a.options.commentEvery, 0u);
    // The line size is optional, so a given 0 stays distinct from no line size at all; the shorter
    // command below checks the other case.
    ASSERT_TRUE(a.options.lineSize.has_value());
    EXPECT_EQ(*a.options.lineSize, 0);
    EXPECT_TRUE(a.options.packedStamps);

    const qktestdata::ParsedArguments least
            = parseMakeArguments({"--raw", "r.raw", "--config-folder", "cfg"});
    ASSERT_TRUE(least.arguments.has_value()) << least.error;
    EXPECT_FALSE(least.arguments->qkdPath.has_value());
    EXPECT_FALSE(least.arguments->options.lineSize.has_value());
    // Compared with a freshly made Options instead of a number, so the test keeps holding when the
    // default version changes.
    EXPECT_EQ(least.arguments->options.formatVersion, qktestdata::Options().formatVersion);

    // Help is accepted without the two options that are otherwise required.
    EXPECT_TRUE(parseMakeArguments({"--help"}).help);
}

TEST(MakeCommandArguments, RefusesWhatItCannotUse)
{
    // Each row breaks one rule. The first two lack a required option; 65536, 32768 and 4294967296
    // lie one past the largest accepted value; "12x" has a number followed by something else;
    // "NINECHARS" is nine characters long, where the six of "DYNO 2" pass; "--lines" at the end
    // has no value after it.
    const std::vector<std::vector<std::string>> refused = {
            {"--raw", "r.raw"},
            {"--config-folder", "cfg"},
            {"--config-folder", "cfg", "--raw", "r.raw", "--lines", "65536"},
            {"--config-folder", "cfg", "--raw", "r.raw", "--lines", "-1"},
            {"--config-folder", "cfg", "--raw", "r.raw", "--lines", "12x"},
            {"--config-folder", "cfg", "--raw", "r.raw", "--format", "32768"},
            {"--config-folder", "cfg", "--raw", "r.raw", "--seed", "4294967296"},
            {"--config-folder", "cfg", "--raw", "r.raw", "--name", "NINECHARS"},
            {"--config-folder", "cfg", "--raw", "r.raw", "--name", ""},
            {"--config-folder", "cfg", "--raw", "r.raw", "--qkd", ""},
            {"--config-folder", "cfg", "--raw", "r.raw", "--lines"},
            {"--config-folder", "cfg", "--raw", "r.raw", "--colour", "red"},
    };
    for (const std::vector<std::string> &args : refused) {
        std::string joined;
        for (const std::string &arg : args)
            joined += arg + " ";
        SCOPED_TRACE(joined);
        const qktestdata::ParsedArguments parsed = parseMakeArguments(args);
        // A refusal has two halves: no arguments that a caller could run with, and a text that
        // says why.
        EXPECT_FALSE(parsed.arguments.has_value());
        EXPECT_FALSE(parsed.error.empty());
    }
}

class MakeCommandTest : public qktest::SessionTest
{
protected:
    // The variable belongs to the whole process and would reach later tests. Clearing it here also
    // covers a test that an assertion ended early.
    void TearDown() override
    {
        ::unsetenv("QK_LIBRARY_DIR");
        SessionTest::TearDown();
    }

    qktestdata::MakeArguments arguments(const std::vector<std::string> &extra = {}) const
    {
        std::vector<std::string> args
                = {"--config-folder", workDir().string(), "--raw", file("run.raw").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const qktestdata::ParsedArguments parsed = parseMakeArguments(args);
        // An ASSERT cannot be used in a function that returns a value, so a failure is only
        // recorded, and value_or avoids the exception that reading an empty optional would throw.
        EXPECT_TRUE(parsed.arguments.has_value()) << parsed.error;
        return parsed.arguments.value_or(qktestdata::MakeArguments {});
    }
};

TEST_F(MakeCommandTest, WritesTheRunItWasAskedFor)
{
    const qktestdata::MakeArguments a = arguments({"--name", "DYNO 2", "--lines", "40", "--format",
                                                   "53", "--seed", "9", "--comment-every", "6"});
    std::ostringstream out, err;
    EXPECT_EQ(qktestdata::runMakeTestData(a, out, err), qktestdata::MadeFiles) << err.str();
    EXPECT_EQ(err.str(), "");
    // The same options are generated a second time in memory. The comparison with the files works
    // because a run depends on its options and seed alone.
    const qktestdata::TestData expected = qktestdata::generateEngineRun(a.options);
    // The blank of "DYNO 2" is dropped in the file name.
    EXPECT_EQ(platform::readWholeFile(file("DYNO2.cfa")), expected.config);
    EXPECT_EQ(platform::readWholeFile(file("run.raw")), expected.rawFile());
    EXPECT_EQ(expected.lines.size(), 40u);
    EXPECT_TRUE(expected.isComment(6));
}

TEST_F(MakeCommandTest, ReportsFilesThatCannotBeWritten)
{
    qktestdata::MakeArguments a = arguments();
    // Changed after parsing, so the failure comes from the writing and not from the arguments. The
    // folder is never created.
    a.configFolder = workDir() / "missing";
    std::ostringstream out, err;
    EXPECT_EQ(qktestdata::runMakeTestData(a, out, err), qktestdata::WriteFailed);
    EXPECT_NE(err.str().find("missing"), std::string::npos) << err.str();
    // The raw file's own folder exists, yet no raw file may be left once the configuration could
    // not be written.
    EXPECT_FALSE(platform::entryExists(file("run.raw")));
}

// A library that is there but cannot be loaded ends the QKD build with a message; the files
// of the run are written all the same.
TEST_F(MakeCommandTest, QkdBuildReportsALibraryThatCannotBeLoaded)
{
    const std::filesystem::path folder = workDir() / "lib";
    std::filesystem::create_directories(folder);
    writeFile("lib/libQKLib32.so", "not a shared object");
    ::setenv("QK_LIBRARY_DIR", folder.c_str(), 1);
    const qktestdata::MakeArguments a = arguments({"--qkd", file("run.qkd").string()});
    std::ostringstream out, err;
    EXPECT_EQ(qktestdata::runMakeTestData(a, out, err), qktestdata::LibraryMissing);
    EXPECT_NE(err.str().find("QKLIB32.DLL"), std::string::npos) << err.str();
    EXPECT_TRUE(platform::entryExists(file("run.raw")));
    // No name was given, so the configuration file carries the default one.
    EXPECT_TRUE(platform::entryExists(file("ENGINE1.cfa")));
    EXPECT_FALSE(platform::entryExists(file("run.qkd")));
}

} // namespace
