/*
 * Builds sprite files in memory from recipe structs, reads them back and checks the node sets,
 * nodes, flags and placements that come out. One test loads by path through an AnimationTestWorld,
 * which brings texture dependencies into play; the others load bytes with no world behind them,
 * mostly through ReadSprite. The refusal test goes a level lower and calls SpriteData::Read
 * itself, so it can look at what is left in the object after a failed read. Recipes are plain
 * values: a test changes version numbers or declared counts in them before SpriteWriter::File
 * turns them into bytes.
 */
#include "resources/SpriteResource.h"

#include <gtest/gtest.h>

#include "AnimationTestWorld.h"
#include "animation/AnimationResources.h"
#include "animation/SpriteData.h"
#include "animation/SpriteNodeKinds.h"
#include "core/BinaryReader.h"
#include "core/Hash.h"
#include "core/MathsExpect.h"
#include "core/MemoryStream.h"
#include "formats/SpriteWriter.h"

using formats::ConstantCurve;
using formats::MakeSpriteNode;
using formats::MakeSpriteNodeSet;
using formats::SpriteFileDesc;
using formats::SpriteFrameDesc;
using formats::SpriteKind;
using formats::SpriteNodeDesc;
using formats::SpriteNodeSetDesc;
using formats::SpriteWriter;

namespace
{

// The path as the test world is given it; Frame puts DATA: in front to name the same texture from
// inside a sprite file.
const std::string kSpriteResourceTexture = "Textures/Spark.tex";

SpriteNodeDesc SpriteResourceQuadNode(const std::string& name, std::vector<SpriteFrameDesc> frames)
{
    return MakeSpriteNode(1, name, SpriteKind::Quad(frames, ConstantCurve(0)));
}

SpriteFrameDesc Frame(const std::string& texture = "DATA:" + kSpriteResourceTexture)
{
    SpriteFrameDesc frame;
    frame.texture = texture;
    return frame;
}

// A sprite resource read from bytes without engine modules, and its
// content; compares equal to null when the read was refused.
struct LoadedSprite
{
    // data is a plain pointer obtained from resource, so it is good only while this struct keeps
    // the resource. operator-> does not test for null; compare with nullptr first, as the tests do
    // with ASSERT_NE.
    std::unique_ptr<SpriteResource> resource;
    SpriteData* data = nullptr;

    SpriteData* operator->() const { return data; }
    bool operator==(std::nullptr_t) const { return data == nullptr; }
};

LoadedSprite ReadSprite(const std::vector<uint8_t>& bytes)
{
    RegisterAnimationResources();
    LoadedSprite sprite;
    sprite.resource = std::make_unique<SpriteResource>(nullptr, 1, 0);
    // Anything but ReadDone leaves data null, which is how a refusal shows to the caller. ReadDone
    // says only that the bytes were read: textures the sprite names may still be missing.
    if (sprite.resource->Load(bytes.data(), static_cast<int32_t>(bytes.size())) ==
        ReadFileResult::ReadDone)
    {
        sprite.data = GetSpriteData(sprite.resource.get());
    }
    return sprite;
}

LoadedSprite ReadSprite(const SpriteFileDesc& recipe)
{
    return ReadSprite(SpriteWriter::File(recipe));
}

SpriteFileDesc OneSet(SpriteNodeSetDesc set)
{
    SpriteFileDesc file;
    file.sets = {std::move(set)};
    return file;
}

TEST(SpriteResourceTest, ASpriteFileLoadsAsAResourceOnceItsTexturesAreReady)
{
    // Idle has two nodes and Burst three, so the largest node count expected below is 3; Burst
    // also carries play mode 1 as its last argument.
    SpriteNodeSetDesc idle = MakeSpriteNodeSet(
        "Idle", {SpriteResourceQuadNode("Flame", {Frame()}), MakeSpriteNode(0, "Pivot")}, {}, 2.0f);
    SpriteNodeSetDesc burst = MakeSpriteNodeSet(
        "Burst", {MakeSpriteNode(0, "A"), MakeSpriteNode(0, "B"), MakeSpriteNode(0, "C")}, {}, 0.5f,
        1);
    SpriteNodeSetDesc missing = MakeSpriteNodeSet(
        "Broken", {SpriteResourceQuadNode("Q", {Frame("DATA:Textures/Gone.tex")})});
    SpriteFileDesc file;
    file.sets = {idle, burst};
    animtest::AnimationTestWorld world;
    world.Add("Sprites/Torch.sprite", SpriteWriter::File(file));
    world.Add("Sprites/Broken.sprite", SpriteWriter::File(OneSet(missing)));
    world.Add(kSpriteResourceTexture, animtest::UnitSquareTexture());
    world.Open();

    auto* resource = world.Load<SpriteResource>(ResourceType::Sprite, "Sprites/Torch.sprite");
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->GetLoadState(), ResourceLoadState::Ready);
    EXPECT_EQ(resource->GetType(), ResourceType::Sprite);
    const SpriteData* sprite = GetSpriteData(resource);
    ASSERT_NE(sprite, nullptr);
    const SpriteNodeSet* set = sprite->FindNodeSet(HashName("Idle"));
    ASSERT_NE(set, nullptr);
    EXPECT_FLOAT_EQ(set->GetLength(), 2.0f);
    EXPECT_EQ(set->GetNodeCount(), 2);
    EXPECT_EQ(set->FindNodeIndex(HashName("Pivot")), 1);
    EXPECT_EQ(set->FindNodeIndex(HashName("Nobody")), -1);
    EXPECT_EQ(sprite->FindNodeSet(HashName("Burst"))->GetPlayMode(), 1);
    EXPECT_EQ(sprite->GetMaxNodeCount(), 3);
    EXPECT_EQ(sprite->FindNodeSet(0), nullptr);

    // A texture that never becomes Ready keeps the sprite waiting.
    auto* broken = world.Load<SpriteResource>(ResourceType::Sprite, "Sprites/Broken.sprite");
    EXPECT_EQ(broken->GetLoadState(), ResourceLoadState::WaitingForDependencies);

    // The sprite pointer is used again after the unload: UnloadData empties the SpriteData but the
    // object stays with its resource. The set pointer taken earlier is not, since its set is gone
    // from the list.
    resource->UnloadData();
    EXPECT_EQ(sprite->FindNodeSet(HashName("Idle")), nullptr);
    EXPECT_EQ(sprite->GetMaxNodeCount(), 0);
}

TEST(SpriteResourceTest, SetCountsAndRepeatedNamesAndEmptyFiles)
{
    // Two sets share the name Idle, told apart by their node names. The lookup returns the later
    // one, so its node is Second.
    SpriteFileDesc twice;
    twice.sets = {MakeSpriteNodeSet("Idle", {MakeSpriteNode(0, "First")}),
                  MakeSpriteNodeSet("Idle", {MakeSpriteNode(0, "Second")})};
    auto sprite = ReadSprite(twice);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->FindNodeSet(HashName("Idle"))->GetNode(0)->GetId(), HashName("Second"));

    // 0xFFFFFFFF is -1 as a signed 32-bit count and reads as no sets at all, the same as 0. A
    // large positive count, such as 0x7FFFFFFF in the refusal test, fails the read instead.
    for (int64_t count : {int64_t{0}, int64_t{0xFFFFFFFF}})
    {
        SpriteFileDesc empty;
        empty.declaredSetCount = count;
        auto none = ReadSprite(empty);
        ASSERT_NE(none, nullptr) << count;
        EXPECT_TRUE(none->GetNodeSets().empty());
        EXPECT_TRUE(none.resource->AreDependenciesReady());
    }
}

TEST(SpriteResourceTest, NodeVersionsGateTheFlagsAndGroup)
{
    struct Case
    {
        int32_t version;
        uint32_t flags;
        uint32_t group;
        uint32_t expectedFlags;
    };
    // Flags take the low byte and the group sits above it. Below version 2 both values are ignored
    // and the flags are 31; version 2 takes the group, giving 31 + 5 * 256 = 1311; version 3 takes
    // the flags too, giving 7 + 1280 = 1287.
    const Case cases[] = {
        {0, 7, 5, 31}, {1, 7, 5, 31}, {2, 7, 5, 31 | (5u << 8)}, {3, 7, 5, 7 | (5u << 8)},
        {3, 7, 0, 7},
    };
    for (const Case& c : cases)
    {
        SpriteNodeDesc node = MakeSpriteNode(0, "N");
        node.version = c.version;
        node.flags = c.flags;
        node.group = c.group;
        auto sprite = ReadSprite(OneSet(MakeSpriteNodeSet("Idle", {node})));
        ASSERT_NE(sprite, nullptr) << c.version;
        const SpriteNode* read = sprite->FindNodeSet(HashName("Idle"))->GetNode(0);
        EXPECT_EQ(read->GetFlags(), c.expectedFlags) << c.version;
        EXPECT_EQ(read->GetGroup(), c.expectedFlags >> 8) << c.version;
    }
}

TEST(SpriteResourceTest, ParentIndicesBuildTheTreeInIndexOrder)
{
    // Node 0 is the root with -1 as parent, 1 and 2 hang under it, and 3 under 1. Children are
    // listed in the order of their indices.
    SpriteNodeSetDesc set = MakeSpriteNodeSet("Idle",
                                              {MakeSpriteNode(0, "A"), MakeSpriteNode(0, "B"),
                                               MakeSpriteNode(0, "C"), MakeSpriteNode(0, "D")},
                                              {-1, 0, 0, 1});
    auto sprite = ReadSprite(OneSet(set));
    ASSERT_NE(sprite, nullptr);
    const SpriteNodeSet& read = *sprite->FindNodeSet(HashName("Idle"));
    EXPECT_EQ(read.GetNode(0)->GetParent(), nullptr);
    ASSERT_EQ(read.GetNode(0)->GetChildren().size(), 2u);
    EXPECT_EQ(read.GetNode(0)->GetChildren()[0], read.GetNode(1));
    EXPECT_EQ(read.GetNode(0)->GetChildren()[1], read.GetNode(2));
    EXPECT_EQ(read.GetNode(3)->GetParent(), read.GetNode(1));
    EXPECT_EQ(read.GetNode(3)->GetIndex(), 3);
}

TEST(SpriteResourceTest, QuadFramesPlaceTheMeshAndVisualEffectsReadTheirVersions)
{
    // Size 2 and aspect 0.5 make the quad 1 wide and 2 high about the origin; the offset then
    // moves it by 1, so the unit square's corners land at x 0.5 and 1.5, y -1 and 1. Flipping
    // negates x after the offset, giving -0.5 and -1.5.
    SpriteFrameDesc plain = Frame("");
    plain.size = 2.0f;
    plain.aspect = 0.5f;
    plain.offsetX = 1.0f;
    SpriteFrameDesc flipped = plain;
    flipped.flip = 1;
    SpriteFrameDesc old = plain;
    old.version = 1; // no offset
    SpriteFrameDesc future = plain;
    future.version = 5;
    SpriteNodeSetDesc set = MakeSpriteNodeSet(
        "Idle",
        {SpriteResourceQuadNode("Q", {plain, flipped, old, future}),
         MakeSpriteNode(2, "Fx1",
                        SpriteKind::VisFX(1, "", true, ConstantCurve(true), ConstantCurve(0.5f))),
         MakeSpriteNode(2, "Fx2",
                        SpriteKind::VisFX(2, "", true, ConstantCurve(true), ConstantCurve(0.5f)))});
    auto sprite = ReadSprite(OneSet(set));
    ASSERT_NE(sprite, nullptr);
    const SpriteNodeSet& read = *sprite->FindNodeSet(HashName("Idle"));
    const auto& frames = static_cast<const Quad*>(read.GetNode(0))->GetFrames();
    ASSERT_EQ(frames.size(), 4u);
    auto at = [&](size_t frame, Vector3 p)
    { return TransformCoord(p, frames[frame].GetPlacement()); };
    fjtest::ExpectNear(at(0, {0, 0, 0}), Vector3(0.5f, -1.0f, 0.0f));
    fjtest::ExpectNear(at(0, {1, 1, 0}), Vector3(1.5f, 1.0f, 0.0f));
    fjtest::ExpectNear(at(1, {0, 0, 0}), Vector3(-0.5f, -1.0f, 0.0f));
    fjtest::ExpectNear(at(1, {1, 1, 0}), Vector3(-1.5f, 1.0f, 0.0f));
    fjtest::ExpectNear(at(2, {0, 0, 0}), Vector3(-0.5f, -1.0f, 0.0f));
    // A frame of a later version keeps its defaults: no texture (never ready),
    // the identity placement, layer 3.
    EXPECT_EQ(frames[3].GetTexture(), nullptr);
    EXPECT_EQ(frames[3].GetLayer(), 3);
    EXPECT_FALSE(frames[3].IsReady());
    // The file loaded, yet the resource still waits: a read that succeeds and dependencies that
    // are ready are two separate answers.
    EXPECT_FALSE(sprite.resource->AreDependenciesReady());
    // Version 1 of the effect kind has no one-off byte.
    EXPECT_FALSE(static_cast<const VisFXNode*>(read.GetNode(1))->IsOneOff());
    EXPECT_TRUE(static_cast<const VisFXNode*>(read.GetNode(2))->IsOneOff());
}

TEST(SpriteResourceTest, RecordsThatCannotBeReadInStepRefuseTheFileAndKeepNothing)
{
    // Puts a good set named First ahead of the one under test, so a refusal also has to throw away
    // a set that was already read.
    auto withNodes = [](std::vector<SpriteNodeDesc> nodes, std::vector<int32_t> parents = {})
    {
        SpriteFileDesc file;
        file.sets = {MakeSpriteNodeSet("First", {MakeSpriteNode(0, "Fine")}),
                     MakeSpriteNodeSet("Idle", std::move(nodes), std::move(parents))};
        return SpriteWriter::File(file);
    };
    // Each node is the child of the one before: length 3 gives parents -1, 0, 1. The last node is
    // length - 1 levels below the root, so kMaxTreeDepth + 1 nodes are the most that read and one
    // more is refused.
    auto chain = [&](int length)
    {
        std::vector<SpriteNodeDesc> nodes(static_cast<size_t>(length), MakeSpriteNode(0, "N"));
        std::vector<int32_t> parents;
        for (int i = 0; i < length; ++i)
        {
            parents.push_back(i - 1);
        }
        return withNodes(nodes, parents);
    };
    SpriteNodeDesc future = MakeSpriteNode(0, "N");
    future.version = 4;
    SpriteFileDesc laterSet;
    laterSet.sets = {MakeSpriteNodeSet("First", {}), MakeSpriteNodeSet("Idle", {}, {}, 1.0f, 0, 2)};
    SpriteFileDesc laterFile = laterSet;
    laterFile.version = 2;
    SpriteNodeSetDesc many = MakeSpriteNodeSet("Idle", {MakeSpriteNode(0, "N")});
    many.declaredNodeCount = 0x10000000;
    SpriteFileDesc manySets;
    manySets.declaredSetCount = 0x7FFFFFFF;
    const std::vector<uint8_t> whole = withNodes({MakeSpriteNode(0, "A"), MakeSpriteNode(0, "B")});

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The bounds are checked at their edges: with one node the only index is 0, so parent 1 is out
    // of range, and with three vertices a triangle may name 0 to 2, so 3 is refused.
    const Case cases[] = {
        {"a file of version 2", SpriteWriter::File(laterFile)},
        {"a second node set of version 2", SpriteWriter::File(laterSet)},
        {"a node of version 4", withNodes({future})},
        {"a node of type 6", withNodes({MakeSpriteNode(6, "N")})},
        {"a node of type -1", withNodes({MakeSpriteNode(-1, "N")})},
        {"a parent index at the node count", withNodes({MakeSpriteNode(0, "A")}, {1})},
        {"a node its own parent", withNodes({MakeSpriteNode(0, "A")}, {0})},
        {"a loop of parents", withNodes({MakeSpriteNode(0, "A"), MakeSpriteNode(0, "B")}, {1, 0})},
        {"a chain too deep", chain(SpriteNodeSet::kMaxTreeDepth + 2)},
        {"a node count beyond the data", SpriteWriter::File(OneSet(many))},
        {"a set count beyond the data", SpriteWriter::File(manySets)},
        {"a triangle naming a missing vertex",
         withNodes(
             {MakeSpriteNode(4, "P", SpriteKind::Polygon({{0, 0}, {1, 0}, {0, 1}}, {0, 1, 3}))})},
        {"a frame count beyond the data",
         withNodes({MakeSpriteNode(1, "Q", SpriteKind::Quad({}, ConstantCurve(0), 0x40000000))})},
        {"a file cut inside its parent indices", formats::Truncated(whole, whole.size() - 2)},
    };
    for (const Case& c : cases)
    {
        SpriteData sprite;
        MemoryStream stream(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        BinaryReader reader(stream);
        EXPECT_FALSE(sprite.Read(reader, nullptr)) << c.what;
        EXPECT_TRUE(sprite.GetNodeSets().empty()) << c.what;
    }
    // The deepest chain allowed reads.
    EXPECT_NE(ReadSprite(chain(SpriteNodeSet::kMaxTreeDepth + 1)), nullptr);
}

} // namespace
