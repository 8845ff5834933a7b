#pragma once
// One item a player character can own: a weapon, a hat, a flask or an
// unlock item. It carries the stat modifiers it grants, its two prices, the
// character class that may wear it, the item that must be owned first, its
// text ids, icon and the skins that show it. Template type 7
// (".equipment"); read-only once loaded. Main thread only.
#include <array>
#include <cstdint>
#include <vector>

#include "game/objects/GameTemplate.h"
#include "game/objects/Stats.h"
#include "game/objects/WeightedTemplates.h"

// The kinds of item the character code tests.
struct EquipmentItemType
{
    enum : int32_t
    {
        // Owned items of this kind add their modifiers permanently.
        Permanent = 10,
        // Worn in equipment slot 0.
        Weapon = 20,
        // Worn in equipment slot 1.
        Hat = 21,
    };
};

class EquipmentTemplate : public GameTemplate
{
public:
    static constexpr int32_t kMinVersion = 12;
    static constexpr int32_t kMaxVersion = 14;
    static constexpr int32_t kAnyClass = 7;
    static constexpr int32_t kClassCount = 4;
    static constexpr int32_t kTextIdCount = 6;
    static constexpr int32_t kMaxPrice = 9999;
    static constexpr int32_t kNoText = -1;

    int32_t GetType() const override { return TemplateType::Equipment; }
    // The base int32 comes before the version in this kind. A version outside
    // 12-14 keeps every default. A stat or skin count that cannot fit in the
    // bytes left, or a modifier whose version is refused, ends the read there
    // with one log line (nothing after it could be read in step); the lists
    // read so far are kept only when whole.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    // Whether a character of `characterClass` (0-3) may wear the item.
    bool FitsClass(int32_t characterClass) const
    {
        return this->characterClass == kAnyClass || this->characterClass == characterClass;
    }

    int32_t itemType = 0;
    int32_t equipmentSpare1 = 0;
    int32_t characterClass = kAnyClass;
    std::vector<StatModifier> stats;
    uint32_t icon = 0;
    // The first is the item's name; -1 is none (a 0 in the file too).
    std::array<int32_t, kTextIdCount> textIds{kNoText, kNoText, kNoText, kNoText, kNoText, kNoText};
    // Per character class 0-3: skin selector and skin of the store preview.
    std::array<NameHashPair, kClassCount> classSkins{};
    int32_t price = 1;
    int32_t secondPrice = 0;
    bool storeFlag = true;
    // Not owned; templates live for the whole run. Null: no prerequisite.
    const EquipmentTemplate* requiredItem = nullptr;
    int32_t equipmentSpare2 = 0;
    // Skin selector and skin pairs applied while the item is equipped.
    std::vector<NameHashPair> skins;
};

// Reads an int32 count and that many stat modifiers into `out` (replacing
// it only when the whole list reads). False, with the reader marked failed
// and one log line naming `what` and `source`, when the count is negative or
// cannot fit in the bytes left; false also when a modifier is refused.
bool ReadStatModifierList(BinaryReader& reader, std::vector<StatModifier>& out, const char* what,
                          const char* source);
