/*
 * Keeps running 64-bit totals, some per slot and some for the whole party, and turns them into a
 * ceiling for one statistic when Bound is asked. The Count methods ignore slots past the last and
 * amounts of zero or less. Reset clears the totals but leaves the combo rule as SetComboRule last
 * set it.
 */
#include "session/states/ResultBounds.h"

#include <algorithm>
#include <limits>

namespace
{
// A sum past 2147483647 stops there instead of wrapping, and a negative one becomes 0, so a real
// bound is never mistaken for the -1 that means unbounded.
int32_t Clamped(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}
} // namespace

void ResultBounds::Reset()
{
    m_kills = {};
    m_coins = {};
    m_blows = {};
    m_steps = {};
    m_fallsElsewhere = 0;
    m_defeats = 0;
}

void ResultBounds::CountKill(uint32_t slot)
{
    if (slot < kSlots)
    {
        ++m_kills[slot];
    }
}

void ResultBounds::CountFallElsewhere()
{
    ++m_fallsElsewhere;
}

void ResultBounds::CountCoins(uint32_t slot, int32_t coins)
{
    if (slot < kSlots && coins > 0)
    {
        m_coins[slot] += coins;
    }
}

void ResultBounds::CountBlows(uint32_t slot, int32_t blows)
{
    if (slot < kSlots && blows > 0)
    {
        m_blows[slot] += blows;
    }
}

void ResultBounds::CountDefeat()
{
    ++m_defeats;
}

void ResultBounds::CountStep(uint32_t slot)
{
    if (slot < kSlots)
    {
        ++m_steps[slot];
    }
}

void ResultBounds::SetComboRule(int32_t reward, int32_t hitsPerReward)
{
    m_comboReward = reward;
    m_hitsPerReward = hitsPerReward;
}

int32_t ResultBounds::Bound(uint32_t slot, int32_t statistic, int32_t treasureValue) const
{
    if (slot >= kSlots)
    {
        return -1;
    }
    switch (statistic)
    {
    case kKillsStatistic:
        return Clamped(m_kills[slot] + m_fallsElsewhere);
    case kCoinsStatistic:
    {
        // Combos of n1, n2, ... blows pay n1 / step + n2 / step + ... rewards
        // (whole divisions), never more than all the blows together would.
        const int64_t combos = m_comboReward > 0 && m_hitsPerReward > 0
                                   ? m_blows[slot] / m_hitsPerReward * m_comboReward
                                   : 0;
        // The whole division comes first: 25 blows at 10 hits and 5 coins a reward add 25 / 10 * 5
        // = 10 coins.
        return Clamped(m_coins[slot] + combos);
    }
    case kTreasuresStatistic:
        return Clamped(treasureValue);
    case kDefeatsStatistic:
        return Clamped(m_defeats);
    case kStepsStatistic:
        // 100 counted steps allow 100 * 2 + 600 = 800.
        return Clamped(m_steps[slot] * kStepsFactor + kStepsAllowance);
    default:
        return -1;
    }
}
