// Replacing a file while the writer is killed at each moment of the replacement: the target is
// always the old file or the new one, whole, and what a dead writer leaves is bounded and goes
// with the next replacement of the same target, without taking a live writer's file.

#include "platform/files.h"
#include "tests/common/session_fixture.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int KilledExit = 128 + SIGKILL;
constexpr int FileSizeExit = 128 + SIGXFSZ;

// The contents written in one round: big enough that a write can be cut off part way, and
// marked at both ends so that a torn or mixed file cannot pass for a whole one.
std::string roundContents(int round)
{
    const std::string mark = "round " + std::to_string(round) + "\n";
    std::string bytes = mark;
    bytes.resize(96 * 1024 + round, static_cast<char>('a' + round % 26));
    return bytes + mark;
}

platform::ReplaceStep killStep = platform::ReplaceStep::Cleaned;

void killAtStep(platform::ReplaceStep step)
{
    if (step == killStep)
        ::raise(SIGKILL);
}

// args: target, round, "named" or "unnamed", then "step" and a ReplaceStep number, or "bytes"
// and the file size at which the writer dies (as a crash part way through the write would).
QK_TEST_CHILD(replaceAndDie)
{
    platform::setUnnamedReplacementsAllowed(args.at(2) == "unnamed");
    if (args.at(3) == "step") {
        killStep = static_cast<platform::ReplaceStep>(std::stoi(args.at(4)));
        platform::setReplaceStepHook(&killAtStep);
    } else {
        rlimit noCore {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        const rlim_t size = std::stoul(args.at(4));
        rlimit limit {size, size};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    return platform::replaceFile(args.at(0), roundContents(std::stoi(args.at(1)))) ? 0 : 1;
}

// args: target, contents, "named" or "unnamed", the ReplaceStep number to hold at. The child
// says it got there with "<target>.held" and goes on when "<target>.go" exists.
platform::ReplaceStep holdStep = platform::ReplaceStep::Cleaned;
std::string holdTarget;

void holdAtStep(platform::ReplaceStep step)
{
    static bool holding = false;
    if (step != holdStep || holding)
        return;
    // The mark is itself written by a replacement, which must not hold.
    holding = true;
    platform::replaceFile(holdTarget + ".held", "held");
    while (!platform::entryExists(holdTarget + ".go"))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

QK_TEST_CHILD(replaceHeld)
{
    holdTarget = args.at(0);
    platform::setUnnamedReplacementsAllowed(args.at(2) == "unnamed");
    holdStep = static_cast<platform::ReplaceStep>(std::stoi(args.at(3)));
    platform::setReplaceStepHook(&holdAtStep);
    return platform::replaceFile(holdTarget, args.at(1)) ? 0 : 1;
}

class ReplaceTest : public qktest::SessionTest
{
protected:
    // The entries of the folder besides the ones named.
    std::set<std::string> othersThan(const fs::path &folder, const std::set<std::string> &known)
    {
        std::set<std::string> found;
        for (const auto &entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (!known.count(name))
                found.insert(name);
        }
        return found;
    }
};

std::string stepArg(platform::ReplaceStep step)
{
    return std::to_string(static_cast<int>(step));
}

// Whether the folder's file system makes unnamed files (O_TMPFILE).
bool unnamedFilesHere(const fs::path &folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

TEST_F(ReplaceTest, KilledWritersLeaveTheOldOrTheNewFileAndFewLeftovers)
{
    using platform::ReplaceStep;
    struct KillPoint
    {
        const char *kind;
        std::string value;
        ReplaceStep step; // the step the kill comes at or after
    };
    const KillPoint points[] = {
            {"step", stepArg(ReplaceStep::Cleaned), ReplaceStep::Cleaned},
            {"step", stepArg(ReplaceStep::Created), ReplaceStep::Created},
            {"bytes", "1", ReplaceStep::Created},
            {"bytes", "4096", ReplaceStep::Created},
            {"bytes", "70000", ReplaceStep::Created},
            {"step", stepArg(ReplaceStep::Written), ReplaceStep::Written},
            {"step", stepArg(ReplaceStep::Synced), ReplaceStep::Synced},
            {"step", stepArg(ReplaceStep::Named), ReplaceStep::Named},
            {"step", stepArg(ReplaceStep::Renamed), ReplaceStep::Renamed},
    };
    for (const char *mode : {"unnamed", "named"}) {
        SCOPED_TRACE(mode);
        const fs::path folder = workDir() / mode;
        fs::create_directories(folder);
        const fs::path target = folder / "run.log";
        ASSERT_TRUE(platform::replaceFile(target, roundContents(0)));
        // Whether this file system gives unnamed files (most do): a writer killed once its new
        // file is open leaves a name only where it does not.
        ASSERT_EQ(qktest::runChild(
                          "replaceAndDie",
                          {target.string(), "0", mode, "step", stepArg(ReplaceStep::Created)}),
                  KilledExit);
        const bool named = !othersThan(folder, {"run.log"}).empty();
        EXPECT_EQ(named, std::string(mode) == "named" || !unnamedFilesHere(folder));
        int current = 0;
        int round = 0;
        std::set<std::string> before = othersThan(folder, {"run.log"});
        for (int pass = 0; pass < 5; ++pass) {
            for (const KillPoint &point : points) {
                ++round;
                SCOPED_TRACE("round " + std::to_string(round) + ", " + point.kind + " "
                             + point.value);
                const int code = qktest::runChild(
                        "replaceAndDie",
                        {target.string(), std::to_string(round), mode, point.kind, point.value});
                // A named new file needs no naming step: that writer runs to its end.
                const bool unreached = point.step == ReplaceStep::Named && named;
                if (unreached) {
                    EXPECT_EQ(code, 0);
                } else {
                    EXPECT_EQ(code,
                              std::string(point.kind) == "bytes" ? FileSizeExit : KilledExit);
                }
                if (unreached || point.step == ReplaceStep::Renamed)
                    current = round;
                EXPECT_EQ(platform::readWholeFile(target), roundContents(current));

                // A dead writer leaves its new file's name from the moment it has one until
                // the rename, and only then.
                const bool hasName = named ? point.step != ReplaceStep::Cleaned
                                           : point.step == ReplaceStep::Named;
                const std::set<std::string> left = othersThan(folder, {"run.log"});
                EXPECT_EQ(left.size(),
                          hasName && !unreached && point.step != ReplaceStep::Renamed ? 1u : 0u);
                // Every writer cleans up first: the leftovers found before it are gone.
                for (const std::string &name : before)
                    EXPECT_EQ(left.count(name), 0u) << name << " was not removed";
                for (const std::string &name : left)
                    EXPECT_EQ(name.rfind(".run.log.", 0), 0u) << name;
                before = left;
            }
        }
        // The next write that finishes leaves nothing but the target.
        ASSERT_TRUE(platform::replaceFile(target, roundContents(99)));
        EXPECT_EQ(platform::readWholeFile(target), roundContents(99));
        EXPECT_TRUE(othersThan(folder, {"run.log"}).empty());
    }
}

TEST_F(ReplaceTest, CleanUpTakesOnlyDeadWritersFilesOfTheSameTarget)
{
    const fs::path target = writeFile("data/run.log", "old");
    const fs::path outside = writeFile("outside.txt", "not ours");
    const fs::path folder = target.parent_path();
    // What crashed writers of this target left, among them one of the earlier builds.
    writeFile("data/.run.log.Ab3dE9", std::string(64 * 1024, 'x'));
    writeFile("data/.run.log.zzzzzz", "");
    // Neighbours that only look alike, and a link that matches but is no file of ours.
    const std::set<std::string> neighbours
            = {".run.log.Ab3dE",   ".run.log.Ab3dE9x", ".run.log.Ab-dE9", "run.log.Ab3dE9",
               ".run.logx.Ab3dE9", ".run.lo.Ab3dE9",   ".other.Ab3dE9",   ".run.log.link01"};
    for (const std::string &name : neighbours) {
        if (name != ".run.log.link01")
            writeFile("data/" + name, "keep " + name);
    }
    fs::create_symlink(outside, folder / ".run.log.link01");

    ASSERT_TRUE(platform::replaceFile(target, "new"));
    EXPECT_EQ(*platform::readWholeFile(target), "new");
    std::set<std::string> expected = neighbours;
    expected.insert("run.log");
    EXPECT_EQ(othersThan(folder, {}), expected);
    for (const std::string &name : neighbours) {
        if (name != ".run.log.link01") {
            EXPECT_EQ(*platform::readWholeFile(folder / name), "keep " + name);
        }
    }
    EXPECT_TRUE(fs::is_symlink(folder / ".run.log.link01"));
    EXPECT_EQ(*platform::readWholeFile(outside), "not ours");
}

TEST_F(ReplaceTest, ALiveWritersFileIsNotTakenByAnotherWriter)
{
    using platform::ReplaceStep;
    struct Case
    {
        const char *mode;
        ReplaceStep holdAt; // a moment at which the held writer's new file has a name
    };
    const Case cases[] = {
            {"named", ReplaceStep::Created},
            {"named", ReplaceStep::Synced},
            {"unnamed", ReplaceStep::Named},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " held at step " + stepArg(c.holdAt));
        const fs::path folder = workDir() / (std::string(c.mode) + stepArg(c.holdAt));
        fs::create_directories(folder);
        const fs::path target = folder / "shared.dat";
        ASSERT_TRUE(platform::replaceFile(target, "first"));
        std::optional<platform::Process> held = qktest::startChild(
                "replaceHeld",
                {target.string(), "from the held writer", c.mode, stepArg(c.holdAt)});
        ASSERT_TRUE(held);
        ASSERT_TRUE(qktest::waitFor(
                [&] { return platform::entryExists(target.string() + ".held"); }, 20000));
        const std::set<std::string> known = {"shared.dat", "shared.dat.held"};
        const std::set<std::string> heldFiles = othersThan(folder, known);
        ASSERT_EQ(heldFiles.size(), 1u);

        // Another writer of the same target meanwhile: it finishes, and the held file stays.
        ASSERT_TRUE(platform::replaceFile(target, "from the other writer"));
        EXPECT_EQ(*platform::readWholeFile(target), "from the other writer");
        EXPECT_EQ(othersThan(folder, known), heldFiles);

        ASSERT_TRUE(platform::replaceFile(target.string() + ".go", "go"));
        int code = -1;
        ASSERT_EQ(held->wait(20000, &code), platform::Process::Wait::Exited);
        EXPECT_EQ(code, 0) << "the held writer's file was taken from it";
        EXPECT_EQ(*platform::readWholeFile(target), "from the held writer");
        EXPECT_TRUE(
                othersThan(folder, {"shared.dat", "shared.dat.held", "shared.dat.go"}).empty());
    }
}

} // namespace
