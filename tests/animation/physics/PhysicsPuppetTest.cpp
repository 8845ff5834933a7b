/*
 * Checks a PhysicsPuppet from the outside: what it does to the Box2D world and its particles, and
 * which messages it sends to the renderer. The usual path is to write a record, read it into a
 * definition, build a puppet in a fresh TestWorld, spawn it, then alternate the world's Step with
 * the puppet's Update. RecordingRenderBuffer keeps the messages in order until it is cleared, so
 * tests clear it before the calls whose output they want to see alone. Step moves the bodies, and
 * Update then carries their poses on to bones, particles and render messages.
 */
#include "animation/physics/PhysicsPuppet.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PhysicsPuppetFixtures.h"
#include "animation/physics/UpdatingBody.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/Rng.h"
#include "support/RecordingRenderBuffer.h"

namespace
{

using fjtest::RecordedCommand;
using fjtest::RecordingRenderBuffer;
using formats::PhysicsKind;
using formats::PuppetPhysicsWriter;
using physicstest::Box;
using physicstest::DynamicBody;
using physicstest::Element;
using physicstest::Ragdoll;
using physicstest::ReadDefinition;
using physicstest::TestWorld;

constexpr float kPhysicsPuppetTolerance = 1e-4f;
const ObjectId kScene(9);

// Spawn and preload messages carry a file id instead of a path, so expected ids come from the same
// function.
uint32_t FileId(const char* path)
{
    uint32_t id = 0;
    return ConsoleFileSystem::GetFilenameId(id, path);
}

Pose2D PoseOf(const b2Body* body)
{
    return {body->GetPosition().x, body->GetPosition().y, body->GetAngle()};
}

// Reads the rotation from the first two cells and the position from cells 12 to 14. It fits
// unscaled, unmirrored matrices only: at scale 2, m[0] would be twice the cosine.
void ExpectPlaced(const Matrix& m, const Pose2D& pose, float z)
{
    EXPECT_NEAR(m.m[0], std::cos(pose.angle), kPhysicsPuppetTolerance);
    EXPECT_NEAR(m.m[1], std::sin(pose.angle), kPhysicsPuppetTolerance);
    EXPECT_NEAR(m.m[12], pose.x, kPhysicsPuppetTolerance);
    EXPECT_NEAR(m.m[13], pose.y, kPhysicsPuppetTolerance);
    EXPECT_NEAR(m.m[14], z, kPhysicsPuppetTolerance);
}

TEST(PhysicsPuppet, SpawnThenStepsMoveBodiesAndSendPuppetTransforms)
{
    const auto definition = ReadDefinition(Ragdoll::Record());
    TestWorld test;
    auto puppet = test.Build(*definition, {10.0f, 1.0f, 0.0f});
    // The matrix and the draw value are set before Spawn because the spawn message already carries
    // both. The z of 3 here is the largest part of the expected 3.06 (3 + 0.05 + 0.01).
    puppet->SetWorldMatrix(MatrixTranslation(0.0f, 0.0f, 3.0f));
    puppet->SetDrawValue(0.5f);
    RecordingRenderBuffer buffer;
    puppet->Spawn(kScene, buffer, 4);

    const std::vector<std::string> spawnOrder = {
        "SpawnPuppetMessage",
        "SetPuppetSortPriorityMessage",
        "SetPuppetAnimationMessage",
        "SetPuppetAnimationSpeedMultiplierMessage",
        "UpdatePuppetMessage",                // the ROOT link
        "SetPuppetNodeLocalTransformMessage", // the head link
        "SetPuppetAnimationMessage",          // the animation played before the spawn
        "SetPuppetTimeMessage",
        "SetPuppetAnimationSpeedMultiplierMessage",
    };
    // The whole list is compared, so an extra, missing or reordered message fails the test, not
    // just a wrong one.
    EXPECT_EQ(buffer.Names(), spawnOrder);
    const RecordedCommand spawn = buffer.Named("SpawnPuppetMessage")[0];
    EXPECT_EQ(spawn.resource, FileId("Puppets/Hero.pup"));
    EXPECT_EQ(spawn.ints[0], PhysicsPuppet::kSpawnDrawFlags);
    EXPECT_FLOAT_EQ(spawn.values[0], 0.5f);
    // The element's depth 0.01 and the puppet's 0.05, in the world matrix.
    ExpectPlaced(spawn.transform, {10.0f, 1.0f, 0.0f}, 3.06f);
    EXPECT_EQ(buffer.Named("SetPuppetSortPriorityMessage")[0].flags[0], 4);
    const RecordedCommand animation = buffer.Named("SetPuppetAnimationMessage")[0];
    // The puppet element maps the physics animation "Idle" to the render animation "Slump", and
    // the message must carry the mapped name.
    EXPECT_EQ(animation.resource, HashName("Slump"));
    EXPECT_EQ(animation.ints[0], 1u);
    EXPECT_FLOAT_EQ(animation.values[0], 0.05f);
    ASSERT_EQ(puppet->GetRenderNodeCount(), 1);
    const ObjectId id = puppet->GetRenderNode(0).id;
    EXPECT_EQ(id, spawn.id);

    const b2Body* torso = puppet->GetBodyOfElement(Ragdoll::kTorso);
    const b2Body* head = puppet->GetBodyOfElement(Ragdoll::kHead);
    const float startY = torso->GetPosition().y;
    // The particles step before the drivers move their anchors: the hair
    // reaches where the pin was one update earlier.
    Vector2 previousPin;
    for (int i = 0; i < 30; ++i)
    {
        // Cleared on each turn so that after the loop the buffer holds the messages of the last
        // update alone.
        buffer.Clear();
        // Read before Step, so the value left after the loop is the pin as the previous update saw
        // it. The 0.7 is the hair's height in the record less the head's: 4.2 - 3.5.
        previousPin = PoseOf(head).LocalToWorld({0.0f, 0.7f});
        test.Step();
        puppet->Update(kScene, buffer);
    }
    // Thirty steps are half a second, and free fall at 25 covers about 0.5 * 25 * 0.25 = 3.1
    // units, so one unit is a loose lower bound.
    EXPECT_LT(torso->GetPosition().y, startY - 1.0f);

    // The last update placed the render puppet on the torso and the head
    // node on the head, relative to it.
    const Pose2D torsoPose = PoseOf(torso);
    const std::vector<std::string> updateOrder = {"UpdatePuppetMessage",
                                                  "SetPuppetNodeLocalTransformMessage"};
    EXPECT_EQ(buffer.Names(), updateOrder);
    const RecordedCommand update = buffer.Named("UpdatePuppetMessage")[0];
    EXPECT_EQ(update.id, id);
    ExpectPlaced(update.transform, torsoPose, 3.06f);
    EXPECT_FLOAT_EQ(update.values[0], 0.5f);
    const RecordedCommand node = buffer.Named("SetPuppetNodeLocalTransformMessage")[0];
    EXPECT_EQ(node.resource, HashName("Head"));
    // Both links sit exactly at the centre of their bodies in the record, so the plain body poses
    // can be compared with no link offset to add.
    const Pose2D headLocal = torsoPose.Relative(PoseOf(head));
    EXPECT_NEAR(node.values[0], headLocal.x, kPhysicsPuppetTolerance);
    EXPECT_NEAR(node.values[1], headLocal.y, kPhysicsPuppetTolerance);
    EXPECT_NEAR(node.values[2], headLocal.angle, kPhysicsPuppetTolerance);
    EXPECT_FLOAT_EQ(node.values[3], 1.0f);
    EXPECT_FLOAT_EQ(node.values[4], 1.0f);

    // The root bone follows the torso half a unit up its axis, and the
    // puppet's pose follows the root bone.
    const Pose2D expectedRoot = TransformPoint({0.0f, 0.5f, 0.0f}, torsoPose);
    EXPECT_NEAR(puppet->GetPose().x, expectedRoot.x, kPhysicsPuppetTolerance);
    EXPECT_NEAR(puppet->GetPose().y, expectedRoot.y, kPhysicsPuppetTolerance);

    // The hair hangs pinned to the head.
    const Vector2 hair = puppet->GetParticleSystem()->GetParticle(0).GetPosition();
    EXPECT_NEAR(hair.x, previousPin.x, 1e-3f);
    EXPECT_NEAR(hair.y, previousPin.y, 1e-3f);

    buffer.Clear();
    puppet->RemoveFromScene(kScene, buffer);
    EXPECT_EQ(buffer.Names(), std::vector<std::string>{"RemovePuppetMessage"});
    EXPECT_EQ(puppet->GetUpdatingBodyCount(), 0u);
    puppet.reset();
    // Counted only after the puppet is destroyed. The one body left is the TestWorld's ground.
    EXPECT_EQ(test.world.GetBodyCount(), 1);
    EXPECT_EQ(test.world.GetJointCount(), 0);
}

TEST(PhysicsPuppet, MirroredScaledSpawnAndNodeTransformsUndoTheSpawnScale)
{
    // A node link offset sideways from its body: mirrored and scaled, the
    // node's local transform is the unscaled, unmirrored offset.
    const auto definition = ReadDefinition(
        PuppetPhysicsWriter()
            .Material("m", 1.0f, 0.0f, 0.5f)
            .Element(Element(0, DynamicBody({Box(1, 1)})))
            .Element(Element(250, PhysicsKind::Puppet(4, "Puppets/Hero.pup", 0.0f, {})))
            .Element(Element(251, PhysicsKind::NodeLink(3, 1, "Hand", 0, false, 1, -1, 0), 0.5f,
                             0.25f, 0.3f))
            .Build());
    TestWorld test;
    // Scale 2, mirrored. No link in this record drives ROOT, so the spawn matrix follows from the
    // build pose, scale and mirroring alone.
    auto puppet = test.Build(*definition, {4.0f, 0.0f, 0.0f}, 2.0f, true);
    RecordingRenderBuffer buffer;
    puppet->Spawn(kScene, buffer, 0);
    const Matrix spawn = buffer.Named("SpawnPuppetMessage")[0].transform;
    EXPECT_NEAR(spawn.m[0], -2.0f, kPhysicsPuppetTolerance);
    EXPECT_NEAR(spawn.m[5], 2.0f, kPhysicsPuppetTolerance);
    EXPECT_NEAR(spawn.m[12], 4.0f, kPhysicsPuppetTolerance);
    const RecordedCommand node = buffer.Named("SetPuppetNodeLocalTransformMessage")[0];
    // In the world the link lies at (-1, 0.5) from the body: 0.5 * -2 and 0.25 * 2. The spawn
    // matrix already scales by (-2, 2), so the message must divide that out again and send (0.5,
    // 0.25). Sending the world offset would scale and mirror the node twice.
    EXPECT_NEAR(node.values[0], 0.5f, kPhysicsPuppetTolerance);
    EXPECT_NEAR(node.values[1], 0.25f, kPhysicsPuppetTolerance);
    // Mirroring also flips the sense of rotation, and this checks that the flip is undone: the
    // angle comes back as +0.3.
    EXPECT_NEAR(node.values[2], 0.3f, kPhysicsPuppetTolerance);
}

// A depth or link offset in the record that is not a number leaves that
// puppet or link out; the rest is drawn, and nothing is sent as NaN.
TEST(PhysicsPuppet, PlacementsThatAreNotNumbersAreLeftOut)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PuppetPhysicsWriter writer;
    // Both links name element 2, the kept puppet; element 0 is the body and element 1 the lost
    // puppet. An element that is left out still takes up its index.
    writer.Material("flesh", 1.0f, 0.0f, 0.5f)
        .Element(Element(0, DynamicBody({Box(1.0f, 1.0f)}), 0.0f, 2.0f))
        .Element(Element(250, PhysicsKind::Puppet(4, "Puppets/Lost.pup", nan, {})))
        .Element(Element(250, PhysicsKind::Puppet(4, "Puppets/Kept.pup", 0.0f, {})))
        // ROOT of the kept puppet from an offset that is not a number, its
        // head from a sound one.
        .Element(Element(251, PhysicsKind::NodeLink(3, 2, "ROOT", 0, false, 1, -1, 0), nan, 2.0f))
        .Element(Element(251, PhysicsKind::NodeLink(3, 2, "Head", 0, false, 1, -1, 0), 0.0f, 2.5f));
    const auto definition = ReadDefinition(writer.Build());
    TestWorld test;
    auto puppet = test.Build(*definition, {1.0f, 0.0f, 0.0f});
    RecordingRenderBuffer buffer;
    puppet->Spawn(kScene, buffer, 0);
    const std::vector<RecordedCommand> spawns = buffer.Named("SpawnPuppetMessage");
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0].resource, FileId("Puppets/Kept.pup"));
    EXPECT_EQ(puppet->GetRenderNodeCount(), 1);
    for (int i = 0; i < 3; ++i)
    {
        test.Step();
        puppet->Update(kScene, buffer);
    }
    EXPECT_TRUE(puppet->IsSound());
    // Only a ROOT link moves the render puppet as a whole, and the one here was dropped, so no
    // such message may appear in any of the three updates.
    EXPECT_EQ(buffer.Count("UpdatePuppetMessage"), 0);
    // One for each update at least. The buffer is not cleared after Spawn, so the head link's
    // message from the spawn may be counted too.
    EXPECT_GE(buffer.Count("SetPuppetNodeLocalTransformMessage"), 3);
}

TEST(PhysicsPuppet, AnimationTimeLoopsHoldsAndStandsStillWithoutLength)
{
    // The last argument of Animation chooses what happens at the end: 0 loops, 1 holds the last
    // moment. The two entries named "Twice" differ in length and in mode, which shows which one
    // wins.
    const auto definition = ReadDefinition(
        PuppetPhysicsWriter()
            .Element(Element(250, PhysicsKind::Puppet(4, "Puppets/Hero.pup", 0.0f, {})))
            .Animation("Loop", 0.5f, 0)
            .Animation("Hold", 0.5f, 1)
            .Animation("EmptyLoop", 0.0f, 0)
            .Animation("EmptyHold", 0.0f, 1)
            .Animation("Twice", 1.0f, 0)
            .Animation("Twice", 2.0f, 1)
            .Build());
    // The time is set to start after the spawn and then advanced by the given number of updates,
    // each worth 1/60 of a second.
    struct Case
    {
        const char* animation;
        float start;
        int updates;
        float expected;
    };
    // "Loop" goes from 0.49 to 0.5066667 and wraps by its length of 0.5 to 0.0066667, while "Hold"
    // stops at 0.5 however many updates follow. Had the first "Twice" been chosen, two updates
    // from 1.99 would wrap to about 0.023 instead of stopping at 2.
    const Case cases[] = {
        {"Loop", 0.49f, 1, 0.0066667f}, {"Hold", 0.49f, 1, 0.5f},
        {"Hold", 0.49f, 5, 0.5f},       {"EmptyLoop", 0.0f, 3, 0.0f},
        {"EmptyHold", 0.0f, 3, 0.0f},   {"Twice", 1.99f, 2, 2.0f}, // the later entry: held at 2
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.animation);
        TestWorld test;
        auto puppet = test.Build(*definition, {});
        puppet->PlayAnimation(HashName(c.animation));
        ASSERT_TRUE(puppet->IsAnimationPlaying());
        RecordingRenderBuffer buffer;
        puppet->Spawn(kScene, buffer, 0);
        puppet->SetAnimationTime(c.start);
        // The world is not stepped here: animation time advances in Update alone.
        for (int i = 0; i < c.updates; ++i)
        {
            puppet->Update(kScene, buffer);
        }
        // Wrapping by a length of 0 with a remainder would give NaN, which the empty animations
        // are there to catch.
        EXPECT_TRUE(std::isfinite(puppet->GetAnimationTime()));
        EXPECT_NEAR(puppet->GetAnimationTime(), c.expected, 1e-5f);
        // Nothing is sent once the flags are spent.
        buffer.Clear();
        puppet->Update(kScene, buffer);
        EXPECT_EQ(buffer.Count("SetPuppetTimeMessage"), 0);
    }

    TestWorld test;
    auto puppet = test.Build(*definition, {});
    // A name the definition lacks leaves nothing playing, with the hash at -1 and the length at 1
    // rather than 0.
    puppet->PlayAnimation(HashName("Missing"));
    EXPECT_FALSE(puppet->IsAnimationPlaying());
    EXPECT_EQ(puppet->GetAnimationHash(), -1);
    EXPECT_FLOAT_EQ(puppet->GetAnimationLength(), 1.0f);
}

TEST(PhysicsPuppet, ColourChangesAreSentOncePerRenderNode)
{
    const auto definition = ReadDefinition(
        PuppetPhysicsWriter()
            .Element(Element(250, PhysicsKind::Puppet(4, "Puppets/A.pup", 0.0f, {})))
            .Element(Element(250, PhysicsKind::Puppet(4, "", 0.0f, {}))) // shows nothing
            .Element(Element(250, PhysicsKind::Puppet(4, "Puppets/B.pup", 0.0f, {})))
            .Build());
    TestWorld test;
    auto puppet = test.Build(*definition, {});
    RecordingRenderBuffer buffer;
    puppet->Spawn(kScene, buffer, 0);
    // Three puppet elements but two spawns, since the one with an empty path gets no render node.
    // The later counts of 2 rest on this.
    EXPECT_EQ(buffer.Count("SpawnPuppetMessage"), 2);
    // The skin goes out at once through the buffer passed in. Colours, below, wait for the next
    // Update.
    puppet->SetSkin(kScene, buffer, 11, 22);
    EXPECT_EQ(buffer.Count("SetPuppetSkinMessage"), 2);

    buffer.Clear();
    // These are the colours the puppet already has, so setting them is no change and Update must
    // stay silent.
    puppet->SetColor0({1.0f, 1.0f, 1.0f, 1.0f});
    puppet->SetColor1({});
    puppet->Update(kScene, buffer);
    EXPECT_EQ(buffer.Count("SetPuppetColorMessage"), 0);

    puppet->SetColor1({0.0f, 0.0f, 0.5f, 0.0f});
    puppet->Update(kScene, buffer);
    const auto sent = buffer.Named("SetPuppetColorMessage");
    ASSERT_EQ(sent.size(), 2u);
    // The message counts from one: what SetColor1 sets arrives as color2.
    EXPECT_FLOAT_EQ(sent[0].color2.b, 0.5f);
    buffer.Clear();
    puppet->Update(kScene, buffer);
    EXPECT_EQ(buffer.Count("SetPuppetColorMessage"), 0);
}

TEST(PhysicsPuppet, GrabThroughAMouseJoint)
{
    const auto definition = ReadDefinition(Ragdoll::Record());
    TestWorld test;
    auto puppet = test.Build(*definition, {10.0f, 1.0f, 0.0f});
    RecordingRenderBuffer buffer;
    // Counted after the build, so the ragdoll's own joints are in the baseline and the grab shows
    // up as exactly one more.
    const int32_t joints = test.world.GetJointCount();
    // A pointer ray from in front of the plane, through the torso at (10, 3).
    const Vector3 origin(10.0f, 3.0f, 5.0f);
    const Vector3 down(0.0f, 0.0f, -1.0f);

    ASSERT_TRUE(puppet->BeginGrab(origin, down, 1));
    EXPECT_TRUE(puppet->IsGrabbed());
    ASSERT_NE(puppet->GetGrabJoint(), nullptr);
    // A Box2D mouse joint pulls its body B, so that has to be the torso. The torso is also the
    // only body in the ragdoll marked as grabbable.
    EXPECT_EQ(puppet->GetGrabJoint()->GetBodyB(), puppet->GetBodyOfElement(Ragdoll::kTorso));
    EXPECT_EQ(test.world.GetJointCount(), joints + 1);
    EXPECT_FALSE(puppet->BeginGrab(origin, down, 2)); // one grabber at a time

    puppet->MoveGrab({14.0f, 3.0f, 5.0f}, down, 2); // not the grabber
    // The target is still the point where the ray first met the torso; a move from another grabber
    // must not shift it.
    EXPECT_FLOAT_EQ(puppet->GetGrabJoint()->GetTarget().x, 10.0f);
    // Slanted ray: it meets the plane 4.95 units on, at x = 10 + 4.95.
    puppet->MoveGrab({10.0f, 3.0f, 5.0f}, {1.0f, 0.0f, -1.0f}, 1);
    EXPECT_NEAR(puppet->GetGrabJoint()->GetTarget().x, 14.95f, kPhysicsPuppetTolerance);
    // Two seconds of pulling. The mouse joint is a spring, so the body is only expected to come
    // past 13 on its way to 14.95, not to reach the target exactly.
    for (int i = 0; i < 120; ++i)
    {
        test.Step();
        puppet->Update(kScene, buffer);
    }
    EXPECT_GT(puppet->GetBodyOfElement(Ragdoll::kTorso)->GetPosition().x, 13.0f);

    // A release by another grabber is ignored; the grab ends only with the id that began it.
    puppet->EndGrab(2);
    EXPECT_TRUE(puppet->IsGrabbed());
    puppet->EndGrab(1);
    EXPECT_FALSE(puppet->IsGrabbed());
    EXPECT_EQ(puppet->GetGrabJoint(), nullptr);
    EXPECT_EQ(test.world.GetJointCount(), joints);

    // Deleted while grabbed: the grab joint goes with the rest.
    ASSERT_TRUE(
        puppet->BeginGrab({puppet->GetBodyOfElement(Ragdoll::kTorso)->GetPosition().x,
                           puppet->GetBodyOfElement(Ragdoll::kTorso)->GetPosition().y, 5.0f},
                          down, 3));
    puppet.reset();
    EXPECT_EQ(test.world.GetJointCount(), 0);
    EXPECT_EQ(test.world.GetBodyCount(), 1);
}

TEST(PhysicsPuppet, GrabThroughAParticle)
{
    const auto definition = ReadDefinition(Ragdoll::Record());
    TestWorld test;
    auto puppet = test.Build(*definition, {10.0f, 1.0f, 0.0f});
    RecordingRenderBuffer buffer;
    Verlet::ParticleSystem& particles = *puppet->GetParticleSystem();
    const Vector3 down(0.0f, 0.0f, -1.0f);

    // Outside every grabbable body and every grab radius: nothing.
    EXPECT_FALSE(puppet->BeginGrab({10.0f, 6.0f, 5.0f}, down, 1));
    // Near the hair (at (10, 5.2), radius 0.3) but not the tip, which is
    // not grabbable.
    ASSERT_TRUE(puppet->BeginGrab({10.1f, 5.2f, 5.0f}, down, 1));
    // A particle is not a Box2D body, so this kind of grab lives in the particle system and makes
    // no joint.
    EXPECT_EQ(puppet->GetGrabJoint(), nullptr);
    EXPECT_TRUE(particles.IsGrabActive());
    // Particles are counted among themselves: the hair is element 6 of the record but particle 0.
    EXPECT_EQ(particles.GetGrabbedParticle(), 0);

    // The pointer moves by (1, 0.5), and so must the hair, from (10, 5.2) to (11, 5.7). It stays
    // 0.1 to the left of the pointer, as it was when grabbed; snapping to the pointer would give
    // 11.1.
    puppet->MoveGrab({11.1f, 5.7f, 5.0f}, down, 1);
    test.Step();
    puppet->Update(kScene, buffer);
    // Held where the pointer holds it, against its pin to the head; the
    // offset from the first grab point stays.
    EXPECT_NEAR(particles.GetParticle(0).GetPosition().x, 11.0f, 1e-3f);
    EXPECT_NEAR(particles.GetParticle(0).GetPosition().y, 5.7f, 1e-3f);

    puppet->EndGrab(1);
    EXPECT_FALSE(particles.IsGrabActive());
    EXPECT_FALSE(puppet->IsGrabbed());
}

TEST(PhysicsPuppet, GrabRayAlongThePlaneGrabsNothing)
{
    const auto definition = ReadDefinition(Ragdoll::Record());
    TestWorld test;
    auto puppet = test.Build(*definition, {10.0f, 1.0f, 0.0f});
    const int32_t joints = test.world.GetJointCount();
    // The last direction shows why a test for exactly zero is not enough: with the origin in the
    // plane, 0 / 1e-9 is 0, which would count as a hit right at the origin, on the torso.
    for (const Vector3& direction :
         {Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 1e-9f)})
    {
        // The origin lies in the plane, on the torso: a division by the
        // direction's z would still find it (0 / 0) or fling it far away.
        EXPECT_FALSE(puppet->BeginGrab({10.0f, 3.0f, physicstest::kDepth}, direction, 1));
        EXPECT_FALSE(puppet->IsGrabbed());
        EXPECT_EQ(test.world.GetJointCount(), joints);
    }
    ASSERT_TRUE(puppet->BeginGrab({10.0f, 3.0f, 5.0f}, {0.0f, 0.0f, -1.0f}, 1));
    // Kept as a copy to compare with after the move. A ray that does not meet the plane during a
    // grab leaves the target where it was and does not end the grab.
    const b2Vec2 target = puppet->GetGrabJoint()->GetTarget();
    puppet->MoveGrab({10.0f, 3.0f, 5.0f}, {1.0f, 0.0f, 0.0f}, 1);
    EXPECT_EQ(puppet->GetGrabJoint()->GetTarget(), target);
}

TEST(PhysicsPuppet, CollisionFilterAndTouchingFixtures)
{
    formats::PhysicsShapeDesc grouped = Box(1.0f, 1.0f);
    // Box2D lets fixtures with the same negative group pass through each other. The group is set
    // here to check that a later change of category and mask leaves it alone.
    grouped.group = -3;
    const auto definition = ReadDefinition(PuppetPhysicsWriter()
                                               .Material("m", 1.0f, 0.0f, 0.5f)
                                               .Element(Element(0, DynamicBody({grouped})))
                                               .Element(Element(0, DynamicBody({grouped}), 1.5f))
                                               .Build());
    TestWorld test;
    // A floor of category 4 under the puppet.
    b2BodyDef floorDef;
    floorDef.position.Set(0.0f, -1.0f);
    b2Body* floor = test.world.CreateBody(&floorDef);
    b2PolygonShape floorShape;
    // SetAsBox takes half sizes, so the floor is 1 high and its top lies at y -0.5, level with the
    // underside of the unit boxes at y 0.
    floorShape.SetAsBox(10.0f, 0.5f);
    b2FixtureDef floorFixture;
    floorFixture.shape = &floorShape;
    floorFixture.filter.categoryBits = 4;
    floorFixture.filter.maskBits = 0xFFFF;
    b2Fixture* floorFix = floor->CreateFixture(&floorFixture);

    auto puppet = test.Build(*definition, {});
    // The mask 0x105 contains the floor's category 4 and the floor's mask contains 0x100. Box2D
    // needs both to agree before the two can touch.
    puppet->SetCollisionFilter(0x100, 0x105);
    EXPECT_EQ(puppet->GetCollisionFilter(), (std::pair<uint16_t, uint16_t>(0x100, 0x105)));
    for (const b2Body* body : puppet->GetBodies())
    {
        EXPECT_EQ(body->GetFixtureList()->GetFilterData().groupIndex, -3);
    }
    // Box2D finds contacts while stepping, so the touch queries have nothing to report before the
    // world has run.
    for (int i = 0; i < 60; ++i)
    {
        test.Step();
    }
    EXPECT_TRUE(puppet->IsTouchingCategory(4));
    EXPECT_FALSE(puppet->IsTouchingCategory(8));
    // Starts with a stale entry to show that the call replaces the contents of the vector instead
    // of adding to them.
    std::vector<b2Fixture*> touching = {nullptr};
    puppet->CollectTouchingFixtures(touching, 4);
    // Both boxes rest on the floor, yet its fixture is listed once.
    EXPECT_EQ(touching, std::vector<b2Fixture*>{floorFix});
    puppet->CollectTouchingFixtures(touching, 8);
    EXPECT_TRUE(touching.empty());

    TestWorld empty;
    const auto none = empty.Build(*ReadDefinition(PuppetPhysicsWriter().Build()), {});
    // With no bodies there is no fixture to read a filter from, and the answer is a pair of zeros.
    EXPECT_EQ(none->GetCollisionFilter(), (std::pair<uint16_t, uint16_t>(0, 0)));
}

TEST(PhysicsPuppet, VelocityActivityPreloadsAndAnimationSpeedAndTime)
{
    const auto definition = ReadDefinition(
        PuppetPhysicsWriter()
            .Material("m", 1.0f, 0.0f, 0.5f)
            .Element(Element(0, DynamicBody({Box(1, 1)})))
            .Element(Element(0, DynamicBody({Box(1, 1)}, false, 0), 3.0f))
            .Element(Element(100, PhysicsKind::Particle(0, 0, 1, 0, 1, 1, false, 0, 1)))
            .Element(Element(250, PhysicsKind::Puppet(4, "Puppets/A.pup", 0.0f, {})))
            // Left out by the mask below, but still preloaded.
            .Element(Element(250, PhysicsKind::Puppet(4, "Puppets/B.pup", 0.0f, {}), 0.0f, 0.0f,
                             0.0f, 3))
            .Element(Element(300, PhysicsKind::Bone(3, -1, false, false, false), 0.0f, 0.0f, 0.0f,
                             0, "hip"))
            .Animation("Idle", 2.0f, 0)
            .Build());
    TestWorld test;
    // Mask 1 keeps the elements of group 0 and leaves out the puppet in group 3.
    auto puppet = test.Build(*definition, {}, 1.0f, false, 1u);
    RecordingRenderBuffer buffer;
    // Preloads are gathered before the spawn and ignore the group mask, so both files are listed
    // although only one puppet was built.
    puppet->CollectPreloads(ObjectId(4), buffer);
    const auto preloads = buffer.Named("PreloadResourceMessage");
    ASSERT_EQ(preloads.size(), 2u);
    EXPECT_EQ(preloads[1].resource, FileId("Puppets/B.pup"));
    EXPECT_EQ(preloads[1].ints[0], static_cast<uint32_t>(PreloadResourceType::Puppet));

    puppet->SetVelocity(3.0f, -1.0f, 0.5f);
    EXPECT_EQ(puppet->GetBodyOfElement(0)->GetLinearVelocity(), b2Vec2(3.0f, -1.0f));
    EXPECT_FLOAT_EQ(puppet->GetBodyOfElement(0)->GetAngularVelocity(), 0.5f);
    // The second body was made with body type 0, and setting a velocity does not move it.
    EXPECT_EQ(puppet->GetBodyOfElement(1)->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
    const Verlet::Particle& particle = puppet->GetParticleSystem()->GetParticle(0);
    // A Verlet particle stores no velocity; it shows as the distance between its last two
    // positions. A speed of 3 over a step of 1/60 is 0.05.
    EXPECT_NEAR(particle.GetPosition().x - particle.GetPreviousPosition().x, 3.0f / 60.0f,
                kPhysicsPuppetTolerance);
    puppet->SetBodiesActive(false);
    EXPECT_FALSE(puppet->GetBodyOfElement(0)->IsEnabled());
    puppet->SetBodiesActive(true);
    // Switching the bodies on and off covers the one of type 0 as well, unlike setting a velocity.
    EXPECT_TRUE(puppet->GetBodyOfElement(1)->IsEnabled());

    // The result is an index among the bones, not among the elements: "hip" is element 5 but bone
    // 0. A name that is not found gives -1.
    EXPECT_EQ(puppet->FindBoneByName(HashName("hip")), 0);
    EXPECT_EQ(puppet->FindBoneByName(HashName("knee")), -1);
    // No root bone: the puppet's pose itself.
    puppet->SetRootPose({1.0f, 2.0f, 0.5f});
    EXPECT_FLOAT_EQ(puppet->GetPose().y, 2.0f);
    // The bone is not a root bone, so setting the root pose leaves it where it was.
    EXPECT_FLOAT_EQ(puppet->GetBone(0).pose.y, 0.0f);

    puppet->Spawn(kScene, buffer, 0);
    buffer.Clear();
    puppet->SetAnimationSpeed(1.0f); // unchanged: nothing to send
    puppet->Update(kScene, buffer);
    // "Idle" is playing and its time moves on, but running time is not sent. With no node links to
    // follow either, an update without changes sends nothing at all.
    EXPECT_TRUE(buffer.Commands().empty());
    puppet->SetAnimationSpeed(0.5f);
    puppet->SetAnimationTime(1.5f);
    puppet->Update(kScene, buffer);
    // The speed is sent before the time, in this order, whichever was set first.
    const std::vector<std::string> sent = {"SetPuppetAnimationSpeedMultiplierMessage",
                                           "SetPuppetTimeMessage"};
    EXPECT_EQ(buffer.Names(), sent);
    EXPECT_FLOAT_EQ(buffer.Named("SetPuppetAnimationSpeedMultiplierMessage")[0].values[0], 0.5f);
    // The time advanced before it was sent.
    EXPECT_NEAR(buffer.Named("SetPuppetTimeMessage")[0].values[0], 1.5f + 0.5f / 60.0f, 1e-5f);
}

// The world's bodies and the puppet's particles, bit for bit.
uint64_t HashState(const PhysicsPuppet& puppet)
{
    // Each byte is mixed in by xor and then a multiplication, so the order of the values matters
    // as well as the values. Bodies come first, then particles, which makes the hash comparable
    // only between puppets built alike.
    uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](float value)
    {
        uint32_t bits = 0;
        // Copies the bits instead of converting the number, so a difference in the last bit of a
        // float changes the hash.
        std::memcpy(&bits, &value, sizeof(bits));
        for (int i = 0; i < 4; ++i)
        {
            hash = (hash ^ ((bits >> (8 * i)) & 0xFFu)) * 1099511628211ull;
        }
    };
    for (const b2Body* body : puppet.GetBodies())
    {
        mix(body->GetPosition().x);
        mix(body->GetPosition().y);
        mix(body->GetAngle());
    }
    // Dereferenced without a test, so the puppet passed in must have a particle system, as the
    // ragdoll does.
    const Verlet::ParticleSystem& particles = *puppet.GetParticleSystem();
    for (int32_t i = 0; i < particles.GetParticleCount(); ++i)
    {
        mix(particles.GetParticle(i).GetPosition().x);
        mix(particles.GetParticle(i).GetPosition().y);
    }
    return hash;
}

uint64_t RunRagdoll(const PuppetPhysicsDefinition& definition, const Vector3& velocity)
{
    // Both generators outlive a single run. Without the same seeds each time, a second run would
    // carry on from where the first one left them and could drift apart from it.
    PhysicsLaunchRng().Seed(5);
    PushStrengthRng().Seed(6);
    TestWorld test;
    // Mirrored and scaled by 1.25, so that those paths are part of the comparison too. The world
    // is new for each run, because leftover bodies or contacts would change what Box2D computes.
    auto puppet = test.Build(definition, {10.0f, 1.0f, 0.0f}, 1.25f, true, 0xFFFFFFFFu, velocity);
    RecordingRenderBuffer buffer;
    puppet->Spawn(kScene, buffer, 0);
    for (int i = 0; i < 300; ++i)
    {
        test.Step();
        puppet->Update(kScene, buffer);
        // The messages are not compared here; clearing keeps them from piling up over 300 updates.
        buffer.Clear();
    }
    return HashState(*puppet);
}

TEST(PhysicsPuppet, SameDefinitionAndInputsGiveTheSameBodiesAfter300Steps)
{
    // One definition serves all three runs, so building and running a puppet must leave it
    // unchanged for the hashes to match.
    const auto definition = ReadDefinition(Ragdoll::Record());
    const uint64_t first = RunRagdoll(*definition, {3.0f, 4.0f, 0.5f});
    EXPECT_EQ(RunRagdoll(*definition, {3.0f, 4.0f, 0.5f}), first);
    // Only the spin differs, 0 instead of 0.5. This guards the check above: a hash that missed the
    // motion would make any two runs look equal.
    EXPECT_NE(RunRagdoll(*definition, {3.0f, 4.0f, 0.0f}), first);
}

} // namespace
