/*
 * Turns tables of figures, poses, motions and props into puppet entries, and an entry into the
 * bytes of a puppet file. SamplePuppets makes the entries: for a figure, AddFigureParts lays out
 * the rig and MotionTracks turns named poses into keyed tracks of its parts, while prop puppets
 * are taken as they are. BuildPuppetFile then checks one entry and writes it: the part tree is
 * walked first to number the nodes and measure the bounds, and the draw order and animations are
 * resolved through those numbers. Problems travel as text, and an empty string means success.
 */
#include "tools/PuppetBuilder.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "formats/PuppetWriter.h"
#include "tools/data/Effects.h"
#include "tools/data/PartMakers.h"

namespace tools
{
namespace
{

using namespace sample;

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// The tables hold degrees and the file radians. The product is formed in double and rounded to
// float once.
float Radians(float degrees)
{
    return static_cast<float>(double(degrees) * kRadiansPerDegree);
}

// ---- The figure rig ------------------------------------------------------

// Where a weapon's picture is held: its texture, height, the fraction of its
// height from the top where the hand grips it, and its angle in the hand.
struct WeaponLook
{
    // These defaults are what WeaponOf returns for a style outside its list: no texture and no
    // height.
    const char* texture = "";
    float height = 0.0f;
    float grip = 0.5f;
    float restAngle = 100.0f;
};

// Joined directly to a file name, so the closing separator has to stay.
constexpr const char* kWeapons = "DATA:Textures\\Puppets\\Weapons\\";

// Heights are for a figure of scale 1; AddFigureParts multiplies them by the figure's scale. The
// grip fraction is left unscaled.
WeaponLook WeaponOf(FigureStyle style)
{
    switch (style)
    {
    case FigureStyle::Sword:
        return {"Sword.png", 0.75f, 0.86f, 100.0f};
    case FigureStyle::Axe:
        return {"Axe.png", 1.0f, 0.78f, 100.0f};
    case FigureStyle::Hammer:
        return {"Hammer.png", 0.95f, 0.8f, 100.0f};
    case FigureStyle::Bow:
        return {"Bow.png", 0.9f, 0.5f, 90.0f};
    case FigureStyle::Club:
        return {"Club.png", 0.7f, 0.88f, 100.0f};
    case FigureStyle::Cleaver:
        return {"Cleaver.png", 0.85f, 0.78f, 100.0f};
    case FigureStyle::Dagger:
        return {"Dagger.png", 0.28f, 0.8f, 100.0f};
    }
    return {};
}

// The joints a pose moves, with the part each drives and the sign that
// turns "forward" into the rig's counter-clockwise angles.
struct Joint
{
    // Must match a name AddFigureParts gives, because MotionTracks passes over a joint whose part
    // is missing without reporting it.
    const char* part;
    // Says which angle of the pose to read, so that one loop can serve all the joints.
    float FigurePose::*field;
    float sign;
};

// Angles grow counter-clockwise and the figure faces right, so a lean of 10 becomes a turn of -10.
// Knees have the opposite sign to elbows because they fold the other way.
const Joint kJoints[] = {
    {"Body", &FigurePose::bodyTurn, -1.0f},
    {"Torso", &FigurePose::lean, -1.0f},
    {"Head", &FigurePose::head, -1.0f},
    {"ArmFront", &FigurePose::frontArm, 1.0f},
    {"ForearmFront", &FigurePose::frontElbow, 1.0f},
    {"ArmBack", &FigurePose::backArm, 1.0f},
    {"ForearmBack", &FigurePose::backElbow, 1.0f},
    {"LegFront", &FigurePose::frontLeg, 1.0f},
    {"ShinFront", &FigurePose::frontKnee, -1.0f},
    {"LegBack", &FigurePose::backLeg, 1.0f},
    {"ShinBack", &FigurePose::backKnee, -1.0f},
    {"Weapon", &FigurePose::weapon, 1.0f},
};

// Fills in the parts, skins and draw order of one figure. A child's x runs along its parent's bone
// and its y across it. Body is turned by 90 degrees, so "along" is up for the torso and head;
// limbs are turned by a further 180 and hang down. Pictures are turned by -90 or 90 to stand
// upright again. Lengths are written for scale 1 and multiplied by `s`; the girth goes to the
// tinted body and limb pictures, not to the bones.
void AddFigureParts(const FigureEntry& f, PuppetEntry& out)
{
    const float s = f.scale;
    const float g = f.girth;
    const std::string& t = f.textureFolder;
    std::vector<PartEntry>& parts = out.parts;
    auto tinted = [&](PartEntry part) { return Tinted(std::move(part), f.tint); };
    // A limb's picture, centred `along` its bone, with the figure's tint and girth. Both lengths
    // are given for scale 1.
    auto limb =
        [&](std::string name, std::string parent, std::string texture, float along, float height)
    {
        return tinted(Sized(ImagePart(std::move(name), std::move(parent), t + texture, along * s,
                                      0.0f, 90.0f, height * s),
                            g, 1.0f));
    };

    // The hip, and the root of the figure's bones. The legs below add up to 0.4 + 0.38 = 0.78, so
    // at rest the shin bones end 0.04 above the puppet's origin and the shin pictures cover the
    // remainder.
    parts.push_back(BonePart("Body", "", 0.0f, 0.82f * s, 90.0f, 0.08f * s));
    parts.push_back(BonePart("Torso", "Body", 0.0f, 0.0f, 0.0f, 0.5f * s));
    parts.push_back(tinted(
        Sized(ImagePart("TorsoImage", "Torso", t + "Torso.png", 0.26f * s, 0.0f, -90.0f, 0.58f * s),
              g, 1.0f)));
    parts.push_back(BonePart("Head", "Torso", 0.47f * s, 0.0f, 0.0f, 0.3f * s));
    if (f.fighter)
    {
        // The last two names must agree with a selector and one of its skins in the lists added to
        // `out.skins` below.
        parts.push_back(SkinPart("HeadNormal", "Head", "head", "normal"));
        parts.push_back(tinted(ImagePart("HeadImage", "HeadNormal", t + "Head.png", 0.15f * s, 0.0f,
                                         -90.0f, 0.4f * s)));
        parts.push_back(SkinPart("HeadBerserk", "Head", "head", "berserk"));
        parts.push_back(tinted(ImagePart("HeadFierceImage", "HeadBerserk", t + "HeadFierce.png",
                                         0.15f * s, 0.0f, -90.0f, 0.4f * s)));
        parts.push_back(SkinPart("HelmetIron", "Head", "helmet", "Iron"));
        parts.push_back(ImagePart("HelmetIronImage", "HelmetIron",
                                  "DATA:Textures\\Puppets\\Helmets\\Helmet.png", 0.24f * s,
                                  -0.01f * s, -90.0f, 0.3f * s));
        parts.push_back(SkinPart("HelmetHorned", "Head", "helmet", "Horned"));
        parts.push_back(ImagePart("HelmetHornedImage", "HelmetHorned",
                                  "DATA:Textures\\Puppets\\Helmets\\HornedHelmet.png", 0.26f * s,
                                  -0.01f * s, -90.0f, 0.42f * s));
        out.skins.push_back({"head", {"normal", "berserk"}, 0});
        // "Bare" has no part of its own, so that choice brings no helmet picture. It stands first
        // because the default index is 0.
        out.skins.push_back({"helmet", {"Bare", "Iron", "Horned"}, 0});
        out.skins.push_back({"carry", {"off", "on"}, 0});
    }
    else
    {
        parts.push_back(tinted(
            ImagePart("HeadImage", "Head", t + "Head.png", 0.15f * s, 0.0f, -90.0f, 0.4f * s)));
        // A hurt enemy shows cracks; at the higher content levels, wounds.
        parts.push_back(SkinPart("DamageHurt", "Torso", "Damage", "Hurt"));
        parts.push_back(
            Tinted(ImagePart("TorsoCracks", "DamageHurt", "DATA:Textures\\Puppets\\Cracks.png",
                             0.3f * s, 0.0f, -90.0f, 0.3f * s),
                   0xC0FFFFFF));
        parts.push_back(FilterPart("Gore", "Torso", 2));
        parts.push_back(Tinted(ImagePart("WoundImage", "Gore", "DATA:Textures\\Puppets\\Cracks.png",
                                         0.2f * s, -0.04f * s, -90.0f, 0.26f * s),
                               0xFF901010));
        out.skins.push_back({"Damage", {"Healthy", "Hurt"}, 0});
    }

    for (const char* side : {"Back", "Front"})
    {
        const std::string arm = std::string("Arm") + side;
        const std::string forearm = std::string("Forearm") + side;
        // Across the torso, positive is away from the way the figure faces, so the back arm sits
        // slightly behind the front one.
        const float across = std::string(side) == "Back" ? 0.04f : -0.04f;
        parts.push_back(BonePart(arm, "Torso", 0.44f * s, across * s, 180.0f, 0.28f * s));
        // The picture is longer than the bone, so that a bent elbow shows no gap: centred at 0.13
        // and 0.38 tall, it runs from -0.06 to 0.32 on a bone of 0.28.
        parts.push_back(limb(arm + "Image", arm, "Arm.png", 0.13f, 0.38f));
        // Placed at the parent bone's length, 0.28, which puts the elbow at the arm's end. Change
        // both numbers together; the hand, at 0.27 on the forearm, follows the same rule.
        parts.push_back(BonePart(forearm, arm, 0.28f * s, 0.0f, 0.0f, 0.27f * s));
        parts.push_back(limb(forearm + "Image", forearm, "Forearm.png", 0.13f, 0.37f));
        parts.push_back(
            BonePart(std::string("Hand") + side, forearm, 0.27f * s, 0.0f, 0.0f, 0.04f * s));
    }
    for (const char* side : {"Back", "Front"})
    {
        const std::string leg = std::string("Leg") + side;
        const std::string shin = std::string("Shin") + side;
        const float across = std::string(side) == "Back" ? 0.05f : -0.05f;
        parts.push_back(BonePart(leg, "Body", 0.0f, across * s, 180.0f, 0.4f * s));
        parts.push_back(limb(leg + "Image", leg, "Leg.png", 0.19f, 0.5f));
        // The knee lies at the leg bone's end, so this 0.4 must equal the length given to the leg
        // above.
        parts.push_back(BonePart(shin, leg, 0.4f * s, 0.0f, 0.0f, 0.38f * s));
        // The shin's picture has the leg in its left part and the foot
        // pointing right: moved forward to put the leg on the bone.
        parts.push_back(tinted(Sized(ImagePart(shin + "Image", shin, t + "Shin.png", 0.21f * s,
                                               0.046f * s * g, 90.0f, 0.46f * s),
                                     g, 1.0f)));
    }
    // Where a fighter holds what it picked up.
    parts.push_back(BonePart("GrabRootBone", "Torso", 0.3f * s, -0.32f * s, -90.0f, 0.1f * s));

    // The weapon in the front hand; a fighter carrying something puts it
    // away.
    const WeaponLook weapon = WeaponOf(f.style);
    // The weapon hangs on the hand itself, or for a fighter on a skin part in between, so that the
    // "carry" selector can switch it.
    std::string weaponParent = "HandFront";
    if (f.fighter)
    {
        parts.push_back(SkinPart("CarryOff", "HandFront", "carry", "off"));
        weaponParent = "CarryOff";
    }
    if (f.style == FigureStyle::Bow)
    {
        // The bow is held out in the back hand; the front hand draws.
        parts.push_back(BonePart("Weapon", "HandBack", 0.0f, 0.0f, weapon.restAngle, 0.05f * s));
        parts.push_back(ImagePart("WeaponImage", "Weapon", std::string(kWeapons) + weapon.texture,
                                  0.0f, 0.0f, -90.0f, weapon.height * s));
    }
    else
    {
        parts.push_back(BonePart("Weapon", weaponParent, 0.0f, 0.0f, weapon.restAngle, 0.1f * s));
        // Moves the picture's centre out from the hand until the grip lies in it. For the sword
        // that is (0.86 - 0.5) * 0.75 = 0.27 from the hand at scale 1; the bow, gripped at its
        // middle, needs no such shift.
        parts.push_back(ImagePart("WeaponImage", "Weapon", std::string(kWeapons) + weapon.texture,
                                  (weapon.grip - 0.5f) * weapon.height * s, 0.0f, -90.0f,
                                  weapon.height * s));
    }
    parts.push_back(SoundPart("SwingSound", "Weapon", "event:/players/shared/pl_shared_swing"));
    if (f.style != FigureStyle::Bow)
    {
        // Kept following the blade while it shows.
        parts.push_back(Looping(
            EffectPart("SwingTrail", "Weapon", kFxSwingTrail, weapon.grip * weapon.height * s)));
    }
    if (f.style == FigureStyle::Sword)
    {
        parts.push_back(ImagePart("ShieldImage", "HandBack", std::string(kWeapons) + "Shield.png",
                                  0.03f * s, 0.0f, 0.0f, 0.44f * s));
    }
    if (f.fighter)
    {
        // The cape is two swinging bones in a chain, the second starting at the first one's length
        // of 0.25. Both use the same picture, the lower one widened by 1.3.
        parts.push_back(Swinging(
            BonePart("Cape1", "Torso", 0.46f * s, 0.07f * s, 180.0f, 0.25f * s), 1.0f, 0.08f));
        parts.push_back(tinted(
            ImagePart("CapeTopImage", "Cape1", t + "Cape.png", 0.13f * s, 0.0f, 90.0f, 0.34f * s)));
        parts.push_back(
            Swinging(BonePart("Cape2", "Cape1", 0.25f * s, 0.0f, 0.0f, 0.25f * s), 1.0f, 0.08f));
        parts.push_back(tinted(Sized(ImagePart("CapeBottomImage", "Cape2", t + "Cape.png",
                                               0.13f * s, 0.0f, 90.0f, 0.34f * s),
                                     1.3f, 1.0f)));
    }
    if (f.sack)
    {
        // Slung over the shoulder, hanging down the back.
        parts.push_back(Swinging(
            BonePart("Sack1", "Torso", 0.46f * s, 0.16f * s, 150.0f, 0.14f * s), 2.0f, 0.05f));
        parts.push_back(
            Swinging(BonePart("Sack2", "Sack1", 0.14f * s, 0.0f, 0.0f, 0.12f * s), 2.0f, 0.05f));
        parts.push_back(ImagePart("SackImage", "Sack2", "DATA:Textures\\Puppets\\Sack.png",
                                  0.1f * s, 0.0f, 90.0f, 0.5f * s));
    }
    // Heavy blows shake the camera; a hurt figure flashes.
    parts.push_back(ShakePart("ImpactShake", "", 12.0f));

    // One list for all figures, holding more names than a single figure has. The back limbs come
    // early and the front arm last, so that the front arm covers the weapon it holds.
    out.drawOrder = {
        "CapeBottomImage", "CapeTopImage",      "SackImage",        "LegBackImage",
        "ShinBackImage",   "ArmBackImage",      "ForearmBackImage", "TorsoImage",
        "TorsoCracks",     "WoundImage",        "HeadImage",        "HeadFierceImage",
        "HelmetIronImage", "HelmetHornedImage", "LegFrontImage",    "ShinFrontImage",
        "ShieldImage",     "WeaponImage",       "ArmFrontImage",    "ForearmFrontImage"};
    std::set<std::string> names;
    for (const PartEntry& part : parts)
    {
        names.insert(part.name);
    }
    // PuppetFileBuilder refuses a draw order that names a missing part, so names this figure
    // lacks, such as the cape of an enemy, are taken out here.
    std::erase_if(out.drawOrder, [&](const std::string& name) { return names.count(name) == 0; });
}

// The motion's keys as tracks of the rig's parts.
std::string MotionTracks(const FigureMotion& motion, const std::vector<FigurePose>& poses,
                         float scale, const std::set<std::string>& parts, AnimationEntry& out)
{
    // Resolved before any track is written, and kept in step with `motion.poses`: keyed[i] is the
    // pose at the time of key i. The pointers lead into `poses`, which must not change meanwhile.
    std::vector<const FigurePose*> keyed;
    for (const auto& key : motion.poses)
    {
        const std::string name = key.second;
        auto found = std::find_if(poses.begin(), poses.end(),
                                  [&](const FigurePose& p) { return p.name == name; });
        if (found == poses.end())
        {
            return std::string("motion '") + motion.name + "' names pose '" + name +
                   "', which the pose table lacks";
        }
        keyed.push_back(&*found);
    }
    // Whether any keyed pose has a value other than zero here. A joint at zero throughout gets no
    // track; once one pose moves it, all its keys are written, zeros included, so that it also
    // returns.
    auto moves = [&](auto value)
    {
        return std::any_of(keyed.begin(), keyed.end(),
                           [&](const FigurePose* p) { return value(*p) != 0.0f; });
    };
    // Both directions share one Move track, so a motion in x alone still writes y.
    if (moves([](const FigurePose& p) { return p.bodyX; }) ||
        moves([](const FigurePose& p) { return p.bodyY; }))
    {
        TrackEntry track{"Body", Channel::Move, motion.ease, {}};
        for (size_t i = 0; i < keyed.size(); ++i)
        {
            // Poses describe a figure of scale 1, so distances grow with the figure. Angles are
            // the same at any size and are not scaled.
            track.keys.push_back(
                K(motion.poses[i].first, keyed[i]->bodyX * scale, keyed[i]->bodyY * scale));
        }
        out.tracks.push_back(std::move(track));
    }
    for (const Joint& joint : kJoints)
    {
        // `parts` holds the names of this figure's parts, so one motion can serve rigs that
        // differ.
        if (!parts.count(joint.part) || !moves([&](const FigurePose& p) { return p.*joint.field; }))
        {
            continue;
        }
        TrackEntry track{joint.part, Channel::Turn, motion.ease, {}};
        for (size_t i = 0; i < keyed.size(); ++i)
        {
            track.keys.push_back(K(motion.poses[i].first, joint.sign * (keyed[i]->*joint.field)));
        }
        out.tracks.push_back(std::move(track));
    }
    // Extra tracks are copied with their own values, without scale or sign. One that keys a
    // channel already written above for the same part is refused later, in Tracks.
    for (const TrackEntry& extra : motion.extra)
    {
        if (parts.count(extra.part))
        {
            out.tracks.push_back(extra);
        }
        // The blade leaves its trail while its swish sounds.
        if (extra.part == "SwingSound" && parts.count("SwingTrail"))
        {
            // The trail takes the sound's keys, channel and ease unchanged; just the part's name
            // differs. A bow figure has no trail, so nothing is added for it.
            TrackEntry trail = extra;
            trail.part = "SwingTrail";
            out.tracks.push_back(std::move(trail));
        }
    }
    return "";
}

// ---- Building the file ----------------------------------------------------

int32_t NodeType(PartKind kind)
{
    switch (kind)
    {
    case PartKind::Bone:
        return 2;
    case PartKind::Image:
        return 3;
    case PartKind::CameraShake:
        return 4;
    case PartKind::Sound:
        return 5;
    case PartKind::Effect:
        return 6;
    case PartKind::SkinSelector:
        return 8;
    case PartKind::Folder:
        return 9;
    case PartKind::Light:
        return 10;
    case PartKind::Arc:
        return 11;
    case PartKind::ContentFilter:
        return 12;
    case PartKind::Text:
        return 13;
    case PartKind::Aberration:
        return 14;
    case PartKind::Vignette:
        return 15;
    case PartKind::Grading:
        return 16;
    }
    return 9;
}

// Decides two things: which parts the draw order may name, and which ones widen the bounds.
bool IsDrawn(PartKind kind)
{
    return kind == PartKind::Image || kind == PartKind::Arc || kind == PartKind::Text;
}

// Folders and skin selectors hold no pose of their own.
bool IsPosed(PartKind kind)
{
    // Content filters count as posed, so Tracks lets them be keyed, although Node takes no place
    // from them.
    return kind != PartKind::Folder && kind != PartKind::SkinSelector;
}

// What a part takes from its parent: position, rotation, scale, colour and
// added colour for what draws and moves; the place alone for emitters; and
// nothing for the screen-wide overrides.
uint32_t InheritFlags(PartKind kind)
{
    switch (kind)
    {
    case PartKind::Vignette:
    case PartKind::Grading:
        return 0;
    case PartKind::Sound:
    case PartKind::CameraShake:
    case PartKind::Light:
    case PartKind::Aberration:
    case PartKind::Effect:
        return 15;
    // Bones and the drawn kinds end here, as do folders, skin selectors and content filters.
    default:
        return 47;
    }
}

// Writes the part of a node that depends on its kind. PartEntry is shared by all kinds, so one
// field can serve several: `radius` is read for a shake, an aberration and a vignette, and
// `resource` is a texture, a sound or an effect. `aspect` matters to images alone.
std::vector<uint8_t> KindBlock(const PartEntry& p, float aspect)
{
    using formats::PuppetKind;
    switch (p.kind)
    {
    case PartKind::Bone:
        return PuppetKind::Bone(4, p.length, p.mass, p.damping);
    case PartKind::Image:
        return PuppetKind::Image(3, p.resource, p.flip, p.blend, p.depth, p.height, aspect);
    case PartKind::Arc:
        return PuppetKind::Arc(p.resource, p.flip, p.blend, p.depth, p.innerRadius, p.outerRadius,
                               p.repeats, p.segments);
    case PartKind::Text:
        return PuppetKind::Text(p.fontSlot, p.textSize, p.boxWidth, p.boxHeight, p.alignH, p.alignV,
                                p.textId);
    case PartKind::Sound:
        return PuppetKind::Sound(p.oneOff, p.resource);
    case PartKind::Effect:
        return PuppetKind::VisFX(2, p.oneOff, p.resource, p.depth);
    case PartKind::CameraShake:
        return PuppetKind::CameraShake(p.oneOff, p.radius);
    case PartKind::Light:
        return PuppetKind::Light(p.lightKind);
    case PartKind::Aberration:
        return PuppetKind::ChromaticAberration(p.oneOff, p.radius);
    case PartKind::Vignette:
        return PuppetKind::VignetteOverride(p.radius, p.softness, p.opacity);
    case PartKind::Grading:
        return PuppetKind::ColorGradingOverride(p.resource);
    case PartKind::SkinSelector:
        return PuppetKind::SkinSelector(p.selector, p.skin);
    case PartKind::ContentFilter:
        return PuppetKind::ContentFilter(p.contentMask);
    case PartKind::Folder:
        return PuppetKind::Plain(1);
    }
    return PuppetKind::Plain(1);
}

// Takes red, green, blue and alpha from 0 to 1 and packs them with alpha in the top byte. For
// example {1, 0.5, 0, 1} gives 0xFFFF8000, as 127.5 rounds up to 128.
uint32_t Packed(const float* v)
{
    // Clamped first, since a channel above 255 would spill into the byte of its neighbour.
    auto channel = [](float c)
    { return static_cast<uint32_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); };
    return (channel(v[3]) << 24) | (channel(v[0]) << 16) | (channel(v[1]) << 8) | channel(v[2]);
}

// The file's number for an ease; an unknown value is treated as linear.
int32_t Interpolation(Ease ease)
{
    switch (ease)
    {
    case Ease::Step:
        return 0;
    case Ease::Linear:
        return 1;
    case Ease::Smooth:
        return 2;
    }
    return 1;
}

// Builds a track whose keys hold values of type T, with `value` drawing T out of a table key. The
// ease belongs to the whole track in the tables but to single keys in the file, so it is repeated
// on all of them. Time order is not checked here: Tracks has done that.
template <class T, class F>
formats::PuppetTrackDesc MakeTrack(int32_t type, const TrackEntry& track, F value)
{
    std::vector<formats::TrackKeyDesc<T>> keys;
    for (const KeyEntry& key : track.keys)
    {
        formats::TrackKeyDesc<T> out;
        out.time = key.time;
        out.value = value(key);
        out.interpolation = Interpolation(track.ease);
        // Smooth keys follow their neighbours at full slope.
        out.startScale = track.ease == Ease::Smooth ? 1.0f : 0.0f;
        out.endScale = out.startScale;
        keys.push_back(out);
    }
    return formats::PuppetTrackDesc::Of(type, keys);
}

// Pairs a channel with its number and its value type. The two belong together, since a key is
// stored in the form of its type; change neither alone.
formats::PuppetTrackDesc TrackOf(const TrackEntry& t)
{
    using formats::PackedColor;
    switch (t.channel)
    {
    case Channel::Visible:
        return MakeTrack<bool>(0, t, [](const KeyEntry& k) { return k.v[0] != 0.0f; });
    case Channel::Move:
        return MakeTrack<Vector2>(1, t, [](const KeyEntry& k) { return Vector2(k.v[0], k.v[1]); });
    case Channel::Turn:
        // The one channel that changes unit: table keys are in degrees, file keys in radians.
        return MakeTrack<float>(2, t, [](const KeyEntry& k) { return Radians(k.v[0]); });
    case Channel::Scale:
        return MakeTrack<Vector2>(3, t, [](const KeyEntry& k) { return Vector2(k.v[0], k.v[1]); });
    case Channel::Colour:
        return MakeTrack<PackedColor>(4, t,
                                      [](const KeyEntry& k) { return PackedColor{Packed(k.v)}; });
    case Channel::Value:
        return MakeTrack<float>(5, t, [](const KeyEntry& k) { return k.v[0]; });
    case Channel::Flags:
        // The fraction is cut off, not rounded, so flags should be keyed as whole numbers.
        return MakeTrack<int32_t>(6, t,
                                  [](const KeyEntry& k) { return static_cast<int32_t>(k.v[0]); });
    case Channel::Light1:
        return MakeTrack<float>(7, t, [](const KeyEntry& k) { return k.v[0]; });
    case Channel::Light2:
        return MakeTrack<float>(8, t, [](const KeyEntry& k) { return k.v[0]; });
    case Channel::AddColour:
        return MakeTrack<PackedColor>(9, t,
                                      [](const KeyEntry& k) { return PackedColor{Packed(k.v)}; });
    case Channel::Skew:
        return MakeTrack<Vector2>(10, t, [](const KeyEntry& k) { return Vector2(k.v[0], k.v[1]); });
    }
    return {};
}

// A part's rest place in puppet space, for the bounds.
struct PuppetBuilderPlace
{
    // The defaults leave a child's position, angle and scale as they are, which is what the root
    // passes on.
    float x = 0.0f, y = 0.0f, angle = 0.0f, sx = 1.0f, sy = 1.0f;
};

// Scales the part's offset by the parent, turns it and adds it to the parent's place; angles add
// and scales multiply. With Body at (0, 0.82) turned by 90 degrees and Torso at its start, a head
// at x = 0.47 lands at (0, 1.29). The result serves the bounds; the file stores the part's own
// values.
PuppetBuilderPlace Compose(const PuppetBuilderPlace& parent, const PartEntry& p)
{
    const float c = std::cos(parent.angle);
    const float s = std::sin(parent.angle);
    const float lx = p.x * parent.sx;
    const float ly = p.y * parent.sy;
    return {parent.x + c * lx - s * ly, parent.y + s * lx + c * ly, parent.angle + Radians(p.angle),
            parent.sx * p.sx, parent.sy * p.sy};
}

// Builds one file; every check names the puppet.
class PuppetFileBuilder
{
public:
    // Keeps references to both arguments and pointers into the entry's parts, so these must
    // outlive the builder unchanged. A builder is good for one Build, as its name table and ids
    // are not cleared.
    PuppetFileBuilder(const PuppetEntry& entry, const TextureSizes& textures)
        : m_entry(entry), m_textures(textures)
    {
    }

    // Returns an empty string and fills `file`, or returns the problem and leaves `file` empty.
    // The steps depend on their order: names before parents, so that a part may be listed ahead of
    // its parent, and the tree before the draw order and animations, which need the ids it hands
    // out.
    std::string Build(std::vector<uint8_t>& file)
    {
        file.clear();
        for (const PartEntry& part : m_entry.parts)
        {
            // The empty name is kept for the root's children in `m_children`, and "Root" is the
            // name Node gives the root. The emplace comes last, so that it runs just for names
            // that passed the other tests.
            if (part.name.empty() || part.name == "Root" ||
                !m_byName.emplace(part.name, &part).second)
            {
                return Fail("the part name '" + part.name + "' is empty, reserved or used twice");
            }
            // A part without a parent is filed under the empty name, where Node looks for the
            // root's children.
            m_children[part.parent].push_back(&part);
        }
        for (const PartEntry& part : m_entry.parts)
        {
            if (!part.parent.empty() && m_byName.count(part.parent) == 0)
            {
                return Fail("part '" + part.name + "' hangs on '" + part.parent +
                            "', which is not a part");
            }
        }
        formats::PuppetFileDesc desc;
        desc.version = 5;
        // Walks the tree from the root, filling `m_ids` and `m_bounds` on the way.
        desc.root = Node(nullptr, PuppetBuilderPlace{});
        // Node returns a node even when something failed, so a problem found during the walk is
        // picked up here.
        if (!m_problem.empty())
        {
            return m_problem;
        }
        // Ids start at 1 and the root takes the first, so n reachable parts leave `m_nextId` at n
        // + 2. Two parts that hang on each other both have a valid parent but are never reached: 1
        // is then compared with 3, and the entry is refused.
        if (m_nextId - 1 != static_cast<int32_t>(m_entry.parts.size()) + 1)
        {
            return Fail("its parts do not form one tree");
        }
        for (const std::string& name : m_entry.drawOrder)
        {
            auto part = m_byName.find(name);
            if (part == m_byName.end() || !IsDrawn(part->second->kind))
            {
                return Fail("the draw order names '" + name + "', which is no drawn part");
            }
            desc.drawList.push_back(m_ids[name]);
        }
        for (const SkinSelectorEntry& skins : m_entry.skins)
        {
            // This also refuses a selector with no skins, for which no index is valid.
            if (skins.defaultIndex < 0 || skins.defaultIndex >= int32_t(skins.skins.size()))
            {
                return Fail("skin selector '" + skins.selector + "' has no default skin");
            }
            desc.skinSelectors.push_back({skins.selector, skins.defaultIndex, skins.skins});
        }
        std::set<std::string> names;
        for (const AnimationEntry& animation : m_entry.animations)
        {
            if (!names.insert(animation.name).second)
            {
                return Fail("animation '" + animation.name + "' is listed twice");
            }
            formats::PuppetAnimationDesc out;
            out.name = animation.name;
            out.version = 3;
            out.loopStart = animation.loopStart;
            // Tracks describes the problem without the puppet's path, which Fail adds.
            if (std::string problem = Tracks(animation, out); !problem.empty())
            {
                return Fail(problem);
            }
            desc.animations.push_back(std::move(out));
        }
        // Still inside out, so no part was drawn; a box of size 1 around the origin is used
        // instead.
        if (m_bounds[0] > m_bounds[2])
        {
            m_bounds = {-0.5f, -0.5f, 0.5f, 0.5f};
        }
        desc.boundsMin = Vector3(m_bounds[0], m_bounds[1], 0.0f);
        desc.boundsMax = Vector3(m_bounds[2], m_bounds[3], 0.0f);
        file = formats::PuppetWriter::File(desc);
        return "";
    }

private:
    // Keeps the first problem and returns it even if a later one is reported, so the message names
    // the first cause and not what followed from it.
    std::string Fail(const std::string& problem)
    {
        if (m_problem.empty())
        {
            m_problem = m_entry.path + ": " + problem;
        }
        return m_problem;
    }

    // Writes one part and, by recursion, all that hangs on it; a null part stands for the root.
    // The recursion ends because a part has one parent and a ring of parts cannot be reached from
    // the root.
    formats::PuppetNodeDesc Node(const PartEntry* part, const PuppetBuilderPlace& parentPlace)
    {
        formats::PuppetNodeDesc node;
        // Taken before the children are visited, so a parent's id is lower than those of its
        // children: the root is 1 and its first child 2.
        node.id = m_nextId++;
        PuppetBuilderPlace here = parentPlace;
        if (part == nullptr)
        {
            node.type = 1;
            node.name = "Root";
            node.inheritFlags = 0;
        }
        else
        {
            node.type = NodeType(part->kind);
            node.name = part->name;
            node.x = part->x;
            node.y = part->y;
            node.angle = Radians(part->angle);
            node.sx = part->sx;
            node.sy = part->sy;
            node.color = part->colour;
            node.visible = part->visible;
            node.dynamic = part->dynamic;
            node.value = part->value;
            node.lightParameter1 = part->light1;
            node.lightParameter2 = part->light2;
            node.inheritFlags = InheritFlags(part->kind);
            // Worked out once, so that the size written to the file and the bounds use the same
            // proportions.
            const float aspect = Aspect(*part);
            node.kind = KindBlock(*part, aspect);
            m_ids[part->name] = node.id;
            // Folders, selectors and filters place nothing of their own:
            // their children hang on the nearest part that does.
            if (part->kind != PartKind::Folder && part->kind != PartKind::SkinSelector &&
                part->kind != PartKind::ContentFilter)
            {
                here = Compose(parentPlace, *part);
            }
            if (IsDrawn(part->kind))
            {
                Grow(*part, here, aspect);
            }
        }
        // A leaf adds an empty list to the map here. That is harmless to the loops still running
        // further up, because inserting into a std::map leaves references to its other elements
        // valid.
        for (const PartEntry* child : m_children[part == nullptr ? "" : part->name])
        {
            node.children.push_back(Node(child, here));
        }
        return node;
    }

    // Width divided by height. A positive value in the table wins; otherwise an image takes it
    // from its texture, so 64 by 128 gives 0.5. Kinds other than images fall back to 1.
    float Aspect(const PartEntry& part)
    {
        if (part.kind != PartKind::Image || part.aspect > 0.0f)
        {
            return part.aspect > 0.0f ? part.aspect : 1.0f;
        }
        auto size = m_textures.find(NormalisedPath(part.resource));
        // A texture of height 0 is treated as missing, which avoids a division by zero.
        if (size == m_textures.end() || size->second.second == 0)
        {
            Fail("image '" + part.name + "' takes its proportions from '" + part.resource +
                 "', which the texture table does not hold");
            // A stand-by value that lets the walk finish; Build stops afterwards because the
            // problem is recorded.
            return 1.0f;
        }
        return float(size->second.first) / float(size->second.second);
    }

    // The bounds take in the part at rest, whichever way it is turned.
    void Grow(const PartEntry& part, const PuppetBuilderPlace& at, float aspect)
    {
        // Text takes its size from its box; images and arcs replace these values below.
        float halfWidth = part.boxWidth * 0.5f;
        float halfHeight = part.boxHeight * 0.5f;
        if (part.kind == PartKind::Image)
        {
            halfHeight = part.height * 0.5f;
            halfWidth = halfHeight * aspect;
        }
        else if (part.kind == PartKind::Arc)
        {
            halfWidth = halfHeight = part.outerRadius;
        }
        // Half the diagonal is the furthest a corner can be from the centre at any angle: an image
        // 0.6 by 0.8 at scale 1 reaches 0.5 each way. A negative scale does no harm, as hypot
        // squares it. For an arc the result is wider than its circle.
        const float reach = std::hypot(halfWidth * at.sx, halfHeight * at.sy);
        m_bounds[0] = std::min(m_bounds[0], at.x - reach);
        m_bounds[1] = std::min(m_bounds[1], at.y - reach);
        m_bounds[2] = std::max(m_bounds[2], at.x + reach);
        m_bounds[3] = std::max(m_bounds[3], at.y + reach);
    }

    // Checks an animation's tracks and groups them by part in `out`. Returns the problem, or an
    // empty string.
    std::string Tracks(const AnimationEntry& animation, formats::PuppetAnimationDesc& out)
    {
        // One set per part, in the order the parts first appear.
        std::map<int32_t, size_t> setOf;
        std::map<int32_t, std::set<Channel>> channels;
        for (const TrackEntry& track : animation.tracks)
        {
            auto part = m_byName.find(track.part);
            if (part == m_byName.end())
            {
                return "animation '" + animation.name + "' keys '" + track.part +
                       "', which is not a part";
            }
            if (!IsPosed(part->second->kind))
            {
                return "animation '" + animation.name + "' keys '" + track.part +
                       "', a folder or skin selector, which nothing poses";
            }
            if (track.keys.empty())
            {
                return "animation '" + animation.name + "' has a track of '" + track.part +
                       "' without keys";
            }
            // Two keys may share a time; just a step back is refused.
            for (size_t i = 1; i < track.keys.size(); ++i)
            {
                if (track.keys[i].time < track.keys[i - 1].time)
                {
                    return "animation '" + animation.name + "' keys '" + track.part +
                           "' out of time order";
                }
            }
            const int32_t id = m_ids[track.part];
            // A part may have one track for a channel within an animation. The insert both tests
            // this and records it.
            if (!channels[id].insert(track.channel).second)
            {
                return "animation '" + animation.name + "' keys one channel of '" + track.part +
                       "' twice";
            }
            if (setOf.count(id) == 0)
            {
                setOf[id] = out.trackSets.size();
                out.trackSets.push_back({id, {}});
            }
            out.trackSets[setOf[id]].tracks.push_back(TrackOf(track));
        }
        // Reached, for instance, by a motion whose poses are zero at all joints and which has no
        // extra track for the rig, since MotionTracks then writes nothing.
        if (out.trackSets.empty())
        {
            return "animation '" + animation.name + "' keys nothing";
        }
        return "";
    }

    const PuppetEntry& m_entry;
    const TextureSizes& m_textures;
    // Points into `m_entry.parts`.
    std::map<std::string, const PartEntry*> m_byName;
    std::map<std::string, std::vector<const PartEntry*>> m_children;
    // Filled by Node; complete once Build's tree check has passed, which is why later steps can
    // look names up without testing.
    std::map<std::string, int32_t> m_ids;
    int32_t m_nextId = 1;
    // Smallest x and y, then largest x and y. They start inside out, so the first drawn part sets
    // all four, and Build can tell when there was none.
    std::vector<float> m_bounds = {1e9f, 1e9f, -1e9f, -1e9f};
    std::string m_problem;
};

} // namespace

// Makes paths comparable whatever their case and slashes: "DATA:Textures\Puppets\Sack.png" becomes
// "DATA:TEXTURES/PUPPETS/SACK.PNG". The texture table and the lookup in Aspect both go through it,
// so a change here reaches both.
std::string NormalisedPath(const std::string& path)
{
    std::string out = path;
    for (char& c : out)
    {
        // toupper is undefined for negative values, which a plain char can hold, hence the cast to
        // unsigned char.
        c = c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Width and height by normalised path. If two entries share a path after normalising, the later
// one counts.
TextureSizes TextureSizesOf(const std::vector<TextureEntry>& textures)
{
    TextureSizes sizes;
    for (const TextureEntry& t : textures)
    {
        sizes[NormalisedPath(t.path)] = {t.width, t.height};
    }
    return sizes;
}

// Replaces `out` with the figure's whole puppet. After a problem `out` is left partly filled and
// should not be used.
std::string MakeFigurePuppet(const FigureEntry& figure, const std::vector<FigurePose>& poses,
                             const std::vector<FigureMotion>& motions, PuppetEntry& out)
{
    out = PuppetEntry();
    out.path = figure.path;
    out.roles = figure.roles;
    AddFigureParts(figure, out);
    // The rig as built, which tells MotionTracks what this figure can be keyed on.
    std::set<std::string> parts;
    for (const PartEntry& part : out.parts)
    {
        parts.insert(part.name);
    }
    // Adds one motion under the animation name given, which may differ from the motion's own, so
    // that several moves can share a motion. Names are compared as strings because comparing two
    // char pointers would compare addresses.
    auto add = [&](const std::string& name, const char* motionName) -> std::string
    {
        auto motion =
            std::find_if(motions.begin(), motions.end(),
                         [&](const FigureMotion& m) { return std::string(m.name) == motionName; });
        if (motion == motions.end())
        {
            return figure.path + ": no motion '" + motionName + "'";
        }
        AnimationEntry animation;
        animation.name = name;
        animation.loopStart = motion->loopStart;
        if (std::string problem = MotionTracks(*motion, poses, figure.scale, parts, animation);
            !problem.empty())
        {
            return figure.path + ": " + problem;
        }
        out.animations.push_back(std::move(animation));
        return "";
    };
    // Motions marked common go to all figures under their own names, followed by the figure's
    // moves. A move that repeats one of those names is not noticed here; Build refuses it.
    for (const FigureMotion& motion : motions)
    {
        if (motion.common)
        {
            if (std::string problem = add(motion.name, motion.name); !problem.empty())
            {
                return problem;
            }
        }
    }
    for (const MoveEntry& move : figure.moves)
    {
        if (std::string problem = add(move.animation, move.motion); !problem.empty())
        {
            return problem;
        }
    }
    return "";
}

// Makes a fresh builder for each call, since one cannot be used twice.
std::string BuildPuppetFile(const PuppetEntry& entry, const TextureSizes& textures,
                            std::vector<uint8_t>& file)
{
    PuppetFileBuilder builder(entry, textures);
    return builder.Build(file);
}

// Figures come first, then the props, in the order of their tables. It stops at the first figure
// with a problem, leaving in `out` those finished before it. Nothing is checked against textures
// here; that waits for BuildPuppetFile.
std::string SamplePuppets(std::vector<PuppetEntry>& out)
{
    out.clear();
    const std::vector<FigurePose> poses = FigurePoses();
    const std::vector<FigureMotion> motions = FigureMotions();
    for (const FigureEntry& figure : Figures())
    {
        PuppetEntry puppet;
        if (std::string problem = MakeFigurePuppet(figure, poses, motions, puppet);
            !problem.empty())
        {
            return problem;
        }
        out.push_back(std::move(puppet));
    }
    for (PuppetEntry& puppet : PropPuppets())
    {
        out.push_back(std::move(puppet));
    }
    return "";
}

} // namespace tools
