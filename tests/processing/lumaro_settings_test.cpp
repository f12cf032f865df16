#include "processing/lumaro_settings.h"

#include "platform/registry.h"
#include "support/registry_values.h"
#include "tests/common/session_fixture.h"

#include <functional>
#include <optional>
#include <string>

namespace {

using LUMARO_SETTINGS::LumaroSettings;
using platform::RegAccess;
using platform::RegistryKey;
using platform::RegStatus;
using platform::RegValue;

const std::string LumaroPath = "Korvath32\\Applications\\Common\\Lumaro";

class LumaroSettingsTest : public qktest::SessionTest
{
protected:
    static void activeSystem(const std::string &name, const std::string &type)
    {
        ASSERT_TRUE(SetSuiteRegString("Systems", "Active System", name));
        ASSERT_TRUE(SetSuiteRegString("Systems\\" + name, "Type", type));
    }

    static std::optional<RegValue> stored(std::string_view name)
    {
        RegistryKey key;
        if (RegistryKey::classesRoot().openKey(LumaroPath, RegAccess::Read, &key) != RegStatus::Ok)
            return std::nullopt;
        RegValue value;
        if (key.readValue(name, &value) != RegStatus::Ok)
            return std::nullopt;
        return value;
    }

    static void store(std::string_view name, std::uint32_t type, std::string_view data)
    {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::classesRoot().createKey(LumaroPath, RegAccess::ReadWrite, &key),
                  RegStatus::Ok);
        ASSERT_EQ(key.setValue(name, type, data), RegStatus::Ok);
    }

    static std::string bytes(std::initializer_list<int> values)
    {
        std::string out;
        for (int v : values)
            out += static_cast<char>(v);
        return out;
    }

    LumaroSettings settings;
};

// Every value read from an empty store: the answer and the bytes created, for a system type in
// the set and one outside it.
TEST_F(LumaroSettingsTest, FirstReadsCreateTheDefaultsOfTheSystemType)
{
    struct Case
    {
        const char *type;
        int smoothing;
        int speed;
    } cases[] = {{"QM480", 10, 11}, {"Motrel", 10, 11},  {"Pedrel", 10, 11},
                 {"QM410", 10, 11}, {"Chassis", 40, 10}, {"", 40, 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        RegistryKey::classesRoot().deleteKey(LumaroPath);
        activeSystem("Bench 1", c.type);
        EXPECT_EQ(settings.GetSmoothingAmount(), c.smoothing);
        EXPECT_EQ(settings.GetSpeedChannel(), c.speed);
        EXPECT_EQ(settings.DefaultSmoothingAmount(), c.smoothing);
        EXPECT_EQ(settings.DefaultSpeedChannel(), c.speed);
        EXPECT_EQ(settings.GetRpmIncrement(), 100);
        EXPECT_EQ(settings.GetCounterChannel(), 93);
        EXPECT_EQ(settings.GetPercentNoiseRejection(), 70);
        EXPECT_FALSE(settings.GetLumaroEnabled());
        EXPECT_TRUE(settings.GetDefaultsEnabled());
        EXPECT_FALSE(settings.GetNoiseRejectionEnabled());
        EXPECT_TRUE(settings.GetBackupsEnabled());
        EXPECT_FALSE(settings.GetCoastdownEnabled());

        const struct
        {
            const char *name;
            std::string data;
        } created[] = {
                {"lumaroEnabled", bytes({0})},      {"smoothingAmount", bytes({c.smoothing, 0})},
                {"rpmIncrement", bytes({100, 0})},  {"speedChannel", bytes({c.speed, 0})},
                {"counterChannel", bytes({93, 0})}, {"percentNoiseRejection", bytes({70, 0})},
                {"defaultsEnabled", bytes({1})},    {"noiseRejectionEnabled", bytes({0})},
                {"backupsEnabled", bytes({1})},     {"coastdownEnabled", bytes({0})},
        };
        for (const auto &value : created) {
            SCOPED_TRACE(value.name);
            std::optional<RegValue> found = stored(value.name);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->type, platform::RegBinary);
            EXPECT_EQ(found->data, value.data);
        }
    }
}

TEST_F(LumaroSettingsTest, SupportedTypesAreExactTexts)
{
    const struct
    {
        const char *type;
        bool supported;
    } cases[] = {{"QM480", true},  {"qm480", false},  {"QM480 ", false},
                 {"Motrel", true}, {"MOTREL", false}, {"Pedrel", true},
                 {"QM410", true},  {"QM41", false},   {"", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        activeSystem("Cell", c.type);
        EXPECT_EQ(settings.IsSupportedSystem(), c.supported);
        EXPECT_EQ(settings.IsNotSupportedSystem(), !c.supported);
    }
}

TEST_F(LumaroSettingsTest, ActiveSystemThatCannotBeFoundIsNotSupported)
{
    // No "Active System" at all, and nothing is created for it.
    EXPECT_FALSE(settings.IsSupportedSystem());
    std::string name;
    EXPECT_FALSE(GetSuiteRegString("Systems", "Active System", name, 260, false));

    // A name whose key holds no type.
    ASSERT_TRUE(SetSuiteRegString("Systems", "Active System", "Missing"));
    EXPECT_FALSE(settings.IsSupportedSystem());
    std::string type;
    EXPECT_FALSE(GetSuiteRegString("Systems\\Missing", "Type", type, 260, false));
}

TEST_F(LumaroSettingsTest, SystemNameWithBackslashIsRefused)
{
    // "A\B" would reach the key of system "B" below "A"; its type must not count.
    ASSERT_TRUE(SetSuiteRegString("Systems\\A\\B", "Type", "QM480"));
    ASSERT_TRUE(SetSuiteRegString("Systems", "Active System", "A\\B"));
    EXPECT_FALSE(settings.IsSupportedSystem());
    EXPECT_EQ(settings.GetSmoothingAmount(), 40);
    EXPECT_EQ(settings.GetSpeedChannel(), 10);

    // The same type under a plain name is supported, so only the name made the difference.
    ASSERT_TRUE(SetSuiteRegString("Systems\\B", "Type", "QM480"));
    ASSERT_TRUE(SetSuiteRegString("Systems", "Active System", "B"));
    EXPECT_TRUE(settings.IsSupportedSystem());
}

TEST_F(LumaroSettingsTest, EveryValueRoundTrips)
{
    struct Number
    {
        const char *name;
        std::function<bool(std::uint16_t)> set;
        std::function<std::uint16_t()> get;
    } numbers[] = {
            {"smoothingAmount", [&](std::uint16_t v) { return settings.SetSmoothingAmount(v); },
             [&] { return settings.GetSmoothingAmount(); }},
            {"rpmIncrement", [&](std::uint16_t v) { return settings.SetRpmIncrement(v); },
             [&] { return settings.GetRpmIncrement(); }},
            {"speedChannel", [&](std::uint16_t v) { return settings.SetSpeedChannel(v); },
             [&] { return settings.GetSpeedChannel(); }},
            {"counterChannel", [&](std::uint16_t v) { return settings.SetCounterChannel(v); },
             [&] { return settings.GetCounterChannel(); }},
            {"percentNoiseRejection",
             [&](std::uint16_t v) { return settings.SetPercentNoiseRejection(v); },
             [&] { return settings.GetPercentNoiseRejection(); }},
    };
    for (const Number &n : numbers) {
        SCOPED_TRACE(n.name);
        for (std::uint16_t v : {std::uint16_t(0), std::uint16_t(0x1234), std::uint16_t(65535)}) {
            ASSERT_TRUE(n.set(v));
            EXPECT_EQ(n.get(), v);
            std::optional<RegValue> found = stored(n.name);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->type, platform::RegBinary);
            EXPECT_EQ(found->data, bytes({v & 0xFF, v >> 8}));
        }
    }

    struct Flag
    {
        const char *name;
        std::function<bool(bool)> set;
        std::function<bool()> get;
    } flags[] = {
            {"lumaroEnabled", [&](bool v) { return settings.SetLumaroEnabled(v); },
             [&] { return settings.GetLumaroEnabled(); }},
            {"defaultsEnabled", [&](bool v) { return settings.SetDefaultsEnabled(v); },
             [&] { return settings.GetDefaultsEnabled(); }},
            {"noiseRejectionEnabled", [&](bool v) { return settings.SetNoiseRejectionEnabled(v); },
             [&] { return settings.GetNoiseRejectionEnabled(); }},
            {"backupsEnabled", [&](bool v) { return settings.SetBackupsEnabled(v); },
             [&] { return settings.GetBackupsEnabled(); }},
            {"coastdownEnabled", [&](bool v) { return settings.SetCoastdownEnabled(v); },
             [&] { return settings.GetCoastdownEnabled(); }},
    };
    for (const Flag &f : flags) {
        SCOPED_TRACE(f.name);
        for (bool v : {true, false, true}) {
            ASSERT_TRUE(f.set(v));
            EXPECT_EQ(f.get(), v);
            std::optional<RegValue> found = stored(f.name);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->data, bytes({v ? 1 : 0}));
        }
    }
}

// A stored value of another size or type answers the default for that read and stays as it was.
TEST_F(LumaroSettingsTest, UnreadableValueGivesItsDefaultAndIsKept)
{
    activeSystem("Bench", "QM480");
    const auto smoothing = [&] { return int(settings.GetSmoothingAmount()); };
    const auto speed = [&] { return int(settings.GetSpeedChannel()); };
    const auto enabled = [&] { return int(settings.GetLumaroEnabled()); };
    const auto backups = [&] { return int(settings.GetBackupsEnabled()); };
    const struct
    {
        const char *name;
        std::uint32_t type;
        std::string data;
        std::function<int()> read;
        int expected;
    } cases[] = {
            {"smoothingAmount", platform::RegBinary, bytes({5}), smoothing, 10},
            {"smoothingAmount", platform::RegBinary, bytes({5, 0, 0}), smoothing, 10},
            {"smoothingAmount", platform::RegDword, bytes({5, 0}), smoothing, 10},
            {"speedChannel", platform::RegString, bytes({'9', 0}), speed, 11},
            {"lumaroEnabled", platform::RegBinary, bytes({1, 0}), enabled, 0},
            {"backupsEnabled", platform::RegBinary, std::string(), backups, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        store(c.name, c.type, c.data);
        EXPECT_EQ(c.read(), c.expected);
        std::optional<RegValue> found = stored(c.name);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->type, c.type);
        EXPECT_EQ(found->data, c.data);
    }
    // The same values, once stored right, are read as stored.
    store("smoothingAmount", platform::RegBinary, bytes({5, 0}));
    EXPECT_EQ(settings.GetSmoothingAmount(), 5);
    store("lumaroEnabled", platform::RegBinary, bytes({1}));
    EXPECT_TRUE(settings.GetLumaroEnabled());
}

TEST_F(LumaroSettingsTest, FourByteValueIsANumberInAFloat)
{
    EXPECT_EQ(settings.GetFloat("gain", 12.0f), 12.0f);
    std::optional<RegValue> created = stored("gain");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->type, platform::RegBinary);
    EXPECT_EQ(created->data, bytes({12, 0, 0, 0}));

    ASSERT_TRUE(settings.SetFloat("gain", -300.0f));
    EXPECT_EQ(stored("gain")->data, bytes({0xD4, 0xFE, 0xFF, 0xFF}));
    EXPECT_EQ(settings.GetFloat("gain", 1.0f), -300.0f);

    store("gain", platform::RegBinary, bytes({1, 2}));
    EXPECT_EQ(settings.GetFloat("gain", 7.0f), 7.0f);
    // A number no 32-bit value holds is refused, and the stored value stays.
    EXPECT_FALSE(settings.SetFloat("gain", 1e20f));
    EXPECT_EQ(stored("gain")->data, bytes({1, 2}));
}

} // namespace
