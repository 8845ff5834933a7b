/*
 * Checks the scene element kinds by building a tree from records, loading it, and then spawning
 * it, collecting its entities or preloading it. A seeded context supplies the parent matrix, tint
 * and generator, and the results are read back from recorded messages, images or placements. Where
 * an element draws random numbers, a second generator with the same seed replays the draws, so
 * these tests fix the order of draws as well as the values. Elements that refer to entity or
 * procedural files need a kit whose files are added first and then loaded, before the tree is read
 * with its loader.
 */
#include "game/procedural/SceneElementKinds.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SceneryTestHelpers.h"
#include "core/Hash.h"
#include "core/NameHash.h"
#include "formats/EntityFileWriter.h"
#include "formats/SceneElementWriter.h"
#include "support/LogCapture.h"

namespace
{

using namespace formats;
using namespace scenerytest;

// The first seed whose generator passes the test.
template <class Test> uint32_t SeedWhere(Test test)
{
    // The search has no upper end, so the test passed in must be one that some seed can meet. Each
    // seed gets a new generator, which leaves the test free to draw as many numbers as it needs.
    for (uint32_t seed = 0;; ++seed)
    {
        Rng rng(seed);
        if (test(rng))
        {
            return seed;
        }
    }
}

std::unique_ptr<SceneElementTree> Tree(const SceneElementRecord& root,
                                       ITemplateLoader* loader = nullptr)
{
    // The fallback loader lives only for this call. Trees whose elements name entity or procedural
    // files are given the kit's loader instead.
    fjtest::NullTemplateLoader none;
    return fjtest::LoadSceneTree(BuildSceneTree(root), loader != nullptr ? *loader : none);
}

template <class Kind> const Kind& Root(const SceneElementTree& tree)
{
    // A cast to a reference throws std::bad_cast when the root is of another kind, so a test
    // cannot go on with the wrong type. The tree must have a root.
    return dynamic_cast<const Kind&>(*tree.GetRoot());
}

TEST(SceneElementImageTest, AGridOfImagesWithFlipsAndItsLimits)
{
    SceneImageBody body;
    body.texture = "DATA:Textures\\Wall.png";
    body.columns = 3;
    body.rows = 2;
    // Size is the height of a cell, and the width is size times aspect: 2 * 1.5 = 3. The grid
    // therefore steps by 3 in x and by 2 in y.
    body.size = 2.0f;
    body.aspect = 1.5f;
    body.blendMode = 1;
    body.color = 0x80FF0000;
    body.vertexValue = 0.5f;
    SceneElementRecord record =
        SceneRecord(SceneKind::Image, BuildSceneImageBody(body), Vector3(10.0f, 4.0f, 0.0f));
    record.layer = 0;
    const auto tree = Tree(record);
    SceneSpawnContext context(1);
    context.matrix = MatrixTranslation(100.0f, 0.0f, 0.0f);
    context.tint = Color(0.5f, 0.0f, 0.0f, 1.0f);
    ProceduralRun run;
    tree->Spawn(context, run.object);
    const auto images = run.Images();
    ASSERT_EQ(images.size(), 6u);
    for (size_t i = 0; i < images.size(); ++i)
    {
        // Columns run fastest. Image 4 is column 1 of row 1, so it lies at x 100 + 10 + 3 = 113
        // and y 4 + 2 = 6.
        const float column = static_cast<float>(i % 3);
        const float row = static_cast<float>(i / 3);
        EXPECT_FLOAT_EQ(images[i]->transform.m[12], 110.0f + 3.0f * column) << i;
        EXPECT_FLOAT_EQ(images[i]->transform.m[13], 4.0f + 2.0f * row) << i;
        EXPECT_FLOAT_EQ(images[i]->width, 3.0f);
        EXPECT_FLOAT_EQ(images[i]->height, 2.0f);
        EXPECT_EQ(images[i]->blendMode, 1);
        // The two colours have different sources: the first comes from the record, the second is
        // the tint of the spawn context. They are passed on separately and not multiplied
        // together.
        EXPECT_EQ(images[i]->color, Color::FromArgb(0x80FF0000));
        EXPECT_EQ(images[i]->color1, context.tint);
        EXPECT_FLOAT_EQ(images[i]->param, 0.5f);
    }

    // Flip mode 1 at width 4: the local origin lands at x 4.
    SceneImageBody flipped;
    flipped.texture = "DATA:Textures\\Wall.png";
    flipped.aspect = 4.0f;
    flipped.flipMode = 1;
    const auto flip = Tree(SceneRecord(SceneKind::Image, BuildSceneImageBody(flipped)));
    SceneSpawnContext plain(1);
    ProceduralRun flipRun;
    flip->Spawn(plain, flipRun.object);
    const auto one = flipRun.Images();
    ASSERT_EQ(one.size(), 1u);
    // The mirrored x is 4 - x: local 0 goes to 4 and local 4 goes to 0, so the image is turned
    // round but still covers the same stretch. Without the shift it would lie between -4 and 0.
    EXPECT_FLOAT_EQ(one[0]->transform.m[12], 4.0f);
    EXPECT_FLOAT_EQ(one[0]->transform.m[0], -1.0f);
}

TEST(SceneElementImageTest, EmptyOrHugeGridsPlaceNothing)
{
    struct Case
    {
        int32_t columns;
        int32_t rows;
        bool refusedAtLoad;
    };
    // The limit is 4096 cells. -5 by -5 has the positive product 25, so the sides must be tested
    // one by one and not just their product. 4097 by 1 is one cell too many, and 2147483647 by 2
    // does not fit in 32 bits, yet must still count as too large. Empty grids are accepted at load
    // and simply place nothing.
    for (const Case& c : {Case{0, 2, false}, Case{3, -1, false}, Case{-5, -5, false},
                          Case{100, 100, true}, Case{4097, 1, true}, Case{2147483647, 2, true}})
    {
        SceneImageBody body;
        body.texture = "DATA:Textures\\Wall.png";
        body.columns = c.columns;
        body.rows = c.rows;
        fjtest::LogCapture log;
        const auto tree = Tree(SceneRecord(SceneKind::Image, BuildSceneImageBody(body)));
        EXPECT_EQ(log.Text().find("refused") != std::string::npos, c.refusedAtLoad)
            << c.columns << " x " << c.rows;
        if (c.refusedAtLoad)
        {
            // A refused grid leaves the element in the tree but without a texture, so the spawn
            // below still runs and has nothing to place.
            EXPECT_EQ(Root<SceneElementImage>(*tree).texture, 0u);
        }
        SceneSpawnContext context(1);
        ProceduralRun run;
        tree->Spawn(context, run.object);
        EXPECT_TRUE(run.Images().empty()) << c.columns << " x " << c.rows;
    }
    // The largest grid allowed is placed whole.
    SceneImageBody largest;
    largest.texture = "DATA:Textures\\Wall.png";
    largest.columns = 64;
    largest.rows = 64;
    const auto tree = Tree(SceneRecord(SceneKind::Image, BuildSceneImageBody(largest)));
    SceneSpawnContext context(1);
    ProceduralRun run;
    tree->Spawn(context, run.object);
    EXPECT_EQ(run.Images().size(), 4096u);
}

TEST(SceneElementPuppetTest, DrawsInOrderAndMirrorsWithItsFlip)
{
    ScenePuppetBody body;
    body.puppet = "DATA:Puppets\\Fish.puppet";
    body.animation = "Swim";
    // Black to white again makes the red channel equal to the colour draw.
    body.colorA = 0x00000000;
    body.colorB = 0xFFFFFFFF;
    body.speedMin = 0.5f;
    body.speedMax = 1.5f;
    body.timeMin = 2.0f;
    body.timeMax = 4.0f;
    body.vertexValue = 0.25f;
    body.flipMode = 2;
    body.sharedClock = 1;
    // The two chances are the extremes: Fin is certain to apply, while Eye applies only on the
    // lowest possible draw.
    body.skins = {SkinRecord("Fin", 1.0f, {"A", "B"}), SkinRecord("Eye", 0.0f, {"C"})};
    SceneElementRecord record =
        SceneRecord(SceneKind::Puppet, BuildScenePuppetBody(body), Vector3(1.0f, 2.0f, 3.0f));
    record.layer = 2;
    const auto tree = Tree(record);
    const auto& puppet = Root<SceneElementPuppet>(*tree);
    EXPECT_EQ(puppet.animation, HashName("Swim"));
    EXPECT_TRUE(puppet.sharedClock);
    EXPECT_EQ(puppet.skinSelections.size(), 2u);

    SceneSpawnContext context(21);
    context.tint = Color(0.0f, 1.0f, 0.0f, 1.0f);
    ProceduralRun run;
    tree->Spawn(context, run.object);
    // Replays the spawn's draws in order: colour, start time, speed, then the skin selections as
    // they are listed. Moving one of these draws in the element would change the look of a scene
    // for the same seed.
    Rng mirror(21);
    const float colour = mirror.NextFloat();
    mirror.NextFloat(); // start time
    mirror.NextFloat(); // speed
    const char* fins[] = {"A", "B"};
    // A chance of 1 spends no number on the chance itself, only one on the choice between A and B.
    const uint32_t fin = HashName(fins[mirror.Next() % 2]);
    // A chance of 0 draws and applies only on a draw of exactly 0.
    const bool eye = mirror.NextFloat() <= 0.0f;
    if (eye)
    {
        // A selection that applies draws its choice even when it has just one skin to choose from.
        mirror.Next();
    }
    // Comparing the states also catches an extra or missing draw whose value shows up in none of
    // the messages.
    EXPECT_EQ(context.rng.GetState(), mirror.GetState());

    const auto spawns = run.buffer.Named("SpawnPuppetMessage");
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_FLOAT_EQ(spawns[0].color.r, colour);
    EXPECT_EQ(spawns[0].color2, context.tint);
    EXPECT_FLOAT_EQ(spawns[0].values[0], 0.25f);
    // Flip mode 2 mirrors y. The scaling comes first, so only the puppet is mirrored and its
    // position stays at (1, 2, 3); in the opposite order y would become -2.
    const Matrix expected =
        Matrix44Multiply(MatrixScaling(1.0f, -1.0f, 1.0f), MatrixTranslation(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(CompareTransforms(spawns[0].transform, expected));
    const auto skins = run.buffer.Named("SetPuppetSkinMessage");
    ASSERT_EQ(skins.size(), eye ? 2u : 1u);
    EXPECT_EQ(skins[0].ints[0], fin);
    // The shared clock holds the animation.
    EXPECT_EQ(run.buffer.Named("SetPuppetAnimationMessage")[0].ints[0], 2u);
    // Layer 2 is sent as the flag bit 1 << 2 = 4.
    EXPECT_EQ(run.buffer.Named("SetPuppetFlagsMessage")[0].ints[0], 4u);
}

TEST(SceneElementKindsTest, ModelsEffectsSoundsAndLightsAtTheirVersions)
{
    struct Case
    {
        const char* label;
        SceneElementRecord record;
        // A null command means the element must send nothing at all, which is how the versions
        // that are not read show up here.
        const char* command;
        uint32_t resource;
        uint32_t flags;
    };
    // The three model bodies differ in version alone. Version 2 sends the flags 3 set here,
    // version 0 sends 6 whatever is set in this table, and version 3 spawns nothing.
    SceneModelBody v0;
    v0.version = 0;
    v0.model = "DATA:Models\\A.model";
    v0.spawnFlags = 3;
    SceneModelBody v2 = v0;
    v2.version = 2;
    SceneModelBody v3 = v0;
    v3.version = 3;
    SceneLightBody light;
    light.color = 0xFF00FF00;
    light.firstValue = 4.0f;
    light.secondValue = 5.0f;
    SceneLightBody oldLight = light;
    oldLight.version = 1;
    // The local y is 0, so the height of 10 checked below can only come from the parent matrix.
    const Vector3 at(2.0f, 0.0f, 1.0f);
    const Case cases[] = {
        {"model v0", SceneRecord(SceneKind::Model, BuildSceneModelBody(v0), at),
         "SpawnModelMessage", FilenameIdOf("DATA:Models\\A.model"), 6},
        {"model v2", SceneRecord(SceneKind::Model, BuildSceneModelBody(v2), at),
         "SpawnModelMessage", FilenameIdOf("DATA:Models\\A.model"), 3},
        {"model v3", SceneRecord(SceneKind::Model, BuildSceneModelBody(v3), at), nullptr, 0, 0},
        {"effect", SceneRecord(SceneKind::VisFX, BuildScenePathBody("DATA:Fx\\Smoke.fx"), at),
         "SpawnVisFXMessage", FilenameIdOf("DATA:Fx\\Smoke.fx"), 0},
        {"effect v2", SceneRecord(SceneKind::VisFX, BuildScenePathBody("DATA:Fx\\S.fx", 2), at),
         nullptr, 0, 0},
        {"sound", SceneRecord(SceneKind::Sound, BuildScenePathBody("event:/Amb/Wind", 0), at),
         "Spawn3DCueMessage", HashNameNoCase("event:/amb/wind"), 0},
        {"light", SceneRecord(SceneKind::Light, BuildSceneLightBody(light), at),
         "SpawnOmniLightMessage", 0, 0},
        {"light v1", SceneRecord(SceneKind::Light, BuildSceneLightBody(oldLight), at),
         "SpawnOmniLightMessage", 0, 0},
    };
    for (const Case& c : cases)
    {
        const auto tree = Tree(c.record);
        SceneSpawnContext context(1);
        context.matrix = MatrixTranslation(0.0f, 10.0f, 0.0f);
        ProceduralRun run;
        tree->Spawn(context, run.object);
        if (c.command == nullptr)
        {
            // The whole buffer must be empty, not just free of one kind of message.
            EXPECT_TRUE(run.buffer.Commands().empty()) << c.label;
            continue;
        }
        const auto sent = run.buffer.Named(c.command);
        ASSERT_EQ(sent.size(), 1u) << c.label;
        EXPECT_EQ(sent[0].resource, c.resource) << c.label;
        const std::string name = c.command;
        if (name == "SpawnModelMessage")
        {
            EXPECT_EQ(sent[0].ints[0], c.flags) << c.label;
        }
        // Models and effects carry a full matrix, while sounds and lights carry only a position,
        // so the same parent offset is read from different fields.
        if (name == "SpawnModelMessage" || name == "SpawnVisFXMessage")
        {
            EXPECT_FLOAT_EQ(sent[0].transform.m[13], 10.0f) << c.label;
        }
        else
        {
            EXPECT_FLOAT_EQ(sent[0].position.y, 10.0f) << c.label;
            EXPECT_FLOAT_EQ(sent[0].position.x, 2.0f) << c.label;
        }
    }
    // A light of another version is black with both values 0.
    const auto dark = Tree(SceneRecord(SceneKind::Light, BuildSceneLightBody(oldLight)));
    const auto& read = Root<SceneElementLight>(*dark);
    EXPECT_EQ(read.color, Color());
    EXPECT_FLOAT_EQ(read.firstValue, 0.0f);
    // The same light at the default version keeps its values, so the zeros above are due to the
    // version and not to the builder.
    const auto lit = Tree(SceneRecord(SceneKind::Light, BuildSceneLightBody(light)));
    EXPECT_FLOAT_EQ(Root<SceneElementLight>(*lit).secondValue, 5.0f);
}

TEST(SceneElementLightShaftTest, BuildsItsMeshWithADrawnTextureWindow)
{
    SceneLightShaftBody body;
    body.width = 2.0f;
    body.length = 10.0f;
    // The fade is a share of the length: the middle row of vertices lies at 10 * (1 - 0.25) = 7.5.
    body.fade = 0.25f;
    body.color = 0x40FFFF00;
    body.textureWindow = 0.4f;
    body.changePeriod = 30.0f;
    SceneElementRecord record = SceneRecord(SceneKind::LightShaft, BuildSceneLightShaftBody(body),
                                            Vector3(3.0f, 0.0f, 0.0f));
    record.layer = 1;
    const auto tree = Tree(record);
    // The second draw (the window's start) at its largest.
    const uint32_t seed = SeedWhere(
        [](Rng& rng)
        {
            // The first number is used up by the texture offset checked further down, so it has to
            // be skipped before the window's start is drawn.
            rng.Next();
            return rng.Next() == 32767;
        });
    SceneSpawnContext context(seed);
    ProceduralRun run;
    tree->Spawn(context, run.object);
    const auto spawns = run.buffer.Named("SpawnCustomModelMessage");
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0].ints[0], 1u);
    EXPECT_FLOAT_EQ(spawns[0].transform.m[12], 3.0f);
    // Layer 1 is sent as the flag bit 1 << 1 = 2.
    EXPECT_EQ(run.buffer.Named("SetModelFlagsMessage")[0].ints[0], 2u);
    const CustomModelData& mesh = *spawns[0].customModel;
    ASSERT_EQ(mesh.GetPartCount(), 1);
    EXPECT_EQ(mesh.GetShaderFileId(0), FilenameIdOf("DATA:Shaders\\LightShaft.shader"));
    ASSERT_EQ(mesh.GetPartVertexCount(0), 6);
    ASSERT_EQ(mesh.GetPartTriangleCount(0), 4);
    // The window starts at the draw times the room left over: 1 * (1 - 0.4) = 0.6. It ends 0.4
    // later at 1, so even the largest draw keeps it inside the texture.
    const float u0 = 0.6f;
    const float u1 = 1.0f;
    // Three rows of two vertices, at the full length, at the start of the fade and at 0. The width
    // of 2 is split evenly around x 0.
    const Vector3 positions[6] = {{-1.0f, 0.0f, 10.0f}, {1.0f, 0.0f, 10.0f}, {-1.0f, 0.0f, 7.5f},
                                  {1.0f, 0.0f, 7.5f},   {-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    // The normals carry shading data instead of directions: x is the side, y the texture
    // coordinate and z the strength, which is 1 on the first two rows and 0 on the last. They are
    // not of unit length and must not be normalised.
    const Vector3 normals[6] = {{0.0f, u0, 1.0f}, {1.0f, u1, 1.0f}, {0.0f, u0, 1.0f},
                                {1.0f, u1, 1.0f}, {0.0f, u0, 0.0f}, {1.0f, u1, 0.0f}};
    for (int32_t v = 0; v < 6; ++v)
    {
        EXPECT_EQ(mesh.GetPosition(0, v), positions[v]) << v;
        const Vector3 normal = mesh.GetNormal(0, v);
        // Compared with a tolerance, since 1 - 0.4 in floats need not be exactly 0.6.
        EXPECT_NEAR(normal.x, normals[v].x, 1e-6f) << v;
        EXPECT_NEAR(normal.y, normals[v].y, 1e-6f) << v;
        EXPECT_NEAR(normal.z, normals[v].z, 1e-6f) << v;
    }
    // Two quads of two triangles share the middle row, and all four triangles wind the same way.
    const uint32_t triangles[4][3] = {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}, {3, 5, 4}};
    for (int32_t t = 0; t < 4; ++t)
    {
        uint32_t i0 = 0;
        uint32_t i1 = 0;
        uint32_t i2 = 0;
        mesh.GetTriangle(0, t, i0, i1, i2);
        EXPECT_EQ(i0, triangles[t][0]);
        EXPECT_EQ(i1, triangles[t][1]);
        EXPECT_EQ(i2, triangles[t][2]);
    }
    const int32_t offset = mesh.FindParameter(0, "TextureRndOffset");
    // The index must be valid before it is used to read the value on the next line.
    ASSERT_GE(offset, 0);
    EXPECT_FLOAT_EQ(mesh.GetFloatParameter(0, offset), Rng(seed).NextFloat());
    EXPECT_FLOAT_EQ(mesh.GetFloatParameter(0, mesh.FindParameter(0, "ChangePeriod")), 30.0f);
    EXPECT_GE(mesh.FindParameter(0, "TextureMap"), 0);
    EXPECT_GE(mesh.FindParameter(0, "ShaftColor"), 0);

    // A window of 1 spans the whole texture whatever is drawn; version 2
    // has one more float after the width and keeps the change period.
    SceneLightShaftBody whole = body;
    whole.version = 2;
    // If this extra float were taken for the next field, the length would be read as 99 instead of
    // 10.
    whole.dropped = 99.0f;
    whole.textureWindow = 1.0f;
    const auto wholeTree =
        Tree(SceneRecord(SceneKind::LightShaft, BuildSceneLightShaftBody(whole)));
    const auto& shaft = Root<SceneElementLightShaft>(*wholeTree);
    EXPECT_FLOAT_EQ(shaft.length, 10.0f);
    // The 30 in the body is not taken over for version 2; the element stays at 60.
    EXPECT_FLOAT_EQ(shaft.changePeriod, 60.0f);
    SceneSpawnContext again(7);
    ProceduralRun wholeRun;
    wholeTree->Spawn(again, wholeRun.object);
    const CustomModelData& wide = *wholeRun.buffer.Named("SpawnCustomModelMessage")[0].customModel;
    // With a window of 1 there is no room left to move: the start is the draw times 0, so the
    // range is 0 to 1 for any seed.
    EXPECT_FLOAT_EQ(wide.GetNormal(0, 0).y, 0.0f);
    EXPECT_FLOAT_EQ(wide.GetNormal(0, 1).y, 1.0f);
}

TEST(SceneElementEntityTest, CandidatesAreDrawnOnceAndReplicatedOnesOnlyByTheHost)
{
    fjtest::SceneryKit kit;
    EntityRecord local;
    local.replicationMode = 0;
    EntityRecord replicated;
    replicated.replicationMode = 1;
    // The kit must have both files before Load, because the tree looks its candidates up through
    // the kit's loader.
    kit.Add("Entities/Local.entity", BuildEntityFile(local));
    kit.Add("Entities/Shared.entity", BuildEntityFile(replicated));
    kit.Load();
    SceneEntityBody body;
    body.candidates = {{"DATA:Entities\\Local.entity", 1.0f},
                       {"DATA:Entities\\Shared.entity", 3.0f}};
    SceneElementRecord record =
        SceneRecord(SceneKind::Entity, BuildSceneEntityBody(body), Vector3(5.0f, 2.0f, 1.0f));
    record.axisMode = 0;
    const auto tree = Tree(record, kit.loader.get());
    const auto& entity = Root<SceneElementEntity>(*tree);
    ASSERT_EQ(entity.candidates.size(), 2u);
    // The weights are scaled to a sum of 1 at load: 1 / 4 and 3 / 4. That lets a single draw
    // between 0 and 1 be compared with their running sum.
    EXPECT_FLOAT_EQ(entity.candidates[0].weight, 0.25f);
    EXPECT_FLOAT_EQ(entity.candidates[1].weight, 0.75f);
    // Looked up through the same loader as the tree, so that a placement's template can be
    // compared by pointer.
    const EntityTemplate* localTemplate =
        GetEntityTemplate(*kit.loader, FilenameIdOf("DATA:Entities\\Local.entity"));
    const EntityTemplate* sharedTemplate =
        GetEntityTemplate(*kit.loader, FilenameIdOf("DATA:Entities\\Shared.entity"));

    for (const bool host : {false, true})
    {
        for (uint32_t seed = 0; seed < 40; ++seed)
        {
            SceneSpawnContext context(seed);
            context.host = host;
            context.matrix = MatrixTranslation(100.0f, 0.0f, 0.0f);
            std::vector<EntityPlacement> placements;
            tree->CollectEntities(context, placements);
            const float draw = Rng(seed).NextFloat();
            // The first candidate whose running sum is strictly above the draw is taken. A draw of
            // 0.2 gives the local entity, while exactly 0.25 already gives the shared one.
            const EntityTemplate* chosen = 0.25f > draw ? localTemplate : sharedTemplate;
            // Without the host role a replicated choice is dropped after the draw. It is not
            // replaced by the local candidate, so both sides use the same number and agree on what
            // was chosen.
            if (chosen == sharedTemplate && !host)
            {
                EXPECT_TRUE(placements.empty()) << seed;
                continue;
            }
            ASSERT_EQ(placements.size(), 1u) << seed;
            EXPECT_EQ(placements[0].entityTemplate, chosen) << seed;
            // The local translation, untouched by the axis correction.
            EXPECT_EQ(placements[0].position, Vector3(105.0f, 2.0f, 1.0f));
        }
    }

    // Two entity elements draw one number each, in tree order; with all the
    // weight on the first candidate, a draw of 1 finds no running sum above
    // it and takes the last one.
    SceneEntityBody edge;
    edge.candidates = {{"DATA:Entities\\Local.entity", 1.0f},
                       {"DATA:Entities\\Shared.entity", 0.0f}};
    const auto pair =
        Tree(SceneRecord(SceneKind::Folder, BuildSceneFolderBody({}), {},
                         {SceneRecord(SceneKind::Entity, BuildSceneEntityBody(edge)),
                          SceneRecord(SceneKind::Entity, BuildSceneEntityBody(edge))}),
             kit.loader.get());
    // The first element's number may be anything but the largest, and the second's must be the
    // largest. If the first is rejected the second is not drawn, which does no harm, as the seed
    // is passed over anyway.
    const uint32_t seed =
        SeedWhere([](Rng& rng) { return rng.Next() != 32767 && rng.Next() == 32767; });
    SceneSpawnContext context(seed);
    // The second element picks the replicated entity, which would be left out without the host
    // role.
    context.host = true;
    std::vector<EntityPlacement> placements;
    pair->CollectEntities(context, placements);
    ASSERT_EQ(placements.size(), 2u);
    EXPECT_EQ(placements[0].entityTemplate, localTemplate);
    EXPECT_EQ(placements[1].entityTemplate, sharedTemplate);

    // No candidates, and weights that sum to nothing.
    SceneEntityBody empty;
    const auto nothing = Tree(SceneRecord(SceneKind::Entity, BuildSceneEntityBody(empty)));
    SceneSpawnContext drawn(3);
    // The list still holds the two placements from the pair, so it is emptied before it is checked
    // again.
    placements.clear();
    nothing->CollectEntities(drawn, placements);
    EXPECT_TRUE(placements.empty());
    // An element without candidates still uses up one number. Elements after it therefore draw the
    // same values whether or not its list is empty.
    EXPECT_EQ(drawn.rng.GetState(),
              []
              {
                  Rng r(3);
                  r.Next();
                  return r.GetState();
              }());
    SceneEntityBody zero;
    zero.candidates = {{"DATA:Entities\\Local.entity", 0.0f}};
    const auto zeroTree =
        Tree(SceneRecord(SceneKind::Entity, BuildSceneEntityBody(zero)), kit.loader.get());
    // Dividing by a sum of 0 would give a NaN, which fails this comparison, so the weight must be
    // left at 0.
    EXPECT_FLOAT_EQ(Root<SceneElementEntity>(*zeroTree).candidates[0].weight, 0.0f);
}

TEST(SceneElementEntityTest, ACandidateCountBeyondTheBytesLeftFailsTheReadANegativeOneIsNone)
{
    struct Case
    {
        int32_t count;
        // Tells whether a candidate is really written after the count. The negative counts have
        // none, so nothing is left over in the body.
        bool written;
        bool fails;
    };
    for (const Case& c :
         {Case{1000000, true, true}, Case{-1, false, false}, Case{INT32_MIN, false, false}})
    {
        SceneEntityBody body;
        if (c.written)
        {
            body.candidates = {{"DATA:Entities\\Local.entity", 1.0f}};
        }
        // The count is set apart from the list, so the two can disagree.
        body.count = c.count;
        fjtest::NullTemplateLoader loader;
        fjtest::ReadOutcome outcome;
        const auto tree = fjtest::LoadSceneTree(
            BuildSceneTree(SceneRecord(SceneKind::Entity, BuildSceneEntityBody(body))), loader,
            &outcome);
        EXPECT_EQ(outcome.failed, c.fails) << c.count;
        // The tree is looked at only after a successful read.
        if (!c.fails)
        {
            EXPECT_TRUE(Root<SceneElementEntity>(*tree).candidates.empty());
        }
    }
}

TEST(SceneElementProceduralTest, RunsItsTemplateAlongThirtyThreePoints)
{
    fjtest::SceneryKit kit;
    // A template that places one image per point makes the points of the element's path visible as
    // images.
    PlaceImageBody dot;
    dot.place.orientationMode = 0;
    dot.image = "DATA:Textures\\Dot.png";
    dot.colorA = 0x00000000;
    ProceduralFileRecord file;
    file.roots = {ProceduralRecord(ProceduralKind::PlaceImage, BuildPlaceImageBody(dot))};
    kit.Add("Procedurals/Dots.procedural", BuildProceduralFile(file));
    kit.Load();

    struct Case
    {
        const char* label;
        int32_t axisMode;
        Vector3 end;
        float lastX;
    };
    // With no end offset the whole path falls on one spot. It still has its 33 points, so the
    // images are stacked and not reduced to one.
    for (const Case& c : {Case{"straight", 1, Vector3(8.0f, 0.0f, 0.0f), 8.0f},
                          Case{"identity end", 1, Vector3(), 0.0f}})
    {
        SceneProceduralBody body;
        body.procedural = "DATA:Procedurals\\Dots.procedural";
        body.endPosition = c.end;
        SceneElementRecord record = SceneRecord(
            SceneKind::Procedural, BuildSceneProceduralBody(body), Vector3(2.0f, 4.0f, 0.0f));
        record.axisMode = c.axisMode;
        record.layer = 1;
        const auto tree = Tree(record, kit.loader.get());
        SceneSpawnContext context(13);
        // Depth 1 comes from the parent matrix, while x 2 and y 4 come from the record. The
        // straight path then ends at x 2 + 8 = 10.
        context.matrix = MatrixTranslation(0.0f, 0.0f, 1.0f);
        ProceduralRun run;
        tree->Spawn(context, run.object);
        // The run draws from a copy: the scene's generator does not move.
        EXPECT_EQ(context.rng.GetState(), Rng(13).GetState()) << c.label;
        const auto images = run.Images();
        ASSERT_EQ(images.size(), 33u) << c.label;
        EXPECT_FLOAT_EQ(images.front()->transform.m[12], 2.0f);
        EXPECT_NEAR(images.back()->transform.m[12], 2.0f + c.lastX, 1e-4f) << c.label;
        EXPECT_FLOAT_EQ(images.back()->transform.m[13], 4.0f);
        EXPECT_FLOAT_EQ(images.back()->transform.m[14], 1.0f);
        // The run's colours come from the scene's generator state.
        Rng mirror(13);
        EXPECT_FLOAT_EQ(images[0]->color.r, mirror.NextFloat());
        // The layer of the element is applied to the draw buffer its template fills: layer 1 gives
        // the flag 2.
        EXPECT_EQ(run.buffer.Named("SetDrawBufferFlagsMessage")[0].ints[0], 2u);
        if (c.lastX == 0.0f)
        {
            for (const ImageElement* image : images)
            {
                // Full transforms are compared, so the points may differ neither in place nor in
                // rotation.
                EXPECT_TRUE(CompareTransforms(image->transform, images[0]->transform));
            }
        }
    }

    // Axis mode 0 turns the path back by a quarter about X.
    SceneProceduralBody body;
    body.procedural = "DATA:Procedurals\\Dots.procedural";
    SceneElementRecord record = SceneRecord(SceneKind::Procedural, BuildSceneProceduralBody(body));
    record.axisMode = 0;
    const auto tree = Tree(record, kit.loader.get());
    SceneSpawnContext context(13);
    ProceduralRun run;
    tree->Spawn(context, run.object);
    const auto images = run.Images();
    ASSERT_EQ(images.size(), 33u);
    const Matrix turned = MatrixRotationX(-kPi / 2.0f);
    // Only the first 12 entries are compared. They hold the rotation rows, and the position begins
    // at entry 12.
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_NEAR(images[0]->transform.m[i], turned.m[i], 1e-5f) << i;
    }
    // End rotation: y as yaw, x as pitch, z as roll, after the position.
    SceneProceduralBody rotated = body;
    rotated.endPosition = Vector3(1.0f, 0.0f, 0.0f);
    rotated.endRotation = Vector3(10.0f, 20.0f, 30.0f);
    const auto rotatedTree = Tree(
        SceneRecord(SceneKind::Procedural, BuildSceneProceduralBody(rotated)), kit.loader.get());
    const float k = kPi / 180.0f;
    // The rotation is applied first and the offset after it, so the end stays at x 1. The other
    // way round, the offset itself would be swung about the origin.
    const Matrix expected =
        Matrix44Multiply(MatrixRotationYawPitchRoll(20.0f * k, 10.0f * k, 30.0f * k),
                         MatrixTranslation(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(CompareTransforms(Root<SceneElementProcedural>(*rotatedTree).endOffset, expected));
}

TEST(SceneElementKindsTest, PreloadsByKind)
{
    fjtest::SceneryKit kit;
    PlaceImageBody dot;
    dot.image = "DATA:Textures\\Dot.png";
    ProceduralFileRecord file;
    file.roots = {ProceduralRecord(ProceduralKind::PlaceImage, BuildPlaceImageBody(dot))};
    kit.Add("Procedurals/Dots.procedural", BuildProceduralFile(file));
    kit.Load();
    ScenePuppetBody puppet;
    puppet.puppet = "DATA:Puppets\\P.puppet";
    SceneImageBody image;
    image.texture = "DATA:Textures\\I.png";
    SceneModelBody model;
    model.model = "DATA:Models\\M.model";
    SceneProceduralBody procedural;
    procedural.procedural = "DATA:Procedurals\\Dots.procedural";
    // The same child hangs under the puppet, the sound, the light and the entity. Its texture
    // appears twice in the result, which shows which of the four pass the preload on.
    const SceneElementRecord child = SceneRecord(SceneKind::Image, BuildSceneImageBody(image));
    const auto tree = Tree(
        SceneRecord(SceneKind::Folder, BuildSceneFolderBody({}), {},
                    {SceneRecord(SceneKind::Puppet, BuildScenePuppetBody(puppet), {}, {child}),
                     SceneRecord(SceneKind::Model, BuildSceneModelBody(model)),
                     SceneRecord(SceneKind::VisFX, BuildScenePathBody("DATA:Fx\\F.fx")),
                     SceneRecord(SceneKind::Sound, BuildScenePathBody("event:/x"), {}, {child}),
                     SceneRecord(SceneKind::Light, BuildSceneLightBody({}), {}, {child}),
                     SceneRecord(SceneKind::Entity, BuildSceneEntityBody({}), {}, {child}),
                     SceneRecord(SceneKind::LightShaft, BuildSceneLightShaftBody({})),
                     SceneRecord(SceneKind::Procedural, BuildSceneProceduralBody(procedural))}),
        kit.loader.get());
    fjtest::SceneryRecordingBuffer buffer;
    // The walk is depth first in record order, so the position of a message tells which element
    // sent it.
    tree->Preload(ObjectId(6), buffer, nullptr);
    const auto preloads = buffer.Named("PreloadResourceMessage");
    struct Expected
    {
        const char* path;
        uint32_t type;
    };
    // The puppet, model, effect and sound do not visit their children; the
    // light and the entity do.
    const Expected expected[] = {
        {"DATA:Puppets\\P.puppet", 6}, {"DATA:Models\\M.model", 0},
        {"DATA:Fx\\F.fx", 2},          {"DATA:Textures\\I.png", 1},
        {"DATA:Textures\\I.png", 1},   {SceneElementLightShaft::kTexture, 1},
        {"DATA:Textures\\Dot.png", 1}};
    // Equal sizes are required before the loop, which uses one index for both lists.
    ASSERT_EQ(preloads.size(), std::size(expected));
    for (size_t i = 0; i < preloads.size(); ++i)
    {
        EXPECT_EQ(preloads[i].resource, FilenameIdOf(expected[i].path)) << i;
        EXPECT_EQ(preloads[i].ints[0], expected[i].type) << i;
        EXPECT_EQ(preloads[i].id, ObjectId(6));
    }
}

} // namespace
