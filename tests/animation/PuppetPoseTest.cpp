#include "animation/PuppetPose.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "PuppetFixtures.h"
#include "animation/PuppetAnimation.h"
#include "animation/PuppetNodeKinds.h"
#include "animation/SkinMap.h"
#include "core/Hash.h"
#include "core/MathsExpect.h"

using animtest::NamesOf;
using animtest::ReadPuppet;
using animtest::StandardPuppet;

namespace
{

const std::vector<std::string> kPuppetPoseNames = {"Root",   "Body",   "Head",    "Arm",
                                                   "HatRed", "RedHat", "HatBlue", "BlueHat",
                                                   "Extra",  "Gore",   "Effects", "Hum"};

std::vector<PuppetNode*> NodesOf(const std::vector<NodePoseInfo*>& states)
{
    std::vector<PuppetNode*> nodes;
    for (const NodePoseInfo* s : states)
    {
        nodes.push_back(s->node);
    }
    return nodes;
}

// Builds a tree in memory: nodes with the identity transform, white, visible,
// inheriting position, rotation, scale and colour unless told otherwise.
template <class Kind>
Kind* Add(PuppetNode& parent, int32_t id, const char* name,
          const PuppetTransform2D& transform = {0, 0, 0, 1, 1}, uint32_t inherit = 15)
{
    auto node = std::make_unique<Kind>();
    node->SetNodeId(id);
    node->SetNameHash(HashName(name));
    node->SetLocalTransform(transform);
    node->SetColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    node->SetInheritFlags(inherit);
    return static_cast<Kind*>(parent.AddChild(std::move(node)));
}

struct TreeFixture
{
    PuppetData puppet;
    std::unique_ptr<PuppetNodeRoot> root = std::make_unique<PuppetNodeRoot>();
    PuppetPose pose;

    TreeFixture()
    {
        root->SetLocalTransform({0, 0, 0, 1, 1});
        root->SetColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
        root->SetNameHash(HashName("Root"));
    }
    // Takes the tree, builds the pose and runs one update.
    void Pose(float dt = 0.0f)
    {
        if (root)
        {
            puppet.SetTree(std::move(root), {});
        }
        pose.Build(puppet, nullptr, 1);
        pose.ResetStates();
        pose.Update(dt);
    }
    NodePoseInfo& State(int32_t id) { return *pose.FindState(puppet.FindNodeById(id)); }
};

TEST(PuppetPoseTest, BuildHonoursSkinsContentFiltersAndFolders)
{
    auto puppet = ReadPuppet(StandardPuppet());
    ASSERT_NE(puppet, nullptr);
    struct Case
    {
        const char* what;
        bool chooseSkin;
        uint32_t skin;
        uint32_t contentLevel;
        std::vector<std::string> states;
        std::vector<std::string> drawList;
    };
    const Case cases[] = {
        {"no skins chosen, level 1",
         false,
         0,
         1,
         {"Root", "Hum", "Body", "Arm", "Head"},
         {"Arm", "Head", "Hum"}},
        {"the blue hat",
         true,
         HashName("Blue"),
         1,
         {"Root", "Hum", "BlueHat", "Body", "Arm", "Head"},
         {"Arm", "Head", "BlueHat", "Hum"}},
        {"the red hat and level 2",
         true,
         HashName("Red"),
         2,
         {"Root", "Hum", "Extra", "Gore", "RedHat", "Body", "Arm", "Head"},
         {"Arm", "Head", "Gore", "RedHat", "Hum"}},
        {"a level sharing no bit",
         true,
         HashName("Green"),
         4 | 1,
         {"Root", "Hum", "Body", "Arm", "Head"},
         {"Arm", "Head", "Hum"}},
    };
    for (const Case& c : cases)
    {
        SkinMap skins;
        if (c.chooseSkin)
        {
            skins.Set(HashName("Hat"), c.skin);
        }
        PuppetPose pose;
        pose.Build(*puppet, c.chooseSkin ? &skins : nullptr, c.contentLevel);
        EXPECT_EQ(NamesOf(NodesOf(pose.GetStates()), kPuppetPoseNames), c.states) << c.what;
        EXPECT_EQ(NamesOf(NodesOf(pose.GetDrawList()), kPuppetPoseNames), c.drawList) << c.what;
        // Selectors and folders have no state; what hangs under them takes the
        // nearest posed ancestor, and a passing filter is passed over too.
        const NodePoseInfo* hum = pose.FindState(puppet->FindNodeById(11));
        ASSERT_NE(hum, nullptr);
        EXPECT_EQ(hum->parent->node, puppet->GetRoot()) << c.what;
        if (const NodePoseInfo* gore = pose.FindState(puppet->FindNodeById(9)))
        {
            EXPECT_EQ(gore->parent->node, puppet->GetRoot()) << c.what;
        }
        EXPECT_EQ(pose.GetBoneStates().size(), 1u);
        // The bone's state is a bone child of nothing (the root is no bone), and
        // the images hang on the bone.
        EXPECT_EQ(pose.FindState(puppet->FindNodeById(2))->parent->node, puppet->FindNodeById(1));
    }
}

TEST(PuppetPoseTest, AnAnimationReachesEveryPosedNodeItTracksAndNoOther)
{
    // A track for every node of the tree, each turning its node by its own
    // amount: the hidden hat, the filtered gore and the folders have no
    // state, and the tracks of the nodes around them still land.
    formats::PuppetFileDesc recipe = StandardPuppet();
    formats::PuppetAnimationDesc turn;
    turn.name = "Turn";
    for (int32_t id = 0; id <= 11; ++id)
    {
        const float angle = 0.1f * static_cast<float>(id + 1);
        turn.trackSets.push_back(
            {id, {formats::PuppetTrackDesc::Of<float>(kPuppetTrackRotation, {{0.0f, angle}})}});
    }
    recipe.animations = {turn};
    auto puppet = ReadPuppet(recipe);
    ASSERT_NE(puppet, nullptr);
    const PuppetAnimation* animation = puppet->FindAnimation(HashName("Turn"));
    ASSERT_NE(animation, nullptr);
    for (const bool blue : {false, true})
    {
        SkinMap skins;
        skins.Set(HashName("Hat"), HashName(blue ? "Blue" : "Red"));
        PuppetPose pose;
        pose.Build(*puppet, &skins, 1);
        pose.ResetStates();
        pose.ApplyAnimation(*animation, 0.5f, 1.0f);
        int32_t posed = 0;
        for (int32_t id = 0; id <= 11; ++id)
        {
            const PuppetNode* node = puppet->FindNodeById(id);
            ASSERT_NE(node, nullptr) << id;
            const NodePoseInfo* state = pose.FindState(node);
            if (state == nullptr)
            {
                continue;
            }
            ++posed;
            EXPECT_FLOAT_EQ(state->transform.angle,
                            node->GetLocalTransform().angle + 0.1f * static_cast<float>(id + 1))
                << "node " << id << (blue ? ", blue hat" : ", red hat");
        }
        EXPECT_EQ(posed, static_cast<int32_t>(pose.GetStates().size()));
    }
}

TEST(PuppetPoseTest, StatesComposeIntoPuppetSpaceUnderTheirInheritFlags)
{
    TreeFixture f;
    f.root->SetLocalTransform({10, 0, 0, 1, 3});
    f.root->SetColor(Color(0.5f, 1.0f, 1.0f, 0.5f));
    f.root->SetAddColor(Color(0.75f, 0.0f, 0.0f, 0.0f));
    // A bone scales uniformly by the root's mean scale (2); an image scales
    // per axis. Both are offset by the root's per-axis scale.
    Add<PuppetNodeBone>(*f.root, 1, "Bone", {1, 1, 0.25f, 1, 1}, 7);
    Add<PuppetNodeImage>(*f.root, 2, "Image", {1, 1, 0.25f, 1, 1}, 7);
    // Colour multiplies; add colour sums and clamps; position only.
    PuppetNode* tinted = Add<PuppetNodeImage>(*f.root, 3, "Tinted", {1, 0, 0.5f, 1, 1}, 1 | 8 | 32);
    tinted->SetAddColor(Color(0.5f, 0.25f, 0.0f, 0.0f));
    // A folder's own transform, colour and visibility never apply.
    PuppetNode* folder = Add<PuppetNodeFolder>(*f.root, 4, "Folder", {100, 100, 1, 9, 9});
    folder->SetVisible(false);
    folder->SetColor(Color());
    Add<PuppetNodeImage>(*folder, 5, "InFolder", {0, 1, 0, 1, 1}, 15);
    // Flags 0: the child stays as it is.
    Add<PuppetNodeImage>(*f.root, 6, "Free", {5, 6, 0.5f, 2, 2}, 0);
    f.Pose();

    const PuppetTransform2D& bone = f.State(1).transform;
    EXPECT_FLOAT_EQ(bone.x, 11.0f);
    EXPECT_FLOAT_EQ(bone.y, 3.0f);
    EXPECT_FLOAT_EQ(bone.angle, 0.25f);
    EXPECT_FLOAT_EQ(bone.sx, 2.0f);
    EXPECT_FLOAT_EQ(bone.sy, 2.0f);
    const PuppetTransform2D& image = f.State(2).transform;
    EXPECT_FLOAT_EQ(image.sx, 1.0f);
    EXPECT_FLOAT_EQ(image.sy, 3.0f);

    const NodePoseInfo& t = f.State(3);
    EXPECT_FLOAT_EQ(t.transform.x, 11.0f);
    EXPECT_FLOAT_EQ(t.transform.angle, 0.5f);
    EXPECT_EQ(t.color, Color(0.5f, 1.0f, 1.0f, 0.5f));
    EXPECT_EQ(t.addColor, Color(1.0f, 0.25f, 0.0f, 0.0f));

    const NodePoseInfo& inFolder = f.State(5);
    EXPECT_TRUE(inFolder.visible);
    EXPECT_FLOAT_EQ(inFolder.transform.x, 10.0f);
    EXPECT_FLOAT_EQ(inFolder.transform.y, 3.0f);
    EXPECT_EQ(inFolder.color, Color(0.5f, 1.0f, 1.0f, 0.5f));
    EXPECT_EQ(f.pose.FindState(folder), nullptr);

    EXPECT_EQ(f.State(6).transform, PuppetTransform2D(5, 6, 0.5f, 2, 2));
}

TEST(PuppetPoseTest, AnInvisibleParentHidesEveryDescendant)
{
    TreeFixture f;
    PuppetNode* bone = Add<PuppetNodeBone>(*f.root, 1, "Bone", {3, 0, 0, 1, 1});
    bone->SetVisible(false);
    PuppetNode* image = Add<PuppetNodeImage>(*bone, 2, "Image", {1, 0, 0, 1, 1});
    Add<PuppetNodeImage>(*image, 3, "Deeper", {1, 0, 0, 1, 1});
    f.Pose();
    EXPECT_FALSE(f.State(2).visible);
    EXPECT_FALSE(f.State(3).visible);
    // An invisible state keeps its local values.
    EXPECT_FLOAT_EQ(f.State(2).transform.x, 1.0f);

    // A track that shows the child does not beat the hidden parent.
    f.pose.ResetStates();
    f.State(2).visible = true;
    f.pose.Update(0.0f);
    EXPECT_FALSE(f.State(2).visible);
}

TEST(PuppetPoseTest, ALocalTransformOverrideStaysFixedInPuppetSpace)
{
    TreeFixture f;
    PuppetNode* bone = Add<PuppetNodeBone>(*f.root, 1, "Bone", {3, 0, 0, 1, 1});
    Add<PuppetNodeImage>(*bone, 2, "Hand", {1, 0, 0, 1, 1});
    Add<PuppetNodeImage>(*bone, 3, "Other", {1, 0, 0, 1, 1});
    f.Pose();
    for (float parentX : {3.0f, 8.0f})
    {
        f.pose.ResetStates();
        f.State(1).transform.x = parentX;
        f.pose.SetNodeLocalTransform(HashName("Hand"), {0.5f, 0.5f, 1.0f, 2.0f, 2.0f});
        f.pose.SetNodeLocalTransform(HashName("Nobody"), {9, 9, 9, 9, 9});
        f.pose.Update(0.0f);
        EXPECT_EQ(f.State(2).transform, PuppetTransform2D(0.5f, 0.5f, 1.0f, 2.0f, 2.0f));
        EXPECT_FLOAT_EQ(f.State(3).transform.x, parentX + 1.0f);
    }
}

// A root with a chain of bones along +x: the first at the origin, each
// `length` long, every one dynamic unless told otherwise.
struct ChainFixture : TreeFixture
{
    std::vector<PuppetNodeBone*> bones;

    ChainFixture(int count, float length, float damping, bool lastDynamic = true)
    {
        PuppetNode* parent = root.get();
        for (int i = 0; i < count; ++i)
        {
            auto* bone = Add<PuppetNodeBone>(*parent, i + 1, "Bone",
                                             {i == 0 ? 0.0f : length, 0, 0, 1, 1}, 7);
            bone->SetLength(length);
            bone->SetDamping(damping);
            bone->SetDynamic(i + 1 < count || lastDynamic);
            bones.push_back(bone);
            parent = bone;
        }
    }
    void Step(float dt, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            pose.ResetStates();
            pose.Update(dt);
        }
    }
    Vector2 Tail(int i)
    {
        return State(i + 1).transform.GetDirection() * bones[static_cast<size_t>(i)]->GetLength() +
               Vector2(State(i + 1).transform.x, State(i + 1).transform.y);
    }
};

TEST(PuppetPoseTest, ADynamicBoneHangsFromItsAnchorAndSettlesUnderGravity)
{
    ChainFixture f(1, 1.0f, 1.0f);
    f.Pose(1.0f / 60.0f);
    f.Step(1.0f / 60.0f, 600);
    const PuppetTransform2D& bone = f.State(1).transform;
    // The head stays pinned to the non-dynamic root; the bone keeps its
    // length and ends hanging straight down.
    EXPECT_NEAR(bone.x, 0.0f, 1e-5f);
    EXPECT_NEAR(bone.y, 0.0f, 1e-5f);
    EXPECT_NEAR(bone.angle, -1.5707964f, 0.02f);
    EXPECT_NEAR(Length2(f.Tail(0)), 1.0f, 0.01f);
    // Its transform is now its own, in puppet space.
    EXPECT_EQ(f.State(1).inheritFlags & 7u, 0u);
}

TEST(PuppetPoseTest, AFreeHeadIsNeitherAnchoredNorPinned)
{
    // A free head under a still parent is not held there: the whole bone
    // falls, keeping its length.
    ChainFixture single(1, 1.0f, 0.0f);
    single.bones[0]->SetFreeHead(true);
    single.Pose(0.0f);
    single.Step(1.0f / 60.0f, 60);
    EXPECT_FALSE(single.State(1).anchored);
    EXPECT_LT(single.State(1).transform.y, -4.0f); // about g t^2 / 2 after 1 s
    EXPECT_NEAR(
        Length2(single.Tail(0) - Vector2(single.State(1).transform.x, single.State(1).transform.y)),
        1.0f, 0.01f);

    // A free head under a swinging parent is not pinned to the parent's
    // tail: it drops away while the parent hangs from the root.
    ChainFixture chain(2, 1.0f, 0.0f);
    chain.bones[1]->SetFreeHead(true);
    chain.Pose(0.0f);
    chain.Step(1.0f / 60.0f, 60);
    const Vector2 head(chain.State(2).transform.x, chain.State(2).transform.y);
    EXPECT_GT(Length2(head - chain.Tail(0)), 2.0f);
    EXPECT_NEAR(chain.State(1).transform.x, 0.0f, 1e-5f); // still anchored
}

TEST(PuppetPoseTest, DynamicBonesSwingDeterministically)
{
    // The same chain stepped with the same uneven frame times ends bit for bit
    // in the same place; and a chain keeps its links: each head sits on its
    // parent's tail.
    auto run = []
    {
        auto f = std::make_unique<ChainFixture>(3, 0.5f, 0.2f);
        f->Pose(0.0f);
        const float frames[] = {0.016f, 0.02f, 0.033f, 0.001f, 0.05f};
        for (int i = 0; i < 200; ++i)
        {
            f->Step(frames[i % 5], 1);
        }
        return f;
    };
    auto a = run();
    auto b = run();
    for (int i = 1; i <= 3; ++i)
    {
        EXPECT_EQ(
            std::memcmp(&a->State(i).transform, &b->State(i).transform, sizeof(PuppetTransform2D)),
            0)
            << "bone " << i;
    }
    for (int i = 1; i < 3; ++i)
    {
        const Vector2 head(a->State(i + 1).transform.x, a->State(i + 1).transform.y);
        EXPECT_LT(Length2(head - a->Tail(i - 1)), 0.02f) << "bone " << i;
    }
    // The chain has swung down from the horizontal.
    EXPECT_LT(a->Tail(2).y, -0.5f);
}

TEST(PuppetPoseTest, ADynamicBoneWithAStillChildKeepsItsAnimatedTail)
{
    ChainFixture f(2, 1.0f, 0.0f, false);
    f.Pose(0.0f);
    f.Step(1.0f / 60.0f, 60);
    // Anchored head and rigid tail: the bone cannot move.
    EXPECT_NEAR(f.State(1).transform.angle, 0.0f, 1e-5f);
    EXPECT_NEAR(f.Tail(0).x, 1.0f, 1e-5f);
}

TEST(PuppetPoseTest, BonesOfNoLengthOrMassLeaveNoNotANumber)
{
    ChainFixture f(2, 1.0f, 0.5f);
    f.bones[0]->SetLength(0.0f);
    f.bones[1]->SetMass(0.0f);
    f.Pose(0.0f);
    f.Step(1.0f / 60.0f, 120);
    for (int i = 1; i <= 2; ++i)
    {
        const PuppetTransform2D& t = f.State(i).transform;
        EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.angle)) << i;
    }
    // The bone of no length is not simulated: it stays where its parent puts
    // it, and its child swings from it as from a still parent (massless, so
    // undamped).
    EXPECT_FLOAT_EQ(f.State(1).transform.angle, 0.0f);
    EXPECT_FLOAT_EQ(f.State(2).transform.x, 1.0f);
    EXPECT_LT(f.State(2).transform.angle, -0.1f);
}

TEST(PuppetPoseTest, TimeIsNotSavedUpWhileNoBoneIsDynamic)
{
    ChainFixture f(1, 1.0f, 0.0f, false);
    f.Pose(0.0f);
    f.Step(0.1f, 100);
    EXPECT_EQ(f.pose.GetDynamicsTime(), 0.0f);
    // Made dynamic now, the bone takes one frame's steps, not ten seconds'.
    f.bones[0]->SetDynamic(true);
    f.Step(1.0f / 30.0f, 1);
    EXPECT_NEAR(f.State(1).transform.angle, 0.0f, 0.01f);
    EXPECT_LE(f.pose.GetDynamicsTime(), 1.0f / 60.0f + 1e-6f);
}

} // namespace
