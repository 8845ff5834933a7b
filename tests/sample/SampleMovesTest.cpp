// What the sample data lets warriors and foes do to each other beyond blows,
// on the real simulation: a knocked-down grunt taken hold of, struck and
// slammed; a grunt's swing bouncing off a warrior's guard; the brute reeling
// stunned before it falls; the chest set down from above; the signal fire
// that wakes as a warrior passes.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Rng.h"
#include "game/characters/CharacterState.h"
#include "game/characters/CreatureStates.h"
#include "game/characters/WakeExtension.h"
#include "game/enemies/ObjectSupport.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "sample/SampleWorld.h"
#include "tools/data/SampleTemplates.h"

namespace
{

namespace sample = tools::sample;
using namespace sampletest;

constexpr int32_t kSampleMovesStepsPerSecond = 60;
constexpr int32_t kButtonAttack = 5;           // X
constexpr int32_t kButtonSpecial = 6;          // Y
constexpr int32_t kButtonGuard = 13;           // the left trigger
constexpr int32_t kSampleMovesButtonGrab = 14; // the right trigger
constexpr const char* kAxe = "DATA:Entities\\Players\\Rundak01_Axe.Entity";

using SampleMovesTest = SampleDataTest;

// Every state the entities went through while the world stepped, by entity.
struct StateLog
{
    std::vector<uint16_t> ids;
    std::vector<std::set<int32_t>> seen;

    explicit StateLog(std::vector<uint16_t> watched) : ids(std::move(watched)), seen(ids.size()) {}

    void Step(SampleWorld& world, int32_t steps = 1)
    {
        for (int32_t i = 0; i < steps; ++i)
        {
            world.Step();
            for (size_t at = 0; at < ids.size(); ++at)
            {
                if (const Entity* entity = world->GetEntity(ids[at]))
                {
                    seen[at].insert(StateOf(*entity));
                }
            }
        }
    }
    bool Saw(size_t at, int32_t state) const { return seen[at].count(state) != 0; }
};

// The grunt lies knocked down beside the warrior, who takes hold of it with
// the right trigger, keeps the trigger held, strikes it (X) and slams it (Y):
// the warrior goes through Grab, Grapple, GrappleAttack and GrappleSlam, the
// grunt through Held; the strike hurts the grunt and the slam throws it down.
TEST_F(SampleMovesTest, AKnockedDownGruntIsTakenHoldOfStruckAndSlammed)
{
    SampleWorld world;
    Entity* axe = world.SpawnPlayer(kAxe, {20.0f, 2.0f, 0.0f});
    ASSERT_NE(axe, nullptr);
    ASSERT_TRUE(world.Settle(*axe));
    Entity* grunt = world.Spawn(sample::GruntPath(), {20.9f, 2.0f, 0.0f});
    ASSERT_NE(grunt, nullptr);
    ASSERT_TRUE(world.Settle(*grunt));
    const uint16_t axeId = axe->GetId();
    const uint16_t gruntId = grunt->GetId();
    grunt->RequestState(CharacterStateId::KnockDown, 0.0f);
    StateLog log({axeId, gruntId});
    log.Step(world, 10);
    ASSERT_EQ(StateOf(*world->GetEntity(gruntId)), CharacterStateId::KnockDown);

    Hold(*world->GetEntity(axeId), kSampleMovesButtonGrab);
    log.Step(world, 15);
    ASSERT_EQ(StateOf(*world->GetEntity(axeId)), CharacterStateId::Grapple)
        << "the warrior never took hold of the grunt";
    EXPECT_EQ(StateOf(*world->GetEntity(gruntId)), CharacterStateId::Held);
    const float held = HealthOf(*world->GetEntity(gruntId));
    Hold(*world->GetEntity(axeId), kButtonAttack);
    log.Step(world, 2);
    Release(*world->GetEntity(axeId), kButtonAttack);
    log.Step(world, 30);
    ASSERT_NE(world->GetEntity(gruntId), nullptr);
    const float struck = HealthOf(*world->GetEntity(gruntId));
    EXPECT_LT(struck, held) << "the strike did the held grunt no harm";
    ASSERT_EQ(StateOf(*world->GetEntity(gruntId)), CharacterStateId::Held);
    // The slam's blow knocks down what it strikes.
    StateLog afterSlam({axeId, gruntId});
    Hold(*world->GetEntity(axeId), kButtonSpecial);
    afterSlam.Step(world, 2);
    Release(*world->GetEntity(axeId), kButtonSpecial);
    afterSlam.Step(world, kSampleMovesStepsPerSecond);
    EXPECT_TRUE(afterSlam.Saw(1, CharacterStateId::KnockDown))
        << "the slam did not throw the held grunt down";
    Release(*world->GetEntity(axeId), kSampleMovesButtonGrab);
    log.Step(world, 10);

    for (const int32_t state : {CharacterStateId::Grab, CharacterStateId::Grapple,
                                CharacterStateId::GrappleAttack, CharacterStateId::GrappleSlam})
    {
        EXPECT_TRUE(log.Saw(0, state) || afterSlam.Saw(0, state))
            << "the warrior never entered state " << state;
    }
    EXPECT_TRUE(log.Saw(1, CharacterStateId::Held));
}

// A grunt that swings at a warrior holding the guard up, face to face,
// bounces off: it is lighter than any warrior but the archer, so it
// staggers, and the warrior takes no hurt.
TEST_F(SampleMovesTest, AGruntSwingingAtAGuardStaggers)
{
    SampleWorld world;
    Entity* axe = world.SpawnPlayer(kAxe, {20.0f, 2.0f, 0.0f});
    ASSERT_NE(axe, nullptr);
    ASSERT_TRUE(world.Settle(*axe));
    Entity* grunt = world.Spawn(sample::GruntPath(), {21.2f, 2.0f, 0.0f});
    ASSERT_NE(grunt, nullptr);
    const uint16_t axeId = axe->GetId();
    const uint16_t gruntId = grunt->GetId();
    StateLog log({axeId, gruntId});
    Hold(*axe, kButtonGuard);
    const float health = HealthOf(*axe);
    for (int32_t i = 0;
         i < 15 * kSampleMovesStepsPerSecond && !log.Saw(1, CharacterStateId::Stagger); ++i)
    {
        log.Step(world);
    }
    EXPECT_TRUE(log.Saw(1, CharacterStateId::Stagger)) << "the grunt never staggered";
    ASSERT_NE(world->GetEntity(axeId), nullptr);
    EXPECT_EQ(HealthOf(*world->GetEntity(axeId)), health);
}

// Beaten, the brute does not fall at once: it reels stunned, left with a
// sliver of health, and falls when the stun runs out.
TEST_F(SampleMovesTest, TheBeatenBruteReelsStunnedThenFalls)
{
    SampleWorld world;
    Entity* axe = world.SpawnPlayer(kAxe, {18.0f, 2.0f, 0.0f});
    ASSERT_NE(axe, nullptr);
    ASSERT_TRUE(world.Settle(*axe));
    Entity* brute = world.Spawn(sample::BrutePath(), {21.0f, 2.0f, 0.0f});
    ASSERT_NE(brute, nullptr);
    const uint16_t bruteId = brute->GetId();
    StateLog log({bruteId});
    ScriptedWarrior warrior(*world, axe->GetId(), 1.4f);
    float stunnedHealth = -1.0f;
    int32_t stunnedAt = -1;
    int32_t step = 0;
    for (; step < 150 * kSampleMovesStepsPerSecond && world->GetEntity(bruteId) != nullptr; ++step)
    {
        if (stunnedAt < 0)
        {
            warrior.Drive({bruteId});
        }
        log.Step(world);
        const Entity* now = world->GetEntity(bruteId);
        if (stunnedAt < 0 && now != nullptr && StateOf(*now) == CharacterStateId::Stunned)
        {
            stunnedAt = step;
            stunnedHealth = HealthOf(*now);
        }
    }
    ASSERT_GE(stunnedAt, 0) << "the brute was never stunned";
    EXPECT_GT(stunnedHealth, 0.0f);
    EXPECT_TRUE(log.Saw(0, CharacterStateId::Death));
    // It stood stunned about the two seconds its data gives, not less.
    EXPECT_GE(step - stunnedAt, 2 * kSampleMovesStepsPerSecond - 2);
}

// The chest set down above the ground falls and lands with a thud before it
// waits to be opened, as it does on the shore's landing.
TEST_F(SampleMovesTest, TheChestSetDownFromAboveLandsHardThenWaits)
{
    SampleWorld world;
    Entity* chest = world.Spawn(sample::ChestPath(), {21.0f, 2.0f, 1.0f});
    ASSERT_NE(chest, nullptr);
    StateLog log({chest->GetId()});
    log.Step(world, 3 * kSampleMovesStepsPerSecond);
    EXPECT_TRUE(log.Saw(0, ObjectStateId::TreasureChestLand));
    ASSERT_NE(world->GetEntity(chest->GetId()), nullptr);
    EXPECT_EQ(StateOf(*world->GetEntity(chest->GetId())), ObjectStateId::TreasureChestWait);
    // Landed, it stands: a blow does not push it about.
    EXPECT_NEAR(world->GetEntity(chest->GetId())->GetPosition().z, 0.0f, 0.05f);
}

// The signal fire, in the lane the crew walks up the shore's landing, wakes
// as a warrior passes it one lane off, burns, and dies down once they have
// gone on.
TEST_F(SampleMovesTest, TheSignalFireWakesAsAWarriorPassesAndDiesDownAfter)
{
    SampleWorld world;
    Entity* fire = world.Spawn(sample::SignalFirePath(), {24.0f, 2.0f, 0.0f});
    ASSERT_NE(fire, nullptr);
    Entity* axe = world.SpawnPlayer(kAxe, {18.0f, 0.0f, 0.0f});
    ASSERT_NE(axe, nullptr);
    ASSERT_TRUE(world.Settle(*axe));
    StateLog log({fire->GetId()});
    ScriptedWarrior warrior(*world, axe->GetId(), 1.4f);
    for (int32_t i = 0; i < 12 * kSampleMovesStepsPerSecond; ++i)
    {
        warrior.WalkTo(34.0f);
        log.Step(world);
    }
    for (const int32_t state :
         {ObjectStateId::ReactivePropActivate, ObjectStateId::ReactivePropActiveIdle,
          ObjectStateId::ReactivePropDeactivate})
    {
        EXPECT_TRUE(log.Saw(0, state)) << "the fire never entered state " << state;
    }
}

// A grunt sent to a spawn point of the leap's wake type comes down from the
// rocks: its leap, drawn from the grunt's wake list, starts up and behind the
// point, runs its Wake state, and leaves a grunt standing on the point.
TEST_F(SampleMovesTest, AGruntLeapsDownOntoASpawnPointOfTheLeapsWakeType)
{
    const EntityTemplate* grunt = SampleData::EntityTemplateOf(sample::GruntPath());
    ASSERT_NE(grunt, nullptr);
    const auto* variants = dynamic_cast<const WakeTypeExtensionTemplate*>(
        grunt->GetExtensionTemplate(ExtensionType::WakeType));
    ASSERT_NE(variants, nullptr);
    ASSERT_TRUE(variants->HasVariant(1));
    Rng rng(7);
    const EntityTemplate* leap = variants->PickVariant(1, rng);
    ASSERT_EQ(leap, SampleData::EntityTemplateOf(sample::GruntLeapPath()));

    SampleWorld world;
    const Vector3 point(24.0f, 6.0f, 0.0f);
    uint16_t id = 0;
    Entity* entity = nullptr;
    ASSERT_TRUE(world->SpawnEntityGet(id, leap, point, entity));
    ASSERT_NE(entity, nullptr);
    auto* wake = dynamic_cast<Wake*>(entity->FindState(CharacterStateId::Wake));
    ASSERT_NE(wake, nullptr);
    wake->SetReplacementTemplate(grunt);
    world.Step();
    ASSERT_NE(world->GetEntity(id), nullptr);
    EXPECT_EQ(StateOf(*world->GetEntity(id)), CharacterStateId::Wake);
    EXPECT_GT(world->GetEntity(id)->GetPosition().z, point.z + 1.0f) << "it starts up high";
    // The leap's entity (and its Wake state) is gone once replaced.
    const Entity* landed = nullptr;
    for (int32_t i = 0; i < kSampleMovesStepsPerSecond && landed == nullptr; ++i)
    {
        world.Step();
        std::vector<Entity*> found;
        world->FindEntitiesInRange(-1000.0f, 1000.0f, found);
        for (const Entity* candidate : found)
        {
            landed = candidate->GetTemplate() == grunt ? candidate : landed;
        }
    }
    ASSERT_NE(landed, nullptr) << "the leap left no grunt behind";
    EXPECT_EQ(landed->GetTemplate(), grunt);
    EXPECT_NEAR(landed->GetPosition().x, point.x, 0.5f);
    EXPECT_EQ(landed->GetLane(), 3);
}

} // namespace
