#include "datamodel/mx610.h"

#include "qklib/export_table.h"
#include "tests/common/message_box_recorder.h"
#include "tests/common/session_fixture.h"
#include "tests/qklib/library_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char *kLibraryDirVariable = "QK_LIBRARY_DIR";

std::filesystem::path stubFolder(const std::string &variant)
{
    return std::filesystem::path(QK_DATAMODEL_STUB_ROOT) / variant;
}

std::filesystem::path stubFile(const std::string &variant)
{
    return stubFolder(variant) / "libQKLib32.so";
}

// Points the loader's first look-up at a folder for the length of a test.
class LibraryFolder
{
public:
    explicit LibraryFolder(const std::filesystem::path &folder)
    {
        if (const char *old = std::getenv(kLibraryDirVariable))
            previous_ = old;
        ::setenv(kLibraryDirVariable, folder.c_str(), 1);
    }
    ~LibraryFolder()
    {
        if (previous_)
            ::setenv(kLibraryDirVariable, previous_->c_str(), 1);
        else
            ::unsetenv(kLibraryDirVariable);
    }
    LibraryFolder(const LibraryFolder &) = delete;
    LibraryFolder &operator=(const LibraryFolder &) = delete;

private:
    std::optional<std::string> previous_;
};

// Every pointer of the binding that is still set, by export name.
std::vector<std::string> boundExports(const MX610 &binding)
{
    std::vector<std::string> names;
    for (const qklib::ExportEntry &entry : qklib::ExportTable) {
        if (binding.boundAddress(entry.name) != nullptr)
            names.emplace_back(entry.name);
    }
    return names;
}

class MX610Test : public qktest::SessionTest
{
};

// The binding order is what decides which export a short library is reported for. It is written
// here by member numbers (1 = QKInitMx610 ... 108 = QKGetPBDraw, the library's member order), so
// a slip in the binding's own table of names shows.
TEST(MX610NameTable, BindsInItsOwnOrderWithTheLinkStatusTwice)
{
    const std::vector<std::pair<int, int>> runs {
            {1, 1},   {5, 5},     {8, 8},     {2, 4},     {6, 7},     {13, 25}, {27, 27},
            {29, 31}, {34, 36},   {40, 40},   {42, 42},   {91, 91},   {96, 99}, {101, 101},
            {28, 28}, {44, 50},   {55, 55},   {51, 54},   {56, 64},   {71, 77}, {37, 37},
            {78, 78}, {80, 80},   {79, 79},   {9, 12},    {2, 2},     {65, 70}, {38, 38},
            {41, 41}, {100, 100}, {26, 26},   {104, 107}, {39, 39},   {33, 33}, {32, 32},
            {81, 83}, {43, 43},   {108, 108}, {84, 86},   {102, 103}, {87, 90}, {92, 95}};
    std::vector<std::string> expected;
    for (const auto &[first, last] : runs) {
        for (int member = first; member <= last; ++member)
            expected.emplace_back(qklib::ExportTable[member - 1].name);
    }

    std::vector<std::string> actual;
    for (const MX610::NameEntry &entry : MX610::nameTable())
        actual.emplace_back(entry.name);
    EXPECT_EQ(actual, expected);
}

TEST_F(MX610Test, BindsEveryExportOfTheInterfaceLibraryAndCallsPassThrough)
{
    qktest::MessageBoxRecorder boxes;
    qktest::DebugOutputRecorder debug;
    std::filesystem::path loadedPath;
    {
        // The binding loads by name; QK_QKLIB_DIR is where the build put the real library.
        platform::DynamicLibrary direct = qktest::loadInterfaceLibrary();
        ASSERT_TRUE(direct.isLoaded());
        loadedPath = direct.path();
        auto binding = std::make_unique<MX610>();
        ASSERT_NE(binding->GetHandle(), 0u);
        EXPECT_TRUE(boxes.requests().empty());
        EXPECT_TRUE(debug.texts().empty());

        for (const qklib::ExportEntry &entry : qklib::ExportTable) {
            EXPECT_EQ(binding->boundAddress(entry.name), direct.symbol(entry.name)) << entry.name;
        }
        EXPECT_EQ(binding->boundAddress("QKNoSuchExport"), nullptr);

        // Results come back unchanged, and arguments arrive in their order.
        EXPECT_STREQ(binding->GetMx610Version(), "6.7.0");
        auto getFlag = direct.function<std::uint8_t (*)(std::int32_t)>("QKGetStatusFlag");
        ASSERT_NE(getFlag, nullptr);
        binding->ClearStatusFlag(7);
        EXPECT_EQ(binding->SetStatusFlag(7), 0);
        EXPECT_EQ(getFlag(7), 1);
        EXPECT_EQ(getFlag(6), 0);
        EXPECT_EQ(binding->ClearStatusFlag(7), 1);
        EXPECT_EQ(binding->GetStatusFlag(7), 0);
        EXPECT_EQ(binding->GetStatusFlag(21), 255);

        binding->SetUserAccess(0x24);
        EXPECT_EQ(binding->HasUserAccess(0x04), 1);
        EXPECT_EQ(binding->HasUserAccess(0x01), 0);

        auto calcHeaderSize = direct.function<std::int32_t (*)(std::int32_t)>("QKCalcHeaderSize");
        ASSERT_NE(calcHeaderSize, nullptr);
        for (std::int32_t version : {-1, 10, 49, 50, 60})
            EXPECT_EQ(binding->CalcHeaderSize(version), calcHeaderSize(version)) << version;

        char name[8];
        std::memset(name, 'x', sizeof name);
        std::int32_t length = sizeof name;
        EXPECT_EQ(binding->GetLoadedFileName(9, name, &length), 0);
        EXPECT_GE(length, 0);
        ASSERT_LT(length, static_cast<std::int32_t>(sizeof name));
        EXPECT_EQ(name[length], '\0');
    }
    // The binding's end is the library's end, and with it the process's attachment.
    EXPECT_FALSE(qktest::isMappedInProcess(loadedPath));
}

TEST_F(MX610Test, ALibraryShortOfAnExportIsReportedByTheFirstMissingAndUnloaded)
{
    struct Case
    {
        const char *variant;
        const char *reported;
    };
    const Case cases[] = {
            // QKGetPBDraw is bound before QKReceiveMemory, the last of all.
            {"lacks_pbdraw_receive", "QKGetPBDraw"},
            // The first of all is reported whatever else is missing.
            {"lacks_init", "QKInitMx610"},
            // The binding order, not the member order, decides.
            {"lacks_channel_order", "QKReadChannelOrder"},
            // Everything else was bound before this one failed, and must be let go.
            {"lacks_receive", "QKReceiveMemory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variant);
        LibraryFolder folder(stubFolder(c.variant));
        qktest::MessageBoxRecorder boxes;
        qktest::DebugOutputRecorder debug;

        MX610 binding;

        EXPECT_EQ(binding.GetHandle(), 0u);
        EXPECT_EQ(boundExports(binding), std::vector<std::string>());
        EXPECT_FALSE(qktest::isMappedInProcess(stubFile(c.variant)));
        EXPECT_TRUE(debug.texts().empty());
        const auto requests = boxes.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].text,
                  std::string("Error obtaining QKLIB32.DLL runtime address\r\nfor function ")
                          + c.reported);
        EXPECT_EQ(requests[0].caption, "Dll load error");
        EXPECT_EQ(requests[0].style, platform::MB_OK);
    }
}

// Telling versions apart is the programs' business: a complete library of an older version binds.
TEST_F(MX610Test, ACompleteLibraryOfAnOlderVersionBinds)
{
    LibraryFolder folder(stubFolder("complete"));
    qktest::MessageBoxRecorder boxes;
    {
        MX610 binding;
        ASSERT_NE(binding.GetHandle(), 0u);
        EXPECT_STREQ(binding.GetMx610Version(), "5.2.0");
        EXPECT_EQ(boundExports(binding).size(), qklib::ExportTable.size());
        EXPECT_TRUE(qktest::isMappedInProcess(stubFile("complete")));
    }
    EXPECT_FALSE(qktest::isMappedInProcess(stubFile("complete")));
    EXPECT_TRUE(boxes.requests().empty());
}

// The loader counts loads, so an unload too many would take the library from under another
// holder: after the binding goes, a copy loaded beside it must still be mapped and callable.
TEST_F(MX610Test, TheBindingUnloadsOnlyWhatItLoaded)
{
    for (const char *variant : {"lacks_init", "complete"}) {
        SCOPED_TRACE(variant);
        LibraryFolder folder(stubFolder(variant));
        qktest::MessageBoxRecorder boxes;
        std::string error;
        platform::DynamicLibrary other = platform::loadLibrary(stubFile(variant).string(), &error);
        ASSERT_TRUE(other.isLoaded()) << error;
        auto version = other.function<char *(*)()>("QKGetMx610Version");
        ASSERT_NE(version, nullptr);

        delete new MX610;

        EXPECT_TRUE(qktest::isMappedInProcess(stubFile(variant)));
        EXPECT_STREQ(version(), "5.2.0");
        other.unload();
        EXPECT_FALSE(qktest::isMappedInProcess(stubFile(variant)));
    }
}

TEST_F(MX610Test, AMissingLibraryIsToldToTheDebuggerOnly)
{
    const std::filesystem::path empty = workDir() / "no-library";
    std::filesystem::create_directories(empty);
    LibraryFolder folder(empty);
    ASSERT_FALSE(platform::loadLibrary("QKLIB32.DLL").isLoaded())
            << "the loader finds a QKLIB32.DLL outside the test's folder";
    qktest::MessageBoxRecorder boxes;
    qktest::DebugOutputRecorder debug;

    MX610 binding;

    EXPECT_EQ(binding.GetHandle(), 0u);
    EXPECT_EQ(boundExports(binding), std::vector<std::string>());
    EXPECT_TRUE(boxes.requests().empty());
    const auto texts = debug.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Error loading QKLIB32.DLL");
    // The loader's own words for why, whatever they are.
    EXPECT_FALSE(texts[1].empty());
}

#ifndef NDEBUG
TEST_F(MX610Test, CallingAnUnboundBindingStopsADebugBuild)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path empty = workDir() / "no-library";
    std::filesystem::create_directories(empty);
    LibraryFolder folder(empty);
    qktest::DebugOutputRecorder debug;
    MX610 binding;
    ASSERT_EQ(binding.GetHandle(), 0u);
    EXPECT_DEATH(binding.GetSystemType(), "without a bound library");
    EXPECT_DEATH(binding.GetChannelValue(0, 1), "without a bound library");
}
#endif

} // namespace
