// The puppets of the ember ruin (Ruin.cpp): the sentinel's body and feet,
// its beam and crystals, the bats, the ember turret and its embers, the
// raft's lever and the sentinel's card; and the ruin's backdrop over the
// lava plane. World puppets: a fighter is 1.6 high standing at 0.
#include <string>

#include "formats/SceneElementWriter.h"
#include "tools/data/PuppetMakers.h"
#include "tools/data/VoyageData.h"

namespace tools::sample
{
namespace
{

using namespace puppets;

constexpr const char* kRuinPuppetsRock = "DATA:Textures\\Ground\\rock.png";
constexpr const char* kCliff = "DATA:Textures\\Ground\\cliff.png";
constexpr const char* kRuinPuppetsEye = "DATA:Textures\\Puppets\\Crab\\Eye.png";
constexpr const char* kCracks = "DATA:Textures\\Puppets\\Cracks.png";
constexpr const char* kEmber = "DATA:Textures\\Particles\\ember.png";
constexpr const char* kBatWing = "DATA:Textures\\Puppets\\Bat\\Wing.png";

std::vector<TrackEntry> With(std::vector<TrackEntry> tracks, const std::vector<TrackEntry>& more)
{
    tracks.insert(tracks.end(), more.begin(), more.end());
    return tracks;
}

// The flash every part of the sentinel shows when struck, and its glow.
TrackEntry FlashOf(const char* part, float r, float g, float b)
{
    return Track(part, Channel::AddColour, L, {K(0, r, g, b, 0), K(0.25f, 0, 0, 0, 0)});
}

// The animations the sentinel's body and feet share: its code asks all
// three parts for the same names. `part` is the bone that moves.
std::vector<AnimationEntry> SentinelAnimations(const char* part, const char* glow)
{
    return {
        {"IntroWait", 0, {Track(part, Channel::Move, H, {K(0, 0, -1.5f)})}},
        {"Intro",
         0,
         {Track(part, Channel::Move, S, {K(0, 0, -1.5f), K(2.0f, 0, 0.2f), K(3.0f, 0, 0)}),
          Track(glow, Channel::Light1, S, {K(0, 0.2f), K(2.0f, 4.0f), K(4.0f, 1.0f)})}},
        {"Idle",
         0,
         {Track(part, Channel::Move, S, {K(0, 0, 0), K(1.0f, 0, 0.05f), K(2.0f, 0, 0)})}},
        {"StepRaise", 0, {Track(part, Channel::Turn, S, {K(0, 0), K(0.6f, 8)})}},
        {"StepPlant", 0, {Track(part, Channel::Turn, S, {K(0, 8), K(0.2f, 0)})}},
        {"RageRaise", 0, {Track(part, Channel::Turn, S, {K(0, 0), K(1.0f, 14)})}},
        {"RagePlant",
         0,
         {Track(part, Channel::Turn, S, {K(0, 14), K(0.1f, 0)}),
          Track(glow, Channel::Light1, S, {K(0, 4.0f), K(1.0f, 1.0f)})}},
        {"RageAttack",
         0,
         {Track(part, Channel::Scale, S, {K(0, 1, 1), K(0.5f, 1.1f, 1.1f), K(1.5f, 1, 1)}),
          Track(glow, Channel::Light1, S, {K(0, 1.0f), K(0.5f, 5.0f), K(2.0f, 1.0f)})}},
        {"LaneAttack",
         0,
         {Track(part, Channel::Move, S,
                {K(0, 0, 0), K(1.0f, 0, -0.8f), K(3.0f, 0, -0.8f), K(3.5f, 0, 0)}),
          Track(glow, Channel::Light1, S, {K(0, 1.0f), K(2.8f, 6.0f), K(3.5f, 1.0f)})}},
        {"Hit", 0, {FlashOf(part, 0.2f, 0.2f, 0.2f)}},
        {"HitCannon", 0, {FlashOf(part, 0.25f, 0.12f, 0.05f)}},
        {"HitPhase",
         0,
         {FlashOf(part, 0.25f, 0.25f, 0.25f),
          Track(part, Channel::Turn, S, {K(0, 0), K(0.2f, -6), K(0.6f, 0)})}},
        {"Death",
         0,
         {Track(part, Channel::Move, S, {K(0, 0, 0), K(3.0f, 0, -0.5f), K(6.0f, 0, -3.0f)}),
          Track(part, Channel::Colour, L, {K(0, 1, 1, 1, 1), K(6.0f, 0.3f, 0.25f, 0.2f, 0.6f)}),
          Track(glow, Channel::Light1, S, {K(0, 3.0f), K(3.0f, 0.0f)})}},
    };
}

// The body: a great stone drum with one burning eye (its cannon), hung
// between the feet. Its origin is where the game holds it.
PuppetEntry SentinelBody()
{
    PuppetEntry p;
    p.path = kSentinelBodyPuppet;
    p.roles = kRoleSentinel;
    p.parts = {
        BonePart("Drum", "", 0, 0, 90, 1.0f),
        Tinted(ArcPart("Stone", "Drum", kRuinPuppetsRock, 0, 0, 0, 1.4f, 24), 0xFF8A7A70),
        ImagePart("Cracked", "Drum", kCracks, 0.1f, 0.2f, 0, 1.2f),
        Tinted(ArcPart("EyeRing", "Drum", kWhite, 0, -0.4f, 0.35f, 0.5f, 24), 0xFF403028),
        Tinted(ImagePart("Eye", "Drum", kRuinPuppetsEye, 0, -0.4f, 0, 0.6f), 0xFFFFA040),
        Shown(LightPart("EyeGlow", "Drum", 0, -0.6f, 0xFFFF8030, 1.0f, 0.05f)),
    };
    p.drawOrder = {"Stone", "Cracked", "EyeRing", "Eye"};
    p.animations = SentinelAnimations("Drum", "EyeGlow");
    return p;
}

// A foot: a column of stone with a glowing seam, its foot at 0.
PuppetEntry SentinelFoot()
{
    PuppetEntry p;
    p.path = kSentinelFootPuppet;
    p.roles = kRoleSentinel;
    p.parts = {
        BonePart("Leg", "", 0, 0, 90, 2.5f),
        Tinted(ImagePart("Pillar", "Leg", kCliff, 1.2f, 0, -90, 2.6f, 0.35f), 0xFF9A8A7A),
        Blended(Tinted(ImagePart("Seam", "Leg", kGlow, 0.8f, 0, 0, 0.6f), 0xC0FF7020), kAdditive),
        Shown(LightPart("SeamGlow", "Leg", 0.8f, 0, 0xFFFF6020, 0.6f, 0.08f)),
    };
    p.drawOrder = {"Pillar", "Seam"};
    p.animations = SentinelAnimations("Leg", "SeamGlow");
    return p;
}

// The beam and the flames of the ruin: a burning glow that swells and
// fades.
PuppetEntry Beam()
{
    PuppetEntry p;
    p.path = kSentinelBeamPuppet;
    p.roles = kRoleIcon;
    p.parts = {
        Blended(Tinted(ImagePart("Flame", "", kGlow, 0, 0.6f, 0, 1.6f), 0xE0FF8030), kAdditive),
        Blended(Tinted(ImagePart("Sparks", "", kSpark, 0, 1.0f, 0, 0.8f), 0xFFFFD080), kAdditive),
    };
    p.animations = {
        {"Idle",
         0,
         {Track("Flame", Channel::Scale, S, {K(0, 0.2f, 0.2f), K(0.3f, 1.2f, 1.6f), K(1.2f, 0, 0)}),
          Track("Sparks", Channel::Turn, L, {K(0, 0), K(1.2f, 180)})}},
    };
    return p;
}

// A thing that flies and glows: a crystal or an ember.
PuppetEntry Glowing(const char* path, const char* texture, float size, uint32_t tint)
{
    PuppetEntry p;
    p.path = path;
    p.roles = kRoleIcon;
    p.parts = {
        Tinted(ImagePart("Core", "", texture, 0, size * 0.5f, 0, size), tint),
        Blended(Tinted(ImagePart("Halo", "", kGlow, 0, size * 0.5f, 0, size * 2.0f), tint),
                kAdditive),
    };
    p.animations = {
        {"Idle", 0, {Track("Core", Channel::Turn, L, {K(0, 0), K(1.0f, 360)})}},
    };
    return p;
}

// A bat: a small furred body on two beating wings. Fur and wings are a
// dusky brown, not black, so that the ruin's red light shades them and a
// bat reads as a bat rather than a dark blot.
PuppetEntry Bat()
{
    PuppetEntry p;
    p.path = kBatPuppet;
    p.roles = kRoleBat;
    // The wings rise in a V and beat out flat; each wing's picture runs
    // along its bone, from the shoulder out.
    p.parts = {
        BonePart("Body", "", 0, 0.25f, 0, 0.2f),
        Tinted(ArcPart("Fur", "Body", kWhite, 0, 0, 0, 0.16f, 16), 0xFF8A6A62),
        Tinted(ImagePart("Eyes", "Body", kSpark, 0.06f, 0.04f, 0, 0.1f), 0xFFFF4020),
        BonePart("WingBack", "Body", 0, 0.05f, 120, 0.5f),
        Tinted(ImagePart("WingBackImage", "WingBack", kBatWing, 0.26f, 0, -90, 0.52f, 0.65f),
               0xFFC8B0B0),
        BonePart("WingFront", "Body", 0, -0.05f, 60, 0.5f),
        Tinted(ImagePart("WingFrontImage", "WingFront", kBatWing, 0.26f, 0, -90, 0.52f, 0.65f),
               0xFFFFFFFF),
    };
    p.drawOrder = {"WingBackImage", "Fur", "Eyes", "WingFrontImage"};
    auto flap = [](float beat)
    {
        return std::vector<TrackEntry>{
            Track("WingBack", Channel::Turn, S, {K(0, 0), K(beat, 50), K(beat * 2, 0)}),
            Track("WingFront", Channel::Turn, S, {K(0, 0), K(beat, -50), K(beat * 2, 0)})};
    };
    const std::vector<TrackEntry> flash = {
        Track("Body", Channel::AddColour, L, {K(0, 0.8f, 0.8f, 0.8f, 0), K(0.2f, 0, 0, 0, 0)})};
    p.animations = {
        {"Idle", 0, flap(0.12f)},
        {"Fly", 0, flap(0.08f)},
        {"Run", 0, flap(0.08f)},
        {"Attack", 0,
         With(flap(0.05f), {Track("Body", Channel::Turn, S, {K(0, 0), K(0.3f, -30), K(0.6f, 0)})})},
        {"Attack01", 0,
         With(flap(0.05f), {Track("Body", Channel::Turn, S, {K(0, 0), K(0.3f, -30), K(0.6f, 0)})})},
        {"Hit", 0, With(flap(0.05f), flash)},
        {"Hit01", 0, With(flap(0.05f), flash)},
        {"Hit02", 0, With(flap(0.05f), flash)},
        {"HitBlock", 0, With(flap(0.05f), flash)},
        {"HitState01", 0, With(flap(0.05f), flash)},
        {"Stunned", 0, flap(0.2f)},
        {"Frozen", 0, {Track("Body", Channel::Colour, H, {K(0, 0.7f, 0.8f, 1.0f, 1)})}},
        {"Death",
         0,
         {Track("Body", Channel::Turn, S, {K(0, 0), K(0.6f, 160)}),
          Track("Body", Channel::Move, S, {K(0, 0, 0.25f), K(0.8f, 0, -0.2f)}),
          Track("Body", Channel::Colour, L, {K(0.5f, 1, 1, 1, 1), K(1.0f, 1, 1, 1, 0)})}},
    };
    return p;
}

// The ember turret: a stone head in the wall (pale enough for the red
// light to shade it) whose mouth glows as it charges (its animation time is
// the charge) and spits.
PuppetEntry Turret()
{
    PuppetEntry p;
    p.path = kTurretPuppet;
    p.roles = kRoleTurret;
    p.parts = {
        BonePart("Head", "", 0, 0.7f, 0, 0.5f),
        Tinted(ArcPart("Stone", "Head", kRuinPuppetsRock, 0, 0, 0, 0.6f, 20), 0xFFD0C0B0),
        Tinted(ArcPart("Mouth", "Head", kWhite, -0.3f, -0.1f, 0, 0.18f, 16), 0xFF200A04),
        Blended(Tinted(ImagePart("Charge", "Head", kGlow, -0.3f, -0.1f, 0, 0.5f), 0xFFFF8030),
                kAdditive),
        SoundPart("Spit", "Head", "event:/players/shared/pl_shared_land_hard"),
    };
    p.drawOrder = {"Stone", "Mouth", "Charge"};
    const TrackEntry flash =
        Track("Head", Channel::AddColour, L, {K(0, 0.8f, 0.7f, 0.5f, 0), K(0.2f, 0, 0, 0, 0)});
    p.animations = {
        {"Idle", 0, {Track("Charge", Channel::Scale, H, {K(0, 0, 0)})}},
        {"Charge", 0, {Track("Charge", Channel::Scale, L, {K(0, 0, 0), K(1.0f, 1, 1)})}},
        {"Shoot",
         0,
         {Track("Charge", Channel::Scale, S, {K(0, 1.4f, 1.4f), K(0.3f, 0, 0)}),
          Track("Head", Channel::Move, S, {K(0, 0, 0.7f), K(0.1f, 0.1f, 0.7f), K(0.3f, 0, 0.7f)}),
          Track("Spit", Channel::Visible, H, {K(0, 1), K(0.1f, 0)})}},
        {"Hit", 0, {flash}},
        {"Hit01", 0, {flash}},
        {"Hit02", 0, {flash}},
        {"HitBlock", 0, {flash}},
        {"HitState01", 0, {flash}},
        {"Stunned", 0, {flash}},
        {"Frozen", 0, {Track("Head", Channel::Colour, H, {K(0, 0.7f, 0.8f, 1.0f, 1)})}},
        {"Death",
         0,
         {Track("Head", Channel::Scale, S, {K(0, 1, 1), K(0.5f, 1.2f, 0.3f)}),
          Track("Head", Channel::Colour, L, {K(0, 1, 1, 1, 1), K(1.0f, 0.4f, 0.4f, 0.4f, 0)})}},
    };
    return p;
}

// The raft's lever: a stone handle that falls when pulled.
PuppetEntry Lever()
{
    PuppetEntry p;
    p.path = kLeverPuppet;
    p.roles = kRoleIcon;
    p.parts = {
        Tinted(ImagePart("Base", "", kRuinPuppetsRock, 0, 0.2f, 0, 0.4f, 1.5f), 0xFFD0C0B0),
        BonePart("Handle", "Base", 0, 0.2f, 70, 0.9f),
        Tinted(ImagePart("HandleImage", "Handle", kCliff, 0.45f, 0, -90, 0.9f, 0.2f), 0xFFE0C8A0),
    };
    p.animations = {
        {"Idle", 0, {Track("Handle", Channel::Turn, S, {K(0, 0), K(1.0f, 4), K(2.0f, 0)})}},
    };
    return p;
}

// The sentinel on the card that introduces it.
PuppetEntry SentinelIntro()
{
    PuppetEntry p;
    p.path = kSentinelIntroPuppet;
    p.roles = kRoleIcon;
    p.parts = {
        ImagePart("Frame", "", "DATA:UI\\Textures\\Frames\\frame_gold.png", 0, 0, 0, 1.0f),
        Tinted(ArcPart("Drum", "", kRuinPuppetsRock, 0, 0.05f, 0, 0.25f, 20), 0xFF8A7A70),
        Tinted(ImagePart("Eye", "", kRuinPuppetsEye, 0, 0.0f, 0, 0.12f), 0xFFFFA040),
        Tinted(ImagePart("LegLeft", "", kCliff, -0.18f, -0.25f, 0, 0.3f, 0.3f), 0xFF9A8A7A),
        Tinted(ImagePart("LegRight", "", kCliff, 0.18f, -0.25f, 0, 0.3f, 0.3f), 0xFF9A8A7A),
    };
    p.drawOrder = {"Frame", "LegLeft", "LegRight", "Drum", "Eye"};
    p.animations = {
        {"Idle",
         0,
         {Track("Eye", Channel::Scale, S, {K(0, 1, 1), K(0.8f, 1.3f, 1.3f), K(1.6f, 1, 1)})}},
    };
    return p;
}

} // namespace

std::vector<PuppetEntry> RuinPuppets()
{
    return {SentinelBody(),
            SentinelFoot(),
            Beam(),
            SentinelIntro(),
            Glowing(kCrystalPuppet, kSpark, 0.5f, 0xFFA0E0FF),
            Glowing(kEmberPuppet, kEmber, 0.3f, 0xFFFF9040),
            Bat(),
            Turret(),
            Lever()};
}

std::vector<BackgroundEntry> RuinBackgrounds()
{
    formats::BackgroundRecord b;
    b.version = 16;
    // Within the level camera's far plane (some 15 m past what it aims at,
    // the sky's foot too on a squarer screen), as the other destinations'
    // backdrops stand: the nearer a layer, the more it moves with the
    // camera.
    b.layers = {
        BackdropLayer("Sky", "DATA:Textures\\Backgrounds\\sky_ember.png", 16.0f, -10.0f, 40.0f,
                      3.0f, 0.95f, 0xFFFFFFFF),
        BackdropLayer("FarHills", "DATA:Textures\\Backgrounds\\hills_ash_far.png", 15.0f, -2.0f,
                      8.0f, 8.0f, 0.85f, 0xFFFFFFFF),
        BackdropLayer("NearHills", "DATA:Textures\\Backgrounds\\hills_ash_near.png", 11.0f, -1.5f,
                      5.0f, 10.0f, 0.7f, 0xFFFFFFFF),
        // The ash hills' foot, down under the lava.
        BackdropFoot(0xFF3C1C14),
        // The dark rock under the lava, close before the lanes' faces and
        // just under its surface: where a camera that stands back sees past
        // the lava's ends, looks down meet it.
        BackdropWall("Depths", -1.5f, -1.6f, 1.0f, 0xFF24100C),
    };
    b.lightingSetup = "DATA:LightingSetups\\Ruin.lightingsetup";
    // The lava under the field.
    b.floorPlaneKind = 2;
    b.waterHeight = -1.2f;
    b.waterFadeColor = 0xFF183848;
    b.waterTexture = "DATA:Textures\\Water\\water.png";
    b.foamTexture = "DATA:Textures\\Water\\foam.png";
    b.lavaTexture = "DATA:Textures\\Ground\\lava.png";
    b.lavaHeight = -1.5f;
    b.lavaExtent = 14.0f;
    b.lavaFadeStartDistance = 6.0f;
    b.lavaFadeColor = 0xFF902808;
    b.lavaMovementFadeFactor = 0.5f;
    b.lavaNoiseTexture = "DATA:Textures\\Water\\foam.png";
    b.lavaNoiseScale = 2.0f;
    b.lavaNoiseSpeed = 0.25f;
    b.blurValueA = 0.4f;
    b.blurValueB = 0.6f;
    return {{kRuinBackground, b}};
}

} // namespace tools::sample
