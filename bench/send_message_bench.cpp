// The round trip of a sendMessage to a window of another process, against the floor: a raw
// socketpair ping-pong of a datagram of the same size between the same two processes. Both
// processes are pinned to the same two CPUs for the whole run, so that where the scheduler
// happens to place them does not decide the figure. The peer is this program started again
// with "--peer"; it answers the ping-pong on one thread and the window messages on its main
// thread, only one of them busy at a time.

#include "bench_ratio.h"

#include "platform/message_queue.h"
#include "platform/message_transport.h"
#include "platform/process.h"
#include "platform/session.h"
#include "platform/window.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int Repetitions = 15;
// Each benchmark iteration is this many round trips, so its time in milliseconds reads as
// microseconds per round trip.
constexpr int RoundTripsPerIteration = 1000;
constexpr char PeerClass[] = "QKBenchPeer";
constexpr std::uint32_t Ping = platform::WM_USER + 1;
// The ping-pong carries a datagram exactly as large as a message packet.
constexpr std::size_t DatagramSize = platform::transport::PacketSize;
// A datagram of one byte ends the peer's ping-pong thread.
constexpr std::size_t StopSize = 1;

// The two CPUs of the run: the two highest-numbered ones this process may use, the same choice
// every run on the same machine. With a single allowed CPU both sides share it.
std::pair<int, int> chooseCpus()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return {-1, -1};
    std::vector<int> cpus;
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && cpus.size() < 2; --cpu) {
        if (CPU_ISSET(cpu, &allowed))
            cpus.push_back(cpu);
    }
    if (cpus.empty())
        return {-1, -1};
    if (cpus.size() == 1)
        return {cpus[0], cpus[0]};
    return {cpus[1], cpus[0]};
}

// Pins the calling thread (and the threads and processes it starts afterwards) to one CPU.
bool pinTo(int cpu)
{
    if (cpu < 0)
        return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return ::sched_setaffinity(0, sizeof set, &set) == 0;
}

void answerPingPong(int fd)
{
    char data[64];
    for (;;) {
        ssize_t n = ::recv(fd, data, sizeof data, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= static_cast<ssize_t>(StopSize))
            return;
        if (::send(fd, data, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n)
            return;
    }
}

int runPeer(int cpu, int fd)
{
    pinTo(cpu);
    std::thread pingPong(answerPingPong, fd);
    platform::WindowHandle window = platform::createWindow(
            PeerClass, "bench", [](const platform::Message &m) -> std::int32_t {
                if (m.message == platform::WM_CLOSE)
                    platform::postQuitMessage(0);
                return static_cast<std::int32_t>(m.wParam + 1);
            });
    if (window) {
        platform::Message m;
        while (platform::getMessage(m))
            platform::dispatchMessage(m);
    }
    pingPong.join();
    return window ? 0 : 1;
}

struct Peer
{
    pid_t pid = -1;
    int fd = -1; // this side of the ping-pong socketpair
    platform::WindowHandle window = 0;
};
Peer peer;

bool startPeer(int cpu)
{
    int pair[2];
    // The peer's end is inherited across exec; this side's end is not.
    if (::socketpair(AF_UNIX, SOCK_DGRAM, 0, pair) != 0)
        return false;
    ::fcntl(pair[0], F_SETFD, FD_CLOEXEC);
    const std::string program = platform::programFile().string();
    const std::string cpuText = std::to_string(cpu);
    const std::string fdText = std::to_string(pair[1]);
    pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        ::execl(program.c_str(), program.c_str(), "--peer", cpuText.c_str(), fdText.c_str(),
                static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(pair[1]);
    peer.pid = pid;
    peer.fd = pair[0];
    for (int i = 0; i < 1000 && !(peer.window = platform::findWindow(PeerClass)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return peer.window != 0;
}

void stopPeer()
{
    if (peer.window)
        platform::postMessage(peer.window, platform::WM_CLOSE, 0, 0);
    if (peer.fd >= 0) {
        char stop = 0;
        ::send(peer.fd, &stop, StopSize, MSG_NOSIGNAL);
        ::close(peer.fd);
    }
    if (peer.pid > 0)
        ::waitpid(peer.pid, nullptr, 0);
}

void BM_SendMessageRoundTrip(benchmark::State &state)
{
    std::uint32_t i = 0;
    for (auto _ : state) {
        for (int k = 0; k < RoundTripsPerIteration; ++k, ++i) {
            auto result = platform::sendMessage(peer.window, Ping, i, 0);
            if (!result.answered() || result.value != static_cast<std::int32_t>(i + 1)) {
                state.SkipWithError("the peer did not answer");
                return;
            }
        }
    }
}

void BM_FloorSocketpairPingPong(benchmark::State &state)
{
    char out[DatagramSize] = {};
    char in[64];
    std::uint32_t i = 0;
    for (auto _ : state) {
        for (int k = 0; k < RoundTripsPerIteration; ++k, ++i) {
            std::memcpy(out + 8, &i, sizeof i);
            if (::send(peer.fd, out, sizeof out, MSG_NOSIGNAL) != ssize_t(sizeof out)
                || ::recv(peer.fd, in, sizeof in, 0) != ssize_t(sizeof out)
                || std::memcmp(in + 8, &i, sizeof i) != 0) {
                state.SkipWithError("the ping-pong failed");
                return;
            }
        }
    }
}

BENCHMARK(BM_SendMessageRoundTrip)->Apply(RepeatedInMs<Repetitions>)->UseRealTime();
BENCHMARK(BM_FloorSocketpairPingPong)->Apply(RepeatedInMs<Repetitions>)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::string(argv[1]) == "--peer")
        return runPeer(std::atoi(argv[2]), std::atoi(argv[3]));

    // A session of its own, so the run neither meets nor disturbs a running suite.
    std::string folder = (std::filesystem::temp_directory_path() / "qk-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        return 1;
    ::setenv("QK_SESSION", (std::filesystem::path(folder) / "session").c_str(), 1);

    // "--same-cpu" puts the peer on this process's CPU. Between two CPUs a round trip is mostly
    // the two wake-ups of a sleeping CPU; on one CPU it is mostly the work of the two sides, so
    // that is where the message layer's own cost shows.
    bool sameCpu = false;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--same-cpu")
            sameCpu = true;
        else
            args.push_back(argv[i]);
    }
    // Repetitions of the two take turns, so that a change of load on the machine falls on both.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    auto [mine, theirs] = chooseCpus();
    if (sameCpu)
        theirs = mine;
    if (!pinTo(mine))
        std::printf("could not pin to a CPU; the figures depend on placement\n");
    else if (mine == theirs)
        std::printf("both processes on CPU %d%s\n", mine,
                    sameCpu ? "" : " (the only one allowed)");
    else
        std::printf("this process on CPU %d, the peer on CPU %d\n", mine, theirs);

    int status = 0;
    if (startPeer(theirs)) {
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::printf("times in ms per %d round trips (microseconds per round trip):\n",
                    RoundTripsPerIteration);
        reporter.PrintRatio("BM_SendMessageRoundTrip", "BM_FloorSocketpairPingPong");
    } else {
        std::printf("the peer did not start\n");
        status = 1;
    }
    stopPeer();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return status;
}
