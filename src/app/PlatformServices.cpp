/*
 * Routes per-player calls from an InputID, through its LocalPlayer's platform user id, to one of
 * two key-value stores: integers go to settings, blobs to progress. Players come in through
 * sign-in events or the first input event of an unknown device, and adding one also asks both
 * stores to load its user. Update goes the other way and maps finished store requests from user
 * ids back to InputIDs. The achievement manager may be absent, so the calls made to it here are
 * guarded.
 */
#include "app/PlatformServices.h"

#include <algorithm>
#include <string>

#include "app/achievements/AchievementManagerSteam.h"
#include "core/Log.h"
#include "platform/online/Hub.h"

PlatformServices::PlatformServices(PlatformHandle platform)
    : PlatformServices(platform, std::make_unique<AchievementManagerSteam>())
{
}

// A null manager is accepted: achievement calls then do nothing, the count is 0 and percentages
// are 0.
PlatformServices::PlatformServices(PlatformHandle platform,
                                   std::unique_ptr<AchievementManager> achievements)
    : m_achievements(std::move(achievements))
{
    CreateStores(platform);
}

PlatformServices::~PlatformServices()
{
    m_players.clear();
    m_inputIds.clear();
    m_achievements.reset();
    m_progress.reset();
    m_settings.reset();
}

uint64_t PlatformServices::LoggedOnUserId()
{
    const online::Hub* hub = online::Hub::Get();
    return hub ? hub->GetUserId() : 0;
}

void PlatformServices::CreateStores(PlatformHandle platform)
{
    // Printed as a number, so the user's folder name is digits only.
    const std::string folder = std::to_string(LoggedOnUserId());
    // User 42 gets 42/settings.dat and 42/progress.save; without a hub the folder is 0. The names
    // are fixed here and do not follow a later change of user.
    m_settings = std::make_unique<KeyValueStore>(platform, folder + kSettingsFile);
    m_progress = std::make_unique<KeyValueStore>(platform, folder + kProgressFile);
}

void PlatformServices::AddPlayer(int32_t inputId)
{
    // A device can be announced by both a sign-in event and its first input, so a second add must
    // leave the existing player and its idle state alone.
    if (m_players.count(inputId) != 0)
    {
        return;
    }
    Log(kLogInfo, kLogKVS, "Adding player with InputID %d", inputId);
    const uint64_t userId = LoggedOnUserId();
    m_players.emplace(inputId, std::make_unique<LocalPlayer>(userId));
    m_inputIds.push_back(inputId);
    // The first player becomes the active one and stays so until removed; later players do not
    // take over.
    if (m_activeInputId == kNoInputId)
    {
        m_activeInputId = inputId;
    }
    m_settings->EnsureUserLoaded(userId);
    m_progress->EnsureUserLoaded(userId);
    if (m_achievements)
    {
        m_achievements->AddUser(inputId);
    }
}

void PlatformServices::RemovePlayer(int32_t inputId)
{
    Log(kLogInfo, kLogKVS, "Removing player with InputID %d", inputId);
    // Erasing an unknown InputID returns 0 and skips only the list upkeep; the achievement and
    // dialog cleanup below still runs.
    if (m_players.erase(inputId) != 0)
    {
        if (m_activeInputId == inputId)
        {
            // The map is ordered by InputID, so the lowest one left takes over: with players 1, 3
            // and 5, removing active player 3 makes 1 active.
            m_activeInputId = m_players.empty() ? kNoInputId : m_players.begin()->first;
        }
        m_inputIds.erase(std::remove(m_inputIds.begin(), m_inputIds.end(), inputId),
                         m_inputIds.end());
    }
    if (m_achievements)
    {
        m_achievements->RemoveUser(inputId);
    }
    // A dialog left with a departed owner would make FilterInputEvent go on dropping the other
    // devices' input.
    if (m_dialogOwner == inputId)
    {
        m_dialogOwner = kNoInputId;
    }
}

void PlatformServices::OnPlatformEvent(const PlatformEvent& event)
{
    if (event.type == PlatformEventType::UserSignedIn)
    {
        AddPlayer(static_cast<int32_t>(event.data));
    }
    else if (event.type == PlatformEventType::UserSignedOut)
    {
        RemovePlayer(static_cast<int32_t>(event.data));
    }
}

uint64_t PlatformServices::GetUserId(int32_t inputId) const
{
    auto it = m_players.find(inputId);
    return it == m_players.end() ? 0 : it->second->GetUserId();
}

int32_t PlatformServices::FindUser(uint64_t userId) const
{
    // Players on one machine share a user id, so a plain search would return the lowest InputID.
    // With players 0 and 2 both on user 42 and 2 active, this check returns 2 rather than 0.
    auto active = m_players.find(m_activeInputId);
    if (active != m_players.end() && active->second->GetUserId() == userId)
    {
        return m_activeInputId;
    }
    for (const auto& [inputId, player] : m_players)
    {
        if (player->GetUserId() == userId)
        {
            return inputId;
        }
    }
    return kNoInputId;
}

bool PlatformServices::IsPlayerConnected(int32_t inputId) const
{
    auto it = m_players.find(inputId);
    return it != m_players.end() && it->second->IsConnected();
}

bool PlatformServices::IsPlayerIdle(int32_t inputId) const
{
    auto it = m_players.find(inputId);
    return it != m_players.end() && it->second->IsIdle();
}

bool PlatformServices::IsDialogOwnerLost(const InputEvent& event) const
{
    // Without the kNoInputId test, a removal event that names no device would match when no dialog
    // is open.
    return event.kind == InputEventType::DeviceRemoved && m_dialogOwner != kNoInputId &&
           event.inputId == m_dialogOwner;
}

bool PlatformServices::FilterInputEvent(const InputEvent& event)
{
    // Must come before the lookup below, so that a new device's first event already finds its
    // player. It also brings back a removed player whose device sends input again.
    if (event.inputId != kNoInputId && m_players.count(event.inputId) == 0)
    {
        AddPlayer(event.inputId);
    }
    auto player = m_players.find(event.inputId);
    switch (event.kind)
    {
    // Connection changes return true at once, so they reach the caller even while a dialog belongs
    // to another device.
    case InputEventType::DeviceAdded:
        if (player != m_players.end())
        {
            player->second->SetConnected(true);
        }
        return true;
    case InputEventType::DeviceRemoved:
        if (player != m_players.end())
        {
            player->second->SetConnected(false);
        }
        return true;
    // The idle counter is reset before the dialog check, so a button event counts as activity even
    // if it is then dropped.
    case InputEventType::ButtonPressed:
    case InputEventType::ButtonRepeat:
    case InputEventType::ButtonReleased:
        if (player != m_players.end())
        {
            player->second->ResetIdle();
        }
        break;
    default:
        break;
    }
    // With device 2 owning the dialog, events from 2 and events without a device pass, while those
    // from device 0 are dropped. With no owner everything passes.
    return event.inputId == kNoInputId || m_dialogOwner == kNoInputId ||
           event.inputId == m_dialogOwner;
}

bool PlatformServices::GetInt(int32_t inputId, int32_t key, int32_t& value) const
{
    // Gives the caller a defined value even when there is no settings store to ask.
    value = 0;
    return m_settings && m_settings->GetInt(GetUserId(inputId), key, value);
}

int32_t PlatformServices::GetIntOr(int32_t inputId, int32_t key, int32_t defaultValue) const
{
    int32_t value = 0;
    // The success flag decides, not the value, so a successful read of 0 is returned as 0 and not
    // replaced by the default.
    return GetInt(inputId, key, value) ? value : defaultValue;
}

void PlatformServices::SetInt(int32_t inputId, int32_t key, int32_t value)
{
    if (m_settings)
    {
        m_settings->SetInt(GetUserId(inputId), key, value);
    }
}

bool PlatformServices::GetBlob(int32_t inputId, int32_t key, std::vector<uint8_t>& out) const
{
    out.clear();
    // BlobStore prefers the progress store and falls back to settings only if progress does not
    // exist.
    KeyValueStore* store = BlobStore();
    return store && store->GetBlob(GetUserId(inputId), key, out);
}

void PlatformServices::SetBlob(int32_t inputId, int32_t key, const std::vector<uint8_t>& bytes)
{
    if (KeyValueStore* store = BlobStore())
    {
        store->SetBlob(GetUserId(inputId), key, bytes);
    }
}

bool PlatformServices::HasUnsavedChanges() const
{
    // Both stores are created in the constructor and live until the destructor, so they are used
    // here without a null check.
    return m_settings->HasUnsavedChanges() || m_progress->HasUnsavedChanges();
}

void PlatformServices::SaveChanges()
{
    m_settings->SaveChanges();
    m_progress->SaveChanges();
    if (m_achievements)
    {
        m_achievements->StoreStats();
    }
}

bool PlatformServices::IsSaving() const
{
    return m_settings->IsSaving() || m_progress->IsSaving();
}

bool PlatformServices::IsLoading() const
{
    return m_settings->IsLoading() || m_progress->IsLoading();
}

bool PlatformServices::HasPendingRequests() const
{
    return m_settings->HasPendingRequests() || m_progress->HasPendingRequests();
}

void PlatformServices::Update(std::vector<PlayerStoreResult>& out)
{
    out.clear();
    // Settings results come before progress results in the output, whichever request finished
    // first.
    for (KeyValueStore* store : {m_settings.get(), m_progress.get()})
    {
        store->CollectResults(m_scratch);
        for (const KeyValueResult& result : m_scratch)
        {
            const int32_t inputId = FindUser(result.userId);
            // A player may have been removed while its request was running; with no player left
            // for that user, the result is dropped.
            if (inputId != kNoInputId)
            {
                out.push_back(PlayerStoreResult{result.status, inputId});
            }
        }
    }
    // IsIdle needs a count above 36000, so a player turns idle on the 36001st update after its
    // last button event.
    for (auto& [inputId, player] : m_players)
    {
        player->Tick();
    }
    if (m_achievements)
    {
        m_achievements->Update();
    }
}

void PlatformServices::RegisterAchievement(int32_t id, const char* platformName,
                                           const char* statName, int32_t target,
                                           int32_t titleTextId, int32_t lockedTextId,
                                           int32_t unlockedTextId, uint32_t socket, uint32_t icon)
{
    if (m_achievements)
    {
        m_achievements->Register(id, platformName, statName, target, titleTextId, lockedTextId,
                                 unlockedTextId, socket, icon);
    }
}

void PlatformServices::SetAchievementProgress(int32_t inputId, int32_t achievementId, int32_t value)
{
    if (m_achievements)
    {
        // With reporting off the value is still recorded for the percentage display. Turning
        // reporting on later does not by itself send it.
        m_achievements->SetProgress(inputId, achievementId, value, m_reportAchievements);
    }
}

int32_t PlatformServices::GetAchievementCount() const
{
    return m_achievements ? m_achievements->GetCount() : 0;
}

void PlatformServices::GetAchievementInfo(int32_t index, int32_t& id, int32_t& titleTextId,
                                          int32_t& lockedTextId, int32_t& unlockedTextId,
                                          uint32_t& socket, uint32_t& icon) const
{
    if (m_achievements)
    {
        // Without a manager the output parameters keep whatever the caller put in them.
        m_achievements->GetInfo(index, id, titleTextId, lockedTextId, unlockedTextId, socket, icon);
    }
}

float PlatformServices::GetAchievementPercent(int32_t inputId, int32_t achievementId) const
{
    return m_achievements ? m_achievements->GetPercent(inputId, achievementId) : 0.0f;
}
