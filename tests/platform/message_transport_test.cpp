/*
 * Checks the layer that carries messages between processes: packets that turn into byte strings of
 * one fixed size and back, and endpoints that receive them from links. The endpoint tests open an
 * endpoint by number, connect a link to it, send, receive and close, and look at what remains.
 * Endpoint paths depend on QK_SESSION, so these tests run in the fixture's session.
 */
#include "platform/message_transport.h"
#include "tests/common/session_fixture.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace {

using platform::transport::Packet;
using platform::transport::PacketKind;

TEST(MessagePacket, ReadsBackAndRefusesAnythingElse)
{
    Packet packet;
    packet.kind = PacketKind::Send;
    packet.flags = platform::transport::PointerFlag;
    packet.sequence = 9;
    packet.window = 0x10002;
    packet.message = 0xC001;
    // All bits set here and a negative lParam below would reveal a field that is cut short or
    // loses its sign.
    packet.wParam = 0xFFFFFFFFu;
    packet.lParam = -2;
    packet.replyEndpoint = 0x10001;
    packet.status = 2;
    std::string bytes = platform::transport::encodePacket(packet);
    ASSERT_EQ(bytes.size(), platform::transport::PacketSize);
    auto back = platform::transport::decodePacket(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, packet.kind);
    EXPECT_EQ(back->flags, packet.flags);
    EXPECT_EQ(back->sequence, packet.sequence);
    EXPECT_EQ(back->window, packet.window);
    EXPECT_EQ(back->message, packet.message);
    EXPECT_EQ(back->wParam, packet.wParam);
    EXPECT_EQ(back->lParam, packet.lParam);
    EXPECT_EQ(back->replyEndpoint, packet.replyEndpoint);
    EXPECT_EQ(back->status, packet.status);

    std::string badKind = bytes;
    // The first four bytes are the magic and the next one belongs to the kind; 9 is not a known
    // kind.
    badKind[4] = 9;
    const std::pair<const char *, std::string> refused[] = {
            {"empty", ""},
            {"short", bytes.substr(0, bytes.size() - 1)},
            {"long", bytes + '\0'},
            {"bad magic", "XKM1" + bytes.substr(4)},
            {"unknown kind", badKind},
    };
    for (const auto &[what, data] : refused)
        EXPECT_FALSE(platform::transport::decodePacket(data)) << what;
}

class EndpointTest : public qktest::SessionTest
{
};

TEST_F(EndpointTest, AnEndpointIsAliveOnlyWhileOpen)
{
    // Taken while the session is set up, so that the end of the test can check that closing
    // removed the file.
    auto path = platform::transport::endpointPath(0x20001);
    ASSERT_TRUE(path);
    {
        auto endpoint = platform::transport::Endpoint::open(0x20001);
        ASSERT_TRUE(endpoint);
        EXPECT_TRUE(platform::transport::endpointAlive(0x20001));
        EXPECT_FALSE(platform::transport::endpointAlive(0x20002));
        auto link = platform::transport::Link::connect(0x20001);
        ASSERT_TRUE(link);
        Packet post;
        post.window = 5;
        ASSERT_EQ(link->send(platform::transport::encodePacket(post), 1000),
                  platform::transport::Link::Result::Sent);
        auto received = endpoint->receive();
        ASSERT_TRUE(received);
        EXPECT_EQ(received->packet.window, 5u);
        EXPECT_EQ(received->senderProcess, platform::currentProcessId());
        // With nothing queued, receive returns empty instead of waiting.
        EXPECT_FALSE(endpoint->receive());
        // Closes the endpoint while the link is still open, so the next send has to find out that
        // the other end is gone.
        endpoint.reset();
        EXPECT_EQ(link->send(platform::transport::encodePacket(post), 1000),
                  platform::transport::Link::Result::Dead);
    }
    EXPECT_FALSE(platform::transport::endpointAlive(0x20001));
    EXPECT_FALSE(std::filesystem::exists(*path));
}

TEST_F(EndpointTest, ASessionPathTooLongForASocketIsRefused)
{
    ::setenv("QK_SESSION", (workDir() / std::string(120, 'x')).c_str(), 1);
    // A Unix socket path must fit a fixed field, 108 bytes on Linux, and the 120 letters alone
    // exceed that. Both calls refuse instead of using a shortened path.
    EXPECT_FALSE(platform::transport::endpointPath(0x20001));
    EXPECT_FALSE(platform::transport::Endpoint::open(0x20001));
}

} // namespace
