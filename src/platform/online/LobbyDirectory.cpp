/*
 * Search, create and join requests wait in m_requests until Serve runs them against m_book and
 * completes each call on the callback pump. The book calls back through the private Owner
 * interface: user questions are answered from the hub, and events are posted to the pump under the
 * receiver's id. Changes made directly on the book take the same event path without passing
 * through the queue.
 */
#include "platform/online/LobbyDirectory.h"

#include "platform/online/Callbacks.h"
#include "platform/online/Hub.h"
#include "platform/online/LobbyService.h"
#include "platform/online/User.h"

namespace online
{

// The book receives a reference to an object still under construction; this works because its
// constructor only stores the reference.
LobbyDirectory::LobbyDirectory(Hub& hub) : m_hub(hub), m_book(*this) {}

CallHandle LobbyDirectory::QueueSearch(uint64_t userId, std::vector<LobbyFilter> filters)
{
    return m_requests.QueueSearch(userId, std::move(filters));
}

CallHandle LobbyDirectory::QueueCreate(uint64_t userId, int32_t type, int32_t memberLimit)
{
    return m_requests.QueueCreate(userId, type, memberLimit);
}

CallHandle LobbyDirectory::QueueJoin(uint64_t userId, uint64_t lobbyId)
{
    return m_requests.QueueJoin(userId, lobbyId);
}

void LobbyDirectory::Serve()
{
    CallbackPump& pump = CallbackPump::Instance();
    // Take empties the queue before the first request runs, so a request queued during this loop
    // waits for the next Serve.
    for (const LobbyRequest& request : m_requests.Take())
    {
        User* user = m_hub.GetUser(request.userId);
        if (!user)
        {
            // The call of a user who is gone is not completed.
            continue;
        }
        switch (request.kind)
        {
        case LobbyRequest::Kind::Search:
        {
            // A scripted failure skips the book and replaces the user's earlier results with an
            // empty list, so the count of 0 and the stored list agree.
            const bool fails = m_hub.GetScript().lobbySearchFails;
            std::vector<uint64_t> ids =
                fails ? std::vector<uint64_t>() : m_book.Search(request.filters);
            // The count is read before the ids are moved away, and the results are stored before
            // the call completes, so they are in place for whoever handles the answer.
            const uint32_t count = static_cast<uint32_t>(ids.size());
            user->GetLobbies().SetSearchResults(std::move(ids));
            pump.CompleteCall(request.call, LobbyListResult{count}, fails);
            break;
        }
        case LobbyRequest::Kind::Create:
        {
            uint64_t lobbyId = 0;
            // Failures travel as a result code inside the answer, with lobby id 0, unlike a
            // search, which passes a failure flag to the pump.
            const int32_t result = m_book.Create(request.userId, request.type, request.memberLimit,
                                                 lobbyId, m_hub.GetScript().createLobbyResult);
            pump.CompleteCall(request.call, LobbyCreateResult{result, lobbyId});
            break;
        }
        case LobbyRequest::Kind::Join:
        {
            const int32_t response = m_book.Join(request.userId, request.lobbyId);
            pump.CompleteCall(request.call, LobbyEnterResult{request.lobbyId, response});
            break;
        }
        }
    }
}

void LobbyDirectory::ForgetUser(uint64_t userId)
{
    // Leaving comes first and tells the remaining members; dropping the requests then keeps later
    // calls to Serve from seeing this user.
    m_book.ForgetUser(userId);
    m_requests.Forget(userId);
}

bool LobbyDirectory::IsLoggedOn(uint64_t userId) const
{
    const User* user = m_hub.GetUser(userId);
    return user && user->IsLoggedOn();
}

bool LobbyDirectory::IsKnown(uint64_t userId) const
{
    // Being present in the hub is enough, so a user who is not logged on can be invited, though
    // Join refuses it until it is.
    return m_hub.GetUser(userId) != nullptr;
}

void LobbyDirectory::Tell(uint64_t userId, const LobbyMembersChanged& event)
{
    CallbackPump::Instance().PostTo(userId, event);
}

void LobbyDirectory::Tell(uint64_t userId, const LobbyDataChanged& event)
{
    CallbackPump::Instance().PostTo(userId, event);
}

void LobbyDirectory::Tell(uint64_t userId, const RemovedFromLobby& event)
{
    CallbackPump::Instance().PostTo(userId, event);
}

void LobbyDirectory::Tell(uint64_t userId, const LobbyInviteReceived& event)
{
    CallbackPump::Instance().PostTo(userId, event);
}

} // namespace online
