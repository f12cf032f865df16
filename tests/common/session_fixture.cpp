/*
 * Gives each test a throwaway folder and environment, and lets the test executable start itself
 * again as a named child process. Registrations fill one shared table, which runChildIfAsked
 * searches inside the child. startChild puts a marker and the name in front of the arguments, and
 * runChildIfAsked takes them off again. A child finds the test's session through environment
 * variables, so SetUp has to run before it starts.
 */
#include "tests/common/session_fixture.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

namespace qktest {
namespace {

// The table is built at the first call, because registrations run from static initialisers in
// other source files, whose order is not fixed.
std::map<std::string, ChildFunction> &children()
{
    static std::map<std::string, ChildFunction> table;
    return table;
}

} // namespace

void SessionTest::SetUp()
{
    const char *tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X in place, so the string must
    // be writable and afterwards holds the real folder name.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qk-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    workDir_ = root_ / "work";
    std::filesystem::create_directories(workDir_);
    ::setenv("QK_SESSION", (root_ / "session").c_str(), 1);
    ::setenv("QK_REGISTRY", (root_ / "registry.sqlite").c_str(), 1);
    ::unsetenv("QK_SHOW_COMMAND");
}

void SessionTest::TearDown()
{
    std::error_code ec;
    // Files made read-only by a test must not keep the folder from going.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // A folder gets its permissions back before the iterator steps into it, so one made
        // unreadable can still be walked.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(root_, ec);
}

std::filesystem::path SessionTest::writeFile(const std::string &name,
                                             const std::string &bytes) const
{
    std::filesystem::path path = workDir_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

bool registerChild(const char *name, ChildFunction function)
{
    children()[name] = function;
    return true;
}

int runChildIfAsked(int argc, char **argv, bool *ran)
{
    *ran = false;
    // For "exe --qk-child name a b" argc is 5 and the child function gets {a, b}.
    if (argc < 3 || std::string(argv[1]) != "--qk-child")
        return 0;
    *ran = true;
    auto it = children().find(argv[2]);
    if (it == children().end())
        return 127;
    std::vector<std::string> args(argv + 3, argv + argc);
    return it->second(args);
}

std::optional<platform::Process> startChild(const std::string &name,
                                            const std::vector<std::string> &args)
{
    std::vector<std::string> all {"--qk-child", name};
    all.insert(all.end(), args.begin(), args.end());
    return platform::startProcess(platform::programFile(), all);
}

int runChild(const std::string &name, const std::vector<std::string> &args, int timeoutMs)
{
    auto child = startChild(name, args);
    if (!child)
        return -1;
    int code = -1;
    // A child that overruns is killed and given up to 5 seconds to end. The -1 returned is the
    // same as for a child that could not start.
    if (child->wait(timeoutMs, &code) != platform::Process::Wait::Exited) {
        child->kill();
        child->wait(5000);
        return -1;
    }
    return code;
}

bool waitFor(const std::function<bool()> &predicate, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The predicate is tried before the clock is read, so even a timeout of 0 checks it once.
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace qktest
