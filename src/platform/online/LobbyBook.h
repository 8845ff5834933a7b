#pragma once
// The lobbies themselves and every rule about them, apart from who asks:
// the in-process hub (LobbyDirectory) and the lobby service of another
// process (ServiceCore) keep their lobbies in one of these, so both judge a
// request alike. The rules are those LobbyService.h states; requests name
// their user by id, and what members must hear goes to the book's owner,
// which delivers it (the pump, or a connection).
//
// Outside input: the service hands the book keys, values and filters read
// from the wire, so the book checks every length itself, refuses keys and
// values holding a NUL byte (a C string could not carry them), and keeps the
// bytes of all lobby and member data together under a budget.
//
// One thread at a time.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/online/Callbacks.h"

namespace online
{

constexpr int32_t kLobbyPrivate = 0;
constexpr int32_t kLobbyFriendsOnly = 1;
constexpr int32_t kLobbyPublic = 2;

// Filter comparisons: how the lobby's value relates to the filter's.
constexpr int32_t kCompareAtMost = -2;
constexpr int32_t kCompareBelow = -1;
constexpr int32_t kCompareEqual = 0;
constexpr int32_t kCompareAbove = 1;
constexpr int32_t kCompareAtLeast = 2;
constexpr int32_t kCompareNotEqual = 3;

// One search filter, as queued with a search request.
struct LobbyFilter
{
    enum class Kind
    {
        String,
        Number,
        NearValue,
        SlotsAvailable,
    };
    Kind kind = Kind::String;
    std::string key;
    std::string text;
    int32_t number = 0;
    int32_t comparison = kCompareEqual;
};

// What a member sees of a lobby's membership.
struct LobbyMembers
{
    uint64_t owner = 0;
    int32_t memberLimit = 0;
    // In joining order.
    std::vector<uint64_t> members;
};

class LobbyBook
{
public:
    static constexpr int32_t kMaxMembers = 250;
    static constexpr size_t kMaxKeyLength = 255;
    static constexpr size_t kMaxValueLength = 8192;
    static constexpr size_t kMaxKeys = 64;
    static constexpr uint32_t kMaxResults = 50;
    static constexpr size_t kMaxFilters = 32;
    // Creation beyond this many lobbies fails with kResultLimitExceeded.
    static constexpr size_t kMaxLobbies = 1024;
    // All keys and values of all lobbies and members together; a write that
    // would pass it is refused.
    static constexpr size_t kMaxStoredBytes = size_t{64} << 20;
    // Lobby ids are valid platform ids of a kind no user id has (universe 1,
    // account kind 8), numbered from 1 in creation order.
    static constexpr uint64_t kLobbyIdBase = (1ull << 56) | (8ull << 52);

    struct Lobby
    {
        uint64_t id = 0;
        int32_t type = kLobbyPublic;
        int32_t memberLimit = 0;
        bool joinable = true;
        uint64_t owner = 0;
        // In joining order.
        std::vector<uint64_t> members;
        std::map<std::string, std::string> data;
        std::map<uint64_t, std::map<std::string, std::string>> memberData;
        // Users invited and not yet joined.
        std::set<uint64_t> invited;
    };

    // What the book asks of whoever holds it.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual bool IsLoggedOn(uint64_t userId) const = 0;
        // Whether `userId` is a user that may be invited.
        virtual bool IsKnown(uint64_t userId) const = 0;
        virtual void Tell(uint64_t userId, const LobbyMembersChanged& event) = 0;
        virtual void Tell(uint64_t userId, const LobbyDataChanged& event) = 0;
        virtual void Tell(uint64_t userId, const RemovedFromLobby& event) = 0;
        virtual void Tell(uint64_t userId, const LobbyInviteReceived& event) = 0;
    };

    explicit LobbyBook(Owner& owner, size_t maxLobbies = kMaxLobbies,
                       size_t maxStoredBytes = kMaxStoredBytes);

    static bool IsValidKey(const std::string& key);
    static bool IsValidValue(const std::string& value);
    static bool IsValidType(int32_t type);
    static bool IsKnownComparison(int32_t comparison);
    // A filter as LobbyService would have queued it.
    static bool IsValidFilter(const LobbyFilter& filter);

    // The public, joinable lobbies with room that pass every filter, sorted
    // by the near-value filters, at most kMaxResults. Invalid filters and
    // those beyond kMaxFilters are ignored.
    std::vector<uint64_t> Search(const std::vector<LobbyFilter>& filters) const;
    // kResultOk with `lobbyId` set, or the failure code (lobbyId 0).
    // `scripted`, when not kResultOk, fails a request that is otherwise
    // sound with that code (tests script the platform's failures). The
    // creator first leaves every lobby it is in, as a player is in one lobby
    // at a time: nobody holds more than one lobby by creating them.
    int32_t Create(uint64_t userId, int32_t type, int32_t memberLimit, uint64_t& lobbyId,
                   int32_t scripted = kResultOk);
    // A kEnter* response.
    int32_t Join(uint64_t userId, uint64_t lobbyId);
    // Takes `userId` out; the others hear `changes`. A leaving owner hands the
    // lobby to the earliest remaining member; the last member out closes it.
    void Leave(uint64_t lobbyId, uint64_t userId, uint32_t changes);
    // Takes a member out against its will: it hears RemovedFromLobby, the
    // others kMemberRemoved.
    bool RemoveMember(uint64_t lobbyId, uint64_t memberId);
    // A user went away: it leaves every lobby as disconnected and its
    // invites are forgotten.
    void ForgetUser(uint64_t userId);

    const Lobby* Find(uint64_t lobbyId) const;
    bool IsMember(uint64_t lobbyId, uint64_t userId) const;
    size_t GetLobbyCount() const { return m_lobbies.size(); }
    size_t GetStoredBytes() const { return m_storedBytes; }

    // Members only: false (and `out` empty) for anyone else.
    bool GetMembers(uint64_t viewerId, uint64_t lobbyId, LobbyMembers& out) const;
    // Anyone may read; false for a missing lobby or key.
    bool GetLobbyData(uint64_t lobbyId, const std::string& key, std::string& value) const;
    bool GetMemberData(uint64_t lobbyId, uint64_t memberId, const std::string& key,
                       std::string& value) const;

    // The writes of LobbyService, judged for `userId`.
    bool SetLobbyData(uint64_t userId, uint64_t lobbyId, const std::string& key,
                      const std::string& value);
    bool SetMemberData(uint64_t userId, uint64_t lobbyId, const std::string& key,
                       const std::string& value);
    bool SetMemberLimit(uint64_t userId, uint64_t lobbyId, int32_t limit);
    bool SetLobbyType(uint64_t userId, uint64_t lobbyId, int32_t type);
    bool SetJoinable(uint64_t userId, uint64_t lobbyId, bool joinable);
    bool Invite(uint64_t userId, uint64_t lobbyId, uint64_t inviteeId);

private:
    Lobby* FindMutable(uint64_t lobbyId);
    // Writes key = value within the bounds; `changed` tells whether anything
    // differs afterwards.
    bool WriteValue(std::map<std::string, std::string>& data, const std::string& key,
                    const std::string& value, bool& changed);
    void Forget(const std::map<std::string, std::string>& data);
    void TellMembers(const Lobby& lobby, const LobbyMembersChanged& event, uint64_t except = 0);
    void TellMembers(const Lobby& lobby, const LobbyDataChanged& event);

    Owner& m_owner;
    size_t m_maxLobbies;
    size_t m_maxStoredBytes;
    std::map<uint64_t, Lobby> m_lobbies;
    uint64_t m_nextNumber = 1;
    size_t m_storedBytes = 0;
};

} // namespace online
