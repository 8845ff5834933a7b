/*
 * Requests arrive with a user id, are judged against the lobbies in m_lobbies, change them there
 * and are announced through the owner's Tell. Departures all go through Leave, whether they start
 * in Create, RemoveMember or ForgetUser, so data cleanup, owner handover and closing an empty
 * lobby happen in one place. WriteValue and Forget keep m_storedBytes equal to the bytes held in
 * the data maps, so a map must not be changed or dropped without them. Search only reads: it
 * filters with Passes, ranks by NearDistance and returns ids.
 */
#include "platform/online/LobbyBook.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "core/Log.h"

namespace online
{
namespace
{

// A whole decimal number ("-12", "7"), nothing around it, within 64 bits.
bool ParseWholeNumber(const std::string& text, int64_t& out)
{
    size_t digits = text.size();
    size_t start = 0;
    if (!text.empty() && text[0] == '-')
    {
        start = 1;
        --digits;
    }
    // A lone "-" has no digits and is refused. The largest 64-bit value has 19 digits, so longer
    // text is refused even when the extra digits are leading zeros.
    if (digits == 0 || digits > 19)
    {
        return false;
    }
    // strtoll would skip leading blanks, take a "+" and stop quietly at trailing text; checking
    // each character first rules those out.
    for (size_t i = start; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
        {
            return false;
        }
    }
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise be taken for this call's. Nineteen digits can still overflow: 9999999999999999999
    // ends here.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE)
    {
        return false;
    }
    out = value;
    return true;
}

// How the lobby's value relates to the filter's (order < 0: below).
bool Satisfies(int32_t comparison, int order)
{
    // With a lobby value of 5 and a filter value of 7 the order is -1, which satisfies at-most,
    // below and not-equal.
    switch (comparison)
    {
    case kCompareAtMost:
        return order <= 0;
    case kCompareBelow:
        return order < 0;
    case kCompareEqual:
        return order == 0;
    case kCompareAbove:
        return order > 0;
    case kCompareAtLeast:
        return order >= 0;
    case kCompareNotEqual:
        return order != 0;
    default:
        return false;
    }
}

// The pointer refers into the map, so it holds only until that entry is erased.
const std::string* FindValue(const std::map<std::string, std::string>& data, const std::string& key)
{
    auto it = data.find(key);
    return it == data.end() ? nullptr : &it->second;
}

bool Passes(const LobbyBook::Lobby& lobby, const LobbyFilter& filter)
{
    switch (filter.kind)
    {
    case LobbyFilter::Kind::String:
    {
        // A missing key compares as empty text, so a not-equal filter with some text passes
        // lobbies that never set the key. Number filters differ: there a missing key fails
        // whatever the comparison.
        static const std::string kEmpty;
        const std::string* value = FindValue(lobby.data, filter.key);
        // Text is compared byte by byte, so "10" sorts below "9"; numeric order needs a Number
        // filter.
        const int order = (value ? *value : kEmpty).compare(filter.text);
        return Satisfies(filter.comparison, order < 0 ? -1 : (order > 0 ? 1 : 0));
    }
    case LobbyFilter::Kind::Number:
    {
        const std::string* value = FindValue(lobby.data, filter.key);
        int64_t number = 0;
        if (!value || !ParseWholeNumber(*value, number))
        {
            return false;
        }
        const int order = number < filter.number ? -1 : (number > filter.number ? 1 : 0);
        return Satisfies(filter.comparison, order);
    }
    case LobbyFilter::Kind::SlotsAvailable:
        // Both sides are signed because a limit lowered under the current membership gives a
        // negative count, which would wrap if unsigned. With a limit of 4 and 3 members, a filter
        // asking for 1 passes and one asking for 2 fails.
        return static_cast<int64_t>(lobby.memberLimit) -
                   static_cast<int64_t>(lobby.members.size()) >=
               filter.number;
    // Near-value filters never exclude a lobby; they only affect the order, through NearDistance.
    case LobbyFilter::Kind::NearValue:
        return true;
    }
    return true;
}

// Sort key of a near-value filter: lobbies without a number go last.
uint64_t NearDistance(const LobbyBook::Lobby& lobby, const LobbyFilter& filter)
{
    const std::string* value = FindValue(lobby.data, filter.key);
    int64_t number = 0;
    if (!value || !ParseWholeNumber(*value, number))
    {
        // No real distance reaches this value, since the target is only 32 bits wide, so lobbies
        // without a number never tie with one that has a number.
        return std::numeric_limits<uint64_t>::max();
    }
    const int64_t target = filter.number;
    // The unsigned difference is exact for any two 64-bit values.
    return number >= target ? static_cast<uint64_t>(number) - static_cast<uint64_t>(target)
                            : static_cast<uint64_t>(target) - static_cast<uint64_t>(number);
}

bool Contains(const std::vector<uint64_t>& ids, uint64_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

LobbyBook::LobbyBook(Owner& owner, size_t maxLobbies, size_t maxStoredBytes)
    : m_owner(owner), m_maxLobbies(maxLobbies), m_maxStoredBytes(maxStoredBytes)
{
}

bool LobbyBook::IsValidKey(const std::string& key)
{
    return !key.empty() && key.size() <= kMaxKeyLength && key.find('\0') == std::string::npos;
}

bool LobbyBook::IsValidValue(const std::string& value)
{
    return value.size() <= kMaxValueLength && value.find('\0') == std::string::npos;
}

bool LobbyBook::IsValidType(int32_t type)
{
    return type == kLobbyPrivate || type == kLobbyFriendsOnly || type == kLobbyPublic;
}

bool LobbyBook::IsKnownComparison(int32_t comparison)
{
    // A range check is enough because the comparison constants run without gaps from -2 to 3. A
    // new one needs this range and a case in Satisfies, which otherwise answers false.
    return comparison >= kCompareAtMost && comparison <= kCompareNotEqual;
}

bool LobbyBook::IsValidFilter(const LobbyFilter& filter)
{
    // Only the fields that a kind reads are checked, so a near-value filter with an odd comparison
    // is still valid.
    switch (filter.kind)
    {
    case LobbyFilter::Kind::String:
        return IsValidKey(filter.key) && IsValidValue(filter.text) &&
               IsKnownComparison(filter.comparison);
    case LobbyFilter::Kind::Number:
        return IsValidKey(filter.key) && IsKnownComparison(filter.comparison);
    case LobbyFilter::Kind::NearValue:
        return IsValidKey(filter.key);
    case LobbyFilter::Kind::SlotsAvailable:
        return true;
    }
    return false;
}

std::vector<uint64_t> LobbyBook::Search(const std::vector<LobbyFilter>& given) const
{
    // The pointers refer into the caller's vector, which outlives this call. Invalid filters do
    // not use up a place under kMaxFilters.
    std::vector<const LobbyFilter*> filters;
    for (const LobbyFilter& filter : given)
    {
        if (filters.size() < kMaxFilters && IsValidFilter(filter))
        {
            filters.push_back(&filter);
        }
    }
    struct Candidate
    {
        uint64_t id;
        std::vector<uint64_t> distances;
    };
    std::vector<Candidate> candidates;
    // The map is in id order, which is creation order.
    for (const auto& [id, entry] : m_lobbies)
    {
        const Lobby& lobby = entry;
        // A lobby can hold more members than its limit after SetMemberLimit lowers it, hence the
        // test for at least the limit rather than equality.
        if (lobby.type != kLobbyPublic || !lobby.joinable || lobby.members.empty() ||
            lobby.members.size() >= static_cast<size_t>(lobby.memberLimit))
        {
            continue;
        }
        const bool passes =
            std::all_of(filters.begin(), filters.end(),
                        [&lobby](const LobbyFilter* filter) { return Passes(lobby, *filter); });
        if (!passes)
        {
            continue;
        }
        Candidate candidate{id, {}};
        // Distances are stored in filter order, so candidates have equally long lists and an
        // earlier near-value filter outweighs later ones.
        for (const LobbyFilter* filter : filters)
        {
            if (filter->kind == LobbyFilter::Kind::NearValue)
            {
                candidate.distances.push_back(NearDistance(lobby, *filter));
            }
        }
        candidates.push_back(std::move(candidate));
    }
    // Lists compare element by element: {2, 9} comes before {3, 0}. Stability keeps ties in
    // creation order, and without near-value filters every list is empty, so the whole result
    // stays in that order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b)
                     { return a.distances < b.distances; });
    std::vector<uint64_t> ids;
    // The cut comes after sorting, so the nearest lobbies are kept rather than the oldest.
    for (const Candidate& candidate : candidates)
    {
        if (ids.size() >= kMaxResults)
        {
            break;
        }
        ids.push_back(candidate.id);
    }
    return ids;
}

int32_t LobbyBook::Create(uint64_t userId, int32_t type, int32_t memberLimit, uint64_t& lobbyId,
                          int32_t scripted)
{
    lobbyId = 0;
    if (!m_owner.IsLoggedOn(userId))
    {
        return kResultNoConnection;
    }
    if (!IsValidType(type) || memberLimit < 1 || memberLimit > kMaxMembers)
    {
        return kResultInvalidParam;
    }
    // The scripted failure comes after the checks but before any change, so the user keeps its
    // current lobbies and no lobby number is used.
    if (scripted != kResultOk)
    {
        return scripted;
    }
    // A player is in one lobby at a time: its new lobby takes it out of the
    // ones it was in (the others there hear it leave, as on any leave), so
    // that nobody holds more than one lobby by creating them.
    std::vector<uint64_t> previous;
    // Ids are collected first because Leave may erase a lobby from m_lobbies, which would
    // invalidate the iterator of this loop.
    for (const auto& [id, held] : m_lobbies)
    {
        if (Contains(held.members, userId))
        {
            previous.push_back(id);
        }
    }
    for (const uint64_t id : previous)
    {
        Leave(id, userId, kMemberLeft);
    }
    // Counted after the leaves, since the creator may have been the last member of a lobby that
    // has now closed and made room.
    if (m_lobbies.size() >= m_maxLobbies)
    {
        return kResultLimitExceeded;
    }
    Lobby lobby;
    // The counter only grows, so the id of a closed lobby is not given out again. The first lobby
    // gets 0x0180000000000001.
    lobby.id = kLobbyIdBase | m_nextNumber++;
    lobby.type = type;
    lobby.memberLimit = memberLimit;
    lobby.owner = userId;
    lobby.members.push_back(userId);
    lobbyId = lobby.id;
    m_lobbies.emplace(lobbyId, std::move(lobby));
    Log(kLogVerbose, kLogSteam, "Online stand-in: lobby %llx created",
        static_cast<unsigned long long>(lobbyId));
    return kResultOk;
}

int32_t LobbyBook::Join(uint64_t userId, uint64_t lobbyId)
{
    Lobby* lobby = FindMutable(lobbyId);
    if (!m_owner.IsLoggedOn(userId))
    {
        return kEnterError;
    }
    if (!lobby)
    {
        return kEnterNoSuchLobby;
    }
    // Joining again succeeds without a second entry or event, and does so even if the lobby has
    // since become full or closed to new members.
    if (Contains(lobby->members, userId))
    {
        return kEnterOk;
    }
    // An invite opens a private lobby but does not override joinable being false.
    if (!lobby->joinable || (lobby->type == kLobbyPrivate && lobby->invited.count(userId) == 0))
    {
        return kEnterNotAllowed;
    }
    if (lobby->members.size() >= static_cast<size_t>(lobby->memberLimit))
    {
        return kEnterFull;
    }
    // The invite is used up by joining, so a member who leaves a private lobby needs a new one to
    // return. The newcomer is left out of the event; it learns of its entry from the returned
    // response.
    lobby->members.push_back(userId);
    lobby->invited.erase(userId);
    TellMembers(*lobby, LobbyMembersChanged{lobby->id, userId, userId, kMemberEntered}, userId);
    return kEnterOk;
}

// Does nothing for an unknown lobby or a user who is not in it, so a repeated call is harmless.
void LobbyBook::Leave(uint64_t lobbyId, uint64_t userId, uint32_t changes)
{
    Lobby* lobby = FindMutable(lobbyId);
    if (!lobby)
    {
        return;
    }
    auto member = std::find(lobby->members.begin(), lobby->members.end(), userId);
    if (member == lobby->members.end())
    {
        return;
    }
    // The member is erased before anyone is told, so the leaver does not receive its own event.
    lobby->members.erase(member);
    auto data = lobby->memberData.find(userId);
    if (data != lobby->memberData.end())
    {
        // The bytes must be given back before the map goes, as Forget works them out from its
        // contents.
        Forget(data->second);
        lobby->memberData.erase(data);
    }
    if (lobby->members.empty())
    {
        Forget(lobby->data);
        for (const auto& [member, values] : lobby->memberData)
        {
            Forget(values);
        }
        m_lobbies.erase(lobbyId);
        return;
    }
    // Members hear of the departure first and of the new owner second. If A leaves {A, B, C} as
    // owner, B takes over, and B and C get both events.
    TellMembers(*lobby, LobbyMembersChanged{lobbyId, userId, userId, changes});
    if (lobby->owner == userId)
    {
        lobby->owner = lobby->members.front();
        TellMembers(*lobby, LobbyDataChanged{lobbyId, lobbyId, 1});
    }
}

bool LobbyBook::RemoveMember(uint64_t lobbyId, uint64_t memberId)
{
    if (!IsMember(lobbyId, memberId))
    {
        return false;
    }
    // Told separately and first, because Leave only addresses those who remain.
    m_owner.Tell(memberId, RemovedFromLobby{lobbyId, 0});
    Leave(lobbyId, memberId, kMemberRemoved);
    return true;
}

void LobbyBook::ForgetUser(uint64_t userId)
{
    std::vector<uint64_t> held;
    // Invites are dropped in this pass, while lobbies to leave are only noted, since Leave can
    // erase entries from the map being walked.
    for (auto& [id, lobby] : m_lobbies)
    {
        lobby.invited.erase(userId);
        if (Contains(lobby.members, userId))
        {
            held.push_back(id);
        }
    }
    for (uint64_t id : held)
    {
        Leave(id, userId, kMemberLeft | kMemberDisconnected);
    }
}

const LobbyBook::Lobby* LobbyBook::Find(uint64_t lobbyId) const
{
    auto it = m_lobbies.find(lobbyId);
    return it == m_lobbies.end() ? nullptr : &it->second;
}

LobbyBook::Lobby* LobbyBook::FindMutable(uint64_t lobbyId)
{
    auto it = m_lobbies.find(lobbyId);
    return it == m_lobbies.end() ? nullptr : &it->second;
}

bool LobbyBook::IsMember(uint64_t lobbyId, uint64_t userId) const
{
    const Lobby* lobby = Find(lobbyId);
    // Id 0 is never accepted as a member, so requests carrying an unset user id are refused.
    return lobby && userId != 0 && Contains(lobby->members, userId);
}

bool LobbyBook::GetMembers(uint64_t viewerId, uint64_t lobbyId, LobbyMembers& out) const
{
    out = LobbyMembers();
    if (!IsMember(lobbyId, viewerId))
    {
        return false;
    }
    // IsMember has just established that the lobby exists, so Find cannot return null here.
    const Lobby& lobby = *Find(lobbyId);
    out.owner = lobby.owner;
    out.memberLimit = lobby.memberLimit;
    out.members = lobby.members;
    return true;
}

bool LobbyBook::GetLobbyData(uint64_t lobbyId, const std::string& key, std::string& value) const
{
    const Lobby* lobby = Find(lobbyId);
    if (!lobby)
    {
        return false;
    }
    const std::string* found = FindValue(lobby->data, key);
    if (!found)
    {
        return false;
    }
    // The value is written only on success. A key stored with an empty value returns true, which
    // tells it apart from a missing key.
    value = *found;
    return true;
}

bool LobbyBook::GetMemberData(uint64_t lobbyId, uint64_t memberId, const std::string& key,
                              std::string& value) const
{
    const Lobby* lobby = Find(lobbyId);
    if (!lobby)
    {
        return false;
    }
    auto member = lobby->memberData.find(memberId);
    if (member == lobby->memberData.end())
    {
        return false;
    }
    const std::string* found = FindValue(member->second, key);
    if (!found)
    {
        return false;
    }
    value = *found;
    return true;
}

// Returns false with the map and the byte count untouched when a bound is broken. An empty value
// is stored like any other and does not remove the key.
bool LobbyBook::WriteValue(std::map<std::string, std::string>& data, const std::string& key,
                           const std::string& value, bool& changed)
{
    changed = false;
    if (!IsValidKey(key) || !IsValidValue(value))
    {
        return false;
    }
    auto it = data.find(key);
    const size_t before = it == data.end() ? 0 : key.size() + it->second.size();
    const size_t after = key.size() + value.size();
    // Only growth is held against the budget, so shrinking a value works even when the budget is
    // full. Replacing "old" with "desert" under "map" goes from 6 to 9 bytes and needs 3 more.
    if (after > before && m_storedBytes + (after - before) > m_maxStoredBytes)
    {
        return false;
    }
    if (it == data.end())
    {
        // The key limit applies to new keys only; existing ones can still be rewritten in a full
        // map.
        if (data.size() >= kMaxKeys)
        {
            return false;
        }
        data.emplace(key, value);
        changed = true;
    }
    else if (it->second != value)
    {
        it->second = value;
        changed = true;
    }
    m_storedBytes = m_storedBytes - before + after;
    return true;
}

void LobbyBook::Forget(const std::map<std::string, std::string>& data)
{
    for (const auto& [key, value] : data)
    {
        m_storedBytes -= key.size() + value.size();
    }
}

bool LobbyBook::SetLobbyData(uint64_t userId, uint64_t lobbyId, const std::string& key,
                             const std::string& value)
{
    Lobby* lobby = FindMutable(lobbyId);
    if (!lobby || lobby->owner != userId)
    {
        return false;
    }
    bool changed = false;
    if (!WriteValue(lobby->data, key, value, changed))
    {
        return false;
    }
    // Rewriting the same value succeeds silently, which spares members an event with nothing new
    // in it.
    if (changed)
    {
        TellMembers(*lobby, LobbyDataChanged{lobbyId, lobbyId, 1});
    }
    return true;
}

bool LobbyBook::SetMemberData(uint64_t userId, uint64_t lobbyId, const std::string& key,
                              const std::string& value)
{
    if (!IsMember(lobbyId, userId))
    {
        return false;
    }
    Lobby* lobby = FindMutable(lobbyId);
    bool changed = false;
    // Indexing creates the user's map when it has none. If the write is then refused, the empty
    // map is removed again below, and the reference must not be used after that.
    auto& data = lobby->memberData[userId];
    const bool written = WriteValue(data, key, value, changed);
    if (data.empty())
    {
        lobby->memberData.erase(userId);
    }
    if (!written)
    {
        return false;
    }
    if (changed)
    {
        // The second field names whose data changed: the member here, the lobby itself in
        // SetLobbyData.
        TellMembers(*lobby, LobbyDataChanged{lobbyId, userId, 1});
    }
    return true;
}

bool LobbyBook::SetMemberLimit(uint64_t userId, uint64_t lobbyId, int32_t limit)
{
    Lobby* lobby = FindMutable(lobbyId);
    if (!lobby || lobby->owner != userId || limit < 1 || limit > kMaxMembers)
    {
        return false;
    }
    // A limit below the present membership removes nobody; Join and Search treat the lobby as full
    // until enough members have left.
    lobby->memberLimit = limit;
    return true;
}

bool LobbyBook::SetLobbyType(uint64_t userId, uint64_t lobbyId, int32_t type)
{
    Lobby* lobby = FindMutable(lobbyId);
    if (!lobby || lobby->owner != userId || !IsValidType(type))
    {
        return false;
    }
    lobby->type = type;
    return true;
}

bool LobbyBook::SetJoinable(uint64_t userId, uint64_t lobbyId, bool joinable)
{
    Lobby* lobby = FindMutable(lobbyId);
    if (!lobby || lobby->owner != userId)
    {
        return false;
    }
    // Members already inside are unaffected; Join turns newcomers away and Search skips the lobby.
    lobby->joinable = joinable;
    return true;
}

bool LobbyBook::Invite(uint64_t userId, uint64_t lobbyId, uint64_t inviteeId)
{
    // Any member may invite, not just the owner. Repeated invites are stored once but are told to
    // the invitee each time.
    if (!IsMember(lobbyId, userId) || inviteeId == userId || !m_owner.IsKnown(inviteeId))
    {
        return false;
    }
    Lobby* lobby = FindMutable(lobbyId);
    // Invites are kept only for users who could still take them up; a flood
    // of them is bounded by the users there are.
    lobby->invited.insert(inviteeId);
    m_owner.Tell(inviteeId, LobbyInviteReceived{userId, lobbyId});
    return true;
}

void LobbyBook::TellMembers(const Lobby& lobby, const LobbyMembersChanged& event, uint64_t except)
{
    // Tell must not add or remove members of this lobby while it runs, because that would
    // invalidate the loop over them.
    for (uint64_t member : lobby.members)
    {
        if (member != except)
        {
            m_owner.Tell(member, event);
        }
    }
}

void LobbyBook::TellMembers(const Lobby& lobby, const LobbyDataChanged& event)
{
    for (uint64_t member : lobby.members)
    {
        m_owner.Tell(member, event);
    }
}

} // namespace online
