/*
 * Takes the command from argument text to finished files. Parsing yields either a complete set of
 * arguments, a request for help or an error message; the run is then generated in memory, written
 * out, and only after that handed to the library, which is given the raw file by its path. Each
 * stage returns its own exit code and stops the later ones, so files already written stay in place
 * when the library step fails.
 */
#include "tools/testdata/make_command.h"

#include "platform/dynamic_library.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>

namespace qktestdata {
namespace {

// The library's path buffer: it writes a configuration name or "from Remote" back into it,
// and the suite's paths were at most 260 characters.
constexpr std::size_t PathBufferSize = 1024;

using BuildQkdFile = std::int32_t (*)(char *qkdPath, const char *rawPath, std::int32_t fromFile,
                                      std::int32_t notify, const char *comments);

// Accepts plain decimal digits only: an empty text, a sign, a blank or trailing characters as in
// "12x" are refused. On failure the caller's value is left as it was.
template<typename Number>
bool parseNumber(const std::string &text, Number maximum, Number &value)
{
    // Parsed in 64 bits whatever the target type, so that 65536 for a 16-bit option is seen to
    // exceed the maximum instead of wrapping to 0.
    std::uint64_t parsed = 0;
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
    if (text.empty() || ec != std::errc() || ptr != end || parsed > std::uint64_t(maximum))
        return false;
    value = static_cast<Number>(parsed);
    return true;
}

} // namespace

std::string makeUsage()
{
    // The defaults and option names are repeated here as plain text, so a change to the parser or
    // to the defaults has to be made here too.
    return "usage: qk_make_test_data --config-folder DIR --raw PATH [--name NAME] [--lines N]\n"
           "                         [--format V] [--seed S] [--comment-every K]\n"
           "                         [--line-size BYTES] [--packed-stamps] [--qkd PATH]\n"
           "\n"
           "Writes a generated engine power run: NAME.cfa (the configuration record, NAME\n"
           "without blanks) into DIR and the raw recorded-data file (header and lines) to\n"
           "PATH. Defaults: NAME ENGINE1, 600 lines, format 50, seed 1, a comment line every\n"
           "150 lines (0: none), the format's own line size.\n"
           "\n"
           "--qkd PATH also builds a QKD file of the run through QKLIB32.DLL (looked for in\n"
           "QK_LIBRARY_DIR, then next to this program). The library takes the configuration\n"
           "from the active system's \"Config\" folder, so this only works in a session whose\n"
           "registry names DIR as that folder. The library's result code is reported.\n";
}

ParsedArguments parseMakeArguments(const std::vector<std::string> &args)
{
    ParsedArguments parsed;
    // Filled in separately and moved into the result only after the last check, so that an error
    // or a help request leaves parsed.arguments empty.
    MakeArguments arguments;
    const auto fail = [&parsed](const std::string &message) {
        parsed.error = message;
        return parsed;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &option = args[i];
        // Help ends the parsing at once, so the required options need not be given with it.
        if (option == "--help" || option == "-h") {
            parsed.help = true;
            return parsed;
        }
        // The one option besides help without a value. It has to be handled before the test for a
        // following argument, or it would be refused in last place.
        if (option == "--packed-stamps") {
            arguments.options.packedStamps = true;
            continue;
        }
        if (i + 1 >= args.size())
            return fail(option.rfind("--", 0) == 0 ? option + " needs a value"
                                                   : "unknown argument " + option);
        // The next argument is taken as the value even if it begins with dashes, and the index
        // moves past it. An option given twice keeps its last value.
        const std::string &value = args[++i];
        Options &o = arguments.options;
        std::uint16_t word = 0;
        if (option == "--config-folder") {
            arguments.configFolder = value;
        } else if (option == "--raw") {
            arguments.rawPath = value;
        } else if (option == "--qkd") {
            arguments.qkdPath = value;
        } else if (option == "--name") {
            if (value.empty() || value.size() > 8)
                return fail("--name takes 1 to 8 characters");
            o.configName = value;
        } else if (option == "--lines") {
            // The header stores the line count in a 16-bit word, which sets this limit.
            if (!parseNumber<std::uint32_t>(value, 65535, o.lineCount))
                return fail("--lines takes 0 to 65535");
        } else if (option == "--format") {
            if (!parseNumber<std::uint16_t>(value, 0x7FFF, o.formatVersion))
                return fail("--format takes 0 to 32767");
        } else if (option == "--seed") {
            if (!parseNumber<std::uint32_t>(value, std::numeric_limits<std::uint32_t>::max(),
                                            o.seed))
                return fail("--seed takes a number from 0 to 4294967295");
        } else if (option == "--comment-every") {
            if (!parseNumber<std::uint32_t>(value, std::numeric_limits<std::uint32_t>::max(),
                                            o.commentEvery))
                return fail("--comment-every takes a number (0: no comment lines)");
        } else if (option == "--line-size") {
            if (!parseNumber<std::uint16_t>(value, 0xFFFF, word))
                return fail("--line-size takes 0 to 65535");
            o.lineSize = word;
        } else {
            return fail("unknown argument " + option);
        }
    }
    // Checked after the loop because the options may come in any order.
    if (arguments.configFolder.empty())
        return fail("--config-folder is required");
    if (arguments.rawPath.empty())
        return fail("--raw is required");
    if (arguments.qkdPath && arguments.qkdPath->empty())
        return fail("--qkd needs a path");
    parsed.arguments = std::move(arguments);
    return parsed;
}

int runMakeTestData(const MakeArguments &arguments, std::ostream &out, std::ostream &err)
{
    TestData data;
    try {
        // Options can pass the parser one by one and still be refused by the generator; its
        // invalid_argument is reported as a usage error, while other exceptions go on to the
        // caller.
        data = generateEngineRun(arguments.options);
    } catch (const std::invalid_argument &e) {
        err << "qk_make_test_data: " << e.what() << '\n';
        return UsageError;
    }
    if (!writeFiles(data, arguments.configFolder, arguments.rawPath)) {
        err << "qk_make_test_data: cannot write the configuration into "
            << arguments.configFolder.string() << " or the raw file " << arguments.rawPath.string()
            << '\n';
        return WriteFailed;
    }
    out << "wrote " << data.lines.size() << " lines of format " << data.options.formatVersion
        << " to " << arguments.rawPath.string() << " and configuration " << data.options.configName
        << " into " << arguments.configFolder.string() << '\n';
    if (!arguments.qkdPath)
        return MadeFiles;

    std::string error;
    // Stays in scope to the end of the function, because the function pointer taken from it is
    // called further down.
    const platform::DynamicLibrary library = platform::loadLibrary("QKLIB32.DLL", &error);
    if (!library.isLoaded()) {
        err << "qk_make_test_data: cannot load QKLIB32.DLL: " << error << '\n';
        return LibraryMissing;
    }
    const auto build = library.function<BuildQkdFile>("QKBuildQKDFile", &error);
    if (build == nullptr) {
        err << "qk_make_test_data: QKLIB32.DLL has no QKBuildQKDFile: " << error << '\n';
        return LibraryMissing;
    }
    const std::string qkd = arguments.qkdPath->string();
    // A path of exactly 1024 characters is refused too, since the buffer must also hold the
    // terminating zero; 1023 is the longest accepted.
    if (qkd.size() >= PathBufferSize) {
        err << "qk_make_test_data: the QKD path is too long\n";
        return UsageError;
    }
    // Filled with zeros, so the copied path is already terminated.
    std::vector<char> buffer(PathBufferSize, '\0');
    std::memcpy(buffer.data(), qkd.data(), qkd.size());
    const std::string raw = arguments.rawPath.string();
    // The library gets the writable copy because it may replace the path in it. The 1 says the
    // data comes from a file, the 0 turns notification off, and no comments are passed.
    const std::int32_t result = build(buffer.data(), raw.c_str(), 1, 0, nullptr);
    if (result != 0) {
        // Makes sure the text ends inside the buffer before it is printed, whatever the call left
        // there.
        buffer.back() = '\0';
        err << "qk_make_test_data: QKBuildQKDFile gave " << result << " (" << buffer.data()
            << ")\n";
        return BuildFailed;
    }
    // Prints the untouched string, as the buffer may no longer hold the path.
    out << "QKBuildQKDFile gave 0: built " << qkd << '\n';
    return MadeFiles;
}

} // namespace qktestdata
