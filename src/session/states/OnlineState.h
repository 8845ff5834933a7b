#pragma once
// The play session, local or online: front-end state 3. It owns the network
// session (while a session runs), the session's sub-state machine with its
// sub-states, the player slots and the invite prompt, and is the listener of
// every connection event before any sub-state sees it. The host decides and
// publishes the current sub-state, the reservations, the voyage and the
// collected treasures in session blob 1; clients follow what they read.
//
// It also keeps the voyage bookkeeping (OnlineStateVoyage.cpp) and turns
// completed destinations and progress changes into achievement values and
// levels (OnlineStateProgress.cpp).
//
// Main thread only; every operation that sends commands runs inside a
// front-end step.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/LogThrottle.h"
#include "net/ConnectionSettings.h"
#include "net/NetworkSession.h"
#include "session/states/ResultBounds.h"
#include "session/states/StateManagerNet.h"
#include "session/states/VoyageRecord.h"
#include "ui/frontend/State.h"

class BitStreamWriter;
class InvitePressAScreen;
class Label;
class PlayerSlots;
class UIElement;
class EntityTemplate;
class GameTemplate;
template <class T> class ConsoleVariable;

// Sub-state ids of the session.
struct SessionSubState
{
    enum : int32_t
    {
        None = 0,
        Connect = 1,
        CharacterSelect = 2,
        OverworldMap = 3,
        VoyageStart = 4,
        InGame = 5,
        VoyageEnd = 6,
        OnlineShutdown = 7,
        DestinationAnnounce = 8,
        Credits = 9,
    };
};

// What the in-game state hands from one destination to the next: an object
// the players take along, its health as a share of its maximum, and the
// player slots (0-2, -1 for none) holding and riding it.
struct CarryOverEntry
{
    const EntityTemplate* entityTemplate = nullptr;
    float health = 0.0f;
    int32_t holderSlot = -1;
    int32_t riderSlot = -1;
};

class OnlineState : public FrontEndState, public ClientListener
{
public:
    // Requested session kinds.
    enum SessionKind : int32_t
    {
        kNoSession = 0,
        kLocal = 1,
        kPublic = 4,
        kFriendsOnly = 5,
        kInvite = 6,
    };
    static constexpr int32_t kMessageLabels = 8;
    static constexpr float kMessageSeconds = 5.0f;
    static constexpr int32_t kMaxSentTreasures = 63;
    static constexpr int32_t kSessionBlob = 1;
    static constexpr int32_t kSlotsBlob = 2;
    static constexpr float kDebugPanelY = 1500.0f;
    // The connection simulation every session applies once.
    static constexpr int32_t kBandwidth = 1024;
    // Localised strings.
    static constexpr int32_t kTextPlayerJoined = 1000;
    static constexpr int32_t kTextPlayerLeft = 1001;
    // Kill credits taken from one peer in one second at most: more enemies
    // than a peer's blows can fell at once, far fewer than a flood. Each
    // then counts only for a fall this machine saw (KillLedger.h).
    static constexpr int32_t kMaxKillCreditsPerSecond = 20;

    // Makes the network session of a session entry; the default builds it
    // with the manager of the settings' mode. Tests give sessions over the
    // online stand-in's hub.
    using SessionFactory = std::function<std::unique_ptr<NetworkSession>(
        const ConnectionSettings&, ClientListener*, const std::string&)>;

    explicit OnlineState(FrontEnd* frontEnd);
    ~OnlineState() override;

    // ---- State ----
    bool HandleUIEvent(UIEvent& event) override;
    void OnEnter(PooledRenderBuffer& buffer) override;
    void OnExit(PooledRenderBuffer& buffer) override;
    bool IsBusy() const override { return m_subStates.IsBusy(); }
    void OnPlatformEvent(const PlatformEvent& event) override;
    void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer) override;
    void CollectPreloads(ObjectId batch, PooledRenderBuffer& buffer) override;

    // ---- ClientListener ----
    void OnClientEvent(const NetEvent& event) override;

    // ---- Requests, made before FrontEnd::ChangeState(3) ----
    void RequestLocalSession(int32_t device);
    void RequestPublicSession(int32_t device);
    void RequestFriendsSession(int32_t device);
    void RequestInviteSession(uint64_t lobbyId);
    int32_t GetRequestedKind() const { return m_requestedKind; }
    void SetSessionFactory(SessionFactory factory) { m_sessionFactory = std::move(factory); }

    // ---- Sub-states ----
    void ChangeSubState(int32_t id);
    OnlineSubState* GetCurrentSubState() const;
    int32_t GetCurrentSubStateId() const { return m_subStates.GetCurrentId(); }
    bool LeavingForfeitsTreasures() const;
    StateManagerNet& GetSubStates() { return m_subStates; }
    // Registers a sub-state under its id (the voyage's sub-states come from
    // the in-game code).
    void AddSubState(int32_t id, std::unique_ptr<OnlineSubState> state);

    // ---- Players and pause ----
    int32_t RequestAddPlayer(int32_t device);
    bool CanJoin();
    void OnCharacterConfirmed(int32_t slot);
    bool IsPaused() const;
    void ShowOnlineMessage(const std::string& text);
    // The texts of the list, oldest first, with their remaining seconds.
    const std::vector<std::pair<std::string, float>>& GetOnlineMessages() const
    {
        return m_messages;
    }

    PlayerSlots& GetPlayerSlots() { return *m_slots; }
    NetworkSession* GetNetworkSession() const { return m_session.get(); }
    InvitePressAScreen& GetInvitePrompt() { return *m_invitePrompt; }
    int32_t GetScreen() const { return m_screen; }
    // The connection mode of the session made at the last entry (-1: none).
    int32_t GetConnectionMode() const { return m_connectionMode; }

    // ---- Session blob 1 and the voyage (OnlineStateVoyage.cpp) ----
    void PublishSessionBlob();
    // The fields of blob 1 as the host publishes them.
    void WriteSessionBlob(BitStreamWriter& writer);
    void ReadSessionBlob();
    // Parses a blob 1; false, with nothing changed, when it ends early.
    bool ApplySessionBlob(const uint8_t* data, int32_t length);
    void ResetVoyage();
    // Host only; null is ignored. `destination` is a loaded destination
    // template.
    void SetNextDestination(const GameTemplate* destination);
    uint16_t NextDestinationSequence();
    const GameTemplate* GetCurrentDestination() const { return m_voyage.GetDestination(); }
    uint64_t GetProgressMask(bool currentTier) const
    {
        return m_voyage.GetProgressMask(currentTier);
    }
    int32_t GetTier() const { return m_voyage.GetTier(); }
    // The signed value clamped to 1..15.
    void SetTier(int32_t tier) { m_voyage.SetTier(tier); }
    void ToggleTier();
    int32_t GetVoyageProgress() const { return m_voyage.GetProgress(); }
    void SetVoyageProgress(int32_t progress) { m_voyage.SetProgress(progress); }
    void AddCollectedTreasure(const EntityTemplate* treasure);
    const std::vector<const EntityTemplate*>& GetCollectedTreasures() const { return m_treasures; }
    void StoreCarryOver(const std::vector<CarryOverEntry>& list) { m_carryOver = list; }
    void TakeCarryOver(std::vector<CarryOverEntry>& out);
    // Host: what each player could have gathered this voyage, for the
    // results peers report (reset with the voyage).
    ResultBounds& GetResultBounds() { return m_resultBounds; }
    // What this machine refused of its peers' word since the session began:
    // kill credits that named no fall seen here, and results statistics
    // shown other than a peer reported them. An honest session has none.
    struct PeerRefusals
    {
        int64_t credits = 0;
        int64_t results = 0;
    };
    PeerRefusals& GetPeerRefusals() { return m_peerRefusals; }
    // The lines a peer's messages and blobs can provoke at will, by kind:
    // each kind is written for each peer at first, then at most once per
    // kPeerLogSteps of this state's steps, saying how many were held back.
    enum class PeerLine : uint8_t
    {
        KillCredit,       // a kill credit outside a level, or from no peer
        SessionBlob,      // the host's session blob cut short
        SlotsBlob,        // a player slots blob cut short, or naming another's entity
        CharacterRequest, // a character request for a slot not the sender's
        HostMessage,      // a host's message from a client, or naming nothing loaded
        Overworld,        // an overworld update refused
        Crew,             // a slot's warrior missing here while its peer names it
        CrewBack,         // that warrior back here
        Results,          // a player's reported results cut to what this machine saw
        Count,
    };
    // Whether the line about client `client` is to be written now; then
    // `heldBack` is how many were held back since the last one written.
    bool PassPeerLine(PeerLine line, uint8_t client, uint32_t& heldBack);
    void BroadcastDestinationCompleted(bool flag);
    void BroadcastUnlockDoor(uint64_t mask);
    const VoyageRecord& GetVoyage() const { return m_voyage; }
    uint8_t GetSessionGeneration() const { return m_generation; }
    uint16_t GetDestinationSequence() const { return m_sequence; }

    // ---- Progress and achievements (OnlineStateProgress.cpp) ----
    void SetAchievementPending(int32_t slot, int32_t bit);
    uint32_t GetPendingAchievements(int32_t slot) const;
    void EvaluateAchievements(int32_t slot);
    void SyncAchievements(int32_t slot);
    int32_t MatchmakingLevel(int32_t device) const;
    void UpdateProgressMasks();
    void UpdateLobbyLevel();
    // The level the host publishes for its lobby.
    int32_t LobbyLevel() const;
    // The rule every peer runs for a completed destination.
    void ApplyDestinationCompleted(uint32_t destinationId, bool flag);
    bool IsLobbyLevelChanged() const { return m_lobbyLevelChanged; }

    // The bad-connection parameters last applied (-1: not yet).
    const std::array<int32_t, 4>& GetAppliedConnectionParameters() const { return m_lastApplied; }

private:
    void CreateSession();
    void ApplyConnectionParameters();
    bool TryOpenInGameMenu(int32_t device);
    void UpdateOnlineMessages();
    bool IsLocalClientValid();
    // Whether a kill credit from `sender` is taken to the running level: a
    // level runs, the sender is another peer of the session, and it has
    // credits left this second.
    bool TakeKillCredit(uint8_t sender);

    std::array<uint32_t, 3> m_pendingAchievements{};
    StateManagerNet m_subStates;
    std::vector<std::pair<std::string, float>> m_messages;
    bool m_lobbyLevelChanged = false;
    int32_t m_screen = -1;
    std::array<Label*, kMessageLabels> m_messageLabels{};
    int32_t m_requestedKind = kNoSession;
    uint64_t m_inviteLobby = 0;
    int32_t m_requestingDevice = -1;
    std::unique_ptr<PlayerSlots> m_slots;
    std::unique_ptr<NetworkSession> m_session;
    std::vector<CarryOverEntry> m_carryOver;
    std::vector<const EntityTemplate*> m_treasures;
    ResultBounds m_resultBounds;
    PeerRefusals m_peerRefusals;
    // This state's steps, for the lines below.
    uint32_t m_steps = 0;
    std::array<LogThrottle<4>, static_cast<size_t>(PeerLine::Count)> m_peerLines{
        LogThrottle<4>{kPeerLogSteps}, LogThrottle<4>{kPeerLogSteps},
        LogThrottle<4>{kPeerLogSteps}, LogThrottle<4>{kPeerLogSteps},
        LogThrottle<4>{kPeerLogSteps}, LogThrottle<4>{kPeerLogSteps},
        LogThrottle<4>{kPeerLogSteps}, LogThrottle<4>{kPeerLogSteps},
        LogThrottle<4>{kPeerLogSteps}};
    VoyageRecord m_voyage;
    uint8_t m_generation = 0;
    uint16_t m_sequence = 0;
    UIElement* m_debugPanel = nullptr;
    std::vector<std::shared_ptr<void>> m_variables;
    std::array<int32_t, 4> m_lastApplied{-1, -1, -1, -1};
    std::unique_ptr<InvitePressAScreen> m_invitePrompt;
    SessionFactory m_sessionFactory;
    int32_t m_connectionMode = -1;
    // Per sender: the start of its current second (core timer) and the
    // credits counted in it.
    std::map<uint8_t, std::pair<uint64_t, int32_t>> m_killCredits;
};
