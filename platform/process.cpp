/*
 * Starts child programs with posix_spawn and follows each through a Process handle until waitpid
 * has collected it. startProgram wraps its text as one argument for startProcess, which builds the
 * argument and environment arrays and returns the handle. wait collects the child and keeps its
 * status, and running goes through wait; a handle dropped before that passes its pid to a detached
 * thread. commandTail and startupShowValue are the started program's side and read back what
 * startProcess handed over.
 */
#include "platform/process.h"

#include "platform/files.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <spawn.h>
#include <system_error>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace platform {
namespace {

constexpr const char *kShowVariable = "QK_SHOW_COMMAND";

// A child can be collected only once, so the caller must forget the pid after this call. Each call
// takes a thread of its own, which blocks until that child ends.
void reapLater(ProcessId pid)
{
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: collect it now if it has ended, else leave it to init at our end.
        int status = 0;
        ::waitpid(pid, &status, WNOHANG);
    }
}

// Exit status 3 gives 3; death by SIGKILL, signal 9, gives 137.
int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

Process::Process(Process &&other) noexcept
    : pid_(other.pid_), reaped_(other.reaped_), status_(other.status_)
{
    // The source must lose the pid, or its destructor would start a second reaper for the same
    // child.
    other.pid_ = -1;
}

Process &Process::operator=(Process &&other) noexcept
{
    if (this != &other) {
        detach();
        pid_ = other.pid_;
        reaped_ = other.reaped_;
        status_ = other.status_;
        other.pid_ = -1;
    }
    return *this;
}

Process::~Process()
{
    detach();
}

void Process::detach()
{
    // A reaped child's pid may already belong to another process, so it is not waited for again.
    if (pid_ > 0 && !reaped_)
        reapLater(pid_);
    pid_ = -1;
}

Process::Wait Process::wait(int timeoutMs, int *exitCode)
{
    if (pid_ <= 0)
        return Wait::Failed;
    if (!reaped_) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int status = 0;
            // Without a limit waitpid blocks and never returns 0, so the deadline matters only to
            // the polling case.
            pid_t r = ::waitpid(pid_, &status, timeoutMs < 0 ? 0 : WNOHANG);
            if (r == pid_) {
                // The status can be fetched from the kernel only once; keeping it lets later calls
                // report the same exit code.
                reaped_ = true;
                status_ = status;
                break;
            }
            if (r < 0 && errno != EINTR)
                return Wait::Failed;
            if (r == 0) {
                // Tested after the poll, so a timeout of 0 still looks once.
                if (std::chrono::steady_clock::now() >= deadline)
                    return Wait::Timeout;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    }
    if (exitCode)
        *exitCode = exitCodeOf(status_);
    return Wait::Exited;
}

bool Process::running()
{
    // This may collect the child as a side effect; wait then still delivers the exit code from the
    // stored status.
    return pid_ > 0 && wait(0) == Wait::Timeout;
}

bool Process::kill()
{
    // Both tests matter: kill with pid -1 would signal every process we may signal, and a reaped
    // pid may have passed to a stranger.
    return pid_ > 0 && !reaped_ && ::kill(pid_, SIGKILL) == 0;
}

std::optional<Process> startProcess(const std::filesystem::path &program,
                                    const std::vector<std::string> &arguments,
                                    const StartOptions &options)
{
    std::string programText = program.string();
    std::vector<char *> argv;
    argv.push_back(programText.data());
    // argv points into these copies, so programText and args must stay unchanged until posix_spawn
    // returns.
    std::vector<std::string> args = arguments;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child's environment: ours, with the show value and the caller's additions in place.
    std::map<std::string, std::string> overrides;
    // A name given twice keeps its last value.
    for (const auto &[name, value] : options.environment)
        overrides[name] = value;
    // Without a show value from either source our own inherited one is removed, or the child would
    // read the value meant for us. A showValue option wins over the same name in the environment
    // list.
    bool dropShow = !options.showValue && !overrides.count(kShowVariable);
    if (options.showValue)
        overrides[kShowVariable] = std::to_string(*options.showValue);
    std::vector<std::string> envText;
    for (char **e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        std::string name(entry.substr(0, entry.find('=')));
        if (overrides.count(name) || (dropShow && name == kShowVariable))
            continue;
        envText.emplace_back(entry);
    }
    for (const auto &[name, value] : overrides)
        envText.push_back(name + "=" + value);
    // Pointers are taken only once envText is complete, since growing it could move the strings.
    std::vector<char *> envp;
    for (auto &e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
    // A started program inherits no handles: a leaked lock descriptor would keep a mutex or a
    // shared segment alive after its owner ended.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A child must not inherit a blocked or ignored signal set from a peer-handling thread.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // The mask and the default set take effect only with these flags.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    // Failure comes back as the return value, not through errno.
    int rc = ::posix_spawn(&pid, programText.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return std::nullopt;
    return Process(pid);
}

std::optional<Process> startProgram(const std::filesystem::path &program,
                                    std::string_view parameterText, const StartOptions &options)
{
    std::vector<std::string> arguments;
    if (!parameterText.empty())
        arguments.emplace_back(parameterText);
    return startProcess(program, arguments, options);
}

std::optional<std::filesystem::path> resolveProgramPath(std::string_view storedPath)
{
    std::string text(storedPath);
    std::string_view view(text);
    std::error_code ec;
    // The bare name is tried first: "tools/Edit.EXE" looks for "tools/Edit", then for the full
    // name. A text of just ".exe" is not shortened.
    if (view.size() > 4 && equalsIgnoringCase(view.substr(view.size() - 4), ".exe")) {
        auto bare = findExisting(view.substr(0, view.size() - 4));
        if (bare && std::filesystem::is_regular_file(*bare, ec))
            return bare;
    }
    auto found = findExisting(text);
    if (found && std::filesystem::is_regular_file(*found, ec))
        return found;
    return std::nullopt;
}

std::string commandTail(int argc, const char *const *argv)
{
    // Started by a suite program the tail is one argument; typed at a shell it may be several,
    // which are joined back with single blanks.
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            tail += ' ';
        tail += argv[i];
    }
    return tail;
}

std::int32_t startupShowValue()
{
    const char *value = std::getenv(kShowVariable);
    if (!value || !*value)
        return 10;
    char *end = nullptr;
    // strtol reports overflow only through errno, so an old value must be cleared. "7" gives 7,
    // while "7x" and "99999999999" give 10.
    errno = 0;
    long number = std::strtol(value, &end, 10);
    if (errno != 0 || *end != '\0' || number < INT32_MIN || number > INT32_MAX)
        return 10;
    return static_cast<std::int32_t>(number);
}

std::filesystem::path programFile()
{
    std::error_code ec;
    // An unreadable link gives an empty path instead of an exception, and programFolder is then
    // empty too.
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

std::filesystem::path programFolder()
{
    return programFile().parent_path();
}

bool processExists(ProcessId pid)
{
    // Signal 0 only checks. EPERM means that the process exists but is not ours to signal; ids of
    // 0 and below would address process groups.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

ProcessId currentProcessId()
{
    return static_cast<ProcessId>(::getpid());
}

} // namespace platform
