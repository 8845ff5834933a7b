/*
 * Drives a SpawnedEffectRegistry frame by frame and checks what it tells the scene, the sound
 * manager and the effect list. A frame is BeginFrame, then the emits, then Sweep: the first emit
 * of a key spawns, later ones update the same handle unless they are one-offs, and a key that was
 * not emitted is removed by the sweep. The first fixture compares recorded calls as text, in
 * order; the second inspects live effects in a real VisualEffectList. Handles come from one static
 * counter that both fixtures reset to 0, so the expected handle numbers depend on the order of the
 * emits.
 */
#include "animation/SpawnedEffectRegistry.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AnimationTestWorld.h"
#include "core/MathsExpect.h"
#include "resources/VisualEffectResource.h"
#include "support/RecordingEffectScene.h"
#include "support/RecordingSoundManager.h"
#include "visfx/TransformObjectBase.h"
#include "visfx/VisEffect.h"
#include "visfx/VisualEffectList.h"

using fjtest::HandleText;
using Calls = std::vector<std::string>;

namespace
{

// Every test starts the shared handle counter at 0 so handles read plainly.
struct RegistryFixture : ::testing::Test
{
    // The registry calls into the scene and the sound manager from its destructor, so both are
    // declared before it: members are destroyed in reverse order, and the recorders are still
    // alive when it makes its last removals.
    fjtest::RecordingEffectScene scene;
    fjtest::RecordingSoundManager sound;
    std::unique_ptr<SpawnedEffectRegistry> registry;

    RegistryFixture()
    {
        // The counter is static and outlives each registry. Without this reset the handles written
        // out in the expectations would depend on which tests ran earlier in the process.
        SpawnedEffectRegistry::SetHandleCounter(0);
        registry = std::make_unique<SpawnedEffectRegistry>(&sound, nullptr, &scene);
    }

    // One frame in which the given emits run.
    template <class Emits> void Frame(Emits emits)
    {
        // What emits() does not name between these two calls counts as gone, so an empty lambda
        // stands for a frame in which every emitter has stopped.
        registry->BeginFrame();
        emits();
        registry->Sweep();
    }
};

Matrix At(float x, float y)
{
    return MatrixTranslation(x, y, 0.0f);
}

TEST_F(RegistryFixture, ANodeSpawnsUpdatesAndIsSweptFrameByFrame)
{
    // Key, place and the 15 stay fixed and only the strength varies, so each recorded line can be
    // matched to its frame by its last number.
    auto shake = [&](float strength)
    { registry->EmitCameraShake(7, At(1, 2), 15.0f, strength, false); };
    Frame([&] { shake(0.5f); });
    Frame([&] { shake(0.75f); });
    Frame([&] { shake(1.0f); });
    // The gap ends the life of handle 0x40000000. The emit after it uses the same key 7 but gets
    // 0x40000001: a handle is not taken up again when its key returns.
    Frame([] {});
    Frame([&] { shake(0.25f); });
    EXPECT_EQ(scene.Take(), (Calls{
                                "SpawnCameraShake 0x40000000 (1,2,0) 15 0.5",
                                "UpdateCameraShake 0x40000000 (1,2,0) 15 0.75",
                                "UpdateCameraShake 0x40000000 (1,2,0) 15 1",
                                "RemoveCameraShake 0x40000000",
                                "SpawnCameraShake 0x40000001 (1,2,0) 15 0.25",
                            }));
    // The last shake was emitted in the latest frame, so no sweep has removed it; the destructor
    // has to.
    registry.reset();
    EXPECT_EQ(scene.Take(), (Calls{"RemoveCameraShake 0x40000001"}));
    EXPECT_TRUE(scene.alive.empty());
    // Counts removes for handles the scene did not hold. At zero, each remove above matched a live
    // spawn, and none was sent twice.
    EXPECT_EQ(scene.unmatchedRemoves, 0);
}

TEST_F(RegistryFixture, EveryKindTakesItsOwnSpawnUpdateAndRemove)
{
    // All six kinds use key 1, so this also shows that a key is looked up per kind. The emit order
    // fixes the handles: the sound takes 0x40000000, the shake 0x40000001, and so on to the colour
    // grading at 0x40000005. Only v changes between frames.
    auto emitAll = [&](float v)
    {
        registry->EmitSound(1, 0xABCD, At(3, 4), v, false);
        registry->EmitCameraShake(1, At(1, 0), 15.0f, v, false);
        registry->EmitChromaticAberration(1, At(2, 0), 10.0f, v, false);
        registry->EmitLight(1, Vector3(5, 6, 7), Color(1.0f, 0.5f, 0.0f, 1.0f), v, 2.0f, 0.01f);
        registry->EmitVignetteOverride(1, 0.7f, 0.4f, 0.3f, v);
        registry->EmitColorGradingOverride(1, 0x1234, v);
    };
    Frame([&] { emitAll(0.5f); });
    Frame([&] { emitAll(1.0f); });
    Frame([] {});
    EXPECT_EQ(scene.Take(), (Calls{
                                "SpawnCameraShake 0x40000001 (1,0,0) 15 0.5",
                                "SpawnChromaticAberration 0x40000002 (2,0,0) 10 0.5",
                                "SpawnOmniLight 0x40000003 (5,6,7) rgba(1,0.5,0,1) 0.5 2 0.01",
                                "SpawnVignetteOverride 0x40000004 0.7 0.4 0.3 0.5",
                                "SpawnColorGradingOverride 0x40000005 0x00001234 0.5",
                                "UpdateCameraShake 0x40000001 (1,0,0) 15 1",
                                "UpdateChromaticAberration 0x40000002 (2,0,0) 10 1",
                                "UpdateOmniLight 0x40000003 (5,6,7) rgba(1,0.5,0,1) 1 2 0.01",
                                // Overrides change only their weight after the spawn.
                                "UpdateVignetteOverride 0x40000004 1",
                                "UpdateColorGradingOverride 0x40000005 1",
                                // The sweep's order: shakes, aberrations, overrides, lights.
                                "RemoveCameraShake 0x40000001",
                                "RemoveChromaticAberration 0x40000002",
                                "RemoveVignetteOverride 0x40000004",
                                "RemoveColorGradingOverride 0x40000005",
                                "RemoveOmniLight 0x40000003",
                            }));
    // Sounds are 3D cues at the translation, without velocity; the value is
    // their strength.
    EXPECT_EQ(sound.Take(), (Calls{
                                "Spawn3DCue 0x40000000 0x0000ABCD (3,4,0) (0,0,0) 0.5",
                                "Update3DCue 0x40000000 (3,4,0) (0,0,0) 1",
                                "Remove3DCue 0x40000000",
                            }));
    EXPECT_EQ(scene.unmatchedRemoves + sound.unmatchedCalls, 0);
}

// A one-off is started by the first emit of its key and left alone while the emits go on: no
// update is recorded in the second and third frame. Its entry still lives until a frame without
// the emit, and that sweep is what lets the next emit start it again.
TEST_F(RegistryFixture, AOneOffSpawnsOnceWhenItStartsAndAgainAfterAPause)
{
    auto emit = [&]
    {
        registry->EmitCameraShake(3, At(0, 0), 15.0f, 1.0f, true);
        registry->EmitChromaticAberration(3, At(0, 0), 15.0f, 1.0f, true);
        registry->EmitSound(3, 0x77, At(0, 0), 1.0f, true);
    };
    Frame(emit);
    Frame(emit);
    Frame(emit);
    // Clears the three entries. Without this pause the emit in the next frame would be a
    // continuation and spawn nothing.
    Frame([] {});
    Frame(emit);
    EXPECT_EQ(scene.Take(), (Calls{
                                "SpawnOneOffCameraShake (0,0,0) 15 1",
                                "SpawnOneOffChromaticAberration (0,0,0) 15 1",
                                "RemoveCameraShake 0x40000000",
                                "RemoveChromaticAberration 0x40000001",
                                "SpawnOneOffCameraShake (0,0,0) 15 1",
                                "SpawnOneOffChromaticAberration (0,0,0) 15 1",
                            }));
    // The scene's one-off calls carry no handle, yet each still uses up a number: the first round
    // takes 0, 1 and 2, the second 3, 4 and 5. That is why the sound, emitted last, returns as
    // 0x40000005.
    EXPECT_EQ(sound.Take(), (Calls{
                                "SpawnOneOff3DCue 0x40000002 0x00000077 (0,0,0) (0,0,0) 1",
                                "Remove3DCue 0x40000002",
                                "SpawnOneOff3DCue 0x40000005 0x00000077 (0,0,0) (0,0,0) 1",
                            }));
    // The scene kept nothing under the one-off handles, so the removes found
    // nothing.
    EXPECT_EQ(scene.unmatchedRemoves, 2);
}

TEST_F(RegistryFixture, WithoutASceneOnlySoundsAreSpawnedAndSwept)
{
    // A separate registry with a sound manager but neither effect list nor scene. The emits of
    // scene kinds below must do nothing rather than call through the null scene.
    SpawnedEffectRegistry ui(&sound, nullptr, nullptr);
    ui.BeginFrame();
    ui.EmitSound(1, 0x10, At(0, 0), 1.0f, false);
    ui.EmitCameraShake(1, At(0, 0), 15.0f, 1.0f, false);
    ui.EmitLight(1, Vector3(), Color(), 1.0f, 2.0f, 0.01f);
    ui.EmitVignetteOverride(1, 0.7f, 0.4f, 0.4f, 1.0f);
    ui.EmitColorGradingOverride(1, 5, 1.0f);
    ui.EmitChromaticAberration(1, At(0, 0), 15.0f, 1.0f, false);
    ui.Sweep();
    // An empty second frame, so that the sound from the first one is swept and its removal is
    // recorded.
    ui.BeginFrame();
    ui.Sweep();
    EXPECT_TRUE(scene.Take().empty());
    EXPECT_EQ(sound.Take(), (Calls{
                                "Spawn3DCue 0x40000000 0x00000010 (0,0,0) (0,0,0) 1",
                                "Remove3DCue 0x40000000",
                            }));
    EXPECT_TRUE(ui.GetCameraShakes().empty());
}

// Within one frame a second emit of a key is already an update, so the last emitter wins: the
// shake spawns at x = 1 and is moved at once to x = 2. The aberration under the same key -1 gets a
// handle of its own.
TEST_F(RegistryFixture, EmittersSharingAKeyShareOneThingAndKindsDoNotCollide)
{
    Frame(
        [&]
        {
            registry->EmitCameraShake(-1, At(1, 0), 15.0f, 0.5f, false);
            registry->EmitCameraShake(-1, At(2, 0), 15.0f, 0.7f, false);
            registry->EmitChromaticAberration(-1, At(3, 0), 15.0f, 0.9f, false);
        });
    EXPECT_EQ(scene.Take(), (Calls{
                                "SpawnCameraShake 0x40000000 (1,0,0) 15 0.5",
                                "UpdateCameraShake 0x40000000 (2,0,0) 15 0.7",
                                "SpawnChromaticAberration 0x40000001 (3,0,0) 15 0.9",
                            }));
    // Another registry's key -1 is another thing.
    SpawnedEffectRegistry other(&sound, nullptr, &scene);
    // The shake spawns instead of updating because entries belong to one registry, but the handle
    // continues at 0x40000002 because the counter is shared. This frame is never swept; the
    // destructor removes the shake at the end of the test, while the fixture's scene still exists.
    other.BeginFrame();
    other.EmitCameraShake(-1, At(1, 0), 15.0f, 0.5f, false);
    EXPECT_EQ(scene.Take(), (Calls{"SpawnCameraShake 0x40000002 (1,0,0) 15 0.5"}));
}

TEST_F(RegistryFixture, RemovalsFollowTheOrderOfSpawningNotOfKeys)
{
    // Sprite keys are addresses, which land anywhere: whatever the keys, the
    // renderer sees the removals in the order the things were spawned, both
    // when a sweep finds them gone and when the registry goes.
    Frame([&] { registry->EmitSound(900, 0xA, At(0, 0), 1.0f, false); });
    // Key 900 already holds handle 0 and is only updated; 20, 500 and -7 then take 1, 2 and 3. In
    // key order the removals of the next frame would run 1, 2, 0, so the expected 0, 1, 2 can only
    // come from the order of spawning.
    Frame(
        [&]
        {
            registry->EmitSound(900, 0xA, At(0, 0), 1.0f, false);
            registry->EmitSound(20, 0xB, At(0, 0), 1.0f, false);
            registry->EmitSound(500, 0xC, At(0, 0), 1.0f, false);
            registry->EmitSound(-7, 0xD, At(0, 0), 1.0f, false);
        });
    // Take also empties the record, so the spawns and updates so far stay out of the next
    // comparison.
    sound.Take();
    Frame([&] { registry->EmitSound(-7, 0xD, At(0, 0), 1.0f, false); });
    EXPECT_EQ(sound.Take(), (Calls{
                                "Update3DCue 0x40000003 (0,0,0) (0,0,0) 1",
                                "Remove3DCue 0x40000000",
                                "Remove3DCue 0x40000001",
                                "Remove3DCue 0x40000002",
                            }));
    // Key -7 keeps handle 3 while 3 and -100 take 4 and 5. A destructor walking the keys in order
    // would remove 5, 3, 4 instead of the expected 3, 4, 5.
    Frame(
        [&]
        {
            registry->EmitSound(-7, 0xD, At(0, 0), 1.0f, false);
            registry->EmitSound(3, 0xE, At(0, 0), 1.0f, false);
            registry->EmitSound(-100, 0xF, At(0, 0), 1.0f, false);
        });
    sound.Take();
    registry.reset();
    EXPECT_EQ(sound.Take(), (Calls{
                                "Remove3DCue 0x40000003",
                                "Remove3DCue 0x40000004",
                                "Remove3DCue 0x40000005",
                            }));
}

// A handle is the counter's low 30 bits with bit 30 set. Counter 0x3FFFFFFF gives 0x7FFFFFFF, the
// highest such value, and the next one must be 0x40000000 again rather than spill into bit 31.
TEST_F(RegistryFixture, HandlesKeepBit30AndWrapBackToTheFirst)
{
    EXPECT_EQ(SpawnedEffectRegistry::PeekNextHandle().GetValue(), 0x40000000u);
    SpawnedEffectRegistry::SetHandleCounter(0x3FFFFFFF);
    Frame(
        [&]
        {
            registry->EmitLight(1, Vector3(), Color(), 1, 1, 1);
            registry->EmitLight(2, Vector3(), Color(), 1, 1, 1);
        });
    // Both lights were emitted in the frame just swept, so their entries are still there, and at()
    // would throw if one were missing.
    const auto& lights = registry->GetLights();
    EXPECT_EQ(HandleText(lights.at(1).handle.GetValue()), "0x7FFFFFFF");
    EXPECT_EQ(HandleText(lights.at(2).handle.GetValue()), "0x40000000");
}

// Visual effects go to a real effect list, with effect files loaded through
// the resource manager.
struct EffectRegistryFixture : ::testing::Test
{
    // Declared before the list so that it is destroyed after it: effects left in the list go while
    // the world that loaded their resources still exists. The two resource pointers below are
    // borrowed from that world and not deleted here.
    animtest::AnimationTestWorld world;
    VisualEffectList list;
    VisualEffectResource* flash = nullptr;
    VisualEffectResource* looping = nullptr;

    void SetUp() override
    {
        SpawnedEffectRegistry::SetHandleCounter(0);
        world.Add("Effects/Flash.fx", animtest::BillboardEffect(false));
        world.Add("Effects/Loop.fx", animtest::BillboardEffect(true));
        // Added with the others but deliberately not loaded here, so that a test can ask for it
        // and meet it while it is not ready.
        world.Add("Effects/Late.fx", animtest::BillboardEffect(false));
        world.Open();
        flash = world.Load<VisualEffectResource>(ResourceType::VisualEffect, "Effects/Flash.fx");
        looping = world.Load<VisualEffectResource>(ResourceType::VisualEffect, "Effects/Loop.fx");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use both
        // resources without checking them again.
        ASSERT_TRUE(flash->IsReady());
        ASSERT_TRUE(looping->IsReady());
        ASSERT_TRUE(looping->IsLooping());
    }

    // Takes the registry as an argument, unlike the other fixture's Frame, because each test here
    // builds its own, with different collaborators.
    template <class Emits> static void Frame(SpawnedEffectRegistry& registry, Emits emits)
    {
        registry.BeginFrame();
        emits();
        registry.Sweep();
    }
};

TEST_F(EffectRegistryFixture, AnEffectFollowsItsEmitterAndStopsWhenTheEmitterDoes)
{
    // A UI puppet has no scene, yet its effects run.
    auto registry = std::make_unique<SpawnedEffectRegistry>(nullptr, &list, nullptr);
    auto emit = [&](float x, float parameter)
    {
        // This overload takes a target as well as a source. The target lies 5 above the source, so
        // x = 1 gives (1,0,0) and (1,5,0), and mixing up the two roots would show.
        registry->EmitVisualEffect(4, flash, At(x, 0), Vector3(1, 0, 0), At(x, 5), Vector3(),
                                   parameter, false);
    };
    const ObjectId first(0x40000000u);
    Frame(*registry, [&] { emit(1, 0.25f); });
    VisEffect* effect = list.Find(first);
    ASSERT_NE(effect, nullptr);
    fjtest::ExpectNear(effect->GetSourceRoot()->GetPosition(), Vector3(1, 0, 0));
    fjtest::ExpectNear(effect->GetTargetRoot()->GetPosition(), Vector3(1, 5, 0));
    EXPECT_FLOAT_EQ(effect->GetParameter(), 0.25f);
    EXPECT_EQ(effect->GetLayerFlags(), registry->GetLayerFlags());

    Frame(*registry, [&] { emit(2, 0.75f); });
    // The same pointer and a list of one show that the second emit moved the running effect
    // instead of replacing it.
    EXPECT_EQ(list.Find(first), effect);
    EXPECT_EQ(list.GetEffects().size(), 1u);
    fjtest::ExpectNear(effect->GetSourceRoot()->GetPosition(), Vector3(2, 0, 0));
    EXPECT_FLOAT_EQ(effect->GetParameter(), 0.75f);

    // A frame without the emit removes it from the list's handles.
    Frame(*registry, [] {});
    // From here on the effect is looked up by handle only; the pointer taken above is not used
    // again once its handle is gone.
    EXPECT_EQ(list.Find(first), nullptr);
    EXPECT_TRUE(registry->GetVisualEffects().empty());

    Frame(*registry, [&] { emit(3, 1.0f); });
    EXPECT_NE(list.Find(ObjectId(0x40000001u)), nullptr);
    registry.reset();
    EXPECT_EQ(list.GetHandleCount(), 0u);
}

TEST_F(EffectRegistryFixture, OneOffsSpawnOnceLoopingOneOffsNeverAndNullEffectsLeaveNoEntry)
{
    SpawnedEffectRegistry registry(nullptr, &list, nullptr);
    // Three frames, because a one-off that wrongly spawned on each emit would leave three effects
    // in the list rather than one.
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame(registry,
              [&]
              {
                  registry.EmitVisualEffect(1, flash, At(0, 0), Vector3(), 0.5f, true);
                  registry.EmitVisualEffect(2, looping, At(0, 0), Vector3(), 0.5f, true);
                  registry.EmitVisualEffect(3, nullptr, At(0, 0), Vector3(), 0.5f, false);
              });
    }
    // One effect, without a handle: the flash, spawned on the first frame.
    ASSERT_EQ(list.GetEffects().size(), 1u);
    EXPECT_FALSE(list.GetEffects()[0]->GetHandle().IsValid());
    EXPECT_EQ(list.GetHandleCount(), 0u);
    // The looping one-off keeps its entry so it is not tried every frame.
    EXPECT_EQ(registry.GetVisualEffects().size(), 2u);
    // The two entries counted are keys 1 and 2. A null effect is not remembered, so its key is
    // looked at afresh on each emit.
    EXPECT_EQ(registry.GetVisualEffects().count(3), 0u);

    // Without an effect list nothing is entered.
    SpawnedEffectRegistry bare(nullptr, nullptr, nullptr);
    Frame(bare, [&] { bare.EmitVisualEffect(1, flash, At(0, 0), Vector3(), 0.5f, false); });
    EXPECT_TRUE(bare.GetVisualEffects().empty());
}

TEST_F(EffectRegistryFixture, AnEffectStillLoadingSpawnsInTheFirstFrameItCan)
{
    // Asked for, not yet loaded.
    auto* effect = static_cast<VisualEffectResource*>(world.manager->GetResource(
        ResourceType::VisualEffect, animtest::AnimationTestWorld::IdOf("Effects/Late.fx")));
    ASSERT_NE(effect, nullptr);
    ASSERT_FALSE(effect->IsReady());

    SpawnedEffectRegistry registry(nullptr, &list, nullptr);
    auto emit = [&] { registry.EmitVisualEffect(1, effect, At(0, 0), Vector3(), 1.0f, false); };
    Frame(registry, emit);
    // No entry may be made while the effect is loading. An entry would turn the next emit into an
    // update of something that was never spawned, and the effect would not appear once loaded.
    EXPECT_TRUE(registry.GetVisualEffects().empty());
    EXPECT_TRUE(list.GetEffects().empty());

    world.LoadUntilSettled(effect);
    ASSERT_TRUE(effect->IsReady());
    // The same emit with the same resource pointer now spawns; nothing has to tell the registry
    // that loading has finished.
    Frame(registry, emit);
    ASSERT_EQ(registry.GetVisualEffects().size(), 1u);
    // The handle is read from the entry rather than written out, so the test does not depend on
    // whether the earlier failed attempt used up a number.
    EXPECT_NE(list.Find(registry.GetVisualEffects().at(1).handle), nullptr);
}

} // namespace
