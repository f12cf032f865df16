// Channel order blocks through the interface library: the input as a file for QKReadChannelOrder
// (a test group file or a QKD file by its contents, as the library tells them apart) and the
// test group check of QKValidateFile; then the block's ten pages as the viewer and the printer
// read them (support/channel_page.h).

#include "fuzz/fuzz_support.h"

#include "support/channel_page.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The library is loaded before the first input, so that its coverage counts from the start.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qkfuzz::library();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const MX610 &qk = qkfuzz::library();
    const std::string path
            = qkfuzz::Session::get().writeFile("Fuzz.TGP", qkfuzz::bytesOf(data, size));

    qk.ValidateFile(0, 10, path.c_str(), nullptr, 0);

    // Exactly the block's size on the heap, so that AddressSanitizer sees a write past it.
    std::vector<char> block(channelorder::BlockSize);
    if (qk.ReadChannelOrder(path.c_str(), block.data()) == 0) {
        const std::span<const std::uint8_t> pages(
                reinterpret_cast<const std::uint8_t *>(block.data()), channelorder::BlockSize);
        for (int page = -1; page <= channelorder::PageCount; ++page) {
            const channelorder::ChannelPage read = channelorder::readChannelPage(pages, page);
            if (read.name.size() > channelorder::NameSize || read.channelCount() < 0
                || read.channelCount() > channelorder::MaxChannels)
                std::abort();
        }
    }
    return 0;
}
