/*
 * Builds small puppet files in memory, loads them through a test world and checks what each kind
 * of node hands on once an instance is updated and drawn. Images, arcs and texts are judged by the
 * vertices left in a QuadBatch, emitters by the calls their scene records, and visual effects by
 * what stands in a VisualEffectList. The order is the same throughout: add the files, open the
 * world, load the puppet, make a PuppetInstance, update it, then draw or look at what it posted.
 * Spawned handles come from a shared counter, so tests that name a handle set that counter first.
 */
#include "animation/PuppetNodeKinds.h"

#include <cmath>

#include <gtest/gtest.h>

#include "AnimationTestWorld.h"
#include "PuppetFixtures.h"
#include "animation/PuppetData.h"
#include "animation/PuppetInstance.h"
#include "app/loc/Localization.h"
#include "core/Hash.h"
#include "core/MathsExpect.h"
#include "formats/FontWriter.h"
#include "formats/LocFileWriter.h"
#include "render/QuadBatch.h"
#include "resources/FontResource.h"
#include "resources/PuppetResource.h"
#include "visfx/TransformObjectBase.h"
#include "visfx/VisEffect.h"
#include "visfx/VisualEffectList.h"

using formats::MakePuppetNode;
using formats::PuppetFileDesc;
using formats::PuppetKind;
using formats::PuppetNodeDesc;
using formats::PuppetWriter;
using Calls = std::vector<std::string>;

namespace
{

// Puppet records name files with the "DATA:" prefix, while the world stores them under the bare
// path. The grading and effect files below follow the same rule.
const std::string kTexture = std::string("DATA:") + animtest::kHeadTexture;

// The root takes id 0, so callers number their nodes from 1. With an empty draw list the drawable
// nodes are still drawn, since those not listed are added in stack order.
PuppetFileDesc WithNodes(std::vector<PuppetNodeDesc> nodes)
{
    PuppetFileDesc recipe;
    recipe.root = MakePuppetNode(1, "Root", 0);
    recipe.root.children = std::move(nodes);
    recipe.drawList = {};
    return recipe;
}

// The colour is packed with alpha in the top byte, then red, green and blue: 0x80FFFFFF is white
// at about half alpha. The quad is 1 x 1 and centred on its node.
PuppetNodeDesc Image(int32_t id, uint32_t color, uint8_t blend)
{
    PuppetNodeDesc image =
        MakePuppetNode(3, "Image", id, PuppetKind::Image(3, kTexture, 0, blend, 0, 1, 1));
    image.color = color;
    return image;
}

// Loads the puppets of the cases into one world and draws each into its own
// batch.
struct DrawWorld
{
    animtest::AnimationTestWorld world;
    // Stands in the order of the recipes, so the index of a recipe also picks its puppet in Draw.
    std::vector<PuppetResource*> puppets;

    // Adds every file before opening the world and loads only after that. Recipe i becomes
    // "Puppets/i.puppet", and extra carries files the puppets refer to, such as an effect.
    explicit DrawWorld(const std::vector<PuppetFileDesc>& recipes,
                       const std::vector<std::pair<std::string, std::vector<uint8_t>>>& extra = {})
    {
        world.Add(animtest::kHeadTexture, animtest::UnitSquareTexture());
        for (const auto& [path, bytes] : extra)
        {
            world.Add(path, bytes);
        }
        for (size_t i = 0; i < recipes.size(); ++i)
        {
            world.Add("Puppets/" + std::to_string(i) + ".puppet", PuppetWriter::File(recipes[i]));
        }
        world.Open();
        for (size_t i = 0; i < recipes.size(); ++i)
        {
            puppets.push_back(world.Load<PuppetResource>(
                ResourceType::Puppet, "Puppets/" + std::to_string(i) + ".puppet"));
            // A fatal ASSERT cannot be used in a constructor, so a failed load is reported with
            // its state number and the loop goes on.
            EXPECT_TRUE(puppets.back()->IsReady())
                << static_cast<int>(puppets.back()->GetLoadState());
        }
    }

    // Makes a new instance for each call, so neither pose nor overlay carries over from one draw
    // to the next. The caller owns the batch and must keep it while reading its vertex lists.
    std::unique_ptr<QuadBatch> Draw(size_t index, const Color& overlay = Color())
    {
        auto batch = std::make_unique<QuadBatch>(nullptr, nullptr, false, false);
        PuppetInstance instance(puppets[index], world.animation, nullptr, &world.scene);
        instance.overlayColor = overlay;
        // The step of no time still has to run before Draw, as it works out the pose that is
        // drawn.
        instance.Update(0.0f, false);
        instance.Draw(*batch);
        return batch;
    }
};

TEST(PuppetNodeKindsTest, ImagesGoToTheLayerTheirBlendModeAndAlphaChoose)
{
    struct Case
    {
        const char* what;
        uint32_t color;
        uint8_t blend;
        size_t opaque;
        size_t transparent;
    };
    // Each image is one quad, so a layer holds 4 vertices or none. With blend 0 the alpha decides:
    // full goes to the opaque list, half to the transparent one and zero to neither. Blends 2 and
    // 3 fix the layer whatever the alpha in these rows.
    const Case cases[] = {
        {"opaque blend 0", 0xFFFFFFFFu, 0, 4, 0},
        {"half alpha, blend 0", 0x80FFFFFFu, 0, 0, 4},
        {"alpha 0 draws nothing", 0x00FFFFFFu, 0, 0, 0},
        {"blend 3 is opaque at any alpha", 0x80FFFFFFu, 3, 4, 0},
        {"blend 2 is transparent", 0xFFFFFFFFu, 2, 0, 4},
    };
    std::vector<PuppetFileDesc> recipes;
    for (const Case& c : cases)
    {
        recipes.push_back(WithNodes({Image(1, c.color, c.blend)}));
    }
    DrawWorld draw(recipes);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        auto batch = draw.Draw(i);
        EXPECT_EQ(batch->GetOpaqueList().GetVertices().size(), cases[i].opaque) << cases[i].what;
        EXPECT_EQ(batch->GetTransparentList().GetVertices().size(), cases[i].transparent)
            << cases[i].what;
    }
}

TEST(PuppetNodeKindsTest, DrawnNodesStackInDrawOrderAndTakeTheOverlay)
{
    PuppetNodeDesc first = Image(1, 0xFFFFFFFFu, 3);
    first.x = 2.0f;
    first.addColor = 0x000000FFu; // blue
    // The add colour is read only from node version 6 on; with an older version the blue above
    // would be lost and the colour check below would fail.
    first.version = 7;
    PuppetFileDesc recipe = WithNodes({first, Image(2, 0xFFFFFFFFu, 3)});
    // Runs against the order of the ids, so vertices 0 to 3 belong to node 2 and vertices 4 to 7
    // to node 1.
    recipe.drawList = {2, 1};
    DrawWorld draw({recipe});

    auto plain = draw.Draw(0);
    const auto& vertices = plain->GetOpaqueList().GetVertices();
    ASSERT_EQ(vertices.size(), 8u);
    // Node 2 first at depth 0, node 1 one step further, moved by x 2; the unit
    // square is centred on the node.
    fjtest::ExpectNear(vertices[0].position, Vector3(-0.5f, -0.5f, 0.0f));
    fjtest::ExpectNear(vertices[4].position, Vector3(1.5f, -0.5f, 0.0001f));
    // Without an overlay the add colour is the node's.
    EXPECT_EQ(vertices[4].color1, PackColor(Color(0.0f, 0.0f, 1.0f, 0.0f)));

    // An overlay of alpha 1 replaces it.
    auto red = draw.Draw(0, Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(red->GetOpaqueList().GetVertices()[4].color1,
              PackColor(Color(1.0f, 0.0f, 0.0f, 1.0f)));
}

TEST(PuppetNodeKindsTest, ArcsSweepTheirValueInSegmentsAcrossTheTexture)
{
    // The node's value is the share of the full circle that is swept, 0.25 being a quarter. 0.5
    // and 1.0 are the inner and outer radius.
    auto arc = [](float value, int32_t repeats, int32_t segments)
    {
        PuppetNodeDesc node = MakePuppetNode(
            11, "Arc", 1, PuppetKind::Arc(kTexture, 0, 0, 0, 0.5f, 1.0f, repeats, segments));
        node.value = value;
        return WithNodes({node});
    };
    DrawWorld draw({arc(0.25f, 0, 32), arc(1.0f, 2, 8), arc(0.0f, 1, 4), arc(1.0f, 1, 0)});

    // A quarter circle from +y towards +x in 32 quads; repeats 0 keeps the
    // segment position at 0, so only corners c0 (inner) and c2 (outer) are
    // sampled.
    auto quarter = draw.Draw(0);
    // This refers into the batch, so quarter has to live as long as q is used.
    const auto& q = quarter->GetTransparentList().GetVertices();
    ASSERT_EQ(q.size(), 32u * 4u);
    fjtest::ExpectNear(q[0].position, Vector3(0.0f, 0.5f, 0.0f));
    fjtest::ExpectNear(q[3].position, Vector3(0.0f, 1.0f, 0.0f));
    // Each quad runs inner start, inner end, outer end, outer start. Of the 128 vertices, index
    // 125 is therefore the inner end of the last quad and index 126 its outer end, both on the x
    // axis.
    fjtest::ExpectNear(q[q.size() - 3].position, Vector3(0.5f, 0.0f, 0.0f));
    fjtest::ExpectNear(q[q.size() - 2].position, Vector3(1.0f, 0.0f, 0.0f));
    for (size_t i = 0; i < q.size(); ++i)
    {
        EXPECT_EQ(q[i].uv, (i % 4 < 2 ? Vector2(0, 0) : Vector2(1, 1))) << i;
    }

    // Repeats 2 over 8 segments: each half (four quads) spans u 0 to 1.
    auto full = draw.Draw(1);
    const auto& f = full->GetTransparentList().GetVertices();
    ASSERT_EQ(f.size(), 8u * 4u);
    // Eight segments over two repeats make four quads per repeat, each 0.25 wide in u. The fourth
    // quad ends at 1.0 and does not wrap to 0; the fifth starts again at 0.
    const float expectedU[] = {0.0f, 0.25f, 0.5f, 0.75f, 0.0f, 0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ(f[static_cast<size_t>(i) * 4].uv.x, expectedU[i]) << i;
        EXPECT_FLOAT_EQ(f[static_cast<size_t>(i) * 4 + 1].uv.x, expectedU[i] + 0.25f) << i;
    }

    // Value 0 still adds its (degenerate) quads; no segments adds none.
    EXPECT_EQ(draw.Draw(2)->GetTransparentList().GetVertices().size(), 16u);
    EXPECT_EQ(draw.Draw(3)->GetTransparentList().GetVertices().size(), 0u);
}

TEST(PuppetNodeKindsTest, TextsDrawTheStringOfTheLanguageTheyWereReadIn)
{
    // DrawWorld loads in its constructor, which leaves no moment between opening and loading to
    // create the localization, so this test sets up its own world.
    animtest::AnimationTestWorld world;
    world.Add(animtest::kHeadTexture, animtest::UnitSquareTexture());
    world.Add("Loc/English/localize.dat",
              formats::LocFileWriter().Add(2, "Main").Add(7, "Hello").Build());
    world.Add("Loc/French/localize.dat",
              formats::LocFileWriter().Add(2, "Main").Add(7, "Salut!").Build());
    formats::FontWriter font;
    font.pages = {kTexture};
    // Covers the letters of both strings, so a missing glyph cannot be the cause of a wrong quad
    // count.
    for (char c : std::string("HeloSalut!"))
    {
        font.Glyph(static_cast<uint32_t>(c));
    }
    world.Add("Fonts/Main.font", font.Build());
    PuppetNodeDesc text =
        MakePuppetNode(13, "Label", 1, PuppetKind::Text(0, 1.0f, 100.0f, 10.0f, 0, 0, 7));
    world.Add("Puppets/Sign.puppet", PuppetWriter::File(WithNodes({text})));
    world.Open();
    // Has to come after Open, when the language files can be reached, and before the puppet is
    // loaded, because the label takes its string and font while it is read.
    ASSERT_TRUE(Localization::Create(0));

    auto* resource = world.Load<PuppetResource>(ResourceType::Puppet, "Puppets/Sign.puppet");
    ASSERT_TRUE(resource->IsReady());
    const auto* label =
        static_cast<const PuppetNodeText*>(GetPuppetData(resource)->FindNodeById(1));
    ASSERT_NE(label->GetFont(), nullptr);
    EXPECT_EQ(label->GetFont()->GetFilenameId(),
              animtest::AnimationTestWorld::IdOf("Fonts/Main.font"));
    EXPECT_EQ(label->GetText(), "Hello");

    // Another language later does not change a puppet already read.
    Localization::Destroy();
    ASSERT_TRUE(Localization::Create(1));
    PuppetInstance instance(resource, world.animation, nullptr, nullptr);
    QuadBatch batch(nullptr, nullptr, false, false);
    instance.Update(0.0f, false);
    instance.Draw(batch);
    // Adds both layers together, so the check does not depend on which one the text goes to.
    const size_t vertices = batch.GetTransparentList().GetVertices().size() +
                            batch.GetOpaqueList().GetVertices().size();
    // "Hello" gives 5 quads and 20 vertices, where "Salut!" would give 6 quads and 24, so the
    // count alone tells the languages apart.
    EXPECT_EQ(vertices, 5u * 4u);
    Localization::Destroy();
}

TEST(PuppetNodeKindsTest, EmittersPostTheirStateFromTheirNodeWorldMatrix)
{
    auto emitter = [](int32_t type, int32_t id, std::vector<uint8_t> kind, float x)
    {
        PuppetNodeDesc node = MakePuppetNode(type, "E", id, std::move(kind));
        node.x = x;
        node.value = 0.5f;
        node.color = 0xFFFF0000u;
        node.lightParameter1 = 3.0f;
        node.lightParameter2 = 0.5f;
        node.inheritFlags = 15;
        return node;
    };
    // Each positioned emitter has its own x, which identifies it in the calls: with the instance
    // at x 10, the node at 4 reports 14. Depth grows by 0.0001 per emitter counted from the last,
    // and the silent light still uses a step: it stands at 0.0003 between 0.0002 and 0.0004. It
    // takes no handle, though.
    PuppetFileDesc recipe = WithNodes({
        emitter(4, 1, PuppetKind::CameraShake(false, 12.0f), 1.0f),
        emitter(10, 2, PuppetKind::Light(0), 2.0f),
        emitter(10, 3, PuppetKind::Light(1), 3.0f),
        emitter(14, 4, PuppetKind::ChromaticAberration(false, 9.0f), 4.0f),
        emitter(15, 5, PuppetKind::VignetteOverride(0.7f, 0.4f, 0.3f), 0.0f),
        emitter(16, 6, PuppetKind::ColorGradingOverride("DATA:Grading/Cold.lut"), 0.0f),
    });
    DrawWorld draw({recipe});
    // Makes the first spawned handle 0x40000000, so the expected calls can name handles outright.
    SpawnedEffectRegistry::SetHandleCounter(0);
    // Drops whatever was recorded so far, so that the list compared below starts with this
    // instance's calls.
    draw.world.scene.Take();
    {
        // Lives only in this block, so that its removals are recorded before the calls are taken.
        PuppetInstance instance(draw.puppets[0], draw.world.animation, nullptr, &draw.world.scene);
        instance.worldMatrix = MatrixTranslation(10, 0, 0);
        instance.Update(0.0f, false);
        // The first update spawns and this one must reuse the same handles, giving Update calls in
        // place of a second set of Spawn calls.
        instance.Update(0.0f, false);
    }
    const std::string grading =
        fjtest::HandleText(animtest::AnimationTestWorld::IdOf("Grading/Cold.lut"));
    // Emitters are emitted in build order (children from the last), each a
    // depth step after the one before; the light of kind 1 emits nothing.
    EXPECT_EQ(draw.world.scene.Take(),
              (Calls{
                  "SpawnColorGradingOverride 0x40000000 " + grading + " 0.5",
                  "SpawnVignetteOverride 0x40000001 0.7 0.4 0.3 0.5",
                  "SpawnChromaticAberration 0x40000002 (14,0,0.0002) 9 0.5",
                  "SpawnOmniLight 0x40000003 (12,0,0.0004) rgba(1,0,0,1) 0.5 3 0.5",
                  "SpawnCameraShake 0x40000004 (11,0,0.0005) 12 0.5",
                  "UpdateColorGradingOverride 0x40000000 0.5",
                  "UpdateVignetteOverride 0x40000001 0.5",
                  "UpdateChromaticAberration 0x40000002 (14,0,0.0002) 9 0.5",
                  "UpdateOmniLight 0x40000003 (12,0,0.0004) rgba(1,0,0,1) 0.5 3 0.5",
                  "UpdateCameraShake 0x40000004 (11,0,0.0005) 12 0.5",
                  // Destroying the instance removes everything it spawned.
                  "RemoveCameraShake 0x40000004",
                  "RemoveChromaticAberration 0x40000002",
                  "RemoveVignetteOverride 0x40000001",
                  "RemoveColorGradingOverride 0x40000000",
                  "RemoveOmniLight 0x40000003",
              }));
}

TEST(PuppetNodeKindsTest, VisualEffectsRunFromTheNodeTowardsItsXAxis)
{
    // Turned a quarter, so the node's x axis is the puppet's y axis; the
    // effect sits at the node's depth and its target 10 units along that axis.
    PuppetNodeDesc fx =
        MakePuppetNode(6, "Sparks", 3, PuppetKind::VisFX(2, false, "DATA:Effects/Sparks.fx", 0.5f));
    fx.x = 2.0f;
    fx.angle = static_cast<float>(M_PI / 2);
    fx.value = 0.25f;
    fx.inheritFlags = 15;
    DrawWorld draw({WithNodes({fx})}, {{"Effects/Sparks.fx", animtest::BillboardEffect(false)}});
    SpawnedEffectRegistry::SetHandleCounter(0);
    // Declared outside the block because the instance removes its effects from the list when it is
    // destroyed, so the list must outlive it.
    VisualEffectList list;
    {
        PuppetInstance instance(draw.puppets[0], draw.world.animation, &list, nullptr);
        instance.worldMatrix = MatrixTranslation(0, 0, 10);
        instance.Update(0.0f, false);
        VisEffect* effect = list.Find(ObjectId(0x40000000u));
        ASSERT_NE(effect, nullptr);
        const Vector3 source = effect->GetSourceRoot()->GetPosition();
        // The x of 2 is the node's own; the depth is the instance's 10 plus the node's 0.5.
        fjtest::ExpectNear(source, Vector3(2.0f, 0.0f, 10.5f), 1e-3f);
        fjtest::ExpectNear(effect->GetTargetRoot()->GetPosition(), source + Vector3(0, 10, 0),
                           1e-3f);
        EXPECT_FLOAT_EQ(effect->GetParameter(), 0.25f);
    }
    // The instance's end removes what it spawned.
    EXPECT_EQ(list.GetHandleCount(), 0u);
}

} // namespace
