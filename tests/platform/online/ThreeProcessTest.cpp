// Three programs meet through a lobby service on loopback, as three players
// would: a host and two clients (fjpeer), each its own process, and the
// service (fjlobby). The test steers the peers' simulated clocks in small
// steps, so minutes of play at 10 % loss and 50 ms jitter pass in seconds,
// and no peer runs ahead of the others by more than a step.
#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "support/TestPaths.h"

namespace
{
using fjtest::ChildProcess;
using namespace std::chrono_literals;

constexpr uint64_t kHost = 76561197960266001ull;
constexpr uint64_t kFirst = 76561197960266002ull;
constexpr uint64_t kSecond = 76561197960266003ull;
// The peers' frames are 50 ms of play (the game's are 1/60 s): the session's
// timers and time-outs are ten times longer, and a run costs a third.
constexpr int kFrameMs = 50;
// Frames a peer runs between two looks at all of them (half a second).
constexpr int kStep = 10;
constexpr int kFramesPerSecond = 1000 / kFrameMs;
constexpr auto kAnswerTime = 60s;

// What one "at" line says.
struct Status
{
    uint64_t frame = 0;
    int state = -1;
    int id = -1;
    std::vector<int> clients;
};

// One "link" line of a report.
struct Link
{
    std::map<std::string, uint64_t> fields;
    uint64_t operator[](const std::string& key) const
    {
        auto it = fields.find(key);
        return it == fields.end() ? ~uint64_t{0} : it->second;
    }
};

class PeerProcess
{
public:
    PeerProcess(const std::string& service, uint64_t userId, const std::string& name)
        : m_process(fjtest::PeerToolPath(),
                    {"--service", service, "--user-id", std::to_string(userId), "--name", name,
                     "--loss", "0.1", "--jitter-ms", "50", "--seed", std::to_string(userId % 1000),
                     "--frame-ms", std::to_string(kFrameMs), "--steer"}),
          userId(userId)
    {
    }

    void Run(int frames) { m_process.WriteLine("run " + std::to_string(frames)); }
    bool Status(Status& status)
    {
        std::string line;
        if (!m_process.ReadUntil("at ", line, kAnswerTime))
        {
            return false;
        }
        status = ::Status();
        std::istringstream words(line.substr(3));
        std::string word;
        words >> status.frame;
        while (words >> word)
        {
            const size_t equals = word.find('=');
            const std::string key = word.substr(0, equals);
            const std::string value = word.substr(equals + 1);
            if (key == "state")
            {
                status.state = std::stoi(value);
            }
            else if (key == "id")
            {
                status.id = std::stoi(value);
            }
            else if (key == "clients")
            {
                std::istringstream ids(value);
                std::string id;
                while (std::getline(ids, id, ','))
                {
                    if (!id.empty())
                    {
                        status.clients.push_back(std::stoi(id));
                    }
                }
            }
        }
        return true;
    }
    // The links of a report, by client id.
    std::map<int, Link> Report()
    {
        std::map<int, Link> links;
        m_process.WriteLine("report");
        std::string line;
        while (m_process.ReadLine(line, kAnswerTime) && line != "end")
        {
            if (line.compare(0, 5, "link ") != 0)
            {
                continue;
            }
            std::istringstream words(line.substr(5));
            int id = -1;
            words >> id;
            std::string word;
            while (words >> word)
            {
                const size_t equals = word.find('=');
                links[id].fields[word.substr(0, equals)] = std::stoull(word.substr(equals + 1));
            }
        }
        return links;
    }
    bool Quit()
    {
        m_process.WriteLine("quit");
        std::string line;
        const bool bye = m_process.ReadUntil("bye", line, kAnswerTime);
        return bye && m_process.Stop(0, 10s) == 0;
    }
    void Kill() { m_process.Kill(); }
    bool IsStarted() const { return m_process.IsStarted(); }

    ChildProcess m_process;
    uint64_t userId;
    ::Status status;
};

// Steps every peer by kStep frames together; false when one stops answering.
bool Step(const std::vector<PeerProcess*>& peers)
{
    for (PeerProcess* peer : peers)
    {
        peer->Run(kStep);
    }
    for (PeerProcess* peer : peers)
    {
        if (!peer->Status(peer->status))
        {
            return false;
        }
    }
    return true;
}

TEST(ThreeProcessTest, HostAndTwoClientsPlayThroughALobbyServiceUnderLossAndJitter)
{
    ChildProcess lobby(fjtest::LobbyToolPath(), {"127.0.0.1", "0"});
    ASSERT_TRUE(lobby.IsStarted());
    std::string line;
    ASSERT_TRUE(lobby.ReadUntil("fjlobby: listening on ", line, kAnswerTime));
    const std::string service = line.substr(std::string("fjlobby: listening on ").size());
    ASSERT_EQ(service.compare(0, 10, "127.0.0.1:"), 0);

    // The host finds no lobby and creates a public one.
    PeerProcess host(service, kHost, "Astrid");
    ASSERT_TRUE(host.IsStarted());
    for (int i = 0; i < 60 && host.status.state != 2; ++i)
    {
        ASSERT_TRUE(Step({&host}));
    }
    ASSERT_EQ(host.status.state, 2);
    ASSERT_EQ(host.status.id, 0);

    // Two clients find it by search and join; every machine connects to the
    // other two.
    PeerProcess first(service, kFirst, "Bjorn");
    PeerProcess second(service, kSecond, "Cecilie");
    const std::vector<PeerProcess*> all = {&host, &first, &second};
    auto everyoneConnected = [&]
    {
        for (PeerProcess* peer : all)
        {
            if (peer->status.clients.size() != 2)
            {
                return false;
            }
        }
        return true;
    };
    for (int i = 0; i < 120 && !everyoneConnected(); ++i)
    {
        ASSERT_TRUE(Step(all));
    }
    ASSERT_TRUE(everyoneConnected());
    EXPECT_NE(first.status.id, second.status.id);

    // Three minutes of play, past every time-out of the handshake, tickets
    // and silence.
    constexpr int kMinutes = 3;
    for (int i = 0; i < kMinutes * 60 * kFramesPerSecond / kStep; ++i)
    {
        ASSERT_TRUE(Step(all));
    }
    for (PeerProcess* peer : all)
    {
        SCOPED_TRACE(peer->userId);
        EXPECT_EQ(peer->status.clients.size(), 2u);
        const std::map<int, Link> links = peer->Report();
        ASSERT_EQ(links.size(), 2u);
        for (const auto& [id, link] : links)
        {
            SCOPED_TRACE(id);
            EXPECT_EQ(link["state"], 2u);    // connected
            EXPECT_EQ(link["ticket"], 1u);   // the peer's ticket arrived and holds
            EXPECT_EQ(link["valid"], 1u);    // the service judged it valid
            EXPECT_EQ(link["disorder"], 0u); // reliable messages in order, none lost
            EXPECT_EQ(link["blobback"], 0u); // blobs never go back
            EXPECT_EQ(link["left"], 0u);
            // One message a frame for three minutes, and the blob every few
            // frames. A newer blob replaces one still waiting, so a process
            // that falls behind sees fewer of them: when the three run their
            // half-seconds one after another (a loaded machine, a fast
            // build), a process sees each peer's blob change about once a
            // look, and a lost packet can carry one past a look. So the floor
            // is one a second: blobs that stop flowing still fail it.
            EXPECT_GT(link["messages"], uint64_t{kMinutes} * 60 * kFramesPerSecond * 9 / 10);
            EXPECT_GT(link["blobs"], uint64_t{kMinutes} * 60);
        }
    }

    // The second client's process dies: the others see it leave, and the
    // service drops it.
    const int goneId = second.status.id;
    second.Kill();
    auto seenLeaving = [&](PeerProcess& peer)
    {
        const std::map<int, Link> links = peer.Report();
        auto it = links.find(goneId);
        return it != links.end() && it->second["left"] == 1;
    };
    bool left = false;
    for (int i = 0; i < 120 && !left; ++i)
    {
        ASSERT_TRUE(Step({&host, &first}));
        left = seenLeaving(host) && seenLeaving(first);
    }
    EXPECT_TRUE(left);
    EXPECT_EQ(host.status.clients, std::vector<int>{first.status.id});
    EXPECT_EQ(first.status.clients, std::vector<int>{0});
    bool dropped = false;
    const std::string goneLine = "user " + std::to_string(kSecond) + " left";
    while (!dropped && lobby.ReadLine(line, 5s))
    {
        dropped = line.find(goneLine) != std::string::npos;
    }
    EXPECT_TRUE(dropped);

    // The rest leave cleanly, and the service stops on SIGTERM.
    EXPECT_TRUE(first.Quit());
    EXPECT_TRUE(host.Quit());
    EXPECT_EQ(lobby.Stop(SIGTERM, 10s), 0);
}

} // namespace
