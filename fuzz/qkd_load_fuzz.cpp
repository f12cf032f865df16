// QKD files through the interface library, as the viewer and the printer take them: validation
// (as a QKD file and as a specification file), the load, then every line made current and every
// channel of it read: configured channels by their descriptor's type (calculated channels through
// the formula interpreter and its tables), transmission and system channels, I/O bits, in the
// current format and the older ones (by the data header's version). Each input runs as it is
// and, when its configuration's sum is wrong, once more with the sum made right.

#include "fuzz/fuzz_support.h"

#include <cstdint>

namespace {

// Every channel number with a meaning (1 to 139 configured, 140 to 171 transmission, 200 to 235
// system, 2000 to 2159 I/O bits), the numbers around them and the largest.
template<typename Visit>
void forEachChannel(Visit visit)
{
    for (std::uint16_t c = 0; c <= 240; ++c)
        visit(c);
    for (std::uint16_t c = 1998; c <= 2162; ++c)
        visit(c);
    visit(0xFFFF);
}

// A run over every channel of every line costs about 400 calls a line; an input may describe
// tens of thousands of short lines, so past this many lines only the first and the last are
// read (every line is still made current).
constexpr std::int32_t LinesReadInFull = 512;

void readQkd(std::string_view bytes)
{
    const MX610 &qk = qkfuzz::library();
    const std::string path = qkfuzz::Session::get().writeFile("Fuzz.QKD", bytes);

    qk.ValidateFile(0, 7, path.c_str(), nullptr, 0);
    char configName[16] = "ENGINE1";
    qk.ValidateFile(0, 9, path.c_str(), configName, 1);
    qkfuzz::touch(configName);

    if (qk.LoadStoredData(path.c_str(), 0) != 0)
        return;

    qk.GetNumLoadedCommentLines();
    forEachChannel([&](std::uint16_t c) {
        qk.IsChannelValid(c, 1);
        qkfuzz::touch(qk.GetChannelName(c, 1));
        qkfuzz::touch(qk.GetChannelUnits(c, 1));
        qk.GetChannelFormat(c, 1);
        qk.GetChannelMax(c, 1);
        qk.GetChannelMin(c, 1);
        qk.GetChannelType(c, 1);
    });

    const std::int32_t lines = qk.GetNumQKLIBLoadedDataLines();
    volatile float sink = 0.0f;
    for (std::int32_t line = 0; line <= lines + 1; ++line) {
        const std::int32_t frame = qk.LoadStoredDataFrame(line, 0);
        if (frame == -1)
            qkfuzz::touch(qk.GetCommentLine());
        else if (frame != 0)
            continue;
        if (lines > LinesReadInFull && line > 1 && line < lines)
            continue;
        forEachChannel([&](std::uint16_t c) {
            sink = sink + qk.GetChannelValue(1, c);
            qk.IsChannelValid(c, 1);
        });
    }
}

} // namespace

// The library is loaded before the first input, so that its coverage counts from the start.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qkfuzz::library();
    return 0;
}

// The input as it is, then with its configuration's sum made right (when it was not).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes = qkfuzz::bytesOf(data, size);
    readQkd(bytes);
    std::string repaired(bytes);
    if (qkfuzz::repairQkdConfigChecksum(repaired))
        readQkd(repaired);
    return 0;
}
