// Session blob 1 and the voyage bookkeeping of the play session.
#include <algorithm>

#include "core/BitStream.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "core/Rng.h"
#include "game/objects/EntityTemplate.h"
#include "net/GameMessages.h"
#include "net/PacketBuffer.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "session/states/SessionBlobs.h"
#include "ui/frontend/FrontEnd.h"

// Serialises the session state and hands it to the session as a blob. The stream and packet are
// static and reused between calls, so this must not run on two threads at once.
void OnlineState::PublishSessionBlob()
{
    if (!m_session)
    {
        return;
    }
    static MemoryStream stream(PacketBuffer::kCapacity);
    static PacketBuffer blob;
    // Drops the bytes of the previous call, which would otherwise remain in the shared stream.
    stream.SetLength(0);
    stream.SetPosition(0);
    {
        // The flush has to come before the length is read, or the last bits still held by the
        // writer would be missing.
        BitStreamWriter writer(stream);
        WriteSessionBlob(writer);
        writer.Flush();
    }
    blob.length = std::min(stream.GetLength(), PacketBuffer::kCapacity);
    std::copy(stream.GetBuffer(), stream.GetBuffer() + blob.length, blob.data.begin());
    m_session->UpdateBlob(kSessionBlob, blob, 0.0f);
}

// The field order and bit widths are the wire format. ReadSessionBlobContents has to consume them
// in the same order, so change both together.
void OnlineState::WriteSessionBlob(BitStreamWriter& writer)
{
    m_slots->WriteReservations(writer);
    const int32_t current = m_subStates.GetCurrentId();
    // Four bits hold 0 to 15; an id outside 1 to 15 is sent as 0.
    const bool known = current > 0 && current < 16;
    writer.WriteUInt(known ? static_cast<uint32_t>(current) : 0u, 4);
    if (OnlineSubState* state = GetCurrentSubState())
    {
        state->WriteSessionBlob(writer);
    }
    writer.WriteUInt(m_generation, 8);
    // Six bits hold at most 63, so kMaxSentTreasures must not go above that. Treasures past the
    // limit stay on the host.
    const int32_t count = std::min(static_cast<int32_t>(m_treasures.size()), kMaxSentTreasures);
    writer.WriteUInt(static_cast<uint32_t>(count), 6);
    for (int32_t i = 0; i < count; ++i)
    {
        const EntityTemplate* treasure = m_treasures[static_cast<size_t>(i)];
        // An empty entry still takes its 32 bits, which keeps the ids in step with the count
        // written above.
        writer.WriteUInt(treasure != nullptr ? treasure->GetFilenameId() : 0u, 32);
    }
    m_voyage.Write(writer);
}

void OnlineState::ReadSessionBlob()
{
    if (!m_session)
    {
        return;
    }
    static PacketBuffer blob;
    if (m_session->GetBlob(0, kSessionBlob, blob))
    {
        ApplySessionBlob(blob.data.data(), blob.length);
    }
}

// Parses the whole blob first and changes the session afterwards, so a short blob returns false
// with the reservations, treasures and voyage untouched.
bool OnlineState::ApplySessionBlob(const uint8_t* data, int32_t length)
{
    OnlineSubState* reading = nullptr;
    SessionBlobContents read;
    const bool whole = ReadSessionBlobContents(
        data, length, m_frontEnd->GetTemplateLoader(),
        [&](int32_t subState, BitStreamReader& reader)
        {
            // The sub state reads its own part in the middle of the blob. It is remembered here
            // and told to apply the data once the blob has proved complete.
            reading = subState < 10 ? dynamic_cast<OnlineSubState*>(m_subStates.GetState(subState))
                                    : nullptr;
            if (reading != nullptr)
            {
                reading->ReadSessionBlob(reader);
            }
        },
        read);
    if (!whole)
    {
        uint32_t heldBack = 0;
        // Limits how often this line is logged and reports how many were held back in between.
        if (PassPeerLine(PeerLine::SessionBlob, 0, heldBack))
        {
            Log(kLogInfo, kLogNetwork,
                "Session blob of %d bytes ends early; dropped (%u such lines held back)", length,
                heldBack);
        }
        return false;
    }
    m_slots->SetReservations(read.reservations);
    if (read.subState < 10 && read.subState != m_subStates.GetCurrentId())
    {
        m_subStates.SetNextState(read.subState);
    }
    if (reading != nullptr)
    {
        reading->ApplySessionBlob();
    }
    // A new generation means the host started a new voyage, so local leftovers go first. This must
    // precede the treasures and voyage below, because ResetVoyage clears both.
    if (read.generation != m_generation)
    {
        m_generation = read.generation;
        ResetVoyage();
    }
    m_treasures.clear();
    for (uint32_t id : read.treasureIds)
    {
        // Ids that do not resolve to a loaded entity template are skipped, so the list can end up
        // shorter than the one sent.
        if (auto* treasure = dynamic_cast<const EntityTemplate*>(
                FindLoadedTemplate(m_frontEnd->GetTemplateLoader(), TemplateType::Entity, id)))
        {
            m_treasures.push_back(treasure);
        }
    }
    m_voyage = read.voyage;
    return true;
}

// Starts a fresh voyage but keeps the chosen tier, which is saved before the reset and put back
// after it.
void OnlineState::ResetVoyage()
{
    const int32_t tier = m_voyage.GetTier();
    m_voyage.Reset();
    m_voyage.SetTier(tier);
    m_carryOver.clear();
    m_treasures.clear();
    m_resultBounds.Reset();
    // Runs after the tier is restored, since the current mask depends on it.
    UpdateProgressMasks();
    m_slots->AfterProgressAll();
    if (m_session && m_session->IsHost())
    {
        // The host's new number makes clients reset too when the next blob arrives. It goes from
        // 255 to 1 and so never wraps to 0.
        m_generation = m_generation == 255 ? 1 : static_cast<uint8_t>(m_generation + 1);
    }
}

// The host picks a time-based seed and a new sequence number, builds the voyage description from
// them, then refreshes the progress masks.
void OnlineState::SetNextDestination(const GameTemplate* destination)
{
    if (!m_session || !m_session->IsHost() || destination == nullptr)
    {
        return;
    }
    Rng rng(0);
    rng.SeedFromTime();
    const uint16_t sequence = NextDestinationSequence();
    const uint32_t seed = static_cast<uint32_t>(rng.Next());
    m_voyage.BuildDescription(destination, seed, sequence);
    UpdateProgressMasks();
}

uint16_t OnlineState::NextDestinationSequence()
{
    if (m_session && m_session->IsHost())
    {
        // Wraps from 65535 to 1, skipping 0. Away from the host the number is returned unchanged.
        m_sequence = m_sequence == 65535 ? 1 : static_cast<uint16_t>(m_sequence + 1);
    }
    return m_sequence;
}

void OnlineState::ToggleTier()
{
    if (m_session && m_session->IsHost())
    {
        // Tier 1 becomes 2, and any other tier becomes 1.
        m_voyage.SetTier(m_voyage.GetTier() == 1 ? 2 : 1);
    }
}

// Host only; clients receive the list through the session blob. The pointer is stored as is, so
// the template must outlive its entry.
void OnlineState::AddCollectedTreasure(const EntityTemplate* treasure)
{
    if (m_session && m_session->IsHost())
    {
        m_treasures.push_back(treasure);
    }
}

// Replaces the caller's list and empties the stored one, so a second call yields nothing until new
// entries arrive.
void OnlineState::TakeCarryOver(std::vector<CarryOverEntry>& out)
{
    out = m_carryOver;
    m_carryOver.clear();
}

void OnlineState::BroadcastDestinationCompleted(bool flag)
{
    if (m_session && m_session->IsHost())
    {
        m_session->BroadcastMessage(
            std::make_shared<HostMarkAsCompleted>(m_voyage.GetDestinationId(), flag), 0);
    }
}

void OnlineState::BroadcastUnlockDoor(uint64_t mask)
{
    if (m_session)
    {
        m_session->BroadcastMessage(std::make_shared<HostUnlockDoor>(mask), 0);
    }
}
