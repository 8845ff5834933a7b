#include "animation/SpriteInstance.h"

#include <gtest/gtest.h>

#include "AnimationTestWorld.h"
#include "animation/AnimationModules.h"
#include "animation/SpriteData.h"
#include "animation/SpriteNodeKinds.h"
#include "core/Hash.h"
#include "core/MathsExpect.h"
#include "core/NameHash.h"
#include "formats/SpriteWriter.h"
#include "render/QuadBatch.h"
#include "resources/SpriteResource.h"
#include "visfx/TransformObjectBase.h"
#include "visfx/VisEffect.h"
#include "visfx/VisualEffectList.h"

using formats::ConstantCurve;
using formats::CurveRecord;
using formats::MakeSpriteNode;
using formats::MakeSpriteNodeSet;
using formats::SpriteFileDesc;
using formats::SpriteFrameDesc;
using formats::SpriteKind;
using formats::SpriteNodeDesc;
using formats::SpriteWriter;
using Calls = std::vector<std::string>;

namespace
{

using NodeSetList = std::vector<std::tuple<const char*, float, int32_t, int>>;

// Node sets of the given lengths and play modes, each of `nodes`
// transform-only nodes named N0, N1...
std::unique_ptr<SpriteData> MemorySpriteData(const NodeSetList& sets)
{
    auto data = std::make_unique<SpriteData>();
    for (const auto& [name, length, mode, nodes] : sets)
    {
        auto set = std::make_unique<SpriteNodeSet>();
        set->SetLength(length);
        set->SetPlayMode(mode);
        for (int i = 0; i < nodes; ++i)
        {
            auto node = std::make_unique<SpriteNode>();
            node->SetId(HashName(("N" + std::to_string(i)).c_str()));
            set->AddNode(std::move(node), -1);
        }
        data->AddNodeSet(HashName(name), std::move(set));
    }
    return data;
}

// A sprite resource of such node sets built in memory and marked Ready.
std::unique_ptr<SpriteResource> MemorySprite(const NodeSetList& sets)
{
    auto sprite = std::make_unique<SpriteResource>(nullptr, 1, 0);
    sprite->SetContent(MemorySpriteData(sets));
    sprite->SetLoadState(ResourceLoadState::Ready);
    return sprite;
}

TEST(SpriteInstanceTest, TheClockLoopsHoldsOrStandsByPlayMode)
{
    auto sprite = MemorySprite({{"Idle", 1.0f, 0, 1},
                                {"Once", 1.0f, 1, 1},
                                {"Still", 1.0f, 2, 1},
                                {"Empty", 0.0f, 0, 1},
                                {"Negative", -1.0f, 0, 1}});
    AnimationModules modules;
    struct Case
    {
        const char* what;
        const char* animation;
        float speed, time, dt;
        float expected;
        bool reachedEnd;
    };
    const Case cases[] = {
        {"loop", "Idle", 1, 0.5f, 0.25f, 0.75f, false},
        {"loop past the end", "Idle", 1, 0.9f, 0.25f, 0.15f, true},
        {"loop two wraps", "Idle", 1, 0.15f, 2.6f, 0.75f, true},
        {"loop backwards never wraps", "Idle", -1, 0.25f, 1.0f, -0.75f, false},
        {"play once to the end", "Once", 1, 0.9f, 0.25f, 1.0f, true},
        {"play once after the end", "Once", 1, 1.0f, 0.1f, 1.0f, true},
        {"speed 0 stands, even past the end", "Idle", 0, 3.0f, 0.5f, 3.0f, false},
        {"another mode stands", "Still", 1, 0.5f, 0.5f, 0.5f, false},
        {"a length of 0 stands", "Empty", 1, 0.0f, 0.5f, 0.0f, false},
        {"a negative length stands", "Negative", 1, 0.0f, 0.5f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SpriteInstance instance(sprite.get(), modules, nullptr, nullptr);
        instance.SetAnimation(HashName(c.animation), 0.0f);
        instance.time = c.time;
        instance.SetSpeedMultiplier(c.speed);
        EXPECT_EQ(instance.Advance(c.dt), c.reachedEnd) << c.what;
        EXPECT_NEAR(instance.time, c.expected, 1e-6f) << c.what;
    }
}

TEST(SpriteInstanceTest, AMissingAnimationFallsBackToIdle)
{
    AnimationModules modules;
    auto withIdle = MemorySprite({{"Idle", 1.0f, 0, 1}, {"Run", 1.0f, 0, 1}});
    SpriteInstance instance(withIdle.get(), modules, nullptr, nullptr);
    EXPECT_EQ(instance.GetAnimation(), HashName("Idle"));
    instance.SetAnimation(HashName("Run"), 0.5f);
    EXPECT_EQ(instance.GetAnimation(), HashName("Run"));
    instance.SetAnimation(HashName("Fly"), 0.0f); // unknown: ignored
    EXPECT_EQ(instance.GetAnimation(), HashName("Run"));
    EXPECT_FLOAT_EQ(instance.time, 0.5f);
    // The node set goes away (its data released and read again without it).
    withIdle->UnloadData();
    GetSpriteData(withIdle.get())->AddNodeSet(HashName("Idle"), std::make_unique<SpriteNodeSet>());
    EXPECT_FALSE(instance.Advance(0.1f));
    EXPECT_EQ(instance.GetAnimation(), HashName("Idle"));

    // Without "Idle" either, every Advance reports the end.
    auto noIdle = MemorySprite({{"Run", 1.0f, 0, 1}});
    SpriteInstance orphan(noIdle.get(), modules, nullptr, nullptr);
    EXPECT_TRUE(orphan.Advance(0.1f));
    EXPECT_TRUE(orphan.Advance(0.1f));

    // A resource not Ready has no animation and draws nothing.
    auto loading = MemorySprite({{"Idle", 1.0f, 0, 1}});
    loading->SetLoadState(ResourceLoadState::Queued);
    SpriteInstance waiting(loading.get(), modules, nullptr, nullptr);
    EXPECT_EQ(waiting.GetAnimation(), 0u);
    EXPECT_FALSE(waiting.Advance(0.1f));
    QuadBatch batch(nullptr, nullptr, false, false);
    waiting.Update(batch);
    EXPECT_TRUE(waiting.GetTransforms().empty());
    // Once ready, the first Update sizes the arrays and starts "Idle".
    loading->SetLoadState(ResourceLoadState::Ready);
    waiting.SetAnimation(HashName("Idle"), 0.0f);
    waiting.Update(batch);
    EXPECT_EQ(waiting.GetTransforms().size(), 1u);
    EXPECT_EQ(waiting.GetAnimation(), HashName("Idle"));
}

TEST(SpriteInstanceTest, OverridesAndHiddenGroupsLastUntilTheAnimationChanges)
{
    AnimationModules modules;
    auto sprite = MemorySprite({{"Idle", 1.0f, 0, 4}, {"Run", 1.0f, 0, 2}});
    SpriteInstance instance(sprite.get(), modules, nullptr, nullptr);
    QuadBatch batch(nullptr, nullptr, false, false);

    // By index, as far as the arrays reach.
    instance.SetNodeTransforms(std::vector<Transform2D>(10, Transform2D(7, 0, 0, 1, 1)));
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(instance.GetOverrideBits().IsSet(i));
    }
    instance.Update(batch);
    EXPECT_FLOAT_EQ(instance.GetTransforms()[3].x, 7.0f);

    // By name in the current node set; unknown names are ignored.
    instance.SetAnimation(HashName("Run"), 0.0f);
    EXPECT_FALSE(instance.GetOverrideBits().IsSet(0));
    instance.SetNodeTransform(HashName("N1"), Transform2D(3, 0, 0, 1, 1));
    instance.SetNodeTransform(HashName("N3"), Transform2D(9, 0, 0, 1, 1)); // not in "Run"
    EXPECT_TRUE(instance.GetOverrideBits().IsSet(1));
    EXPECT_FALSE(instance.GetOverrideBits().IsSet(3));
    // Restarting clears them and the speed.
    instance.SetSpeedMultiplier(3.0f);
    instance.SetAnimation(HashName("Run"), 0.5f);
    EXPECT_FALSE(instance.GetOverrideBits().IsSet(1));
    EXPECT_FLOAT_EQ(instance.GetSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(instance.time, 0.5f);

    // Hidden groups are recomputed once, at the next Update.
    instance.SetGroupVisible(3, false);
    instance.SetGroupVisible(3, true);
    instance.SetGroupVisible(0, false);
    EXPECT_TRUE(instance.GetVisibleBits().IsSet(0));
    instance.Update(batch);
    EXPECT_FALSE(instance.GetVisibleBits().IsSet(0));
    instance.SetGroupVisible(0, true);
    instance.Update(batch);
    EXPECT_TRUE(instance.GetVisibleBits().IsSet(0));
}

// Sprites read from files, with a ready texture: drawing and triggers.
struct SpriteWorld
{
    animtest::AnimationTestWorld world;
    std::vector<SpriteResource*> sprites;

    explicit SpriteWorld(const std::vector<SpriteFileDesc>& files)
    {
        world.Add("Textures/Spark.tex", animtest::UnitSquareTexture());
        world.Add("Effects/Flare.fx", animtest::BillboardEffect(false));
        for (size_t i = 0; i < files.size(); ++i)
        {
            world.Add("Sprites/" + std::to_string(i) + ".sprite", SpriteWriter::File(files[i]));
        }
        world.Open();
        for (size_t i = 0; i < files.size(); ++i)
        {
            sprites.push_back(world.Load<SpriteResource>(
                ResourceType::Sprite, "Sprites/" + std::to_string(i) + ".sprite"));
            EXPECT_TRUE(sprites.back()->IsReady());
        }
    }
};

SpriteNodeDesc QuadNode(const std::string& name, uint32_t group = 0,
                        std::vector<uint8_t> frameIndex = ConstantCurve(0), int32_t layer = 3)
{
    SpriteFrameDesc frame;
    frame.texture = "DATA:Textures/Spark.tex";
    frame.layer = layer;
    SpriteNodeDesc node = MakeSpriteNode(1, name, SpriteKind::Quad({frame}, std::move(frameIndex)));
    node.group = group;
    return node;
}

SpriteFileDesc File(std::vector<SpriteNodeDesc> nodes, std::vector<int32_t> parents = {})
{
    SpriteFileDesc file;
    file.sets = {MakeSpriteNodeSet("Idle", std::move(nodes), std::move(parents))};
    return file;
}

TEST(SpriteInstanceTest, NodesComposeDownTheTreeAndDrawInIndexOrder)
{
    // A root quad moved by 2 and half transparent; a child of it (colour
    // only) moved by 1 more; a hidden child; a sound node between that takes
    // no depth step; a last quad whose frame index is -1 (no draw, but a
    // depth step); and a root polygon after it.
    SpriteNodeDesc root = QuadNode("Root", 0, ConstantCurve(0), 0);
    root.position = ConstantCurve(Vector2(2, 0));
    root.color = ConstantCurve(Color(1.0f, 1.0f, 1.0f, 0.5f));
    SpriteNodeDesc child = QuadNode("Child");
    child.position = ConstantCurve(Vector2(1, 0));
    child.flags = 1 | 8; // position and colour, not alpha
    SpriteNodeDesc hidden = QuadNode("Hidden", 5);
    SpriteNodeDesc sound = MakeSpriteNode(
        3, "Hum", SpriteKind::Sound("event:/hum", false, ConstantCurve(true), ConstantCurve(1.0f)));
    SpriteNodeDesc blank = QuadNode("Blank", 0, ConstantCurve(-1));
    SpriteNodeDesc polygon = MakeSpriteNode(
        4, "Poly",
        SpriteKind::Polygon({{0, 0, 0x80FF0000u}, {1, 0, 0x80FF0000u}, {0, 1, 0x80FF0000u}},
                            {0, 1, 2}));
    SpriteWorld w({File({root, child, hidden, sound, blank, polygon}, {-1, 0, 0, -1, -1, -1})});
    SpriteInstance instance(w.sprites[0], w.world.animation, nullptr, &w.world.scene);
    instance.SetGroupVisible(5, false);
    instance.worldMatrix = MatrixTranslation(0, 0, 10);
    QuadBatch batch(nullptr, nullptr, false, false);
    instance.Update(batch);

    EXPECT_FLOAT_EQ(instance.GetTransforms()[1].x, 3.0f);
    EXPECT_FLOAT_EQ(instance.GetColors()[1].a, 1.0f); // alpha not inherited
    EXPECT_FLOAT_EQ(instance.GetColors()[2].a, 0.5f); // all inherited

    // The root quad's own curve counts twice: alpha 0.25, so its layer 0
    // puts it in the transparent list.
    const auto& transparent = batch.GetTransparentList().GetVertices();
    ASSERT_EQ(transparent.size(), 4u);
    EXPECT_EQ(transparent[0].color, PackColor(Color(1.0f, 1.0f, 1.0f, 0.25f)));
    fjtest::ExpectNear(transparent[0].position, Vector3(1.5f, -0.5f, 10.0f));
    // The child at depth 0.001; the hidden node and the sound take no step,
    // the blank quad does, so the polygon lies at 0.003.
    const auto& opaque = batch.GetOpaqueList().GetVertices();
    ASSERT_EQ(opaque.size(), 4u);
    fjtest::ExpectNear(opaque[0].position, Vector3(2.5f, -0.5f, 10.001f));
    ASSERT_EQ(batch.GetTriangles().size(), 3u);
    EXPECT_NEAR(batch.GetTriangles()[0].position.z, 10.003f, 1e-5f);
    // The polygon's packed red at alpha 128 under a white node.
    EXPECT_EQ(batch.GetTriangles()[0].color, PackColor(Color(1.0f, 0.0f, 0.0f, 128.0f / 255.0f)));
}

TEST(SpriteInstanceTest, TriggerNodesKeepTheirThingAliveWhileTheirCurveSaysSo)
{
    // Active from just after 0.2 s up to and including 0.5 s.
    const std::vector<uint8_t> active =
        CurveRecord<bool>({{0.0f, false}, {0.2f, true}, {0.5f, false}});
    SpriteNodeDesc hum = MakeSpriteNode(
        3, "Hum", SpriteKind::Sound("event:/hum", false, active, ConstantCurve(0.5f)));
    hum.position = ConstantCurve(Vector2(1, 2));
    SpriteNodeDesc bell = MakeSpriteNode(
        3, "Bell", SpriteKind::Sound("event:/bell", true, active, ConstantCurve(1.0f)));
    SpriteNodeDesc shake = MakeSpriteNode(
        5, "Shake", SpriteKind::CameraShake(false, active, ConstantCurve(0.75f), 12.0f));
    SpriteNodeDesc flare = MakeSpriteNode(
        2, "Flare",
        SpriteKind::VisFX(2, "DATA:Effects/Flare.fx", false, active, ConstantCurve(0.4f)));
    flare.position = ConstantCurve(Vector2(3, 0));
    SpriteWorld w({File({hum, bell, shake, flare})});
    ASSERT_TRUE(
        w.world.Load<ResourceObject>(ResourceType::VisualEffect, "Effects/Flare.fx")->IsReady());
    SpawnedEffectRegistry::SetHandleCounter(0);
    VisualEffectList effects;
    const ObjectId flareHandle(0x40000003u);
    {
        SpriteInstance instance(w.sprites[0], w.world.animation, &effects, &w.world.scene);
        QuadBatch batch(nullptr, nullptr, false, false);
        for (float t : {0.1f, 0.2f, 0.3f, 0.5f, 0.6f})
        {
            instance.time = t;
            instance.Update(batch);
            // The effect runs while the curve is true, at the node, with the
            // value curve as its parameter; source and target are one point.
            VisEffect* effect = effects.Find(flareHandle);
            EXPECT_EQ(effect != nullptr, t > 0.2f && t <= 0.5f) << t;
            if (effect != nullptr)
            {
                fjtest::ExpectNear(effect->GetSourceRoot()->GetPosition(), Vector3(3, 0, 0));
                fjtest::ExpectNear(effect->GetTargetRoot()->GetPosition(), Vector3(3, 0, 0));
                EXPECT_FLOAT_EQ(effect->GetParameter(), 0.4f);
            }
        }
    }
    const std::string humHash = fjtest::HandleText(HashNameNoCase("event:/hum"));
    const std::string bellHash = fjtest::HandleText(HashNameNoCase("event:/bell"));
    EXPECT_EQ(w.world.sound.Take(),
              (Calls{
                  "Spawn3DCue 0x40000000 " + humHash + " (1,2,0) (0,0,0) 0.5",
                  // A one-off sound starts once and is not updated.
                  "SpawnOneOff3DCue 0x40000001 " + bellHash + " (0,0,0) (0,0,0) 1",
                  "Update3DCue 0x40000000 (1,2,0) (0,0,0) 0.5",
                  "Remove3DCue 0x40000000",
                  "Remove3DCue 0x40000001",
              }));
    EXPECT_EQ(w.world.scene.Take(), (Calls{
                                        "SpawnCameraShake 0x40000002 (0,0,0) 12 0.75",
                                        "UpdateCameraShake 0x40000002 (0,0,0) 12 0.75",
                                        "RemoveCameraShake 0x40000002",
                                    }));
}

TEST(SpriteInstanceTest, AReleaseAndReloadUnderALiveInstanceLetsGoOfTheOldNodes)
{
    // A stack pop frees the node sets of a sprite a scene still shows; the
    // reload builds new nodes, which may take over the old ones' addresses
    // (the trigger nodes' keys). What the old nodes spawned goes first.
    SpriteNodeDesc hum = MakeSpriteNode(
        3, "Hum", SpriteKind::Sound("event:/hum", false, ConstantCurve(true), ConstantCurve(1.0f)));
    animtest::AnimationTestWorld world;
    world.Add("Textures/Spark.tex", animtest::UnitSquareTexture());
    world.Add("Sprites/Hum.sprite", SpriteWriter::File(File({QuadNode("Quad"), hum})));
    world.Open();
    world.manager->PushResourceStack();
    auto* sprite = world.Load<SpriteResource>(ResourceType::Sprite, "Sprites/Hum.sprite");
    ASSERT_TRUE(sprite->IsReady());
    SpawnedEffectRegistry::SetHandleCounter(0);
    SpriteInstance instance(sprite, world.animation, nullptr, &world.scene);
    instance.time = 0.25f;
    QuadBatch batch(nullptr, nullptr, false, false);
    instance.Update(batch);

    world.manager->PopResourceStack();
    ASSERT_EQ(sprite->GetLoadState(), ResourceLoadState::Unloaded);
    instance.Update(batch); // not ready: draws nothing
    world.LoadUntilSettled(sprite);
    ASSERT_TRUE(sprite->IsReady());
    QuadBatch after(nullptr, nullptr, false, false);
    instance.Update(after);
    EXPECT_EQ(instance.GetAnimation(), HashName("Idle"));
    EXPECT_FLOAT_EQ(instance.time, 0.25f);
    EXPECT_EQ(after.GetOpaqueList().GetVertices().size(), 4u);
    const std::string hash = fjtest::HandleText(HashNameNoCase("event:/hum"));
    EXPECT_EQ(world.sound.Take(), (Calls{
                                      "Spawn3DCue 0x40000000 " + hash + " (0,0,0.001) (0,0,0) 1",
                                      "Remove3DCue 0x40000000",
                                      "Spawn3DCue 0x40000001 " + hash + " (0,0,0.001) (0,0,0) 1",
                                  }));
}

TEST(SpriteInstanceTest, AReloadedSpriteOfMoreNodesGetsArraysToFit)
{
    AnimationModules modules;
    auto sprite = MemorySprite({{"Idle", 1.0f, 0, 2}, {"Run", 1.0f, 0, 1}});
    SpriteInstance instance(sprite.get(), modules, nullptr, nullptr);
    instance.SetAnimation(HashName("Run"), 0.5f);
    QuadBatch batch(nullptr, nullptr, false, false);
    instance.Update(batch);
    ASSERT_EQ(instance.GetTransforms().size(), 2u);

    // Released, and read again from content of more nodes.
    sprite->SetLoadState(ResourceLoadState::Unloaded);
    sprite->UnloadData();
    sprite->SetContent(MemorySpriteData({{"Idle", 1.0f, 0, 2}, {"Run", 1.0f, 0, 5}}));
    sprite->SetLoadState(ResourceLoadState::Ready);
    instance.Update(batch);
    EXPECT_EQ(instance.GetTransforms().size(), 5u);
    EXPECT_EQ(instance.GetAnimation(), HashName("Run"));
    EXPECT_FLOAT_EQ(instance.time, 0.5f);
}

} // namespace
