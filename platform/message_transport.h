#pragma once

#include "platform/process.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct msghdr;

// Window messages between processes travel as fixed-size datagrams over Unix domain sockets in
// the session folder, one endpoint per thread that takes part. Only integers cross. The kernel
// stamps each datagram with the sender's process and user id; an endpoint drops every datagram
// from another user, so nobody else can drive the suite's windows.
namespace platform::transport {

enum class PacketKind : std::uint8_t { Send = 1, Post = 2, Reply = 3 };

// Set by a sender whose parameter was a pointer. Such a message can never be honoured from
// another process (its address means nothing here), so receivers refuse it.
constexpr std::uint8_t PointerFlag = 0x01;

struct Packet
{
    PacketKind kind = PacketKind::Post;
    std::uint8_t flags = 0;
    std::uint32_t sequence = 0; // pairs a Reply with its Send
    std::uint32_t window = 0; // the target (Send, Post)
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::int32_t lParam = 0; // for a Reply: the answer
    std::uint32_t replyEndpoint = 0; // Send: where the answer goes
    std::uint32_t status = 0; // Reply: how the send ended (the queue's own codes)
};

constexpr std::size_t PacketSize = 36;

std::string encodePacket(const Packet &packet);
// The same bytes into a buffer of the caller, for the round trip of a send, which should not
// allocate.
using PacketBytes = std::array<char, PacketSize>;
void encodePacket(const Packet &packet, PacketBytes &out);
// Nothing unless the bytes are exactly one well-formed packet.
std::optional<Packet> decodePacket(std::string_view bytes);

// The socket file of an endpoint. Nothing when the session folder cannot be used or the path
// would not fit a socket address.
std::optional<std::filesystem::path> endpointPath(std::uint32_t endpointId);

// True while some thread has the endpoint open. A process that ended (even by a crash) leaves at
// most a socket file that nobody listens on, which answers false.
bool endpointAlive(std::uint32_t endpointId);

// Removes the socket file of an endpoint that is no longer alive.
void removeStaleEndpoint(std::uint32_t endpointId);

struct Received
{
    Packet packet;
    ProcessId senderProcess = 0;
};

// The receiving side of one thread: a datagram socket bound in the session folder.
class Endpoint
{
public:
    static std::optional<Endpoint> open(std::uint32_t endpointId);

    Endpoint(Endpoint &&other) noexcept;
    Endpoint &operator=(Endpoint &&other) noexcept;
    Endpoint(const Endpoint &) = delete;
    Endpoint &operator=(const Endpoint &) = delete;
    ~Endpoint();

    std::uint32_t id() const { return id_; }
    int descriptor() const { return fd_; }

    // The next waiting packet, without blocking. Datagrams from other users, without
    // credentials, or malformed are dropped on the way.
    std::optional<Received> receive();

    // Up to BatchSize waiting packets in one system call, without blocking, filtered as
    // receive() does. More may be waiting only when the answer says so; a caller that takes in
    // everything asks again only then, so an empty socket costs no further call.
    static constexpr std::size_t BatchSize = 8;
    struct Batch
    {
        std::array<Received, BatchSize> packets;
        std::size_t count = 0;
        bool moreWaiting = false;
    };
    void receiveBatch(Batch &batch);

private:
    Endpoint(std::uint32_t id, int fd, std::filesystem::path path, unsigned user)
        : id_(id)
        , fd_(fd)
        , user_(user)
        , path_(std::move(path))
    { }
    void close();
    // A datagram just received with its header: nothing unless it is one well-formed packet
    // with the credentials of this user (passed descriptors are closed either way).
    std::optional<Received> accept(const char *data, std::size_t size, msghdr &header) const;
    std::uint32_t id_ = 0;
    int fd_ = -1;
    // The user the endpoint serves, taken once: asked for every datagram it would be a system
    // call each.
    unsigned user_ = 0;
    // Kept from the start: the session may be resolved differently by the time it closes.
    std::filesystem::path path_;
};

// A socket connected to one endpoint, for sending to it.
class Link
{
public:
    static std::optional<Link> connect(std::uint32_t endpointId);

    Link(Link &&other) noexcept;
    Link &operator=(Link &&other) noexcept;
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;
    ~Link();

    enum class Result { Sent, Dead, Failed };

    // Sends one datagram. When the receiver's queue is full it waits for room for at most
    // timeoutMs; while it waits, whenever incomingDescriptor (if >= 0) becomes readable it calls
    // onIncoming, so that the caller can take in what others send it and two threads that
    // flood each other cannot lock each other up.
    Result send(std::string_view bytes, int timeoutMs, int incomingDescriptor = -1,
                const std::function<void()> &onIncoming = {});

private:
    explicit Link(int fd)
        : fd_(fd)
    { }
    int fd_ = -1;
};

} // namespace platform::transport
