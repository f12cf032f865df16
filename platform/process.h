#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Starting programs the way the suite's programs start each other: by path with an argument list,
// never through a shell. The show value that the desktop system hands a started program (normal,
// minimised, or a number such as a printer's channel group) travels in QK_SHOW_COMMAND.
namespace platform {

using ProcessId = std::int32_t;

struct StartOptions
{
    std::optional<std::int32_t> showValue;   // none: the child reads 10
    std::filesystem::path workingDirectory; // empty: the caller's
    std::vector<std::pair<std::string, std::string>> environment; // added or replaced
};

// A started program. Destroying a handle whose process was not waited for hands it to a reaper,
// so no child is ever left as a zombie.
class Process
{
public:
    Process() = default;
    explicit Process(ProcessId pid) : pid_(pid) {}
    Process(Process &&other) noexcept;
    Process &operator=(Process &&other) noexcept;
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;
    ~Process();

    bool valid() const { return pid_ > 0; }
    ProcessId id() const { return pid_; }

    enum class Wait { Exited, Timeout, Failed };
    // Waits for the end of the process; timeoutMs < 0 waits without limit. The exit code is the
    // program's status, or 128 + signal number for a process that was killed.
    Wait wait(int timeoutMs, int *exitCode = nullptr);
    bool running();
    // Ends the process at once (as a crash would): SIGKILL.
    bool kill();
    // Gives up the handle without waiting; the reaper collects the process when it ends.
    void detach();

private:
    ProcessId pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

// Starts the program with the arguments (argv[1]...); nothing when it cannot be started.
std::optional<Process> startProcess(const std::filesystem::path &program,
                                    const std::vector<std::string> &arguments,
                                    const StartOptions &options = {});

// Starts a program with a parameter text: the text travels as one argument, unchanged (blanks,
// quotes and trailing blanks kept); an empty text gives no argument.
std::optional<Process> startProgram(const std::filesystem::path &program,
                                    std::string_view parameterText,
                                    const StartOptions &options = {});

// The program path as this system holds it: '\' read as '/', a name ending in ".exe" taken as
// the file without it, then the case-insensitive look-up. Nothing when no file is found.
std::optional<std::filesystem::path> resolveProgramPath(std::string_view storedPath);

// The started program's view of its start: its command tail (the parameter text) and show value.
std::string commandTail(int argc, const char *const *argv);
std::int32_t startupShowValue();

// The folder of the running program's own file.
std::filesystem::path programFolder();
std::filesystem::path programFile();

// True while a process with that id exists.
bool processExists(ProcessId pid);
ProcessId currentProcessId();

} // namespace platform
