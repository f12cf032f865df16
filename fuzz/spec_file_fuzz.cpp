// The specification (.CST) files that "Load from &File" of the Post Process sheet reads
// (viewer/core/post_process_rules.h): any bytes, against any configuration name of the test.
// What fits must carry the exact tag and a name equal to the test's; the name read never
// passes its 9 bytes; the file read gives what the bytes give; the box texts stay bounded.
// Input: the length of the test's configuration name (first byte, mod 16), that name, then the
// file's bytes.

#include "viewer/core/post_process_rules.h"

#include "fuzz/fuzz_support.h"
#include "platform/files.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

namespace rules = postprocessrules;

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input = qkfuzz::bytesOf(data, size);
    if (input.empty())
        return 0;
    const std::size_t nameLength = std::min<std::size_t>(input[0] % 16, input.size() - 1);
    const std::string_view testName = input.substr(1, nameLength);
    const std::string_view bytes = input.substr(1 + nameLength);

    const rules::SpecFileCheck check = rules::CheckSpecBytes(bytes, testName);
    if (bytes.size() < rules::SpecRecordSize) {
        if (check.code != rules::SpecFileShort || !check.fileConfigName.empty())
            std::abort();
    } else {
        if (std::memcmp(check.record.data(), bytes.data(), rules::SpecRecordSize) != 0)
            std::abort();
        if (check.fileConfigName.size() > rules::SpecConfigNameSize
            || check.fileConfigName.find('\0') != std::string::npos
            || bytes.substr(rules::SpecConfigNameOffset, check.fileConfigName.size())
                    != check.fileConfigName)
            std::abort();
        const bool tagged = bytes.substr(0, 8) == std::string_view("P117531\0", 8);
        const bool same = platform::equalsIgnoringCase(check.fileConfigName, trimmed(testName));
        const int expected = !tagged ? rules::SpecFileWrongTag
                : !same              ? rules::SpecFileOtherConfiguration
                                     : rules::SpecFileFits;
        if (check.code != expected)
            std::abort();
    }
    const std::string text = rules::SpecFileErrorText(check.code, check.fileConfigName, testName);
    if ((check.code == rules::SpecFileFits) != text.empty() || text.size() > 300)
        std::abort();

    // The same bytes as a file on disk.
    const std::string path = qkfuzz::Session::get().writeFile("input.cst", bytes);
    const rules::SpecFileCheck read = rules::CheckSpecFile(path, testName);
    if (read.code != check.code || read.record != check.record
        || read.fileConfigName != check.fileConfigName)
        std::abort();

    // The value edits' numbers: whatever is read back is written with the edits' characters.
    const std::string_view typed = bytes.substr(0, 12);
    if (rules::ParseSpecValue(typed)
        && typed.find_first_not_of("0123456789.-") != std::string_view::npos)
        std::abort();
    return 0;
}
