/*
 * Runs the lobby side of a peer-to-peer session on Steam: it searches for, creates or joins a
 * lobby, then keeps the connected peers in line with the lobby's member list. A join starts in
 * OnEnterJoiningLobby, passes the availability check in UpdatePlatform and branches on the
 * connection mode in StartLobbyProcess. It ends in OnLobbyCreated or OnLobbyEntered, which start
 * the packet socket and then the host or client role. The steps share m_lobbyDebugState: a step
 * sets it before its result can arrive, and CheckResultExpected drops results that no longer
 * match. Leaving goes through OnLeaveLobby, which either tries the next search result or goes
 * offline. Small adapters at the top turn the platform's 64-bit ids and unsigned sizes into the
 * types the packet and ticket code uses.
 */
#include "net/P2PConnectionManagerSteam.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>

#include "core/Log.h"
#include "core/Rng.h"
#include "net/NetProtocol.h"
#include "net/P2PConnectedClient.h"
#include "platform/online/FriendsService.h"
#include "platform/online/Hub.h"
#include "platform/online/LobbyService.h"
#include "platform/online/PeerService.h"
#include "platform/online/TicketService.h"
#include "platform/online/User.h"

using netprotocol::kNoClient;

namespace
{
// The logger's category for the platform availability line.
constexpr LogCategory kLogAvailability = 0x40000;
constexpr int32_t kLobbyTypeFriendsOnly = 1;
constexpr int32_t kLobbyTypePublic = 2;

// One-shot override set by SetNextUserForTesting. The factory consumes and resets it, and null
// means the hub's local user is taken.
online::User* g_nextUser = nullptr;
P2PConnectionManagerSteam::SocketMode g_nextSocketMode =
    P2PConnectionManagerSteam::SocketMode::kWorker;

// Splits a 64-bit platform id into its low and high halves, low half first. For example,
// 0x0000000200000005 becomes PeerId(5, 2).
PeerId ToPeerId(uint64_t value)
{
    return PeerId(static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32));
}

// Translates a failed lobby creation result into the code given to SetError. Results without a
// case of their own share 13, so kResultOk must be handled before calling this, as OnLobbyCreated
// does.
int32_t CreateErrorFor(int32_t result)
{
    switch (result)
    {
    case online::kResultFail:
        return 10;
    case online::kResultNoConnection:
        return 6;
    case online::kResultAccessDenied:
        return 11;
    case online::kResultTimeout:
        return 9;
    case online::kResultLimitExceeded:
        return 12;
    default:
        return 13;
    }
}

// Search comparisons of the settings' filter kinds 0..5, in kind order.
constexpr int32_t kComparisons[] = {online::kCompareAtMost,  online::kCompareBelow,
                                    online::kCompareEqual,   online::kCompareAbove,
                                    online::kCompareAtLeast, online::kCompareNotEqual};
} // namespace

// --- Adapters ------------------------------------------------------------

bool PlatformPeerPackets::IsPacketAvailable(uint32_t& size)
{
    return m_user.GetPeers().IsPacketAvailable(size);
}

bool PlatformPeerPackets::ReadPacket(void* buffer, uint32_t capacity, uint32_t& size,
                                     PeerId& sender)
{
    // The platform reports the sender as a 64-bit number, so it is read into a local and
    // converted. On failure the caller's sender keeps its old value.
    uint64_t senderId = 0;
    if (!m_user.GetPeers().ReadPacket(buffer, capacity, size, senderId))
    {
        return false;
    }
    sender = ToPeerId(senderId);
    return true;
}

bool PlatformPeerPackets::SendPacket(const PeerId& peer, const void* bytes, uint32_t size)
{
    return m_user.GetPeers().SendPacket(peer.GetValue(), bytes, size,
                                        online::kSendUnreliableNoDelay);
}

uint32_t PlatformAuthTickets::GetAuthSessionTicket(uint8_t* buffer, int32_t capacity,
                                                   int32_t& length)
{
    // A negative capacity is raised to 0 before the cast; cast directly, -1 would become
    // 4294967295 and claim far more room than the buffer has.
    uint32_t written = 0;
    const online::TicketHandle handle = m_user.GetTickets().IssueTicket(
        buffer, static_cast<uint32_t>(std::max(0, capacity)), written);
    length = static_cast<int32_t>(written);
    return handle;
}

int32_t PlatformAuthTickets::BeginAuthSession(const uint8_t* ticket, int32_t length,
                                              const PeerId& peer)
{
    // A negative length is reported as a malformed ticket here, because the unsigned cast below
    // would turn it into a huge size.
    if (length < 0)
    {
        return online::kCheckMalformed;
    }
    return m_user.GetTickets().BeginCheck(ticket, static_cast<uint32_t>(length), peer.GetValue());
}

void PlatformAuthTickets::EndAuthSession(const PeerId& peer)
{
    m_user.GetTickets().EndCheck(peer.GetValue());
}

void PlatformAuthTickets::CancelAuthTicket(uint32_t handle)
{
    m_user.GetTickets().CancelTicket(handle);
}

// --- Construction --------------------------------------------------------

P2PConnectionManagerSteam::P2PConnectionManagerSteam(int32_t maxClients, int32_t rosterSize,
                                                     int32_t maxPlayersPerClient,
                                                     const ConnectionSettings& settings,
                                                     std::string name, online::User& user,
                                                     SocketMode socketMode)
    : P2PConnectionManager(maxClients, rosterSize, maxPlayersPerClient, settings, std::move(name)),
      m_user(user), m_packets(user), m_tickets(user), m_socketMode(socketMode)
{
    // The registrations are made for this user's id and call back into this object, so the
    // destructor drops them explicitly.
    const uint64_t id = m_user.GetId();
    using online::CallbackRegistration;
    m_personaChanged = std::make_unique<CallbackRegistration<online::PersonaChanged, Self>>(
        this, &Self::OnPersonaStateChange, id);
    m_lobbyData = std::make_unique<CallbackRegistration<online::LobbyDataChanged, Self>>(
        this, &Self::OnLobbyDataUpdate, id);
    m_lobbyChat = std::make_unique<CallbackRegistration<online::LobbyMembersChanged, Self>>(
        this, &Self::OnLobbyChatUpdate, id);
    m_lobbyKicked = std::make_unique<CallbackRegistration<online::RemovedFromLobby, Self>>(
        this, &Self::OnLobbyKicked, id);
    m_sessionRequest = std::make_unique<CallbackRegistration<online::PeerSessionRequested, Self>>(
        this, &Self::OnP2PSessionRequest, id);
    m_connectFail = std::make_unique<CallbackRegistration<online::PeerConnectFailed, Self>>(
        this, &Self::OnP2PSessionConnectFail, id);
    m_ticketCheck = std::make_unique<CallbackRegistration<online::TicketCheckResult, Self>>(
        this, &Self::OnTicketCheckResult, id);
    // Hands the base class the ticket adapter. This waits for the constructor body because
    // m_tickets is a member and is built only after the base class.
    SetAuthTicketPlatform(&m_tickets);
}

P2PConnectionManagerSteam::~P2PConnectionManagerSteam()
{
    // The socket thread is stopped before its object is destroyed, and both happen while
    // m_packets, which the socket was built on, still exists. After that the registrations and
    // pending results go, since they hold a pointer to this object.
    StopSocketThread();
    m_socket.reset();
    m_personaChanged.reset();
    m_lobbyData.reset();
    m_lobbyChat.reset();
    m_lobbyKicked.reset();
    m_sessionRequest.reset();
    m_connectFail.reset();
    m_ticketCheck.reset();
    m_createResult.Cancel();
    m_enterResult.Cancel();
    m_listResult.Cancel();
}

// Affects only the next CreateSteamConnectionManager call, which puts both values back to their
// defaults.
void P2PConnectionManagerSteam::SetNextUserForTesting(online::User* user, SocketMode socketMode)
{
    g_nextUser = user;
    g_nextSocketMode = socketMode;
}

void P2PConnectionManagerSteam::Update()
{
    // In kInUpdate mode StartSocketThread asks for no worker, so the socket's cycle has to be run
    // from here. It runs ahead of the base update. The m_socketStarted test also guards m_socket,
    // which is null until the first start.
    if (m_socketMode == SocketMode::kInUpdate && m_socketStarted)
    {
        m_socket->RunCycle();
    }
    P2PConnectionManager::Update();
}

// --- Queries -------------------------------------------------------------

bool P2PConnectionManagerSteam::IsCurrentLobby(const PeerId& lobby)
{
    return lobby == m_lobbyId;
}

void P2PConnectionManagerSteam::SetLobbyDataInt(const std::string& key, int32_t value)
{
    char text[128];
    std::snprintf(text, sizeof(text), "%d", value);
    SetLobbyData(key, text);
}

void P2PConnectionManagerSteam::SetLobbyData(const std::string& key, const std::string& value)
{
    // Only the host of a valid lobby may publish values here; other calls are dropped silently.
    // WriteLobbyData has no such check of its own.
    if (!IsHost() || !m_lobbyId.IsValid())
    {
        return;
    }
    WriteLobbyData(key.c_str(), value);
    Log(kLogInfo, kLogSteam, "Setting lobby variable %s to %s", key.c_str(), value.c_str());
}

void P2PConnectionManagerSteam::GetClientName(uint8_t clientId, std::string& out)
{
    // Cleared first, so kNoClient and ids without a connected peer give an empty name.
    out.clear();
    if (clientId == kNoClient)
    {
        return;
    }
    if (clientId == GetLocalClientId())
    {
        out = m_user.GetFriends().GetPersonaName();
        return;
    }
    if (P2PConnectedClient* peer = FindClientById(clientId))
    {
        out = m_user.GetFriends().GetPersonaNameOf(peer->GetPeerId().GetValue());
    }
}

// Builds the client's name followed by the one-based roster position: a match at index 2 gives
// "Name (3)". Both the client id and the key must match, since one client can hold several roster
// slots. Without a match the result stays empty.
void P2PConnectionManagerSteam::GetPlayerDisplayName(uint8_t clientId, int32_t key,
                                                     std::string& out)
{
    std::string name;
    GetClientName(clientId, name);
    out.clear();
    const std::vector<RosterSlot>& roster = GetRoster().GetSlots();
    for (size_t slot = 0; slot < roster.size(); ++slot)
    {
        if (roster[slot].clientId == clientId && roster[slot].key == key)
        {
            char text[1024];
            std::snprintf(text, sizeof(text), "%s (%d)", name.c_str(), static_cast<int>(slot + 1));
            out = text;
            return;
        }
    }
}

bool P2PConnectionManagerSteam::IsInLobby(int32_t /*player*/)
{
    return m_lobbyId.IsValid();
}

void P2PConnectionManagerSteam::ShowInviteDialog(int32_t /*player*/)
{
    if (m_lobbyId.IsValid())
    {
        m_user.GetFriends().OpenInviteDialog(m_lobbyId.GetValue());
    }
}

// True only for the host of a lobby that was created friends-only. StartCreateLobby sets
// m_friendsOnlyLobby and MakeLobbyPublic clears it, so opening the same lobby a second time does
// nothing.
bool P2PConnectionManagerSteam::CanMakeLobbyPublic(int32_t /*player*/)
{
    return IsHost() && m_friendsOnlyLobby && m_lobbyId.IsValid();
}

void P2PConnectionManagerSteam::MakeLobbyPublic(int32_t player)
{
    if (!CanMakeLobbyPublic(player))
    {
        return;
    }
    m_friendsOnlyLobby = false;
    m_user.GetLobbies().SetLobbyType(m_lobbyId.GetValue(), kLobbyTypePublic);
}

// --- Hooks ---------------------------------------------------------------

void P2PConnectionManagerSteam::SetLobbyStatus(const std::string& status, bool /*clearing*/)
{
    m_user.GetFriends().SetRichPresence("status", status.c_str());
}

bool P2PConnectionManagerSteam::InitPlatform()
{
    m_lobbyDebugState = kIdle;
    return true;
}

void P2PConnectionManagerSteam::UpdatePlatform()
{
    // OnEnterJoiningLobby only marks the check as wanted; it is carried out here on a later
    // update. Any result other than 0 counts as unavailable.
    if (GetState() == JoiningLobby && m_lobbyDebugState == kCheckingAvailability)
    {
        OnCheckAvailabilityResult(m_user.IsLoggedOn() ? 0 : 2);
    }
    // Membership notifications just set a flag, so several changes between two updates cost one
    // sync. A flag raised while still joining is kept until the state reaches InLobby.
    if (GetState() == InLobby && m_membersChanged)
    {
        SyncMembers();
    }
}

void P2PConnectionManagerSteam::LeavePlatformSession()
{
    // A manager that stops goes offline: it must not move on to the next
    // search result and join another lobby on its way out.
    StopLobbySearch();
    if (m_lobbyId.IsValid())
    {
        EnterLeaveLobby();
    }
}

void P2PConnectionManagerSteam::SetLobbyMemberLimit(int32_t count)
{
    if (!m_lobbyId.IsValid())
    {
        return;
    }
    online::LobbyService& lobbies = m_user.GetLobbies();
    lobbies.SetMemberLimit(m_lobbyId.GetValue(), count);
    // The lobby stays open only if the limit exceeds the assigned clients plus one. With 3
    // assigned clients, a limit of 4 closes it (4 > 4 is false) and a limit of 5 keeps it open.
    const bool joinable = count > CountAssignedClients() + 1;
    Log(kLogInfo, kLogNetwork, "Changing LobbyMemberLimit to %d. Joinable: %s", count,
        joinable ? "True" : "False");
    lobbies.SetJoinable(m_lobbyId.GetValue(), joinable);
}

bool P2PConnectionManagerSteam::ReceivePacket(PacketBuffer& frame, PeerId& sender)
{
    // m_socketStarted is true only between StartSocketThread and StopSocketThread, so this test
    // also keeps the null m_socket from being used before the first start.
    return m_socketStarted && m_socket->ReceivePacket(frame, sender);
}

bool P2PConnectionManagerSteam::SendPacket(const PacketBuffer& frame, const PeerId& receiver)
{
    return m_socketStarted && m_socket->SendPacket(frame, receiver);
}

void P2PConnectionManagerSteam::ClosePeer(P2PConnectedClient& peer)
{
    m_user.GetPeers().CloseSession(peer.GetPeerId().GetValue());
}

void P2PConnectionManagerSteam::OnEnterOffline()
{
    m_lobbyId.Clear();
    m_lobbyName.clear();
}

// Begins a fresh join: results left from an earlier search are dropped so they cannot be tried,
// and the availability step is armed for UpdatePlatform to resolve.
void P2PConnectionManagerSteam::OnEnterJoiningLobby()
{
    StopLobbySearch();
    Log(kLogInfo, kLogAvailability, "Checking Steam Availability...");
    m_lobbyDebugState = kCheckingAvailability;
}

void P2PConnectionManagerSteam::OnEnterLeaveLobby()
{
    Log(kLogVerbose, kLogSteam, "Leaving Lobby");
    // OnLeaveLobby passes its result through CheckResultExpected, so the step must be set first
    // and the state must already be LeaveLobby. The socket is stopped before the lobby is given
    // up.
    m_lobbyDebugState = kLeavingLobby;
    StopSocketThread();
    OnLeaveLobby();
}

// Clearing the flag as well as the list matters: with m_joinedFromSearch still set, OnLeaveLobby
// would go on to TryNextLobby, which creates a lobby when the list is empty.
void P2PConnectionManagerSteam::StopLobbySearch()
{
    m_joinedFromSearch = false;
    m_searchResults.clear();
}

// --- Lobby process -------------------------------------------------------

bool P2PConnectionManagerSteam::CheckResultExpected(const char* handler, DebugState awaitedStep)
{
    const State awaitedState = awaitedStep == kLeavingLobby ? LeaveLobby : JoiningLobby;
    if (GetState() != awaitedState)
    {
        Log(kLogInfo, kLogSteam, "%s: Unexpected Status %d", handler, GetState());
        return false;
    }
    if (m_lobbyDebugState != awaitedStep)
    {
        Log(kLogInfo, kLogSteam, "%s: Unexpected Debug State %d", handler, m_lobbyDebugState);
        return false;
    }
    m_lobbyDebugState = kIdle;
    return true;
}

void P2PConnectionManagerSteam::OnCheckAvailabilityResult(int32_t result)
{
    if (!CheckResultExpected("OnCheckAvailabilityResult", kCheckingAvailability))
    {
        return;
    }
    if (result == 0)
    {
        StartLobbyProcess();
        return;
    }
    SetError(2, -1, 0);
    Log(kLogInfo, kLogSteam, "Steam Availability Failed!");
    EnterOffline();
}

// Chooses the first lobby step from the connection mode. Invites join with fromSearch false, so a
// failed join ends offline instead of trying other lobbies. An invite without a valid lobby id, or
// an unknown mode, goes offline at once, while kLocal starts no lobby step and leaves the state
// alone.
void P2PConnectionManagerSteam::StartLobbyProcess()
{
    Log(kLogInfo, kLogSteam, "Starting the Lobby process.");
    m_lobbyDebugState = kIdle;
    switch (GetSettings().connectionMode)
    {
    case ConnectionSettings::kPublic:
        SearchLobbies();
        break;
    case ConnectionSettings::kFriendsOnly:
        StartCreateLobby();
        break;
    case ConnectionSettings::kInvite:
        if (GetSettings().lobbyId.IsValid())
        {
            StartJoinLobby(GetSettings().lobbyId, false);
        }
        else
        {
            EnterOffline();
        }
        break;
    case ConnectionSettings::kLocal:
        break;
    default:
        EnterOffline();
        break;
    }
}

void P2PConnectionManagerSteam::SearchLobbies()
{
    // Only one list request may be outstanding. OnLobbyMatchListCallback clears the flag before it
    // checks whether the result is still wanted, so a late answer releases it too.
    if (m_lobbyListPending)
    {
        return;
    }
    m_lobbyListPending = true;
    m_lobbyDebugState = kListRequested;
    online::LobbyService& lobbies = m_user.GetLobbies();
    // Restricts the search to lobbies of the same build, using the "version" value that
    // OnLobbyCreated publishes.
    lobbies.AddStringFilter("version", GetBuildVersion().c_str(), online::kCompareEqual);
    for (const MatchMakingVariable& variable : GetSettings().filters)
    {
        variable.WriteToLog();
        const char* key = variable.key.c_str();
        // The range test keeps the kind inside kComparisons: kind 0 picks kCompareAtMost and kind
        // 5 kCompareNotEqual. A filter with text compares as text; with empty text its integer is
        // used, even when that is 0. Kinds that match no branch add no filter.
        if (variable.comparison >= MatchMakingVariable::kAtMost &&
            variable.comparison <= MatchMakingVariable::kNotEqual)
        {
            const int32_t comparison = kComparisons[variable.comparison];
            if (!variable.textValue.empty())
            {
                lobbies.AddStringFilter(key, variable.textValue.c_str(), comparison);
            }
            else
            {
                lobbies.AddNumberFilter(key, variable.intValue, comparison);
            }
        }
        else if (variable.comparison == MatchMakingVariable::kNearestTo)
        {
            lobbies.AddNearValueFilter(key, variable.intValue);
        }
        else if (variable.comparison == MatchMakingVariable::kFreeSlotsAtLeast)
        {
            lobbies.AddSlotsAvailableFilter(variable.intValue);
        }
    }
    // The filters have to be added before this call, as they narrow the request made here.
    m_listResult.Set(lobbies.RequestLobbyList(), this, &Self::OnLobbyMatchListCallback);
}

void P2PConnectionManagerSteam::OnLobbyMatchListCallback(const online::LobbyListResult& result,
                                                         bool ioFailure)
{
    // Released before the check below, because the request is finished even if its result is no
    // longer wanted.
    m_lobbyListPending = false;
    if (!CheckResultExpected("OnLobbyMatchListCallback", kListRequested))
    {
        return;
    }
    size_t kept = 0;
    if (!ioFailure)
    {
        // The cap counts kept lobbies, not indexes, so invalid ids do not use up places. After an
        // I/O failure nothing is added, and with an empty list TryNextLobby creates a lobby.
        for (uint32_t i = 0; i < result.count && kept < kMaxSearchResults; ++i)
        {
            const PeerId lobby =
                ToPeerId(m_user.GetLobbies().GetLobbyByIndex(static_cast<int32_t>(i)));
            if (!lobby.IsValid())
            {
                continue;
            }
            m_searchResults.push_back(lobby);
            ++kept;
        }
    }
    Log(kLogVerbose, kLogSteam, "%d lobbies found. Trying to join the top %d.",
        static_cast<int>(result.count), static_cast<int>(kept));
    TryNextLobby();
}

void P2PConnectionManagerSteam::TryNextLobby()
{
    if (m_searchResults.empty())
    {
        Log(kLogVerbose, kLogSteam, "No Lobbies found. Creating one instead.");
        StartCreateLobby();
        return;
    }
    // Picks a random candidate, so that clients with the same result list do not all go for the
    // same lobby first. The chosen entry is overwritten by the last one and the list shortened:
    // taking index 1 from A, B, C, D leaves A, D, C. Order is lost, but a lobby is not tried again
    // from the same entry. The id is copied out before its slot is overwritten.
    Rng rng(0);
    rng.SeedFromTime();
    const size_t index = static_cast<size_t>(rng.Next()) % m_searchResults.size();
    const PeerId lobby = m_searchResults[index];
    m_searchResults[index] = m_searchResults.back();
    m_searchResults.pop_back();
    Log(kLogVerbose, kLogSteam, "Trying to join next lobby. (%d remaining)",
        static_cast<int>(m_searchResults.size()));
    StartJoinLobby(lobby, true);
}

void P2PConnectionManagerSteam::StartCreateLobby()
{
    // A creation already under way is left to finish; replacing it would lose track of its result.
    if (m_createResult.IsActive())
    {
        return;
    }
    // This can be reached from OnLeaveLobby while the state is still LeaveLobby. OnLobbyCreated is
    // accepted only in JoiningLobby, so the state is set before the request.
    SetState(JoiningLobby);
    ClearDisconnecting();
    m_lobbyDebugState = kCreatingLobby;
    m_friendsOnlyLobby = false;
    int32_t type = kLobbyTypePublic;
    if (GetSettings().connectionMode == ConnectionSettings::kFriendsOnly)
    {
        type = kLobbyTypeFriendsOnly;
        m_friendsOnlyLobby = true;
    }
    // The lobby is created with as many places as the roster has slots.
    m_createResult.Set(m_user.GetLobbies().CreateLobby(type, GetRoster().GetSize()), this,
                       &Self::OnLobbyCreated);
}

void P2PConnectionManagerSteam::OnLobbyCreated(const online::LobbyCreateResult& result,
                                               bool /*ioFailure*/)
{
    if (!CheckResultExpected("OnLobbyCreated", kCreatingLobby))
    {
        return;
    }
    if (result.result != online::kResultOk)
    {
        SetError(CreateErrorFor(result.result), -1, 0);
        Log(kLogInfo, kLogSteam, "Failed to create lobby.");
        EnterOffline();
        return;
    }
    // Must come before the WriteLobbyData calls below, which address the lobby through m_lobbyId.
    m_lobbyId = ToPeerId(result.lobbyId);
    m_membersChanged = true;
    m_lobbyName = m_user.GetFriends().GetPersonaName();
    WriteLobbyData("name", m_lobbyName);
    WriteLobbyData("version", GetBuildVersion());
    // The owner id is published as hex digits without a prefix, for example 255 as "ff".
    // ParseOwnerId reads it back in OnLobbyDataUpdate on the members' side.
    char owner[32];
    std::snprintf(owner, sizeof(owner), "%" PRIx64, m_user.GetId());
    WriteLobbyData("owner", owner);
    // The host publishes its own search filters as lobby values, so players searching for the same
    // settings can find this lobby. The comparison kind is ignored: a filter for "at least 5" is
    // published as plain "5". Entries without a key cannot be published and are skipped.
    for (const MatchMakingVariable& variable : GetSettings().filters)
    {
        if (variable.key.empty())
        {
            continue;
        }
        if (!variable.textValue.empty())
        {
            WriteLobbyData(variable.key.c_str(), variable.textValue);
            continue;
        }
        char text[32];
        std::snprintf(text, sizeof(text), "%d", variable.intValue);
        WriteLobbyData(variable.key.c_str(), text);
    }
    Log(kLogInfo, kLogSteam, "Lobby created: %s", m_lobbyName.c_str());
    // SendPacket and ReceivePacket return false until the socket is started, so it is running
    // before the host role begins.
    StartSocketThread();
    StartHost();
}

void P2PConnectionManagerSteam::StartJoinLobby(const PeerId& lobby, bool fromSearch)
{
    // Remembered for OnLeaveLobby: true means a failed join moves on to the next search result,
    // false means it goes offline.
    m_joinedFromSearch = fromSearch;
    SetState(JoiningLobby);
    ClearDisconnecting();
    Log(kLogVerbose, kLogSteam, "Joining Lobby");
    m_lobbyDebugState = kEnteringLobby;
    m_enterResult.Set(m_user.GetLobbies().JoinLobby(lobby.GetValue()), this, &Self::OnLobbyEntered);
}

void P2PConnectionManagerSteam::OnLobbyEntered(const online::LobbyEnterResult& result,
                                               bool /*ioFailure*/)
{
    if (!CheckResultExpected("OnLobbyEntered", kEnteringLobby))
    {
        return;
    }
    // m_lobbyId is taken from the result only further down, so a refused join has no lobby of its
    // own to leave. EnterLeaveLobby is still used because that path decides between the next
    // candidate and going offline.
    if (result.response != online::kEnterOk)
    {
        SetError(1, -1, 0);
        EnterLeaveLobby();
        return;
    }
    m_membersChanged = true;
    m_lobbyId = ToPeerId(result.lobbyId);
    online::LobbyService& lobbies = m_user.GetLobbies();
    std::string name;
    // The lobby's values may not have arrived yet. In that case they are requested, and
    // OnLobbyDataUpdate fills in the name later.
    if (lobbies.GetLobbyData(m_lobbyId.GetValue(), "name", name))
    {
        m_lobbyName = name;
        Log(kLogVerbose, kLogSteam, "Joined Lobby '%s'.", m_lobbyName.c_str());
    }
    else
    {
        m_lobbyName.clear();
        Log(kLogVerbose, kLogSteam, "Joined Lobby.");
        lobbies.RequestLobbyData(m_lobbyId.GetValue());
    }
    // The host is taken from the platform's lobby owner, not from the published "owner" text.
    // Without one there is nobody to connect to, and since m_lobbyId is set by now,
    // EnterLeaveLobby really leaves the lobby.
    const PeerId owner = ToPeerId(lobbies.GetOwner(m_lobbyId.GetValue()));
    if (!owner.IsValid())
    {
        Log(kLogInfo, kLogSteam, "Lobby doesn't have a host!");
        SetError(3, -1, 0);
        EnterLeaveLobby();
        return;
    }
    StartSocketThread();
    StartClient(owner);
}

// Gives up the lobby and decides what comes next. OnEnterLeaveLobby calls it directly, so a new
// join or creation may already be under way when that call returns; code that triggers leaving
// should not go on with the old lobby.
void P2PConnectionManagerSteam::OnLeaveLobby()
{
    if (!CheckResultExpected("OnLeaveLobby", kLeavingLobby))
    {
        return;
    }
    if (m_lobbyId.IsValid())
    {
        online::LobbyService& lobbies = m_user.GetLobbies();
        // The host closes the lobby to newcomers while it is still a member, so nobody joins a
        // session that is ending.
        if (IsHost())
        {
            lobbies.SetJoinable(m_lobbyId.GetValue(), false);
        }
        lobbies.LeaveLobby(m_lobbyId.GetValue());
        m_lobbyId.Clear();
        m_lobbyName.clear();
    }
    // The error belonged to the lobby just left, so it is cleared before the next attempt. On the
    // offline path it is kept.
    if (m_joinedFromSearch)
    {
        ClearError();
        TryNextLobby();
    }
    else
    {
        EnterOffline();
    }
}

// Brings the peers in line with the lobby: it takes a snapshot of the members, disconnects peers
// that are gone, then adds members that are new. Without a valid lobby the snapshot is empty, so
// all peers are disconnected.
void P2PConnectionManagerSteam::SyncMembers()
{
    m_membersChanged = false;
    m_memberScratch.clear();
    if (m_lobbyId.IsValid())
    {
        const online::LobbyService& lobbies = m_user.GetLobbies();
        const int32_t count = lobbies.GetMemberCount(m_lobbyId.GetValue());
        for (int32_t i = 0; i < count; ++i)
        {
            m_memberScratch.push_back(ToPeerId(lobbies.GetMemberByIndex(m_lobbyId.GetValue(), i)));
        }
    }
    for (const auto& peer : GetPeers())
    {
        if (std::find(m_memberScratch.begin(), m_memberScratch.end(), peer->GetPeerId()) ==
            m_memberScratch.end())
        {
            peer->Disconnect();
        }
    }
    // Removals are still handled while disconnecting, but no new peers are added to a session that
    // is ending.
    if (IsDisconnecting())
    {
        return;
    }
    // A non-host depends on the peer with client id 0. If it cannot be found, the session is
    // marked as disconnecting with error 4 and no further members are added.
    if (!IsHost() && !FindClientById(0))
    {
        SetError(4, -1, 0);
        MarkDisconnecting();
        return;
    }
    const PeerId self = ToPeerId(m_user.GetId());
    for (const PeerId& member : m_memberScratch)
    {
        // The member list includes the local user and may repeat peers that are already connected;
        // neither gets a new connection.
        if (member == self || !member.IsValid() || FindClientByPeerId(member))
        {
            continue;
        }
        AddPeer(member);
    }
    // clear() keeps the vector's storage for the next sync. The early returns above leave old
    // entries behind, which is why the list is also cleared at the start.
    m_memberScratch.clear();
}

void P2PConnectionManagerSteam::StartSocketThread()
{
    // The socket object is created once and reused by later starts, as StopSocketThread does not
    // destroy it. The scrambler is dereferenced here, so it must exist by the first start.
    if (!m_socket)
    {
        m_socket = std::make_unique<SocketThread>(m_packets, *GetScrambler());
    }
    m_socket->Start(m_socketMode == SocketMode::kWorker);
    m_socketStarted = true;
}

// Can be called before any start or repeatedly: without a socket only the flag is cleared, after
// which packet calls return false.
void P2PConnectionManagerSteam::StopSocketThread()
{
    if (m_socket)
    {
        m_socket->Stop();
    }
    m_socketStarted = false;
}

// Writes without checking for a lobby or the host role, so callers must have m_lobbyId set.
// OnLobbyCreated relies on this to publish values before StartHost.
void P2PConnectionManagerSteam::WriteLobbyData(const char* key, const std::string& value)
{
    m_user.GetLobbies().SetLobbyData(m_lobbyId.GetValue(), key, value.c_str());
}

// Reads a hexadecimal id with optional leading white space and 0x prefix, stopping at the first
// other character: " 0x1Fz" gives 31. Returns false with id 0 if there is no digit or the value
// needs more than 64 bits.
bool P2PConnectionManagerSteam::ParseOwnerId(const std::string& text, uint64_t& id)
{
    id = 0;
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
    {
        ++at;
    }
    // The prefix is skipped only when a hex digit follows. For "0xg" the position stays on the 0,
    // which is then read as a valid id of 0.
    if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        at + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[at + 2])))
    {
        at += 2;
    }
    bool anyDigit = false;
    for (; at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); ++at)
    {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
        // The character is a lower-case hex digit here, so anything above '9' is a letter: 'f'
        // gives 102 - 97 + 10 = 15.
        const uint64_t digit =
            c <= '9' ? static_cast<uint64_t>(c - '0') : static_cast<uint64_t>(c - 'a' + 10);
        // Checked before the shift: if any of the top four bits is in use, another digit would
        // push it out. Sixteen digits always fit, and leading zeros do not count against the
        // limit.
        if (id > (UINT64_MAX >> 4))
        {
            id = 0;
            return false;
        }
        id = (id << 4) | digit;
        anyDigit = true;
    }
    return anyDigit;
}

// --- Platform notifications ----------------------------------------------

void P2PConnectionManagerSteam::OnLobbyDataUpdate(const online::LobbyDataChanged& event)
{
    // Updates can concern other lobbies, so only those for the current one are used.
    if (!m_lobbyId.IsValid() || event.lobbyId != m_lobbyId.GetValue())
    {
        return;
    }
    const online::LobbyService& lobbies = m_user.GetLobbies();
    std::string value;
    if (lobbies.GetLobbyData(m_lobbyId.GetValue(), "name", value))
    {
        m_lobbyName = value;
    }
    // A missing version counts as a different one. The handler continues afterwards, so the owner
    // is still checked.
    if (!lobbies.GetLobbyData(m_lobbyId.GetValue(), "version", value) || value != GetBuildVersion())
    {
        Log(kLogVerbose, kLogSteam, "Different game version! Leaving lobby.");
        SetError(1, -1, 0);
        MarkDisconnecting();
    }
    // A missing or unreadable owner value is no reason to leave; only a valid id whose user is not
    // in the lobby is.
    if (!lobbies.GetLobbyData(m_lobbyId.GetValue(), "owner", value))
    {
        return;
    }
    uint64_t ownerId = 0;
    if (!ParseOwnerId(value, ownerId))
    {
        return;
    }
    if (ToPeerId(ownerId).IsValid() &&
        !m_user.GetFriends().IsUserInLobby(ownerId, m_lobbyId.GetValue()))
    {
        Log(kLogVerbose, kLogSteam, "Owner not found in lobby! Leaving lobby.");
        SetError(3, -1, 0);
        MarkDisconnecting();
    }
}

void P2PConnectionManagerSteam::OnLobbyChatUpdate(const online::LobbyMembersChanged& event)
{
    Log(kLogVerbose, kLogSteam, "OnLobbyChatUpdate");
    // Only raises the flag; UpdatePlatform does the sync once the state is InLobby.
    if (m_lobbyId.IsValid() && event.lobbyId == m_lobbyId.GetValue())
    {
        m_membersChanged = true;
    }
}

void P2PConnectionManagerSteam::OnLobbyKicked(const online::RemovedFromLobby& /*event*/)
{
    Log(kLogVerbose, kLogSteam, "OnLobbyKicked");
}

void P2PConnectionManagerSteam::OnPersonaStateChange(const online::PersonaChanged& event)
{
    // Persona changes can concern users outside the session, so listeners are told only about
    // members of the current lobby.
    if (m_lobbyId.IsValid() &&
        m_user.GetFriends().IsUserInLobby(event.userId, m_lobbyId.GetValue()))
    {
        NotifyClientNameChange();
    }
}

void P2PConnectionManagerSteam::OnP2PSessionRequest(const online::PeerSessionRequested& event)
{
    Log(kLogInfo, kLogNetwork, "P2PSessionRequest called");
    // A session is accepted only from a user in the current lobby; other requests get no answer
    // here.
    if (m_lobbyId.IsValid() &&
        m_user.GetFriends().IsUserInLobby(event.remoteId, m_lobbyId.GetValue()))
    {
        m_user.GetPeers().AcceptSession(event.remoteId);
    }
}

void P2PConnectionManagerSteam::OnP2PSessionConnectFail(const online::PeerConnectFailed& event)
{
    Log(kLogInfo, kLogNetwork, "OnP2PSessionConnectFail called");
    // A failure reported for the local user's own id does not concern a remote peer and is
    // ignored.
    if (event.remoteId == m_user.GetId())
    {
        return;
    }
    const PeerId remote = ToPeerId(event.remoteId);
    for (const auto& peer : GetPeers())
    {
        if (peer->MatchesPeer(remote))
        {
            Log(kLogInfo, kLogNetwork, "Disconnecting because of OnP2PSessionConnectFail");
            peer->Disconnect();
        }
    }
}

void P2PConnectionManagerSteam::OnTicketCheckResult(const online::TicketCheckResult& event)
{
    OnValidateAuthTicketResponse(ToPeerId(event.userId), event.response);
}

// --- Factory -------------------------------------------------------------

std::unique_ptr<IConnectionManager>
CreateSteamConnectionManager(int32_t maxClients, int32_t rosterSize, int32_t maxPlayersPerClient,
                             const ConnectionSettings& settings, const std::string& name)
{
    // The override is copied and reset before anything can fail, so it never carries over to a
    // later call, even when this one returns null.
    online::User* user = g_nextUser;
    const P2PConnectionManagerSteam::SocketMode mode = g_nextSocketMode;
    g_nextUser = nullptr;
    g_nextSocketMode = P2PConnectionManagerSteam::SocketMode::kWorker;
    if (!user && online::Hub::Get())
    {
        user = &online::Hub::Get()->GetLocalUser();
    }
    // Without an override or a running hub there is no user to work with, so callers must be
    // prepared for a null result.
    if (!user)
    {
        Log(kLogAlways, kLogNetwork, "%s: The online platform is not running", name.c_str());
        return nullptr;
    }
    return std::make_unique<P2PConnectionManagerSteam>(maxClients, rosterSize, maxPlayersPerClient,
                                                       settings, name, *user, mode);
}
