/*
 * Checks how file types are registered, removed and set by comparing the registry below the
 * classes root with expected maps. registryTree() has collect() flatten the store into paths and
 * values, so a surplus key fails a test just as a missing one does. The tests run on
 * FileTypesTest, whose hook counts change notices; the full comparisons rely on each test
 * beginning with an empty store. Expected texts go through z(), because registered strings are
 * stored with their terminating zero byte.
 */
#include "platform/registry.h"
#include "support/file_types.h"
#include "tests/common/session_fixture.h"

#include <gmock/gmock.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::RegistryKey;
using platform::RegStatus;
using Tree = std::map<std::string, std::string>;

// Marks a key whose default value cannot be read. Texts made by z() end in a zero byte, so none of
// them can equal this marker.
constexpr const char *NoValue = "<no value>";

// Every key below the root by its path, with its default value; a named value shows as
// "<key>@<name>", so that nothing written goes unseen.
void collect(const RegistryKey &key, const std::string &path, Tree &tree)
{
    // The root has the empty path and gets no entry, so a store without keys gives an empty map,
    // which tests compare with Tree {}.
    if (!path.empty()) {
        platform::RegValue value;
        // A key made just to hold subkeys has no default value and still gets an entry, such as
        // "QKD_auto_file\shell" with NoValue.
        tree[path] = key.readValue("", &value) == RegStatus::Ok ? value.data : NoValue;
        for (std::uint32_t i = 0; key.enumValue(i, &value) == RegStatus::Ok; ++i) {
            // The default value has the empty name and was recorded above; without this check it
            // could appear a second time as "path@".
            if (!value.name.empty())
                tree[path + "@" + value.name] = value.data;
        }
    }
    std::string name;
    for (std::uint32_t i = 0; key.enumKey(i, &name) == RegStatus::Ok; ++i) {
        RegistryKey sub;
        // A fatal assertion needs a function returning void, which is why the map is filled
        // through a reference. It leaves this level of the recursion and marks the test as failed.
        ASSERT_EQ(key.openKey(name, platform::RegAccess::Read, &sub), RegStatus::Ok);
        // A key at the top gets no leading backslash: "QKD_auto_file" first, then
        // "QKD_auto_file\shell" one level down.
        collect(sub, path.empty() ? name : path + "\\" + name, tree);
    }
}

Tree registryTree()
{
    // Each call takes a fresh snapshot, so a test can keep one and compare a later state with it.
    Tree tree;
    collect(RegistryKey::classesRoot(), "", tree);
    return tree;
}

std::string z(const std::string &text)
{
    // The zero is appended as a char; the literal "\0" would count as an empty C string and add
    // nothing.
    return text + '\0';
}

class FileTypesTest : public qktest::SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // The hook holds a pointer to this fixture, so it has to be removed before the fixture
        // object goes away.
        setAssociationsChangedHook([this] { ++notices_; });
    }
    void TearDown() override
    {
        setAssociationsChangedHook({});
        // Also done when a test ended early while the store was read-only, so that the setting
        // does not leak into the next test.
        platform::setRegistryReadOnlyForTest(false);
        SessionTest::TearDown();
    }

    // The viewer's registration of a verb of its test data files.
    static bool registerViewerVerb(const std::string &extension, const std::string &verb,
                                   bool overwrite, const std::string &program = "/opt/Ostrel")
    {
        // The verb "Open" gives "[Open(%1)]". The same text is passed twice, so ddeexec and its
        // ifexec subkey are expected to hold equal data.
        const std::string execute = "[" + verb + "(%1)]";
        return RegisterFileType(extension, verb, program, "Korvath Halvex Test data", std::nullopt,
                                0, overwrite, true, "OstrelDDEServer", "System", execute, execute);
    }

    int notices_ = 0;
};

TEST_F(FileTypesTest, ADdeVerbWritesExactlyItsKeysAndIsNotOverwrittenWhenAskedNotTo)
{
    ASSERT_TRUE(registerViewerVerb("QKD", "Open", true));
    const Tree expected {
            {".QKD", z("QKD_auto_file")},
            {"QKD_auto_file", z("Korvath Halvex Test data")},
            {"QKD_auto_file\\shell", NoValue},
            {"QKD_auto_file\\shell\\Open", NoValue},
            {"QKD_auto_file\\shell\\Open\\command", z("/opt/Ostrel")},
            {"QKD_auto_file\\shell\\Open\\ddeexec", z("[Open(%1)]")},
            {"QKD_auto_file\\shell\\Open\\ddeexec\\Application", z("OstrelDDEServer")},
            {"QKD_auto_file\\shell\\Open\\ddeexec\\topic", z("System")},
            {"QKD_auto_file\\shell\\Open\\ddeexec\\ifexec", z("[Open(%1)]")},
    };
    EXPECT_EQ(registryTree(), expected);
    EXPECT_EQ(notices_, 1);

    // With overwrite off, an existing type is refused as a whole: the second call brings a new
    // verb and a lower-case extension and still changes nothing and sends no notice.
    EXPECT_FALSE(registerViewerVerb("QKD", "Open", false, "/elsewhere/Ostrel"));
    EXPECT_FALSE(registerViewerVerb("qkd", "Overlay", false));
    EXPECT_EQ(registryTree(), expected);
    EXPECT_EQ(notices_, 1);

    // With overwrite a second verb joins the first.
    ASSERT_TRUE(registerViewerVerb("QKD", "Overlay", true));
    const Tree after = registryTree();
    EXPECT_EQ(after.at("QKD_auto_file\\shell\\Open\\ddeexec"), z("[Open(%1)]"));
    EXPECT_EQ(after.at("QKD_auto_file\\shell\\Overlay\\ddeexec\\ifexec"), z("[Overlay(%1)]"));
    // The new verb adds its own key, command, ddeexec, Application, topic and ifexec. That is 6 on
    // top of 9, while the four keys above the verbs are shared.
    EXPECT_EQ(after.size(), expected.size() + 6);
}

TEST_F(FileTypesTest, WithoutDdeTheCommandQuotesTheFileAndTheIconIsNamedWithItsIndex)
{
    // The DDE flag is false, so the four "Unused" texts must leave no trace. Just the "%1" is
    // quoted in the command; the program path stays bare in spite of its blank.
    ASSERT_TRUE(RegisterFileType("QKP", "Open", "/opt/Halvex Suite/Ostrel", std::nullopt,
                                 "/opt/Halvex Suite/icons.bin", 3, false, false, "Unused",
                                 "Unused", "Unused", "Unused"));
    const Tree expected {
            {".QKP", z("QKP_auto_file")},
            {"QKP_auto_file", NoValue},
            {"QKP_auto_file\\DefaultIcon", z("/opt/Halvex Suite/icons.bin,3")},
            {"QKP_auto_file\\shell", NoValue},
            {"QKP_auto_file\\shell\\Open", NoValue},
            {"QKP_auto_file\\shell\\Open\\command", z("/opt/Halvex Suite/Ostrel \"%1\"")},
    };
    EXPECT_EQ(registryTree(), expected);
}

TEST_F(FileTypesTest, BadNamesAndAReadOnlyStoreRegisterNothing)
{
    struct Case
    {
        std::string extension;
        std::string verb;
    };
    // An extension of four characters, an empty one and one with a backslash are refused, as is a
    // verb that is empty or holds a backslash. A backslash would otherwise split the name into two
    // keys.
    const std::vector<Case> cases {
            {"QKDX", "Open"}, {"", "Open"}, {"Q\\K", "Open"}, {"QKD", ""}, {"QKD", "a\\b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extension + " / " + c.verb);
        EXPECT_FALSE(RegisterFileType(c.extension, c.verb, "/opt/Ostrel", "Test data", "/opt/icon",
                                      0, true, true, "OstrelDDEServer", "System", "[Open(%1)]",
                                      "[Open(%1)]"));
        EXPECT_FALSE(UnregisterFileType(c.extension, c.verb));
    }
    EXPECT_EQ(registryTree(), Tree {});

    platform::setRegistryReadOnlyForTest(true);
    EXPECT_FALSE(registerViewerVerb("QKD", "Open", true));
    // The length 2 covers "x" and its terminator, so the read-only store is what makes this call
    // fail and not the length.
    EXPECT_FALSE(SetClassesRootValue("QKD_auto_file", "x", 2));
    platform::setRegistryReadOnlyForTest(false);
    EXPECT_EQ(registryTree(), Tree {});
    EXPECT_EQ(notices_, 0);
}

TEST_F(FileTypesTest, UnregisteringAVerbOrTheWholeTypeRemovesTheirTrees)
{
    ASSERT_TRUE(registerViewerVerb("QKD", "Open", true));
    ASSERT_TRUE(registerViewerVerb("QKD", "Overlay", true));
    ASSERT_TRUE(registerViewerVerb("QKP", "Open", true));
    // Later checks count from here, so they do not depend on how many notices the three
    // registrations sent.
    const int noticesBefore = notices_;

    // The verb was registered as "Overlay"; removal finds it without regard to case and takes the
    // keys below it along.
    ASSERT_TRUE(UnregisterFileType("QKD", "overlay"));
    Tree tree = registryTree();
    EXPECT_EQ(tree.count("QKD_auto_file\\shell\\Overlay"), 0u);
    EXPECT_EQ(tree.count("QKD_auto_file\\shell\\Overlay\\ddeexec\\topic"), 0u);
    EXPECT_EQ(tree.count("QKD_auto_file\\shell\\Open\\ddeexec\\topic"), 1u);
    EXPECT_FALSE(UnregisterFileType("QKD", "Overlay")); // nothing left to delete

    // Without a verb the whole type goes, both ".QKD" and "QKD_auto_file", while the other type
    // stays complete.
    ASSERT_TRUE(UnregisterFileType("QKD", std::nullopt));
    const Tree onlyQkp = registryTree();
    // MatchesRegex compares the whole path, so the first alternative admits just the bare
    // extension key and the second needs its ".*" to admit subkeys.
    for (const auto &[path, value] : onlyQkp)
        EXPECT_THAT(path, ::testing::MatchesRegex("\\.QKP|QKP_auto_file.*"));
    EXPECT_EQ(onlyQkp.count("QKP_auto_file\\shell\\Open\\ddeexec\\ifexec"), 1u);
    // Two removals succeeded and one failed in between; the failed one sent no notice.
    EXPECT_EQ(notices_, noticesBefore + 2);

    EXPECT_FALSE(UnregisterFileType("QKD", std::nullopt));
    EXPECT_FALSE(UnregisterFileType("QKPX", std::nullopt));
    EXPECT_EQ(registryTree(), onlyQkp);
    EXPECT_EQ(notices_, noticesBefore + 2);
}

TEST_F(FileTypesTest, SetClassesRootValueStoresTheGivenLengthAndNeverReadsPastTheText)
{
    struct Case
    {
        std::size_t length;
        std::optional<std::string> stored; // none: refused, no key made
    };
    // "abc" has three characters and a terminator, so 4 is the longest length that stays within
    // the text. Shorter lengths cut it without adding a zero, 0 stores empty data, and 5 is
    // refused.
    const std::vector<Case> cases {
            {4, z("abc")}, {3, "abc"}, {1, "a"}, {0, ""}, {5, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        // Each length gets its own key, such as "Test\Value 5"; with a shared one, the refused
        // case would find the key of an earlier case.
        const std::string path = "Test\\Value " + std::to_string(c.length);
        EXPECT_EQ(SetClassesRootValue(path, "abc", c.length), c.stored.has_value());
        const Tree tree = registryTree();
        if (c.stored)
            EXPECT_EQ(tree.at(path), *c.stored);
        else
            EXPECT_EQ(tree.count(path), 0u);
    }
}

} // namespace
