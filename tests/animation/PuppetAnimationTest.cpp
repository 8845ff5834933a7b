/*
 * Checks how animation tracks change a node's reset pose, and how animation records come back from
 * puppet bytes. The first test builds tracks by hand and applies them to a new state at several
 * weights. The others describe an animation, wrap it in a small puppet with OneNode and pass it
 * through ReadPuppet, so the writer and the reader both run before the animation is looked up by
 * its name hash.
 */
#include "animation/PuppetAnimation.h"

#include <gtest/gtest.h>

#include "PuppetFixtures.h"
#include "animation/PuppetNodeKinds.h"
#include "animation/PuppetPose.h"
#include "core/Hash.h"
#include "core/MathsExpect.h"

using animtest::ReadPuppet;
using formats::MakePuppetNode;
using formats::PuppetAnimationDesc;
using formats::PuppetFileDesc;
using formats::PuppetTrackDesc;

namespace
{

// T is deduced from the value, so the literal has to fit the track: 1.0f makes a key for a
// FloatTrack, 3 one for an IntTrack and false one for a BoolTrack.
template <class T> TrackKey<T> Key(float time, T value)
{
    TrackKey<T> key;
    key.time = time;
    key.value = value;
    return key;
}

// A node with distinct rest values, and tracks that hold one value from time
// 1 on (nothing before).
struct ApplyFixture
{
    PuppetNodeRoot node;
    PuppetNodeTracks tracks;

    ApplyFixture()
    {
        // The angle is neither 0 nor 1, so the ways to combine it with the rotation key of 1
        // differ: adding gives 1.5, multiplying 0.5 and replacing 1.
        node.SetLocalTransform(PuppetTransform2D(1.0f, 2.0f, 0.5f, 2.0f, 4.0f));
        node.SetColor(Color(0.5f, 0.5f, 0.5f, 1.0f));
        node.SetAddColor(Color(0.1f, 0.1f, 0.1f, 0.0f));
        node.SetValue(2.0f);
        node.SetVisible(true);
        tracks.visible = std::make_unique<BoolTrack>();
        tracks.visible->AddKey(Key(1.0f, false));
        tracks.position = std::make_unique<Vector2Track>();
        tracks.position->AddKey(Key(1.0f, Vector2(10.0f, 20.0f)));
        tracks.rotation = std::make_unique<FloatTrack>();
        tracks.rotation->AddKey(Key(1.0f, 1.0f));
        tracks.scale = std::make_unique<Vector2Track>();
        tracks.scale->AddKey(Key(1.0f, Vector2(3.0f, 0.5f)));
        tracks.color = std::make_unique<Vector4Track>();
        tracks.color->AddKey(Key(1.0f, Vector4(0.5f, 1.0f, 0.0f, 0.5f)));
        tracks.addColor = std::make_unique<Vector4Track>();
        tracks.addColor->AddKey(Key(1.0f, Vector4(0.2f, 0.2f, 0.2f, 1.0f)));
        tracks.value = std::make_unique<FloatTrack>();
        tracks.value->AddKey(Key(1.0f, 6.0f));
        tracks.flags = std::make_unique<IntTrack>();
        // 3 sets the two lowest bits: bit 0 turns on dynamic and bit 1 freeHead. The slot test
        // below uses 1, which turns on dynamic alone.
        tracks.flags->AddKey(Key(1.0f, 3));
        tracks.lightParameter1 = std::make_unique<FloatTrack>();
        tracks.lightParameter1->AddKey(Key(1.0f, 7.0f));
        tracks.lightParameter2 = std::make_unique<FloatTrack>();
        tracks.lightParameter2->AddKey(Key(1.0f, 8.0f));
        tracks.skew = std::make_unique<Vector2Track>();
        tracks.skew->AddKey(Key(1.0f, Vector2(1.0f, 1.0f)));
    }

    // Starts from a new state on each call, so the offsets of one case don't add up with those of
    // the next. The weight is passed on unclamped, which the case with weight 2 relies on.
    NodePoseInfo Apply(float time, float weight)
    {
        NodePoseInfo state(node, nullptr);
        tracks.Apply(state, time, weight);
        return state;
    }
};

TEST(PuppetAnimationTest, TracksOffsetScaleAndBlendTheResetStateByWeight)
{
    ApplyFixture f;
    struct Case
    {
        float weight;
        PuppetTransform2D transform;
        Color color;
        Color addColor;
        float value;
        float light1;
        Vector2 skew;
    };
    // Worked through at weight 0.5: x is 1 + 10 * 0.5 = 6. A factor goes halfway from 1 to its
    // key, so sx is 2 * 2 = 4, sy is 4 * 0.75 = 3 and red is 0.5 * 0.75 = 0.375. The value moves
    // halfway from 2 to 6 and gives 4.
    const Case cases[] = {
        // Weight 0 leaves everything but visibility and the flags.
        {0.0f,
         {1, 2, 0.5f, 2, 4},
         {0.5f, 0.5f, 0.5f, 1.0f},
         {0.1f, 0.1f, 0.1f, 0.0f},
         2,
         2,
         {0, 0}},
        {0.5f,
         {6, 12, 1.0f, 4, 3},
         {0.375f, 0.5f, 0.25f, 0.75f},
         {0.2f, 0.2f, 0.2f, 0.5f},
         4,
         4.5f,
         {0.5f, 0.5f}},
        // Weight 1: the full offsets and products.
        {1.0f,
         {11, 22, 1.5f, 6, 2},
         {0.25f, 0.5f, 0.0f, 0.5f},
         {0.3f, 0.3f, 0.3f, 1.0f},
         6,
         7,
         {1, 1}},
        // The offsets and plain blends take any weight; the factors clamp.
        {2.0f,
         {21, 42, 2.5f, 6, 2},
         {0.25f, 0.5f, 0.0f, 0.5f},
         {0.3f, 0.3f, 0.3f, 1.0f},
         10,
         12,
         {2, 2}},
    };
    for (const Case& c : cases)
    {
        const NodePoseInfo s = f.Apply(1.0f, c.weight);
        SCOPED_TRACE(c.weight);
        EXPECT_FALSE(s.visible);
        EXPECT_TRUE(s.dynamic);
        EXPECT_TRUE(s.freeHead);
        EXPECT_FLOAT_EQ(s.transform.x, c.transform.x);
        EXPECT_FLOAT_EQ(s.transform.y, c.transform.y);
        EXPECT_FLOAT_EQ(s.transform.angle, c.transform.angle);
        EXPECT_FLOAT_EQ(s.transform.sx, c.transform.sx);
        EXPECT_FLOAT_EQ(s.transform.sy, c.transform.sy);
        fjtest::ExpectNear(s.color.ToVector4(), c.color.ToVector4());
        // The add color is an offset too, but it stops at the full key: weight 2 still gives 0.1 +
        // 0.2 = 0.3.
        fjtest::ExpectNear(s.addColor.ToVector4(), c.addColor.ToVector4());
        EXPECT_FLOAT_EQ(s.value, c.value);
        // The state starts with 2 here, so weight 2 goes past the key: 2 + (7 - 2) * 2 = 12.
        EXPECT_FLOAT_EQ(s.lightParameter1, c.light1);
        EXPECT_EQ(s.skew, c.skew);
    }

    // Before the first key no track gives a value.
    const NodePoseInfo before = f.Apply(0.5f, 1.0f);
    // A track that held its first key backwards in time would hide the node here and move x to 11.
    EXPECT_TRUE(before.visible);
    EXPECT_FALSE(before.dynamic);
    EXPECT_FLOAT_EQ(before.transform.x, 1.0f);
    EXPECT_FLOAT_EQ(before.value, 2.0f);
}

// The root has id 0 and the bone id 1, so a track set has to name one of these to be kept.
PuppetFileDesc OneNode(std::vector<PuppetAnimationDesc> animations)
{
    PuppetFileDesc recipe;
    recipe.root = MakePuppetNode(1, "Root", 0);
    recipe.root.children = {MakePuppetNode(2, "Bone", 1, formats::PuppetKind::Bone(2, 1, 1, 0))};
    recipe.animations = std::move(animations);
    return recipe;
}

TEST(PuppetAnimationTest, TheLengthIsTheLatestLastKeyAndVersionsGateTheRecord)
{
    // Only the key times matter for the length, so every key has the value 1. A braced number is a
    // time and not a count: keys({4}) makes one key at time 4, and keys({}) makes none.
    auto keys = [](std::vector<float> times)
    {
        std::vector<formats::TrackKeyDesc<float>> k;
        for (float t : times)
        {
            k.push_back({t, 1.0f});
        }
        return k;
    };
    struct Case
    {
        const char* what;
        PuppetAnimationDesc animation;
        float length;
        // Counts the nodes that own tracks after reading, not the sets described: two sets for
        // node 1 count once.
        size_t sets;
        float loopStart;
    };
    // The length is the largest of 0 and the tracks' last key times: 1.5 and 2.5 give 2.5, while a
    // last key at -1 gives 0.
    const Case cases[] = {
        {"two tracks",
         {"A",
          3,
          {{1,
            {PuppetTrackDesc::Of<float>(2, keys({0, 1.5f})),
             PuppetTrackDesc::Of<float>(5, keys({0.5f, 2.5f}))}}},
          0.5f},
         2.5f,
         1,
         0.5f},
        {"an empty track does not count",
         {"A",
          3,
          {{1,
            {PuppetTrackDesc::Of<float>(2, keys({1})), PuppetTrackDesc::Of<float>(5, keys({}))}}},
          0},
         1.0f,
         1,
         0},
        {"a last key before 0",
         {"A", 3, {{1, {PuppetTrackDesc::Of<float>(2, keys({-3, -1}))}}}, 0},
         0.0f,
         1,
         0},
        {"an unknown node's set is dropped",
         {"A", 3, {{9, {PuppetTrackDesc::Of<float>(2, keys({4}))}}}, 0},
         0.0f,
         0,
         0},
        {"a later set for the node replaces the earlier",
         {"A",
          3,
          {{1, {PuppetTrackDesc::Of<float>(2, keys({4}))}},
           {1, {PuppetTrackDesc::Of<float>(2, keys({2}))}}},
          0},
         2.0f,
         1,
         0},
        {"version 2 has no loop start",
         {"A", 2, {{1, {PuppetTrackDesc::Of<float>(2, keys({3}))}}}, 0.5f},
         3.0f,
         1,
         0},
        {"version 1 has no tracks", {"A", 1, {{1, {}}}, 0.5f}, 0.0f, 0, 0},
    };
    for (const Case& c : cases)
    {
        auto puppet = ReadPuppet(OneNode({c.animation}));
        // LoadedPuppet equals nullptr when the read was refused. The test has to stop then,
        // because the arrow operator below would go through a null data pointer.
        ASSERT_NE(puppet, nullptr) << c.what;
        const PuppetAnimation* animation = puppet->FindAnimation(HashName("A"));
        ASSERT_NE(animation, nullptr) << c.what;
        EXPECT_FLOAT_EQ(animation->GetLength(), c.length) << c.what;
        EXPECT_EQ(animation->GetNodeTracks().size(), c.sets) << c.what;
        EXPECT_FLOAT_EQ(animation->GetLoopStart(), c.loopStart) << c.what;
    }

    // A later animation of the same name replaces the earlier one.
    PuppetAnimationDesc first{"A", 3, {{1, {PuppetTrackDesc::Of<float>(2, keys({4}))}}}, 0};
    // Has no track sets, so an empty result shows that it took the place of the first and was not
    // merged with it.
    PuppetAnimationDesc second{"A", 3, {}, 0};
    auto puppet = ReadPuppet(OneNode({first, second}));
    ASSERT_NE(puppet, nullptr);
    EXPECT_EQ(puppet->GetAnimations().size(), 1u);
    EXPECT_TRUE(puppet->FindAnimation(HashName("A"))->GetNodeTracks().empty());
}

TEST(PuppetAnimationTest, EveryTrackTypeReadsIntoItsSlot)
{
    using formats::PackedColor;
    PuppetAnimationDesc all{"All", 3, {{1, {}}}, 0};
    // Fills the description in place, so every push has to come before OneNode gets its copy of
    // it.
    auto& tracks = all.trackSets[0].tracks;
    // The number picks the slot and the value type has to match it: 0 is visibility, 1 position, 2
    // rotation, 3 scale, 4 color, and so on up to 10 for skew.
    tracks.push_back(PuppetTrackDesc::Of<bool>(0, {{1.0f, false}}));
    tracks.push_back(PuppetTrackDesc::Of<Vector2>(1, {{1.0f, Vector2(10, 20)}}));
    tracks.push_back(PuppetTrackDesc::Of<float>(2, {{1.0f, 1.0f}}));
    tracks.push_back(PuppetTrackDesc::Of<Vector2>(3, {{1.0f, Vector2(3, 0.5f)}}));
    tracks.push_back(PuppetTrackDesc::Of<PackedColor>(4, {{1.0f, PackedColor{0x80FF0000u}}}));
    tracks.push_back(PuppetTrackDesc::Of<float>(5, {{1.0f, 6.0f}}));
    tracks.push_back(PuppetTrackDesc::Of<int32_t>(6, {{1.0f, 1}}));
    tracks.push_back(PuppetTrackDesc::Of<float>(7, {{1.0f, 7.0f}}));
    tracks.push_back(PuppetTrackDesc::Of<float>(8, {{1.0f, 8.0f}}));
    tracks.push_back(PuppetTrackDesc::Of<PackedColor>(9, {{1.0f, PackedColor{0xFF000000u}}}));
    tracks.push_back(PuppetTrackDesc::Of<Vector2>(10, {{1.0f, Vector2(1, 2)}}));
    auto puppet = ReadPuppet(OneNode({all}));
    ASSERT_NE(puppet, nullptr);
    // The animation has a single set, so the first entry is the bone's. The reference points into
    // the puppet, which has to outlive it.
    const PuppetNodeTracks& read =
        *puppet->FindAnimation(HashName("All"))->GetNodeTracks().begin()->second;

    PuppetNode& bone = *puppet->FindNodeById(1);
    NodePoseInfo s(bone, nullptr);
    // The color track multiplies, so starting from white makes the result the key's own color.
    s.color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    read.Apply(s, 1.0f, 1.0f);
    EXPECT_FALSE(s.visible);
    EXPECT_FLOAT_EQ(s.transform.x, 10.0f);
    EXPECT_FLOAT_EQ(s.transform.angle, 1.0f);
    EXPECT_FLOAT_EQ(s.transform.sx, 3.0f);
    // Alpha is the top byte of the packed color, then red, green and blue: 0x80FF0000 has alpha
    // 128 and red 255.
    fjtest::ExpectNear(s.color.ToVector4(), Vector4(1, 0, 0, 128.0f / 255.0f));
    EXPECT_FLOAT_EQ(s.value, 6.0f);
    EXPECT_TRUE(s.dynamic);
    EXPECT_FALSE(s.freeHead);
    EXPECT_FLOAT_EQ(s.lightParameter1, 7.0f);
    EXPECT_FLOAT_EQ(s.lightParameter2, 8.0f);
    EXPECT_FLOAT_EQ(s.addColor.a, 1.0f);
    EXPECT_EQ(s.skew, Vector2(1, 2));
}

} // namespace
