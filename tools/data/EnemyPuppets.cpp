// The enemies that are not figures (the crab boss, its limbs and the
// blocker) and what shows over the fighters and enemies in the world: the
// health bars, the revive timer and button, and the splashes.
#include <cmath>
#include <string>

#include "tools/data/Effects.h"
#include "tools/data/PuppetMakers.h"

namespace tools::sample::puppets
{

// ---- Puppets over the fighters and enemies --------------------------------

// A bar filled by animation time: 0 empty, 1 full. The background shows
// the health that is draining away behind the bar.
PuppetEntry HealthBar(bool background)
{
    PuppetEntry p;
    p.path = background ? "DATA:Puppets/UI/ENEMY_HEALTHBARBACKGROUND.PUPPET"
                        : "DATA:Puppets/UI/ENEMY_HEALTHBAR2.PUPPET";
    p.roles = kRoleHealthBar;
    if (background)
    {
        p.parts.push_back(ImagePart("Groove", "", "DATA:UI\\Textures\\Bars\\bar_background.png", 0,
                                    0, 0, 0.12f, 9.0f));
    }
    p.parts.push_back(BonePart("Fill", "", -0.5f, 0, 0, 1.0f));
    p.parts.push_back(
        Tinted(ImagePart("FillImage", "Fill", "DATA:UI\\Textures\\Bars\\health_bar.png", 0.5f, 0, 0,
                         0.1f, 10.0f),
               background ? 0xFFFFE0A0 : 0xFFFFFFFF));
    p.animations = {
        {"Idle", 0, {Track("Fill", Channel::Scale, L, {K(0, 0, 1), K(1, 1, 1)})}},
    };
    return p;
}

// The ring over a downed fighter: it fills while the others may revive it,
// then shines (revived) or fades red (too late).
PuppetEntry ReviveTimer()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\Enemies\\Valkyrie\\RUNDAKREVIVETIMER.PUPPET";
    p.roles = kRoleReviveTimer;
    p.parts = {
        BonePart("Timer", "", 0, 0.4f, 0, 0.1f),
        Tinted(ArcPart("RingBack", "Timer", kWhite, 0, 0, 0.22f, 0.3f), 0x80201810),
        Valued(Tinted(ArcPart("Ring", "Timer", kWhite, 0, 0, 0.23f, 0.29f), 0xFFF0F0FF), 0.0f),
        ImagePart("Heart", "Timer", "DATA:UI\\Textures\\Icons\\icon_heart.png", 0, 0, 0, 0.3f),
    };
    p.animations = {
        {"Idle",
         0,
         {Track("Ring", Channel::Value, L, {K(0, 1), K(1, 0)}),
          Track("Ring", Channel::Colour, L, {K(0, 1, 1, 1, 1), K(1, 1, 0.4f, 0.3f, 1)})}},
        {"Success",
         0,
         {Track("Timer", Channel::Scale, S, {K(0, 1, 1), K(0.3f, 1.5f, 1.5f), K(1, 0, 0)}),
          Track("Ring", Channel::Value, H, {K(0, 1)}),
          Track("Timer", Channel::AddColour, L, {K(0, 0.8f, 0.7f, 0.3f, 0), K(1, 0, 0, 0, 0)})}},
        {"Fail",
         0,
         {Track("Timer", Channel::Colour, L, {K(0, 1, 0.3f, 0.3f, 1), K(1, 1, 0.3f, 0.3f, 0)}),
          Track("Timer", Channel::Move, S, {K(0, 0, 0), K(1, 0, -0.3f)})}},
    };
    return p;
}

// The button to press to revive: bobbing for attention, or a ring showing
// how far the revive has come (by time, 0 to 1).
PuppetEntry ReviveButton()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\UI\\REVIVEBUTTON_PS.PUPPET";
    p.roles = kRoleReviveButton;
    p.parts = {
        BonePart("Prompt", "", 0, 0, 0, 0.1f),
        Valued(Tinted(ArcPart("Progress", "Prompt", kWhite, 0, 0, 0.19f, 0.24f), 0xFF60E060), 0.0f),
        ImagePart("Button", "Prompt", "DATA:UI\\Textures\\Buttons\\shape_cross.png", 0, 0, 0, 0.34f,
                  1.0f),
    };
    p.animations = {
        {"Attract",
         0,
         {Track("Prompt", Channel::Move, S, {K(0, 0, 0), K(0.4f, 0, 0.08f), K(0.8f, 0, 0)}),
          Track("Progress", Channel::Value, H, {K(0, 0)})}},
        {"Idle",
         0,
         {Track("Progress", Channel::Value, L, {K(0, 0), K(1, 1)}),
          Track("Prompt", Channel::Scale, S, {K(0, 1, 1), K(1, 1.15f, 1.15f)})}},
    };
    return p;
}

// Water thrown up where something falls in: drops, a ring and a splash.
PuppetEntry Splash(const char* path, float size, uint32_t tint)
{
    PuppetEntry p;
    p.path = path;
    p.roles = kRoleIcon;
    p.parts = {
        Blended(Tinted(ArcPart("Ring", "", kWhite, 0, 0, 0.8f * size, 1.0f * size, 32), tint), 0),
        SoundPart("Sound", "", "event:/enemies/shared/en_shared_splash"),
        Sized(EffectPart("Effect", "", kFxWaterSplash), size, size),
    };
    const float dropX[] = {-0.35f, -0.12f, 0.1f, 0.3f, 0.0f};
    const float dropHeight[] = {0.7f, 1.1f, 1.2f, 0.8f, 1.5f};
    AnimationEntry idle{"Idle", 0, {}};
    for (int i = 0; i < 5; ++i)
    {
        const std::string name = "Drop" + std::to_string(i);
        p.parts.push_back(Tinted(ImagePart(name, "", kGlow, 0, 0, 0, 0.3f * size), tint));
        const float x = dropX[i] * size;
        const float top = dropHeight[i] * size;
        idle.tracks.push_back(
            Track(name, Channel::Move, S, {K(0, 0, 0), K(0.3f, x * 0.7f, top), K(0.7f, x, 0)}));
        idle.tracks.push_back(Track(name, Channel::Colour, L,
                                    {K(0, 1, 1, 1, 1), K(0.5f, 1, 1, 1, 1), K(0.7f, 1, 1, 1, 0)}));
    }
    idle.tracks.push_back(
        Track("Ring", Channel::Scale, S, {K(0, 0.2f, 0.08f), K(0.7f, 1.0f, 0.4f)}));
    idle.tracks.push_back(
        Track("Ring", Channel::Colour, L, {K(0, 1, 1, 1, 1), K(0.7f, 1, 1, 1, 0)}));
    idle.tracks.push_back(Track("Sound", Channel::Visible, H, {K(0, 1), K(0.3f, 0)}));
    idle.tracks.push_back(Track("Effect", Channel::Visible, H, {K(0, 1), K(0.3f, 0)}));
    p.animations = {idle};
    return p;
}

// ---- The crab boss --------------------------------------------------------------

// The crab's legs: where each leaves the shell (across it) and the thigh's
// angle from the body's up (180 straight down); from the knee the shin goes
// straight down to the ground, 2 m under the body's rest.
struct CrabLeg
{
    float y;
    float angle;
};
constexpr float kCrabThigh = 0.8f;
// The body bone stands this high over the puppet's origin (where the game
// holds the body, 2 m over the ground), and the feet this far under it: the
// game stretches a puppet's height by 1.05 for the camera's pitch, so that
// the feet come down to the ground.
constexpr float kCrabBodyY = 0.3f;
constexpr float kCrabFoot = 2.2f;
constexpr CrabLeg kCrabLegs[4] = {
    {1.0f, 115.0f}, {0.45f, 140.0f}, {-0.45f, 220.0f}, {-1.0f, 245.0f}};

float CrabShin(const CrabLeg& leg)
{
    // The thigh leaves 0.2 under the body's middle; the knee is as deep as
    // it reaches down.
    const float knee = 0.2f - kCrabThigh * std::cos(leg.angle * 3.14159265f / 180.0f);
    return kCrabFoot - knee;
}

// The crab's body: a wide shell on four legs, two eyes on stalks, a great
// claw in front and a small one behind. It faces right; the game turns it.
PuppetEntry CrabBody()
{
    const char* shell = "DATA:Textures\\Puppets\\Crab\\Shell.png";
    const char* claw = "DATA:Textures\\Puppets\\Crab\\Claw.png";
    const char* leg = "DATA:Textures\\Puppets\\Crab\\Leg.png";
    const char* eye = "DATA:Textures\\Puppets\\Crab\\Eye.png";
    const char* light = "DATA:Textures\\Puppets\\Crab\\CracksLight.png";
    const char* heavy = "DATA:Textures\\Puppets\\Crab\\CracksHeavy.png";
    PuppetEntry p;
    p.path = "DATA:Puppets\\Enemies\\CrabBoss\\CrabBoss.puppet";
    p.roles = kRoleCrabBoss;
    // The body bone points up: its x runs up the body and its y backward.
    p.parts = {
        BonePart("Body", "", 0, kCrabBodyY, 90, 0.1f),
        ImagePart("ShellImage", "Body", shell, 0, 0, -90, 1.8f),
        SkinPart("Phase2", "Body", "HeadDamage", "Phase2"),
        ImagePart("CracksPhase2", "Phase2", light, 0.3f, 0.4f, -90, 0.8f),
        SkinPart("Phase3", "Body", "HeadDamage", "Phase3"),
        ImagePart("CracksPhase3", "Phase3", heavy, 0.3f, 0.3f, -90, 1.0f),
        SkinPart("Phase4", "Body", "HeadDamage", "Phase4"),
        ImagePart("CracksPhase4a", "Phase4", heavy, 0.3f, 0.3f, -90, 1.1f),
        ImagePart("CracksPhase4b", "Phase4", light, 0.2f, -0.6f, -90, 0.9f),
        SkinPart("Dead", "Body", "HeadDamage", "Death"),
        Tinted(ImagePart("CracksDead", "Dead", heavy, 0.3f, 0.0f, -90, 1.6f), 0xFF000000),
        BonePart("EyeStalkBack", "Body", 0.6f, 0.25f, 10, 0.45f),
        ImagePart("EyeBack", "EyeStalkBack", eye, 0.45f, 0, -90, 0.26f),
        BonePart("EyeStalkFront", "Body", 0.6f, -0.25f, -10, 0.5f),
        ImagePart("EyeFront", "EyeStalkFront", eye, 0.5f, 0, -90, 0.28f),
        LightPart("EyeGlow", "EyeStalkFront", 0.5f, 0, 0xFFFF6030, 2.5f, 0.03f),
    };
    // Four legs under the shell, two on each side: each reaches out to a
    // knee and then straight down to the sand the crab walks on, 2 m under
    // the body where it rests (the body bone's origin), so that it stands
    // on the ground rather than hanging over it.
    for (int i = 0; i < 4; ++i)
    {
        const CrabLeg& l = kCrabLegs[i];
        const float shin = CrabShin(l);
        const std::string name = "Leg" + std::to_string(i);
        p.parts.push_back(BonePart(name, "Body", -0.2f, l.y, l.angle, kCrabThigh));
        // Every leg as thick as the next, thigh and shin alike, however long.
        constexpr float kThick = 0.26f;
        p.parts.push_back(ImagePart(name + "Image", name, leg, 0.4f, 0, 90, kCrabThigh + 0.15f,
                                    kThick / (kCrabThigh + 0.15f)));
        p.parts.push_back(BonePart(name + "Lower", name, kCrabThigh, 0, 180.0f - l.angle, shin));
        p.parts.push_back(ImagePart(name + "LowerImage", name + "Lower", leg, 0.5f * shin, 0, 90,
                                    shin + 0.15f, kThick / (shin + 0.15f)));
    }
    p.parts.insert(p.parts.end(),
                   {
                       BonePart("ClawArm", "Body", -0.1f, -1.3f, -70, 0.8f),
                       ImagePart("ClawArmImage", "ClawArm", leg, 0.4f, 0, 90, 1.0f),
                       BonePart("Claw", "ClawArm", 0.8f, 0, 0, 0.5f),
                       ImagePart("ClawImage", "Claw", claw, 0.25f, 0, 20, 1.3f),
                       BonePart("SmallClawArm", "Body", -0.2f, 1.4f, 60, 0.6f),
                       ImagePart("SmallClawArmImage", "SmallClawArm", leg, 0.3f, 0, 90, 0.8f),
                       // Mirrored: its pincer opens backward.
                       Flipped(ImagePart("SmallClaw", "SmallClawArm", claw, 0.65f, 0, 0, 0.7f), 1),
                       ShakePart("SlamShake", "", 20.0f),
                       AberrationPart("SlamAberration", "", 20.0f),
                       SoundPart("SlamSound", "Claw", "event:/enemies/boss_crab/en_crab_slam"),
                       EffectPart("SlamQuake", "Claw", kFxQuakeRing),
                       VignettePart("DeathVignette", 0.6f, 0.5f, 0.7f),
                       GradingPart("DeathGrading", "DATA:ColorGradingLUTs\\Dusk.colorgradinglut"),
                   });
    p.drawOrder = {"SmallClawArmImage", "SmallClaw",      "Leg0LowerImage", "Leg0Image",
                   "Leg1LowerImage",    "Leg1Image",      "EyeBack",        "ShellImage",
                   "CracksPhase2",      "CracksPhase3",   "CracksPhase4a",  "CracksPhase4b",
                   "CracksDead",        "Leg2LowerImage", "Leg2Image",      "Leg3LowerImage",
                   "Leg3Image",         "EyeFront",       "ClawArmImage",   "ClawImage"};
    p.skins = {{"HeadDamage", {"Phase1", "Phase2", "Phase3", "Phase4", "Death"}, 0}};
    auto legs = [](float amount)
    {
        std::vector<TrackEntry> tracks;
        for (int i = 0; i < 4; ++i)
        {
            const float phase = i % 2 == 0 ? amount : -amount;
            tracks.push_back(Track("Leg" + std::to_string(i), Channel::Turn, S,
                                   {K(0, 0), K(0.5f, phase), K(1, 0), K(1.5f, -phase), K(2, 0)}));
        }
        return tracks;
    };
    AnimationEntry idle{
        "Idle",
        0,
        {Track("Body", Channel::Move, S, {K(0, 0, 0), K(1, 0, -0.06f), K(2, 0, 0)}),
         Track("Claw", Channel::Turn, S,
               {K(0, 0), K(0.2f, 25), K(0.4f, 0), K(1.2f, 0), K(1.4f, 25), K(1.6f, 0)}),
         Track("EyeStalkFront", Channel::Turn, S, {K(0, 0), K(1, 8), K(2, 0)}),
         Track("EyeStalkBack", Channel::Turn, S, {K(0, 0), K(1, -6), K(2, 0)})}};
    for (TrackEntry& track : legs(6))
    {
        idle.tracks.push_back(std::move(track));
    }
    p.animations = {
        idle,
        // Rising out of the sand, eyes last.
        {"Intro",
         0,
         {Track("Body", Channel::Move, S, {K(0, 0, -2.6f), K(2.0f, 0, 0.2f), K(2.5f, 0, 0)}),
          Track("EyeStalkFront", Channel::Scale, S,
                {K(0, 1, 0.2f), K(2.2f, 1, 0.2f), K(2.8f, 1, 1)}),
          Track("EyeStalkBack", Channel::Scale, S,
                {K(0, 1, 0.2f), K(2.3f, 1, 0.2f), K(2.9f, 1, 1)}),
          Track("SlamShake", Channel::Visible, H, {K(0, 1), K(2.0f, 0)}),
          Track("EyeGlow", Channel::Visible, H, {K(2.6f, 1), K(3.0f, 0)})}},
        // The great claw drawn back and up.
        {"MeleePrep",
         0,
         {Track("ClawArm", Channel::Turn, S, {K(0, 0), K(0.6f, 70)}),
          Track("Claw", Channel::Turn, S, {K(0, 0), K(0.6f, 35)}),
          Track("Body", Channel::Turn, S, {K(0, 0), K(0.6f, 8)})}},
        {"AttackMelee",
         0,
         {Track("ClawArm", Channel::Turn, S, {K(0, 70), K(0.15f, -35), K(0.5f, -20), K(1.0f, 0)}),
          Track("Claw", Channel::Turn, S, {K(0, 35), K(0.15f, -10), K(1.0f, 0)}),
          Track("Body", Channel::Turn, S, {K(0, 8), K(0.15f, -6), K(1.0f, 0)}),
          Track("SlamShake", Channel::Visible, H, {K(0, 0), K(0.15f, 1), K(0.3f, 0)}),
          Track("SlamSound", Channel::Visible, H, {K(0, 0), K(0.15f, 1), K(0.3f, 0)}),
          Track("SlamQuake", Channel::Visible, H, {K(0, 0), K(0.15f, 1), K(0.3f, 0)})}},
        // Rearing up with glowing eyes before the wave: it rises off its feet
        // as the fight lifts its body, and comes down on them with the wave.
        {"WavePrep",
         0,
         {Track("Body", Channel::Move, S, {K(0, 0, 0), K(0.75f, 0, 0.45f)}),
          Track("ClawArm", Channel::Turn, S, {K(0, 0), K(0.75f, 90)}),
          Track("SmallClawArm", Channel::Turn, S, {K(0, 0), K(0.75f, -60)}),
          Track("EyeGlow", Channel::Visible, H, {K(0, 1)}),
          Track("EyeGlow", Channel::Light1, S, {K(0, 0.5f), K(0.75f, 4.0f)}),
          Track("EyeGlow", Channel::Light2, S, {K(0, 0.05f), K(0.75f, 0.01f)}),
          Track("EyeFront", Channel::AddColour, S,
                {K(0, 0, 0, 0, 0), K(0.75f, 0.8f, 0.2f, 0, 0)})}},
        // Both claws down: the wave goes out.
        {"AttackWave",
         0,
         {Track("Body", Channel::Move, S, {K(0, 0, 0.45f), K(0.2f, 0, -0.1f), K(0.6f, 0, 0)}),
          Track("ClawArm", Channel::Turn, S, {K(0, 90), K(0.2f, -30), K(0.6f, 0)}),
          Track("SmallClawArm", Channel::Turn, S, {K(0, -60), K(0.2f, 20), K(0.6f, 0)}),
          Track("SlamShake", Channel::Visible, H, {K(0, 0), K(0.2f, 1), K(0.45f, 0)}),
          Track("SlamAberration", Channel::Visible, H, {K(0, 0), K(0.2f, 1), K(0.5f, 0)}),
          Track("SlamAberration", Channel::Value, L, {K(0.2f, 1), K(0.5f, 0)}),
          Track("SlamSound", Channel::Visible, H, {K(0, 0), K(0.2f, 1), K(0.4f, 0)}),
          Track("SlamQuake", Channel::Visible, H, {K(0, 0), K(0.2f, 1), K(0.4f, 0)})}},
        // Sinking down dead; the screen darkens and takes the dusk's colours.
        {"Death",
         0,
         {Track("Body", Channel::Move, S, {K(0, 0, 0), K(0.4f, 0, 0.3f), K(2.5f, 0, -1.4f)}),
          Track("Body", Channel::Turn, S, {K(0, 0), K(2.5f, -18)}),
          Track("Body", Channel::Colour, L, {K(0.5f, 1, 1, 1, 1), K(2.5f, 0.45f, 0.4f, 0.4f, 1)}),
          Track("EyeStalkFront", Channel::Turn, S, {K(0, 0), K(1.5f, -70)}),
          Track("EyeStalkBack", Channel::Turn, S, {K(0, 0), K(1.7f, 60)}),
          Track("DeathVignette", Channel::Visible, H, {K(0, 1)}),
          Track("DeathVignette", Channel::Value, S, {K(0, 0), K(1.5f, 1), K(5, 1), K(6, 0)}),
          Track("DeathGrading", Channel::Visible, H, {K(0, 1)}),
          Track("DeathGrading", Channel::Value, S, {K(0, 0), K(1.5f, 0.8f), K(5, 0.8f), K(6, 0)})}},
        // The flash of a hit, played over the rest: light enough that the
        // shell's colours and cracks still show through it.
        {"Hit",
         0,
         {Track("Body", Channel::AddColour, L, {K(0, 0.2f, 0.2f, 0.2f, 0), K(0.2f, 0, 0, 0, 0)})}},
    };
    return p;
}

// One of the crab's limbs: a claw on a long arm that rises out of the ground
// beside the lanes, strikes, and sinks back when hit.
PuppetEntry CrabLimb()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\Enemies\\CrabBoss\\CrabLimb.puppet";
    p.roles = kRoleCrabLimb;
    p.parts = {
        BonePart("Arm", "", 0, 0, 90, 1.0f),
        ImagePart("ArmImage", "Arm", "DATA:Textures\\Puppets\\Crab\\Leg.png", 0.5f, 0, -90, 1.2f),
        BonePart("Wrist", "Arm", 1.0f, 0, -30, 0.5f),
        ImagePart("ClawImage", "Wrist", "DATA:Textures\\Puppets\\Crab\\Claw.png", 0.3f, 0, -60,
                  0.9f),
        SoundPart("StrikeSound", "Wrist", "event:/players/shared/pl_shared_swing"),
        EffectPart("StrikeBolt", "Wrist", kFxLightningStrike, 0.6f, 0.0f),
    };
    p.animations = {
        {"Idle",
         0,
         {Track("Arm", Channel::Turn, S,
                {K(0, 0), K(0.8f, 8), K(1.6f, 0), K(2.4f, -8), K(3.2f, 0)}),
          Track("Wrist", Channel::Turn, S, {K(0, 0), K(0.4f, 15), K(0.8f, 0)})}},
        {"Invisible", 0, {Track("Arm", Channel::Visible, H, {K(0, 0)})}},
        {"Intro",
         0,
         {Track("Arm", Channel::Move, S, {K(0, 0, -2.0f), K(1.6f, 0, 0.2f), K(2.0f, 0, 0)}),
          Track("Wrist", Channel::Turn, S, {K(0, 40), K(2.0f, 0)})}},
        {"Attack",
         0,
         {Track("Arm", Channel::Turn, S, {K(0, 0), K(0.5f, -25), K(0.7f, 45), K(1.2f, 0)}),
          Track("Wrist", Channel::Turn, S, {K(0, 0), K(0.5f, -40), K(0.7f, 30), K(1.2f, 0)}),
          Track("StrikeSound", Channel::Visible, H, {K(0, 0), K(0.6f, 1), K(0.75f, 0)}),
          Track("StrikeBolt", Channel::Visible, H, {K(0, 0), K(0.6f, 1), K(0.75f, 0)})}},
        {"Out",
         0,
         {Track("Arm", Channel::Move, S, {K(0, 0, 0), K(0.5f, 0, -2.2f)}),
          Track("Arm", Channel::Visible, H, {K(0, 1), K(0.5f, 0)})}},
        {"In", 0, {Track("Arm", Channel::Move, S, {K(0, 0, -2.2f), K(1.0f, 0, 0)})}},
        {"Hit",
         0,
         {Track("Arm", Channel::AddColour, L, {K(0, 0.2f, 0.2f, 0.2f, 0), K(0.2f, 0, 0, 0, 0)})}},
    };
    return p;
}

// The blockers the crab drops into the lanes: a stack of planks that takes
// hits and flies apart.
PuppetEntry Blocker()
{
    const char* planks = "DATA:Textures\\Ground\\planks.png";
    PuppetEntry p;
    p.path = "DATA:Puppets\\Props\\CrabBlocker.puppet";
    p.roles = kRoleBreakable;
    p.parts = {BonePart("Stack", "", 0, 0, 90, 1.0f)};
    const float heights[] = {0.2f, 0.55f, 0.9f};
    const float tilts[] = {-93, -86, -92};
    for (int i = 0; i < 3; ++i)
    {
        const std::string name = "Plank" + std::to_string(i);
        p.parts.push_back(ImagePart(name, "Stack", planks, heights[i], 0, tilts[i], 0.32f, 4.0f));
    }
    auto shake = [](float length)
    {
        return Track("Stack", Channel::Turn, S,
                     {K(0, 0), K(length * 0.25f, 6), K(length * 0.5f, -5), K(length * 0.75f, 3),
                      K(length, 0)});
    };
    auto flash = [](float strength)
    {
        return Track("Stack", Channel::AddColour, L,
                     {K(0, strength, strength, strength, 0), K(0.15f, 0, 0, 0, 0)});
    };
    AnimationEntry death{"Death", 0, {}};
    const float flyX[] = {-0.8f, 0.9f, -0.3f};
    const float spin[] = {-220, 260, 140};
    for (int i = 0; i < 3; ++i)
    {
        const std::string name = "Plank" + std::to_string(i);
        // The planks' frame is the stack's: its x runs up, its y to the left.
        death.tracks.push_back(Track(name, Channel::Move, S,
                                     {K(0, 0, 0), K(0.35f, 0.6f + 0.3f * i, -flyX[i] * 0.5f),
                                      K(0.8f, -heights[i], -flyX[i])}));
        death.tracks.push_back(Track(name, Channel::Turn, L, {K(0, 0), K(0.8f, spin[i])}));
        death.tracks.push_back(
            Track(name, Channel::Colour, L, {K(0.5f, 1, 1, 1, 1), K(1.0f, 1, 1, 1, 0)}));
    }
    p.animations = {
        {"Idle", 0, {Track("Stack", Channel::Turn, S, {K(0, 0)})}},
        {"HitState01", 0, {shake(0.3f), flash(0.6f)}},
        {"Hit01", 0, {flash(0.7f)}},
        {"Hit02", 0, {flash(0.5f)}},
        {"HitBlock", 0, {shake(0.2f)}},
        {"Stunned", 0, {shake(1.0f)}},
        death,
    };
    return p;
}

} // namespace tools::sample::puppets
