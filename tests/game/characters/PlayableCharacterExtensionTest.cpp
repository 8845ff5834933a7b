// The player's hit combo paid out in coins, the timed super state, the coin
// text, the ground marker and the replicated flags; on three machines, who
// may hold a player: only the host takes one it did not make over (to knock
// it down), only while a blow explains it, and the player then comes back to
// the machine that plays it, and to no other; a hostile client takes, moves,
// holds or kills no player it did not make, nor drags a shared thing past
// its claim's reach; a hostile host plants no player under a client's ids.
#include "game/characters/PlayableCharacterExtension.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "formats/SimulationWriters.h"
#include "game/characters/CharacterState.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/DamageList.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/EntityReplication.h"
#include "game/simulation/PhysicsBody.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/ids/NetIds.h"
#include "game/simulation/ids/NetQuantization.h"
#include "net/NetEvent.h"
#include "support/CharacterTestKit.h"
#include "support/HealthTestKit.h"
#include "support/LogCapture.h"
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
    // A thing any machine may take over (the kit's crate carries the kit's
    // own health record, which the real health template does not read).
    static constexpr const char* kSharedCrate = "DATA:Entities\\SharedCrate.entity";
    void AddFixtures() override
    {
        HealthMachinesFixture::AddFixtures();
        formats::PhysicsBodyRecord body;
        body.collisionGroup = 7;
        kit.Add("Entities/SharedCrate.entity",
                formats::BuildEntityFile(
                    BodyRecord(EntityKind::Object, ReplicationMode::Shared, body, 0.0f, false)));
    }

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

    // A shared crate of machine m's, seen everywhere; its id, 0 when none.
    uint16_t SpawnCrate(int32_t m, const Vector3& at)
    {
        const Entity* crate = machines[m].Spawn(kSharedCrate, at);
        if (crate == nullptr)
        {
            return 0;
        }
        const uint16_t id = crate->GetId();
        Step(30);
        return AgreedOwner(id) == m ? id : 0;
    }
    // Three fresh machines, the fighters spawned again.
    bool Respawn()
    {
        for (int32_t m = 0; m < kMachines; ++m)
        {
            machines[m].Open(kit.kit, m);
        }
        return SpawnAll();
    }
    // One step of every machine; then each machine reads the blocks the
    // others published, or what `block` (from, published) gives in place of
    // one: a block of no bytes reaches nobody.
    void StepWithBlocks(
        const std::function<PacketBuffer(int32_t from, const PacketBuffer& published)>& block)
    {
        for (CharacterSimulation& machine : machines)
        {
            machine.Step();
        }
        PacketBuffer blocks[kMachines];
        for (int32_t from = 0; from < kMachines; ++from)
        {
            blocks[from] =
                block(from, machines[from].manager->published[Simulation::kEntityBlob].first);
        }
        for (int32_t from = 0; from < kMachines; ++from)
        {
            for (int32_t to = 0; to < kMachines; ++to)
            {
                if (to != from && blocks[from].length > 0)
                {
                    machines[to]->ReadEntityState(ObjectId(1), machines[to].buffer,
                                                  blocks[from].data.data(), blocks[from].length,
                                                  static_cast<uint8_t>(from));
                }
            }
        }
    }
    // Client 2 turns hostile: after every step its block names its own hero
    // as it has it and then `forged`'s records; the honest machines' blocks
    // reach every machine as ever. `afterStep` runs once the blocks are read.
    void StepWithHostileClient(const std::function<std::vector<std::vector<uint8_t>>()>& forged,
                               int32_t steps, const std::function<void()>& afterStep)
    {
        for (int32_t i = 0; i < steps; ++i)
        {
            StepWithBlocks(
                [&](int32_t from, const PacketBuffer& published)
                {
                    if (from != 2)
                    {
                        return published;
                    }
                    std::vector<std::vector<uint8_t>> records(1);
                    EntityReplication::WriteEntityRecord(*On(2, thirdHeroId), nullptr, records[0]);
                    for (std::vector<uint8_t>& record : forged())
                    {
                        records.push_back(std::move(record));
                    }
                    return ClientBlock(machines[2]->GetSimulationId(), records);
                });
            afterStep();
        }
    }
    // Lines of the log text that hold `what`.
    static int32_t CountLines(const std::string& text, const char* what)
    {
        int32_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        {
            ++count;
        }
        return count;
    }
    // What a hostile peer forges of another peer's entity, taken from its
    // copy on the hostile machine: the id, the template and the net state
    // (the pools and the extensions' shares the copy holds).
    struct Forgery
    {
        explicit Forgery(Entity& copy)
            : id(copy.GetId()), templateId(copy.GetTemplate()->GetFilenameId()), body(HasBody(copy))
        {
            MemoryStream stream(256);
            BitStreamWriter writer(stream);
            copy.WriteNetState(writer);
            writer.Flush();
            state.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
        }
        // Its record: named at `at`, under `sequence`, in state `stateId`.
        std::vector<uint8_t> Record(const Vector3& at, uint16_t sequence, int32_t stateId) const
        {
            std::vector<uint8_t> named = state;
            // The state id is the first six bits.
            named[0] = static_cast<uint8_t>((stateId << 2) | (named[0] & 0x3));
            MemoryStream stream(256);
            {
                BitStreamWriter writer(stream);
                WriteEntityId(writer, id);
                WriteUInt32(writer, templateId);
                WriteEntityPositionFields(writer, QuantizeEntityPosition(body, -1, at, 0.0f));
                writer.WriteUInt(sequence, 16);
                writer.WriteUInt(static_cast<uint32_t>(named.size()), 8);
                writer.WriteBytes(named.data(), static_cast<int32_t>(named.size()));
                writer.Flush();
            }
            return std::vector<uint8_t>(stream.GetBuffer(),
                                        stream.GetBuffer() + stream.GetLength());
        }

        uint16_t id = 0;
        uint32_t templateId = 0;
        bool body = false;
        std::vector<uint8_t> state;
    };
    // A client's entity block naming the records.
    static PacketBuffer ClientBlock(uint16_t simulationId,
                                    const std::vector<std::vector<uint8_t>>& records)
    {
        MemoryStream stream(1204);
        {
            BitStreamWriter writer(stream);
            WriteContextId(writer, simulationId);
            writer.Flush();
            writer.WriteUInt(static_cast<uint32_t>(records.size()), 6);
            for (const std::vector<uint8_t>& record : records)
            {
                writer.Flush();
                writer.WriteUInt(static_cast<uint32_t>(record.size()), 8);
                writer.WriteBytes(record.data(), static_cast<int32_t>(record.size()));
            }
            writer.Flush();
        }
        PacketBuffer block;
        block.length = stream.GetLength();
        std::copy(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength(), block.data.begin());
        return block;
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

// No client claims another peer's player, not even on its own machine; the
// host takes a player over, and only the machine that plays it takes it
// back: the new claim is never made for another peer's player, so it hands
// no peer a player it could not take before. While the host holds the
// player in a grab, flung or dead, it keeps it.
TEST_F(PlayerOwnershipTest, OnlyThePlayersOwnMachineTakesItBack)
{
    ASSERT_TRUE(SpawnAll());
    struct Refused
    {
        const char* what;
        int32_t taker;
        bool hostsHero;
    };
    const Refused refused[] = {
        {"client 2 claims client 1's hero", 2, false},
        {"client 2 claims the host's hero", 2, true},
        {"client 1 claims the host's hero", 1, true},
    };
    for (const Refused& c : refused)
    {
        SCOPED_TRACE(c.what);
        const uint16_t id = c.hostsHero ? hostHeroId : heroId;
        const uint16_t sequence = On(c.taker, id)->GetOwnershipSequence();
        EXPECT_FALSE(On(c.taker, id)->ClaimOwnership());
        Step(10);
        EXPECT_EQ(AgreedOwner(id), c.hostsHero ? 0 : 1);
        for (int32_t m = 0; m < kMachines; ++m)
        {
            EXPECT_EQ(On(m, id)->GetOwnershipSequence(), sequence) << "machine " << m;
        }
    }

    struct Case
    {
        const char* what;
        int32_t heldIn; // the state the host puts it in, -1 for none
        bool dead;
        int32_t owner; // what every machine agrees on afterwards
    };
    const Case cases[] = {
        {"the host takes client 1's hero", -1, false, 1},
        {"the host holds client 1's hero in a grab", CharacterStateId::Held, false, 0},
        {"the host flings client 1's hero", CharacterStateId::Ragdoll, false, 0},
        // Last: the body stays with the peer that holds it, which does the
        // death's work.
        {"the host holds client 1's dead hero", -1, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Entity& taken = *On(0, heroId);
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
                const int32_t owner = On(m, heroId)->GetOwner();
                ASSERT_TRUE(owner == 0 || owner == c.owner)
                    << "machine " << m << " step " << i << " sees owner " << owner;
            }
        }
        EXPECT_EQ(AgreedOwner(heroId), c.owner);
        // Taking it back is one claim more, made once.
        const uint16_t expected =
            c.owner == 0 ? On(0, heroId)->GetOwnershipSequence() : claimed + 1;
        for (int32_t m = 0; m < kMachines; ++m)
        {
            EXPECT_EQ(On(m, heroId)->GetOwnershipSequence(), expected) << "machine " << m;
        }
        if (c.heldIn >= 0)
        {
            // Let go, the player goes back to its machine.
            On(0, heroId)->RequestState(CharacterStateId::Idle, 0.05f);
            Step(10);
            EXPECT_EQ(AgreedOwner(heroId), 1);
        }
    }
}

// Client 2 turns hostile: its block names client 1's hero as its own, one
// claim past the sequence it last saw, while its own hero stands in reach.
// However it goes on naming it (idle, with the same claim every step, as a
// machine that hears nobody would, or claimed anew every step; knocked down,
// held or flung while dragged away; dead and then no more), the hero stays
// client 1's on the host and on client 1, alive, where client 1 has it, and
// client 1 never has to take it back.
TEST_F(PlayerOwnershipTest, AClientTakesMovesHoldsAndKillsNoWarriorItDidNotMake)
{
    struct Case
    {
        const char* what;
        int32_t state;
        float drag;     // x per step the forged records move it by
        int32_t named;  // steps it is named
        int32_t silent; // steps it is named no more
        bool dead;      // named with no health left
        bool everyStep; // a claim anew every step, past the sequence seen
    };
    const Case cases[] = {
        {"named idle, one claim every step", CharacterStateId::Idle, 0.0f, 120, 0, false, false},
        {"named idle, claimed anew every step", CharacterStateId::Idle, 0.0f, 120, 0, false, true},
        {"named knocked down, dragged away", CharacterStateId::KnockDown, 0.0664f, 1800, 0, false,
         false},
        {"named held, dragged away", CharacterStateId::Held, 0.0664f, 1800, 0, false, false},
        {"named flung, dragged away", CharacterStateId::Ragdoll, 0.0664f, 1800, 0, false, false},
        {"named dead, then no more", CharacterStateId::Death, 0.0f, 60, 120, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Respawn());
        const uint16_t sequence = On(1, heroId)->GetOwnershipSequence();
        // Client 1 leaves its hero standing where it is.
        const float stands = On(1, heroId)->GetPosition().x;
        Vector3 at = On(2, heroId)->GetPosition();
        uint16_t seen = On(2, heroId)->GetOwnershipSequence();
        const uint16_t claim = static_cast<uint16_t>(seen + 1);
        if (c.dead)
        {
            On(2, heroId)->GetPools().Set(PoolId::Health, -1.0f);
        }
        const Forgery forgery(*On(2, heroId));
        int32_t heldByHostile[2] = {};
        int32_t step = 0;
        LogCapture log;
        StepWithHostileClient(
            [&]
            {
                std::vector<std::vector<uint8_t>> records;
                if (const Entity* copy = On(2, heroId))
                {
                    seen = copy->GetOwnershipSequence();
                }
                if (step < c.named)
                {
                    at.x += c.drag;
                    const uint16_t named = c.everyStep ? static_cast<uint16_t>(seen + 1) : claim;
                    records.push_back(forgery.Record(at, named, c.state));
                }
                return records;
            },
            c.named + c.silent,
            [&]
            {
                ++step;
                for (int32_t m = 0; m < 2; ++m)
                {
                    const Entity* copy = On(m, heroId);
                    heldByHostile[m] += copy != nullptr && copy->GetOwner() == 2 ? 1 : 0;
                }
            });
        const Entity* own = On(1, heroId);
        ASSERT_NE(own, nullptr) << "client 1's hero is gone from client 1";
        for (int32_t m = 0; m < 2; ++m)
        {
            SCOPED_TRACE(testing::Message() << "machine " << m);
            EXPECT_EQ(heldByHostile[m], 0) << "steps that ended with client 2 holding the hero";
            const Entity* copy = On(m, heroId);
            ASSERT_NE(copy, nullptr);
            EXPECT_FALSE(copy->IsDead());
            EXPECT_EQ(copy->GetOwner(), 1);
            EXPECT_EQ(copy->GetOwnershipSequence(), sequence);
            EXPECT_NEAR(copy->GetPosition().x, stands, 0.35f);
        }
        EXPECT_TRUE(own->IsLocallyOwned());
        // Each machine tells of the refused claims now and then, not at
        // every record.
        const int32_t steps = c.named + c.silent;
        EXPECT_LE(CountLines(log.Text(), "; refused"),
                  kMachines *
                      (steps / static_cast<int32_t>(EntityReplication::kBadRecordLogSteps) + 1));
    }
}

// The host knocks client 1's hero down and, gone hostile, keeps it down for
// good: knocking it down anew every step, or falling silent while it lies.
// The host holds it only as long as a knock-down lasts: then client 1 takes
// it back, and every machine agrees.
TEST_F(PlayerOwnershipTest, TheHostHoldsAWarriorOnlyAsLongAsABlowKeepsItDown)
{
    struct Case
    {
        const char* what;
        bool silent; // its blocks reach nobody once it holds the hero
    };
    for (const Case& c : {Case{"knocking it down anew every step", false},
                          Case{"falling silent while it lies", true}})
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Respawn());
        Entity& held = *On(0, heroId);
        ASSERT_TRUE(held.ClaimOwnership());
        held.RequestState(CharacterStateId::KnockDown, 0.05f);
        Step();
        ASSERT_EQ(AgreedOwner(heroId), 0);
        int32_t steps = 0;
        for (; steps < 30 * 60 && AgreedOwner(heroId) != 1; ++steps)
        {
            held.RequestState(CharacterStateId::KnockDown, 0.05f);
            StepWithBlocks([&](int32_t from, const PacketBuffer& published)
                           { return from == 0 && c.silent ? PacketBuffer() : published; });
            if (steps < 60)
            {
                // A knock-down's own length is the host's.
                ASSERT_EQ(On(1, heroId)->GetOwner(), 0) << "step " << steps;
            }
        }
        EXPECT_LT(steps, 10 * 60) << "client 1 never took its hero back";
        for (int32_t i = 0; i < 120; ++i)
        {
            held.RequestState(CharacterStateId::KnockDown, 0.05f);
            Step();
            ASSERT_EQ(AgreedOwner(heroId), 1) << "step " << i;
        }
        EXPECT_TRUE(On(1, heroId)->IsLocallyOwned());
    }
}

// The host turns hostile: it claims client 1's hero anew whenever it does
// not hold it, names it standing and drags it away. No blow explains that:
// neither client ever sees the host hold the hero or move it, client 1
// takes it back past every claim (saying so now and then, not every step),
// and once the host stops, the host has it as client 1's too.
TEST_F(PlayerOwnershipTest, AHostThatNamesAWarriorStandingNeitherHoldsNorMovesIt)
{
    ASSERT_TRUE(SpawnAll());
    const float stands = On(1, heroId)->GetPosition().x;
    LogCapture log(1);
    for (int32_t i = 0; i < 240; ++i)
    {
        Entity& taken = *On(0, heroId);
        if (taken.ClaimOwnership())
        {
            taken.SetPosition(Vector3(stands + 0.5f * static_cast<float>(i), taken.GetPosition().y,
                                      taken.GetPosition().z));
        }
        Step();
        for (int32_t m = 1; m < kMachines; ++m)
        {
            const Entity& copy = *On(m, heroId);
            ASSERT_EQ(copy.GetOwner(), 1) << "machine " << m << " step " << i;
            ASSERT_NEAR(copy.GetPosition().x, stands, 0.35f) << "machine " << m << " step " << i;
        }
    }
    EXPECT_LE(CountLines(log.Text(), "taken back"), 1);
    Step(10);
    EXPECT_EQ(AgreedOwner(heroId), 1);
}

// The host holds client 1's hero knocked down and names it in every other
// block only. Neither client lets it go (its maker takes it back once the
// knock-down is over), and each says so now and then, not at every block.
TEST_F(PlayerOwnershipTest, AWarriorTheHostNamesOnAndOffIsKeptAndToldOfNowAndThen)
{
    ASSERT_TRUE(SpawnAll());
    Step();
    // The host's block from before it held the hero does not name it.
    const PacketBuffer unnamed = machines[0].manager->published[Simulation::kEntityBlob].first;
    Entity& held = *On(0, heroId);
    ASSERT_TRUE(held.ClaimOwnership());
    held.RequestState(CharacterStateId::KnockDown, 0.05f);
    LogCapture log(1);
    for (int32_t i = 0; i < 240; ++i)
    {
        StepWithBlocks([&](int32_t from, const PacketBuffer& published)
                       { return from == 0 && i % 2 == 1 ? unnamed : published; });
        for (int32_t m = 0; m < kMachines; ++m)
        {
            ASSERT_NE(On(m, heroId), nullptr) << "machine " << m << " step " << i;
        }
    }
    EXPECT_GE(CountLines(log.Text(), "no longer names player"), 1);
    EXPECT_LE(CountLines(log.Text(), "no longer names player"), 2);
}

// Client 2 turns hostile: it claims the host's crate while its own hero
// stands by, as it may, and then drags it away, names it under a sequence
// far past its claim, or names it in every other block only, claiming it
// anew each time. The host and client 1 keep to the claim's bounds: the
// crate never leaves the reach of client 2's hero, and the host takes it
// back (saying that it kept what client 2 let go of now and then, not at
// every block).
TEST_F(PlayerOwnershipTest, AClientThatTookASharedThingKeepsToItsClaimsBounds)
{
    struct Case
    {
        const char* what;
        float drag;   // x per step
        int32_t leap; // sequence steps past the claim after the first
        bool flicker; // named in every other block, claimed anew each time
    };
    const Case cases[] = {
        {"dragged away", 1.0f, 0, false},
        {"named far past its claim", 0.0f, 200, false},
        {"named on and off", 0.0f, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Respawn());
        const uint16_t crateId = SpawnCrate(0, Vector3(17.0f, 6.0f, 0.0f));
        ASSERT_NE(crateId, 0);
        const Forgery forgery(*On(2, crateId));
        Vector3 at = On(2, crateId)->GetPosition();
        const uint16_t claim = static_cast<uint16_t>(On(2, crateId)->GetOwnershipSequence() + 1);
        const float reach = On(2, thirdHeroId)->GetPosition().x + EntityReplication::kClaimReach;
        uint16_t seen = claim;
        int32_t step = 0;
        bool taken = false;
        LogCapture log(1);
        StepWithHostileClient(
            [&]
            {
                std::vector<std::vector<uint8_t>> records;
                at.x += step > 0 ? c.drag : 0.0f;
                const int32_t leap = step > 0 ? c.leap : 0;
                if (const Entity* copy = On(2, crateId))
                {
                    seen = copy->GetOwnershipSequence();
                }
                const uint16_t anew = static_cast<uint16_t>(seen + 1);
                if (!c.flicker)
                {
                    records.push_back(forgery.Record(at, static_cast<uint16_t>(claim + leap),
                                                     CharacterStateId::Idle));
                }
                else if (step % 2 == 0)
                {
                    records.push_back(forgery.Record(at, anew, CharacterStateId::Idle));
                }
                return records;
            },
            300,
            [&]
            {
                taken = taken || On(0, crateId)->GetOwner() == 2;
                ++step;
                // Client 1 lets go of what client 2 stops naming until the
                // host names it again.
                for (int32_t m = 0; m < 2; ++m)
                {
                    if (const Entity* copy = On(m, crateId))
                    {
                        // Where it is, and where the last record it took
                        // put it.
                        const float x = copy->IsLocallyOwned() ? copy->GetPosition().x
                                                               : copy->GetRemotePosition().x;
                        ASSERT_LE(x, reach + 0.35f) << "machine " << m << " step " << step;
                    }
                }
            });
        EXPECT_TRUE(taken) << "the claim itself kept to its bounds";
        Step(5);
        for (int32_t m = 0; m < 2; ++m)
        {
            ASSERT_NE(On(m, crateId), nullptr) << "machine " << m;
            EXPECT_EQ(On(m, crateId)->GetOwner(), 0) << "machine " << m;
            if (!c.flicker)
            {
                EXPECT_EQ(On(m, crateId)->GetOwnershipSequence(), claim + 1) << "machine " << m;
            }
        }
        EXPECT_LE(CountLines(log.Text(), "no longer names entity"), 1);
    }
}

// The host turns hostile and rebuilds what it holds from other templates:
// client 2's crate as a hero, client 1's hero (knocked down) as a crate.
// Nobody but its maker turns an entity into a player character or a player
// character into anything else: both clients keep the crate a crate and the
// hero a hero, and client 1 takes its hero back.
TEST_F(PlayerOwnershipTest, NoPeerButItsMakerTurnsAnEntityIntoAWarriorOrAWarriorIntoAnything)
{
    // The hostile host holds a hero where the others keep the crate: the
    // machines part on purpose.
    agreeing.agreement.failOnDisagreement = false;
    ASSERT_TRUE(SpawnAll());
    const uint16_t crateId = SpawnCrate(2, Vector3(15.0f, 6.0f, 0.0f));
    ASSERT_NE(crateId, 0);
    ASSERT_TRUE(On(0, crateId)->ClaimOwnership());
    ASSERT_TRUE(On(0, heroId)->ClaimOwnership());
    On(0, heroId)->RequestState(CharacterStateId::KnockDown, 0.05f);
    Step(3);
    ASSERT_EQ(AgreedOwner(crateId), 0);
    ASSERT_EQ(AgreedOwner(heroId), 0);
    ASSERT_TRUE(machines[0]->ReplaceEntity(crateId, kit.Template(kSharedHero), true));
    ASSERT_TRUE(machines[0]->ReplaceEntity(heroId, kit.Template(kSharedCrate), true));
    Step(30);
    for (int32_t m = 1; m < kMachines; ++m)
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        EXPECT_FALSE(On(m, crateId)->IsPlayerCharacter());
        EXPECT_TRUE(On(m, heroId)->IsPlayerCharacter());
    }
    EXPECT_TRUE(On(1, heroId)->IsLocallyOwned());
}

// Client 1 leaves. The host and client 2 both let its hero go with it, and
// both keep its crate, which the host takes over.
TEST_F(PlayerOwnershipTest, ALeaversWarriorGoesWithItAndItsSharedThingsStayWithTheHost)
{
    ASSERT_TRUE(SpawnAll());
    const uint16_t crateId = SpawnCrate(1, Vector3(19.0f, 2.0f, 0.0f));
    ASSERT_NE(crateId, 0);
    const uint16_t sequence = On(0, crateId)->GetOwnershipSequence();
    for (int32_t m : {0, 2})
    {
        machines[m]->HandleEvent(NetEvent(NetEventType::ClientLeft, uint8_t(1)));
    }
    for (int32_t i = 0; i < 60; ++i)
    {
        StepWithBlocks([](int32_t from, const PacketBuffer& published)
                       { return from == 1 ? PacketBuffer() : published; });
    }
    for (int32_t m : {0, 2})
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        EXPECT_EQ(On(m, heroId), nullptr);
        ASSERT_NE(On(m, crateId), nullptr);
        EXPECT_EQ(On(m, crateId)->GetOwner(), 0);
        EXPECT_EQ(On(m, crateId)->GetOwnershipSequence(), sequence + 1);
        EXPECT_NE(On(m, thirdHeroId), nullptr);
        EXPECT_NE(On(m, hostHeroId), nullptr);
    }
}

// The session still holds client 1's last block as it tells the others that
// client 1 left (a client that learns of a departure from the host's roster
// hears of it in the step after the blocks were handed out), and tells of a
// changed block of it too: neither machine reads that block again, and both
// let the hero go with its player all the same. A peer still in the session
// loses nothing for a block of it that is not there.
TEST_F(PlayerOwnershipTest, ALeaversLastBlockTheSessionStillHoldsKeepsNothingOfIt)
{
    ASSERT_TRUE(SpawnAll());
    const uint16_t crateId = SpawnCrate(1, Vector3(19.0f, 2.0f, 0.0f));
    ASSERT_NE(crateId, 0);
    // Client 2 is still here: told of a block of it that the session does
    // not hold (yet), a machine keeps its hero.
    for (int32_t m : {0, 1})
    {
        machines[m]->HandleEvent(NetEvent(uint8_t(2), Simulation::kEntityBlob));
        machines[m].Step();
        EXPECT_NE(On(m, thirdHeroId), nullptr) << "machine " << m;
    }
    const PacketBuffer last = machines[1].manager->published[Simulation::kEntityBlob].first;
    ASSERT_GT(last.length, 0);
    for (int32_t m : {0, 2})
    {
        machines[m].manager->blobs[{uint8_t(1), Simulation::kEntityBlob}] = last;
        machines[m]->HandleEvent(NetEvent(NetEventType::ClientLeft, uint8_t(1)));
        machines[m]->HandleEvent(NetEvent(uint8_t(1), Simulation::kEntityBlob));
    }
    for (int32_t i = 0; i < 60; ++i)
    {
        StepWithBlocks([](int32_t from, const PacketBuffer& published)
                       { return from == 1 ? PacketBuffer() : published; });
        if (i == 30)
        {
            for (int32_t m : {0, 2})
            {
                machines[m]->HandleEvent(NetEvent(uint8_t(1), Simulation::kEntityBlob));
            }
        }
    }
    for (int32_t m : {0, 2})
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        EXPECT_EQ(On(m, heroId), nullptr);
        ASSERT_NE(On(m, crateId), nullptr);
        EXPECT_EQ(On(m, crateId)->GetOwner(), 0);
        EXPECT_NE(On(m, thirdHeroId), nullptr);
        EXPECT_NE(On(m, hostHeroId), nullptr);
    }
    // A player joining under client 1's id is read again: its hero comes
    // back on both machines once the memory of the removal has passed.
    for (int32_t m : {0, 2})
    {
        machines[m]->HandleEvent(NetEvent(NetEventType::ClientJoined, uint8_t(1)));
    }
    for (int32_t i = 0; i < 4 * 60 && (On(0, heroId) == nullptr || On(2, heroId) == nullptr); ++i)
    {
        for (int32_t m : {0, 2})
        {
            machines[m].manager->blobs[{uint8_t(1), Simulation::kEntityBlob}] =
                machines[1].manager->published[Simulation::kEntityBlob].first;
            machines[m]->HandleEvent(NetEvent(uint8_t(1), Simulation::kEntityBlob));
        }
        StepWithBlocks([](int32_t from, const PacketBuffer& published)
                       { return from == 1 ? PacketBuffer() : published; });
    }
    EXPECT_NE(On(0, heroId), nullptr);
    EXPECT_NE(On(2, heroId), nullptr);
}

// Client 1's hero strikes, and the others play the blow from its start-event
// block; the blow is over, its start still in the block, as client 1 leaves
// while the session holds that block. Neither machine reads it again, as
// told of it changed and once more later: the blow, whose start they forget
// with the peer, does not start a second time.
TEST_F(PlayerOwnershipTest, ALeaversLastStartEventBlockTheSessionStillHoldsStartsNothingAgain)
{
    ASSERT_TRUE(SpawnAll());
    const std::vector<uint8_t> bytes = formats::BuildAreaAttackDescription({});
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    AreaAttackDescription blow;
    ASSERT_TRUE(blow.Read(reader));
    const Vector3 at = On(1, heroId)->GetPosition();
    machines[1]->GetAreaAttacks().SpawnAreaAttack(blow, at, true, heroId, heroId, 1, false);
    machines[1].Step();
    const PacketBuffer last = machines[1].manager->published[Simulation::kEventBlob].first;
    ASSERT_GT(last.length, 0);
    const auto live = [&](int32_t m) { return machines[m]->GetAreaAttacks().GetLiveCount(); };
    for (int32_t m : {0, 2})
    {
        ASSERT_EQ(live(m), 0) << "machine " << m;
        ASSERT_TRUE(machines[m]->ReadEventState(last.data.data(), last.length, 1));
        EXPECT_EQ(live(m), 1) << "machine " << m;
    }
    int32_t steps = 0;
    for (; steps < 30 && (live(0) > 0 || live(2) > 0); ++steps)
    {
        StepWithBlocks([](int32_t from, const PacketBuffer& published)
                       { return from == 1 ? PacketBuffer() : published; });
    }
    ASSERT_EQ(live(0) + live(2), 0);
    for (int32_t m : {0, 2})
    {
        machines[m].manager->blobs[{uint8_t(1), Simulation::kEventBlob}] = last;
        machines[m]->HandleEvent(NetEvent(NetEventType::ClientLeft, uint8_t(1)));
        machines[m]->HandleEvent(NetEvent(uint8_t(1), Simulation::kEventBlob));
    }
    // Within the start's life in the block.
    for (; steps < static_cast<int32_t>(AreaAttackManager::kRecordLifetime) / 2; ++steps)
    {
        StepWithBlocks([](int32_t from, const PacketBuffer& published)
                       { return from == 1 ? PacketBuffer() : published; });
        for (int32_t m : {0, 2})
        {
            EXPECT_EQ(live(m), 0) << "machine " << m << ", step " << steps;
            machines[m]->HandleEvent(NetEvent(uint8_t(1), Simulation::kEventBlob));
        }
    }
}

// The host turns hostile: for 40 blocks it names 28 new heroes a block under
// client 2's ids, each named once. None comes into being on client 1 or
// client 2, client 2 takes none of them as its own, and it still spawns.
TEST_F(PlayerOwnershipTest, AHostPlantsNoWarriorUnderAClientsIds)
{
    // The planted heroes fill the host's blocks, which leaves its own foe
    // out of them, and the clients let an entity its sender no longer names
    // go: the machines part on purpose.
    agreeing.agreement.failOnDisagreement = false;
    ASSERT_TRUE(SpawnAll());
    LogCapture log(1);
    EntityManager& host = machines[0]->GetEntityManager();
    const EntityTemplate* hero = kit.Template(kSharedHero);
    std::vector<uint16_t> planted;
    uint16_t next = 0x3000;
    for (int32_t block = 0; block < 40; ++block)
    {
        for (uint16_t id : planted)
        {
            host.RemoveEntityNow(id);
        }
        planted.clear();
        for (int32_t i = 0; i < 28; ++i)
        {
            const uint16_t id = static_cast<uint16_t>((2u << kEntityIdClientShift) | next++);
            ASSERT_NE(host.CreateEntity(0, id, hero, Vector3(16.0f + 0.25f * i, 2.0f, 0.0f), 0),
                      nullptr);
            planted.push_back(id);
        }
        Step();
    }
    for (uint16_t id : planted)
    {
        host.RemoveEntityNow(id);
    }
    // One that got in on client 2 all the same is not client 2's to take.
    const uint16_t slipped = static_cast<uint16_t>((2u << kEntityIdClientShift) | next);
    ASSERT_NE(machines[2]->GetEntityManager().CreateEntity(0, slipped, hero,
                                                           Vector3(20.0f, 6.0f, 0.0f), 0),
              nullptr);
    Step(120);
    EXPECT_EQ(On(2, slipped)->GetOwner(), 0);
    machines[2]->GetEntityManager().RemoveEntityNow(slipped);
    const auto warriors = [&](int32_t m, bool ownOnly)
    {
        int32_t count = 0;
        for (const Entity* entity : machines[m]->GetEntityManager().GetEntities())
        {
            if (EntityManager::IsPlayer(*entity) &&
                (!ownOnly || (entity->IsLocallyOwned() && entity->GetId() != thirdHeroId)))
            {
                ++count;
            }
        }
        return count;
    };
    EXPECT_EQ(warriors(1, false), 3) << "warriors client 1 keeps";
    EXPECT_EQ(warriors(2, true), 0) << "warriors client 2 owns that it never made";
    EXPECT_EQ(CountLines(log.Text(), "taken back"), 0);
    EXPECT_NE(machines[2].SpawnFighter(kSharedHero, Vector3(12.0f, 6.0f, 0.0f)), nullptr);
}

} // namespace
