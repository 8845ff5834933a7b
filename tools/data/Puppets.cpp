// Every puppet of the game: the figures (fighters and humanoid enemies, one
// rig in many looks, moving by FigureAnimations.cpp) and the rest, each a
// list of parts and animations keyed on them.
//
// Coordinates: puppets in the world are in the game's units, y up, a
// fighter about 1.6 high standing at 0. Puppets shown in UI elements fill
// the square from -0.5 to 0.5 (the element stretches it over itself). The
// map, the cut scenes and the treasure table are seen by a camera 4.1 units
// away: about 6.8 by 3.8 units of them fill the screen.
//
// To add a puppet: add an entry to PropPuppets (or a figure to Figures),
// name the roles it plays (AnimationRequests.cpp says which animations each
// role must have), and give it those animations.
#include <iterator>

#include "tools/data/PartMakers.h"

namespace tools::sample
{
namespace
{

constexpr const char* kWhite = "DATA:UI\\Textures\\White.png";
constexpr const char* kGlow = "DATA:Textures\\Particles\\glow.png";
constexpr const char* kSpark = "DATA:Textures\\Particles\\spark.png";
constexpr uint8_t kAdditive = 2;

const Ease S = Ease::Smooth;
const Ease L = Ease::Linear;
const Ease H = Ease::Step; // held: a key's value stays until the next

// ---- Figures ---------------------------------------------------------------

// The moves every fighter's combo tree and the character screens name.
std::vector<MoveEntry> FighterMoves(std::vector<MoveEntry> own)
{
    own.insert(own.end(), {{"Action02", "Super"},
                           {"Attack_Air", "AirStrike"},
                           {"Attack_ChargeStart", "ChargeUp"},
                           {"Attack_Charge", "ChargeRelease"}});
    return own;
}

std::vector<FigureEntry> MakeFigures()
{
    using F = FigureStyle;
    const uint32_t enemy = kRoleEnemy;
    return {
        // path, roles, style, scale, girth, textures, tint, fighter, sack, moves
        {"DATA:Puppets\\Players\\Fighter_Shield.puppet", kRoleFighter, F::Sword, 1.0f, 1.0f,
         "DATA:Textures\\Puppets\\Shield\\", 0xFFFFFFFF, true, false,
         FighterMoves({{"Attack01", "Slash"},
                       {"Attack02", "Backhand"},
                       {"Attack03", "Chop"},
                       {"Attack04", "Thrust"},
                       {"Action01", "Bash"}})},
        {"DATA:Puppets\\Players\\Fighter_Axe.puppet", kRoleFighter, F::Axe, 1.0f, 1.05f,
         "DATA:Textures\\Puppets\\Axe\\", 0xFFFFFFFF, true, false,
         FighterMoves({{"Attack01", "Slash"},
                       {"Attack02", "Backhand"},
                       {"Attack03", "Chop"},
                       {"Attack04", "Pound"},
                       {"Action01", "Spin"},
                       {"MadGrinder", "Spin"}})},
        {"DATA:Puppets\\Players\\Fighter_Hammer.puppet", kRoleFighter, F::Hammer, 1.02f, 1.12f,
         "DATA:Textures\\Puppets\\Hammer\\", 0xFFFFFFFF, true, false,
         FighterMoves({{"Attack01", "Uppercut"},
                       {"Attack02", "Slash"},
                       {"Attack03", "Pound"},
                       {"Attack04", "Chop"},
                       {"Action01", "Pound"},
                       {"Attack_JumpX", "LeapSlam"}})},
        {"DATA:Puppets\\Players\\Fighter_Bow.puppet", kRoleFighter, F::Bow, 0.98f, 0.92f,
         "DATA:Textures\\Puppets\\Bow\\", 0xFFFFFFFF, true, false,
         FighterMoves({{"Attack01", "Shoot"},
                       {"Attack02", "Shoot"},
                       {"Attack03", "Kick"},
                       {"Attack04", "Volley"},
                       {"Action01", "Volley"},
                       {"Bow_Aim", "Aim"}})},
        // Two foot soldiers, an archer and the loot goblin.
        {"DATA:Puppets\\Enemies\\Grunt.puppet",
         enemy | kRoleGrabbable,
         F::Club,
         1.0f,
         1.05f,
         "DATA:Textures\\Puppets\\Grunt\\",
         0xFFFFFFFF,
         false,
         false,
         {{"Attack01", "Chop"}, {"Attack02", "Slash"}, {"Action01", "Slash"}}},
        {"DATA:Puppets\\Enemies\\Brute.puppet",
         enemy,
         F::Cleaver,
         1.25f,
         1.3f,
         "DATA:Textures\\Puppets\\Brute\\",
         0xFFFFFFFF,
         false,
         false,
         {{"Attack01", "Chop"},
          {"Attack02", "Pound"},
          {"Attack03", "Backhand"},
          {"Action01", "Pound"}}},
        {"DATA:Puppets\\Enemies\\Archer.puppet",
         enemy | kRoleGrabbable,
         F::Bow,
         0.95f,
         0.9f,
         "DATA:Textures\\Puppets\\Archer\\",
         0xFFFFFFFF,
         false,
         false,
         {{"Attack01", "Shoot"}, {"Attack02", "Kick"}, {"Action01", "Shoot"}}},
        {"DATA:Puppets\\Enemies\\LootGoblin.puppet",
         enemy | kRoleGrabbable | kRoleLootGoblin,
         F::Dagger,
         0.72f,
         1.1f,
         "DATA:Textures\\Puppets\\Goblin\\",
         0xFFFFFFFF,
         false,
         true,
         {{"Attack01", "Stab"}, {"Action01", "Stab"}, {"Teleport", "TeleportOut"}}},
    };
}

// ---- UI puppets --------------------------------------------------------------

PuppetEntry Saving()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\UI\\Saving.puppet";
    p.roles = kRoleIcon;
    p.parts = {
        BonePart("Spinner", "", 0.0f, 0.1f, 0.0f, 0.1f),
        ImagePart("Shield", "Spinner", "DATA:UI\\Textures\\loading_shield.png", 0, 0, 0, 0.6f),
        TextPart("Label", "", 9100, 0.0f, -0.36f, 0.16f, 1.0f, 0.24f),
    };
    p.animations = {
        {"Idle",
         0,
         {Track("Spinner", Channel::Turn, L, {K(0, 0), K(1.6f, -360)}),
          Track("Label", Channel::Colour, S,
                {K(0, 1, 1, 1, 1), K(0.8f, 1, 1, 1, 0.5f), K(1.6f, 1, 1, 1, 1)})}},
    };
    return p;
}

// A ring that empties over one second of animation time: the dialogs set
// the time to the share of their time-out that has passed.
PuppetEntry Countdown()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\UI\\TimeoutCountdown.puppet";
    p.roles = kRoleCountdown;
    p.parts = {
        Tinted(ArcPart("RingBack", "", kWhite, 0, 0, 0.36f, 0.46f), 0x80201810),
        Tinted(ArcPart("Ring", "", kWhite, 0, 0, 0.37f, 0.45f), 0xFFE8C060),
        ImagePart("Hourglass", "", "DATA:UI\\Textures\\PIP_BACKGROUND_SELECTED.png", 0, 0, 0, 0.3f),
    };
    p.animations = {
        {"Idle",
         0,
         {Track("Ring", Channel::Value, L, {K(0, 1), K(1, 0)}),
          Track("Ring", Channel::Colour, L,
                {K(0, 1, 1, 1, 1), K(0.7f, 1, 1, 1, 1), K(1, 1, 0.3f, 0.2f, 1)}),
          Track("Hourglass", Channel::Turn, S, {K(0, 0), K(0.5f, 180), K(1, 360)})}},
    };
    return p;
}

// A ring that fills while the skip button is held (one second).
PuppetEntry SkipHold()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\UI\\SkipHold.puppet";
    p.roles = kRoleCountdown;
    p.parts = {
        Tinted(ArcPart("RingBack", "", kWhite, 0, 0.08f, 0.26f, 0.34f), 0x80201810),
        Tinted(ArcPart("Ring", "", kWhite, 0, 0.08f, 0.27f, 0.33f), 0xFFFFFFFF),
        ImagePart("Button", "", "DATA:UI\\Textures\\Buttons\\pad_a.png", 0, 0.08f, 0, 0.36f, 1.0f),
        TextPart("Label", "", 9102, 0.0f, -0.38f, 0.12f, 1.0f, 0.2f),
    };
    p.animations = {
        {"Idle",
         0,
         {Track("Ring", Channel::Value, L, {K(0, 0), K(1, 1)}),
          Track("Button", Channel::Scale, S, {K(0, 1, 1), K(0.9f, 1, 1), K(1, 1.2f, 1.2f)})}},
    };
    return p;
}

// The title logo: an emblem and the game's name, flying in, then idling; a
// sheen runs across it when the menu opens.
PuppetEntry Logo()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\TitleScreen\\Torve.Puppet";
    p.roles = kRoleLogo;
    p.parts = {
        BonePart("Emblem", "", 0.0f, 0.14f, 0.0f, 0.1f),
        ImagePart("EmblemImage", "Emblem", "DATA:UI\\Textures\\loading_shield.png", 0, 0, 0, 0.56f),
        TextPart("Title", "", 9101, 0.0f, -0.26f, 0.13f, 1.0f, 0.24f, 3),
        Hidden(Blended(Sized(ImagePart("Sheen", "", kGlow, -0.9f, 0, 0, 1.0f), 0.25f, 1.2f),
                       kAdditive)),
        SoundPart("Whoosh", "", "event:/ui/ui_main_select"),
    };
    p.drawOrder = {"EmblemImage", "Title", "Sheen"};
    p.animations = {
        {"Idle",
         0,
         {Track("Emblem", Channel::Scale, S, {K(0, 1, 1), K(1.5f, 1.03f, 1.03f), K(3, 1, 1)})}},
        {"Intro",
         0,
         {Track("Emblem", Channel::Scale, S, {K(0, 0, 0), K(0.5f, 1.15f, 1.15f), K(0.8f, 1, 1)}),
          Track("Emblem", Channel::Turn, S, {K(0, -90), K(0.6f, 8), K(0.8f, 0)}),
          Track("EmblemImage", Channel::Colour, L, {K(0, 1, 1, 1, 0), K(0.3f, 1, 1, 1, 1)}),
          Track("Title", Channel::Move, S, {K(0, 0, -0.2f), K(0.6f, 0, -0.2f), K(1.2f, 0, 0)}),
          Track("Title", Channel::Colour, L,
                {K(0, 1, 1, 1, 0), K(0.6f, 1, 1, 1, 0), K(1.2f, 1, 1, 1, 1)}),
          Track("Whoosh", Channel::Visible, H, {K(0, 1), K(0.5f, 0)})}},
        {"sheen",
         0,
         {Track("Sheen", Channel::Visible, H, {K(0, 1), K(0.7f, 0)}),
          Track("Sheen", Channel::Move, L, {K(0, 0, 0), K(0.7f, 1.8f, 0)}),
          Track("Sheen", Channel::Skew, L, {K(0, 0.4f, 0), K(0.7f, 0.4f, 0)})}},
    };
    return p;
}

// ---- Scenes of the front end -------------------------------------------------

// A longboat sailing out at dawn: the twenty seconds before a voyage.
PuppetEntry VoyageStart()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\TitleScreen\\VOYAGESTART01.PUPPET";
    p.roles = kRoleScene;
    p.parts = {
        ImagePart("Sky", "", "DATA:Textures\\Backgrounds\\sky_dawn.png", 0, 0.6f, 0, 4.4f),
        Blended(Tinted(ImagePart("Sun", "", kGlow, 1.6f, -0.2f, 0, 1.6f), 0xFFFFD080), kAdditive),
        Sized(ImagePart("Sea", "", "DATA:Textures\\Backgrounds\\sea.png", 0, -1.5f, 0, 1.6f), 2.4f,
              1.0f),
        BonePart("Boat", "", -4.5f, -1.0f, 0, 0.1f),
        ImagePart("BoatImage", "Boat", "DATA:Textures\\Puppets\\Scenes\\Longboat.png", 0, 0.45f, 0,
                  1.3f),
    };
    p.drawOrder = {"Sky", "Sun", "Sea", "BoatImage"};
    p.animations = {
        {"Idle",
         0,
         {Track("Boat", Channel::Move, S, {K(0, 0, 0), K(10, 4.2f, 0.05f), K(20, 9.0f, 0.1f)}),
          Track("Boat", Channel::Turn, S,
                {K(0, 0), K(2.5f, 3), K(5, -2), K(7.5f, 3), K(10, -2), K(12.5f, 3), K(15, -2),
                 K(17.5f, 3), K(20, 0)}),
          Track("Sun", Channel::Move, S, {K(0, 0, 0), K(20, 0, 1.2f)}),
          Track("Sun", Channel::Scale, S, {K(0, 0.8f, 0.8f), K(20, 1.3f, 1.3f)}),
          Track("Sea", Channel::Skew, S, {K(0, 0, 0), K(10, 0.05f, 0), K(20, 0, 0)})}},
    };
    return p;
}

// The credits: the longboat crosses a dusk sea; after the last line it has
// reached an island under a glow.
PuppetEntry Credits()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\TitleScreen\\CREDITS.PUPPET";
    p.roles = kRoleCredits;
    p.parts = {
        ImagePart("Sky", "", "DATA:Textures\\Backgrounds\\sky_dusk.png", 0, 0.6f, 0, 4.4f),
        Sized(ImagePart("Sea", "", "DATA:Textures\\Backgrounds\\sea.png", 0, -1.5f, 0, 1.6f), 2.4f,
              1.0f),
        ImagePart("Island", "", "DATA:Textures\\Puppets\\Scenes\\IslandGreen.png", 2.6f, -1.1f, 0,
                  1.2f),
        Hidden(Blended(Tinted(ImagePart("Glow", "", kGlow, 2.6f, -0.6f, 0, 2.4f), 0xFFFFE0A0),
                       kAdditive)),
        BonePart("Boat", "", -4.0f, -1.0f, 0, 0.1f),
        ImagePart("BoatImage", "Boat", "DATA:Textures\\Puppets\\Scenes\\Longboat.png", 0, 0.45f, 0,
                  1.1f),
    };
    p.drawOrder = {"Sky", "Sea", "Glow", "Island", "BoatImage"};
    p.animations = {
        {"Idle",
         0,
         {Track("Boat", Channel::Move, S, {K(0, 0, 0), K(20, 3.4f, 0)}),
          Track("Boat", Channel::Turn, S, {K(0, 0), K(5, 3), K(10, -3), K(15, 3), K(20, 0)})}},
        {"AfterCredits",
         0,
         {Track("Boat", Channel::Move, S, {K(0, 3.4f, 0), K(4, 5.2f, 0.05f)}),
          Track("Glow", Channel::Visible, H, {K(0, 1)}),
          Track("Glow", Channel::Colour, S, {K(0, 1, 1, 1, 0), K(4, 1, 1, 1, 1)})}},
    };
    return p;
}

// The table of the voyage's end, lit by a candle.
PuppetEntry TreasureTable()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\JarlTreasureTable\\JARL_TREASURETABLE.PUPPET";
    p.roles = kRoleTreasureTable;
    p.parts = {
        Sized(ImagePart("Wall", "", "DATA:UI\\Textures\\Panels\\panel_wood.png", 0, 0.4f, 0, 3.2f),
              2.2f, 1.0f),
        Sized(ImagePart("Table", "", "DATA:Textures\\Ground\\planks.png", 0, -1.2f, 0, 1.0f, 1.0f),
              5.6f, 1.0f),
        ImagePart("Chest", "", "DATA:Textures\\Puppets\\Props\\Chest.png", -2.2f, -0.45f, 0, 0.8f),
        BonePart("Flame", "", 2.3f, -0.4f, 0, 0.1f),
        Blended(Tinted(ImagePart("FlameGlow", "Flame", kGlow, 0, 0, 0, 0.9f), 0xFFFFB040),
                kAdditive),
        Shown(LightPart("Candle", "Flame", 0, 0, 0xFFFFC080, 3.0f, 0.02f)),
    };
    p.animations = {
        {"Idle",
         0,
         {Track("Flame", Channel::Scale, S,
                {K(0, 1, 1), K(0.3f, 0.9f, 1.1f), K(0.7f, 1.05f, 0.95f), K(1, 1, 1)}),
          Track("Candle", Channel::Light1, S, {K(0, 3.0f), K(0.4f, 2.6f), K(1, 3.0f)})}},
        // Nothing was found: the light sinks.
        {"NoTreasure",
         0,
         {Track("Flame", Channel::Scale, S, {K(0, 1, 1), K(1, 0.7f, 0.7f), K(2, 0.75f, 0.7f)}),
          Track("FlameGlow", Channel::Colour, S, {K(0, 1, 1, 1, 1), K(1, 0.6f, 0.6f, 0.7f, 0.7f)}),
          Track("Candle", Channel::Light1, S, {K(0, 3.0f), K(1, 1.5f), K(2, 1.6f)}),
          Track("Candle", Channel::Light2, S, {K(0, 0.02f), K(2, 0.05f)})}},
    };
    return p;
}

// The overworld map: the sea, an island at each group of destinations, and
// a slow swell. Markers and the selector are puppets of their own.
PuppetEntry OverworldMap()
{
    const char* green = "DATA:Textures\\Puppets\\Scenes\\IslandGreen.png";
    const char* snow = "DATA:Textures\\Puppets\\Scenes\\IslandSnow.png";
    const char* rock = "DATA:Textures\\Puppets\\Scenes\\IslandRock.png";
    PuppetEntry p;
    p.path = "DATA:Puppets\\WorldMap\\OVERWORLDMAP.PUPPET";
    p.roles = kRoleScene;
    p.parts = {
        Sized(ImagePart("Sea", "", "DATA:Textures\\Backgrounds\\sea.png", 3.0f, 0.3f, 0, 8.0f),
              1.1f, 1.0f),
        ImagePart("IceFloeWest", "", snow, -3.0f, 0.0f, 0, 1.3f),
        ImagePart("IceFloeEast", "", snow, -1.7f, 0.15f, 30, 1.1f),
        ImagePart("TavernIsle", "", green, -0.4f, -0.4f, 0, 1.4f),
        ImagePart("TavernPoint", "", green, 0.9f, -0.75f, 70, 1.0f),
        ImagePart("TombIsle", "", rock, 2.5f, -0.7f, 0, 1.3f),
        ImagePart("TombCliffs", "", rock, 3.7f, 0.05f, 120, 1.4f),
        ImagePart("LostCityIsle", "", green, 5.2f, -0.3f, 200, 1.3f),
        ImagePart("LostCityHarbour", "", green, 6.6f, 0.15f, 10, 1.0f),
        ImagePart("BridgeIsle", "", snow, 9.0f, 1.35f, 90, 1.4f),
        Blended(Tinted(Sized(ImagePart("Bridge", "", kGlow, 9.1f, 1.9f, 0, 1.0f), 2.5f, 0.4f),
                       0xFFA0C0FF),
                kAdditive),
    };
    p.animations = {
        {"Idle",
         0,
         {Track("Sea", Channel::Skew, S, {K(0, 0, 0), K(4, 0.03f, 0.01f), K(8, 0, 0)}),
          Track("Bridge", Channel::Colour, S,
                {K(0, 1, 1, 1, 0.6f), K(2, 1, 1, 1, 1), K(4, 1, 1, 1, 0.6f)})}},
    };
    return p;
}

PuppetEntry MapSelector()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\Worldmap\\OVERWORLDMAPSELECTOR.PUPPET";
    p.roles = kRoleIcon;
    p.parts = {
        BonePart("Spinner", "", 0, 0, 0, 0.1f),
        Valued(Tinted(ArcPart("Ring", "Spinner", kWhite, 0, 0, 0.17f, 0.21f, 32), 0xFFFFD870),
               0.8f),
        Blended(Tinted(ImagePart("Glow", "", kGlow, 0, 0, 0, 0.6f), 0x80FFD870), kAdditive),
    };
    p.animations = {
        {"Idle",
         0,
         {Track("Spinner", Channel::Turn, L, {K(0, 0), K(2, -360)}),
          Track("Spinner", Channel::Scale, S,
                {K(0, 1, 1), K(0.5f, 1.1f, 1.1f), K(1, 1, 1), K(1.5f, 1.1f, 1.1f), K(2, 1, 1)})}},
    };
    return p;
}

// A destination on the map: dull while another is chosen, bright and
// pulsing while chosen.
PuppetEntry MapMarker()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\WorldMap\\OVERWORLDMAP_ZONE01_1.PUPPET";
    p.roles = kRoleMapMarker;
    p.parts = {
        BonePart("Pin", "", 0, 0, 0, 0.1f),
        ImagePart("Dull", "Pin", "DATA:UI\\Textures\\PIP_BACKGROUND_UNSELECTED.png", 0, 0, 0, 0.2f),
        Hidden(ImagePart("Bright", "Pin", "DATA:UI\\Textures\\PIP_BACKGROUND_SELECTED.png", 0, 0, 0,
                         0.24f)),
    };
    p.animations = {
        {"Idle", 0, {Track("Pin", Channel::Move, S, {K(0, 0, 0), K(1, 0, 0.02f), K(2, 0, 0)})}},
        {"NotSelected",
         0,
         {Track("Bright", Channel::Visible, H, {K(0, 0)}),
          Track("Pin", Channel::Scale, S, {K(0, 1, 1)})}},
        {"Selected",
         0,
         {Track("Bright", Channel::Visible, H, {K(0, 1)}),
          Track("Dull", Channel::Visible, H, {K(0, 0)}),
          Track("Pin", Channel::Scale, S,
                {K(0, 1.15f, 1.15f), K(0.4f, 1.3f, 1.3f), K(0.8f, 1.15f, 1.15f)})}},
    };
    return p;
}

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
    p.animations = {idle};
    return p;
}

// A pile that grows with animation time, 0 to 1: the rewards counted up at
// the voyage's end.
PuppetEntry Pile(const char* path, const char* texture, uint32_t tint)
{
    PuppetEntry p;
    p.path = path;
    p.roles = kRoleCountdown;
    const float x[] = {-0.22f, 0.0f, 0.22f, -0.11f, 0.11f, 0.0f};
    const float y[] = {-0.3f, -0.3f, -0.3f, -0.12f, -0.12f, 0.06f};
    AnimationEntry idle{"Idle", 0, {}};
    for (int i = 0; i < 6; ++i)
    {
        const std::string name = "Piece" + std::to_string(i);
        p.parts.push_back(
            Tinted(ImagePart(name, "", texture, x[i], y[i], (i % 3 - 1) * 12.0f, 0.3f), tint));
        // Each piece drops into place in its sixth of the time.
        const float start = float(i) / 6.0f;
        idle.tracks.push_back(Track(name, Channel::Visible, H, {K(0, 0), K(start + 0.01f, 1)}));
        idle.tracks.push_back(
            Track(name, Channel::Move, S, {K(start, 0, 0.3f), K(start + 1.0f / 6.0f, 0, 0)}));
    }
    p.animations = {idle};
    return p;
}

// ---- Props and icons ---------------------------------------------------------

PuppetEntry Keyhole()
{
    PuppetEntry p;
    p.path = "DATA:Puppets/UI/Keyhole.puppet";
    p.roles = kRoleIcon;
    p.parts = {
        BonePart("Plate", "", 0, 0, 0, 0.1f),
        ImagePart("PlateImage", "Plate", "DATA:Textures\\Puppets\\Props\\Keyhole.png", 0, 0, 0,
                  0.3f),
    };
    p.animations = {
        {"Idle",
         0,
         {Track("Plate", Channel::Move, S, {K(0, 0, 0), K(0.75f, 0, 0.04f), K(1.5f, 0, 0)}),
          Track("Plate", Channel::Turn, S, {K(0, -4), K(0.75f, 4), K(1.5f, -4)})}},
    };
    return p;
}

PuppetEntry StoreNewItems()
{
    PuppetEntry p;
    p.path = "DATA:PUPPETS\\UI\\STORENEWITEMS.PUPPET";
    p.roles = kRoleIcon;
    p.parts = {
        BonePart("Badge", "", 0, 0, 0, 0.1f),
        Blended(Tinted(ImagePart("Star", "Badge", kSpark, 0, 0, 0, 0.7f), 0xFFFFE060), kAdditive),
        TextPart("Label", "Badge", 156, 0, 0, 0.16f, 0.6f, 0.2f, 2),
    };
    p.drawOrder = {"Star", "Label"};
    p.animations = {
        {"Idle",
         0,
         {Track("Badge", Channel::Scale, S, {K(0, 1, 1), K(0.5f, 1.12f, 1.12f), K(1, 1, 1)}),
          Track("Star", Channel::Turn, L, {K(0, 0), K(1, 90)})}},
    };
    return p;
}

// An item shown in the store, the HUD or an award: turning slowly.
PuppetEntry ItemIcon(const std::string& path, const std::string& texture, float height, float angle)
{
    PuppetEntry p;
    p.path = path;
    p.roles = kRoleIcon;
    p.parts = {
        BonePart("Item", "", 0, 0, 0, 0.1f),
        ImagePart("ItemImage", "Item", texture, 0, 0, angle, height),
        Hidden(Blended(ImagePart("Glint", "Item", kSpark, 0.15f, 0.2f, 0, 0.3f), kAdditive)),
    };
    p.animations = {
        {"Idle",
         0,
         {Track("Item", Channel::Turn, S, {K(0, -6), K(1.5f, 6), K(3, -6)}),
          Track("Glint", Channel::Visible, H, {K(0, 0), K(2.2f, 1), K(2.6f, 0)}),
          Track("Glint", Channel::Scale, S, {K(2.2f, 0, 0), K(2.4f, 1, 1), K(2.6f, 0, 0)})}},
    };
    return p;
}

// The flask of the HUD: full, or empty when none are left.
PuppetEntry Flask()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\Items\\Flask.puppet";
    p.roles = kRoleFlask;
    p.parts = {
        BonePart("Bottle", "", 0, -0.05f, 0, 0.1f),
        ImagePart("Full", "Bottle", "DATA:Textures\\Puppets\\Props\\Flask.png", 0, 0.05f, 0, 0.8f),
        Hidden(ImagePart("Empty", "Bottle", "DATA:Textures\\Puppets\\Props\\FlaskEmpty.png", 0,
                         0.05f, 0, 0.8f)),
    };
    p.animations = {
        {"Idle", 0, {Track("Bottle", Channel::Turn, S, {K(0, -5), K(1, 5), K(2, -5)})}},
        {"Empty",
         0,
         {Track("Full", Channel::Visible, H, {K(0, 0)}),
          Track("Empty", Channel::Visible, H, {K(0, 1)}),
          Track("Bottle", Channel::Colour, H, {K(0, 0.8f, 0.8f, 0.8f, 1)})}},
    };
    return p;
}

// A treasure: a chest that glints, and that drops onto the table at the end
// of a voyage.
PuppetEntry Treasure()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\Items\\Treasure.puppet";
    p.roles = kRoleTreasure;
    p.parts = {
        BonePart("Chest", "", 0, -0.1f, 0, 0.1f),
        ImagePart("ChestImage", "Chest", "DATA:Textures\\Puppets\\Props\\Chest.png", 0, 0.1f, 0,
                  0.7f),
        Blended(Tinted(ImagePart("Glint", "Chest", kSpark, 0.12f, 0.25f, 0, 0.35f), 0xFFFFF0A0),
                kAdditive),
    };
    p.animations = {
        {"Idle",
         0,
         {Track("Glint", Channel::Scale, S, {K(0, 0, 0), K(0.3f, 1, 1), K(0.6f, 0, 0), K(2, 0, 0)}),
          Track("Glint", Channel::Turn, L, {K(0, 0), K(0.6f, 90)})}},
        {"LandTable",
         0,
         {Track("Chest", Channel::Move, S,
                {K(0, 0, 0.8f), K(0.25f, 0, 0), K(0.4f, 0, 0.08f), K(0.5f, 0, 0)}),
          Track("Chest", Channel::Scale, S,
                {K(0, 0.9f, 1.1f), K(0.25f, 1.15f, 0.85f), K(0.4f, 0.95f, 1.05f), K(0.5f, 1, 1)}),
          Track("Glint", Channel::Scale, H, {K(0, 0, 0)})}},
    };
    return p;
}

// The crab boss on the card that introduces it.
PuppetEntry BossIntro()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\UI\\BossIntro_Crab.puppet";
    p.roles = kRoleIcon;
    p.parts = {
        ImagePart("Frame", "", "DATA:UI\\Textures\\Frames\\frame_gold.png", 0, 0, 0, 1.0f),
        ImagePart("Shell", "", "DATA:Textures\\Puppets\\Crab\\Shell.png", -0.05f, -0.08f, 0, 0.38f),
        BonePart("ClawArm", "", 0.18f, -0.05f, 30, 0.2f),
        ImagePart("Claw", "ClawArm", "DATA:Textures\\Puppets\\Crab\\Claw.png", 0.12f, 0, -30,
                  0.36f),
        ImagePart("EyeLeft", "", "DATA:Textures\\Puppets\\Crab\\Eye.png", -0.12f, 0.16f, 0, 0.09f),
        ImagePart("EyeRight", "", "DATA:Textures\\Puppets\\Crab\\Eye.png", 0.04f, 0.17f, 0, 0.09f),
    };
    p.drawOrder = {"Frame", "EyeLeft", "EyeRight", "Shell", "Claw"};
    p.animations = {
        {"Idle",
         0,
         {Track("ClawArm", Channel::Turn, S, {K(0, 0), K(0.3f, 20), K(0.6f, 0), K(1.6f, 0)}),
          Track("Shell", Channel::Move, S, {K(0, 0, 0), K(0.8f, 0, 0.015f), K(1.6f, 0, 0)})}},
    };
    return p;
}

// ---- The crab boss --------------------------------------------------------------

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
        BonePart("Body", "", 0, 1.2f, 90, 0.1f),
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
    // Four legs under the shell, two on each side, bent outward.
    const float legY[] = {1.0f, 0.45f, -0.45f, -1.0f};
    const float legAngle[] = {150, 165, 195, 210};
    for (int i = 0; i < 4; ++i)
    {
        const std::string name = "Leg" + std::to_string(i);
        p.parts.push_back(BonePart(name, "Body", -0.3f, legY[i], legAngle[i], 0.9f));
        p.parts.push_back(ImagePart(name + "Image", name, leg, 0.45f, 0, 90, 1.05f));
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
                       VignettePart("DeathVignette", 0.6f, 0.5f, 0.7f),
                       GradingPart("DeathGrading", "DATA:ColorGradingLUTs\\Dusk.colorgradinglut"),
                   });
    p.drawOrder = {"SmallClawArmImage", "SmallClaw",     "Leg0Image",    "Leg1Image",
                   "EyeBack",           "ShellImage",    "CracksPhase2", "CracksPhase3",
                   "CracksPhase4a",     "CracksPhase4b", "CracksDead",   "Leg2Image",
                   "Leg3Image",         "EyeFront",      "ClawArmImage", "ClawImage"};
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
          Track("SlamSound", Channel::Visible, H, {K(0, 0), K(0.15f, 1), K(0.3f, 0)})}},
        // Rearing up with glowing eyes before the wave.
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
          Track("SlamSound", Channel::Visible, H, {K(0, 0), K(0.2f, 1), K(0.4f, 0)})}},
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
        // The flash of a hit, played over the rest.
        {"Hit",
         0,
         {Track("Body", Channel::AddColour, L, {K(0, 0.8f, 0.8f, 0.8f, 0), K(0.2f, 0, 0, 0, 0)})}},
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
          Track("StrikeSound", Channel::Visible, H, {K(0, 0), K(0.6f, 1), K(0.75f, 0)})}},
        {"Out",
         0,
         {Track("Arm", Channel::Move, S, {K(0, 0, 0), K(0.5f, 0, -2.2f)}),
          Track("Arm", Channel::Visible, H, {K(0, 1), K(0.5f, 0)})}},
        {"In", 0, {Track("Arm", Channel::Move, S, {K(0, 0, -2.2f), K(1.0f, 0, 0)})}},
        {"Hit",
         0,
         {Track("Arm", Channel::AddColour, L, {K(0, 0.8f, 0.8f, 0.8f, 0), K(0.2f, 0, 0, 0, 0)})}},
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

} // namespace

std::vector<FigureEntry> Figures()
{
    return MakeFigures();
}

std::vector<PuppetEntry> PropPuppets()
{
    const char* weapons = "DATA:Textures\\Puppets\\Weapons\\";
    const char* helmets = "DATA:Textures\\Puppets\\Helmets\\";
    std::vector<PuppetEntry> out = {
        Saving(),
        Countdown(),
        SkipHold(),
        Logo(),
        VoyageStart(),
        Credits(),
        TreasureTable(),
        OverworldMap(),
        MapSelector(),
        MapMarker(),
        HealthBar(false),
        HealthBar(true),
        ReviveTimer(),
        ReviveButton(),
        Splash("DATA:Puppets/Players/WaterSplashLarge.puppet", 1.6f, 0xC0B0D8F0),
        Splash("DATA:Puppets/Players/WaterSplashMedium.puppet", 1.0f, 0xC0B0D8F0),
        Splash("DATA:Puppets/Players/WaterSplashSmall.puppet", 0.6f, 0xC0B0D8F0),
        Splash("DATA:Puppets\\Players\\SLIMESPLASH.PUPPET", 1.0f, 0xD080E040),
        Keyhole(),
        StoreNewItems(),
        Flask(),
        Treasure(),
        BossIntro(),
        Pile("DATA:Puppets\\UI\\CoinPile.puppet", "DATA:UI\\Textures\\Icons\\icon_coin.png",
             0xFFFFFFFF),
        Pile("DATA:Puppets\\UI\\KillPile.puppet", "DATA:Textures\\Puppets\\Helmets\\Helmet.png",
             0xFFB0A8A0),
        CrabBody(),
        CrabLimb(),
        Blocker(),
        // Icons of the equipment the stores sell.
        ItemIcon("DATA:Puppets\\Items\\Helmet.puppet", std::string(helmets) + "Helmet.png", 0.7f,
                 0),
        ItemIcon("DATA:Puppets\\Items\\HornedHelmet.puppet",
                 std::string(helmets) + "HornedHelmet.png", 0.8f, 0),
        ItemIcon("DATA:Puppets\\Items\\Sword.puppet", std::string(weapons) + "Sword.png", 0.9f,
                 -45),
        ItemIcon("DATA:Puppets\\Items\\Axe.puppet", std::string(weapons) + "Axe.png", 0.9f, -35),
        ItemIcon("DATA:Puppets\\Items\\Hammer.puppet", std::string(weapons) + "Hammer.png", 0.9f,
                 -35),
        ItemIcon("DATA:Puppets\\Items\\Bow.puppet", std::string(weapons) + "Bow.png", 0.9f, -30),
        ItemIcon("DATA:Puppets\\Items\\Shield.puppet", std::string(weapons) + "Shield.png", 0.7f,
                 0),
    };
    return out;
}

} // namespace tools::sample
