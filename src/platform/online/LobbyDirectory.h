#pragma once
// The hub's lobbies and the queue of lobby requests waiting to be served.
//
// Users reach it through their LobbyService, which checks who may do what;
// the directory keeps the records, serves search, create and join requests
// in the order they were queued (Hub::Serve), and tells members about
// changes through the pump. Requests name their user by id, so a user that
// left the hub before its request was served is simply skipped.
//
// Lobby ids are valid platform ids of a kind no user id has (universe 1,
// account kind 8), numbered from 1 in creation order.
//
// Main thread only.
#include "platform/online/CallbackPump.h"
#include "platform/online/LobbyService.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace online
{

class Hub;

class LobbyDirectory
{
public:
    // Lobbies one hub holds at most; creation beyond fails with
    // kResultLimitExceeded.
    static constexpr size_t kMaxLobbies = 1024;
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

    explicit LobbyDirectory(Hub& hub);

    CallHandle QueueSearch(uint64_t userId, std::vector<LobbyFilter> filters);
    CallHandle QueueCreate(uint64_t userId, int32_t type, int32_t memberLimit);
    CallHandle QueueJoin(uint64_t userId, uint64_t lobbyId);
    // Serves every request queued before the call.
    void Serve();

    Lobby* Find(uint64_t lobbyId);
    const Lobby* Find(uint64_t lobbyId) const;
    bool IsMember(uint64_t lobbyId, uint64_t userId) const;
    size_t GetLobbyCount() const { return m_lobbies.size(); }

    // Takes `userId` out of the lobby; the other members hear `changes`. A
    // leaving owner hands the lobby to the earliest remaining member; the
    // last member out closes it.
    void Leave(uint64_t lobbyId, uint64_t userId, uint32_t changes);
    // Takes a member out against its will: it gets RemovedFromLobby, the
    // others kMemberRemoved. (A test's stand-in for a moderator.)
    bool RemoveMember(uint64_t lobbyId, uint64_t memberId);
    // A user left the hub: it leaves every lobby as disconnected, and its
    // queued requests are dropped.
    void ForgetUser(uint64_t userId);

    // Posts to every member except `except` (0: to all).
    template <typename Payload>
    void PostToMembers(const Lobby& lobby, const Payload& payload, uint64_t except = 0)
    {
        for (uint64_t member : lobby.members)
        {
            if (member != except)
                CallbackPump::Instance().PostTo(member, payload);
        }
    }

private:
    enum class RequestKind
    {
        Search,
        Create,
        Join,
    };
    struct Request
    {
        RequestKind kind;
        CallHandle call;
        uint64_t userId;
        std::vector<LobbyFilter> filters;
        int32_t type = 0;
        int32_t memberLimit = 0;
        uint64_t lobbyId = 0;
    };

    CallHandle Queue(Request request);
    void ServeSearch(const Request& request);
    void ServeCreate(const Request& request);
    void ServeJoin(const Request& request);
    std::vector<uint64_t> Search(const std::vector<LobbyFilter>& filters) const;

    Hub& m_hub;
    std::map<uint64_t, Lobby> m_lobbies;
    std::deque<Request> m_requests;
    uint32_t m_nextNumber = 1;
};

} // namespace online
