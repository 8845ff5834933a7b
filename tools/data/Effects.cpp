// The visual effects: each a source tree (and for a few a target tree) of
// transform records holding render records, in the effect space of the
// game: x along the lanes, y into the picture, z up, lengths in world units
// and times in seconds.
#include "tools/data/Effects.h"

#include <cmath>

#include "formats/SceneElementWriter.h"

namespace tools::sample
{
namespace
{

using formats::FxFile;
using formats::FxFloatCurve;
using formats::FxRender;
using formats::FxTransform;
using formats::FxVector3Curve;

// The doubled backslashes are C++ escapes, so the stored path has single ones. The path is handed
// on as text and nothing here opens the file.
constexpr const char* kEffectsGlow = "DATA:Textures\\Particles\\glow.png";
constexpr const char* kEffectsSpark = "DATA:Textures\\Particles\\spark.png";
constexpr const char* kSmoke = "DATA:Textures\\Particles\\smoke.png";

// Blend types as the quad batch takes them.
constexpr int32_t kBlendAlpha = 0;
// Additive blending adds the quad's colour to what is behind it, so it brightens and suits glows
// and sparks. Smoke, dust, drops and stones take the alpha blend, as they must be able to darken
// the picture.
constexpr int32_t kBlendAdditive = 2;

// Emitter shapes and launch directions.
constexpr int32_t kPoint = 0;
// Shapes count from 0 to 4 and launch directions from 0 to 5, all as plain int32_t. The compiler
// can't catch one used for the other: kCircle and kInward are both 1. Shapes belong in shapeKind,
// directions in directionMode.
constexpr int32_t kCircle = 1;
constexpr int32_t kRectangle = 2;
constexpr int32_t kSphere = 3;
constexpr int32_t kBox = 4;
constexpr int32_t kAlongZ = 0;
constexpr int32_t kInward = 1;
constexpr int32_t kOutward = 2;
constexpr int32_t kAlongX = 3;
constexpr int32_t kAlongY = 4;
// A separate value from kAlongZ, not an alias: 5 against 0. The torch uses this one, the bursts
// and the embers the other, so don't merge the two.
constexpr int32_t kAlongZToo = 5;

// Force modes of particles and object emitters.
constexpr int32_t kConstantForce = 0;
// In the effects below this mode and the next go with forceStrength, a single number, while the
// constant mode goes with the force vector.
constexpr int32_t kTowardsOtherEnd = 1;
constexpr int32_t kAwayFromEmitter = 2;

// Particle orientations.
constexpr int32_t kAlongVelocity = 0;
// The named values skip from 1 to 4. They are meant for particles.orientation; billboards and sun
// beams have orientation fields of their own, which are set with bare numbers below.
constexpr int32_t kFacingCamera = 1;
constexpr int32_t kAroundZ = 4;
constexpr int32_t kPlaneXY = 5;

// Animated transforms: loop, back and forth, once.
constexpr int32_t kPlayLoop = 0;
// Playing back and forth hides a difference between the first and last key. A plain loop jumps
// from the last key to the first, so looped curves below begin and end on the same value.
constexpr int32_t kPlayPingPong = 1;
constexpr int32_t kPlayOnce = 2;

// Half a turn in radians, for the rotation ranges and variances. The rotation curves of the
// animated nodes are given numbers such as 30 and 180 instead, so don't put this constant there.
constexpr float kEffectsPi = 3.14159265f;

// Splits 0xRRGGBB into three channels from 0 to 1. For example 0xFF8020 gives 255/255 = 1.0,
// 128/255 = about 0.50 and 32/255 = about 0.13. Bits above the lowest 24 are masked away, so an
// alpha byte put there is lost; alpha has its own curves.
Vector3 Rgb(uint32_t rgb)
{
    return Vector3(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                   static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                   static_cast<float>(rgb & 0xFF) / 255.0f);
}

// The common fields of a render record: its name, how long it lives, its
// texture, blend and colour fading from `from` to `to`.
void Common(FxRender& r, const char* name, float life, const char* texture, int32_t blend,
            uint32_t from, uint32_t to)
{
    r.common.name = name;
    // Equal bounds leave no spread, so the record lives exactly `life` seconds.
    r.common.lifetimeMin = life;
    r.common.lifetimeMax = life;
    r.common.texture = texture;
    r.common.blendType = blend;
    r.common.colour = FxVector3Curve::Line(Rgb(from), Rgb(to));
    // Full alpha up to 0.7, then a fall to nothing at the end. Curve keys run from 0 to 1 whatever
    // the lifetime is: with a life of 0.35 s the fade begins at about 0.245 s.
    r.common.alpha = FxFloatCurve::Keys({{0.0f, 1.0f}, {0.7f, 1.0f}, {1.0f, 0.0f}});
}

// A render record that runs until it is stopped, cycling every `cycle` s.
void EffectsLooping(FxRender& r, float cycle)
{
    r.common.looping = true;
    r.common.cycleDuration = cycle;
    // Replaces the fade that Common set, which would otherwise dim the effect once per cycle. So
    // this must be called after Common, Particles or Billboard, and an effect that wants its own
    // pulse must set common.alpha after this call.
    r.common.alpha = FxFloatCurve::Constant(1.0f);
}

// Starts a particle record with two layers of colour and alpha: the common curves, and the curves
// over each particle's own life. Both colour curves get the same two ends, so recolouring a
// finished record means changing both. `life` is the record's lifetime; how long a single particle
// lives is set apart, in minLifetime and maxLifetime.
FxRender Particles(const char* name, float life, const char* texture, int32_t blend, uint32_t from,
                   uint32_t to)
{
    FxRender r("PART");
    Common(r, name, life, texture, blend, from, to);
    r.particles.colourOverLife = FxVector3Curve::Line(Rgb(from), Rgb(to));
    r.particles.alphaOverLife = FxFloatCurve::Keys({{0.0f, 1.0f}, {0.6f, 0.8f}, {1.0f, 0.0f}});
    return r;
}

// An additive quad with one colour at both ends, so it fades by alpha alone. The size is constant;
// callers that want it to change pass 0.0f and then replace sizeOverLife, as the flashes do.
FxRender Billboard(const char* name, float life, const char* texture, uint32_t colour, float size)
{
    FxRender r("BILL");
    Common(r, name, life, texture, kBlendAdditive, colour, colour);
    r.billboard.sizeOverLife = FxFloatCurve::Constant(size);
    return r;
}

// A node with a fixed placement relative to its parent. Whatever is hung under it, renders or
// children, is moved along with it.
FxTransform Static(const char* name, const Matrix& placement)
{
    FxTransform t("STAT");
    t.name = name;
    t.localMatrix = placement;
    return t;
}

// Makes a node of the kind named by the four-letter tag and sets its name. Other fields keep their
// defaults, so each caller fills in those its kind needs. The tag is plain text and a misspelt one
// still compiles.
FxTransform EffectsNode(const char* tag, const char* name)
{
    FxTransform t(tag);
    t.name = name;
    return t;
}

// Packs the trees into a file. An effect with one end leaves out `target` and gets a bare root
// there, so the target tree has a root in either case. The trees are taken by value: callers pass
// their local root, which is copied in and then moved.
FxFile Effect(FxTransform source, FxTransform target = FxTransform("ROOT"))
{
    FxFile file;
    file.source = std::move(source);
    file.target = std::move(target);
    return file;
}

// ---- Hits ----------------------------------------------------------------

// A blocked blow: a short spray of bright sparks off the guard.
FxFile HitSparks()
{
    // The record's life is much shorter than that of its sparks: 400 a second for 0.06 s makes
    // about 24 sparks, which then live on for 0.2 to 0.35 s.
    FxRender sparks = Particles("sparks", 0.06f, kEffectsSpark, kBlendAdditive, 0xFFF8D0, 0xFF8020);
    sparks.particles.shape.shapeKind = kPoint;
    sparks.particles.shape.directionMode = kOutward;
    sparks.particles.emissionRate = FxFloatCurve::Constant(400.0f);
    sparks.particles.launchSpeed = FxFloatCurve::Constant(5.0f);
    sparks.particles.minLifetime = 0.2f;
    sparks.particles.maxLifetime = 0.35f;
    sparks.particles.drag = 1.5f;
    sparks.particles.orientation = kAlongVelocity;
    sparks.particles.stretch = 8.0f;
    sparks.particles.sizeOverLife = FxFloatCurve::Line(0.06f, 0.02f);
    sparks.particles.forceMode = kConstantForce;
    // z points up, so a negative z pulls the sparks down.
    sparks.particles.force = Vector3(0.0f, 0.0f, -9.0f);
    FxTransform root("ROOT");
    // The list takes a copy of the record, so it must be complete by now; a later change to
    // `sparks` would not reach the tree. The same holds for children, which is why the trees in
    // these builders are put together from the leaves to the root.
    root.renders = {sparks};
    return Effect(root);
}

// A landed blow: a flash and a splash of droplets that fall to the lane and
// bounce; at the higher content level more of them, darker.
FxFile HitSplash()
{
    FxRender flash = Billboard("flash", 0.15f, kEffectsGlow, 0xFFE0B0, 0.0f);
    // Replaces the zero size passed to Billboard above; without this line the flash would have no
    // extent.
    flash.billboard.sizeOverLife = FxFloatCurve::Line(0.7f, 0.1f);
    flash.billboard.orientation = 0;
    FxRender drops = Particles("drops", 0.08f, kEffectsGlow, kBlendAlpha, 0xE0E0E0, 0x808080);
    drops.particles.shape.shapeKind = kSphere;
    drops.particles.shape.radius = 0.1f;
    drops.particles.shape.directionMode = kOutward;
    drops.particles.emissionRate = FxFloatCurve::Constant(200.0f);
    drops.particles.launchSpeed = FxFloatCurve::Constant(2.5f);
    drops.particles.minLifetime = 0.4f;
    drops.particles.maxLifetime = 0.7f;
    drops.particles.orientation = kFacingCamera;
    drops.particles.sizeOverLife = FxFloatCurve::Constant(0.06f);
    // On another scale than bounceVariance below: 40 beside a size of 0.06 can't be a spread in
    // world units, while 0.2 sits beside a bounce of 0.3.
    drops.particles.sizeVariance = 40.0f;
    drops.particles.force = Vector3(0.0f, 0.0f, -9.0f);
    drops.particles.collide = true;
    drops.particles.bounce = 0.3f;
    drops.particles.bounceVariance = 0.2f;
    // Copied once the drops are complete, so the gore shares their shape, rate, speed, fall and
    // bounce. A change to the drops above changes the gore too; a change that is for the drops
    // alone must come after this line.
    FxRender gore = drops;
    gore.common.name = "gore";
    gore.common.colour = FxVector3Curve::Line(Rgb(0xA01010), Rgb(0x500808));
    // The copy still holds the grey curve over particle life, so it has to be replaced along with
    // the common colour.
    gore.particles.colourOverLife = gore.common.colour;
    gore.particles.rotationVariance = kEffectsPi;
    FxTransform more = EffectsNode("CONT", "gore");
    // The mask ties this branch to a content level. It acts on this node alone, so the flash and
    // the plain drops, which hang on the parent, don't depend on it.
    more.contentMask = 2;
    more.renders = {gore};
    FxTransform scatter = EffectsNode("RNDT", "scatter");
    scatter.offsetRange = Vector3(0.2f, 0.1f, 0.3f);
    // Turns about the vertical z axis only, so the splash varies in heading but isn't tipped over.
    scatter.rotationRange = Vector3(0.0f, 0.0f, kEffectsPi);
    scatter.renders = {flash, drops};
    // The gore hangs under the scatter node and not beside it, so it shares the random offset and
    // turn of the flash and the drops.
    scatter.children = {more};
    FxTransform root("ROOT");
    root.children = {scatter};
    return Effect(root);
}

// A critical blow: a ring thrown out on the lane, a cone of sparks and a
// star of short rays.
FxFile CriticalBurst()
{
    FxRender ring("RING");
    // Particles and Billboard serve just their own tags, so rings, trails, beams and the like call
    // Common directly.
    Common(ring, "shock", 0.35f, kEffectsGlow, kBlendAdditive, 0xFFF0C0, 0xFF6020);
    ring.ring.radius = FxFloatCurve::Line(0.2f, 1.4f);
    // The band thins while the radius grows sevenfold, from 0.2 to 1.4, so the ring seems to spend
    // itself as it spreads.
    ring.ring.thickness = FxFloatCurve::Line(0.25f, 0.05f);
    ring.ring.height = FxFloatCurve::Constant(0.1f);
    ring.ring.segments = 24;
    // 24 segments over 6 repeats gives 4 segments to each repeat of the texture. Keep the count a
    // multiple of the repeats so that each repeat covers whole segments.
    ring.ring.textureRepeats = 6;
    FxRender cone = Particles("cone", 0.1f, kEffectsSpark, kBlendAdditive, 0xFFFFFF, 0xFFA040);
    cone.particles.shape.shapeKind = kCircle;
    cone.particles.shape.radius = 0.2f;
    cone.particles.shape.directionMode = kAlongZ;
    cone.particles.shape.spread = 0.3f;
    cone.particles.emissionRate = FxFloatCurve::Constant(300.0f);
    cone.particles.launchSpeed = FxFloatCurve::Constant(4.0f);
    cone.particles.minLifetime = 0.3f;
    cone.particles.maxLifetime = 0.5f;
    cone.particles.orientation = kAroundZ;
    // The sparks shrink to nothing by the end of their life, so they don't vanish at full size.
    cone.particles.sizeOverLife = FxFloatCurve::Line(0.12f, 0.0f);
    cone.particles.widthOverLife = FxFloatCurve::Line(0.5f, 1.0f);
    cone.particles.force = Vector3(0.0f, 0.0f, -4.0f);
    FxRender star("SUNB");
    Common(star, "star", 0.3f, kEffectsGlow, kBlendAdditive, 0xFFFFE0, 0xFFC060);
    star.sunBeams.beamCount = 8;
    star.sunBeams.lengthOverLife = FxFloatCurve::Line(0.3f, 1.2f);
    star.sunBeams.lengthVariance = 0.3f;
    star.sunBeams.angleVariance = 0.3f;
    star.sunBeams.beamWidth = 0.12f;
    star.sunBeams.beamWidthVariance = 0.05f;
    star.sunBeams.spinSpeed = 2.0f;
    star.sunBeams.spinSpeedVariance = 1.0f;
    // y runs into the picture, so -0.2 brings the burst towards the viewer, in front of the point
    // that was hit.
    FxTransform raised = Static("raised", MatrixTranslation(0.0f, -0.2f, 0.0f));
    raised.renders = {ring, cone, star};
    FxTransform root("ROOT");
    root.children = {raised};
    return Effect(root);
}

// ---- Moves ---------------------------------------------------------------------

// The blade's path while it swings: a ribbon behind the weapon's tip.
FxFile SwingTrail()
{
    FxRender trail("TRAI");
    Common(trail, "blade", 0.25f, kEffectsGlow, kBlendAdditive, 0xFFFFFF, 0xC0D8FF);
    trail.trail.length = 14;
    trail.trail.widthAlong = FxFloatCurve::Line(0.25f, 0.02f);
    trail.trail.alphaAlong = FxFloatCurve::Line(0.8f, 0.0f);
    // Colour along the ribbon, a different curve from the common colour, which runs over the
    // record's life. The same goes for alphaAlong beside common.alpha.
    trail.trail.colourAlong = FxVector3Curve::Line(Rgb(0xFFFFFF), Rgb(0x8090C0));
    trail.trail.facing = 0;
    FxTransform tip = Static("tip", Matrix());
    tip.renders = {trail};
    FxTransform root("ROOT");
    root.children = {tip};
    return Effect(root);
}

// Dust kicked sideways along the ground, pushed away from the feet.
FxRender Dust(const char* name, float amount, float size)
{
    // Shared by both landing effects: `amount` is the emission rate and `size` the size at the
    // start of a particle's life. HardLandingDust replaces the shape afterwards, so the shape set
    // here is final only for LandingDust.
    FxRender dust = Particles(name, 0.08f, kSmoke, kBlendAlpha, 0xC8B898, 0x908070);
    dust.particles.shape.shapeKind = kRectangle;
    dust.particles.shape.size = Vector3(0.35f, 0.1f, 0.0f);
    dust.particles.shape.directionMode = kAlongX;
    dust.particles.shape.spread = -0.2f;
    dust.particles.emissionRate = FxFloatCurve::Constant(amount);
    dust.particles.launchSpeed = FxFloatCurve::Constant(1.2f);
    dust.particles.minLifetime = 0.5f;
    dust.particles.maxLifetime = 0.8f;
    dust.particles.orientation = kFacingCamera;
    // The puffs grow to two and a half times their size as they thin out: 0.2 becomes 0.5 for a
    // normal landing, 0.3 becomes 0.75 for a hard one.
    dust.particles.sizeOverLife = FxFloatCurve::Line(size, size * 2.5f);
    dust.particles.rotationVariance = kEffectsPi;
    dust.particles.rotationSpeedVariance = 1.0f;
    dust.particles.drag = 2.0f;
    dust.particles.forceMode = kAwayFromEmitter;
    dust.particles.forceStrength = 1.5f;
    // Replaces the curve from Particles: the dust starts at 0.6, so it is translucent from the
    // first moment, and fades evenly.
    dust.particles.alphaOverLife = FxFloatCurve::Line(0.6f, 0.0f);
    return dust;
}

// A landing: dust at the feet, kept on the ground whatever the body does.
FxFile LandingDust()
{
    FxTransform ground = EffectsNode("DROP", "ground");
    ground.height = 0.02f;
    // 150 a second for the record's 0.08 s makes about 12 puffs. The hard landing doubles the
    // rate, for about 24.
    ground.renders = {Dust("puff", 150.0f, 0.2f)};
    FxTransform root("ROOT");
    root.children = {ground};
    return Effect(root);
}

// A hard fall: a box of dust thrown up and a ring of it rolling out, laid
// flat whatever way the body turned.
FxFile HardLandingDust()
{
    FxRender cloud = Dust("cloud", 300.0f, 0.3f);
    // Turns the flat sideways sheet from Dust into a box launched along y. Kind, size, direction
    // and spread are replaced together, since those left over from Dust were chosen for the
    // rectangle.
    cloud.particles.shape.shapeKind = kBox;
    cloud.particles.shape.size = Vector3(0.5f, 0.2f, 0.05f);
    cloud.particles.shape.directionMode = kAlongY;
    cloud.particles.shape.spread = -0.5f;
    FxRender ring("RING");
    Common(ring, "roll", 0.5f, kSmoke, kBlendAlpha, 0xB0A080, 0x908070);
    ring.ring.radius = FxFloatCurve::Line(0.3f, 1.2f);
    ring.ring.thickness = FxFloatCurve::Line(0.3f, 0.1f);
    ring.ring.segments = 16;
    ring.ring.textureRepeats = 4;
    FxTransform level = EffectsNode("NORO", "level");
    // Both records hang under the levelling node, so the cloud and the ring are freed from the
    // body's turn together.
    level.renders = {cloud, ring};
    FxTransform root("ROOT");
    root.children = {level};
    return Effect(root);
}

// A charged blow ready: two glows circling the weapon arm each way, and
// sparks drawn in from a ring that rises once.
FxFile ChargeGlow()
{
    FxTransform clockwise = EffectsNode("CIRC", "clockwise");
    clockwise.radius = 0.35f;
    // The glows differ in period and in direction. In their 0.6 s this one makes 0.6 / 0.5 = 1.2
    // turns and the other 0.6 / 0.4 = 1.5 turns the opposite way, so they keep crossing instead of
    // moving as a pair.
    clockwise.period = 0.5f;
    clockwise.renders = {Billboard("glowA", 0.6f, kEffectsGlow, 0xFFD060, 0.3f)};
    FxTransform widdershins = EffectsNode("CIRC", "widdershins");
    widdershins.radius = 0.25f;
    widdershins.period = 0.4f;
    widdershins.reverse = true;
    widdershins.faceDirection = false;
    widdershins.renders = {Billboard("glowB", 0.6f, kEffectsGlow, 0xFFA030, 0.2f)};
    FxRender drawn = Particles("drawn", 0.4f, kEffectsSpark, kBlendAdditive, 0xFFE0A0, 0xFFFFFF);
    drawn.particles.shape.shapeKind = kCircle;
    drawn.particles.shape.radius = 0.6f;
    // Starts the sparks on the rim of the circle instead of across its whole area, so that the
    // inward launch reads as a ring closing.
    drawn.particles.shape.onSurface = true;
    drawn.particles.shape.directionMode = kInward;
    drawn.particles.emissionRate = FxFloatCurve::Constant(60.0f);
    drawn.particles.launchSpeed = FxFloatCurve::Constant(1.5f);
    drawn.particles.minLifetime = 0.3f;
    drawn.particles.maxLifetime = 0.4f;
    drawn.particles.sizeOverLife = FxFloatCurve::Line(0.04f, 0.08f);
    // The pull is towards the effect's other end, which is why this effect fills in a target tree
    // below. The inward launch speed only starts the motion.
    drawn.particles.forceMode = kTowardsOtherEnd;
    drawn.particles.forceStrength = 6.0f;
    FxTransform rise = EffectsNode("ANIT", "rise");
    // Lifts the ring one unit, from 0.2 to 1.2, over 0.6 s. The record of sparks lives 0.4 s, so
    // it ends before the climb does.
    rise.positionCurve = FxVector3Curve::Line(Vector3(0, 0, 0.2f), Vector3(0, 0, 1.2f));
    rise.rotationCurve = FxVector3Curve::Line(Vector3(0, 0, 0), Vector3(0, 0, 180.0f));
    rise.animationDuration = 0.6f;
    rise.playMode = kPlayOnce;
    rise.renders = {drawn};
    FxTransform root("ROOT");
    root.children = {clockwise, widdershins, rise};
    FxTransform target("ROOT");
    // Names the root at the far end. Source and target are separate trees, and the node isn't a
    // child of anything in the source.
    target.name = "arm";
    return Effect(root, target);
}

// ---- Levels ----------------------------------------------------------------

// A signal fire's flame: flames licking up, smoke above them at the lowest
// content level and up, and a steady glow that stays upright.
FxFile TorchFire()
{
    FxRender flames = Particles("flames", 1.0f, kEffectsGlow, kBlendAdditive, 0xFFC040, 0xC03010);
    // Comes after Particles, so that the constant alpha replaces the one-shot fade.
    EffectsLooping(flames, 1.0f);
    flames.particles.shape.shapeKind = kCircle;
    flames.particles.shape.radius = 0.1f;
    flames.particles.shape.directionMode = kAlongZToo;
    flames.particles.shape.spread = 0.9f;
    // A looping emitter settles at about rate times mean particle life: 40 times 0.55 s is roughly
    // 22 flames alive at once. The smoke below has 6 times 2 s, about 12 puffs. Raising either
    // factor raises the load.
    flames.particles.emissionRate = FxFloatCurve::Constant(40.0f);
    flames.particles.launchSpeed = FxFloatCurve::Constant(0.8f);
    flames.particles.minLifetime = 0.4f;
    flames.particles.maxLifetime = 0.7f;
    flames.particles.orientation = kFacingCamera;
    flames.particles.sizeOverLife = FxFloatCurve::Line(0.3f, 0.05f);
    flames.particles.force = Vector3(0.0f, 0.0f, 1.5f);
    flames.particles.turbulence = Vector3(0.3f, 0.0f, 0.1f);
    FxRender smoke = Particles("smoke", 1.0f, kSmoke, kBlendAlpha, 0x505050, 0x909090);
    EffectsLooping(smoke, 2.0f);
    smoke.particles.shape.shapeKind = kPoint;
    smoke.particles.shape.directionMode = kAlongZToo;
    smoke.particles.shape.spread = 0.8f;
    smoke.particles.emissionRate = FxFloatCurve::Constant(6.0f);
    smoke.particles.launchSpeed = FxFloatCurve::Constant(0.6f);
    smoke.particles.minLifetime = 1.5f;
    smoke.particles.maxLifetime = 2.5f;
    smoke.particles.orientation = kFacingCamera;
    smoke.particles.sizeOverLife = FxFloatCurve::Line(0.2f, 0.8f);
    // Starts at zero, so a puff fades in over the first fifth of its life and doesn't pop up
    // inside the flames; it never gets past 0.4.
    smoke.particles.alphaOverLife = FxFloatCurve::Keys({{0.0f, 0.0f}, {0.2f, 0.4f}, {1.0f, 0.0f}});
    smoke.particles.force = Vector3(0.2f, 0.0f, 0.5f);
    FxTransform smoky = EffectsNode("CONT", "smoky");
    smoky.contentMask = 1;
    smoky.renders = {smoke};
    FxRender glow = Billboard("glow", 1.0f, kEffectsGlow, 0xFF9030, 0.9f);
    EffectsLooping(glow, 0.8f);
    // Set after EffectsLooping, which would overwrite it with a constant. The first and last keys
    // are both 0.7, so the pulse runs from one 0.8 s cycle into the next without a jump.
    glow.common.alpha = FxFloatCurve::Keys({{0.0f, 0.7f}, {0.5f, 0.9f}, {1.0f, 0.7f}});
    glow.billboard.orientation = 7; // standing
    // Holds the glow alone, so the flames and smoke may still turn with the effect.
    FxTransform upright = EffectsNode("NORO", "upright");
    upright.renders = {glow};
    FxTransform bowl = Static("bowl", MatrixTranslation(0.0f, 0.0f, 0.1f));
    bowl.renders = {flames};
    // Smoke and glow are children of the bowl, so they are raised by 0.1 with the flames.
    bowl.children = {smoky, upright};
    FxTransform root("ROOT");
    root.children = {bowl};
    return Effect(root);
}

// Light falling through the sky behind the lanes: a slow fan of rays that
// stays with the camera.
FxFile SunShaft()
{
    FxRender rays("SUNB");
    Common(rays, "rays", 1.0f, kEffectsGlow, kBlendAdditive, 0xFFF0C0, 0xFFF0C0);
    EffectsLooping(rays, 8.0f);
    // Swells from 0.25 to 0.4 and back in each 8 s cycle. The ends match, so the loop doesn't
    // show, and the line must stay after EffectsLooping.
    rays.common.alpha = FxFloatCurve::Keys({{0.0f, 0.25f}, {0.5f, 0.4f}, {1.0f, 0.25f}});
    rays.sunBeams.beamCount = 7;
    rays.sunBeams.lengthOverLife = FxFloatCurve::Constant(14.0f);
    rays.sunBeams.lengthVariance = 4.0f;
    rays.sunBeams.angleVariance = 0.2f;
    rays.sunBeams.beamWidth = 0.15f;
    rays.sunBeams.beamWidthVariance = 0.08f;
    rays.sunBeams.spinSpeed = 0.03f;
    rays.sunBeams.orientation = 0;
    // 6 to the left along x, 30 into the picture and 9 up. The node sits under `view`, so these
    // are offsets from what that node is attached to, not a place in the level.
    FxTransform sun = Static("sun", MatrixTranslation(-6.0f, 30.0f, 9.0f));
    sun.renders = {rays};
    FxTransform view = EffectsNode("ATTA", "view");
    view.children = {sun};
    FxTransform root("ROOT");
    root.children = {view};
    return Effect(root);
}

// Sparks drifting up on the air over a stretch of lane, swirled by
// turbulence.
FxFile Embers(float spread, float rate)
{
    // Serves two entries in VisualEffects: `spread` is the width of the box along x and `rate` the
    // particles per second. The level version, 6 wide at 12, gets 2 a second for each unit of
    // width; the menu version, 2 wide at 8, gets 4 and looks denser.
    FxRender embers = Particles("embers", 1.0f, kEffectsSpark, kBlendAdditive, 0xFFB040, 0xFF4010);
    EffectsLooping(embers, 4.0f);
    embers.particles.shape.shapeKind = kBox;
    // Only the width follows the parameter. The rate isn't scaled to match, so a wider call needs
    // a higher rate to keep the same density.
    embers.particles.shape.size = Vector3(spread, 1.0f, 0.5f);
    embers.particles.shape.directionMode = kAlongZ;
    embers.particles.shape.spread = 0.5f;
    embers.particles.emissionRate = FxFloatCurve::Constant(rate);
    embers.particles.launchSpeed = FxFloatCurve::Constant(0.5f);
    embers.particles.minLifetime = 2.0f;
    embers.particles.maxLifetime = 4.0f;
    embers.particles.orientation = kFacingCamera;
    embers.particles.sizeOverLife = FxFloatCurve::Line(0.05f, 0.02f);
    embers.particles.force = Vector3(0.3f, 0.0f, 0.4f);
    embers.particles.forceStrength = 1.0f;
    embers.particles.drag = 0.2f;
    embers.particles.turbulence = Vector3(0.6f, 0.2f, 0.4f);
    embers.particles.localSpace = true;
    FxTransform drift = EffectsNode("RNDT", "drift");
    drift.offsetRange = Vector3(1.0f, 0.0f, 0.5f);
    drift.renders = {embers};
    FxTransform root("ROOT");
    root.children = {drift};
    return Effect(root);
}

// Something falling into the water: a crown of drops that fall back onto
// the water and a ripple, both on the surface it hit.
FxFile WaterSplash()
{
    FxRender crown = Particles("crown", 0.1f, kEffectsGlow, kBlendAlpha, 0xE0F0FF, 0x80A0C0);
    crown.particles.shape.shapeKind = kCircle;
    crown.particles.shape.radius = 0.3f;
    // Launches from the circle's edge alone, which gives the crown its hollow middle.
    crown.particles.shape.onSurface = true;
    crown.particles.shape.directionMode = kAlongZ;
    crown.particles.shape.spread = 0.7f;
    crown.particles.emissionRate = FxFloatCurve::Constant(400.0f);
    // With the force taken as an acceleration, a drop sent straight up at 3.5 against 9 is back
    // after 2 * 3.5 / 9 = about 0.78 s, within the lifetime of 0.6 to 0.9 s. Change speed, force
    // and lifetime together, or the drops vanish in the air.
    crown.particles.launchSpeed = FxFloatCurve::Constant(3.5f);
    crown.particles.minLifetime = 0.6f;
    crown.particles.maxLifetime = 0.9f;
    crown.particles.sizeOverLife = FxFloatCurve::Constant(0.07f);
    crown.particles.force = Vector3(0.0f, 0.0f, -9.0f);
    crown.particles.collide = true;
    crown.particles.bounce = 0.1f;
    FxRender ripple("RING");
    Common(ripple, "ripple", 1.0f, kEffectsGlow, kBlendAlpha, 0xE0F0FF, 0xA0C0E0);
    ripple.ring.radius = FxFloatCurve::Line(0.2f, 1.5f);
    ripple.ring.thickness = FxFloatCurve::Line(0.15f, 0.02f);
    FxTransform surface = EffectsNode("ATCO", "surface");
    surface.snapToSurface = true;
    // Crown and ripple share the surface node, so they stay at the same height as each other.
    surface.renders = {crown, ripple};
    FxTransform root("ROOT");
    root.children = {surface};
    return Effect(root);
}

// ---- Bosses and patterns ----------------------------------------------------

// The crab's slam: a ring showing where the lane shakes, and stones thrown
// up that bounce on the lane floor.
FxFile QuakeRing()
{
    FxRender ring("RING");
    Common(ring, "telegraph", 0.6f, kEffectsGlow, kBlendAdditive, 0xFFE090, 0xFF6030);
    ring.ring.radius = FxFloatCurve::Line(0.5f, 3.0f);
    ring.ring.thickness = FxFloatCurve::Constant(0.2f);
    // The ring sinks from 0.3 to flat while it widens from 0.5 to 3.0.
    ring.ring.height = FxFloatCurve::Line(0.3f, 0.0f);
    ring.ring.radiusByParameter = FxFloatCurve::Line(0.5f, 1.0f);
    ring.ring.segments = 32;
    FxRender stones = Particles("stones", 0.1f, kSmoke, kBlendAlpha, 0x807060, 0x605040);
    stones.particles.shape.shapeKind = kRectangle;
    stones.particles.shape.size = Vector3(1.5f, 0.6f, 0.0f);
    stones.particles.shape.directionMode = kAlongZ;
    stones.particles.shape.spread = 0.6f;
    stones.particles.emissionRate = FxFloatCurve::Constant(200.0f);
    stones.particles.launchSpeed = FxFloatCurve::Constant(4.0f);
    // Long enough to land and bounce: thrown straight up at 4 against a pull of 10, a stone is
    // back after 0.8 s and has at least 0.2 s left.
    stones.particles.minLifetime = 1.0f;
    stones.particles.maxLifetime = 1.4f;
    stones.particles.orientation = kPlaneXY;
    stones.particles.sizeOverLife = FxFloatCurve::Constant(0.1f);
    stones.particles.rotationSpeed = 4.0f;
    stones.particles.force = Vector3(0.0f, 0.0f, -10.0f);
    stones.particles.collide = true;
    stones.particles.bounce = 0.5f;
    stones.particles.bounceVariance = 0.3f;
    FxTransform root("ROOT");
    root.renders = {ring, stones};
    return Effect(root);
}

// A strike from the sky onto the target: a jagged bolt and a beam from a
// point high above, aimed down, and a spark that runs from the sky to the
// ground along the bolt.
FxFile LightningStrike()
{
    FxRender bolt("LIGH");
    Common(bolt, "bolt", 0.35f, kEffectsGlow, kBlendAdditive, 0xE0E8FF, 0x8090FF);
    bolt.lightning.points = 16;
    bolt.lightning.widthAlong = FxFloatCurve::Line(0.15f, 0.3f);
    // The bolt strays most along x, across the picture, and least in depth, where it would hardly
    // be seen.
    bolt.lightning.jitter = Vector3(0.6f, 0.2f, 0.4f);
    FxRender beam("BEAM");
    Common(beam, "column", 0.35f, kEffectsGlow, kBlendAdditive, 0xC0D0FF, 0x6070FF);
    beam.beam.segmentsByLength = true;
    // Segments follow the beam's length instead of a fixed count. From 8 units up to a target
    // straight below, 8 / 0.5 makes 16 segments; a longer strike gets more.
    beam.beam.segmentLength = 0.5f;
    beam.beam.width = FxFloatCurve::Line(0.6f, 0.1f);
    beam.beam.alphaAlong = FxFloatCurve::Line(0.2f, 0.8f);
    beam.beam.facing = 0;
    FxTransform aimed = EffectsNode("AIMA", "aimed");
    aimed.aimAxis = 2;
    aimed.renders = {bolt, beam};
    FxTransform sky = Static("sky", MatrixTranslation(0.0f, 0.0f, 8.0f));
    // The aimed node is a child of the raised one, so bolt and beam start 8 units up and turn from
    // there. Swapping the two would apply the offset after the turn, and the start would move with
    // the aim.
    sky.children = {aimed};
    FxTransform fall = EffectsNode("SR2T", "fall");
    // Nine tenths of the way is done at key 0.6, which is 0.18 s of the 0.3 s run. The last tenth
    // takes the remaining 0.12 s, so the spark slows as it arrives.
    fall.progress = FxFloatCurve::Keys({{0.0f, 0.0f}, {0.6f, 0.9f}, {1.0f, 1.0f}});
    fall.duration = 0.3f;
    fall.straightLine = false;
    fall.renders = {Billboard("spark", 0.3f, kEffectsSpark, 0xE0E8FF, 0.5f)};
    FxTransform root("ROOT");
    root.children = {sky, fall};
    FxTransform target("ROOT");
    target.name = "ground";
    FxTransform wobble = EffectsNode("RNDT", "wobble");
    // Shifts the target end by chance along x only, so strikes on the same spot don't look
    // identical.
    wobble.offsetRange = Vector3(0.3f, 0.0f, 0.0f);
    target.children = {wobble};
    return Effect(root, target);
}

// ---- Objects ---------------------------------------------------------------

// Glints turning about a coin or a treasure, rocking back and forth.
FxFile CoinSparkle()
{
    FxRender glint = Billboard("glint", 1.0f, kEffectsSpark, 0xFFF0A0, 0.25f);
    EffectsLooping(glint, 1.2f);
    // Lights up, peaks at 0.36 s of the 1.2 s cycle and is dark from 0.72 s until the next one,
    // which makes separate glints. Both ends are zero, so the loop has no seam.
    glint.common.alpha =
        FxFloatCurve::Keys({{0.0f, 0.0f}, {0.3f, 1.0f}, {0.6f, 0.0f}, {1.0f, 0.0f}});
    glint.billboard.aspectOverLife = FxFloatCurve::Line(1.0f, 0.6f);
    FxTransform rock = EffectsNode("ANIT", "rock");
    // The end keys differ, which works because this node plays back and forth. With a plain loop
    // the glint would leap from one side to the other.
    rock.positionCurve = FxVector3Curve::Line(Vector3(-0.1f, 0, 0.1f), Vector3(0.1f, 0, 0.2f));
    rock.rotationCurve = FxVector3Curve::Line(Vector3(0, 0, -30.0f), Vector3(0, 0, 30.0f));
    rock.animationDuration = 1.2f;
    rock.playMode = kPlayPingPong;
    rock.renders = {glint};
    FxTransform root("ROOT");
    root.children = {rock};
    return Effect(root);
}

// A soft pulsing glow under a pickup, with a bob that loops.
FxFile PickupGlow()
{
    FxRender glow = Billboard("glow", 1.0f, kEffectsGlow, 0x80FF90, 0.8f);
    EffectsLooping(glow, 1.0f);
    // Replaces the constant alpha from EffectsLooping; equal ends keep the pulse smooth.
    glow.common.alpha = FxFloatCurve::Keys({{0.0f, 0.4f}, {0.5f, 0.8f}, {1.0f, 0.4f}});
    glow.billboard.fadeByAngle = true;
    glow.billboard.alphaByAngle = FxFloatCurve::Line(1.0f, 0.5f);
    glow.billboard.sizeByParameter = FxFloatCurve::Line(0.8f, 1.2f);
    FxTransform bob = EffectsNode("ANIT", "bob");
    // Rises from 0.2 to 0.35 and returns to 0.2, because kPlayLoop starts over from the first key.
    // The bob takes 1.5 s and the pulse 1 s, so the two line up again every 3 s.
    bob.positionCurve = FxVector3Curve::Keys(
        {{0.0f, Vector3(0, 0, 0.2f)}, {0.5f, Vector3(0, 0, 0.35f)}, {1.0f, Vector3(0, 0, 0.2f)}});
    bob.animationDuration = 1.5f;
    bob.playMode = kPlayLoop;
    bob.renders = {glow};
    FxTransform root("ROOT");
    root.children = {bob};
    return Effect(root);
}

// A chest bursting open: coins thrown up by an object emitter, each with a
// short trail and a glint, falling back under their own weight.
FxFile ChestBurst()
{
    FxRender streak("TRAI");
    Common(streak, "streak", 0.8f, kEffectsGlow, kBlendAdditive, 0xFFE080, 0xFFA020);
    streak.trail.length = 8;
    streak.trail.widthAlong = FxFloatCurve::Line(0.08f, 0.0f);
    streak.trail.facing = 1;
    FxRender glint = Billboard("coin", 0.8f, kEffectsSpark, 0xFFE080, 0.2f);
    FxTransform coins = EffectsNode("OBJE", "coins");
    coins.emitter.shape.shapeKind = kSphere;
    coins.emitter.shape.radius = 0.2f;
    coins.emitter.shape.directionMode = kAlongZ;
    coins.emitter.shape.spread = 0.5f;
    // 0.25 s at 40 a second throws about 10 coins.
    coins.emitter.emitDuration = 0.25f;
    coins.emitter.emitRate = FxFloatCurve::Constant(40.0f);
    coins.emitter.launchSpeed = FxFloatCurve::Constant(4.0f);
    // 30 beside a launch speed of 4 isn't a spread in units per second; compare sizeVariance in
    // HitSplash.
    coins.emitter.speedVariance = 30.0f;
    coins.emitter.forceMode = kConstantForce;
    coins.emitter.force = Vector3(0.0f, 0.0f, -9.0f);
    coins.emitter.drag = 0.3f;
    coins.emitter.startDelay = 0.1f;
    // Renders on an emitter node belong to the objects it throws, so each coin carries a streak
    // and a glint of its own. The flash goes on the root instead and shows once.
    coins.renders = {streak, glint};
    FxRender flash = Billboard("flash", 0.3f, kEffectsGlow, 0xFFF0C0, 0.0f);
    // Replaces the zero size given to Billboard; the flash triples in width over its 0.3 s.
    flash.billboard.sizeOverLife = FxFloatCurve::Line(0.5f, 1.5f);
    FxTransform root("ROOT");
    root.children = {coins};
    root.renders = {flash};
    return Effect(root);
}

// A banner streaming from the longboat's mast head: the band swept between
// the mast head and the banner's tip, which sways.
FxFile MastBanner()
{
    FxRender banner("TRAB");
    Common(banner, "banner", 1.0f, "", kBlendAlpha, 0xC02020, 0xF0E0C0);
    EffectsLooping(banner, 2.0f);
    banner.banner.length = 24;
    banner.banner.alphaAlong = FxFloatCurve::Line(1.0f, 0.6f);
    // The same two colours as in Common, but laid along the band, where the common pair runs over
    // time. To recolour the banner, change both.
    banner.banner.colourAlong = FxVector3Curve::Line(Rgb(0xC02020), Rgb(0xF0E0C0));
    FxTransform sway = EffectsNode("ANIT", "sway");
    // Out to the middle key and back to the origin, so the loop is smooth. The sway takes 1.6 s
    // and the record's cycle 2 s, so the combined motion repeats every 8 s.
    sway.positionCurve = FxVector3Curve::Keys(
        {{0.0f, Vector3(0, 0, 0)}, {0.5f, Vector3(0, 0.05f, 0.1f)}, {1.0f, Vector3(0, 0, 0)}});
    sway.animationDuration = 1.6f;
    sway.playMode = kPlayLoop;
    sway.renders = {banner};
    FxTransform root("ROOT");
    root.children = {sway};
    return Effect(root);
}

// ---- Screens ---------------------------------------------------------------------

// The HUD's full super meter: sparks circling the pips.
FxFile SuperMeter()
{
    FxRender sparks = Particles("sparks", 1.0f, kEffectsSpark, kBlendAdditive, 0xFFE080, 0xFF8020);
    EffectsLooping(sparks, 1.0f);
    sparks.particles.shape.shapeKind = kPoint;
    sparks.particles.shape.directionMode = kOutward;
    sparks.particles.emissionRate = FxFloatCurve::Constant(30.0f);
    // Speed, size and radius here are in the tens, where the lane effects use tenths and units.
    // They are on the scale of the screen the HUD is drawn on, so don't copy numbers between the
    // two.
    sparks.particles.launchSpeed = FxFloatCurve::Constant(20.0f);
    sparks.particles.minLifetime = 0.3f;
    sparks.particles.maxLifetime = 0.5f;
    sparks.particles.orientation = kFacingCamera;
    sparks.particles.sizeOverLife = FxFloatCurve::Line(10.0f, 2.0f);
    // No pull at all: on the HUD the sparks fly straight out from where they were launched.
    sparks.particles.force = Vector3(0.0f, 0.0f, 0.0f);
    FxTransform orbit = EffectsNode("CIRC", "orbit");
    orbit.radius = 40.0f;
    orbit.period = 1.2f;
    orbit.renders = {sparks};
    FxTransform root("ROOT");
    root.children = {orbit};
    return Effect(root);
}

} // namespace

// Builds a background layer whose scene is one folder holding one effect element. The effect is
// given by its path and isn't loaded or checked here, so it must match the name under which the
// effect is stored.
formats::BackgroundLayerRecord EffectLayer(const char* name, const char* effect, float depth,
                                           float height, float parallax)
{
    formats::SceneFolderBody folder;
    folder.name = name;
    const formats::SceneElementRecord tree = formats::SceneRecord(
        formats::SceneKind::Folder, formats::BuildSceneFolderBody(folder), {},
        {formats::SceneRecord(formats::SceneKind::VisFX, formats::BuildScenePathBody(effect))});
    formats::BackgroundLayerRecord layer;
    layer.version = 5;
    layer.name = name;
    // The parameters come as depth then height, matching y into the picture and z up. x stays 0,
    // so the layer isn't shifted along the lanes.
    layer.transform = MatrixTranslation(0.0f, depth, height);
    // Parallax is given for x alone; the other two axes stay at zero.
    layer.parallax = Vector3(parallax, 0.0f, 0.0f);
    layer.flagsSwitch = 1;
    layer.tint = 0;
    layer.scene = formats::BuildSceneTree(tree);
    layer.group = 0;
    return layer;
}

// Builds the full set afresh on each call and returns it by value, so a caller that needs it more
// than once should keep the result. The builders above are local to this file: a new one reaches
// the outside only through an entry here.
std::vector<EffectEntry> VisualEffects()
{
    return {
        {kFxHitSparks, HitSparks()},
        {kFxHitSplash, HitSplash()},
        {kFxCriticalBurst, CriticalBurst()},
        {kFxSwingTrail, SwingTrail()},
        {kFxLandingDust, LandingDust()},
        {kFxHardLandingDust, HardLandingDust()},
        {kFxChargeGlow, ChargeGlow()},
        {kFxTorchFire, TorchFire()},
        {kFxSunShaft, SunShaft()},
        {kFxEmbers, Embers(6.0f, 12.0f)},
        {kFxWaterSplash, WaterSplash()},
        {kFxQuakeRing, QuakeRing()},
        {kFxLightningStrike, LightningStrike()},
        {kFxCoinSparkle, CoinSparkle()},
        {kFxPickupGlow, PickupGlow()},
        {kFxChestBurst, ChestBurst()},
        {kFxMastBanner, MastBanner()},
        {kFxSuperMeter, SuperMeter()},
        {kFxMenuEmbers, Embers(2.0f, 8.0f)},
    };
}

} // namespace tools::sample
