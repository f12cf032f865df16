// The round trip of a sendMessage to a window of another process, against a bare exchange of
// the same datagram over the session's sockets without the message layer (no queue, no window
// directory, no dispatch), measured in the same run. The peer is this program started again
// with "--peer-message" or "--peer-bare".

#include "platform/message_queue.h"
#include "platform/message_transport.h"
#include "platform/process.h"
#include "platform/session.h"
#include "platform/session_counter.h"
#include "platform/window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>

namespace {

constexpr char PeerClass[] = "QKBenchPeer";
constexpr std::uint32_t Ping = platform::WM_USER + 1;

// Tries the endpoint before it waits, so a packet already queued is taken without a poll. A wakeup
// that yields no packet leads to another wait with the full timeout, so timeoutMs bounds each wait
// and not the whole call; a poll that times out or fails gives nullopt.
std::optional<platform::transport::Received>
receiveBlocking(platform::transport::Endpoint &endpoint, int timeoutMs)
{
    for (;;) {
        if (auto received = endpoint.receive())
            return received;
        pollfd wait {endpoint.descriptor(), POLLIN, 0};
        if (::poll(&wait, 1, timeoutMs) <= 0)
            return std::nullopt;
    }
}

// Child side of the sendMessage benchmark. The window's handler answers wParam + 1, so a ping with
// 41 must come back as 42; WM_CLOSE posts the quit message that ends the loop below and with it
// the process.
int runMessagePeer()
{
    platform::WindowHandle window = platform::createWindow(
            PeerClass, "bench", [](const platform::Message &m) -> std::int32_t {
                if (m.message == platform::WM_CLOSE)
                    platform::postQuitMessage(0);
                return static_cast<std::int32_t>(m.wParam + 1);
            });
    if (!window)
        return 1;
    platform::Message m;
    while (platform::getMessage(m))
        platform::dispatchMessage(m);
    return 0;
}

// Answers every packet on its endpoint with the same packet sent to the endpoint given.
int runBarePeer(std::uint32_t mine, std::uint32_t theirs)
{
    auto endpoint = platform::transport::Endpoint::open(mine);
    if (!endpoint)
        return 1;
    std::optional<platform::transport::Link> link;
    for (;;) {
        // Thirty seconds without a packet end the peer, so it does not linger when the benchmark
        // stops without sending WM_CLOSE.
        auto received = receiveBlocking(*endpoint, 30000);
        if (!received || received->packet.message == platform::WM_CLOSE)
            return 0;
        // Connected on the first packet and kept, so later round trips do not pay for it. The
        // benchmark opens its endpoint before it starts this process.
        if (!link)
            link = platform::transport::Link::connect(theirs);
        if (!link)
            return 2;
        received->packet.kind = platform::transport::PacketKind::Reply;
        link->send(platform::transport::encodePacket(received->packet), 1000);
    }
}

struct Measured
{
    // Stays 0 until a measurement finishes; main() prints the ratio only when both are above 0.
    double microseconds = 0;
};
Measured messageRoundTrip;
Measured bareRoundTrip;

// Runs loop once per iteration and stores the mean time of one, for example 3000 microseconds over
// 150 iterations as 20. A loop that returns false stops the run and leaves into as it was. When
// the library calls the benchmark again with more iterations, the later result replaces the
// earlier.
template<typename Loop>
void measure(benchmark::State &state, Measured &into, Loop loop)
{
    auto start = std::chrono::steady_clock::now();
    std::int64_t count = 0;
    for (auto _ : state) {
        if (!loop()) {
            state.SkipWithError("the peer did not answer");
            return;
        }
        ++count;
    }
    auto spent
            = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start);
    if (count > 0)
        into.microseconds = spent.count() / double(count);
}

void BM_SendMessageRoundTrip(benchmark::State &state)
{
    auto peer = platform::startProcess(platform::programFile(), {"--peer-message"});
    if (!peer) {
        state.SkipWithError("cannot start the peer");
        return;
    }
    platform::WindowHandle window = 0;
    // Looks for the peer's window through up to 1000 sleeps of 5 ms, about 5 seconds; the
    // assignment in the condition ends the loop as soon as a handle is found.
    for (int i = 0; i < 1000 && !(window = platform::findWindow(PeerClass)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!window) {
        state.SkipWithError("the peer's window did not appear");
        return;
    }
    std::uint32_t i = 0;
    measure(state, messageRoundTrip, [&] {
        auto result = platform::sendMessage(window, Ping, i, 0);
        bool ok = result.answered() && result.value == static_cast<std::int32_t>(i + 1);
        ++i;
        return ok;
    });
    platform::postMessage(window, platform::WM_CLOSE, 0, 0);
    peer->wait(5000);
}

void BM_BareSocketRoundTrip(benchmark::State &state)
{
    auto mine = platform::nextSessionNumber();
    auto theirs = platform::nextSessionNumber();
    std::optional<platform::transport::Endpoint> endpoint;
    if (mine)
        endpoint = platform::transport::Endpoint::open(*mine);
    if (!endpoint || !theirs) {
        state.SkipWithError("no endpoint in the session");
        return;
    }
    // The peer's own number goes first and ours second, the order in which runBarePeer() takes
    // them.
    auto peer = platform::startProcess(
            platform::programFile(),
            {"--peer-bare", std::to_string(*theirs), std::to_string(*mine)});
    std::optional<platform::transport::Link> link;
    for (int i = 0; i < 1000 && !(link = platform::transport::Link::connect(*theirs)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!peer || !link) {
        state.SkipWithError("the bare peer did not start");
        return;
    }
    platform::transport::Packet packet;
    packet.kind = platform::transport::PacketKind::Send;
    packet.message = Ping;
    measure(state, bareRoundTrip, [&] {
        ++packet.sequence;
        if (link->send(platform::transport::encodePacket(packet), 1000)
            != platform::transport::Link::Result::Sent)
            return false;
        auto answer = receiveBlocking(*endpoint, 5000);
        // The peer sends the sequence number back unchanged, so a stale packet cannot pass for
        // this round trip's answer.
        return answer && answer->packet.sequence == packet.sequence;
    });
    packet.message = platform::WM_CLOSE;
    link->send(platform::transport::encodePacket(packet), 1000);
    peer->wait(5000);
}

// Real time, because much of a round trip is spent waiting on the other process, which this
// process's CPU time would not show.
BENCHMARK(BM_BareSocketRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SendMessageRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Peer modes return before the temporary session is made, as a peer has to join the session of
    // the benchmark that started it.
    if (argc >= 2 && std::string(argv[1]) == "--peer-message")
        return runMessagePeer();
    if (argc >= 4 && std::string(argv[1]) == "--peer-bare")
        return runBarePeer(static_cast<std::uint32_t>(std::stoul(argv[2])),
                           static_cast<std::uint32_t>(std::stoul(argv[3])));

    // A session of its own, so the run neither meets nor disturbs a running suite.
    std::string folder = (std::filesystem::temp_directory_path() / "qk-bench-XXXXXX").string();
    // mkdtemp writes the chosen name into the string's own buffer, so folder names the real
    // directory from here on.
    if (!::mkdtemp(folder.data()))
        return 1;
    ::setenv("QK_SESSION", (std::filesystem::path(folder) / "session").c_str(), 1);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (bareRoundTrip.microseconds > 0 && messageRoundTrip.microseconds > 0) {
        double ratio = messageRoundTrip.microseconds / bareRoundTrip.microseconds;
        std::printf("round trip: sendMessage %.2f us, bare socket %.2f us, ratio %.2f "
                    "(target: 2.00 or less)\n",
                    messageRoundTrip.microseconds, bareRoundTrip.microseconds, ratio);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
