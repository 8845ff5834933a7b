/*
 * Keeps the table of which client's player holds which slot and applies the host's rules to it.
 * Joins, leaves and kicks all end in SetRosterSlot or ClearRosterSlot, which record the event and
 * raise the changed mark; Clear alone bypasses them. On the host, WriteBlob packs the table; on a
 * client, ReadBlob unpacks it into a RosterBlob and ApplySlots turns the differences into the same
 * events.
 */
#include "net/SessionRoster.h"

#include <algorithm>

#include "core/BitStream.h"
#include "core/MemoryStream.h"

using netprotocol::kNoClient;

namespace
{
// A slot's client id travels in two bits: the roster never names more than
// three machines.
constexpr int32_t kClientIdBits = 2;
constexpr int32_t kKeyBits = 32;

// The client ids below both limits, which are the ones the rules visit.
int32_t ClientIdsBelow(int32_t maxClients)
{
    // Ids stop short of kNoClient because empty slots carry that id and would otherwise be counted
    // as some machine's players. A limit of 0 leaves the loops with nothing to visit.
    return std::clamp(maxClients, 0, static_cast<int32_t>(kNoClient));
}
} // namespace

SessionRoster::SessionRoster(int32_t maxClients, int32_t rosterSize, int32_t maxPlayersPerClient)
    : m_maxClients(std::max(maxClients, 0)), m_maxPlayersPerClient(maxPlayersPerClient),
      m_slots(static_cast<size_t>(std::max(rosterSize, 0)))
{
}

bool SessionRoster::HoldsPlayer(uint8_t clientId, int32_t key) const
{
    return std::find(m_slots.begin(), m_slots.end(), RosterSlot{clientId, key}) != m_slots.end();
}

int32_t SessionRoster::CountSlotsOfClient(uint8_t clientId) const
{
    return static_cast<int32_t>(std::count_if(m_slots.begin(), m_slots.end(),
                                              [&](const RosterSlot& slot)
                                              { return slot.clientId == clientId; }));
}

void SessionRoster::SetRosterSlot(int32_t slot, uint8_t clientId, int32_t key,
                                  std::vector<NetEvent>& events)
{
    if (!IsValidSlot(slot))
    {
        return;
    }
    // The old holder is overwritten without a removed event, so an occupied slot has to be cleared
    // first, as ApplySlots does; AddPlayer picks an empty one.
    m_slots[static_cast<size_t>(slot)] = {clientId, key};
    events.emplace_back(NetEventType::PlayerAdded, slot, clientId, key);
    m_changed = true;
}

void SessionRoster::ClearRosterSlot(int32_t slot, std::vector<NetEvent>& events)
{
    if (!IsValidSlot(slot))
    {
        return;
    }
    RosterSlot& cleared = m_slots[static_cast<size_t>(slot)];
    // The event must be built before the reset, because `cleared` refers to the slot itself and
    // would already read as empty.
    events.emplace_back(NetEventType::PlayerRemoved, slot, cleared.clientId, cleared.key);
    cleared = RosterSlot();
    m_changed = true;
}

void SessionRoster::ClearSlotsOf(uint8_t clientId, std::vector<NetEvent>& events)
{
    for (int32_t slot = 0; slot < GetSize(); ++slot)
    {
        if (m_slots[static_cast<size_t>(slot)].clientId == clientId)
        {
            ClearRosterSlot(slot, events);
        }
    }
}

void SessionRoster::Clear()
{
    // The changed mark stays as it was, so a change not yet taken is still reported by
    // TakeChanged.
    std::fill(m_slots.begin(), m_slots.end(), RosterSlot());
}

int32_t SessionRoster::CountFreeSlots(const ClientIdSet& present) const
{
    int32_t used = 0;
    for (int32_t c = 0; c < ClientIdsBelow(m_maxClients); ++c)
    {
        if (present.test(static_cast<size_t>(c)))
        {
            // With 3 slots, a host with 2 players and a present client with none, used is 2 + 1 =
            // 3 and no slot is free. The result turns negative when present machines outnumber the
            // slots.
            used += std::max(1, CountSlotsOfClient(static_cast<uint8_t>(c)));
        }
    }
    return GetSize() - used;
}

bool SessionRoster::CanClientAddPlayer(const ClientIdSet& present, uint8_t requester) const
{
    // The requester counts the players it has; every other present machine
    // at least the one slot it reserves.
    int32_t total = 0;
    for (int32_t c = 0; c < ClientIdsBelow(m_maxClients); ++c)
    {
        if (!present.test(static_cast<size_t>(c)))
        {
            continue;
        }
        const uint8_t clientId = static_cast<uint8_t>(c);
        const int32_t n = CountSlotsOfClient(clientId);
        if (clientId == requester)
        {
            if (n >= m_maxPlayersPerClient)
            {
                return false;
            }
            total += n;
        }
        else
        {
            total += std::max(1, n);
        }
    }
    // With 3 slots, 2 host players and client 1 present without any, the host gets 2 + 1 = 3 and
    // is refused, while client 1 gets 2 + 0 = 2 and may take the slot reserved for it.
    return total < GetSize();
}

void SessionRoster::AddPlayer(const ClientIdSet& present, uint8_t clientId, int32_t key,
                              std::vector<NetEvent>& events)
{
    if (clientId == kNoClient || !present.test(clientId) ||
        !CanClientAddPlayer(present, clientId) || HoldsPlayer(clientId, key))
    {
        return;
    }
    // The check above counts present machines only, so slots still held by an absent one can leave
    // no empty slot here; then nothing is added.
    for (int32_t slot = 0; slot < GetSize(); ++slot)
    {
        if (m_slots[static_cast<size_t>(slot)].clientId == kNoClient)
        {
            SetRosterSlot(slot, clientId, key, events);
            return;
        }
    }
}

void SessionRoster::RemovePlayer(const ClientIdSet& present, uint8_t clientId, int32_t key,
                                 std::vector<NetEvent>& events)
{
    if (clientId == kNoClient || !present.test(clientId))
    {
        return;
    }
    for (int32_t slot = 0; slot < GetSize(); ++slot)
    {
        if (m_slots[static_cast<size_t>(slot)] == RosterSlot{clientId, key})
        {
            ClearRosterSlot(slot, events);
            return;
        }
    }
}

uint8_t SessionRoster::KickPlayerSlot(int32_t slot, std::vector<NetEvent>& events)
{
    if (!IsValidSlot(slot))
    {
        return kNoClient;
    }
    // The host's own players cannot be kicked.
    const uint8_t clientId = m_slots[static_cast<size_t>(slot)].clientId;
    if (clientId == 0 || clientId == kNoClient)
    {
        return kNoClient;
    }
    ClearRosterSlot(slot, events);
    // Counted after the clear, so 0 means the last player went. For a client with two slots, the
    // first kick answers kNoClient and the second its id.
    return CountSlotsOfClient(clientId) == 0 ? clientId : kNoClient;
}

int32_t SessionRoster::GetLobbyMemberLimit(const ClientIdSet& present,
                                           int32_t assignedClients) const
{
    // With 3 clients at most, 3 slots, one assigned client and one player on each machine, one
    // slot is free: 2 + min(1, 1) = 3. A second host player takes that slot, and the limit becomes
    // 2 + min(1, 0) = 2. The clamp also covers a negative free count.
    const int32_t limit = (assignedClients + 1) +
                          std::min(m_maxClients - assignedClients - 1, CountFreeSlots(present));
    return std::clamp(limit, 0, m_maxClients);
}

bool SessionRoster::TakeChanged()
{
    const bool changed = m_changed;
    m_changed = false;
    return changed;
}

PacketBuffer SessionRoster::WriteBlob(const std::vector<std::optional<PeerId>>& connected) const
{
    PacketBuffer blob;
    MemoryStream stream = MemoryStream::FixedCapacity(blob.data.data(), PacketBuffer::kCapacity);
    {
        BitStreamWriter writer(stream);
        for (int32_t i = 1; i < ClientIdsBelow(m_maxClients); ++i)
        {
            const bool present =
                static_cast<size_t>(i) < connected.size() && connected[static_cast<size_t>(i)];
            writer.WriteBool(present);
            if (present)
            {
                connected[static_cast<size_t>(i)]->Write(writer);
            }
        }
        for (const RosterSlot& slot : m_slots)
        {
            // A slot whose key is -1 is published as empty even if a client id is set.
            const bool occupied = slot.clientId != kNoClient && slot.key != -1;
            writer.WriteBool(occupied);
            if (occupied)
            {
                writer.WriteUInt(slot.clientId, kClientIdBits);
                writer.WriteInt(slot.key, kKeyBits);
            }
        }
        // Bits still held by the writer must reach the stream before its length is taken, or the
        // end of the blob would be missing.
        writer.Flush();
    }
    blob.length = stream.GetLength();
    return blob;
}

bool SessionRoster::ReadBlob(const PacketBuffer& blob, RosterBlob& out) const
{
    out = RosterBlob();
    MemoryStream stream(blob.data.data(), blob.length);
    BitStreamReader reader(stream);
    // The blob carries no counts, so host and client need the same client limit and roster size;
    // otherwise the flags are read from the wrong positions.
    for (int32_t i = 1; i < m_maxClients && i < RosterBlob::kMaxEntries; ++i)
    {
        if (reader.ReadBool())
        {
            out.peers[static_cast<size_t>(i)].Read(reader);
        }
    }
    for (int32_t j = 0; j < GetSize() && j < RosterBlob::kMaxEntries; ++j)
    {
        if (reader.ReadBool())
        {
            RosterSlot& slot = out.slots[static_cast<size_t>(j)];
            slot.clientId = static_cast<uint8_t>(reader.ReadUInt32(kClientIdBits));
            slot.key = reader.ReadInt32(kKeyBits);
        }
    }
    return !reader.Failed();
}

void SessionRoster::ApplySlots(const RosterBlob& blob, const ClientIdSet& present,
                               std::vector<NetEvent>& events)
{
    for (int32_t j = 0; j < GetSize() && j < RosterBlob::kMaxEntries; ++j)
    {
        const RosterSlot& wanted = blob.slots[static_cast<size_t>(j)];
        const RosterSlot current = m_slots[static_cast<size_t>(j)];
        // Equal slots raise no event, so applying the same blob twice changes nothing the second
        // time.
        if (wanted == current)
        {
            continue;
        }
        if (wanted.clientId == kNoClient)
        {
            ClearRosterSlot(j, events);
            continue;
        }
        // Two bits can also carry id 3, which a session of three clients does not have; the first
        // test refuses it.
        if (wanted.clientId >= m_maxClients || !present.test(wanted.clientId))
        {
            continue;
        }
        // This also covers a client changing its key in place: listeners see the old player
        // removed before the new one is added.
        if (current.clientId != kNoClient)
        {
            ClearRosterSlot(j, events);
        }
        SetRosterSlot(j, wanted.clientId, wanted.key, events);
    }
}
