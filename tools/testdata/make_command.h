#pragma once

#include "tools/testdata/test_data.h"

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// The qk_make_test_data command: writes a generated engine run as files, and on request builds
// a QKD file of it through the interface library.
namespace qktestdata {

struct MakeArguments
{
    std::filesystem::path configFolder;
    std::filesystem::path rawPath;
    std::optional<std::filesystem::path> qkdPath;
    Options options;
};

struct ParsedArguments
{
    std::optional<MakeArguments> arguments; // nothing when the arguments are not usable
    std::string error;
    bool help = false;
};

// The arguments after the program name.
ParsedArguments parseMakeArguments(const std::vector<std::string> &args);

std::string makeUsage();

// Exit codes of the command.
enum MakeResult {
    MadeFiles = 0,
    UsageError = 1,
    WriteFailed = 2,
    LibraryMissing = 3,
    BuildFailed = 4,
};

// Writes the files (and the QKD file when asked); reports to `out`, problems to `err`.
int runMakeTestData(const MakeArguments &arguments, std::ostream &out, std::ostream &err);

} // namespace qktestdata
