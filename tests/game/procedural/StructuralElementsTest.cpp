/*
 * Checks the elements that reshape a list of points before their children run: repeating, picking
 * ends, midpoints, aiming, transforming and choosing a child at random. Most tests put a straight
 * path into a ProceduralContext, call FilterPoints directly and compare the positions and axes of
 * the output list. Others write bodies, load them as a template and either inspect the fields or
 * execute it into a ProceduralRun. Where random numbers matter, a second Rng with the same seed
 * repeats the draws, so the number and order of draws are part of what is fixed here.
 */
#include "game/procedural/StructuralElements.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SceneryTestHelpers.h"
#include "game/procedural/PlacementElements.h"

namespace
{

using namespace formats;
using namespace scenerytest;

// The test paths run along X, so the x of the translation is enough to tell points apart; on a
// path that starts at 0 it is also the distance walked.
std::vector<float> Xs(const ProceduralPointList& points)
{
    std::vector<float> xs;
    for (const ProceduralPoint& point : points)
    {
        xs.push_back(point.transform.m[12]);
    }
    return xs;
}

// The size check must stop the loop below from reading past the shorter list. ASSERT_EQ leaves
// only this helper, not the calling test, which goes on with its next case; the label tells the
// cases apart.
void ExpectXs(const std::vector<float>& actual, const std::vector<float>& expected,
              const std::string& label)
{
    ASSERT_EQ(actual.size(), expected.size()) << label;
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR(actual[i], expected[i], 1e-4f) << label << " point " << i;
    }
}

// Rows 0 to 2 are the X, Y and Z axes of the frame and row 3 would be its position. The fourth
// value of the row is left out.
Vector3 Row(const Matrix& m, int row)
{
    return {m.m[row * 4], m.m[row * 4 + 1], m.m[row * 4 + 2]};
}

void ExpectRow(const Matrix& m, int row, const Vector3& expected, const char* label)
{
    const Vector3 actual = Row(m, row);
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << label << " row " << row;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << label << " row " << row;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << label << " row " << row;
}

// Mode 0 walks in steps of the given spacing and drops the rest of the path; mode 1 stretches or
// shrinks the spacing until whole steps fill it. Mode 7 stands for values without a meaning of
// their own, which walk.
TEST(RepeatElementTest, DistancesInBothModesWithKeepFirstAndKeepLast)
{
    // Comparisons with NaN are false, so a test for spacing <= 0 alone would let it through. Its
    // row expects no points.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* label;
        int32_t mode;
        float spacing;
        bool keepFirst;
        // Drops the last point placed, not the end of the path: walking 12 in steps of 5 gives 0,
        // 5, 10, and without the last 0, 5.
        bool keepLast;
        ProceduralPointList path;
        std::vector<float> xs;
    };
    const ProceduralPointList twelve = StraightPath(0.0f, 12.0f);
    // On a path of 12 with spacing 5 the fitted mode takes 12 / 5 = 2.4 as two steps of 6. A path
    // of 3 still gets one step and both ends, but one of 0.2, which is 4 % of the spacing, gets
    // its start only. The path with three points has a joint at 6, where a step of 6 lands
    // exactly; that point belongs to two segments and must come out once. A single point has no
    // length to walk, so it gives nothing even with keepFirst set.
    const Case cases[] = {
        {"walk", 0, 5.0f, true, true, twelve, {0.0f, 5.0f, 10.0f}},
        {"walk, no first", 0, 5.0f, false, true, twelve, {5.0f, 10.0f}},
        {"walk, no last", 0, 5.0f, true, false, twelve, {0.0f, 5.0f}},
        {"walk, neither", 0, 5.0f, false, false, twelve, {5.0f}},
        {"other mode walks", 7, 5.0f, true, true, twelve, {0.0f, 5.0f, 10.0f}},
        {"fitted", 1, 5.0f, true, true, twelve, {0.0f, 6.0f, 12.0f}},
        {"fitted, no first", 1, 5.0f, false, true, twelve, {6.0f, 12.0f}},
        {"fitted, no last", 1, 5.0f, true, false, twelve, {0.0f, 6.0f}},
        {"fitted, shorter than spacing",
         1,
         5.0f,
         true,
         true,
         StraightPath(0.0f, 3.0f),
         {0.0f, 3.0f}},
        {"fitted, end within 5 %", 1, 5.0f, true, true, StraightPath(0.0f, 0.2f), {0.0f}},
        {"walk ends on the end",
         0,
         5.0f,
         true,
         true,
         StraightPath(0.0f, 10.0f),
         {0.0f, 5.0f, 10.0f}},
        {"walk ends on the end, no last",
         0,
         5.0f,
         true,
         false,
         StraightPath(0.0f, 10.0f),
         {0.0f, 5.0f}},
        {"inner point once",
         0,
         6.0f,
         true,
         true,
         StraightPath(0.0f, 12.0f, 3),
         {0.0f, 6.0f, 12.0f}},
        {"one point", 1, 5.0f, true, true, StraightPath(4.0f, 4.0f, 1), {}},
        {"zero spacing", 0, 0.0f, true, true, twelve, {}},
        {"negative spacing", 1, -2.0f, true, true, twelve, {}},
        {"spacing no number", 0, nan, true, true, twelve, {}},
    };
    for (const Case& c : cases)
    {
        RepeatElement repeat;
        repeat.mode = c.mode;
        repeat.spacing = c.spacing;
        repeat.keepFirst = c.keepFirst;
        repeat.keepLast = c.keepLast;
        ProceduralContext context = ContextOn(c.path);
        ProceduralPointList out;
        repeat.FilterPoints(context, out);
        ExpectXs(Xs(out), c.xs, c.label);
    }
}

// A walk whose steps add up to the path's length places the end point once,
// however the summed float distances round: on one segment or many, with
// spacings no float holds exactly.
TEST(RepeatElementTest, AWalkThatFitsThePathPlacesItsEndOnce)
{
    struct Case
    {
        float length;
        float spacing;
        // The quotient of length and spacing as written in decimals. The expected number of points
        // is one more, since the start counts: 1.0 by 0.1 gives 10 steps and 11 points.
        int32_t steps;
        int32_t pathPoints;
    };
    // The same length and spacing recur with different numbers of path points because the distance
    // is then summed over other segments and rounds differently. With 7 points on a length of 1
    // the joints lie at sixths, which steps of 0.1 mostly miss.
    const Case cases[] = {
        {1.0f, 0.1f, 10, 2}, {1.0f, 0.1f, 10, 7},   {3.0f, 0.3f, 10, 31},
        {7.0f, 0.7f, 10, 3}, {12.0f, 1.2f, 10, 13}, {2.1f, 0.3f, 7, 2},
        {2.1f, 0.3f, 7, 8},  {9.9f, 1.1f, 9, 4},    {0.6f, 0.2f, 3, 5},
    };
    for (const Case& c : cases)
    {
        RepeatElement repeat;
        // The mode is left at its default, the walk; the fitted mode would adjust the spacing and
        // not meet the rounding in question.
        repeat.spacing = c.spacing;
        ProceduralContext context = ContextOn(StraightPath(0.0f, c.length, c.pathPoints));
        ProceduralPointList out;
        repeat.FilterPoints(context, out);
        const std::string label = "length " + std::to_string(c.length) + " spacing " +
                                  std::to_string(c.spacing) + " on " +
                                  std::to_string(c.pathPoints) + " points";
        // Must stop the case on a mismatch, as the next check calls back() on the list.
        ASSERT_EQ(out.size(), static_cast<size_t>(c.steps + 1)) << label;
        // The tolerance follows the spacing, so it stays far below one step in every case. With
        // the right count, a last point at the end means that the end was neither skipped nor
        // doubled.
        EXPECT_NEAR(out.back().transform.m[12], c.length, c.spacing / 1000.0f) << label;
    }
}

TEST(RepeatElementTest, ATinySpacingStopsAtTheCap)
{
    RepeatElement repeat;
    // 12 / 0.0001 is 120000 steps, so the walk runs into the limit long before the end of the path
    // only if kMaxPoints is smaller than that.
    repeat.spacing = 1e-4f;
    ProceduralContext context = ContextOn(StraightPath(0.0f, 12.0f));
    ProceduralPointList out;
    repeat.FilterPoints(context, out);
    EXPECT_EQ(out.size(), static_cast<size_t>(ProceduralElement::kMaxPoints));
    // Far below the spacing the float distance stops growing; the cap ends
    // that walk too.
    repeat.spacing = 1e-30f;
    // The list still holds the points of the first call. The same size afterwards shows that
    // FilterPoints replaces its output and does not append to it.
    repeat.FilterPoints(context, out);
    EXPECT_EQ(out.size(), static_cast<size_t>(ProceduralElement::kMaxPoints));
}

// A body at a version that is not read leaves the element with its defaults, but the element
// itself stays in the list and the records behind it are still read properly.
TEST(StructuralElementsTest, BodiesAreReadAtTheirVersionsOnly)
{
    RepeatBody repeat;
    repeat.spacing = 2.5f;
    repeat.mode = 1;
    repeat.keepFirst = false;
    TransformBody transform;
    transform.translation = Vector3(1.0f, 2.0f, 3.0f);
    transform.rotation = Vector3(4.0f, 5.0f, 6.0f);
    transform.scale = Vector3(7.0f, 8.0f, 9.0f);
    TransformBody oldTransform = transform;
    // Same values as the current body, so defaults in the element show that they were skipped
    // because of the version.
    oldTransform.version = 2;
    RepeatBody oldRepeat = repeat;
    oldRepeat.version = 1;
    // The checks below address the elements by their position in this list; inserting a record
    // shifts them all.
    const auto procedural = LoadProcedural(
        {ProceduralRecord(ProceduralKind::Folder, BuildFolderBody(2, "Rocks")),
         ProceduralRecord(ProceduralKind::Folder, BuildFolderBody(1)),
         ProceduralRecord(ProceduralKind::Repeat, BuildRepeatBody(repeat)),
         ProceduralRecord(ProceduralKind::Repeat, BuildRepeatBody(oldRepeat)),
         ProceduralRecord(ProceduralKind::Transform, BuildTransformBody(transform)),
         ProceduralRecord(ProceduralKind::RandomTransform, BuildTransformBody(transform)),
         ProceduralRecord(ProceduralKind::Transform, BuildTransformBody(oldTransform)),
         ProceduralRecord(ProceduralKind::Random, BuildRandomBody({1, true})),
         ProceduralRecord(ProceduralKind::Random, BuildRandomBody({2, true})),
         ProceduralRecord(ProceduralKind::InBetween, BuildVersionOnlyBody(9))});
    const ProceduralElementList& list = *procedural->GetElements();
    ASSERT_EQ(list.size(), 10u);
    // The static_casts do not check the type, so index and class must match this order. A wrong
    // pair would be undefined behaviour, not a failed test.
    const auto& read = static_cast<const RepeatElement&>(*list[2]);
    EXPECT_FLOAT_EQ(read.spacing, 2.5f);
    EXPECT_EQ(read.mode, 1);
    EXPECT_FALSE(read.keepFirst);
    // Left untouched in the body, so this also shows that the two flags are read separately and
    // not swapped.
    EXPECT_TRUE(read.keepLast);
    const auto& defaults = static_cast<const RepeatElement&>(*list[3]);
    EXPECT_FLOAT_EQ(defaults.spacing, 5.0f);
    EXPECT_EQ(defaults.mode, 0);
    const auto& moved = static_cast<const TransformElement&>(*list[4]);
    EXPECT_EQ(moved.rotation, Vector3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(moved.scale, Vector3(7.0f, 8.0f, 9.0f));
    // Written from the same TransformBody as the element before it; here the values end up as
    // ranges and not as a fixed transform.
    const auto& ranged = static_cast<const RandomTransformElement&>(*list[5]);
    EXPECT_EQ(ranged.translationRange, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(ranged.scaleRange, Vector3(7.0f, 8.0f, 9.0f));
    // The default scale is 1, not 0, so an unread body leaves points at their size.
    EXPECT_EQ(static_cast<const TransformElement&>(*list[6]).scale, Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(static_cast<const RandomElement&>(*list[7]).perPoint);
    // The flag was written as true in both bodies, but version 2 does not take it over.
    EXPECT_FALSE(static_cast<const RandomElement&>(*list[8]).perPoint);
}

TEST(StructuralElementsTest, StartEndAndInBetweenPoints)
{
    // 33 points on a length of 32 lie exactly 1 apart, so the midpoints fall on 0.5, 1.5 and so on
    // up to 31.5, one for each of the 32 segments.
    ProceduralContext context = ContextOn(StraightPath(0.0f, 32.0f, 33));
    ProceduralPointList out;
    OnlyAtStartElement().FilterPoints(context, out);
    ExpectXs(Xs(out), {0.0f}, "start");
    OnlyAtEndElement().FilterPoints(context, out);
    ExpectXs(Xs(out), {32.0f}, "end");
    InBetweenElement().FilterPoints(context, out);
    ASSERT_EQ(out.size(), 32u);
    for (size_t i = 0; i < out.size(); ++i)
    {
        EXPECT_NEAR(out[i].transform.m[12], static_cast<float>(i) + 0.5f, 1e-4f);
    }
    // Along X: Y turns along the segment, X across it, Z stays up.
    ExpectRow(out[0].transform, 0, Vector3(0.0f, 1.0f, 0.0f), "in between");
    ExpectRow(out[0].transform, 1, Vector3(1.0f, 0.0f, 0.0f), "in between");
    ExpectRow(out[0].transform, 2, Vector3(0.0f, 0.0f, 1.0f), "in between");

    // The list still holds 32 midpoints here, so an empty result shows that it is cleared even
    // when there is no input.
    ProceduralContext empty = ContextOn({});
    OnlyAtEndElement().FilterPoints(empty, out);
    EXPECT_TRUE(out.empty());
    // One point makes no segment, so there is nothing to lie between.
    ProceduralContext one = ContextOn(StraightPath(1.0f, 1.0f, 1));
    InBetweenElement().FilterPoints(one, out);
    EXPECT_TRUE(out.empty());
}

// Both cases would have to normalise a vector of length zero. The elements keep the axes they were
// given instead, so that no NaN gets into a transform.
TEST(StructuralElementsTest, DegeneratePointsKeepTheirAxes)
{
    // Two coincident points of a turned frame: no direction between them.
    const Matrix turned =
        Matrix44Multiply(MatrixRotationZ(0.3f), MatrixTranslation(2.0f, 1.0f, 0.0f));
    ProceduralContext coincident = ContextOn({{turned, 0.0f}, {turned, 1.0f}});
    ProceduralPointList out;
    InBetweenElement().FilterPoints(coincident, out);
    ASSERT_EQ(out.size(), 1u);
    for (int row = 0; row < 3; ++row)
    {
        ExpectRow(out[0].transform, row, Row(turned, row), "coincident");
    }
    // The param is halfway between its neighbours, (0 + 1) / 2, even when the points coincide.
    EXPECT_FLOAT_EQ(out[0].param, 0.5f);

    // A frame whose Y axis is vertical has no horizontal direction.
    const Matrix standing =
        Matrix44Multiply(MatrixRotationX(kPi / 2.0f), MatrixTranslation(1.0f, 2.0f, 3.0f));
    // A quarter turn about X takes the Y axis to (0, 0, 1), so nothing of it is left once the
    // height is removed.
    ProceduralContext upright = ContextOn({{standing, 0.25f}});
    AlwaysAimUpElement().FilterPoints(upright, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(CompareTransforms(out[0].transform, standing));
    // Looks for NaN explicitly, so the result does not hang on how CompareTransforms treats it.
    for (float value : out[0].transform.m)
    {
        EXPECT_FALSE(std::isnan(value));
    }
}

// The Y axis (0.6, 0, 0.8) loses its height and becomes (0.6, 0, 0), then (1, 0, 0) at unit
// length. Z is set straight up, and X follows as Y cross Z, which is (0, -1, 0). For the same
// direction InBetweenElement gives X as (0, 1, 0), so the two frames are mirrored and not
// interchangeable. Position and param pass through.
TEST(StructuralElementsTest, AimUpTurnsTheHorizontalDirectionUpright)
{
    Matrix leaning;
    leaning.m[4] = 0.6f;
    leaning.m[5] = 0.0f;
    leaning.m[6] = 0.8f;
    leaning.m[12] = 4.0f;
    leaning.m[15] = 1.0f;
    ProceduralContext context = ContextOn({{leaning, 0.5f}});
    ProceduralPointList out;
    AlwaysAimUpElement().FilterPoints(context, out);
    ASSERT_EQ(out.size(), 1u);
    ExpectRow(out[0].transform, 0, Vector3(0.0f, -1.0f, 0.0f), "aim up");
    ExpectRow(out[0].transform, 1, Vector3(1.0f, 0.0f, 0.0f), "aim up");
    ExpectRow(out[0].transform, 2, Vector3(0.0f, 0.0f, 1.0f), "aim up");
    EXPECT_FLOAT_EQ(out[0].transform.m[12], 4.0f);
    EXPECT_FLOAT_EQ(out[0].param, 0.5f);
}

TEST(StructuralElementsTest, TransformsMapTheirAnglesDifferently)
{
    // Rotations are given to the elements in degrees, while the matrix functions take radians.
    const float quarter = 90.0f * (kPi / 180.0f);
    struct Case
    {
        const char* label;
        Vector3 rotation;
        Matrix expected;
    };
    // Fixed: z drives yaw and y roll.
    for (const Case& c : {Case{"yaw", Vector3(0.0f, 0.0f, 90.0f), MatrixRotationY(quarter)},
                          Case{"roll", Vector3(0.0f, 90.0f, 0.0f), MatrixRotationZ(quarter)},
                          Case{"pitch", Vector3(90.0f, 0.0f, 0.0f), MatrixRotationX(quarter)}})
    {
        TransformElement transform;
        transform.rotation = c.rotation;
        transform.translation = Vector3(1.0f, 0.0f, 0.0f);
        transform.scale = Vector3(2.0f, 2.0f, 2.0f);
        ProceduralContext context = ContextOn({{MatrixTranslation(10.0f, 0.0f, 0.0f), 0.0f}});
        ProceduralPointList out;
        transform.FilterPoints(context, out);
        ASSERT_EQ(out.size(), 1u);
        // Scale comes first, then rotation, then translation, and the point's own transform last.
        // The offset is therefore not scaled: the point ends at 1 + 10 = 11, where scaling after
        // the move would give 12.
        const Matrix expected = Matrix44Multiply(
            Matrix44Multiply(Matrix44Multiply(MatrixScaling(2.0f, 2.0f, 2.0f), c.expected),
                             MatrixTranslation(1.0f, 0.0f, 0.0f)),
            MatrixTranslation(10.0f, 0.0f, 0.0f));
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_NEAR(out[0].transform.m[i], expected.m[i], 1e-5f) << c.label << " " << i;
        }
    }

    // Random: y drives yaw and z roll; a range of 180 about z rolls between
    // -90 and 90 degrees.
    RandomTransformElement random;
    // The range is the full width centred on zero. A draw of 0.75 gives (0.75 - 0.5) * 180 = 45
    // degrees.
    random.rotationRange = Vector3(0.0f, 0.0f, 180.0f);
    ProceduralContext context = ContextOn({{Matrix(), 0.0f}}, 77);
    Rng mirror(77);
    // One point takes nine draws, of which the sixth, r[5], turns it about z. The order is fixed:
    // swapping two draws in the element would change what a given seed produces.
    float r[9];
    for (float& value : r)
    {
        value = mirror.NextFloat();
    }
    ProceduralPointList out;
    random.FilterPoints(context, out);
    const Matrix expected = MatrixRotationZ((r[5] - 0.5f) * 180.0f * (kPi / 180.0f));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(out[0].transform.m[i], expected.m[i], 1e-5f) << i;
    }
    // The draws come from the generator of the passed context, and all nine are taken although
    // only one range is not zero.
    EXPECT_EQ(context.rng.GetState(), mirror.GetState());
}

// Draws do not depend on the ranges. If zero ranges skipped theirs, setting one range to zero
// would change the random results of everything that draws later from the same generator.
TEST(StructuralElementsTest, RandomTransformWithZeroRangesStillAdvancesTheGenerator)
{
    RandomTransformElement random;
    ProceduralContext context = ContextOn(StraightPath(0.0f, 3.0f, 4), 5);
    ProceduralPointList out;
    random.FilterPoints(context, out);
    ExpectXs(Xs(out), {0.0f, 1.0f, 2.0f, 3.0f}, "zero ranges");
    Rng mirror(5);
    // Four points with nine draws each. NextFloat moves the state as far as one Next does, so
    // plain Next calls suffice here.
    for (int i = 0; i < 36; ++i)
    {
        mirror.Next();
    }
    EXPECT_EQ(context.rng.GetState(), mirror.GetState());
}

TEST(StructuralElementsTest, RandomRunsOneChildPickedOncePerRunOrPerPoint)
{
    std::vector<ProceduralElementRecord> children;
    for (const char* name : {"DATA:0.png", "DATA:1.png", "DATA:2.png"})
    {
        PlaceImageBody body;
        body.image = name;
        children.push_back(ProceduralRecord(ProceduralKind::PlaceImage, BuildPlaceImageBody(body)));
    }
    // In the order of the children, so that an index picked from the generator is also an index
    // into this array.
    const uint32_t ids[] = {FilenameIdOf("DATA:0.png"), FilenameIdOf("DATA:1.png"),
                            FilenameIdOf("DATA:2.png")};
    for (const bool perPoint : {false, true})
    {
        const auto procedural = LoadProcedural(
            {ProceduralRecord(ProceduralKind::Random, BuildRandomBody({1, perPoint}), children)});
        ProceduralRun run;
        run.Execute(*procedural, ContextOn(StraightPath(0.0f, 9.0f, 4), 31));
        const auto images = run.Images();
        ASSERT_EQ(images.size(), 4u);
        // The picks come from the working copy; each placed image draws one
        // colour from the chosen child's own copy after it.
        Rng mirror(31);
        for (size_t i = 0; i < images.size(); ++i)
        {
            if (perPoint || i == 0)
            {
                // One raw draw modulo the number of children. Per point there is one such draw for
                // each of the four points; per run there is a single one before the first, and the
                // mirror must not move after it.
                const size_t pick = static_cast<size_t>(mirror.Next()) % 3;
                EXPECT_EQ(images[i]->texture, ids[pick]) << perPoint << " " << i;
            }
            else
            {
                EXPECT_EQ(images[i]->texture, images[0]->texture);
            }
            // The points lie at 0, 3, 6 and 9, so this also fixes that the images come out in the
            // order of the path, whichever child placed them.
            EXPECT_FLOAT_EQ(images[i]->transform.m[12], 3.0f * static_cast<float>(i));
        }
        // The caller's generator is not drawn from.
        EXPECT_EQ(run.after, Rng(31).GetState());
    }

    // Without children or points it does nothing.
    RandomElement lonely;
    ProceduralRun run;
    ProceduralContext context = ContextOn(StraightPath(0.0f, 1.0f));
    lonely.Execute(context, run.object);
    EXPECT_TRUE(run.Images().empty());
}

TEST(StructuralElementsTest, AFilterThatLeavesNoPointsStopsItsChildren)
{
    // The image would be visible if any point reached it, so an empty result shows that the chain
    // was stopped above.
    PlaceImageBody image;
    image.image = "DATA:Shown.png";
    const auto procedural = LoadProcedural(
        {ProceduralRecord(ProceduralKind::OnlyAtEnd, BuildVersionOnlyBody(),
                          {ProceduralRecord(ProceduralKind::Repeat, BuildRepeatBody({}),
                                            {ProceduralRecord(ProceduralKind::PlaceImage,
                                                              BuildPlaceImageBody(image))})})});
    // The end point alone: the repeat below it has no path and no point.
    ProceduralRun run;
    run.Execute(*procedural, ContextOn(StraightPath(0.0f, 10.0f)));
    EXPECT_TRUE(run.Images().empty());

    ProceduralRun empty;
    // A template without roots is valid and places nothing. The temporary lives to the end of this
    // statement, which covers the whole of Execute.
    empty.Execute(*LoadProcedural({}), ContextOn(StraightPath(0.0f, 10.0f)));
    EXPECT_TRUE(empty.Images().empty());
}

} // namespace
