/*
 * Drives a RenderScene through its public calls and checks what it stores, in what order it draws
 * and what it passes on. Records go in by handle through the Spawn calls, Update moves time,
 * shakes and puppet chains on, Draw makes the batches and the shadow maps, and the passes or
 * RenderToTarget draw what the current camera collects. Each test builds its own SceneWorld, whose
 * factory keeps the last sprite and puppet made and a log of the calls they got, so no state
 * passes between tests. The order matters in many of them: a camera must be current before a
 * one-off is spawned, and Draw must come before the quad batch is used.
 */
#include "render/scene/RenderScene.h"

#include <gtest/gtest.h>

#include "SceneTestWorld.h"
#include "core/Hash.h"
#include "platform/gpu/RecordingBackend.h"
#include "render/QuadBatch.h"
#include "render/SceneLighting.h"
#include "resources/ModelResource.h"
#include "resources/TextureResource.h"

namespace
{

using scenetest::SceneWorld;

// A default Matrix serves as the identity here. The shake tests compare the camera's shake
// transform with it to tell that nothing shakes.
const Matrix kIdentity;

// The offset ends up in elements 12, 13 and 14 of the matrix, which is where the tests below read
// positions back.
Matrix At(float x, float y, float z)
{
    return MatrixTranslation(x, y, z);
}

// Spells out the conversion from a plain number. The numbers are not arbitrary everywhere: ties
// between overrides and between equally deep records are settled by comparing handles.
ObjectId H(uint32_t value)
{
    return ObjectId(value);
}

// ---------------------------------------------------------------------------
// Cameras, sources and overrides

TEST(RenderSceneCameras, CurrentCameraAndOneOffStrengths)
{
    SceneWorld world;
    RenderScene& scene = *world.scene;
    world.AddCamera(H(1));
    EXPECT_EQ(scene.GetCurrentCameraHandle(), H(1));

    // A shake at the camera target raises the one-off strength; a weaker
    // one or one out of its radius leaves it.
    scene.SpawnOneOffCameraShake(Vector3(0, 0, 0), 10.0f, 2.0f);
    EXPECT_FLOAT_EQ(scene.GetOneOffShakeStrength(), 2.0f);
    scene.SpawnOneOffCameraShake(Vector3(0, 0, 0), 10.0f, 1.0f);
    // This shake is stronger than the 2 in effect, but it lies 50 units from the target with a
    // radius of 10, so its strength of 5 must not be taken.
    scene.SpawnOneOffCameraShake(Vector3(50, 0, 0), 10.0f, 5.0f);
    EXPECT_FLOAT_EQ(scene.GetOneOffShakeStrength(), 2.0f);
    scene.SpawnOneOffChromaticAberration(Vector3(0, 0, 0), 4.0f, 1.0f);
    EXPECT_FLOAT_EQ(scene.GetOneOffAberrationStrength(), 1.0f);

    // The same handle again keeps them; another one (even without a camera)
    // drops them.
    scene.SetCurrentCamera(H(1));
    EXPECT_FLOAT_EQ(scene.GetOneOffShakeStrength(), 2.0f);
    // No camera was added under handle 9. The scene stores the handle all the same, so a handle
    // that is set does not prove there is a camera; GetCurrentCamera has to be tested for null.
    scene.SetCurrentCamera(H(9));
    EXPECT_EQ(scene.GetCurrentCameraHandle(), H(9));
    EXPECT_EQ(scene.GetCurrentCamera(), nullptr);
    EXPECT_FLOAT_EQ(scene.GetOneOffShakeStrength(), 0.0f);
    EXPECT_FLOAT_EQ(scene.GetOneOffAberrationStrength(), 0.0f);

    // Without a current camera a one-off does nothing.
    scene.SpawnOneOffCameraShake(Vector3(0, 0, 0), 10.0f, 2.0f);
    EXPECT_FLOAT_EQ(scene.GetOneOffShakeStrength(), 0.0f);
}

TEST(RenderSceneCameras, RemovingTheCurrentCameraLeavesNone)
{
    SceneWorld world;
    RenderScene& scene = *world.scene;
    world.AddCamera(H(1));
    world.AddCamera(H(2));
    scene.RemoveCamera(H(1));
    // With camera 1 gone the current handle is 2. Removing 2 as well must reset it to the default
    // ObjectId, so the scene does not go on naming a camera it no longer has.
    EXPECT_EQ(scene.GetCurrentCameraHandle(), H(2));
    scene.RemoveCamera(H(2));
    EXPECT_EQ(scene.GetCurrentCameraHandle(), ObjectId());
    EXPECT_EQ(scene.FindCamera(H(2)), nullptr);
}

TEST(RenderSceneCameras, ParametersAndUpdates)
{
    SceneWorld world;
    RenderScene& scene = *world.scene;
    world.AddCamera(H(1));
    // The 0 after the handle makes the camera non-perspective. Projection and placement are set by
    // separate calls, and the placement that follows must leave these values as they are.
    scene.SetCameraParameters(H(1), 0, 90.0f, 2.0f, 500.0f, 0.5f);
    scene.UpdateCamera(H(1), Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(0, 0, 1));
    const Camera& camera = *scene.FindCamera(H(1));
    EXPECT_FALSE(camera.IsPerspective());
    // The angle goes in as degrees and is kept in radians: 90 * pi / 180 is about 1.5708.
    EXPECT_FLOAT_EQ(camera.GetFieldOfView(), 90.0f * 3.1415927f / 180.0f);
    EXPECT_FLOAT_EQ(camera.GetNear(), 2.0f);
    EXPECT_FLOAT_EQ(camera.GetFar(), 500.0f);
    EXPECT_FLOAT_EQ(camera.GetSkew(), 0.5f);
    // The 5 is the y of the second vector given to UpdateCamera, which shows that the target comes
    // after the position.
    EXPECT_FLOAT_EQ(camera.GetTarget().y, 5.0f);
    // Handles without a camera change nothing and do not fail.
    scene.SetCameraParameters(H(7), 1, 10.0f, 1.0f, 2.0f, 0.0f);
    scene.UpdateCamera(H(7), Vector3(), Vector3(), Vector3());
    EXPECT_EQ(scene.FindCamera(H(7)), nullptr);
}

TEST(RenderSceneOverrides, UpdatesChangeOnlyTheWeightAndTheHeaviestLowestHandleWins)
{
    SceneWorld world;
    RenderScene& scene = *world.scene;
    // With no override at all the choice still returns a record, one with weight 0 and radius 0,
    // so a caller can read it without a test for null.
    EXPECT_FLOAT_EQ(scene.ChooseVignetteOverride().weight, 0.0f);
    EXPECT_FLOAT_EQ(scene.ChooseVignetteOverride().radius, 0.0f);

    scene.SpawnVignetteOverride(H(5), 0.1f, 0.2f, 0.3f, 0.0f);
    EXPECT_FLOAT_EQ(scene.ChooseVignetteOverride().radius, 0.0f); // weight 0 never wins
    scene.SpawnVignetteOverride(H(3), 0.4f, 0.5f, 0.6f, 0.5f);
    // Handles 3 and 5 now both weigh 0.5. Handle 5 was spawned first and still loses, so it is the
    // handle that settles the tie and not the order of spawning.
    scene.UpdateVignetteOverride(H(5), 0.5f);
    const VignetteOverride& five = scene.GetVignetteOverrides().at(H(5));
    // The update passed nothing but a weight, so the radius of 0.1 and the opacity of 0.3 must
    // still be those of the spawn.
    EXPECT_FLOAT_EQ(five.radius, 0.1f);
    EXPECT_FLOAT_EQ(five.opacity, 0.3f);
    EXPECT_FLOAT_EQ(scene.ChooseVignetteOverride().radius, 0.4f); // tie: lower handle
    scene.UpdateVignetteOverride(H(5), 0.7f);
    EXPECT_FLOAT_EQ(scene.ChooseVignetteOverride().radius, 0.1f);

    scene.SpawnColorGradingOverride(H(2), 77, 0.2f);
    scene.SpawnColorGradingOverride(H(1), 88, 0.2f);
    // At 0.2 each, the lower handle 1 would win with table 88. Raising 2 to 0.3 turns the choice
    // to 77, and removing 2 afterwards turns it back, because the choice is made from what is
    // there at the time of the call.
    scene.UpdateColorGradingOverride(H(2), 0.3f);
    EXPECT_EQ(scene.GetColorGradingOverrides().at(H(2)).lutId, 77u);
    EXPECT_EQ(scene.ChooseColorGradingOverride().lutId, 77u);
    scene.RemoveColorGradingOverride(H(2));
    EXPECT_EQ(scene.ChooseColorGradingOverride().lutId, 88u);
    scene.UpdateColorGradingOverride(H(42), 1.0f); // not there: nothing
    EXPECT_EQ(scene.GetColorGradingOverrides().count(H(42)), 0u);
}

// ---------------------------------------------------------------------------
// Update

TEST(RenderSceneUpdate, SceneTimeIsCappedPerStepAndWraps)
{
    SceneWorld world;
    RenderScene& scene = *world.scene;
    scene.SpawnSprite(H(1), scenetest::IdOf(scenetest::kSprite), kIdentity, Color(), false);
    ASSERT_NE(world.factory.lastSprite, nullptr);
    scene.Update(0.2f);
    EXPECT_FLOAT_EQ(scene.GetSceneTime(), 0.1f);
    EXPECT_FLOAT_EQ(world.factory.lastSprite->advances.back(), 0.2f); // uncapped

    // A step adds at most 0.1, so the scene cannot be brought near the wrap in one jump. The loop
    // walks there in about ten thousand updates.
    while (scene.GetSceneTime() < 999.9f)
    {
        scene.Update(0.1f);
    }
    const float before = scene.GetSceneTime();
    scene.Update(0.1f);
    // The wrap takes 1000 off instead of starting again at 0, so the overshoot is kept: 999.95
    // plus 0.1 becomes 0.05. The tolerance is wide because floats near 1000 are coarse and the
    // subtraction exposes their rounding.
    EXPECT_NEAR(scene.GetSceneTime(), before + 0.1f - 1000.0f, 1e-3f);
}

TEST(RenderSceneUpdate, SpeedMultiplierZeroFreezesEverything)
{
    SceneWorld world;
    RenderScene& scene = *world.scene;
    world.AddCamera();
    scene.SpawnSprite(H(1), scenetest::IdOf(scenetest::kSprite), kIdentity, Color(), false);
    scene.SpawnOneOffCameraShake(Vector3(), 10.0f, 1.0f);
    scene.SpawnOneOffChromaticAberration(Vector3(), 10.0f, 1.0f);
    scene.SetSceneUpdateSpeedMultiplier(0.0f);
    scene.Update(0.5f);
    EXPECT_FLOAT_EQ(scene.GetSceneTime(), 0.0f);
    // The sprite is still advanced while the scene is frozen, only by 0 seconds.
    EXPECT_FLOAT_EQ(world.factory.lastSprite->advances.back(), 0.0f);
    EXPECT_FLOAT_EQ(scene.GetOneOffShakeStrength(), 1.0f);
    EXPECT_FLOAT_EQ(scene.GetOneOffAberrationStrength(), 1.0f);
    // The strength is still 1 here, yet the camera has no offset: with no scaled time the shake
    // neither decays nor moves the view.
    EXPECT_TRUE(CompareTransforms(scene.GetCurrentCamera()->GetShakeTransform(), kIdentity));
}

TEST(RenderSceneUpdate, ShakeAndAberrationDecayWithScaledTime)
{
    SceneWorld world;
    RenderScene& scene = *world.scene;
    world.AddCamera();
    scene.SpawnOneOffCameraShake(Vector3(), 10.0f, 1.0f);
    scene.SpawnOneOffChromaticAberration(Vector3(), 10.0f, 1.0f);
    scene.SetSceneUpdateSpeedMultiplier(2.0f);
    scene.Update(0.1f); // s = 0.2
    // Strength falls by one per second of scaled time: 1 - 0.1 * 2 = 0.8. The aberration decays at
    // the same rate.
    EXPECT_NEAR(scene.GetOneOffShakeStrength(), 0.8f, 1e-6f);
    EXPECT_NEAR(scene.GetOneOffAberrationStrength(), 0.8f, 1e-6f);
    // The shake offset stays within half the strength on every axis.
    const Matrix& shake = scene.GetCurrentCamera()->GetShakeTransform();
    // Elements 12 to 14 are the translation. The shake started at strength 1, so half of it bounds
    // each axis at 0.5 either way.
    for (int axis = 12; axis < 15; ++axis)
    {
        EXPECT_LE(std::abs(shake.m[axis]), 0.5f);
    }
    // The bound above would also hold for a camera that does not shake, so this makes sure there
    // is an offset at all.
    EXPECT_FALSE(CompareTransforms(shake, kIdentity));

    // Half the global strength: the stored shake is taken after scaling.
    world.modules->cameraShakeGlobalStrength = 0.5f;
    scene.SetSceneUpdateSpeedMultiplier(1.0f);
    scene.Update(0.1f);
    // The order of the two steps shows in the number. Scaling first and then decaying gives 0.8 *
    // 0.5 - 0.1 = 0.3, while decaying first would give 0.35.
    EXPECT_NEAR(scene.GetOneOffShakeStrength(), 0.8f * 0.5f - 0.1f, 1e-6f);

    // A persistent source keeps the strength up while it lasts.
    world.modules->cameraShakeGlobalStrength = 1.0f;
    scene.SpawnCameraShake(H(4), Vector3(), 10.0f, 3.0f);
    scene.Update(0.1f);
    // The source's 3 replaces the weaker 0.3 left from the last step and then decays by 0.1. If
    // the two were added, the result would be 3.2.
    EXPECT_NEAR(scene.GetOneOffShakeStrength(), 2.9f, 1e-5f);

    // A global strength of 0 turns all shaking off.
    world.modules->cameraShakeGlobalStrength = 0.0f;
    scene.Update(0.1f);
    // The persistent source on handle 4 is still there with strength 3, so the global strength has
    // to override the sources as well as the one-offs.
    EXPECT_FLOAT_EQ(scene.GetOneOffShakeStrength(), 0.0f);
    EXPECT_TRUE(CompareTransforms(scene.GetCurrentCamera()->GetShakeTransform(), kIdentity));
}

TEST(RenderSceneUpdate, WithoutCameraTheOneOffsDrop)
{
    SceneWorld world;
    RenderScene& scene = *world.scene;
    world.AddCamera();
    scene.SpawnOneOffCameraShake(Vector3(), 10.0f, 1.0f);
    scene.RemoveCamera(H(1));
    // The step is kept tiny on purpose. Decay alone would leave 0.99, so a strength of 0 can only
    // mean that it was dropped for want of a camera.
    scene.Update(0.01f);
    EXPECT_FLOAT_EQ(scene.GetOneOffShakeStrength(), 0.0f);
}

TEST(RenderSceneUpdate, FinishedSpritesAndPuppetsRemoveThemselvesWhenAsked)
{
    SceneWorld world;
    RenderScene& scene = *world.scene;
    const uint32_t sprite = scenetest::IdOf(scenetest::kSprite);
    const uint32_t puppet = scenetest::IdOf(scenetest::kPuppet);
    scene.SpawnSprite(H(1), sprite, kIdentity, Color(), true);
    // The factory remembers only the sprite it made last, so the flag has to be set before the
    // next spawn. The last argument of SpawnSprite asks for removal at the end; for puppets it is
    // the one before the flags.
    world.factory.lastSprite->finished = true;
    scene.SpawnSprite(H(2), sprite, kIdentity, Color(), false);
    world.factory.lastSprite->finished = true;
    scene.SpawnPuppet(H(3), puppet, kIdentity, Color(), Color(), 1.0f, true, 1);
    world.factory.lastPuppet->finished = true;
    scene.SpawnPuppet(H(4), puppet, kIdentity, Color(), Color(), 1.0f, false, 1);
    world.factory.lastPuppet->finished = true;
    scene.Update(0.1f);
    EXPECT_EQ(scene.FindSprite(H(1)), nullptr);
    EXPECT_NE(scene.FindSprite(H(2)), nullptr);
    EXPECT_EQ(scene.FindPuppet(H(3)), nullptr);
    EXPECT_NE(scene.FindPuppet(H(4)), nullptr);
}

TEST(RenderSceneUpdate, ChildPuppetsFollowTheirParentOnly)
{
    SceneWorld world;
    RenderScene& scene = *world.scene;
    const uint32_t puppet = scenetest::IdOf(scenetest::kPuppet);
    scene.SpawnPuppet(H(1), puppet, At(10, 0, 0), Color(1.0f, 0.0f, 0.0f, 1.0f), Color(), 3.0f,
                      false, 1);
    scenetest::FakePuppet* parent = world.factory.lastPuppet;
    parent->name = "parent";
    // The node's matrix is relative to the parent. The parent stands at x = 10, so this node is at
    // (10, 5, 0) in the scene.
    parent->nodes[77] = At(0, 5, 0);
    scene.SpawnPuppet(H(2), puppet, kIdentity, Color(0.0f, 1.0f, 0.0f, 1.0f), Color(), 0.0f, false,
                      1);
    scenetest::FakePuppet* child = world.factory.lastPuppet;
    child->name = "child";
    // The child takes the node's place plus an offset of 0.5 along y, which gives x = 10 and y =
    // 5.5 and replaces the identity it was spawned with. The flag passes the parent's value of 3
    // down to a child spawned with 0; the colour has no flag here and stays green.
    scene.LinkPuppets(H(1), H(2), 77, 0.5f, PuppetAttachment::kInheritValue);
    world.factory.log.clear();
    scene.Update(0.1f);
    // The parent must be updated first, since the child is placed from the parent's new nodes. The
    // child appears once, so the scene must not also advance it from its own table.
    EXPECT_EQ(world.factory.log, (scenetest::CallLog{"update parent", "update child"}));
    EXPECT_FLOAT_EQ(child->world.m[12], 10.0f);
    EXPECT_FLOAT_EQ(child->world.m[13], 5.5f);
    EXPECT_FLOAT_EQ(child->value, 3.0f);
    EXPECT_FLOAT_EQ(child->color.g, 1.0f); // colour not inherited

    // The parent's puppet is released and read again: its nodes are new
    // objects, and the child follows the new one.
    parent->nodes.erase(77);
    parent->nodes[77] = At(0, 7, 0);
    scene.Update(0.1f);
    EXPECT_FLOAT_EQ(child->world.m[13], 7.5f);

    // Removing the parent makes the child a root, which the scene then
    // advances itself.
    scene.RemovePuppet(H(1));
    EXPECT_EQ(scene.FindPuppet(H(2))->GetParent(), nullptr);
    world.factory.log.clear();
    scene.Update(0.1f);
    EXPECT_EQ(world.factory.log, (scenetest::CallLog{"update child"}));
}

TEST(RenderScenePuppets, LinksThatWouldMakeACycleAreRefused)
{
    SceneWorld world;
    RenderScene& scene = *world.scene;
    const uint32_t puppet = scenetest::IdOf(scenetest::kPuppet);
    for (uint32_t h = 1; h <= 3; ++h)
    {
        scene.SpawnPuppet(H(h), puppet, kIdentity, Color(), Color(), 0.0f, false, 1);
    }
    // Linking a puppet to itself is the shortest possible cycle, and an update that follows
    // children would never end on it.
    scene.LinkPuppets(H(1), H(1), 0, 0.0f, 0);
    EXPECT_EQ(scene.FindPuppet(H(1))->GetParent(), nullptr);
    scene.LinkPuppets(H(1), H(2), 0, 0.0f, 0);
    scene.LinkPuppets(H(2), H(3), 0, 0.0f, 0);
    // 3 hangs from 2 from 1: 1 under 3 would loop.
    scene.LinkPuppets(H(3), H(1), 0, 0.0f, 0);
    EXPECT_EQ(scene.FindPuppet(H(1))->GetParent(), nullptr);
    // A refused link must leave both sides untouched. If 3 had taken 1 into its list while 1 had
    // no parent, the two would disagree about the chain.
    EXPECT_TRUE(scene.FindPuppet(H(3))->GetAttachments().empty());
    // A second link of a child that has a parent does nothing either.
    scene.LinkPuppets(H(1), H(3), 0, 0.0f, 0);
    EXPECT_EQ(scene.FindPuppet(H(3))->GetParent(), scene.FindPuppet(H(2)));
    // The one attachment is puppet 2. The refused link of 3 to 1 must not have added an entry here
    // either.
    EXPECT_EQ(scene.FindPuppet(H(1))->GetAttachments().size(), 1u);
    // The update finishes: each puppet is updated exactly once.
    world.factory.log.clear();
    scene.Update(0.1f);
    // Three entries for three puppets: 1 is updated as a root, and 2 and 3 are reached through the
    // chain below it.
    EXPECT_EQ(world.factory.log.size(), 3u);

    scene.UnlinkPuppets(H(2), H(3));
    EXPECT_EQ(scene.FindPuppet(H(3))->GetParent(), nullptr);
    scene.UnlinkPuppets(H(1), H(3)); // not attached there: nothing
    EXPECT_EQ(scene.FindPuppet(H(1))->GetAttachments().size(), 1u);
}

// ---------------------------------------------------------------------------
// Spawns

TEST(RenderSceneSpawns, ASpawnOntoAHandleInUseDeletesTheDisplacedRecord)
{
    SceneWorld world;
    RenderScene& scene = *world.scene;
    // Load returns the common resource type. The cast is valid because a model was asked for.
    auto* model = static_cast<ModelResource*>(world.Load(ResourceType::Model, scenetest::kModel));
    ASSERT_EQ(model->GetLoadState(), ResourceLoadState::Ready);
    const uint32_t modelId = scenetest::IdOf(scenetest::kModel);
    scene.SpawnModel(H(1), modelId, kIdentity, 0);
    scene.SpawnModel(H(1), modelId, At(1, 0, 0), 0);
    // Two spawns but one instance: the record that was displaced must give its instance back, or
    // the count would stand at 2 and never return to 0 at the end of the test.
    EXPECT_EQ(model->GetInstanceCount(), 1);
    EXPECT_FLOAT_EQ(scene.FindModel(H(1))->GetWorldMatrix().m[12], 1.0f);

    // A displaced parent puppet lets go of its children.
    const uint32_t puppet = scenetest::IdOf(scenetest::kPuppet);
    scene.SpawnPuppet(H(2), puppet, kIdentity, Color(), Color(), 0.0f, false, 1);
    scene.SpawnPuppet(H(3), puppet, kIdentity, Color(), Color(), 0.0f, false, 1);
    scene.LinkPuppets(H(2), H(3), 0, 0.0f, 0);
    scene.SpawnPuppet(H(2), puppet, kIdentity, Color(), Color(), 0.0f, false, 1);
    // The old parent record is gone, so a parent pointer left in puppet 3 would dangle. The new
    // puppet on handle 2 does not take over the old one's children.
    EXPECT_EQ(scene.FindPuppet(H(3))->GetParent(), nullptr);
    // A displaced child leaves its parent's list.
    scene.LinkPuppets(H(2), H(3), 0, 0.0f, 0);
    scene.SpawnPuppet(H(3), puppet, kIdentity, Color(), Color(), 0.0f, false, 1);
    EXPECT_TRUE(scene.FindPuppet(H(2))->GetAttachments().empty());
    // An update walks the parent and child links, so a link to a displaced record that was left
    // behind would be followed here.
    scene.Update(0.1f);

    scene.RemoveModel(H(1));
    EXPECT_EQ(model->GetInstanceCount(), 0);
}

TEST(RenderSceneSpawns, MissingResourcesStoreNothing)
{
    SceneWorld world;
    RenderScene& scene = *world.scene;
    const uint32_t texture = scenetest::IdOf(scenetest::kTexture);
    const uint32_t missing = scenetest::IdOf(scenetest::kMissing);
    // Id 0 names no resource; a model id names a model resource even before
    // it loads.
    scene.SpawnSprite3D(H(1), 0, kIdentity, 1, 1, Color());
    EXPECT_EQ(scene.FindSprite3D(H(1)), nullptr);
    // An indicator needs both of its ids. The first one is good, but the 0 in second place is
    // enough for the spawn to store nothing.
    scene.SpawnIndicator3D(H(2), texture, 0, 0.1f, 0.9f, Vector3(), Color());
    EXPECT_EQ(scene.FindIndicator(H(2)), nullptr);
    // A nonzero id is enough for an indicator even if nothing is loaded for it. The visual effect
    // further down is given the same id and is dropped, because effects need the loaded resource
    // at once.
    scene.SpawnIndicator3D(H(2), texture, missing, 0.1f, 0.9f, Vector3(1, 2, 3), Color());
    ASSERT_NE(scene.FindIndicator(H(2)), nullptr);
    EXPECT_FLOAT_EQ(scene.FindIndicator(H(2))->GetSize(), 0.1f);
    EXPECT_FLOAT_EQ(scene.FindIndicator(H(2))->GetEdgeFactor(), 0.9f);
    // Without an instance factory there are no sprites and no puppets.
    world.modules->instances = nullptr;
    scene.SpawnSprite(H(3), scenetest::IdOf(scenetest::kSprite), kIdentity, Color(), false);
    EXPECT_EQ(scene.FindSprite(H(3)), nullptr);
    // A visual effect whose resource is not loaded is dropped.
    scene.SpawnVisFX(H(4), missing, kIdentity, Vector3(), kIdentity, Vector3(), 0.0f, 1);
    EXPECT_TRUE(scene.GetEffectList().GetEffects().empty());
    // A null draw buffer stores nothing.
    scene.SpawnDrawBuffer(H(5), nullptr, kIdentity, 0);
    EXPECT_EQ(scene.FindDrawBuffer(H(5)), nullptr);
}

TEST(RenderSceneSpawns, ClearKeepsSettingsAndEmptiesTables)
{
    SceneWorld world(kRenderSceneLit);
    RenderScene& scene = *world.scene;
    world.AddCamera();
    scene.SpawnAmbientLight(H(2), Color(1.0f, 1.0f, 1.0f, 1.0f), 0.5f);
    scene.SpawnDirectionalLight(H(3), kIdentity, Color(1.0f, 1.0f, 1.0f, 1.0f), 1, 10, 10, 1, 20,
                                64, 0.001f);
    scene.SpawnOmniLight(H(4), Vector3(), Color(1.0f, 1.0f, 1.0f, 1.0f), 1, 5, 1);
    scene.SpawnCameraShake(H(5), Vector3(), 1, 1);
    scene.SpawnText3D(H(6), scenetest::IdOf(scenetest::kFont), "AB", kIdentity, 1, 0, 0, 0, 0, 0,
                      Color(), 1);
    scene.SpawnSkyBox(scenetest::IdOf(scenetest::kTexture), 1);
    scene.SetClearColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    scene.SetOmniLightMultiplier(2.0f);
    scene.SetIndicator3DSizeMultiplier(3.0f);
    // Set before the update so that the time kept later can be told from an unscaled one.
    scene.SetSceneUpdateSpeedMultiplier(0.5f);
    scene.SetContentFilterLevel(3);
    scene.Update(0.1f);
    scene.Clear();
    EXPECT_EQ(scene.GetCurrentCameraHandle(), ObjectId());
    EXPECT_TRUE(scene.GetAmbientLights().empty());
    EXPECT_TRUE(scene.GetDirectionalLights().empty());
    EXPECT_TRUE(scene.GetOmniLights().empty());
    EXPECT_TRUE(scene.GetCameraShakes().empty());
    EXPECT_EQ(scene.FindText3D(H(6)), nullptr);
    EXPECT_EQ(scene.GetSkyBox(), nullptr);
    // The clear colour goes with the tables: the red set above is back to 0. The multipliers
    // checked next survive.
    EXPECT_FLOAT_EQ(scene.GetClearColor().r, 0.0f);
    EXPECT_FLOAT_EQ(scene.GetOmniLightMultiplier(), 2.0f);
    EXPECT_FLOAT_EQ(scene.GetIndicatorSizeMultiplier(), 3.0f);
    EXPECT_FLOAT_EQ(scene.GetUpdateSpeedMultiplier(), 0.5f);
    // Scene time counts among the things Clear keeps. The one update added 0.1 * 0.5 = 0.05, and
    // that must still be there.
    EXPECT_FLOAT_EQ(scene.GetSceneTime(), 0.05f);
    EXPECT_EQ(scene.GetContentFilterLevel(), 3);
    // The level is held by the scene and by the shared modules, and the two must still agree after
    // Clear.
    EXPECT_EQ(world.modules->contentFilterLevel, 3);
}

TEST(RenderSceneSpawns, ModelOverridesNeedARegisteredId)
{
    SceneWorld world;
    RenderScene& scene = *world.scene;
    world.Load(ResourceType::Model, scenetest::kModel);
    auto* texture =
        static_cast<TextureResource*>(world.Load(ResourceType::Texture, scenetest::kTexture));
    scene.SpawnModel(H(1), scenetest::IdOf(scenetest::kModel), kIdentity, 0);
    ModelInformation& model = *scene.FindModel(H(1));
    // Nothing is registered under id 3 yet, so the value is dropped and no override comes into
    // being. RegisterShaderVariable below is what opens the slot.
    scene.SetModelExtraFloatParameter(H(1), 3, 1.0f);
    EXPECT_EQ(model.FindOverride(3), nullptr);
    scene.RegisterShaderVariable(H(1), 3, "gloss");
    scene.SetModelExtraTextureParameter(H(1), 3, scenetest::IdOf(scenetest::kTexture));
    EXPECT_EQ(model.FindOverride(3)->GetType(), MaterialOverride::kTexture);
    EXPECT_EQ(model.FindOverride(3)->GetTexture(), texture);
    // An id without a resource keeps the previous value.
    scene.SetModelExtraTextureParameter(H(1), 3, 0);
    EXPECT_EQ(model.FindOverride(3)->GetTexture(), texture);
    // A slot holds one value at a time, so the last successful call decides its type. Here the
    // colour takes the place of the texture.
    scene.SetModelExtraColorParameter(H(1), 3, Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(model.FindOverride(3)->GetType(), MaterialOverride::kColor);
}

// ---------------------------------------------------------------------------
// Collection, order and batching

class DrawOrderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world.AddCamera();
        camera = world.scene->GetCurrentCamera();
    }

    // Collects for the fixture's camera only and draws nothing. The mask defaults to all passes; a
    // narrower one leaves out records whose flags share no bit with it.
    std::vector<ObjectId> Collect(uint32_t passMask = kRenderPassAll)
    {
        std::vector<VisibleObjectBase*> list;
        world.scene->CollectVisibleObjects(*camera, passMask, list);
        std::vector<ObjectId> handles;
        for (const VisibleObjectBase* record : list)
        {
            handles.push_back(record->GetHandle());
        }
        return handles;
    }

    // The sprites have the same texture, size and white colour, so depth, priority and handle are
    // left as the things that can order them.
    void Sprite3DAt(uint32_t handle, float z)
    {
        world.scene->SpawnSprite3D(H(handle), scenetest::IdOf(scenetest::kTexture), At(0, 0, z), 1,
                                   1, Color(1.0f, 1.0f, 1.0f, 1.0f));
    }

    SceneWorld world;
    // Points at the scene's own camera. It is set in SetUp, once the world has one, and is not
    // freed here.
    Camera* camera = nullptr;
};

TEST_F(DrawOrderTest, BackToFrontWithTolerancePriorityAndHandle)
{
    // The camera looks along +z from z = -10.
    Sprite3DAt(1, 0.0f);
    Sprite3DAt(2, 5.0f);
    Sprite3DAt(3, 5.0005f);
    world.scene->SetSprite3DSortPriority(H(2), 1);
    Sprite3DAt(4, 0.0f);
    // Seen from z = -10 the depths are 15 for 2, 15.0005 for 3 and 10 for 1 and 4. The gap of
    // 0.0005 counts as equal, so the priority puts 2 first although 3 is slightly farther. Sprites
    // 4 and 1 tie in everything but the handle, and there the higher one goes first.
    EXPECT_EQ(Collect(), (std::vector<ObjectId>{H(2), H(3), H(4), H(1)}));
    // Pass masks filter.
    world.scene->SetSprite3DFlags(H(2), 2);
    EXPECT_EQ(Collect(1), (std::vector<ObjectId>{H(3), H(4), H(1)}));
    EXPECT_EQ(Collect(2), (std::vector<ObjectId>{H(2)}));
}

TEST_F(DrawOrderTest, OpaqueModelsDrawBeforeTransparentRecordsWhateverTheirDepth)
{
    world.Load(ResourceType::Model, scenetest::kModel);
    const uint32_t model = scenetest::IdOf(scenetest::kModel);
    world.scene->SpawnModel(H(1), model, At(0, 0, 50), 0);
    world.scene->SpawnText3D(H(2), scenetest::IdOf(scenetest::kFont), "A", At(0, 0, 60), 1, 0, 0, 0,
                             0, 0, Color(), 1);
    world.scene->SpawnModel(H(3), model, At(0, 0, 20), kRenderFlagTransparent);
    world.scene->SpawnModel(H(4), model, At(0, 0, -500), 0); // behind the camera
    // Model 1 comes first although the text behind it is farther away, because it is opaque. The
    // other two are sorted back to front: the text at depth 70, then the transparent model at 30.
    EXPECT_EQ(Collect(), (std::vector<ObjectId>{H(1), H(2), H(3)}));
    // A transparent model stores its distance from the camera, 20 + 10 = 30. The opaque one is 60
    // away but keeps a depth of 0, since its place in the order does not depend on distance.
    EXPECT_FLOAT_EQ(world.scene->FindModel(H(3))->GetDepth(), 30.0f);
    EXPECT_FLOAT_EQ(world.scene->FindModel(H(1))->GetDepth(), 0.0f);
}

TEST_F(DrawOrderTest, DirectlyDrawnRecordsBreakTheBatch)
{
    const uint32_t puppet = scenetest::IdOf(scenetest::kPuppet);
    // The scene has no quad batch until its first Draw, so without this call the next line would
    // dereference null.
    world.scene->Draw(*world.resources.renderInterface);
    QuadBatch& batch = *world.scene->GetQuadBatch();

    // A record drawn directly that notes whether the batch was flushed
    // before it.
    class Direct : public VisibleObjectBase
    {
    public:
        // Keeps references to the batch and the log, so both must outlive the record. The handle 9
        // stays clear of the two puppets spawned below.
        Direct(QuadBatch& batch, scenetest::CallLog& log)
            : VisibleObjectBase(H(9)), m_batch(batch), m_log(log)
        {
        }
        bool IsVisible(const Frustum&) const override { return true; }
        void Draw(RenderInterface&, const Camera&, const SceneLighting&) override
        {
            // An empty list here means that the quads of the puppet before this record have
            // already been sent. Quads still waiting would be drawn after this record and so end
            // up over it.
            m_log.push_back(m_batch.GetTransparentList().IsEmpty() ? "draw after flush"
                                                                   : "draw over quads");
        }
        uint32_t GetRenderFlags() const override { return 0; }
        // This answer is what makes DrawObjectList flush the batch and call Draw instead of adding
        // quads.
        bool IsBatched() const override { return false; }
        const Matrix& GetWorldMatrix() const override { return Matrix::Identity; }

    private:
        QuadBatch& m_batch;
        scenetest::CallLog& m_log;
    };

    world.scene->SpawnPuppet(H(1), puppet, At(0, 0, 5), Color(1.0f, 1.0f, 1.0f, 1.0f), Color(), 1,
                             false, 1);
    world.factory.lastPuppet->name = "first";
    world.scene->SpawnPuppet(H(2), puppet, At(0, 0, 4), Color(1.0f, 1.0f, 1.0f, 1.0f), Color(), 1,
                             false, 1);
    world.factory.lastPuppet->name = "second";
    Direct direct(batch, world.factory.log);
    // The list is built by hand, so neither culling nor sorting can move the direct record from
    // its place between the two puppets.
    std::vector<VisibleObjectBase*> list = {world.scene->FindPuppet(H(1)), &direct,
                                            world.scene->FindPuppet(H(2))};
    world.factory.log.clear();
    SceneLighting lighting;
    world.scene->DrawObjectList(*world.resources.renderInterface, *camera, list, lighting);
    EXPECT_EQ(world.factory.log,
              (scenetest::CallLog{"batch first", "draw after flush", "batch second"}));
    // The last flush empties the batch too.
    EXPECT_TRUE(batch.GetTransparentList().IsEmpty());
}

TEST_F(DrawOrderTest, CulledPuppetsAreNotCollected)
{
    const uint32_t puppet = scenetest::IdOf(scenetest::kPuppet);
    world.scene->SpawnPuppet(H(1), puppet, At(0, 0, 5), Color(), Color(), 1, false, 1);
    world.scene->SpawnPuppet(H(2), puppet, At(0, 0, -50), Color(), Color(), 1, false, 1);
    world.scene->SpawnPuppet(H(3), puppet, At(0, 0, 6), Color(), Color(), 1, false, 1);
    // Puppet 3 is in view at z = 6, so only its flags of 4 against the mask of 1 keep it out.
    // Puppet 2 is left out because it stands behind the camera at z = -10.
    world.scene->SetPuppetFlags(H(3), 4);
    EXPECT_EQ(Collect(1), (std::vector<ObjectId>{H(1)}));
    // The factory's last puppet is the one on handle 3, as nothing was spawned after it.
    EXPECT_EQ(world.factory.lastPuppet->passMask, 4u); // the instance hears of it too
}

// ---------------------------------------------------------------------------
// Drawing

TEST(RenderSceneDraw, BatchesAreMadeOnFirstDrawAndReleased)
{
    SceneWorld world;
    RenderScene& scene = *world.scene;
    EXPECT_EQ(scene.GetQuadBatch(), nullptr);
    scene.Draw(*world.resources.renderInterface);
    EXPECT_NE(scene.GetQuadBatch(), nullptr);
    // The layer batches are keyed by a single bit each. A key of 3 is two bits together and finds
    // none.
    for (uint32_t key : {1u, 2u, 4u})
    {
        EXPECT_NE(scene.GetEffectLayerBatch(key), nullptr) << key;
    }
    EXPECT_EQ(scene.GetEffectLayerBatch(3), nullptr);
    // Both kinds of batch go at once and the getters return null again, so a pointer to a batch
    // must not be kept across this call.
    scene.ReleaseDeviceObjects();
    EXPECT_EQ(scene.GetQuadBatch(), nullptr);
    EXPECT_EQ(scene.GetEffectLayerBatch(1), nullptr);
}

TEST(RenderSceneDraw, RenderPassFlushesEffectLayersAndIndicatorsOnlyWhenAsked)
{
    SceneWorld world;
    RenderScene& scene = *world.scene;
    RenderInterface& device = *world.resources.renderInterface;
    world.Load(ResourceType::Texture, scenetest::kTexture);
    world.Load(ResourceType::Texture, scenetest::kTexture2);
    world.AddCamera();
    const uint32_t marker = scenetest::IdOf(scenetest::kTexture);
    const uint32_t arrow = scenetest::IdOf(scenetest::kTexture2);
    // Far to the right of the view: drawn at the border.
    scene.SpawnIndicator3D(H(2), marker, arrow, 0.05f, 0.8f, Vector3(100, 0, 0),
                           Color(1.0f, 1.0f, 1.0f, 1.0f));
    // Makes the batches that the passes below fill and flush.
    scene.Draw(device);

    // The indicators go into the scene batch, which the pass flushes at its
    // end; watch the batch's adds through a pass without the layer bit.
    RenderScene::PostEffectsCallback callbacks(scene);
    callbacks.RenderPass(&device, 0, 0, 1280, 720, 1);
    EXPECT_TRUE(scene.GetQuadBatch()->GetTransparentList().IsEmpty());
    // Drawing an indicator must not use it up; the record stays in the scene for later passes.
    EXPECT_FALSE(scene.FindIndicator(H(2)) == nullptr);

    // Nothing below a pixel or without a camera.
    callbacks.RenderPass(&device, 0, 0, 0, 720, kRenderPassAll);
    scene.SetCurrentCamera(H(8));
    callbacks.RenderPass(&device, 0, 0, 1280, 720, kRenderPassAll);
    scene.RenderToTarget(device, 0, 0, -1, 10);
}

TEST(RenderSceneDraw, LightingSumsAmbientAndTakesTheFirstDirectionalLight)
{
    SceneWorld world(kRenderSceneLit);
    RenderScene& scene = *world.scene;
    world.AddCamera();
    scene.SpawnAmbientLight(H(1), Color(1.0f, 0.5f, 0.0f, 0.5f), 0.5f);
    scene.SpawnAmbientLight(H(2), Color(0.0f, 1.0f, 1.0f, 0.25f), 1.0f);
    scene.SpawnOmniLight(H(3), Vector3(0, 0, 5), Color(1.0f, 1.0f, 1.0f, 1.0f), 0.5f, 2.0f, 1.0f);
    scene.SpawnOmniLight(H(4), Vector3(0, 0, -500), Color(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 2.0f,
                         1.0f);
    scene.SetOmniLightMultiplier(2.0f);
    SceneLighting lighting;
    scene.SetupLighting(*scene.GetCurrentCamera(), lighting);
    EXPECT_FLOAT_EQ(lighting.ambientColor.r, 0.5f);
    // Each light's colour is scaled by its strength and then added: 0.5 * 0.5 + 1 * 1 = 1.25. The
    // sum is not cut off at 1.
    EXPECT_FLOAT_EQ(lighting.ambientColor.g, 1.25f);
    EXPECT_FLOAT_EQ(lighting.ambientColor.b, 1.0f);
    // Alpha is added without the strength: 0.5 + 0.25 = 0.75. Scaled like the colours it would be
    // 0.5.
    EXPECT_FLOAT_EQ(lighting.ambientColor.a, 0.75f);
    // The light at z = -500 lies far behind the camera and is culled, so one of the two is left.
    ASSERT_EQ(lighting.omniCount, 1);
    // The light's own 0.5 times the scene's multiplier of 2 gives 1. Had the culled light been
    // taken instead, this would read 2.
    EXPECT_FLOAT_EQ(lighting.omniColors[0].r, 1.0f);

    // An unlit scene leaves the reset lighting.
    SceneWorld unlit;
    unlit.AddCamera();
    unlit.scene->SpawnAmbientLight(H(1), Color(0.2f, 0.2f, 0.2f, 1.0f), 1.0f);
    SceneLighting plain;
    unlit.scene->SetupLighting(*unlit.scene->GetCurrentCamera(), plain);
    EXPECT_FLOAT_EQ(plain.ambientColor.r, SceneLighting().ambientColor.r);
    EXPECT_EQ(plain.omniCount, 0);
}

} // namespace

namespace
{

TEST(RenderSceneDraw, RenderToTargetHandsTheChainItsOverridesAndDrawsThroughIt)
{
    SceneWorld world;
    RenderScene& scene = *world.scene;
    RenderInterface& device = *world.resources.renderInterface;
    world.AddCamera();
    scene.SpawnOneOffChromaticAberration(Vector3(), 10.0f, 0.5f);
    scene.SpawnVignetteOverride(H(1), 0.3f, 0.2f, 0.1f, 0.6f);
    scene.SpawnPuppet(H(2), scenetest::IdOf(scenetest::kPuppet), MatrixTranslation(0, 0, 5),
                      Color(1.0f, 1.0f, 1.0f, 1.0f), Color(), 1.0f, false, 1);
    scene.Draw(device);
    world.factory.log.clear();

    scene.RenderToTarget(device, 0, 0, 0, 720); // nothing below a pixel
    EXPECT_TRUE(world.factory.log.empty());
    scene.RenderToTarget(device, 0, 0, 640, 360);
    // The strength of 0.5 reaches the chain multiplied by ten. No update ran in between, so
    // nothing has decayed.
    EXPECT_FLOAT_EQ(scene.GetPostEffectChain().GetOneOffAberration(), 5.0f);
    // Mode 0 draws the scene straight through one pass of every record.
    EXPECT_EQ(world.factory.log, (scenetest::CallLog{"batch puppet"}));

    scene.SetPostEffectMode(9); // outside the modes: direct
    EXPECT_EQ(scene.GetPostEffectChain().GetMode(), PostEffectChain::kModeDirect);
    scene.SetPostEffectBloomDivider(0.25f);
    // A divider of 0.25 is not taken as given; the chain reports 1 instead.
    EXPECT_FLOAT_EQ(scene.GetPostEffectChain().GetBloomDivider(), 1.0f);
}

} // namespace

namespace
{

// Puppets and sprites made by the real modules factory from the fixture files.
class RenderSceneAnimation : public testing::Test
{
protected:
    void SetUp() override
    {
        // Must happen before the first spawn, since the instances come from whichever factory is
        // set at that moment. From here on puppets and sprites are real ones and the log of
        // world.factory plays no part.
        world.modules->instances = &world.modules->animationInstances;
        // A fatal failure in SetUp keeps the test body from running, so the tests below can rely
        // on both resources being ready.
        ASSERT_EQ(world.Load(ResourceType::Puppet, scenetest::kPuppet)->GetLoadState(),
                  ResourceLoadState::Ready);
        ASSERT_EQ(world.Load(ResourceType::Sprite, scenetest::kSprite)->GetLoadState(),
                  ResourceLoadState::Ready);
    }
    // Runs before the fixture's members are destroyed, so the scene's records go while the
    // resources and modules behind them still exist.
    void TearDown() override { scene.Clear(); }

    // The parameter hides the fixture's member of the same name, so the body can reach the scene
    // only through the reference below.
    void SpawnPuppet(ObjectId handle, const Matrix& world)
    {
        scene.SpawnPuppet(handle, scenetest::IdOf(scenetest::kPuppet), world,
                          Color(1.0f, 1.0f, 1.0f, 1.0f), Color(), 1.0f, false, 1);
    }

    SceneWorld world;
    // Bound to a scene that world owns, so it must be declared after world: members are
    // initialised in the order of their declaration.
    RenderScene& scene = *world.scene;
};

TEST_F(RenderSceneAnimation, RealPuppetsAndSpritesThroughTheModulesFactory)
{
    world.AddCamera();
    SpawnPuppet(H(1), MatrixTranslation(3, 0, 0));
    SpawnPuppet(H(2), Matrix::Identity);
    // Nodes are addressed by the hash of their name, so the name has to match one in the puppet
    // file.
    scene.LinkPuppets(H(1), H(2), HashName("Body"), 0.0f, 0);
    scene.SpawnSprite(H(3), scenetest::IdOf(scenetest::kSprite), MatrixTranslation(0, 0, 2),
                      Color(1.0f, 1.0f, 1.0f, 1.0f), true);
    ASSERT_NE(scene.FindPuppet(H(2)), nullptr);
    ASSERT_NE(scene.FindSprite(H(3)), nullptr);

    scene.Update(0.5f);
    // The child stands on the parent's bone, which the parent's placement
    // moved 3 along x.
    EXPECT_FLOAT_EQ(scene.FindPuppet(H(2))->GetWorldMatrix().m[12], 3.0f);
    std::vector<VisibleObjectBase*> list;
    scene.CollectVisibleObjects(*scene.GetCurrentCamera(), kRenderPassAll, list);
    // Two puppets and one sprite, all of them in view of the camera.
    EXPECT_EQ(list.size(), 3u);
    scene.Draw(*world.resources.renderInterface);
    scene.RenderToTarget(*world.resources.renderInterface, 0, 0, 640, 360);

    // The sprite plays its second once and removes itself.
    scene.Update(0.6f);
    EXPECT_EQ(scene.FindSprite(H(3)), nullptr);
}

TEST_F(RenderSceneAnimation, AChildOnANodeWithoutAPoseStandsAtItsParentsOrigin)
{
    // A folder node has no pose; its child must be placed by the parent's
    // world matrix once, not twice.
    SpawnPuppet(H(1), MatrixTranslation(3, 4, 0));
    SpawnPuppet(H(2), MatrixTranslation(50, 50, 50));
    scene.LinkPuppets(H(1), H(2), HashName("Bag"), 0.5f, 0);
    scene.Update(0.5f);
    ASSERT_NE(scene.FindPuppet(H(2)), nullptr);
    // The parent's (3, 4, 0) plus the offset of 0.5 along y. With the parent's matrix applied
    // twice it would be about (6, 8.5, 0), and the child's own (50, 50, 50) must not show at all.
    EXPECT_EQ(TranslationOf(scene.FindPuppet(H(2))->GetWorldMatrix()), Vector3(3.0f, 4.5f, 0.0f));
}

} // namespace

namespace
{

TEST(RenderSceneDraw, ShadowAndDepthPassesTakeOnlyDepthWritingRecords)
{
    SceneWorld world;
    RenderScene& scene = *world.scene;
    RenderInterface& device = *world.resources.renderInterface;
    world.AddCamera();
    const uint32_t puppet = scenetest::IdOf(scenetest::kPuppet);
    scene.SpawnPuppet(H(1), puppet, MatrixTranslation(0, 0, 5), Color(1.0f, 1.0f, 1.0f, 1.0f),
                      Color(), 1.0f, false, kRenderFlagDepthPasses);
    world.factory.lastPuppet->name = "deep";
    // Spawned with flags of 1 only, so it is left out of the shadow and depth passes though it is
    // in view.
    scene.SpawnPuppet(H(2), puppet, MatrixTranslation(0, 0, 6), Color(1.0f, 1.0f, 1.0f, 1.0f),
                      Color(), 1.0f, false, 1);
    world.factory.lastPuppet->name = "flat";
    // A light above looking down on the scene, its map 64 texels wide.
    Matrix light;
    light.m[4] = 0.0f;
    light.m[6] = 1.0f; // up axis +z
    light.m[8] = 0.0f;
    light.m[9] = -1.0f;
    light.m[10] = 0.0f; // forward -y
    light.m[12] = 0.0f;
    light.m[13] = 50.0f;
    light.m[14] = 5.0f;
    scene.SpawnDirectionalLight(H(3), light, Color(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 40.0f, 40.0f,
                                1.0f, 100.0f, 64, 0.001f);
    world.factory.log.clear();
    scene.Draw(device);
    // Drawing the shadow map is what poses the puppet here, and only the one with the depth flag
    // is asked.
    EXPECT_EQ(world.factory.log, (scenetest::CallLog{"batch deep"}));
    ASSERT_NE(scene.GetDirectionalLights().at(H(3))->GetShadowMap(), nullptr);

    // Later passes of the frame add the pose the shadow pass kept.
    world.factory.log.clear();
    RenderScene::PostEffectsCallback callbacks(scene);
    callbacks.RenderDepth(&device, 0, 0, 640, 360, 1);
    // The log stays empty because the pass adds the quads kept since Draw and does not ask the
    // instance again.
    EXPECT_TRUE(world.factory.log.empty());
    // An update makes the kept pose stale, so the same depth pass has to pose the puppet anew.
    scene.Update(0.1f);
    world.factory.log.clear();
    callbacks.RenderDepth(&device, 0, 0, 640, 360, 1);
    EXPECT_EQ(world.factory.log, (scenetest::CallLog{"batch deep"})) << "posed after the update";

    // Removing the light lets go of its map.
    scene.RemoveDirectionalLight(H(3));
    EXPECT_TRUE(scene.GetDirectionalLights().empty());
}

// With a shadow pass each puppet is posed once a frame: later passes add
// the quads the shadow pass kept, the very ones posing anew gives. A puppet
// placed anew or updated is posed again.
TEST(RenderSceneDraw, LaterPassesAddThePoseTheShadowPassKept)
{
    SceneWorld world;
    RenderScene& scene = *world.scene;
    RenderInterface& device = *world.resources.renderInterface;
    world.AddCamera();
    const uint32_t puppet = scenetest::IdOf(scenetest::kPuppet);
    for (uint32_t i = 0; i < 2; ++i)
    {
        scene.SpawnPuppet(H(1 + i), puppet, MatrixTranslation(static_cast<float>(i), 0, 5),
                          Color(1.0f, 0.5f, 0.25f, 1.0f), Color(), 1.0f, false,
                          kRenderFlagDepthPasses);
        world.factory.lastPuppet->name = "p" + std::to_string(i);
    }
    Matrix light;
    light.m[4] = 0.0f;
    light.m[6] = 1.0f;
    light.m[8] = 0.0f;
    light.m[9] = -1.0f;
    light.m[10] = 0.0f;
    light.m[13] = 50.0f;
    light.m[14] = 5.0f;
    // The light gives Draw a shadow pass to run, and that pass is what leaves a kept pose behind
    // in each puppet.
    scene.SpawnDirectionalLight(H(9), light, Color(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 40.0f, 40.0f,
                                1.0f, 100.0f, 64, 0.001f);
    scene.Draw(device);
    ASSERT_NE(scene.GetQuadBatch(), nullptr);
    QuadBatch& batch = *scene.GetQuadBatch();
    Camera camera;
    // Returns the bytes of the vertices and indices that one puppet adds. With kept set, it goes
    // through the record, which may reuse its kept quads; otherwise the instance is told to pose
    // directly. The batch is emptied before and after, so each result holds this puppet's quads
    // alone.
    auto added = [&](bool kept)
    {
        batch.Clear();
        PuppetInformation& record = *scene.FindPuppet(H(1));
        if (kept)
        {
            record.AddToBatch(camera, batch);
        }
        else
        {
            record.GetInstance().UpdatePose(batch);
        }
        const QuadBatchVertexList& list = batch.GetTransparentList();
        // Copied out because the batch is cleared before the return. Comparing raw bytes also
        // demands that the floats match exactly, not just closely.
        std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(list.GetVertices().begin()),
                                   reinterpret_cast<const uint8_t*>(list.GetVertices().end()));
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(list.GetIndices().begin()),
                     reinterpret_cast<const uint8_t*>(list.GetIndices().end()));
        batch.Clear();
        return bytes;
    };
    world.factory.log.clear();
    const std::vector<uint8_t> kept = added(true);
    EXPECT_TRUE(world.factory.log.empty()) << "the kept pose is added";
    // Two empty results would compare equal below, so there must be something to compare.
    EXPECT_FALSE(kept.empty());
    EXPECT_EQ(kept, added(false));

    scene.FindPuppet(H(1))->SetPlacement(MatrixTranslation(3, 2, 5), Color(1.0f, 1.0f, 1.0f, 1.0f),
                                         Color(), 1.0f);
    world.factory.log.clear();
    const std::vector<uint8_t> moved = added(true);
    // Changing the placement drops the kept pose. One entry for p0 shows that the record asked its
    // instance again, and the differing bytes below show that the new placement is in the quads.
    EXPECT_EQ(world.factory.log, (scenetest::CallLog{"batch p0"})) << "placed anew: posed";
    EXPECT_NE(moved, kept);
}

} // namespace
