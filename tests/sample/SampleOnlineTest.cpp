// The sample data played on three machines at once: a host and two clients,
// each a simulation of the sample level on its own network session, meeting
// through the online stand-in's in-process hub. Each machine puts in its own
// warrior; the host puts in the crab boss. Every machine sees every warrior
// and the crab rise; a client's warrior strikes the host's crab and every
// machine sees the boss's health fall; scripted hits on the host take the crab through its
// phases, and every machine sees the same phases, the same blockers dropped
// for each wave and, at the end, the crab and its blockers gone and every
// warrior there (the host's, felled in the fight, come back new). A warrior the host's brute knocks
// down comes back to its own machine once it is up, through lost, late and duplicated packets.
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "game/characters/CharacterState.h"
#include "game/characters/ContextActionExtension.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/PlayableCharacterExtension.h"
#include "game/enemies/CrabBossExtension.h"
#include "game/enemies/StoreExtension.h"
#include "game/levels/Destination.h"
#include "game/levels/DestinationTemplate.h"
#include "game/levels/LevelRegistration.h"
#include "game/levels/VoyageDescription.h"
#include "game/objects/DamageList.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/objects/Stats.h"
#include "net/NetworkSession.h"
#include "net/P2PConnectionManagerSteam.h"
#include "platform/online/Hub.h"
#include "platform/online/PacketFaults.h"
#include "platform/online/User.h"
#include "sample/OnlineMachines.h"
#include "sample/SampleWorld.h"
#include "support/TempDir.h"
#include "support/TestClock.h"
#include "tools/data/SampleTemplates.h"

namespace
{

namespace sample = tools::sample;
using namespace sampletest;

TEST_F(SampleOnlineTest, EveryMachineSeesTheWarriorsAndTheCrabFightToTheSameEnd)
{
    Join();
    ASSERT_FALSE(HasFatalFailure());
    // Each machine's warrior, in lanes 0 to 2 in front of where the crab
    // will stand.
    const char* paths[kMachines] = {"DATA:Entities\\Players\\Rundak01_Shield.Entity",
                                    "DATA:Entities\\Players\\Rundak01_Axe.Entity",
                                    "DATA:Entities\\Players\\Rundak01_Bow.Entity"};
    const float xs[kMachines] = {27.0f, 30.4f, 26.0f};
    for (int32_t m = 0; m < kMachines; ++m)
    {
        spots[m] = Vector3(xs[m], 2.0f * static_cast<float>(m), 0.0f);
        warriors[m] = Spawn(m, paths[m], spots[m]);
        ASSERT_NE(warriors[m], 0) << "machine " << m;
        for (Machine& machine : machines)
        {
            machine.listener.slots[warriors[m]] = m;
        }
    }
    // A warrior that falls for good comes back new at its spot.
    afterStep = [this, input = afterStep]
    {
        input();
        RespawnMissing();
    };
    const uint16_t crabId = Spawn(0, sample::CrabBossPath(), Vector3(34.0f, 3.0f, 0.0f));
    ASSERT_NE(crabId, 0);
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            for (int32_t m = 0; m < kMachines; ++m)
            {
                for (uint16_t id : {warriors[0], warriors[1], warriors[2], crabId})
                {
                    if (On(m, id) == nullptr)
                    {
                        return false;
                    }
                }
            }
            return true;
        },
        600))
        << "a machine never saw every warrior and the crab";

    // The intro plays out; the moment the host's crab rises, the client's
    // axe (machine 1, in front of the body) strikes it, and every machine
    // sees the boss's health fall.
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            const CrabBossExtension* crab = Crab(On(0, crabId));
            return crab != nullptr && crab->IsActive();
        },
        10 * kStepsPerSecond));
    Entity* axe = On(1, warriors[1]);
    ASSERT_NE(axe, nullptr);
    Hold(*axe, kButtonStrike);
    Frame();
    Release(*axe, kButtonStrike);
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            for (int32_t m = 0; m < kMachines; ++m)
            {
                const CrabBossExtension* crab = Crab(On(m, crabId));
                if (crab == nullptr || !crab->IsActive())
                {
                    return false;
                }
            }
            return true;
        },
        10 * kStepsPerSecond));
    // The blow lands after the axe's wind-up; the host's health reaches
    // the clients with the crab's next state.
    Frame(kStepsPerSecond);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        EXPECT_GT(machines[m].listener.bossHealth, 0.0f) << "machine " << m;
        EXPECT_LT(machines[m].listener.bossHealth, 100.0f) << "machine " << m;
    }

    // Scripted hits on the host's crab while it waits to strike; every
    // machine records the phases and the blockers it sees. Ten seconds in,
    // the host's warrior falls, and goes down on every machine.
    std::set<int32_t> phases[kMachines];
    size_t mostBlockers[kMachines] = {};
    int32_t sinceHit = 0;
    for (int32_t i = 0; i < 120 * kStepsPerSecond && On(0, crabId) != nullptr; ++i)
    {
        if (i == 10 * kStepsPerSecond)
        {
            EXPECT_TRUE(FellOwnWarrior(0));
        }
        Entity* host = On(0, crabId);
        if (!host->IsDead() && Crab(host)->GetState() == 3 && ++sinceHit >= kStepsPerSecond / 2)
        {
            sinceHit = 0;
            DamageList damage;
            DamageEntry entry;
            entry.type = kDamageEdge;
            entry.amount = 1.0f;
            damage.entries.push_back(entry);
            host->QueueEvent(MakeEntityEvent<EntityEventHit>(uint16_t(0), uint8_t(0), damage, 1));
        }
        Frame();
        for (int32_t m = 0; m < kMachines; ++m)
        {
            if (const CrabBossExtension* crab = Crab(On(m, crabId)))
            {
                phases[m].insert(crab->GetPhase());
            }
            mostBlockers[m] = std::max(mostBlockers[m], Blockers(m));
        }
    }
    // Gone on the host; the others follow within a second.
    EXPECT_EQ(On(0, crabId), nullptr);
    Frame(kStepsPerSecond);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        EXPECT_EQ(phases[m], (std::set<int32_t>{0, 1, 2, 3}));
        EXPECT_EQ(mostBlockers[m], 2u);
        EXPECT_EQ(On(m, crabId), nullptr);
        EXPECT_EQ(Blockers(m), 0u);
        for (uint16_t id : warriors)
        {
            EXPECT_NE(On(m, id), nullptr) << "warrior " << id;
        }
    }
}

// What one machine saw of a destination played to its end.
struct Seen
{
    std::set<uint16_t> soldiers;
    std::set<uint16_t> bosses;
};

// The destination on three machines: each machine's warrior comes in at its
// start point and is driven by its own machine's script against the
// soldiers that machine sees, keeping clear of a boss, which scripted hits
// on the host wear down while it waits to strike; the host runs the level
// flow. Steps until the host's level has a result or the limit. With
// `atTheBoss`, calls it once, a second after the host first sees a boss
// (the play goes on meanwhile), with what each machine had seen by the frame
// the host saw the boss and that frame's number.
using AtTheBoss = std::function<void(const Seen (&seen)[kMachines], int32_t bossFrame)>;
void PlayOnEveryMachine(SampleOnlineTest& test, Seen (&seen)[kMachines], int32_t seconds,
                        const AtTheBoss& atTheBoss = {});

// The tutorial on three machines: each machine's warrior comes in at its
// start point and is driven by its own machine's script; the host runs the
// level flow. Every machine sees every warrior and the same grunts come and
// fall, and the host's level ends completed.
void PlayOnEveryMachine(SampleOnlineTest& test, Seen (&seen)[kMachines], int32_t seconds,
                        const AtTheBoss& atTheBoss)
{
    const char* paths[kMachines] = {"DATA:Entities\\Players\\Rundak01_Axe.Entity",
                                    "DATA:Entities\\Players\\Rundak01_Shield.Entity",
                                    "DATA:Entities\\Players\\Rundak01_Hammer.Entity"};
    std::vector<ScriptedWarrior> scripts;
    for (int32_t m = 0; m < kMachines; ++m)
    {
        Simulation& simulation = *test.machines[m].simulation;
        const Vector3 at = PlayerStartPosition(simulation, m);
        test.warriors[m] = test.Spawn(m, paths[m], at + Vector3(0.0f, 0.0f, 1.0f));
        ASSERT_NE(test.warriors[m], 0) << "machine " << m;
        for (SampleOnlineTest::Machine& machine : test.machines)
        {
            machine.listener.slots[test.warriors[m]] = m;
        }
        // The starting flask the session equips: each draught heals.
        Entity* own = test.On(m, test.warriors[m]);
        if (!own->GetStats().Add(StatId::FlaskHealth, 2.5f))
        {
            own->GetStats().AddModifier(StatId::FlaskHealth, 0, 2.5f);
        }
        scripts.emplace_back(simulation, test.warriors[m], 1.3f);
    }
    int32_t sinceHit = 0;
    Simulation& host = *test.machines[0].simulation;
    // The frame the host first saw a boss, and what every machine had seen
    // by then.
    int32_t bossFrame = -1;
    Seen seenAtTheBoss[kMachines];
    for (int32_t frame = 0;
         frame < seconds * kStepsPerSecond && host.GetResult() == Simulation::Running; ++frame)
    {
        for (int32_t m = 0; m < kMachines; ++m)
        {
            Simulation& simulation = *test.machines[m].simulation;
            std::vector<Entity*> found;
            simulation.FindEntitiesInRange(-1000.0f, 1000.0f, found);
            std::vector<uint16_t> soldiers;
            for (const Entity* entity : found)
            {
                if (entity != nullptr && entity->GetTemplate()->GetKind() == EntityKind::Enemy &&
                    !entity->IsDead() && entity->GetExtension(ExtensionType::Combo) != nullptr)
                {
                    soldiers.push_back(entity->GetId());
                    seen[m].soldiers.insert(entity->GetId());
                }
            }
            std::vector<Entity*> bosses;
            simulation.FindEntitiesWithExtension(CrabBossExtension::kType, bosses);
            Entity* boss = nullptr;
            for (Entity* entity : bosses)
            {
                seen[m].bosses.insert(entity->GetId());
                boss = entity->IsDead() ? boss : entity;
            }
            if (!soldiers.empty())
            {
                scripts[m].Drive(soldiers);
            }
            else if (boss != nullptr)
            {
                scripts[m].WalkTo(boss->GetPosition().x - 9.0f);
                const auto* crab =
                    dynamic_cast<CrabBossExtension*>(boss->GetExtension(CrabBossExtension::kType));
                if (m == 0 && crab->GetState() == 3 && ++sinceHit >= kStepsPerSecond / 2)
                {
                    sinceHit = 0;
                    DamageList damage;
                    DamageEntry entry;
                    entry.type = kDamageEdge;
                    entry.amount = 1.0f;
                    damage.entries.push_back(entry);
                    boss->QueueEvent(
                        MakeEntityEvent<EntityEventHit>(uint16_t(0), uint8_t(0), damage, 1));
                }
            }
            else
            {
                scripts[m].WalkTo(1000.0f);
            }
        }
        if (bossFrame < 0 && !seen[0].bosses.empty())
        {
            bossFrame = frame;
            std::copy(std::begin(seen), std::end(seen), std::begin(seenAtTheBoss));
        }
        test.Frame();
        if (atTheBoss && bossFrame >= 0 && frame == bossFrame + kStepsPerSecond)
        {
            atTheBoss(seenAtTheBoss, bossFrame);
        }
    }
    // The host ends the level; the session tells the clients (its message is
    // not the simulation's). What fell on the host fell everywhere.
    test.Frame(kStepsPerSecond);
}

// What every machine must agree on once the host's level is complete.
void ExpectTheSameEnd(SampleOnlineTest& test, const Seen (&seen)[kMachines])
{
    ASSERT_EQ(test.machines[0].simulation->GetResult(), Simulation::Complete);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        EXPECT_NE(test.machines[m].simulation->GetResult(), Simulation::Defeat);
        EXPECT_EQ(seen[m].soldiers, seen[0].soldiers) << "the machines saw other enemies";
        EXPECT_EQ(seen[m].bosses, seen[0].bosses);
        for (const std::set<uint16_t>* ids : {&seen[0].soldiers, &seen[0].bosses})
        {
            for (uint16_t id : *ids)
            {
                const Entity* enemy = test.On(m, id);
                EXPECT_TRUE(enemy == nullptr || enemy->IsDead()) << "enemy " << id << " stands";
            }
        }
        for (uint16_t id : test.warriors)
        {
            EXPECT_NE(test.On(m, id), nullptr) << "warrior " << id;
        }
    }
}

TEST_F(SampleOnlineTest, EveryMachinePlaysTheTutorialToTheSameEnd)
{
    UseDestination(sample::kTutorialDestination);
    ASSERT_FALSE(HasFatalFailure());
    Join();
    ASSERT_FALSE(HasFatalFailure());
    Seen seen[kMachines];
    PlayOnEveryMachine(*this, seen, 180);
    ASSERT_FALSE(HasFatalFailure());
    ExpectTheSameEnd(*this, seen);
    EXPECT_EQ(seen[0].soldiers.size(), 2u) << "the tutorial's two grunts";
}

// The shore played through on three machines. First its raid, up to the
// crab's arena: the wave group's raiders and then the brute come and fall,
// and a second after the crab rises every machine has seen the same enemies
// fall and every warrior still standing. Then the crab and its waves, to the
// trigger that ends the level on the host: every machine sees the same
// enemies and the same bosses fall, and every warrior still standing at the
// end. (One play of the raid serves both: it is the slowest stretch here.)
TEST_F(SampleOnlineTest, EveryMachineFightsTheShoresRaidThenPlaysTheShoreToTheSameEnd)
{
    UseDestination(sample::kShoreDestination);
    ASSERT_FALSE(HasFatalFailure());
    Join();
    ASSERT_FALSE(HasFatalFailure());
    Seen seen[kMachines];
    bool raidChecked = false;
    PlayOnEveryMachine(
        *this, seen, 600,
        [&](const Seen(&raid)[kMachines], int32_t bossFrame)
        {
            raidChecked = true;
            EXPECT_LT(bossFrame, 240 * kStepsPerSecond) << "the raid took over four minutes";
            // The raiders of the line-up and the brute after them.
            EXPECT_GE(raid[0].soldiers.size(), 4u);
            for (int32_t m = 0; m < kMachines; ++m)
            {
                SCOPED_TRACE(testing::Message() << "machine " << m << " at the crab");
                EXPECT_EQ(machines[m].simulation->GetResult(), Simulation::Running);
                EXPECT_EQ(raid[m].soldiers, raid[0].soldiers) << "the machines saw other enemies";
                for (uint16_t id : raid[0].soldiers)
                {
                    const Entity* enemy = On(m, id);
                    EXPECT_TRUE(enemy == nullptr || enemy->IsDead()) << "enemy " << id << " stands";
                }
                for (uint16_t id : warriors)
                {
                    EXPECT_NE(On(m, id), nullptr) << "warrior " << id;
                }
            }
        });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(raidChecked) << "the warriors never came through the raid:"
                             << [&]
    {
        std::string where;
        for (int32_t m = 0; m < kMachines; ++m)
        {
            for (uint16_t id : warriors)
            {
                if (const Entity* w = On(m, id))
                {
                    where += " m" + std::to_string(m) + " w" + std::to_string(id) + "@" +
                             std::to_string(w->GetPosition().x) + "," +
                             std::to_string(w->GetPosition().y) + "," +
                             std::to_string(w->GetPosition().z) + " s" +
                             std::to_string(StateOf(*w));
                }
            }
            where += " soldiers " + std::to_string(seen[m].soldiers.size());
            for (uint16_t id : seen[m].soldiers)
            {
                const Entity* e = On(m, id);
                where += " e" + std::to_string(id) +
                         (e == nullptr ? std::string("gone")
                                       : (e->IsDead() ? std::string("dead") : std::string("up")) +
                                             "@" + std::to_string(e->GetPosition().x) + "," +
                                             std::to_string(e->GetPosition().y) + "," +
                                             std::to_string(e->GetPosition().z) + "/" +
                                             std::to_string(e->GetTemplate()->GetFilenameId()));
            }
        }
        return where;
    }();
    ExpectTheSameEnd(*this, seen);
    EXPECT_GE(seen[0].soldiers.size(), 4u);
    EXPECT_EQ(seen[0].bosses.size(), 1u) << "the crab";
}

// A client's warrior lands combos on the host's training dummies. The combo
// rewards are paid on its own machine; the host, which pays nothing for
// them, saw at least every blow that counted towards them (each that struck
// something there, and one for each attack that started there), so that the
// results' bound on the warrior's coins holds all it could have earned,
// through lag and jitter. The other client sees them too.
TEST_F(SampleOnlineTest, TheHostSeesAtLeastTheBlowsAClientsCombosCount)
{
    Join();
    ASSERT_FALSE(HasFatalFailure());
    online::PacketFaults faults;
    faults.lagMicroseconds = 40'000;
    faults.jitterMicroseconds = 30'000;
    faults.seed = 23;
    online::Hub::Get()->SetPacketFaults(faults);
    // The others near enough for the camera, which keeps the crew in view,
    // to let the axe follow the dummies it knocks back.
    const Vector3 at[kMachines] = {{17.0f, 0.0f, 0.0f}, {20.0f, 2.0f, 0.0f}, {18.0f, 4.0f, 0.0f}};
    ASSERT_TRUE(SpawnWarriors(at));
    const uint16_t axe = warriors[1];
    std::vector<uint16_t> dummies;
    for (int32_t i = 0; i < 4; ++i)
    {
        dummies.push_back(Spawn(0, sample::TrainingDummyPath(),
                                Vector3(21.0f + 0.4f * static_cast<float>(i), 2.0f, 0.0f)));
        ASSERT_NE(dummies.back(), 0);
    }
    for (uint16_t id : dummies)
    {
        ASSERT_TRUE(SeenEverywhere(id)) << "dummy " << id;
    }
    // The axe walks up to the nearest dummy and swings as fast as a player
    // mashes, for ten seconds; the host keeps its dummies standing. Its
    // machine's combo count rises by one for each blow that counts.
    int32_t counted = 0;
    int32_t lastCount = 0;
    for (int32_t i = 0; i < 10 * kStepsPerSecond; ++i)
    {
        for (uint16_t id : dummies)
        {
            if (Entity* dummy = On(0, id))
            {
                dummy->GetPools().Set(PoolId::Health, 4.0f);
            }
        }
        Entity* own = On(1, axe);
        ASSERT_NE(own, nullptr);
        float nearest = 1000.0f;
        for (uint16_t id : dummies)
        {
            if (const Entity* dummy = On(1, id))
            {
                nearest = std::min(nearest, dummy->GetPosition().x - own->GetPosition().x);
            }
        }
        const bool far = nearest > 1.0f;
        own->GetInput().SetStick(Vector2(far ? 1.0f : 0.0f, 0.0f));
        const bool strike = !far && i % 12 == 0;
        if (strike)
        {
            Hold(*own, kButtonStrike);
        }
        Frame();
        if (strike)
        {
            Release(*own, kButtonStrike);
        }
        const auto* player = dynamic_cast<const PlayableCharacterExtension*>(
            own->GetExtension(ExtensionType::PlayableCharacter));
        ASSERT_NE(player, nullptr);
        const int32_t count = player->GetRawComboCount();
        counted += count >= lastCount ? count - lastCount : count;
        lastCount = count;
    }
    // Its last blows reach the others.
    Frame(kStepsPerSecond);
    EXPECT_GE(counted, 10) << "too few blows to show anything";
    EXPECT_GE(machines[0].listener.blowsSeen[axe], counted);
    EXPECT_GE(machines[2].listener.blowsSeen[axe], counted);
    // Nobody saw the host's own warrior strike.
    EXPECT_EQ(machines[2].listener.blowsSeen[warriors[0]], 0);
}

// Under the link faults each seed of a table draws.
class SampleOnlineSeedTest : public SampleOnlineTest, public ::testing::WithParamInterface<uint32_t>
{
};

// The host's brute knocks client 1's warrior down, and the host takes the
// warrior over to do it. Once the warrior is up, client 1 takes it back: its
// stick moves it again, and every machine (client to client too) sees client
// 1 own it and the warrior go, through loss, lag and duplication and long
// past the link's timeouts.
TEST_P(SampleOnlineSeedTest, AWarriorKnockedDownByTheHostsBruteComesBackToItsPlayer)
{
    Join();
    ASSERT_FALSE(HasFatalFailure());
    online::PacketFaults faults;
    faults.lossRate = 0.1f;
    faults.lagMicroseconds = 40'000;
    faults.duplicateRate = 0.1f;
    faults.jitterMicroseconds = 20'000;
    faults.seed = GetParam();
    SetLinkFaults(faults);
    // Client 1's warrior alone in front of the brute; the others far back.
    const char* paths[kMachines] = {"DATA:Entities\\Players\\Rundak01_Shield.Entity",
                                    "DATA:Entities\\Players\\Rundak01_Axe.Entity",
                                    "DATA:Entities\\Players\\Rundak01_Bow.Entity"};
    const Vector3 at[kMachines] = {Vector3(36.0f, 0.0f, 0.0f), Vector3(12.0f, 2.0f, 0.0f),
                                   Vector3(38.0f, 6.0f, 0.0f)};
    for (int32_t m = 0; m < kMachines; ++m)
    {
        warriors[m] = Spawn(m, paths[m], at[m]);
        ASSERT_NE(warriors[m], 0) << "machine " << m;
        for (Machine& machine : machines)
        {
            machine.listener.slots[warriors[m]] = m;
        }
    }
    const uint16_t axe = warriors[1];
    const uint16_t bruteId = Spawn(0, sample::BrutePath(), Vector3(18.0f, 2.0f, 0.0f));
    ASSERT_NE(bruteId, 0);
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            for (int32_t m = 0; m < kMachines; ++m)
            {
                for (uint16_t id : {warriors[0], warriors[1], warriors[2], bruteId})
                {
                    if (On(m, id) == nullptr)
                    {
                        return false;
                    }
                }
            }
            return true;
        },
        10 * kStepsPerSecond));

    // The axe walks up to the brute, whose opening quake knocks down what
    // stands close.
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            Entity* own = On(1, axe);
            const Entity* brute = On(1, bruteId);
            const bool far =
                brute != nullptr && brute->GetPosition().x - own->GetPosition().x > 1.6f;
            own->GetInput().SetStick(Vector2(far ? 1.0f : 0.0f, 0.0f));
            return On(0, axe)->IsInState(CharacterStateId::KnockDown);
        },
        60 * kStepsPerSecond))
        << "the brute never knocked the axe down";
    EXPECT_EQ(On(0, axe)->GetOwner(), 0) << "the host knocks down only what it owns";
    // It strikes no more.
    On(0, bruteId)->Kill();

    // Up again, the axe is client 1's on every machine.
    const auto ownedByClient1Everywhere = [&]
    {
        for (int32_t m = 0; m < kMachines; ++m)
        {
            const Entity* copy = On(m, axe);
            if (copy == nullptr || copy->GetOwner() != 1)
            {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(FrameUntil(ownedByClient1Everywhere, 10 * kStepsPerSecond))
        << "the axe never came back to client 1";
    ASSERT_TRUE(On(1, axe)->IsLocallyOwned());
    // Past the links' silence and ticket timeouts (20 s and 30 s), nobody
    // takes it again.
    for (int32_t i = 0; i < 32 * kStepsPerSecond; ++i)
    {
        Frame();
        ASSERT_TRUE(ownedByClient1Everywhere()) << "frame " << i;
    }

    // Client 1's stick moves the axe, and every machine sees it go.
    float before[kMachines];
    for (int32_t m = 0; m < kMachines; ++m)
    {
        before[m] = On(m, axe)->GetPosition().x;
    }
    // Toward the others: the camera keeps the party in view, and the axe
    // stands at its left edge.
    On(1, axe)->GetInput().SetStick(Vector2(1.0f, 0.0f));
    Frame(2 * kStepsPerSecond);
    On(1, axe)->GetInput().SetStick(Vector2(0.0f, 0.0f));
    Frame(kStepsPerSecond);
    const float moved = On(1, axe)->GetPosition().x - before[1];
    EXPECT_GT(moved, 3.0f) << "client 1's stick does not move its warrior";
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        const Entity* copy = On(m, axe);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetOwner(), 1);
        EXPECT_EQ(copy->GetOwnershipSequence(), On(1, axe)->GetOwnershipSequence());
        EXPECT_NEAR(copy->GetPosition().x - before[m], moved, 0.35f);
        EXPECT_NEAR(copy->GetPosition().x, On(1, axe)->GetPosition().x, 0.35f);
    }
}

// Seed 41 was the only one tried for long; the others are drawn at random.
INSTANTIATE_TEST_SUITE_P(Seeds, SampleOnlineSeedTest,
                         ::testing::Values(41u, 3u, 17u, 29u, 64u, 97u, 128u, 211u),
                         [](const ::testing::TestParamInfo<uint32_t>& info)
                         { return "seed" + std::to_string(info.param); });

// A client leaves mid-fight; the host and the other client fight on, blows
// landing on the crab's limbs (each knocked down for a while) and on its
// body, from the host and from the staying client's axe. The kit's agreement
// check compares the crab's phase and health band on both, frame by frame,
// to the crab's fall.
TEST_F(SampleOnlineTest, AfterAClientLeavesMidFightTheOtherTwoSeeTheCrabsHealthAlike)
{
    Join();
    ASSERT_FALSE(HasFatalFailure());
    const Vector3 at[kMachines] = {Vector3(27.0f, 0.0f, 0.0f), Vector3(30.4f, 2.0f, 0.0f),
                                   Vector3(26.0f, 4.0f, 0.0f)};
    ASSERT_TRUE(SpawnWarriors(at));
    const uint16_t crabId = Spawn(0, sample::CrabBossPath(), Vector3(34.0f, 3.0f, 0.0f));
    ASSERT_TRUE(SeenEverywhere(crabId));
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            const CrabBossExtension* crab = Crab(On(0, crabId));
            return crab != nullptr && crab->IsActive();
        },
        10 * kStepsPerSecond));
    Frame(kStepsPerSecond);
    machines[2].simulation->End(Scene(), machines[2].buffer);
    machines[2].forwarder.simulation = nullptr;
    machines[2].simulation.reset();
    machines[2].session.reset();

    std::set<int32_t> bands[2];
    for (int32_t i = 0; i < 120 * kStepsPerSecond && On(0, crabId) != nullptr; ++i)
    {
        // The host's warrior falls, and goes down on the staying client too.
        if (i == 10 * kStepsPerSecond)
        {
            EXPECT_TRUE(FellOwnWarrior(0));
        }
        Entity* host = On(0, crabId);
        if (!host->IsDead() && i % 90 == 0)
        {
            // Body and limbs in turn: an edge on a limb knocks it down.
            DamageList damage;
            DamageEntry entry;
            entry.type = kDamageEdge;
            entry.amount = 0.3f;
            damage.entries.push_back(entry);
            const int32_t turn = (i / 90) % 5;
            const int32_t tag = turn == 0 ? 1 : Crab(host)->GetLimb(turn - 1).GetBodyId();
            host->QueueEvent(MakeEntityEvent<EntityEventHit>(uint16_t(0), uint8_t(0), damage, tag));
        }
        if (Entity* axe = On(1, warriors[1]))
        {
            if (i % 40 == 0)
            {
                Hold(*axe, kButtonStrike);
            }
            else if (i % 40 == 1)
            {
                Release(*axe, kButtonStrike);
            }
        }
        Frame();
        for (int32_t m = 0; m < 2; ++m)
        {
            if (const CrabBossExtension* crab = Crab(On(m, crabId)))
            {
                bands[m].insert(fjtest::HealthBand(crab->GetHealthFraction()));
            }
        }
    }
    EXPECT_EQ(On(0, crabId), nullptr) << "the crab never fell";
    Frame(kStepsPerSecond);
    EXPECT_EQ(On(1, crabId), nullptr);
    // Every band from full to empty went by on both.
    EXPECT_EQ(bands[0].size(), 10u);
    EXPECT_EQ(bands[1], bands[0]);
}

} // namespace
