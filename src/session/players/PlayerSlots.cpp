/*
 * Runs the three player slots of a play session and keeps them in step with controllers, panels
 * and the network. Join and leave presses become requests to the session, and the slots change
 * when its added and removed events come back. The host turns peers' class requests into
 * reservations, and Update copies the reservations into the occupied slots before it publishes
 * this machine's players as a blob. Blobs of other clients fill the remote slots they hold. The
 * remaining methods answer questions about one slot or pass changes on to it, and they accept slot
 * numbers outside 0..2.
 */
#include "session/players/PlayerSlots.h"

#include <algorithm>

#include "app/PlatformServices.h"
#include "core/BitStream.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "game/characters/GameplayHelpers.h"
#include "game/objects/ConsumableTemplate.h"
#include "game/objects/EquipmentTemplate.h"
#include "game/objects/Stats.h"
#include "game/simulation/ids/NetIds.h"
#include "net/GameMessages.h"
#include "net/NetworkSession.h"
#include "net/PacketBuffer.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "session/players/StoreOffer.h"
#include "session/players/StoreTemplateOffer.h"
#include "session/states/OnlineState.h"
#include "session/states/SessionBlobs.h"
#include "ui/elements/UIElement.h"
#include "ui/frontend/Dialog.h"
#include "ui/frontend/FrontEnd.h"

// No class, or a value outside the four classes, gets the default colour, so callers need not
// check the class first.
uint32_t ControllerColourOf(int32_t character)
{
    switch (character)
    {
    case CharacterClass::Shield:
        return 0x0000FFFFu;
    case CharacterClass::Axe:
        return 0xFFA500FFu;
    case CharacterClass::Hammer:
        return 0x008000FFu;
    case CharacterClass::Bow:
        return 0x800080FFu;
    default:
        return 0x808080FFu;
    }
}

PlayerSlots::PlayerSlots(OnlineState& owner, int32_t screen) : m_owner(owner)
{
    // The screen element may be absent, so each use of m_panelHost in this class tests it for
    // null.
    m_panelHost = owner.GetFrontEnd()->FindScreenElement(screen, "Panel2");
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        // All slots are created here and stay until destruction. An unused slot is a PlayerSlot of
        // kind kEmpty, not a null pointer, which is why the loops over m_slots can dereference
        // without a test.
        m_slots[static_cast<size_t>(i)] = std::make_unique<PlayerSlot>(owner, screen, i);
    }
}

// Defaulted here, where PlayerSlot is a complete type, because std::unique_ptr needs the full type
// to delete it.
PlayerSlots::~PlayerSlots() = default;

// True once a session exists and has given this machine a client id. Before that there is no
// client under which a blob could be published or read.
bool PlayerSlots::LocalClientValid() const
{
    NetworkSession* session = m_owner.GetNetworkSession();
    return session != nullptr && session->GetLocalClientId() != netprotocol::kNoClient;
}

// The unsigned comparison also catches negative numbers from callers that cast: -1 becomes
// 4294967295, which is not below the slot count, so the answer is nullptr. Callers must test for
// that.
PlayerSlot* PlayerSlots::GetSlot(uint32_t slot) const
{
    return slot < static_cast<uint32_t>(kSlotCount) ? m_slots[slot].get() : nullptr;
}

void PlayerSlots::Flag(uint32_t slot, int32_t bit)
{
    m_owner.SetAchievementPending(static_cast<int32_t>(slot), bit);
}

// The step for one frame. The network part waits for a valid client id, while panels and
// controller colours are handled without one, so local display works before the session is up.
void PlayerSlots::Update(PooledRenderBuffer& buffer)
{
    ++m_frame;
    if (LocalClientValid())
    {
        // Reservations come first so that the blob written next already reflects a class given or
        // taken back since the last frame.
        ApplyReservations();
        PublishBlob();
    }
    // While the count is above zero the panel host is held off screen and the panels get no
    // update. The position is set again each frame, so a change made elsewhere lasts until the
    // next Update at most.
    if (m_inputBlock > 0)
    {
        if (m_panelHost != nullptr)
        {
            m_panelHost->SetY(kHostOffScreen);
        }
    }
    else
    {
        if (m_panelHost != nullptr)
        {
            m_panelHost->SetY(kHostOnScreen);
        }
        for (auto& slot : m_slots)
        {
            slot->GetPanel().Update(buffer);
        }
    }
    // Colours are sent at an interval instead of on each class change, so a newly chosen class
    // shows on the controller within kColourEvery frames.
    if (m_frame % kColourEvery == 0)
    {
        for (auto& slot : m_slots)
        {
            if (slot->IsLocal() && slot->HasCharacter())
            {
                m_owner.GetFrontEnd()->SetControllerColor(slot->GetController(),
                                                          ControllerColourOf(slot->GetCharacter()));
            }
        }
    }
}

// Turns presses into join and leave requests and passes other input to the panel of the player who
// owns the device. Returns true only when a press was taken as a join or leave; input given to a
// panel still returns false.
bool PlayerSlots::HandleInputEvent(const UIEvent& event)
{
    if (event.type != UIEventType::InputReceived)
    {
        return false;
    }
    const InputEvent& input = event.input;
    bool join = false;
    bool leave = false;
    if (input.kind == InputEventType::ButtonPressed)
    {
        join = input.button == ControllerButton::FaceDown;
        leave =
            input.button == ControllerButton::FaceRight || input.button == ControllerButton::Back;
    }
    else if (input.kind != InputEventType::ButtonRepeat &&
             input.kind != InputEventType::ButtonReleased &&
             input.kind != InputEventType::AnalogState)
    {
        // Repeats, releases and analog states carry on with join and leave both false, so they can
        // reach a panel but cannot add or remove a player. Kinds other than these and presses stop
        // here.
        return false;
    }
    const int32_t device = input.inputId;
    if (device == kNoInputId)
    {
        return false;
    }
    const int32_t slot = FindByController(device);
    NetworkSession* session = m_owner.GetNetworkSession();
    if (slot < 0)
    {
        // The slot is not filled here. The session is asked for a player, and HandleNetEvent
        // occupies the slot when PlayerAdded arrives. The press counts as taken even when there is
        // no session to ask.
        if (join)
        {
            if (session != nullptr)
            {
                session->RequestAddPlayer(device);
            }
            return true;
        }
        // Other input from a device without a player shows the join prompt on the first empty slot
        // and on no other. With all three slots occupied nothing happens.
        for (auto& candidate : m_slots)
        {
            if (!candidate->IsOccupied())
            {
                candidate->GetPanel().ShowJoinPrompt();
                break;
            }
        }
        return false;
    }
    PlayerSlot& own = *m_slots[static_cast<size_t>(slot)];
    // A leave press counts only while the player has no class and another local player remains, so
    // the last local player cannot leave this way. In the other cases the same button goes to the
    // panel.
    if (leave && !own.HasCharacter() && CountLocal() > 1)
    {
        if (session != nullptr)
        {
            session->RequestRemovePlayer(device);
        }
        return true;
    }
    own.GetPanel().HandleInputEvent(input);
    return false;
}

// Applies session events to the slots. Only a class request message returns true; the rest return
// false even when they were acted on.
bool PlayerSlots::HandleNetEvent(const NetEvent& event)
{
    NetworkSession* session = m_owner.GetNetworkSession();
    if (session == nullptr)
    {
        return false;
    }
    switch (event.type)
    {
    case NetEventType::ClientJoined:
        if (event.clientId == 0)
        {
            ReadAllBlobs();
        }
        return false;
    case NetEventType::PlayerAdded:
    {
        PlayerSlot* slot = GetSlot(static_cast<uint32_t>(event.slot));
        if (slot == nullptr)
        {
            return false;
        }
        // The display name is looked up by client and key together, since one client can have
        // several players.
        std::string name;
        session->GetPlayerDisplayName(event.clientId, event.key, name);
        const bool local = event.clientId == session->GetLocalClientId();
        slot->Occupy(local ? PlayerSlot::kLocal : PlayerSlot::kRemote, event.clientId, event.key,
                     name);
        // ApplyBlob drops entries for slots their sender does not hold, so a blob that came before
        // this event left no trace in the new slot. Reading the stored blobs again now fills it.
        ReadAllBlobs();
        return false;
    }
    case NetEventType::PlayerRemoved:
    {
        PlayerSlot* slot = GetSlot(static_cast<uint32_t>(event.slot));
        if (slot == nullptr)
        {
            return false;
        }
        slot->Clear();
        // The class has to be given back along with the slot. Otherwise IsCharacterFree would go
        // on finding it in the reservations and refuse it to the others. The index is in range
        // because GetSlot accepted it above.
        if (session->IsHost())
        {
            m_reservations[static_cast<size_t>(event.slot)] = CharacterClass::None;
        }
        ReadAllBlobs();
        return false;
    }
    case NetEventType::MessageReceived:
    {
        auto* request = dynamic_cast<const ClientCharacterSelect*>(event.message.get());
        if (request == nullptr)
        {
            return false;
        }
        if (!session->IsHost())
        {
            // The host alone decides who gets a class. Elsewhere the message is marked as handled
            // and nothing changes.
            return true;
        }
        // Only a request about the sender's own player counts.
        PlayerSlot* slot = GetSlot(static_cast<uint32_t>(request->GetPlayerIndex()));
        if (slot == nullptr || !slot->IsOccupied() || slot->GetClientId() != event.clientId)
        {
            // PassPeerLine decides whether this line may be written, and the number of lines held
            // back goes into the text, so repeated requests need not fill the log.
            uint32_t heldBack = 0;
            if (m_owner.PassPeerLine(OnlineState::PeerLine::CharacterRequest, event.clientId,
                                     heldBack))
            {
                Log(kLogInfo, kLogNetwork,
                    "Character request for slot %d from client %d refused (%u such lines held "
                    "back)",
                    request->GetPlayerIndex(), event.clientId, heldBack);
            }
            return true;
        }
        CensusActedOn(event);
        // The number comes from a peer and is converted before use, because SetCharacter takes
        // only 0..3 or 7.
        const int32_t wanted = PeerCharacterClass(static_cast<uint32_t>(request->GetCharacter()));
        int32_t& reservation = m_reservations[static_cast<size_t>(request->GetPlayerIndex())];
        // A player goes from no class to a free one, or from a class to none; a direct swap
        // between two classes is ignored. HasCharacter changes only when the next Update applies
        // the reservation, so a player who asks for class 2 and then for class 1 within one frame
        // ends with 1 reserved and 2 free again, provided both were free.
        if (!slot->HasCharacter() && wanted != CharacterClass::None)
        {
            if (IsCharacterFree(wanted))
            {
                reservation = wanted;
            }
        }
        else if (slot->HasCharacter() && wanted == CharacterClass::None)
        {
            reservation = CharacterClass::None;
        }
        return true;
    }
    case NetEventType::BlobChanged:
        if (event.blobId == OnlineState::kSlotsBlob)
        {
            ReadBlob(event.clientId);
        }
        return false;
    case NetEventType::ClientNameChanged:
        // The names of all slots with a class are looked up again, not just those of the client in
        // the event.
        for (auto& slot : m_slots)
        {
            if (slot->HasCharacter())
            {
                std::string name;
                // Occupy was given the event's key as the controller, so client and controller
                // form the same pair that found the name when the player was added.
                session->GetPlayerDisplayName(slot->GetClientId(), slot->GetController(), name);
                slot->SetName(name);
            }
        }
        return false;
    default:
        return false;
    }
}

void PlayerSlots::UpdateInputs()
{
    for (auto& slot : m_slots)
    {
        slot->GetPanel().UpdateInput();
    }
}

void PlayerSlots::ResetInputs(bool clearButtons)
{
    for (auto& slot : m_slots)
    {
        slot->GetPanel().ResetInput(clearButtons);
    }
}

void PlayerSlots::SetPanelsHidden(bool hidden)
{
    if (m_panelHost != nullptr)
    {
        m_panelHost->SetVisible(!hidden);
    }
}

// Writes this machine's players into one blob and hands it to the session, each frame while there
// is a client id. The stream and packet are static and reused by the next call, so this must stay
// on one thread and must not be entered again from within WriteBlob.
void PlayerSlots::PublishBlob()
{
    NetworkSession* session = m_owner.GetNetworkSession();
    if (session == nullptr || session->GetLocalClientId() == netprotocol::kNoClient)
    {
        return;
    }
    static MemoryStream stream(PacketBuffer::kCapacity);
    static PacketBuffer blob;
    // The static stream still holds the last blob. Without the reset this one would be written
    // behind it.
    stream.SetLength(0);
    stream.SetPosition(0);
    {
        // The writer is flushed and gone before the length is read below, so the length covers
        // everything that was written.
        BitStreamWriter writer(stream);
        WriteBlob(writer);
        writer.Flush();
    }
    // Capped at the packet's capacity so that the copy cannot run past the end of blob.data.
    blob.length = std::min(stream.GetLength(), PacketBuffer::kCapacity);
    std::copy(stream.GetBuffer(), stream.GetBuffer() + blob.length, blob.data.begin());
    session->UpdateBlob(OnlineState::kSlotsBlob, blob, 0.0f);
}

// Writes the entries in slot order, each opening with a presence bit. With only slot 1 local the
// blob is 0, then 1 with class, progress and ready bit, then 0. The zeros matter because ApplyBlob
// matches entries to slots by position. A change of order or width here needs the same change in
// ReadSlotsBlobContents.
void PlayerSlots::WriteBlob(BitStreamWriter& writer)
{
    // An open dialog makes all of this machine's players count as ready for the peers, whatever
    // their own ready state is.
    const bool dialogOpen = !m_owner.GetFrontEnd()->GetDialogs().AreAllClosed();
    for (auto& slot : m_slots)
    {
        const bool present = slot->IsLocal();
        writer.WriteBool(present);
        if (!present)
        {
            continue;
        }
        // Three bits hold the classes 0..3 as well as 7 for none. This is the class being shown,
        // which may not be confirmed yet.
        writer.WriteUInt(static_cast<uint32_t>(slot->GetDisplayedCharacter()), 3);
        slot->GetProgress().WriteNet(writer);
        writer.WriteBool(slot->IsReady() || dialogOpen);
    }
}

// Takes a client's blob into the remote slots that this client holds. The whole blob is decoded
// into a local array first, so one that ends early changes no slot at all.
bool PlayerSlots::ApplyBlob(uint8_t client, const uint8_t* data, int32_t length)
{
    SlotsBlobContents entries;
    if (!ReadSlotsBlobContents(data, length, entries))
    {
        uint32_t heldBack = 0;
        if (m_owner.PassPeerLine(OnlineState::PeerLine::SlotsBlob, client, heldBack))
        {
            Log(kLogInfo, kLogNetwork,
                "Player slots blob of client %d ends early; dropped (%u such lines held back)",
                client, heldBack);
        }
        return false;
    }
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        const SlotsBlobEntry& entry = entries[static_cast<size_t>(i)];
        PlayerSlot& slot = *m_slots[static_cast<size_t>(i)];
        // Another peer's entry for a slot it does not hold is read past and
        // dropped.
        if (entry.present && slot.GetKind() == PlayerSlot::kRemote && slot.GetClientId() == client)
        {
            // A copy, because the entity id may have to be removed before the progress reaches the
            // slot.
            CharacterProgress progress = entry.progress;
            // An entity id tells which client made it. If client 1 sends an id made by client 2,
            // the id is replaced by 0, which stands for no entity, and the rest of the progress is
            // still taken. An id that is already 0 passes without a log line.
            if (progress.GetEntityId() != 0 && ClientOfEntityId(progress.GetEntityId()) != client)
            {
                uint32_t heldBack = 0;
                if (m_owner.PassPeerLine(OnlineState::PeerLine::SlotsBlob, client, heldBack))
                {
                    Log(kLogInfo, kLogNetwork,
                        "Player slots blob of client %d names entity %u outside its ids; taken as "
                        "none (%u such lines held back)",
                        client, static_cast<unsigned>(progress.GetEntityId()), heldBack);
                }
                progress.SetEntityId(0);
            }
            slot.SetRemoteState(entry.character, progress);
            slot.SetRemoteReady(entry.ready);
        }
    }
    return true;
}

// Applies the blob the session holds for one client. Nothing changes when this machine has no
// client id yet or the session has no such blob.
void PlayerSlots::ReadBlob(uint8_t client)
{
    NetworkSession* session = m_owner.GetNetworkSession();
    if (session == nullptr || session->GetLocalClientId() == netprotocol::kNoClient)
    {
        return;
    }
    static PacketBuffer blob;
    if (session->GetBlob(client, OnlineState::kSlotsBlob, blob))
    {
        ApplyBlob(client, blob.data.data(), blob.length);
    }
}

// Brings all remote slots up to date from the blobs the session already has, without waiting for a
// change event. Should the local client be among those listed, its blob has no effect, because
// ApplyBlob writes to remote slots only.
void PlayerSlots::ReadAllBlobs()
{
    NetworkSession* session = m_owner.GetNetworkSession();
    if (session == nullptr)
    {
        return;
    }
    const std::set<uint8_t> clients = session->GetConnectedClients();
    for (uint8_t client : clients)
    {
        ReadBlob(client);
    }
}

// The reservations are the authority and the slots follow them each frame, back to no class as
// well. SetCharacter therefore receives the same class again on frames where nothing changed.
// Empty slots are passed over.
void PlayerSlots::ApplyReservations()
{
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        PlayerSlot& slot = *m_slots[static_cast<size_t>(i)];
        if (slot.IsOccupied())
        {
            slot.SetCharacter(m_reservations[static_cast<size_t>(i)]);
        }
    }
}

// Three bits per slot in slot order, nine in all; 7 stands for no class. ReadReservations has to
// read the same layout.
void PlayerSlots::WriteReservations(BitStreamWriter& writer) const
{
    for (int32_t reservation : m_reservations)
    {
        writer.WriteUInt(static_cast<uint32_t>(reservation), 3);
    }
}

// Failure is checked once, after all three reads, so the array has been overwritten even when the
// answer is false. Use its contents only on true.
bool PlayerSlots::ReadReservations(BitStreamReader& reader, std::array<int32_t, 3>& out)
{
    for (int32_t& reservation : out)
    {
        reservation = PeerCharacterClass(reader.ReadUInt32(3));
    }
    return !reader.Failed();
}

// Resets all slots and reservations, then takes the peers' state from their stored blobs again.
// The in-game state and the input block are not touched, so if the panels were blocked the next
// Update moves the host off screen again.
void PlayerSlots::ResetAll()
{
    if (m_panelHost != nullptr)
    {
        m_panelHost->SetY(kHostOnScreen);
    }
    for (auto& slot : m_slots)
    {
        slot->Reset();
    }
    // 7 is no class, so after this all four classes are free.
    m_reservations = {7, 7, 7};
    // The blobs are read after the slots are reset; the other way round, Reset could undo what
    // they had just brought in.
    if (LocalClientValid())
    {
        ReadAllBlobs();
    }
}

// Unlike ResetAll this clears the slots and reads no blobs afterwards, since an emptied slot has
// no client whose entry would be accepted.
void PlayerSlots::ClearAll()
{
    if (m_panelHost != nullptr)
    {
        m_panelHost->SetY(kHostOnScreen);
    }
    for (auto& slot : m_slots)
    {
        slot->Clear();
    }
    m_reservations = {7, 7, 7};
}

// Acts only when the state changes, so the block count goes up and down in pairs: from a count of
// 0, the calls true, true, false give 1, 1, 0. On entering, open panes are left and the inputs are
// reset with their buttons cleared; on leaving, the inputs are reset without that.
void PlayerSlots::SetInGame(bool inGame)
{
    if (inGame && !m_inGame)
    {
        ++m_inputBlock;
        for (auto& slot : m_slots)
        {
            slot->GetPanel().LeavePanes();
            slot->GetPanel().ResetInput(true);
        }
    }
    else if (!inGame && m_inGame)
    {
        --m_inputBlock;
        for (auto& slot : m_slots)
        {
            slot->GetPanel().ResetInput(false);
        }
    }
    m_inGame = inGame;
}

void PlayerSlots::SaveProgress()
{
    PlatformServices* services = m_owner.GetFrontEnd()->GetPlatformServices();
    if (services == nullptr)
    {
        return;
    }
    for (auto& slot : m_slots)
    {
        // HasCharacter rules out only the value for no class. The upper bound makes sure that a
        // progress key is asked for one of the classes 0..3 and nothing else.
        if (slot->IsLocal() && slot->HasCharacter() && slot->GetCharacter() < 4)
        {
            std::vector<uint8_t> bytes;
            slot->GetProgress().SaveToBuffer(bytes);
            services->SetBlob(slot->GetController(), ProgressKeyOf(slot->GetCharacter()), bytes);
        }
    }
}

int32_t PlayerSlots::CountLocal() const
{
    return static_cast<int32_t>(
        std::count_if(m_slots.begin(), m_slots.end(), [](const auto& s) { return s->IsLocal(); }));
}

// Counts local and remote players alike. Alive means having a class and a pool 1 above zero, so a
// player still choosing is not counted.
int32_t PlayerSlots::CountAlive() const
{
    return static_cast<int32_t>(
        std::count_if(m_slots.begin(), m_slots.end(),
                      [](const auto& s) { return s->HasCharacter() && s->GetPool(1) > 0.0f; }));
}

bool PlayerSlots::AnyCharacterChosen() const
{
    return FirstSlotWithCharacter() >= 0;
}

int32_t PlayerSlots::FirstLocalSlot() const
{
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        if (m_slots[static_cast<size_t>(i)]->IsLocal())
        {
            return i;
        }
    }
    return -1;
}

int32_t PlayerSlots::FirstLocalSlotWithCharacter() const
{
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        const PlayerSlot& slot = *m_slots[static_cast<size_t>(i)];
        if (slot.IsLocal() && slot.HasCharacter())
        {
            return i;
        }
    }
    return -1;
}

int32_t PlayerSlots::FirstSlotWithCharacter() const
{
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        if (m_slots[static_cast<size_t>(i)]->HasCharacter())
        {
            return i;
        }
    }
    return -1;
}

// Remote slots are left out on purpose: the controller number they store belongs to another
// machine and may equal the id of a device here.
int32_t PlayerSlots::FindByController(int32_t inputId) const
{
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        const PlayerSlot& slot = *m_slots[static_cast<size_t>(i)];
        if (slot.IsLocal() && slot.GetController() == inputId)
        {
            return i;
        }
    }
    return -1;
}

// Compares resolved ids, so an entity that a peer names but does not hold as its player is not
// matched to the peer's slot.
int32_t PlayerSlots::FindSlotByEntityId(uint16_t id) const
{
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        if (ResolvedEntityId(*m_slots[static_cast<size_t>(i)]) == id)
        {
            return i;
        }
    }
    return -1;
}

// The loop needs no upper bound: three slots can reserve at most three of the four classes. With
// 0, 1 and 2 taken the answer is 3.
int32_t PlayerSlots::FirstFreeCharacter() const
{
    int32_t c = 0;
    while (!IsCharacterFree(c))
    {
        ++c;
    }
    return c;
}

// Looks at the reservations and not at the slots, so a class granted earlier in the same frame
// already counts as taken.
bool PlayerSlots::IsCharacterFree(int32_t character) const
{
    return std::find(m_reservations.begin(), m_reservations.end(), character) ==
           m_reservations.end();
}

// Despite the name this asks for the press edge of the button, not for how long it stays down.
bool PlayerSlots::IsAnyLocalHeld(int32_t button)
{
    for (auto& slot : m_slots)
    {
        if (slot->IsLocal() && slot->HasCharacter() && slot->GetInput().IsPressedEdge(button))
        {
            return true;
        }
    }
    return false;
}

bool PlayerSlots::IsAnyLocalReady()
{
    for (auto& slot : m_slots)
    {
        if (slot->IsLocal() && slot->HasCharacter() && slot->IsReady())
        {
            return true;
        }
    }
    return false;
}

// Includes remote players, whose ready flag comes with their blob and is also set while a dialog
// is open at their machine.
bool PlayerSlots::IsAnyReady()
{
    for (auto& slot : m_slots)
    {
        if (slot->HasCharacter() && slot->IsReady())
        {
            return true;
        }
    }
    return false;
}

bool PlayerSlots::IsOccupied(uint32_t slot) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr && s->IsOccupied();
}

bool PlayerSlots::IsLocal(uint32_t slot) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr && s->IsLocal();
}

bool PlayerSlots::HasCharacter(uint32_t slot) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr && s->HasCharacter();
}

int32_t PlayerSlots::GetCharacter(uint32_t slot) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr ? s->GetCharacter() : CharacterClass::None;
}

int32_t PlayerSlots::GetDisplayedCharacter(uint32_t slot) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr ? s->GetDisplayedCharacter() : CharacterClass::None;
}

// Remote slots answer -1 although they store a number, because it names a device at another
// machine.
int32_t PlayerSlots::GetController(uint32_t slot) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr && s->IsLocal() ? s->GetController() : -1;
}

uint8_t PlayerSlots::GetClientId(uint32_t slot) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr ? s->GetClientId() : PlayerSlot::kNoClient;
}

std::string PlayerSlots::GetPlayerName(uint32_t slot) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr && s->IsOccupied() ? s->GetName() : std::string();
}

// A reference has to be returned in any case, so a slot number out of range gets the shared idle
// input.
ControllerInput& PlayerSlots::GetInput(uint32_t slot)
{
    PlayerSlot* s = GetSlot(slot);
    return s != nullptr ? s->GetInput() : PlayerPanel::IdleInput();
}

uint16_t PlayerSlots::GetEntityId(uint32_t slot) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr ? ResolvedEntityId(*s) : 0;
}

// Gives the entity id that the rest of the game may rely on. Ids of local players, and 0 for none,
// are returned as they are; an id from a peer must pass two checks or it becomes 0.
uint16_t PlayerSlots::ResolvedEntityId(const PlayerSlot& slot) const
{
    const uint16_t id = slot.GetEntityId();
    if (id == 0 || slot.IsLocal())
    {
        return id;
    }
    // A peer's word on its player's entity holds only for a player character
    // of its own class that it made (and owns, or another machine holds for
    // it): every other entity would take on the peer's equipment and health
    // rules and credit its kills to the peer.
    const uint8_t client = slot.GetClientId();
    // The maker can be read from the id alone, so this check also works when no substate is there
    // to ask.
    if (ClientOfEntityId(id) != client)
    {
        return 0;
    }
    // The substate knows the actual entity. Without a current one there is nothing to compare
    // with, and the check on the maker decides alone.
    const OnlineSubState* current = m_owner.GetCurrentSubState();
    return current == nullptr || current->IsPlayerEntityOf(id, client, slot.GetEntityTemplate())
               ? id
               : 0;
}

void PlayerSlots::SetEntityId(uint32_t slot, uint16_t id)
{
    if (PlayerSlot* s = GetSlot(slot))
    {
        s->SetEntityId(id);
    }
}

// -1 means that there is no player with a class, which callers can tell apart from a player with 0
// coins. GetTreasures answers the same way.
int32_t PlayerSlots::GetCoins(uint32_t slot) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr && s->HasCharacter() ? s->GetProgress().GetCoins() : -1;
}

int32_t PlayerSlots::GetTreasures(uint32_t slot) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr && s->HasCharacter() ? s->GetProgress().GetTreasures() : -1;
}

// Unlike GetCoins, this and the progress queries that follow do not ask for a class: an empty slot
// answers from the progress record it holds.
int32_t PlayerSlots::GetLevel(uint32_t slot) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr ? s->GetProgress().GetLevel() : 0;
}

int32_t PlayerSlots::GetStat(uint32_t slot, int32_t statistic, int32_t row) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr ? s->GetProgress().GetStatistic(statistic, row) : 0;
}

uint64_t PlayerSlots::GetUnlockMask(uint32_t slot, int32_t tier) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr ? s->GetProgress().GetUnlockMask(tier) : 0;
}

int32_t PlayerSlots::GetUpgradeLevel(uint32_t slot, int32_t stat) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr ? s->GetProgress().GetUpgradeLevel(stat) : 0;
}

int32_t PlayerSlots::GetOwnedItemCount(uint32_t slot) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr ? s->GetProgress().GetOwned().count : 0;
}

int32_t PlayerSlots::GetConsumableCount(uint32_t slot, uint32_t id) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr ? s->GetProgress().GetConsumableCount(id) : 0;
}

bool PlayerSlots::IsDestinationUnlocked(uint32_t slot, uint32_t low, uint32_t high,
                                        int32_t tier) const
{
    const PlayerSlot* s = GetSlot(slot);
    if (s == nullptr)
    {
        return false;
    }
    // Widened before the shift, as shifting a 32-bit value by 32 is undefined. All requested bits
    // must be set: low 5 with high 0 asks for bits 0 and 2, and a record with bit 0 alone answers
    // false. High 1 with low 0 asks for bit 32.
    const uint64_t mask = (static_cast<uint64_t>(high) << 32) | low;
    return (s->GetProgress().GetUnlockMask(tier) & mask) == mask;
}

bool PlayerSlots::OwnsItem(uint32_t slot, const EquipmentTemplate* item) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr && item != nullptr && s->GetProgress().IsOwned(item->GetFilenameId());
}

bool PlayerSlots::HasSeenItem(uint32_t slot, uint32_t id) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr && s->GetProgress().IsSeen(id);
}

// Compares file name ids with both equipped places, 0 and 1, so it does not matter which of them
// holds the item.
bool PlayerSlots::IsEquipped(uint32_t slot, const EquipmentTemplate* item) const
{
    const PlayerSlot* s = GetSlot(slot);
    if (s == nullptr || item == nullptr)
    {
        return false;
    }
    const uint32_t id = item->GetFilenameId();
    return s->GetProgress().GetEquipped(0) == id || s->GetProgress().GetEquipped(1) == id;
}

bool PlayerSlots::RequirementsOwned(uint32_t slot, const ConsumableTemplate* consumable) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr && consumable != nullptr && s->RequirementsOwned(*consumable);
}

// The result is nullptr when the equipped id leads to no template or to one that is not equipment,
// as well as for a slot without a class.
const EquipmentTemplate* PlayerSlots::GetEquipped(uint32_t slot, int32_t piece) const
{
    const PlayerSlot* s = GetSlot(slot);
    ITemplateLoader* loader = m_owner.GetFrontEnd()->GetTemplateLoader();
    if (s == nullptr || loader == nullptr || !s->HasCharacter())
    {
        return nullptr;
    }
    return dynamic_cast<const EquipmentTemplate*>(
        loader->GetTemplate(TemplateType::Equipment, s->GetProgress().GetEquipped(piece)));
}

const EntityTemplate* PlayerSlots::GetEntityTemplate(uint32_t slot) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr ? s->GetEntityTemplate() : nullptr;
}

float PlayerSlots::GetPool(uint32_t slot, int32_t pool) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr ? s->GetPool(pool) : 0.0f;
}

void PlayerSlots::SetPool(uint32_t slot, int32_t pool, float value)
{
    if (PlayerSlot* s = GetSlot(slot))
    {
        s->SetPool(pool, value);
    }
}

void PlayerSlots::SetHealthFraction(uint32_t slot, float fraction)
{
    if (PlayerSlot* s = GetSlot(slot))
    {
        s->SetHealthFraction(fraction);
    }
}

void PlayerSlots::FillPool2(uint32_t slot)
{
    if (PlayerSlot* s = GetSlot(slot))
    {
        s->FillPool2();
    }
}

bool PlayerSlots::ExchangeTreasure(uint32_t slot, int32_t coins)
{
    PlayerSlot* s = GetSlot(slot);
    return s != nullptr && s->ExchangeTreasure(coins);
}

bool PlayerSlots::AddConsumable(uint32_t slot, uint32_t id, int32_t delta)
{
    PlayerSlot* s = GetSlot(slot);
    return s != nullptr && s->AddConsumable(id, delta);
}

bool PlayerSlots::CanAddConsumable(uint32_t slot, uint32_t id, int32_t delta) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr && s->CanAddConsumable(id, delta);
}

void PlayerSlots::UseConsumable(uint32_t slot, uint32_t id, int32_t count)
{
    if (PlayerSlot* s = GetSlot(slot))
    {
        s->UseConsumable(id, count);
    }
}

// Passes false for the start of a voyage, so this is the top-up used during play.
void PlayerSlots::TopUpConsumables(uint32_t slot)
{
    if (PlayerSlot* s = GetSlot(slot))
    {
        s->TopUpConsumables(false);
    }
}

void PlayerSlots::SetUpgradeLevel(uint32_t slot, int32_t stat, int32_t level)
{
    if (PlayerSlot* s = GetSlot(slot))
    {
        s->SetUpgradeLevel(stat, level);
    }
}

void PlayerSlots::MarkItemSeen(uint32_t slot, uint32_t id)
{
    if (PlayerSlot* s = GetSlot(slot))
    {
        s->MarkItemSeen(id);
    }
}

// GetSlot returns a mutable pointer even from a const method, which is what allows the call to
// PlayerSlot::IsReady here, as that one is not const.
bool PlayerSlots::IsReady(uint32_t slot) const
{
    PlayerSlot* s = GetSlot(slot);
    return s != nullptr && s->IsReady();
}

bool PlayerSlots::IsConfirmHeld(uint32_t slot)
{
    PlayerSlot* s = GetSlot(slot);
    return s != nullptr && s->IsLocal() && s->HasCharacter() && s->GetInput().IsConfirmPressed();
}

// An empty slot is not local, so it answers false; true means a player at this machine who has yet
// to be spawned.
bool PlayerSlots::IsUnspawned(uint32_t slot) const
{
    const PlayerSlot* s = GetSlot(slot);
    return s != nullptr && s->IsLocal() && !s->IsSpawned();
}

// No replacement item and no replacement levels are passed, so the stats come from what the player
// really has.
void PlayerSlots::ApplyStats(uint32_t slot, StatMap& stats)
{
    if (PlayerSlot* s = GetSlot(slot))
    {
        s->ApplyStats(stats, nullptr, nullptr);
    }
}

// User data is saved only after the purchase went through. A refused one returns before the save,
// and BuyUpgrade and BuyEquipment keep to the same order.
bool PlayerSlots::BuyConsumable(uint32_t slot, const ConsumableTemplate* consumable)
{
    PlayerSlot* s = GetSlot(slot);
    if (s == nullptr || consumable == nullptr || !s->BuyConsumable(*consumable))
    {
        return false;
    }
    m_owner.GetFrontEnd()->SaveUserData(true);
    return true;
}

bool PlayerSlots::BuyUpgrade(uint32_t slot, int32_t stat)
{
    PlayerSlot* s = GetSlot(slot);
    if (s == nullptr || !s->BuyUpgrade(stat))
    {
        return false;
    }
    m_owner.GetFrontEnd()->SaveUserData(true);
    return true;
}

bool PlayerSlots::BuyEquipment(uint32_t slot, const EquipmentTemplate* item)
{
    PlayerSlot* s = GetSlot(slot);
    if (s == nullptr || item == nullptr || !s->BuyEquipment(*item))
    {
        return false;
    }
    // The same bit that GrantItem sets, so bought and granted items count alike.
    Flag(slot, 2);
    m_owner.GetFrontEnd()->SaveUserData(true);
    return true;
}

// With a null item the equipment stays as it is, but the user data is still saved. Only a slot
// number out of range returns without saving.
void PlayerSlots::Equip(uint32_t slot, const EquipmentTemplate* item)
{
    PlayerSlot* s = GetSlot(slot);
    if (s == nullptr)
    {
        return;
    }
    if (item != nullptr)
    {
        s->Equip(*item);
    }
    m_owner.GetFrontEnd()->SaveUserData(true);
}

// Works for local players, with or without a class. Bit 2 is set for each granted item, and bit 1
// in addition when the item is the hard mode helm blueprint. Nothing is saved here, in contrast to
// the purchases.
void PlayerSlots::GrantItem(uint32_t slot, uint32_t itemId)
{
    PlayerSlot* s = GetSlot(slot);
    if (s == nullptr || !s->IsLocal())
    {
        return;
    }
    s->GrantItem(itemId);
    if (itemId == GetHardModeHelmBlueprint())
    {
        Flag(slot, 1);
    }
    Flag(slot, 2);
}

// Remote players are skipped because their progress comes whole from their own machine's blob,
// which would replace coins added here. AddKills follows the same rule. The bonus is added inside
// PlayerSlot::AwardCoins, so pass the plain amount.
void PlayerSlots::AwardCoins(uint32_t slot, int32_t amount)
{
    PlayerSlot* s = GetSlot(slot);
    if (s != nullptr && s->IsLocal() && s->HasCharacter())
    {
        s->AwardCoins(amount);
        Flag(slot, 9);
    }
}

void PlayerSlots::AddKills(uint32_t slot, int32_t count)
{
    PlayerSlot* s = GetSlot(slot);
    if (s != nullptr && s->IsLocal() && s->HasCharacter())
    {
        s->CountKills(count);
        Flag(slot, 3);
    }
}

void PlayerSlots::AddTreasures(uint32_t slot, int32_t count)
{
    if (PlayerSlot* s = GetSlot(slot))
    {
        s->AddTreasures(count);
    }
}

void PlayerSlots::UnlockDestinations(uint32_t slot, uint32_t low, uint32_t high, int32_t tier)
{
    if (PlayerSlot* s = GetSlot(slot))
    {
        s->UnlockDestinations(low, high, tier);
    }
}

void PlayerSlots::ResetTreasures(uint32_t slot)
{
    if (PlayerSlot* s = GetSlot(slot))
    {
        s->ResetTreasures();
    }
}

void PlayerSlots::Rumble(uint32_t slot, float a, float b)
{
    if (PlayerSlot* s = GetSlot(slot))
    {
        s->Rumble(a, b);
    }
}

// False tells the caller that nothing was shown because the slot has no local player with a class.
bool PlayerSlots::ShowNotification(uint32_t slot, const std::string& text, int32_t kind,
                                   float seconds)
{
    PlayerSlot* s = GetSlot(slot);
    if (s == nullptr || !s->IsLocal() || !s->HasCharacter())
    {
        return false;
    }
    s->GetPanel().ShowNotification(text, kind, seconds);
    return true;
}

// Hides lessons only; a notice of another sort that is showing on the same panel stays.
void PlayerSlots::EndLessons()
{
    for (auto& slot : m_slots)
    {
        PlayerNotificationPanel& notice = slot->GetPanel().GetNotification();
        if (notice.IsLesson())
        {
            notice.HideNow();
        }
    }
}

bool PlayerSlots::ShowLesson(uint32_t slot, const std::string& text, uint32_t answer)
{
    PlayerSlot* s = GetSlot(slot);
    if (s == nullptr || !s->IsLocal() || !s->HasCharacter())
    {
        return false;
    }
    s->GetPanel().ShowLesson(text, answer);
    return true;
}

bool PlayerSlots::ShowAchievement(uint32_t slot, uint16_t entity)
{
    PlayerSlot* s = GetSlot(slot);
    if (s == nullptr || !s->IsLocal() || !s->HasCharacter())
    {
        return false;
    }
    s->GetPanel().ShowAchievement(entity);
    return true;
}

bool PlayerSlots::OpenUpgrades(uint32_t slot, uint16_t entity)
{
    PlayerSlot* s = GetSlot(slot);
    if (s == nullptr || !s->IsLocal() || !s->HasCharacter())
    {
        return false;
    }
    s->GetPanel().OpenUpgrades(entity);
    return true;
}

bool PlayerSlots::OpenStore(uint32_t slot, uint16_t entity, const EntityExtensionTemplate* store)
{
    PlayerSlot* s = GetSlot(slot);
    if (s == nullptr || !s->IsLocal() || !s->HasCharacter())
    {
        return false;
    }
    // A template that yields no store offer leaves the panel untouched and answers false.
    // Otherwise the offer is moved into the panel, which owns it from then on.
    // OpenConsumablesStore works the same way with its own pane.
    std::unique_ptr<StoreOffer> offer = StoreTemplateOffer::From(store);
    if (offer == nullptr)
    {
        return false;
    }
    s->GetPanel().OpenStore(entity, std::move(offer));
    return true;
}

bool PlayerSlots::OpenConsumablesStore(uint32_t slot, uint16_t entity,
                                       const EntityExtensionTemplate* store)
{
    PlayerSlot* s = GetSlot(slot);
    if (s == nullptr || !s->IsLocal() || !s->HasCharacter())
    {
        return false;
    }
    std::unique_ptr<StoreOffer> offer = StoreTemplateOffer::From(store);
    if (offer == nullptr)
    {
        return false;
    }
    s->GetPanel().OpenConsumablesStore(entity, std::move(offer));
    return true;
}

// Lists what a store offers to the class in this slot. Both outputs are emptied first, so an early
// return leaves no old entries in them. The items are borrowed pointers and are not to be deleted
// by the caller.
void PlayerSlots::StoreItemsForSlot(uint32_t slot, const StoreOffer* store,
                                    std::vector<const EquipmentTemplate*>& items,
                                    std::vector<int32_t>& kinds) const
{
    items.clear();
    kinds.clear();
    const PlayerSlot* s = GetSlot(slot);
    if (s == nullptr || !s->HasCharacter() || store == nullptr)
    {
        return;
    }
    const int32_t character = s->GetCharacter();
    // A store with its own item list decides alone: the list is narrowed to the class and the
    // kinds are derived from what is left, so no kind appears without an item.
    if (!store->GetEquipment().empty())
    {
        for (const EquipmentTemplate* item : store->GetEquipment())
        {
            if (item != nullptr && item->FitsClass(character))
            {
                items.push_back(item);
                kinds.push_back(item->itemType);
            }
        }
        // std::unique removes only neighbouring duplicates, so the sort has to come first: types
        // 3, 1, 3 become 1, 3, 3 and then 1, 3.
        std::sort(kinds.begin(), kinds.end());
        kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
        return;
    }
    // A store without a list names kinds instead, and the items are gathered from all equipment
    // templates of those kinds. The kinds keep the store's order and may include one with no item
    // for this class. Without a loader the kinds are returned with no items.
    kinds = store->GetKinds();
    ITemplateLoader* loader = m_owner.GetFrontEnd()->GetTemplateLoader();
    if (loader == nullptr)
    {
        return;
    }
    std::vector<GameTemplate*> all;
    loader->GetAll(TemplateType::Equipment, all);
    for (GameTemplate* entry : all)
    {
        const auto* item = dynamic_cast<const EquipmentTemplate*>(entry);
        if (item != nullptr && item->FitsClass(character) &&
            std::find(kinds.begin(), kinds.end(), item->itemType) != kinds.end())
        {
            items.push_back(item);
        }
    }
}

void PlayerSlots::ShowHealthBar(uint32_t slot, const HealthBarValues& values)
{
    if (PlayerSlot* s = GetSlot(slot))
    {
        s->GetPanel().ShowHealthBar(values);
    }
}

void PlayerSlots::ShowLevel()
{
    for (auto& slot : m_slots)
    {
        if (slot)
        {
            slot->GetPanel().ShowLevel();
        }
    }
}

void PlayerSlots::ClearCoins()
{
    for (auto& slot : m_slots)
    {
        if (slot->IsLocal() && slot->HasCharacter())
        {
            slot->ClearCoins();
        }
    }
}

void PlayerSlots::ClearTreasures()
{
    for (auto& slot : m_slots)
    {
        if (slot->IsLocal() && slot->HasCharacter())
        {
            slot->ClearTreasures();
        }
    }
}

void PlayerSlots::CountFrame()
{
    for (auto& slot : m_slots)
    {
        if (slot->IsLocal() && slot->HasCharacter())
        {
            slot->CountFrame();
        }
    }
}

// Counts one death for each local player with a class, not for a single player. The loop runs by
// index because Flag needs the slot number.
void PlayerSlots::CountDeath()
{
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        PlayerSlot& slot = *m_slots[static_cast<size_t>(i)];
        if (slot.IsLocal() && slot.HasCharacter())
        {
            slot.CountDeath();
            Flag(static_cast<uint32_t>(i), 10);
        }
    }
}

void PlayerSlots::AfterProgressAll()
{
    for (auto& slot : m_slots)
    {
        slot->AfterProgress();
    }
}

void PlayerSlots::RefreshHealthAll()
{
    for (auto& slot : m_slots)
    {
        slot->RefreshHealth();
    }
}

// Switches all slots to the character screen, the empty ones included; RefreshPanes is the way
// back.
void PlayerSlots::EnterCharacterScreen()
{
    for (auto& slot : m_slots)
    {
        slot->SetCharacterScreenMode(true);
        slot->GetPanel().SetPane(slot->IsOccupied() ? PaneId::CharacterScreenSelect
                                                    : PaneId::PressToJoin);
    }
}

// Ends the character screen mode and picks each pane afresh. The class is tested first, so a
// player who has chosen gets the health bar. A player without a class moves on to the in-session
// choice only when coming from the character screen's own pane.
void PlayerSlots::RefreshPanes()
{
    for (auto& slot : m_slots)
    {
        slot->SetCharacterScreenMode(false);
        PlayerPanel& panel = slot->GetPanel();
        if (slot->HasCharacter())
        {
            panel.SetPane(PaneId::HealthBar);
        }
        else if (slot->IsOccupied() && panel.IsPane(PaneId::CharacterScreenSelect))
        {
            panel.SetPane(PaneId::SelectCharacter);
        }
        else
        {
            panel.SetPane(PaneId::PressToJoin);
        }
    }
}

// Prompts on all empty slots at once, where HandleInputEvent prompts on the first one only.
void PlayerSlots::ShowJoinPrompts()
{
    for (auto& slot : m_slots)
    {
        if (!slot->IsOccupied())
        {
            slot->GetPanel().ShowJoinPrompt();
        }
    }
}

// Only asks the session; the slot is emptied when PlayerRemoved comes back. Unlike a leave press,
// this also applies to a player with a class and to the last local player.
void PlayerSlots::RemovePlayerByController(int32_t inputId)
{
    NetworkSession* session = m_owner.GetNetworkSession();
    if (session != nullptr && FindByController(inputId) >= 0)
    {
        session->RequestRemovePlayer(inputId);
    }
}
