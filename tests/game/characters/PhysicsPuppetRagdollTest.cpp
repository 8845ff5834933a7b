// The ragdoll hand-over to the real physics puppet: a fighter killed in a
// simulation falls as a physics puppet in the simulation's world, its render
// puppet follows the body, and both go with the entity; the Death state of
// a fighter shown as a physics puppet lasts as long as the puppet's "Idle".
#include "game/characters/PhysicsPuppetRagdoll.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/Matrix.h"
#include "core/MemoryStream.h"
#include "formats/VisualsTemplateWriter.h"
#include "game/characters/CharacterState.h"
#include "game/characters/HitReactionStates.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/simulation/Simulation.h"
#include "support/CharacterTestKit.h"
#include "support/FakeEntityWorld.h"
#include "support/GameTestKit.h"
#include "support/HealthTestKit.h"
#include "support/LogCapture.h"
#include "support/RecordingRenderBuffer.h"

namespace
{

using namespace fjtest;
using namespace formats;

constexpr const char* kSlumper = "DATA:Entities\\Slumper.entity";
constexpr const char* kShort = "DATA:Entities\\Short.entity";
constexpr const char* kNoIdle = "DATA:Entities\\NoIdle.entity";
constexpr const char* kBeside = "DATA:Entities\\Beside.entity";
constexpr const char* kFeather = "DATA:Entities\\Feather.entity";
constexpr const char* kSlumperPuppet = "DATA:Puppets\\Slumper.puppet";
constexpr float kDrawValue = 0.5f;
constexpr float kGravity = -25.0f;

uint32_t FileId(const char* path)
{
    uint32_t id = 0;
    return ConsoleFileSystem::GetFilenameId(id, path);
}

VisualsTemplateRecord RagdollVisuals(uint8_t mode, float idleLength, float density = 1.0f)
{
    VisualsTemplateRecord visuals = FighterVisuals();
    visuals.puppet = kSlumperPuppet;
    visuals.drawValue = kDrawValue;
    visuals.ragdollMode = mode;
    visuals.physics = OneBoxRagdollRecord(idleLength, density);
    return visuals;
}

DamageList Lethal()
{
    DamageList list;
    DamageEntry entry;
    entry.type = DamageType::kFirst;
    entry.amount = 100.0f;
    list.entries.push_back(entry);
    list.knockbackSpeed = 4.0f;
    return list;
}

class PhysicsPuppetRagdollTest : public HealthFixture
{
protected:
    void AddFixtures() override
    {
        HealthFixture::AddFixtures();
        AddRagdollFoe("Slumper", 1, 1.5f);
        AddRagdollFoe("Short", 1, 0.4f);
        AddRagdollFoe("NoIdle", 1, -1.0f);
        AddRagdollFoe("Beside", 2, 1.5f);
        // A body of next to no mass: the first contact flings it to infinity.
        AddRagdollFoe("Feather", 1, 1.5f, 1e-38f);
    }

    // An enemy with the foe's health whose visuals die into the one-box
    // ragdoll (mode 1 replaces the puppet, 2 keeps it).
    void AddRagdollFoe(const char* name, uint8_t mode, float idleLength, float density = 1.0f)
    {
        HealthRecord health;
        health.baseHealth = 2.0f;
        health.baseStamina = 0.0f;
        EntityRecord record =
            HealthFighterRecord(EntityKind::Enemy, ReplicationMode::HostOwned, health);
        for (ExtensionRecord& extension : record.extensions)
        {
            if (extension.type == ExtensionType::Visuals)
            {
                extension.body = BuildVisualsTemplate(RagdollVisuals(mode, idleLength, density));
            }
        }
        kit.Add(std::string("Entities/") + name + ".entity", BuildEntityFile(record));
    }

    // Kills the fighter with one blow of the hero's and steps until its
    // ragdoll is out; null when none came.
    PhysicsPuppetRagdoll* KillIntoRagdoll(Entity& foe)
    {
        Entity& hero = Standing(kHero, 17.0f);
        HitWith(foe, hero, Lethal(), true);
        VisualsExtension* visuals = VisualsOf(foe);
        for (int32_t i = 0; i < 5 && visuals->GetRagdoll() == nullptr; ++i)
        {
            sim.Step();
        }
        return dynamic_cast<PhysicsPuppetRagdoll*>(visuals->GetRagdoll());
    }

    std::vector<RecordedCommand> To(ObjectId id, const char* name) const
    {
        std::vector<RecordedCommand> out;
        for (const RecordedCommand& command : sim.buffer.Named(name))
        {
            if (command.id == id)
            {
                out.push_back(command);
            }
        }
        return out;
    }

    // The real ragdoll definitions for every template the fixture reads.
    ScopedRagdollDefinitionMaker maker{&CreatePhysicsPuppetRagdollDefinition};
};

TEST_F(PhysicsPuppetRagdollTest, AKilledFighterFallsAsARagdollThatGoesWithTheBody)
{
    Entity& foe = Standing(kSlumper, 20.0f, 2.0f);
    const uint16_t foeId = foe.GetId();
    VisualsExtension* visuals = VisualsOf(foe);
    const ObjectId puppet = visuals->GetPuppetId();
    ASSERT_TRUE(puppet.IsValid());
    b2World& world = sim->GetPhysicsWorld();
    const int32_t bodiesBefore = world.GetBodyCount();
    sim.buffer.Clear();

    PhysicsPuppetRagdoll* ragdoll = KillIntoRagdoll(foe);
    ASSERT_NE(ragdoll, nullptr);
    ASSERT_NE(ragdoll->GetPuppet(), nullptr);
    PhysicsPuppet& physics = *ragdoll->GetPuppet();
    EXPECT_EQ(physics.GetWorld(), &world);
    EXPECT_EQ(world.GetBodyCount(), bodiesBefore + 1);
    b2Body* torso = physics.GetBodyOfElement(0);
    ASSERT_NE(torso, nullptr);
    // Built at the body's x and height, owned by the visuals, filtered into
    // its lane (lane 1: category bit 9) and the ground.
    EXPECT_NEAR(torso->GetPosition().x, foe.GetPosition().x, 0.5f);
    EXPECT_EQ(torso->GetUserData().pointer, reinterpret_cast<uintptr_t>(visuals));
    const b2Filter& filter = torso->GetFixtureList()->GetFilterData();
    EXPECT_EQ(filter.categoryBits, 1u << 9);
    EXPECT_EQ(filter.maskBits, (1u << 9) | 1u);
    // Mode 1: the ragdoll's puppet replaces the entity's.
    EXPECT_EQ(To(puppet, "RemovePuppetMessage").size(), 1u);
    EXPECT_FALSE(visuals->GetPuppetId().IsValid());
    std::vector<RecordedCommand> spawns;
    for (const RecordedCommand& spawn : sim.buffer.Named("SpawnPuppetMessage"))
    {
        if (spawn.resource == FileId(kRagdollPuppet))
        {
            spawns.push_back(spawn);
        }
    }
    ASSERT_EQ(spawns.size(), 1u);
    const ObjectId node = spawns[0].id;
    EXPECT_FLOAT_EQ(spawns[0].values[0], kDrawValue);
    EXPECT_TRUE(IsFiniteMatrix(spawns[0].transform));

    // It falls under the world's gravity, the puppet following the torso:
    // at its x, drawn at the entity's depth (less the puppet's 0.05 and the
    // element's 0.01), its height stretched for the camera's pitch.
    const float startVelocity = torso->GetLinearVelocity().y;
    sim.buffer.Clear();
    constexpr int32_t kSteps = 6;
    sim.Step(kSteps);
    EXPECT_NEAR(torso->GetLinearVelocity().y - startVelocity, kGravity * kSteps / 60.0f, 0.05f);
    const std::vector<RecordedCommand> updates = To(node, "UpdatePuppetMessage");
    ASSERT_EQ(updates.size(), static_cast<size_t>(kSteps));
    for (const RecordedCommand& update : updates)
    {
        EXPECT_TRUE(IsFiniteMatrix(update.transform));
        EXPECT_FLOAT_EQ(update.values[0], kDrawValue);
    }
    const GlobalSettingsTemplate defaults;
    const GlobalSettingsTemplate* settings = sim->GetSettings();
    const float pitch = (settings != nullptr ? settings : &defaults)->cameraPitch;
    const Matrix& last = updates.back().transform;
    EXPECT_NEAR(last.m[12], torso->GetPosition().x, 0.02f);
    // The visuals' slight turn about the depth axis (0.1 degrees) moves x
    // into depth.
    const float tilt = std::sin(0.1f * 3.14159265f / 180.0f) * last.m[12];
    EXPECT_NEAR(last.m[13], 2.0f - 0.06f + tilt, 0.005f);
    EXPECT_NEAR(last.m[14], torso->GetPosition().y / std::sin(pitch), 0.02f);
    // Its colours follow the entity's tint every step.
    EXPECT_EQ(physics.GetColor0().a, visuals->GetTint().a);

    // Death lasts the puppet's Idle (1.5 s); then the entity, the ragdoll's
    // puppet and its bodies go.
    for (int32_t i = 0; i < 240 && sim->GetEntity(foeId) != nullptr; ++i)
    {
        sim.Step();
    }
    EXPECT_EQ(sim->GetEntity(foeId), nullptr);
    EXPECT_EQ(To(node, "RemovePuppetMessage").size(), 1u);
    EXPECT_EQ(world.GetBodyCount(), bodiesBefore);
}

TEST_F(PhysicsPuppetRagdollTest, ARagdollThatBlowsUpIsTakenAwayBeforeItDrawsNaN)
{
    Entity& foe = Standing(kFeather, 20.0f);
    b2World& world = sim->GetPhysicsWorld();
    const int32_t bodiesBefore = world.GetBodyCount();
    sim.buffer.Clear();
    PhysicsPuppetRagdoll* ragdoll = KillIntoRagdoll(foe);
    ASSERT_NE(ragdoll, nullptr);
    LogCapture log;
    for (int32_t i = 0; i < 120 && ragdoll->GetPuppet() != nullptr; ++i)
    {
        sim.Step();
    }
    ASSERT_EQ(ragdoll->GetPuppet(), nullptr);
    EXPECT_NE(log.Text().find("Ragdoll: its bodies or particles left any level"),
              std::string::npos);
    EXPECT_EQ(world.GetBodyCount(), bodiesBefore);
    ObjectId node;
    for (const RecordedCommand& spawn : sim.buffer.Named("SpawnPuppetMessage"))
    {
        if (spawn.resource == FileId(kRagdollPuppet))
        {
            node = spawn.id;
        }
    }
    EXPECT_EQ(To(node, "RemovePuppetMessage").size(), 1u);
    for (const RecordedCommand& update : To(node, "UpdatePuppetMessage"))
    {
        EXPECT_TRUE(IsFiniteMatrix(update.transform));
    }
    // The body goes on to its end as usual.
    const uint16_t foeId = foe.GetId();
    for (int32_t i = 0; i < 240 && sim->GetEntity(foeId) != nullptr; ++i)
    {
        sim.Step();
    }
    EXPECT_EQ(sim->GetEntity(foeId), nullptr);
}

TEST_F(PhysicsPuppetRagdollTest, AModeTwoRagdollJoinsThePuppet)
{
    Entity& foe = Standing(kBeside, 20.0f);
    VisualsExtension* visuals = VisualsOf(foe);
    const ObjectId puppet = visuals->GetPuppetId();
    sim.buffer.Clear();
    ASSERT_NE(KillIntoRagdoll(foe), nullptr);
    EXPECT_EQ(visuals->GetPuppetId(), puppet);
    EXPECT_TRUE(To(puppet, "RemovePuppetMessage").empty());
    EXPECT_FALSE(To(puppet, "UpdatePuppetMessage").empty());
}

TEST_F(PhysicsPuppetRagdollTest, DeathOfAPhysicsPuppetLastsItsIdle)
{
    struct Case
    {
        const char* path;
        float duration;
        float fadeTime;
    };
    const Case cases[] = {
        {kSlumper, 1.5f, 0.75f},
        {kShort, 0.4f, 0.4f},
        // No "Idle": nothing to lie for.
        {kNoIdle, 0.0f, 0.0f},
        // The ragdoll only joins the puppet: an enemy's own Death.
        {kBeside, 0.25f, 0.25f},
    };
    for (const Case& c : cases)
    {
        Clear();
        Entity& foe = Standing(c.path, 20.0f);
        ASSERT_NE(KillIntoRagdoll(foe), nullptr) << c.path;
        ASSERT_TRUE(sim.StepUntilState(foe, CharacterStateId::Death, 240)) << c.path;
        const auto* death = dynamic_cast<const Death*>(foe.GetCurrentState());
        ASSERT_NE(death, nullptr) << c.path;
        EXPECT_FLOAT_EQ(death->GetDuration(), c.duration) << c.path;
        EXPECT_FLOAT_EQ(death->GetFadeTime(), c.fadeTime) << c.path;
    }
}

TEST_F(PhysicsPuppetRagdollTest, ASimulationDeletedWithALiveRagdollTakesItDownFirst)
{
    Entity& foe = Standing(kSlumper, 20.0f);
    ASSERT_NE(KillIntoRagdoll(foe), nullptr);
    // Without End: the entities, and their ragdolls' bodies and particles,
    // must go before the world and the gravity (the sanitiser sees it).
    sim.simulation.reset();
}

TEST(PhysicsPuppetRagdoll, WithoutAPhysicsWorldTheEntityKeepsItsPuppet)
{
    ScopedRagdollDefinitionMaker maker(&CreatePhysicsPuppetRagdollDefinition);
    ScopedExtensionTemplate visualsTemplate(ExtensionType::Visuals,
                                            GetVisualsExtensionTemplateCreator());
    ScopedCoreStates coreStates;
    EntityRecord record;
    record.kind = EntityKind::Enemy;
    record.extensions.push_back(
        {ExtensionType::Visuals, BuildVisualsTemplate(RagdollVisuals(1, 1.0f))});
    const std::unique_ptr<EntityTemplate> entityTemplate =
        LoadEntityTemplate(BuildEntityFile(record));
    FakeEntityWorld world;
    SimulationContext context;
    context.world = &world;
    RecordingRenderBuffer buffer;
    Entity entity(&context, entityTemplate.get(), {1.0f, 2.0f, 0.0f}, 7, 0, 0);
    entity.GetPools().AddPool(PoolId::Health, 0.0f, 1.0f, 1.0f);
    entity.Activate();
    entity.Spawn(ObjectId(1), buffer, nullptr);
    auto* visuals = dynamic_cast<VisualsExtension*>(entity.GetExtension(ExtensionType::Visuals));
    ASSERT_NE(visuals, nullptr);
    entity.Kill();
    ASSERT_TRUE(entity.IsDead());
    for (int32_t step = 0; step < 3; ++step)
    {
        visuals->Update(ObjectId(1), buffer, nullptr);
    }
    EXPECT_EQ(visuals->GetRagdoll(), nullptr);
    EXPECT_TRUE(visuals->GetPuppetId().IsValid());
    EXPECT_EQ(buffer.Count("RemovePuppetMessage"), 0);
    entity.Despawn(ObjectId(1), buffer);
    entity.Deactivate();
}

// The physics record inside the visuals template: a ragdoll's elements now
// read (the fields after it land where they should), and a record the
// definition refuses fails the template.
TEST(PhysicsPuppetRagdoll, TheVisualsTemplateReadsTheRecordAndFailsOnARefusedOne)
{
    ScopedRagdollDefinitionMaker maker(&CreatePhysicsPuppetRagdollDefinition);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> physics;
        bool fails;
    };
    std::vector<uint8_t> overstated = OneBoxRagdollRecord(1.0f);
    // The element count (after the version byte) claims more than is there.
    overstated[1] = 0x7F;
    const Case cases[] = {
        {"ragdoll", OneBoxRagdollRecord(1.0f), false},
        {"empty", EmptyRagdollRecord(), false},
        {"overstated count", overstated, true},
    };
    for (const Case& c : cases)
    {
        VisualsTemplateRecord record = RagdollVisuals(1, 1.0f);
        record.physics = c.physics;
        record.alignToFloor = false;
        record.ragdollVelocityScaleX = 0.25f;
        record.depthOffset = 0.5f;
        const std::vector<uint8_t> bytes = BuildVisualsTemplate(record);
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader reader(stream);
        NullTemplateLoader loader;
        VisualsExtensionTemplate visuals;
        LogCapture log;
        visuals.Load(reader, loader);
        EXPECT_EQ(reader.Failed(), c.fails) << c.name;
        if (c.fails)
        {
            continue;
        }
        EXPECT_EQ(stream.GetPosition(), static_cast<int32_t>(bytes.size())) << c.name;
        EXPECT_FALSE(visuals.alignToFloor) << c.name;
        EXPECT_FLOAT_EQ(visuals.ragdollVelocityScaleX, 0.25f) << c.name;
        EXPECT_FLOAT_EQ(visuals.depthOffset, 0.5f) << c.name;
        const auto* definition =
            dynamic_cast<const PhysicsPuppetRagdollDefinition*>(visuals.physics.get());
        ASSERT_NE(definition, nullptr) << c.name;
        const bool ragdoll = std::string(c.name) == "ragdoll";
        EXPECT_EQ(definition->GetDefinition().GetElements().size(), ragdoll ? 3u : 0u) << c.name;
        EXPECT_FLOAT_EQ(definition->GetAnimationLength(HashName("Idle")), ragdoll ? 1.0f : -1.0f)
            << c.name;
    }
}

} // namespace
