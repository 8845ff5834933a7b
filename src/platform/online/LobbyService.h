#pragma once
// One user's lobby calls: search, create, join, leave, members, owner, lobby
// and member data, member limit, type and joinable flag, invites.
//
// Lobbies live in the hub's backend (Backend.h): in this process, shared by
// the hub's users, or in a lobby service shared with other processes.
// Search, create and join are asynchronous: the call only queues a request
// and returns its handle; the hub serves queued requests, in the order they
// were made by all users, at the start of the next pump run (Hub::
// RunCallbacks), and the result is delivered in that same run. Nothing
// changes in the lobbies before then. Every other call acts at once; the
// callbacks it causes (LobbyDataChanged, LobbyMembersChanged) wait for the
// pump like everything else.
//
// Lobby types: kLobbyPrivate (joined only by invitees), kLobbyFriendsOnly
// (joined by anyone who has its id; every user of the hub counts as a
// friend), kLobbyPublic (also found by search). A lobby is found by search
// only while it is public, joinable and has a free slot.
//
// Search filters gather until RequestLobbyList, which uses and clears them:
//   - string and number filters compare the lobby's value of `key` with the
//     filter's value: kCompareAtMost means lobby value <= filter value, and
//     so on. A missing key compares as "" for a string filter and fails a
//     number filter; a value that is not a whole decimal number fails it too.
//     String comparison is by bytes, case-sensitive.
//   - a near-value filter keeps every lobby and sorts by the distance of its
//     number from the filter's value (closest first; lobbies whose value is
//     missing or not a number last). Several near filters sort by the first,
//     then the next.
//   - a slots-available filter keeps lobbies with at least that many free
//     member slots.
// Ties, and searches without a near filter, keep creation order (oldest
// first). At most kMaxResults lobbies are returned.
//
// Data: lobby data is written by the owner only, member data by each member
// for itself; any user may read the data of an existing lobby. Keys are 1 to
// kMaxKeyLength bytes, values at most kMaxValueLength bytes, at most
// kMaxKeys keys per lobby and per member; an empty value is a value. A write
// that changes something posts LobbyDataChanged to every member.
//
// Members, owner and member limit are answered to members only (0 else).
// When the owner leaves, the member who joined earliest after it becomes the
// owner and LobbyDataChanged (member = the lobby) tells the others. The last
// member out closes the lobby.
//
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/online/CallbackPump.h"
#include "platform/online/LobbyBook.h"

namespace online
{

class Hub;
class User;

class LobbyService
{
public:
    static constexpr int32_t kMaxMembers = LobbyBook::kMaxMembers;
    static constexpr size_t kMaxKeyLength = LobbyBook::kMaxKeyLength;
    static constexpr size_t kMaxValueLength = LobbyBook::kMaxValueLength;
    static constexpr size_t kMaxKeys = LobbyBook::kMaxKeys;
    static constexpr uint32_t kMaxResults = LobbyBook::kMaxResults;
    // Filters beyond this many for one search are ignored.
    static constexpr size_t kMaxFilters = LobbyBook::kMaxFilters;

    LobbyService(Hub& hub, User& user);

    // --- Search. A filter with a null or empty key, or an unknown
    // comparison, is ignored.
    void AddStringFilter(const char* key, const char* value, int32_t comparison);
    void AddNumberFilter(const char* key, int32_t value, int32_t comparison);
    void AddNearValueFilter(const char* key, int32_t value);
    void AddSlotsAvailableFilter(int32_t slots);
    // Answers with LobbyListResult. Not logged on: kNoCall and no answer.
    // Scripted search failure (Hub::Script::lobbySearchFails): the answer
    // carries the I/O-failure flag.
    CallHandle RequestLobbyList();
    // The lobby at `index` of the last answered search, or 0.
    uint64_t GetLobbyByIndex(int32_t index) const;

    // --- Create, join, leave.
    // Answers with LobbyCreateResult. Not logged on: kResultNoConnection. A
    // type other than the three above or a limit outside 1..kMaxMembers:
    // kResultInvalidParam. A scripted result (Hub::Script::createLobbyResult)
    // other than kResultOk fails the creation with that code. When it is
    // served, the user leaves the lobbies it is in (a player is in one lobby
    // at a time; the others there hear kMemberLeft), so one user holds at
    // most one lobby however many it asks for.
    CallHandle CreateLobby(int32_t type, int32_t memberLimit);
    // Answers with LobbyEnterResult (kEnter* responses). Joining a lobby the
    // user is already in succeeds and changes nothing.
    CallHandle JoinLobby(uint64_t lobbyId);
    // Leaves at once; the other members get LobbyMembersChanged (kMemberLeft).
    void LeaveLobby(uint64_t lobbyId);

    // --- Members (members only).
    int32_t GetMemberCount(uint64_t lobbyId) const;
    uint64_t GetMemberByIndex(uint64_t lobbyId, int32_t index) const;
    uint64_t GetOwner(uint64_t lobbyId) const;
    int32_t GetMemberLimit(uint64_t lobbyId) const;

    // --- Data. Get gives false for a missing lobby or key.
    bool GetLobbyData(uint64_t lobbyId, const char* key, std::string& value) const;
    // Owner only; false when refused (not owner, bad key or value, too many
    // keys).
    bool SetLobbyData(uint64_t lobbyId, const char* key, const char* value);
    // Answers with LobbyDataChanged (success 0 when there is no such lobby).
    // False when not logged on or the id is 0.
    bool RequestLobbyData(uint64_t lobbyId);
    bool GetMemberData(uint64_t lobbyId, uint64_t memberId, const char* key,
                       std::string& value) const;
    // Sets this user's own data in a lobby it is a member of.
    bool SetMemberData(uint64_t lobbyId, const char* key, const char* value);

    // --- Owner's settings; false unless the caller owns the lobby and the
    // value is in range. A limit below the member count keeps the members
    // and refuses new ones.
    bool SetMemberLimit(uint64_t lobbyId, int32_t limit);
    bool SetLobbyType(uint64_t lobbyId, int32_t type);
    bool SetJoinable(uint64_t lobbyId, bool joinable);

    // --- Invites. A member invites another user of the hub; the invitee gets
    // LobbyInviteReceived and may then join the lobby even when it is
    // private.
    bool InviteUser(uint64_t lobbyId, uint64_t inviteeId);

    // The hub's answer to this user's search (the hub's backend only).
    void SetSearchResults(std::vector<uint64_t> lobbies) { m_results = std::move(lobbies); }

private:
    void AddFilter(LobbyFilter filter);
    // What this user may see of the lobby's membership (empty unless a
    // member).
    LobbyMembers Members(uint64_t lobbyId) const;

    Hub& m_hub;
    User& m_user;
    std::vector<LobbyFilter> m_filters;
    std::vector<uint64_t> m_results;
};

} // namespace online
