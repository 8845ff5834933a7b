#pragma once
// The per-user services of the game: the local players (one per input device
// that has been used, by InputID), the active player, the platform user's
// settings and progress save stores, and the achievements.
//
// Every local player on one machine belongs to the one platform user who is
// logged on, so all of them share one entry in each store. Besides storage
// the object tracks whether each player's device is connected and idle, and
// filters input while a modal dialog belongs to one device.
//
// Main thread only; the stores' workers never call back into it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/PlatformEvent.h"
#include "app/achievements/AchievementManager.h"
#include "app/input/InputEvent.h"
#include "app/saves/KeyValueStore.h"
#include "app/saves/PlatformSaveFiles.h"

class LocalPlayer
{
public:
    // Updates without a button event after which a player counts as idle
    // (ten minutes at 60 updates a second).
    static constexpr int32_t kIdleUpdates = 36000;

    explicit LocalPlayer(uint64_t userId) : m_userId(userId) {}

    uint64_t GetUserId() const { return m_userId; }
    bool IsConnected() const { return m_connected; }
    bool IsIdle() const { return m_idle > kIdleUpdates; }
    void SetConnected(bool connected)
    {
        if (connected == m_connected)
        {
            return;
        }
        m_connected = connected;
        m_idle = 0;
    }
    void ResetIdle() { m_idle = 0; }
    void Tick() { ++m_idle; }

private:
    uint64_t m_userId;
    bool m_connected = false;
    int32_t m_idle = 0;
};

// A finished save-store request for a local player.
struct PlayerStoreResult
{
    int32_t status;
    int32_t inputId;
};

class PlatformServices
{
public:
    static constexpr const char* kSettingsFile = "/settings.dat";
    static constexpr const char* kProgressFile = "/progress.save";

    // Creates the achievement manager on the running online hub and the two
    // stores, named after the logged-on user's id.
    explicit PlatformServices(PlatformHandle platform);
    // For tests: with the achievement manager given (owned from then on).
    PlatformServices(PlatformHandle platform, std::unique_ptr<AchievementManager> achievements);
    ~PlatformServices();
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    void AddPlayer(int32_t inputId);
    void RemovePlayer(int32_t inputId);
    // 11 adds, 12 removes the player of the payload's InputID.
    void OnPlatformEvent(const PlatformEvent& event);
    int32_t GetActiveUser() const { return m_activeInputId; }
    // The player's platform user id; 0 without such a player.
    uint64_t GetUserId(int32_t inputId) const;
    // The active player when its id matches, else the first player with it,
    // else -1.
    int32_t FindUser(uint64_t userId) const;
    bool IsPlayerConnected(int32_t inputId) const;
    bool IsPlayerIdle(int32_t inputId) const;
    const std::vector<int32_t>& GetInputIds() const { return m_inputIds; }

    // True for a device-removed event of the device a dialog belongs to.
    bool IsDialogOwnerLost(const InputEvent& event) const;
    // Adds the player of an unknown device first; false drops the event.
    bool FilterInputEvent(const InputEvent& event);
    void SetDialogOwner(int32_t inputId) { m_dialogOwner = inputId; }
    void ClearDialogOwner() { m_dialogOwner = kNoInputId; }
    int32_t GetDialogOwner() const { return m_dialogOwner; }

    bool GetInt(int32_t inputId, int32_t key, int32_t& value) const;
    int32_t GetIntOr(int32_t inputId, int32_t key, int32_t defaultValue) const;
    void SetInt(int32_t inputId, int32_t key, int32_t value);
    bool GetBlob(int32_t inputId, int32_t key, std::vector<uint8_t>& out) const;
    void SetBlob(int32_t inputId, int32_t key, const std::vector<uint8_t>& bytes);
    bool HasUnsavedChanges() const;
    // Saves both stores' changes and asks for the statistics to be stored.
    void SaveChanges();
    bool IsSaving() const;
    bool IsLoading() const;
    bool HasPendingRequests() const;
    // Once per front-end update: replaces `out` with the stores' finished
    // requests (for known players), ages every player's idle counter and
    // updates the achievements.
    void Update(std::vector<PlayerStoreResult>& out);

    void RegisterAchievement(int32_t id, const char* platformName, const char* statName,
                             int32_t target, int32_t titleTextId, int32_t lockedTextId,
                             int32_t unlockedTextId, uint32_t socket, uint32_t icon);
    void SetAchievementProgress(int32_t inputId, int32_t achievementId, int32_t value);
    void SetAchievementReporting(bool report) { m_reportAchievements = report; }
    int32_t GetAchievementCount() const;
    void GetAchievementInfo(int32_t index, int32_t& id, int32_t& titleTextId, int32_t& lockedTextId,
                            int32_t& unlockedTextId, uint32_t& socket, uint32_t& icon) const;
    float GetAchievementPercent(int32_t inputId, int32_t achievementId) const;

    KeyValueStore& GetSettingsStore() { return *m_settings; }
    KeyValueStore& GetProgressStore() { return *m_progress; }
    AchievementManager& GetAchievements() { return *m_achievements; }

private:
    // The logged-on user's id, 0 without an online hub.
    static uint64_t LoggedOnUserId();
    void CreateStores(PlatformHandle platform);
    KeyValueStore* BlobStore() const { return m_progress ? m_progress.get() : m_settings.get(); }

    std::map<int32_t, std::unique_ptr<LocalPlayer>> m_players;
    int32_t m_activeInputId = kNoInputId;
    std::vector<int32_t> m_inputIds;
    std::unique_ptr<KeyValueStore> m_settings;
    std::unique_ptr<KeyValueStore> m_progress;
    bool m_reportAchievements = true;
    std::unique_ptr<AchievementManager> m_achievements;
    int32_t m_dialogOwner = kNoInputId;
    std::vector<KeyValueResult> m_scratch;
};
