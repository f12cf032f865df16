// Test group files (support/test_group.h): the load from bytes and from a file, which must agree,
// every field reader of the record, and the channel order pages of its block and of the input
// itself taken as a block (support/channel_page.h reads blocks of any length).

#include "fuzz/fuzz_support.h"

#include "support/channel_page.h"
#include "support/test_group.h"

#include <cstdint>
#include <span>

namespace {

void checkPages(std::span<const std::uint8_t> block)
{
    for (int page = -1; page <= channelorder::PageCount; ++page) {
        const channelorder::ChannelPage read = channelorder::readChannelPage(block, page);
        if (read.name.size() > channelorder::NameSize || read.channelCount() < 0
            || read.channelCount() > channelorder::MaxChannels)
            std::abort();
    }
}

std::size_t sum(std::string_view text)
{
    std::size_t total = 0;
    for (char c : text)
        total += static_cast<unsigned char>(c);
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes = qkfuzz::bytesOf(data, size);
    checkPages({data, size});

    TEST_GROUP fromBytes;
    const int loaded = fromBytes.loadBytes(bytes);
    TEST_GROUP fromFile;
    const std::string path = qkfuzz::Session::get().writeFile("Fuzz.TGP", bytes);
    if (fromFile.Load(path) != loaded || fromFile.record() != fromBytes.record())
        std::abort();
    if (loaded != 0)
        return 0;

    volatile std::size_t sink = fromBytes.version() + fromBytes.optionByte();
    if (fromBytes.description().size() > TEST_GROUP::DescriptionWidth)
        std::abort();
    sink = sink + sum(fromBytes.description());
    for (std::size_t i = 0; i <= TEST_GROUP::NameCount; ++i) {
        if (fromBytes.nameText(i).size() > TEST_GROUP::NameWidth)
            std::abort();
        sink = sink + sum(fromBytes.nameText(i));
    }
    for (std::size_t i = 0; i <= TEST_GROUP::FlagCount; ++i)
        sink = sink + fromBytes.flag(i);
    const std::span<const char, TEST_GROUP::ChannelOrderSize> block = fromBytes.channelOrder();
    checkPages({reinterpret_cast<const std::uint8_t *>(block.data()), block.size()});
    return 0;
}
