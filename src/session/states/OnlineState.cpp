/*
 * Carries a play session from the request that starts it to its teardown. A request only records a
 * kind and a device; OnEnter turns them into a NetworkSession, which OnExit destroys, so code that
 * can run without a session checks m_session first. Update drives each step in a fixed order:
 * session, slots, sub-states, then messages, inputs and the host's blob. Network events pass
 * through OnClientEvent, which acts on some and queues what is left for the sub-states. Sub-state
 * changes are requests that take effect where ApplyPendingState runs.
 */
#include "session/states/OnlineState.h"

#include <algorithm>

#include "app/PlatformServices.h"
#include "app/loc/Localization.h"
#include "core/Census.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "net/GameMessages.h"
#include "net/PeerId.h"
#include "session/dialogs/InGameMenuDialog.h"
#include "session/ingame/CreditsState.h"
#include "session/ingame/DestinationAnnounceState.h"
#include "session/ingame/InGameState.h"
#include "session/ingame/VoyageEndState.h"
#include "session/players/OverworldMapState.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/states/ConnectStates.h"
#include "session/states/InvitePressAScreen.h"
#include "session/states/SessionText.h"
#include "session/states/ShutdownStates.h"
#include "ui/elements/UIElement.h"
#include "ui/frontend/ConsoleVariable.h"
#include "ui/frontend/Dialog.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"

namespace
{

// The platform event types this state reacts to itself. OnPlatformEvent still hands every event,
// these included, on to the sub-states.
constexpr int32_t kPlatformFocusGained = 7;
constexpr int32_t kPlatformControllerRemoved = 12;
constexpr int32_t kPlatformJoinLobby = 13;
constexpr int32_t kPlatformUserDataLoaded = 15;

uint64_t PayloadU64(const PlatformEvent& event)
{
    return event.data;
}

int32_t PayloadI32(const PlatformEvent& event)
{
    return static_cast<int32_t>(event.data);
}

// The low word goes first: 0x0000000500000007 becomes PeerId(7, 5).
PeerId ToPeerId(uint64_t id)
{
    return PeerId(static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32));
}

} // namespace

// The sub-states are built while this object is only half ready: m_slots, m_screen and
// m_invitePrompt are set further down. A sub-state's constructor may therefore keep the owner
// pointer but must not reach through it for these.
OnlineState::OnlineState(FrontEnd* frontEnd) : FrontEndState(frontEnd)
{
    m_subStates.SetCensusCategory(CensusCategory::SessionSubState);
    m_subStates.AddState(SessionSubState::Connect, std::make_unique<ConnectState>(this));
    m_subStates.AddState(SessionSubState::CharacterSelect,
                         std::make_unique<CharacterSelectState>(this));
    AddSubState(SessionSubState::OverworldMap, std::make_unique<OverworldMapState>(this));
    m_subStates.AddState(SessionSubState::VoyageStart, std::make_unique<VoyageStartState>(this));
    m_subStates.AddState(SessionSubState::InGame, std::make_unique<InGameState>(this));
    m_subStates.AddState(SessionSubState::OnlineShutdown,
                         std::make_unique<OnlineShutdownState>(this));
    AddSubState(SessionSubState::VoyageEnd, std::make_unique<VoyageEndState>(this));
    AddSubState(SessionSubState::DestinationAnnounce,
                std::make_unique<DestinationAnnounceState>(this));
    AddSubState(SessionSubState::Credits, std::make_unique<CreditsState>(this));
    m_pendingAchievements = {};
    m_lobbyLevelChanged = false;
    m_screen = frontEnd->FindRequiredScreen("Online");
    frontEnd->SetScreenLayer(m_screen, 1);
    frontEnd->SetScreenListener(m_screen, this);
    // The element names count from 1 and the array from 0, so LabelOnlineMessage1 lands at index
    // 0. A label that is not found stays null in the array, and UpdateOnlineMessages skips it.
    for (int32_t i = 0; i < kMessageLabels; ++i)
    {
        FormatString<128> name("LabelOnlineMessage%d", i + 1);
        Label* label = frontEnd->FindRequiredElement<Label>(m_screen, name);
        if (label != nullptr)
        {
            label->SetVisible(false);
        }
        m_messageLabels[static_cast<size_t>(i)] = label;
    }
    // Comes after the screen lookup because the slots are given m_screen.
    m_slots = std::make_unique<PlayerSlots>(*this, m_screen);
    if (UIElement* ip = frontEnd->FindScreenElement(m_screen, "LabelIP"))
    {
        ip->SetVisible(false);
    }
    m_debugPanel = frontEnd->FindScreenElement(m_screen, "PanelOnlineDebug");
    // The developer switches exist with their defaults; nothing registers
    // them with the console.
    m_variables.push_back(std::make_shared<ConsoleVariable<bool>>("ShowNetworkDebug", false));
    m_variables.push_back(std::make_shared<ConsoleVariable<bool>>("ShowNetworkDebugColors", false));
    m_variables.push_back(std::make_shared<ConsoleVariable<bool>>("ShowEntityDebug", false));
    m_variables.push_back(std::make_shared<ConsoleVariable<bool>>("ShowMiniNetworkDebug", false));
    m_variables.push_back(std::make_shared<ConsoleVariable<bool>>("ShowSimulationDebug", false));
    m_variables.push_back(std::make_shared<ConsoleVariable<bool>>("BadNetworkSim", false));
    // The list holds shared_ptr<void> so that bool and int variables fit in it together; each
    // pointer still destroys its own type correctly.
    m_variables.push_back(std::make_shared<ConsoleVariable<int>>("NrPlayers", 1));
    m_variables.push_back(std::make_shared<ConsoleVariable<bool>>("HideUI", false));
    m_invitePrompt = std::make_unique<InvitePressAScreen>(*this);
}

OnlineState::~OnlineState()
{
    // The sub-states and the slots go before the session they may reach.
    m_slots.reset();
    m_session.reset();
}

void OnlineState::AddSubState(int32_t id, std::unique_ptr<OnlineSubState> state)
{
    m_subStates.AddState(id, std::move(state));
}

// Records the wish only. OnEnter consumes the kind, and the device is kept until SessionStarted,
// when it is used to ask for the first player.
void OnlineState::RequestLocalSession(int32_t device)
{
    m_requestedKind = kLocal;
    m_requestingDevice = device;
}

void OnlineState::RequestPublicSession(int32_t device)
{
    m_requestedKind = kPublic;
    m_requestingDevice = device;
}

void OnlineState::RequestFriendsSession(int32_t device)
{
    m_requestedKind = kFriendsOnly;
    m_requestingDevice = device;
}

// Takes no device, since an invite names none. CreateSession sets the device to -1 for this kind,
// which makes SessionStarted show the invite prompt instead of adding a player.
void OnlineState::RequestInviteSession(uint64_t lobbyId)
{
    m_inviteLobby = lobbyId;
    m_requestedKind = kInvite;
}

// Without a request the default case returns early: m_session is not set and m_connectionMode
// stays -1.
void OnlineState::CreateSession()
{
    ConnectionSettings settings;
    std::string name;
    m_connectionMode = -1;
    switch (m_requestedKind)
    {
    case kLocal:
        settings.connectionMode = ConnectionSettings::kLocal;
        name = "Local";
        break;
    case kPublic:
    case kFriendsOnly:
        settings.connectionMode = m_requestedKind == kPublic ? ConnectionSettings::kPublic
                                                             : ConnectionSettings::kFriendsOnly;
        // Public and friends-only sessions both look for a level nearest to that of the requesting
        // device, so m_requestingDevice must still be set at this point.
        settings.filters.emplace_back("level", "", MatchMakingVariable::kNearestTo,
                                      MatchmakingLevel(m_requestingDevice));
        name = m_requestedKind == kPublic ? "Public" : "FriendsOnly";
        break;
    case kInvite:
        settings.connectionMode = ConnectionSettings::kInvite;
        settings.lobbyId = ToPeerId(m_inviteLobby);
        // The lobby id is used up here, so it cannot leak into a later entry.
        m_inviteLobby = 0;
        m_requestingDevice = -1;
        name = "Invite";
        break;
    default:
        return;
    }
    m_connectionMode = settings.connectionMode;
    if (m_sessionFactory)
    {
        m_session = m_sessionFactory(settings, this, name);
    }
    else
    {
        m_session = std::make_unique<NetworkSession>(settings, this, name);
    }
}

void OnlineState::OnEnter(PooledRenderBuffer& buffer)
{
    m_sequence = 0;
    m_generation = 0;
    // No real setting equals -1, so the first Update with the new session finds a difference and
    // applies the connection parameters to it.
    m_lastApplied = {-1, -1, -1, -1};
    if (m_debugPanel != nullptr)
    {
        m_debugPanel->SetY(kDebugPanelY);
    }
    m_frontEnd->ShowScreen(m_screen);
    m_slots->ResetAll();
    CreateSession();
    // Cleared only after CreateSession has read it. From here on a kind other than kNoSession
    // means a new request, such as an invite accepted during play.
    m_requestedKind = kNoSession;
    ChangeSubState(SessionSubState::Connect);
    ResetVoyage();
    // Applies the change at once, so Connect is the current sub-state before the first Update.
    m_subStates.ApplyPendingState(buffer);
}

// The current sub-state is left while the session still exists, so its exit code can still reach
// it; the session goes afterwards. m_requestedKind is deliberately not touched: OnPlatformEvent
// may have put an invite there for the next entry.
void OnlineState::OnExit(PooledRenderBuffer& buffer)
{
    m_slots->ClearAll();
    m_subStates.SetNextState(SessionSubState::None);
    m_subStates.ApplyPendingState(buffer);
    m_invitePrompt->Hide();
    m_frontEnd->HideScreen(m_screen);
    m_session.reset();
    m_requestingDevice = -1;
}

// True once the session exists and has given this machine a client id. Between OnEnter and that
// moment the session is there but the answer is false.
bool OnlineState::IsLocalClientValid()
{
    return m_session != nullptr && m_session->GetLocalClientId() != netprotocol::kNoClient;
}

// The clock handed to the throttle is m_steps, so lines are spaced by calls of Update, not by real
// time. PeerLine::Count fails the bounds check and never passes.
bool OnlineState::PassPeerLine(PeerLine line, uint8_t client, uint32_t& heldBack)
{
    const auto index = static_cast<size_t>(line);
    return index < m_peerLines.size() && m_peerLines[index].Pass(client, m_steps, heldBack);
}

// Uses m_session without a check, because OnClientEvent, its caller, returns early when there is
// none. A true answer also guarantees a current sub-state, and it uses up one of the sender's
// credits.
bool OnlineState::TakeKillCredit(uint8_t sender)
{
    uint32_t heldBack = 0;
    const OnlineSubState* current = GetCurrentSubState();
    if (current == nullptr || !current->IsLevelRunning())
    {
        if (PassPeerLine(PeerLine::KillCredit, sender, heldBack))
        {
            Log(kLogVerbose, kLogNetwork,
                "Kill credit from client %d outside a level; ignored (%u such lines held back)",
                sender, heldBack);
        }
        return false;
    }
    const std::set<uint8_t>& clients = m_session->GetConnectedClients();
    if (sender == m_session->GetLocalClientId() || clients.find(sender) == clients.end())
    {
        if (PassPeerLine(PeerLine::KillCredit, sender, heldBack))
        {
            Log(kLogVerbose, kLogNetwork,
                "Kill credit from client %d, not a peer of the session; ignored (%u such lines "
                "held back)",
                sender, heldBack);
        }
        return false;
    }
    const uint64_t now = GetMicroseconds();
    // A sender's first credit creates its entry with both values zero; the zero count then opens a
    // window below. A window starts at a credit, not on a whole second of the clock.
    auto& [windowStart, count] = m_killCredits[sender];
    if (count == 0 || now - windowStart >= 1'000'000u)
    {
        windowStart = now;
        count = 0;
    }
    if (count >= kMaxKillCreditsPerSecond)
    {
        // One line per second of flood.
        if (count == kMaxKillCreditsPerSecond)
        {
            Log(kLogInfo, kLogNetwork, "Kill credits from client %d beyond %d a second; ignored",
                sender, kMaxKillCreditsPerSecond);
            // Stepping past the limit marks the line as written. With a limit of 20, credit 21
            // logs and moves the count to 21; credit 22 and later ones are dropped silently until
            // a new window resets the count.
            ++count;
        }
        return false;
    }
    ++count;
    return true;
}

void OnlineState::ApplyConnectionParameters()
{
    const std::array<int32_t, 4> wanted{kBandwidth, 0, 0, 0};
    // Update calls this every step, but the wanted values are constant, so only the first call
    // after OnEnter gets past this test.
    if (wanted == m_lastApplied)
    {
        return;
    }
    m_lastApplied = wanted;
    m_session->SetBadConnectionSimulation(wanted[0], wanted[1], wanted[2], wanted[3]);
    Log(kLogInfo, kLogNetwork,
        "Bad Connection Simulator settings updated: BW:%d LagMin:%d LagMax:%d PL:%d", wanted[0],
        wanted[1], wanted[2], wanted[3]);
}

void OnlineState::Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer)
{
    ++m_steps;
    if (m_session)
    {
        ApplyConnectionParameters();
        m_session->Update();
    }
    if (m_debugPanel != nullptr)
    {
        m_debugPanel->SetY(kDebugPanelY);
    }
    UpdateProgressMasks();
    UpdateLobbyLevel();
    m_slots->Update(buffer);
    const int32_t current = m_subStates.GetCurrentId();
    // A host left without any chosen character is sent back to character selection, whatever
    // sub-state it is in. The two exceptions keep it from restarting the selection it is already
    // in and from interrupting a shutdown.
    if (IsLocalClientValid() && m_session->IsHost() && !m_slots->AnyCharacterChosen() &&
        current != SessionSubState::CharacterSelect && current != SessionSubState::OnlineShutdown)
    {
        ChangeSubState(SessionSubState::CharacterSelect);
    }
    // Checked after the character rule, so that when both apply in one step the shutdown is the
    // later request.
    if (m_session && m_session->IsDisconnected() &&
        m_subStates.GetCurrentId() != SessionSubState::OnlineShutdown)
    {
        ChangeSubState(SessionSubState::OnlineShutdown);
    }
    m_subStates.Update(events, buffer);
    // Changes asked for during this step take effect here, ahead of PublishSessionBlob, so the
    // host publishes the sub-state the step ends in.
    m_subStates.ApplyPendingState(buffer);
    UpdateOnlineMessages();
    m_slots->UpdateInputs();
    if (m_session && m_session->IsHost())
    {
        PublishSessionBlob();
    }
    m_invitePrompt->Update();
    // Each entry is a set of bits, and zero means nothing to evaluate. The array has three
    // entries, so kSlotCount must not exceed three.
    for (int32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        if (m_pendingAchievements[static_cast<size_t>(slot)] != 0)
        {
            EvaluateAchievements(slot);
        }
    }
    m_slots->SetPanelsHidden(false);
}

void OnlineState::CollectPreloads(ObjectId batch, PooledRenderBuffer& buffer)
{
    m_subStates.CollectPreloads(batch, buffer);
}

// An event passes the slots, then the switch, then the session blob check, and reaches the
// sub-state queue only if none of them returned. HostMarkAsCompleted stops here even when it is
// refused, while HostUnlockDoor and ClientAwardKill go on to the queue.
void OnlineState::OnClientEvent(const NetEvent& event)
{
    if (!m_session)
    {
        return;
    }
    if (event.type == NetEventType::PlayerRemoved)
    {
        if (OnlineSubState* current = GetCurrentSubState())
        {
            current->OnPlayerRemoved(event.slot);
        }
        // The name is read before HandleNetEvent gets the same event, while the slot has not yet
        // been told of the removal.
        ShowOnlineMessage(
            FormatTextInsert(m_frontEnd->GetString(kTextPlayerLeft),
                             m_slots->GetPlayerName(static_cast<uint32_t>(event.slot)).c_str()));
    }
    const bool valid = IsLocalClientValid();
    if (valid && m_slots->HandleNetEvent(event))
    {
        return;
    }
    switch (event.type)
    {
    case NetEventType::SessionStarted:
        // The device is cleared once used, so one request adds one player. An invite arrives here
        // with -1 and asks for a button press to learn which device will play.
        if (m_requestingDevice != -1)
        {
            m_session->RequestAddPlayer(m_requestingDevice);
            m_requestingDevice = -1;
        }
        else
        {
            m_invitePrompt->Show();
        }
        break;
    case NetEventType::ClientJoined:
        // Client 0 is the host. A client reads the session blob as soon as the host appears,
        // without waiting for a BlobChanged event.
        if (event.clientId == 0 && !m_session->IsHost())
        {
            ReadSessionBlob();
        }
        break;
    case NetEventType::PlayerAdded:
        ShowOnlineMessage(
            FormatTextInsert(m_frontEnd->GetString(kTextPlayerJoined),
                             m_slots->GetPlayerName(static_cast<uint32_t>(event.slot)).c_str()));
        break;
    case NetEventType::MessageReceived:
    {
        if (!valid || !event.message)
        {
            break;
        }
        const int32_t type = event.message->GetType();
        if (type == HostMarkAsCompleted::kTypeId)
        {
            // Host messages count only when they come from the host.
            const auto* message = dynamic_cast<const HostMarkAsCompleted*>(event.message.get());
            if (event.clientId == 0 && message != nullptr)
            {
                CensusActedOn(event);
                ApplyDestinationCompleted(message->GetDestinationId(), message->GetFlag());
            }
            return;
        }
        if (type == HostUnlockDoor::kTypeId)
        {
            const auto* message = dynamic_cast<const HostUnlockDoor*>(event.message.get());
            if (event.clientId == 0 && message != nullptr)
            {
                CensusActedOn(event);
                const uint64_t mask = message->GetUnlockFlags();
                for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
                {
                    // Each machine unlocks doors only for its own players. The 64-bit mask travels
                    // as low word, then high word: 0x0000000300000001 is passed as 1 and 3.
                    if (m_slots->HasCharacter(slot) && m_slots->IsLocal(slot))
                    {
                        m_slots->UnlockDestinations(slot, static_cast<uint32_t>(mask),
                                                    static_cast<uint32_t>(mask >> 32), GetTier());
                    }
                }
            }
        }
        else if (type == ClientAwardKill::kTypeId)
        {
            const auto* message = dynamic_cast<const ClientAwardKill*>(event.message.get());
            // The running level counts it once it has seen the fall.
            if (message != nullptr &&
                m_slots->IsLocal(static_cast<uint32_t>(message->GetPlayerIndex())) &&
                TakeKillCredit(event.clientId))
            {
                CensusActedOn(event);
                GetCurrentSubState()->CreditKill(event.clientId,
                                                 static_cast<uint32_t>(message->GetPlayerIndex()));
            }
        }
        break;
    }
    default:
        break;
    }
    if (!valid)
    {
        return;
    }
    if (!m_session->IsHost() && event.type == NetEventType::BlobChanged &&
        event.blobId == kSessionBlob)
    {
        // The event is consumed whoever sent it, but the blob is read only when client 0 changed
        // it.
        if (event.clientId == 0)
        {
            ReadSessionBlob();
        }
        return;
    }
    m_subStates.Enqueue(event);
}

void OnlineState::OnPlatformEvent(const PlatformEvent& event)
{
    switch (event.type)
    {
    case kPlatformFocusGained:
        m_slots->ResetInputs(true);
        break;
    case kPlatformControllerRemoved:
        if (m_session)
        {
            m_session->OnControllerRemoved(PayloadI32(event));
        }
        break;
    case kPlatformJoinLobby:
    {
        const uint64_t lobby = PayloadU64(event);
        // An invalid lobby, or the one already joined, is ignored. Otherwise the invite is only
        // noted and the session disconnected: Update then sees the disconnect and moves to
        // OnlineShutdown, and the next OnEnter finds kInvite waiting.
        if (m_session && ToPeerId(lobby).IsValid() && !m_session->IsCurrentLobby(ToPeerId(lobby)))
        {
            m_inviteLobby = lobby;
            m_requestedKind = kInvite;
            m_session->Disconnect();
        }
        break;
    }
    case kPlatformUserDataLoaded:
    {
        const int32_t slot = m_slots->FindByController(PayloadI32(event));
        if (slot >= 0)
        {
            SyncAchievements(slot);
        }
        break;
    }
    default:
        break;
    }
    m_subStates.OnPlatformEvent(event);
}

bool OnlineState::HandleUIEvent(UIEvent& event)
{
    if (event.type == UIEventType::InputReceived)
    {
        const InputEvent& input = event.input;
        const bool pause =
            (input.kind == InputEventType::KeyDown && input.key == 27) ||
            (input.kind == InputEventType::ButtonPressed &&
             (input.button == ControllerButton::Start || input.button == ControllerButton::Back));
        // A pause press is consumed only if the menu really opens. Otherwise it goes on to the
        // slots like other input, provided no dialog is open.
        if (pause && TryOpenInGameMenu(input.inputId))
        {
            return true;
        }
    }
    if (m_frontEnd->GetDialogs().AreAllClosed())
    {
        return m_slots->HandleInputEvent(event);
    }
    return false;
}

bool OnlineState::TryOpenInGameMenu(int32_t device)
{
    OnlineSubState* current = GetCurrentSubState();
    if (current == nullptr || !current->AllowsInGameMenu())
    {
        return false;
    }
    int32_t player = device;
    // The keyboard, or an event without a device, acts for the keyboard's own character if there
    // is one, else for the first local character. With a single player on pad 0, a keyboard press
    // thus opens the menu for device 0.
    if (device == kNoInputId || device == kKeyboardInputId)
    {
        const int32_t keyboardSlot = m_slots->FindByController(kKeyboardInputId);
        if (keyboardSlot >= 0 && m_slots->HasCharacter(static_cast<uint32_t>(keyboardSlot)))
        {
            player = kKeyboardInputId;
        }
        else
        {
            const int32_t first = m_slots->FirstLocalSlotWithCharacter();
            player = first >= 0 ? m_slots->GetController(static_cast<uint32_t>(first)) : kNoInputId;
        }
    }
    const int32_t slot = m_slots->FindByController(player);
    // A device without a slot cannot open the menu, nor can a player already marked ready.
    if (slot < 0 || m_slots->IsReady(static_cast<uint32_t>(slot)))
    {
        return false;
    }
    auto* menu = m_frontEnd->GetDialogs().Get<InGameMenuDialog>(DialogId::InGameMenu);
    if (menu == nullptr || menu->IsShown())
    {
        return false;
    }
    menu->Show(player);
    return true;
}

void OnlineState::ChangeSubState(int32_t id)
{
    m_subStates.SetNextState(id);
}

// Null when no sub-state is current or when it is not an OnlineSubState, so callers must check.
OnlineSubState* OnlineState::GetCurrentSubState() const
{
    return dynamic_cast<OnlineSubState*>(m_subStates.GetCurrentState());
}

bool OnlineState::LeavingForfeitsTreasures() const
{
    OnlineSubState* current = GetCurrentSubState();
    return current == nullptr || current->LeavingForfeitsTreasures();
}

// Returns -1 only when no device is named. 0 does not promise a new player: it is returned with or
// without a session.
int32_t OnlineState::RequestAddPlayer(int32_t device)
{
    if (device == kNoInputId)
    {
        return -1;
    }
    if (m_session)
    {
        m_session->RequestAddPlayer(device);
    }
    return 0;
}

bool OnlineState::CanJoin()
{
    return m_session != nullptr && m_session->CanJoin();
}

void OnlineState::OnCharacterConfirmed(int32_t slot)
{
    if (OnlineSubState* current = GetCurrentSubState())
    {
        current->OnCharacterConfirmed(slot);
    }
    SyncAchievements(slot);
}

// The tests run in order of weight: a remote peer rules a pause out, then an open in-game menu
// forces one, and only then do the controllers decide.
bool OnlineState::IsPaused() const
{
    if (m_session != nullptr && !m_session->GetConnectedClients().empty())
    {
        // A remote peer takes part: the game never pauses.
        bool remote = false;
        for (uint8_t client : m_session->GetConnectedClients())
        {
            remote = remote || client != m_session->GetLocalClientId();
        }
        if (remote)
        {
            return false;
        }
    }
    if (auto* menu = m_frontEnd->GetDialogs().GetDialog(DialogId::InGameMenu))
    {
        if (menu->IsShown())
        {
            return true;
        }
    }
    PlatformServices* services = m_frontEnd->GetPlatformServices();
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        if (m_slots->IsLocal(slot) && m_slots->HasCharacter(slot) && services != nullptr &&
            services->IsPlayerConnected(m_slots->GetController(slot)))
        {
            return false;
        }
    }
    // Reached when no local character has a connected controller. With two local players, losing
    // one pad lets the game run on and losing both pauses it; a session without any local
    // character counts as paused too.
    return true;
}

void OnlineState::ShowOnlineMessage(const std::string& text)
{
    m_messages.emplace_back(text, kMessageSeconds);
    Log(kLogInfo, kLogNetwork, "%s", text.c_str());
}

void OnlineState::UpdateOnlineMessages()
{
    // Until this machine has a client id the messages do not age, so one added early keeps its
    // full time.
    if (!IsLocalClientValid())
    {
        return;
    }
    for (auto& entry : m_messages)
    {
        entry.second -= FrontEnd::kStepTime;
    }
    m_messages.erase(std::remove_if(m_messages.begin(), m_messages.end(),
                                    [](const auto& entry) { return entry.second < 0.0f; }),
                     m_messages.end());
    // The newest message takes the last label and the older ones the labels
    // above it, so that the column fills from its foot.
    const int32_t count = static_cast<int32_t>(m_messages.size());
    // Can be negative. With 3 messages and 8 labels it is -5: labels 0 to 4 are hidden and labels
    // 5 to 7 show messages 0 to 2. With 10 messages it is 2, and the two oldest are not shown.
    const int32_t first = count - kMessageLabels;
    for (int32_t k = 0; k < kMessageLabels; ++k)
    {
        Label* label = m_messageLabels[static_cast<size_t>(k)];
        if (label == nullptr)
        {
            continue;
        }
        const int32_t index = first + k;
        if (index >= 0)
        {
            const auto& entry = m_messages[static_cast<size_t>(index)];
            label->SetVisible(true);
            label->SetText(entry.first);
            // The remaining seconds serve as opacity: a message is solid until its last second and
            // then fades, so 0.25 seconds left gives an alpha of 0.25.
            label->SetColour(Color(1.0f, 1.0f, 1.0f, std::clamp(entry.second, 0.0f, 1.0f)));
        }
        else
        {
            label->SetVisible(false);
        }
    }
}
