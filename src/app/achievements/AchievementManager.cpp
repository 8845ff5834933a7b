/*
 * Keeps the registered achievements, each with its progress by InputID, and answers queries from
 * that list. SetProgress records a value first and then, if asked, hands it on to ReportProgress
 * with the achievement's names and target.
 */
#include "app/achievements/AchievementManager.h"

#include <algorithm>

// Drops only the user's recorded values; the registrations stay for the other players.
void AchievementManager::RemoveUser(int32_t inputId)
{
    for (Achievement& achievement : m_achievements)
    {
        achievement.progress.erase(inputId);
    }
}

void AchievementManager::Register(int32_t id, const char* platformName, const char* statName,
                                  int32_t target, int32_t titleTextId, int32_t lockedTextId,
                                  int32_t unlockedTextId, uint32_t socket, uint32_t icon)
{
    Achievement achievement;
    achievement.id = id;
    achievement.platformName = platformName ? platformName : "";
    achievement.statName = statName ? statName : "";
    achievement.target = target;
    achievement.titleTextId = titleTextId;
    achievement.lockedTextId = lockedTextId;
    achievement.unlockedTextId = unlockedTextId;
    achievement.socket = socket;
    achievement.icon = icon;
    // Ids are not checked for duplicates, and Find returns the first match. Growing the vector can
    // move its elements, so a pointer from Find must not be kept across a Register.
    m_achievements.push_back(std::move(achievement));
}

Achievement* AchievementManager::Find(int32_t achievementId)
{
    for (Achievement& achievement : m_achievements)
    {
        if (achievement.id == achievementId)
        {
            return &achievement;
        }
    }
    return nullptr;
}

const Achievement* AchievementManager::Find(int32_t achievementId) const
{
    return const_cast<AchievementManager*>(this)->Find(achievementId);
}

void AchievementManager::SetProgress(int32_t inputId, int32_t achievementId, int32_t value,
                                     bool report)
{
    Achievement* achievement = Find(achievementId);
    if (!achievement)
    {
        return;
    }
    // Overwrites the old value, so progress can also go down.
    achievement->progress[inputId] = value;
    if (report)
    {
        ReportAchievementProgress(inputId, *achievement, value);
    }
}

void AchievementManager::ReportAchievementProgress(int32_t inputId, const Achievement& achievement,
                                                   int32_t value)
{
    // Register stored a missing statistic name as an empty string; here it becomes null again.
    ReportProgress(inputId, achievement.id, achievement.platformName.c_str(),
                   achievement.statName.empty() ? nullptr : achievement.statName.c_str(), value,
                   achievement.target);
}

void AchievementManager::GetInfo(int32_t index, int32_t& id, int32_t& titleTextId,
                                 int32_t& lockedTextId, int32_t& unlockedTextId, uint32_t& socket,
                                 uint32_t& icon) const
{
    // The index is a position in registration order, not an id. Out of range, the outputs stay
    // untouched.
    if (index < 0 || index >= GetCount())
    {
        return;
    }
    const Achievement& achievement = m_achievements[static_cast<size_t>(index)];
    id = achievement.id;
    titleTextId = achievement.titleTextId;
    lockedTextId = achievement.lockedTextId;
    unlockedTextId = achievement.unlockedTextId;
    socket = achievement.socket;
    icon = achievement.icon;
}

float AchievementManager::GetPercent(int32_t inputId, int32_t achievementId) const
{
    const Achievement* achievement = Find(achievementId);
    if (!achievement)
    {
        return 0.0f;
    }
    auto it = achievement->progress.find(inputId);
    const int32_t progress = it == achievement->progress.end() ? 0 : it->second;
    // Comes before the division, so a target of 0 counts as complete even without recorded
    // progress.
    if (progress >= achievement->target)
    {
        return 100.0f;
    }
    // Progress 3 of 8 gives 37.5. The divisor is at least 1, and negative progress is clamped to
    // 0.
    const float percent = static_cast<float>(progress) * 100.0f /
                          static_cast<float>(std::max(achievement->target, 1));
    return std::clamp(percent, 0.0f, 100.0f);
}
