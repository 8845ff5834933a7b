#include "platform/online/LobbyDirectory.h"

#include "platform/online/Callbacks.h"
#include "platform/online/Hub.h"
#include "platform/online/User.h"

#include "core/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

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
    if (digits == 0 || digits > 19)
        return false;
    for (size_t i = start; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return false;
    out = value;
    return true;
}

// How the lobby's value relates to the filter's (order < 0: below).
bool Satisfies(int32_t comparison, int order)
{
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

const std::string* FindValue(const std::map<std::string, std::string>& data, const std::string& key)
{
    auto it = data.find(key);
    return it == data.end() ? nullptr : &it->second;
}

bool Passes(const LobbyDirectory::Lobby& lobby, const LobbyFilter& filter)
{
    switch (filter.kind)
    {
    case LobbyFilter::Kind::String:
    {
        static const std::string kEmpty;
        const std::string* value = FindValue(lobby.data, filter.key);
        const int order = (value ? *value : kEmpty).compare(filter.text);
        return Satisfies(filter.comparison, order < 0 ? -1 : (order > 0 ? 1 : 0));
    }
    case LobbyFilter::Kind::Number:
    {
        const std::string* value = FindValue(lobby.data, filter.key);
        int64_t number = 0;
        if (!value || !ParseWholeNumber(*value, number))
            return false;
        const int order = number < filter.number ? -1 : (number > filter.number ? 1 : 0);
        return Satisfies(filter.comparison, order);
    }
    case LobbyFilter::Kind::SlotsAvailable:
        return static_cast<int64_t>(lobby.memberLimit) -
                   static_cast<int64_t>(lobby.members.size()) >=
               filter.number;
    case LobbyFilter::Kind::NearValue:
        return true;
    }
    return true;
}

// Sort key of a near-value filter: lobbies without a number go last.
uint64_t NearDistance(const LobbyDirectory::Lobby& lobby, const LobbyFilter& filter)
{
    const std::string* value = FindValue(lobby.data, filter.key);
    int64_t number = 0;
    if (!value || !ParseWholeNumber(*value, number))
        return std::numeric_limits<uint64_t>::max();
    const int64_t target = filter.number;
    // The unsigned difference is exact for any two 64-bit values.
    return number >= target ? static_cast<uint64_t>(number) - static_cast<uint64_t>(target)
                            : static_cast<uint64_t>(target) - static_cast<uint64_t>(number);
}

} // namespace

LobbyDirectory::LobbyDirectory(Hub& hub) : m_hub(hub) {}

CallHandle LobbyDirectory::Queue(Request request)
{
    request.call = CallbackPump::Instance().NewCallHandle();
    const CallHandle call = request.call;
    m_requests.push_back(std::move(request));
    return call;
}

CallHandle LobbyDirectory::QueueSearch(uint64_t userId, std::vector<LobbyFilter> filters)
{
    Request request{RequestKind::Search, kNoCall, userId, std::move(filters)};
    return Queue(std::move(request));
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
    for (const Request& request : requests)
    {
        if (!m_hub.GetUser(request.userId))
            continue;
        switch (request.kind)
        {
        case RequestKind::Search:
            ServeSearch(request);
            break;
        case RequestKind::Create:
            ServeCreate(request);
            break;
        case RequestKind::Join:
            ServeJoin(request);
            break;
        }
    }
}

std::vector<uint64_t> LobbyDirectory::Search(const std::vector<LobbyFilter>& filters) const
{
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
        if (lobby.type != kLobbyPublic || !lobby.joinable || lobby.members.empty() ||
            lobby.members.size() >= static_cast<size_t>(lobby.memberLimit))
            continue;
        const bool passes =
            std::all_of(filters.begin(), filters.end(),
                        [&lobby](const LobbyFilter& filter) { return Passes(lobby, filter); });
        if (!passes)
            continue;
        Candidate candidate{id, {}};
        for (const LobbyFilter& filter : filters)
        {
            if (filter.kind == LobbyFilter::Kind::NearValue)
                candidate.distances.push_back(NearDistance(lobby, filter));
        }
        candidates.push_back(std::move(candidate));
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b)
                     { return a.distances < b.distances; });
    std::vector<uint64_t> ids;
    for (const Candidate& candidate : candidates)
    {
        if (ids.size() >= LobbyService::kMaxResults)
            break;
        ids.push_back(candidate.id);
    }
    return ids;
}

void LobbyDirectory::ServeSearch(const Request& request)
{
    User* user = m_hub.GetUser(request.userId);
    const bool fails = m_hub.GetScript().lobbySearchFails;
    std::vector<uint64_t> ids = fails ? std::vector<uint64_t>() : Search(request.filters);
    const uint32_t count = static_cast<uint32_t>(ids.size());
    user->GetLobbies().SetSearchResults(std::move(ids));
    CallbackPump::Instance().CompleteCall(request.call, LobbyListResult{count}, fails);
}

void LobbyDirectory::ServeCreate(const Request& request)
{
    User* user = m_hub.GetUser(request.userId);
    int32_t result = kResultOk;
    if (!user->IsLoggedOn())
        result = kResultNoConnection;
    else if (request.type != kLobbyPrivate && request.type != kLobbyFriendsOnly &&
             request.type != kLobbyPublic)
        result = kResultInvalidParam;
    else if (request.memberLimit < 1 || request.memberLimit > LobbyService::kMaxMembers)
        result = kResultInvalidParam;
    else if (m_hub.GetScript().createLobbyResult != kResultOk)
        result = m_hub.GetScript().createLobbyResult;
    else if (m_lobbies.size() >= kMaxLobbies)
        result = kResultLimitExceeded;
    if (result != kResultOk)
    {
        CallbackPump::Instance().CompleteCall(request.call, LobbyCreateResult{result, 0});
        return;
    }

    Lobby lobby;
    lobby.id = kLobbyIdBase | m_nextNumber++;
    lobby.type = request.type;
    lobby.memberLimit = request.memberLimit;
    lobby.owner = request.userId;
    lobby.members.push_back(request.userId);
    const uint64_t id = lobby.id;
    m_lobbies.emplace(id, std::move(lobby));
    Log(2, kLogSteam, "Online stand-in: lobby %llx created", static_cast<unsigned long long>(id));
    CallbackPump::Instance().CompleteCall(request.call, LobbyCreateResult{kResultOk, id});
}

void LobbyDirectory::ServeJoin(const Request& request)
{
    User* user = m_hub.GetUser(request.userId);
    Lobby* lobby = Find(request.lobbyId);
    int32_t response = kEnterOk;
    if (!user->IsLoggedOn())
        response = kEnterError;
    else if (!lobby)
        response = kEnterNoSuchLobby;
    else if (std::find(lobby->members.begin(), lobby->members.end(), request.userId) !=
             lobby->members.end())
        response = kEnterOk;
    else if (!lobby->joinable ||
             (lobby->type == kLobbyPrivate && lobby->invited.count(request.userId) == 0))
        response = kEnterNotAllowed;
    else if (lobby->members.size() >= static_cast<size_t>(lobby->memberLimit))
        response = kEnterFull;
    else
    {
        lobby->members.push_back(request.userId);
        lobby->invited.erase(request.userId);
        PostToMembers(
            *lobby, LobbyMembersChanged{lobby->id, request.userId, request.userId, kMemberEntered},
            request.userId);
    }
    CallbackPump::Instance().CompleteCall(request.call,
                                          LobbyEnterResult{request.lobbyId, response});
}

LobbyDirectory::Lobby* LobbyDirectory::Find(uint64_t lobbyId)
{
    auto it = m_lobbies.find(lobbyId);
    return it == m_lobbies.end() ? nullptr : &it->second;
}

const LobbyDirectory::Lobby* LobbyDirectory::Find(uint64_t lobbyId) const
{
    auto it = m_lobbies.find(lobbyId);
    return it == m_lobbies.end() ? nullptr : &it->second;
}

bool LobbyDirectory::IsMember(uint64_t lobbyId, uint64_t userId) const
{
    const Lobby* lobby = Find(lobbyId);
    return lobby && userId != 0 &&
           std::find(lobby->members.begin(), lobby->members.end(), userId) != lobby->members.end();
}

void LobbyDirectory::Leave(uint64_t lobbyId, uint64_t userId, uint32_t changes)
{
    Lobby* lobby = Find(lobbyId);
    if (!lobby)
        return;
    auto member = std::find(lobby->members.begin(), lobby->members.end(), userId);
    if (member == lobby->members.end())
        return;
    lobby->members.erase(member);
    lobby->memberData.erase(userId);
    if (lobby->members.empty())
    {
        m_lobbies.erase(lobbyId);
        return;
    }
    PostToMembers(*lobby, LobbyMembersChanged{lobbyId, userId, userId, changes});
    if (lobby->owner == userId)
    {
        lobby->owner = lobby->members.front();
        PostToMembers(*lobby, LobbyDataChanged{lobbyId, lobbyId, 1});
    }
}

bool LobbyDirectory::RemoveMember(uint64_t lobbyId, uint64_t memberId)
{
    if (!IsMember(lobbyId, memberId))
        return false;
    CallbackPump::Instance().PostTo(memberId, RemovedFromLobby{lobbyId, 0});
    Leave(lobbyId, memberId, kMemberRemoved);
    return true;
}

void LobbyDirectory::ForgetUser(uint64_t userId)
{
    std::vector<uint64_t> held;
    for (auto& [id, lobby] : m_lobbies)
    {
        lobby.invited.erase(userId);
        if (IsMember(id, userId))
            held.push_back(id);
    }
    for (uint64_t id : held)
        Leave(id, userId, kMemberLeft | kMemberDisconnected);
    std::erase_if(m_requests,
                  [userId](const Request& request) { return request.userId == userId; });
}

} // namespace online
