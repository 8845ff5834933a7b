// A shared pickup on three machines joined through the online stand-in's
// hub: the host's player takes it, the host broadcasts message 54 once, and
// every machine (the host too, from its own broadcast) pays it exactly once,
// also long after, past every resend timeout. Packets are lost, late and
// doubled on the way. The machines agree all along on the player, the coin
// and what each paid.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/online/PacketFaults.h"
#include "support/EntityFacts.h"
#include "support/ObjectTestKit.h"
#include "support/OnlineHubKit.h"

namespace
{

using namespace fjtest;

constexpr int32_t kMachines = 3;

struct Machine : HubMachine
{
    ObjectListener listener;
};

class PickupOnlineTest : public ::testing::Test
{
protected:
    PickupOnlineTest()
    {
        formats::PickupRecord coin;
        coin.coins = 25;
        coinPath = kit.AddObject("SharedCoin", {{22, formats::BuildPickupRecord(coin)}},
                                 ReplicationMode::HostOwned);
        kit.Load();
        // Every machine agrees on the player, the coin and what each paid
        // whom, frame by frame.
        net.facts = [this](size_t m, Facts& held)
        {
            const Machine& machine = net.machines[m];
            if (machine.simulation)
            {
                EntityFacts(*machine.simulation, held);
                std::string paid;
                for (const auto& [player, coins] : machine.listener.coinAwards)
                {
                    paid += std::to_string(player) + ":" + std::to_string(coins) + " ";
                }
                held["coins paid"] = paid.empty() ? "none" : paid;
            }
        };
    }
    void TearDown() override { net.FinishAgreement(); }

    ObjectKit kit;
    std::string coinPath;
    KitVoyage voyage;
    // Last: its simulations borrow the kit and the voyage.
    OnlineHubKit<kMachines, Machine> net{501};
};

TEST_F(PickupOnlineTest, ASharedPickupIsPaidOnceOnEveryMachine)
{
    online::PacketFaults faults;
    faults.lossRate = 0.1f;
    faults.lagMicroseconds = 40'000;
    faults.duplicateRate = 0.1f;
    faults.seed = 5;
    net.SetLinkFaults(faults);
    ASSERT_TRUE(net.Join());
    for (Machine& machine : net.machines)
    {
        machine.simulation = std::make_unique<Simulation>(machine.session.get(), &machine.listener,
                                                          *kit.characters.kit.loader, voyage,
                                                          kit.characters.kit.Settings());
        machine.forwarder.simulation = machine.simulation.get();
        machine.simulation->Begin(net.Scene(), machine.buffer, 1.0f);
    }
    Simulation& host = *net.machines[0].simulation;
    uint16_t player = 0;
    ASSERT_TRUE(
        host.SpawnEntity(player, kit.Template(CharacterKit::kFighter), Vector3(20.0f, 0.0f, 0.0f)));
    net.Frame(60);
    uint16_t coin = 0;
    ASSERT_TRUE(host.SpawnEntity(coin, kit.Template(coinPath), Vector3(20.0f, 0.0f, 0.0f)));
    ASSERT_TRUE(net.FrameUntil(
        [&]
        {
            for (const Machine& machine : net.machines)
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
    net.Frame(600);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(m);
        const auto& awards = net.machines[m].listener.coinAwards;
        ASSERT_EQ(awards.size(), 1u);
        EXPECT_EQ(awards[0], std::make_pair(player, 25));
        EXPECT_EQ(net.machines[m].simulation->GetEntity(coin), nullptr);
    }
}

} // namespace
