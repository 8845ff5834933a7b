#pragma once
// Achievements on the online platform's user statistics.
//
// The user's statistics are requested on the first update and arrive later
// through the callback pump. Progress reported before they arrive is kept
// (the highest value per player and achievement) and reported as soon as
// they do. A request the platform answers with a failure is asked again on a
// later update, at most kMaxStatsRetries times. Statistics only grow; an
// achievement is set once its progress reaches the target, and stores are
// made from Update after StoreStats asked for one (or an achievement was
// newly set), retried until one goes out.
//
// The hub passed in (the running one by default) must outlive the manager.
// Main thread only.
#include <cstdint>
#include <map>
#include <utility>

#include "app/achievements/AchievementManager.h"
#include "platform/online/CallbackPump.h"
#include "platform/online/Callbacks.h"

namespace online
{
class Hub;
class StatsService;
} // namespace online

class AchievementManagerSteam : public AchievementManager
{
public:
    static constexpr int kMaxStatsRetries = 3;

    explicit AchievementManagerSteam(online::Hub* hub);
    AchievementManagerSteam();
    ~AchievementManagerSteam() override;

    void Update() override;
    void StoreStats() override;
    void ReportProgress(int32_t inputId, int32_t achievementId, const char* platformName,
                        const char* statName, int32_t value, int32_t target) override;

    bool IsRequested() const { return m_requested; }
    bool IsReceived() const { return m_received; }
    bool IsStoreRequested() const { return m_storeRequested; }
    bool IsDirty() const { return m_dirty; }

private:
    void OnUserStatsReceived(const online::StatsReceived& record);
    void OnUserStatsStored(const online::StatsStored& record);
    void OnUserAchievementStored(const online::AchievementStored& record);
    void ReportEarlyProgress();

    online::CallbackRegistration<online::StatsReceived, AchievementManagerSteam> m_statsReceived;
    online::CallbackRegistration<online::StatsStored, AchievementManagerSteam> m_statsStored;
    online::CallbackRegistration<online::AchievementStored, AchievementManagerSteam>
        m_achievementStored;
    uint64_t m_gameId = 0;
    online::Hub* m_user = nullptr;
    online::StatsService* m_stats = nullptr;
    bool m_requested = false;
    bool m_received = false;
    bool m_storeRequested = false;
    bool m_dirty = false;
    int m_retries = 0;
    // (achievement id, InputID) -> the highest value reported before the
    // statistics arrived.
    std::map<std::pair<int32_t, int32_t>, int32_t> m_early;
};
