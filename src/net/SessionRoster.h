#pragma once
// The roster of an online session: which machine's player holds each of the
// player slots. The host decides it (these rules) and publishes it as blob 7;
// clients copy it from that blob. It knows nothing of peers or messages: the
// connection manager tells it which client ids are present and acts on what
// it answers. Every change of a slot appends its player event (added or
// removed) to the caller's list and marks the roster changed, so the host
// republishes it.
//
// Client ids are 8-bit (0 the host, netprotocol::kNoClient none); slot
// indexes outside 0..GetSize()-1 are refused without an event. Main thread
// only, like the manager that owns it.
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "net/NetEvent.h"
#include "net/NetProtocol.h"
#include "net/PacketBuffer.h"
#include "net/PeerId.h"

struct RosterSlot
{
    uint8_t clientId = netprotocol::kNoClient;
    int32_t key = -1;
    bool operator==(const RosterSlot& other) const = default;
};

// The client ids present in a session: this machine's and every peer's that
// holds one. netprotocol::kNoClient is never in it.
using ClientIdSet = std::bitset<256>;

// What blob 7 carries, as a client reads it: for client ids 1 and 2 the
// platform id of the machine holding it (cleared when none), and the slots
// ((kNoClient, -1) where empty). Entries past the session's own sizes stay so.
struct RosterBlob
{
    static constexpr int32_t kMaxEntries = 3;
    std::array<PeerId, kMaxEntries> peers{};
    std::array<RosterSlot, kMaxEntries> slots{};
};

class SessionRoster
{
public:
    // Sizes as the manager is made with them; negative ones count as 0.
    SessionRoster(int32_t maxClients, int32_t rosterSize, int32_t maxPlayersPerClient);

    int32_t GetSize() const { return static_cast<int32_t>(m_slots.size()); }
    const std::vector<RosterSlot>& GetSlots() const { return m_slots; }
    // True when a slot holds exactly this (client id, key).
    bool HoldsPlayer(uint8_t clientId, int32_t key) const;
    int32_t CountSlotsOfClient(uint8_t clientId) const;

    void SetRosterSlot(int32_t slot, uint8_t clientId, int32_t key, std::vector<NetEvent>& events);
    // The removed event carries the slot's holder as it was.
    void ClearRosterSlot(int32_t slot, std::vector<NetEvent>& events);
    // Clears every slot of the client, in slot order.
    void ClearSlotsOf(uint8_t clientId, std::vector<NetEvent>& events);
    // Every slot empty at once, without events: the session is gone.
    void Clear();

    // The host's rules. A present machine with no player still reserves a
    // slot, so that it can always add its first one.
    int32_t CountFreeSlots(const ClientIdSet& present) const;
    bool CanClientAddPlayer(const ClientIdSet& present, uint8_t clientId) const;
    // Nothing, without a log line, when the client is not present, has no
    // room, already has the key or no slot is empty.
    void AddPlayer(const ClientIdSet& present, uint8_t clientId, int32_t key,
                   std::vector<NetEvent>& events);
    // Nothing when the client is not present or holds no such key.
    void RemovePlayer(const ClientIdSet& present, uint8_t clientId, int32_t key,
                      std::vector<NetEvent>& events);
    // Clears the slot unless it is empty or one of the host's. Answers the
    // client whose last player that was, which is to be told it was kicked;
    // kNoClient otherwise.
    uint8_t KickPlayerSlot(int32_t slot, std::vector<NetEvent>& events);
    // How many machines the lobby may admit: those present now and as many
    // more as the free slots allow, within 0..maxClients.
    int32_t GetLobbyMemberLimit(const ClientIdSet& present, int32_t assignedClients) const;

    // Whether a slot changed since the last TakeChanged, which clears it.
    // Starts false; a client's id coming or going marks it too.
    void MarkChanged() { m_changed = true; }
    bool TakeChanged();

    // Blob 7 as the host publishes it. `connected` holds, by client id, the
    // platform id of the peer holding that id while it is connected; entry
    // 0, the host, is not written.
    PacketBuffer WriteBlob(const std::vector<std::optional<PeerId>>& connected) const;
    // False when the blob ends early; `out` is then not to be used.
    bool ReadBlob(const PacketBuffer& blob, RosterBlob& out) const;
    // A client takes over the host's slots. A slot whose new holder is
    // neither present nor none keeps its content until a later blob finds
    // its holder known; a slot passing from one machine to another is
    // removed, then added.
    void ApplySlots(const RosterBlob& blob, const ClientIdSet& present,
                    std::vector<NetEvent>& events);

private:
    bool IsValidSlot(int32_t slot) const { return slot >= 0 && slot < GetSize(); }

    int32_t m_maxClients;
    int32_t m_maxPlayersPerClient;
    std::vector<RosterSlot> m_slots;
    bool m_changed = false;
};
