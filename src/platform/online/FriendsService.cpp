/*
 * Serves one user's social calls. The user's own name and presence are checked and changed here
 * first, then published through the hub's backend; questions about other users go to the backend
 * with this user's id as the asker. Accepting an invite skips the backend and posts straight to
 * the callback pump.
 */
#include "platform/online/FriendsService.h"

#include <cstring>

#include "core/Log.h"
#include "platform/online/Backend.h"
#include "platform/online/CallbackPump.h"
#include "platform/online/Callbacks.h"
#include "platform/online/Hub.h"
#include "platform/online/Settings.h"
#include "platform/online/User.h"

namespace online
{

FriendsService::FriendsService(Hub& hub, User& user) : m_hub(hub), m_user(user) {}

const std::string& FriendsService::GetPersonaName() const
{
    return m_user.GetPersonaName();
}

std::string FriendsService::GetPersonaNameOf(uint64_t userId) const
{
    return m_hub.GetBackend().GetPersonaName(m_user.GetId(), userId);
}

bool FriendsService::SetPersonaName(const std::string& name)
{
    const std::string clean = SanitisePersonaName(name);
    // The sanitised form is compared, since that is what gets stored: a name that differs only in
    // dropped characters counts as no change and publishes nothing.
    if (clean.empty() || clean == m_user.m_personaName)
    {
        return false;
    }
    m_user.m_personaName = clean;
    m_hub.GetBackend().PublishPersonaName(m_user);
    return true;
}

bool FriendsService::IsUserInLobby(uint64_t userId, uint64_t lobbyId) const
{
    return m_hub.GetBackend().IsUserInLobby(m_user.GetId(), userId, lobbyId);
}

void FriendsService::OpenInviteDialog(uint64_t lobbyId)
{
    ++m_inviteDialogs;
    m_inviteDialogLobby = lobbyId;
    Log(kLogInfo, kLogSteam,
        "Online stand-in: there is no overlay; invite dialog for lobby %llx skipped",
        static_cast<unsigned long long>(lobbyId));
}

bool FriendsService::AcceptInvite(uint64_t lobbyId, uint64_t friendId)
{
    if (lobbyId == 0)
    {
        return false;
    }
    CallbackPump::Instance().PostTo(m_user.GetId(), LobbyJoinRequested{lobbyId, friendId});
    return true;
}

bool FriendsService::SetRichPresence(const char* key, const char* value)
{
    // strlen leaves out the terminator, so a 64-byte key passes and a 65-byte one is refused.
    if (!key || key[0] == '\0' || std::strlen(key) > kMaxPresenceKey || !value ||
        std::strlen(value) > kMaxPresenceValue)
    {
        return false;
    }
    // The limit on keys applies to new ones only: with 20 stored, replacing or erasing one still
    // works while a 21st is refused. Erasing an absent key also succeeds and is still published.
    if (value[0] == '\0')
    {
        m_presence.erase(key);
    }
    else if (m_presence.count(key) == 0 && m_presence.size() >= kMaxPresenceKeys)
    {
        return false;
    }
    else
    {
        m_presence[key] = value;
    }
    m_hub.GetBackend().PublishPresence(m_user, key, value);
    return true;
}

std::string FriendsService::GetRichPresence(uint64_t userId, const char* key) const
{
    return key ? m_hub.GetBackend().GetPresence(m_user.GetId(), userId, key) : std::string();
}

std::string FriendsService::GetOwnPresence(const std::string& key) const
{
    auto it = m_presence.find(key);
    return it == m_presence.end() ? std::string() : it->second;
}

} // namespace online
