#include "platform/online/ServiceCore.h"

#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "core/Timer.h"
#include "platform/online/Settings.h"

namespace online
{

using namespace wire;

struct ServiceCore::Connection
{
    ConnectionId id = 0;
    // The admitted user, 0 during the handshake.
    uint64_t userId = 0;
    FrameCutter input;
    std::vector<uint8_t> output;
    Direction receive;
    Direction send;
    bool closing = false;
    double tokens = 0.0;
    uint64_t lastRefill = 0;
    uint64_t lastHeard = 0;
    uint64_t openedAt = 0;
};

struct ServiceCore::Member
{
    uint64_t id = 0;
    ConnectionId connection = 0;
    std::string personaName;
    bool loggedOn = false;
    uint8_t peerKey[kKeySize] = {};
    uint8_t registerKey[kKeySize] = {};
    uint64_t registerCounter = 0;
    bool addressKnown = false;
    uint32_t address = 0;
    uint16_t port = 0;
    std::map<std::string, std::string> presence;
    // Users that looked this one up: they hear when it goes.
    std::set<uint64_t> watchers;
};

namespace
{
constexpr size_t kMaxPresenceKeys = 20;
constexpr size_t kMaxPresenceKey = 64;
constexpr size_t kMaxPresenceValue = 256;

std::vector<uint8_t> ServiceCoreBody(const std::function<void(Writer&)>& write)
{
    std::vector<uint8_t> body;
    Writer writer(body);
    write(writer);
    return body;
}

std::vector<uint8_t> Answer(bool yes)
{
    return {static_cast<uint8_t>(yes ? 1 : 0)};
}

std::vector<uint8_t> Value(bool found, const std::string& value)
{
    return ServiceCoreBody(
        [&](Writer& w)
        {
            w.U8(found ? 1 : 0);
            w.Str16(found ? value : std::string());
        });
}

uint64_t RealClock()
{
    return GetMicroseconds();
}
} // namespace

ServiceCore::ServiceCore(const ServiceLimits& limits, Clock clock)
    : m_limits(limits), m_clock(clock ? std::move(clock) : Clock(&RealClock)),
      m_lobbies(*this, limits.maxLobbies, limits.maxStoredBytes)
{
    InitCrypto();
    NewKeyPair(m_keys);
}

ServiceCore::~ServiceCore()
{
    Wipe(&m_keys, sizeof(m_keys));
}

ServiceCore::Connection* ServiceCore::FindConnection(ConnectionId id)
{
    auto it = m_connections.find(id);
    return it == m_connections.end() ? nullptr : it->second.get();
}

const ServiceCore::Connection* ServiceCore::FindConnection(ConnectionId id) const
{
    auto it = m_connections.find(id);
    return it == m_connections.end() ? nullptr : it->second.get();
}

ServiceCore::Member* ServiceCore::FindMember(uint64_t userId)
{
    auto it = m_users.find(userId);
    return it == m_users.end() ? nullptr : it->second.get();
}

bool ServiceCore::Accept(ConnectionId id)
{
    if (m_connections.size() >= m_limits.maxConnections || m_connections.count(id) != 0)
    {
        Log(kLogInfo, kLogSteam, "Lobby service: connection %llu refused: too many connections",
            static_cast<unsigned long long>(id));
        return false;
    }
    auto connection = std::make_unique<Connection>();
    connection->id = id;
    connection->openedAt = connection->lastHeard = connection->lastRefill = m_clock();
    connection->tokens = m_limits.requestBurst;
    m_connections.emplace(id, std::move(connection));
    return true;
}

void ServiceCore::Receive(ConnectionId id, const uint8_t* bytes, size_t size)
{
    Connection* connection = FindConnection(id);
    if (!connection || connection->closing)
    {
        return;
    }
    connection->input.Append(bytes, size);
    connection->lastHeard = m_clock();
    ServeFrames(*connection);
}

bool ServiceCore::WantsInput(ConnectionId id) const
{
    const Connection* connection = FindConnection(id);
    if (!connection || connection->closing)
    {
        return false;
    }
    // Reading stops while whole requests wait, so one user's backlog stays
    // in its own socket buffer.
    return connection->input.GetBufferedSize() < 2 * (kMaxFrame + 4) &&
           connection->output.size() < m_limits.maxOutputBytes && connection->tokens >= 1.0 &&
           connection->input.CountWholeFrames() < m_limits.maxPendingRequests;
}

void ServiceCore::ServeFrames(Connection& connection)
{
    while (!connection.closing)
    {
        const FrameCutter::Result cut = connection.input.Next();
        if (cut == FrameCutter::Result::NeedMore)
        {
            break;
        }
        if (cut == FrameCutter::Result::TooLong)
        {
            Drop(connection, "a frame longer than allowed");
            return;
        }
        if (cut == FrameCutter::Result::TooShort)
        {
            Drop(connection, "a frame shorter than its header");
            return;
        }
        if (connection.userId != 0 && connection.tokens < 1.0)
        {
            // Over the rate: the requests wait for Tick. A user that sends
            // more before its answers come does not wait for them.
            if (connection.input.CountWholeFrames() > m_limits.maxPendingRequests)
            {
                Drop(connection, "too many requests at once");
            }
            break;
        }
        Opened frame;
        const OpenResult result =
            OpenFrame(connection.userId != 0 ? &connection.receive : nullptr,
                      connection.input.Frame(), connection.input.FrameSize(), frame);
        if (result != OpenResult::Ok)
        {
            std::string why = std::string("a frame ") + Describe(result);
            Drop(connection, why.c_str());
            return;
        }
        bool keep = false;
        if (connection.userId == 0)
        {
            keep = HandleHello(connection, frame);
        }
        else
        {
            connection.tokens -= 1.0;
            Member* member = FindMember(connection.userId);
            keep = member && HandleRequest(connection, *member, frame);
        }
        if (!keep)
        {
            return;
        }
        connection.input.Consume();
    }
    if (!connection.closing && connection.output.size() > m_limits.maxOutputBytes)
    {
        Drop(connection, "answers not taken");
    }
}

bool ServiceCore::HandleHello(Connection& connection, const Opened& frame)
{
    if (frame.kind != kHello)
    {
        Drop(connection, "a first frame that is not Hello");
        return false;
    }
    Reader reader(frame.body, frame.size);
    const uint64_t userId = reader.U64();
    const bool loggedOn = reader.U8() != 0;
    const std::string name = reader.Str8(Settings::kMaxPersonaName);
    uint8_t linkKey[kKeySize];
    uint8_t peerKey[kKeySize];
    reader.Bytes(linkKey, kKeySize);
    reader.Bytes(peerKey, kKeySize);
    if (!reader.Done() || userId == 0)
    {
        Refuse(connection, kRefusedMalformed, "a malformed Hello");
        return false;
    }
    if (m_users.count(userId) != 0)
    {
        Refuse(connection, kRefusedIdInUse, "its user id is already admitted");
        return false;
    }
    if (m_users.size() >= m_limits.maxUsers)
    {
        Refuse(connection, kRefusedFull, "the service holds its most users");
        return false;
    }
    uint8_t sendKey[kKeySize];
    if (!ServiceLinkKeys(m_keys, linkKey, connection.receive.key, sendKey))
    {
        Refuse(connection, kRefusedMalformed, "an unusable key");
        return false;
    }
    // Welcome goes out before any sealed frame.
    std::vector<uint8_t> body = ServiceCoreBody(
        [&](Writer& w)
        {
            w.Bytes(m_keys.publicKey, kKeySize);
            w.U16(m_datagramPort);
        });
    AppendPlainFrame(kWelcome, body, connection.output);
    std::memcpy(connection.send.key, sendKey, kKeySize);
    Wipe(sendKey, sizeof(sendKey));

    auto member = std::make_unique<Member>();
    member->id = userId;
    member->connection = connection.id;
    member->personaName = SanitisePersonaName(name);
    member->loggedOn = loggedOn;
    std::memcpy(member->peerKey, peerKey, kKeySize);
    SubKey(connection.receive.key, "register", member->registerKey);
    m_users.emplace(userId, std::move(member));
    connection.userId = userId;
    Log(kLogInfo, kLogSteam, "Lobby service: user %llu admitted on connection %llu",
        static_cast<unsigned long long>(userId), static_cast<unsigned long long>(connection.id));
    return true;
}

void ServiceCore::Send(Connection& connection, uint8_t kind, const std::vector<uint8_t>& body)
{
    AppendSealedFrame(connection.send, kind, body, connection.output);
}

void ServiceCore::Notify(uint64_t userId, uint8_t kind, const std::vector<uint8_t>& body)
{
    Member* member = FindMember(userId);
    Connection* connection = member ? FindConnection(member->connection) : nullptr;
    if (!connection || connection->closing)
    {
        return;
    }
    Send(*connection, kind, body);
    if (connection->output.size() > m_limits.maxOutputBytes)
    {
        Drop(*connection, "notices not taken");
    }
}

void ServiceCore::Refuse(Connection& connection, uint8_t reason, const char* why)
{
    Log(kLogInfo, kLogSteam, "Lobby service: connection %llu refused: %s",
        static_cast<unsigned long long>(connection.id), why);
    AppendPlainFrame(kRefused, {reason}, connection.output);
    connection.closing = true;
}

void ServiceCore::Drop(Connection& connection, const char* why)
{
    Log(kLogAlways, kLogSteam, "Lobby service: closing connection %llu (user %llu): %s",
        static_cast<unsigned long long>(connection.id),
        static_cast<unsigned long long>(connection.userId), why);
    connection.closing = true;
    connection.output.clear();
    const uint64_t userId = connection.userId;
    connection.userId = 0;
    if (userId != 0)
    {
        Dismiss(userId);
    }
}

void ServiceCore::Dismiss(uint64_t userId)
{
    auto it = m_users.find(userId);
    if (it == m_users.end())
    {
        return;
    }
    const std::set<uint64_t> watchers = it->second->watchers;
    m_users.erase(it);
    for (auto& [id, member] : m_users)
    {
        member->watchers.erase(userId);
    }
    m_lobbies.ForgetUser(userId);
    m_tickets.Retire(userId);
    std::vector<uint8_t> gone = ServiceCoreBody([&](Writer& w) { w.U64(userId); });
    for (uint64_t watcher : watchers)
    {
        Notify(watcher, kNoteUserGone, gone);
    }
    Log(kLogInfo, kLogSteam, "Lobby service: user %llu left",
        static_cast<unsigned long long>(userId));
}

void ServiceCore::TakeOutput(ConnectionId id, std::vector<uint8_t>& out)
{
    Connection* connection = FindConnection(id);
    if (!connection)
    {
        return;
    }
    out.insert(out.end(), connection->output.begin(), connection->output.end());
    connection->output.clear();
    // Room again: serve what waited for it.
    ServeFrames(*connection);
}

bool ServiceCore::HasOutput(ConnectionId id) const
{
    const Connection* connection = FindConnection(id);
    return connection && !connection->output.empty();
}

bool ServiceCore::ShouldClose(ConnectionId id) const
{
    const Connection* connection = FindConnection(id);
    return !connection || connection->closing;
}

void ServiceCore::Closed(ConnectionId id)
{
    auto it = m_connections.find(id);
    if (it == m_connections.end())
    {
        return;
    }
    const uint64_t userId = it->second->userId;
    m_connections.erase(it);
    if (userId != 0)
    {
        Dismiss(userId);
    }
}

std::vector<ServiceCore::ConnectionId> ServiceCore::GetConnections() const
{
    std::vector<ConnectionId> ids;
    for (const auto& [id, connection] : m_connections)
    {
        ids.push_back(id);
    }
    return ids;
}

void ServiceCore::ReceiveDatagram(uint32_t address, uint16_t port, const uint8_t* bytes,
                                  size_t size)
{
    if (size != kRegisterSize || bytes[0] != kDatagramRegister || bytes[1] != kVersion)
    {
        return;
    }
    Reader reader(bytes + 2, size - 2);
    const uint64_t userId = reader.U64();
    const uint64_t counter = reader.U64();
    Member* member = FindMember(userId);
    if (!member || counter <= member->registerCounter ||
        !CheckMac(member->registerKey, bytes, kRegisterSize - kMacSize,
                  bytes + kRegisterSize - kMacSize))
    {
        return;
    }
    member->registerCounter = counter;
    member->addressKnown = true;
    member->address = address;
    member->port = port;
}

void ServiceCore::Tick()
{
    const uint64_t now = m_clock();
    std::vector<Connection*> due;
    for (auto& [id, connection] : m_connections)
    {
        if (connection->closing)
        {
            continue;
        }
        if (connection->userId == 0)
        {
            if (now - connection->openedAt > m_limits.handshakeTimeoutMicroseconds)
            {
                due.push_back(connection.get());
            }
            continue;
        }
        if (now - connection->lastHeard > m_limits.userTimeoutMicroseconds)
        {
            due.push_back(connection.get());
            continue;
        }
        const double elapsed = static_cast<double>(now - connection->lastRefill) / 1e6;
        connection->lastRefill = now;
        connection->tokens = std::min<double>(
            m_limits.requestBurst, connection->tokens + elapsed * m_limits.requestsPerSecond);
        if (connection->tokens >= 1.0)
        {
            ServeFrames(*connection);
        }
    }
    for (Connection* connection : due)
    {
        Drop(*connection, connection->userId == 0 ? "no Hello in time" : "silent for too long");
    }
}

bool ServiceCore::HandleRequest(Connection& connection, Member& member, const Opened& frame)
{
    Reader in(frame.body, frame.size);
    const uint64_t me = member.id;
    uint8_t replyKind = kAnswer;
    std::vector<uint8_t> reply;
    switch (frame.kind)
    {
    case kSync:
        replyKind = kSyncDone;
        break;
    case kBye:
        replyKind = kByeDone;
        break;
    case kAddressCheck:
        replyKind = kAddressState;
        reply = Answer(member.addressKnown);
        break;
    case kSearch:
    {
        const size_t count = in.U8();
        std::vector<LobbyFilter> filters;
        if (count > LobbyBook::kMaxFilters)
        {
            Drop(connection, "a search with too many filters");
            return false;
        }
        for (size_t i = 0; i < count && !in.Failed(); ++i)
        {
            LobbyFilter filter;
            const uint8_t kind = in.U8();
            filter.key = in.Str8(LobbyBook::kMaxKeyLength);
            filter.text = in.Str16(LobbyBook::kMaxValueLength);
            filter.number = in.I32();
            filter.comparison = in.I32();
            if (kind > static_cast<uint8_t>(LobbyFilter::Kind::SlotsAvailable))
            {
                Drop(connection, "a search filter of unknown kind");
                return false;
            }
            filter.kind = static_cast<LobbyFilter::Kind>(kind);
            filters.push_back(std::move(filter));
        }
        if (!in.Done())
        {
            break;
        }
        const std::vector<uint64_t> ids =
            member.loggedOn ? m_lobbies.Search(filters) : std::vector<uint64_t>();
        replyKind = kSearchResult;
        reply = ServiceCoreBody(
            [&](Writer& w)
            {
                w.U8(static_cast<uint8_t>(ids.size()));
                for (uint64_t id : ids)
                {
                    w.U64(id);
                }
            });
        break;
    }
    case kCreate:
    {
        const int32_t type = in.I32();
        const int32_t limit = in.I32();
        if (!in.Done())
        {
            break;
        }
        uint64_t lobbyId = 0;
        const int32_t result = m_lobbies.Create(me, type, limit, lobbyId);
        replyKind = kCreateResult;
        reply = ServiceCoreBody(
            [&](Writer& w)
            {
                w.I32(result);
                w.U64(lobbyId);
            });
        break;
    }
    case kJoin:
    {
        const uint64_t lobbyId = in.U64();
        if (!in.Done())
        {
            break;
        }
        const int32_t response = m_lobbies.Join(me, lobbyId);
        replyKind = kJoinResult;
        reply = ServiceCoreBody([&](Writer& w) { w.I32(response); });
        break;
    }
    case kLeave:
    {
        const uint64_t lobbyId = in.U64();
        if (!in.Done())
        {
            break;
        }
        m_lobbies.Leave(lobbyId, me, kMemberLeft);
        reply = Answer(true);
        break;
    }
    case kGetMembers:
    {
        const uint64_t lobbyId = in.U64();
        if (!in.Done())
        {
            break;
        }
        LobbyMembers members;
        const bool isMember = m_lobbies.GetMembers(me, lobbyId, members);
        replyKind = kMembers;
        reply = ServiceCoreBody(
            [&](Writer& w)
            {
                w.U8(isMember ? 1 : 0);
                w.U64(members.owner);
                w.I32(members.memberLimit);
                w.U16(static_cast<uint16_t>(members.members.size()));
                for (uint64_t id : members.members)
                {
                    w.U64(id);
                }
            });
        break;
    }
    case kGetLobbyData:
    {
        const uint64_t lobbyId = in.U64();
        const std::string key = in.Str8(LobbyBook::kMaxKeyLength);
        if (!in.Done())
        {
            break;
        }
        std::string value;
        const bool found = m_lobbies.GetLobbyData(lobbyId, key, value);
        replyKind = kValue;
        reply = Value(found, value);
        break;
    }
    case kGetMemberData:
    {
        const uint64_t lobbyId = in.U64();
        const uint64_t memberId = in.U64();
        const std::string key = in.Str8(LobbyBook::kMaxKeyLength);
        if (!in.Done())
        {
            break;
        }
        std::string value;
        const bool found = m_lobbies.GetMemberData(lobbyId, memberId, key, value);
        replyKind = kValue;
        reply = Value(found, value);
        break;
    }
    case kSetLobbyData:
    case kSetMemberData:
    {
        const uint64_t lobbyId = in.U64();
        const std::string key = in.Str8(LobbyBook::kMaxKeyLength);
        const std::string value = in.Str16(LobbyBook::kMaxValueLength);
        if (!in.Done())
        {
            break;
        }
        reply =
            Answer(frame.kind == kSetLobbyData ? m_lobbies.SetLobbyData(me, lobbyId, key, value)
                                               : m_lobbies.SetMemberData(me, lobbyId, key, value));
        break;
    }
    case kSetMemberLimit:
    case kSetLobbyType:
    {
        const uint64_t lobbyId = in.U64();
        const int32_t value = in.I32();
        if (!in.Done())
        {
            break;
        }
        reply = Answer(frame.kind == kSetMemberLimit ? m_lobbies.SetMemberLimit(me, lobbyId, value)
                                                     : m_lobbies.SetLobbyType(me, lobbyId, value));
        break;
    }
    case kSetJoinable:
    {
        const uint64_t lobbyId = in.U64();
        const bool joinable = in.U8() != 0;
        if (!in.Done())
        {
            break;
        }
        reply = Answer(m_lobbies.SetJoinable(me, lobbyId, joinable));
        break;
    }
    case kInvite:
    {
        const uint64_t lobbyId = in.U64();
        const uint64_t inviteeId = in.U64();
        if (!in.Done())
        {
            break;
        }
        reply = Answer(m_lobbies.Invite(me, lobbyId, inviteeId));
        break;
    }
    case kLobbyExists:
    {
        const uint64_t lobbyId = in.U64();
        if (!in.Done())
        {
            break;
        }
        reply = Answer(m_lobbies.Find(lobbyId) != nullptr);
        break;
    }
    case kIsMember:
    {
        const uint64_t userId = in.U64();
        const uint64_t lobbyId = in.U64();
        if (!in.Done())
        {
            break;
        }
        reply = Answer(m_lobbies.IsMember(lobbyId, userId));
        break;
    }
    case kGetPersona:
    {
        const uint64_t userId = in.U64();
        if (!in.Done())
        {
            break;
        }
        const Member* other = FindMember(userId);
        replyKind = kValue;
        reply = Value(other != nullptr, other ? other->personaName : std::string());
        break;
    }
    case kSetPersona:
    {
        const std::string name = SanitisePersonaName(in.Str8(Settings::kMaxPersonaName));
        if (!in.Done())
        {
            break;
        }
        const bool changed = !name.empty() && name != member.personaName;
        if (changed)
        {
            member.personaName = name;
            std::vector<uint8_t> note = ServiceCoreBody(
                [&](Writer& w)
                {
                    w.U64(me);
                    w.I32(kPersonaChangedName);
                });
            std::vector<uint64_t> everyone;
            for (const auto& [id, user] : m_users)
            {
                everyone.push_back(id);
            }
            for (uint64_t id : everyone)
            {
                Notify(id, kNotePersona, note);
            }
        }
        reply = Answer(changed);
        break;
    }
    case kSetPresence:
    {
        const std::string key = in.Str8(kMaxPresenceKey);
        const std::string value = in.Str16(kMaxPresenceValue);
        if (!in.Done())
        {
            break;
        }
        bool accepted = !key.empty();
        if (accepted && value.empty())
        {
            member.presence.erase(key);
        }
        else if (accepted && member.presence.count(key) == 0 &&
                 member.presence.size() >= kMaxPresenceKeys)
        {
            accepted = false;
        }
        else if (accepted)
        {
            member.presence[key] = value;
        }
        reply = Answer(accepted);
        break;
    }
    case kGetPresence:
    {
        const uint64_t userId = in.U64();
        const std::string key = in.Str8(kMaxPresenceKey);
        if (!in.Done())
        {
            break;
        }
        const Member* other = FindMember(userId);
        std::string value;
        if (other)
        {
            auto it = other->presence.find(key);
            if (it != other->presence.end())
            {
                value = it->second;
            }
        }
        replyKind = kValue;
        reply = Value(!value.empty(), value);
        break;
    }
    case kIssueTicket:
    {
        if (!in.Done())
        {
            break;
        }
        uint8_t ticket[TicketBook::kTicketSize] = {};
        const TicketHandle handle = member.loggedOn ? m_tickets.Issue(me, ticket) : kNoTicket;
        replyKind = kTicket;
        reply = ServiceCoreBody(
            [&](Writer& w)
            {
                w.U32(handle);
                w.Bytes(ticket, sizeof(ticket));
            });
        Wipe(ticket, sizeof(ticket));
        break;
    }
    case kCancelTicket:
    {
        const TicketHandle handle = in.U32();
        if (!in.Done())
        {
            break;
        }
        m_tickets.Cancel(me, handle);
        reply = Answer(true);
        break;
    }
    case kCheckTicket:
    {
        const uint64_t presentedFor = in.U64();
        uint8_t ticket[TicketBook::kTicketSize];
        in.Bytes(ticket, sizeof(ticket));
        if (!in.Done())
        {
            break;
        }
        uint64_t ownerId = 0;
        const int32_t response = TicketBook::HasTicketShape(ticket, sizeof(ticket))
                                     ? m_tickets.Judge(
                                           me, ticket, presentedFor,
                                           [this](uint64_t issuerId)
                                           {
                                               const Member* issuer = FindMember(issuerId);
                                               return issuer && issuer->loggedOn;
                                           },
                                           ownerId)
                                     : kTicketInvalid;
        replyKind = kVerdict;
        reply = ServiceCoreBody(
            [&](Writer& w)
            {
                w.I32(response);
                w.U64(ownerId);
            });
        break;
    }
    case kLookUp:
    {
        const uint64_t userId = in.U64();
        if (!in.Done())
        {
            break;
        }
        Member* other = userId != me ? FindMember(userId) : nullptr;
        const bool found = other && other->addressKnown && other->loggedOn;
        if (found)
        {
            other->watchers.insert(me);
        }
        replyKind = kPeerEntry;
        reply = ServiceCoreBody(
            [&](Writer& w)
            {
                w.U64(userId);
                w.U8(found ? 1 : 0);
                const uint32_t address = found ? other->address : 0;
                w.Bytes(reinterpret_cast<const uint8_t*>(&address), 4);
                w.U16(found ? other->port : 0);
                uint8_t key[kKeySize] = {};
                if (found)
                {
                    std::memcpy(key, other->peerKey, kKeySize);
                }
                w.Bytes(key, kKeySize);
            });
        break;
    }
    default:
        Drop(connection, "a request of unknown kind");
        return false;
    }
    if (!in.Done())
    {
        Drop(connection, "a malformed request");
        return false;
    }
    Send(connection, replyKind, reply);
    if (frame.kind == kBye)
    {
        connection.closing = true;
        connection.userId = 0;
        Dismiss(me);
        return false;
    }
    return true;
}

bool ServiceCore::IsLoggedOn(uint64_t userId) const
{
    auto it = m_users.find(userId);
    return it != m_users.end() && it->second->loggedOn;
}

bool ServiceCore::IsKnown(uint64_t userId) const
{
    return m_users.count(userId) != 0;
}

void ServiceCore::Tell(uint64_t userId, const LobbyMembersChanged& event)
{
    Notify(userId, kNoteMembers,
           ServiceCoreBody(
               [&](Writer& w)
               {
                   w.U64(event.lobbyId);
                   w.U64(event.userChanged);
                   w.U64(event.changedBy);
                   w.U32(event.changes);
               }));
}

void ServiceCore::Tell(uint64_t userId, const LobbyDataChanged& event)
{
    Notify(userId, kNoteData,
           ServiceCoreBody(
               [&](Writer& w)
               {
                   w.U64(event.lobbyId);
                   w.U64(event.memberId);
                   w.U8(event.success);
               }));
}

void ServiceCore::Tell(uint64_t userId, const RemovedFromLobby& event)
{
    Notify(userId, kNoteRemoved,
           ServiceCoreBody(
               [&](Writer& w)
               {
                   w.U64(event.lobbyId);
                   w.U64(event.removedBy);
               }));
}

void ServiceCore::Tell(uint64_t userId, const LobbyInviteReceived& event)
{
    Notify(userId, kNoteInvite,
           ServiceCoreBody(
               [&](Writer& w)
               {
                   w.U64(event.inviterId);
                   w.U64(event.lobbyId);
               }));
}

} // namespace online
