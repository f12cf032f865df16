// Comments blocks through the interface library: the input as a QKD file (QKReadComments with its
// path) and as comments.txt in the active System folder (QKReadComments with a null path).

#include "fuzz/fuzz_support.h"

#include "support/registry_values.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

const MX610 &libraryWithSystemFolder()
{
    static const MX610 &qk = []() -> const MX610 & {
        const qkfuzz::Session &session = qkfuzz::Session::get();
        if (!SetSuiteRegString("Paths\\Active", "System", session.work().string()))
            std::abort();
        return qkfuzz::library();
    }();
    return qk;
}

} // namespace

// The library is loaded before the first input, so that its coverage counts from the start.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    libraryWithSystemFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const MX610 &qk = libraryWithSystemFolder();
    const qkfuzz::Session &session = qkfuzz::Session::get();
    const std::string_view bytes = qkfuzz::bytesOf(data, size);

    // Exactly the block's size on the heap, so that AddressSanitizer sees a write past it.
    std::vector<char> block(5280);
    const std::string qkd = session.writeFile("Fuzz.QKD", bytes);
    qk.ReadComments(qkd.c_str(), block.data());

    session.writeFile("comments.txt", bytes);
    qk.ReadComments(nullptr, block.data());
    return 0;
}
