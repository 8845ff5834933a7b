#pragma once
// The lobby requests a hub holds until its next pump: searches, creations
// and joins of all its users, in the order they were made. Both backends
// take them from here in Serve and answer them in that order.
//
// Main thread only.
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/online/CallbackPump.h"
#include "platform/online/LobbyBook.h"

namespace online
{

struct LobbyRequest
{
    enum class Kind
    {
        Search,
        Create,
        Join,
    };
    Kind kind = Kind::Search;
    CallHandle call = kNoCall;
    uint64_t userId = 0;
    std::vector<LobbyFilter> filters;
    int32_t type = 0;
    int32_t memberLimit = 0;
    uint64_t lobbyId = 0;
};

class LobbyRequestQueue
{
public:
    CallHandle QueueSearch(uint64_t userId, std::vector<LobbyFilter> filters);
    CallHandle QueueCreate(uint64_t userId, int32_t type, int32_t memberLimit);
    CallHandle QueueJoin(uint64_t userId, uint64_t lobbyId);
    // Every request queued so far, oldest first; the queue is left empty.
    std::deque<LobbyRequest> Take();
    // Drops the requests of a user that left.
    void Forget(uint64_t userId);

private:
    CallHandle Queue(LobbyRequest request);

    std::deque<LobbyRequest> m_requests;
};

} // namespace online
