#include "animation/PuppetInstance.h"

#include <cmath>

#include <gtest/gtest.h>

#include "AnimationTestWorld.h"
#include "PuppetFixtures.h"
#include "animation/AnimationModules.h"
#include "animation/PuppetData.h"
#include "animation/PuppetNodeKinds.h"
#include "core/Hash.h"
#include "core/MathsExpect.h"
#include "core/NameHash.h"
#include "render/QuadBatch.h"
#include "resources/PuppetResource.h"
#include "support/RecordingEffectScene.h"
#include "support/RecordingSoundManager.h"

using animtest::ReadPuppet;
using formats::MakePuppetNode;
using formats::PuppetAnimationDesc;
using formats::PuppetFileDesc;
using formats::PuppetKind;
using formats::PuppetTrackDesc;
using formats::PuppetWriter;
using Calls = std::vector<std::string>;

namespace
{

constexpr float kQuarterTurn = 1.5707964f;

// root "Root" (0) -> bone "Body" (1, at x 1) -> image "Head" (2, at x 1);
// root -> folder "Bag" (3) -> sound "Hum" (4).
// Animations, all on the body: "Turn" (rotation 0 -> a quarter turn over 1 s,
// linear), "Lift" (position (0, 2) from 0 on), "Long" (rotation keys at 0 and
// 2, loop start 0.5).
PuppetFileDesc InstancePuppet()
{
    PuppetFileDesc recipe;
    recipe.root = MakePuppetNode(1, "Root", 0);
    auto body = MakePuppetNode(2, "Body", 1, PuppetKind::Bone(2, 1, 1, 0));
    body.x = 1.0f;
    body.inheritFlags = 7;
    auto head = MakePuppetNode(3, "Head", 2, PuppetKind::Image(1, "", 0, 0, 0, 1, 1));
    head.x = 1.0f;
    head.inheritFlags = 7;
    body.children = {head};
    auto bag = MakePuppetNode(9, "Bag", 3);
    bag.children = {MakePuppetNode(5, "Hum", 4, PuppetKind::Sound(false, "event:/hum"))};
    recipe.root.children = {body, bag};
    recipe.animations = {
        {"Turn",
         3,
         {{1, {PuppetTrackDesc::Of<float>(2, {{0.0f, 0.0f}, {1.0f, kQuarterTurn}})}}},
         0},
        {"Lift", 3, {{1, {PuppetTrackDesc::Of<Vector2>(1, {{0.0f, Vector2(0, 2)}})}}}, 0},
        {"Long", 3, {{1, {PuppetTrackDesc::Of<float>(2, {{0.0f, 0.0f}, {2.0f, 1.0f}})}}}, 0.5f},
    };
    recipe.skinSelectors = {};
    recipe.boundsMin = {-1, -1, 0};
    recipe.boundsMax = {1, 1, 0};
    return recipe;
}

struct InstanceWorld
{
    fjtest::RecordingEffectScene scene;
    fjtest::RecordingSoundManager sound;
    AnimationModules modules;
    animtest::LoadedPuppet puppet;
    std::unique_ptr<PuppetInstance> instance;

    explicit InstanceWorld(const PuppetFileDesc& recipe = InstancePuppet())
    {
        modules.soundManager = &sound;
        puppet = ReadPuppet(recipe);
        puppet.resource->SetLoadState(ResourceLoadState::Ready);
        instance =
            std::make_unique<PuppetInstance>(puppet.resource.get(), modules, nullptr, &scene);
    }
    const NodePoseInfo& State(int32_t id)
    {
        return *instance->GetPose().FindState(puppet->FindNodeById(id));
    }
    std::vector<PuppetAnimationPlay> Plays(int layer = 0)
    {
        return instance->GetLayers()[static_cast<size_t>(layer)].plays;
    }
};

struct InstanceFixture : ::testing::Test, InstanceWorld
{
};

TEST(PuppetAnimationPlayTest, PlayModesMoveTheTimeAndReportTheEnd)
{
    // An animation 2 s long that loops back to 0.5 s.
    PuppetNodeRoot node;
    PuppetAnimation animation;
    animation.AddNodeTracks(&node).rotation = std::make_unique<FloatTrack>();
    TrackKey<float> last;
    last.time = 2.0f;
    animation.GetNodeTracks().begin()->second->rotation->AddKey(last);
    animation.ComputeLength();
    animation.SetLoopStart(0.5f);
    ASSERT_FLOAT_EQ(animation.GetLength(), 2.0f);

    struct Case
    {
        const char* what;
        int32_t mode;
        float time, target, speed, dt;
        bool kept;
        float expectedTime;
        bool reachedEnd;
    };
    const Case cases[] = {
        {"loop", 0, 0.5f, 0, 1, 0.5f, true, 1.0f, false},
        {"loop past the end to the loop start", 0, 1.75f, 0, 1, 0.5f, true, 0.75f, true},
        {"loop backwards past 0", 0, 0.25f, 0, -1, 0.5f, true, 1.75f, true},
        {"hold reaches the end", 1, 1.75f, 0, 1, 0.5f, true, 2.0f, true},
        {"hold stays at the end", 1, 2.0f, 0, 1, 0.5f, true, 2.0f, true},
        {"hold not below 0", 1, 0.2f, 0, -1, 0.5f, true, 0.0f, false},
        {"remove at the end", 3, 1.75f, 0, 1, 0.5f, false, 1.75f, false},
        {"remove before the end", 3, 1.0f, 0, 1, 0.5f, true, 1.5f, false},
        {"to a later target", 4, 0.0f, 1, 1, 0.25f, true, 0.25f, false},
        {"overshooting the target", 4, 0.9f, 1, 1, 0.25f, true, 1.0f, true},
        {"landing exactly on the target", 4, 0.75f, 1, 1, 0.25f, true, 1.0f, false},
        {"at the target", 4, 1.0f, 1, 1, 0.25f, true, 1.0f, false},
        {"to an earlier target", 4, 1.5f, 1, 1, 0.25f, true, 1.25f, false},
        {"overshooting downwards", 4, 1.1f, 1, 1, 0.25f, true, 1.0f, true},
        {"mode 2 stands", 2, 0.5f, 0, 1, 0.5f, true, 0.5f, false},
        {"mode 7 stands", 7, 0.5f, 0, 1, 0.5f, true, 0.5f, false},
    };
    for (const Case& c : cases)
    {
        PuppetAnimationPlay play;
        play.animation = &animation;
        play.mode = c.mode;
        play.time = c.time;
        play.targetTime = c.target;
        play.speed = c.speed;
        play.blendState = kPuppetBlendFull;
        play.weight = 1.0f;
        bool reachedEnd = false;
        EXPECT_EQ(play.Advance(c.dt, 1.0f, reachedEnd), c.kept) << c.what;
        if (c.kept)
        {
            EXPECT_FLOAT_EQ(play.time, c.expectedTime) << c.what;
            EXPECT_EQ(reachedEnd, c.reachedEnd) << c.what;
        }
    }
}

TEST_F(InstanceFixture, PlaysCrossFadeOverTheLayersBlendTime)
{
    // With no "Idle" in the file nothing plays at first.
    EXPECT_TRUE(Plays().empty());
    struct Case
    {
        float blendTime;
        std::vector<float> newWeights;
        std::vector<float> oldWeights; // -1: removed
        int fullFromUpdate;            // 1-based
    };
    const Case cases[] = {
        {0.0f, {1, 1, 1}, {0, -1, -1}, 2},
        {0.5f, {0.25f, 0.5f, 0.75f, 1, 1, 1}, {0.75f, 0.5f, 0.25f, 0, -1, -1}, 5},
    };
    for (const Case& c : cases)
    {
        InstanceWorld f;
        f.instance->SetAnimation(HashName("Long"), kPuppetPlayLoop, 0.0f, 0);
        f.instance->Update(0.125f, false);
        f.instance->Update(0.125f, false);
        ASSERT_EQ(f.Plays().size(), 1u);
        EXPECT_EQ(f.Plays()[0].blendState, kPuppetBlendFull);
        f.instance->SetAnimation(HashName("Turn"), kPuppetPlayLoop, c.blendTime, 0);
        for (size_t i = 0; i < c.newWeights.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "blend " << c.blendTime << " update " << i + 1);
            f.instance->Update(0.125f, false);
            const std::vector<PuppetAnimationPlay> plays = f.Plays();
            ASSERT_EQ(plays.size(), c.oldWeights[i] < 0 ? 1u : 2u);
            EXPECT_FLOAT_EQ(plays.back().weight, c.newWeights[i]);
            EXPECT_EQ(plays.back().blendState == kPuppetBlendFull,
                      static_cast<int>(i) + 1 >= c.fullFromUpdate);
            if (c.oldWeights[i] >= 0)
            {
                EXPECT_FLOAT_EQ(plays.front().weight, c.oldWeights[i]);
            }
        }
    }
}

TEST_F(InstanceFixture, AnimationsPoseTheTreeInPuppetSpaceByTimeAndWeight)
{
    // Layer 0 turns the body a quarter turn over 1 s; layer 1 fades in a lift
    // of (0, 2) over 1 s. Half a second in: an eighth turn, half the lift.
    instance->SetAnimation(HashName("Turn"), kPuppetPlayOnceHold, 0.0f, 0);
    instance->SetAnimation(HashName("Lift"), kPuppetPlayLoop, 1.0f, 1);
    instance->Update(0.5f, false);
    const float c = std::cos(kQuarterTurn / 2.0f);
    const float s = std::sin(kQuarterTurn / 2.0f);
    fjtest::ExpectNear(Vector2(State(1).transform.x, State(1).transform.y), Vector2(1.0f, 1.0f));
    EXPECT_NEAR(State(1).transform.angle, kQuarterTurn / 2.0f, 1e-5f);
    fjtest::ExpectNear(Vector2(State(2).transform.x, State(2).transform.y),
                       Vector2(1.0f + c, 1.0f + s));
    // The node matrix is the state's in puppet space, whatever the world
    // matrix; a node without a state (the folder) or no node at all gives
    // the puppet's origin, so that the caller's product with the world matrix
    // is the world matrix and not its square.
    instance->worldMatrix = MatrixTranslation(100, 0, 0);
    const Matrix head = instance->GetNodeWorldMatrix(puppet->FindNodeById(2));
    EXPECT_NEAR(head.m[12], 1.0f + c, 1e-5f);
    EXPECT_TRUE(
        CompareTransforms(instance->GetNodeWorldMatrix(puppet->FindNodeById(3)), Matrix::Identity));
    EXPECT_TRUE(CompareTransforms(instance->GetNodeWorldMatrix(nullptr), Matrix::Identity));

    // At and after the end the hold keeps the full turn; the lift is in full.
    instance->Update(1.0f, false);
    EXPECT_NEAR(State(1).transform.angle, kQuarterTurn, 1e-5f);
    fjtest::ExpectNear(Vector2(State(2).transform.x, State(2).transform.y), Vector2(1.0f, 3.0f));
}

TEST_F(InstanceFixture, TheNewestPlayTakesSpeedTargetAndTime)
{
    instance->SetAnimation(HashName("Long"), kPuppetPlayToTarget, 0.0f, 0);
    struct Case
    {
        float target;
        float expected;
    };
    for (const Case& c : {Case{-1.0f, 0.0f}, Case{5.0f, 2.0f}, Case{1.5f, 1.5f}})
    {
        instance->SetTargetTime(c.target, 0);
        EXPECT_FLOAT_EQ(Plays()[0].targetTime, c.expected);
    }
    instance->SetTime(9.0f, 0); // not clamped
    EXPECT_FLOAT_EQ(Plays()[0].time, 9.0f);
    instance->SetAnimationSpeedMultiplier(2.0f, 0);
    EXPECT_FLOAT_EQ(Plays()[0].speed, 2.0f);

    // Layers that do not exist, or hold no play, and negative layers are
    // ignored; SetAnimation grows the layers, except for a negative index.
    instance->SetTime(1.0f, 3);
    instance->SetAnimation(HashName("Nothing"), kPuppetPlayLoop, 0.0f, 2);
    EXPECT_EQ(instance->GetLayers().size(), 3u);
    instance->SetTime(1.0f, 2);
    instance->SetAnimation(HashName("Turn"), kPuppetPlayLoop, 0.0f, -1);
    instance->SetTime(1.0f, -1);
    instance->SetTargetTime(1.0f, -5);
    instance->SetAnimationSpeedMultiplier(1.0f, -2);
    EXPECT_EQ(instance->GetLayers().size(), 3u);
    EXPECT_TRUE(Plays(1).empty());
    EXPECT_TRUE(Plays(2).empty());
    EXPECT_FLOAT_EQ(Plays()[0].time, 9.0f);
}

TEST_F(InstanceFixture, OverridesLiveUntilTheBaseLayerChangesAnimation)
{
    instance->SetAnimation(HashName("Turn"), kPuppetPlayLoop, 0.0f, 0);
    PuppetTransform2D& placed = instance->GetLocalTransformOverride(HashName("Head"));
    EXPECT_EQ(placed, PuppetTransform2D());
    placed = PuppetTransform2D(5, 5, 0, 1, 1);
    instance->Update(0.5f, false);
    EXPECT_FLOAT_EQ(State(2).transform.x, 5.0f);
    instance->SetAnimation(HashName("Lift"), kPuppetPlayLoop, 0.0f, 1);
    EXPECT_EQ(instance->GetLocalTransformOverrides().size(), 1u);
    instance->SetAnimation(HashName("Turn"), kPuppetPlayLoop, 0.0f, 0);
    EXPECT_TRUE(instance->GetLocalTransformOverrides().empty());
}

TEST(PuppetInstanceTest, AResourceNotReadyDropsCommandsAndDrawsNothing)
{
    formats::PuppetFileDesc recipe = InstancePuppet();
    recipe.animations[0].name = "Idle";
    recipe.skinSelectors = {{"Hat", 0, {"Red"}}};
    auto puppet = ReadPuppet(recipe);
    AnimationModules modules;
    // Still loading: commands are dropped and "Idle" does not start.
    puppet.resource->SetLoadState(ResourceLoadState::Queued);
    PuppetInstance waiting(puppet.resource.get(), modules, nullptr, nullptr);
    waiting.SetAnimation(HashName("Turn"), kPuppetPlayLoop, 0.0f, 0);
    waiting.SetTime(1.0f, 0);
    EXPECT_TRUE(waiting.GetLayers()[0].plays.empty());
    EXPECT_TRUE(waiting.Update(0.1f, false));
    EXPECT_FALSE(waiting.GetPose().HasStates());
    EXPECT_EQ(waiting.FindNodeByNameHash(HashName("Head")), nullptr);
    EXPECT_EQ(waiting.GetWorldBounds().min.x, BoundingBox::kEmptyExtent);
    // Skins are stored whatever the resource's state.
    EXPECT_TRUE(waiting.SetSkin(HashName("Hat"), HashName("Blue")));
    EXPECT_FALSE(waiting.SetSkin(HashName("Hat"), HashName("Blue")));

    // Ready at construction: the default skins and "Idle" on layer 0.
    puppet.resource->SetLoadState(ResourceLoadState::Ready);
    PuppetInstance ready(puppet.resource.get(), modules, nullptr, nullptr);
    EXPECT_TRUE(ready.GetChosenSkins().Matches(HashName("Hat"), HashName("Red")));
    ASSERT_EQ(ready.GetLayers()[0].plays.size(), 1u);
    EXPECT_EQ(ready.GetLayers()[0].plays[0].animation, puppet->FindAnimation(HashName("Idle")));
    EXPECT_NE(ready.FindNodeByNameHash(HashName("Head")), nullptr);
    ready.worldMatrix = MatrixTranslation(10, 0, 0);
    EXPECT_EQ(ready.GetWorldBounds().min, Vector3(9, -1, 0));
}

TEST(PuppetInstanceTest, ChangingASkinRebuildsThePose)
{
    formats::PuppetFileDesc recipe = animtest::StandardPuppet();
    auto puppet = ReadPuppet(recipe);
    puppet.resource->SetLoadState(ResourceLoadState::Ready);
    AnimationModules modules;
    PuppetInstance instance(puppet.resource.get(), modules, nullptr, nullptr);
    auto hasState = [&](int32_t id)
    { return instance.GetPose().FindState(puppet->FindNodeById(id)) != nullptr; };
    instance.Update(0.0f, false);
    EXPECT_TRUE(hasState(7)); // the default blue hat
    EXPECT_FALSE(hasState(5));
    EXPECT_TRUE(instance.SetSkin(HashName("Hat"), HashName("Red")));
    instance.Update(0.0f, false);
    EXPECT_TRUE(hasState(5));
    EXPECT_FALSE(hasState(7));
}

TEST_F(InstanceFixture, AOneOffPuppetStopsEmittingInTheFrameItsPlaysEnd)
{
    SpawnedEffectRegistry::SetHandleCounter(0);
    instance->worldMatrix = MatrixTranslation(10, 0, 0);
    instance->SetAnimation(HashName("Turn"), kPuppetPlayOnceHold, 0.0f, 0);
    EXPECT_FALSE(instance->Update(0.5f, true));
    EXPECT_TRUE(instance->Update(0.5f, true));
    EXPECT_TRUE(instance->Update(0.5f, true));
    // The sound node hangs on the root (its folder is passed over) and is
    // emitted after the head, one depth step along.
    const std::string hum = fjtest::HandleText(HashNameNoCase("event:/hum"));
    EXPECT_EQ(sound.Take(), (Calls{
                                "Spawn3DCue 0x40000000 " + hum + " (10,0,0.0001) (0,0,0) 1",
                                "Remove3DCue 0x40000000",
                            }));
    // Without the flag a finished puppet keeps emitting.
    EXPECT_TRUE(instance->Update(0.5f, false));
    EXPECT_EQ(sound.Take().size(), 1u);
    // With every play gone there is nothing left to wait for.
    instance->SetAnimation(HashName("Turn"), kPuppetPlayOnceRemove, 0.0f, 0);
    instance->Update(2.0f, false); // the new play ends; the old one fades to 0
    instance->Update(2.0f, false); // and goes
    EXPECT_TRUE(Plays().empty());
    EXPECT_TRUE(instance->Update(0.1f, false));
}

TEST(PuppetInstanceTest, AReleaseAndReloadUnderALiveInstanceRebuildsThePoseAndKeepsThePlays)
{
    // What a stack pop (or an unload command, or the switch to the
    // background) does to a puppet that a scene or a UI screen still shows:
    // the tree and animations are freed and read again as new objects.
    animtest::AnimationTestWorld world;
    world.Add("Puppets/Hero.puppet", PuppetWriter::File(animtest::StandardPuppet()));
    world.Add(animtest::kHeadTexture, animtest::UnitSquareTexture());
    world.Open();
    world.manager->PushResourceStack();
    auto* resource = world.Load<PuppetResource>(ResourceType::Puppet, "Puppets/Hero.puppet");
    ASSERT_EQ(resource->GetLoadState(), ResourceLoadState::Ready);
    PuppetInstance instance(resource, world.animation, nullptr, &world.scene);
    instance.Update(0.5f, false);
    QuadBatch before(nullptr, nullptr, false, false);
    instance.Draw(before);
    const size_t drawn = before.GetOpaqueList().GetVertices().size() +
                         before.GetTransparentList().GetVertices().size();
    ASSERT_GT(drawn, 0u);

    world.manager->PopResourceStack();
    ASSERT_EQ(resource->GetLoadState(), ResourceLoadState::Unloaded);
    EXPECT_TRUE(instance.Update(0.1f, false)); // not ready: nothing moves
    world.LoadUntilSettled(resource);
    ASSERT_EQ(resource->GetLoadState(), ResourceLoadState::Ready);
    PuppetData* puppet = GetPuppetData(resource);
    const PuppetNode* body = puppet->FindNodeByNameHash(HashName("Body"));
    ASSERT_NE(body, nullptr);

    // A command before the next update already reaches the new animation.
    instance.SetTargetTime(5.0f, 0);
    ASSERT_EQ(instance.GetLayers()[0].plays.size(), 1u);
    const PuppetAnimationPlay& play = instance.GetLayers()[0].plays[0];
    EXPECT_EQ(play.animation, puppet->FindAnimation(HashName("Idle")));
    EXPECT_FLOAT_EQ(play.targetTime, 1.0f); // clamped to the reloaded length

    // The pose is built on the new tree and the play goes on from 0.5 s.
    instance.Update(0.25f, false);
    EXPECT_FLOAT_EQ(play.time, 0.75f);
    // Every state stands for a node of the new tree. (The new nodes may sit
    // where the old ones were, so their addresses prove nothing; a state
    // left on a freed node is what the sanitizer build would catch here.)
    ASSERT_TRUE(instance.GetPose().HasStates());
    for (const NodePoseInfo* posed : instance.GetPose().GetStates())
    {
        EXPECT_EQ(puppet->FindNodeByNameHash(posed->node->GetNameHash()), posed->node);
    }
    const NodePoseInfo* state = instance.GetPose().FindState(body);
    ASSERT_NE(state, nullptr);
    EXPECT_NEAR(state->transform.angle, body->GetLocalTransform().angle + 0.375f, 1e-5f);
    QuadBatch after(nullptr, nullptr, false, false);
    instance.Draw(after);
    EXPECT_EQ(after.GetOpaqueList().GetVertices().size() +
                  after.GetTransparentList().GetVertices().size(),
              drawn);
}

} // namespace
