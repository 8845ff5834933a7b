#include "platform/online/LobbyDirectory.h"

#include "platform/online/Callbacks.h"
#include "platform/online/Hub.h"
#include "platform/online/LobbyService.h"
#include "platform/online/User.h"

namespace online
{

LobbyDirectory::LobbyDirectory(Hub& hub) : m_hub(hub), m_book(*this) {}

CallHandle LobbyDirectory::Queue(Request request)
{
    request.call = CallbackPump::Instance().NewCallHandle();
    const CallHandle call = request.call;
    m_requests.push_back(std::move(request));
    return call;
}

CallHandle LobbyDirectory::QueueSearch(uint64_t userId, std::vector<LobbyFilter> filters)
{
    return Queue(Request{RequestKind::Search, kNoCall, userId, std::move(filters)});
}

CallHandle LobbyDirectory::QueueCreate(uint64_t userId, int32_t type, int32_t memberLimit)
{
    Request request{RequestKind::Create, kNoCall, userId, {}};
    request.type = type;
    request.memberLimit = memberLimit;
    return Queue(std::move(request));
}

CallHandle LobbyDirectory::QueueJoin(uint64_t userId, uint64_t lobbyId)
{
    Request request{RequestKind::Join, kNoCall, userId, {}};
    request.lobbyId = lobbyId;
    return Queue(std::move(request));
}

void LobbyDirectory::Serve()
{
    std::deque<Request> requests;
    requests.swap(m_requests);
    CallbackPump& pump = CallbackPump::Instance();
    for (const Request& request : requests)
    {
        User* user = m_hub.GetUser(request.userId);
        if (!user)
            continue;
        switch (request.kind)
        {
        case RequestKind::Search:
        {
            const bool fails = m_hub.GetScript().lobbySearchFails;
            std::vector<uint64_t> ids = fails ? std::vector<uint64_t>() : m_book.Search(request.filters);
            const uint32_t count = static_cast<uint32_t>(ids.size());
            user->GetLobbies().SetSearchResults(std::move(ids));
            pump.CompleteCall(request.call, LobbyListResult{count}, fails);
            break;
        }
        case RequestKind::Create:
        {
            uint64_t lobbyId = 0;
            const int32_t result = m_book.Create(request.userId, request.type, request.memberLimit,
                                                 lobbyId, m_hub.GetScript().createLobbyResult);
            pump.CompleteCall(request.call, LobbyCreateResult{result, lobbyId});
            break;
        }
        case RequestKind::Join:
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
    m_book.ForgetUser(userId);
    std::erase_if(m_requests,
                  [userId](const Request& request) { return request.userId == userId; });
}

bool LobbyDirectory::IsLoggedOn(uint64_t userId) const
{
    const User* user = m_hub.GetUser(userId);
    return user && user->IsLoggedOn();
}

bool LobbyDirectory::IsKnown(uint64_t userId) const
{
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
