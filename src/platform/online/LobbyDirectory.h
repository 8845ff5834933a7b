#pragma once
// The in-process hub's lobbies: a LobbyBook shared by the hub's users, the
// queue of their search, create and join requests, served in the order they
// were queued (Hub::Serve), and the pump through which members hear about
// changes. Requests name their user by id, so a user that left the hub
// before its request was served is simply skipped.
//
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/online/CallbackPump.h"
#include "platform/online/LobbyBook.h"
#include "platform/online/LobbyRequests.h"

namespace online
{

class Hub;

class LobbyDirectory : private LobbyBook::Owner
{
public:
    static constexpr size_t kMaxLobbies = LobbyBook::kMaxLobbies;
    static constexpr uint64_t kLobbyIdBase = LobbyBook::kLobbyIdBase;

    explicit LobbyDirectory(Hub& hub);

    CallHandle QueueSearch(uint64_t userId, std::vector<LobbyFilter> filters);
    CallHandle QueueCreate(uint64_t userId, int32_t type, int32_t memberLimit);
    CallHandle QueueJoin(uint64_t userId, uint64_t lobbyId);
    // Serves every request queued before the call.
    void Serve();

    LobbyBook& GetBook() { return m_book; }
    using Lobby = LobbyBook::Lobby;
    const Lobby* Find(uint64_t lobbyId) const { return m_book.Find(lobbyId); }
    bool IsMember(uint64_t lobbyId, uint64_t userId) const
    {
        return m_book.IsMember(lobbyId, userId);
    }
    size_t GetLobbyCount() const { return m_book.GetLobbyCount(); }
    // Takes a member out against its will: it gets RemovedFromLobby, the
    // others kMemberRemoved. (A test's stand-in for a moderator.)
    bool RemoveMember(uint64_t lobbyId, uint64_t memberId)
    {
        return m_book.RemoveMember(lobbyId, memberId);
    }
    // A user left the hub: it leaves every lobby as disconnected, and its
    // queued requests are dropped.
    void ForgetUser(uint64_t userId);

private:
    bool IsLoggedOn(uint64_t userId) const override;
    bool IsKnown(uint64_t userId) const override;
    void Tell(uint64_t userId, const LobbyMembersChanged& event) override;
    void Tell(uint64_t userId, const LobbyDataChanged& event) override;
    void Tell(uint64_t userId, const RemovedFromLobby& event) override;
    void Tell(uint64_t userId, const LobbyInviteReceived& event) override;

    Hub& m_hub;
    LobbyBook m_book;
    LobbyRequestQueue m_requests;
};

} // namespace online
