#include "platform/online/LobbyService.h"

#include "platform/online/Callbacks.h"
#include "platform/online/Hub.h"
#include "platform/online/LobbyDirectory.h"
#include "platform/online/User.h"

#include <algorithm>
#include <cstring>

namespace online
{
namespace
{

bool IsKnownComparison(int32_t comparison)
{
    return comparison >= kCompareAtMost && comparison <= kCompareNotEqual;
}

bool IsValidKey(const char* key)
{
    return key && key[0] != '\0' && std::strlen(key) <= LobbyService::kMaxKeyLength;
}

bool IsValidValue(const char* value)
{
    return value && std::strlen(value) <= LobbyService::kMaxValueLength;
}

bool IsValidType(int32_t type)
{
    return type == kLobbyPrivate || type == kLobbyFriendsOnly || type == kLobbyPublic;
}

// Writes `key` = `value` into `data` within the bounds; `changed` tells
// whether anything differs afterwards.
bool WriteValue(std::map<std::string, std::string>& data, const char* key, const char* value,
                bool& changed)
{
    changed = false;
    if (!IsValidKey(key) || !IsValidValue(value))
        return false;
    auto it = data.find(key);
    if (it == data.end())
    {
        if (data.size() >= LobbyService::kMaxKeys)
            return false;
        data.emplace(key, value);
        changed = true;
        return true;
    }
    if (it->second != value)
    {
        it->second = value;
        changed = true;
    }
    return true;
}

} // namespace

LobbyService::LobbyService(Hub& hub, User& user) : m_hub(hub), m_user(user) {}

void LobbyService::AddFilter(LobbyFilter filter)
{
    if (m_filters.size() < kMaxFilters)
        m_filters.push_back(std::move(filter));
}

void LobbyService::AddStringFilter(const char* key, const char* value, int32_t comparison)
{
    if (!IsValidKey(key) || !IsValidValue(value) || !IsKnownComparison(comparison))
        return;
    LobbyFilter filter;
    filter.kind = LobbyFilter::Kind::String;
    filter.key = key;
    filter.text = value;
    filter.comparison = comparison;
    AddFilter(std::move(filter));
}

void LobbyService::AddNumberFilter(const char* key, int32_t value, int32_t comparison)
{
    if (!IsValidKey(key) || !IsKnownComparison(comparison))
        return;
    LobbyFilter filter;
    filter.kind = LobbyFilter::Kind::Number;
    filter.key = key;
    filter.number = value;
    filter.comparison = comparison;
    AddFilter(std::move(filter));
}

void LobbyService::AddNearValueFilter(const char* key, int32_t value)
{
    if (!IsValidKey(key))
        return;
    LobbyFilter filter;
    filter.kind = LobbyFilter::Kind::NearValue;
    filter.key = key;
    filter.number = value;
    AddFilter(std::move(filter));
}

void LobbyService::AddSlotsAvailableFilter(int32_t slots)
{
    LobbyFilter filter;
    filter.kind = LobbyFilter::Kind::SlotsAvailable;
    filter.number = slots;
    AddFilter(std::move(filter));
}

CallHandle LobbyService::RequestLobbyList()
{
    std::vector<LobbyFilter> filters;
    filters.swap(m_filters);
    if (!m_user.IsLoggedOn())
        return kNoCall;
    return m_hub.GetLobbyDirectory().QueueSearch(m_user.GetId(), std::move(filters));
}

uint64_t LobbyService::GetLobbyByIndex(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_results.size())
        return 0;
    return m_results[static_cast<size_t>(index)];
}

CallHandle LobbyService::CreateLobby(int32_t type, int32_t memberLimit)
{
    return m_hub.GetLobbyDirectory().QueueCreate(m_user.GetId(), type, memberLimit);
}

CallHandle LobbyService::JoinLobby(uint64_t lobbyId)
{
    return m_hub.GetLobbyDirectory().QueueJoin(m_user.GetId(), lobbyId);
}

void LobbyService::LeaveLobby(uint64_t lobbyId)
{
    m_hub.GetLobbyDirectory().Leave(lobbyId, m_user.GetId(), kMemberLeft);
}

int32_t LobbyService::GetMemberCount(uint64_t lobbyId) const
{
    const LobbyDirectory& directory = m_hub.GetLobbyDirectory();
    if (!directory.IsMember(lobbyId, m_user.GetId()))
        return 0;
    return static_cast<int32_t>(directory.Find(lobbyId)->members.size());
}

uint64_t LobbyService::GetMemberByIndex(uint64_t lobbyId, int32_t index) const
{
    const LobbyDirectory& directory = m_hub.GetLobbyDirectory();
    if (!directory.IsMember(lobbyId, m_user.GetId()))
        return 0;
    const std::vector<uint64_t>& members = directory.Find(lobbyId)->members;
    if (index < 0 || static_cast<size_t>(index) >= members.size())
        return 0;
    return members[static_cast<size_t>(index)];
}

uint64_t LobbyService::GetOwner(uint64_t lobbyId) const
{
    const LobbyDirectory& directory = m_hub.GetLobbyDirectory();
    if (!directory.IsMember(lobbyId, m_user.GetId()))
        return 0;
    return directory.Find(lobbyId)->owner;
}

int32_t LobbyService::GetMemberLimit(uint64_t lobbyId) const
{
    const LobbyDirectory& directory = m_hub.GetLobbyDirectory();
    if (!directory.IsMember(lobbyId, m_user.GetId()))
        return 0;
    return directory.Find(lobbyId)->memberLimit;
}

bool LobbyService::GetLobbyData(uint64_t lobbyId, const char* key, std::string& value) const
{
    const LobbyDirectory::Lobby* lobby = m_hub.GetLobbyDirectory().Find(lobbyId);
    if (!lobby || !key)
        return false;
    auto it = lobby->data.find(key);
    if (it == lobby->data.end())
        return false;
    value = it->second;
    return true;
}

bool LobbyService::SetLobbyData(uint64_t lobbyId, const char* key, const char* value)
{
    LobbyDirectory& directory = m_hub.GetLobbyDirectory();
    LobbyDirectory::Lobby* lobby = directory.Find(lobbyId);
    if (!lobby || lobby->owner != m_user.GetId())
        return false;
    bool changed = false;
    if (!WriteValue(lobby->data, key, value, changed))
        return false;
    if (changed)
        directory.PostToMembers(*lobby, LobbyDataChanged{lobbyId, lobbyId, 1});
    return true;
}

bool LobbyService::RequestLobbyData(uint64_t lobbyId)
{
    if (lobbyId == 0 || !m_user.IsLoggedOn())
        return false;
    const bool exists = m_hub.GetLobbyDirectory().Find(lobbyId) != nullptr;
    CallbackPump::Instance().PostTo(
        m_user.GetId(), LobbyDataChanged{lobbyId, lobbyId, exists ? uint8_t{1} : uint8_t{0}});
    return true;
}

bool LobbyService::GetMemberData(uint64_t lobbyId, uint64_t memberId, const char* key,
                                 std::string& value) const
{
    const LobbyDirectory::Lobby* lobby = m_hub.GetLobbyDirectory().Find(lobbyId);
    if (!lobby || !key)
        return false;
    auto member = lobby->memberData.find(memberId);
    if (member == lobby->memberData.end())
        return false;
    auto it = member->second.find(key);
    if (it == member->second.end())
        return false;
    value = it->second;
    return true;
}

bool LobbyService::SetMemberData(uint64_t lobbyId, const char* key, const char* value)
{
    LobbyDirectory& directory = m_hub.GetLobbyDirectory();
    if (!directory.IsMember(lobbyId, m_user.GetId()))
        return false;
    LobbyDirectory::Lobby* lobby = directory.Find(lobbyId);
    bool changed = false;
    if (!WriteValue(lobby->memberData[m_user.GetId()], key, value, changed))
        return false;
    if (changed)
        directory.PostToMembers(*lobby, LobbyDataChanged{lobbyId, m_user.GetId(), 1});
    return true;
}

bool LobbyService::SetMemberLimit(uint64_t lobbyId, int32_t limit)
{
    LobbyDirectory::Lobby* lobby = m_hub.GetLobbyDirectory().Find(lobbyId);
    if (!lobby || lobby->owner != m_user.GetId() || limit < 1 || limit > kMaxMembers)
        return false;
    lobby->memberLimit = limit;
    return true;
}

bool LobbyService::SetLobbyType(uint64_t lobbyId, int32_t type)
{
    LobbyDirectory::Lobby* lobby = m_hub.GetLobbyDirectory().Find(lobbyId);
    if (!lobby || lobby->owner != m_user.GetId() || !IsValidType(type))
        return false;
    lobby->type = type;
    return true;
}

bool LobbyService::SetJoinable(uint64_t lobbyId, bool joinable)
{
    LobbyDirectory::Lobby* lobby = m_hub.GetLobbyDirectory().Find(lobbyId);
    if (!lobby || lobby->owner != m_user.GetId())
        return false;
    lobby->joinable = joinable;
    return true;
}

bool LobbyService::InviteUser(uint64_t lobbyId, uint64_t inviteeId)
{
    LobbyDirectory& directory = m_hub.GetLobbyDirectory();
    if (!directory.IsMember(lobbyId, m_user.GetId()) || inviteeId == m_user.GetId() ||
        !m_hub.GetUser(inviteeId))
        return false;
    directory.Find(lobbyId)->invited.insert(inviteeId);
    CallbackPump::Instance().PostTo(inviteeId, LobbyInviteReceived{m_user.GetId(), lobbyId});
    return true;
}

} // namespace online
