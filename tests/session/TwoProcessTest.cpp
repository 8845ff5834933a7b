// A host and a client session in two processes, meeting through the lobby
// service (fjlobby) and the UDP transport on loopback: each sees both
// players' classes through blob 2 and the host's reservations.
#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/online/ChildProcess.h"
#include "support/TestPaths.h"

namespace
{

using namespace std::chrono_literals;

std::string PeerPath()
{
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    return (folder / "fj_session_peer").string();
}

TEST(TwoProcessTest, AHostAndAClientSeeEachOthersSlotsThroughTheService)
{
    fjtest::ChildProcess lobby(fjtest::LobbyToolPath(), {"127.0.0.1", "0"});
    std::string line;
    ASSERT_TRUE(lobby.ReadUntil("fjlobby: listening on ", line, 30s));
    const std::string service = line.substr(std::string("fjlobby: listening on ").size());

    fjtest::ChildProcess host(PeerPath(), {service, "76561197960267001", "Astrid", "0"});
    ASSERT_TRUE(host.ReadUntil("host", line, 60s)) << "the host made no lobby";
    fjtest::ChildProcess client(PeerPath(), {service, "76561197960267002", "Bjorn", "2"});

    ASSERT_TRUE(client.ReadUntil("seen", line, 120s));
    EXPECT_EQ(line, "seen 0 2 7");
    ASSERT_TRUE(host.ReadUntil("seen", line, 120s));
    EXPECT_EQ(line, "seen 0 2 7");
    EXPECT_TRUE(client.ReadUntil("bye", line, 60s));
    EXPECT_TRUE(host.ReadUntil("bye", line, 60s));
}

} // namespace
