#pragma once

// A virtual X display of the test's own (Xvfb on the first free display number, its screen
// kept as a file) and the X tool that drives it (xdotool), both run by id and ended by id.

#include "tests/desktop/xwd_image.h"

#include "platform/process.h"
#include "tests/common/session_fixture.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace desktoptest {

namespace fs = std::filesystem;

// The program's path found on PATH; empty when it is not installed.
inline fs::path findProgram(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty())
            continue;
        const fs::path candidate = fs::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

struct ToolResult
{
    bool finished = false; // ended by itself within the time
    int exitCode = -1;
    std::string output; // its standard output
};

// Runs a program with DISPLAY set, collecting its standard output, for at most timeoutMs; a
// program that overstays is killed by its id.
inline ToolResult runTool(const fs::path &program, const std::vector<std::string> &args,
                          const std::string &display, int timeoutMs = 10000)
{
    ToolResult result;
    int fds[2];
    if (::pipe(fds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);

    std::vector<std::string> argStrings {program.string()};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings {"DISPLAY=" + display};
    for (char **e = environ; *e != nullptr; ++e)
        if (std::string_view(*e).rfind("DISPLAY=", 0) != 0)
            envStrings.emplace_back(*e);
    std::vector<char *> envp;
    for (std::string &e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int spawned
            = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return result;
    }
    // Read to the end of its output, within the time given.
    const bool overstayed = !qktest::waitFor(
            [&] {
                pollfd p {fds[0], POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0)
                    return false;
                char buffer[4096];
                const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
                if (n > 0) {
                    result.output.append(buffer, std::size_t(n));
                    return false;
                }
                return n == 0 || errno != EINTR;
            },
            timeoutMs);
    ::close(fds[0]);
    if (overstayed)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    result.finished = !overstayed && WIFEXITED(status);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// Xvfb on a display number nobody holds, with its screen in a file of the given folder.
class VirtualDisplay
{
public:
    static constexpr int Width = 1280;
    static constexpr int Height = 1024;

    VirtualDisplay(fs::path xvfb, fs::path xdotool)
        : xvfb_(std::move(xvfb))
        , xdotool_(xdotool)
    { }
    ~VirtualDisplay() { stop(); }

    // Tries display numbers from :90 on until a server of ours runs and answers.
    bool start(const fs::path &screenFolder, std::string *why)
    {
        fs::create_directories(screenFolder);
        for (int number = 90; number < 190; ++number) {
            // A lock file names the server that holds the number; one left by a server that
            // is gone the new server takes over itself.
            const fs::path lock = "/tmp/.X" + std::to_string(number) + "-lock";
            if (const pid_t holder = lockHolder(lock); holder > 0 && ::kill(holder, 0) == 0)
                continue;
            const std::string display = ":" + std::to_string(number);
            auto process = platform::startProcess(
                    xvfb_,
                    {display, "-nolisten", "tcp", "-noreset", "-fbdir", screenFolder.string(),
                     "-screen", "0",
                     std::to_string(Width) + "x" + std::to_string(Height) + "x24"});
            if (!process) {
                *why = "cannot start " + xvfb_.string();
                return false;
            }
            // Ready when the lock file names our server and the server answers a request; a
            // server that ends first lost the number to another one started at the same time.
            const bool ready = qktest::waitFor(
                    [&] {
                        if (!process->running())
                            return true;
                        if (lockHolder(lock) != process->id())
                            return false;
                        return runTool(xdotool_, {"getdisplaygeometry"}, display, 2000).exitCode
                                == 0;
                    },
                    20000);
            if (ready && process->running()) {
                process_ = std::move(*process);
                display_ = display;
                screenFile_ = screenFolder / "Xvfb_screen0";
                return true;
            }
            process->kill();
            process->wait(5000);
        }
        *why = "no free display number from :90 to :189";
        return false;
    }

    // Ends the server by its id: asked first, so that it removes its lock file and socket,
    // killed when it does not end.
    void stop()
    {
        if (!process_)
            return;
        ::kill(process_->id(), SIGTERM);
        if (process_->wait(10000) != platform::Process::Wait::Exited) {
            process_->kill();
            process_->wait(5000);
        }
        process_.reset();
    }

    const std::string &name() const { return display_; }
    std::optional<XwdImage> screen(std::string *error = nullptr) const
    {
        return XwdImage::load(screenFile_, error);
    }

private:
    static pid_t lockHolder(const fs::path &lock)
    {
        std::ifstream in(lock);
        long pid = 0;
        return in >> pid ? pid_t(pid) : 0;
    }

    fs::path xvfb_;
    fs::path xdotool_;
    std::optional<platform::Process> process_;
    std::string display_;
    fs::path screenFile_;
};

} // namespace desktoptest
