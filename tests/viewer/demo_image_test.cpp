// The viewer started on a saved test for the demo: its offscreen image run leaves the stored
// placement as it found it, since its screen is nobody's.

#include "tests/viewer/viewer_fixture.h"

#include "platform/process.h"
#include "platform/registry.h"
#include "support/registry_values.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int RunTimeoutMs = 60000;

class DemoImageTest : public viewertest::ViewerTest
{
protected:
    std::optional<std::string> storedPlacement()
    {
        std::string record;
        if (!GetSuiteRegBinary("Applications\\Ostrel", "TabWinSizePos", record, 64, false))
            return std::nullopt;
        return record;
    }

    // The demo's image of the test, offscreen; its exit code.
    int runImage(const fs::path &test, const fs::path &image)
    {
        platform::StartOptions options;
        options.environment = {{"QT_QPA_PLATFORM", "offscreen"}};
        auto process = platform::startProcess(QK_VIEWER_DEMO,
                                              {"--image", image.string(), test.string()}, options);
        EXPECT_TRUE(process) << "cannot start " << QK_VIEWER_DEMO;
        if (!process)
            return -1;
        int exitCode = -1;
        EXPECT_EQ(process->wait(RunTimeoutMs, &exitCode), platform::Process::Wait::Exited);
        return exitCode;
    }
};

TEST_F(DemoImageTest, TheImageRunLeavesTheStoredPlacementAsItWas)
{
    const fs::path test = writeTest("Run1", 80);

    // Nothing stored: nothing stored afterwards, although the viewer writes its default at
    // start and its placement when its frame goes.
    const fs::path first = file("first.png");
    ASSERT_EQ(runImage(test, first), 0);
    EXPECT_TRUE(fs::is_regular_file(first));
    EXPECT_FALSE(storedPlacement());

    // A stored placement comes back byte for byte.
    std::string record(20, '\0');
    for (std::size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<char>(i * 11 + 3);
    ASSERT_TRUE(SetSuiteRegBinary("Applications\\Ostrel", "TabWinSizePos", record));
    ASSERT_EQ(runImage(test, file("second.png")), 0);
    EXPECT_EQ(storedPlacement(), record);
}

} // namespace
