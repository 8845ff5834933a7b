// Ragdolls on three machines: enemies that the host fells fall as ragdolls
// on every machine, each machine's its own (its bodies, joints and Verlet
// particles live in that machine's physics world and nothing of them is
// sent), while every machine keeps the same replicated entities, while the
// ragdolls fall, once they are gone, and long past the links' time-outs.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "animation/physics/PhysicsPuppet.h"
#include "animation/physics/VerletParticleSystem.h"
#include "game/characters/PhysicsPuppetRagdoll.h"
#include "game/characters/VisualsExtension.h"
#include "sample/OnlineMachines.h"

namespace
{

using namespace sampletest;

// The ids of the machine's entities that the machines share.
std::set<uint16_t> Replicated(const Simulation& simulation)
{
    std::set<uint16_t> ids;
    for (const Entity* entity : simulation.GetEntityManager().GetEntities())
    {
        if (entity->GetTemplate()->GetReplicationMode() != 0)
        {
            ids.insert(entity->GetId());
        }
    }
    return ids;
}

PhysicsPuppet* RagdollOf(Entity* entity)
{
    auto* visuals =
        entity ? dynamic_cast<VisualsExtension*>(entity->GetExtension(ExtensionType::Visuals))
               : nullptr;
    auto* ragdoll = visuals ? dynamic_cast<PhysicsPuppetRagdoll*>(visuals->GetRagdoll()) : nullptr;
    return ragdoll ? ragdoll->GetPuppet() : nullptr;
}

TEST_F(SampleOnlineTest, FelledEnemiesRagdollOnEveryMachineWhichKeepsTheSameEntities)
{
    Join();
    ASSERT_FALSE(HasFatalFailure());
    const Vector3 at[kMachines] = {{4.0f, 0.0f, 0.0f}, {4.0f, 2.0f, 0.0f}, {4.0f, 4.0f, 0.0f}};
    ASSERT_TRUE(SpawnWarriors(at));
    int32_t bodiesBefore[kMachines];
    for (int32_t m = 0; m < kMachines; ++m)
    {
        bodiesBefore[m] = machines[m].simulation->GetPhysicsWorld().GetBodyCount();
    }

    // The host's foes: two whose ragdoll replaces their puppet, and an
    // archer whose falling gear and loose hood are added to his.
    std::vector<uint16_t> foes;
    for (const auto& [path, where] : {std::pair{sample::GruntPath(), Vector3(16.0f, 0.0f, 0.0f)},
                                      std::pair{sample::BrutePath(), Vector3(18.0f, 2.0f, 0.0f)},
                                      std::pair{sample::ArcherPath(), Vector3(20.0f, 4.0f, 0.0f)}})
    {
        foes.push_back(Spawn(0, path, where));
        ASSERT_NE(foes.back(), 0) << path;
    }
    const uint16_t archer = foes.back();
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            for (int32_t m = 0; m < kMachines; ++m)
            {
                for (uint16_t id : foes)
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
        << "a machine never saw every foe";
    Frame(kStepsPerSecond / 2);
    for (uint16_t id : foes)
    {
        On(0, id)->Kill();
    }

    // Each machine ragdolls every foe itself; the archer's hood swings on
    // each. The machines agree on the shared entities whenever none of them
    // has a message of the others still in flight (checked each second,
    // after a few quiet frames).
    std::map<uint16_t, int32_t> ragdolls[kMachines];
    float hoodTravel[kMachines] = {0.0f, 0.0f, 0.0f};
    std::map<int32_t, Vector2> hoodWas[kMachines];
    bool anyLeft = true;
    for (int32_t frame = 0; frame < 30 * kStepsPerSecond && anyLeft; ++frame)
    {
        Frame();
        anyLeft = false;
        for (int32_t m = 0; m < kMachines; ++m)
        {
            for (uint16_t id : foes)
            {
                Entity* foe = On(m, id);
                anyLeft = anyLeft || foe != nullptr;
                PhysicsPuppet* ragdoll = RagdollOf(foe);
                if (ragdoll == nullptr)
                {
                    continue;
                }
                ++ragdolls[m][id];
                const Verlet::ParticleSystem* hood = ragdoll->GetParticleSystem();
                if (id != archer || hood == nullptr)
                {
                    continue;
                }
                for (int32_t p = 0; p < hood->GetParticleCount(); ++p)
                {
                    const Vector2 now = hood->GetParticle(p).GetPosition();
                    if (hoodWas[m].count(p) != 0)
                    {
                        hoodTravel[m] += Length2(now - hoodWas[m][p]);
                    }
                    hoodWas[m][p] = now;
                }
            }
        }
        if (frame % kStepsPerSecond == 0)
        {
            Frame(4);
            for (int32_t m = 1; m < kMachines; ++m)
            {
                EXPECT_EQ(Replicated(*machines[m].simulation), Replicated(*machines[0].simulation))
                    << "machine " << m << " at frame " << frame;
            }
        }
    }
    ASSERT_FALSE(anyLeft) << "a felled foe was never taken away";
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        for (uint16_t id : foes)
        {
            EXPECT_GT(ragdolls[m][id], kStepsPerSecond / 2) << "foe " << id << " fell no ragdoll";
        }
        EXPECT_GT(hoodTravel[m], 0.3f) << "the archer's hood never swung";
        // Their bodies went with them.
        EXPECT_EQ(machines[m].simulation->GetPhysicsWorld().GetBodyCount(), bodiesBefore[m]);
    }

    // Past the links' silence and ticket time-outs, the machines still
    // share the same entities: the warriors, and nothing of the foes.
    Frame(40 * kStepsPerSecond);
    const std::set<uint16_t> shared = Replicated(*machines[0].simulation);
    for (uint16_t id : warriors)
    {
        EXPECT_EQ(shared.count(id), 1u) << "warrior " << id;
    }
    for (uint16_t id : foes)
    {
        EXPECT_EQ(shared.count(id), 0u) << "foe " << id;
    }
    for (int32_t m = 1; m < kMachines; ++m)
    {
        EXPECT_EQ(Replicated(*machines[m].simulation), shared) << "machine " << m;
    }
}

} // namespace
