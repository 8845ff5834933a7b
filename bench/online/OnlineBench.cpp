// What the UDP transport of remote mode costs beside bare UDP sockets.
//
// Round trip: a 600-byte datagram (a full state blob's packet) goes to
// another process and back, once through two bare UDP sockets and once
// through the transport (sealed, checked against replays, addressed through
// the lobby service's directory), in the same iteration with the same bytes.
// The other process is this program started again with --echo; it sends
// back whatever reaches its bare socket or its user. Goal: the transport
// within 1.5x of the bare round trip.
//
// Packets per second: one process sends a burst of 64 such datagrams from
// one of its users to another and takes them all, through the transport and
// through a bare socket pair, in the same iteration. Both take them the same
// way: wait until something is readable, then drain everything there is,
// until the whole burst is in (a burst not taken whole fails the run).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchmarkRun.h"
#include "platform/online/Hub.h"
#include "platform/online/LobbyServer.h"
#include "platform/online/RemoteBackend.h"
#include "platform/online/Settings.h"
#include "platform/online/UdpTransport.h"
#include "support/UdpIntroduction.h"

extern char** environ;

namespace
{

constexpr uint64_t kNear = 0x0110000100000101ull;
constexpr uint64_t kFar = 0x0110000100000202ull;
constexpr uint64_t kSecond = 0x0110000100000303ull;
constexpr size_t kDatagram = 600;
constexpr int kBurst = 64;
const uint32_t kLoopback = htonl(INADDR_LOOPBACK);
// How long the users may take to meet through the service's directory.
constexpr std::chrono::milliseconds kIntroduction{10'000};

std::string g_self;

int BareSocket(uint16_t& port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = kLoopback;
    socklen_t length = sizeof(where);
    bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof(where));
    getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length);
    port = ntohs(where.sin_port);
    const int buffer = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
    return fd;
}

void SendTo(int fd, uint16_t port, const uint8_t* bytes, size_t size)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = kLoopback;
    to.sin_port = htons(port);
    sendto(fd, bytes, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
}

bool WaitReadable(int fd, int milliseconds)
{
    pollfd watched{fd, POLLIN, 0};
    return poll(&watched, 1, milliseconds) > 0;
}

online::UdpTransport& Transport()
{
    return static_cast<online::RemoteBackend&>(online::Hub::Get()->GetBackend()).GetUdpTransport();
}

// The other process: echoes its bare socket and its user, until the
// benchmark that started it is gone (however it ended).
int RunEcho(const std::string& service)
{
    const pid_t parent = getppid();
    online::Settings settings;
    settings.userId = kFar;
    settings.personaName = "Echo";
    settings.service = service;
    if (!online::Hub::Start(settings))
    {
        return 1;
    }
    uint16_t barePort = 0;
    const int bare = BareSocket(barePort);
    std::printf("ready %u\n", static_cast<unsigned>(barePort));
    std::fflush(stdout);
    std::vector<uint8_t> buffer(2048);
    std::vector<online::PeerTransport::Datagram> arrived;
    for (;;)
    {
        pollfd watched[2] = {{bare, POLLIN, 0}, {Transport().GetSocket(kFar), POLLIN, 0}};
        if (poll(watched, 2, 200) == 0)
        {
            if (getppid() != parent)
            {
                online::Hub::Stop();
                return 0;
            }
            online::Hub::RunCallbacks(); // directory lookups and keep-alive
        }
        if (watched[0].revents & POLLIN)
        {
            sockaddr_in from{};
            socklen_t length = sizeof(from);
            const ssize_t got = recvfrom(bare, buffer.data(), buffer.size(), 0,
                                         reinterpret_cast<sockaddr*>(&from), &length);
            if (got > 0)
            {
                sendto(bare, buffer.data(), static_cast<size_t>(got), 0,
                       reinterpret_cast<sockaddr*>(&from), length);
            }
        }
        if (watched[1].revents & POLLIN)
        {
            arrived.clear();
            Transport().TakeArrived(kFar, arrived);
            for (const auto& datagram : arrived)
            {
                Transport().Send(kFar, datagram.senderId, datagram.bytes.data(),
                                 static_cast<uint32_t>(datagram.bytes.size()));
            }
            online::Hub::RunCallbacks();
        }
    }
}

// The service, the hub of this process and the echo process, made once.
class World
{
public:
    static World& Get()
    {
        static World world;
        return world;
    }
    bool IsReady() const { return m_ready; }
    uint16_t GetEchoPort() const { return m_echoPort; }
    int GetBare() const { return m_bare; }

    ~World()
    {
        if (m_child > 0)
        {
            kill(m_child, SIGTERM);
            waitpid(m_child, nullptr, 0);
        }
        online::Hub::Stop();
        m_service.reset();
    }

private:
    World()
    {
        m_service = std::make_unique<online::LobbyServer>();
        if (!m_service->Listen("127.0.0.1", 0))
        {
            return;
        }
        m_service->StartThread();
        online::Settings settings;
        settings.userId = kNear;
        settings.personaName = "Near";
        settings.service = m_service->GetEndpoint();
        if (!online::Hub::Start(settings) || !online::Hub::Get()->AddUser(kSecond, "Second"))
        {
            return;
        }
        int output[2];
        if (pipe(output) != 0)
        {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        const std::string endpoint = m_service->GetEndpoint();
        char echo[] = "--echo";
        char* argv[] = {const_cast<char*>(g_self.c_str()), echo,
                        const_cast<char*>(endpoint.c_str()), nullptr};
        posix_spawn(&m_child, g_self.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        char line[64] = {};
        if (WaitReadable(output[0], 10'000))
        {
            read(output[0], line, sizeof(line) - 1);
        }
        close(output[0]);
        unsigned port = 0;
        if (std::sscanf(line, "ready %u", &port) != 1)
        {
            return;
        }
        m_echoPort = static_cast<uint16_t>(port);
        uint16_t ignored = 0;
        m_bare = BareSocket(ignored);
        // The first datagrams to a new peer go out once the directory knows
        // it; send until the echo comes back. The second user of this
        // process is introduced the same way.
        m_ready = fjtest::IntroduceOverUdp(Transport(), kNear, kFar, kNear, kIntroduction) &&
                  fjtest::IntroduceOverUdp(Transport(), kNear, kSecond, kSecond, kIntroduction);
    }

    std::unique_ptr<online::LobbyServer> m_service;
    pid_t m_child = -1;
    uint16_t m_echoPort = 0;
    int m_bare = -1;
    bool m_ready = false;
};

double Microseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

void BM_RoundTrip600(benchmark::State& state)
{
    World& world = World::Get();
    if (!world.IsReady())
    {
        state.SkipWithError("the echo process or the service did not start");
        return;
    }
    uint8_t bytes[kDatagram];
    for (size_t i = 0; i < kDatagram; ++i)
    {
        bytes[i] = static_cast<uint8_t>(i * 7);
    }
    uint8_t reply[2048];
    std::vector<online::PeerTransport::Datagram> arrived;
    double bare = 0;
    double transport = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        SendTo(world.GetBare(), world.GetEchoPort(), bytes, sizeof(bytes));
        WaitReadable(world.GetBare(), 1000);
        const ssize_t got = recv(world.GetBare(), reply, sizeof(reply), 0);
        const auto t1 = std::chrono::steady_clock::now();
        arrived.clear();
        Transport().Send(kNear, kFar, bytes, sizeof(bytes));
        while (arrived.empty() && Transport().Wait(kNear, 1000))
        {
            Transport().TakeArrived(kNear, arrived);
        }
        const auto t2 = std::chrono::steady_clock::now();
        if (got != static_cast<ssize_t>(kDatagram) || arrived.size() != 1 ||
            arrived[0].bytes.size() != kDatagram)
        {
            state.SkipWithError("a round trip was lost");
            return;
        }
        bare += Microseconds(t1 - t0);
        transport += Microseconds(t2 - t1);
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bare_us"] = bare / n;
    state.counters["transport_us"] = transport / n;
    state.counters["ratio"] = transport / bare;
}
BENCHMARK(BM_RoundTrip600)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PacketsPerSecond(benchmark::State& state)
{
    World& world = World::Get();
    if (!world.IsReady())
    {
        state.SkipWithError("the service did not start");
        return;
    }
    uint8_t bytes[kDatagram] = {};
    std::vector<online::PeerTransport::Datagram> arrived;
    uint16_t fromPort = 0;
    uint16_t toPort = 0;
    const int from = BareSocket(fromPort);
    const int to = BareSocket(toPort);
    uint8_t reply[2048];
    double bare = 0;
    double transport = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBurst; ++i)
        {
            SendTo(from, toPort, bytes, sizeof(bytes));
        }
        // Wait, then drain what is there, as the transport's taker does.
        int bareTaken = 0;
        while (bareTaken < kBurst && WaitReadable(to, 1000))
        {
            while (recv(to, reply, sizeof(reply), MSG_DONTWAIT) > 0)
            {
                ++bareTaken;
            }
        }
        const auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBurst; ++i)
        {
            Transport().Send(kNear, kSecond, bytes, sizeof(bytes));
        }
        size_t taken = 0;
        while (taken < kBurst && Transport().Wait(kSecond, 1000))
        {
            arrived.clear();
            Transport().TakeArrived(kSecond, arrived);
            taken += arrived.size();
        }
        const auto t2 = std::chrono::steady_clock::now();
        if (taken != kBurst || bareTaken != kBurst)
        {
            state.SkipWithError("a burst was not taken whole");
            break;
        }
        bare += Microseconds(t1 - t0);
        transport += Microseconds(t2 - t1);
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    close(from);
    close(to);
    const double packets = static_cast<double>(state.iterations()) * kBurst;
    state.SetItemsProcessed(static_cast<int64_t>(packets));
    state.counters["bare_pps"] = packets / (bare / 1e6);
    state.counters["transport_pps"] = packets / (transport / 1e6);
}
BENCHMARK(BM_PacketsPerSecond)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    g_self = argv[0];
    if (argc == 3 && std::strcmp(argv[1], "--echo") == 0)
    {
        return RunEcho(argv[2]);
    }
    return fjbench::RunBenchmarks(argc, argv);
}
