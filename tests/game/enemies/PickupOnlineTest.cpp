// A shared pickup on three machines joined through the online stand-in's
// hub: the host's player takes it, the host broadcasts message 54 once, and
// every machine (the host too, from its own broadcast) pays it exactly once,
// also long after, past every resend timeout. Packets are lost, late and
// doubled on the way.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "net/NetworkSession.h"
#include "net/P2PConnectionManagerSteam.h"
#include "platform/online/Hub.h"
#include "platform/online/PacketFaults.h"
#include "platform/online/User.h"
#include "support/ObjectTestKit.h"
#include "support/TempDir.h"
#include "support/TestClock.h"

namespace
{

using namespace fjtest;

const ObjectId kScene(1);

constexpr uint64_t UserId(uint32_t account)
{
    return (0x01100001ull << 32) | account;
}

struct Forwarder : public ClientListener
{
    void OnClientEvent(const NetEvent& event) override
    {
        if (simulation != nullptr)
        {
            simulation->HandleEvent(event);
        }
    }
    Simulation* simulation = nullptr;
};

struct Machine
{
    Forwarder forwarder;
    ObjectListener listener;
    std::unique_ptr<NetworkSession> session;
    std::unique_ptr<Simulation> simulation;
    RecordingRenderBuffer buffer;
};

class PickupOnlineTest : public ::testing::Test
{
protected:
    static constexpr int32_t kMachines = 3;

    PickupOnlineTest()
    {
        online::Settings settings;
        settings.userId = UserId(501);
        settings.personaName = "Astrid";
        settings.preferenceDirectory = dir.Path();
        EXPECT_TRUE(online::Hub::Start(settings));
        hub = online::Hub::Get();
        users[0] = &hub->GetLocalUser();
        users[1] = hub->AddUser(UserId(502), "Bjorn");
        users[2] = hub->AddUser(UserId(503), "Cecilie");
        formats::PickupRecord coin;
        coin.coins = 25;
        coinPath = kit.AddObject("SharedCoin", {{22, formats::BuildPickupRecord(coin)}},
                                 ReplicationMode::HostOwned);
        kit.Load();
    }
    ~PickupOnlineTest() override
    {
        for (Machine& machine : machines)
        {
            if (machine.simulation)
            {
                machine.simulation->End(kScene, machine.buffer);
                machine.forwarder.simulation = nullptr;
                machine.simulation.reset();
            }
            machine.session.reset();
        }
        online::Hub::Stop();
    }

    void Open(int32_t index)
    {
        P2PConnectionManagerSteam::SetNextUserForTesting(
            users[index], P2PConnectionManagerSteam::SocketMode::kInUpdate);
        ConnectionSettings settings;
        settings.connectionMode = ConnectionSettings::kPublic;
        machines[index].session = std::make_unique<NetworkSession>(
            settings, &machines[index].forwarder, index == 0 ? "Host" : "Client");
    }
    void Frame(int32_t count = 1)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            clock.Advance(16'667);
            online::Hub::RunCallbacks();
            for (Machine& machine : machines)
            {
                if (machine.session)
                {
                    machine.session->Update();
                }
            }
            for (Machine& machine : machines)
            {
                if (machine.simulation)
                {
                    machine.simulation->Update(kScene, machine.buffer, 1.0f);
                    machine.buffer.Clear();
                }
            }
        }
    }
    bool FrameUntil(const std::function<bool()>& done, int32_t maxFrames = 6000)
    {
        for (int32_t i = 0; i < maxFrames && !done(); ++i)
        {
            Frame();
        }
        return done();
    }

    TestClock clock;
    TempDir dir;
    online::Hub* hub = nullptr;
    online::User* users[kMachines] = {};
    ObjectKit kit;
    std::string coinPath;
    KitVoyage voyage;
    Machine machines[kMachines];
};

TEST_F(PickupOnlineTest, ASharedPickupIsPaidOnceOnEveryMachine)
{
    online::PacketFaults faults;
    faults.lossRate = 0.1f;
    faults.lagMicroseconds = 40'000;
    faults.duplicateRate = 0.1f;
    faults.seed = 5;
    hub->SetPacketFaults(faults);
    Open(0);
    ASSERT_TRUE(
        FrameUntil([&] { return machines[0].session->GetState() == IConnectionManager::InLobby; }));
    for (int32_t m = 1; m < kMachines; ++m)
    {
        Open(m);
    }
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            for (const Machine& machine : machines)
            {
                if (machine.session->GetConnectedClients().size() != kMachines - 1)
                {
                    return false;
                }
            }
            return true;
        }));
    for (Machine& machine : machines)
    {
        machine.simulation = std::make_unique<Simulation>(machine.session.get(), &machine.listener,
                                                          *kit.characters.kit.loader, voyage,
                                                          kit.characters.kit.Settings());
        machine.forwarder.simulation = machine.simulation.get();
        machine.simulation->Begin(kScene, machine.buffer, 1.0f);
    }
    Simulation& host = *machines[0].simulation;
    uint16_t player = 0;
    ASSERT_TRUE(
        host.SpawnEntity(player, kit.Template(CharacterKit::kFighter), Vector3(20.0f, 0.0f, 0.0f)));
    Frame(60);
    uint16_t coin = 0;
    ASSERT_TRUE(host.SpawnEntity(coin, kit.Template(coinPath), Vector3(20.0f, 0.0f, 0.0f)));
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            for (const Machine& machine : machines)
            {
                if (machine.listener.coinAwards.empty())
                {
                    return false;
                }
            }
            return true;
        },
        600));
    // Ten seconds more: resends and duplicates pay nothing again.
    Frame(600);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(m);
        const auto& awards = machines[m].listener.coinAwards;
        ASSERT_EQ(awards.size(), 1u);
        EXPECT_EQ(awards[0], std::make_pair(player, 25));
        EXPECT_EQ(machines[m].simulation->GetEntity(coin), nullptr);
    }
}

} // namespace
