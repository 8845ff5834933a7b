#pragma once
// The online stand-in's hub with three users side by side (A is the local
// user), on the test clock, for running online managers in one process.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LinkedConnections.h"
#include "net/ConnectionSettings.h"
#include "net/P2PConnectionManagerSteam.h"
#include "platform/online/Hub.h"
#include "platform/online/LobbyService.h"
#include "platform/online/User.h"
#include "support/TempDir.h"
#include "support/TourLinkFaults.h"

namespace nettest
{

// A user id the networking code takes as an individual account.
constexpr uint64_t OnlineUserId(uint32_t account)
{
    return (0x01100001ull << 32) | account;
}

class OnlineHub : public ::testing::Test
{
protected:
    static constexpr uint64_t kA = OnlineUserId(501);
    static constexpr uint64_t kB = OnlineUserId(502);
    static constexpr uint64_t kC = OnlineUserId(503);
    static constexpr const char* kVersion = "Build 1.0";

    OnlineHub();
    ~OnlineHub() override;

    static ConnectionSettings Mode(ConnectionSettings::Mode mode, uint64_t lobbyId = 0);
    // A started manager of `user` whose socket cycles run inside Update.
    std::unique_ptr<P2PConnectionManagerSteam>
    Make(online::User& user, const ConnectionSettings& settings, const std::string& name);
    // A lobby made and owned by `owner` directly through the stand-in, as
    // another game (or a hostile one) would; answered by the next Pump.
    uint64_t MakeRawLobby(online::User& owner, const std::string& version, int32_t limit = 3);

    // The voyage tours' lossy link on the hub, drawn from `seed`.
    void SetTourFaults(uint32_t seed) { hub->SetPacketFaults(fjtest::TourLinkFaults(seed)); }

    // One frame: the clock moves 1/60 s, the pump runs, every manager updates.
    void Step(int count = 1);
    bool RunUntil(const std::function<bool()>& done, int maxSteps = 3000);

    fjtest::TestClock clock;
    fjtest::TempDir dir;
    online::Hub* hub = nullptr;
    online::User* a = nullptr;
    online::User* b = nullptr;
    online::User* c = nullptr;
    std::vector<P2PConnectionManagerSteam*> managers;
};

} // namespace nettest
