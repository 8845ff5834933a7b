// The little king: a round little ruler in a horned crown and a purple
// cloak, carried by two small wings, a sceptre in one hand. It faces right;
// the game turns it. The origin is the middle of its body, where the game
// holds it in the air.
#include <string>

#include "tools/data/PuppetMakers.h"

namespace tools::sample::puppets
{

PuppetEntry LittleKing()
{
    const char* crown = "DATA:Textures\\Puppets\\Helmets\\HornedHelmet.png";
    const char* sceptre = "DATA:Textures\\Puppets\\Weapons\\Sword.png";
    const char* cracks = "DATA:Textures\\Puppets\\Cracks.png";
    PuppetEntry p;
    p.path = "DATA:Puppets\\Enemies\\LittleKing\\LittleKing.puppet";
    p.roles = kRoleLittleKing;
    // The body bone points up: its x runs up the body and its y backward.
    p.parts = {
        BonePart("Body", "", 0, -0.3f, 90, 0.6f),
        Tinted(ArcPart("Cloak", "Body", kWhite, 0.25f, 0, 0, 0.42f, 24), 0xFF5A2A78),
        Tinted(ArcPart("Face", "Body", kWhite, 0.62f, 0, 0, 0.2f, 20), 0xFFF0C8A0),
        ImagePart("Crown", "Body", crown, 0.9f, 0, -90, 0.36f),
        SkinPart("Phase2", "Body", "DamageStates", "Phase2"),
        ImagePart("CloakTorn2", "Phase2", cracks, 0.2f, 0.15f, -90, 0.3f),
        SkinPart("Phase3", "Body", "DamageStates", "Phase3"),
        ImagePart("CloakTorn3", "Phase3", cracks, 0.2f, 0.1f, -90, 0.45f),
        SkinPart("Phase4", "Body", "DamageStates", "Phase4"),
        ImagePart("CloakTorn4a", "Phase4", cracks, 0.25f, 0.1f, -90, 0.5f),
        ImagePart("CloakTorn4b", "Phase4", cracks, 0.6f, -0.1f, -90, 0.25f),
        BonePart("WingBack", "Body", 0.45f, 0.3f, 150, 0.35f),
        Tinted(ImagePart("WingBackImage", "WingBack", kGlow, 0.2f, 0, 0, 0.35f), 0xC0F0F0FF),
        BonePart("WingFront", "Body", 0.45f, -0.3f, -150, 0.35f),
        Tinted(ImagePart("WingFrontImage", "WingFront", kGlow, 0.2f, 0, 0, 0.35f), 0xE0FFFFFF),
        BonePart("Arm", "Body", 0.4f, -0.35f, -100, 0.3f),
        ImagePart("Sceptre", "Arm", sceptre, 0.3f, 0, 90, 0.7f),
        Shown(LightPart("SceptreGlow", "Arm", 0.6f, 0, 0xFFC080FF, 0.5f, 0.04f)),
        // The shield it raises: a ring of light around it.
        Hidden(Blended(Tinted(ArcPart("Shield", "", kGlowBand, 0, 0, 0.75f, 0.95f, 32), 0xC080C0FF),
                       kAdditive)),
        SoundPart("ShieldSound", "", "event:/players/shared/pl_shared_block"),
    };
    p.drawOrder = {"WingBackImage", "Cloak", "CloakTorn2", "CloakTorn3",     "CloakTorn4a", "Face",
                   "CloakTorn4b",   "Crown", "Sceptre",    "WingFrontImage", "Shield"};
    p.skins = {{"DamageStates", {"Phase1", "Phase2", "Phase3", "Phase4"}, 0}};

    auto flap = [](float beat)
    {
        return std::vector<TrackEntry>{
            Track("WingBack", Channel::Turn, S, {K(0, 0), K(beat, 35), K(beat * 2, 0)}),
            Track("WingFront", Channel::Turn, S, {K(0, 0), K(beat, -35), K(beat * 2, 0)})};
    };
    auto with = [](std::vector<TrackEntry> tracks, std::vector<TrackEntry> more)
    {
        tracks.insert(tracks.end(), more.begin(), more.end());
        return tracks;
    };
    auto lean = [](float angle) {
        return Track("Body", Channel::Turn, S, {K(0, 0), K(0.3f, angle)});
    };

    p.animations = {
        // Waiting off screen, held still on its first frame.
        {"IntroWait", 0, {Track("Body", Channel::Visible, H, {K(0, 0)})}},
        // Its arrival announced: the sceptre raised and shining.
        {"Intro", 0,
         with(flap(0.2f),
              {Track("Arm", Channel::Turn, S, {K(0, 0), K(0.8f, 120), K(2.5f, 120), K(3.0f, 0)}),
               Track("SceptreGlow", Channel::Light1, S, {K(0, 0.5f), K(0.8f, 4.0f), K(3.0f, 0.5f)}),
               Track("Body", Channel::Move, S, {K(0, 0, 0), K(1.5f, 0, 0.1f), K(3.0f, 0, 0)})})},
        {"Idle", 0,
         with(flap(0.15f),
              {Track("Body", Channel::Move, S, {K(0, 0, 0), K(0.6f, 0, 0.08f), K(1.2f, 0, 0)}),
               Track("Arm", Channel::Turn, S, {K(0, 0), K(0.6f, 10), K(1.2f, 0)})})},
        {"Fly", 0, with(flap(0.08f), {lean(0)})},
        {"FlyLeft", 0, with(flap(0.08f), {lean(12)})},
        {"FlyRight", 0, with(flap(0.08f), {lean(-12)})},
        // Up and away, cloak flying.
        {"Flee", 0,
         with(flap(0.05f),
              {Track("Body", Channel::Scale, S, {K(0, 1, 1), K(0.3f, 1.15f, 0.85f)})})},
        // The sceptre swept up and the shield flares around it.
        {"AttackShield", 0,
         with(flap(0.12f),
              {Track("Arm", Channel::Turn, S, {K(0, 0), K(0.9f, 140), K(1.2f, 60)}),
               Track("Shield", Channel::Visible, H, {K(0, 0), K(1.05f, 1)}),
               Track("Shield", Channel::Scale, S, {K(1.05f, 0.2f, 0.2f), K(1.3f, 1, 1)}),
               Track("SceptreGlow", Channel::Light1, S, {K(0, 0.5f), K(1.05f, 5.0f)})})},
        // Pointing the sceptre at those below: the volleys fall.
        {"Attack", 0,
         with(flap(0.12f),
              {Track("Arm", Channel::Turn, S, {K(0, 0), K(0.3f, -40), K(0.6f, 20), K(1.0f, 0)}),
               Track("SceptreGlow", Channel::Light1, S,
                     {K(0, 0.5f), K(0.3f, 3.0f), K(1.0f, 0.5f)})})},
        // Dazed on the ground, wings drooping, crown askew.
        {"Stunned",
         0,
         {Track("WingBack", Channel::Turn, S, {K(0, 0), K(0.3f, -40)}),
          Track("WingFront", Channel::Turn, S, {K(0, 0), K(0.3f, 40)}),
          Track("Crown", Channel::Turn, S, {K(0, 0), K(0.5f, 15), K(1.0f, -10), K(1.5f, 0)}),
          Track("Body", Channel::Turn, S, {K(0, 0), K(0.5f, 8), K(1.0f, -8), K(1.5f, 0)})}},
        // Falling from the air and lying still, faded.
        {"Death",
         0,
         {Track("Body", Channel::Turn, S, {K(0, 0), K(1.0f, -80)}),
          Track("WingBack", Channel::Turn, S, {K(0, 0), K(0.5f, -60)}),
          Track("WingFront", Channel::Turn, S, {K(0, 0), K(0.5f, 60)}),
          Track("Body", Channel::Colour, L,
                {K(1.5f, 1, 1, 1, 1), K(4.0f, 0.5f, 0.45f, 0.5f, 0.6f)}),
          Track("Crown", Channel::Move, S, {K(0, 0, 0), K(1.2f, -0.2f, 0.5f)})}},
        // The flashes of a hit: on the king, or on its shield.
        {"Hit",
         0,
         {Track("Body", Channel::AddColour, L, {K(0, 0.2f, 0.2f, 0.2f, 0), K(0.2f, 0, 0, 0, 0)})}},
        {"HitShield",
         0,
         {Track("Shield", Channel::AddColour, L,
                {K(0, 0.15f, 0.15f, 0.25f, 0), K(0.25f, 0, 0, 0, 0)}),
          Track("ShieldSound", Channel::Visible, H, {K(0, 1), K(0.1f, 0)})}},
    };
    return p;
}

} // namespace tools::sample::puppets
