// The averaging of saved tests on arbitrary bytes taken as two whole QKD file images: the
// layout reader of every chosen file and the averaging, which must answer a code for any pair
// and never read or write outside either image. The first input byte is file 2's start line,
// the second the width of the range in lines, the next four (PC order) the length of file 1's
// image; the rest is file 1 followed by file 2. The active channel order is always at hand, so
// "1.00" images reach the averaging too.

#include "processing/test_average.h"

#include "support/byte_order.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 6)
        return 0;
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::string_view rest = input.substr(6);
    const std::size_t split = std::min<std::size_t>(qkbytes::readLE32(input, 2), rest.size());

    std::vector<average::SourceFile> files = {
            {"RUN1", rest.substr(0, split), 0},
            {"RUN2", rest.substr(split), 0},
    };
    average::SourceLayout layout;
    for (const average::SourceFile &file : files) {
        if (average::ReadSourceLayout(file.bytes, layout) == average::NoError
            && layout.LineOffset(layout.lineCount) > file.bytes.size())
            std::abort(); // a layout read as whole must lie inside its file
    }

    average::AverageParams params;
    params.fileCount = 2;
    params.referenceChannel = 231;
    params.rangeMinimum = 1;
    params.rangeMaximum = 1.0f + float(std::uint8_t(input[1]));
    params.interval = 1;
    average::StartLines start {};
    start[1] = std::uint8_t(input[0]) % 16;
    const std::string order(average::ChannelOrderBlockSize, '\x01');
    const average::BuildResult result = average::BuildAverageImage(files, params, start, order);
    if (result.code == average::NoError) {
        // What the averaging builds must read back as a whole file itself.
        if (average::ReadSourceLayout(result.image, layout) != average::NoError
            || layout.lineCount != result.lines)
            std::abort();
    }
    return 0;
}
