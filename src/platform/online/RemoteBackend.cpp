/*
 * Serves the hub's lobby, ticket, persona and presence calls by asking a remote service, over one
 * ServiceLink per admitted user. Most questions block: Body encodes the fields, Call sends them
 * and waits for one kind of answer, and the reader's Done decides whether that answer is believed.
 * Searches, creations, joins and ticket checks are queued instead and answered from Serve, which
 * posts their results to the CallbackPump. A user must pass Admit first; without a link, calls
 * fail as if the service had not answered. m_transport is opened and closed alongside the links
 * and learns peer addresses through Serve.
 */
#include "platform/online/RemoteBackend.h"

#include <cstring>

#include <arpa/inet.h>

#include "core/Log.h"
#include "core/Thread.h"
#include "platform/online/CallbackPump.h"
#include "platform/online/Callbacks.h"
#include "platform/online/Hub.h"
#include "platform/online/LobbyService.h"
#include "platform/online/Settings.h"
#include "platform/online/TicketBook.h"
#include "platform/online/User.h"

namespace online
{

using namespace wire;

namespace
{
// Runs the writer at once and returns the finished bytes, so lambdas given to it may capture
// locals by reference. The order of the writes is the order of the fields on the wire.
std::vector<uint8_t> Body(const std::function<void(Writer&)>& write)
{
    std::vector<uint8_t> body;
    Writer writer(body);
    write(writer);
    return body;
}

bool IsLoopback(uint32_t networkOrder)
{
    // The first octet is the top byte only in host order, hence ntohl: 0x7F000001 shifted down by
    // 24 is 0x7F, which is 127.
    return (ntohl(networkOrder) >> 24) == 127;
}
} // namespace

RemoteBackend::RemoteBackend(Hub& hub, const std::string& service) : m_hub(hub), m_service(service)
{
    if (!ParseServiceAddress(service, m_address, m_port))
    {
        // A bad address is only logged here; users are turned away later, in Admit, which refuses
        // while the port is 0.
        Log(kLogAlways, kLogSteam, "The online service \"%s\" is no address:port", service.c_str());
    }
}

RemoteBackend::~RemoteBackend()
{
    for (auto& [id, link] : m_links)
    {
        link->Close();
        m_transport.Close(id);
    }
}

// Brings a user online in steps that each need the one before: open the peer socket, log on over
// the link with the public key, then prove the peer address by datagram. The link enters m_links
// only after all three. A second Admit for the same user is refused before anything is touched, so
// it cannot tear down the running link.
bool RemoteBackend::Admit(User& user)
{
    const uint64_t userId = user.GetId();
    if (m_port == 0 || !InitCrypto() || m_links.count(userId) != 0)
    {
        return false;
    }
    KeyPair keys;
    NewKeyPair(keys);
    // Peer packets leave from the interface the service is reached on, so
    // the address the service sees is one its other users can reach.
    const bool opened =
        m_transport.Open(userId, IsLoopback(m_address) ? m_address : INADDR_ANY, keys);
    auto link = std::make_unique<ServiceLink>();
    uint8_t refusal = 0;
    uint16_t datagramPort = 0;
    // Short-circuits when the transport did not open, so the service never hears of a user who
    // could not receive peer packets.
    const bool admitted =
        opened && link->Open(m_address, m_port, userId, user.IsLoggedOn(), user.GetPersonaName(),
                             keys.publicKey, refusal, datagramPort);
    // Both users of the keys have had them by now, so the local copy, private half included, is
    // erased on success and failure alike.
    Wipe(&keys, sizeof(keys));
    if (!admitted || !Register(userId, *link, datagramPort))
    {
        link->Close();
        m_transport.Close(userId);
        return false;
    }
    // The handler holds the user's id by value and this backend by pointer, so the link must not
    // outlive the backend; m_links owns it.
    link->SetNoticeHandler([this, userId](uint8_t kind, Reader& body)
                           { return OnNotice(userId, kind, body); });
    m_links.emplace(userId, std::move(link));
    return true;
}

// Tells the service where this user's peer packets come from, by sending it a datagram from the
// peer socket and then asking over the link whether one was heard. A failed question ends the
// attempt at once, since only datagrams are expected to get lost.
bool RemoteBackend::Register(uint64_t userId, ServiceLink& link, uint16_t datagramPort)
{
    std::vector<uint8_t> answer;
    for (int attempt = 0; attempt < kRegisterTries; ++attempt)
    {
        // Laid out as kind, version, user id, counter, then the MAC in the last kMacSize bytes.
        // The MAC is computed over everything in front of it, so it has to be written last.
        uint8_t datagram[kRegisterSize];
        datagram[0] = kDatagramRegister;
        datagram[1] = kVersion;
        std::vector<uint8_t> fields = Body(
            [&](Writer& w)
            {
                w.U64(userId);
                // Each try draws a new counter, so a repeated registration is not byte for byte
                // the previous one.
                w.U64(link.NextRegisterCounter());
            });
        std::memcpy(datagram + 2, fields.data(), fields.size());
        Mac(link.GetRegisterKey(), datagram, kRegisterSize - kMacSize,
            datagram + kRegisterSize - kMacSize);
        m_transport.SendRaw(userId, m_address, datagramPort, datagram, sizeof(datagram));
        if (!link.Call(kAddressCheck, {}, kAddressState, answer) || answer.size() != 1)
        {
            return false;
        }
        if (answer[0] == 1)
        {
            return true;
        }
        // Datagrams may be lost; the next one follows shortly.
        Thread::Sleep(10);
    }
    Log(kLogAlways, kLogSteam, "Online user %llu: the lobby service never heard our peer address",
        static_cast<unsigned long long>(userId));
    return false;
}

// Removes each trace of the user: link, peer socket, queued requests and waiting ticket checks.
// Does no harm for a user without a link, so it can follow a failed Admit.
void RemoteBackend::Dismiss(uint64_t userId)
{
    auto it = m_links.find(userId);
    if (it != m_links.end())
    {
        it->second->Close();
        m_links.erase(it);
    }
    m_transport.Close(userId);
    m_requests.Forget(userId);
    std::erase_if(m_checks, [userId](const Check& check) { return check.checkerId == userId; });
}

ServiceLink* RemoteBackend::LinkOf(uint64_t userId)
{
    // The pointer is good until Dismiss erases the link, so it should be fetched again rather than
    // kept.
    auto it = m_links.find(userId);
    return it == m_links.end() ? nullptr : it->second.get();
}

bool RemoteBackend::Call(uint64_t userId, uint8_t kind, const std::vector<uint8_t>& body,
                         uint8_t answerKind, std::vector<uint8_t>& answer)
{
    ServiceLink* link = LinkOf(userId);
    return link && link->Call(kind, body, answerKind, answer);
}

// For questions answered by yes or no. No answer, a malformed one and a plain no all come back as
// false, so callers cannot tell a refusal from a lost connection.
bool RemoteBackend::Ask(uint64_t userId, uint8_t kind, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> answer;
    if (!Call(userId, kind, body, kAnswer, answer))
    {
        return false;
    }
    Reader reader(answer.data(), answer.size());
    const bool yes = reader.U8() == 1;
    return reader.Done() && yes;
}

// Like Ask, but the answer carries a text after its flag. An empty text with the flag set is a
// success. The text is read into a local first, so `value` is untouched whenever this returns
// false.
bool RemoteBackend::AskValue(uint64_t userId, uint8_t kind, const std::vector<uint8_t>& body,
                             std::string& value)
{
    std::vector<uint8_t> answer;
    if (!Call(userId, kind, body, kValue, answer))
    {
        return false;
    }
    Reader reader(answer.data(), answer.size());
    const bool found = reader.U8() == 1;
    std::string read = reader.Str16(LobbyBook::kMaxValueLength);
    if (!reader.Done() || !found)
    {
        return false;
    }
    value = std::move(read);
    return true;
}

// Turns a notice from the service into a callback for this user. Nothing is posted from a body
// that did not read cleanly, and the return value tells the link whether the notice was
// understood: an unknown kind gives false.
bool RemoteBackend::OnNotice(uint64_t userId, uint8_t kind, Reader& body)
{
    CallbackPump& pump = CallbackPump::Instance();
    switch (kind)
    {
    case kNoteMembers:
    {
        // Braces, not parentheses: a braced list is evaluated left to right, so the reads follow
        // the wire order. As function arguments they could run in any order and swap the ids. The
        // other events here rely on this too.
        LobbyMembersChanged event{body.U64(), body.U64(), body.U64(), body.U32()};
        if (body.Done())
        {
            pump.PostTo(userId, event);
        }
        break;
    }
    case kNoteData:
    {
        LobbyDataChanged event{body.U64(), body.U64(), body.U8()};
        if (body.Done())
        {
            pump.PostTo(userId, event);
        }
        break;
    }
    case kNoteRemoved:
    {
        RemovedFromLobby event{body.U64(), body.U64()};
        if (body.Done())
        {
            pump.PostTo(userId, event);
        }
        break;
    }
    case kNoteInvite:
    {
        LobbyInviteReceived event{body.U64(), body.U64()};
        if (body.Done())
        {
            pump.PostTo(userId, event);
        }
        break;
    }
    case kNotePersona:
    {
        PersonaChanged event{body.U64(), body.I32()};
        if (body.Done())
        {
            pump.PostTo(userId, event);
        }
        break;
    }
    case kNoteUserGone:
    {
        const uint64_t gone = body.U64();
        if (body.Done())
        {
            // No callback for this one: only the transport's knowledge of that peer is dropped,
            // and only for this user.
            m_transport.Forget(userId, gone);
        }
        break;
    }
    default:
        return false;
    }
    return body.Done();
}

CallHandle RemoteBackend::QueueSearch(uint64_t userId, std::vector<LobbyFilter> filters)
{
    return m_requests.QueueSearch(userId, std::move(filters));
}

CallHandle RemoteBackend::QueueCreate(uint64_t userId, int32_t type, int32_t memberLimit)
{
    return m_requests.QueueCreate(userId, type, memberLimit);
}

CallHandle RemoteBackend::QueueJoin(uint64_t userId, uint64_t lobbyId)
{
    return m_requests.QueueJoin(userId, lobbyId);
}

// One round of queued work, in order: lobby requests, ticket checks, peer look-ups, then the news
// of each link. Links are read last so that notices caused by the requests just served are picked
// up in the same round.
void RemoteBackend::Serve()
{
    for (const LobbyRequest& request : m_requests.Take())
    {
        ServeRequest(request);
    }
    std::vector<Check> checks;
    // Swapped out first, so a check queued while these are being served lands in the empty member
    // and waits for the next round instead of disturbing the loop.
    checks.swap(m_checks);
    for (const Check& check : checks)
    {
        ServeCheck(check);
    }

    // Peers asked for since the last Serve. The questions are posted, not
    // waited for: the answers are taken as they come, in this Serve or a
    // later one, so that look-ups (a stranger's datagrams ask for some) never
    // hold up a frame. A question that cannot be posted is asked again after
    // the transport's retry time.
    std::vector<std::pair<uint64_t, uint64_t>> lookups;
    m_transport.TakeLookups(lookups);
    for (const auto& lookup : lookups)
    {
        const uint64_t owner = lookup.first;
        const uint64_t wanted = lookup.second;
        ServiceLink* link = LinkOf(owner);
        const bool posted = link != nullptr &&
                            link->Post(kLookUp, Body([&](Writer& w) { w.U64(wanted); }), kPeerEntry,
                                       [this, owner, wanted](Reader& reader)
                                       { return TakePeerEntry(owner, wanted, reader); });
        if (!posted)
        {
            m_transport.SetMissing(owner, wanted);
        }
    }

    // What the service has for each user. After a call by any user of
    // this process, every connection is asked up to now, so the news of
    // that call is in this run; otherwise what has arrived is taken, and a
    // connection that has been quiet a while is asked so the service knows
    // its user is still there.
    bool busy = false;
    for (const auto& [id, link] : m_links)
    {
        // TakeBusy stands on the left so that it runs for every link. With `busy ||` first, the
        // links after the first busy one would be skipped and keep their flag. If one of three
        // users made a call, all three are synced below.
        busy = link->TakeBusy() || busy;
    }
    // Only ids are kept, and each link is looked up again when its turn comes, so the loop holds
    // no iterator or pointer across a call that runs notice handlers.
    std::vector<uint64_t> users;
    for (const auto& [id, link] : m_links)
    {
        users.push_back(id);
    }
    for (uint64_t id : users)
    {
        ServiceLink* link = LinkOf(id);
        if (!link)
        {
            continue;
        }
        std::vector<uint8_t> answer;
        if (busy || link->IsIdle())
        {
            link->Call(kSync, {}, kSyncDone, answer);
        }
        else
        {
            link->Drain();
        }
    }
    // The results are ignored on purpose: the syncs above are calls too, and busy state left from
    // them would make the next round sync everyone again.
    for (const auto& [id, link] : m_links)
    {
        link->TakeBusy();
    }
}

// Handles the late answer to a look-up. The fields are read whether or not the peer was found,
// because the entry has one layout for both. An entry for a user other than the one asked about is
// rejected, so it cannot give a peer someone else's address and key.
bool RemoteBackend::TakePeerEntry(uint64_t owner, uint64_t wanted, Reader& reader)
{
    const uint64_t user = reader.U64();
    const bool found = reader.U8() == 1;
    uint32_t address = 0;
    // Copied as raw bytes rather than read as a number, so the address keeps the byte order it has
    // on the wire.
    reader.Bytes(reinterpret_cast<uint8_t*>(&address), 4);
    const uint16_t port = reader.U16();
    uint8_t key[kKeySize];
    reader.Bytes(key, kKeySize);
    if (!reader.Done() || user != wanted)
    {
        return false;
    }
    if (found)
    {
        m_transport.SetPeer(owner, wanted, address, port, key);
    }
    else
    {
        m_transport.SetMissing(owner, wanted);
    }
    return true;
}

// Answers one queued request by completing its call. A user who has left the hub gets no
// completion. Search reports trouble through the failed flag, while Create and Join put it in
// their result codes.
void RemoteBackend::ServeRequest(const LobbyRequest& request)
{
    User* user = m_hub.GetUser(request.userId);
    if (!user)
    {
        return;
    }
    CallbackPump& pump = CallbackPump::Instance();
    std::vector<uint8_t> answer;
    switch (request.kind)
    {
    case LobbyRequest::Kind::Search:
    {
        std::vector<uint64_t> ids;
        bool failed = m_hub.GetScript().lobbySearchFails;
        std::vector<uint8_t> body;
        Writer w(body);
        w.U8(static_cast<uint8_t>(request.filters.size()));
        for (const LobbyFilter& filter : request.filters)
        {
            w.U8(static_cast<uint8_t>(filter.kind));
            w.Str8(filter.key);
            w.Str16(filter.text);
            w.I32(filter.number);
            w.I32(filter.comparison);
        }
        // Measured with the frame header and MAC included, since those count towards kMaxFrame as
        // well.
        if (!failed && body.size() + kFrameHeader + kMacSize > kMaxFrame)
        {
            Log(kLogAlways, kLogSteam, "Online user %llu: a lobby search too large to send",
                static_cast<unsigned long long>(request.userId));
            failed = true;
        }
        if (!failed)
        {
            failed = !Call(request.userId, kSearch, body, kSearchResult, answer);
            Reader reader(answer.data(), answer.size());
            const size_t count = reader.U8();
            // The limit keeps a wrong count from growing the list. A count of kMaxResults + 1
            // stops after kMaxResults ids, then fails below and the list is emptied, so a partial
            // result is never shown.
            for (size_t i = 0; i < count && i < LobbyBook::kMaxResults; ++i)
            {
                ids.push_back(reader.U64());
            }
            if (!failed && (!reader.Done() || count > LobbyBook::kMaxResults))
            {
                failed = true;
                ids.clear();
            }
        }
        // Counted before the list is moved away, and the list is stored before the call completes,
        // so a handler told of `count` lobbies finds them there.
        const uint32_t count = static_cast<uint32_t>(ids.size());
        user->GetLobbies().SetSearchResults(std::move(ids));
        pump.CompleteCall(request.call, LobbyListResult{count}, failed);
        break;
    }
    case LobbyRequest::Kind::Create:
    {
        int32_t result = kResultOk;
        uint64_t lobbyId = 0;
        // Checked from local knowledge first: not logged on, then bad parameters, then a scripted
        // result. The service is asked only when none of these settles it, so a scripted failure
        // creates no lobby there.
        if (!user->IsLoggedOn())
        {
            result = kResultNoConnection;
        }
        else if (!LobbyBook::IsValidType(request.type) || request.memberLimit < 1 ||
                 request.memberLimit > LobbyBook::kMaxMembers)
        {
            result = kResultInvalidParam;
        }
        else if (m_hub.GetScript().createLobbyResult != kResultOk)
        {
            result = m_hub.GetScript().createLobbyResult;
        }
        else if (!Call(request.userId, kCreate,
                       Body(
                           [&](Writer& w)
                           {
                               w.I32(request.type);
                               w.I32(request.memberLimit);
                           }),
                       kCreateResult, answer))
        {
            result = kResultNoConnection;
        }
        else
        {
            Reader reader(answer.data(), answer.size());
            result = reader.I32();
            lobbyId = reader.U64();
            // Success and a lobby id must come together. An ok result with id 0 fails this test,
            // and so does an error with id 7; both become kResultFail with no id.
            if (!reader.Done() || (result == kResultOk) != (lobbyId != 0))
            {
                result = kResultFail;
                lobbyId = 0;
            }
        }
        pump.CompleteCall(request.call, LobbyCreateResult{result, lobbyId});
        break;
    }
    case LobbyRequest::Kind::Join:
    {
        // Stands when the call fails; otherwise the service's own response replaces it.
        int32_t response = kEnterError;
        if (Call(request.userId, kJoin, Body([&](Writer& w) { w.U64(request.lobbyId); }),
                 kJoinResult, answer))
        {
            Reader reader(answer.data(), answer.size());
            response = reader.I32();
            if (!reader.Done())
            {
                response = kEnterError;
            }
        }
        pump.CompleteCall(request.call, LobbyEnterResult{request.lobbyId, response});
        break;
    }
    }
}

void RemoteBackend::ServeCheck(const Check& check)
{
    User* checker = m_hub.GetUser(check.checkerId);
    // A check may be ended between queueing and serving; then it is dropped without asking the
    // service and no result is posted.
    if (!checker || !checker->GetTickets().IsCheckOpen(check.presentedFor, check.checkId))
    {
        return;
    }
    // The verdict when the service cannot be reached or answers badly, so a ticket never passes
    // for lack of an answer.
    int32_t response = kTicketIssuerOffline;
    uint64_t ownerId = 0;
    std::vector<uint8_t> answer;
    if (Call(check.checkerId, kCheckTicket,
             Body(
                 [&](Writer& w)
                 {
                     w.U64(check.presentedFor);
                     w.Bytes(check.ticket.data(), check.ticket.size());
                 }),
             kVerdict, answer))
    {
        Reader reader(answer.data(), answer.size());
        response = reader.I32();
        ownerId = reader.U64();
        if (!reader.Done())
        {
            response = kTicketIssuerOffline;
            ownerId = 0;
        }
    }
    CallbackPump::Instance().PostTo(check.checkerId,
                                    TicketCheckResult{check.presentedFor, response, ownerId});
}

void RemoteBackend::Leave(uint64_t userId, uint64_t lobbyId)
{
    // The outcome is not reported; leaving gives the caller nothing to act on.
    Ask(userId, kLeave, Body([&](Writer& w) { w.U64(lobbyId); }));
}

bool RemoteBackend::GetMembers(uint64_t viewerId, uint64_t lobbyId, LobbyMembers& out)
{
    // Cleared up front, so every failure below leaves an empty list rather than the caller's old
    // one.
    out = LobbyMembers();
    std::vector<uint8_t> answer;
    if (!Call(viewerId, kGetMembers, Body([&](Writer& w) { w.U64(lobbyId); }), kMembers, answer))
    {
        return false;
    }
    Reader reader(answer.data(), answer.size());
    const bool member = reader.U8() == 1;
    LobbyMembers read;
    read.owner = reader.U64();
    read.memberLimit = reader.I32();
    const size_t count = reader.U16();
    // A count is not trusted to match the data: if it says 65535 and ten ids follow, the failed
    // read ends the loop and Done then rejects the whole answer.
    for (size_t i = 0;
         i < count && i <= static_cast<size_t>(LobbyBook::kMaxMembers) && !reader.Failed(); ++i)
    {
        read.members.push_back(reader.U64());
    }
    if (!reader.Done() || !member)
    {
        return false;
    }
    out = std::move(read);
    return true;
}

bool RemoteBackend::GetLobbyData(uint64_t viewerId, uint64_t lobbyId, const std::string& key,
                                 std::string& value)
{
    // An invalid key is turned down here without a round trip, and `value` stays as it was.
    return LobbyBook::IsValidKey(key) && AskValue(viewerId, kGetLobbyData,
                                                  Body(
                                                      [&](Writer& w)
                                                      {
                                                          w.U64(lobbyId);
                                                          w.Str8(key);
                                                      }),
                                                  value);
}

bool RemoteBackend::GetMemberData(uint64_t viewerId, uint64_t lobbyId, uint64_t memberId,
                                  const std::string& key, std::string& value)
{
    return LobbyBook::IsValidKey(key) && AskValue(viewerId, kGetMemberData,
                                                  Body(
                                                      [&](Writer& w)
                                                      {
                                                          w.U64(lobbyId);
                                                          w.U64(memberId);
                                                          w.Str8(key);
                                                      }),
                                                  value);
}

bool RemoteBackend::SetLobbyData(uint64_t userId, uint64_t lobbyId, const std::string& key,
                                 const std::string& value)
{
    // What the service would refuse is not sent (nor cut to fit the wire).
    if (!LobbyBook::IsValidKey(key) || !LobbyBook::IsValidValue(value))
    {
        return false;
    }
    return Ask(userId, kSetLobbyData,
               Body(
                   [&](Writer& w)
                   {
                       w.U64(lobbyId);
                       w.Str8(key);
                       w.Str16(value);
                   }));
}

// No member id is sent: the body names only the lobby, key and value, and the request travels on
// the user's own link.
bool RemoteBackend::SetMemberData(uint64_t userId, uint64_t lobbyId, const std::string& key,
                                  const std::string& value)
{
    if (!LobbyBook::IsValidKey(key) || !LobbyBook::IsValidValue(value))
    {
        return false;
    }
    return Ask(userId, kSetMemberData,
               Body(
                   [&](Writer& w)
                   {
                       w.U64(lobbyId);
                       w.Str8(key);
                       w.Str16(value);
                   }));
}

// The limit is passed on unchecked, unlike in Create; the answer decides whether it was accepted.
bool RemoteBackend::SetMemberLimit(uint64_t userId, uint64_t lobbyId, int32_t limit)
{
    return Ask(userId, kSetMemberLimit,
               Body(
                   [&](Writer& w)
                   {
                       w.U64(lobbyId);
                       w.I32(limit);
                   }));
}

bool RemoteBackend::SetLobbyType(uint64_t userId, uint64_t lobbyId, int32_t type)
{
    return Ask(userId, kSetLobbyType,
               Body(
                   [&](Writer& w)
                   {
                       w.U64(lobbyId);
                       w.I32(type);
                   }));
}

bool RemoteBackend::SetJoinable(uint64_t userId, uint64_t lobbyId, bool joinable)
{
    return Ask(userId, kSetJoinable,
               Body(
                   [&](Writer& w)
                   {
                       w.U64(lobbyId);
                       w.U8(joinable ? 1 : 0);
                   }));
}

bool RemoteBackend::Invite(uint64_t userId, uint64_t lobbyId, uint64_t inviteeId)
{
    return Ask(userId, kInvite,
               Body(
                   [&](Writer& w)
                   {
                       w.U64(lobbyId);
                       w.U64(inviteeId);
                   }));
}

bool RemoteBackend::LobbyExists(uint64_t viewerId, uint64_t lobbyId)
{
    return Ask(viewerId, kLobbyExists, Body([&](Writer& w) { w.U64(lobbyId); }));
}

bool RemoteBackend::IsUserInLobby(uint64_t viewerId, uint64_t userId, uint64_t lobbyId)
{
    return Ask(viewerId, kIsMember,
               Body(
                   [&](Writer& w)
                   {
                       // User first, then lobby, the reverse of Invite. Both are 64-bit, so
                       // swapping them would still encode without an error.
                       w.U64(userId);
                       w.U64(lobbyId);
                   }));
}

std::string RemoteBackend::GetPersonaName(uint64_t viewerId, uint64_t userId)
{
    std::string name;
    // The result is ignored because the name stays empty on failure, and SanitisePersonaName gets
    // the last word on it either way.
    AskValue(viewerId, kGetPersona, Body([&](Writer& w) { w.U64(userId); }), name);
    return SanitisePersonaName(name);
}

void RemoteBackend::PublishPersonaName(User& user)
{
    Ask(user.GetId(), kSetPersona, Body([&](Writer& w) { w.Str8(user.GetPersonaName()); }));
}

void RemoteBackend::PublishPresence(User& user, const std::string& key, const std::string& value)
{
    Ask(user.GetId(), kSetPresence,
        Body(
            [&](Writer& w)
            {
                w.Str8(key);
                w.Str16(value);
            }));
}

std::string RemoteBackend::GetPresence(uint64_t viewerId, uint64_t userId, const std::string& key)
{
    std::string value;
    // 255 is the most a one-byte length can express. A key outside 1 to 255 bytes yields an empty
    // string, the same as a user without that presence.
    if (key.empty() || key.size() > 255)
    {
        return value;
    }
    AskValue(viewerId, kGetPresence,
             Body(
                 [&](Writer& w)
                 {
                     w.U64(userId);
                     w.Str8(key);
                 }),
             value);
    return value;
}

// `out` needs room for kTicketSize bytes. It is written only after the handle and the ticket's
// shape have been checked, so a caller given kNoTicket finds its buffer unchanged.
TicketHandle RemoteBackend::IssueTicket(uint64_t userId, uint8_t* out)
{
    std::vector<uint8_t> answer;
    if (!Call(userId, kIssueTicket, {}, kTicket, answer))
    {
        return kNoTicket;
    }
    Reader reader(answer.data(), answer.size());
    const TicketHandle handle = reader.U32();
    uint8_t ticket[TicketBook::kTicketSize];
    reader.Bytes(ticket, sizeof(ticket));
    if (!reader.Done() || handle == kNoTicket ||
        !TicketBook::HasTicketShape(ticket, sizeof(ticket)))
    {
        return kNoTicket;
    }
    std::memcpy(out, ticket, sizeof(ticket));
    return handle;
}

void RemoteBackend::CancelTicket(uint64_t userId, TicketHandle handle)
{
    // Fire and forget for the caller: a failed cancellation is not reported.
    Ask(userId, kCancelTicket, Body([&](Writer& w) { w.U32(handle); }));
}

// Copies kTicketSize bytes, which the caller must provide, so its buffer may be reused at once.
// Serve asks the service later, and the verdict arrives as a TicketCheckResult.
void RemoteBackend::QueueTicketCheck(uint64_t checkerId, uint64_t checkId, const uint8_t* ticket,
                                     uint64_t presentedFor)
{
    m_checks.push_back(Check{checkerId, checkId, presentedFor,
                             std::vector<uint8_t>(ticket, ticket + TicketBook::kTicketSize)});
}

} // namespace online
