/*
 * Computes each stat from its base and modifiers and caches the result. Adding or clearing
 * modifiers only marks the stat dirty, so a run of changes costs one recomputation, done by the
 * next Get, which writes the cache although it is const.
 */
#include "game/objects/Stats.h"

#include "core/BinaryReader.h"

bool StatModifier::Read(BinaryReader& reader)
{
    const int32_t version = reader.ReadByte();
    if (version < 0 || version > kMaxVersion)
    {
        return false;
    }
    stat = reader.ReadInt32();
    mode = reader.ReadInt32();
    amount = reader.ReadSingle();
    return !reader.Failed();
}

bool StatMap::Add(int32_t id, float base)
{
    Stat stat;
    stat.base = base;
    // The cache starts out correct, so a new stat need not be marked dirty.
    stat.value = base;
    return m_stats.emplace(id, std::move(stat)).second;
}

float StatMap::Get(int32_t id, float fallback) const
{
    const auto it = m_stats.find(id);
    if (it == m_stats.end())
    {
        return fallback;
    }
    Stat& stat = it->second;
    if (stat.dirty)
    {
        stat.value = stat.base;
        for (const auto& [mode, amount] : stat.modifiers)
        {
            if (mode == StatModifierMode::Add)
            {
                stat.value += amount;
            }
            else if (mode == StatModifierMode::Percent)
            {
                // Taking the percentage from the base keeps modifiers from compounding: 200 with
                // +10 % twice gives 240, not 242.
                stat.value += amount * stat.base * 0.01f;
            }
        }
        stat.dirty = false;
    }
    return stat.value;
}

bool StatMap::AddModifier(int32_t id, int32_t mode, float amount)
{
    const auto it = m_stats.find(id);
    if (it == m_stats.end())
    {
        return false;
    }
    it->second.modifiers.emplace_back(mode, amount);
    it->second.dirty = true;
    return true;
}

void StatMap::ApplyModifiers(const std::vector<StatModifier>& modifiers)
{
    for (const StatModifier& modifier : modifiers)
    {
        AddModifier(modifier.stat, modifier.mode, modifier.amount);
    }
}

void StatMap::Invalidate()
{
    for (auto& [id, stat] : m_stats)
    {
        // The modifiers are gone for good, so those still in force must be applied again
        // afterwards.
        stat.modifiers.clear();
        stat.dirty = true;
    }
}
