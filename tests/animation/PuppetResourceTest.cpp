/*
 * Reads puppet files built in memory and checks the tree, draw list, default skins, bounds and
 * animations that come out of them. Some tests go through a world and its resource manager to see
 * load states and textures; others call ReadPuppet on a recipe or raw bytes and look only at the
 * PuppetData, which is null when the file is refused. Most recipes start from StandardPuppet and
 * change one thing, so a difference in the result can be traced to that change. File, node and
 * kind records each have their own version number, and a field that a version lacks must come out
 * at its default.
 */
#include "resources/PuppetResource.h"

#include <gtest/gtest.h>

#include "AnimationTestWorld.h"
#include "PuppetFixtures.h"
#include "animation/AnimationResources.h"
#include "animation/PuppetData.h"
#include "animation/PuppetNodeKinds.h"
#include "core/Hash.h"
#include "resources/TextureResource.h"

using animtest::NamesOf;
using animtest::ReadPuppet;
using animtest::StandardPuppet;
using formats::MakePuppetNode;
using formats::PuppetFileDesc;
using formats::PuppetKind;
using formats::PuppetNodeDesc;
using formats::PuppetWriter;

namespace
{

// Nodes are looked up by a hash of their name, so NamesOf needs candidate names to give lists that
// can be read in a failure. The ids 1, 2 and 11 used below are Body, Head and Hum, the entries at
// those positions.
const std::vector<std::string> kNames = {"Root",    "Body",    "Head",  "Arm",  "HatRed",  "RedHat",
                                         "HatBlue", "BlueHat", "Extra", "Gore", "Effects", "Hum"};

TEST(PuppetResourceTest, APuppetFileLoadsAsAResourceWithItsTexturesRequested)
{
    animtest::AnimationTestWorld world;
    world.Add("Puppets/Hero.puppet", PuppetWriter::File(StandardPuppet()));
    world.Add(animtest::kHeadTexture, animtest::UnitSquareTexture());
    world.Open();
    auto* resource = world.Load<PuppetResource>(ResourceType::Puppet, "Puppets/Hero.puppet");
    ASSERT_NE(resource, nullptr);
    ASSERT_EQ(resource->GetLoadState(), ResourceLoadState::Ready);
    EXPECT_EQ(resource->GetType(), ResourceType::Puppet);
    PuppetData* puppet = GetPuppetData(resource);
    ASSERT_NE(puppet, nullptr);

    // The lookups by name and by id have to lead to the same node object, not to two copies.
    PuppetNode* head = puppet->FindNodeByNameHash(HashName("Head"));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head, puppet->FindNodeById(2));
    EXPECT_EQ(head->GetParent(), puppet->FindNodeById(1));
    // The cast is unchecked and relies on Head being an image in StandardPuppet.
    auto* image = static_cast<PuppetNodeImage*>(head);
    ASSERT_NE(image->GetTexture(), nullptr);
    // No extra waiting is done here: once the puppet reports Ready, the texture it asked for is
    // ready as well.
    EXPECT_TRUE(image->GetTexture()->IsReady());
    EXPECT_EQ(image->GetTexture()->GetFilenameId(), world.IdOf(animtest::kHeadTexture));

    ASSERT_NE(puppet->FindAnimation(HashName("Idle")), nullptr);
    EXPECT_FLOAT_EQ(puppet->FindAnimation(HashName("Idle"))->GetLength(), 1.0f);
    EXPECT_EQ(puppet->FindAnimation(HashName("Walk")), nullptr);
    // The file's list first, then every other drawn node in stack order.
    EXPECT_EQ(NamesOf(puppet->GetDrawList(), kNames),
              (std::vector<std::string>{"Arm", "Head", "Gore", "BlueHat", "RedHat"}));
    EXPECT_TRUE(puppet->GetDefaultSkins().Matches(HashName("Hat"), HashName("Blue")));
    EXPECT_EQ(puppet->GetBounds().min, Vector3(-1.0f, -2.0f, 0.0f));
    EXPECT_EQ(puppet->GetBounds().max, Vector3(1.0f, 3.0f, 0.0f));

    // Unloading drops the tree but keeps the default skins and bounds.
    resource->UnloadData();
    // The PuppetData object outlives the unloading, so the pointer taken earlier can still be
    // asked; what it then finds is an empty tree, not a null object.
    EXPECT_EQ(puppet->GetRoot(), nullptr);
    EXPECT_EQ(puppet->FindAnimation(HashName("Idle")), nullptr);
    EXPECT_TRUE(puppet->GetDrawList().empty());
    EXPECT_EQ(puppet->GetDefaultSkins().GetCount(), 1u);
    EXPECT_EQ(puppet->GetBounds().max, Vector3(1.0f, 3.0f, 0.0f));
}

TEST(PuppetResourceTest, AMissingFileOrAMissingTextureDoesNotHoldTheManagerUp)
{
    animtest::AnimationTestWorld world;
    world.Add("Puppets/Hero.puppet", PuppetWriter::File(StandardPuppet()));
    world.Open();
    auto* missing = world.Load<PuppetResource>(ResourceType::Puppet, "Puppets/Gone.puppet");
    // Load hands back a resource even for a path that the world does not hold, so a caller has to
    // look at the state and not at the pointer.
    EXPECT_EQ(missing->GetLoadState(), ResourceLoadState::Failed);
    // The texture file is absent: it fails, and a failed texture never blocks.
    auto* puppet = world.Load<PuppetResource>(ResourceType::Puppet, "Puppets/Hero.puppet");
    EXPECT_EQ(puppet->GetLoadState(), ResourceLoadState::Ready);
}

TEST(PuppetResourceTest, WithoutARegisteredReaderAFileIsRefused)
{
    const std::vector<uint8_t> bytes = PuppetWriter::File(StandardPuppet());
    // The factory is shared by all puppet resources, so later tests depend on the
    // RegisterAnimationResources call further down to put it back.
    PuppetResource::SetContentFactory(nullptr);
    PuppetResource resource(nullptr, 1, 0);
    EXPECT_EQ(resource.Load(bytes.data(), static_cast<int32_t>(bytes.size())),
              ReadFileResult::ReadFailed);
    EXPECT_EQ(resource.GetContent(), nullptr);
    // Without content there is nothing that could be ready, so the answer is false and not true by
    // default.
    EXPECT_FALSE(resource.AreDependenciesReady());
    RegisterAnimationResources();
    // The same resource object takes the same bytes after the earlier refusal, which shows that a
    // failed read leaves it usable.
    EXPECT_EQ(resource.Load(bytes.data(), static_cast<int32_t>(bytes.size())),
              ReadFileResult::ReadDone);
    EXPECT_TRUE(resource.AreDependenciesReady());
}

TEST(PuppetResourceTest, FileVersionsGateTheDrawListSkinsAndBounds)
{
    struct Case
    {
        int32_t version;
        // StandardPuppet's selector accepts 1. Both -1 and 2 name no skin, which leaves the
        // default skins empty but does not refuse the file.
        int32_t defaultIndex;
        std::vector<std::string> drawList;
        bool hasDefaultSkin;
        bool hasBounds;
    };
    // The order in which a walk that takes children from the last one meets the drawable nodes.
    // The listed order moves Arm and Head to the front and leaves the other three as they were.
    const std::vector<std::string> stackOrder = {"Gore", "BlueHat", "RedHat", "Arm", "Head"};
    const std::vector<std::string> listed = {"Arm", "Head", "Gore", "BlueHat", "RedHat"};
    // The draw list counts from version 2, the bounds from 4 and the default skins from 5. Version
    // 9 reads just like 5, so a higher number is not refused.
    const Case cases[] = {
        {1, 1, stackOrder, false, false}, {2, 1, listed, false, false},
        {3, 1, listed, false, false},     {4, 1, listed, false, true},
        {5, 1, listed, true, true},       {5, -1, listed, false, true},
        {5, 2, listed, false, true},      {9, 1, listed, true, true},
    };
    for (const Case& c : cases)
    {
        PuppetFileDesc recipe = StandardPuppet();
        recipe.version = c.version;
        recipe.skinSelectors[0].defaultIndex = c.defaultIndex;
        auto puppet = ReadPuppet(recipe);
        ASSERT_NE(puppet, nullptr) << c.version;
        EXPECT_EQ(NamesOf(puppet->GetDrawList(), kNames), c.drawList) << c.version;
        EXPECT_EQ(puppet->GetDefaultSkins().GetCount(), c.hasDefaultSkin ? 1u : 0u)
            << c.version << " " << c.defaultIndex;
        // A box that was never filled keeps kEmptyExtent as its minimum, which tells "no bounds in
        // the file" from a real box.
        EXPECT_EQ(puppet->GetBounds().min.x, c.hasBounds ? -1.0f : BoundingBox::kEmptyExtent)
            << c.version;
    }
}

TEST(PuppetResourceTest, TheDrawListKeepsDuplicatesAndAnyKindAndSkipsUnknownIds)
{
    PuppetFileDesc recipe = StandardPuppet();
    // Head appears twice because 2 is listed twice, and 99 is dropped as no node has it. Body and
    // Hum stay although neither is added when left unlisted. The remaining drawable nodes follow,
    // without another Head as it was already listed.
    recipe.drawList = {2, 99, 2, 1, 11};
    auto puppet = ReadPuppet(recipe);
    ASSERT_NE(puppet, nullptr);
    EXPECT_EQ(NamesOf(puppet->GetDrawList(), kNames),
              (std::vector<std::string>{"Head", "Head", "Body", "Hum", "Gore", "BlueHat", "RedHat",
                                        "Arm"}));
}

TEST(PuppetResourceTest, NodeVersionsGateTheCommonFields)
{
    struct Case
    {
        uint8_t version;
        int32_t id;
        bool dynamic;
        float value;
        float light1;
        Color addColor;
        Vector2 skew;
    };
    const Color add(0.0f, 1.0f, 0.0f, 0.0f);
    // Each version adds one field to the row above it: the id, the dynamic flag, the value, the
    // light parameters, the add colour and the skew. Until then the field shows its default, such
    // as -1 for the id or 1 for the value.
    const Case cases[] = {
        {1, -1, false, 1.0f, 2.0f, Color(), Vector2()},
        {2, 7, false, 1.0f, 2.0f, Color(), Vector2()},
        {3, 7, true, 1.0f, 2.0f, Color(), Vector2()},
        {4, 7, true, 0.25f, 2.0f, Color(), Vector2()},
        {5, 7, true, 0.25f, 5.0f, Color(), Vector2()},
        {6, 7, true, 0.25f, 5.0f, add, Vector2()},
        {7, 7, true, 0.25f, 5.0f, add, Vector2(0.5f, -0.5f)},
    };
    for (const Case& c : cases)
    {
        PuppetFileDesc recipe;
        recipe.root = MakePuppetNode(1, "Root", 0);
        // The 1 given to Bone is the version of the kind's record. It stays fixed while the node's
        // own version changes from case to case.
        PuppetNodeDesc node = MakePuppetNode(2, "Tail", 7, PuppetKind::Bone(1, 0, 0, 0));
        node.version = c.version;
        node.dynamic = true;
        node.value = 0.25f;
        node.lightParameter1 = 5.0f;
        // Green with an alpha byte of 0, which unpacks to the colour named add above.
        node.addColor = 0x0000FF00u;
        node.skewX = 0.5f;
        node.skewY = -0.5f;
        node.x = 3.0f;
        node.color = 0x80FF0000u;
        node.inheritFlags = 15;
        recipe.root.children = {node};
        auto puppet = ReadPuppet(recipe);
        // The version is an 8-bit number, which a stream would print as a character; the cast
        // makes it print as a number.
        ASSERT_NE(puppet, nullptr) << int(c.version);
        // Reached by position, because in version 1 the node has no id and a lookup of 7 would
        // find nothing.
        const PuppetNode* tail = puppet->GetRoot()->GetChild(0);
        EXPECT_EQ(tail->GetNodeId(), c.id) << int(c.version);
        EXPECT_EQ(tail->IsDynamic(), c.dynamic) << int(c.version);
        EXPECT_FLOAT_EQ(tail->GetValue(), c.value) << int(c.version);
        EXPECT_FLOAT_EQ(tail->GetLightParameter1(), c.light1) << int(c.version);
        EXPECT_EQ(tail->GetAddColor(), c.addColor) << int(c.version);
        EXPECT_EQ(tail->GetSkew(), c.skew) << int(c.version);
        // Fields every version holds.
        EXPECT_TRUE(tail->IsVisible());
        EXPECT_FLOAT_EQ(tail->GetLocalTransform().x, 3.0f);
        EXPECT_FLOAT_EQ(tail->GetColor().a, 128.0f / 255.0f);
        EXPECT_EQ(tail->GetInheritFlags(), 15u);
    }
}

TEST(PuppetResourceTest, KindVersionsGateTheKindsFieldsAndTheirDerivedValues)
{
    PuppetFileDesc recipe;
    recipe.root = MakePuppetNode(1, "Root", 0);
    recipe.root.children = {
        MakePuppetNode(2, "Bone1", 1, PuppetKind::Bone(1, 5, 5, 5)),
        MakePuppetNode(2, "Bone3", 2, PuppetKind::Bone(3, 5, 6, 7)),
        MakePuppetNode(3, "Image1", 3, PuppetKind::Image(1, "", 0, 0, 0, 0, 0)),
        MakePuppetNode(3, "Image2", 4, PuppetKind::Image(2, "", 1, 2, 0.5f, 9, 9)),
        MakePuppetNode(3, "Image3", 5, PuppetKind::Image(3, "", 3, 2, 0.0f, 2, 0.5f)),
        MakePuppetNode(11, "Arc", 6, PuppetKind::Arc("", 2, 0, 0, 0.5f, 1, 0, 1 << 30)),
        MakePuppetNode(13, "Text0", 7, PuppetKind::Text(0, 0.1f, 2, 1, 0, 0, 5)),
        MakePuppetNode(13, "Text9", 8, PuppetKind::Text(9, 0.1f, 1, 1, 0, 0, 5)),
    };
    auto puppet = ReadPuppet(recipe);
    ASSERT_NE(puppet, nullptr);
    auto node = [&](int32_t id) { return puppet->FindNodeById(id); };

    const auto* bone1 = static_cast<const PuppetNodeBone*>(node(1));
    // The record was made with 5 for each number, but kind version 1 does not take them, so length
    // and mass stay at 1.
    EXPECT_FLOAT_EQ(bone1->GetLength(), 1.0f);
    EXPECT_FLOAT_EQ(bone1->GetMass(), 1.0f);
    const auto* bone3 = static_cast<const PuppetNodeBone*>(node(2));
    EXPECT_FLOAT_EQ(bone3->GetLength(), 5.0f);
    EXPECT_FLOAT_EQ(bone3->GetMass(), 6.0f);
    // The 7 written as the last number is not passed on as it is: the damping reads back as 0.
    EXPECT_FLOAT_EQ(bone3->GetDamping(), 0.0f);

    // Kind version 1: no texture, never drawn; version 2: 1 x 1 at its depth,
    // mirrored in x; version 3: 1 wide, 2 high, mirrored both ways.
    auto corner = [&](int32_t id, Vector3 p)
    { return TransformCoord(p, static_cast<PuppetNodeImage*>(node(id))->GetQuadMatrix()); };
    // The quad matrix takes the square from (0,0) to (1,1) onto the image, centred on the node. An
    // unmirrored 1 x 1 image therefore has its first corner at (-0.5, -0.5); mirroring swaps the
    // sign of that axis.
    EXPECT_EQ(corner(3, {0, 0, 0}), Vector3(-0.5f, -0.5f, 0.0f));
    EXPECT_EQ(corner(4, {0, 0, 0}), Vector3(0.5f, -0.5f, 0.5f));
    EXPECT_EQ(corner(4, {1, 1, 0}), Vector3(-0.5f, 0.5f, 0.5f));
    // Half of 1 wide and 2 high is 0.5 and 1, and both signs are turned by the mirroring.
    EXPECT_EQ(corner(5, {0, 0, 0}), Vector3(0.5f, 1.0f, 0.0f));
    EXPECT_EQ(corner(5, {1, 1, 0}), Vector3(-0.5f, -1.0f, 0.0f));

    // Flip 2 swaps the inner and outer texture rows; a segment count from the
    // file is bounded.
    const auto* arc = static_cast<const PuppetNodeArc*>(node(6));
    EXPECT_EQ(arc->GetCorners()[0], Vector2(0, 1));
    EXPECT_EQ(arc->GetCorners()[3], Vector2(0, 0));
    // The file asks for 1 << 30 segments. Without the bound, drawing this arc would add a quad for
    // each of them.
    EXPECT_EQ(arc->GetSegments(), PuppetNodeArc::kMaxSegments);

    // Font slots clamp to 1-4; the box is centred, y turned down, depth flat.
    const auto* text0 = static_cast<const PuppetNodeText*>(node(7));
    EXPECT_EQ(text0->GetFontSlot(), 1);
    EXPECT_EQ(static_cast<const PuppetNodeText*>(node(8))->GetFontSlot(), 4);
    // The box is 2 wide and 1 high, so its top left lies at (-1, 0.5). The depth of 3 that goes in
    // comes out as 0.
    EXPECT_EQ(TransformCoord({0, 0, 3}, text0->GetTextMatrix()), Vector3(-1.0f, 0.5f, 0.0f));
}

TEST(PuppetResourceTest, TwoNodesWithOneIdAreFoundByTheFirstInPreOrder)
{
    PuppetFileDesc recipe;
    recipe.root = MakePuppetNode(1, "Root", 0);
    // Gives A, its child Deep and its sibling B the same id. Pre-order visits A, then Deep, then
    // B, so A has to win over both.
    PuppetNodeDesc a = MakePuppetNode(9, "A", 5);
    a.children = {MakePuppetNode(9, "Deep", 5)};
    recipe.root.children = {a, MakePuppetNode(9, "B", 5)};
    formats::PuppetAnimationDesc move;
    move.name = "Move";
    move.trackSets = {{5, {formats::PuppetTrackDesc::Of<float>(2, {{0.0f, 1.0f}})}}};
    recipe.animations = {move};
    auto puppet = ReadPuppet(recipe);
    ASSERT_NE(puppet, nullptr);
    EXPECT_EQ(puppet->FindNodeById(5)->GetNameHash(), HashName("A"));
    const PuppetAnimation* animation = puppet->FindAnimation(HashName("Move"));
    // The track set names id 5, which three nodes share, yet it binds to one node only, the same
    // one that FindNodeById returns.
    ASSERT_EQ(animation->GetNodeTracks().size(), 1u);
    EXPECT_EQ(animation->GetNodeTracks().begin()->first->GetNameHash(), HashName("A"));
}

TEST(PuppetResourceTest, RecordsThatCannotBeReadInStepRefuseTheWholeFile)
{
    // Puts the child under the root's first child, so the bad record sits inside the tree with
    // other data after it.
    auto withChild = [](PuppetNodeDesc child)
    {
        PuppetFileDesc recipe = StandardPuppet();
        recipe.root.children[0].children.push_back(std::move(child));
        return PuppetWriter::File(recipe);
    };
    auto withTrackType = [](int32_t type)
    {
        PuppetFileDesc recipe = StandardPuppet();
        recipe.animations[0].trackSets[0].tracks.push_back(
            formats::PuppetTrackDesc::Of<float>(type, {{0.0f, 1.0f}}));
        return PuppetWriter::File(recipe);
    };
    // The depth counts the root, so deep(1) is the root alone and the loop adds depth - 1 folders
    // in a single chain.
    auto deep = [](int depth)
    {
        PuppetFileDesc recipe;
        recipe.root = MakePuppetNode(1, "Root", 0);
        PuppetNodeDesc* at = &recipe.root;
        for (int i = 1; i < depth; ++i)
        {
            at->children = {MakePuppetNode(9, "F", i)};
            // The pointer stays valid because the vector it points into is not changed again; the
            // next round only fills the children of the new node.
            at = &at->children[0];
        }
        return PuppetWriter::File(recipe);
    };
    PuppetNodeDesc manyChildren = MakePuppetNode(9, "Many", 50);
    // The record states this count while no child follows it, so the reader has to notice that the
    // data cannot hold that many.
    manyChildren.declaredChildCount = 0x10000000;
    const std::vector<uint8_t> whole = PuppetWriter::File(StandardPuppet());
    // Writes just as far as the first false count. A nonzero animation count ends the file there;
    // with 0 animations the draw list count follows, and only when both are 0 does a selector
    // come, whose number of skin names is the false one.
    auto withCount = [](int32_t animations, int32_t drawList, int32_t selectors)
    {
        // A file whose counts are stated falsely after an empty root.
        formats::ByteBuilder out;
        // File version 5 is the first that holds all the parts, so each of the counts is really
        // read.
        out.I32(5).Bytes(PuppetWriter::Node(MakePuppetNode(1, "Root", 0)));
        out.I32(animations);
        if (animations == 0)
        {
            out.I32(drawList);
        }
        if (animations == 0 && drawList == 0)
        {
            out.I32(selectors).String("Hat").I32(0).I32(0x7FFFFFFF);
        }
        return out.Get();
    };

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"node type 0", withChild(MakePuppetNode(0, "X", 40))},
        {"node type 7", withChild(MakePuppetNode(7, "X", 40))},
        {"node type 17", withChild(MakePuppetNode(17, "X", 40))},
        {"node type -1", withChild(MakePuppetNode(-1, "X", 40))},
        {"track type 11", withTrackType(11)},
        {"track type -1", withTrackType(-1)},
        {"a child count beyond the data", withChild(manyChildren)},
        {"a tree too deep", deep(PuppetNode::kMaxTreeDepth + 1)},
        {"an animation count beyond the data", withCount(0x7FFFFFFF, 0, 0)},
        {"a draw list beyond the data", withCount(0, 0x7FFFFFFF, 0)},
        {"skin names beyond the data", withCount(0, 0, 1)},
        {"a file cut inside its bounds", formats::Truncated(whole, whole.size() - 4)},
        {"a file cut inside its tree", formats::Truncated(whole, 40)},
        {"no data", {}},
    };
    for (const Case& c : cases)
    {
        // A refusal gives no puppet at all, never the part that was read before the fault.
        EXPECT_EQ(ReadPuppet(c.bytes), nullptr) << c.what;
    }

    // The deepest tree allowed still reads.
    EXPECT_NE(ReadPuppet(deep(PuppetNode::kMaxTreeDepth)), nullptr);
}

TEST(PuppetResourceTest, ARefusedFileKeepsNothingAndFailsTheResource)
{
    PuppetFileDesc recipe = StandardPuppet();
    // Animations stand after the tree in the file, so the whole tree has been read when the
    // unknown track type turns up. That makes the checks below meaningful: a tree that was fine by
    // itself must be dropped too.
    recipe.animations[0].trackSets[0].tracks.push_back(
        formats::PuppetTrackDesc::Of<float>(12, {{0.0f, 1.0f}}));
    animtest::AnimationTestWorld world;
    world.Add("Puppets/Bad.puppet", PuppetWriter::File(recipe));
    world.Open();
    auto* resource = world.Load<PuppetResource>(ResourceType::Puppet, "Puppets/Bad.puppet");
    EXPECT_EQ(resource->GetLoadState(), ResourceLoadState::Failed);
    const PuppetData* puppet = GetPuppetData(resource);
    // Even a failed resource has its PuppetData object, only with nothing in it, so code that
    // holds the pointer must expect a null root.
    ASSERT_NE(puppet, nullptr);
    EXPECT_EQ(puppet->GetRoot(), nullptr);
    EXPECT_TRUE(puppet->GetAnimations().empty());
    EXPECT_TRUE(puppet->GetDrawList().empty());
    EXPECT_TRUE(puppet->GetDefaultSkins().IsEmpty());
}

} // namespace
