#pragma once
// Numeric stats of an entity by integer id, each a base value with additive
// and percentage modifiers, and the modifier record that equipment,
// consumables and upgrades carry.
//
// Percentages apply to the base and never compound: base 10 with +50 % and
// +5 reads 20. Values are cached and recomputed only when read after a
// change. Main thread only.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class BinaryReader;

// Stat ids the game object model reads or fills.
struct StatId
{
    enum : int32_t
    {
        MaxHealth = 1,
        MaxStamina = 2,
        HealthRegeneration = 5,
        StaminaRegeneration = 6,
        // 20-24: damage taken per damage type 10-14.
        DamageFactorFirst = 20,
        // 40-44: attack factor per damage type 10-14 (players).
        AttackFactorFirst = 40,
        CriticalChance = 50,
        PlayerStat55 = 55,
        FlaskHealth = 56,
        PlayerStat75 = 75,
    };
};

// Modifier modes: 0 adds the amount, 1 adds amount percent of the base; any
// other mode is kept and contributes nothing.
struct StatModifierMode
{
    enum : int32_t
    {
        Add = 0,
        Percent = 1,
    };
};

struct StatModifier
{
    static constexpr int32_t kMaxVersion = 1;

    int32_t stat = 0;
    int32_t mode = 0;
    float amount = 0.0f;

    // Version byte (0 or 1), stat, mode, amount. A later version ends the read
    // after its byte, leaving the entry as it was; returns false then, and
    // when the data ran out.
    bool Read(BinaryReader& reader);
};

class StatMap
{
public:
    // Adds a stat whose value is its base; false, changing nothing, when the
    // id exists.
    bool Add(int32_t id, float base);
    // The value, recomputed first when a modifier changed; `fallback` when the
    // id is absent (nothing is inserted).
    float Get(int32_t id, float fallback) const;
    bool Has(int32_t id) const { return m_stats.count(id) != 0; }
    // Appends a modifier to an existing stat; false when the id is absent.
    bool AddModifier(int32_t id, int32_t mode, float amount);
    // Appends each entry to its stat in order; entries of absent stats are
    // skipped.
    void ApplyModifiers(const std::vector<StatModifier>& modifiers);
    // Drops every modifier; every stat reads its base again.
    void Invalidate();
    int32_t GetCount() const { return static_cast<int32_t>(m_stats.size()); }

private:
    struct Stat
    {
        float base = 0.0f;
        float value = 0.0f;
        bool dirty = false;
        std::vector<std::pair<int32_t, float>> modifiers;
    };

    // Values are recomputed lazily by the const reader.
    mutable std::map<int32_t, Stat> m_stats;
};
