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
// To add a puppet: add its maker to the file of its kind and an entry to
// PropPuppets (or a figure to FigurePuppets.cpp),
// name the roles it plays (AnimationRequests.cpp says which animations each
// role must have), and give it those animations.
#include <string>

#include "tools/data/Models.h"
#include "tools/data/PuppetMakers.h"
#include "tools/data/PuppetPhysics.h"
#include "tools/data/VoyageData.h"

namespace tools::sample
{

std::vector<PuppetEntry> PropPuppets()
{
    using namespace puppets;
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
        MapLock(),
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
        LittleKing(),
        Coin(),
        Haunch(),
        KeyPickup(),
        Chest(),
        Smith(),
        Brewer(),
        KeyDoor(),
        SignalFire(),
        TreasureRack(),
        UpgradeStatue(),
        TrophyWall(),
        DifficultyWall(),
        TreasureOMatic(),
        DummyFigure(),
        // What falls from a dying archer.
        ArcherGear(),
        // The line hanging from the longboat's stern post.
        MooringLine(),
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
        // The trinkets and draughts the stores sell without a figure of
        // their own show their icon art.
        ItemIcon("DATA:Puppets\\Items\\Belt.puppet", "DATA:UI\\Textures\\equip_icon_belt.png", 0.8f,
                 0),
        ItemIcon("DATA:Puppets\\Items\\MailShirt.puppet", "DATA:UI\\Textures\\equip_icon_armor.png",
                 0.8f, 0),
        ItemIcon("DATA:Puppets\\Items\\SecondWind.puppet",
                 "DATA:UI\\Textures\\Icons\\icon_heart.png", 0.8f, 0),
        ItemIcon("DATA:Puppets\\Items\\Key.puppet", "DATA:UI\\Textures\\Icons\\icon_key.png", 0.8f,
                 0),
        ItemIcon("DATA:Puppets\\Items\\Draught.puppet", "DATA:UI\\Textures\\equip_icon_weapon.png",
                 0.8f, 0),
        ItemIcon("DATA:Puppets\\Items\\Mead.puppet", "DATA:Textures\\Puppets\\Props\\Mead.png",
                 0.85f, 0),
        // The horns flasks are drunk from.
        ItemIcon("DATA:Puppets\\Items\\DrinkingHorn.puppet",
                 "DATA:Textures\\Puppets\\Props\\Horn.png", 0.85f, 0),
        ItemIcon("DATA:Puppets\\Items\\SilverHorn.puppet",
                 "DATA:Textures\\Puppets\\Props\\SilverHorn.png", 0.85f, 0),
    };
    for (PuppetEntry& entry : VoyagePuppets())
    {
        out.push_back(std::move(entry));
    }
    return out;
}

} // namespace tools::sample
