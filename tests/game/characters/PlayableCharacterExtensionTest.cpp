// The player's hit combo paid out in coins, the timed super state, the coin
// text, the ground marker and the replicated flags; on three machines, a
// player another peer took over (to knock it down) comes back to the machine
// that plays it, and to no other.
#include "game/characters/PlayableCharacterExtension.h"

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "game/characters/CharacterState.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/DamageList.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/Simulation.h"
#include "support/CharacterTestKit.h"
#include "support/HealthTestKit.h"
#include "support/RecordCacheCheck.h"

namespace
{

using namespace fjtest;

class PlayableCharacterTest : public HealthFixture
{
protected:
    // The global settings the combo reads, changed for one case.
    GlobalSettingsTemplate& Settings()
    {
        return const_cast<GlobalSettingsTemplate&>(*kit.kit.Settings());
    }
};

TEST_F(PlayableCharacterTest, AComboPaysItsRewardWhenTheWindowCloses)
{
    struct Case
    {
        int32_t hits;
        int32_t minimum;
        int32_t step;
        int32_t reward;
        int32_t shown; // GetComboCount during the run
        int32_t paid;  // -1: no call
    };
    const Case cases[] = {
        {4, 5, 10, 2, 0, -1}, // too short: nothing
        {5, 5, 10, 2, 5, 0},  // long enough, below one step: paid 0
        {12, 5, 5, 3, 12, 6}, // two steps of 3
        {6, 5, 0, 3, 6, 0},   // a step of 0 pays nothing instead of dividing by it
        {6, 5, -2, 3, 6, 0},  // nor does a negative one take coins away
    };
    const GlobalSettingsTemplate saved = Settings();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hits);
        Settings().comboMinimumHits = c.minimum;
        Settings().comboRewardStep = c.step;
        Settings().comboReward = c.reward;
        Settings().comboHitTime = 0.5f;
        Entity& hero = Standing(kHero, 20.0f);
        PlayableCharacterExtension* player = PlayableOf(hero);
        ASSERT_NE(player, nullptr);
        sim.listener.coinAwards.clear();
        for (int32_t i = 0; i < c.hits; ++i)
        {
            player->AddComboHit();
            sim.Step(5);
        }
        EXPECT_EQ(player->GetComboCount(), c.shown);
        // Each hit restarted the half-second window: 25 steps after the last
        // one it is still open.
        sim.Step(20);
        EXPECT_TRUE(sim.listener.coinAwards.empty());
        sim.Step(10);
        if (c.paid < 0)
        {
            EXPECT_TRUE(sim.listener.coinAwards.empty());
        }
        else
        {
            ASSERT_EQ(sim.listener.coinAwards.size(), 1u);
            EXPECT_EQ(sim.listener.coinAwards[0].first, hero.GetId());
            EXPECT_EQ(sim.listener.coinAwards[0].second, c.paid);
        }
        EXPECT_EQ(player->GetRawComboCount(), 0);
        Clear();
    }
    Settings().comboMinimumHits = saved.comboMinimumHits;
    Settings().comboRewardStep = saved.comboRewardStep;
    Settings().comboReward = saved.comboReward;
    Settings().comboHitTime = saved.comboHitTime;
}

TEST_F(PlayableCharacterTest, ThreeSecondsOfSuperModeWithItsHeadSkin)
{
    Entity& hero = Standing(kHero, 20.0f);
    PlayableCharacterExtension* player = PlayableOf(hero);
    VisualsExtension* visuals = VisualsOf(hero);
    hero.GetPools().Set(PoolId::TimedEffect, 3.0f);
    sim.Step();
    EXPECT_TRUE(player->IsSuperModeActive());
    EXPECT_TRUE(player->IsSuperEffectRunning());
    EXPECT_EQ(visuals->GetCurrentSkins().at(kSkinSelectorHead), kSkinBerserk);
    sim.Step(178);
    EXPECT_TRUE(player->IsSuperModeActive());
    sim.Step(3);
    EXPECT_FALSE(player->IsSuperModeActive());
    EXPECT_FALSE(player->IsSuperEffectRunning());
    EXPECT_EQ(visuals->GetCurrentSkins().at(kSkinSelectorHead), kSkinNormal);
    EXPECT_EQ(hero.GetPools().Get(PoolId::TimedEffect, -1.0f), 0.0f);
}

TEST_F(PlayableCharacterTest, CoinChangesShowTheirDifferenceButNotTheFirstCount)
{
    Entity& hero = Standing(kHero, 20.0f);
    sim.listener.coins = 10;
    sim.Step();
    sim.buffer.Clear();
    sim.Step(2);
    EXPECT_EQ(sim.buffer.Count("SpawnText3DMessage"), 0);
    sim.listener.coins = 13;
    sim.Step(2);
    EXPECT_EQ(sim.buffer.Count("SpawnText3DMessage"), 1);
    EXPECT_EQ(PlayableOf(hero)->GetShownCoins(), 13);
}

TEST_F(PlayableCharacterTest, TheGroundMarkerFollowsTheSetting)
{
    Entity& hero = Standing(kHero, 20.0f);
    // The fixture record names no marker sprite: none is spawned.
    EXPECT_FALSE(PlayableOf(hero)->GetMarkerSprite().IsValid());
    sim->SetShowPlayerMarkers(false);
    sim.Step();
    EXPECT_EQ(sim.buffer.Count("SpawnSprite3DMessage"), 0);
}

// The record the writer keeps for the fighter follows both of its flags.
TEST_F(PlayableCharacterTest, TheKeptRecordFollowsBothFlags)
{
    Entity& hero = Standing(kHero, 20.0f);
    EXPECT_EQ(SweepStateBits(hero, *PlayableOf(hero)), 2);
}

TEST_F(PlayableCharacterTest, CarryingAndSuperTravelAsTwoBits)
{
    Entity& hero = Standing(kHero, 20.0f);
    hero.GetPools().Set(PoolId::TimedEffect, 1.0f);
    sim.Step();
    MemoryStream stream(16);
    BitStreamWriter writer(stream);
    PlayableOf(hero)->WriteNetState(writer);
    writer.Flush();
    Entity& other = Standing(kHero, 23.0f);
    MemoryStream in(stream.GetBuffer(), stream.GetLength());
    BitStreamReader reader(in);
    PlayableOf(other)->ReadNetState(reader);
    EXPECT_TRUE(PlayableOf(other)->IsSuperModeActive());
    EXPECT_FALSE(PlayableOf(other)->IsCarrying());
}

// Three machines (0 the host): client 1 plays the hero, the host the foe
// and a hero of its own. Blocks are handed over after every step.
class PlayerOwnershipTest : public HealthMachinesFixture
{
protected:
    // Client 2 plays a hero of its own nearby: the machines take over only
    // what something of theirs stands near.
    bool SpawnAll()
    {
        Entity* hero = machines[1].SpawnFighter(kSharedHero, Vector3(18.0f, 2.0f, 0.0f));
        Entity* hostHero = machines[0].SpawnFighter(kSharedHero, Vector3(16.0f, 4.0f, 0.0f));
        Entity* foe = machines[0].SpawnFighter(kFoe, Vector3(20.0f, 2.0f, 0.0f));
        Entity* thirdHero = machines[2].SpawnFighter(kSharedHero, Vector3(14.0f, 6.0f, 0.0f));
        if (hero == nullptr || hostHero == nullptr || foe == nullptr || thirdHero == nullptr)
        {
            return false;
        }
        heroId = hero->GetId();
        hostHeroId = hostHero->GetId();
        foeId = foe->GetId();
        thirdHeroId = thirdHero->GetId();
        Step(90);
        for (int32_t m = 0; m < kMachines; ++m)
        {
            for (uint16_t id : {heroId, hostHeroId, foeId, thirdHeroId})
            {
                if (On(m, id) == nullptr)
                {
                    return false;
                }
            }
        }
        return true;
    }
    // The owner every machine sees, or -1 when they differ or one lacks it.
    int32_t AgreedOwner(uint16_t id)
    {
        int32_t owner = -1;
        for (int32_t m = 0; m < kMachines; ++m)
        {
            const Entity* copy = On(m, id);
            if (copy == nullptr || (m > 0 && copy->GetOwner() != owner))
            {
                return -1;
            }
            owner = copy->GetOwner();
        }
        return owner;
    }

    uint16_t heroId = 0;
    uint16_t hostHeroId = 0;
    uint16_t foeId = 0;
    uint16_t thirdHeroId = 0;
};

TEST_F(PlayerOwnershipTest, APlayerKnockedDownByTheHostsEnemyComesBackToItsMachine)
{
    ASSERT_TRUE(SpawnAll());
    ASSERT_EQ(AgreedOwner(heroId), 1);
    // The host's foe knocks client 1's hero down: on the host the blow
    // arrives on its copy, and the host takes the hero over to do it.
    DamageList knockDown = Strike(0.5f, 3.0f);
    knockDown.knocksDown = true;
    knockDown.launchSpeed = 6.0f;
    On(0, heroId)->QueueEvent(MakeEntityEvent<EntityEventHit>(foeId, 1, knockDown, 0));
    Step(3);
    ASSERT_EQ(AgreedOwner(heroId), 0);
    ASSERT_TRUE(On(1, heroId)->IsInState(CharacterStateId::KnockDown));

    // While it lies and gets up the host keeps it; nobody else ever owns it.
    int32_t lastOnHost = CharacterStateId::KnockDown;
    bool sawGetUp = false;
    int32_t steps = 0;
    for (; steps < 300 && On(0, heroId)->IsLocallyOwned(); ++steps)
    {
        lastOnHost = StateOf(*On(0, heroId));
        sawGetUp = sawGetUp || lastOnHost == CharacterStateId::KnockDownGetUp;
        for (int32_t m = 0; m < kMachines; ++m)
        {
            ASSERT_NE(On(m, heroId)->GetOwner(), 2) << "machine " << m << " step " << steps;
        }
        Step();
    }
    ASSERT_LT(steps, 300) << "the host never let the hero go";
    EXPECT_TRUE(sawGetUp);
    // The host let go of it only once it stood again.
    EXPECT_EQ(lastOnHost, CharacterStateId::Idle);
    // Once up, its own machine takes it back, and every machine agrees,
    // long after as well.
    Step(3);
    EXPECT_EQ(AgreedOwner(heroId), 1);
    const uint16_t sequence = On(1, heroId)->GetOwnershipSequence();
    Step(240);
    EXPECT_EQ(AgreedOwner(heroId), 1);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        EXPECT_EQ(On(m, heroId)->GetOwnershipSequence(), sequence) << "machine " << m;
    }

    // Client 1's stick moves its hero again, on every machine.
    float before[kMachines];
    for (int32_t m = 0; m < kMachines; ++m)
    {
        before[m] = On(m, heroId)->GetPosition().x;
    }
    // Away from the foe, which stands in its way.
    HoldStick(*On(1, heroId), -1.0f);
    Step(60);
    ReleaseStick(*On(1, heroId));
    Step(30);
    const float moved = before[1] - On(1, heroId)->GetPosition().x;
    EXPECT_GT(moved, 1.5f);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        EXPECT_NEAR(before[m] - On(m, heroId)->GetPosition().x, moved, 0.35f);
        EXPECT_EQ(On(m, heroId)->GetOwner(), 1);
    }
}

// Whoever took a player over, only the machine that plays it takes it back:
// the new claim is never made for another peer's player, so it hands no
// peer a player (or a host entity) it could not take before. While the taker
// holds the player in a grab, flung or dead, it keeps it.
TEST_F(PlayerOwnershipTest, OnlyThePlayersOwnMachineTakesItBack)
{
    ASSERT_TRUE(SpawnAll());
    struct Case
    {
        const char* what;
        int32_t taker;
        bool hostsHero;
        int32_t heldIn; // the state the taker puts it in, -1 for none
        bool dead;
        int32_t owner; // what every machine agrees on afterwards
    };
    const Case cases[] = {
        {"client 2 takes client 1's hero", 2, false, -1, false, 1},
        {"the host takes client 1's hero", 0, false, -1, false, 1},
        {"client 2 takes the host's hero", 2, true, -1, false, 0},
        {"client 1 takes the host's hero", 1, true, -1, false, 0},
        {"the host holds client 1's hero in a grab", 0, false, CharacterStateId::Held, false, 0},
        {"client 2 flings client 1's hero", 2, false, CharacterStateId::Ragdoll, false, 2},
        // Last: the body stays with the peer that holds it, which does the
        // death's work.
        {"the host holds client 1's dead hero", 0, false, -1, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const uint16_t id = c.hostsHero ? hostHeroId : heroId;
        const int32_t creator = c.hostsHero ? 0 : 1;
        Entity& taken = *On(c.taker, id);
        ASSERT_TRUE(taken.ClaimOwnership());
        if (c.heldIn >= 0)
        {
            taken.RequestState(c.heldIn, 0.05f);
        }
        if (c.dead)
        {
            taken.Kill();
        }
        const uint16_t claimed = taken.GetOwnershipSequence();
        for (int32_t i = 0; i < 45; ++i)
        {
            Step();
            // The third machine never takes it, not even for a step.
            for (int32_t m = 0; m < kMachines; ++m)
            {
                const int32_t owner = On(m, id)->GetOwner();
                ASSERT_TRUE(owner == c.taker || owner == c.owner)
                    << "machine " << m << " step " << i << " sees owner " << owner;
            }
        }
        EXPECT_EQ(AgreedOwner(id), c.owner);
        // Taking it back is one claim more, made once.
        const uint16_t expected =
            c.owner == c.taker ? On(c.taker, id)->GetOwnershipSequence() : claimed + 1;
        for (int32_t m = 0; m < kMachines; ++m)
        {
            EXPECT_EQ(On(m, id)->GetOwnershipSequence(), expected) << "machine " << m;
        }
        if (c.heldIn >= 0)
        {
            // Let go, the player goes back to its machine.
            On(c.taker, id)->RequestState(CharacterStateId::Idle, 0.05f);
            Step(10);
            EXPECT_EQ(AgreedOwner(id), creator);
        }
    }
}

// Client 2 turns hostile: it claims client 1's hero and from then on hears
// nobody, so it goes on sending that claim every step. Client 1 takes its
// hero back once, with the next sequence, and the stale claim moves nothing
// on the honest machines again.
TEST_F(PlayerOwnershipTest, AClaimRepeatedByAHostilePeerDoesNotKeepAnotherPeersPlayer)
{
    ASSERT_TRUE(SpawnAll());
    Entity& taken = *On(2, heroId);
    ASSERT_TRUE(taken.ClaimOwnership());
    const uint16_t claimed = taken.GetOwnershipSequence();
    for (int32_t i = 0; i < 120; ++i)
    {
        for (CharacterSimulation& machine : machines)
        {
            machine.Step();
        }
        // Every block reaches the honest machines; none reaches client 2.
        for (int32_t from = 0; from < kMachines; ++from)
        {
            const auto& published = machines[from].manager->published;
            const auto blob = published.find(Simulation::kEntityBlob);
            ASSERT_NE(blob, published.end());
            const PacketBuffer& bytes = blob->second.first;
            for (int32_t to = 0; to < 2; ++to)
            {
                if (to != from)
                {
                    machines[to]->ReadEntityState(ObjectId(1), machines[to].buffer,
                                                  bytes.data.data(), bytes.length,
                                                  static_cast<uint8_t>(from));
                }
            }
        }
    }
    EXPECT_EQ(On(2, heroId)->GetOwner(), 2) << "client 2 still claims it";
    for (int32_t m = 0; m < 2; ++m)
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        EXPECT_EQ(On(m, heroId)->GetOwner(), 1);
        EXPECT_EQ(On(m, heroId)->GetOwnershipSequence(), claimed + 1);
    }
    EXPECT_TRUE(On(1, heroId)->IsLocallyOwned());
}

} // namespace
