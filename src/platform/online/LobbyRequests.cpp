/*
 * Turns search, create and join requests into entries of one queue, so their relative order is
 * kept across kinds and users. The caller gets a call handle at once, and the same handle travels
 * with the request so that its answer can be matched later.
 */
#include "platform/online/LobbyRequests.h"

namespace online
{

CallHandle LobbyRequestQueue::Queue(LobbyRequest request)
{
    request.call = CallbackPump::Instance().NewCallHandle();
    // The handle is copied out first because the request is moved into the queue on the next line.
    const CallHandle call = request.call;
    m_requests.push_back(std::move(request));
    return call;
}

CallHandle LobbyRequestQueue::QueueSearch(uint64_t userId, std::vector<LobbyFilter> filters)
{
    LobbyRequest request;
    request.kind = LobbyRequest::Kind::Search;
    request.userId = userId;
    request.filters = std::move(filters);
    return Queue(std::move(request));
}

CallHandle LobbyRequestQueue::QueueCreate(uint64_t userId, int32_t type, int32_t memberLimit)
{
    LobbyRequest request;
    request.kind = LobbyRequest::Kind::Create;
    request.userId = userId;
    request.type = type;
    request.memberLimit = memberLimit;
    return Queue(std::move(request));
}

CallHandle LobbyRequestQueue::QueueJoin(uint64_t userId, uint64_t lobbyId)
{
    LobbyRequest request;
    request.kind = LobbyRequest::Kind::Join;
    request.userId = userId;
    request.lobbyId = lobbyId;
    return Queue(std::move(request));
}

std::deque<LobbyRequest> LobbyRequestQueue::Take()
{
    std::deque<LobbyRequest> requests;
    // Swapping with an empty queue hands over everything without copying and leaves later requests
    // a fresh queue.
    requests.swap(m_requests);
    return requests;
}

void LobbyRequestQueue::Forget(uint64_t userId)
{
    // The requests of other users keep their order.
    std::erase_if(m_requests,
                  [userId](const LobbyRequest& request) { return request.userId == userId; });
}

} // namespace online
