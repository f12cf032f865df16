#include "platform/message_transport.h"

#include "platform/session.h"
#include "platform/wire_bytes.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::transport {
namespace {

constexpr std::uint32_t Magic = 0x314D4B51; // "QKM1"
// Larger than a packet, so that an oversized datagram shows as one and is dropped.
constexpr std::size_t ReceiveBufferSize = 128;
constexpr std::size_t ControlSize = CMSG_SPACE(sizeof(ucred));

bool makeAddress(std::uint32_t endpointId, sockaddr_un &address)
{
    auto path = endpointPath(endpointId);
    if (!path)
        return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The copy takes the terminating NUL too. It cannot overrun sun_path, because endpointPath
    // refuses a path that does not fit together with its NUL.
    std::memcpy(address.sun_path, path->c_str(), path->native().size() + 1);
    return true;
}

int newSocket()
{
    return ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

} // namespace

std::string encodePacket(const Packet &packet)
{
    PacketBytes bytes;
    encodePacket(packet, bytes);
    return std::string(bytes.data(), bytes.size());
}

void encodePacket(const Packet &packet, PacketBytes &out)
{
    auto put = [&out](std::size_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            out[offset + std::size_t(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(0, Magic);
    out[4] = static_cast<char>(packet.kind);
    out[5] = static_cast<char>(packet.flags);
    out[6] = '\0';
    out[7] = '\0';
    put(8, packet.sequence);
    put(12, packet.window);
    put(16, packet.message);
    put(20, packet.wParam);
    put(24, static_cast<std::uint32_t>(packet.lParam));
    put(28, packet.replyEndpoint);
    put(32, packet.status);
}

std::optional<Packet> decodePacket(std::string_view bytes)
{
    // The size is tested first, so the reads below stay inside the bytes.
    if (bytes.size() != PacketSize || wire::readLE32(bytes, 0) != Magic)
        return std::nullopt;
    // The raw byte is checked before it becomes a PacketKind: 0 and 4 are refused, 1 to 3 pass.
    // Flags are taken as they come, and bytes 6 and 7 are not looked at.
    auto kind = static_cast<std::uint8_t>(bytes[4]);
    if (kind < std::uint8_t(PacketKind::Send) || kind > std::uint8_t(PacketKind::Reply))
        return std::nullopt;
    Packet packet;
    packet.kind = static_cast<PacketKind>(kind);
    packet.flags = static_cast<std::uint8_t>(bytes[5]);
    // The size is checked above, so every field below is present.
    packet.sequence = *wire::readLE32(bytes, 8);
    packet.window = *wire::readLE32(bytes, 12);
    packet.message = *wire::readLE32(bytes, 16);
    packet.wParam = *wire::readLE32(bytes, 20);
    packet.lParam = static_cast<std::int32_t>(*wire::readLE32(bytes, 24));
    packet.replyEndpoint = *wire::readLE32(bytes, 28);
    packet.status = *wire::readLE32(bytes, 32);
    return packet;
}

std::optional<std::filesystem::path> endpointPath(std::uint32_t endpointId)
{
    try {
        char name[16];
        // Zero-padded hex gives each id one name of eight characters: 255 becomes "000000ff".
        std::snprintf(name, sizeof name, "%08x", endpointId);
        std::filesystem::path path = sessionSubdir("msg") / name;
        if (path.native().size() + 1 > sizeof(sockaddr_un::sun_path))
            return std::nullopt;
        return path;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

bool endpointAlive(std::uint32_t endpointId)
{
    // Probes with a throwaway socket. Connecting a datagram socket sends nothing, so the receiver
    // sees no trace of it, while a file without a bound socket behind it refuses the connection.
    sockaddr_un address;
    if (endpointId == 0 || !makeAddress(endpointId, address))
        return false;
    int fd = newSocket();
    if (fd < 0)
        return false;
    bool alive = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return alive;
}

void removeStaleEndpoint(std::uint32_t endpointId)
{
    if (auto path = endpointPath(endpointId); path && !endpointAlive(endpointId))
        ::unlink(path->c_str());
}

std::optional<Endpoint> Endpoint::open(std::uint32_t endpointId)
{
    sockaddr_un address;
    if (endpointId == 0 || !makeAddress(endpointId, address))
        return std::nullopt;
    int fd = newSocket();
    if (fd < 0)
        return std::nullopt;
    int on = 1;
    // Credentials on every datagram: the only trustworthy word on who sent it.
    if (::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    ::unlink(address.sun_path); // endpoint numbers are never reused: only a dead file is here
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return Endpoint(endpointId, fd, address.sun_path, ::geteuid());
}

Endpoint::Endpoint(Endpoint &&other) noexcept
    : id_(other.id_)
    , fd_(other.fd_)
    , user_(other.user_)
    , path_(std::move(other.path_))
{
    other.fd_ = -1;
}

Endpoint &Endpoint::operator=(Endpoint &&other) noexcept
{
    if (this != &other) {
        close();
        id_ = other.id_;
        fd_ = other.fd_;
        user_ = other.user_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

Endpoint::~Endpoint()
{
    close();
}

void Endpoint::close()
{
    if (fd_ < 0)
        return;
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

std::optional<Received> Endpoint::accept(const char *data, std::size_t size, msghdr &header) const
{
    const ucred *credentials = nullptr;
    for (cmsghdr *c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS
            && c->cmsg_len >= CMSG_LEN(sizeof(ucred)))
            credentials = reinterpret_cast<const ucred *>(CMSG_DATA(c));
        else if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            // Nobody has business handing us descriptors; do not keep them open.
            std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i) {
                int passed;
                std::memcpy(&passed, CMSG_DATA(c) + i * sizeof(int), sizeof passed);
                ::close(passed);
            }
        }
    }
    if (!credentials || credentials->uid != user_ || (header.msg_flags & MSG_TRUNC))
        return std::nullopt;
    auto packet = decodePacket(std::string_view(data, size));
    if (!packet)
        return std::nullopt;
    return Received {*packet, static_cast<ProcessId>(credentials->pid)};
}

std::optional<Received> Endpoint::receive()
{
    for (;;) {
        char data[ReceiveBufferSize];
        alignas(cmsghdr) char control[ControlSize];
        iovec vector {data, sizeof data};
        msghdr header {};
        header.msg_iov = &vector;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        ssize_t n = ::recvmsg(fd_, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (auto received = accept(data, static_cast<std::size_t>(n), header))
            return received;
    }
}

void Endpoint::receiveBatch(Batch &batch)
{
    batch.count = 0;
    batch.moreWaiting = false;
    char data[BatchSize][ReceiveBufferSize];
    alignas(cmsghdr) char control[BatchSize][ControlSize];
    iovec vectors[BatchSize];
    mmsghdr headers[BatchSize];
    std::memset(headers, 0, sizeof headers);
    for (std::size_t i = 0; i < BatchSize; ++i) {
        vectors[i] = {data[i], ReceiveBufferSize};
        headers[i].msg_hdr.msg_iov = &vectors[i];
        headers[i].msg_hdr.msg_iovlen = 1;
        headers[i].msg_hdr.msg_control = control[i];
        headers[i].msg_hdr.msg_controllen = ControlSize;
    }
    int n;
    do
        n = ::recvmmsg(fd_, headers, BatchSize, MSG_DONTWAIT | MSG_CMSG_CLOEXEC, nullptr);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return;
    // A full batch may have left more behind; a short one took everything there was.
    batch.moreWaiting = static_cast<std::size_t>(n) == BatchSize;
    for (int i = 0; i < n; ++i) {
        if (auto received = accept(data[i], headers[i].msg_len, headers[i].msg_hdr))
            batch.packets[batch.count++] = *received;
    }
}

std::optional<Link> Link::connect(std::uint32_t endpointId)
{
    sockaddr_un address;
    if (endpointId == 0 || !makeAddress(endpointId, address))
        return std::nullopt;
    int fd = newSocket();
    if (fd < 0)
        return std::nullopt;
    // The connection is to the socket bound at this moment, not to the file name. If the endpoint
    // closes and is opened again, a new Link is needed.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return Link(fd);
}

Link::Link(Link &&other) noexcept
    : fd_(other.fd_)
{
    other.fd_ = -1;
}

Link &Link::operator=(Link &&other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

Link::~Link()
{
    if (fd_ >= 0)
        ::close(fd_);
}

Link::Result Link::send(std::string_view bytes, int timeoutMs, int incomingDescriptor,
                        const std::function<void()> &onIncoming)
{
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so retries and time spent in onIncoming count against it. A
    // timeout of zero or less still gets one attempt.
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        // MSG_NOSIGNAL turns a broken connection into EPIPE instead of a SIGPIPE that could end
        // the process.
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n == static_cast<ssize_t>(bytes.size()))
            return Result::Sent;
        if (n >= 0)
            return Result::Failed;
        if (errno == EINTR)
            continue;
        // The receiver is gone, so waiting would not help. Dead lets the caller tell this from a
        // full queue, which ends in Failed at the deadline.
        if (errno == ECONNREFUSED || errno == ECONNRESET || errno == ENOTCONN || errno == EPIPE)
            return Result::Dead;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Result::Failed;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return Result::Failed;
        pollfd waits[2] = {{fd_, POLLOUT, 0}, {incomingDescriptor, POLLIN, 0}};
        int count = incomingDescriptor >= 0 ? 2 : 1;
        // Waits in slices of at most 100 ms and then tries the send again whatever poll reported:
        // with 250 ms left and no event, the slices are about 100, 100 and 50.
        int ready = ::poll(waits, nfds_t(count),
                           static_cast<int>(std::min<long>(left.count(), 100)));
        // onIncoming should read the descriptor empty; while it stays readable, poll returns at
        // once and the loop spins until the send succeeds or the deadline passes.
        if (ready > 0 && count == 2 && (waits[1].revents & POLLIN) && onIncoming)
            onIncoming();
    }
}

} // namespace platform::transport
