// The message packets that other processes send to a thread's endpoint
// (platform/message_transport.h): any datagram. A packet is taken only when it is exactly one
// packet long, carries the magic and a known kind; taken, it encodes back to the same bytes
// (the two padding bytes aside, which are written as zero) through both encoders, and decodes
// again to the same fields.
// Input: the datagram's bytes.

#include "platform/message_transport.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool sameFields(const platform::transport::Packet &a, const platform::transport::Packet &b)
{
    return a.kind == b.kind && a.flags == b.flags && a.sequence == b.sequence
            && a.window == b.window && a.message == b.message && a.wParam == b.wParam
            && a.lParam == b.lParam && a.replyEndpoint == b.replyEndpoint && a.status == b.status;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    namespace transport = platform::transport;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const auto packet = transport::decodePacket(bytes);

    const bool wellFormed = size == transport::PacketSize && bytes.substr(0, 4) == "QKM1"
            && data[4] >= std::uint8_t(transport::PacketKind::Send)
            && data[4] <= std::uint8_t(transport::PacketKind::Reply);
    if (packet.has_value() != wellFormed)
        std::abort();
    if (!packet)
        return 0;

    const std::string encoded = transport::encodePacket(*packet);
    transport::PacketBytes into;
    std::memset(into.data(), 0x5A, into.size());
    transport::encodePacket(*packet, into);
    if (encoded.size() != transport::PacketSize
        || std::string_view(into.data(), into.size()) != encoded)
        std::abort();
    for (std::size_t i = 0; i < size; ++i) {
        const bool padding = i == 6 || i == 7;
        if (padding ? encoded[i] != '\0' : encoded[i] != bytes[i])
            std::abort();
    }
    const auto again = transport::decodePacket(encoded);
    if (!again || !sameFields(*again, *packet))
        std::abort();
    return 0;
}
