/*
 * Checks the routines that read and write suite settings in the registry, above all how a missing
 * value is replaced by the caller's default. The text passed to a reader carries the default in
 * and the result out. Suite paths are expected below "Korvath32", and the fixture's helpers look
 * at the store directly, so a routine is not checked by its own counterpart. The last test lets
 * two processes compete for the same missing values.
 */
#include "support/registry_values.h"
#include "tests/common/session_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using platform::RegAccess;
using platform::RegistryKey;
using platform::RegKeyInfo;
using platform::RegStatus;
using platform::RegValue;

class RegistryValuesTest : public qktest::SessionTest
{
protected:
    void TearDown() override
    {
        // Restores writing also after a test that stopped at a fatal assertion in read-only mode.
        platform::setRegistryReadOnlyForTest(false);
        qktest::SessionTest::TearDown();
    }

    // The value as stored, read around the routines under test.
    static std::optional<RegValue> stored(std::string_view keyPath, std::string_view name)
    {
        // A missing key and a missing value both give nullopt; keyExists() tells the two apart.
        RegistryKey key;
        if (RegistryKey::classesRoot().openKey(keyPath, RegAccess::Read, &key) != RegStatus::Ok)
            return std::nullopt;
        RegValue value;
        if (key.readValue(name, &value) != RegStatus::Ok)
            return std::nullopt;
        return value;
    }

    static void store(std::string_view keyPath, std::string_view name, std::uint32_t type,
                      std::string_view data)
    {
        // Creates the key if needed and takes any type and bytes, so tests can plant data that the
        // suite's own setters would not write, such as an unterminated string.
        RegistryKey key;
        ASSERT_EQ(RegistryKey::classesRoot().createKey(keyPath, RegAccess::ReadWrite, &key),
                  RegStatus::Ok);
        ASSERT_EQ(key.setValue(name, type, data), RegStatus::Ok);
    }

    static bool keyExists(std::string_view keyPath)
    {
        RegistryKey key;
        return RegistryKey::classesRoot().openKey(keyPath, RegAccess::Read, &key) == RegStatus::Ok;
    }
};

TEST_F(RegistryValuesTest, MissingStringStoresTheDefaultTextAndOneTerminatorOnly)
{
    std::string text = "Arial";
    ASSERT_TRUE(GetSuiteRegString("Applications\\Ostrel", "Font", text, 256, true));
    EXPECT_EQ(text, "Arial");
    auto value = stored("Korvath32\\Applications\\Ostrel", "Font");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, platform::RegString);
    // The length 6 is given because a plain literal would end at the zero byte and lose the
    // terminator from the comparison.
    EXPECT_EQ(value->data, std::string("Arial\0", 6)) << "strlen + 1 bytes, not the buffer size";

    // A second reader with another default gets the stored text and writes nothing.
    std::string other = "Times New Roman";
    // Key and value names are spelled in another case here and still reach the same entry.
    ASSERT_TRUE(GetSuiteRegString("applications\\OSTREL", "font", other, 256, true));
    EXPECT_EQ(other, "Arial");
    EXPECT_EQ(stored("Korvath32\\Applications\\Ostrel", "Font")->data, std::string("Arial\0", 6));

    // A default longer than the caller's buffer is stored as the buffer would hold it.
    std::string longText = "abcdefgh";
    // A size of 4 leaves room for three characters and the terminator, so "abcdefgh" is cut to
    // "abc", both in the caller's text and in the store.
    ASSERT_TRUE(GetSuiteRegString("Applications\\Ostrel", "Short", longText, 4, true));
    EXPECT_EQ(longText, "abc");
    EXPECT_EQ(stored("Korvath32\\Applications\\Ostrel", "Short")->data, std::string("abc\0", 4));
}

TEST_F(RegistryValuesTest, MissingValueWithoutWriteBackFailsEmptyButCreatesTheKey)
{
    std::string text = "fallback";
    // Without write-back the default is not used: the text comes back empty. The key is created
    // all the same, but no value in it.
    EXPECT_FALSE(GetSuiteRegString("Applications\\Archeon", "Mode", text, 64, false));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(keyExists("Korvath32\\Applications\\Archeon"));
    EXPECT_FALSE(stored("Korvath32\\Applications\\Archeon", "Mode"));

    std::string data("\x01\x02", 2);
    // Unlike the string reader, the binary reader leaves the caller's data as it was when it
    // fails.
    EXPECT_FALSE(GetSuiteRegBinary("Applications\\Archeon", "Window", data, 2, false));
    EXPECT_EQ(data, std::string("\x01\x02", 2));
    EXPECT_FALSE(stored("Korvath32\\Applications\\Archeon", "Window"));
}

TEST_F(RegistryValuesTest, StoredStringsReadOnlyWhenTerminatedWithinTheBuffer)
{
    struct Case
    {
        const char *what;
        // Held as std::string with an explicit length, so zero bytes inside and at the end count
        // as data.
        std::string storedBytes;
        std::uint32_t size;
        bool ok;
        std::string text;
    };
    // The stored bytes, plus a terminator if they lack one, must fit the size. "abcdef" with its
    // zero takes 7 bytes, so 7 succeeds and 6 fails; without the zero it still needs 7. Text after
    // an embedded zero is not returned but does count towards the size.
    const std::vector<Case> cases = {
            {"fits with its terminator", std::string("abcdef\0", 7), 7, true, "abcdef"},
            {"terminator does not fit", std::string("abcdef\0", 7), 6, false, ""},
            {"unterminated, room for one", std::string("abcdef"), 7, true, "abcdef"},
            {"unterminated, fills the buffer", std::string("abcdef"), 6, false, ""},
            {"embedded terminator", std::string("ab\0cd\0", 6), 6, true, "ab"},
            {"empty data", std::string(), 1, true, ""},
            {"high bytes kept", std::string("\xC9t\xE9\0", 4), 8, true, "\xC9t\xE9"},
    };
    for (const Case &c : cases) {
        store("Korvath32\\Strings", "Value", platform::RegString, c.storedBytes);
        std::string text = "default";
        // Write-back is on, so a reader that mistook an unreadable value for a missing one would
        // overwrite it, and the check of the stored bytes would show that.
        EXPECT_EQ(GetSuiteRegString("Strings", "Value", text, c.size, true), c.ok) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(stored("Korvath32\\Strings", "Value")->data, c.storedBytes)
                << c.what << ": a failed read must not write its default";
    }
    std::string none = "x";
    // With size 0 not even the terminator fits, so the read fails and empties the text.
    EXPECT_FALSE(GetSuiteRegString("Strings", "Value", none, 0, true));
    EXPECT_EQ(none, "");
}

TEST_F(RegistryValuesTest, AValueOfAnotherTypeFailsTheRead)
{
    // A value of the wrong type counts as present but unreadable, so the default is neither
    // returned nor written.
    store("Korvath32\\Types", "Placement", platform::RegBinary, std::string("ab\0", 3));
    std::string text = "default";
    EXPECT_FALSE(GetSuiteRegString("Types", "Placement", text, 64, true));
    EXPECT_EQ(text, "");

    store("Korvath32\\Types", "Name", platform::RegString, std::string("ab\0", 3));
    std::string data("\x05\x06", 2);
    EXPECT_FALSE(GetSuiteRegBinary("Types", "Name", data, 64, true));
    EXPECT_EQ(data, std::string("\x05\x06", 2)) << "the binary reader keeps its default";
    // The type is still string, so write-back did not replace the value with the binary default.
    EXPECT_EQ(stored("Korvath32\\Types", "Name")->type, platform::RegString);
}

TEST_F(RegistryValuesTest, BinaryValuesRoundTripExactlyAndLargerOnesAreRefused)
{
    // The zero bytes are part of the data. Without the length 20 the text would end after its
    // first byte.
    const std::string placement("\x2C\0\0\0\x01\0\xFF\x7F\0\0\0\0\x10\0\0\0\x20\0\0\0", 20);
    std::string data = placement;
    ASSERT_TRUE(GetSuiteRegBinary("Applications\\Ostrel", "MainWindow", data, 20, true));
    EXPECT_EQ(data, placement);
    auto value = stored("Korvath32\\Applications\\Ostrel", "MainWindow");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, platform::RegBinary);
    EXPECT_EQ(value->data, placement);

    const std::string two("\0\x01", 2);
    ASSERT_TRUE(SetSuiteRegBinary("Applications\\Common\\Lumaro", "Order", two));
    // The caller's text is one byte long but the size allows two; the result takes the length of
    // the stored data, not that of the default.
    std::string read("\x09", 1);
    ASSERT_TRUE(GetSuiteRegBinary("Applications\\Common\\Lumaro", "Order", read, 2, false));
    EXPECT_EQ(read, two);
    std::string small("\x09", 1);
    // Two stored bytes do not fit a size of 1. The read is refused instead of returning the first
    // byte, and the default stays.
    EXPECT_FALSE(GetSuiteRegBinary("Applications\\Common\\Lumaro", "Order", small, 1, true));
    EXPECT_EQ(small, "\x09");
}

TEST_F(RegistryValuesTest, SetStringStoresTheTextAndOneTerminator)
{
    // The path has 14 characters, so 15 bytes are stored.
    ASSERT_TRUE(SetSuiteRegString("Paths\\Active", "Programs", "C:\\QK\\Programs"));
    EXPECT_EQ(stored("Korvath32\\Paths\\Active", "Programs")->data,
              std::string("C:\\QK\\Programs\0", 15));
    // The view holds five bytes, but the text ends at its first zero: "ab" and one terminator are
    // stored, 3 bytes in all.
    ASSERT_TRUE(SetSuiteRegString("Paths\\Active", "Cut", std::string_view("ab\0cd", 5)));
    EXPECT_EQ(stored("Korvath32\\Paths\\Active", "Cut")->data, std::string("ab\0", 3));

    std::string text = "unused";
    ASSERT_TRUE(GetSuiteRegString("Paths\\Active", "Programs", text, 256, false));
    EXPECT_EQ(text, "C:\\QK\\Programs");
}

TEST_F(RegistryValuesTest, UnderRootThePathIsTakenUnchanged)
{
    RegistryKey root = RegistryKey::classesRoot();
    std::string text = "QKViewer.Document";
    // The empty name addresses the key's default value. The text has 17 characters and is stored
    // as 18 bytes.
    ASSERT_TRUE(GetRegStringUnderRoot(root, ".qkd", "", text, 128, true));
    EXPECT_EQ(stored(".qkd", "")->data, std::string("QKViewer.Document\0", 18));
    EXPECT_FALSE(keyExists("Korvath32\\.qkd"));

    // With the suite key itself as root, the path is relative to it, so the value lands under
    // "Korvath32" once, without a doubled prefix.
    RegistryKey suite;
    ASSERT_EQ(root.createKey("Korvath32", RegAccess::ReadWrite, &suite), RegStatus::Ok);
    std::string tools = "none";
    ASSERT_TRUE(GetRegStringUnderRoot(suite, "Applications\\Tools", "Editor", tools, 64, true));
    EXPECT_TRUE(stored("Korvath32\\Applications\\Tools", "Editor"));
}

TEST_F(RegistryValuesTest, ReadOnlyStoreStillReadsAndWritesNothing)
{
    // These values have to be stored first, since nothing can be written after the switch below.
    ASSERT_TRUE(SetSuiteRegString("Common", "Units", "SI"));
    ASSERT_TRUE(SetSuiteRegBinary("Common", "Flags", std::string("\x01", 1)));
    // Opens the store with SQLite's read-only mode, as a read-only file or folder would.
    platform::setRegistryReadOnlyForTest(true);

    // This default differs from the stored "SI", so a result taken from the default would be
    // noticed.
    std::string text = "Imperial";
    ASSERT_TRUE(GetSuiteRegString("Common", "Units", text, 64, true));
    EXPECT_EQ(text, "SI");
    std::string flags("\0", 1);
    ASSERT_TRUE(GetSuiteRegBinary("Common", "Flags", flags, 1, true));
    EXPECT_EQ(flags, "\x01");

    std::string missing = "default";
    // Write-back is asked for but cannot be done, so the call fails even though a default is at
    // hand. The string is emptied, the binary data below keeps its default.
    EXPECT_FALSE(GetSuiteRegString("Common", "Missing", missing, 64, true));
    EXPECT_EQ(missing, "");
    std::string missingData("\x07", 1);
    EXPECT_FALSE(GetSuiteRegBinary("Common", "MissingData", missingData, 1, true));
    EXPECT_EQ(missingData, "\x07");
    EXPECT_FALSE(SetSuiteRegString("Common", "Units", "Imperial"));
    // Here the key is missing too and cannot be created, which must also end in a plain failure.
    EXPECT_FALSE(GetSuiteRegString("NewKey", "Value", missing, 64, true));

    platform::setRegistryReadOnlyForTest(false);
    EXPECT_EQ(stored("Korvath32\\Common", "Units")->data, std::string("SI\0", 3));
    EXPECT_FALSE(stored("Korvath32\\Common", "Missing"));
    EXPECT_FALSE(keyExists("Korvath32\\NewKey"));
}

// One racer: for every round, reads a missing value with its own default and writes back, then
// records whether the stored default was its own ('o') or the other racer's ('x').
QK_TEST_CHILD(registry_default_racer)
{
    // Exit codes 2 and 3 stand for wrong arguments and for a start signal that did not come; the
    // parent accepts just 0.
    if (args.size() != 4)
        return 2;
    const std::string &tag = args[0];
    int rounds = std::atoi(args[1].c_str());
    std::filesystem::path go = args[2];
    // Both racers wait for the same file, so that they begin nearly together and really compete
    // for the values.
    if (!qktest::waitFor([&] { return std::filesystem::exists(go); }, 30000))
        return 3;
    std::string results;
    for (int i = 0; i < rounds; ++i) {
        // Set again in each round, because the call replaces it with the stored text.
        std::string text = tag;
        // Each round adds exactly one letter, 'f' for a failed call, so position i in the results
        // belongs to round i.
        if (!GetSuiteRegString("Race\\Round" + std::to_string(i), "Winner", text, 64, true))
            results += 'f';
        else
            results += text == tag ? 'o' : 'x';
    }
    // The temporary stream is closed at the end of this statement, so the results are written
    // before the process exits.
    std::ofstream(args[3]) << results;
    return 0;
}

TEST_F(RegistryValuesTest, TwoProcessesWritingTheSameMissingDefaultAgreeOnOneWinner)
{
    const int rounds = 150;
    const std::vector<std::string> tags = {"first", "second"};
    auto go = file("go");
    std::vector<platform::Process> racers;
    for (const std::string &tag : tags) {
        auto child = qktest::startChild(
                "registry_default_racer",
                {tag, std::to_string(rounds), go.string(), file(tag + ".txt").string()});
        ASSERT_TRUE(child);
        racers.push_back(std::move(*child));
    }
    // Written after both children were started; until then they wait and touch no value.
    std::ofstream(go) << "go";
    for (platform::Process &racer : racers) {
        int code = -1;
        // Both racers must have exited before their result files are read.
        ASSERT_EQ(racer.wait(60000, &code), platform::Process::Wait::Exited);
        ASSERT_EQ(code, 0);
    }
    std::vector<std::string> results;
    for (const std::string &tag : tags) {
        std::ifstream in(file(tag + ".txt"));
        std::stringstream text;
        text << in.rdbuf();
        results.push_back(text.str());
        // The loops below index by round, so each text must hold one letter for every round.
        ASSERT_EQ(results.back().size(), std::size_t(rounds)) << tag;
    }

    for (int i = 0; i < rounds; ++i) {
        std::string key = "Korvath32\\Race\\Round" + std::to_string(i);
        // The first racer's letter decides who should have won, and both letters are then checked
        // against that. An 'f' from the first counts as not won and fails the comparison with 'x'.
        bool firstWon = results[0][i] == 'o';
        EXPECT_EQ(results[0][i], firstWon ? 'o' : 'x') << "round " << i;
        EXPECT_EQ(results[1][i], firstWon ? 'x' : 'o') << "round " << i << ": one winner";
        auto value = stored(key, "Winner");
        ASSERT_TRUE(value) << key;
        // The stored bytes must be the winner's tag and a terminator, for example "second" and a
        // zero when the second racer won.
        EXPECT_EQ(value->data, tags[firstWon ? 0 : 1] + '\0') << key;
        RegistryKey round;
        ASSERT_EQ(RegistryKey::classesRoot().openKey(key, RegAccess::Read, &round), RegStatus::Ok);
        RegKeyInfo info;
        ASSERT_EQ(round.queryInfo(&info), RegStatus::Ok);
        // Exactly one value shows that the two writes did not leave two entries under the same
        // name.
        EXPECT_EQ(info.valueCount, 1u) << key;
    }
    RegistryKey race;
    ASSERT_EQ(RegistryKey::classesRoot().openKey("Korvath32\\Race", RegAccess::Read, &race),
              RegStatus::Ok);
    RegKeyInfo info;
    ASSERT_EQ(race.queryInfo(&info), RegStatus::Ok);
    // One key per round: two processes creating the same missing key must end up sharing it.
    EXPECT_EQ(info.subkeyCount, std::uint32_t(rounds));
}

} // namespace
