/*
 * Takes effects through their whole life in a list: spawning from loaded resources, updating,
 * sorting, drawing by layer, finishing and going back to the pools. The fixture writes four effect
 * files and a grid texture to an archive and loads only the short flash effect; tests load the
 * others as they need them. A full frame runs Update, RemoveFinished, Draw and DrawLayer in that
 * order: Draw sorts by distance from the camera, and DrawLayer adds the quads to the batch. Pool
 * counts taken before and after show whether objects were handed back.
 */
#include "visfx/VisualEffectList.h"

#include <cmath>

#include <gtest/gtest.h>

#include "VisFXTestSupport.h"
#include "render/Camera.h"
#include "resources/VisualEffectResource.h"
#include "visfx/Billboard.h"
#include "visfx/EffectRng.h"
#include "visfx/ParticlePool.h"
#include "visfx/Particles.h"
#include "visfx/PlacementTransforms.h"
#include "visfx/VisEffect.h"

namespace fxtest
{
namespace
{

using formats::FxFloatCurve;

// Source tree: a root, a static node 1 unit up, a billboard on it showing
// one random frame of a 2 x 2 grid. Target tree: a bare root.
FxFile BillboardEffect(int32_t version, float lifetime = 0.5f)
{
    FxFile file;
    file.version = version;
    FxTransform stat("STAT");
    stat.localMatrix = MatrixTranslation(0, 0, 1);
    FxRender billboard("BILL");
    billboard.common.texture = "DATA:Textures\\Grid.tex";
    billboard.common.lifetimeMin = billboard.common.lifetimeMax = lifetime;
    billboard.common.alpha = FxFloatCurve::Constant(1.0f);
    billboard.common.frameMode = 2;
    billboard.common.frameColumns = 2;
    billboard.common.frameRows = 2;
    // This is the distance from the centre to an edge, so the quad is 1 unit wide: the drawing
    // test finds its corners 0.5 along the camera's right and up axes.
    billboard.billboard.sizeOverLife = FxFloatCurve::Constant(0.5f);
    stat.renders.push_back(billboard);
    file.source.children.push_back(stat);
    file.source.renders.push_back(FxRender("BILL")); // no texture: never drawn
    // The same lifetime as the textured billboard, so this one does not keep the effect running
    // any longer.
    file.source.renders.back().common.lifetimeMin = lifetime;
    file.source.renders.back().common.lifetimeMax = lifetime;
    return file;
}

// A looping particle effect.
FxFile LoopingSparks()
{
    FxFile file;
    FxRender sparks("PART");
    sparks.common.looping = true;
    sparks.common.alpha = FxFloatCurve::Constant(1.0f);
    sparks.common.texture = "DATA:Textures\\Grid.tex";
    sparks.particles.minLifetime = sparks.particles.maxLifetime = 0.5f;
    // At 60 particles a second living 0.5 s each, about 30 are alive once emission is steady.
    sparks.particles.emissionRate = FxFloatCurve::Constant(60.0f);
    file.source.renders.push_back(sparks);
    return file;
}

// A snapshot taken on construction: build one before and one after, then compare. Most fields
// count objects in use, but records counts free particle records, with -1 before that pool exists.
// Both snapshots therefore have to lie on the same side of the pool's initialization, or they
// differ without any leak.
struct PoolCounts
{
    int effects = VisEffect::Pool().InUse();
    int roots = RootTransform::Pool().InUse();
    int statics = StaticTransform::Pool().InUse();
    int billboards = Billboard::Pool().InUse();
    int particles = Particles::Pool().InUse();
    int records = ParticlePool::IsInitialized() ? ParticlePool::CountFree() : -1;

    bool operator==(const PoolCounts&) const = default;
};

// Tests keep their lists as locals, so the effects are destroyed before the world that holds the
// templates they point into. A list that outlived the fixture's world would break this.
class VisualEffectListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SeedEffectRng();
        world.AddTexture("Textures\\Grid.tex");
        world.Add("Effects\\Flash.fx", BillboardEffect(1012).Build());
        world.Add("Effects\\Old.fx", BillboardEffect(1004).Build());
        world.Add("Effects\\Long.fx", BillboardEffect(1028, 5.0f).Build());
        world.Add("Effects\\Sparks.fx", LoopingSparks().Build());
        world.Open();
        flash = world.Load("Effects\\Flash.fx");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use flash
        // without checking its state again.
        ASSERT_EQ(flash->GetLoadState(), ResourceLoadState::Ready);
        camera.SetPosition(Vector3(0, -20, 1));
        camera.SetTarget(Vector3(0, 0, 1));
    }

    // Places the source tree at the given point and the target tree at the origin, both at rest,
    // with parameter 0. The result is null when the list refuses the resource.
    VisEffect* Spawn(VisualEffectList& list, uint32_t handle, VisualEffectResource* resource,
                     const Vector3& at = Vector3(), uint32_t layers = 1)
    {
        return list.Spawn(ObjectId(handle), resource, MatrixTranslationVector(at), Vector3(),
                          Matrix::Identity, Vector3(), 0.0f, layers);
    }

    EffectWorld world;
    VisualEffectResource* flash = nullptr;
    Camera camera;
    Batch batch;
};

TEST_F(VisualEffectListTest, AnEffectSpawnsUpdatesDrawsAndDiesBackIntoThePools)
{
    // Taken after loading, so only running instances make a difference. The inner block destroys
    // the list before the counts are compared.
    const PoolCounts before;
    {
        VisualEffectList list;
        VisEffect* effect = Spawn(list, 77, flash, Vector3(2, 0, 0));
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(list.Find(ObjectId(77)), effect);
        EXPECT_EQ(VisEffect::Pool().InUse(), before.effects + 1);
        EXPECT_EQ(StaticTransform::Pool().InUse(), before.statics + 1);
        // One billboard hangs on the static node and the untextured one on the root, so two leave
        // the pool.
        EXPECT_EQ(Billboard::Pool().InUse(), before.billboards + 2);

        // Not drawn before its first update.
        list.Draw(camera);
        list.DrawLayer(camera, batch.batch, 1);
        EXPECT_EQ(batch.QuadCount(), 0u);

        list.Update(0.1f);
        list.RemoveFinished();
        list.Draw(camera);
        list.DrawLayer(camera, batch.batch, 1);
        ASSERT_EQ(batch.QuadCount(), 1u); // the untextured billboard draws nothing
        // The spawn point gives x = 2 and the static node adds 1 unit of height. With v pointing
        // down, corner 0 is at the bottom left and the others follow by way of the bottom right.
        const Vector3 p(2, 0, 1);
        const Vector3 h = camera.GetRight() * 0.5f;
        const Vector3 v = -camera.GetUpAxis() * 0.5f;
        const QuadCorners q = CornersOf(batch, 0);
        ExpectNear(q.p[0], p + v - h);
        ExpectNear(q.p[1], p + v + h);
        ExpectNear(q.p[2], p - v + h);
        ExpectNear(q.p[3], p - v - h);
        // One frame of the 2 x 2 grid picked by the seed, pulled in by the
        // 4 x 4 texture's half texels (0.125): c0, c1, c3, c2 on corners 0-3.
        auto* billboard = effect->GetSourceRoot()->GetChild(0)->GetRenderObject(0);
        // Frame 3, for example, is column 1, row 1: left and top are 0.5 + 0.125 = 0.625, right
        // and bottom 0.875. A cell is 0.5 wide and loses 0.125 on each side, which leaves 0.25.
        // All these values are eighths, which a float holds exactly, so the UVs can be compared
        // without a tolerance.
        const int32_t frame = billboard->GetSeed() % 4;
        const float left = static_cast<float>(frame % 2) / 2.0f + 0.125f;
        const float top = static_cast<float>(frame / 2) / 2.0f + 0.125f;
        const float right = left + 0.25f;
        const float bottom = top + 0.25f;
        EXPECT_EQ(batch.Vertex(0, 0).uv, Vector2(left, top));
        EXPECT_EQ(batch.Vertex(0, 1).uv, Vector2(right, top));
        EXPECT_EQ(batch.Vertex(0, 2).uv, Vector2(right, bottom));
        EXPECT_EQ(batch.Vertex(0, 3).uv, Vector2(left, bottom));

        // Its billboards live 0.5 s.
        for (int i = 0; i < 5; ++i)
        {
            // With the update before the drawing, this makes six steps, 0.6 s in all. The extra
            // step keeps rounding in the summed times from deciding whether the 0.5 s life is
            // over.
            list.Update(0.1f);
            list.RemoveFinished();
        }
        EXPECT_TRUE(list.GetEffects().empty());
        EXPECT_EQ(list.Find(ObjectId(77)), nullptr);
    }
    EXPECT_EQ(PoolCounts(), before);
}

TEST_F(VisualEffectListTest, ARunningEffectOutlivesAReleaseAndReloadOfItsFileAndTexture)
{
    // Unload commands (and stack pops) release an effect's file and its
    // texture while a scene still runs the effect. The trees stay (running
    // objects point into them); the texture's view goes, and drawing waits
    // for it to come back.
    VisualEffectResource* resource = world.Load("Effects\\Long.fx");
    ASSERT_EQ(resource->GetLoadState(), ResourceLoadState::Ready);
    VisualEffectList list;
    VisEffect* effect = Spawn(list, 5, resource);
    ASSERT_NE(effect, nullptr);
    // Each call also ages the effect by 0.1 s. The three calls add up to 0.3 s of its 5 s life, so
    // a count of 0 cannot come from the effect having ended.
    auto draw = [&]
    {
        batch.Clear();
        list.Update(0.1f);
        list.RemoveFinished();
        list.Draw(camera);
        list.DrawLayer(camera, batch.batch, 1);
        return batch.QuadCount();
    };
    ASSERT_EQ(draw(), 1u);

    ResourceObject* texture =
        world.manager->GetResource(ResourceType::Texture, EffectWorld::IdOf("Textures\\Grid.tex"));
    world.manager->UnloadResource(EffectWorld::IdOf("Effects\\Long.fx"));
    world.manager->UnloadResource(texture->GetFilenameId());
    ASSERT_EQ(texture->GetLoadState(), ResourceLoadState::Unloaded);
    EXPECT_EQ(draw(), 0u); // asking for the texture queues it again
    EXPECT_EQ(list.Find(ObjectId(5)), effect);

    world.Settle(texture);
    // Drawing asked only for the texture, so the effect's file is still released after the texture
    // has settled, although its running effect draws on.
    EXPECT_FALSE(resource->IsReady()); // as a spawn would ask
    world.Settle(resource);
    ASSERT_TRUE(resource->IsReady());
    EXPECT_EQ(draw(), 1u);
    EXPECT_EQ(list.Find(ObjectId(5)), effect);
    // And the reloaded file spawns as before.
    EXPECT_NE(Spawn(list, 6, resource), nullptr);
}

TEST_F(VisualEffectListTest, OldFilesLoadWithoutTheFieldsTheirVersionLacks)
{
    VisualEffectResource* old = world.Load("Effects\\Old.fx");
    ASSERT_EQ(old->GetLoadState(), ResourceLoadState::Ready);
    EXPECT_EQ(old->GetVersion(), 1004);
    VisualEffectList list;
    ASSERT_NE(Spawn(list, 1, old), nullptr);
    list.Update(0.1f);
    list.Draw(camera);
    list.DrawLayer(camera, batch.batch, 1);
    // Old.fx is built from the same record as Flash.fx, only in an older version. One quad shows
    // that the texture, alpha and size still arrive.
    EXPECT_EQ(batch.QuadCount(), 1u);
}

TEST_F(VisualEffectListTest, EffectsAreDrawnNearestFirstInTheirLayers)
{
    VisualEffectList list;
    // Squared distances from the camera at (0, -20, 1): 9 and 4.
    VisEffect* far = Spawn(list, 1, flash, Vector3(0, -17, 1));
    VisEffect* near = Spawn(list, 2, flash, Vector3(0, -18, 1), 3);
    list.Update(0.1f);
    list.Draw(camera);
    ASSERT_EQ(list.GetEffects().size(), 2u);
    // Draw reorders the list itself, so from here on positions in GetEffects follow distance and
    // not the order of spawning.
    EXPECT_EQ(list.GetEffects()[0], near);
    EXPECT_EQ(list.GetEffects()[1], far);
    EXPECT_FLOAT_EQ(near->GetCameraDistanceSq(), 4.0f);
    list.DrawLayer(camera, batch.batch, 1);
    ASSERT_EQ(batch.QuadCount(), 2u);
    EXPECT_FLOAT_EQ(batch.Vertex(0, 0).position.y, -18.0f);

    // A mask draws the effects that share a bit with it. The near effect has layers 3 (bits 1 and
    // 2) and the far one 1, so mask 1 reaches both, mask 2 only the near one and mask 4 neither.
    const struct
    {
        uint32_t mask;
        size_t quads;
    } masks[] = {{1, 2}, {2, 1}, {VisualEffectList::kAllLayers, 2}, {4, 0}};
    for (const auto& m : masks)
    {
        batch.Clear();
        list.DrawLayer(camera, batch.batch, m.mask);
        EXPECT_EQ(batch.QuadCount(), m.quads) << m.mask;
    }
    // The new flags replace the old ones: the far effect leaves layer 1. Had the bit been added
    // instead, mask 1 would still draw two quads.
    list.SetFlags(ObjectId(1), 2);
    batch.Clear();
    list.DrawLayer(camera, batch.batch, 1);
    EXPECT_EQ(batch.QuadCount(), 1u);
}

TEST_F(VisualEffectListTest, UpdatesWithoutTimeChangeNothing)
{
    VisualEffectList list;
    VisEffect* effect = Spawn(list, 1, flash);
    // NaN fails every ordered comparison, so a guard written as dt <= 0 would let it through and
    // elapsed times would turn into NaN. Only a check that asks for dt > 0 turns away all three
    // values.
    for (float dt : {0.0f, -0.5f, std::nanf("")})
    {
        list.Update(dt);
    }
    auto* billboard = effect->GetSourceRoot()->GetRenderObject(0);
    EXPECT_FALSE(billboard->IsStarted());
    EXPECT_FLOAT_EQ(billboard->GetElapsed(), 0.0f);
}

TEST_F(VisualEffectListTest, RemoveFinishedSwapsInTheLastEffect)
{
    VisualEffectList list;
    VisEffect* a = Spawn(list, 1, flash);
    Spawn(list, 2, flash);
    VisEffect* c = Spawn(list, 3, flash);
    list.Remove(ObjectId(1));
    list.Remove(ObjectId(2));
    // Neither removed effect has been updated yet, and this single update is enough to finish them
    // despite their 0.5 s lifetime.
    list.Update(0.1f);
    list.RemoveFinished();
    ASSERT_EQ(list.GetEffects().size(), 1u);
    // In a front-to-back pass, c moves from slot 2 into slot 0 when the first effect goes, and the
    // second effect is then dropped from slot 1. The refilled slot has to be looked at again, or a
    // finished effect swapped into it would be missed.
    EXPECT_EQ(list.GetEffects()[0], c);
    // The effect has been handed back by now, so this pointer must not be followed.
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(list.GetHandleCount(), 1u);
}

TEST_F(VisualEffectListTest, HandlesBelongToTheNewestEffect)
{
    VisualEffectResource* longer = world.Load("Effects\\Long.fx");
    VisualEffectList list;
    // Two effects under one handle: both run; Remove reaches the newer only.
    VisEffect* older = Spawn(list, 5, longer);
    VisEffect* newer = Spawn(list, 5, longer);
    EXPECT_EQ(list.GetEffects().size(), 2u);
    list.Remove(ObjectId(5));
    list.Update(0.1f);
    list.RemoveFinished();
    ASSERT_EQ(list.GetEffects().size(), 1u);
    EXPECT_EQ(list.GetEffects()[0], older);
    EXPECT_NE(newer, nullptr);

    // A short effect under the handle, then a long one under the same
    // handle: when the short one finishes, the handle still reaches the long
    // one.
    VisualEffectList other;
    Spawn(other, 9, flash);
    VisEffect* lasting = Spawn(other, 9, longer);
    // Eight steps make 0.8 s, past the flash's 0.5 s but far from the longer effect's 5 s.
    for (int i = 0; i < 8; ++i)
    {
        other.Update(0.1f);
        other.RemoveFinished();
    }
    ASSERT_EQ(other.GetEffects().size(), 1u);
    // A finishing effect may take the handle with it only if the handle still refers to that
    // effect. Erasing by id alone would cut off the one spawned later.
    EXPECT_EQ(other.Find(ObjectId(9)), lasting);
    other.UpdateInstance(ObjectId(9), MatrixTranslation(4, 0, 0), Vector3(), Matrix::Identity,
                         Vector3(), 0.7f);
    // Both values are visible without an Update in between, so UpdateInstance writes straight into
    // the running effect.
    EXPECT_FLOAT_EQ(lasting->GetParameter(), 0.7f);
    EXPECT_FLOAT_EQ(lasting->GetSourceRoot()->GetPosition().x, 4.0f);

    // Remove, then spawn again under the handle: a new effect, the old one
    // fading unaddressed.
    other.Remove(ObjectId(9));
    VisEffect* again = Spawn(other, 9, longer);
    EXPECT_EQ(other.Find(ObjectId(9)), again);
    // RemoveFinished has not run since the removal, so the old effect still counts here although
    // the handle has moved on.
    EXPECT_EQ(other.GetEffects().size(), 2u);
    // Unknown handles are ignored.
    other.Remove(ObjectId(1234));
    other.SetFlags(ObjectId(1234), 8);
    other.UpdateInstance(ObjectId(1234), Matrix::Identity, Vector3(), Matrix::Identity, Vector3(),
                         1.0f);
}

TEST_F(VisualEffectListTest, RemovingALoopingEffectLetsItFade)
{
    VisualEffectResource* sparks = world.Load("Effects\\Sparks.fx");
    ASSERT_EQ(sparks->GetLoadState(), ResourceLoadState::Ready);
    EXPECT_TRUE(sparks->IsLooping());
    const PoolCounts before;
    {
        VisualEffectList list;
        // A looping effect is never a one-off.
        EXPECT_EQ(list.SpawnOneOff(sparks, Matrix::Identity, Vector3(), Matrix::Identity, Vector3(),
                                   0.0f, 1),
                  nullptr);
        // This flash lasts 0.5 s and is gone well before the 2 s loop below ends, so it does not
        // disturb the later check for a single effect.
        EXPECT_NE(list.SpawnOneOff(flash, Matrix::Identity, Vector3(), Matrix::Identity, Vector3(),
                                   0.0f, 1),
                  nullptr);
        VisEffect* effect = Spawn(list, 3, sparks);
        for (int i = 0; i < 120; ++i)
        {
            list.Update(1.0f / 60.0f);
            list.RemoveFinished();
        }
        auto* emitter = static_cast<Particles*>(effect->GetSourceRoot()->GetRenderObject(0));
        // The steady count is about 30 (60 a second for 0.5 s), so 20 leaves room for how births
        // and deaths fall on frames.
        EXPECT_GT(emitter->CountParticles(), 20);
        list.Remove(ObjectId(3));
        // It emits no more; its particles live out their half second.
        list.Update(1.0f / 60.0f);
        list.RemoveFinished();
        ASSERT_EQ(list.GetEffects().size(), 1u);
        // The emitter belongs to the effect, so it may be read only while the effect is in the
        // list, which the assertion above makes sure of.
        const int32_t left = emitter->CountParticles();
        EXPECT_GT(left, 0);
        int frames = 0;
        // The cap ends the loop with a failed check instead of a hang if the effect never
        // finishes.
        while (!list.GetEffects().empty() && frames < 100)
        {
            list.Update(1.0f / 60.0f);
            list.RemoveFinished();
            ++frames;
        }
        EXPECT_TRUE(list.GetEffects().empty());
        // The youngest particles have 0.5 s left, which is 30 frames at 60 a second. The tolerance
        // covers the frame already played after the removal and rounding.
        EXPECT_NEAR(frames, 30, 2);
    }
    EXPECT_EQ(PoolCounts(), before);
}

TEST_F(VisualEffectListTest, ClearDropsEveryEffectButKeepsCollisionObjects)
{
    VisualEffectResource* sparks = world.Load("Effects\\Sparks.fx");
    const PoolCounts before;
    VisualEffectList list;
    auto box = std::make_unique<VisFXBoxShape>();
    list.GetCollisionRegistry().Add(ObjectId(1), std::move(box), Matrix::Identity, Vector3(),
                                    Vector3());
    // The effect has the same id as the collision box. Effect handles and collision objects are
    // kept apart, so clearing one must not touch the other.
    Spawn(list, 1, sparks);
    Spawn(list, 2, flash);
    list.Update(0.1f);
    list.Clear();
    EXPECT_TRUE(list.GetEffects().empty());
    EXPECT_EQ(list.Find(ObjectId(1)), nullptr);
    EXPECT_EQ(list.GetCollisionRegistry().GetObjectCount(), 1u);
    // The list is still alive at this point, so Clear itself has to return the objects and
    // particle records, without help from the destructor.
    EXPECT_EQ(PoolCounts(), before);
}

TEST_F(VisualEffectListTest, SpawnsOfResourcesThatAreNotReadyAreDropped)
{
    VisualEffectList list;
    // Requests the file without running the manager, so it stays unloaded; the world's Load would
    // have waited for it.
    auto* pending = static_cast<VisualEffectResource*>(world.manager->GetResource(
        ResourceType::VisualEffect, EffectWorld::IdOf("Effects\\Long.fx")));
    ASSERT_NE(pending->GetLoadState(), ResourceLoadState::Ready);
    EXPECT_EQ(Spawn(list, 1, pending), nullptr);
    EXPECT_EQ(Spawn(list, 1, nullptr), nullptr);
    EXPECT_TRUE(list.GetEffects().empty());
    // A refused spawn must not leave a handle entry behind, since that entry would refer to no
    // effect.
    EXPECT_EQ(list.GetHandleCount(), 0u);
}

TEST_F(VisualEffectListTest, ContentLevelsFilterWhatEachListBuilds)
{
    FxFile file;
    FxTransform filter("CONT");
    filter.contentMask = 2;
    filter.renders.push_back(FxRender("BILL"));
    file.source.children.push_back(filter);
    file.source.renders.push_back(FxRender("BILL"));
    // Declared before the list, so the list's effects are destroyed before the templates they
    // point into.
    EffectWorld filtered;
    filtered.Add("Effects\\Filtered.fx", file.Build());
    filtered.Open();
    VisualEffectResource* resource = filtered.Load("Effects\\Filtered.fx");
    ASSERT_EQ(resource->GetLoadState(), ResourceLoadState::Ready);
    VisualEffectList list;
    EXPECT_EQ(Spawn(list, 1, resource)->GetSourceRoot()->GetChildCount(), 0);
    list.SetContentLevel(2);
    // The same resource gives a root with no child at first and with one child at level 2, which
    // matches the filter's mask of 2. The filter thus acts when instances are built, not when the
    // file is read, and the level has to be set before spawning.
    EXPECT_EQ(Spawn(list, 2, resource)->GetSourceRoot()->GetChildCount(), 1);
}

} // namespace
} // namespace fxtest
