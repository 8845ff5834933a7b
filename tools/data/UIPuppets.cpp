// The puppets of the menus and the HUD: the saving and countdown icons, the
// title's logo and cut scenes, the treasure table, the overworld map and its
// markers, the piles and props of the stores and the voyage's end, the
// award and the boss intro. Shown in UI elements they fill the square from
// -0.5 to 0.5; the map, the cut scenes and the treasure table are seen by a
// camera 4.1 units away.
#include <iterator>
#include <string>
#include <vector>

#include "tools/data/Effects.h"
#include "tools/data/PuppetMakers.h"
#include "tools/data/SampleTemplates.h"
#include "tools/data/VoyageData.h"

namespace tools::sample::puppets
{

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
        // One sun, laid over the sky rather than added to it: added, its
        // middle burnt the sky white and the glow over that showed as a
        // second sun beside it.
        Tinted(ImagePart("Sun", "", kGlow, 1.6f, -0.2f, 0, 1.6f), 0xC0FFE8B0),
        Sized(ImagePart("Sea", "", "DATA:Textures\\Backgrounds\\sea.png", 0, -1.5f, 0, 1.6f), 2.4f,
              1.0f),
        BonePart("Boat", "", -4.5f, -1.0f, 0, 0.1f),
        ImagePart("BoatImage", "Boat", "DATA:Textures\\Puppets\\Scenes\\Longboat.png", 0, 0.45f, 0,
                  1.3f),
        // Streaming back from the mast head, as long as the boat.
        Sized(Shown(Looping(EffectPart("Banner", "Boat", kFxMastBanner, 0.05f, 1.05f, 180.0f))),
              0.12f, 0.12f),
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

// The table of the voyage's end, lit by a candle, in a hall of boards: the
// hall fills the whole view (3.8 units high, 6.8 wide on a wide screen) so
// that no flat black shows round the board, darker away from the candle.
PuppetEntry TreasureTable()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\JarlTreasureTable\\JARL_TREASURETABLE.PUPPET";
    p.roles = kRoleTreasureTable;
    // The camera sees 3.8 units from top to bottom, centred on the origin;
    // the screen's title lies over the top tenth (lower still at a smaller
    // safe zone) and the players' panels over the lower half, so the wall
    // stands between, from y 0 to 1.3, and within 2.3 units either side (a
    // square screen's safe zone); the table, the chest and the candle stand
    // in front of it.
    const char* planks = "DATA:Textures\\Ground\\planks.png";
    p.parts = {
        // The hall's boards from edge to edge, dim, and the floor under the
        // table darker still.
        Tinted(Sized(ImagePart("Hall", "", planks, 0, 0.3f, 0, 4.6f, 1.0f), 2.0f, 1.0f),
               0xFF6A5444),
        Tinted(Sized(ImagePart("Floor", "", planks, 0, -1.5f, 0, 1.6f, 1.0f), 5.6f, 1.0f),
               0xFF3A2C22),
        // The candle's warmth on the boards about it.
        Blended(Tinted(ImagePart("HallLight", "", kGlow, 1.2f, 0.6f, 0, 4.0f), 0x70FF9848),
                kAdditive),
        Sized(ImagePart("Wall", "", "DATA:UI\\Textures\\Panels\\panel_wood.png", 0, 0.65f, 0, 1.3f),
              3.1f, 1.0f),
        Sized(ImagePart("Table", "", planks, 0, 0.05f, 0, 0.3f, 1.0f), 15.0f, 1.0f),
        ImagePart("Chest", "", "DATA:Textures\\Puppets\\Props\\Chest.png", -1.45f, 0.42f, 0, 0.7f),
        // The candle on the table: a brass dish, a stick of wax and its
        // flame, a bright core in a taller yellow tongue.
        Tinted(Sized(ImagePart("CandleDish", "", kWhite, 1.6f, 0.22f, 0, 0.05f, 1.0f), 6.0f, 1.0f),
               0xFF9A7A3A),
        Tinted(Sized(ImagePart("CandleWax", "", kWhite, 1.6f, 0.45f, 0, 0.42f, 1.0f), 0.22f, 1.0f),
               0xFFF2E8CC),
        Tinted(Sized(ImagePart("CandleDrip", "", kWhite, 1.63f, 0.6f, 0, 0.1f, 1.0f), 0.3f, 1.0f),
               0xFFFFF8E4),
        Tinted(Sized(ImagePart("Wick", "", kWhite, 1.6f, 0.68f, 0, 0.05f, 1.0f), 0.2f, 1.0f),
               0xFF2A2018),
        BonePart("Flame", "", 1.6f, 0.76f, 0, 0.1f),
        Blended(Tinted(ImagePart("FlameGlow", "Flame", kGlow, 0, 0, 0, 0.6f), 0xFFFFB040),
                kAdditive),
        Blended(
            Tinted(Sized(ImagePart("FlameTongue", "Flame", kGlow, 0, 0.02f, 0, 0.26f), 0.45f, 1.0f),
                   0xFFFFD060),
            kAdditive),
        Blended(
            Tinted(Sized(ImagePart("FlameCore", "Flame", kGlow, 0, -0.01f, 0, 0.12f), 0.5f, 1.0f),
                   0xFFFFFFF0),
            kAdditive),
        Shown(LightPart("Candle", "Flame", 0, 0, 0xFFFFC080, 3.0f, 0.02f)),
        Shown(Looping(EffectPart("Embers", "Flame", kFxMenuEmbers))),
    };
    // Back to front: unlisted parts would be drawn last part first.
    p.drawOrder = {"Hall",      "Floor",       "HallLight", "Wall",       "Table",
                   "Chest",     "CandleDish",  "CandleWax", "CandleDrip", "Wick",
                   "FlameGlow", "FlameTongue", "FlameCore"};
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
          Track("HallLight", Channel::Colour, S, {K(0, 1, 1, 1, 1), K(1, 0.7f, 0.7f, 0.7f, 0.8f)}),
          Track("Candle", Channel::Light1, S, {K(0, 3.0f), K(1, 1.5f), K(2, 1.6f)}),
          Track("Candle", Channel::Light2, S, {K(0, 0.02f), K(2, 0.05f)})}},
    };
    return p;
}

// The overworld map: the sea, an island under each destination the voyage
// sails to, a few islets beyond, and a slow swell. Markers and the selector
// are puppets of their own. The destinations' marks all lie left of the
// camera's leftmost stop (x -1), so the camera rests there: every island
// stays within the 6.8 by 3.8 units a wide screen sees and the 5.1 a 4:3
// one does, clear of the title over the top and the prompt along the bottom.
// Each destination's island suits it: the shore's is green with a sandy
// rim, the fjord's snowed over, the ruin's bare rock.
PuppetEntry OverworldMap()
{
    const char* green = "DATA:Textures\\Puppets\\Scenes\\IslandGreen.png";
    const char* snow = "DATA:Textures\\Puppets\\Scenes\\IslandSnow.png";
    const char* rock = "DATA:Textures\\Puppets\\Scenes\\IslandRock.png";
    PuppetEntry p;
    p.path = "DATA:Puppets\\WorldMap\\OVERWORLDMAP.PUPPET";
    p.roles = kRoleScene;
    p.parts = {
        // Open water under the islands, as far as the camera goes.
        Sized(
            ImagePart("Sea", "", "DATA:Textures\\Puppets\\Scenes\\MapSea.png", 3.0f, 0.3f, 0, 8.0f),
            2.2f, 1.0f),
        ImagePart("ShoreIsle", "", green, -3.08f, -0.2f, 0, 0.92f),
        ImagePart("FjordIsle", "", snow, -2.5f, 0.22f, 30, 0.9f),
        ImagePart("RuinIsle", "", rock, -1.9f, -0.12f, 120, 0.9f),
        ImagePart("Skerry", "", rock, -0.75f, 0.45f, 200, 0.7f),
        ImagePart("GreenHolm", "", green, 0.35f, -0.55f, 40, 1.3f),
        ImagePart("SnowHolm", "", snow, 1.1f, 0.5f, 90, 0.8f),
    };
    // Each destination's island carries its name: the shore's below it, the
    // fjord's above it, the ruin's on the open sea to its right, where the
    // islands beside would not crowd them.
    p.parts.push_back(
        Tinted(TextPart("ShoreName", "", kShoreMapTitleText, -3.0f, -0.74f, 0.1f, 1.0f, 0.16f, 2),
               0xFFFFF4D8));
    p.parts.push_back(
        Tinted(TextPart("FjordName", "", kFjordMapTitleText, -2.5f, 0.76f, 0.1f, 1.1f, 0.16f, 2),
               0xFFFFF4D8));
    p.parts.push_back(
        Tinted(TextPart("RuinName", "", kRuinMapTitleText, -0.9f, -0.12f, 0.1f, 1.0f, 0.16f, 2),
               0xFFFFF4D8));
    // The voyage's route, a dotted line from island to island in the order
    // the crew sails them, over the sea and the islands' rims.
    const float route[][2] = {{-3.08f, -0.2f}, {-2.5f, 0.22f}, {-1.9f, -0.12f}};
    std::vector<std::string> dots;
    for (size_t leg = 0; leg + 1 < std::size(route); ++leg)
    {
        constexpr int kDots = 7;
        for (int d = 1; d < kDots; ++d)
        {
            const float t = float(d) / kDots;
            const float x = route[leg][0] + (route[leg + 1][0] - route[leg][0]) * t;
            const float y = route[leg][1] + (route[leg + 1][1] - route[leg][1]) * t;
            dots.push_back("Route" + std::to_string(dots.size()));
            p.parts.push_back(
                Tinted(ImagePart(dots.back().c_str(), "", kWhite, x, y, 45, 0.05f), 0xFFF0E0B0));
        }
    }
    // Back to front: unlisted parts would be drawn last part first, the sea
    // over the islands.
    p.drawOrder = {"Sea", "ShoreIsle", "FjordIsle", "RuinIsle", "Skerry", "GreenHolm", "SnowHolm"};
    p.drawOrder.insert(p.drawOrder.end(), dots.begin(), dots.end());
    p.drawOrder.insert(p.drawOrder.end(), {"ShoreName", "FjordName", "RuinName"});
    p.animations = {
        {"Idle", 0, {Track("Sea", Channel::Skew, S, {K(0, 0, 0), K(4, 0.03f, 0.01f), K(8, 0, 0)})}},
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

// A destination the crew cannot sail to yet: a padlock on its island.
PuppetEntry MapLock()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\WorldMap\\MapLock.puppet";
    p.roles = kRoleIcon;
    p.parts = {
        BonePart("Pin", "", 0, 0, 0, 0.1f),
        ImagePart("Lock", "Pin", "DATA:UI\\Textures\\store_locked.png", 0, 0, 0, 0.3f),
    };
    p.animations = {
        {"Idle", 0, {Track("Pin", Channel::Move, S, {K(0, 0, 0), K(1.5f, 0, 0.015f), K(3, 0, 0)})}},
    };
    return p;
}

// A pile that grows with animation time, 0 to 1: the rewards counted up at
// the voyage's end. At nothing (time 0) one piece lies there greyed, so that
// the count beside it still says what it counts; it goes when the first
// piece drops.
PuppetEntry Pile(const char* path, const char* texture, uint32_t tint)
{
    PuppetEntry p;
    p.path = path;
    p.roles = kRoleCountdown;
    const float x[] = {-0.22f, 0.0f, 0.22f, -0.11f, 0.11f, 0.0f};
    const float y[] = {-0.3f, -0.3f, -0.3f, -0.12f, -0.12f, 0.06f};
    AnimationEntry idle{"Idle", 0, {}};
    uint32_t greyed = 0x90000000;
    for (int shift : {0, 8, 16})
    {
        greyed |= (((tint >> shift) & 0xFFu) * 3 / 5) << shift;
    }
    p.parts.push_back(Tinted(ImagePart("Nothing", "", texture, 0.0f, -0.3f, 0.0f, 0.3f), greyed));
    idle.tracks.push_back(Track("Nothing", Channel::Visible, H, {K(0, 1), K(0.01f, 0)}));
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

// The mark over a store with something new for a warrior: a glowing "New!"
// on the front of the stall's counter, below where the stall's prompt shows
// (the puppet stands 2 m up, the prompt's text just under the awning), so
// that the glow never washes the prompt out.
PuppetEntry StoreNewItems()
{
    PuppetEntry p;
    p.path = "DATA:PUPPETS\\UI\\STORENEWITEMS.PUPPET";
    p.roles = kRoleIcon;
    p.parts = {
        BonePart("Badge", "", 0, -1.2f, 0, 0.1f),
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
// of a voyage. In the levels a warrior carries it aboard.
PuppetEntry Treasure()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\Items\\Treasure.puppet";
    p.roles = kRoleTreasure | kRoleGrabbable;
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
        {"Carry",
         0,
         {Track("Chest", Channel::Turn, S, {K(0, -4), K(0.4f, 4), K(0.8f, -4)}),
          Track("Glint", Channel::Scale, H, {K(0, 0, 0)})}},
        {"HitState01",
         0,
         {Track("Chest", Channel::Move, S, {K(0, 0.05f, 0), K(0.1f, -0.05f, 0), K(0.2f, 0, 0)})}},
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

} // namespace tools::sample::puppets
