// Completed destinations, achievement checks and the matchmaking and lobby
// levels of the play session.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/PlatformServices.h"
#include "game/characters/GameplayHelpers.h"
#include "game/objects/GameTemplate.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "ui/frontend/FrontEnd.h"

namespace
{

// Ties one bit of a destination unlock mask to the lobby level it is worth and to the achievement
// check it feeds.
struct Milestone
{
    int32_t bit;
    int32_t level;
    int32_t check;
};
// The mask bits are not contiguous: 28 is skipped, and 30 is handled apart as kSixthFlag because
// it feeds a check but gives no level. A new entry also needs its bit in the list inside
// ProgressSummary::Add and its check in the list at the end of EvaluateAchievements.
constexpr Milestone kMilestones[] = {{24, 2, 4}, {25, 3, 5}, {26, 4, 6}, {27, 5, 7}, {29, 6, 8}};
constexpr int32_t kSixthFlag = 30;
constexpr int32_t kSixthCheck = 11;
constexpr int32_t kAllMilestonesCheck = 12;
constexpr int32_t kMaxLevel = 46;
// Reported as a count of characters at kMaxLevel or above, not as a yes or no.
constexpr int32_t kFullBoatCheck = 13;

// The bit must lie in 0 to 63, since a wider shift is undefined. Callers with 32-bit masks are
// widened on the way in.
bool Has(uint64_t mask, int32_t bit)
{
    return (mask >> bit) & 1u;
}

// Four records each at the int32 limit still sum to a number, not a wrap.
void AddSaturated(int32_t& total, int32_t value)
{
    const int64_t sum = static_cast<int64_t>(total) + value;
    total = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// What one player's four character records add up to.
struct ProgressSummary
{
    int32_t highestLevel = 0;
    int32_t maxedCharacters = 0;
    std::array<bool, 64> anyTierFlag{};
    bool allMilestonesInTierTwo = false;
    bool hardModeHelm = false;
    int32_t mostItems = 0;
    int32_t kills = 0;
    int32_t coins = 0;
    int32_t defeats = 0;

    // Folds one character into the totals. Levels and item counts keep the best single character,
    // statistics add up over characters, and flags stay set once any character has set them.
    void Add(const CharacterProgress& record)
    {
        const int32_t level = record.GetLevel();
        highestLevel = std::max(highestLevel, level);
        maxedCharacters += level >= kMaxLevel ? 1 : 0;
        for (int32_t tier = 1; tier <= CharacterProgress::kMaxTier; ++tier)
        {
            const uint64_t mask = record.GetUnlockMask(tier);
            // These are the bits the checks read later: the five milestones plus kSixthFlag. A bit
            // left out here would stay false in anyTierFlag.
            for (int32_t bit : {24, 25, 26, 27, 29, 30})
            {
                anyTierFlag[static_cast<size_t>(bit)] =
                    anyTierFlag[static_cast<size_t>(bit)] || Has(mask, bit);
            }
        }
        const uint64_t tierTwo = record.GetUnlockMask(2);
        // Judged per record, so the five milestones must all belong to one character. Three on one
        // character and the other two on another do not count.
        bool all = true;
        for (const Milestone& m : kMilestones)
        {
            all = all && Has(tierTwo, m.bit);
        }
        allMilestonesInTierTwo = allMilestonesInTierTwo || all;
        hardModeHelm = hardModeHelm || record.IsOwned(GetHardModeHelmBlueprint());
        mostItems = std::max(mostItems, record.GetOwned().count);
        AddSaturated(kills, record.GetStatistic(CharacterProgress::Statistic::Kills,
                                                CharacterProgress::kLifetimeRow));
        AddSaturated(coins, record.GetStatistic(CharacterProgress::Statistic::CoinsCollected,
                                                CharacterProgress::kLifetimeRow));
        AddSaturated(defeats, record.GetStatistic(CharacterProgress::Statistic::Defeats,
                                                  CharacterProgress::kLifetimeRow));
    }
};

// Fetches and parses one character's stored record. The result is false without services, without
// a blob or when parsing fails; out is assigned after a full load, so a failure leaves it as it
// was.
bool LoadStored(const PlatformServices* services, int32_t device, int32_t character,
                CharacterProgress& out)
{
    std::vector<uint8_t> bytes;
    if (services == nullptr || !services->GetBlob(device, ProgressKeyOf(character), bytes))
    {
        return false;
    }
    CharacterProgress record(CharacterClass::Shield);
    if (!record.LoadFromBuffer(bytes))
    {
        return false;
    }
    out = record;
    return true;
}

} // namespace

// Marks a check for the next EvaluateAchievements. Slots that are out of range, remote or without
// a character are ignored, so callers may loop over every slot without testing first.
void OnlineState::SetAchievementPending(int32_t slot, int32_t bit)
{
    // A negative slot turns into a huge unsigned number, so the one upper bound check rejects it
    // too: -1 becomes 4294967295.
    const uint32_t index = static_cast<uint32_t>(slot);
    if (index < PlayerSlots::kSlotCount && bit >= 0 && bit < 32 && m_slots->IsLocal(index) &&
        m_slots->HasCharacter(index))
    {
        m_pendingAchievements[index] |= 1u << bit;
    }
}

uint32_t OnlineState::GetPendingAchievements(int32_t slot) const
{
    const uint32_t index = static_cast<uint32_t>(slot);
    return index < PlayerSlots::kSlotCount ? m_pendingAchievements[index] : 0;
}

// Reports the slot's pending checks to the platform. It first sums up all the characters of the
// player's device, then sends a value for each pending check and clears the set.
void OnlineState::EvaluateAchievements(int32_t slot)
{
    const uint32_t index = static_cast<uint32_t>(slot);
    if (index >= PlayerSlots::kSlotCount || !m_slots->IsLocal(index) ||
        !m_slots->HasCharacter(index))
    {
        return;
    }
    uint32_t& pending = m_pendingAchievements[index];
    const int32_t device = m_slots->GetController(index);
    PlatformServices* services = m_frontEnd->GetPlatformServices();
    // With no controller or no services there is nobody to report to, so the requests are dropped
    // rather than kept for later.
    if (device == -1 || services == nullptr)
    {
        pending = 0;
        return;
    }
    PlayerSlot& playerSlot = *m_slots->GetSlot(index);
    ProgressSummary summary;
    for (int32_t character = 0; character < CharacterClass::kCount; ++character)
    {
        CharacterProgress record(CharacterClass::Shield);
        // The character being played is taken from the live slot, so progress that differs from
        // the stored blob still counts. The others come from storage, and one that cannot be
        // loaded adds nothing.
        if (character == playerSlot.GetCharacter())
        {
            record = playerSlot.GetProgress();
        }
        else if (!LoadStored(services, device, character, record))
        {
            continue;
        }
        summary.Add(record);
    }
    // Both checks rest on character levels, so a pending level check brings the count of maxed
    // characters along.
    if (Has(pending, 0))
    {
        pending |= 1u << kFullBoatCheck;
    }
    // Turns a check number into the value to report. Checks 0, 3, 9 and 13 give amounts; the rest
    // give 1 when met and 0 when not.
    auto value = [&](int32_t check) -> int32_t
    {
        switch (check)
        {
        case 0:
            return summary.highestLevel;
        case 1:
            return summary.hardModeHelm ? 1 : 0;
        // Needs at least three items on one character, because mostItems is a maximum and not a
        // sum.
        case 2:
            return summary.mostItems > 2 ? 1 : 0;
        case 3:
            return summary.kills;
        case 9:
            return summary.coins;
        case 10:
            return summary.defeats > 0 ? 1 : 0;
        case 11:
            return summary.anyTierFlag[kSixthFlag] ? 1 : 0;
        case 12:
            return summary.allMilestonesInTierTwo ? 1 : 0;
        case 13:
            return summary.maxedCharacters;
        // Checks 4 to 8 are found through the milestone table: check 6 leads to bit 26, and it is
        // met if any character has that bit in any tier.
        default:
            for (const Milestone& m : kMilestones)
            {
                if (m.check == check)
                {
                    return summary.anyTierFlag[static_cast<size_t>(m.bit)] ? 1 : 0;
                }
            }
            return 0;
        }
    };
    for (int32_t check : {4, 5, 6, 7, 8, 0, 1, 2, 3, 13, 9, 10, 11, 12})
    {
        if (Has(pending, check))
        {
            services->SetAchievementProgress(device, check, value(check));
        }
    }
    // Clears bits 14 to 31 as well, which no check in the list uses.
    pending = 0;
}

// Sends every check again from the current progress, with achievement reporting switched off
// meanwhile. It is switched back on whichever way EvaluateAchievements returns.
void OnlineState::SyncAchievements(int32_t slot)
{
    const uint32_t index = static_cast<uint32_t>(slot);
    if (index >= PlayerSlots::kSlotCount || !m_slots->IsLocal(index) ||
        !m_slots->HasCharacter(index))
    {
        return;
    }
    PlatformServices* services = m_frontEnd->GetPlatformServices();
    if (services != nullptr)
    {
        services->SetAchievementReporting(false);
    }
    m_pendingAchievements[index] = 0xFFFFFFFFu;
    EvaluateAchievements(slot);
    if (services != nullptr)
    {
        services->SetAchievementReporting(true);
    }
}

// Derives a level from the stored records of one device, without the live slot. It starts at 1,
// which is also the answer when nothing can be loaded.
int32_t OnlineState::MatchmakingLevel(int32_t device) const
{
    int32_t level = 1;
    const PlatformServices* services = m_frontEnd->GetPlatformServices();
    for (int32_t character = 0; character < CharacterClass::kCount; ++character)
    {
        CharacterProgress record(CharacterClass::Shield);
        if (!LoadStored(services, device, character, record))
        {
            continue;
        }
        for (int32_t tier = 1; tier <= CharacterProgress::kMaxTier; ++tier)
        {
            const uint64_t mask = record.GetUnlockMask(tier);
            for (const Milestone& m : kMilestones)
            {
                if (Has(mask, m.bit))
                {
                    // Each tier above the first adds 10: bit 26 in tier 2 gives 4 + 10 = 14, which
                    // beats bit 29 in tier 1 with 6.
                    level = std::max(level, m.level + 10 * (tier - 1));
                }
            }
        }
    }
    return level;
}

// Merges the unlocks of the local players into the voyage, so one player's unlock counts for the
// group. Remote slots are left out, and nothing happens unless this machine is the host.
void OnlineState::UpdateProgressMasks()
{
    if (!m_session || !m_session->IsHost())
    {
        return;
    }
    uint64_t tierOne = 0;
    uint64_t current = 0;
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        if (m_slots->HasCharacter(slot) && m_slots->IsLocal(slot))
        {
            tierOne |= m_slots->GetUnlockMask(slot, 1);
            current |= m_slots->GetUnlockMask(slot, GetTier());
        }
    }
    m_voyage.SetProgressMasks(tierOne, current);
}

void OnlineState::UpdateLobbyLevel()
{
    if (!m_lobbyLevelChanged)
    {
        return;
    }
    // Cleared before the host test, so a change seen while not hosting is used up without being
    // published.
    m_lobbyLevelChanged = false;
    if (m_session && m_session->IsHost())
    {
        m_session->SetLobbyDataInt("level", LobbyLevel());
    }
}

// Unlike MatchmakingLevel, the tier part is added even when no milestone is set: an empty mask in
// tier 2 gives 1 + 10 = 11.
int32_t OnlineState::LobbyLevel() const
{
    int32_t level = 1;
    const uint64_t mask = m_voyage.GetProgressMask(true);
    for (const Milestone& m : kMilestones)
    {
        if (Has(mask, m.bit))
        {
            level = std::max(level, m.level);
        }
    }
    return level + 10 * (GetTier() - 1);
}

// Applies a finished destination to the local players: unlocks, pending checks and the lobby level
// mark. If its template is not loaded, nothing changes at all.
void OnlineState::ApplyDestinationCompleted(uint32_t destinationId, bool flag)
{
    const GameTemplate* destination = FindLoadedTemplate(m_frontEnd->GetTemplateLoader(),
                                                         TemplateType::Destination, destinationId);
    if (destination == nullptr)
    {
        return;
    }
    const DestinationFacts facts = GetDestinationFacts(destination);
    // The flag governs just the clearing of coins and treasures; the unlocks below happen either
    // way.
    if (flag)
    {
        if (facts.clearCoins)
        {
            m_slots->ClearCoins();
        }
        if (facts.clearTreasures)
        {
            m_slots->ClearTreasures();
        }
    }
    // Unlocks take the 64-bit mask as two halves. The milestone bits and kSixthFlag are all below
    // 32, so testing the low half is enough: with bit 24 set, low holds 0x01000000 and checks 4
    // and 12 become pending.
    const uint32_t low = static_cast<uint32_t>(facts.completionMask);
    const uint32_t high = static_cast<uint32_t>(facts.completionMask >> 32);
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        if (m_slots->HasCharacter(slot) && m_slots->IsLocal(slot))
        {
            m_slots->UnlockDestinations(slot, low, high, GetTier());
        }
        for (const Milestone& m : kMilestones)
        {
            if (Has(low, m.bit))
            {
                SetAchievementPending(static_cast<int32_t>(slot), m.check);
                SetAchievementPending(static_cast<int32_t>(slot), kAllMilestonesCheck);
                m_lobbyLevelChanged = true;
            }
        }
        if (Has(low, kSixthFlag))
        {
            SetAchievementPending(static_cast<int32_t>(slot), kSixthCheck);
            m_lobbyLevelChanged = true;
        }
    }
}
