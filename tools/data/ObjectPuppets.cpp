// The puppets of the objects in the levels (Objects.cpp): what lies about to
// be taken, the chest, the stores, the key door, the signal fire, the
// treasure rack and home's statue, trophy wall and treasure-o-matic. World puppets: a fighter
// is 1.6 high standing at 0.
#include "tools/data/Effects.h"
#include "tools/data/PuppetMakers.h"
#include "tools/data/SampleTemplates.h"

namespace tools::sample::puppets
{
namespace
{

constexpr const char* kPlanks = "DATA:Textures\\Ground\\planks.png";

// Something small lying on the ground: it bobs and turns while it waits,
// and jumps and fades when taken.
PuppetEntry Loose(const char* path, const char* texture, float height, uint32_t glint,
                  const char* effect)
{
    PuppetEntry p;
    p.path = path;
    p.roles = kRolePickup;
    p.parts = {
        BonePart("Item", "", 0, height * 0.5f, 0, 0.1f),
        ImagePart("ItemImage", "Item", texture, 0, 0, 0, height),
        Blended(Tinted(ImagePart("Glint", "Item", kSpark, height * 0.25f, height * 0.3f, 0,
                                 height * 0.6f),
                       glint),
                kAdditive),
        Shown(Looping(EffectPart("Sparkle", "Item", effect))),
    };
    p.animations = {
        {"Idle",
         0,
         {Track("Item", Channel::Move, S,
                {K(0, 0, height * 0.5f), K(0.6f, 0, height * 0.65f), K(1.2f, 0, height * 0.5f)}),
          Track("Item", Channel::Turn, S, {K(0, -8), K(0.6f, 8), K(1.2f, -8)}),
          Track("Glint", Channel::Scale, S,
                {K(0, 0, 0), K(0.2f, 1, 1), K(0.4f, 0, 0), K(1.2f, 0, 0)})}},
        {"PickedUp",
         0,
         {Track("Item", Channel::Move, S, {K(0, 0, height * 0.5f), K(0.3f, 0, height * 2.5f)}),
          Track("Item", Channel::Scale, S, {K(0, 1, 1), K(0.15f, 1.4f, 1.4f), K(0.3f, 0, 0)}),
          Track("Item", Channel::Colour, L, {K(0, 1, 1, 1, 1), K(0.3f, 1, 1, 1, 0)})}},
    };
    return p;
}

} // namespace

PuppetEntry Coin()
{
    return Loose("DATA:Puppets\\Items\\Coin.puppet", "DATA:UI\\Textures\\Icons\\icon_coin.png",
                 0.3f, 0xFFFFF0A0, kFxCoinSparkle);
}

PuppetEntry Haunch()
{
    return Loose("DATA:Puppets\\Items\\Haunch.puppet", "DATA:UI\\Textures\\Icons\\icon_heart.png",
                 0.45f, 0xFFFFB0B0, kFxPickupGlow);
}

PuppetEntry KeyPickup()
{
    return Loose("DATA:Puppets\\Items\\KeyPickup.puppet", "DATA:UI\\Textures\\Icons\\icon_key.png",
                 0.45f, 0xFFFFE080, kFxPickupGlow);
}

// A chest: drops in, bounces on landing, rests, and flings its lid open.
PuppetEntry Chest()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\Props\\Chest.puppet";
    p.roles = kRoleChest;
    p.parts = {
        BonePart("Body", "", 0, 0, 0, 0.1f),
        ImagePart("Box", "Body", "DATA:Textures\\Puppets\\Props\\Chest.png", 0, 0.4f, 0, 0.8f),
        BonePart("Hinge", "Body", -0.35f, 0.7f, 0, 0.1f),
        ImagePart("Lid", "Hinge", kPlanks, 0.35f, 0.05f, 0, 0.12f, 6.25f),
        Hidden(Blended(Tinted(ImagePart("Shine", "Body", kGlow, 0, 0.8f, 0, 1.2f), 0xFFFFE080),
                       kAdditive)),
        EffectPart("Burst", "Body", kFxChestBurst, 0, 0.6f),
    };
    p.drawOrder = {"Shine", "Box", "Lid"};
    p.animations = {
        {"Idle", 0, {Track("Hinge", Channel::Turn, H, {K(0, 0)})}},
        {"FallDown", 0, {Track("Body", Channel::Turn, S, {K(0, -10), K(0.4f, 10), K(0.8f, -10)})}},
        {"Land",
         0,
         {Track("Body", Channel::Turn, H, {K(0, 0)}),
          Track("Body", Channel::Scale, S,
                {K(0, 1.2f, 0.8f), K(0.15f, 0.9f, 1.1f), K(0.3f, 1.05f, 0.95f), K(0.45f, 1, 1)})}},
        {"Open",
         0,
         {Track("Hinge", Channel::Turn, S, {K(0, 0), K(0.25f, 110), K(0.4f, 95)}),
          Track("Shine", Channel::Visible, H, {K(0, 0), K(0.25f, 1), K(1.2f, 0)}),
          Track("Burst", Channel::Visible, H, {K(0, 0), K(0.25f, 1), K(0.4f, 0)}),
          Track("Shine", Channel::Scale, S,
                {K(0.25f, 0.2f, 0.2f), K(0.6f, 1, 1), K(1.2f, 0.4f, 0.4f)}),
          Track("Body", Channel::Colour, L, {K(0.8f, 1, 1, 1, 1), K(1.4f, 1, 1, 1, 0)})}},
    };
    return p;
}

// A market stall: a plank counter under an awning that carries the stall's
// name (string `name`) in pale letters, the wares hung below it, low enough
// that they cross neither the name nor the prompt that shows under the
// awning when a warrior steps up.
PuppetEntry Stall(const char* path, const char* wares, uint32_t awning, int32_t name)
{
    PuppetEntry p;
    p.path = path;
    p.roles = kRoleIcon;
    p.parts = {
        ImagePart("Counter", "", kPlanks, 0, 0.5f, 0, 1.0f, 1.6f),
        ImagePart("PostLeft", "", kPlanks, -0.75f, 1.2f, 0, 2.4f, 0.08f),
        ImagePart("PostRight", "", kPlanks, 0.75f, 1.2f, 0, 2.4f, 0.08f),
        BonePart("AwningBone", "", 0, 2.3f, 0, 0.1f),
        Tinted(ImagePart("Awning", "AwningBone", kWhite, 0, 0, 0, 0.4f, 4.6f), awning),
        Tinted(TextPart("Name", "AwningBone", name, 0, 0.02f, 0.2f, 1.7f, 0.26f, 2), 0xFFFFF4D8),
        BonePart("Sign", "AwningBone", 0, -0.85f, 0, 0.1f),
        ImagePart("Wares", "Sign", wares, 0, 0, 0, 0.45f),
    };
    p.drawOrder = {"PostLeft", "PostRight", "Counter", "Awning", "Name", "Wares"};
    p.animations = {
        {"Idle",
         0,
         {Track("Sign", Channel::Turn, S, {K(0, -5), K(1.5f, 5), K(3, -5)}),
          Track("Awning", Channel::Skew, S, {K(0, 0, 0), K(2, 0.04f, 0), K(4, 0, 0)})}},
    };
    return p;
}

PuppetEntry Smith()
{
    return Stall("DATA:Puppets\\Props\\Smith.puppet", "DATA:Textures\\Puppets\\Weapons\\Axe.png",
                 0xFF8A3A30, kSmithNameText);
}

PuppetEntry Brewer()
{
    return Stall("DATA:Puppets\\Props\\Brewer.puppet", "DATA:Textures\\Puppets\\Props\\Flask.png",
                 0xFF3A6A8A, kBrewerNameText);
}

// A plank door in a frame with an iron bar across it: the bar drops when a
// key opens it, and the door swings open when used.
PuppetEntry KeyDoor()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\Props\\KeyDoor.puppet";
    p.roles = kRoleDoor;
    p.parts = {
        ImagePart("Frame", "", kPlanks, 0, 1.25f, 0, 2.5f, 0.6f),
        BonePart("Hinge", "", -0.6f, 0, 0, 0.1f),
        ImagePart("Leaf", "Hinge", kPlanks, 0.6f, 1.15f, 0, 2.3f, 0.5f),
        BonePart("BarBone", "", 0, 1.2f, 0, 0.1f),
        Tinted(ImagePart("Bar", "BarBone", kWhite, 0, 0, 0, 0.12f, 12.0f), 0xFF505860),
        Hidden(Blended(Tinted(ImagePart("Light", "", kGlow, 0, 1.2f, 0, 2.4f), 0xFFFFE0A0),
                       kAdditive)),
    };
    p.drawOrder = {"Frame", "Light", "Leaf", "Bar"};
    p.animations = {
        {"Idle",
         0,
         {Track("BarBone", Channel::Visible, H, {K(0, 0)}),
          Track("Hinge", Channel::Scale, H, {K(0, 1, 1)})}},
        {"Locked",
         0,
         {Track("BarBone", Channel::Visible, H, {K(0, 1)}),
          Track("BarBone", Channel::Turn, S, {K(0, -2), K(1, 2), K(2, -2)})}},
        {"Unlock",
         0,
         {Track("BarBone", Channel::Move, S, {K(0, 0, 1.2f), K(0.4f, 0, 0.1f)}),
          Track("BarBone", Channel::Turn, S, {K(0, 0), K(0.4f, 35)}),
          Track("BarBone", Channel::Visible, H, {K(0, 1), K(0.5f, 0)})}},
        {"Activate",
         0,
         {Track("BarBone", Channel::Visible, H, {K(0, 0)}),
          Track("Hinge", Channel::Scale, S, {K(0, 1, 1), K(0.6f, 0.1f, 1)}),
          Track("Light", Channel::Visible, H, {K(0, 0), K(0.2f, 1)}),
          Track("Light", Channel::Scale, S, {K(0.2f, 0.3f, 0.3f), K(0.8f, 1, 1)})}},
    };
    return p;
}

// A brazier on a post: embers at rest, a flare of flame when a warrior
// comes by, dying down when it is left alone.
PuppetEntry SignalFire()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\Props\\SignalFire.puppet";
    p.roles = kRoleReactiveProp;
    p.parts = {
        ImagePart("Post", "", kPlanks, 0, 0.5f, 0, 1.0f, 0.12f),
        Tinted(ImagePart("Bowl", "", kWhite, 0, 1.05f, 0, 0.2f, 3.0f), 0xFF404048),
        BonePart("FlameBone", "", 0, 1.2f, 0, 0.1f),
        Blended(Tinted(ImagePart("Flame", "FlameBone", kGlow, 0, 0.2f, 0, 0.5f), 0xFFFF9030),
                kAdditive),
        LightPart("Light", "FlameBone", 0, 0.3f, 0xFFFFA040, 3.0f, 0.5f),
        Shown(Looping(EffectPart("Fire", "FlameBone", kFxTorchFire))),
    };
    p.animations = {
        {"Idle",
         0,
         {Track("FlameBone", Channel::Scale, S,
                {K(0, 0.4f, 0.4f), K(0.5f, 0.5f, 0.45f), K(1, 0.4f, 0.4f)})}},
        {"ReactiveActivate",
         0,
         {Track("FlameBone", Channel::Scale, S,
                {K(0, 0.4f, 0.4f), K(0.3f, 1.6f, 2.2f), K(0.4f, 1.3f, 1.8f)})}},
        {"ReactiveIdle",
         0,
         {Track("FlameBone", Channel::Scale, S,
                {K(0, 1.3f, 1.8f), K(0.25f, 1.4f, 2.0f), K(0.5f, 1.3f, 1.8f)})}},
        {"ReactiveDeactivate",
         0,
         {Track("FlameBone", Channel::Scale, S, {K(0, 1.3f, 1.8f), K(0.6f, 0.4f, 0.4f)})}},
    };
    return p;
}

// Three shelves for the treasures brought home.
PuppetEntry TreasureRack()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\Props\\TreasureRack.puppet";
    p.roles = kRoleIcon;
    p.parts = {
        ImagePart("SideLeft", "", kPlanks, -1.15f, 1.1f, 0, 2.2f, 0.06f),
        ImagePart("SideRight", "", kPlanks, 1.15f, 1.1f, 0, 2.2f, 0.06f),
        ImagePart("Shelf1", "", kPlanks, 0, 0.45f, 0, 0.08f, 30.0f),
        ImagePart("Shelf2", "", kPlanks, 0, 1.05f, 0, 0.08f, 30.0f),
        ImagePart("Shelf3", "", kPlanks, 0, 1.65f, 0, 0.08f, 30.0f),
    };
    p.animations = {{"Idle", 0, {Track("Shelf3", Channel::Visible, H, {K(0, 1)})}}};
    return p;
}

// Home's own. A stone warrior on a plinth: the forefathers lend their
// strength for the treasures brought home.
PuppetEntry UpgradeStatue()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\Props\\UpgradeStatue.puppet";
    p.roles = kRoleIcon;
    p.parts = {
        ImagePart("Plinth", "", "DATA:Textures\\Ground\\rock.png", 0, 0.3f, 0, 0.6f, 2.0f),
        Tinted(ImagePart("Body", "", kWhite, 0, 1.2f, 0, 1.2f, 0.4f), 0xFF8C8C94),
        Tinted(ImagePart("Helmet", "", "DATA:Textures\\Puppets\\Helmets\\HornedHelmet.png", 0, 2.0f,
                         0, 0.6f),
               0xFFB0B0B8),
        BonePart("GlowBone", "", 0, 1.3f, 0, 0.1f),
        Blended(Tinted(ImagePart("Glow", "GlowBone", kGlow, 0, 0, 0, 2.4f), 0x604080FF), kAdditive),
    };
    p.drawOrder = {"Glow", "Plinth", "Body", "Helmet"};
    p.animations = {
        {"Idle",
         0,
         {Track("GlowBone", Channel::Scale, S,
                {K(0, 0.9f, 0.9f), K(1.5f, 1.1f, 1.1f), K(3, 0.9f, 0.9f)})}},
    };
    return p;
}

// Planks hung with the shields of deeds done: the achievements.
PuppetEntry TrophyWall()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\Props\\TrophyWall.puppet";
    p.roles = kRoleIcon;
    p.parts = {
        ImagePart("Boards", "", kPlanks, 0, 1.1f, 0, 2.2f, 1.2f),
        BonePart("Shields", "", 0, 1.4f, 0, 0.1f),
        ImagePart("ShieldLeft", "Shields", "DATA:Textures\\Puppets\\Weapons\\Shield.png", -0.6f, 0,
                  0, 0.7f),
        ImagePart("ShieldRight", "Shields", "DATA:Textures\\Puppets\\Weapons\\Shield.png", 0.6f, 0,
                  0, 0.7f),
        ImagePart("Axe", "Shields", "DATA:Textures\\Puppets\\Weapons\\Axe.png", 0, 0.1f, 0, 0.9f),
    };
    p.animations = {
        {"Idle", 0, {Track("Shields", Channel::Turn, S, {K(0, -1), K(2, 1), K(4, -1)})}},
    };
    return p;
}

// Home's wall of the five zones: a shield for each on a rail across the
// boards, greyed like weathered wood until the crew has won that zone and in
// its colours once it has, and the horn hung below that turns the voyage
// hard once every zone is won. Blown, it glows red for the hard road. A
// shield not yet won is greyed, not darkened: near black, the five read as a
// row of dots floating by the smith's stall.
PuppetEntry DifficultyWall()
{
    const char* shield = "DATA:Textures\\Puppets\\Weapons\\Shield.png";
    PuppetEntry p;
    p.path = "DATA:Puppets\\Props\\DifficultyWall.puppet";
    p.roles = kRoleDifficultyWall;
    p.parts = {
        ImagePart("Boards", "", kPlanks, 0, 0.5f, 0, 1.0f, 3.4f),
        Tinted(ImagePart("Rail", "", kPlanks, 0, kZoneShieldHeight, 0, 0.62f, 4.6f), 0xFF8A6A48)};
    for (int zone = 1; zone <= kZoneShields; ++zone)
    {
        const std::string name = "Zone" + std::to_string(zone);
        const float x = kZoneShieldFirstX + kZoneShieldSpacing * static_cast<float>(zone - 1);
        p.parts.push_back(SkinPart(name + "Dim", "", name, "Locked"));
        p.parts.push_back(Tinted(ImagePart(name + "Dark", name + "Dim", shield, x,
                                           kZoneShieldHeight, 0, kZoneShieldSize),
                                 0xFFA8A8B0));
        p.parts.push_back(SkinPart(name + "Won", "", name, "Unlocked"));
        p.parts.push_back(ImagePart(name + "Lit", name + "Won", shield, x, kZoneShieldHeight, 0,
                                    kZoneShieldSize));
    }
    // The horn hangs over the rack once every zone is won.
    p.parts.push_back(SkinPart("HornHung", "", "Toggle", "Unlocked"));
    p.parts.push_back(BonePart("HornBone", "HornHung", 0, 1.25f, 0, 0.1f));
    p.parts.push_back(
        ImagePart("Horn", "HornBone", "DATA:Textures\\Puppets\\Props\\Flask.png", 0, 0, 0, 0.4f));
    p.parts.push_back(Hidden(Blended(
        Tinted(ImagePart("HardGlow", "", kGlow, 0, 0.7f, 0, 2.2f), 0xFFFF4020), kAdditive)));
    p.skins = {{"Zone1", {"Locked", "Unlocked"}, 0}, {"Zone2", {"Locked", "Unlocked"}, 0},
               {"Zone3", {"Locked", "Unlocked"}, 0}, {"Zone4", {"Locked", "Unlocked"}, 0},
               {"Zone5", {"Locked", "Unlocked"}, 0}, {"Toggle", {"Locked", "Unlocked"}, 0}};
    p.drawOrder = {"HardGlow", "Boards", "Rail"};
    p.animations = {
        {"Idle", 0, {Track("HardGlow", Channel::Visible, H, {K(0, 0)})}},
        {"Difficulty2",
         0,
         {Track("HardGlow", Channel::Visible, H, {K(0, 1)}),
          Track("HornBone", Channel::Turn, S, {K(0, 0), K(0.3f, -25), K(0.6f, 0)}),
          Track("HardGlow", Channel::Scale, S, {K(0, 0.3f, 0.3f), K(0.6f, 1, 1)})}},
    };
    return p;
}

// The tutorial's training dummy: a straw figure with a target on its chest,
// on a post it pivots about at its foot. It sways a little while it waits,
// rocks on its post when struck, tips over when knocked down and swings up
// again, and falls flat when beaten.
PuppetEntry DummyFigure()
{
    PuppetEntry p;
    p.path = kTrainingDummyPuppet;
    p.roles = kRoleTrainingDummy;
    p.parts = {
        BonePart("Post", "", 0, 0, 0, 0.1f),
        ImagePart("Figure", "Post", "DATA:Textures\\Puppets\\Props\\TrainingDummy.png", 0, 0.95f, 0,
                  1.9f),
    };
    auto rock = [](float size)
    {
        return Track(
            "Post", Channel::Turn, S,
            {K(0, 0), K(0.08f, -size), K(0.22f, size * 0.6f), K(0.38f, -size * 0.3f), K(0.55f, 0)});
    };
    const TrackEntry still = Track("Post", Channel::Turn, H, {K(0, 0)});
    p.animations = {
        {"Idle",
         0,
         {Track("Post", Channel::Turn, S, {K(0, -1.5f), K(1.6f, 1.5f), K(3.2f, -1.5f)})}},
        {"Hit", 0, {rock(10.0f)}},
        {"Hit01", 0, {rock(10.0f)}},
        {"Hit02", 0, {rock(-10.0f)}},
        {"HitBlock", 0, {rock(4.0f)}},
        {"HitState01", 0, {rock(6.0f)}},
        {"Stunned", 0, {rock(6.0f)}},
        {"Frozen", 0, {still}},
        {"KnockDown", 0, {Track("Post", Channel::Turn, S, {K(0, 0), K(0.3f, -78), K(0.4f, -74)})}},
        {"KnockDownLay", 0, {Track("Post", Channel::Turn, H, {K(0, -74)})}},
        {"KnockDownGetUp",
         0,
         {Track("Post", Channel::Turn, S, {K(0, -74), K(0.35f, 8), K(0.5f, -3), K(0.6f, 0)})}},
        {"Death",
         0,
         {Track("Post", Channel::Turn, S, {K(0, 0), K(0.4f, -86)}),
          Track("Post", Channel::Colour, L, {K(0.3f, 1, 1, 1, 1), K(0.6f, 1, 1, 1, 0)})}},
    };
    return p;
}

// A plank machine with a slot: a treasure goes in and coins tumble out;
// without a treasure it shakes its head.
PuppetEntry TreasureOMatic()
{
    PuppetEntry p;
    p.path = "DATA:Puppets\\Props\\TreasureOMatic.puppet";
    p.roles = kRoleTreasureOMatic;
    p.parts = {
        BonePart("Box", "", 0, 0, 0, 0.1f),
        ImagePart("Cabinet", "Box", kPlanks, 0, 0.9f, 0, 1.8f, 0.7f),
        Tinted(ImagePart("Slot", "Box", kWhite, 0, 1.4f, 0, 0.08f, 4.0f), 0xFF202020),
        BonePart("CoinBone", "Box", 0, 0.5f, 0, 0.1f),
        ImagePart("Coin", "CoinBone", "DATA:UI\\Textures\\Icons\\icon_coin.png", 0, 0, 0, 0.3f),
    };
    p.animations = {
        {"Idle", 0, {Track("CoinBone", Channel::Visible, H, {K(0, 0)})}},
        {"Use",
         0,
         {Track("CoinBone", Channel::Visible, H, {K(0, 1), K(0.8f, 0)}),
          Track("CoinBone", Channel::Move, S,
                {K(0, 0, 0.5f), K(0.4f, 0.6f, 0.2f), K(0.8f, 0.9f, 0)}),
          Track("Box", Channel::Scale, S, {K(0, 1, 1), K(0.2f, 1.05f, 0.95f), K(0.4f, 1, 1)})}},
        {"Fail",
         0,
         {Track("CoinBone", Channel::Visible, H, {K(0, 0)}),
          Track("Box", Channel::Turn, S, {K(0, 0), K(0.1f, -3), K(0.2f, 3), K(0.3f, 0)})}},
    };
    return p;
}

} // namespace tools::sample::puppets
