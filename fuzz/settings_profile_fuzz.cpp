// The diskette settings file (viewer/core/diskette_rules.h): an existing file of any bytes with
// the five report headings written into it. The first input byte splits the rest into the file
// and a heading. The headings must read back as written (line breaks as blanks, surrounding
// blanks dropped), a second write must change nothing, and what stands before the first
// section is kept.

#include "fuzz/fuzz_support.h"

#include "viewer/core/diskette_rules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string trimmed(std::string text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.erase(text.begin());
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string_view rest = qkfuzz::bytesOf(data + 1, size - 1);
    const std::size_t cut = std::min<std::size_t>(data[0], rest.size());
    const std::string_view heading = rest.substr(0, cut);
    const std::string_view file = rest.substr(cut);

    const std::array<std::string, 5> headings
            = {std::string(heading), "two", std::string(heading.substr(0, cut / 2)), "", "x"};
    const std::string text = diskette::SettingsText(file, headings);
    for (std::size_t k = 0; k < headings.size(); ++k) {
        const std::optional<std::string> read = diskette::ReadProfileString(
                text, diskette::SettingsSection, diskette::HeadingKeys[k]);
        if (!read || *read != trimmed(diskette::ProfileValue(headings[k])))
            std::abort();
    }
    if (diskette::SettingsText(text, headings) != text)
        std::abort();
    // What stood before the settings section is kept as it was.
    const std::size_t kept = std::min(text.find('['), file.size());
    if (text.compare(0, kept, file.substr(0, kept)) != 0)
        std::abort();
    return 0;
}
