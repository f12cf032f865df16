// The print folders: the marks that name who may still read a copy, and the sweep that removes
// the folders nobody holds any more.

#include "viewer/core/print_folders.h"

#include "platform/process.h"
#include "platform/process_identity.h"
#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using printjob::HolderMarkName;
using printjob::ParseHolderMark;

TEST(PrintHolderMarks, AMarkNamesItsHolderAndNothingElseIsOne)
{
    const platform::ProcessIdentity self = platform::currentProcessIdentity();
    EXPECT_EQ(ParseHolderMark(HolderMarkName(self)), self);
    EXPECT_EQ(ParseHolderMark("holder.12.0"), (platform::ProcessIdentity {12, 0}));
    for (const char *name :
         {"", "holder.", "holder.12", "holder.12.", "holder..5", "holder.0.5", "holder.-3.5",
          "holder.12.5x", "holder.12.5.6", "Holder.12.5", "holder.99999999999999.1",
          "holder.1.99999999999999999999999", "Cell run.QKD"})
        EXPECT_FALSE(ParseHolderMark(name)) << name;
}

class PrintFolderSweep : public qktest::SessionTest
{
protected:
    fs::path jobFolder(const std::string &suffix, const std::vector<std::string> &marks)
    {
        const fs::path folder = workDir() / (std::string(printjob::JobFolderPrefix) + suffix);
        fs::create_directories(folder);
        std::ofstream(folder / "Run.QKD") << "copy";
        for (const std::string &mark : marks)
            std::ofstream(folder / mark).flush();
        return folder;
    }
};

TEST_F(PrintFolderSweep, FoldersGoOnceEveryHolderHasEnded)
{
    // A process that has ended: started and waited for.
    std::optional<platform::Process> ended = platform::startProcess("/bin/true", {});
    ASSERT_TRUE(ended);
    const auto endedIdentity = platform::processIdentity(ended->id());
    ended->wait(-1);
    const platform::ProcessIdentity gone
            = endedIdentity.value_or(platform::ProcessIdentity {ended->id(), 1});

    const std::string alive = HolderMarkName(platform::currentProcessIdentity());
    // The same id started at another time is another process.
    platform::ProcessIdentity reused = platform::currentProcessIdentity();
    reused.startTime += 1;

    const fs::path stale = jobFolder("stale1", {HolderMarkName(gone)});
    const fs::path held = jobFolder("held01", {HolderMarkName(gone), alive});
    const fs::path unmarked = jobFolder("bare01", {});
    const fs::path reusedId = jobFolder("reuse1", {HolderMarkName(reused)});
    const fs::path other = workDir() / "Keep.me";
    fs::create_directories(other);
    std::ofstream(other / HolderMarkName(gone)).flush();

    printjob::SweepPrintFolders(workDir());
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(held / "Run.QKD"));
    EXPECT_FALSE(fs::exists(unmarked));
    EXPECT_FALSE(fs::exists(reusedId));
    EXPECT_TRUE(fs::exists(other)) << "only print folders are swept";
}

TEST_F(PrintFolderSweep, ALinkNamedLikeAPrintFolderIsNotFollowed)
{
    const fs::path target = workDir() / "elsewhere";
    fs::create_directories(target);
    std::ofstream(target / "precious").flush();
    fs::create_directory_symlink(target,
                                 workDir() / (std::string(printjob::JobFolderPrefix) + "link01"));
    printjob::SweepPrintFolders(workDir());
    EXPECT_TRUE(fs::exists(target / "precious"));
}

} // namespace
