#include "platform/shell_execute.h"

#include "platform/dde.h"
#include "platform/files.h"
#include "platform/input_idle.h"
#include "platform/process.h"
#include "platform/registry.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

bool isBlank(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 1 && byte <= 32;
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "mailto:x", "http://..." and the like: a scheme of two or more characters and a colon. One
// letter and a colon is a drive name of a stored path, not a scheme.
bool isUrl(std::string_view target)
{
    std::size_t colon = target.find(':');
    if (colon == std::string_view::npos || colon < 2 || !isAsciiLetter(target[0]))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        char c = target[i];
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

bool isExecutableFile(const fs::path &path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

fs::path absoluteOf(const fs::path &path)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.lexically_normal();
}

// The default value of a key as text: strings may be stored with their terminator, so the
// text ends at the first zero byte.
std::optional<std::string> defaultText(const RegistryKey &root, const std::string &keyPath)
{
    RegistryKey key;
    if (root.openKey(keyPath, RegAccess::Read, &key) != RegStatus::Ok)
        return std::nullopt;
    RegValue value;
    if (key.readValue("", &value) != RegStatus::Ok
        || (value.type != RegString && value.type != RegExpandString)) {
        return std::nullopt;
    }
    std::string text = std::move(value.data);
    std::size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return text;
}

struct Association
{
    std::string command;
    bool dde = false;
    std::string ddeText;
    std::string application;
    std::string topic;
    std::optional<std::string> ifexec;
};

std::string extensionOf(const fs::path &file)
{
    return file.filename().extension().string();
}

bool hasRegisteredType(const RegistryKey &root, const std::string &extension)
{
    if (extension.size() < 2 || extension.find('\\') != std::string::npos)
        return false;
    auto type = defaultText(root, extension);
    return type && !type->empty();
}

std::optional<Association> findAssociation(const RegistryKey &root, const std::string &extension,
                                           const std::string &verb)
{
    if (!hasRegisteredType(root, extension) || verb.find('\\') != std::string::npos)
        return std::nullopt;
    const std::string verbKey = *defaultText(root, extension) + "\\shell\\" + verb;
    Association found;
    RegistryKey ddeKey;
    found.dde = root.openKey(verbKey + "\\ddeexec", RegAccess::Read, &ddeKey) == RegStatus::Ok;
    auto command = defaultText(root, verbKey + "\\command");
    if (!command || (command->empty() && !found.dde))
        return std::nullopt;
    found.command = *command;
    if (found.dde) {
        found.ddeText = defaultText(root, verbKey + "\\ddeexec").value_or("");
        found.application = defaultText(root, verbKey + "\\ddeexec\\Application").value_or("");
        found.topic = defaultText(root, verbKey + "\\ddeexec\\topic").value_or("");
        found.ifexec = defaultText(root, verbKey + "\\ddeexec\\ifexec");
        if (found.topic.empty())
            found.topic = "System";
    }
    return found;
}

// Replaces %1 and %L by the file, %* by the parameter text and %% by one percent sign; other
// percent sequences stay as they are.
std::string substitute(std::string_view text, std::string_view file, std::string_view parameters,
                       bool *usedFile = nullptr)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char next = text[i + 1];
        if (next == '1' || next == 'L' || next == 'l') {
            out += file;
            if (usedFile)
                *usedFile = true;
        } else if (next == '*') {
            out += parameters;
        } else if (next == '%') {
            out += '%';
        } else {
            out += text[i];
            continue;
        }
        ++i;
    }
    return out;
}

// Splits at blanks; double quotes group blanks into a token and are removed. A backslash has
// no escaping meaning: stored paths are full of them.
std::vector<std::string> splitArguments(std::string_view text)
{
    std::vector<std::string> tokens;
    std::string current;
    bool inToken = false;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inToken = true;
        } else if (isBlank(c) && !quoted) {
            if (inToken)
                tokens.push_back(std::move(current));
            current.clear();
            inToken = false;
        } else {
            current += c;
            inToken = true;
        }
    }
    if (inToken)
        tokens.push_back(std::move(current));
    return tokens;
}

struct CommandLine
{
    std::string program; // as written in the command; resolved by the caller
    std::vector<std::string> arguments;
};

// The desktop's reading of a command value: a quoted first token is the program; otherwise
// the longest prefix ending at a blank that names an existing file, so that an unquoted
// "/opt/Halvex Suite/viewer %1" still finds its program. The file and the parameter text are
// put into the arguments after the split, so blanks or quotes in them never split or join
// arguments.
CommandLine parseCommand(std::string_view command, std::string_view file,
                         std::string_view parameters, bool appendFileWhenUnused)
{
    std::size_t start = 0;
    while (start < command.size() && isBlank(command[start]))
        ++start;
    command.remove_prefix(start);

    CommandLine line;
    std::string_view rest;
    if (!command.empty() && command.front() == '"') {
        std::size_t close = command.find('"', 1);
        if (close == std::string_view::npos)
            close = command.size();
        line.program = std::string(command.substr(1, close - 1));
        rest = command.substr(std::min(close + 1, command.size()));
    } else {
        std::size_t end = command.size();
        for (;;) {
            std::string_view prefix = command.substr(0, end);
            if (resolveProgramPath(prefix)) {
                line.program = std::string(prefix);
                rest = command.substr(end);
                break;
            }
            std::size_t blank = std::string_view::npos;
            for (std::size_t i = end; i-- > 0;) {
                if (isBlank(command[i])) {
                    blank = i;
                    break;
                }
            }
            if (blank == std::string_view::npos || blank == 0) {
                // Nothing exists: the first token is the program, which then is not found.
                std::size_t first = 0;
                while (first < command.size() && !isBlank(command[first]))
                    ++first;
                line.program = std::string(command.substr(0, first));
                rest = command.substr(first);
                break;
            }
            end = blank;
        }
    }

    bool usedFile = false;
    for (const std::string &token : splitArguments(rest)) {
        if (token == "%*") {
            if (!parameters.empty())
                line.arguments.emplace_back(parameters);
            continue;
        }
        line.arguments.push_back(substitute(token, file, parameters, &usedFile));
    }
    if (appendFileWhenUnused && !usedFile)
        line.arguments.emplace_back(file);
    return line;
}

// 0 with the process when started, else the shell result.
std::int32_t startCommand(const CommandLine &line, const StartOptions &options,
                          std::optional<Process> *started)
{
    auto program = resolveProgramPath(line.program);
    if (!program)
        return ShellFileNotFound;
    if (!isExecutableFile(*program))
        return ShellAccessDenied;
    auto process = startProcess(absoluteOf(*program), line.arguments, options);
    if (!process)
        return ShellStartFailed;
    *started = std::move(process);
    return 0;
}

std::int32_t resultOfExecute(DdeResult result)
{
    switch (result) {
    case DdeResult::Processed:
        return ShellSuccess;
    case DdeResult::Timeout:
        return ShellDdeTimeout;
    default:
        return ShellDdeFailed;
    }
}

// A service and topic that were given in the registration, or the program's name as the
// service when the registration names none.
std::string serviceOf(const Association &association, const CommandLine &line)
{
    if (!association.application.empty())
        return association.application;
    std::string name = nativePath(line.program).stem().string();
    return name;
}

std::int32_t runWithDde(const Association &association, const std::string &file,
                        std::string_view parameters, const StartOptions &options)
{
    const CommandLine line = parseCommand(association.command, file, parameters, false);
    const std::string service = serviceOf(association, line);
    DdeResult status = DdeResult::NoServer;
    if (auto client
        = DdeClient::connect(service, association.topic, DefaultDdeTimeoutMs, &status)) {
        return resultOfExecute(client->execute(substitute(association.ddeText, file, parameters)));
    }
    // A server that does not serve the topic is, for the shell, no server: as with a broadcast
    // initiate that nobody acknowledges, the program is started.
    if (status != DdeResult::NoServer && status != DdeResult::TopicRefused)
        return status == DdeResult::Timeout ? ShellDdeTimeout : ShellDdeFailed;

    std::optional<Process> process;
    if (std::int32_t failed = startCommand(line, options, &process); failed != 0)
        return failed;

    const std::string text = association.ifexec && !association.ifexec->empty()
            ? *association.ifexec
            : association.ddeText;
    const auto deadline
            = std::chrono::steady_clock::now() + std::chrono::milliseconds(ShellDdeStartWaitMs);
    auto msLeft = [&] {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<long long>(left.count(), 0));
    };
    waitForInputIdle(process->id(), msLeft());
    for (;;) {
        if (auto client = DdeClient::connect(service, association.topic, msLeft(), &status))
            return resultOfExecute(client->execute(substitute(text, file, parameters), msLeft()));
        if (status == DdeResult::Timeout)
            return ShellDdeTimeout;
        // A program that ended may have handed the document to an instance that was already
        // there but came up only now; that was the last chance.
        if (!process->running())
            return ShellDdeFailed;
        if (msLeft() == 0)
            return ShellDdeTimeout;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::optional<fs::path> findInPath(std::string_view name)
{
    const char *path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        std::size_t colon = folders.find(':');
        std::string_view folder = folders.substr(0, colon);
        if (!folder.empty()) {
            fs::path candidate = fs::path(std::string(folder)) / std::string(name);
            if (isExecutableFile(candidate))
                return candidate;
        }
        if (colon == std::string_view::npos)
            return std::nullopt;
        folders.remove_prefix(colon + 1);
    }
}

std::int32_t runOpener(const std::string &target, const StartOptions &options)
{
    std::optional<fs::path> opener;
    const char *hook = std::getenv("QK_XDG_OPEN");
    std::string_view name = hook && *hook ? hook : "xdg-open";
    if (name.find('/') != std::string_view::npos)
        opener = isExecutableFile(fs::path(std::string(name))) ? std::optional(fs::path(name))
                                                               : std::nullopt;
    else
        opener = findInPath(name);
    if (!opener)
        return ShellNoAssociation;
    auto process = startProcess(absoluteOf(*opener), {target}, options);
    return process ? ShellSuccess : ShellStartFailed;
}

std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::optional<fs::path> findTarget(std::string_view file, const std::optional<fs::path> &folder)
{
    if (folder && !nativePath(file).is_absolute()) {
        const std::string inFolder = (*folder / nativePath(file)).string();
        if (auto found = findExisting(inFolder))
            return found;
        if (auto found = resolveProgramPath(inFolder))
            return found;
    }
    if (auto found = findExisting(file))
        return found;
    return resolveProgramPath(file);
}

} // namespace

std::int32_t shellExecute(std::string_view verb, std::string_view file,
                          std::string_view parameters, std::string_view directory,
                          std::int32_t showCommand)
{
    const std::string verbName = verb.empty() ? std::string("open") : lowerAscii(verb);
    const bool opening = verbName == "open" || verbName == "explore";

    StartOptions options;
    options.showValue = showCommand;
    std::optional<fs::path> folder;
    if (!directory.empty()) {
        folder = findExisting(directory);
        std::error_code ec;
        if (!folder || !fs::is_directory(*folder, ec))
            return ShellPathNotFound;
        options.workingDirectory = absoluteOf(*folder);
    }

    if (file.empty())
        return ShellFileNotFound;
    if (isUrl(file))
        return opening ? runOpener(std::string(file), options) : ShellNoAssociation;

    auto target = findTarget(file, folder);
    if (!target)
        return ShellFileNotFound;
    // Handed on as an absolute path: it must not depend on the started program's working
    // folder, and it can never be taken for an option ("-x") by the program.
    const fs::path path = absoluteOf(*target);
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return opening ? runOpener(path.string(), options) : ShellNoAssociation;

    // The registration decides before the execute bit: files on a mounted diskette carry
    // execute bits, and a data file must still open in its viewer.
    RegistryKey root = RegistryKey::classesRoot();
    const std::string extension = extensionOf(path);
    if (hasRegisteredType(root, extension)) {
        auto association = findAssociation(root, extension, verbName);
        if (!association)
            return ShellNoAssociation;
        if (association->dde)
            return runWithDde(*association, path.string(), parameters, options);
        std::optional<Process> process;
        CommandLine line = parseCommand(association->command, path.string(), parameters, true);
        std::int32_t failed = startCommand(line, options, &process);
        return failed != 0 ? failed : ShellSuccess;
    }

    if (verbName == "open" && isExecutableFile(path)) {
        auto process = startProgram(path, parameters, options);
        return process ? ShellSuccess : ShellStartFailed;
    }
    return verbName == "open" ? runOpener(path.string(), options) : ShellNoAssociation;
}

} // namespace platform
