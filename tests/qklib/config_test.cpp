// Configuration records: the check, the digest, the live and the loaded source, and the
// controller table queries.

#include "support/byte_order.h"
#include "tests/qklib/comms_fixture.h"
#include "tests/qklib/config_records.h"

#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// These places are the tests' choice; the record's head points to them. The channel table ends at
// 96 + 3 * 139 = 513 and the modes end at 520 + 40 = 560, so channel table, controller table and
// name do not overlap.
constexpr std::size_t TableAt = 520;
constexpr std::size_t NameAt = 600;

std::uint32_t getLE(const std::uint8_t *bytes, std::size_t offset, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | bytes[offset + i];
    return value;
}

// A configuration record laid out as the controller writes it: big-endian words, the name and
// controller table at the offsets its head names, a channel table of three-byte entries at 96.
struct ConfigBuilder
{
    // Open to the tests, which change single fields before finish() adds length and checksum, so
    // that such a record still passes the check.
    std::string bytes;

    explicit ConfigBuilder(std::size_t size = 700, std::string_view name = "ENGINE01",
                           std::uint16_t id = 0x1234)
        : bytes(size, '\0')
    {
        qkbytes::writeBE16(bytes.data(), 0, 0x5678);
        qkbytes::writeBE16(bytes.data(), 8, NameAt);
        qkbytes::writeBE16(bytes.data(), 10, TableAt);
        qkbytes::writeBE16(bytes.data(), 12, id);
        bytes.replace(NameAt, name.size(), name);
        for (int channel = 1; channel <= 139; ++channel)
            bytes[96 + 3 * (channel - 1)] = static_cast<char>(0x80);
    }

    ConfigBuilder &channel(int number, std::uint8_t type, std::uint16_t descriptor)
    {
        // Channels count from 1: channel 77 lies at 96 + 3 * 76 = 324. The type byte comes first,
        // then the big-endian descriptor.
        const std::size_t entry = 96 + 3 * (number - 1);
        bytes[entry] = static_cast<char>(type);
        qkbytes::writeBE16(bytes.data(), entry + 1, descriptor);
        return *this;
    }

    // Both names have 7 bytes, at 16 and 23 of the table, and a name of 7 letters fills its field
    // without a terminator. The ten signed mode bytes from 30 on hold five for the first
    // controller and then five for the second; modes left out stay zero, surplus ones are ignored.
    ConfigBuilder &controllers(std::uint8_t type, std::uint8_t count, std::string_view first,
                               std::string_view second, std::vector<std::int8_t> modes)
    {
        bytes[TableAt + 2] = static_cast<char>(type);
        bytes[TableAt + 3] = static_cast<char>(count);
        bytes.replace(TableAt + 16, first.size(), first);
        bytes.replace(TableAt + 23, second.size(), second);
        for (std::size_t i = 0; i < modes.size() && i < 10; ++i)
            bytes[TableAt + 30 + i] = static_cast<char>(modes[i]);
        return *this;
    }

    // The length word covers everything after the first four bytes; the checksum is their sum.
    std::string finish() const
    {
        // Works on a copy, so the builder can be changed and finished again. The length goes in
        // before the sum is taken because the sum, kept to 16 bits, covers the length word too.
        std::string out = bytes;
        qkbytes::writeBE16(out.data(), 4, static_cast<std::uint32_t>(out.size() - 4));
        std::uint16_t sum = 0;
        for (std::size_t i = 4; i < out.size(); ++i)
            sum = static_cast<std::uint16_t>(sum + static_cast<std::uint8_t>(out[i]));
        qkbytes::writeBE16(out.data(), 2, sum);
        return out;
    }
};

std::string text(const char *name)
{
    // Building a string from null is undefined, and the tests must tell a null answer (nothing
    // loaded) from an empty name.
    return name == nullptr ? std::string("<null>") : std::string(name);
}

// Drives the configuration exports for two sources: 0 is the live configuration, which goes into
// shared memory and sets byte 21 of the control block, 1 the loaded one, which leaves both alone.
// load_ takes a file, or null to have the communications program transfer the record; the query
// functions then answer from the source named in the call.
class ConfigTest : public qktest::CommsTest
{
protected:
    void SetUp() override
    {
        CommsTest::SetUp();
        if (HasFatalFailure())
            return;
        load_ = fn<std::int32_t(const char *, std::int32_t, std::int32_t)>("QKLoadConfig");
        name_ = fn<char *(std::int32_t, std::int32_t)>("QKGetConfigFilename");
        systemType_ = fn<std::int32_t(std::int32_t, std::int32_t)>("QKGetControlSystemType");
        count_ = fn<std::int32_t(std::int32_t, std::int32_t)>("QKGetControllerCount");
        controllerName_ = fn<char *(std::int32_t, std::int32_t)>("QKGetControllerName");
        mode_ = fn<std::int32_t(std::int32_t, std::int32_t, std::int32_t)>("QKGetControllerMode");
    }

    // Byte 21 of the control block is 1 after a live load and 0 after a failed one; at() throws if
    // the segment could not be opened.
    std::uint8_t liveState() { return controlBytes().at(21); }

    std::vector<std::uint8_t> segment(const char *name, std::size_t size)
    {
        auto mapping = platform::SharedMemory::openExisting(name);
        EXPECT_TRUE(mapping) << name;
        if (!mapping)
            return {};
        return {mapping->data(), mapping->data() + size};
    }

    // The source is not at the same place in each call: load_ takes it second, name_, systemType_
    // and count_ first, controllerName_ after the controller index, mode_ last, after the mode
    // index and the controller.
    std::int32_t (*load_)(const char *, std::int32_t, std::int32_t) = nullptr;
    char *(*name_)(std::int32_t, std::int32_t) = nullptr;
    std::int32_t (*systemType_)(std::int32_t, std::int32_t) = nullptr;
    std::int32_t (*count_)(std::int32_t, std::int32_t) = nullptr;
    char *(*controllerName_)(std::int32_t, std::int32_t) = nullptr;
    std::int32_t (*mode_)(std::int32_t, std::int32_t, std::int32_t) = nullptr;
};

TEST_F(ConfigTest, CheckRefusesDamagedRecordsAndUnloadsTheSource)
{
    const std::string smallest = qktest::smallestConfigRecord();
    std::string checksum = smallest;
    qkbytes::writeBE16(checksum.data(), 2, 256);
    std::string magic = smallest;
    qkbytes::writeBE16(magic.data(), 0, 0x5679);
    // A hostile length word would take the sum far past the bytes read.
    std::string length = smallest;
    qkbytes::writeBE16(length.data(), 4, 0xFFFF);
    const std::string good = ConfigBuilder().finish();
    // A good record padded to 8193 bytes. The zeros lie behind the range of the length word, so
    // magic, length and checksum still hold and only the size can cause the refusal.
    const std::string tooLong = good + std::string(8192 - good.size() + 1, '\0');

    struct Case
    {
        const char *name;
        std::string path;
        std::int32_t result;
    };
    const std::vector<Case> cases = {
            {"smallest valid record", writeFile("small.cfa", smallest).string(), 0},
            {"wrong checksum", writeFile("sum.cfa", checksum).string(), 4},
            {"wrong magic", writeFile("magic.cfa", magic).string(), 4},
            {"length past the bytes read", writeFile("length.cfa", length).string(), 4},
            {"one byte longer than a record", writeFile("long.cfa", tooLong).string(), 4},
            {"shorter than the head", writeFile("short.cfa", "\x56\x78").string(), 4},
            {"missing file", file("absent.cfa").string(), 6},
    };
    const std::string goodPath = writeFile("good.cfa", good).string();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded anew for each case, so that a refused record has a configuration to unload.
        ASSERT_EQ(load_(goodPath.c_str(), 1, 0), 0);
        ASSERT_EQ(text(name_(1, 0)), "ENGINE01");
        EXPECT_EQ(load_(c.path.c_str(), 1, 0), c.result);
        if (c.result != 0) {
            EXPECT_EQ(name_(1, 0), nullptr) << "a failed load leaves no configuration";
            EXPECT_EQ(systemType_(1, 0), -1);
        }
    }
}

TEST_F(ConfigTest, LoadedSourceLeavesTheLiveConfigurationAlone)
{
    const std::string live = writeFile("live.cfa", ConfigBuilder(700, "LIVECFG").finish());
    const std::string other = writeFile("other.cfa", ConfigBuilder(700, "OTHER").finish());
    ASSERT_EQ(load_(live.c_str(), 0, 0), 0);
    const std::vector<std::uint8_t> control = controlBytes();
    const std::vector<std::uint8_t> digest = segment("QKCurrentDataConfigBuff", 8192);
    EXPECT_EQ(control.at(21), 1);

    EXPECT_EQ(load_(other.c_str(), 1, 0), 0);
    EXPECT_EQ(text(name_(1, 0)), "OTHER");
    EXPECT_EQ(text(name_(0, 0)), "LIVECFG");
    EXPECT_EQ(controlBytes(), control);
    EXPECT_EQ(segment("QKCurrentDataConfigBuff", 8192), digest);

    // And a failed load of the loaded source does not touch byte 21 either.
    EXPECT_EQ(load_(file("absent.cfa").c_str(), 1, 0), 6);
    EXPECT_EQ(liveState(), 1);
    EXPECT_EQ(text(name_(0, 0)), "LIVECFG");
}

TEST_F(ConfigTest, LiveLoadFillsTheSharedCopyAndDigest)
{
    ConfigBuilder builder(700, "ENGINE01", 0xBEEF);
    // The first, a middle and the last channel, so a wrong step or start shows; channel 2 keeps
    // the builder's 0x80.
    builder.channel(1, 0, 0x0300).channel(77, 5, 0x0280).channel(139, 6, 0x0123);
    const std::string record = builder.finish();
    ASSERT_EQ(load_(writeFile("engine.cfa", record).c_str(), 0, 0), 0);
    EXPECT_EQ(liveState(), 1);

    const std::vector<std::uint8_t> raw = segment("QKRawCurrentDataConfigBuff", 8192);
    ASSERT_EQ(raw.size(), 8192u);
    EXPECT_EQ(std::string(raw.begin(), raw.begin() + record.size()), record);
    EXPECT_EQ(raw[record.size()], 0) << "the rest of the record is cleared";

    // 24 head bytes and 139 entries of 6 make 858.
    const std::vector<std::uint8_t> digest = segment("QKCurrentDataConfigBuff", 858);
    ASSERT_EQ(digest.size(), 858u);
    // The digest is little-endian, unlike the record: the id bytes BE EF become EF BE.
    EXPECT_EQ(getLE(digest.data(), 0, 2), 1u);
    EXPECT_EQ(getLE(digest.data(), 2, 2), 0xBEEFu);
    // The name field is 18 bytes, 4 to 21. The literal needs its length given, as it would
    // otherwise end at the first zero.
    EXPECT_EQ(std::string(digest.begin() + 4, digest.begin() + 22),
              std::string("ENGINE01\0\0\0\0\0\0\0\0\0\0", 18));
    EXPECT_EQ(getLE(digest.data(), 22, 2), record.size() - 4);
    struct Entry
    {
        int channel;
        std::uint8_t type;
        std::uint32_t offset;
    };
    for (const Entry &e : {Entry {1, 0, 0x0300}, Entry {2, 0x80, 0}, Entry {77, 5, 0x0280},
                           Entry {139, 6, 0x0123}}) {
        SCOPED_TRACE(e.channel);
        // An entry is the type, a zero byte and a 4-byte offset taken from the descriptor; channel
        // 77 lies at 24 + 6 * 76 = 480.
        const std::size_t at = 24 + 6 * (e.channel - 1);
        EXPECT_EQ(digest[at], e.type);
        EXPECT_EQ(digest[at + 1], 0);
        EXPECT_EQ(getLE(digest.data(), at + 2, 4), e.offset);
    }
}

TEST_F(ConfigTest, DigestNameStaysInsideTheRecordAndTheField)
{
    // A name longer than the field runs to the very end of the record, unterminated.
    ConfigBuilder longName(620, "");
    for (std::size_t i = NameAt; i < 620; ++i)
        longName.bytes[i] = static_cast<char>('A' + (i - NameAt) % 26);
    ASSERT_EQ(load_(writeFile("long.cfa", longName.finish()).c_str(), 0, 0), 0);
    EXPECT_EQ(text(name_(0, 0)), "ABCDEFGHIJ");
    std::vector<std::uint8_t> digest = segment("QKCurrentDataConfigBuff", 24);
    // Ten letters take bytes 4 to 13; the other 8 of the field must be zero.
    EXPECT_EQ(std::vector<std::uint8_t>(digest.begin() + 14, digest.begin() + 22),
              std::vector<std::uint8_t>(8, 0));

    // A name offset outside the record gives an empty name, not bytes from behind it.
    ConfigBuilder outside(700);
    // 8000 is past the 700-byte record but inside the 8192-byte buffer, so a check against the
    // buffer alone would not do.
    qkbytes::writeBE16(outside.bytes.data(), 8, 8000);
    ASSERT_EQ(load_(writeFile("outside.cfa", outside.finish()).c_str(), 0, 0), 0);
    EXPECT_EQ(text(name_(0, 0)), "");

    // Channel entries that lie past a short record read as no channel.
    std::string tiny(98, '\0');
    qkbytes::writeBE16(tiny.data(), 0, 0x5678);
    qkbytes::writeBE16(tiny.data(), 4, 94); // the record ends at 98, inside channel 1's entry
    qkbytes::writeBE16(tiny.data(), 2, 94);
    ASSERT_EQ(load_(writeFile("tiny.cfa", tiny).c_str(), 0, 0), 0);
    digest = segment("QKCurrentDataConfigBuff", 858);
    // 0xFF marks a channel without a whole entry in the record; channel 139's digest entry starts
    // at 852.
    EXPECT_EQ(digest[24], 0xFF);
    EXPECT_EQ(digest[24 + 6 * 138], 0xFF);
}

TEST_F(ConfigTest, ControllerQueriesFollowTheTable)
{
    const std::string two = writeFile(
            "two.cfa",
            ConfigBuilder()
                    .controllers(2, 2, "FULLNAM", "SECOND", {5, 0, -3, 1, 2, 9, 8, 7, 6, 4})
                    .finish());
    ASSERT_EQ(load_(two.c_str(), 1, 0), 0);
    EXPECT_EQ(systemType_(1, 0), 2);
    EXPECT_EQ(count_(1, 0), 2);
    // A full 7-character name is handed back terminated, not run into the next one.
    EXPECT_EQ(text(controllerName_(0, 1)), "FULLNAM");
    EXPECT_EQ(text(controllerName_(1, 1)), "SECOND");
    EXPECT_EQ(controllerName_(2, 1), nullptr);
    EXPECT_EQ(controllerName_(-1, 1), nullptr);
    struct Mode
    {
        std::int32_t index;
        std::int32_t controller;
        std::int32_t result;
    };
    // A mode is byte index + 5 * controller: index 4 of controller 1 is the tenth, 4. A zero byte
    // answers -1, as with index 1, while -3 comes back with its sign. Index 5 of controller 0
    // would hit controller 1's 9, so it must be refused.
    for (const Mode &m :
         {Mode {0, 0, 5}, Mode {1, 0, -1}, Mode {2, 0, -3}, Mode {4, 0, 2}, Mode {0, 1, 9},
          Mode {4, 1, 4}, Mode {5, 0, -1}, Mode {-1, 0, -1}, Mode {0, 2, -1}, Mode {0, -1, -1}}) {
        EXPECT_EQ(mode_(m.index, m.controller, 1), m.result)
                << "index " << m.index << " controller " << m.controller;
    }

    // One controller only, and a system type without named controllers.
    const std::string one = writeFile(
            "one.cfa",
            ConfigBuilder().controllers(4, 1, "ONLY", "GHOST", {1, 1, 1, 1, 1, 7}).finish());
    ASSERT_EQ(load_(one.c_str(), 1, 0), 0);
    EXPECT_EQ(text(controllerName_(0, 1)), "ONLY");
    // GHOST and the mode 7 are in the record, but the count of 1 keeps both out of reach.
    EXPECT_EQ(controllerName_(1, 1), nullptr);
    EXPECT_EQ(mode_(0, 1, 1), -1);
    const std::string plain
            = writeFile("plain.cfa", ConfigBuilder().controllers(3, 2, "A", "B", {1, 1}).finish());
    ASSERT_EQ(load_(plain.c_str(), 1, 0), 0);
    EXPECT_EQ(systemType_(1, 0), 3);
    // Names and modes are in this table too; the type 3 is what withholds them.
    EXPECT_EQ(controllerName_(0, 1), nullptr);
    EXPECT_EQ(mode_(0, 0, 1), -1);

    // A controller table whose offset leaves no room inside the record is no configuration.
    ConfigBuilder outside;
    outside.controllers(1, 2, "A", "B", {1});
    // The table takes 40 bytes up to its last mode, and 680 + 40 = 720 is past the end at 700. The
    // load still answers 0; only the queries refuse.
    qkbytes::writeBE16(outside.bytes.data(), 10, 680);
    ASSERT_EQ(load_(writeFile("table.cfa", outside.finish()).c_str(), 1, 0), 0);
    EXPECT_EQ(systemType_(1, 0), -1);
    EXPECT_EQ(count_(1, 0), -1);
    EXPECT_EQ(controllerName_(0, 1), nullptr);
    EXPECT_EQ(mode_(0, 0, 1), -1);

    EXPECT_EQ(fn<std::int32_t(std::int32_t)>("QKGetConfigTag")(7), 0);
}

// Loads the library in a process that never loads a configuration and checks what it sees of
// the live one: args are the name, controller 1's name and its mode 0.
QK_TEST_CHILD(live_config_view)
{
    // Exit codes tell the parent what failed: 100 for the setup, 1 for the name, 2 for the
    // controller's name, 3 for the mode.
    platform::DynamicLibrary library = qktest::loadInterfaceLibrary();
    if (!library.isLoaded() || args.size() != 3)
        return 100;
    auto name = library.function<char *(*)(std::int32_t, std::int32_t)>("QKGetConfigFilename");
    auto controller
            = library.function<char *(*)(std::int32_t, std::int32_t)>("QKGetControllerName");
    auto mode = library.function<std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t)>(
            "QKGetControllerMode");
    if (text(name(0, 0)) != args[0])
        return 1;
    if (text(controller(1, 0)) != args[1])
        return 2;
    if (mode(0, 1, 0) != std::stoi(args[2]))
        return 3;
    return 0;
}

// Source 0 has to be visible beyond the process that loaded it. The sixth mode byte, 6, is mode 0
// of controller 1, which the child asks for.
TEST_F(ConfigTest, OtherProcessesSeeTheLiveConfiguration)
{
    const std::string path
            = writeFile("shared.cfa",
                        ConfigBuilder(700, "SHARED")
                                .controllers(1, 2, "FIRST", "OTHER", {1, 0, 0, 0, 0, 6})
                                .finish());
    ASSERT_EQ(load_(path.c_str(), 0, 0), 0);
    EXPECT_EQ(qktest::runChild("live_config_view", {"SHARED", "OTHER", "6"}), 0);
}

TEST_F(ConfigTest, LiveLoadFromTheController)
{
    const std::string record
            = ConfigBuilder(700, "FROMCTL").controllers(1, 1, "CTRL", "", {3}).finish();
    const std::string path = writeFile("controller.cfa", record).string();
    startComms({"--config", path});
    ASSERT_EQ(load_(nullptr, 0, 0), 0);
    EXPECT_EQ(liveState(), 1);
    EXPECT_EQ(text(name_(0, 0)), "FROMCTL");
    EXPECT_EQ(text(controllerName_(0, 0)), "CTRL");
    EXPECT_EQ(mode_(0, 0, 0), 3);
    // back() on an empty vector is undefined, so this has to be an ASSERT that ends the test
    // before the last request is looked at.
    ASSERT_FALSE(requests().empty());
    EXPECT_EQ(fields(requests().back()).at(0), "transfer");
    EXPECT_EQ(fields(requests().back()).at(1), "13");
}

TEST_F(ConfigTest, FailedTransferUnloadsTheLiveConfiguration)
{
    const std::string path = writeFile("live.cfa", ConfigBuilder().finish()).string();
    // Loaded from a file first, so that the failed transfer has something to unload.
    ASSERT_EQ(load_(path.c_str(), 0, 0), 0);
    // The stand-in's 1 is "busy", anything else a failed transfer.
    startComms({"--transfer-answer", "13=1"});
    EXPECT_EQ(load_(nullptr, 0, 0), 2);
    EXPECT_EQ(liveState(), 0);
    EXPECT_EQ(name_(0, 0), nullptr);
    EXPECT_EQ(systemType_(0, 0), -1);

    // A controller record that fails the check unloads it as well.
    stopComms();
    // The transfer itself succeeds but brings a wrong magic, so the load answers 4 instead of 2.
    const std::string bad = writeFile("bad.cfa", std::string(700, '\x11')).string();
    ASSERT_EQ(load_(path.c_str(), 0, 0), 0);
    startComms({"--config", bad});
    EXPECT_EQ(load_(nullptr, 0, 0), 4);
    EXPECT_EQ(liveState(), 0);
}

TEST_F(ConfigTest, WithoutControllerLoadingFromItChangesNothing)
{
    const std::string path = writeFile("live.cfa", ConfigBuilder(700, "KEPT").finish()).string();
    ASSERT_EQ(load_(path.c_str(), 0, 0), 0);
    startComms({"--system-type", "99"});
    const std::vector<std::uint8_t> control = controlBytes();
    // 0 here does not mean that a record was loaded: no request went out and the earlier
    // configuration stays.
    EXPECT_EQ(load_(nullptr, 0, 0), 0);
    EXPECT_EQ(controlBytes(), control);
    EXPECT_EQ(text(name_(0, 0)), "KEPT");
    EXPECT_TRUE(requests().empty());
}

} // namespace
