// The print host's construction: the group, the file check, the load and the summary each stop
// the run before anything is printed, and a sound file gives the host what the source reads.

#include "printer/print_host.h"

#include "datamodel/mx610.h"
#include "support/registry_values.h"
#include "tests/printer/host_test_files.h"
#include "tests/qklib/library_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

class HostPrintHost : public qktest::LibraryTest
{
protected:
    // The refusal code of constructing a host, PrintExitInvalidFile for FileTypeInvalid, or
    // nothing when the host was made.
    std::optional<int> refusal(const std::string &path, std::int32_t group)
    {
        MX610 binding;
        EXPECT_NE(binding.GetHandle(), 0u);
        try {
            CPrintHost host(binding, path, group, false);
            return std::nullopt;
        } catch (const FileTypeInvalid &) {
            return PrintExitInvalidFile;
        } catch (const PrintRefused &refused) {
            return refused.code();
        }
    }
};

TEST_F(HostPrintHost, SoundFileGivesTheSourceItsFields)
{
    const hosttest::TestFile test = hosttest::engineTest(120, "Cell 2\r\nbaseline");
    const std::string path = writeFile("run 1.qkd", test.image).string();
    ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "CustomerLogoFile", "/logo.bmp"));
    ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "PrintCustomerLogo", "True"));
    ASSERT_TRUE(SetSuiteRegString("Applications\\Ostrel", "CustomerLogoScaleFactor", "0.5"));
    MX610 binding;
    ASSERT_NE(binding.GetHandle(), 0u);
    CPrintHost host(binding, path, 4, false);
    EXPECT_EQ(host.path(), path);
    EXPECT_EQ(host.group(), 4);
    EXPECT_EQ(host.lineCount(), 120u);
    EXPECT_EQ(host.summary().kind, 0);
    EXPECT_EQ(host.summary().title, "ENGINE1");
    EXPECT_EQ(host.summary().description, "Cell 2\r\nbaseline");
    // The channel order was read through the library at construction.
    const std::string page4(host.summary().channelOrder.begin() + 4 * hosttest::PageSize,
                            host.summary().channelOrder.begin() + 4 * hosttest::PageSize + 7);
    EXPECT_EQ(page4, "Group 5");
    EXPECT_EQ(host.logoPath(), "/logo.bmp");
    EXPECT_TRUE(host.printLogo());
    EXPECT_EQ(host.logoScale(), 0.5f);
    EXPECT_TRUE(host.settings().printAll);
}

TEST_F(HostPrintHost, LongPathsStayWholeInTheHost)
{
    std::filesystem::path folder = workDir();
    while (folder.string().size() < 320)
        folder /= std::string(50, 'f');
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "long.qkd").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << hosttest::engineTest(10).image;
    }
    MX610 binding;
    ASSERT_NE(binding.GetHandle(), 0u);
    try {
        CPrintHost host(binding, path, 0, false);
        EXPECT_EQ(host.path(), path);
        EXPECT_EQ(host.summary().path, path.substr(0, FileSummary::PathSize - 1));
        EXPECT_EQ(host.lineCount(), 10u);
    } catch (const std::exception &error) {
        // The library keeps paths in 260-byte buffers; a refusal is acceptable, reading a
        // different file is not.
        const auto *refused = dynamic_cast<const PrintRefused *>(&error);
        const bool invalid = dynamic_cast<const FileTypeInvalid *>(&error) != nullptr;
        EXPECT_TRUE(invalid || (refused && refused->code() == PrintExitLoadFailed))
                << error.what();
    }
}

TEST_F(HostPrintHost, BadInputsStopBeforeTheEngine)
{
    const hosttest::TestFile test = hosttest::engineTest(30);
    const std::string good = writeFile("good.qkd", test.image).string();

    // More lines in the data header than the data section holds.
    std::string tooManyLines = test.image;
    const std::size_t dataAt = qkbytes::readLE32(test.image, 16);
    qkbytes::writeBE16(tooManyLines.data(), dataAt + 755, 60000);

    std::string wrongMagic = test.image;
    wrongMagic[0] ^= 0x55;

    // The configuration name it points at lies past the end.
    std::string badName = test.image;
    qkbytes::writeBE16(badName.data(), 24 + 8, 0xFFF0);

    struct BadCase
    {
        const char *what;
        std::string path;
        std::int32_t group;
        int code;
    };
    const BadCase cases[] = {
            {"group 10", good, 10, PrintExitBadGroup},
            {"group -1", good, -1, PrintExitBadGroup},
            {"group 10 of a missing file", file("missing.qkd").string(), 10, PrintExitBadGroup},
            {"missing file", file("missing.qkd").string(), 0, PrintExitInvalidFile},
            {"empty path", "", 0, PrintExitInvalidFile},
            {"quoted path", "\"" + good + "\"", 0, PrintExitInvalidFile},
            {"trailing blank", good + " ", 0, PrintExitInvalidFile},
            {"wrong magic", writeFile("magic.qkd", wrongMagic).string(), 0, PrintExitInvalidFile},
            {"short file", writeFile("short.qkd", test.image.substr(0, 100)).string(), 0,
             PrintExitInvalidFile},
            {"more lines than data", writeFile("lines.qkd", tooManyLines).string(), 0,
             PrintExitLoadFailed},
            {"name past the end", writeFile("name.qkd", badName).string(), 0, PrintExitLoadFailed},
            // The library checks content only; the summary reads test data by its extension.
            {"test data named as text", writeFile("run.txt", test.image).string(), 0,
             PrintExitSummaryFailed},
            {"test data without extension", writeFile("run", test.image).string(), 0,
             PrintExitSummaryFailed},
    };
    for (const BadCase &c : cases)
        EXPECT_EQ(refusal(c.path, c.group), std::optional<int>(c.code)) << c.what;
    EXPECT_EQ(refusal(good, 9), std::nullopt);
}

} // namespace
