/*
 * Passes achievement progress on to the platform's statistics service and decides when a store
 * goes out. Update sends the request for the statistics, and OnUserStatsReceived opens the gate by
 * setting m_received; until then ReportProgress only collects values in m_early. After that,
 * reports change values in the service and set m_dirty, and a later Update makes the store. The
 * three callbacks ignore records that carry another game id.
 */
#include "app/achievements/AchievementManagerSteam.h"

#include <algorithm>

#include "core/Log.h"
#include "platform/online/Hub.h"
#include "platform/online/StatsService.h"

AchievementManagerSteam::AchievementManagerSteam() : AchievementManagerSteam(online::Hub::Get()) {}

AchievementManagerSteam::AchievementManagerSteam(online::Hub* hub)
    : m_statsReceived(this, &AchievementManagerSteam::OnUserStatsReceived),
      m_statsStored(this, &AchievementManagerSteam::OnUserStatsStored),
      m_achievementStored(this, &AchievementManagerSteam::OnUserAchievementStored)
{
    // Without a hub both pointers stay null: Update then marks the request as made and stops
    // trying, and ReportProgress drops its values.
    if (hub)
    {
        m_gameId = hub->GetGameId();
        m_user = hub;
        m_stats = &hub->GetStats();
    }
}

AchievementManagerSteam::~AchievementManagerSteam()
{
    // The registrations are declared first and so destroyed last; unregistering here ends the
    // callbacks before m_early and the flags go away.
    m_statsReceived.Unregister();
    m_statsStored.Unregister();
    m_achievementStored.Unregister();
}

void AchievementManagerSteam::Update()
{
    if (!m_requested)
    {
        if (!m_user || !m_stats)
        {
            m_requested = true;
            return;
        }
        // A request that did not go out is tried again next update.
        m_requested = m_stats->RequestCurrentStats();
    }
    // m_received is only set while a service is present, so m_stats needs no null check here.
    if (m_received && m_storeRequested)
    {
        // With nothing changed since the last store, the wish is dropped without a call. When
        // StoreStats returns false both flags stay set, and the next Update tries again.
        if (!m_dirty)
        {
            m_storeRequested = false;
        }
        else if (m_stats->StoreStats())
        {
            m_storeRequested = false;
            m_dirty = false;
        }
    }
}

void AchievementManagerSteam::StoreStats()
{
    m_storeRequested = true;
}

void AchievementManagerSteam::ReportProgress(int32_t inputId, int32_t achievementId,
                                             const char* platformName, const char* statName,
                                             int32_t value, int32_t target)
{
    if (!m_stats)
    {
        return;
    }
    if (!m_received)
    {
        // Kept until the statistics arrive. Statistics only grow and the
        // achievement depends only on reaching the target, so the highest
        // value stands for all of them.
        auto [it, inserted] = m_early.emplace(std::make_pair(achievementId, inputId), value);
        if (!inserted)
        {
            // Early reports of 3, 7 and 5 leave 7.
            it->second = std::max(it->second, value);
        }
        return;
    }
    if (statName)
    {
        // With 7 in the service, a report of 5 changes nothing and one of 9 sets 9. This marks the
        // data dirty but asks for no store, so the new value waits for a StoreStats call or an
        // unlock.
        int32_t current = 0;
        if (m_stats->GetStat(statName, current) && current < value)
        {
            m_stats->SetStat(statName, value);
            m_dirty = true;
        }
    }
    if (value < target || !platformName)
    {
        return;
    }
    bool achieved = false;
    // An achievement that is already set is left alone, so further reports past the target cause
    // no new stores.
    if (m_stats->GetAchievement(platformName, achieved) && !achieved)
    {
        m_stats->SetAchievement(platformName);
        m_storeRequested = true;
        m_dirty = true;
    }
}

void AchievementManagerSteam::ReportEarlyProgress()
{
    // Emptying m_early before reporting means a second call finds nothing to repeat. Ids that Find
    // does not know are skipped.
    std::map<std::pair<int32_t, int32_t>, int32_t> early;
    early.swap(m_early);
    for (const auto& [key, value] : early)
    {
        if (const Achievement* achievement = Find(key.first))
        {
            ReportAchievementProgress(key.second, *achievement, value);
        }
    }
}

void AchievementManagerSteam::OnUserStatsReceived(const online::StatsReceived& record)
{
    if (record.gameId != m_gameId || !m_stats)
    {
        return;
    }
    if (record.result == online::kResultOk)
    {
        Log(kLogInfo, kLogSteam, "Received stats and achievements from Steam.");
        // Must be set before the early values are reported, or ReportProgress would put them
        // straight back into m_early.
        m_received = true;
        ReportEarlyProgress();
        return;
    }
    Log(kLogInfo, kLogSteam, "RequestStats - failed, %d", record.result);
    // The first three failures each let the next Update ask again; the fourth leaves m_requested
    // true, which ends the attempts.
    if (!m_received && m_retries < kMaxStatsRetries)
    {
        ++m_retries;
        m_requested = false;
    }
}

void AchievementManagerSteam::OnUserStatsStored(const online::StatsStored& record)
{
    if (record.gameId != m_gameId)
    {
        return;
    }
    if (record.result == online::kResultOk)
    {
        Log(kLogInfo, kLogSteam, "StoreStats - success");
    }
    else if (record.result == online::kResultInvalidParam)
    {
        // Some values were rejected; the platform's copy is now the truth.
        Log(kLogInfo, kLogSteam, "StoreStats - some failed to validate");
        OnUserStatsReceived(online::StatsReceived{m_gameId, online::kResultOk, 0});
    }
    else
    {
        Log(kLogInfo, kLogSteam, "StoreStats - failed, %d", record.result);
    }
}

void AchievementManagerSteam::OnUserAchievementStored(const online::AchievementStored& record)
{
    if (record.gameId != m_gameId)
    {
        return;
    }
    // The extra zeroed character keeps the name terminated even when the record fills all
    // kMaxAchievementName characters.
    char name[online::kMaxAchievementName + 1] = {};
    std::copy(record.name, record.name + online::kMaxAchievementName, name);
    if (record.maxProgress != 0)
    {
        Log(kLogInfo, kLogSteam, "Achievement '%s' progress callback, (%u,%u)", name,
            record.currentProgress, record.maxProgress);
    }
    else
    {
        Log(kLogInfo, kLogSteam, "Achievement '%s' unlocked!", name);
    }
}
