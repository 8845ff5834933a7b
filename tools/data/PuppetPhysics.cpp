// The enemies' ragdolls. Positions are in the figures' rig, standing at 0
// and 1.6 high (the builder scales them by the enemy's size), angles in
// radians counter-clockwise from +x; a node link stands where its node rests
// in the rig, so the node keeps its place on the body that carries it.
#include "tools/data/PuppetPhysics.h"

#include "formats/CurveWriter.h"
#include "formats/PuppetPhysicsWriter.h"
#include "tools/data/PartMakers.h"

namespace tools::sample
{
namespace
{

using formats::PhysicsElementDesc;
using formats::PhysicsKind;
using formats::PhysicsRigidBodyDesc;
using formats::PhysicsShapeDesc;
using formats::PhysicsTrackDesc;

// A quarter turn each way, in radians. The puppet's bone parts take degrees, so a link at kUp goes
// with a bone at 90 and one at kDown with a bone at -90, as "bowNode" and "hoodNode" do with the
// parts in ArcherGear.
constexpr float kUp = 1.5707963f;
constexpr float kDown = -1.5707963f;

// Limbs of one body never collide with each other.
constexpr int16_t kOwnGroup = -1;

// Element type ids.
constexpr int32_t kBody = 0;
constexpr int32_t kDistance = 1;
constexpr int32_t kFriction = 2;
constexpr int32_t kPrismatic = 3;
constexpr int32_t kRevolute = 4;
constexpr int32_t kWeld = 5;
constexpr int32_t kPulley = 6;
constexpr int32_t kGear = 7;
constexpr int32_t kPush = 8;
// From here to kTied the ids belong to the cloth: point masses, and the sticks, springs, forces
// and constraints that act on them instead of on rigid bodies.
constexpr int32_t kParticle = 100;
constexpr int32_t kStick = 101;
constexpr int32_t kSpring = 102;
constexpr int32_t kForce = 103;
constexpr int32_t kPinned = 104;
constexpr int32_t kTied = 105;
constexpr int32_t kPuppet = 250;
constexpr int32_t kNodeLink = 251;
constexpr int32_t kBone = 300;
constexpr int32_t kBoneOnParticles = 301;

// Joint flags.
constexpr uint8_t kLimit = 2;
// Combined with `|`: the soldier's front hip has both flags, while the archer's bow pivot has only
// the motor and so passes 0 for both limits.
constexpr uint8_t kMotor = 4;

// Node link rotation modes: follow the source, or turn along its travel.
constexpr int32_t kFollow = 1;
// Used for the quiver alone; every other link follows its source's rotation.
constexpr int32_t kAlongTravel = 2;

// Physics animation modes: once and held.
constexpr int32_t kOnceHeld = 1;
// Puppet play modes.
constexpr int32_t kPuppetLoop = 0;
constexpr int32_t kPuppetOnceHold = 1;

// The type id and the `kind` bytes arrive separately and nothing here checks that they agree, so
// kRevolute must come with RevoluteJoint's bytes and so on. Tracks are not set here: an element
// that moves on a timeline gets them from the caller before it is handed to the writer.
PhysicsElementDesc Element(int32_t type, const char* name, std::vector<uint8_t> kind,
                           float x = 0.0f, float y = 0.0f, float angle = 0.0f)
{
    PhysicsElementDesc e;
    e.typeId = type;
    e.name = name;
    e.x = x;
    e.y = y;
    e.angle = angle;
    e.kind = std::move(kind);
    return e;
}

// Every shape in both ragdolls starts here, which is what puts them all in kOwnGroup; one built
// without it would lack that group and could push against its own neighbours.
PhysicsShapeDesc Shape(uint8_t kind)
{
    PhysicsShapeDesc s;
    s.kind = kind;
    s.group = kOwnGroup;
    return s;
}

// Takes full sizes, where Tapered takes halves: the soldier's back thigh, a box 0.4 high, is as
// long as the front one, tapered with a half length of 0.2.
PhysicsShapeDesc BoxShape(float width, float height)
{
    PhysicsShapeDesc s = Shape(1);
    s.width = width;
    s.height = height;
    return s;
}

PhysicsShapeDesc Ball(float radius)
{
    PhysicsShapeDesc s = Shape(2);
    s.radius = radius;
    return s;
}

// A limb tapering to its lower end, clockwise as files store polygons.
PhysicsShapeDesc Tapered(float halfTop, float halfBottom, float halfLength)
{
    PhysicsShapeDesc s = Shape(3);
    // Top left, top right, bottom right, bottom left, around the body's own middle. Tapered(0.08,
    // 0.06, 0.2) gives (-0.08, 0.2), (0.08, 0.2), (0.06, -0.2), (-0.06, -0.2). A new corner has to
    // keep this turning order.
    s.vertices = {{-halfTop, halfLength},
                  {halfTop, halfLength},
                  {halfBottom, -halfLength},
                  {-halfBottom, -halfLength}};
    return s;
}

// Type 1, the default, is for bodies that fall and swing. The archer's rig also passes 0 for the
// static stake and 2 for the hand, which a track carries.
std::vector<uint8_t> Body(std::vector<PhysicsShapeDesc> shapes, int32_t type = 1)
{
    PhysicsRigidBodyDesc body;
    body.version = 4;
    body.bodyType = type;
    body.linearDamping = 0.1f;
    body.angularDamping = 0.5f;
    body.shapes = std::move(shapes);
    return PhysicsKind::RigidBody(body);
}

// Held still over the whole "Idle" at its own place, or moved from there to
// (x1, y1).
PhysicsTrackDesc Still(float x, float y, float angle)
{
    // Start and end are the same, so the element is held for the full length. The name and the
    // length must match the "Idle" that the ragdoll declares with Animation.
    return {"Idle", {x, y}, {x, y}, angle, angle, kRagdollIdleLength};
}
PhysicsTrackDesc Sinking(float x, float y, float x1, float y1)
{
    // The angle stays 0 throughout. The start should be the element's own resting place, or it
    // would jump when the ragdoll begins.
    return {"Idle", {x, y}, {x1, y1}, 0.0f, 0.0f, kRagdollIdleLength};
}

// `puppet` and `source` are element indices, not names, and `node` must be a bone of the puppet
// that element shows. By default the node looks at nothing (-1) and its scale mode is 0.
std::vector<uint8_t> Link(int32_t puppet, const char* node, int32_t source,
                          int32_t rotation = kFollow, int32_t lookAt = -1, int32_t scale = 0)
{
    return PhysicsKind::NodeLink(3, puppet, node, source, false, rotation, lookAt, scale, 1.0f,
                                 0.5f, 1.5f);
}

} // namespace

// Bodies for the torso, head and legs are joined where the limbs meet, and node links then carry
// the puppet's bones along with them. `puppet` must therefore have the nodes Torso, Head,
// LegFront, LegBack, ShinFront and ShinBack, and an animation "Ragdoll", which is played once and
// held.
std::vector<uint8_t> SoldierRagdoll(const char* puppet)
{
    // The element indices, in the order written.
    enum : int32_t
    {
        // Joints and links refer to elements by these numbers, so the list must match the order of
        // the Element calls below: Torso is 0 and Puppet 14. An element added in the middle needs
        // its name at the same spot here. The node links come last and need no names, as nothing
        // refers to them.
        Torso,
        Head,
        ThighFront,
        ThighBack,
        ShinFront,
        ShinBack,
        Neck,
        HipFront,
        HipBack,
        KneeFront,
        KneeBack,
        Hobble,
        HeadDrag,
        Shove,
        Puppet,
    };
    // Filled in by hand because Body offers no launch or spin; it also damps turning less, 0.3
    // against 0.5 for the other limbs.
    PhysicsRigidBodyDesc torso;
    torso.version = 4;
    torso.linearDamping = 0.1f;
    torso.angularDamping = 0.3f;
    torso.shapes = {BoxShape(0.32f, 0.6f)};
    // Thrown back and up a little, turning over.
    torso.launchAngle[0] = 100.0f;
    // Launch angles are in degrees, unlike the elements' radians. Past 90 the throw leans towards
    // -x: at 130 degrees and speed 2 it is about 1.3 back and 1.5 up.
    torso.launchAngle[1] = 130.0f;
    torso.launchSpeed[0] = 1.0f;
    torso.launchSpeed[1] = 2.0f;
    // The range spans zero, so a body may turn over either way.
    torso.spin[0] = -1.5f;
    torso.spin[1] = 1.5f;
    // The strength falls from 0.6 to nothing by 0.12 seconds, less than a tenth of the 1.5 that
    // "Idle" lasts.
    const std::vector<uint8_t> shove =
        formats::CurveWriter()
            .Record<float>({{0.0f, 0.6f, 1.0f}, {0.12f, 0.0f, 1.0f}}, 2, 0)
            .Bytes();

    formats::PuppetPhysicsWriter w;
    w.Version(1).Material("flesh", 1.0f, 0.1f, 0.7f).Material("bone", 1.5f, 0.3f, 0.5f);
    // Limbs stack upwards and meet at their joints: shins from 0.04 to 0.42, thighs to 0.82, the
    // torso from 0.75 to 1.35 and the head from 1.32. Moving a body or changing its size means
    // moving its joint anchors and node links too. The front knee bends from 0 to 1.6, while the
    // back one is welded stiff, and the hobble keeps the shins from straying far apart.
    w.Element(Element(kBody, "torso", PhysicsKind::RigidBody(torso), 0.0f, 1.05f))
        .Element(Element(kBody, "head", Body({Ball(0.15f)}), 0.0f, 1.47f))
        .Element(Element(kBody, "thighFront", Body({Tapered(0.08f, 0.06f, 0.2f)}), 0.05f, 0.62f))
        .Element(Element(kBody, "thighBack", Body({BoxShape(0.14f, 0.4f)}), -0.05f, 0.62f))
        .Element(Element(kBody, "shinFront", Body({BoxShape(0.12f, 0.38f)}), 0.05f, 0.23f))
        .Element(Element(kBody, "shinBack", Body({Tapered(0.06f, 0.07f, 0.19f)}), -0.05f, 0.23f))
        .Element(
            Element(kRevolute, "neck",
                    PhysicsKind::RevoluteJoint(Torso, Head, {0.0f, 1.33f}, kLimit, -0.5f, 0.5f)))
        .Element(Element(kRevolute, "hipFront",
                         PhysicsKind::RevoluteJoint(Torso, ThighFront, {0.05f, 0.82f},
                                                    kLimit | kMotor, -1.2f, 0.8f, 3.0f, 0.0f)))
        .Element(Element(
            kRevolute, "hipBack",
            PhysicsKind::RevoluteJoint(Torso, ThighBack, {-0.05f, 0.82f}, kLimit, -1.2f, 0.8f)))
        .Element(Element(
            kRevolute, "kneeFront",
            PhysicsKind::RevoluteJoint(ThighFront, ShinFront, {0.05f, 0.42f}, kLimit, 0.0f, 1.6f)))
        .Element(Element(kWeld, "kneeBack",
                         PhysicsKind::WeldJoint(ThighBack, ShinBack, {-0.05f, 0.42f}, 0)))
        .Element(Element(kDistance, "hobble",
                         PhysicsKind::DistanceJoint(ShinFront, ShinBack, {0.0f, -0.15f},
                                                    {0.0f, -0.15f}, 2.0f, 0.5f, 0)))
        .Element(Element(
            kFriction, "headDrag",
            PhysicsKind::FrictionJoint(Torso, Head, {0.0f, 0.0f}, {0.0f, 0.0f}, 0.5f, 0.2f, 0)))
        // As the body goes down its limbs are shoved out from its middle, a
        // little and briefly (the push acts on every update it lasts), so
        // that it falls loose instead of folding where it stood.
        .Element(
            Element(kPush, "shove", PhysicsKind::Push(1.2f, 0xFFFF, {{"Idle", shove}}), 0.0f, 0.6f))
        .Element(
            Element(kPuppet, "puppet",
                    PhysicsKind::Puppet(4, puppet, 0.0f, {{"Idle", "Ragdoll", kPuppetOnceHold}})))
        .Element(Element(kNodeLink, "torsoNode", Link(Puppet, "Torso", Torso), 0.0f, 0.82f, kUp))
        .Element(Element(kNodeLink, "headNode", Link(Puppet, "Head", Head), 0.0f, 1.29f, kUp))
        .Element(Element(kNodeLink, "legFrontNode", Link(Puppet, "LegFront", ThighFront), 0.05f,
                         0.82f, kDown))
        .Element(Element(kNodeLink, "legBackNode", Link(Puppet, "LegBack", ThighBack), -0.05f,
                         0.82f, kDown))
        .Element(Element(kNodeLink, "shinFrontNode", Link(Puppet, "ShinFront", ShinFront), 0.05f,
                         0.42f, kDown))
        .Element(Element(kNodeLink, "shinBackNode", Link(Puppet, "ShinBack", ShinBack), -0.05f,
                         0.42f, kDown))
        .Animation("Idle", kRagdollIdleLength, kOnceHeld);
    return w.Build();
}

// Two rigs share one "Idle". The bow and quiver hang on joints off a static stake. The hood is a
// chain of four particles, its top pinned to a sinking point and its third particle tied to the
// sinking hand. Links carry both over to the bones of ArcherGear's puppet.
std::vector<uint8_t> ArcherRagdoll()
{
    enum : int32_t
    {
        // As in SoldierRagdoll, these must follow the order of the Element calls, from Hand at 0
        // to Puppet at 21. The gear joint and the puppet are both named "gear", so only the index
        // tells them apart here.
        Hand,
        Stake,
        Bow,
        Quiver,
        BowPivot,
        QuiverSlide,
        Gear,
        Pulley,
        HoodTop,
        HoodMiddle,
        HoodLow,
        HoodTip,
        Seam,
        Stretch,
        Hem,
        Wind,
        Pin,
        Cord,
        Crown,
        Tail,
        TailOnCloth,
        Puppet,
    };
    // Its track takes it from its resting place down to (0.3, 0.3), and the cord makes the low end
    // of the hood go with it.
    PhysicsElementDesc hand = Element(kBody, "hand", Body({BoxShape(0.06f, 0.06f)}, 2), 0.1f, 1.0f);
    hand.tracks = {Sinking(0.1f, 1.0f, 0.3f, 0.3f)};
    // Where the archer falls his bow tips over about its foot and his quiver
    // slides down its strap, each on a stake in the ground: a gear couples
    // only joints off a static body, so the two turn and slide together.
    PhysicsShapeDesc peg = BoxShape(0.04f, 0.04f);
    // A sensor notices contact but pushes nothing away, so the peg serves only as an anchor for
    // the joints.
    peg.sensor = true;
    const PhysicsElementDesc stake = Element(kBody, "stake", Body({peg}, 0), 0.3f, 0.05f);
    // Equal halves make a straight rod. Centred at 1.0 it reaches from 0.55 to 1.45, and
    // "bowPivot" sits at that lower end, 0.55; a longer stave needs the pivot moved.
    PhysicsShapeDesc stave = Tapered(0.03f, 0.03f, 0.45f);
    PhysicsShapeDesc grip = BoxShape(0.08f, 0.1f);
    // An index into the materials in the order they are added below: 0 is wood, 1 leather.
    grip.material = 1;
    PhysicsElementDesc pin =
        Element(kPinned, "pin", PhysicsKind::PositionConstraint(HoodTop, true));
    // Starts exactly where "hoodTop" rests, so the cloth is not tugged at the first moment.
    pin.tracks = {Sinking(-0.08f, 1.45f, -0.3f, 0.4f)};
    // The crown is given -1 where the tail is given HoodMiddle, so it hangs on no particle and its
    // place comes from its track. The hood's node follows it while looking at HoodMiddle.
    PhysicsElementDesc crown =
        Element(kBone, "crown", PhysicsKind::Bone(3, -1, false, true, true), -0.08f, 1.45f, kDown);
    crown.tracks = {Still(-0.08f, 1.45f, kDown)};
    // The hood's particles differ only in mass and place; they rest 0.2 apart in height, from 1.45
    // down to 0.85.
    const auto particle = [](const char* name, float mass, float x, float y)
    {
        return Element(kParticle, name,
                       PhysicsKind::Particle(0.2f, 0.02f, mass, 0.0f, 0.3f, 0.5f, false, 0, 1.0f),
                       x, y);
    };

    formats::PuppetPhysicsWriter w;
    w.Version(1).Material("wood", 0.6f, 0.2f, 0.6f).Material("leather", 0.9f, 0.0f, 0.9f);
    // The quiver's slide runs along +y with limits -0.8 and 0.1, so from 1.1 it can drop to 0.3 or
    // rise to 1.2. The gear takes the pivot and the slide by index, and both are written before
    // it. Along the hood a stick, a spring and a stick join the particles in turn, so the cloth
    // gives in its middle stretch.
    w.Element(hand)
        .Element(stake)
        .Element(Element(kBody, "bow", Body({stave, grip}), 0.3f, 1.0f))
        .Element(Element(kBody, "quiver", Body({BoxShape(0.12f, 0.4f)}), -0.15f, 1.1f))
        .Element(Element(
            kRevolute, "bowPivot",
            PhysicsKind::RevoluteJoint(Stake, Bow, {0.3f, 0.55f}, kMotor, 0.0f, 0.0f, 0.5f, 2.0f)))
        .Element(Element(kPrismatic, "quiverSlide",
                         PhysicsKind::PrismaticJoint(Stake, Quiver, {-0.15f, 1.1f}, {0.0f, 1.0f},
                                                     kLimit, -0.8f, 0.1f)))
        .Element(Element(kGear, "gear", PhysicsKind::GearJoint(BowPivot, QuiverSlide, 0.5f)))
        .Element(Element(kPulley, "pulley",
                         PhysicsKind::PulleyJoint(Bow, Quiver, {0.0f, 0.0f}, {0.0f, 0.0f}, 0,
                                                  {0.3f, 2.0f}, {-0.15f, 2.0f}, 1.0f)))
        .Element(particle("hoodTop", 1.0f, -0.08f, 1.45f))
        .Element(particle("hoodMiddle", 1.0f, -0.12f, 1.25f))
        .Element(particle("hoodLow", 1.0f, -0.15f, 1.05f))
        .Element(particle("hoodTip", 0.5f, -0.17f, 0.85f))
        .Element(Element(kStick, "seam", PhysicsKind::Stick(HoodTop, HoodMiddle, 0.0f, 2, 1.0f, 0)))
        .Element(Element(kSpring, "stretch", PhysicsKind::Spring(HoodMiddle, HoodLow, 0.0f, 0.5f)))
        .Element(Element(kStick, "hem", PhysicsKind::Stick(HoodLow, HoodTip, 0.0f, 2, 0.8f, 1)))
        .Element(Element(kForce, "wind", PhysicsKind::Force(HoodTip, 0.5f)))
        .Element(pin)
        .Element(Element(kTied, "cord", PhysicsKind::BodyConstraint(HoodLow, Hand)))
        .Element(crown)
        .Element(Element(kBone, "tail", PhysicsKind::Bone(3, HoodMiddle, false, false, false),
                         -0.12f, 1.25f, kDown))
        .Element(Element(kBoneOnParticles, "tailOnCloth",
                         PhysicsKind::BoneTwoVerletLink(Tail, HoodLow, HoodTip)))
        .Element(Element(
            kPuppet, "gear",
            PhysicsKind::Puppet(4, kArcherGearPuppet, 0.02f, {{"Idle", "Idle", kPuppetLoop}})))
        .Element(Element(kNodeLink, "bowNode", Link(Puppet, "Bow", Bow), 0.3f, 1.0f, kUp))
        .Element(Element(kNodeLink, "quiverNode", Link(Puppet, "Quiver", Quiver, kAlongTravel),
                         -0.15f, 1.1f, kUp))
        .Element(Element(kNodeLink, "hoodNode", Link(Puppet, "Hood", Crown, kFollow, HoodMiddle, 2),
                         -0.08f, 1.45f, kDown))
        .Element(
            Element(kNodeLink, "tailNode", Link(Puppet, "HoodTail", Tail), -0.12f, 1.25f, kDown))
        .Element(
            Element(kNodeLink, "tipNode", Link(Puppet, "HoodTip", HoodTip), -0.17f, 0.85f, kDown))
        .Animation("Idle", kRagdollIdleLength, kOnceHeld);
    return w.Build();
}

// Each bone rests where ArcherRagdoll's link for it stands: "Bow" at (0.3, 1.0) and 90 degrees, as
// "bowNode" is at kUp. Change one and the other must follow, or the picture shifts off its body.
PuppetEntry ArcherGear()
{
    const char* cloth = "DATA:Textures\\Puppets\\Bow\\Cape.png";
    PuppetEntry p;
    p.path = kArcherGearPuppet;
    p.roles = kRoleIcon;
    // Each picture's angle undoes its bone's, 90 with -90 or -90 with 90, so the images stand
    // upright at rest.
    p.parts = {
        BonePart("Bow", "", 0.3f, 1.0f, 90.0f, 0.1f),
        ImagePart("BowImage", "Bow", "DATA:Textures\\Puppets\\Weapons\\Bow.png", 0, 0, -90, 0.9f),
        BonePart("Quiver", "", -0.15f, 1.1f, 90.0f, 0.1f),
        ImagePart("QuiverImage", "Quiver", "DATA:Textures\\Puppets\\Sack.png", 0, 0, -90, 0.4f),
        BonePart("Hood", "", -0.08f, 1.45f, -90.0f, 0.2f),
        ImagePart("HoodImage", "Hood", cloth, 0.1f, 0, 90, 0.25f),
        BonePart("HoodTail", "", -0.12f, 1.25f, -90.0f, 0.2f),
        ImagePart("HoodTailImage", "HoodTail", cloth, 0.1f, 0, 90, 0.25f),
        BonePart("HoodTip", "", -0.17f, 0.85f, -90.0f, 0.1f),
        ImagePart("HoodTipImage", "HoodTip", cloth, 0.05f, 0, 90, 0.15f),
    };
    // Lists the image parts only, since the bones draw nothing; a renamed image must be renamed
    // here too.
    p.drawOrder = {"HoodTipImage", "HoodTailImage", "HoodImage", "QuiverImage", "BowImage"};
    // ArcherRagdoll plays this "Idle" by name, in a loop. One key is enough, because the links do
    // the moving.
    p.animations = {{"Idle", 0, {Track("Bow", Channel::Visible, Ease::Step, {K(0, 1)})}}};
    return p;
}

} // namespace tools::sample
