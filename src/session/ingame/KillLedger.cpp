/*
 * Pairs two queues that fill in either order: foes seen to fall and kills that peers credit.
 * AddFall and AddCredit only append; Match, given the current step, pairs what it can, returns the
 * kills per slot and drops what has waited too long. Clear belongs between levels, since steps
 * count within one level.
 */
#include "session/ingame/KillLedger.h"

#include <algorithm>

void KillLedger::AddFall(uint16_t entity, uint8_t holder, uint8_t slotsInReach, uint32_t step)
{
    m_falls.push_back(Fall{entity, holder, slotsInReach, step, false});
}

void KillLedger::AddCredit(uint8_t sender, uint32_t slot, uint32_t step)
{
    if (slot >= kSlots)
    {
        return;
    }
    if (m_credits.size() >= kMaxWaitingCredits)
    {
        // The dropped credit is charged to its own sender, not to the newcomer, and the next Match
        // reports it as refused.
        ++m_dropped[std::min<uint32_t>(m_credits.front().sender, kSlots - 1)];
        m_credits.pop_front();
    }
    m_credits.push_back(Credit{sender, slot, step});
}

std::array<int32_t, KillLedger::kSlots> KillLedger::Match(uint32_t step,
                                                          std::array<int32_t, kSlots>& refused)
{
    std::array<int32_t, kSlots> kills{};
    refused = m_dropped;
    m_dropped = {};
    for (auto credit = m_credits.begin(); credit != m_credits.end();)
    {
        // The oldest unclaimed fall the sender held, near the credited
        // warrior, within the wait of the credit either way.
        Fall* match = nullptr;
        for (Fall& fall : m_falls)
        {
            // Steps are unsigned, so the smaller is taken from the larger. A fall at 100 pairs
            // with a credit at 280, not at 281.
            const uint32_t apart =
                fall.step > credit->step ? fall.step - credit->step : credit->step - fall.step;
            if (!fall.claimed && fall.holder == credit->sender &&
                (fall.slotsInReach & (1u << credit->slot)) != 0 && apart <= kWaitSteps)
            {
                match = &fall;
                break;
            }
        }
        if (match != nullptr)
        {
            match->claimed = true;
            ++kills[credit->slot];
            credit = m_credits.erase(credit);
        }
        else if (step - credit->step > kWaitSteps)
        {
            ++refused[std::min<uint32_t>(credit->sender, kSlots - 1)];
            credit = m_credits.erase(credit);
        }
        else
        {
            ++credit;
        }
    }
    // Falls that can no longer be paired: claimed, or past any credit's
    // wait.
    while (!m_falls.empty() &&
           (m_falls.front().claimed || step - m_falls.front().step > 2 * kWaitSteps))
    {
        // Only the front is popped, so a claimed fall stays behind an older unclaimed one until
        // that one is 361 steps old.
        m_falls.pop_front();
    }
    return kills;
}

void KillLedger::Clear()
{
    m_falls.clear();
    m_credits.clear();
    m_dropped = {};
}

size_t KillLedger::GetUnclaimedFalls() const
{
    return static_cast<size_t>(std::count_if(m_falls.begin(), m_falls.end(),
                                             [](const Fall& fall) { return !fall.claimed; }));
}
