/*
 * Tests the library calls that read, write and list settings stored in the registry below the
 * Korvath32 key. The fixture reaches the same registry directly through RegistryKey, so a test can
 * plant values, call the library and then compare the stored bytes. Several tests first call the
 * library with nothing stored and only then run makeInstallation(), so each test has to start from
 * an empty tree. Buffers given to the library carry guard bytes behind the size it is told. The
 * listing calls work in two steps: null arrays ask for the count and lengths, and a second call
 * fills arrays built from those numbers.
 */
#include "platform/registry.h"
#include "tests/qklib/library_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_literals;
using platform::RegistryKey;
using platform::RegStatus;

using GetParamFn = std::int32_t(std::uint32_t, char *, std::uint32_t, const char *);
using SetParamFn = std::int32_t(std::uint32_t, const char *, const char *);
using EnumSystemsFn = std::int32_t(char **, std::uint32_t *, std::uint32_t *);
using EnumValuesFn = std::int32_t(const char *, char **, std::uint32_t *, std::uint32_t *, char **,
                                  std::uint32_t *);
using SetSystemFn = std::int32_t(const char *);
using IsInstalledFn = std::int32_t(const char *);

// Systems is built from Root during start-up, and globals of one source file are initialised in
// the order they are defined, so Root has to stay first.
const std::string Root = "Korvath32";
const std::string Systems = Root + "\\Systems";

// Caller buffers with guard bytes after the size the library is told, so that a write past the
// size shows.
class GuardedBuffer
{
public:
    // Contents longer than the size are cut, so the guard bytes start out untouched. Bytes that
    // the contents don't cover also hold the mark.
    GuardedBuffer(std::size_t size, std::string_view contents = {})
        : bytes_(size + Guard, '#')
        , size_(size)
    {
        bytes_.replace(0, std::min(contents.size(), size), contents.substr(0, size));
    }
    char *data() { return bytes_.data(); }
    std::uint32_t size() const { return static_cast<std::uint32_t>(size_); }
    // The text up to its terminator, never past the size.
    std::string text() const
    {
        // The bounded search matters when the library leaves no terminator: the result is then the
        // whole sized part instead of running on into the guard.
        return std::string(bytes_.data(), ::strnlen(bytes_.data(), size_));
    }
    std::string bytes() const { return bytes_.substr(0, size_); }
    bool guardIntact() const { return bytes_.substr(size_) == std::string(Guard, '#'); }

private:
    // size() leaves these eight bytes out, so the library is never told about them.
    static constexpr std::size_t Guard = 8;
    std::string bytes_;
    std::size_t size_;
};

class RegistryParamsTest : public qktest::LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        if (HasFatalFailure())
            return;
        getParam = fn<GetParamFn>("QKGetRegistryParam");
        setParam = fn<SetParamFn>("QKSetRegistryParam");
        enumSystems = fn<EnumSystemsFn>("QKEnumSystems");
        enumValues = fn<EnumValuesFn>("QKEnumKeyValues");
        setSystem = fn<SetSystemFn>("QKSetSystem");
        isInstalled = fn<IsInstalledFn>("QKIsSystemInstalled");
    }

    // Creates the key when it is missing and opens it otherwise. Don't use it to ask whether a key
    // exists, since the question would create it; keyExists() and stored() open for reading
    // instead.
    static RegistryKey key(const std::string &path)
    {
        RegistryKey result;
        EXPECT_EQ(RegistryKey::classesRoot().createKey(path, platform::RegAccess::ReadWrite,
                                                       &result),
                  RegStatus::Ok);
        return result;
    }
    // The bytes are stored exactly as given, without a terminator, which lets tests plant
    // unterminated strings and binary data. Use storeText() for an ordinary string.
    static void store(const std::string &path, std::string_view name, std::string_view bytes,
                      std::uint32_t type = platform::RegString)
    {
        EXPECT_EQ(key(path).setValue(name, type, bytes), RegStatus::Ok);
    }
    // A string value as the suite stores it: the text and one terminator.
    static void storeText(const std::string &path, std::string_view name, std::string_view text)
    {
        store(path, name, std::string(text) + '\0');
    }
    // A missing key and a missing value both give nullopt, and looking creates neither.
    static std::optional<platform::RegValue> stored(const std::string &path, std::string_view name)
    {
        RegistryKey found;
        platform::RegValue value;
        if (RegistryKey::classesRoot().openKey(path, platform::RegAccess::Read, &found)
                    != RegStatus::Ok
            || found.readValue(name, &value) != RegStatus::Ok) {
            return std::nullopt;
        }
        return value;
    }
    // The stored bytes of a value, or "<missing>".
    static std::string storedBytes(const std::string &path, std::string_view name)
    {
        // The result includes the stored terminator, so expected texts need a trailing zero. The
        // placeholder has none and can't equal such a text.
        std::optional<platform::RegValue> value = stored(path, name);
        return value ? value->data : "<missing>";
    }
    static bool keyExists(const std::string &path)
    {
        RegistryKey found;
        return RegistryKey::classesRoot().openKey(path, platform::RegAccess::Read, &found)
                == RegStatus::Ok;
    }

    // Two systems, "Bench" active; each value names where it lives.
    void makeInstallation()
    {
        // Other tests lean on what is absent here as much as on what is present: Common has no
        // UserName. Rig\Sub lies below a system, so it does not add to the count of systems, which
        // is two.
        storeText(Systems, "Active System", "Bench");
        storeText(Root + "\\Common", "CompanyName", "common-company");
        storeText(Root + "\\Common", "Temp File Number", "common-temp-number");
        storeText(Root + "\\Paths\\Active", "Programs", "paths-programs");
        storeText(Root + "\\Paths\\Active", "Temp", "paths-temp");
        storeText(Root + "\\Paths\\Active", "System", "paths-system");
        storeText(Systems + "\\Bench", "Type", "bench-type");
        storeText(Systems + "\\Bench", "Session File", "bench-session");
        storeText(Systems + "\\Bench", "Config", "bench-config");
        storeText(Systems + "\\Bench", "Auto Overlay Data", "bench-overlay");
        storeText(Systems + "\\Rig", "Session File", "rig-session");
        storeText(Systems + "\\Rig\\Sub", "Session File", "rig-sub-session");
    }

    std::string read(std::uint32_t id, const char *system, std::int32_t *result = nullptr)
    {
        // The preset text lets the caller tell three outcomes apart: a stored value replaces it, a
        // missing one leaves it in place, and a refused id empties the buffer.
        GuardedBuffer buffer(64, "fallback"s + '\0');
        std::int32_t answer = getParam(id, buffer.data(), buffer.size(), system);
        if (result)
            *result = answer;
        EXPECT_TRUE(buffer.guardIntact());
        return buffer.text();
    }

    GetParamFn *getParam = nullptr;
    SetParamFn *setParam = nullptr;
    EnumSystemsFn *enumSystems = nullptr;
    EnumValuesFn *enumValues = nullptr;
    SetSystemFn *setSystem = nullptr;
    IsInstalledFn *isInstalled = nullptr;
};

// ---- Reading and writing by id ------------------------------------------------------------

struct IdCase
{
    // The top byte picks the group: 0x00 is Common, 0x01 is Paths\Active and 0xFF is a system's
    // key. The rest numbers the value within it, so 0xFF000009 is value 9 of a system, its Session
    // File.
    std::uint32_t id;
    // Null stands for the active system.
    const char *system;
    const char *expected;
};

TEST_F(RegistryParamsTest, IdsReadTheirGroupsKeyAndValue)
{
    makeInstallation();
    // The lists run up to the last valid number of each group: 0x0E for Common, 2 for the paths
    // and 0x23 for a system.
    const IdCase cases[] = {
            {0x00000000, nullptr, "common-company"},
            {0x0000000E, nullptr, "common-temp-number"},
            {0x01000000, nullptr, "paths-programs"},
            {0x01000001, nullptr, "paths-temp"},
            {0x01000002, nullptr, "paths-system"},
            {0xFF000000, nullptr, "bench-type"},
            {0xFF000009, nullptr, "bench-session"},
            {0xFF000017, nullptr, "bench-config"},
            {0xFF000023, nullptr, "bench-overlay"},
            {0xFF000009, "Rig", "rig-session"},
            {0xFF000009, "rig", "rig-session"}, // key names ignore case
            {0xFF000009, "Rig\\Sub", "rig-sub-session"}, // a key below a system's key
            {0x00000000, "Rig", "common-company"}, // a name only matters for systems
    };
    for (const IdCase &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << " " << (c.system ? c.system : ""));
        std::int32_t result = 0;
        EXPECT_EQ(read(c.id, c.system, &result), c.expected);
        EXPECT_EQ(result, 1);
    }
}

TEST_F(RegistryParamsTest, WritesStoreTextWithTerminatorAtTheIdsPlace)
{
    makeInstallation();
    EXPECT_EQ(setParam(0x00000002, "Heading one", nullptr), 1);
    EXPECT_EQ(setParam(0x01000001, "/tmp/suite", nullptr), 1);
    // The same id is written twice, for the active Bench and for Rig by name, with different
    // texts, so a write to the wrong system shows.
    EXPECT_EQ(setParam(0xFF00000B, "true", nullptr), 1);
    EXPECT_EQ(setParam(0xFF00000B, "false", "Rig"), 1);

    const struct
    {
        std::string key;
        const char *name;
        const char *text;
    } expected[] = {
            {Root + "\\Common", "Header 1", "Heading one"},
            {Root + "\\Paths\\Active", "Temp", "/tmp/suite"},
            {Systems + "\\Bench", "X-axis Unsorted", "true"},
            {Systems + "\\Rig", "X-axis Unsorted", "false"},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.key + " " + e.name);
        std::optional<platform::RegValue> value = stored(e.key, e.name);
        // This has to be an ASSERT, because the lines below dereference the value.
        ASSERT_TRUE(value);
        EXPECT_EQ(value->type, platform::RegString);
        EXPECT_EQ(value->data, std::string(e.text) + '\0');
    }
}

TEST_F(RegistryParamsTest, UnknownIdsFailEmptyTheBufferAndWriteNothing)
{
    makeInstallation();
    // The first three ids are one past the end of their groups, as 0x0F follows 0x0E. The others
    // have a number far out of range or a top byte that belongs to no group.
    const std::uint32_t ids[]
            = {0x0000000F, 0x01000003, 0xFF000024, 0x00FFFFFF, 0x02000000, 0xFE000000, 0x80000001};
    for (std::uint32_t id : ids) {
        SCOPED_TRACE(testing::Message() << std::hex << id);
        // Starting from 1 makes sure that the zero expected below was returned by the call.
        std::int32_t result = 1;
        EXPECT_EQ(read(id, nullptr, &result), "");
        EXPECT_EQ(result, 0);
        EXPECT_EQ(setParam(id, "stray", nullptr), 0);
    }
    // An unknown id has no value name to look up, so every value in the three group keys is
    // searched for the stray text.
    for (const std::string &path :
         {Root + "\\Common", Root + "\\Paths\\Active", Systems + "\\Bench"}) {
        platform::RegValue value;
        RegistryKey k = key(path);
        for (std::uint32_t i = 0; k.enumValue(i, &value) == RegStatus::Ok; ++i)
            EXPECT_NE(value.data, "stray"s + '\0') << path << " " << value.name;
    }
}

TEST_F(RegistryParamsTest, MissingKeysAndValuesKeepTheCallersFallback)
{
    // Nothing stored at all yet: group 0 and 1 keys are missing.
    std::int32_t result = 0;
    // A result of 1 does not mean that a value was found: the library also gives it when it leaves
    // the caller's text as the default.
    EXPECT_EQ(read(0x00000000, nullptr, &result), "fallback");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(read(0x01000001, nullptr, &result), "fallback");
    EXPECT_EQ(result, 1);

    makeInstallation();
    // Key present, value missing.
    EXPECT_EQ(read(0x00000001, nullptr, &result), "fallback");
    EXPECT_EQ(result, 1);
    // A named system that is not installed.
    EXPECT_EQ(read(0xFF000009, "Nowhere", &result), "fallback");
    EXPECT_EQ(result, 1);
}

TEST_F(RegistryParamsTest, WithoutActiveSystemSystemIdsFailWithEmptyBuffer)
{
    makeInstallation();
    // A missing value, and values that cannot name one system's key.
    const std::optional<std::string> activeValues[]
            = {std::nullopt, ""s,           "\\"s,      "Bench\\"s,
               "\\Bench"s,   "Rig\\\\Sub"s, "\0Bench"s, std::string(300, 'B')};
    for (const std::optional<std::string> &active : activeValues) {
        SCOPED_TRACE(active ? "\"" + *active + "\"" : "missing");
        if (active) {
            store(Systems, "Active System", *active + '\0');
        } else {
            // The missing case has to come first, while the value from makeInstallation() is still
            // there to be deleted.
            ASSERT_EQ(key(Systems).deleteValue("Active System"), RegStatus::Ok);
        }
        std::int32_t result = 1;
        // With no usable active system the buffer is emptied and the result is 0, unlike a named
        // system that is not installed, which keeps the fallback and gives 1.
        EXPECT_EQ(read(0xFF000017, nullptr, &result), "");
        EXPECT_EQ(result, 0);
        EXPECT_EQ(setParam(0xFF000017, "changed", nullptr), 0);
        // Common parameters do not need a system.
        EXPECT_EQ(read(0x00000000, nullptr, &result), "common-company");
        EXPECT_EQ(result, 1);
    }
    // The refused writes must have reached neither Bench nor the Systems key itself, where an
    // empty system name would lead.
    EXPECT_EQ(storedBytes(Systems + "\\Bench", "Config"), "bench-config"s + '\0');
    EXPECT_FALSE(stored(Systems, "Config"));
}

TEST_F(RegistryParamsTest, SystemNamesNeverAddressKeysOutsideTheirSystem)
{
    makeInstallation();
    // Bait that a name escaping its system's key would reach.
    storeText(Root, "Type", "escaped-root");
    // Each bait has the value name that id 0xFF000000 reads. If names were resolved like paths, an
    // empty one would find escaped-systems, ".." would find escaped-root and "..\Common"
    // escaped-common.
    storeText(Systems, "Type", "escaped-systems");
    storeText(Root + "\\Common", "Type", "escaped-common");
    const char *names[]
            = {"",          "\\",           "..",      "..\\..",     "/",           "..\\Common",
               "../Common", "\\..\\Common", "Bench\\", "\\\\Common", "Bench\\\\..", "./.."};
    for (const char *name : names) {
        SCOPED_TRACE("\""s + name + "\"");
        std::int32_t result = 0;
        // Reading treats a malformed name like a system that is not installed, so the fallback
        // stays and the result is 1. Writing has no fallback to offer and fails.
        EXPECT_EQ(read(0xFF000000, name, &result), "fallback");
        EXPECT_EQ(result, 1);
        EXPECT_EQ(setParam(0xFF000000, "overwritten", name), 0);
    }
    EXPECT_EQ(storedBytes(Root, "Type"), "escaped-root"s + '\0');
    EXPECT_EQ(storedBytes(Systems, "Type"), "escaped-systems"s + '\0');
    EXPECT_EQ(storedBytes(Root + "\\Common", "Type"), "escaped-common"s + '\0');
    EXPECT_EQ(storedBytes(Systems + "\\Bench", "Type"), "bench-type"s + '\0');
    // A registry may take ".." as an ordinary key name, so this checks that no write created such
    // a key.
    EXPECT_FALSE(keyExists(Systems + "\\.."));
}

TEST_F(RegistryParamsTest, WritesToMissingKeysFailAndCreateNothing)
{
    // Called before makeInstallation(), so the group's own key is missing. Reading accepts that,
    // but writing must fail and not create the key.
    EXPECT_EQ(setParam(0x00000000, "Acme", nullptr), 0);
    EXPECT_FALSE(keyExists(Root + "\\Common"));
    makeInstallation();
    EXPECT_EQ(setParam(0xFF000009, "x.ses", "Nowhere"), 0);
    EXPECT_FALSE(keyExists(Systems + "\\Nowhere"));
    // A null text is refused and doesn't clear or delete the value, as the next check shows.
    EXPECT_EQ(setParam(0x00000000, nullptr, nullptr), 0);
    EXPECT_EQ(storedBytes(Root + "\\Common", "CompanyName"), "common-company"s + '\0');
}

struct FitCase
{
    const char *what;
    std::string storedValue;
    std::uint32_t type;
    std::uint32_t size;
    // Bytes behind the terminator are included, since the library must leave them as they were.
    std::string expectedBytes; // the first size bytes of the buffer afterwards
};

TEST_F(RegistryParamsTest, ReadsTerminateWithinTheSizeOrLeaveTheBufferAlone)
{
    makeInstallation();
    const std::string before = "ZZZZZZZZ";
    // A string needs room for its terminator, stored or added. The six bytes of "abcde" with its
    // zero don't fit in 5, and the unterminated "abcd" needs 5, so it fits in 8 but not in 4. What
    // doesn't fit leaves the buffer whole instead of cutting the text.
    const FitCase cases[] = {
            {"string fits exactly", "abcd\0"s, platform::RegString, 5, "abcd\0"s},
            {"string one too long", "abcde\0"s, platform::RegString, 5, "ZZZZZ"},
            {"short string keeps the rest", "ab\0"s, platform::RegString, 8, "ab\0ZZZZZ"s},
            {"unterminated string", "abcd", platform::RegString, 8, "abcd\0ZZZ"s},
            {"unterminated filling the buffer", "abcd", platform::RegString, 4, "ZZZZ"},
            {"binary is raw and terminated", "\x01\x02\x03"s, platform::RegBinary, 4,
             "\x01\x02\x03\0"s},
            {"empty value", ""s, platform::RegBinary, 2, "\0Z"s},
            {"nothing fits in no bytes", "\0"s, platform::RegString, 0, ""},
    };
    for (const FitCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same value, type included, so the cases don't depend on their
        // order.
        store(Root + "\\Common", "UserName", c.storedValue, c.type);
        GuardedBuffer buffer(c.size, before.substr(0, c.size));
        // The result is 1 even where nothing was copied, so only the bytes tell whether the value
        // fitted.
        EXPECT_EQ(getParam(0x00000001, buffer.data(), buffer.size(), nullptr), 1);
        EXPECT_EQ(buffer.bytes(), c.expectedBytes);
        EXPECT_TRUE(buffer.guardIntact());
    }
}

// ---- Installed systems and key values -----------------------------------------------------

// Name buffers as callers make them: count buffers of longest + 1 bytes, each guarded.
struct NameArray
{
    NameArray(std::uint32_t count, std::uint32_t longest)
    {
        // Pointers are taken in a second loop because a growing vector moves its elements, and a
        // short string may keep its characters inside the object, so earlier pointers would
        // dangle.
        for (std::uint32_t i = 0; i < count; ++i)
            buffers.emplace_back(longest + 1, "old\0"s);
        for (GuardedBuffer &b : buffers)
            pointers.push_back(b.data());
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> result;
        for (const GuardedBuffer &b : buffers)
            result.push_back(b.text());
        return result;
    }
    bool guardsIntact() const
    {
        for (const GuardedBuffer &b : buffers) {
            if (!b.guardIntact())
                return false;
        }
        return true;
    }
    // The pointers lead into these buffers, so don't add buffers or copy the struct after
    // construction and go on using the pointers.
    std::vector<GuardedBuffer> buffers;
    std::vector<char *> pointers;
};

using Names = std::vector<std::string>;

TEST_F(RegistryParamsTest, EnumSystemsCountsThenNames)
{
    std::uint32_t count = 7;
    std::uint32_t longest = 7;
    EXPECT_EQ(enumSystems(nullptr, &count, &longest), 0) << "no Systems key";

    makeInstallation();
    storeText(Systems + "\\alpha", "Type", "a");
    ASSERT_EQ(enumSystems(nullptr, &count, &longest), 1);
    // The systems are alpha, Bench and Rig. The longest length of 5 leaves out the terminator, for
    // which NameArray adds one byte.
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(longest, 5u);

    NameArray names(count, longest);
    ASSERT_EQ(enumSystems(names.pointers.data(), &count, &longest), 1);
    EXPECT_EQ(count, 3u);
    // Names come sorted without regard to case. By byte value alpha would come last, which is also
    // where it was created.
    EXPECT_EQ(names.texts(), (Names {"alpha", "Bench", "Rig"}));
    EXPECT_TRUE(names.guardsIntact());
}

struct RaceCase
{
    const char *what;
    const char *added; // a system added between the two calls, or null
    const char *removed; // a system removed between them, or null
    // The result, count and names of the second call, which is made with the sizes of the first.
    std::int32_t result;
    std::uint32_t count;
    Names names;
};

TEST_F(RegistryParamsTest, EnumSystemsNeverFillsPastTheFirstCallsSizes)
{
    // Each case starts with Bench and Rig, so there are two buffers for names of up to 5
    // characters. Zeta sorts third and is not reached, while Cell sorts second and pushes Rig out.
    // Aardvark-Rig comes first with 12 characters, so the call fails with no name given. Without
    // Rig only one name is left for two buffers, which also counts as a failure.
    const RaceCase cases[] = {
            {"added after the others", "Zeta", nullptr, 1, 2, {"Bench", "Rig"}},
            {"added first with a longer name", "Aardvark-Rig", nullptr, 0, 0, {"", ""}},
            {"added in between", "Cell", nullptr, 1, 2, {"Bench", "Cell"}},
            {"removed", nullptr, "Rig", 0, 1, {"Bench", ""}},
    };
    for (const RaceCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what the previous case added, or the count of two below would not hold. The
        // answer is ignored because there is nothing to delete the first time.
        RegistryKey::classesRoot().deleteKey(Root);
        makeInstallation();
        std::uint32_t count = 0;
        std::uint32_t longest = 0;
        ASSERT_EQ(enumSystems(nullptr, &count, &longest), 1);
        ASSERT_EQ(count, 2u);
        ASSERT_EQ(longest, 5u);
        if (c.added)
            storeText(Systems + "\\" + c.added, "Type", "t");
        if (c.removed) {
            // Rig still holds the key Sub, so the deletion has to take everything below it as
            // well.
            ASSERT_EQ(key(Systems).deleteKey(c.removed), RegStatus::Ok);
        }

        NameArray names(count, longest);
        EXPECT_EQ(enumSystems(names.pointers.data(), &count, &longest), c.result);
        EXPECT_EQ(count, c.count);
        EXPECT_LE(longest, 5u);
        // Buffers without a name must read as empty, not as the "old" they were filled with.
        EXPECT_EQ(names.texts(), c.names);
        EXPECT_TRUE(names.guardsIntact());
    }
}

TEST_F(RegistryParamsTest, EnumKeyValuesGivesNamesAndDataInWritingOrder)
{
    const std::string tools = Root + "\\Applications\\Tools";
    storeText(tools, "Zed", "/opt/zed");
    storeText(tools, "Editor", "/usr/bin/editor|-n");
    // Two bytes without a terminator, to see whether the library adds one.
    store(tools, "Raw", "\x01\x02", platform::RegBinary);

    std::uint32_t count = 0;
    std::uint32_t longestName = 0;
    std::uint32_t longestData = 0;
    ASSERT_EQ(enumValues(tools.c_str(), nullptr, &count, &longestName, nullptr, &longestData), 1);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(longestName, 6u);
    // Unlike the name length, this one counts the terminator: 18 characters and one zero.
    EXPECT_EQ(longestData, 19u); // the editor's text and its terminator

    NameArray names(count, longestName);
    NameArray data(count, longestData);
    ASSERT_EQ(enumValues(tools.c_str(), names.pointers.data(), &count, &longestName,
                         data.pointers.data(), &longestData),
              1);
    EXPECT_EQ(count, 3u);
    // Values keep the order in which they were written, unlike the sorted system names; sorting
    // would put Editor first.
    EXPECT_EQ(names.texts(), (Names {"Zed", "Editor", "Raw"}));
    EXPECT_EQ(data.texts(), (Names {"/opt/zed", "/usr/bin/editor|-n", "\x01\x02"}));
    EXPECT_EQ(data.buffers[2].bytes().substr(0, 3), "\x01\x02\0"s);
    EXPECT_TRUE(names.guardsIntact());
    EXPECT_TRUE(data.guardsIntact());

    // Names only, as the Tools menu asks; a value added since must not overflow.
    storeText(tools, "A much longer tool name", "/bin/true");
    // The count and name length are still those from before the addition. The new name has 23
    // characters, but it was written fourth and only three are asked for, so the call succeeds.
    NameArray only(count, longestName);
    EXPECT_EQ(enumValues(tools.c_str(), only.pointers.data(), &count, &longestName, nullptr,
                         nullptr),
              1);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(only.texts(), (Names {"Zed", "Editor", "Raw"}));
    EXPECT_TRUE(only.guardsIntact());
}

TEST_F(RegistryParamsTest, EnumKeyValuesRefusesWhatItCannotFillSafely)
{
    const std::string tools = Root + "\\Applications\\Tools";
    std::uint32_t count = 0;
    std::uint32_t longestName = 0;
    EXPECT_EQ(enumValues(tools.c_str(), nullptr, &count, &longestName, nullptr, nullptr), 0)
            << "missing key";
    storeText(tools, "Zed", "/opt/zed");
    ASSERT_EQ(enumValues(tools.c_str(), nullptr, &count, &longestName, nullptr, nullptr), 1);
    NameArray names(count, longestName);
    NameArray data(count, 8);
    // Data buffers without their size.
    EXPECT_EQ(enumValues(tools.c_str(), names.pointers.data(), &count, &longestName,
                         data.pointers.data(), nullptr),
              0);
    // The buffers still hold their first text, so the call was refused before it wrote anything to
    // them.
    EXPECT_EQ(data.texts(), (Names {"old"}));
    // Data longer than the size the caller says its buffers have.
    std::uint32_t longestData = 4;
    EXPECT_EQ(enumValues(tools.c_str(), names.pointers.data(), &count, &longestName,
                         data.pointers.data(), &longestData),
              0);
    // Here the failure came while filling, so the count drops to zero and the data buffer is
    // emptied.
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(data.texts(), (Names {""}));
    EXPECT_TRUE(data.guardsIntact());
}

TEST_F(RegistryParamsTest, SetSystemChangesTheActiveSystem)
{
    EXPECT_EQ(setSystem("Rig"), 0) << "no Systems key";
    EXPECT_FALSE(keyExists(Systems));

    makeInstallation();
    ASSERT_EQ(setSystem("Rig"), 1);
    EXPECT_EQ(storedBytes(Systems, "Active System"), "Rig\0"s);
    // A null system must follow the change at once, with no further call in between.
    EXPECT_EQ(read(0xFF000009, nullptr), "rig-session");

    // These names are malformed as key paths: empty, or with a separator at the start, at the end
    // or doubled. Each must leave Rig active.
    for (const char *name : {"", "\\", "\\Bench", "Bench\\", "Rig\\\\Sub"}) {
        SCOPED_TRACE("\""s + name + "\"");
        EXPECT_EQ(setSystem(name), 0);
    }
    EXPECT_EQ(setSystem(nullptr), 0);
    EXPECT_EQ(storedBytes(Systems, "Active System"), "Rig\0"s);
}

TEST_F(RegistryParamsTest, IsSystemInstalledMatchesTypesIgnoringCase)
{
    EXPECT_EQ(isInstalled("MX610"), 0) << "no Systems key";

    storeText(Systems + "\\Bench", "Type", "MX610");
    // Called only for its side effect of creating the key.
    key(Systems + "\\Chassis"); // no "Type" yet
    EXPECT_EQ(isInstalled("mx610"), 1);
    // The whole type has to match, so a leading part of MX610 is not enough. Finding no match also
    // takes the search through every system.
    EXPECT_EQ(isInstalled("MX61"), 0);
    // The search has gone past Chassis now, which got "None" written.
    EXPECT_EQ(storedBytes(Systems + "\\Chassis", "Type"), "None\0"s);
    // The text that the search itself wrote now counts as an ordinary type.
    EXPECT_EQ(isInstalled("none"), 1);
    EXPECT_EQ(isInstalled(nullptr), 0);
}

} // namespace
