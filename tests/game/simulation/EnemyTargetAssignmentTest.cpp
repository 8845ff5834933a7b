#include "game/simulation/EnemyTargetAssignment.h"

#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "game/characters/GameplayHelpers.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/NavGraph.h"
#include "net/PacketBuffer.h"
#include "support/RecordingRenderBuffer.h"
#include "support/SimulationTestKit.h"

namespace
{

using namespace fjtest;
using namespace formats;

const ObjectId kEnemyTargetAssignmentScene(1);
constexpr int32_t kMeleeAI = 211;
// The hunters' approach distance, in tenths (their melee AI's value).
constexpr int32_t kApproachTenths = 15;

// The melee AI's template: a test extension whose value is the approach
// distance in tenths.
class HunterAITemplate : public TestExtensionTemplate, public MeleeAITemplateHooks
{
public:
    HunterAITemplate() : TestExtensionTemplate(kMeleeAI) {}
    float GetApproachDistance() const override { return static_cast<float>(value) / 10.0f; }
    static std::unique_ptr<EntityExtensionTemplate> Create()
    {
        return std::make_unique<HunterAITemplate>();
    }
};

class EnemyTargetAssignmentTest : public ::testing::Test, protected KitSimulation
{
protected:
    void SetUp() override
    {
        SetSharedEntityIdCounterForTesting(1);
        PhysicsBodyRecord body;
        body.collisionGroup = 5;
        EntityRecord hunter =
            BodyRecord(EntityKind::Enemy, ReplicationMode::HostOwned, body, 20.0f, false);
        hunter.extensions.push_back({kMeleeAI, TestExtensionBody(kApproachTenths)});
        kit.Add("Entities/Hunter.entity", BuildEntityFile(hunter));
        body.collisionGroup = 1;
        EntityRecord hero =
            BodyRecord(EntityKind::Player, ReplicationMode::Shared, body, 20.0f, true);
        hero.extensions.push_back({ExtensionType::MeleeTarget, TestExtensionBody(0)});
        kit.Add("Entities/Hero.entity", BuildEntityFile(hero));
        kit.Load();
        aspect = 1.0f;
        Open(kit);
    }
    void TearDown() override { Close(); }

    ScopedExtensionTemplate m_ai{kMeleeAI, &HunterAITemplate::Create};
    ScopedExtensionTemplate m_target{ExtensionType::MeleeTarget,
                                     &CreateTestExtensionTemplate<ExtensionType::MeleeTarget>};
    SimulationKit kit;
};

TEST_F(EnemyTargetAssignmentTest, TwoPlayersShareThreeEnemiesTwoAndOne)
{
    Entity* a = Spawn("DATA:Entities\\Hero.entity", Vector3(18.0f, 0.0f, 0.0f));
    Entity* b = Spawn("DATA:Entities\\Hero.entity", Vector3(18.0f, 4.0f, 0.0f));
    std::vector<Entity*> hunters;
    for (int i = 0; i < 3; ++i)
    {
        hunters.push_back(Spawn("DATA:Entities\\Hunter.entity",
                                Vector3(22.0f + static_cast<float>(i) * 1.5f, 2.0f, 0.0f)));
    }
    Entity* dead = Spawn("DATA:Entities\\Hunter.entity", Vector3(23.0f, 6.0f, 0.0f));
    simulation->Update(kEnemyTargetAssignmentScene, buffer, 1.0f);
    EnemyTargetAssignment& assignment = simulation->GetTargetAssignment();
    assignment.AddTarget(a->GetId());
    assignment.AddTarget(b->GetId());
    for (Entity* hunter : hunters)
    {
        assignment.AddEnemy(hunter->GetId(), 1);
    }
    assignment.AddEnemy(dead->GetId(), 1);
    dead->GetPools().Set(PoolId::Health, 0.0f);
    assignment.Recompute();
    std::map<uint16_t, int32_t> load;
    for (Entity* hunter : hunters)
    {
        ++load[assignment.GetTarget(hunter->GetId())];
    }
    EXPECT_EQ(load.count(0), 0u);
    EXPECT_EQ(load[a->GetId()] + load[b->GetId()], 3);
    EXPECT_EQ(std::abs(load[a->GetId()] - load[b->GetId()]), 1);
    EXPECT_EQ(assignment.GetTarget(dead->GetId()), 0);

    // The table travels and, read, hands each enemy its target.
    MemoryStream stream(64);
    {
        BitStreamWriter writer(stream);
        assignment.Write(writer);
    }
    MemoryStream in(stream.GetBuffer(), stream.GetLength());
    BitStreamReader reader(in);
    EnemyTargetAssignment copy(simulation.get());
    copy.Read(reader);
    EXPECT_EQ(copy.GetAssignments(), assignment.GetAssignments());
    // Within 16 steps the host recomputes and hands every enemy its target.
    for (int i = 0; i < 17; ++i)
    {
        simulation->Update(kEnemyTargetAssignmentScene, buffer, 1.0f);
    }
    EXPECT_NE(HealthOf(hunters[0])->target, 0);
    EXPECT_EQ(HealthOf(hunters[0])->target, assignment.GetTarget(hunters[0]->GetId()));
}

TEST_F(EnemyTargetAssignmentTest, AnUnreachablePlayerDropsOut)
{
    simulation->End(kEnemyTargetAssignmentScene, buffer);
    simulation.reset();
    // Lane 3 is cut off from the rest.
    KitLayout() = {{0, 0.0f, 40.0f}, {1, 0.0f, 40.0f}, {3, 0.0f, 40.0f}};
    simulation =
        std::make_unique<Simulation>(nullptr, &listener, *kit.loader, voyage, kit.Settings());
    simulation->Begin(kEnemyTargetAssignmentScene, buffer, 1.0f);
    Entity* near = Spawn("DATA:Entities\\Hero.entity", Vector3(18.0f, 0.0f, 0.0f));
    Entity* away = Spawn("DATA:Entities\\Hero.entity", Vector3(18.0f, 6.0f, 0.0f));
    Entity* h1 = Spawn("DATA:Entities\\Hunter.entity", Vector3(22.0f, 2.0f, 0.0f));
    Entity* h2 = Spawn("DATA:Entities\\Hunter.entity", Vector3(24.0f, 2.0f, 0.0f));
    simulation->Update(kEnemyTargetAssignmentScene, buffer, 1.0f);
    EnemyTargetAssignment& assignment = simulation->GetTargetAssignment();
    assignment.AddTarget(away->GetId());
    assignment.AddTarget(near->GetId());
    assignment.AddEnemy(h1->GetId(), 1);
    assignment.AddEnemy(h2->GetId(), 1);
    assignment.Recompute();
    EXPECT_EQ(assignment.GetTarget(h1->GetId()), near->GetId());
    EXPECT_EQ(assignment.GetTarget(h2->GetId()), near->GetId());
}

TEST_F(EnemyTargetAssignmentTest, TheCostIsTheEnemysOwnWalkToTheNearerSideOfItsTarget)
{
    // Lane 1 has floor only at 2 to 4 and at 27 to 30. From lane 0 at x 10
    // to the target standing in lane 2 at x 20 (its body cut out of the
    // lane), the goal before the target (x 20 - 1.95) is reached back round
    // by x 4, the one beyond it (x 20 + 1.95) forward round by x 27, and the
    // first is the shorter.
    Rebuild({{0, 0.0f, 40.0f}, {1, 2.0f, 4.0f}, {1, 27.0f, 30.0f}, {2, 0.0f, 40.0f}});
    Entity* hunter = Spawn("DATA:Entities\\Hunter.entity", Vector3(10.0f, 0.0f, 0.0f));
    Entity* hero = Spawn("DATA:Entities\\Hero.entity", Vector3(20.0f, 4.0f, 0.0f));
    simulation->Update(kEnemyTargetAssignmentScene, buffer, 1.0f);
    ASSERT_NE(hunter, nullptr);
    ASSERT_NE(hero, nullptr);
    EnemyTargetAssignment& assignment = simulation->GetTargetAssignment();
    float cost = 0.0f;
    ASSERT_TRUE(assignment.ComputeCost(*hunter, *hero, cost));
    // Beside the target: its half width 0.4, the approach 1.5 and 0.05. The
    // walker keeps 0.99 of its half width 0.4 from the floor's ends, so it
    // steps up to lane 1 at 4 - 0.396: (6.396 + 2) + (14.446 + 2), doubled.
    const float margin = 0.99f * 0.4f;
    EXPECT_NEAR(cost, 2.0f * ((10.0f - 4.0f + margin) + 2.0f + (18.05f - 4.0f + margin) + 2.0f),
                1e-3f);
    // The enemy's own walk, as its AI plans it, costs the same.
    NavPath walk;
    PlanPathToEntity(*hunter, *hero, 0.4f + 1.5f + 0.05f, false, walk);
    ASSERT_FALSE(walk.IsEmpty());
    EXPECT_FLOAT_EQ(cost, 2.0f * walk.GetLength());
    EXPECT_NEAR(walk.GetWaypoints().back().x, 18.05f, 1e-4f);
}

TEST_F(EnemyTargetAssignmentTest, ACrowdedTableLeavesTheEntityBlockToTheEntities)
{
    constexpr const char* kHunter = "DATA:Entities\\Hunter.entity";
    KitSimulation host(kit, 0);
    KitSimulation client(kit, 1);
    Entity* hero = host.Spawn("DATA:Entities\\Hero.entity", Vector3(18.0f, 0.0f, 0.0f));
    ASSERT_NE(hero, nullptr);
    std::vector<uint16_t> hostEntities = {hero->GetId()};
    for (int32_t i = 0; i < 8; ++i)
    {
        const Entity* hunter =
            host.Spawn(kHunter, Vector3(19.0f + 0.7f * static_cast<float>(i),
                                        2.0f * static_cast<float>(1 + i % 3), 0.0f));
        ASSERT_NE(hunter, nullptr);
        hostEntities.push_back(hunter->GetId());
    }
    // A hunter the client owns, known to both machines; its id sorts after
    // every other in the table.
    constexpr uint16_t kClientHunter = 0x4005;
    for (KitSimulation* machine : {&host, &client})
    {
        (*machine)->GetEntityManager().CreateEntity(1, kClientHunter, kit.Template(kHunter),
                                                    Vector3(23.0f, 2.0f, 0.0f), 0);
        machine->Step();
    }
    EnemyTargetAssignment& table = host->GetTargetAssignment();
    table.AddTarget(hero->GetId());
    for (size_t i = 1; i < hostEntities.size(); ++i)
    {
        table.AddEnemy(hostEntities[i], 1);
    }
    table.AddEnemy(kClientHunter, 1);
    // A crowd: three hundred more enemies that are registered but gone.
    for (uint16_t id = 1000; id < 1300; ++id)
    {
        table.AddEnemy(id, 1);
    }
    table.Recompute();
    ASSERT_EQ(table.GetAssignments().size(), 309u);
    ASSERT_EQ(table.GetTarget(kClientHunter), hero->GetId());
    host.Step();

    const PacketBuffer& block = host.manager->published.at(Simulation::kEntityBlob).first;
    ASSERT_TRUE(client->ReadEntityState(kEnemyTargetAssignmentScene, client.buffer,
                                        block.data.data(), block.length, 0));
    // Every entity of the host still reaches the client...
    for (const uint16_t id : hostEntities)
    {
        EXPECT_NE(client->GetEntity(id), nullptr) << "entity " << id;
    }
    // ...beside a table cut to its share of the block, which keeps the entry
    // of the one enemy a receiver acts on.
    EXPECT_EQ(static_cast<int32_t>(client->GetTargetAssignment().GetAssignments().size()),
              EnemyTargetAssignment::kMaxSent);
    client.Step();
    EXPECT_EQ(HealthOf(client->GetEntity(kClientHunter))->target, hero->GetId());
}

} // namespace
