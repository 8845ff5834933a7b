#pragma once
// The records the online platform hands the game through the callback pump,
// and the result codes they carry. Result codes, and the kinds the game
// names by number (ticket verdict 143, peer session request 1202, peer
// connect failure 1203), keep the numbers the platform uses; the other kinds
// are only unique tags within this process.
//
// Every payload is a plain, trivially copyable record with its kind as
// kKind; the pump copies it byte for byte.
#include <cstdint>

namespace online
{

// Result codes.
constexpr int32_t kResultOk = 1;
constexpr int32_t kResultFail = 2;
constexpr int32_t kResultNoConnection = 3;
constexpr int32_t kResultInvalidParam = 8;
constexpr int32_t kResultAccessDenied = 15;
constexpr int32_t kResultTimeout = 16;
constexpr int32_t kResultLimitExceeded = 25;

// The longest achievement name a stored-achievement record carries.
constexpr int kMaxAchievementName = 128;

// A user asked through the platform's overlay to join a lobby.
struct LobbyJoinRequested
{
    static constexpr int32_t kKind = 333;
    uint64_t lobbyId;
    uint64_t friendId;
};

// The platform asks the game to shut down.
struct ShutdownRequested
{
    static constexpr int32_t kKind = 704;
    uint8_t unused;
};

// The answer to a statistics request.
struct StatsReceived
{
    static constexpr int32_t kKind = 1101;
    uint64_t gameId;
    int32_t result;
    uint64_t userId;
};

// The answer to a statistics store.
struct StatsStored
{
    static constexpr int32_t kKind = 1102;
    uint64_t gameId;
    int32_t result;
};

// An achievement was stored: unlocked, or (with a non-zero maximum) progress
// towards it shown.
struct AchievementStored
{
    static constexpr int32_t kKind = 1103;
    uint64_t gameId;
    bool groupAchievement;
    char name[kMaxAchievementName];
    uint32_t currentProgress;
    uint32_t maxProgress;
};

// --- Friends -----------------------------------------------------------

// Bits of PersonaChanged::changes.
constexpr int32_t kPersonaChangedName = 1;

// A user's persona changed; sent to every user of the hub (in this stand-in
// every user is every other user's friend).
struct PersonaChanged
{
    static constexpr int32_t kKind = 2101;
    uint64_t userId;
    int32_t changes;
};

// Someone invited the receiver into a lobby. Accepting goes through the
// overlay (FriendsService::AcceptInvite), which posts LobbyJoinRequested.
struct LobbyInviteReceived
{
    static constexpr int32_t kKind = 2102;
    uint64_t inviterId;
    uint64_t lobbyId;
};

// --- Lobbies -----------------------------------------------------------

// Call result of LobbyService::RequestLobbyList. With the I/O-failure flag
// set the search did not complete and the count is 0.
struct LobbyListResult
{
    static constexpr int32_t kKind = 2201;
    uint32_t count;
};

// Call result of LobbyService::CreateLobby: `result` is kResultOk and the
// creator is the lobby's first member and owner, or a failure code
// (kResultFail, kResultNoConnection, kResultInvalidParam, kResultAccessDenied,
// kResultTimeout, kResultLimitExceeded) and `lobbyId` is 0.
struct LobbyCreateResult
{
    static constexpr int32_t kKind = 2202;
    int32_t result;
    uint64_t lobbyId;
};

// LobbyEnterResult::response.
constexpr int32_t kEnterOk = 1;
constexpr int32_t kEnterNoSuchLobby = 2;
// The lobby is not joinable, or private and the user was not invited.
constexpr int32_t kEnterNotAllowed = 3;
constexpr int32_t kEnterFull = 4;
// The user is not logged on.
constexpr int32_t kEnterError = 5;

// Call result of LobbyService::JoinLobby.
struct LobbyEnterResult
{
    static constexpr int32_t kKind = 2203;
    uint64_t lobbyId;
    int32_t response;
};

// Lobby data changed, or data asked for with RequestLobbyData arrived.
// `memberId` is the lobby's own id for the lobby's data (and for a change of
// owner), else the member whose member data changed. `success` is 0 only
// for a data request about a lobby that does not exist.
struct LobbyDataChanged
{
    static constexpr int32_t kKind = 2204;
    uint64_t lobbyId;
    uint64_t memberId;
    uint8_t success;
};

// Bits of LobbyMembersChanged::changes.
constexpr uint32_t kMemberEntered = 1;
constexpr uint32_t kMemberLeft = 2;
// The member went offline (left the hub) without leaving.
constexpr uint32_t kMemberDisconnected = 4;
constexpr uint32_t kMemberRemoved = 8;

// A member entered or left; sent to the lobby's other members.
struct LobbyMembersChanged
{
    static constexpr int32_t kKind = 2205;
    uint64_t lobbyId;
    uint64_t userChanged;
    uint64_t changedBy;
    uint32_t changes;
};

// The receiver was taken out of a lobby (the hub closed it or removed the
// member).
struct RemovedFromLobby
{
    static constexpr int32_t kKind = 2206;
    uint64_t lobbyId;
    uint64_t removedBy;
};

// --- Peer packets ------------------------------------------------------

// A user this one has no open session with sent it packets; they wait until
// PeerService::AcceptSession (or are dropped by CloseSession).
struct PeerSessionRequested
{
    static constexpr int32_t kKind = 1202;
    uint64_t remoteId;
};

// PeerConnectFailed::reason.
constexpr int32_t kConnectUnreachable = 1;

// Packets sent to `remoteId` cannot reach it (no such user on the hub, or it
// went offline). Reported once per session.
struct PeerConnectFailed
{
    static constexpr int32_t kKind = 1203;
    uint64_t remoteId;
    int32_t reason;
};

// --- Authentication tickets -------------------------------------------

// TicketService::BeginCheck results (synchronous).
constexpr int32_t kCheckAccepted = 0;
// Not a ticket: wrong size or layout.
constexpr int32_t kCheckMalformed = 1;
// A check for that user is already running; end it first.
constexpr int32_t kCheckDuplicate = 2;

// TicketCheckResult::response.
constexpr int32_t kTicketValid = 0;
// The issuer is not on the hub or not logged on.
constexpr int32_t kTicketIssuerOffline = 1;
// Forged or damaged, or issued by someone other than the user it was
// presented for.
constexpr int32_t kTicketInvalid = 2;
// The issuer cancelled it before it was checked.
constexpr int32_t kTicketCancelled = 3;
// Another user has already checked this ticket.
constexpr int32_t kTicketAlreadyUsed = 4;

// The verdict on a ticket handed to TicketService::BeginCheck; sent only to
// the user who checks. `userId` is the user the ticket was presented for;
// `ownerId` the issuer when the ticket was genuine, else 0.
struct TicketCheckResult
{
    static constexpr int32_t kKind = 143;
    uint64_t userId;
    int32_t response;
    uint64_t ownerId;
};

} // namespace online
