// The text-file line helpers (support/file_helpers.h): the text-mode line reader, whose pieces
// must never be longer than the limit and must join to the text with each CR before an LF
// dropped, and FindLineInFile on the same text as a file. The first input byte is the limit
// (0 stands for 1), the second picks the text searched for; the rest is the file.

#include "fuzz/fuzz_support.h"

#include "support/file_helpers.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t maxLength = data[0];
    const std::size_t limit = maxLength == 0 ? 1 : maxLength;
    const std::string_view text = qkfuzz::bytesOf(data + 2, size - 2);

    std::string expected;
    bool crLf = false;
    bool sawLineEnd = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n' && !sawLineEnd) {
            sawLineEnd = true;
            crLf = i > 0 && text[i - 1] == '\r';
        }
        expected += text[i];
    }

    TextModeLineReader reader(text, maxLength);
    std::string joined;
    std::string line;
    std::vector<std::string> pieces;
    while (reader.next(line)) {
        if (line.empty() || line.size() > limit)
            std::abort();
        joined += line;
        pieces.push_back(line);
    }
    if (joined != expected || reader.usesCrLf() != crLf)
        std::abort();

    static constexpr std::string_view Needles[] = {"", "\n", "Engine", "a", "\r"};
    std::string needle(Needles[data[1] % std::size(Needles)]);
    const std::string wanted = needle;
    const std::string path = qkfuzz::Session::get().writeFile("Fuzz.txt", text);
    if (FindLineInFile(path, needle, maxLength)) {
        if (needle.find(wanted) == std::string::npos
            || std::find(pieces.begin(), pieces.end(), needle) == pieces.end())
            std::abort();
    }
    return 0;
}
