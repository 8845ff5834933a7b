// The roster's rules (who may add a player, kicks, the lobby's member limit),
// blob 7 as the host writes and a client reads it, and a client taking over
// the host's slots.
#include "net/SessionRoster.h"

#include <initializer_list>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using netprotocol::kNoClient;

constexpr int32_t kClients = 3;
constexpr int32_t kSlots = 3;
constexpr int32_t kPerClient = 3;

ClientIdSet Present(std::initializer_list<int> ids)
{
    ClientIdSet present;
    for (int id : ids)
    {
        present.set(static_cast<size_t>(id));
    }
    return present;
}

// A player event as (type, slot, client id, key), for whole-list checks.
struct PlayerEvent
{
    NetEventType type;
    int32_t slot;
    uint8_t clientId;
    int32_t key;
    bool operator==(const PlayerEvent& other) const = default;
};
constexpr NetEventType kAdded = NetEventType::PlayerAdded;
constexpr NetEventType kRemoved = NetEventType::PlayerRemoved;

void PrintTo(const PlayerEvent& e, std::ostream* out)
{
    *out << (e.type == kAdded     ? "added"
             : e.type == kRemoved ? "removed"
                                  : "other")
         << " slot " << e.slot << " client " << int(e.clientId) << " key " << e.key;
}

// Takes the events out of `events`.
std::vector<PlayerEvent> Take(std::vector<NetEvent>& events)
{
    std::vector<PlayerEvent> taken;
    for (const NetEvent& event : events)
    {
        taken.push_back({event.type, event.slot, event.clientId, event.key});
    }
    events.clear();
    return taken;
}

// A roster whose slots hold these (client id, key) pairs, in slot order.
SessionRoster With(std::initializer_list<RosterSlot> slots)
{
    SessionRoster roster(kClients, kSlots, kPerClient);
    std::vector<NetEvent> events;
    int32_t j = 0;
    for (const RosterSlot& slot : slots)
    {
        if (slot.clientId != kNoClient)
        {
            roster.SetRosterSlot(j, slot.clientId, slot.key, events);
        }
        ++j;
    }
    roster.TakeChanged();
    return roster;
}

TEST(SessionRosterTest, EveryPresentMachineReservesASlot)
{
    struct Case
    {
        const char* what;
        std::initializer_list<RosterSlot> slots;
        std::initializer_list<int> present;
        uint8_t requester;
        int32_t freeSlots;
        bool canAdd;
    };
    const Case cases[] = {
        {"host alone, one player", {{0, 1}}, {0}, 0, 2, true},
        {"host and two clients: the host's second player has no room",
         {{0, 1}},
         {0, 1, 2},
         0,
         0,
         false},
        {"a client's first player takes the slot it reserves", {{0, 1}}, {0, 1, 2}, 1, 0, true},
        {"a client with a player has no second slot", {{0, 1}, {1, 2}}, {0, 1, 2}, 1, 0, false},
        {"one client: its second player fits", {{0, 1}, {1, 2}}, {0, 1}, 1, 1, true},
        {"a full roster", {{0, 1}, {0, 2}, {1, 3}}, {0, 1}, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SessionRoster roster = With(c.slots);
        EXPECT_EQ(roster.CountFreeSlots(Present(c.present)), c.freeSlots);
        EXPECT_EQ(roster.CanClientAddPlayer(Present(c.present), c.requester), c.canAdd);
    }

    // No machine may hold more than its share of players.
    SessionRoster limited(kClients, kSlots, 1);
    std::vector<NetEvent> events;
    limited.AddPlayer(Present({0}), 0, 5, events);
    EXPECT_FALSE(limited.CanClientAddPlayer(Present({0}), 0));
}

TEST(SessionRosterTest, AddAndRemoveKeepToTheRules)
{
    SessionRoster roster(kClients, kSlots, kPerClient);
    std::vector<NetEvent> events;
    const ClientIdSet present = Present({0, 1});

    roster.AddPlayer(present, 1, 20, events);
    roster.AddPlayer(present, 1, 20, events); // the same key twice: one slot
    roster.AddPlayer(present, 2, 30, events); // not present
    roster.AddPlayer(present, kNoClient, -1, events);
    roster.AddPlayer(present, 0, 10, events);
    EXPECT_EQ(Take(events), (std::vector<PlayerEvent>{{kAdded, 0, 1, 20}, {kAdded, 1, 0, 10}}));
    EXPECT_TRUE(roster.TakeChanged());
    EXPECT_FALSE(roster.TakeChanged());

    roster.RemovePlayer(present, 1, 99, events);      // no such key
    roster.RemovePlayer(Present({0}), 1, 20, events); // no longer present
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(roster.TakeChanged());
    roster.RemovePlayer(present, 1, 20, events);
    EXPECT_EQ(Take(events), (std::vector<PlayerEvent>{{kRemoved, 0, 1, 20}}));
    EXPECT_EQ(roster.GetSlots()[0], RosterSlot());

    // The freed slot is the first one an add takes again.
    roster.AddPlayer(present, 1, 21, events);
    EXPECT_EQ(roster.GetSlots()[0], (RosterSlot{1, 21}));

    // Slot indexes outside the roster are refused without an event.
    events.clear();
    roster.SetRosterSlot(3, 1, 5, events);
    roster.ClearRosterSlot(-1, events);
    EXPECT_TRUE(events.empty());
}

TEST(SessionRosterTest, KickClearsAClientsSlotAndNamesItWhenItsLastPlayerGoes)
{
    SessionRoster roster = With({{0, 1}, {1, 2}, {1, 3}});
    std::vector<NetEvent> events;
    for (int32_t refused : {0, -1, 3})
    {
        EXPECT_EQ(roster.KickPlayerSlot(refused, events), kNoClient) << refused;
    }
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(roster.KickPlayerSlot(1, events), kNoClient); // client 1 keeps a player
    EXPECT_EQ(roster.KickPlayerSlot(1, events), kNoClient); // now empty
    EXPECT_EQ(roster.KickPlayerSlot(2, events), 1);
    EXPECT_EQ(Take(events), (std::vector<PlayerEvent>{{kRemoved, 1, 1, 2}, {kRemoved, 2, 1, 3}}));
    EXPECT_EQ(roster.CountSlotsOfClient(1), 0);
    EXPECT_EQ(roster.GetSlots()[0], (RosterSlot{0, 1}));
}

TEST(SessionRosterTest, LobbyAdmitsThePresentMachinesAndWhatTheFreeSlotsAllow)
{
    struct Case
    {
        std::initializer_list<RosterSlot> slots;
        std::initializer_list<int> present;
        int32_t assigned;
        int32_t limit;
    };
    const Case cases[] = {
        {{{0, 1}}, {0}, 0, 3},
        {{{0, 1}, {0, 2}}, {0}, 0, 2},
        {{{0, 1}, {0, 2}, {0, 3}}, {0}, 0, 1},
        {{{0, 1}}, {0, 1}, 1, 3},
        {{{0, 1}, {1, 2}, {1, 3}}, {0, 1}, 1, 2},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(With(c.slots).GetLobbyMemberLimit(Present(c.present), c.assigned), c.limit)
            << c.assigned;
    }
}

TEST(SessionRosterTest, BlobCarriesConnectedPeersAndOccupiedSlots)
{
    const SessionRoster host = With({{0, 7}, {kNoClient, -1}, {2, -5}});
    std::vector<std::optional<PeerId>> connected(kClients);
    connected[0] = PeerId(1, 0x01100001u); // the host's own entry is never written
    connected[2] = PeerId(502, 0x01100001u);
    const PacketBuffer blob = host.WriteBlob(connected);
    // 1 + (1 + 64) bits of client ids, 3 slot bits, two slots of 2 + 32.
    EXPECT_EQ(blob.length, (1 + 65 + 3 + 2 * 34 + 7) / 8);

    const SessionRoster client(kClients, kSlots, kPerClient);
    RosterBlob read;
    ASSERT_TRUE(client.ReadBlob(blob, read));
    EXPECT_EQ(read.peers[0], PeerId());
    EXPECT_EQ(read.peers[1], PeerId());
    EXPECT_EQ(read.peers[2], PeerId(502, 0x01100001u));
    EXPECT_EQ(read.slots[0], (RosterSlot{0, 7}));
    EXPECT_EQ(read.slots[1], RosterSlot());
    EXPECT_EQ(read.slots[2], (RosterSlot{2, -5}));

    // The largest blob: both clients and three players.
    connected[1] = PeerId(501, 0x01100001u);
    const PacketBuffer full = With({{0, 1}, {1, 2}, {2, 3}}).WriteBlob(connected);
    EXPECT_EQ(full.length, 30);

    PacketBuffer cut = blob;
    cut.length = 5;
    EXPECT_FALSE(client.ReadBlob(cut, read));
}

TEST(SessionRosterTest, ClientTakesOverTheHostsSlots)
{
    SessionRoster roster = With({{0, 1}, {1, 2}, {kNoClient, -1}});
    std::vector<NetEvent> events;
    RosterBlob blob;
    blob.slots = {RosterSlot{0, 1}, RosterSlot{2, 4}, RosterSlot{1, 3}};

    // Client 2 is not known yet: its slot keeps what it held, and the slot
    // of the known client 1 is filled.
    roster.ApplySlots(blob, Present({0, 1}), events);
    EXPECT_EQ(Take(events), (std::vector<PlayerEvent>{{kAdded, 2, 1, 3}}));
    EXPECT_EQ(roster.GetSlots()[1], (RosterSlot{1, 2}));

    // Once it is, slot 1 passes from client 1 to client 2: removed, then added.
    roster.ApplySlots(blob, Present({0, 1, 2}), events);
    EXPECT_EQ(Take(events), (std::vector<PlayerEvent>{{kRemoved, 1, 1, 2}, {kAdded, 1, 2, 4}}));

    // The same blob again changes nothing; an emptied slot is removed.
    roster.ApplySlots(blob, Present({0, 1, 2}), events);
    EXPECT_TRUE(events.empty());
    blob.slots[0] = RosterSlot();
    roster.ApplySlots(blob, Present({0, 1, 2}), events);
    EXPECT_EQ(Take(events), (std::vector<PlayerEvent>{{kRemoved, 0, 0, 1}}));

    // A holder past the session's client ids is never taken over.
    blob.slots[0] = RosterSlot{3, 9};
    roster.ApplySlots(blob, Present({0, 1, 2, 3}), events);
    EXPECT_TRUE(events.empty());
}

TEST(SessionRosterTest, ClearingForTheEndOfASessionRaisesNoEvents)
{
    SessionRoster roster = With({{0, 1}, {1, 2}});
    roster.Clear();
    EXPECT_EQ(roster.GetSlots(), std::vector<RosterSlot>(kSlots));
    EXPECT_FALSE(roster.TakeChanged());
    roster.MarkChanged();
    EXPECT_TRUE(roster.TakeChanged());
}

} // namespace
