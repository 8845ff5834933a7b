#pragma once
// The game's achievement definitions and each local player's progress
// towards them, by InputID. The base class keeps everything locally; its
// platform operations do nothing. AchievementManagerSteam passes progress on
// to the platform's statistics and achievements.
//
// Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Achievement
{
    int32_t id = 0;
    std::string platformName;
    // Empty when no platform statistic counts towards the achievement.
    std::string statName;
    // The progress at which the achievement is complete.
    int32_t target = 1;
    int32_t titleTextId = 0;
    int32_t lockedTextId = 0;
    int32_t unlockedTextId = 0;
    // Filename ids of the socket and icon textures.
    uint32_t socket = 0;
    uint32_t icon = 0;
    // InputID -> the latest progress reported for that player.
    std::map<int32_t, int32_t> progress;
};

class AchievementManager
{
public:
    AchievementManager() = default;
    virtual ~AchievementManager() = default;
    AchievementManager(const AchievementManager&) = delete;
    AchievementManager& operator=(const AchievementManager&) = delete;

    // Once per front-end update.
    virtual void Update() {}
    // Asks for the platform's statistics to be stored.
    virtual void StoreStats() {}
    virtual void AddUser(int32_t /*inputId*/) {}
    // Forgets the player's progress in every achievement.
    virtual void RemoveUser(int32_t inputId);
    // Passes one progress value on to the platform. `statName` is null when
    // the achievement has no statistic.
    virtual void ReportProgress(int32_t /*inputId*/, int32_t /*achievementId*/,
                                const char* /*platformName*/, const char* /*statName*/,
                                int32_t /*value*/, int32_t /*target*/)
    {
    }

    // Appends an achievement; a repeated id is accepted (lookups find the
    // first). A null stat name means none.
    void Register(int32_t id, const char* platformName, const char* statName, int32_t target,
                  int32_t titleTextId, int32_t lockedTextId, int32_t unlockedTextId,
                  uint32_t socket, uint32_t icon);
    // Stores the value (higher or lower) and, when `report`, reports it.
    void SetProgress(int32_t inputId, int32_t achievementId, int32_t value, bool report);
    int32_t GetCount() const { return static_cast<int32_t>(m_achievements.size()); }
    // Fills the outputs for 0 <= index < count; leaves them alone otherwise.
    void GetInfo(int32_t index, int32_t& id, int32_t& titleTextId, int32_t& lockedTextId,
                 int32_t& unlockedTextId, uint32_t& socket, uint32_t& icon) const;
    // 0-100: 100 once progress reaches the target; 0 for an unknown id.
    float GetPercent(int32_t inputId, int32_t achievementId) const;

protected:
    Achievement* Find(int32_t achievementId);
    const Achievement* Find(int32_t achievementId) const;
    // ReportProgress with the achievement's own names and target.
    void ReportAchievementProgress(int32_t inputId, const Achievement& achievement, int32_t value);

    std::vector<Achievement> m_achievements;
};
