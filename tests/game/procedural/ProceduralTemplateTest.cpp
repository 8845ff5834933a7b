/*
 * Builds procedural files in memory from nested element records, loads them and checks what the
 * loaded tree holds, preloads and places. Most tests take the same path: records become bytes,
 * LoadProcedural turns the bytes into a template, and ProceduralRun executes it along a straight
 * path with a seeded generator while images and commands are recorded. The first test works on the
 * path functions alone, without a template. Log captures are set up before the load or run they
 * watch, and expected random values come from a second generator started with the same seed.
 */
#include "game/procedural/ProceduralTemplate.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SceneryTestHelpers.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "formats/ByteBuilder.h"
#include "game/procedural/PlacementElements.h"
#include "game/procedural/RecordReadState.h"
#include "game/procedural/StructuralElements.h"
#include "support/LogCapture.h"

namespace
{

using namespace formats;
using namespace scenerytest;

// A colour range from black to white makes the red channel equal to the number drawn, which lets
// the draw order test below read the draws back from the placed images.
ProceduralElementRecord Image(const std::string& path, uint32_t from = 0xFFFFFFFF,
                              uint32_t to = 0xFFFFFFFF,
                              std::vector<ProceduralElementRecord> children = {})
{
    PlaceImageBody body;
    body.image = path;
    body.colorA = from;
    body.colorB = to;
    return ProceduralRecord(ProceduralKind::PlaceImage, BuildPlaceImageBody(body),
                            std::move(children));
}

ProceduralElementRecord Folder(std::vector<ProceduralElementRecord> children = {})
{
    return ProceduralRecord(ProceduralKind::Folder, BuildFolderBody(), std::move(children));
}

TEST(ProceduralPathTest, LengthsCursorsAndPointsAlongAPath)
{
    // Segments of 3 and 4: (0,0,0) -> (3,0,0) -> (3,4,0).
    ProceduralPointList points(3);
    // Point 0 keeps its defaults, so the params along the path are 0, 1 and 3. They rise unevenly
    // on purpose: param and distance then give different numbers in the checks below.
    points[1].transform = MatrixTranslation(3.0f, 0.0f, 0.0f);
    points[1].param = 1.0f;
    points[2].transform = MatrixTranslation(3.0f, 4.0f, 0.0f);
    points[2].param = 3.0f;
    EXPECT_FLOAT_EQ(PathLength(points), 7.0f);

    struct Case
    {
        float step;
        bool advanced;
        int32_t segment;
        float distance;
    };
    // Exactly the first segment lands at distance 0 of the second; the whole
    // path runs out.
    for (const Case& c :
         {Case{1.0f, true, 0, 1.0f}, Case{3.0f, true, 1, 0.0f}, Case{5.0f, true, 1, 2.0f},
          Case{7.0f, false, 2, 0.0f}, Case{9.0f, false, 2, 0.0f}})
    {
        // A fresh cursor for each case measures the step from the start of the path. A step of 5
        // uses up the 3 of segment 0 and leaves 2 on segment 1. A step of 7 uses up both segments,
        // so the cursor ends on segment 2, one past the last, and the call returns false.
        PathCursor cursor;
        EXPECT_EQ(AdvancePathCursor(points, cursor, c.step), c.advanced) << c.step;
        EXPECT_EQ(cursor.segment, c.segment) << c.step;
        EXPECT_FLOAT_EQ(cursor.distance, c.distance) << c.step;
    }

    // Distance 2 on the segment of length 4 is half way: y goes from 0 to 2 and param from 1 to 2,
    // midway between 1 and 3.
    PathCursor cursor{1, 2.0f};
    Matrix at;
    float param = -1.0f;
    ASSERT_TRUE(PointAtPathCursor(points, cursor, at, param));
    EXPECT_FLOAT_EQ(at.m[12], 3.0f);
    EXPECT_FLOAT_EQ(at.m[13], 2.0f);
    EXPECT_FLOAT_EQ(param, 2.0f);
    // The outputs still hold the values of the call above, so the next two checks show that a
    // cursor past the end resets both of them and does not leave them as they were.
    EXPECT_FALSE(PointAtPathCursor(points, PathCursor{2, 0.0f}, at, param));
    EXPECT_TRUE(CompareTransforms(at, Matrix::Identity));
    EXPECT_FLOAT_EQ(param, 0.0f);

    // The last argument is a fraction of the segment, not a distance: 0.5 of a segment of length 3
    // gives x 1.5.
    const ProceduralPoint middle = PointOnPathSegment(points, 0, 0.5f);
    EXPECT_FLOAT_EQ(middle.transform.m[12], 1.5f);
    EXPECT_FLOAT_EQ(middle.param, 0.5f);
    // A fraction above 1 is held at the end of the segment, so 7 gives x 3 and not 21. Segment
    // numbers outside 0 and 1 give the identity.
    EXPECT_FLOAT_EQ(PointOnPathSegment(points, 0, 7.0f).transform.m[12], 3.0f);
    EXPECT_TRUE(CompareTransforms(PointOnPathSegment(points, 2, 0.5f).transform, Matrix::Identity));
    EXPECT_TRUE(
        CompareTransforms(PointOnPathSegment(points, -1, 0.5f).transform, Matrix::Identity));

    // One point: no length, no advance, no point.
    const ProceduralPointList one(1);
    PathCursor fresh;
    EXPECT_FLOAT_EQ(PathLength(one), 0.0f);
    EXPECT_FALSE(AdvancePathCursor(one, fresh, 0.5f));
    EXPECT_FALSE(PointAtPathCursor(one, fresh, at, param));
    EXPECT_TRUE(CompareTransforms(at, Matrix::Identity));
}

TEST(ProceduralTemplateTest, ReadsTheTreeAndMakesEveryKind)
{
    const auto procedural =
        LoadProcedural({Folder({Image("DATA:A.png"), Folder({Image("DATA:B.png")})}),
                        ProceduralRecord(ProceduralKind::OnlyAtEnd, BuildVersionOnlyBody())});
    ASSERT_NE(procedural->GetElements(), nullptr);
    const ProceduralElementList& roots = *procedural->GetElements();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0]->GetType(), ProceduralKind::Folder);
    ASSERT_EQ(roots[0]->GetChildren().size(), 2u);
    EXPECT_EQ(roots[0]->GetChildren()[1]->GetChildren().size(), 1u);
    EXPECT_EQ(roots[1]->GetType(), ProceduralKind::OnlyAtEnd);
    EXPECT_EQ(procedural->GetType(), TemplateType::Procedural);

    // The type numbers have gaps. The second loop tries the neighbours of the three ranges 0 to 8,
    // 50 to 52 and 101 to 102, for which the factory returns null.
    for (const int32_t type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 50, 51, 52, 101, 102})
    {
        const auto element = CreateProceduralElement(type);
        ASSERT_NE(element, nullptr) << type;
        EXPECT_EQ(element->GetType(), type);
    }
    for (const int32_t type : {-1, 9, 49, 53, 100, 103})
    {
        EXPECT_EQ(CreateProceduralElement(type), nullptr) << type;
    }
}

TEST(ProceduralTemplateTest, VersionBytesAboveOneLeaveNoList)
{
    // One version byte is raised at a time while the other stays at 1, so either of them alone
    // must be enough to leave the list out.
    for (const auto& [version, listVersion] : {std::pair{2, 1}, std::pair{1, 2}})
    {
        ProceduralFileRecord file;
        file.version = static_cast<uint8_t>(version);
        file.listVersion = static_cast<uint8_t>(listVersion);
        file.roots = {Image("DATA:A.png")};
        fjtest::NullTemplateLoader loader;
        const auto procedural =
            fjtest::LoadTemplateBytes<ProceduralTemplate>(BuildProceduralFile(file), loader);
        // The template itself is still returned. Its list is null, not empty, so preloading and
        // running must both cope with a missing list.
        EXPECT_EQ(procedural->GetElements(), nullptr);
        fjtest::SceneryRecordingBuffer buffer;
        procedural->CollectPreloads(ObjectId(1), buffer, nullptr);
        ProceduralRun run;
        run.Execute(*procedural, ContextOn(StraightPath(0.0f, 10.0f)));
        EXPECT_TRUE(buffer.Commands().empty());
        EXPECT_TRUE(run.Images().empty());
    }
}

// A refused record keeps what came before it and reads nothing after it:
// neither its would-be children nor later siblings nor later roots, and the
// file is named once in the log.
TEST(ProceduralTemplateTest, ARefusedRecordEndsTheReadOfTheFile)
{
    struct Case
    {
        const char* what;
        ProceduralElementRecord bad;
    };
    // Both bad records are complete images with a single field changed, so that field alone
    // decides the refusal.
    ProceduralElementRecord badVersion = Image("DATA:Bad.png");
    badVersion.recordVersion = 2;
    ProceduralElementRecord badType = Image("DATA:Bad.png");
    badType.type = 77;
    for (const Case& c : {Case{"record version", badVersion}, Case{"type", badType}})
    {
        fjtest::LogCapture log;
        fjtest::ReadOutcome outcome;
        // The bad record sits between two siblings and is followed by another root. This covers
        // what is kept before it and what is dropped at both levels after it.
        const auto procedural =
            LoadProcedural({Folder({Image("DATA:Kept.png"), c.bad, Image("DATA:Lost.png")}),
                            Image("DATA:LostRoot.png")},
                           &outcome);
        // A refusal is not a failed read: the load succeeds with a shorter tree.
        EXPECT_FALSE(outcome.failed) << c.what;
        ASSERT_NE(procedural->GetElements(), nullptr);
        const ProceduralElementList& roots = *procedural->GetElements();
        ASSERT_EQ(roots.size(), 1u) << c.what;
        ASSERT_EQ(roots[0]->GetChildren().size(), 1u) << c.what;
        EXPECT_EQ(static_cast<const PlaceImageElement&>(*roots[0]->GetChildren()[0]).image,
                  FilenameIdOf("DATA:Kept.png"));
        EXPECT_NE(log.Text().find("procedural element " + std::string(c.what)), std::string::npos)
            << log.Text();
        // The first and the last position agree only if the word occurs no more than once.
        EXPECT_EQ(log.Text().find("refused"), log.Text().rfind("refused")) << log.Text();
    }

    // A record of version 0 or below is read on.
    ProceduralElementRecord old = Image("DATA:Old.png");
    old.recordVersion = -3;
    EXPECT_EQ(LoadProcedural({old})->GetElements()->size(), 1u);
}

TEST(ProceduralTemplateTest, CountsThatCannotFitFailTheReadAndDeepTreesAreRefused)
{
    // The second count is the largest int32_t, so a size worked out from it in 32 bits would
    // overflow instead of exceeding the bytes left.
    for (const int32_t count : {1000000, 2147483647})
    {
        ProceduralElementRecord folder = Folder({Image("DATA:A.png")});
        // One child is written but far more are announced. The root count further down is treated
        // in the same way.
        folder.childCount = count;
        fjtest::ReadOutcome outcome;
        LoadProcedural({folder}, &outcome);
        EXPECT_TRUE(outcome.failed) << count;

        ProceduralFileRecord file;
        file.rootCount = count;
        file.roots = {Folder()};
        fjtest::NullTemplateLoader loader;
        fjtest::LoadTemplateBytes<ProceduralTemplate>(BuildProceduralFile(file), loader, &outcome);
        EXPECT_TRUE(outcome.failed) << count;
    }
    // A negative child count reads no children.
    ProceduralElementRecord negative = Folder();
    negative.childCount = -5;
    fjtest::ReadOutcome outcome;
    // The second folder shows that reading goes on at the right byte after the negative count: two
    // roots arrive, not one.
    const auto kept = LoadProcedural({negative, Folder()}, &outcome);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(kept->GetElements()->size(), 2u);

    // Nested deeper than the limit: the levels within it are kept.
    ProceduralElementRecord deep = Folder();
    // The loop wraps the first folder kMaxDepth + 10 times, which gives kMaxDepth + 11 levels, 11
    // more than are kept.
    for (int32_t i = 0; i < RecordReadState::kMaxDepth + 10; ++i)
    {
        deep = Folder({deep});
    }
    fjtest::LogCapture log;
    const auto procedural = LoadProcedural({deep}, &outcome);
    EXPECT_FALSE(outcome.failed);
    int32_t depth = 0;
    // Follows the first child down and counts the root as level 1, so the result can be compared
    // with the limit directly.
    for (const ProceduralElement* at = (*procedural->GetElements())[0].get(); at != nullptr;
         at = at->GetChildren().empty() ? nullptr : at->GetChildren()[0].get())
    {
        ++depth;
    }
    EXPECT_EQ(depth, RecordReadState::kMaxDepth);
    EXPECT_NE(log.Text().find("nesting"), std::string::npos);
}

TEST(ProceduralTemplateTest, PreloadsWalkTheTreeDepthFirst)
{
    PlaceModelBody model;
    model.model = "DATA:Models\\Rock.model";
    const auto procedural = LoadProcedural(
        {Image(
             "DATA:A.png", 0xFFFFFFFF, 0xFFFFFFFF,
             {ProceduralRecord(ProceduralKind::PlaceModel, BuildPlaceModelBody(model)), Image("")}),
         Image("DATA:B.png")});
    fjtest::SceneryRecordingBuffer buffer;
    procedural->CollectPreloads(ObjectId(9), buffer, nullptr);
    const auto preloads = buffer.Named("PreloadResourceMessage");
    // Four elements give three messages: A, its model child, then B. A parent comes before its
    // children, and those come before the next root.
    ASSERT_EQ(preloads.size(), 3u);
    EXPECT_EQ(preloads[0].resource, FilenameIdOf("DATA:A.png"));
    EXPECT_EQ(preloads[0].ints[0], 1u);
    EXPECT_EQ(preloads[1].resource, FilenameIdOf("DATA:Models\\Rock.model"));
    EXPECT_EQ(preloads[1].ints[0], 0u);
    EXPECT_EQ(preloads[2].resource, FilenameIdOf("DATA:B.png"));
    EXPECT_EQ(preloads[0].id, ObjectId(9));
}

// A child sees its parent's Emit draws and its earlier siblings' filter
// draws, never their Emit draws; the caller's generator is advanced only by
// the roots' filters.
TEST(ProceduralTemplateTest, DrawsFollowTheTreeOrder)
{
    const uint32_t black = 0x00000000;
    const uint32_t white = 0xFFFFFFFF;
    // This transform matters for the nine numbers it draws, not for where it moves things.
    TransformBody zero;
    zero.scale = Vector3();
    const auto procedural = LoadProcedural(
        {Image("DATA:P.png", black, white,
               {ProceduralRecord(ProceduralKind::RandomTransform, BuildTransformBody(zero),
                                 {Image("DATA:A2.png", black, white)}),
                Image("DATA:A.png", black, white), Image("DATA:B.png", black, white)}),
         ProceduralRecord(ProceduralKind::RandomTransform, BuildTransformBody(zero)),
         Image("DATA:C.png", black, white)});

    ProceduralRun run;
    run.Execute(*procedural, ContextOn(StraightPath(0.0f, 0.0f, 1), 42));
    const auto images = run.Images();
    ASSERT_EQ(images.size(), 5u);

    // d[n] holds draw n + 1, so d[0] is draw 1 and d[10] is draw 11.
    Rng draws(42);
    std::vector<float> d(30);
    for (float& value : d)
    {
        value = draws.NextFloat();
    }
    // P: draw 1. A2 (under the transform, which drew 2 to 10 from P's
    // context): draw 2. A and B: draw 11 each. The root transform draws 1 to
    // 9 from the caller, so C draws 10.
    const float expected[] = {d[0], d[1], d[10], d[10], d[9]};
    const char* names[] = {"P", "A2", "A", "B", "C"};
    for (size_t i = 0; i < images.size(); ++i)
    {
        EXPECT_FLOAT_EQ(images[i]->color.r, expected[i]) << names[i];
    }
    // Nine steps come from the root transform alone. The numbers drawn by the images P and C for
    // their colours leave no trace in the caller's generator.
    Rng caller(42);
    for (int i = 0; i < 9; ++i)
    {
        caller.Next();
    }
    EXPECT_EQ(run.after, caller.GetState());
}

TEST(ProceduralTemplateTest, TheSameSeedAndPathGiveTheSameCommandsTwice)
{
    PlacePuppetBody puppet;
    puppet.puppet = "DATA:Puppets\\Bird.puppet";
    puppet.animation = "Fly";
    puppet.colorA = 0x00000000;
    puppet.speedMin = 0.5f;
    puppet.speedMax = 2.0f;
    puppet.timeMax = 3.0f;
    puppet.skins = {SkinRecord("Body", 0.5f, {"Red", "Blue", "Green"})};
    RepeatBody repeat;
    repeat.spacing = 1.5f;
    TransformBody jitter;
    jitter.translation = Vector3(1.0f, 0.5f, 0.25f);
    jitter.rotation = Vector3(10.0f, 20.0f, 30.0f);
    jitter.scale = Vector3(0.2f, 0.2f, 0.2f);
    const auto procedural = LoadProcedural({ProceduralRecord(
        ProceduralKind::Repeat, BuildRepeatBody(repeat),
        {ProceduralRecord(
            ProceduralKind::RandomTransform, BuildTransformBody(jitter),
            {ProceduralRecord(ProceduralKind::PlacePuppet, BuildPlacePuppetBody(puppet)),
             Image("DATA:Leaf.png", 0x00000000)})})});

    // Writes a whole run as lines of text, so two runs can be compared in one step, order
    // included. A new ProceduralRun is made for each call, so nothing carries over between them.
    const auto record = [&](uint32_t seed)
    {
        ProceduralRun run;
        run.Execute(*procedural, ContextOn(StraightPath(0.0f, 12.0f, 3), seed));
        std::vector<std::string> lines;
        for (const auto& image : run.Images())
        {
            lines.push_back("image " + std::to_string(image->transform.m[12]) + " " +
                            std::to_string(image->color.r));
        }
        for (const fjtest::RecordedCommand& c : run.buffer.Commands())
        {
            lines.push_back(c.name + " " + std::to_string(c.transform.m[12]) + " " +
                            std::to_string(c.transform.m[13]) + " " + std::to_string(c.color.r) +
                            " " + std::to_string(c.values[0]) + " " + std::to_string(c.ints[0]));
        }
        return lines;
    };
    const auto first = record(1234);
    // Two empty runs would also be equal, so this makes sure there is something to compare.
    EXPECT_GT(first.size(), 20u);
    EXPECT_EQ(record(1234), first);
    EXPECT_NE(record(1235), first);
}

// Nested elements multiply: a run that asks for more than its budget places
// nothing more once it is spent, and says so once.
TEST(ProceduralTemplateTest, ARunStopsWhenItsBudgetIsSpent)
{
    // A spacing of 0.001 on a path of length 10 asks for about 10,000 points.
    RepeatBody fine;
    fine.spacing = 0.001f;
    const auto nested = [&](int32_t levels)
    {
        // The image is innermost and the loop wraps it from the inside out, so all the repeats
        // spend from the budget before the image gets its turn.
        ProceduralElementRecord record = Image("DATA:Deep.png");
        for (int32_t i = 0; i < levels; ++i)
        {
            record = ProceduralRecord(ProceduralKind::Repeat, BuildRepeatBody(fine), {record});
        }
        return LoadProcedural({record});
    };
    struct Case
    {
        int32_t levels;
        bool logged;
    };
    // Every level yields about the 10,000 points of its cap.
    for (const Case& c : {Case{20, false}, Case{30, true}})
    {
        const auto procedural = nested(c.levels);
        fjtest::LogCapture log;
        ProceduralRun run;
        run.Execute(*procedural, ContextOn(StraightPath(0.0f, 10.0f)));
        const size_t images = run.Images().size();
        if (c.logged)
        {
            EXPECT_EQ(images, 0u);
        }
        else
        {
            // The bound is a little under 10,000 because the exact number depends on rounding of
            // the small float spacing.
            EXPECT_GT(images, 9900u);
        }
        EXPECT_EQ(log.Text().find("procedural run asked for more") != std::string::npos, c.logged)
            << log.Text();
    }
}

} // namespace
