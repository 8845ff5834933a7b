#include "game/simulation/Simulation.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "formats/ByteBuilder.h"
#include "formats/EntityFileWriter.h"
#include "formats/SimulationWriters.h"
#include "game/objects/Entity.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/EnemyTargetAssignment.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/FloatingText.h"
#include "game/simulation/GameCamera.h"
#include "game/simulation/GameplayHooks.h"
#include "net/PacketBuffer.h"
#include "support/RecordingRenderBuffer.h"
#include "support/SimulationTestKit.h"

namespace
{

using namespace fjtest;
using namespace formats;

class SimulationTest : public ::testing::Test, protected KitSimulation
{
protected:
    void SetUp() override
    {
        SetSharedEntityIdCounterForTesting(1);
        kit.Load();
        Open(kit);
    }
    void TearDown() override { Close(); }

    SimulationKit kit;
};

TEST_F(SimulationTest, EntitiesFallAndLandOnTheLaneFloor)
{
    Entity* grunt = Spawn(SimulationKit::kGrunt, Vector3(20.0f, 2.0f, 3.0f));
    Step(1);
    EXPECT_LT(grunt->GetPosition().z, 3.0f);
    EXPECT_FALSE(BodyOf(grunt)->IsOnGround());
    Step(120);
    EXPECT_NEAR(grunt->GetPosition().z, 0.0f, 0.05f);
    EXPECT_TRUE(BodyOf(grunt)->IsOnGround());
    EXPECT_FLOAT_EQ(grunt->GetPosition().y, 2.0f);
    EXPECT_LT(BodyOf(grunt)->GetLandingSpeed(), 0.0f);
}

TEST_F(SimulationTest, BodiesBelowTheKillHeightAreRemoved)
{
    Rebuild({});
    Entity* grunt = Spawn(SimulationKit::kGrunt, Vector3(20.0f, 2.0f, 0.0f));
    const uint16_t id = grunt->GetId();
    Step(90);
    EXPECT_EQ(simulation->GetEntity(id), nullptr);
}

TEST_F(SimulationTest, ABodyWithASafePointComesBackWithFallDamage)
{
    Rebuild({{0, 0.0f, 22.0f}});
    Entity* walker = Spawn(SimulationKit::kWalker, Vector3(20.0f, 0.0f, 0.0f));
    const uint16_t id = walker->GetId();
    Step(10);
    // Walked off the floor's end, and left to fall.
    for (int32_t i = 0; i < 90 && walker->GetPosition().z > -1.0f; ++i)
    {
        BodyOf(walker)->SetVelocityX(4.0f);
        Step(1);
    }
    ASSERT_LT(walker->GetPosition().z, -1.0f);
    Step(120);
    ASSERT_EQ(simulation->GetEntity(id), walker);
    EXPECT_NEAR(walker->GetPosition().z, 0.0f, 0.05f);
    // Back inside the end by three half widths.
    EXPECT_NEAR(walker->GetPosition().x, 22.0f - 1.2f, 0.05f);
    EXPECT_FLOAT_EQ(walker->GetPools().Get(PoolId::Health, 0.0f),
                    40.0f - LastKitDestination()->fallDamage);
}

TEST_F(SimulationTest, TheStepSendsCameraAndListenerEveryStep)
{
    buffer.Clear();
    Step(3);
    EXPECT_EQ(buffer.Count("UpdateCameraMessage"), 3);
    EXPECT_EQ(buffer.Count("Set3DListenerMessage"), 3);
    EXPECT_EQ(simulation->GetFrame(), 3u);
}

TEST_F(SimulationTest, TheLevelIsNotLostInTheFirstThreeHundredSteps)
{
    // No players at all: lost half a second after the grace period.
    Step(300);
    EXPECT_EQ(simulation->GetResult(), Simulation::Running);
    Step(29);
    EXPECT_EQ(simulation->GetResult(), Simulation::Running);
    Step(2);
    EXPECT_EQ(simulation->GetResult(), Simulation::Defeat);
    // Black and white 1.5 s after, not before.
    Step(89);
    EXPECT_EQ(LastKitDestination()->blackAndWhiteCalls, 0);
    Step(2);
    EXPECT_GT(LastKitDestination()->blackAndWhiteCalls, 0);
}

TEST_F(SimulationTest, CompletionWinsOverTheSwitch)
{
    Spawn(SimulationKit::kPlayer, Vector3(20.0f, 0.0f, 0.0f));
    // Any template stands in for the destination switched to.
    const LaneTemplate other;
    simulation->SetSwitchDestination(&other);
    LastKitDestination()->completedFlag = 1;
    Step(1);
    EXPECT_EQ(simulation->GetResult(), Simulation::Complete);
}

TEST_F(SimulationTest, ASwitchDestinationEndsTheLevelWithTheSwitch)
{
    Spawn(SimulationKit::kPlayer, Vector3(20.0f, 0.0f, 0.0f));
    simulation->SetSwitchDestination(nullptr);
    Step(1);
    EXPECT_EQ(simulation->GetResult(), Simulation::Running);
    const LaneTemplate other;
    simulation->SetSwitchDestination(&other);
    Step(1);
    EXPECT_EQ(simulation->GetResult(), Simulation::SwitchDestination);
    EXPECT_EQ(simulation->GetSwitchDestination(), &other);
}

TEST_F(SimulationTest, BodiesStopAtTheCameraLimit)
{
    Entity* player = Spawn(SimulationKit::kPlayer, Vector3(20.0f, 0.0f, 0.0f));
    simulation->SetCameraBound(24.0f, 2);
    Step(10);
    for (int i = 0; i < 120; ++i)
    {
        BodyOf(player)->SetVelocityX(20.0f);
        Step(1);
    }
    EXPECT_LE(player->GetPosition().x, 24.0f + 20.0f / 60.0f);
    EXPECT_GT(player->GetPosition().x, 23.0f);
    // The camera stays inside its limit too.
    EXPECT_LE(simulation->GetCameraPosition().x + kit.Settings()->rightMargin, 24.0f + 1e-3f);
}

// What an entity sees of the rest of the step while the entity manager
// updates it: a probe in the place of a valk stone (type 5) records the
// step's state, and on one step allows respawning, moves itself, starts a
// floating text and an area attack, so that the test sees which parts of
// the step run before the entity manager and which after it.
struct ProbeView
{
    uint32_t frame = 0;
    float bodyX = 0.0f;
    float cameraX = 0.0f;
    int32_t destinationUpdates = 0;
};

class StepProbe : public EntityExtension, public ValkStoneHooks
{
public:
    static constexpr uint32_t kMarker = 9999;

    StepProbe(Entity* entity, const EntityExtensionTemplate* t)
        : EntityExtension(ExtensionType::ValkStone, entity, t)
    {
    }
    bool AllowsRespawn() const override { return allowsRespawn; }
    bool ListensToEvents() const override { return true; }
    void HandleEvent(const EntityEvent& event) override
    {
        if (event.GetKind() == EntityEventKind::Target)
        {
            targetFrames.push_back(GetEntity()->GetSimulation()->GetFrame());
        }
    }
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera*) override
    {
        Simulation* simulation = GetEntity()->GetSimulation();
        ProbeView view;
        view.frame = simulation->GetFrame();
        view.bodyX = body != nullptr ? body->GetPosition().x : 0.0f;
        view.cameraX = simulation->GetCameraPosition().x;
        view.destinationUpdates = destination != nullptr ? destination->updates : -1;
        views.push_back(view);
        // Where the entity manager's turn lies among the step's commands.
        buffer.PushRemovePuppetMessage(scene, ObjectId(kMarker));
        if (view.frame == actAt)
        {
            allowsRespawn = true;
            GetEntity()->SetPosition(Vector3(24.0f, 0.0f, 0.0f));
            simulation->GetFloatingTexts().AddDrift("probe", MatrixTranslation(20.0f, 0.0f, 1.0f),
                                                    0.3f, Color(1.0f, 1.0f, 1.0f, 1.0f));
            simulation->GetAreaAttacks().SpawnAreaAttack(*attack, Vector3(19.5f, 2.0f, 0.0f), true,
                                                         GetEntity()->GetId(), GetEntity()->GetId(),
                                                         1, false);
        }
    }

    b2Body* body = nullptr;
    const KitDestination* destination = nullptr;
    const AreaAttackDescription* attack = nullptr;
    uint32_t actAt = 0;
    bool allowsRespawn = false;
    std::vector<ProbeView> views;
    std::vector<uint32_t> targetFrames;
};

class StepProbeTemplate : public EntityExtensionTemplate
{
public:
    StepProbeTemplate() : EntityExtensionTemplate(ExtensionType::ValkStone) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override
    {
        list.push_back(std::make_unique<StepProbe>(&entity, this));
    }
    void Load(BinaryReader& reader, ITemplateLoader&) override { reader.ReadInt32(); }
    static std::unique_ptr<EntityExtensionTemplate> Create()
    {
        return std::make_unique<StepProbeTemplate>();
    }
};

TEST(SimulationStepOrderTest, TheEntitiesUpdateBetweenTheWorldAndTheAttacksTextsFlagsAndBlocks)
{
    ScopedExtensionTemplate probeKind(ExtensionType::ValkStone, &StepProbeTemplate::Create);
    SimulationKit kit;
    formats::EntityRecord probeRecord;
    probeRecord.kind = EntityKind::Object;
    probeRecord.replicationMode = ReplicationMode::HostOwned;
    probeRecord.extensions.push_back(
        {ExtensionType::ValkStone, formats::ByteBuilder().I32(0).Get()});
    kit.Add("Entities/Probe.entity", formats::BuildEntityFile(probeRecord));
    kit.Load();
    SetSharedEntityIdCounterForTesting(1);
    KitSimulation host(kit, 0);
    const KitDestination* hostDestination = LastKitDestination();
    KitSimulation client(kit, 1);

    Entity* probeEntity = host.Spawn("DATA:Entities\\Probe.entity", Vector3(20.0f, 0.0f, 0.0f));
    Entity* grunt = host.Spawn(SimulationKit::kGrunt, Vector3(21.0f, 2.0f, 0.0f));
    ASSERT_NE(probeEntity, nullptr);
    ASSERT_NE(grunt, nullptr);
    host.Step();
    auto* probe = static_cast<StepProbe*>(probeEntity->GetExtension(ExtensionType::ValkStone));
    ASSERT_NE(probe, nullptr);
    // A Box2D body moving one unit a step, out of everything's way.
    b2BodyDef bodyDef;
    bodyDef.type = b2_dynamicBody;
    bodyDef.position.Set(0.0f, 100.0f);
    bodyDef.gravityScale = 0.0f;
    probe->body = host->GetPhysicsWorld().CreateBody(&bodyDef);
    probe->body->SetLinearVelocity(b2Vec2(60.0f, 0.0f));
    const uint32_t bodyFrame = host->GetFrame();
    AreaAttackRecord attackRecord;
    attackRecord.length = 4.0f;
    attackRecord.damage.entries.push_back({10, 0, 1.0f, 0.0f, 0});
    const std::vector<uint8_t> attackBytes = BuildAreaAttackDescription(attackRecord);
    MemoryStream attackStream(attackBytes.data(), static_cast<int32_t>(attackBytes.size()));
    BinaryReader attackReader(attackStream);
    AreaAttackDescription attack;
    ASSERT_TRUE(attack.Read(attackReader));
    probe->attack = &attack;
    probe->destination = hostDestination;
    host->GetTargetAssignment().AddEnemy(probeEntity->GetId(), 1);
    host->SetCameraFollowEntity(probeEntity->GetId(), 0.0f);
    // The target assignment recomputes on step 17 and the probe acts on 20.
    probe->actAt = 20;
    host.Step(static_cast<int32_t>(probe->actAt) - 1 - static_cast<int32_t>(host->GetFrame()));
    ASSERT_EQ(host->GetFrame(), probe->actAt - 1);
    // Moved before the step: the camera follows within the same step.
    probeEntity->SetPosition(Vector3(22.0f, 0.0f, 0.0f));
    host.buffer.Clear();
    host.Step();

    const ProbeView& seen = probe->views.back();
    ASSERT_EQ(seen.frame, probe->actAt);
    // Before the entities: the Box2D step, the camera, the destination and
    // the target assignment (whose event the probe handled in its own step).
    EXPECT_NEAR(seen.bodyX, static_cast<float>(seen.frame - bodyFrame), 1e-3f);
    EXPECT_NEAR(seen.cameraX, 22.0f, 1e-3f);
    EXPECT_EQ(seen.destinationUpdates, static_cast<int32_t>(seen.frame));
    EXPECT_EQ(probe->targetFrames, (std::vector<uint32_t>{17}));
    // After them, in the same step: the respawn flag and the floating text...
    EXPECT_TRUE(host->IsRespawnAllowed());
    const std::vector<std::string> names = host.buffer.Names();
    const auto marker = std::find(names.begin(), names.end(), "RemovePuppetMessage");
    const auto camera = std::find(names.begin(), names.end(), "UpdateCameraMessage");
    const auto text = std::find(names.begin(), names.end(), "SpawnText3DMessage");
    ASSERT_NE(marker, names.end());
    EXPECT_LT(camera, marker);
    EXPECT_NE(text, names.end());
    EXPECT_GT(text, marker);
    // ...the area attack, which made its one pass (the grunt handles the hit
    // in the next step)...
    EXPECT_EQ(host->GetAreaAttacks().GetLiveCount(), 0);
    EXPECT_EQ(HealthOf(grunt)->hits, 0);
    // ...and the entity block, which already carries the probe's new place.
    const PacketBuffer& block = host.manager->published.at(Simulation::kEntityBlob).first;
    ASSERT_TRUE(
        client->ReadEntityState(ObjectId(1), client.buffer, block.data.data(), block.length, 0));
    const Entity* copy = client->GetEntity(probeEntity->GetId());
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(copy->GetPosition().x, 24.0f, 0.05f);
    host.Step();
    EXPECT_EQ(HealthOf(grunt)->hits, 1);
}

} // namespace
