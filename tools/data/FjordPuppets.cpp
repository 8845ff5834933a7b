// The puppets of the frozen fjord (Fjord.cpp): the yeti's body, head and
// hands and its card, the snow its blows throw up, the goats, the ram, the
// spear, the fish and the god's shrine; and the fjord's backdrop over the
// water plane. World puppets: a fighter is 1.6 high standing at 0.
#include <string>

#include "formats/SceneElementWriter.h"
#include "tools/data/PuppetMakers.h"
#include "tools/data/VoyageData.h"

namespace tools::sample
{
namespace
{

using namespace puppets;

constexpr const char* kFur = "DATA:Textures\\Puppets\\Fur.png";
constexpr const char* kIce = "DATA:Textures\\Ground\\rock.png";
constexpr const char* kEye = "DATA:Textures\\Puppets\\Crab\\Eye.png";
constexpr const char* kFjordPuppetsCracks = "DATA:Textures\\Puppets\\Cracks.png";
constexpr const char* kFjordPuppetsPlanks = "DATA:Textures\\Ground\\planks.png";
// The dark rim round the yeti's fur.
constexpr uint32_t kYetiEdge = 0xFF2A3444;

TrackEntry FjordPuppetsFlash(const char* part)
{
    return Track(part, Channel::AddColour, L, {K(0, 0.7f, 0.8f, 1.0f, 0), K(0.25f, 0, 0, 0, 0)});
}

// Every name the yeti's code plays on its body, head and hands: all of
// them share one list, each a small move of `part`.
std::vector<AnimationEntry> YetiAnimations(const char* part)
{
    auto lift = [part](float dz, float seconds) {
        return Track(part, Channel::Move, S, {K(0, 0, 0), K(seconds, 0, dz)});
    };
    auto turn = [part](float degrees, float seconds) {
        return Track(part, Channel::Turn, S, {K(0, 0), K(seconds, degrees)});
    };
    return {
        {"Invisible", 0, {Track(part, Channel::Visible, H, {K(0, 0)})}},
        {"BreakoutIdle", 0, {Track(part, Channel::Colour, H, {K(0, 0.6f, 0.7f, 0.8f, 1)})}},
        {"Breakout",
         0,
         {Track(part, Channel::Move, S, {K(0, 0, -1.0f), K(1.5f, 0, 0)}), FjordPuppetsFlash(part)}},
        {"HeadEnter", 0, {Track(part, Channel::Move, S, {K(0, 0, 1.5f), K(2.0f, 0, 0)})}},
        {"HeadAttach", 0, {lift(0.1f, 0.3f)}},
        {"Idle",
         0,
         {Track(part, Channel::Move, S, {K(0, 0, 0), K(1.0f, 0, 0.08f), K(2.0f, 0, 0)})}},
        {"LeanLeft", 0, {turn(8, 0.5f)}},
        {"LeanRight", 0, {turn(-8, 0.5f)}},
        {"Roar",
         0,
         {turn(-12, 0.4f),
          Track(part, Channel::Scale, S, {K(0, 1, 1), K(0.4f, 1.1f, 1.1f), K(1.2f, 1, 1)})}},
        {"ShoutStart", 0, {lift(-0.5f, 0.6f)}},
        {"Shout", 0, {Track(part, Channel::Scale, S, {K(0, 1, 1), K(0.3f, 1.15f, 1.15f)})}},
        {"ShoutLoop",
         0,
         {Track(part, Channel::Scale, S,
                {K(0, 1.15f, 1.15f), K(0.5f, 1.1f, 1.1f), K(1.0f, 1.15f, 1.15f)})}},
        {"SlamDown", 0, {lift(1.2f, 0.5f)}},
        {"SlamGrip", 0, {turn(20, 0.3f)}},
        {"SlamImpact", 0, {Track(part, Channel::Move, S, {K(0, 0, 1.2f), K(0.1f, 0, 0)})}},
        {"SweepDown", 0, {lift(0.6f, 0.4f)}},
        {"SweepGrip", 0, {turn(-25, 0.3f)}},
        {"SweepImpact", 0, {Track(part, Channel::Turn, S, {K(0, -25), K(0.3f, 25)})}},
        {"MultiDown", 0, {lift(0.8f, 0.3f)}},
        {"MultiGrip", 0, {turn(10, 0.2f)}},
        {"MultiImpact", 0, {Track(part, Channel::Move, S, {K(0, 0, 0.8f), K(0.08f, 0, 0)})}},
        {"Down", 0, {lift(-0.2f, 0.3f)}},
        {"Grip", 0, {turn(15, 0.2f)}},
        {"Impact", 0, {Track(part, Channel::Move, S, {K(0, 0, 0.5f), K(0.1f, 0, 0)})}},
        {"Hit", 0, {FjordPuppetsFlash(part)}},
        {"Hit01", 0, {FjordPuppetsFlash(part), turn(6, 0.1f)}},
        {"Hit02", 0, {FjordPuppetsFlash(part), turn(-6, 0.1f)}},
        {"Hurt",
         0,
         {FjordPuppetsFlash(part), Track(part, Channel::Colour, H, {K(0, 1.0f, 0.7f, 0.7f, 1)})}},
        {"Death",
         0,
         {lift(-2.0f, 5.0f),
          Track(part, Channel::Colour, L, {K(0, 1, 1, 1, 1), K(5.0f, 0.5f, 0.5f, 0.6f, 0.3f)})}},
    };
}

PuppetEntry YetiPart(const char* path, std::vector<PartEntry> parts, std::vector<std::string> order,
                     const char* moving)
{
    PuppetEntry p;
    p.path = path;
    p.roles = kRoleYeti;
    p.parts = std::move(parts);
    p.drawOrder = std::move(order);
    p.animations = YetiAnimations(moving);
    return p;
}

// Shaded a little toward blue, so that the pale fur stands out against the
// snowfields behind it, and edged in a dark ring behind each piece, so that
// the body keeps its outline against snow as pale as itself. The body sits
// on the ice where the yeti stands: its round bottom at the puppet's
// origin, none of it under the floor, which would hide it.
PuppetEntry YetiBody()
{
    return YetiPart(
        kYetiBodyPuppet,
        {BonePart("Torso", "", 0, 0, 90, 3.0f),
         Tinted(ArcPart("FurEdge", "Torso", kWhite, 2.05f, 0, 0, 2.05f, 28), kYetiEdge),
         Tinted(Repeated(ArcPart("Fur", "Torso", kFur, 2.05f, 0, 0, 1.95f, 28), 7), 0xFFA8B8D0),
         Tinted(ImagePart("Ice", "Torso", kFjordPuppetsCracks, 1.4f, 0.4f, 0, 1.7f), 0xC0A0C8FF)},
        {"FurEdge", "Fur", "Ice"}, "Torso");
}

PuppetEntry YetiHead()
{
    return YetiPart(
        kYetiHeadPuppet,
        {BonePart("Skull", "", 0, 0, 90, 1.0f),
         Tinted(ArcPart("FaceEdge", "Skull", kWhite, 0.3f, 0, 0, 1.07f, 24), kYetiEdge),
         Tinted(Repeated(ArcPart("Face", "Skull", kFur, 0.3f, 0, 0, 1.0f, 24), 3), 0xFFD0DCEC),
         Tinted(ImagePart("EyeLeft", "Skull", kEye, 0.5f, 0.3f, 0, 0.3f), 0xFF80C0FF),
         Tinted(ImagePart("EyeRight", "Skull", kEye, 0.5f, -0.3f, 0, 0.3f), 0xFF80C0FF),
         Tinted(ArcPart("Mouth", "Skull", kWhite, 0.0f, 0, 0, 0.3f, 16), 0xFF301020)},
        {"FaceEdge", "Face", "Mouth", "EyeLeft", "EyeRight"}, "Skull");
}

PuppetEntry YetiHand(const char* path, float side)
{
    return YetiPart(
        path,
        {BonePart("Palm", "", 0, 0, 90 * side, 0.8f),
         Tinted(ArcPart("FistEdge", "Palm", kWhite, 0.3f, 0, 0, 0.86f, 20), kYetiEdge),
         Tinted(Repeated(ArcPart("Fist", "Palm", kFur, 0.3f, 0, 0, 0.8f, 20), 2), 0xFFC0CCE0),
         Tinted(ImagePart("Claws", "Palm", kIce, 0.8f, 0, 0, 0.5f, 2.0f), 0xFFB0C8E0)},
        {"FistEdge", "Fist", "Claws"}, "Palm");
}

PuppetEntry YetiIntro()
{
    PuppetEntry p;
    p.path = kYetiIntroPuppet;
    p.roles = kRoleIcon;
    p.parts = {
        ImagePart("Frame", "", "DATA:UI\\Textures\\Frames\\frame_gold.png", 0, 0, 0, 1.0f),
        Tinted(ArcPart("Face", "", kFur, 0, 0, 0, 0.3f, 20), 0xFFF0F4FF),
        Tinted(ImagePart("Eyes", "", kEye, 0, 0.05f, 0, 0.12f), 0xFF80C0FF),
    };
    p.drawOrder = {"Frame", "Face", "Eyes"};
    p.animations = {
        {"Idle",
         0,
         {Track("Face", Channel::Scale, S, {K(0, 1, 1), K(0.8f, 1.08f, 1.08f), K(1.6f, 1, 1)})}}};
    return p;
}

// Snow thrown up by a blow.
PuppetEntry SnowBurst()
{
    PuppetEntry p;
    p.path = kSnowBurstPuppet;
    p.roles = kRoleIcon;
    p.parts = {
        Blended(
            Tinted(ImagePart("Puff", "", "DATA:Textures\\Particles\\smoke.png", 0, 0.5f, 0, 1.5f),
                   0xE0F0F8FF),
            kAdditive),
    };
    p.animations = {
        {"Idle",
         0,
         {Track("Puff", Channel::Scale, S,
                {K(0, 0.3f, 0.3f), K(0.5f, 1.5f, 1.2f), K(1.0f, 0, 0)})}},
    };
    return p;
}

// A four-legged beast on the ice: a goat, or the bigger ram. Its body is
// long, a chest, a belly and a rump of fur run together, on four dark legs
// with pale hooves; its head juts forward on its neck with a muzzle, an eye,
// a beard and its horns, and a short tail stands up behind.
PuppetEntry Beast(const char* path, uint32_t role, float size, uint32_t tint)
{
    const char* horns = "DATA:Textures\\Puppets\\Helmets\\HornedHelmet.png";
    const uint32_t legs = 0xFF403830;
    const uint32_t hooves = 0xFFC8B898;
    PuppetEntry p;
    p.path = path;
    p.roles = role;
    const auto leg = [&](const char* name, float x, float y)
    {
        return std::vector<PartEntry>{
            BonePart(name, "Body", x, y, -90, size * 0.4f),
            Tinted(ImagePart(std::string(name) + "Image", name, kFjordPuppetsPlanks, size * 0.2f, 0,
                             0, size * 0.1f, 4.0f),
                   legs),
            Tinted(ArcPart(std::string(name) + "Hoof", name, kWhite, size * 0.42f, 0, 0,
                           size * 0.06f, 8),
                   hooves)};
    };
    // Rounded stones' shape, drawn long and tinted as fur: an oval body, a
    // neck and a long head, each edged in a darker rim.
    const char* oval = "DATA:Textures\\Ground\\pebble.png";
    p.parts = {
        BonePart("Body", "", 0, size * 0.6f, 0, size * 0.8f),
        Tinted(ImagePart("Coat", "Body", oval, 0, 0, 0, size * 0.5f, 1.9f), tint),
        Tinted(ArcPart("Tail", "Body", kWhite, -size * 0.47f, size * 0.18f, 0, size * 0.07f, 10),
               tint),
        BonePart("Neck", "Body", size * 0.36f, size * 0.12f, 40, size * 0.3f),
        Tinted(ImagePart("NeckImage", "Neck", oval, size * 0.12f, 0, 0, size * 0.2f, 1.8f), tint),
        Tinted(ImagePart("HeadImage", "Neck", oval, size * 0.32f, -size * 0.03f, -35, size * 0.2f,
                         1.6f),
               tint),
        Tinted(ArcPart("Beard", "Neck", kWhite, size * 0.34f, -size * 0.16f, 0, size * 0.05f, 8),
               0xFF807868),
        Tinted(ImagePart("Eye", "Neck", kEye, size * 0.34f, size * 0.04f, 0, size * 0.06f),
               0xFF302820),
        Tinted(ImagePart("Horns", "Neck", horns, size * 0.28f, size * 0.12f, -90, size * 0.28f),
               0xFFD0C0A0),
    };
    for (auto part : {leg("LegBack", -size * 0.32f, -size * 0.15f),
                      leg("LegBackFar", -size * 0.22f, -size * 0.1f),
                      leg("LegFront", size * 0.3f, -size * 0.15f),
                      leg("LegFrontFar", size * 0.2f, -size * 0.1f)})
    {
        p.parts.insert(p.parts.end(), part.begin(), part.end());
    }
    p.drawOrder = {"LegBackFarImage",
                   "LegFrontFarImage",
                   "LegBackFarHoof",
                   "LegFrontFarHoof",
                   "Tail",
                   "NeckImage",
                   "Coat",
                   "LegBackImage",
                   "LegFrontImage",
                   "LegBackHoof",
                   "LegFrontHoof",
                   "HeadImage",
                   "Beard",
                   "Eye",
                   "Horns"};
    auto trot = [](float beat)
    {
        return std::vector<TrackEntry>{
            Track("LegFront", Channel::Turn, S, {K(0, -20), K(beat, 20), K(beat * 2, -20)}),
            Track("LegFrontFar", Channel::Turn, S, {K(0, 20), K(beat, -20), K(beat * 2, 20)}),
            Track("LegBack", Channel::Turn, S, {K(0, 20), K(beat, -20), K(beat * 2, 20)}),
            Track("LegBackFar", Channel::Turn, S, {K(0, -20), K(beat, 20), K(beat * 2, -20)})};
    };
    const TrackEntry flash =
        Track("Body", Channel::AddColour, L, {K(0, 0.8f, 0.8f, 0.8f, 0), K(0.2f, 0, 0, 0, 0)});
    const TrackEntry graze =
        Track("Neck", Channel::Turn, S, {K(0, 0), K(1.0f, -50), K(2.5f, -50), K(3.0f, 0)});
    const TrackEntry doze =
        Track("Neck", Channel::Turn, S, {K(0, -30), K(1.5f, -40), K(3.0f, -30)});
    p.animations = {
        {"Idle", 0, {graze}},
        {"Run", 0, trot(0.15f)},
        {"Move", 0, trot(0.2f)},
        {"Charge", 0, trot(0.1f)},
        {"Startle",
         0,
         {Track("Body", Channel::Move, S,
                {K(0, 0, size * 0.6f), K(0.2f, 0, size * 0.9f), K(0.5f, 0, size * 0.6f)})}},
        {"Sleep", 0, {doze}},
        {"SleepState", 0, {doze}},
        {"WakeUp", 0, {Track("Neck", Channel::Turn, S, {K(0, -30), K(0.5f, 10)})}},
        {"Flee", 0, trot(0.1f)},
        {"Mounted", 0, trot(0.2f)},
        {"Startled",
         0,
         {Track("Body", Channel::Move, S,
                {K(0, 0, size * 0.6f), K(0.2f, 0, size * 0.9f), K(0.5f, 0, size * 0.6f)})}},
        {"Hit", 0, {flash}},
        {"Hit01", 0, {flash}},
        {"Hit02", 0, {flash}},
        {"HitBlock", 0, {flash}},
        {"HitState01", 0, {flash}},
        {"Stunned", 0, {flash}},
        {"Frozen", 0, {Track("Body", Channel::Colour, H, {K(0, 0.7f, 0.8f, 1.0f, 1)})}},
        {"Death",
         0,
         {Track("Body", Channel::Turn, S, {K(0, 0), K(0.5f, 90)}),
          Track("Body", Channel::Colour, L, {K(0.5f, 1, 1, 1, 1), K(1.0f, 1, 1, 1, 0)})}},
    };
    return p;
}

// Something a warrior carries: the spear, the fish.
PuppetEntry Carried(const char* path, const char* texture, float height, float angle, uint32_t tint)
{
    PuppetEntry p;
    p.path = path;
    p.roles = kRoleGrabbable | kRoleIcon;
    p.parts = {
        BonePart("Item", "", 0, height * 0.5f, 0, 0.1f),
        Tinted(ImagePart("ItemImage", "Item", texture, 0, 0, angle, height), tint),
    };
    p.animations = {
        {"Idle", 0, {Track("Item", Channel::Turn, S, {K(0, 0), K(1.0f, 3), K(2.0f, 0)})}},
        {"Held", 0, {Track("Item", Channel::Turn, H, {K(0, 0)})}},
        {"Carry", 0, {Track("Item", Channel::Turn, H, {K(0, 0)})}},
        {"HitState01", 0, {Track("Item", Channel::Turn, S, {K(0, 0), K(0.2f, 10), K(0.4f, 0)})}},
    };
    return p;
}

// The fish a warrior may lay before the god: a silver body tapering into a
// forked tail, with an eye and a fin, held as the spear is.
PuppetEntry FishFigure()
{
    PuppetEntry p = Carried(kFishPuppet, "DATA:Textures\\Ground\\pebble.png", 0.2f, 0, 0xFFB8D0E0);
    // The body is a long oval: the pebble drawn twice as wide as it is high.
    p.parts[1] = Tinted(
        ImagePart("FishBody", "Item", "DATA:Textures\\Ground\\pebble.png", 0, 0, 0, 0.2f, 2.4f),
        0xFFB8D0E0);
    p.parts.push_back(
        Tinted(ImagePart("Tail", "Item", "DATA:UI\\Textures\\arrow_right.png", -0.28f, 0, 0, 0.2f),
               0xFF8098B0));
    p.parts.push_back(Tinted(
        ImagePart("Fin", "Item", "DATA:UI\\Textures\\arrow_right.png", -0.02f, 0.08f, 90, 0.09f),
        0xFF8098B0));
    p.parts.push_back(Tinted(ImagePart("Eye", "Item", kEye, 0.16f, 0.02f, 0, 0.05f), 0xFF202830));
    p.drawOrder = {"Tail", "Fin", "FishBody", "Eye"};
    return p;
}

// The god's shrine: a standing stone with a rune that lights when the god
// answers.
PuppetEntry FjordPuppetsShrine()
{
    PuppetEntry p;
    p.path = kShrinePuppet;
    p.roles = kRoleGod;
    p.parts = {
        Tinted(ImagePart("Stone", "", "DATA:Textures\\Ground\\cliff.png", 0, 1.1f, 0, 2.2f, 0.45f),
               0xFF8090A0),
        Blended(Tinted(ImagePart("Rune", "", kSpark, 0, 1.5f, 0, 0.6f), 0xFF80C0FF), kAdditive),
        Shown(LightPart("RuneGlow", "", 0, 1.5f, 0xFF80C0FF, 0.3f, 0.05f)),
    };
    p.drawOrder = {"Stone", "Rune"};
    p.animations = {
        {"Idle", 0, {Track("Rune", Channel::Colour, H, {K(0, 1, 1, 1, 0.2f)})}},
        {"Progress",
         0,
         {Track("Rune", Channel::Colour, S,
                {K(0, 1, 1, 1, 0.2f), K(1.0f, 1, 1, 1, 0.5f), K(2.0f, 1, 1, 1, 0.2f)})}},
        {"Activate",
         0,
         {Track("Rune", Channel::Scale, S, {K(0, 1, 1), K(0.5f, 2.5f, 2.5f), K(1.5f, 1.2f, 1.2f)}),
          Track("RuneGlow", Channel::Light1, S, {K(0, 0.3f), K(0.5f, 4.0f), K(1.5f, 1.0f)})}},
        {"Idle_active",
         0,
         {Track("Rune", Channel::Scale, S,
                {K(0, 1.2f, 1.2f), K(1.0f, 1.4f, 1.4f), K(2.0f, 1.2f, 1.2f)})}},
    };
    return p;
}

} // namespace

std::vector<PuppetEntry> FjordPuppets()
{
    return {
        YetiBody(),
        YetiHead(),
        YetiHand(kYetiRightHandPuppet, 1.0f),
        YetiHand(kYetiLeftHandPuppet, -1.0f),
        YetiIntro(),
        SnowBurst(),
        Beast(kGoatPuppet, kRoleGoat, 1.0f, 0xFFE8E0D0),
        Beast(kRamPuppet, kRoleMount, 1.5f, 0xFFC8B8A0),
        Carried(kSpearPuppet, "DATA:Textures\\Puppets\\Weapons\\Sword.png", 1.4f, -90, 0xFFC0A080),
        FishFigure(),
        FjordPuppetsShrine()};
}

std::vector<BackgroundEntry> FjordBackgrounds()
{
    formats::BackgroundRecord b;
    b.version = 16;
    // Within the level camera's far plane (some 15 m past what it aims at),
    // as the other destinations' backdrops stand: the nearer a layer, the
    // more it moves with the camera. The sky stands nearer than elsewhere:
    // over the yeti's cave the camera stands further back.
    b.layers = {
        BackdropLayer("Sky", "DATA:Textures\\Backgrounds\\sky_frost.png", 16.0f, -10.0f, 40.0f,
                      3.0f, 0.95f, 0xFFFFFFFF),
        BackdropLayer("FarHills", "DATA:Textures\\Backgrounds\\hills_snow_far.png", 14.0f, -2.0f,
                      8.0f, 8.0f, 0.85f, 0xFFFFFFFF),
        BackdropLayer("NearHills", "DATA:Textures\\Backgrounds\\hills_snow_near.png", 11.0f, -1.5f,
                      5.0f, 10.0f, 0.7f, 0xFFFFFFFF),
        // The snowy hills' foot, down to the water.
        BackdropFoot(0xFF4E6688),
        // The dark water under the water plane's near edge.
        BackdropDepths(0xFF102030),
    };
    b.lightingSetup = "DATA:LightingSetups\\Fjord.lightingsetup";
    // Black water under the ice.
    b.floorPlaneKind = 1;
    b.waterHeight = -1.2f;
    b.waterFadeColor = 0xFF102030;
    b.waterTexture = "DATA:Textures\\Water\\water.png";
    b.foamTexture = "DATA:Textures\\Water\\foam.png";
    b.waveXAmplitude = 0.05f;
    b.waveZAmplitude = 0.1f;
    b.waveSpeed = 0.8f;
    b.waveLength = 6.0f;
    b.wavePhaseShift = 90.0f;
    b.waveFoamPhaseShift = 45.0f;
    b.waveFoamMixAmount = 0.3f;
    b.waveMovementFadeFactor = 0.75f;
    b.waterExtent = 14.0f;
    b.waterFadeStartDistance = 7.0f;
    b.lavaTexture = "DATA:Textures\\Water\\water.png";
    b.lavaNoiseTexture = "DATA:Textures\\Water\\foam.png";
    b.blurValueA = 0.4f;
    b.blurValueB = 0.6f;
    return {{kFjordBackground, b}};
}

} // namespace tools::sample
