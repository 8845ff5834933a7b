/*
 * Puts the puppet builder through its paces from record bytes to a live Box2D world. Tests chain
 * elements into a PuppetPhysicsWriter record, decode it with ReadDefinition, have a TestWorld
 * build a puppet from the definition, then inspect the resulting bodies, joints, fixtures,
 * particles and bones. Joints, sticks and gears name their partners by position in the chain, and
 * the lookups by element use the same numbers, so inserting or moving an element shifts the
 * references after it. The launch random generator is shared state that outlives a build, so a
 * test that depends on its sequence seeds it first. Rejected input is checked both by what is
 * absent from the puppet and by counting log lines that contain "Puppet physics:".
 */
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
#include "support/LogCapture.h"
#include "support/RecordingRenderBuffer.h"

namespace
{

using formats::PhysicsKind;
using formats::PuppetPhysicsWriter;
using physicstest::Box;
using physicstest::Circle;
using physicstest::DynamicBody;
using physicstest::Element;
using physicstest::Ragdoll;
using physicstest::ReadDefinition;
using physicstest::TestWorld;

// Absolute, not relative, margin for values that pass through float rotation and scaling. The
// coordinates compared with it stay around 10 or below, where float spacing is about 1e-6.
constexpr float kTolerance = 1e-4f;

// The search resumes one character after each hit, so overlapping matches count too: "aa" in "aaa"
// gives 2.
int Occurrences(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    {
        ++count;
    }
    return count;
}

// Box2D keeps a body's fixtures in a linked list without a count, so the list has to be walked.
// The body must not be null; a body without fixtures gives 0.
int CountFixtures(const b2Body* body)
{
    int count = 0;
    for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        ++count;
    }
    return count;
}

TEST(PhysicsPuppetBuilder, RagdollRecordBuildsBodiesJointsParticlesBonesAndLinks)
{
    const auto definition = ReadDefinition(Ragdoll::Record());
    // The Ragdoll constants index into the elements, so the test stops here if the record decodes
    // to a different number of them.
    ASSERT_EQ(static_cast<int32_t>(definition->GetElements().size()), Ragdoll::kCount);
    // Declared before the puppet, and locals are destroyed in reverse order, so the puppet goes
    // first while its world still exists. The other tests keep the same order.
    TestWorld test;
    PhysicsLaunchRng().Seed(1);
    // The puppet origin is (10, 1), and the positions expected below are world positions that
    // include it. The torso at y 3 therefore sits 2 above the origin, and the head at 4.5 sits 3.5
    // above.
    const auto puppet = test.Build(*definition, {10.0f, 1.0f, 0.0f});

    ASSERT_EQ(puppet->GetBodies().size(), 3u);
    EXPECT_EQ(test.world.GetBodyCount(), 4); // and the ground
    const b2Body* torso = puppet->GetBodyOfElement(Ragdoll::kTorso);
    const b2Body* head = puppet->GetBodyOfElement(Ragdoll::kHead);
    const b2Body* arm = puppet->GetBodyOfElement(Ragdoll::kArm);
    // Fatal assertions, because the pointers are dereferenced straight after; an EXPECT would
    // report the null and then crash the whole run.
    ASSERT_NE(torso, nullptr);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(arm, nullptr);
    EXPECT_NEAR(torso->GetPosition().x, 10.0f, kTolerance);
    EXPECT_NEAR(torso->GetPosition().y, 3.0f, kTolerance);
    EXPECT_NEAR(head->GetPosition().y, 4.5f, kTolerance);
    EXPECT_EQ(torso->GetType(), b2_dynamicBody);
    EXPECT_EQ(torso->GetFixtureList()->GetType(), b2Shape::e_polygon);
    EXPECT_EQ(head->GetFixtureList()->GetType(), b2Shape::e_circle);
    EXPECT_FLOAT_EQ(torso->GetFixtureList()->GetDensity(), 1.0f);
    EXPECT_EQ(arm->GetFixtureList()->GetType(), b2Shape::e_polygon);
    ASSERT_EQ(puppet->GetGrabbableBodies().size(), 1u);
    EXPECT_EQ(puppet->GetGrabbableBodies()[0], torso);

    ASSERT_EQ(puppet->GetJoints().size(), 2u);
    EXPECT_EQ(puppet->GetJointOfElement(Ragdoll::kNeck)->GetType(), e_revoluteJoint);
    // The cast is unchecked, so the type assertion must come before any call that exists only on a
    // distance joint.
    const auto* shoulder =
        static_cast<const b2DistanceJoint*>(puppet->GetJointOfElement(Ragdoll::kShoulder));
    ASSERT_EQ(shoulder->GetType(), e_distanceJoint);
    // Frequency 0: a rigid rod between the anchors as placed, (10.5, 3.5)
    // and (11, 4).
    EXPECT_NEAR(shoulder->GetLength(), std::sqrt(0.5f), kTolerance);
    // Equal minimum and maximum lengths leave Box2D no range to move in, which makes the joint a
    // rod. Zero stiffness confirms that no spring was set up.
    EXPECT_FLOAT_EQ(shoulder->GetMinLength(), shoulder->GetLength());
    EXPECT_FLOAT_EQ(shoulder->GetMaxLength(), shoulder->GetLength());
    EXPECT_FLOAT_EQ(shoulder->GetStiffness(), 0.0f);

    ASSERT_EQ(puppet->GetBoneCount(), 1);
    EXPECT_EQ(puppet->GetRootBoneIndex(), 0);
    EXPECT_EQ(puppet->GetBone(0).nameHash, HashName("spine"));
    EXPECT_NEAR(puppet->GetBone(0).pose.y, 3.5f, kTolerance);

    Verlet::ParticleSystem* particles = puppet->GetParticleSystem();
    ASSERT_NE(particles, nullptr);
    ASSERT_EQ(particles->GetParticleCount(), 2);
    EXPECT_NEAR(particles->GetParticle(0).GetPosition().x, 10.0f, kTolerance);
    EXPECT_NEAR(particles->GetParticle(0).GetPosition().y, 5.2f, kTolerance);
    // User data comes back as an untyped pointer, so this cast relies on the builder having
    // attached a VerletParticleInfo to the particle. The rest height is a world coordinate, the
    // same 5.2 as the particle's position.
    const auto* info = static_cast<const VerletParticleInfo*>(particles->GetParticleUserData(0));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->grabbable);
    EXPECT_EQ(info->userValue, 7u);
    EXPECT_NEAR(info->restY, 5.2f, kTolerance);
    // The stick and the pin to the head.
    EXPECT_EQ(particles->GetConstraintCount(), 2);
    // Hair pin driver, spine driver, two puppet links.
    EXPECT_EQ(puppet->GetUpdatingBodyCount(), 4u);
    EXPECT_TRUE(puppet->IsAnimationPlaying());
    EXPECT_EQ(puppet->GetAnimationHash(), static_cast<int64_t>(HashName("Idle")));
}

TEST(PhysicsPuppetBuilder, MirroredBuildMirrorsBodiesShapesAnchorsAndLaunch)
{
    formats::PhysicsRigidBodyDesc launched;
    launched.shapes = {Box(1.0f, 0.5f, 0.5f, 0.25f, 0.3f), Circle(0.25f, -0.5f, 0.0f)};
    // Both entries are equal, so the launch comes out the same whatever the random generator
    // returns. That is why this test can compare two builds without seeding.
    launched.launchSpeed[0] = launched.launchSpeed[1] = 2.0f;
    launched.launchAngle[0] = launched.launchAngle[1] = 0.0f;
    // The vertices run clockwise. Box2D rebuilds a polygon as a counter-clockwise hull, so neither
    // their order nor their starting point can be relied on after the build.
    formats::PhysicsShapeDesc triangle;
    triangle.kind = 3;
    triangle.vertices = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}};
    // Elements 0 and 1 are the bodies, 2 is the revolute joint and 3 the distance joint. Body 0 is
    // also turned by 0.4, so the mirrored build has a nonzero angle to negate.
    const auto definition = ReadDefinition(
        PuppetPhysicsWriter()
            .Material("m", 1.0f, 0.0f, 0.5f)
            .Element(Element(0, PhysicsKind::RigidBody(launched), 1.0f, 2.0f, 0.4f))
            .Element(Element(0, DynamicBody({triangle}), -1.0f, 0.0f))
            .Element(Element(4, PhysicsKind::RevoluteJoint(0, 1, {0.5f, 1.0f}, 0)))
            .Element(Element(
                1, PhysicsKind::DistanceJoint(0, 1, {0.25f, 0.0f}, {0.0f, 0.5f}, 2.0f, 0.5f, 0)))
            .Build());

    // A second scale shows that mirroring and scaling combine; at scale 1 alone, a forgotten
    // factor would go unnoticed.
    for (const float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        TestWorld plainWorld;
        TestWorld mirrorWorld;
        const auto plain = plainWorld.Build(*definition, {5.0f, 0.0f, 0.0f}, scale, false);
        const auto mirrored = mirrorWorld.Build(*definition, {5.0f, 0.0f, 0.0f}, scale, true);
        for (int32_t element : {0, 1})
        {
            const b2Body* p = plain->GetBodyOfElement(element);
            const b2Body* m = mirrored->GetBodyOfElement(element);
            // The mirror line runs through the puppet origin at x 5, not through the world's x 0,
            // so the origin is subtracted before the sign is flipped. Body 0, placed at x 1, ends
            // up at 6 and 4 with scale 1, and at 7 and 3 with scale 2.
            EXPECT_NEAR(m->GetPosition().x - 5.0f, -(p->GetPosition().x - 5.0f), kTolerance);
            EXPECT_NEAR(m->GetPosition().y, p->GetPosition().y, kTolerance);
            EXPECT_NEAR(m->GetAngle(), -p->GetAngle(), kTolerance);
        }
        EXPECT_NEAR(plain->GetBodyOfElement(0)->GetPosition().x, 5.0f + scale, kTolerance);
        // Launch: x negated, scaled.
        EXPECT_NEAR(plain->GetBodyOfElement(0)->GetLinearVelocity().x, 2.0f * scale, kTolerance);
        EXPECT_NEAR(mirrored->GetBodyOfElement(0)->GetLinearVelocity().x, -2.0f * scale,
                    kTolerance);

        // Shapes: the fixtures list newest first, so the circle comes first.
        const b2Fixture* plainCircle = plain->GetBodyOfElement(0)->GetFixtureList();
        const b2Fixture* mirrorCircle = mirrored->GetBodyOfElement(0)->GetFixtureList();
        const auto* pc = static_cast<const b2CircleShape*>(plainCircle->GetShape());
        const auto* mc = static_cast<const b2CircleShape*>(mirrorCircle->GetShape());
        EXPECT_NEAR(pc->m_p.x, -0.5f * scale, kTolerance);
        EXPECT_NEAR(mc->m_p.x, 0.5f * scale, kTolerance);
        EXPECT_FLOAT_EQ(mc->m_radius, 0.25f); // not scaled
        // The box was added before the circle, so it is the next fixture in the list. Its centroid
        // lies off the body origin, at (0.5, 0.25) before scaling, so a missing mirror would show.
        const auto* pb = static_cast<const b2PolygonShape*>(plainCircle->GetNext()->GetShape());
        const auto* mb = static_cast<const b2PolygonShape*>(mirrorCircle->GetNext()->GetShape());
        EXPECT_NEAR(mb->m_centroid.x, -pb->m_centroid.x, kTolerance);
        EXPECT_NEAR(mb->m_centroid.y, pb->m_centroid.y, kTolerance);
        const auto* pt = static_cast<const b2PolygonShape*>(
            plain->GetBodyOfElement(1)->GetFixtureList()->GetShape());
        const auto* mt = static_cast<const b2PolygonShape*>(
            mirrored->GetBodyOfElement(1)->GetFixtureList()->GetShape());
        ASSERT_EQ(pt->m_count, 3);
        ASSERT_EQ(mt->m_count, 3);
        // Negating x reverses the winding, and the hull may start at another corner, so vertex i
        // of one triangle need not match vertex i of the other. Each mirrored vertex is therefore
        // searched for among all three plain ones.
        for (int i = 0; i < 3; ++i)
        {
            // Every mirrored vertex is a plain one with x negated.
            bool found = false;
            for (int j = 0; j < 3; ++j)
            {
                found = found || (std::fabs(mt->m_vertices[i].x + pt->m_vertices[j].x) < 1e-4f &&
                                  std::fabs(mt->m_vertices[i].y - pt->m_vertices[j].y) < 1e-4f);
            }
            EXPECT_TRUE(found) << i;
        }

        // Joint anchors in the world.
        const b2Vec2 pa = plain->GetJointOfElement(2)->GetAnchorA();
        const b2Vec2 ma = mirrored->GetJointOfElement(2)->GetAnchorA();
        EXPECT_NEAR(pa.x, 5.0f + 0.5f * scale, kTolerance);
        EXPECT_NEAR(ma.x, 5.0f - 0.5f * scale, kTolerance);
        EXPECT_NEAR(ma.y, pa.y, kTolerance);
        const b2Vec2 pd = plain->GetJointOfElement(3)->GetAnchorA();
        const b2Vec2 md = mirrored->GetJointOfElement(3)->GetAnchorA();
        EXPECT_NEAR(md.x - 5.0f, -(pd.x - 5.0f), kTolerance);
        EXPECT_NEAR(md.y, pd.y, kTolerance);
        // Unlike the rigid rod of the ragdoll, this joint has a nonzero frequency, so it must
        // carry stiffness and a maximum length beyond its rest length to be able to stretch.
        const auto* spring = static_cast<const b2DistanceJoint*>(plain->GetJointOfElement(3));
        EXPECT_GT(spring->GetStiffness(), 0.0f);
        EXPECT_GT(spring->GetMaxLength(), spring->GetLength());
    }
}

TEST(PhysicsPuppetBuilder, GroupMaskBodyTypesAndFixtureFilters)
{
    // Three sensor variants: this one gets a fixture, while the other two are dropped, one for
    // having no material and one for having neither category nor mask bits. The dropped ones are
    // flagged as sensors on purpose, to show that only a sensor with a real fixture affects the
    // body type.
    formats::PhysicsShapeDesc sensor = Box(1.0f, 1.0f);
    sensor.sensor = true;
    formats::PhysicsShapeDesc noMaterial = Box(1.0f, 1.0f);
    noMaterial.material = -1;
    noMaterial.sensor = true;
    formats::PhysicsShapeDesc noBits = Box(1.0f, 1.0f);
    noBits.category = 0;
    noBits.mask = 0;
    noBits.sensor = true;
    const auto definition = ReadDefinition(
        PuppetPhysicsWriter()
            .Material("m", 1.0f, 0.0f, 0.5f)
            .Element(Element(0, DynamicBody({Box(1.0f, 1.0f)})))
            .Element(Element(0, DynamicBody({Box(1.0f, 1.0f)}), 2.0f, 0.0f, 0.0f, 1))
            .Element(Element(5, PhysicsKind::WeldJoint(0, 1, {1.0f, 0.0f}, 0)))
            // Animated: kinematic unless a sensor has a fixture.
            .Element(Element(0, DynamicBody({noMaterial, noBits, Box(1.0f, 1.0f)}, false, 2), 4.0f,
                             0.0f))
            .Element(Element(0, DynamicBody({sensor}, false, 2), 6.0f, 0.0f))
            .Build());

    TestWorld all;
    const auto full = all.Build(*definition, {});
    EXPECT_EQ(full->GetBodies().size(), 4u);
    EXPECT_NE(full->GetJointOfElement(2), nullptr);
    EXPECT_EQ(full->GetBodyOfElement(3)->GetType(), b2_kinematicBody);
    // Of the three shapes on this body only the plain box survives. With both sensors gone, the
    // body counts as having none and stays kinematic.
    EXPECT_EQ(CountFixtures(full->GetBodyOfElement(3)), 1);
    EXPECT_EQ(full->GetBodyOfElement(4)->GetType(), b2_dynamicBody);

    TestWorld groupZero;
    // The mask has one bit per group, so 1 selects group 0 only and drops element 1, which is in
    // group 1. The weld joint is in group 0 itself but goes too, because one of its bodies is
    // missing. The other elements keep their numbers, and the dropped one is looked up as null.
    const auto partial = groupZero.Build(*definition, {}, 1.0f, false, 1u);
    EXPECT_EQ(partial->GetBodies().size(), 3u);
    EXPECT_EQ(partial->GetBodyOfElement(1), nullptr);
    EXPECT_EQ(partial->GetJointOfElement(2), nullptr);
    EXPECT_TRUE(partial->GetJoints().empty());
}

// The draws happen even for bodies without shapes. A fixed number per body keeps the sequence
// predictable: two bodies advance the generator by 2 x 3 = 6 numbers.
TEST(PhysicsPuppetBuilder, EveryBodyDrawsThreeLaunchNumbers)
{
    const auto definition = ReadDefinition(PuppetPhysicsWriter()
                                               .Material("m", 1.0f, 0.0f, 0.5f)
                                               .Element(Element(0, DynamicBody({})))
                                               .Element(Element(0, DynamicBody({}), 1.0f))
                                               .Build());
    Rng expected(77);
    for (int i = 0; i < 6; ++i)
    {
        expected.Next();
    }
    PhysicsLaunchRng().Seed(77);
    TestWorld test;
    const auto puppet = test.Build(*definition, {});
    // Comparing the generator state, not drawn values, catches both a missing draw and an extra
    // one.
    EXPECT_EQ(PhysicsLaunchRng().GetState(), expected.GetState());
}

// A stored stick length of 0 means the length is measured from the particles as placed, and any
// other value is used as given; both are then multiplied by the scale. The first stick spans 2 /
// 1.5 x 1.5 = 2 units, so its length is 3. The second stores 0.5 and gets 0.75.
TEST(PhysicsPuppetBuilder, VerletLengthsAsPlacedTimesScale)
{
    const auto definition = ReadDefinition(
        PuppetPhysicsWriter()
            .Element(Element(100, PhysicsKind::Particle(0, 0, 1, 0, 1, 1, false, 0, 1)))
            .Element(
                Element(100, PhysicsKind::Particle(0, 0, 1, 0, 1, 1, false, 0, 1), 2.0f / 1.5f))
            .Element(Element(101, PhysicsKind::Stick(0, 1, 0.0f, 1, 1.0f, 0)))
            .Element(Element(101, PhysicsKind::Stick(0, 1, 0.5f, 1, 1.0f, 0)))
            // Refers to a missing particle: skipped.
            .Element(Element(101, PhysicsKind::Stick(0, 9, 0.0f, 1, 1.0f, 0)))
            .Build());
    TestWorld test;
    const auto puppet = test.Build(*definition, {}, 1.5f);
    Verlet::ParticleSystem* particles = puppet->GetParticleSystem();
    // Must hold before the constraints are indexed and cast below. The casts are unchecked and
    // rely on both constraints being sticks, in record order.
    ASSERT_EQ(particles->GetConstraintCount(), 2);
    // Placed 2 apart at scale 1.5: the length is 2 x 1.5.
    EXPECT_NEAR(static_cast<Verlet::StickConstraint&>(particles->GetConstraint(0)).GetLength(),
                3.0f, kTolerance);
    EXPECT_NEAR(static_cast<Verlet::StickConstraint&>(particles->GetConstraint(1)).GetLength(),
                0.75f, kTolerance);

    // Particles all outside the mask: no system, the sticks are skipped.
    TestWorld none;
    // Mask 2 selects group 1 only, while these particles are in group 0.
    EXPECT_EQ(none.Build(*definition, {}, 1.0f, false, 2u)->GetParticleSystem(), nullptr);
}

// A bad joint costs only itself: the bodies are still built, and exactly one line is logged for
// each.
TEST(PhysicsPuppetBuilder, BrokenJointsAreSkippedWithALogLine)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> joint;
        // Must agree with the PhysicsKind function that encoded the joint bytes, since the element
        // carries the type separately from its payload.
        int32_t typeId;
    };
    const std::vector<Case> cases = {
        {"zero prismatic axis", PhysicsKind::PrismaticJoint(0, 1, {}, {0.0f, 0.0f}, 0), 3},
        {"zero line axis", PhysicsKind::PrismaticJoint(0, 1, {}, {0.0f, 0.0f}, 8), 3},
        {"inverted slide limits",
         PhysicsKind::PrismaticJoint(0, 1, {}, {1.0f, 0.0f}, 2, 1.0f, -1.0f), 3},
        {"inverted angle limits", PhysicsKind::RevoluteJoint(0, 1, {}, 2, 1.0f, -1.0f), 4},
        {"body joined to itself", PhysicsKind::WeldJoint(0, 0, {}, 0), 5},
        {"pulley without ratio",
         PhysicsKind::PulleyJoint(0, 1, {}, {}, 0, {0.0f, 5.0f}, {1.0f, 5.0f}, 0.0f), 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto definition = ReadDefinition(PuppetPhysicsWriter()
                                                   .Material("m", 1.0f, 0.0f, 0.5f)
                                                   .Element(Element(0, DynamicBody({Box(1, 1)})))
                                                   .Element(Element(0, DynamicBody({Box(1, 1)}), 2))
                                                   .Element(Element(c.typeId, c.joint))
                                                   .Build());
        // Created before the build, so that messages written while building are captured.
        fjtest::LogCapture log;
        TestWorld test;
        const auto puppet = test.Build(*definition, {});
        EXPECT_TRUE(puppet->GetJoints().empty());
        // Asks the world as well as the puppet, so a joint created in Box2D but never registered
        // with the puppet would be noticed.
        EXPECT_EQ(test.world.GetJointCount(), 0);
        EXPECT_EQ(Occurrences(log.Text(), "Puppet physics:"), 1);
        EXPECT_EQ(puppet->GetBodies().size(), 2u);
    }
}

// Box2D asserts on a density below 0 and on a dynamic body left without
// a turning inertia (a speck far from its origin, where the inertia about
// the centre loses every digit); such shapes are left out of their body.
TEST(PhysicsPuppetBuilder, ShapesBox2DWouldRefuseAreLeftOut)
{
    struct Case
    {
        const char* name;
        float density;
        formats::PhysicsShapeDesc shape;
        bool fixedRotation;
        int32_t fixtures;
    };
    // A plain "density < 0" test is false for NaN, so this case needs handling apart from the
    // negative one.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For the speck, the mass is about 3.14e-6 and the inertia about the body origin about 78.5.
    // Its own inertia about the centre is near 1.6e-12, while floats around 78.5 are roughly
    // 7.6e-6 apart, so subtracting the offset part leaves nothing usable. With fixed rotation the
    // inertia is not needed, and the same shape is kept.
    const Case cases[] = {
        {"negative density", -1.0f, Box(1.0f, 1.0f), false, 0},
        {"density not a number", nan, Box(1.0f, 1.0f), false, 0},
        {"zero density", 0.0f, Box(1.0f, 1.0f), false, 1},
        {"speck far away", 1.0f, Circle(0.001f, 5000.0f, 0.0f), false, 0},
        {"speck far away, not turning", 1.0f, Circle(0.001f, 5000.0f, 0.0f), true, 1},
        {"box near", 1.0f, Box(1.0f, 1.0f, 3.0f, 0.0f), false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        formats::PhysicsRigidBodyDesc body;
        body.shapes = {c.shape};
        body.fixedRotation = c.fixedRotation;
        const auto definition =
            ReadDefinition(PuppetPhysicsWriter()
                               .Material("m", c.density, 0.0f, 0.5f)
                               .Element(Element(0, PhysicsKind::RigidBody(body)))
                               .Build());
        fjtest::LogCapture log;
        TestWorld test;
        const auto puppet = test.Build(*definition, {});
        // The body is built even when its only shape is left out.
        ASSERT_EQ(puppet->GetBodies().size(), 1u);
        int32_t fixtures = 0;
        for (const b2Fixture* f = puppet->GetBodies()[0]->GetFixtureList(); f != nullptr;
             f = f->GetNext())
        {
            ++fixtures;
        }
        EXPECT_EQ(fixtures, c.fixtures);
        // Every case has one shape, so a kept shape (1 fixture) expects 0 log lines and a dropped
        // one (0 fixtures) expects 1.
        EXPECT_EQ(Occurrences(log.Text(), "Puppet physics:"), 1 - c.fixtures);
    }
}

TEST(PhysicsPuppetBuilder, GearJointsCoupleOnlyStaticToDynamicRevoluteAndPrismaticJoints)
{
    // Element 0 is the static body and the first body of both joints. The gear, element 5, refers
    // to joint elements 3 and 4 rather than to bodies. Only the prismatic flags vary between the
    // two scopes below.
    const auto build = [](uint8_t prismaticFlags)
    {
        return ReadDefinition(
            PuppetPhysicsWriter()
                .Material("m", 1.0f, 0.0f, 0.5f)
                .Element(Element(0, DynamicBody({Box(1, 1)}, false, 0)))
                .Element(Element(0, DynamicBody({Box(1, 1)}), 2.0f))
                .Element(Element(0, DynamicBody({Box(1, 1)}), -2.0f))
                .Element(Element(4, PhysicsKind::RevoluteJoint(0, 1, {2.0f, 0.0f}, 0)))
                .Element(Element(3, PhysicsKind::PrismaticJoint(0, 2, {-2.0f, 0.0f}, {0.0f, 1.0f},
                                                                prismaticFlags)))
                .Element(Element(7, PhysicsKind::GearJoint(3, 4, 2.0f)))
                .Build());
    };
    {
        const auto definition = build(0);
        TestWorld test;
        const auto puppet = test.Build(*definition, {});
        ASSERT_NE(puppet->GetJointOfElement(5), nullptr);
        EXPECT_EQ(puppet->GetJointOfElement(5)->GetType(), e_gearJoint);
        // Stepping sends the gear through the solver together with the joints it refers to, so a
        // bad reference would show up here and not only on teardown.
        for (int i = 0; i < 10; ++i)
        {
            test.Step();
        }
        // Gear first, then the joints it couples: nothing dangles.
    }
    {
        // Flag 8 turns the prismatic record into a Box2D wheel joint. Box2D gears accept only
        // revolute and prismatic joints, so the gear is skipped while the wheel joint itself
        // stays.
        const auto definition = build(8);
        TestWorld test;
        const auto puppet = test.Build(*definition, {});
        EXPECT_EQ(puppet->GetJointOfElement(4)->GetType(), e_wheelJoint);
        EXPECT_EQ(puppet->GetJointOfElement(5), nullptr);
    }
}

TEST(PhysicsPuppetBuilder, LineJointSlidesFreelyAndItsMotorDrivesAlongTheAxis)
{
    // A dynamic block on a static one, free to slide along x; with the
    // motor, it is driven at 2 units per second.
    const auto build = [](uint8_t flags)
    {
        // The blocks are 1 unit tall with centres 2 apart, leaving a gap of 1. Nothing but the
        // joint holds the upper block up, and no friction slows it.
        return ReadDefinition(
            PuppetPhysicsWriter()
                .Material("m", 1.0f, 0.0f, 0.5f)
                .Element(Element(0, DynamicBody({Box(1, 1)}, false, 0)))
                .Element(Element(0, DynamicBody({Box(1, 1)}), 0.0f, 2.0f))
                .Element(Element(3, PhysicsKind::PrismaticJoint(0, 1, {0.0f, 2.0f}, {1.0f, 0.0f},
                                                                flags, 0.0f, 0.0f, 1000.0f, 2.0f)))
                .Build());
    };
    // Flag 8 selects the line joint and 4 its motor. The motor of a Box2D wheel joint turns the
    // body and gives no push along the axis, so the sliding speed checked below cannot come from
    // that motor.
    const auto definition = build(8 | 4);
    TestWorld test;
    const auto puppet = test.Build(*definition, {});
    ASSERT_EQ(puppet->GetJointOfElement(2)->GetType(), e_wheelJoint);
    fjtest::RecordingRenderBuffer buffer;
    const b2Body* block = puppet->GetBodyOfElement(1);
    for (int i = 0; i < 60; ++i)
    {
        test.Step();
        puppet->Update(ObjectId(1), buffer);
    }
    // Held on its line against gravity, moving at the motor speed.
    EXPECT_NEAR(block->GetPosition().y, 2.0f, 0.05f);
    EXPECT_NEAR(block->GetLinearVelocity().x, 2.0f, 0.05f);
    // Sixty steps make one second, so 2 units per second covers about 2 units from x 0. Reaching
    // that speed within a single step takes 2 x 60 = 120 N for mass 1, well under the limit of
    // 1000, so hardly any distance is lost at the start.
    EXPECT_NEAR(block->GetPosition().x, 2.0f, 0.1f);

    // Weak motor: the force is clamped, so the block accelerates slowly.
    const auto weak = ReadDefinition(
        PuppetPhysicsWriter()
            .Material("m", 1.0f, 0.0f, 0.5f)
            .Element(Element(0, DynamicBody({Box(1, 1)}, false, 0)))
            .Element(Element(0, DynamicBody({Box(1, 1)}), 0.0f, 2.0f))
            .Element(Element(3, PhysicsKind::PrismaticJoint(0, 1, {0.0f, 2.0f}, {1.0f, 0.0f}, 12,
                                                            0.0f, 0.0f, 0.6f, 2.0f)))
            .Build());
    // A fresh world keeps the first block out of this run. At 0.6 N, reaching 2 units per second
    // would take about 3.3 seconds, so after one second the speed still shows the force limit and
    // not the target speed.
    TestWorld slow;
    const auto slowPuppet = slow.Build(*weak, {});
    for (int i = 0; i < 60; ++i)
    {
        slow.Step();
        slowPuppet->Update(ObjectId(1), buffer);
    }
    // Mass 1: 0.6 N for one second gives about 0.6 units per second.
    EXPECT_NEAR(slowPuppet->GetBodyOfElement(1)->GetLinearVelocity().x, 0.6f, 0.05f);
}

} // namespace
