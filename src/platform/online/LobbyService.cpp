/*
 * Turns one user's lobby calls into backend calls made under that user's id. Only two things are
 * kept here: the filters gathered for the next search and the ids found by the last one. Search,
 * create and join return a handle for a later answer, while the other calls ask the backend
 * directly and hold no copy of a lobby. Null strings are stopped here, before they would become
 * std::string.
 */
#include "platform/online/LobbyService.h"

#include "platform/online/Backend.h"
#include "platform/online/Callbacks.h"
#include "platform/online/Hub.h"
#include "platform/online/User.h"

namespace online
{

LobbyService::LobbyService(Hub& hub, User& user) : m_hub(hub), m_user(user) {}

// The common end of the four public filter calls. A full list or an invalid filter drops the new
// one without telling the caller, and the filters already gathered stay.
void LobbyService::AddFilter(LobbyFilter filter)
{
    if (m_filters.size() < kMaxFilters && LobbyBook::IsValidFilter(filter))
    {
        m_filters.push_back(std::move(filter));
    }
}

void LobbyService::AddStringFilter(const char* key, const char* value, int32_t comparison)
{
    if (!key || !value)
    {
        return;
    }
    LobbyFilter filter;
    filter.kind = LobbyFilter::Kind::String;
    filter.key = key;
    filter.text = value;
    filter.comparison = comparison;
    AddFilter(std::move(filter));
}

void LobbyService::AddNumberFilter(const char* key, int32_t value, int32_t comparison)
{
    if (!key)
    {
        return;
    }
    LobbyFilter filter;
    filter.kind = LobbyFilter::Kind::Number;
    filter.key = key;
    filter.number = value;
    filter.comparison = comparison;
    AddFilter(std::move(filter));
}

// No comparison is set, because this kind orders the results instead of testing them.
void LobbyService::AddNearValueFilter(const char* key, int32_t value)
{
    if (!key)
    {
        return;
    }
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
    // Taken before the login check, so a refused request also clears the filters and they cannot
    // leak into the next search.
    filters.swap(m_filters);
    if (!m_user.IsLoggedOn())
    {
        return kNoCall;
    }
    return m_hub.GetBackend().QueueSearch(m_user.GetId(), std::move(filters));
}

// Reads the ids stored by SetSearchResults, so an index keeps its meaning until the next answer
// replaces them. With 3 results, indexes 0 to 2 are valid and -1 or 3 gives 0.
uint64_t LobbyService::GetLobbyByIndex(int32_t index) const
{
    // The sign is tested first, since a negative index cast to size_t would become a huge number.
    if (index < 0 || static_cast<size_t>(index) >= m_results.size())
    {
        return 0;
    }
    return m_results[static_cast<size_t>(index)];
}

// There is no login check here, unlike in RequestLobbyList: the request goes to the backend either
// way.
CallHandle LobbyService::CreateLobby(int32_t type, int32_t memberLimit)
{
    return m_hub.GetBackend().QueueCreate(m_user.GetId(), type, memberLimit);
}

CallHandle LobbyService::JoinLobby(uint64_t lobbyId)
{
    return m_hub.GetBackend().QueueJoin(m_user.GetId(), lobbyId);
}

void LobbyService::LeaveLobby(uint64_t lobbyId)
{
    m_hub.GetBackend().Leave(m_user.GetId(), lobbyId);
}

// The backend's return value is not needed: `members` starts out empty, and the getters below read
// their 0 from that.
LobbyMembers LobbyService::Members(uint64_t lobbyId) const
{
    LobbyMembers members;
    m_hub.GetBackend().GetMembers(m_user.GetId(), lobbyId, members);
    return members;
}

int32_t LobbyService::GetMemberCount(uint64_t lobbyId) const
{
    return static_cast<int32_t>(Members(lobbyId).members.size());
}

// Asks the backend anew on each call, as GetMemberCount does. An index is therefore checked
// against the membership of this moment, not against a count read earlier.
uint64_t LobbyService::GetMemberByIndex(uint64_t lobbyId, int32_t index) const
{
    const LobbyMembers members = Members(lobbyId);
    if (index < 0 || static_cast<size_t>(index) >= members.members.size())
    {
        return 0;
    }
    return members.members[static_cast<size_t>(index)];
}

uint64_t LobbyService::GetOwner(uint64_t lobbyId) const
{
    return Members(lobbyId).owner;
}

int32_t LobbyService::GetMemberLimit(uint64_t lobbyId) const
{
    return Members(lobbyId).memberLimit;
}

bool LobbyService::GetLobbyData(uint64_t lobbyId, const char* key, std::string& value) const
{
    // The null test must come first, as building a std::string from a null pointer is undefined
    // behaviour.
    return key && m_hub.GetBackend().GetLobbyData(m_user.GetId(), lobbyId, key, value);
}

bool LobbyService::SetLobbyData(uint64_t lobbyId, const char* key, const char* value)
{
    return key && value && m_hub.GetBackend().SetLobbyData(m_user.GetId(), lobbyId, key, value);
}

bool LobbyService::RequestLobbyData(uint64_t lobbyId)
{
    if (lobbyId == 0 || !m_user.IsLoggedOn())
    {
        return false;
    }
    const bool exists = m_hub.GetBackend().LobbyExists(m_user.GetId(), lobbyId);
    // The lobby's id fills the member field too, which marks the lobby's own data rather than a
    // member's. The answer is posted to this user alone, with success 1 or 0.
    CallbackPump::Instance().PostTo(
        m_user.GetId(), LobbyDataChanged{lobbyId, lobbyId, exists ? uint8_t{1} : uint8_t{0}});
    // True means that an answer is on its way, not that the lobby exists.
    return true;
}

bool LobbyService::GetMemberData(uint64_t lobbyId, uint64_t memberId, const char* key,
                                 std::string& value) const
{
    return key && m_hub.GetBackend().GetMemberData(m_user.GetId(), lobbyId, memberId, key, value);
}

bool LobbyService::SetMemberData(uint64_t lobbyId, const char* key, const char* value)
{
    // An empty value passes this test and is written; only null is refused here.
    return key && value && m_hub.GetBackend().SetMemberData(m_user.GetId(), lobbyId, key, value);
}

bool LobbyService::SetMemberLimit(uint64_t lobbyId, int32_t limit)
{
    return m_hub.GetBackend().SetMemberLimit(m_user.GetId(), lobbyId, limit);
}

bool LobbyService::SetLobbyType(uint64_t lobbyId, int32_t type)
{
    return m_hub.GetBackend().SetLobbyType(m_user.GetId(), lobbyId, type);
}

bool LobbyService::SetJoinable(uint64_t lobbyId, bool joinable)
{
    return m_hub.GetBackend().SetJoinable(m_user.GetId(), lobbyId, joinable);
}

bool LobbyService::InviteUser(uint64_t lobbyId, uint64_t inviteeId)
{
    return m_hub.GetBackend().Invite(m_user.GetId(), lobbyId, inviteeId);
}

} // namespace online
