/*
 * Checks the settings store behind RegistryKey through its public calls: how names match, what
 * values keep, what deletion takes, how entries are ordered, and how the store acts when it is
 * read-only, switched, not a store at all or written by several processes at once. Tests build
 * keys with create(), probe with open(), and turn the index-based enumeration into lists they can
 * compare. Both create() and open() start from classesRoot(), which goes to the file QK_REGISTRY
 * names at that moment, so a test changes stores by changing that variable. The read-only switch
 * lives outside the key objects and has to be put back after use.
 */
#include "platform/registry.h"
#include "tests/common/session_fixture.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

namespace {

using platform::RegAccess;
using platform::RegDisposition;
using platform::RegistryKey;
using platform::RegKeyInfo;
using platform::RegStatus;
using platform::RegValue;

class RegistryTest : public qktest::SessionTest
{
protected:
    // A failed ASSERT leaves the read-only test before its own reset, so the switch is cleared
    // here too; otherwise later tests in the same process could not write.
    void TearDown() override
    {
        platform::setRegistryReadOnlyForTest(false);
        qktest::SessionTest::TearDown();
    }

    // Makes the key and the missing keys on the way to it. A failure is recorded with EXPECT
    // because gtest's ASSERT macros need a function returning void; the test then goes on with
    // whatever key came back.
    static RegistryKey create(std::string_view path, RegDisposition *disposition = nullptr)
    {
        RegistryKey key;
        EXPECT_EQ(RegistryKey::classesRoot().createKey(path, RegAccess::ReadWrite, &key,
                                                       disposition),
                  RegStatus::Ok)
                << path;
        return key;
    }

    // Hands the status back unchecked, so that tests can expect a failure as well as success.
    // Without a key argument the opened key goes to a local and is dropped, which suits tests that
    // only ask whether a path exists.
    static RegStatus open(std::string_view path, RegistryKey *key = nullptr,
                          RegAccess access = RegAccess::Read)
    {
        RegistryKey ignored;
        return RegistryKey::classesRoot().openKey(path, access, key ? key : &ignored);
    }

    // Counts the index up from 0 until the call is not Ok. An error ends the list just as its
    // natural end does, so it shows up as missing names.
    static std::vector<std::string> subkeys(const RegistryKey &key)
    {
        std::vector<std::string> names;
        std::string name;
        for (std::uint32_t i = 0; key.enumKey(i, &name) == RegStatus::Ok; ++i)
            names.push_back(name);
        return names;
    }

    static std::vector<std::string> valueNames(const RegistryKey &key)
    {
        std::vector<std::string> names;
        RegValue value;
        for (std::uint32_t i = 0; key.enumValue(i, &value) == RegStatus::Ok; ++i)
            names.push_back(value.name);
        return names;
    }
};

TEST_F(RegistryTest, NamesMatchIgnoringAsciiCaseAndKeepTheirFirstSpelling)
{
    RegDisposition disposition {};
    RegistryKey ostrel = create("Korvath32\\Applications\\Ostrel", &disposition);
    EXPECT_EQ(disposition, RegDisposition::CreatedNew);
    // Each component differs from its first spelling only in case, so all three must be found and
    // none made.
    RegistryKey again = create("KORVATH32\\applications\\OSTREL", &disposition);
    EXPECT_EQ(disposition, RegDisposition::OpenedExisting);

    RegistryKey suite;
    ASSERT_EQ(open("korvath32", &suite), RegStatus::Ok);
    // The key was made as "Applications" and later named "applications"; the listing must give the
    // first form.
    EXPECT_EQ(subkeys(suite), std::vector<std::string> {"Applications"});

    // Both handles name the same key: the value is written through one, overwritten through the
    // other in another case, and read back through the first. One value must remain, with the new
    // data and the old name.
    ASSERT_EQ(ostrel.setValue("Zoom Level", platform::RegString, std::string("1\0", 2)),
              RegStatus::Ok);
    ASSERT_EQ(again.setValue("ZOOM LEVEL", platform::RegString, std::string("2\0", 2)),
              RegStatus::Ok);
    RegValue value;
    ASSERT_EQ(ostrel.readValue("zoom level", &value), RegStatus::Ok);
    EXPECT_EQ(value.data, std::string("2\0", 2));
    EXPECT_EQ(valueNames(ostrel), std::vector<std::string> {"Zoom Level"});

    // Only ASCII letters fold: 0xC9 and 0xE9 are two letters of the suite's character set.
    create("Korvath32\\\xC9t\xE9");
    create("Korvath32\\\xE9t\xE9");
    // "Applications" and the two new keys make 3; if the accented letters folded, the last two
    // would be one key and the count 2.
    EXPECT_EQ(subkeys(suite).size(), 3u);
}

TEST_F(RegistryTest, OnlyBackslashSeparatesAndEmptyComponentsAreIgnored)
{
    // The leading, doubled and trailing backslashes yield empty components, so the path shrinks to
    // its two real names.
    RegistryKey parent = create("\\A\\\\B\\");
    EXPECT_EQ(parent.path(), "A\\B");
    EXPECT_EQ(open("A\\B"), RegStatus::Ok);

    create("A\\B\\..\\C");
    create("A\\x/y");
    // ".." is a key below B, not a step up; "x/y" is one key.
    EXPECT_EQ(open("A\\C"), RegStatus::NotFound);
    EXPECT_EQ(open("A\\B\\..\\C"), RegStatus::Ok);
    EXPECT_EQ(open("A\\x"), RegStatus::NotFound);
    RegistryKey a;
    ASSERT_EQ(open("A", &a), RegStatus::Ok);
    // B and "x/y" are the only children of A: neither a "C" from stepping up nor an "x" from
    // splitting at the slash.
    EXPECT_EQ(subkeys(a), (std::vector<std::string> {"B", "x/y"}));
    RegistryKey b;
    ASSERT_EQ(open("A\\B", &b), RegStatus::Ok);
    EXPECT_EQ(subkeys(b), std::vector<std::string> {".."});
}

TEST_F(RegistryTest, ValuesKeepTheirTypeAndExactBytes)
{
    struct Case
    {
        const char *name;
        std::uint32_t type;
        std::string data;
    };
    // The lengths are given explicitly because a std::string made from a bare literal stops at the
    // first NUL. The cases cover NULs inside and at the end, bytes above 0x7F, no data at all, a
    // type number that is none of the named ones, and the empty name, which is the key's default
    // value.
    const std::vector<Case> cases = {
            {"text", platform::RegString, std::string("ab\0cd\0", 6)},
            {"placement", platform::RegBinary, std::string("\0\x01\xFF\0\x80", 5)},
            {"empty", platform::RegBinary, std::string()},
            {"odd type", 0x12345678u, std::string("\0", 1)},
            {"", platform::RegString, std::string("default\0", 8)},
    };
    RegistryKey key = create("Korvath32\\Types");
    for (const Case &c : cases)
        ASSERT_EQ(key.setValue(c.name, c.type, c.data), RegStatus::Ok) << c.name;
    // Everything is written before anything is read, and read through a second handle, so one
    // value overwriting another or state kept only in the writing handle would show.
    RegistryKey reopened;
    ASSERT_EQ(open("Korvath32\\Types", &reopened), RegStatus::Ok);
    for (const Case &c : cases) {
        RegValue value;
        ASSERT_EQ(reopened.readValue(c.name, &value), RegStatus::Ok) << c.name;
        EXPECT_EQ(value.type, c.type) << c.name;
        EXPECT_EQ(value.data, c.data) << c.name;
    }
}

TEST_F(RegistryTest, QueryTellsMissingFromTooSmallAndReportsTypeAndSize)
{
    RegistryKey key = create("Korvath32\\Query");
    const std::string stored("\x01\0\x02\0", 4);
    ASSERT_EQ(key.setValue("Data", platform::RegBinary, stored), RegStatus::Ok);

    std::string buffer(4, 'x');
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    // The buffer is exactly as long as the data, 4 bytes, which must be enough. It was filled with
    // 'x' so that a call which copied nothing cannot pass.
    ASSERT_EQ(key.queryValue("data", buffer, &type, &size), RegStatus::Ok);
    EXPECT_EQ(buffer, stored);
    EXPECT_EQ(type, platform::RegBinary);
    EXPECT_EQ(size, 4u);

    std::string small(3, 'x');
    type = 0;
    size = 0;
    // 3 bytes for 4 bytes of data: the status says too small, while size still reports the 4
    // needed, so a caller can make room and ask again. Both outputs were zeroed first so that the
    // values of the previous call cannot pass for new ones.
    EXPECT_EQ(key.queryValue("Data", small, &type, &size), RegStatus::MoreData);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(type, platform::RegBinary);
    EXPECT_EQ(small, "xxx") << "a buffer that is too small stays as it was";

    EXPECT_EQ(key.queryValue("Other", buffer, &type, &size), RegStatus::NotFound);
    RegistryKey missing;
    EXPECT_EQ(open("Korvath32\\Nowhere", &missing), RegStatus::NotFound);
    EXPECT_FALSE(missing.valid());
    // A key that was never opened gives Failed, not NotFound, so it cannot be mistaken for a key
    // that merely lacks the value.
    EXPECT_EQ(RegistryKey().readValue("Data", nullptr), RegStatus::Failed);
}

TEST_F(RegistryTest, CreateTellsWhatHappenedAndOpenNeverCreates)
{
    EXPECT_EQ(open("Korvath32\\Paths\\Active"), RegStatus::NotFound);
    // The parent is checked as well, since an open that made keys on its way down would leave this
    // one behind.
    EXPECT_EQ(open("Korvath32"), RegStatus::NotFound) << "a failed open must create nothing";

    RegDisposition disposition {};
    create("Korvath32\\Paths", &disposition);
    EXPECT_EQ(disposition, RegDisposition::CreatedNew);
    RegistryKey paths;
    ASSERT_EQ(open("Korvath32\\Paths", &paths, RegAccess::ReadWrite), RegStatus::Ok);
    RegistryKey active;
    // The name is taken relative to the key it is called on, and the new key's path is the two
    // joined.
    ASSERT_EQ(paths.createKey("Active", RegAccess::ReadWrite, &active, &disposition),
              RegStatus::Ok);
    EXPECT_EQ(disposition, RegDisposition::CreatedNew);
    EXPECT_EQ(active.path(), "Korvath32\\Paths\\Active");
    ASSERT_EQ(paths.createKey("active", RegAccess::ReadWrite, &active, &disposition),
              RegStatus::Ok);
    EXPECT_EQ(disposition, RegDisposition::OpenedExisting);

    // A key opened for reading refuses writes and creating below it.
    RegistryKey readOnly;
    ASSERT_EQ(open("Korvath32\\Paths", &readOnly, RegAccess::Read), RegStatus::Ok);
    EXPECT_EQ(readOnly.setValue("Programs", platform::RegString, "x"), RegStatus::AccessDenied);
    RegistryKey child;
    EXPECT_EQ(readOnly.createKey("New", RegAccess::Read, &child), RegStatus::AccessDenied);
    // Asking to create a key that exists needs no write when only reading is wanted, so it
    // succeeds even below a key opened for reading. Write access cannot be gained that way, as the
    // next check shows.
    EXPECT_EQ(readOnly.createKey("Active", RegAccess::Read, &child), RegStatus::Ok);
    EXPECT_EQ(readOnly.openKey("Active", RegAccess::ReadWrite, &child), RegStatus::AccessDenied);
}

TEST_F(RegistryTest, DeleteKeyTakesTheWholeSubtreeAndNothingElse)
{
    ASSERT_EQ(create("Korvath32\\Applications\\Ostrel\\Placements")
                      .setValue("Main", platform::RegBinary, "12345"),
              RegStatus::Ok);
    ASSERT_EQ(create("Korvath32\\Applications\\Ostrel").setValue("Font", platform::RegString, "A"),
              RegStatus::Ok);
    ASSERT_EQ(
            create("Korvath32\\Applications\\Ostrel2").setValue("Keep", platform::RegString, "B"),
            RegStatus::Ok);
    // Opened before its parent is deleted, to see what a handle does once its key is gone.
    RegistryKey held;
    ASSERT_EQ(open("Korvath32\\Applications\\Ostrel\\Placements", &held), RegStatus::Ok);

    RegistryKey applications = create("Korvath32\\Applications");
    ASSERT_EQ(applications.deleteKey("OSTREL"), RegStatus::Ok);
    EXPECT_EQ(open("Korvath32\\Applications\\Ostrel"), RegStatus::NotFound);
    EXPECT_EQ(open("Korvath32\\Applications\\Ostrel\\Placements"), RegStatus::NotFound);
    RegValue value;
    EXPECT_EQ(held.readValue("Main", &value), RegStatus::NotFound)
            << "a key deleted under a holder reads as missing";
    // "Ostrel2" begins with the deleted name, so a deletion that matched paths by prefix without
    // the separator would take it too.
    EXPECT_EQ(subkeys(applications), std::vector<std::string> {"Ostrel2"});
    ASSERT_EQ(open("Korvath32\\Applications\\Ostrel2\\", &held), RegStatus::Ok);
    EXPECT_EQ(held.readValue("Keep", &value), RegStatus::Ok);

    // Made again, the key starts empty: no value of the old one survives.
    RegistryKey fresh = create("Korvath32\\Applications\\Ostrel\\Placements");
    RegKeyInfo info;
    ASSERT_EQ(fresh.queryInfo(&info), RegStatus::Ok);
    EXPECT_EQ(info.valueCount, 0u);

    EXPECT_EQ(applications.deleteKey("Missing"), RegStatus::NotFound);
    // A lone backslash has no component left, so it names no subkey. It must fail without deleting
    // the key it was called on.
    EXPECT_EQ(applications.deleteKey("\\"), RegStatus::Failed);
    EXPECT_EQ(open("Korvath32\\Applications"), RegStatus::Ok);
}

TEST_F(RegistryTest, SubkeysEnumerateByNameAndValuesByFirstWrite)
{
    RegistryKey tools = create("Korvath32\\Applications\\Tools");
    for (const char *name : {"beta", "Alpha", "gamma", "ALPHA2"})
        create(std::string("Korvath32\\Applications\\Tools\\") + name);
    // The order ignores case: compared as plain bytes, "ALPHA2" would come before "Alpha", because
    // 'L' is less than 'l'.
    EXPECT_EQ(subkeys(tools), (std::vector<std::string> {"Alpha", "ALPHA2", "beta", "gamma"}));

    for (const char *name : {"Zed", "apple", "Mid"})
        ASSERT_EQ(tools.setValue(name, platform::RegString, "p"), RegStatus::Ok);
    ASSERT_EQ(tools.setValue("zed", platform::RegString, "again"), RegStatus::Ok);
    EXPECT_EQ(valueNames(tools), (std::vector<std::string> {"Zed", "apple", "Mid"}))
            << "rewriting a value keeps its place";
    ASSERT_EQ(tools.deleteValue("APPLE"), RegStatus::Ok);
    EXPECT_EQ(tools.deleteValue("apple"), RegStatus::NotFound);
    // Deleting gives up the place: written again, the value goes to the end and takes its new
    // spelling.
    ASSERT_EQ(tools.setValue("Apple", platform::RegString, "p"), RegStatus::Ok);
    EXPECT_EQ(valueNames(tools), (std::vector<std::string> {"Zed", "Mid", "Apple"}));

    RegValue value;
    ASSERT_EQ(tools.enumValue(0, &value), RegStatus::Ok);
    EXPECT_EQ(value.type, platform::RegString);
    EXPECT_EQ(value.data, "again");
    // Three values have the indexes 0 to 2 and four subkeys 0 to 3, so 3 and 4 are the first past
    // the end. NotFound there is what ends the listing loops in the fixture.
    EXPECT_EQ(tools.enumValue(3, &value), RegStatus::NotFound);
    std::string name;
    EXPECT_EQ(tools.enumKey(4, &name), RegStatus::NotFound);
}

TEST_F(RegistryTest, KeyInfoCountsAndMeasuresTheKeysOwnEntries)
{
    RegistryKey key = create("Korvath32\\Info");
    RegKeyInfo info;
    ASSERT_EQ(key.queryInfo(&info), RegStatus::Ok);
    EXPECT_EQ(info.subkeyCount, 0u);
    EXPECT_EQ(info.valueCount, 0u);
    EXPECT_EQ(info.maxValueDataSize, 0u);

    create("Korvath32\\Info\\Short");
    // Adds one direct child, "Much Longer" with 11 characters. The 24 characters of the name below
    // it must affect neither the count nor the longest name.
    create("Korvath32\\Info\\Much Longer\\Deeper Still Not Counted");
    // The longest data and the longest name belong to different values: "A" has 20 bytes, "Longest
    // Name" has 12 characters and 1 byte. The maxima must be taken separately.
    ASSERT_EQ(key.setValue("A", platform::RegBinary, std::string(20, '\0')), RegStatus::Ok);
    ASSERT_EQ(key.setValue("Longest Name", platform::RegString, "x"), RegStatus::Ok);
    ASSERT_EQ(key.queryInfo(&info), RegStatus::Ok);
    EXPECT_EQ(info.subkeyCount, 2u);
    EXPECT_EQ(info.maxSubkeyNameLength, 11u);
    EXPECT_EQ(info.valueCount, 2u);
    EXPECT_EQ(info.maxValueNameLength, 12u);
    EXPECT_EQ(info.maxValueDataSize, 20u);
}

TEST_F(RegistryTest, ReadOnlyStoreServesReadsAndRefusesWritesAsAccess)
{
    ASSERT_EQ(create("Korvath32\\Common")
                      .setValue("Units", platform::RegString, std::string("SI\0", 3)),
              RegStatus::Ok);
    platform::setRegistryReadOnlyForTest(true);

    // Taken after the switch, since this key is to report that it cannot be written.
    RegistryKey root = RegistryKey::classesRoot();
    ASSERT_TRUE(root.valid());
    EXPECT_FALSE(root.writable());
    RegistryKey common;
    EXPECT_EQ(root.openKey("Korvath32\\Common", RegAccess::ReadWrite, &common),
              RegStatus::AccessDenied);
    // The key exists, yet asking for write access is refused. For reading, creating fails only
    // where a key would really have to be made.
    EXPECT_EQ(root.createKey("Korvath32\\Common", RegAccess::ReadWrite, &common),
              RegStatus::AccessDenied);
    EXPECT_EQ(root.createKey("Korvath32\\New", RegAccess::Read, &common), RegStatus::AccessDenied);
    ASSERT_EQ(root.createKey("Korvath32\\Common", RegAccess::Read, &common), RegStatus::Ok);
    RegValue value;
    ASSERT_EQ(common.readValue("units", &value), RegStatus::Ok);
    EXPECT_EQ(value.data, std::string("SI\0", 3));
    EXPECT_EQ(common.setValue("Units", platform::RegString, "x"), RegStatus::AccessDenied);
    EXPECT_EQ(common.deleteValue("Units"), RegStatus::AccessDenied);
    EXPECT_EQ(root.deleteKey("Korvath32"), RegStatus::AccessDenied);

    platform::setRegistryReadOnlyForTest(false);
    // Opened afresh after the switch is cleared, so the checks look at the store in its normal
    // mode.
    ASSERT_EQ(open("Korvath32\\Common", &common), RegStatus::Ok);
    ASSERT_EQ(common.readValue("Units", &value), RegStatus::Ok);
    EXPECT_EQ(value.data, std::string("SI\0", 3)) << "nothing was written meanwhile";
    EXPECT_EQ(open("Korvath32\\New"), RegStatus::NotFound);
}

// A change that the caller was told is stored must survive a power cut: every commit is synced.
TEST_F(RegistryTest, EveryCommitReachesTheDisk)
{
    ASSERT_EQ(create("Korvath32").setValue("Where", platform::RegString, "first"), RegStatus::Ok);
    EXPECT_EQ(platform::registrySynchronousForTest(), 2) << "2 is FULL";
    // A second store, and a connection of another thread, are set up the same way.
    ::setenv("QK_REGISTRY", file("second.sqlite").c_str(), 1);
    EXPECT_EQ(platform::registrySynchronousForTest(), 2);
    int otherThread = -1;
    // Joined before the result is read, so the two threads do not race on it; the initial -1 would
    // show a call that never stored a result.
    std::thread([&] { otherThread = platform::registrySynchronousForTest(); }).join();
    EXPECT_EQ(otherThread, 2);
}

TEST_F(RegistryTest, EachOpenFollowsTheCurrentStoreFile)
{
    ASSERT_EQ(create("Korvath32").setValue("Where", platform::RegString, "first"), RegStatus::Ok);
    // Copied into a string at once, because the pointer from getenv may no longer be valid after
    // the setenv below.
    std::string first = std::getenv("QK_REGISTRY");
    ::setenv("QK_REGISTRY", file("second.sqlite").c_str(), 1);
    // A key of the same name exists in the first store, so finding it here would mean the old file
    // was still in use.
    EXPECT_EQ(open("Korvath32"), RegStatus::NotFound);
    ASSERT_EQ(create("Korvath32").setValue("Where", platform::RegString, "second"), RegStatus::Ok);

    ::setenv("QK_REGISTRY", first.c_str(), 1);
    RegistryKey key;
    ASSERT_EQ(open("Korvath32", &key), RegStatus::Ok);
    RegValue value;
    ASSERT_EQ(key.readValue("Where", &value), RegStatus::Ok);
    EXPECT_EQ(value.data, "first");
}

TEST_F(RegistryTest, AFileThatIsNotAStoreFailsAndIsLeftAlone)
{
    const std::string junk = "this is not a settings store, just some bytes";
    // Plain text in place of a database. Both creating and opening must fail, and the bytes are
    // compared afterwards because a store that set itself up over the file would destroy something
    // of the user's.
    auto path = writeFile("junk.sqlite", junk);
    ::setenv("QK_REGISTRY", path.c_str(), 1);
    RegistryKey root = RegistryKey::classesRoot();
    RegistryKey key;
    EXPECT_EQ(root.createKey("Korvath32", RegAccess::ReadWrite, &key), RegStatus::Failed);
    EXPECT_EQ(root.openKey("Korvath32", RegAccess::Read, &key), RegStatus::Failed);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents, junk);
}

// Writes its own values below one shared key that every writer creates, in a store that nobody
// has opened before.
QK_TEST_CHILD(registry_writer)
{
    // Each way of failing has its own exit code, so the parent's check of the code tells a wrong
    // call (2), a refused key (3) and a refused value (4) apart.
    if (args.size() != 2)
        return 2;
    const std::string &tag = args[0];
    int count = std::atoi(args[1].c_str());
    for (int i = 0; i < count; ++i) {
        // The key is created again in every round rather than once, so creating and writing by
        // different processes keep overlapping.
        RegistryKey key;
        if (RegistryKey::classesRoot().createKey("Korvath32\\Shared", RegAccess::ReadWrite, &key)
            != RegStatus::Ok) {
            return 3;
        }
        std::string name = tag + "-" + std::to_string(i);
        if (key.setValue(name, platform::RegString, name) != RegStatus::Ok)
            return 4;
    }
    return 0;
}

// All the children are started before any is waited for, so that they meet while making the store,
// the shared key and their values. This process opens the store only after they have ended.
TEST_F(RegistryTest, ProcessesWritingAtOnceLoseNothing)
{
    const int writers = 6;
    const int perWriter = 40;
    std::vector<platform::Process> children;
    for (int w = 0; w < writers; ++w) {
        auto child = qktest::startChild("registry_writer",
                                        {"w" + std::to_string(w), std::to_string(perWriter)});
        ASSERT_TRUE(child);
        children.push_back(std::move(*child));
    }
    for (platform::Process &child : children) {
        int code = -1;
        ASSERT_EQ(child.wait(60000, &code), platform::Process::Wait::Exited);
        EXPECT_EQ(code, 0);
    }
    RegistryKey shared;
    ASSERT_EQ(open("Korvath32\\Shared", &shared), RegStatus::Ok);
    std::vector<std::string> names = valueNames(shared);
    std::set<std::string> unique(names.begin(), names.end());
    // 6 writers with 40 values each make 240 names, from "w0-0" to "w5-39". A smaller number means
    // a lost write; the set of the same size rules out names stored twice.
    EXPECT_EQ(names.size(), std::size_t(writers * perWriter));
    EXPECT_EQ(unique.size(), names.size());
    RegistryKey suite;
    ASSERT_EQ(open("Korvath32", &suite), RegStatus::Ok);
    // Writers that raced to create the shared key must have ended up with one key, not several of
    // the same name.
    EXPECT_EQ(subkeys(suite), std::vector<std::string> {"Shared"});
}

} // namespace
