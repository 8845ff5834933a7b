// What a warrior carries in counts: flasks, revives, keys, super draughts
// and mead. The first four are the files the game looks up by name; the
// counts themselves live in each warrior's progress.
//
// A warrior is topped up to the start count when it joins a voyage (never
// past the set-up cap). Flasks are offered once the warrior owns the
// drinking horn, which makes them heal; mead strengthens every blow a
// little for each horn of it carried.
#include <set>

#include "tools/data/TemplateMakers.h"

namespace tools::sample
{
namespace
{

ConsumableEntry Build(const std::string& path, int32_t startCount, int32_t setupCap,
                      int32_t maxCount, std::vector<std::string> required,
                      std::vector<formats::StatModifierRecord> stats, const std::string& icon,
                      bool inStore, const ItemText& text)
{
    formats::ConsumableRecord r;
    r.base = 0;
    r.version = 2;
    r.startCount = startCount;
    r.setupCap = setupCap;
    r.maxCount = maxCount;
    r.requiredItems = std::move(required);
    r.stats = std::move(stats);
    r.icon = icon;
    // The store's pane names and describes the consumable with these two
    // text ids and prices it with the third, in coins.
    r.spare1 = text.nameId;
    r.spare2 = text.descriptionId;
    r.spare3 = 100;
    r.storeFlag = inStore ? 1 : 0;
    return {path, r, text};
}

} // namespace

std::vector<ConsumableEntry> Consumables()
{
    const int32_t pct = kModifierPercent;
    return {
        // path, start, cap, most, required, stats, icon, in store, texts
        Build("DATA:CONSUMABLES\\FLASK.CONSUMABLE", 1, 3, 3,
              {"DATA:Equipment\\Trinkets\\Flask_Horn.equipment"}, {},
              "DATA:Puppets\\Items\\Flask.puppet", true, {3100, "Flask", 3101, "Drink when hurt."}),
        Build("DATA:CONSUMABLES\\REVIVE.CONSUMABLE", 1, 1, 3, {}, {},
              "DATA:Puppets\\Items\\SecondWind.puppet", true,
              {3102, "Second Wind", 3103, "A fallen warrior can be brought back once for each."}),
        Build("DATA:CONSUMABLES\\KEY.CONSUMABLE", 0, 0, 9, {}, {},
              "DATA:Puppets\\Items\\Key.puppet", false,
              {3104, "Key", 3105, "Opens a locked door or chest."}),
        Build("DATA:CONSUMABLES\\SUPER.CONSUMABLE", 0, 4, 4, {}, {},
              "DATA:Puppets\\Items\\Draught.puppet", true,
              {3106, "Berserker Draught", 3107, "Fuels the super move."}),
        Build("DATA:Consumables\\Mead.consumable", 0, 0, 3, {},
              {Stat(kStatAttackFirst, pct, 4), Stat(kStatAttackFirst + 1, pct, 4),
               Stat(kStatAttackFirst + 2, pct, 4), Stat(kStatAttackFirst + 3, pct, 4)},
              "DATA:Puppets\\Items\\Mead.puppet", true,
              {3108, "Mead", 3109, "Every horn carried puts more weight behind each blow."}),
    };
}

std::vector<StringEntry> ItemStrings()
{
    std::vector<StringEntry> strings;
    auto add = [&](const ItemText& text)
    {
        strings.push_back({text.nameId, text.name});
        strings.push_back({text.descriptionId, text.description});
    };
    for (const EquipmentEntry& item : Equipment())
    {
        add(item.text);
    }
    for (const ConsumableEntry& item : Consumables())
    {
        add(item.text);
    }
    return strings;
}

} // namespace tools::sample
