// What the warriors can own and wear: weapons (worn in the first slot),
// helmets (the second slot) and things owned for good, whose stats count
// as long as they are owned. Prices are in coins, then treasures.
//
// Each class has two weapons, the second offered once the first is owned;
// helmets fit every class and show on the figure through its "helmet" skin.
// The horn flask makes flasks heal (the flask's healing is a stat of the
// warrior, and only owned items give it), so flasks are offered once a
// warrior owns it. The blueprint of the hard road's helm is won, not
// bought; it unlocks that helm in the store.
//
// To add an item: a line in the table below, with text ids of the 3000s not
// yet taken.
#include "tools/data/TemplateMakers.h"

namespace tools::sample
{
namespace
{

constexpr int32_t kWeapon = 20;
constexpr int32_t kHat = 21;
constexpr int32_t kOwned = 10;
constexpr int32_t kAnyClass = 7;

constexpr const char* kWeaponFolder = "DATA:Equipment\\Weapons\\";
constexpr const char* kHelmetFolder = "DATA:Equipment\\Helmets\\";
constexpr const char* kTrinketFolder = "DATA:Equipment\\Trinkets\\";

struct Item
{
    std::string path;
    int32_t itemType = kWeapon;
    int32_t characterClass = kAnyClass;
    std::vector<formats::StatModifierRecord> stats;
    std::string icon;
    int32_t coins = 0;
    int32_t treasures = 0;
    std::string required;
    bool inStore = true;
    // The skin the figure shows while it is worn ("" for none).
    std::string helmetSkin;
    ItemText text;
};

EquipmentEntry EquipmentBuild(const Item& item)
{
    formats::EquipmentRecord r;
    r.base = 0;
    r.version = 14;
    r.itemType = item.itemType;
    r.spare1 = 0;
    r.stats = item.stats;
    r.characterClass = item.characterClass;
    r.icon = item.icon;
    // The name and the line about it; the other texts are unused.
    r.textIds = {item.text.nameId, item.text.descriptionId, 0, 0, 0, 0};
    // The record's first price is paid in treasures, the second in coins.
    r.price = item.treasures;
    r.secondPrice = item.coins;
    r.requiredItem = item.required;
    r.storeFlag = item.inStore ? 1 : 0;
    r.spare2 = 0;
    if (!item.helmetSkin.empty())
    {
        r.skins = {{"helmet", item.helmetSkin}};
        for (auto& classSkin : r.classSkins)
        {
            classSkin = {"helmet", item.helmetSkin};
        }
    }
    return {item.path, r, item.text};
}

std::vector<Item> Items()
{
    const std::string w = kWeaponFolder;
    const std::string h = kHelmetFolder;
    const std::string t = kTrinketFolder;
    const char* sword = "DATA:Puppets\\Items\\Sword.puppet";
    const char* axe = "DATA:Puppets\\Items\\Axe.puppet";
    const char* hammer = "DATA:Puppets\\Items\\Hammer.puppet";
    const char* bow = "DATA:Puppets\\Items\\Bow.puppet";
    const char* helmet = "DATA:Puppets\\Items\\Helmet.puppet";
    const char* horned = "DATA:Puppets\\Items\\HornedHelmet.puppet";
    const char* horn = "DATA:Puppets\\Items\\DrinkingHorn.puppet";
    const char* silverHorn = "DATA:Puppets\\Items\\SilverHorn.puppet";
    const int32_t edge = kStatAttackFirst;
    const int32_t crush = kStatAttackFirst + 3;
    const int32_t point = kStatAttackFirst + 2;
    const int32_t pct = kModifierPercent;
    const int32_t add = kModifierAdd;
    return {
        // path, type, class, stats, icon, coins, treasures, required, in store, helmet, texts
        {w + "Sword_Bronze.equipment",
         kWeapon,
         kClassShield,
         {Stat(edge, pct, 10)},
         sword,
         80,
         0,
         "",
         true,
         "",
         {3000, "Bronze Sword", 3001, "A plain blade that bites a little deeper."}},
        {w + "Sword_Steel.equipment",
         kWeapon,
         kClassShield,
         {Stat(edge, pct, 25), Stat(kStatCriticalChance, add, 5)},
         sword,
         200,
         1,
         w + "Sword_Bronze.equipment",
         true,
         "",
         {3002, "Steel Sword", 3003, "Forged twice; now and then it finds a gap."}},
        {w + "Axe_Bearded.equipment",
         kWeapon,
         kClassAxe,
         {Stat(edge, pct, 10)},
         axe,
         80,
         0,
         "",
         true,
         "",
         {3004, "Bearded Axe", 3005, "Its hooked edge pulls as it cuts."}},
        {w + "Axe_Broad.equipment",
         kWeapon,
         kClassAxe,
         {Stat(edge, pct, 25), Stat(kStatCriticalChance, add, 5)},
         axe,
         200,
         1,
         w + "Axe_Bearded.equipment",
         true,
         "",
         {3006, "Broad Axe", 3007, "Wide as a door and twice as stubborn."}},
        {w + "Hammer_Stone.equipment",
         kWeapon,
         kClassHammer,
         {Stat(crush, pct, 10)},
         hammer,
         80,
         0,
         "",
         true,
         "",
         {3008, "Stone Maul", 3009, "A river stone lashed to an oak shaft."}},
        {w + "Hammer_Iron.equipment",
         kWeapon,
         kClassHammer,
         {Stat(crush, pct, 25), Stat(kStatCriticalChance, add, 5)},
         hammer,
         200,
         1,
         w + "Hammer_Stone.equipment",
         true,
         "",
         {3010, "Iron Maul", 3011, "Heavy enough to ring the ground."}},
        {w + "Bow_Ash.equipment",
         kWeapon,
         kClassBow,
         {Stat(point, pct, 10)},
         bow,
         80,
         0,
         "",
         true,
         "",
         {3012, "Ash Bow", 3013, "Light, quick and true."}},
        {w + "Bow_Yew.equipment",
         kWeapon,
         kClassBow,
         {Stat(point, pct, 25), Stat(kStatCriticalChance, add, 8)},
         bow,
         200,
         1,
         w + "Bow_Ash.equipment",
         true,
         "",
         {3014, "Yew Bow", 3015, "Draws hard; its arrows fly through mail."}},
        {h + "Helm_Iron.equipment",
         kHat,
         kAnyClass,
         {Stat(kStatMaxHealth, add, 0.5f)},
         helmet,
         60,
         0,
         "",
         true,
         "Iron",
         {3016, "Iron Cap", 3017, "Keeps the rain and the odd blow off."}},
        {h + "Helm_Horned.equipment",
         kHat,
         kAnyClass,
         {Stat(kStatMaxHealth, add, 1.0f), Stat(kStatCriticalChance, add, 5)},
         horned,
         150,
         1,
         h + "Helm_Iron.equipment",
         true,
         "Horned",
         {3018, "Horned Helm", 3019, "Foes look up, and that is when you strike."}},
        {h + "Helm_HardRoad.equipment",
         kHat,
         kAnyClass,
         {Stat(kStatMaxHealth, add, 1.5f), Stat(kStatCriticalChance, add, 10)},
         horned,
         250,
         2,
         "DATA:Equipment\\Blueprints\\BP_HELM_HARDMODE.EQUIPMENT",
         true,
         "Horned",
         {3020, "Helm of the Hard Road", 3021, "Earned on the harshest voyage."}},
        {"DATA:Equipment\\Blueprints\\BP_HELM_HARDMODE.EQUIPMENT",
         kOwned,
         kAnyClass,
         {},
         horned,
         0,
         0,
         "",
         false,
         "",
         {3022, "Blueprint: Hard Road Helm", 3023,
          "Lets the smith forge the Helm of the Hard Road."}},
        {t + "Flask_Horn.equipment",
         kOwned,
         kAnyClass,
         {Stat(kStatFlaskHealth, add, 2.5f)},
         horn,
         // Within reach of what one warrior brings home from a first
         // voyage.
         12,
         0,
         "",
         true,
         "",
         {3024, "Drinking Horn", 3025, "Flasks drunk from it heal."}},
        {t + "Flask_Silver.equipment",
         kOwned,
         kAnyClass,
         {Stat(kStatFlaskHealth, add, 1.5f)},
         silverHorn,
         120,
         1,
         t + "Flask_Horn.equipment",
         true,
         "",
         {3026, "Silver-Rimmed Horn", 3027, "Flasks heal more."}},
        {t + "Belt_Vigour.equipment",
         kOwned,
         kAnyClass,
         {Stat(kStatMaxStamina, add, 0.5f)},
         "DATA:Puppets\\Items\\Belt.puppet",
         90,
         0,
         "",
         true,
         "",
         {3028, "Belt of Vigour", 3029, "More breath for dashes and charged blows."}},
        {t + "Mail_Shirt.equipment",
         kOwned,
         kAnyClass,
         {Stat(20, pct, -15), Stat(21, pct, -10), Stat(22, pct, -10)},
         "DATA:Puppets\\Items\\MailShirt.puppet",
         140,
         1,
         "",
         true,
         "",
         {3030, "Mail Shirt", 3031, "Blades and arrows bite less."}},
    };
}

} // namespace

std::vector<EquipmentEntry> Equipment()
{
    std::vector<EquipmentEntry> entries;
    for (const Item& item : Items())
    {
        entries.push_back(EquipmentBuild(item));
    }
    return entries;
}

} // namespace tools::sample
