// Configuration records (.cfa files) through the interface library: QKLoadConfig into the loaded
// source (this process's own, descriptors prepared once per load) and into the live source (the
// shared copy, looked up at every call), then everything the channel model and the controller
// table answer from it. The live source is valued too: its frame is all zeros here, so formulas,
// tables and scalings run on the record's own constants. Each input runs as it is and, when its
// sum is wrong, once more with the sum made right.

#include "fuzz/fuzz_support.h"

#include <cstdint>

// The library is loaded before the first input, so that its coverage counts from the start.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qkfuzz::library();
    return 0;
}

namespace {

void readConfig(std::string_view bytes)
{
    const MX610 &qk = qkfuzz::library();
    const std::string path = qkfuzz::Session::get().writeFile("Fuzz.cfa", bytes);

    volatile float sink = 0.0f;
    for (const std::int32_t source : {1, 0}) {
        if (qk.LoadConfig(path.c_str(), source, 0) != 0)
            continue;
        qkfuzz::touch(qk.GetConfigFilename(source, 0));
        qk.GetControlSystemType(source, 0);
        qk.GetControllerCount(source, 0);
        for (std::int32_t controller = -1; controller <= 2; ++controller) {
            qkfuzz::touch(qk.GetControllerName(controller, source));
            for (std::int32_t mode = -1; mode <= 5; ++mode)
                qk.GetControllerMode(mode, controller, source);
        }
        for (std::uint16_t c = 0; c <= 240; ++c) {
            qk.IsChannelValid(c, source);
            qkfuzz::touch(qk.GetChannelName(c, source));
            qkfuzz::touch(qk.GetChannelUnits(c, source));
            qk.GetChannelFormat(c, source);
            qk.GetChannelMax(c, source);
            qk.GetChannelMin(c, source);
            qk.GetChannelType(c, source);
            if (source == 0)
                sink = sink + qk.GetChannelValue(source, c);
        }
    }
}

} // namespace

// The input as it is, then with its sum made right (when it was not).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes = qkfuzz::bytesOf(data, size);
    readConfig(bytes);
    std::string repaired(bytes);
    if (qkfuzz::repairConfigChecksum(repaired, 0, repaired.size()))
        readConfig(repaired);
    return 0;
}
