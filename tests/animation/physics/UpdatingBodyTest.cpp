/*
 * Builds puppets from written definitions, runs Update on them and checks what their updating
 * parts did to bodies, particles, bones and the render puppet. Each test writes a record, reads it
 * with ReadDefinition and lets a TestWorld build the puppet at a given pose and scale. The tests
 * of links to the render puppet call Spawn first and then read the commands from a
 * RecordingRenderBuffer; the others look at the physics objects directly and need no Spawn. Links
 * between elements are indices into the order in which the record adds them.
 */
#include "animation/physics/UpdatingBody.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PhysicsPuppetFixtures.h"
#include "core/Hash.h"
#include "core/Rng.h"
#include "formats/CurveWriter.h"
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
using physicstest::ReadDefinition;
using physicstest::TestWorld;

constexpr float kUpdatingBodyTolerance = 1e-4f;
const ObjectId kUpdatingBodyScene(3);

// Only the mass varies between the tests. With 0 the particle stays where it is put, so a test can
// place it by hand and update without it drifting.
std::vector<uint8_t> Particle(float mass)
{
    return PhysicsKind::Particle(0.0f, 0.0f, mass, 0.0f, 1.0f, 1.0f, false, 0, 1.0f);
}

TEST(UpdatingBody, LookAtLinksStretchFromTheirRestDistanceAndMirrorTheRootByTheSign)
{
    // A static body and an immovable particle on top of it: the rest
    // distance is the floor, 0.01.
    const auto definition = ReadDefinition(
        PuppetPhysicsWriter()
            .Material("m", 1.0f, 0.0f, 0.5f)
            .Element(Element(0, DynamicBody({Box(1, 1)}, false, 0)))
            .Element(Element(100, Particle(0.0f)))
            .Element(Element(250, PhysicsKind::Puppet(4, "Puppets/Rope.pup", 0.0f, {})))
            .Element(Element(
                251, PhysicsKind::NodeLink(3, 2, "ROOT", 0, false, 1, 1, 2, -1.0f, 0.5f, 2.0f)))
            .Element(Element(
                251, PhysicsKind::NodeLink(3, 2, "Arm", 0, false, 1, 1, 2, 1.0f, 0.5f, 2.0f)))
            .Build());
    TestWorld test;
    auto puppet = test.Build(*definition, {});
    RecordingRenderBuffer buffer;
    puppet->Spawn(kUpdatingBodyScene, buffer, 0);
    Verlet::ParticleSystem& particles = *puppet->GetParticleSystem();

    struct Case
    {
        float targetX;
        // Current distance over rest distance, held within the link's limits of 0.5 and 2: 0.001 /
        // 0.01 is 0.1 and comes out as 0.5.
        float stretch; // the Arm node's x scale
    };
    // 1 unit away is 100 rest distances: clamped to 2; 0.015 is 1.5.
    for (const Case c : {Case{1.0f, 2.0f}, Case{0.015f, 1.5f}, Case{0.001f, 0.5f}})
    {
        SCOPED_TRACE(c.targetX);
        // The rest distance was fixed with the particle on top of the body, so moving it now
        // changes the current distance alone. It moves along +x, which keeps the look-at angle at
        // 0 and lets the matrix entries below be read as plain scales.
        particles.SetParticlePosition(0, {c.targetX, 0.0f});
        // Without this, at(0) would return a command from Spawn or from the case before.
        buffer.Clear();
        puppet->Update(kUpdatingBodyScene, buffer);
        const RecordedCommand root = buffer.Named("UpdatePuppetMessage").at(0);
        // A negative factor mirrors the whole render puppet.
        EXPECT_NEAR(root.transform.m[0], -1.0f, kUpdatingBodyTolerance);
        // The root takes only the sign of the factor: its scale stays at -1 and 1 in all three
        // cases, while the Arm node carries the stretch.
        EXPECT_NEAR(root.transform.m[5], 1.0f, kUpdatingBodyTolerance);
        const RecordedCommand arm = buffer.Named("SetPuppetNodeLocalTransformMessage").at(0);
        EXPECT_EQ(arm.resource, HashName("Arm"));
        EXPECT_NEAR(arm.values[3], c.stretch, kUpdatingBodyTolerance);
        // The stretch acts along the node's x axis only.
        EXPECT_FLOAT_EQ(arm.values[4], 1.0f);
    }
}

TEST(UpdatingBody, DirectionOfTravelTurnsAPlainLinkOnlyWhenItsSourceMoves)
{
    // Body and link are both written with the angle 0.25, so the link adds no turn of its own and
    // the body's angle shows unchanged at the root.
    const auto definition = ReadDefinition(
        PuppetPhysicsWriter()
            .Material("m", 1.0f, 0.0f, 0.5f)
            .Element(Element(0, DynamicBody({Box(1, 1)}, false, 0), 0.0f, 0.0f, 0.25f))
            .Element(Element(250, PhysicsKind::Puppet(4, "Puppets/Rope.pup", 0.0f, {})))
            .Element(Element(251, PhysicsKind::NodeLink(3, 1, "ROOT", 0, false, 2, -1, 0), 0.0f,
                             0.0f, 0.25f))
            .Build());
    TestWorld test;
    auto puppet = test.Build(*definition, {});
    RecordingRenderBuffer buffer;
    puppet->Spawn(kUpdatingBodyScene, buffer, 0);
    b2Body* body = puppet->GetBodyOfElement(0);
    // Takes the last command because the buffer is not cleared between updates, and recovers the
    // angle from where the matrix sends the x axis.
    const auto rootAngle = [&]
    {
        const Matrix m = buffer.Named("UpdatePuppetMessage").back().transform;
        return std::atan2(m.m[1], m.m[0]);
    };
    // Not moved: the source's own angle.
    EXPECT_NEAR(rootAngle(), 0.25f, kUpdatingBodyTolerance);
    // Moves the body straight up and keeps its angle, so the direction of travel, a quarter turn,
    // cannot be mistaken for the body's own 0.25.
    body->SetTransform(b2Vec2(0.0f, 1.0f), 0.25f);
    puppet->Update(kUpdatingBodyScene, buffer);
    EXPECT_NEAR(rootAngle(), std::atan2(1.0f, 0.0f), kUpdatingBodyTolerance);
    // No movement since the last update: the direction of travel is not remembered, and the link
    // goes back to the source's angle.
    puppet->Update(kUpdatingBodyScene, buffer);
    EXPECT_NEAR(rootAngle(), 0.25f, kUpdatingBodyTolerance);
}

TEST(UpdatingBody, PushImpulsesFallOffWithDistanceAndSkipTheCentre)
{
    const std::vector<uint8_t> strength =
        formats::CurveWriter().Record<float>({{0.0f, 10.0f, 1.0f}}, 2, 0).Bytes();
    const auto build = [&strength](float radius)
    {
        return ReadDefinition(
            PuppetPhysicsWriter()
                .Material("m", 1.0f, 0.0f, 0.5f)
                .Element(Element(8, PhysicsKind::Push(radius, 0, {{"Idle", strength}})))
                .Element(Element(0, DynamicBody({Box(1, 1)})))                  // at the centre
                .Element(Element(0, DynamicBody({Box(1, 1)}), 1.0f))            // half the radius
                .Element(Element(0, DynamicBody({Box(1, 1)}), 3.0f))            // outside
                .Element(Element(0, DynamicBody({Box(1, 1)}, false, 0), -1.0f)) // static
                .Animation("Idle", 1.0f, 0)
                .Build());
    };
    const auto definition = build(2.0f);
    // The generator is shared, so it has to be seeded before Update. The copy repeats its first
    // draw, which is the one that scales the strength; another draw in between would make the two
    // factors differ.
    PushStrengthRng().Seed(42);
    Rng copy(42);
    const float factor = 1.0f + 0.1f * copy.NextFloat();
    TestWorld test;
    auto puppet = test.Build(*definition, {});
    RecordingRenderBuffer buffer;
    // The body at distance 1 of a radius of 2 gets 1 - 1/2, half of the strength: 5 times the
    // random factor.
    puppet->Update(kUpdatingBodyScene, buffer);
    EXPECT_EQ(puppet->GetBodyOfElement(1)->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
    // Mass 1: the velocity is the impulse, half of the strength.
    EXPECT_NEAR(puppet->GetBodyOfElement(2)->GetLinearVelocity().x, 0.5f * 10.0f * factor,
                kUpdatingBodyTolerance);
    // Spin: a tenth of the impulse, about the centre of mass.
    EXPECT_NEAR(puppet->GetBodyOfElement(2)->GetAngularVelocity() *
                    puppet->GetBodyOfElement(2)->GetInertia(),
                0.1f * 0.5f * 10.0f * factor, kUpdatingBodyTolerance);
    EXPECT_EQ(puppet->GetBodyOfElement(3)->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
    // This body is as near as the one that was pushed, at distance 1, and stays at rest only
    // because it is static.
    EXPECT_EQ(puppet->GetBodyOfElement(4)->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));

    // A push of no reach has no direction at its centre: nothing moves, and
    // nothing turns into NaN.
    const auto flat = build(0.0f);
    TestWorld flatWorld;
    auto flatPuppet = flatWorld.Build(*flat, {});
    flatPuppet->Update(kUpdatingBodyScene, buffer);
    for (const b2Body* body : flatPuppet->GetBodies())
    {
        EXPECT_TRUE(body->GetLinearVelocity().IsValid());
        EXPECT_EQ(body->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
    }
}

TEST(UpdatingBody, AnimatedPinFollowsItsTrackFromWhereThePuppetWasBuilt)
{
    formats::PhysicsElementDesc pin = Element(104, PhysicsKind::PositionConstraint(0, true));
    formats::PhysicsTrackDesc track;
    track.animation = "Idle";
    // The start keeps its default, so the anchor rises by one unit per second and never moves
    // sideways.
    track.positionEnd = {0.0f, 1.0f};
    pin.tracks = {track};
    const auto definition = ReadDefinition(PuppetPhysicsWriter()
                                               .Element(Element(100, Particle(1.0f), 1.0f))
                                               .Element(pin)
                                               .Animation("Idle", 1.0f, 0)
                                               .Build());
    TestWorld test;
    auto puppet = test.Build(*definition, {10.0f, 0.0f, 0.0f});
    // Only the pin has to be updated every frame; the particle is moved by the particle system.
    ASSERT_EQ(puppet->GetUpdatingBodyCount(), 1u);
    RecordingRenderBuffer buffer;
    for (int i = 0; i < 30; ++i)
    {
        puppet->Update(kUpdatingBodyScene, buffer);
    }
    // Where the track put the anchor an update earlier (the particles step
    // first), 29/60 s in: that far up from where it was built, not from
    // twice the puppet's position.
    const Vector2 at = puppet->GetParticleSystem()->GetParticle(0).GetPosition();
    // The particle is built at 10 + 1 = 11. Adding the puppet's position a second time would give
    // 21.
    EXPECT_NEAR(at.x, 11.0f, kUpdatingBodyTolerance);
    EXPECT_NEAR(at.y, 29.0f / 60.0f, 1e-4f);
}

TEST(UpdatingBody, AnimatedBonesWithoutATrackTakeTheOriginOfTheirFrame)
{
    // GetBone counts bones only, so the body in front of them takes no index: bones 0, 1 and 2 are
    // elements 1, 2 and 3.
    const auto definition = ReadDefinition(
        PuppetPhysicsWriter()
            .Material("m", 1.0f, 0.0f, 0.5f)
            .Element(Element(0, DynamicBody({Box(1, 1)}, false, 0), 1.0f, 1.0f))
            // Animated, no link: the puppet's pose.
            .Element(Element(300, PhysicsKind::Bone(3, -1, false, false, true), 2.0f, 0.0f))
            // Animated, linked to the body: the animation over the body, here
            // (0, 0, 0) as there is no track.
            .Element(Element(300, PhysicsKind::Bone(3, 0, false, false, true), 2.0f, 0.0f))
            // Not animated, linked: the offset on the body.
            .Element(Element(300, PhysicsKind::Bone(3, 0, false, false, false), 2.0f, 0.0f))
            .Animation("Idle", 1.0f, 0)
            .Build());
    TestWorld test;
    auto puppet = test.Build(*definition, {5.0f, 0.0f, 0.0f}, 2.0f);
    RecordingRenderBuffer buffer;
    puppet->Update(kUpdatingBodyScene, buffer);
    const Pose2D free = puppet->GetBone(0).pose;
    // The bone's written offset of 2 is not used. With it, scaled by 2, x would be 9.
    EXPECT_NEAR(free.x, 5.0f, kUpdatingBodyTolerance);
    EXPECT_NEAR(free.y, 0.0f, kUpdatingBodyTolerance);
    const Pose2D animated = puppet->GetBone(1).pose;
    // A missing track gives a zero pose that is not carried into the body's frame, so the bone
    // lands at the world origin and not at the body's (7, 2).
    EXPECT_NEAR(animated.x, 0.0f, kUpdatingBodyTolerance);
    EXPECT_NEAR(animated.y, 0.0f, kUpdatingBodyTolerance);
    // Body at (7, 2); the bone 2 units right and 2 down of it at scale 2.
    const Pose2D linked = puppet->GetBone(2).pose;
    // The written poses differ by (2 - 1, 0 - 1) = (1, -1), which is (2, -2) at scale 2; added to
    // the body's (7, 2) this gives (9, 0).
    EXPECT_NEAR(linked.x, 9.0f, kUpdatingBodyTolerance);
    EXPECT_NEAR(linked.y, 0.0f, kUpdatingBodyTolerance);
}

} // namespace
