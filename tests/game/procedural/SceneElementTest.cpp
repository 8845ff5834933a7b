/*
 * Writes scene element records to bytes, reads them back as a tree and checks both the tree and
 * what it does. A test fills a body struct, wraps it with SceneRecord and has LoadSceneTree parse
 * the bytes from BuildSceneTree; the outcome and the complete flag tell a failed read from one
 * that was merely cut short. Behaviour is checked from outside: Spawn places into a ProceduralRun,
 * whose Images builds the block and lists the result, CollectEntities fills a list of placements,
 * and Preload sends commands to a recording buffer. Difficulty, progress and masks must be in the
 * context before Spawn or Passes is called.
 */
#include "game/procedural/SceneElement.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SceneryTestHelpers.h"
#include "formats/EntityFileWriter.h"
#include "formats/SceneElementWriter.h"
#include "game/procedural/SceneElementKinds.h"
#include "support/LogCapture.h"

namespace
{

using namespace formats;
using namespace scenerytest;

// The children are taken by value and moved into the record, so callers can go on changing their
// own records afterwards.
SceneElementRecord FolderRecord(const SceneFolderBody& body,
                                std::vector<SceneElementRecord> children = {})
{
    return SceneRecord(SceneKind::Folder, BuildSceneFolderBody(body), {}, std::move(children));
}

SceneElementRecord ImageRecord(const std::string& texture, const Vector3& at = {})
{
    SceneImageBody body;
    body.texture = texture;
    return SceneRecord(SceneKind::Image, BuildSceneImageBody(body), at);
}

// The loader is a local that ends with this call, so a returned tree cannot count on it. Trees
// that need real entity templates are loaded with the kit's loader instead, as in
// WhichKindsVisitTheirChildren. Both out pointers may stay null when a test does not care how the
// read ended.
std::unique_ptr<SceneElementTree> SceneElementTestTree(const SceneElementRecord& root,
                                                       fjtest::ReadOutcome* outcome = nullptr,
                                                       bool* complete = nullptr)
{
    fjtest::NullTemplateLoader loader;
    return fjtest::LoadSceneTree(BuildSceneTree(root), loader, outcome, complete);
}

// The tree must have a root, since the pointer is dereferenced unchecked. A root of another kind
// makes the reference cast throw std::bad_cast, which gtest reports as a failure of the running
// test.
const SceneElementFolder& RootFolder(const SceneElementTree& tree)
{
    return dynamic_cast<const SceneElementFolder&>(*tree.GetRoot());
}

// Each row passes through the writer and the reader before Passes is asked, so the version rows
// also test which fields a version carries. Limits are inclusive: with difficulty 3 to 5 and
// progress 2 to 4, the pair 3, 4 passes, while difficulty 2 or 6 or progress 5 fails.
TEST(SceneElementFolderTest, TheFilterAsATable)
{
    struct Case
    {
        const char* label;
        SceneFolderBody folder;
        uint32_t difficulty;
        uint32_t progress;
        uint64_t mask0;
        uint64_t mask1;
        bool passes;
    };
    // An untouched body lets 1 to 15 through for difficulty and for progress; 0 and 16 fail on
    // either.
    SceneFolderBody defaults;
    SceneFolderBody narrow;
    narrow.minDifficulty = 3;
    narrow.maxDifficulty = 5;
    narrow.minProgress = 2;
    narrow.maxProgress = 4;
    SceneFolderBody bits;
    // Bits 0 and 2. All required bits must be held and extra ones do no harm: 0xF passes, while
    // 0x4 lacks bit 0 and fails.
    bits.requiredBits0 = 0x5;
    SceneFolderBody bitsOnMask0 = bits;
    // Moves the test from progressMask1 to progressMask0; the mask that is not chosen has no say,
    // so 0x5 there does not help.
    bitsOnMask0.useMask1 = 0;
    SceneFolderBody both;
    // Both sets are tested against the same mask, so mask 1 has to hold 0x1 and bit 32 together,
    // 0x100000001. With 0x1 alone the second set is missing.
    both.requiredBits0 = 0x1;
    both.requiredBits1 = 0x100000000ull;
    SceneFolderBody v3 = bits;
    // The required bits are set but not read at version 3, so the folder passes with both masks
    // empty.
    v3.version = 3;
    SceneFolderBody v4 = bits;
    v4.version = 4;
    // Version 4 reads only the low 32 bits, which turns this into 0x2. Together with 0x5 from the
    // first set the mask needs 0x7; it passes without bit 32, and 0x5 fails for want of bit 1.
    v4.requiredBits1 = 0x100000002ull;
    SceneFolderBody v5 = bitsOnMask0;
    // Version 5 reads all 64 bits but not the mask choice, so the 0 written for useMask1 is
    // ignored and mask 1 is still the one tested.
    v5.version = 5;
    SceneFolderBody v2 = narrow;
    // The narrow limits are not taken over at version 2: the row at 1, 1 passes although the body
    // says 3 to 5 and 2 to 4.
    v2.version = 2;
    SceneFolderBody v7 = narrow;
    // Same rule at the other end of the versions, shown at 15, 15, which the narrow limits would
    // refuse.
    v7.version = 7;
    const Case cases[] = {
        {"defaults at 1, 1", defaults, 1, 1, 0, 0, true},
        {"defaults at 15, 15", defaults, 15, 15, 0, 0, true},
        {"difficulty 0", defaults, 0, 5, 0, 0, false},
        {"difficulty 16", defaults, 16, 5, 0, 0, false},
        {"progress 0", defaults, 5, 0, 0, 0, false},
        {"progress 16", defaults, 5, 16, 0, 0, false},
        {"narrow inside", narrow, 3, 4, 0, 0, true},
        {"narrow below", narrow, 2, 3, 0, 0, false},
        {"narrow above", narrow, 6, 3, 0, 0, false},
        {"narrow progress above", narrow, 4, 5, 0, 0, false},
        {"bits on mask 1", bits, 1, 1, 0, 0x5, true},
        {"more bits on mask 1", bits, 1, 1, 0, 0xF, true},
        {"one bit short", bits, 1, 1, 0, 0x4, false},
        {"bits on mask 0 only", bits, 1, 1, 0x5, 0, false},
        {"use mask 0", bitsOnMask0, 1, 1, 0x5, 0, true},
        {"use mask 0, bits on mask 1", bitsOnMask0, 1, 1, 0, 0x5, false},
        {"both sets held", both, 1, 1, 0, 0x100000001ull, true},
        {"second set missing", both, 1, 1, 0, 0x1, false},
        {"version 3 has no bits", v3, 1, 1, 0, 0, true},
        {"version 4 high halves dropped", v4, 1, 1, 0, 0x7, true},
        {"version 4 low bits needed", v4, 1, 1, 0, 0x5, false},
        {"version 5 keeps use mask 1", v5, 1, 1, 0x5, 0, false},
        {"version 5 reads 64 bits", v5, 1, 1, 0, 0x5, true},
        {"version 2 keeps defaults", v2, 1, 1, 0, 0, true},
        {"version 7 keeps defaults", v7, 15, 15, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        const auto tree = SceneElementTestTree(FolderRecord(c.folder));
        SceneSpawnContext context(1);
        context.difficulty = c.difficulty;
        context.progress = c.progress;
        context.progressMask0 = c.mask0;
        context.progressMask1 = c.mask1;
        EXPECT_EQ(RootFolder(*tree).Passes(context), c.passes) << c.label;
    }
    // Looks at the fields themselves, because a passing filter alone would not show that the high
    // half was dropped on reading and not ignored later.
    const auto v4Tree = SceneElementTestTree(FolderRecord(v4));
    EXPECT_EQ(RootFolder(*v4Tree).requiredBits1, 0x2u);
    EXPECT_TRUE(RootFolder(*v4Tree).useMask1);
}

// The filter belongs to Spawn. Preload is given no difficulty or progress to test, so it has to
// fetch the resources of closed folders too, children included.
TEST(SceneElementFolderTest, AFailingFolderSpawnsAndPlacesNothingButStillPreloads)
{
    SceneFolderBody closed;
    closed.minDifficulty = 10;
    const auto tree = SceneElementTestTree(FolderRecord(closed, {ImageRecord("DATA:Hidden.png")}));
    ProceduralRun run;
    SceneSpawnContext context(1);
    tree->Spawn(context, run.object);
    EXPECT_TRUE(run.Images().empty());
    fjtest::SceneryRecordingBuffer buffer;
    tree->Preload(ObjectId(5), buffer, nullptr);
    ASSERT_EQ(buffer.Count("PreloadResourceMessage"), 1);
    EXPECT_EQ(buffer.Commands()[0].resource, FilenameIdOf("DATA:Hidden.png"));

    // Raising the difficulty to exactly the minimum opens the same tree, so the filter is asked
    // anew at each Spawn and nothing is remembered from the refusal. A second run is used because
    // Images has already built the block of the first.
    context.difficulty = 10;
    ProceduralRun open;
    tree->Spawn(context, open.object);
    EXPECT_EQ(open.Images().size(), 1u);
}

// Matrices here act on row vectors, with the translation in m[12] to m[14], so the left factor of
// a product is applied first. The correction therefore turns the element about its own origin
// before the local transform moves it, and the position stays at 4, 2, 1. Mode 0 stands the
// element up, mode 2 adds a quarter turn about Z, and 1 and the unknown 7 change nothing.
TEST(SceneElementTest, AxisModesTurnThePlacementOnce)
{
    const Matrix local = MatrixTranslation(4.0f, 2.0f, 1.0f);
    const Matrix standUp = MatrixRotationX(kPi / 2.0f);
    struct Case
    {
        int32_t mode;
        Matrix placement;
    };
    for (const Case& c :
         {Case{0, Matrix44Multiply(standUp, local)}, Case{1, local},
          Case{2, Matrix44Multiply(Matrix44Multiply(standUp, MatrixRotationZ(kPi / 2.0f)), local)},
          Case{7, local}})
    {
        SceneElementRecord record = ImageRecord("DATA:I.png");
        record.transform = local;
        record.axisMode = c.mode;
        const auto tree = SceneElementTestTree(record);
        const SceneElement& element = *tree->GetRoot();
        EXPECT_EQ(element.GetAxisMode(), c.mode);
        // The local transform stays as written beside the corrected one. If the correction were
        // folded into it, a later use of both would turn the element twice.
        EXPECT_TRUE(CompareTransforms(element.GetLocalTransform(), local));
        EXPECT_TRUE(CompareTransforms(element.GetPlacementTransform(), c.placement)) << c.mode;
        // The correction keeps the translation.
        EXPECT_FLOAT_EQ(element.GetPlacementTransform().m[12], 4.0f);
    }
}

TEST(SceneElementTest, ReadsTheTreeWithItsLayersAndChildCounts)
{
    SceneElementRecord image = ImageRecord("DATA:I.png");
    image.layer = 2;
    SceneElementRecord negative = FolderRecord({});
    // A negative count is read as no children. The layer comes after the children in the record,
    // so finding layer 1 on this folder and a complete sibling behind it shows that the read
    // stayed in step.
    negative.childCount = -4;
    negative.layer = 1;
    SceneElementRecord root = FolderRecord({}, {image, negative, FolderRecord({}, {image})});
    root.layer = 7;
    fjtest::ReadOutcome outcome;
    bool complete = false;
    const auto tree = SceneElementTestTree(root, &outcome, &complete);
    EXPECT_TRUE(complete);
    EXPECT_FALSE(outcome.failed);
    // Every byte must be used up; a field read too short or too long could otherwise go unnoticed
    // at the end of the data.
    EXPECT_EQ(outcome.consumed, static_cast<int32_t>(BuildSceneTree(root).size()));
    const SceneElement& read = *tree->GetRoot();
    EXPECT_EQ(read.layer, 7);
    ASSERT_EQ(read.GetChildren().size(), 3u);
    EXPECT_EQ(read.GetChildren()[0]->GetKind(), SceneElementType::Image);
    EXPECT_EQ(read.GetChildren()[0]->layer, 2);
    EXPECT_TRUE(read.GetChildren()[1]->GetChildren().empty());
    EXPECT_EQ(read.GetChildren()[1]->layer, 1);
    EXPECT_EQ(read.GetChildren()[2]->GetChildren().size(), 1u);

    struct Kind
    {
        int32_t type;
        int32_t kind;
    };
    // Most types are their own kind, but 3 becomes kind 4 and 52 becomes kind 2, so the type in a
    // record and GetKind must not be compared directly.
    for (const Kind& k : {Kind{0, 0}, Kind{1, 1}, Kind{2, 2}, Kind{3, 4}, Kind{4, 4}, Kind{5, 5},
                          Kind{50, 50}, Kind{51, 51}, Kind{52, 2}, Kind{100, 100}})
    {
        const auto element = CreateSceneElement(k.type);
        ASSERT_NE(element, nullptr) << k.type;
        EXPECT_EQ(element->GetKind(), k.kind) << k.type;
    }
    // The numbers just outside each run of known types, where a range check that is off by one
    // would show.
    for (const int32_t type : {-1, 6, 49, 53, 99, 101})
    {
        EXPECT_EQ(CreateSceneElement(type), nullptr) << type;
    }
}

// A refused record keeps what came before it, reads nothing after it (the
// parent's layer included) and names the source once in the log.
TEST(SceneElementTest, ARefusedRecordEndsTheRead)
{
    // Two ways to be refused: a record version that is not accepted and a type for which there is
    // no element.
    SceneElementRecord badVersion = ImageRecord("DATA:Bad.png");
    badVersion.recordVersion = 4;
    SceneElementRecord badType = ImageRecord("DATA:Bad.png");
    badType.type = 77;
    for (const SceneElementRecord& bad : {badVersion, badType})
    {
        SceneElementRecord inner =
            FolderRecord({}, {ImageRecord("DATA:Kept.png"), bad, ImageRecord("DATA:Lost.png")});
        // Both folders get a layer other than 0, so a 0 after the read can only mean that the
        // layer was not reached.
        inner.layer = 2;
        SceneElementRecord root = FolderRecord({}, {inner, ImageRecord("DATA:LostToo.png")});
        root.layer = 1;
        fjtest::LogCapture log;
        fjtest::ReadOutcome outcome;
        bool complete = true;
        const auto tree = SceneElementTestTree(root, &outcome, &complete);
        // A refusal is not a failed read: the bytes did not run out, the tree is just incomplete.
        // Callers have to look at both flags.
        EXPECT_FALSE(complete);
        EXPECT_FALSE(outcome.failed);
        const SceneElement& read = *tree->GetRoot();
        ASSERT_EQ(read.GetChildren().size(), 1u);
        const SceneElement& kept = *read.GetChildren()[0];
        ASSERT_EQ(kept.GetChildren().size(), 1u);
        EXPECT_EQ(dynamic_cast<const SceneElementImage&>(*kept.GetChildren()[0]).texture,
                  FilenameIdOf("DATA:Kept.png"));
        EXPECT_EQ(kept.layer, 0);
        EXPECT_EQ(read.layer, 0);
        EXPECT_NE(log.Text().find("scene fixture: scene element"), std::string::npos) << log.Text();
    }

    // A refused root leaves no root; the operations then do nothing.
    fjtest::ReadOutcome outcome;
    const auto rootless = SceneElementTestTree(badVersion, &outcome);
    EXPECT_EQ(rootless->GetRoot(), nullptr);
    SceneSpawnContext context(1);
    ProceduralRun run;
    rootless->Spawn(context, run.object);
    std::vector<EntityPlacement> placements;
    rootless->CollectEntities(context, placements);
    fjtest::SceneryRecordingBuffer buffer;
    rootless->Preload(ObjectId(1), buffer, nullptr);
    EXPECT_TRUE(buffer.Commands().empty());
    EXPECT_TRUE(run.Images().empty());

    // Another tree version reads nothing more and keeps the tree as it was.
    fjtest::NullTemplateLoader loader;
    fjtest::LogCapture log;
    bool complete = true;
    // The one byte consumed is the version; the image record behind it is left alone. The root
    // found afterwards is a folder, not the image, so it was there before the read.
    const auto unchanged = fjtest::LoadSceneTree(BuildSceneTree(ImageRecord("DATA:I.png"), 3),
                                                 loader, &outcome, &complete);
    EXPECT_FALSE(complete);
    EXPECT_EQ(outcome.consumed, 1);
    ASSERT_NE(unchanged->GetRoot(), nullptr);
    EXPECT_EQ(unchanged->GetRoot()->GetKind(), SceneElementType::Folder);
    EXPECT_NE(log.Text().find("scene tree version 3"), std::string::npos);
}

TEST(SceneElementTest, CountsBeyondTheBytesLeftFailAndDeepTreesAreCutOff)
{
    SceneElementRecord root = FolderRecord({}, {ImageRecord("DATA:I.png")});
    // The count claims 50000 children while the bytes hold one. This is a failed read, unlike the
    // refusals above.
    root.childCount = 50000;
    fjtest::ReadOutcome outcome;
    SceneElementTestTree(root, &outcome);
    EXPECT_TRUE(outcome.failed);

    SceneElementRecord deep = FolderRecord({});
    // Wraps from the inside out. The first folder plus kMaxDepth + 3 wrappers make kMaxDepth + 4
    // levels, four more than are kept.
    for (int32_t i = 0; i < RecordReadState::kMaxDepth + 3; ++i)
    {
        deep = FolderRecord({}, {deep});
    }
    bool complete = true;
    // The outcome still holds the failure from above, so the load has to set it afresh for the
    // next check to pass.
    const auto tree = SceneElementTestTree(deep, &outcome, &complete);
    EXPECT_FALSE(outcome.failed);
    EXPECT_FALSE(complete);
    // Follows the first child down and counts the root as level 1, so the limit includes the root.
    int32_t depth = 0;
    for (const SceneElement* at = tree->GetRoot(); at != nullptr;
         at = at->GetChildren().empty() ? nullptr : at->GetChildren()[0].get())
    {
        ++depth;
    }
    EXPECT_EQ(depth, RecordReadState::kMaxDepth);
}

// Spawn and CollectEntities go down the tree by different rules. Only entities and folders spawn
// their children, while entity elements are collected below every other kind in the table as well.
TEST(SceneElementTest, WhichKindsVisitTheirChildren)
{
    fjtest::SceneryKit kit;
    EntityRecord local;
    local.replicationMode = 0;
    kit.Add("Entities/Rock.entity", BuildEntityFile(local));
    kit.Load();
    SceneEntityBody entity;
    entity.candidates = {{"DATA:Entities\\Rock.entity", 1.0f}};
    // Under each kind: an image and an entity element.
    const auto under = [&](int32_t type, std::vector<uint8_t> body)
    {
        return SceneRecord(type, std::move(body), {},
                           {ImageRecord("DATA:Child.png"),
                            SceneRecord(SceneKind::Entity, BuildSceneEntityBody(entity))});
    };
    ScenePuppetBody puppet;
    puppet.puppet = "DATA:Puppets\\P.puppet";
    SceneModelBody model;
    model.model = "DATA:Models\\M.model";
    struct Case
    {
        const char* kind;
        SceneElementRecord record;
        size_t childImages;
        size_t placements;
    };
    // The entity row has two entity elements, the outer one and its child, yet expects one
    // placement; the count does not tell which of them it is.
    const Case cases[] = {
        {"image", under(SceneKind::Image, BuildSceneImageBody({})), 0, 1},
        {"model", under(SceneKind::Model, BuildSceneModelBody(model)), 0, 1},
        {"puppet", under(SceneKind::Puppet, BuildScenePuppetBody(puppet)), 0, 1},
        {"sound", under(SceneKind::Sound, BuildScenePathBody("event:/a")), 0, 1},
        {"effect", under(SceneKind::VisFX, BuildScenePathBody("DATA:E.visualeffect")), 0, 1},
        {"light", under(SceneKind::Light, BuildSceneLightBody({})), 0, 1},
        {"light shaft", under(SceneKind::LightShaft, BuildSceneLightShaftBody({})), 0, 1},
        {"procedural", under(SceneKind::Procedural, BuildSceneProceduralBody({})), 0, 1},
        {"entity", under(SceneKind::Entity, BuildSceneEntityBody(entity)), 1, 1},
        {"folder", under(SceneKind::Folder, BuildSceneFolderBody({})), 1, 1},
    };
    for (const Case& c : cases)
    {
        const auto tree = fjtest::LoadSceneTree(BuildSceneTree(c.record), *kit.loader);
        SceneSpawnContext context(3);
        ProceduralRun run;
        tree->Spawn(context, run.object);
        size_t childImages = 0;
        for (const ImageElement* image : run.Images())
        {
            // Counts the child's texture only, as the parent may add images of its own.
            childImages += image->texture == FilenameIdOf("DATA:Child.png") ? 1 : 0;
        }
        EXPECT_EQ(childImages, c.childImages) << c.kind;
        std::vector<EntityPlacement> placements;
        // A fresh context with the same argument, so that nothing Spawn did to the first one can
        // reach the collection.
        SceneSpawnContext collecting(3);
        tree->CollectEntities(collecting, placements);
        EXPECT_EQ(placements.size(), c.placements) << c.kind;
    }
}

} // namespace
