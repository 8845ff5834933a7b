/*
 * Checks how the image, model, puppet and tiling texture elements read their records and what they
 * place along a path. Typically a test fills in record bodies, loads them as a procedural, runs it
 * on a context that carries points, seed, tint and layer, and then reads the images or the
 * recorded spawn messages. Where chance plays a part, a second Rng with the context's seed repeats
 * the draws in the same order, so one draw more, fewer or moved shifts the values that follow. The
 * skin count and preload tests load without a run.
 */
#include "game/procedural/PlacementElements.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SceneryTestHelpers.h"
#include "core/Hash.h"

namespace
{

using namespace formats;
using namespace scenerytest;

// Quarter turn about X that images and tiles get when no orientation is set. It is a function
// static, built on the first call, so the returned reference stays valid.
const Matrix& StoodUp()
{
    static const Matrix turn = MatrixRotationX(kPi / 2.0f);
    return turn;
}

// Compares with an absolute tolerance of 1e-5, since products of turns by kPi / 2 leave tiny
// remainders where an exact zero is expected. The tolerance does not grow with the value, which
// suits the small coordinates used here.
void ExpectMatrix(const Matrix& actual, const Matrix& expected, const std::string& label)
{
    for (int i = 0; i < 16; ++i)
    {
        // EXPECT rather than ASSERT lets all sixteen elements report, so a wrong turn can be told
        // from a wrong position, which sits in elements 12 to 14.
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-5f) << label << " element " << i;
    }
}

ProceduralElementRecord
PlacementElementsImageRecord(const PlaceImageBody& body,
                             std::vector<ProceduralElementRecord> children = {})
{
    return ProceduralRecord(ProceduralKind::PlaceImage, BuildPlaceImageBody(body),
                            std::move(children));
}

TEST(PlaceImageElementTest, DefaultsPlaceAStoodUpWhiteSquareAndDrawOncePerPoint)
{
    PlaceImageBody image;
    // The parent sets only this version and its image, so the checks on its size, blend mode,
    // colour and turn pin down what an element gets when nothing else is given.
    image.place.version = 1;
    image.image = "DATA:Textures\\Grass.png";
    PlaceImageBody child;
    child.image = "DATA:Textures\\Probe.png";
    // Zero at this end and the default white at the other make the red channel equal to the random
    // blend factor, so the draw can be read back from the placed image.
    child.colorA = 0x00000000;
    child.place.orientationMode = 0;
    const auto procedural = LoadProcedural(
        {PlacementElementsImageRecord(image, {PlacementElementsImageRecord(child)})});

    // Three points and two elements give six images: 0 to 2 from the parent and 3 to 5 from the
    // child, because the parent finishes its points before the child starts.
    ProceduralContext context = ContextOn(StraightPath(0.0f, 4.0f, 3), 8);
    context.tint = Color(0.5f, 0.5f, 0.5f, 1.0f);
    context.layer = 0;
    ProceduralRun run;
    run.Execute(*procedural, context);
    const auto images = run.Images();
    ASSERT_EQ(images.size(), 6u);
    for (size_t i = 0; i < 3; ++i)
    {
        const ImageElement& placed = *images[i];
        EXPECT_EQ(placed.texture, FilenameIdOf("DATA:Textures\\Grass.png"));
        EXPECT_FLOAT_EQ(placed.width, 1.0f);
        EXPECT_FLOAT_EQ(placed.height, 1.0f);
        EXPECT_EQ(placed.blendMode, 3);
        EXPECT_EQ(placed.color, Color(1.0f, 1.0f, 1.0f, 1.0f));
        // The context's tint travels beside the element's own colour and is not multiplied into
        // it, which is why color stays white.
        EXPECT_EQ(placed.color1, context.tint);
        EXPECT_FLOAT_EQ(placed.param, 0.0f);
        // The turn stands on the left and so acts before the point's transform. Swapped, it would
        // turn the point's position about the origin as well.
        ExpectMatrix(placed.transform, Matrix44Multiply(StoodUp(), context.points[i].transform),
                     "grass");
    }
    // The child sees the parent's three colour draws, equal colours or not.
    Rng mirror(8);
    // Moves the mirror on to its fourth float, the first one the child uses: image 3 pairs with
    // draw 4, image 4 with draw 5 and image 5 with draw 6.
    for (int i = 0; i < 3; ++i)
    {
        mirror.NextFloat();
    }
    for (size_t i = 3; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(images[i]->color.r, mirror.NextFloat()) << i;
        // Child image i stands on point i - 3, so the child works on the same points as its
        // parent.
        EXPECT_FLOAT_EQ(images[i]->transform.m[12], context.points[i - 3].transform.m[12]);
    }
}

TEST(PlaceImageElementTest, PartsAreReadAtTheirVersionsAndOrientationsTurnTheFrame)
{
    PlaceImageBody old;
    // Version 3 is beyond what the element reads: it keeps image 0 and places nothing, so three
    // records yield two images.
    old.version = 3;
    old.image = "DATA:Textures\\Never.png";
    PlaceImageBody full;
    full.place.orientationMode = 2;
    full.place.offset = MatrixTranslation(0.0f, 0.0f, 1.0f);
    full.image = "DATA:Textures\\Bush.png";
    full.size = 2.0f;
    full.aspect = 1.5f;
    full.blendMode = 1;
    // With both ends equal the blend gives this colour whatever the random factor is, so this test
    // needs no mirror.
    full.colorA = 0xFF804020;
    full.colorB = 0xFF804020;
    full.vertexValue = 0.25f;
    // Copied once the other fields are set, so the two bodies differ only in their orientation
    // mode.
    PlaceImageBody plain = full;
    plain.place.orientationMode = 5;
    const auto procedural =
        LoadProcedural({PlacementElementsImageRecord(old), PlacementElementsImageRecord(full),
                        PlacementElementsImageRecord(plain)});
    const auto& list = *procedural->GetElements();
    EXPECT_EQ(static_cast<const PlaceImageElement&>(*list[0]).image, 0u);

    ProceduralRun run;
    const Matrix at = MatrixTranslation(5.0f, 2.0f, 0.0f);
    ProceduralContext context = ContextOn({{at, 0.0f}});
    context.layer = 0;
    run.Execute(*procedural, context);
    const auto images = run.Images();
    ASSERT_EQ(images.size(), 2u);
    // The offset acts first and the point second: (0, 0, 1) moved by (5, 2, 0) ends at (5, 2, 1).
    const Matrix offsetAt = Matrix44Multiply(full.place.offset, at);
    // Mode 2 stands the image up and then turns it a quarter about Z. Both turns come before the
    // offset, so the image turns in place and stays at offsetAt.
    ExpectMatrix(
        images[0]->transform,
        Matrix44Multiply(Matrix44Multiply(StoodUp(), MatrixRotationZ(kPi / 2.0f)), offsetAt),
        "mode 2");
    ExpectMatrix(images[1]->transform, offsetAt, "mode 5 as mode 0");
    // Width is size times aspect, 2 * 1.5 = 3, while height is the size itself.
    EXPECT_FLOAT_EQ(images[0]->width, 3.0f);
    EXPECT_FLOAT_EQ(images[0]->height, 2.0f);
    EXPECT_EQ(images[0]->blendMode, 1);
    EXPECT_EQ(images[0]->color, Color::FromArgb(0xFF804020));
    EXPECT_FLOAT_EQ(images[0]->param, 0.25f);
}

TEST(PlaceImageElementTest, TheOffsetActsInThePointsOwnFrame)
{
    // A point turned a quarter about Z and moved to (5, 2, 0): an offset of
    // one along x is one along the point's x, which the turn makes y.
    PlaceImageBody body;
    body.place.orientationMode = 0;
    body.place.offset = MatrixTranslation(1.0f, 0.0f, 0.0f);
    body.image = "DATA:Textures\\Bush.png";
    const auto procedural = LoadProcedural({PlacementElementsImageRecord(body)});
    const Matrix at =
        Matrix44Multiply(MatrixRotationZ(kPi / 2.0f), MatrixTranslation(5.0f, 2.0f, 0.0f));
    ProceduralContext context = ContextOn({{at, 0.0f}});
    ProceduralRun run;
    run.Execute(*procedural, context);
    const auto images = run.Images();
    ASSERT_EQ(images.size(), 1u);
    const Matrix& placed = images[0]->transform;
    // The point's turn takes (1, 0, 0) to (0, 1, 0), and 2 + 1 gives y = 3. Applied after the
    // point's transform, the offset would end at (6, 2, 0) instead.
    EXPECT_NEAR(placed.m[12], 5.0f, 1e-5f);
    EXPECT_NEAR(placed.m[13], 3.0f, 1e-5f);
    EXPECT_NEAR(placed.m[14], 0.0f, 1e-5f);
    // The item keeps the point's turn.
    ExpectMatrix(placed,
                 Matrix44Multiply(MatrixRotationZ(kPi / 2.0f), MatrixTranslation(5.0f, 3.0f, 0.0f)),
                 "offset in the point's frame");
}

TEST(PlaceModelElementTest, ModelsArePlacedPerPointWithTheirSpawnFlags)
{
    PlaceModelBody oldBody;
    oldBody.version = 1;
    oldBody.model = "DATA:Models\\Old.model";
    // A version 1 body ends up with spawn flags of 6 whatever is set here; 99 would show in the
    // check below if it were used.
    oldBody.spawnFlags = 99;
    PlaceModelBody newBody;
    newBody.place.orientationMode = 0;
    newBody.model = "DATA:Models\\New.model";
    newBody.spawnFlags = 2;
    PlaceModelBody tooNew = newBody;
    // An unknown version leaves the model at 0 and spawns nothing, so three records on two points
    // give four messages and not six.
    tooNew.version = 3;
    const auto procedural =
        LoadProcedural({ProceduralRecord(ProceduralKind::PlaceModel, BuildPlaceModelBody(oldBody)),
                        ProceduralRecord(ProceduralKind::PlaceModel, BuildPlaceModelBody(newBody)),
                        ProceduralRecord(ProceduralKind::PlaceModel, BuildPlaceModelBody(tooNew))});
    const auto& list = *procedural->GetElements();
    const auto& old = static_cast<const PlaceModelElement&>(*list[0]);
    EXPECT_EQ(old.model, FilenameIdOf("DATA:Models\\Old.model"));
    EXPECT_EQ(old.spawnFlags, 6);
    EXPECT_EQ(static_cast<const PlaceModelElement&>(*list[2]).model, 0u);

    ProceduralRun run;
    ProceduralContext context = ContextOn(StraightPath(0.0f, 2.0f));
    context.layer = 2;
    run.Execute(*procedural, context);
    const auto models = run.buffer.Named("SpawnModelMessage");
    ASSERT_EQ(models.size(), 4u);
    // Messages 0 and 1 come from the old element, 2 and 3 from the new one, each pair in point
    // order. Index 3 is therefore the new model on the second point, at x = 2.
    EXPECT_EQ(models[0].ints[0], 6u);
    EXPECT_EQ(models[2].resource, FilenameIdOf("DATA:Models\\New.model"));
    EXPECT_EQ(models[2].ints[0], 2u);
    EXPECT_FLOAT_EQ(models[3].transform.m[12], 2.0f);
    for (const auto& flags : run.buffer.Named("SetModelFlagsMessage"))
    {
        // Layer 2 gives 1 << 2 = 4 for both elements, apart from their spawn flags.
        EXPECT_EQ(flags.ints[0], 4u);
    }
    EXPECT_TRUE(run.Images().empty());
}

TEST(PlacePuppetElementTest, PuppetsDrawColourTimeSpeedAndSkinsInOrder)
{
    PlacePuppetBody body;
    body.place.orientationMode = 0;
    body.puppet = "DATA:Puppets\\Crow.puppet";
    body.animation = "Peck";
    body.colorA = 0x00000000;
    body.colorB = 0xFFFFFFFF;
    // Equal ends fix the speed at 2, yet the mirror below still makes the NextRange call for it,
    // to keep the two sequences paired call for call.
    body.speedMin = 2.0f;
    body.speedMax = 2.0f;
    body.timeMin = 1.0f;
    body.timeMax = 3.0f;
    body.vertexValue = 0.5f;
    // Covers a sure pick, a pick that happens about half the time, and a selection without skins,
    // which must neither draw nor send anything.
    body.skins = {SkinRecord("Body", 1.0f, {"Black", "Grey"}),
                  SkinRecord("Hat", 0.5f, {"Red", "Blue", "Green"}), SkinRecord("Empty", 1.0f, {})};
    const auto procedural =
        LoadProcedural({ProceduralRecord(ProceduralKind::PlacePuppet, BuildPlacePuppetBody(body))});

    ProceduralContext context = ContextOn(StraightPath(0.0f, 6.0f), 17);
    context.tint = Color(0.1f, 0.2f, 0.3f, 0.4f);
    context.layer = 1;
    ProceduralRun run;
    run.Execute(*procedural, context);

    Rng mirror(17);
    const auto spawns = run.buffer.Named("SpawnPuppetMessage");
    ASSERT_EQ(spawns.size(), 2u);
    const auto skins = run.buffer.Named("SetPuppetSkinMessage");
    const auto speeds = run.buffer.Named("SetPuppetAnimationSpeedMultiplierMessage");
    const auto times = run.buffer.Named("SetPuppetTimeMessage");
    const auto animations = run.buffer.Named("SetPuppetAnimationMessage");
    // Runs on across both puppets: the skin messages form one flat list, and a puppet adds one or
    // two of them depending on its Hat draw, so the spawn index cannot find them.
    size_t skin = 0;
    for (size_t i = 0; i < spawns.size(); ++i)
    {
        // The order of these three statements is the order in which the element draws: colour,
        // time, speed. Swapping two of them would compare each with the other's random value.
        const float colour = mirror.NextFloat();
        const float time = mirror.NextRange(1.0f, 3.0f);
        const float speed = mirror.NextRange(2.0f, 2.0f);
        EXPECT_FLOAT_EQ(spawns[i].color.r, colour) << i;
        EXPECT_EQ(spawns[i].color2, context.tint);
        EXPECT_FLOAT_EQ(spawns[i].values[0], 0.5f);
        EXPECT_FLOAT_EQ(spawns[i].transform.m[12], 6.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(times[i].values[0], time);
        EXPECT_FLOAT_EQ(speeds[i].values[0], speed);
        EXPECT_EQ(animations[i].resource, HashName("Peck"));
        ASSERT_LT(skin, skins.size());
        EXPECT_EQ(skins[skin].resource, HashName("Body"));
        // A chance of 1 takes no float, so the very next draw picks the skin. This array hides the
        // record body of the same name for the rest of the block.
        const char* body[] = {"Black", "Grey"};
        EXPECT_EQ(skins[skin].ints[0], HashName(body[mirror.Next() % 2]));
        ++skin;
        // A chance below 1 costs a float first, and the pick is drawn only when that float is at
        // or below the chance. After a miss, the next draw is already the following puppet's
        // colour.
        if (mirror.NextFloat() <= 0.5f)
        {
            const char* hats[] = {"Red", "Blue", "Green"};
            ASSERT_LT(skin, skins.size());
            EXPECT_EQ(skins[skin].resource, HashName("Hat"));
            EXPECT_EQ(skins[skin].ints[0], HashName(hats[mirror.Next() % 3]));
            ++skin;
        }
    }
    // Catches a skin message that no step above accounted for, such as one for the empty
    // selection.
    EXPECT_EQ(skin, skins.size());
    for (const auto& flags : run.buffer.Named("SetPuppetFlagsMessage"))
    {
        EXPECT_EQ(flags.ints[0], 2u);
    }
}

TEST(PlacePuppetElementTest, ASkinCountBeyondTheBytesLeftFailsTheReadANegativeOneIsNone)
{
    struct Case
    {
        int32_t count;
        bool written;
        bool fails;
    };
    // 100000 claims far more selections than the single one written, so the read must fail. -1 and
    // INT32_MIN count as no selections and must not fail it.
    for (const Case& c :
         {Case{100000, true, true}, Case{-1, false, false}, Case{INT32_MIN, false, false}})
    {
        PlacePuppetBody body;
        body.puppet = "DATA:Puppets\\Crow.puppet";
        if (c.written)
        {
            body.skins = {SkinRecord("Body", 1.0f, {"Black"})};
        }
        // Set apart from the list, so that the count in the record can disagree with what follows
        // it.
        body.skinCount = c.count;
        fjtest::ReadOutcome outcome;
        const auto procedural = LoadProcedural(
            {ProceduralRecord(ProceduralKind::PlacePuppet, BuildPlacePuppetBody(body))}, &outcome);
        EXPECT_EQ(outcome.failed, c.fails) << c.count;
        // Holds for the failed read too: the one selection that was written is not kept.
        EXPECT_TRUE(static_cast<const PlacePuppetElement&>(*procedural->GetElements()->at(0))
                        .skinSelections.empty());
    }
}

TEST(TilingTextureElementTest, TilesFollowThePathAndTheLastIsCut)
{
    struct Case
    {
        const char* label;
        float length;
        float size;
        float aspect;
        std::vector<float> starts;
        float lastCut;
    };
    // A tile is size times aspect long, here 2 * 1.5 = 3. On length 7 the last tile starts at 6
    // and has 1 of its 3 units left, hence the cut at 1/3. Length 6 ends on a tile edge and needs
    // neither a cut nor a third tile. A zero or negative tile length places nothing, as such steps
    // would never reach the end.
    for (const Case& c : {Case{"length 7", 7.0f, 2.0f, 1.5f, {0.0f, 3.0f, 6.0f}, 1.0f / 3.0f},
                          Case{"two whole tiles", 6.0f, 2.0f, 1.5f, {0.0f, 3.0f}, 0.0f},
                          Case{"zero tile", 7.0f, 0.0f, 1.5f, {}, 0.0f},
                          Case{"negative tile", 7.0f, 2.0f, -1.0f, {}, 0.0f}})
    {
        TilingTextureBody body;
        body.texture = "DATA:Textures\\Rope.png";
        body.size = c.size;
        body.aspect = c.aspect;
        body.vertexValue = 0.75f;
        const auto procedural = LoadProcedural(
            {ProceduralRecord(ProceduralKind::TilingTexture, BuildTilingTextureBody(body))});
        ProceduralContext context = ContextOn(StraightPath(0.0f, c.length), 3);
        ProceduralRun run;
        run.Execute(*procedural, context);
        const auto images = run.Images();
        ASSERT_EQ(images.size(), c.starts.size()) << c.label;
        for (size_t i = 0; i < images.size(); ++i)
        {
            const ImageElement& tile = *images[i];
            ExpectMatrix(tile.transform,
                         Matrix44Multiply(StoodUp(), MatrixTranslation(c.starts[i], 0.0f, 0.0f)),
                         c.label);
            EXPECT_FLOAT_EQ(tile.width, c.size * c.aspect);
            EXPECT_FLOAT_EQ(tile.height, c.size);
            EXPECT_EQ(tile.blendMode, 3);
            EXPECT_FLOAT_EQ(tile.param, 0.75f);
            const bool last = i + 1 == images.size();
            if (last && c.lastCut > 0.0f)
            {
                ASSERT_EQ(tile.cutLines.size(), 1u) << c.label;
                // The cut's offset is a fraction of the tile's width, not a length along the path.
                EXPECT_NEAR(tile.cutLines[0].offset, c.lastCut, 1e-5f);
                EXPECT_FLOAT_EQ(tile.cutLines[0].nx, -1.0f);
                EXPECT_FLOAT_EQ(tile.cutLines[0].ny, 0.0f);
            }
            else
            {
                EXPECT_TRUE(tile.cutLines.empty()) << c.label << " tile " << i;
            }
        }
        // The state matches a fresh generator with the same seed, so tiling draws nothing and
        // whatever runs after it gets the same random values however many tiles are laid.
        EXPECT_EQ(run.after, Rng(3).GetState()) << c.label;
    }
}

TEST(TilingTextureElementTest, AnEndlessPathStopsAtTheCap)
{
    TilingTextureBody body;
    body.texture = "DATA:Textures\\Rope.png";
    body.orientation = 0;
    const auto procedural = LoadProcedural(
        {ProceduralRecord(ProceduralKind::TilingTexture, BuildTilingTextureBody(body))});
    ProceduralRun run;
    // The length is close to the largest float, about 3.4e38, and would ask for more tiles than
    // memory could hold. Reaching the cap keeps the tiles laid so far and does not discard them.
    run.Execute(*procedural, ContextOn(StraightPath(0.0f, 3.0e38f)));
    EXPECT_EQ(run.Images().size(), static_cast<size_t>(ProceduralElement::kMaxPoints));
}

TEST(PlacementElementsTest, PreloadsAskForWhatIsSetByResourceType)
{
    PlaceImageBody image;
    image.image = "DATA:Textures\\I.png";
    PlaceModelBody model;
    model.model = "DATA:Models\\M.model";
    PlacePuppetBody puppet;
    puppet.puppet = "DATA:Puppets\\P.puppet";
    TilingTextureBody tiles;
    tiles.texture = "DATA:Textures\\T.png";
    // Has no image and so must ask for nothing: five elements, four preloads.
    PlaceImageBody none;
    const auto procedural = LoadProcedural(
        {PlacementElementsImageRecord(image),
         ProceduralRecord(ProceduralKind::PlaceModel, BuildPlaceModelBody(model)),
         ProceduralRecord(ProceduralKind::PlacePuppet, BuildPlacePuppetBody(puppet)),
         ProceduralRecord(ProceduralKind::TilingTexture, BuildTilingTextureBody(tiles)),
         PlacementElementsImageRecord(none)});
    fjtest::SceneryRecordingBuffer buffer;
    procedural->CollectPreloads(ObjectId(4), buffer, nullptr);
    const auto preloads = buffer.Named("PreloadResourceMessage");
    ASSERT_EQ(preloads.size(), 4u);
    // In record order: image 1, model 0, puppet 6, then 1 again, since a tiling texture preloads
    // the same resource type as an image.
    const uint32_t types[] = {1, 0, 6, 1};
    for (size_t i = 0; i < preloads.size(); ++i)
    {
        EXPECT_EQ(preloads[i].ints[0], types[i]) << i;
    }
}

} // namespace
