// The element kinds: each kind's record with its version gates, what the
// kinds compute for the builder and the updating bodies, and the shapes they
// make on a Box2D world set up as the simulation's is (gravity (0, -25),
// sleeping allowed).
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "animation/physics/PhysicsBodyElements.h"
#include "animation/physics/PhysicsJointElements.h"
#include "animation/physics/PuppetLinkElements.h"
#include "animation/physics/PuppetPhysicsDefinition.h"
#include "animation/physics/VerletElements.h"
#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"
#include "formats/CurveWriter.h"
#include "formats/PuppetPhysicsWriter.h"
#include "support/LogCapture.h"
#include "support/RecordingRenderBuffer.h"

namespace
{

using formats::PhysicsElementDesc;
using formats::PhysicsKind;
using formats::PhysicsRigidBodyDesc;
using formats::PhysicsShapeDesc;
using formats::PuppetPhysicsWriter;

constexpr float kPi = 3.14159265f;

// A definition of one element with the given kind part; the element is
// checked to have read whole (the animation after it is found).
std::unique_ptr<PuppetPhysicsDefinition> ReadOne(int32_t typeId, const std::vector<uint8_t>& kind,
                                                 bool expectRead = true)
{
    // The Animation record named After works as a marker behind the element. A kind that reads one
    // byte too few or too many shifts everything behind it, and the lookup of After with length 1
    // then fails.
    PhysicsElementDesc recipe;
    recipe.typeId = typeId;
    recipe.kind = kind;
    const std::vector<uint8_t> bytes =
        PuppetPhysicsWriter().Element(recipe).Animation("After", 1.0f, 0).Build();
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    auto definition = std::make_unique<PuppetPhysicsDefinition>();
    definition->Read(reader);
    EXPECT_EQ(definition->GetAnimationLength(HashName("After")) == 1.0f, expectRead) << typeId;
    EXPECT_FALSE(reader.Failed());
    return definition;
}

// The cast is unchecked, so T has to match the type id the definition was read with. The reference
// points into the definition, which the caller keeps alive for as long as it is used.
template <class T> const T& Only(const PuppetPhysicsDefinition& definition)
{
    return static_cast<const T&>(*definition.GetElement(0));
}

TEST(PhysicsElementKindsTest, EveryKindRefusesAVersionPastItsMaximum)
{
    struct Case
    {
        int32_t typeId;
        uint8_t maxVersion;
    };
    const Case cases[] = {{0, 4},   {1, 1},   {2, 1},   {3, 1},   {4, 1},   {5, 1},   {6, 1},
                          {7, 1},   {8, 1},   {100, 1}, {101, 1}, {102, 1}, {103, 1}, {104, 1},
                          {105, 1}, {250, 4}, {251, 3}, {300, 3}, {301, 1}};
    for (const Case& c : cases)
    {
        // The version byte alone: a refused kind reads nothing more, so the
        // animation count follows straight after it.
        auto refused = ReadOne(c.typeId, PhysicsKind::VersionOnly(c.maxVersion + 1));
        // Refusal does not drop the element: it stays in the list with its type, so the place of
        // elements in the list does not depend on whether their records could be read.
        ASSERT_EQ(refused->GetElements().size(), 1u);
        EXPECT_EQ(static_cast<int32_t>(refused->GetElement(0)->GetType()), c.typeId);
    }
}

TEST(PhysicsElementKindsTest, RigidBodiesReadTheirFieldsByVersion)
{
    PhysicsRigidBodyDesc recipe;
    recipe.bodyType = 2;
    recipe.linearDamping = 0.25f;
    recipe.angularDamping = 0.5f;
    recipe.grabbable = true;
    recipe.fixedRotation = true;
    recipe.launchAngle[0] = 10.0f;
    recipe.launchAngle[1] = 20.0f;
    recipe.launchSpeed[1] = 5.0f;
    recipe.spin[0] = -1.0f;
    recipe.linkTarget = 3;
    // The same recipe is read at each version. Fields newer than the version fall back to their
    // defaults: fixed rotation false below 2, link target -1 below 3, launch and spin ranges 0
    // below 4. The ranges are stored as pairs, so index 0 is the minimum and index 1 the maximum.
    for (uint8_t version = 0; version <= 4; ++version)
    {
        recipe.version = version;
        auto definition = ReadOne(0, PhysicsKind::RigidBody(recipe));
        const auto& body = Only<PhysicsRigidBody>(*definition);
        EXPECT_EQ(body.GetBodyType(), PhysicsBodyType::Animated);
        EXPECT_TRUE(body.IsAnimated());
        EXPECT_EQ(body.GetLinearDamping(), 0.25f);
        EXPECT_EQ(body.GetAngularDamping(), 0.5f);
        EXPECT_TRUE(body.IsGrabbable());
        EXPECT_EQ(body.HasFixedRotation(), version >= 2) << int(version);
        EXPECT_EQ(body.GetLinkTarget(), version >= 3 ? 3 : -1) << int(version);
        EXPECT_EQ(body.GetLaunchAngleMax(), version >= 4 ? 20.0f : 0.0f) << int(version);
        EXPECT_EQ(body.GetLaunchSpeedMax(), version >= 4 ? 5.0f : 0.0f);
        EXPECT_EQ(body.GetSpinMin(), version >= 4 ? -1.0f : 0.0f);
    }
    // Defaults, from an old record with nothing set.
    PhysicsRigidBodyDesc old;
    old.version = 1;
    auto plain = ReadOne(0, PhysicsKind::RigidBody(old));
    EXPECT_FALSE(Only<PhysicsRigidBody>(*plain).IsAnimated());
    EXPECT_EQ(Only<PhysicsRigidBody>(*plain).GetAngularDamping(), 0.01f);
}

TEST(PhysicsElementKindsTest, ShapesReadTheirKindsAndStopAtAnUnknownOne)
{
    PhysicsRigidBodyDesc recipe;
    // The box keeps the recipe's default kind. The category, mask and group have different values,
    // so a swap between them shows, and the negative group shows that it is read with its sign.
    PhysicsShapeDesc box;
    box.material = 2;
    box.x = 0.5f;
    box.angle = 0.25f;
    box.category = 4;
    box.mask = 6;
    box.group = -3;
    box.sensor = true;
    box.width = 3.0f;
    box.height = 4.0f;
    PhysicsShapeDesc sphere;
    sphere.kind = 2;
    sphere.radius = 0.75f;
    PhysicsShapeDesc polygon;
    polygon.kind = 3;
    polygon.vertices = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}};
    recipe.shapes = {box, sphere, polygon};
    auto definition = ReadOne(0, PhysicsKind::RigidBody(recipe));
    const auto& shapes = Only<PhysicsRigidBody>(*definition).GetShapes();
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[0]->GetKind(), PhysicsShapeKind::Box);
    EXPECT_EQ(shapes[0]->GetMaterialIndex(), 2);
    EXPECT_EQ(shapes[0]->GetPose().x, 0.5f);
    EXPECT_EQ(shapes[0]->GetPose().angle, 0.25f);
    EXPECT_EQ(shapes[0]->GetCategoryBits(), 4);
    EXPECT_EQ(shapes[0]->GetMaskBits(), 6);
    EXPECT_EQ(shapes[0]->GetGroupIndex(), -3);
    EXPECT_TRUE(shapes[0]->IsSensor());
    EXPECT_EQ(static_cast<const PhysicsRigidBodyShapeBox&>(*shapes[0]).GetHeight(), 4.0f);
    EXPECT_EQ(shapes[1]->GetKind(), PhysicsShapeKind::Sphere);
    EXPECT_EQ(static_cast<const PhysicsRigidBodyShapeSphere&>(*shapes[1]).GetRadius(), 0.75f);
    EXPECT_EQ(shapes[2]->GetKind(), PhysicsShapeKind::Polygon);
    const auto& vertices =
        static_cast<const PhysicsRigidBodyShapePolygon&>(*shapes[2]).GetVertices();
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices[1].y, 1.0f);

    // Kinds 0 and 4 are unknown. Reading stops there and keeps the shapes before, so of two shapes
    // the good box alone is left.
    for (uint8_t kind : {0, 4})
    {
        PhysicsRigidBodyDesc bad;
        bad.version = 2; // ends at the shapes, so the bad kind byte ends the record
        PhysicsShapeDesc unknown;
        unknown.kind = kind;
        bad.shapes = {box, unknown};
        auto stopped = ReadOne(0, PhysicsKind::RigidBody(bad));
        EXPECT_EQ(Only<PhysicsRigidBody>(*stopped).GetShapes().size(), 1u) << int(kind);
    }
}

TEST(PhysicsElementKindsTest, JointsReadTheirConditionalFieldsByFlag)
{
    // Distance: the length only with bit 1.
    auto noLength = ReadOne(1, PhysicsKind::DistanceJoint(0, 1, {1, 2}, {3, 4}, 5, 0.5f, 1, 9));
    // Flag value 1 lets the joined bodies collide and 2 says that a length follows. The same 9 is
    // passed both times; with flags 1 it is ignored and the length stays at 1, with flags 3 it is
    // read.
    const auto& d1 = Only<PhysicsDistanceJoint>(*noLength);
    EXPECT_TRUE(d1.GetCollideConnected());
    EXPECT_FALSE(d1.HasLength());
    EXPECT_EQ(d1.GetLength(), 1.0f);
    EXPECT_EQ(d1.GetAnchorB().y, 4.0f);
    EXPECT_EQ(d1.GetFrequency(), 5.0f);
    EXPECT_EQ(d1.GetDampingRatio(), 0.5f);
    auto withLength = ReadOne(1, PhysicsKind::DistanceJoint(0, 1, {}, {}, 5, 0.5f, 3, 9));
    EXPECT_TRUE(Only<PhysicsDistanceJoint>(*withLength).HasLength());
    EXPECT_EQ(Only<PhysicsDistanceJoint>(*withLength).GetLength(), 9.0f);

    struct Flags
    {
        uint8_t flags;
        bool limit;
        bool motor;
        bool line;
    };
    // Value 2 is the limit, 4 the motor and 8 the line joint; 14 is all three. 0xF9 sets 8 and the
    // remaining bits but neither 2 nor 4, so it checks that the other bits do not switch anything
    // on.
    for (const Flags& f :
         {Flags{0, false, false, false}, Flags{2, true, false, false}, Flags{4, false, true, false},
          Flags{14, true, true, true}, Flags{0xF9, false, false, true}})
    {
        auto prismatic =
            ReadOne(3, PhysicsKind::PrismaticJoint(2, 3, {1, 1}, {0, 1}, f.flags, -1, 2, 50, 4));
        const auto& p = Only<PhysicsPrismaticJoint>(*prismatic);
        EXPECT_EQ(p.IsLimitEnabled(), f.limit) << int(f.flags);
        EXPECT_EQ(p.IsMotorEnabled(), f.motor) << int(f.flags);
        EXPECT_EQ(p.IsLineJoint(), f.line) << int(f.flags);
        // The limit and motor values count only when their flag is set; otherwise they read as 0,
        // although the recipe passes 2 and 50.
        EXPECT_EQ(p.GetUpperTranslation(), f.limit ? 2.0f : 0.0f);
        EXPECT_EQ(p.GetMaxMotorForce(), f.motor ? 50.0f : 0.0f);
        EXPECT_EQ(p.GetAxis().y, 1.0f);
        auto revolute = ReadOne(4, PhysicsKind::RevoluteJoint(2, 3, {1, 1}, f.flags, -1, 2, 50, 4));
        const auto& r = Only<PhysicsRevoluteJoint>(*revolute);
        EXPECT_EQ(r.IsLimitEnabled(), f.limit);
        EXPECT_EQ(r.IsMotorEnabled(), f.motor);
        EXPECT_EQ(r.GetLowerAngle(), f.limit ? -1.0f : 0.0f);
        EXPECT_EQ(r.GetMotorSpeed(), f.motor ? 4.0f : 0.0f);
    }

    auto friction = ReadOne(2, PhysicsKind::FrictionJoint(4, 5, {1, 0}, {0, 1}, 7, 8, 0));
    EXPECT_EQ(Only<PhysicsFrictionJoint>(*friction).GetBodyA(), 4);
    EXPECT_EQ(Only<PhysicsFrictionJoint>(*friction).GetMaxTorque(), 8.0f);
    EXPECT_FALSE(Only<PhysicsFrictionJoint>(*friction).GetCollideConnected());
    auto pulley = ReadOne(6, PhysicsKind::PulleyJoint(0, 1, {1, 2}, {3, 4}, 1, {5, 6}, {7, 8}, 2));
    EXPECT_EQ(Only<PhysicsPulleyJoint>(*pulley).GetGroundAnchorB().x, 7.0f);
    EXPECT_EQ(Only<PhysicsPulleyJoint>(*pulley).GetRatio(), 2.0f);
    auto gear = ReadOne(7, PhysicsKind::GearJoint(3, 4, -2));
    EXPECT_EQ(Only<PhysicsGearJoint>(*gear).GetJoint2(), 4);
    EXPECT_EQ(Only<PhysicsGearJoint>(*gear).GetRatio(), -2.0f);
}

TEST(PhysicsElementKindsTest, VerletKindsReadTheirRecords)
{
    // The arguments all differ, so two fields read in the wrong order would show. A mass of 0 is
    // passed through as stored, not replaced with a default.
    auto particle = ReadOne(100, PhysicsKind::Particle(0.1f, 0.2f, 0.0f, 7, 2, 3, true, 99, 0.5f));
    const auto& p = Only<VerletParticle>(*particle);
    EXPECT_EQ(p.GetFriction(), 0.1f);
    EXPECT_EQ(p.GetDamping(), 0.2f);
    EXPECT_EQ(p.GetMass(), 0.0f);
    EXPECT_EQ(p.GetSpareValue(), 7.0f);
    EXPECT_EQ(p.GetGrabRadius(), 2.0f);
    EXPECT_EQ(p.GetMaxGrabDistance(), 3.0f);
    EXPECT_TRUE(p.IsGrabbable());
    EXPECT_EQ(p.GetUserValue(), 99u);
    EXPECT_EQ(p.GetGravityScale(), 0.5f);
    auto stick = ReadOne(101, PhysicsKind::Stick(1, 2, 0.5f, 6, 0.75f, 2));
    EXPECT_EQ(Only<VerletStick>(*stick).GetIterations(), 6);
    EXPECT_EQ(Only<VerletStick>(*stick).GetMode(), Verlet::StickMode::OnlyShorter);
    auto spring = ReadOne(102, PhysicsKind::Spring(1, 2, 0.5f, 30));
    EXPECT_EQ(Only<VerletSpring>(*spring).GetStiffness(), 30.0f);
    auto force = ReadOne(103, PhysicsKind::Force(4, -9));
    EXPECT_EQ(Only<VerletForce>(*force).GetStrength(), -9.0f);
    auto pinned = ReadOne(104, PhysicsKind::PositionConstraint(4, true));
    EXPECT_TRUE(Only<VerletPositionConstraint>(*pinned).IsAnimated());
    auto still = ReadOne(104, PhysicsKind::PositionConstraint(4, false));
    EXPECT_FALSE(Only<VerletPositionConstraint>(*still).IsAnimated());
    auto onBody = ReadOne(105, PhysicsKind::BodyConstraint(4, 6));
    EXPECT_EQ(Only<VerletBodyConstraint>(*onBody).GetBody(), 6);
}

TEST(PhysicsElementKindsTest, BonesReadRootAndAnimatedFromTheirVersions)
{
    // The three flags are passed as true each time. The first counts in each version, root from
    // version 2 and animated from version 3; before that they read as false.
    for (uint8_t version = 0; version <= 3; ++version)
    {
        auto definition = ReadOne(300, PhysicsKind::Bone(version, 5, true, true, true));
        const auto& bone = Only<BoneElement>(*definition);
        EXPECT_EQ(bone.GetLinkTarget(), 5);
        EXPECT_TRUE(bone.GetFlag());
        EXPECT_EQ(bone.IsRoot(), version >= 2) << int(version);
        EXPECT_EQ(bone.IsAnimated(), version >= 3) << int(version);
    }
    auto link = ReadOne(301, PhysicsKind::BoneTwoVerletLink(1, 2, 3));
    EXPECT_EQ(Only<BoneTwoVerletLinkElement>(*link).GetParticleB(), 3);
}

TEST(PhysicsElementKindsTest, NodeLinksReadTheirRotationModeByVersion)
{
    struct Case
    {
        uint8_t version;
        bool flag;
        int32_t mode;
        PuppetLinkRotationMode expected;
    };
    // Version 0 has no rotation choice and gives Fixed. Version 1 has a bool, where true means
    // FollowSource. Version 2 has the bool and an int32, and the int32 wins; version 3 has the
    // int32 alone.
    const Case cases[] = {
        {0, false, 0, PuppetLinkRotationMode::Fixed},
        {1, true, 0, PuppetLinkRotationMode::FollowSource},
        {2, true, 2, PuppetLinkRotationMode::DirectionOfTravel}, // the int32 counts
        {2, false, 1, PuppetLinkRotationMode::FollowSource},
        {3, true, 0, PuppetLinkRotationMode::Fixed}, // no bool in the record
    };
    for (const Case& c : cases)
    {
        auto definition =
            ReadOne(251, PhysicsKind::NodeLink(c.version, 2, "Head", 4, c.flag, c.mode, 6, 0));
        const auto& link = Only<PuppetNodeLink>(*definition);
        EXPECT_EQ(link.GetRotationMode(), c.expected) << int(c.version);
        EXPECT_EQ(link.GetPuppetElement(), 2);
        EXPECT_EQ(link.GetNodeHash(), HashName("Head"));
        EXPECT_EQ(link.GetSource(), 4);
        EXPECT_EQ(link.GetLookAtTarget(), 6);
        EXPECT_EQ(link.GetScaleMode(), PuppetLinkScaleMode::None);
        EXPECT_EQ(link.GetScaleMax(), 2.0f);
    }
    // Scale mode 2 is StretchX. The three numbers at the end are the factor, the minimum and the
    // maximum scale.
    auto scaled =
        ReadOne(251, PhysicsKind::NodeLink(3, 0, "Arm", 1, false, 1, -1, 2, 1.5f, 0.25f, 4));
    EXPECT_EQ(Only<PuppetNodeLink>(*scaled).GetScaleMode(), PuppetLinkScaleMode::StretchX);
    EXPECT_EQ(Only<PuppetNodeLink>(*scaled).GetScaleFactor(), 1.5f);
    EXPECT_EQ(Only<PuppetNodeLink>(*scaled).GetScaleMin(), 0.25f);
}

TEST(PhysicsElementKindsTest, LookAtTransformsStretchTowardsTheTarget)
{
    struct Case
    {
        int32_t scaleMode;
        Vector2 target;
        Vector2 expectedScale;
    };
    // The rest length passed below is 2 and the factor 1, so the ratio is the target's distance
    // divided by 2: a target at 3 gives 1.5. The range is 0.5 to 2. A target on the node has
    // distance 0, hence ratio 0, raised to 0.5.
    const Case cases[] = {
        {1, {8.0f, 0.0f}, {2.0f, 2.0f}}, // ratio 4, clamped to the maximum
        {1, {0.5f, 0.0f}, {0.5f, 0.5f}}, // ratio 0.25, raised to the minimum
        {1, {3.0f, 0.0f}, {1.5f, 1.5f}}, // within the range
        {2, {3.0f, 0.0f}, {1.5f, 1.0f}}, // x only
        {3, {3.0f, 0.0f}, {1.0f, 1.5f}}, // y only
        {0, {8.0f, 0.0f}, {1.0f, 1.0f}}, // none
        {9, {8.0f, 0.0f}, {1.0f, 1.0f}}, // unknown: none
        {1, {0.0f, 0.0f}, {0.5f, 0.5f}}, // on top of the node
    };
    for (const Case& c : cases)
    {
        auto definition = ReadOne(
            251, PhysicsKind::NodeLink(3, 0, "N", 1, false, 1, 2, c.scaleMode, 1.0f, 0.5f, 2.0f));
        const auto& link = Only<PuppetNodeLink>(*definition);
        Vector2 position;
        Vector2 scale;
        float angle = 0.0f;
        ComputeLookAtTransform({}, {}, c.target, 0.0f, 2.0f, link, position, angle, scale);
        EXPECT_FLOAT_EQ(scale.x, c.expectedScale.x) << c.scaleMode << " " << c.target.x;
        EXPECT_FLOAT_EQ(scale.y, c.expectedScale.y) << c.scaleMode << " " << c.target.x;
    }

    // The offset carried into the frame, the look angle plus the offset.
    auto definition = ReadOne(251, PhysicsKind::NodeLink(3, 0, "N", 1, false, 1, 2, 0));
    // The frame is at (1, 1), turned a quarter. The offset (2, 0) turns into (0, 2), so the node
    // lands at (1, 3). From there the target (1, 0) lies straight down, at -pi / 2, and 0.25 is
    // added. The frame's own turn does not enter the angle. Scale mode 0 leaves the scale at 1, so
    // the length 0 passed here has no effect.
    Vector2 position;
    Vector2 scale;
    float angle = 0.0f;
    ComputeLookAtTransform({1.0f, 1.0f, kPi / 2.0f}, {2.0f, 0.0f, 0.0f}, {1.0f, 0.0f}, 0.25f, 0.0f,
                           Only<PuppetNodeLink>(*definition), position, angle, scale);
    EXPECT_NEAR(position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(position.y, 3.0f, 1e-5f);
    EXPECT_NEAR(angle, -kPi / 2.0f + 0.25f, 1e-5f);
    EXPECT_EQ(scale.x, 1.0f);
}

TEST(PhysicsElementKindsTest, PuppetElementsMapAnimationsAndPreloadTheirPuppet)
{
    // Fall is mapped twice and the later entry, Crumple, is the one that holds. The number at the
    // end is the play mode, where 4 is play-to-target.
    const std::vector<formats::PhysicsMappingDesc> mappings = {
        {"Fall", "Tumble", 1}, {"Rise", "Stand", 3}, {"Fall", "Crumple", 4}};
    struct Case
    {
        uint8_t version;
        float depth;
        uint32_t fall;
        PuppetPlayMode fallMode;
    };
    // Version 2 adds the depth offset, 3 the mappings and 4 their play modes. Where a record has
    // no mapping for a name the lookup gives Idle, looping.
    const Case cases[] = {
        {1, 0.0f, HashName("Idle"), kPuppetPlayLoop},
        {2, 0.5f, HashName("Idle"), kPuppetPlayLoop},        // no mappings yet
        {3, 0.5f, HashName("Crumple"), kPuppetPlayLoop},     // no play mode yet
        {4, 0.5f, HashName("Crumple"), kPuppetPlayToTarget}, // the later one replaces
    };
    for (const Case& c : cases)
    {
        auto definition = ReadOne(
            250, PhysicsKind::Puppet(c.version, "DATA:Puppets/Ragdoll.pup", 0.5f, mappings));
        const auto& element = Only<PuppetElement>(*definition);
        EXPECT_EQ(element.GetDepthOffset(), c.depth);
        // Both outputs start with values that no expected result has, so a lookup that leaves them
        // unwritten fails.
        uint32_t animation = 0;
        PuppetPlayMode mode = kPuppetPlayOnceRemove;
        element.LookupPhysicsAnimation(HashName("Fall"), animation, mode);
        EXPECT_EQ(animation, c.fall) << int(c.version);
        EXPECT_EQ(mode, c.fallMode) << int(c.version);
        // The outputs still hold the answer for Fall; an unmapped name has to overwrite them with
        // the defaults instead of leaving them alone.
        element.LookupPhysicsAnimation(HashName("Unmapped"), animation, mode);
        EXPECT_EQ(animation, HashName("Idle"));
        EXPECT_EQ(mode, kPuppetPlayLoop);
    }

    auto named = ReadOne(250, PhysicsKind::Puppet(4, "DATA:Puppets/Ragdoll.pup", 0.0f, {}));
    uint32_t expectedId = 0;
    GetFilenameId(expectedId, "DATA:Puppets/Ragdoll.pup");
    // Id 0 is what an element without a puppet reports, so the expected id is first checked to be
    // something else.
    EXPECT_NE(expectedId, 0u);
    EXPECT_EQ(Only<PuppetElement>(*named).GetPuppetFileId(), expectedId);
    fjtest::RecordingRenderBuffer buffer;
    named->GetElement(0)->CollectPreloads(ObjectId(7), buffer);
    ASSERT_EQ(buffer.Count("PreloadResourceMessage"), 1);
    EXPECT_EQ(buffer.Commands()[0].resource, expectedId);
    EXPECT_EQ(buffer.Commands()[0].ints[0], static_cast<uint32_t>(PreloadResourceType::Puppet));

    // No puppet, no preload; other kinds preload nothing.
    auto empty = ReadOne(250, PhysicsKind::Puppet(4, "", 0.0f, {}));
    EXPECT_EQ(Only<PuppetElement>(*empty).GetPuppetFileId(), 0u);
    fjtest::RecordingRenderBuffer none;
    empty->GetElement(0)->CollectPreloads(ObjectId(7), none);
    named->GetElement(0)->GetType();
    auto bone = ReadOne(300, PhysicsKind::Bone(3, -1, false, false, false));
    bone->GetElement(0)->CollectPreloads(ObjectId(7), none);
    EXPECT_TRUE(none.Commands().empty());
}

TEST(PhysicsElementKindsTest, PushesEvaluateTheCurveOfTheirAnimation)
{
    // This curve is the one that ends up in use: it comes last in the list below, and the later
    // Blast entry replaces the earlier one. It rises from 0 to 4 between times 0 and 1, so 0.5
    // gives 2, where the replaced curve would give 10.
    formats::CurveWriter first;
    first.Record<float>({{0.0f, 0.0f, 1.0f}, {1.0f, 4.0f, 1.0f}}, 2, 0);
    formats::CurveWriter replaced;
    replaced.Record<float>({{0.0f, 10.0f, 1.0f}}, 2, 0);
    formats::CurveWriter other;
    other.Record<float>({{0.0f, 3.0f, 1.0f}}, 2, 0);
    auto definition = ReadOne(
        8, PhysicsKind::Push(
               2.5f, 7,
               {{"Blast", replaced.Bytes()}, {"Wind", other.Bytes()}, {"Blast", first.Bytes()}}));
    const auto& push = Only<PhysicsPush>(*definition);
    EXPECT_EQ(push.GetRadius(), 2.5f);
    EXPECT_EQ(push.GetSpareValue(), 7);
    EXPECT_FLOAT_EQ(push.Evaluate(HashName("Blast"), 0.5f), 2.0f);
    EXPECT_FLOAT_EQ(push.Evaluate(HashName("Wind"), 0.5f), 3.0f);
    EXPECT_EQ(push.Evaluate(HashName("Calm"), 0.5f), 0.0f);
}

TEST(PhysicsElementKindsTest, BodyTypesMapToBox2D)
{
    struct Case
    {
        int32_t bodyType;
        bool hasSensor;
        b2BodyType expected;
    };
    // 0, 1 and 2 map to static, dynamic and kinematic, and other numbers fall back to static. An
    // animated body with a sensor becomes dynamic instead: Box2D makes contacts only where at
    // least one body is dynamic, so a kinematic sensor would miss static and kinematic bodies.
    const Case cases[] = {{0, false, b2_staticBody},  {0, true, b2_staticBody},
                          {1, false, b2_dynamicBody}, {2, false, b2_kinematicBody},
                          {2, true, b2_dynamicBody},  {7, false, b2_staticBody},
                          {-1, true, b2_staticBody}};
    for (const Case& c : cases)
    {
        PhysicsRigidBodyDesc recipe;
        recipe.bodyType = c.bodyType;
        auto definition = ReadOne(0, PhysicsKind::RigidBody(recipe));
        EXPECT_EQ(Only<PhysicsRigidBody>(*definition).GetBox2DType(c.hasSensor), c.expected)
            << c.bodyType << c.hasSensor;
    }
}

// The simulation's world: gravity (0, -25), sleeping allowed, a static
// ground along y = 0.
struct PhysicsElementKindsTestWorld
{
    PhysicsElementKindsTestWorld() : world(b2Vec2(0.0f, -25.0f))
    {
        world.SetAllowSleeping(true);
        b2BodyDef groundDef;
        // The default b2BodyDef is static and at the origin. The world owns the body, so ground is
        // not deleted here.
        ground = world.CreateBody(&groundDef);
        b2EdgeShape edge;
        edge.SetTwoSided(b2Vec2(-50.0f, 0.0f), b2Vec2(50.0f, 0.0f));
        ground->CreateFixture(&edge, 0.0f);
    }

    // A dynamic body at (x, y) with the shape's fixture, or null when the
    // shape made none.
    b2Body* Drop(const PhysicsRigidBodyShape& shape, float x, float y, float scale, bool mirror)
    {
        // Storage for the two shape types. MakeShape fills one of them and points made at it, so
        // made is valid only while these locals are. CreateFixture copies the shape, so they may
        // go when the method returns.
        b2PolygonShape polygon;
        b2CircleShape circle;
        const b2Shape* made = nullptr;
        if (!shape.MakeShape(scale, mirror, polygon, circle, made))
        {
            // Returned before the body is made, so a skipped shape leaves nothing in the world.
            return nullptr;
        }
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(x, y);
        b2Body* body = world.CreateBody(&def);
        b2FixtureDef fixture;
        fixture.shape = made;
        // With density 1 the mass equals the area, which lets the tests check a shape's size
        // through GetMass.
        fixture.density = 1.0f;
        fixture.friction = 0.9f;
        body->CreateFixture(&fixture);
        return body;
    }

    void Settle()
    {
        // Ten seconds of simulated time. A fall from height 3 under gravity 25 takes about half a
        // second, and Box2D puts a body to sleep only after it has been still for another half
        // second.
        for (int step = 0; step < 600; ++step)
        {
            world.Step(1.0f / 60.0f, 4, 4);
        }
    }

    b2World world;
    b2Body* ground = nullptr;
};

std::unique_ptr<PuppetPhysicsDefinition> ReadShape(const PhysicsShapeDesc& shape)
{
    PhysicsRigidBodyDesc recipe;
    recipe.shapes.push_back(shape);
    return ReadOne(0, PhysicsKind::RigidBody(recipe));
}

const PhysicsRigidBodyShape& FirstShape(const PuppetPhysicsDefinition& definition)
{
    // Expects that the shape was read; an empty list has no element 0. The reference is into the
    // definition, so a temporary one must not be passed and the result kept.
    return *Only<PhysicsRigidBody>(definition).GetShapes()[0];
}

TEST(PhysicsElementKindsTest, ShapesComeToRestOnTheGroundAndSleep)
{
    PhysicsShapeDesc box;
    box.width = 2.0f;
    box.height = 1.0f;
    box.y = 0.5f; // the body's origin sits at the box's bottom edge
    PhysicsShapeDesc sphere;
    sphere.kind = 2;
    sphere.radius = 0.5f;
    PhysicsShapeDesc triangle; // clockwise, as files store polygons
    triangle.kind = 3;
    triangle.vertices = {{-1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}};
    struct Case
    {
        const char* name;
        PhysicsShapeDesc shape;
        float scale;
        bool mirror;
        float restY; // the body origin's height at rest
        float mass;
    };
    // Mass is area: the box is 2 by 1, at scale 2 it is 4 by 2, so 8. The triangle has area 1, and
    // 4 at scale 2. The sphere ignores the scale of 3 and keeps radius 0.5, so pi / 4, and its
    // centre rests 0.5 above the ground.
    const Case cases[] = {
        {"box", box, 2.0f, false, 0.0f, 8.0f},
        {"mirrored box", box, 2.0f, true, 0.0f, 8.0f},
        {"sphere, not scaled", sphere, 3.0f, false, 0.5f, 0.25f * kPi},
        {"triangle", triangle, 1.0f, false, 0.0f, 1.0f},
        {"mirrored triangle", triangle, 1.0f, true, 0.0f, 1.0f},
        {"scaled triangle", triangle, 2.0f, false, 0.0f, 4.0f},
    };
    PhysicsElementKindsTestWorld world;
    std::vector<std::pair<const Case*, b2Body*>> bodies;
    std::vector<std::unique_ptr<PuppetPhysicsDefinition>> keep;
    // Six bodies 12 apart run from x -40 to 20, inside the ground's -50 to 50, and the widest is
    // 4, so none touches another.
    float x = -40.0f;
    for (const Case& c : cases)
    {
        keep.push_back(ReadShape(c.shape));
        b2Body* body = world.Drop(FirstShape(*keep.back()), x, 3.0f, c.scale, c.mirror);
        ASSERT_NE(body, nullptr) << c.name;
        EXPECT_NEAR(body->GetMass(), c.mass, c.mass * 0.02f) << c.name;
        bodies.emplace_back(&c, body);
        x += 12.0f;
    }
    world.Settle();
    for (const auto& [c, body] : bodies)
    {
        EXPECT_FALSE(body->IsAwake()) << c->name;
        // Box2D keeps polygons a skin's width apart.
        EXPECT_NEAR(body->GetPosition().y, c->restY, 0.03f) << c->name;
        EXPECT_NEAR(body->GetAngle(), 0.0f, 0.01f) << c->name;
    }
}

TEST(PhysicsElementKindsTest, ShapesAreScaledMirroredAndPlacedOnTheBody)
{
    // Scale 3 multiplies the box's and the sphere's positions, so (1, 0.5) becomes (3, 1.5) and
    // (1, 2) becomes (3, 6); mirroring negates x only.
    PhysicsShapeDesc box;
    box.width = 2.0f;
    box.height = 1.0f;
    box.x = 1.0f;
    box.y = 0.5f;
    box.angle = 0.3f;
    PhysicsShapeDesc sphere;
    sphere.kind = 2;
    sphere.radius = 0.5f;
    sphere.x = 1.0f;
    sphere.y = 2.0f;
    PhysicsShapeDesc polygon;
    polygon.kind = 3;
    polygon.x = 1.0f; // placed by the pose, which is neither scaled nor mirrored
    polygon.angle = kPi / 2.0f;
    // Scaled by 3 the corners have their mean at (2, 1). A quarter turn takes it to (-1, 2) and
    // the pose's x moves it to (0, 2). Mirrored, (-2, 1) turns to (-1, -2) and ends at (0, -2).
    polygon.vertices = {{0.0f, 0.0f}, {0.0f, 1.0f}, {2.0f, 0.0f}};
    struct Case
    {
        const PhysicsShapeDesc* shape;
        bool mirror;
        Vector2 centre;
        // 0 stands for a polygon result; any other value says that a circle is expected, with this
        // radius.
        float radius;
    };
    // A triangle's centroid is the mean of its corners.
    const Case cases[] = {
        {&box, false, {3.0f, 1.5f}, 0.0f},
        {&box, true, {-3.0f, 1.5f}, 0.0f},
        {&sphere, false, {3.0f, 6.0f}, 0.5f},
        {&sphere, true, {-3.0f, 6.0f}, 0.5f},
        // (0,0) (0,3) (6,0) turned a quarter and moved by (1, 0).
        {&polygon, false, {1.0f - 1.0f, 2.0f}, 0.0f},
        // (0,0) (0,3) (-6,0) turned a quarter and moved by (1, 0).
        {&polygon, true, {1.0f - 1.0f, -2.0f}, 0.0f},
    };
    for (const Case& c : cases)
    {
        auto definition = ReadShape(*c.shape);
        b2PolygonShape polygonShape;
        b2CircleShape circleShape;
        const b2Shape* made = nullptr;
        ASSERT_TRUE(
            FirstShape(*definition).MakeShape(3.0f, c.mirror, polygonShape, circleShape, made));
        if (c.radius > 0.0f)
        {
            ASSERT_EQ(made, &circleShape);
            EXPECT_FLOAT_EQ(circleShape.m_p.x, c.centre.x);
            EXPECT_FLOAT_EQ(circleShape.m_p.y, c.centre.y);
            EXPECT_EQ(circleShape.m_radius, c.radius);
            continue;
        }
        ASSERT_EQ(made, &polygonShape);
        EXPECT_NEAR(polygonShape.m_centroid.x, c.centre.x, 1e-4f) << c.mirror;
        EXPECT_NEAR(polygonShape.m_centroid.y, c.centre.y, 1e-4f) << c.mirror;
        b2MassData mass;
        polygonShape.ComputeMass(&mass, 1.0f);
        // Box2D wants corners counter-clockwise, while files store them clockwise and mirroring
        // reverses them again. A mass above 0 shows that the finished polygon winds the right way
        // in both cases.
        EXPECT_GT(mass.mass, 0.0f);
    }
    // The box turns by its angle, mirrored by the negated one: its first
    // edge normal shows which.
    auto turned = ReadShape(box);
    for (bool mirror : {false, true})
    {
        b2PolygonShape polygonShape;
        b2CircleShape circleShape;
        const b2Shape* made = nullptr;
        ASSERT_TRUE(FirstShape(*turned).MakeShape(1.0f, mirror, polygonShape, circleShape, made));
        // In a box made by Box2D normal 1 points along +x before the turn, so its direction is the
        // box's own angle.
        const float angle = std::atan2(polygonShape.m_normals[1].y, polygonShape.m_normals[1].x);
        EXPECT_NEAR(angle, mirror ? -0.3f : 0.3f, 1e-5f);
    }
}

TEST(PhysicsElementKindsTest, TheMassRuleLeavesOutWhatABodyCouldNotTurnWith)
{
    // What the fuzzer found: a speck the shape maker takes, far from its
    // body's origin, made unmirrored and mirrored on one dynamic body. Box2D
    // would assert on the body's turning inertia; the rule the builder and
    // the fuzz targets share leaves such a fixture out, and lets a body that
    // does not turn, or that has a real shape to turn with, keep it.
    PhysicsShapeDesc speck;
    // At scale 1.5 the speck sits 7500 from the origin, with a mass of about 3e-6. Its inertia
    // about its own centre, near 1.6e-12, is lost in float beside the roughly 177 it has about the
    // body's origin, so subtracting the offset's share need not leave a positive rest.
    speck.kind = 2;
    speck.radius = 0.001f;
    speck.x = 5000.0f;
    PhysicsShapeDesc box;
    struct Case
    {
        const char* name;
        bool withBox;
        bool fixedRotation;
        int fixtures;
    };
    const Case cases[] = {
        {"specks alone", false, false, 0},
        {"specks on a body that does not turn", false, true, 2},
        {"specks after a box at the origin", true, false, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        b2World world(b2Vec2(0.0f, -25.0f));
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.fixedRotation = c.fixedRotation;
        b2Body* body = world.CreateBody(&def);
        // Running total of what the body has been given. Each shape is offered to it before its
        // fixture is made, in the same order and with the same density, so the total stays in step
        // with the body's.
        RigidBodyMass mass;
        int fixtures = 0;
        std::vector<std::pair<std::unique_ptr<PuppetPhysicsDefinition>, bool>> shapes;
        if (c.withBox)
        {
            shapes.emplace_back(ReadShape(box), false);
        }
        shapes.emplace_back(ReadShape(speck), false);
        shapes.emplace_back(ReadShape(speck), true);
        for (const auto& [definition, mirror] : shapes)
        {
            b2PolygonShape polygon;
            b2CircleShape circle;
            const b2Shape* made = nullptr;
            ASSERT_TRUE(FirstShape(*definition).MakeShape(1.5f, mirror, polygon, circle, made));
            if (mass.TryAdd(*made, 1.0f, c.fixedRotation))
            {
                // CreateFixture makes Box2D work out the body's mass again at once, so the
                // question has to be asked before it.
                body->CreateFixture(made, 1.0f);
                ++fixtures;
            }
        }
        EXPECT_EQ(fixtures, c.fixtures);
        world.Step(1.0f / 60.0f, 4, 4);
    }
}

TEST(PhysicsElementKindsTest, ShapesBox2DCannotTakeAreSkippedWithALogLine)
{
    auto polygonOf = [](std::vector<Vector2> vertices)
    {
        PhysicsShapeDesc shape;
        shape.kind = 3;
        shape.vertices = std::move(vertices);
        return shape;
    };
    // Nine corners on the unit circle, 40 degrees apart, one more than Box2D allows in a polygon.
    // polygonOf takes its list by value, so the case table gets a copy and nine can be reused at
    // the end.
    std::vector<Vector2> nine;
    for (int i = 0; i < 9; ++i)
    {
        const float a = -2.0f * kPi * static_cast<float>(i) / 9.0f; // clockwise
        nine.push_back({std::cos(a), std::sin(a)});
    }
    PhysicsShapeDesc flatBox;
    flatBox.width = 0.0f;
    PhysicsShapeDesc insideOut; // what the fuzzer found: Box2D asserts on it
    insideOut.width = -2.0f;
    // The width is negative as in the inside-out box, but the expected message is about reach, so
    // the check for reach comes before the one for area.
    PhysicsShapeDesc hugeBox;
    hugeBox.width = -9.8e33f;
    hugeBox.height = 5.4e11f;
    PhysicsShapeDesc farBox;
    farBox.x = 1e9f;
    PhysicsShapeDesc noRadius;
    noRadius.kind = 2;
    noRadius.radius = 0.0f;
    PhysicsShapeDesc hugeCircle;
    hugeCircle.kind = 2;
    hugeCircle.radius = 1e30f;
    struct Case
    {
        const char* name;
        PhysicsShapeDesc shape;
        float scale;
        const char* logged;
    };
    // Welded: Box2D merges corners closer than half its linear slop of 0.005, so corners 0.001
    // apart collapse into one point. Not a number: NaN fails each ordering comparison, so a reach
    // test has to be written to refuse it, not just to look for values that are too large.
    const Case cases[] = {
        {"nine vertices", polygonOf(nine), 1.0f, "more than the 8"},
        {"two vertices", polygonOf({{0, 0}, {1, 0}}), 1.0f, "degenerate"},
        {"no vertices", polygonOf({}), 1.0f, "degenerate"},
        {"collinear", polygonOf({{0, 0}, {1, 1}, {2, 2}}), 1.0f, "degenerate"},
        {"one point", polygonOf({{1, 1}, {1, 1}, {1, 1}, {1, 1}}), 1.0f, "degenerate"},
        {"welded", polygonOf({{0, 0}, {0.001f, 0}, {0, 0.001f}}), 1.0f, "degenerate"},
        {"scaled to nothing", polygonOf({{0, 0}, {0, 1}, {1, 0}}), 0.0f, "degenerate"},
        {"not a number", polygonOf({{0, 0}, {0, NAN}, {1, 0}}), 1.0f, "reaches beyond"},
        {"huge polygon", polygonOf({{0, 0}, {0, 1e20f}, {1e20f, 0}}), 1.0f, "reaches beyond"},
        {"flat box", flatBox, 1.0f, "no area"},
        {"inside-out box", insideOut, 1.0f, "no area"},
        {"huge box", hugeBox, 1.0f, "reaches beyond"},
        {"far box", farBox, 1.0f, "reaches beyond"},
        {"huge circle", hugeCircle, 1.0f, "reaches beyond"},
        {"box scaled to nothing", PhysicsShapeDesc{}, 0.0f, "no area"},
        {"circle of radius 0", noRadius, 1.0f, "radius"},
    };
    PhysicsElementKindsTestWorld world;
    for (const Case& c : cases)
    {
        // Made anew for each case, so a line from an earlier case cannot satisfy the search. It is
        // in place before the shape is read and made.
        fjtest::LogCapture log;
        auto definition = ReadShape(c.shape);
        EXPECT_EQ(world.Drop(FirstShape(*definition), 0.0f, 2.0f, c.scale, false), nullptr)
            << c.name;
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << c.name << ": " << log.Text();
        EXPECT_NE(log.Text().find("skipped"), std::string::npos) << c.name;
    }
    // Eight vertices are Box2D's limit and build.
    nine.pop_back();
    // Dropping the ninth corner leaves a gap in the circle, but the eight left are still convex
    // and clockwise.
    auto eight = ReadShape(polygonOf(nine));
    b2Body* body = world.Drop(FirstShape(*eight), 0.0f, 2.0f, 1.0f, false);
    ASSERT_NE(body, nullptr);
    // The count of 8 shows that no corner was merged or lost on the way. The cast is good because
    // the shape was read as kind 3.
    EXPECT_EQ(static_cast<b2PolygonShape*>(body->GetFixtureList()->GetShape())->m_count, 8);
}

} // namespace
