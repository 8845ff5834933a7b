// Session blob 1 and the voyage bookkeeping on a machine that reads the
// host's blob, and the players' blob 2: what a blob changes when whole, that
// a blob that ends early (in the sub-state's part too) changes nothing, and
// the clamps and counters of the voyage.
#include <gtest/gtest.h>

#include "SessionTestKit.h"
#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "formats/SessionBlobWriter.h"
#include "game/objects/EntityTemplate.h"
#include "net/GameMessages.h"
#include "session/players/PlayerSlot.h"
#include "session/states/SessionBlobs.h"

namespace
{

using sessiontest::LocalSessionTest;

// The fixture registers these three ids with the loader. Full() mixes the treasure and the section
// with 31337 and 5555, which are not registered, so that some lookups fail.
constexpr uint32_t kDestination = 9001;
constexpr uint32_t kTreasure = 4242;
constexpr uint32_t kSection = 777;

class SessionBlobTest : public LocalSessionTest
{
protected:
    // The templates go in before the first frame. The tests that call EnterLocalSession start the
    // front end a second time; the others work on the online state as it stands here, with the
    // main menu's state started and no session requested.
    SessionBlobTest()
    {
        m->loader->Add(std::make_unique<sessiontest::TestDestination>(kDestination));
        auto treasure = std::make_unique<EntityTemplate>();
        treasure->SetFilenameId(kTreasure);
        m->loader->Add(std::move(treasure));
        m->loader->Add(std::make_unique<sessiontest::TestTemplate>(TemplateType::Chunk, kSection));
        m->Start(2);
        m->Step();
    }

    // Builds a blob whose fields differ from each other, so that two swapped fields would show.
    // Tests change single fields of the copy they get.
    static formats::SessionBlobDesc Full()
    {
        formats::SessionBlobDesc desc;
        desc.reservations = {2, 7, 0};
        desc.subState = SessionSubState::VoyageStart;
        desc.generation = 5;
        // A known id stands on both sides of an unknown one. Three ids go in and two should come
        // out, which also shows that a repeated id is kept twice.
        desc.treasures = {kTreasure, 31337, kTreasure};
        desc.voyage.simulationId = 12;
        desc.voyage.destination = kDestination;
        desc.voyage.seed = 99;
        desc.voyage.sections = {kSection, 5555};
        desc.voyage.tier = 2;
        desc.voyage.progress = 3;
        desc.voyage.tierOneMask = 0x11;
        desc.voyage.currentTierMask = 0x22;
        return desc;
    }

    // The state a refused blob must leave alone. The defaulted comparison goes field by field, so
    // VoyageRecord has to be comparable as well; a new field that a blob can change belongs here
    // too.
    struct Snapshot
    {
        std::array<int32_t, 3> reservations;
        int32_t pending;
        uint8_t generation;
        size_t treasures;
        VoyageRecord voyage;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot Take()
    {
        return {m->slots().GetReservations(), m->online->GetSubStates().GetPendingId(),
                m->online->GetSessionGeneration(), m->online->GetCollectedTreasures().size(),
                m->online->GetVoyage()};
    }
};

TEST_F(SessionBlobTest, AWholeBlobSetsReservationsSubStateGenerationTreasuresAndVoyage)
{
    const std::vector<uint8_t> bytes = formats::BuildSessionBlob(Full());
    ASSERT_TRUE(m->online->ApplySessionBlob(bytes.data(), static_cast<int32_t>(bytes.size())));
    EXPECT_EQ(m->slots().GetReservations(), (std::array<int32_t, 3>{2, 7, 0}));
    // No step runs between applying the blob and this check, so the new sub-state is looked for as
    // the pending one, not as the current one.
    EXPECT_EQ(m->online->GetSubStates().GetPendingId(), SessionSubState::VoyageStart);
    EXPECT_EQ(m->online->GetSessionGeneration(), 5);
    // The unknown treasure id is left out; known ones keep their order.
    ASSERT_EQ(m->online->GetCollectedTreasures().size(), 2u);
    const VoyageRecord& voyage = m->online->GetVoyage();
    EXPECT_EQ(voyage.GetDestinationId(), kDestination);
    EXPECT_NE(voyage.GetDestination(), nullptr);
    // Section 5555 has no template in the loader and drops out, leaving only 777 of the two sent.
    EXPECT_EQ(voyage.GetSections(), (std::vector<uint32_t>{kSection}));
    EXPECT_EQ(voyage.GetSimulationId(), 12);
    EXPECT_EQ(voyage.GetTier(), 2);
    EXPECT_EQ(voyage.GetProgress(), 3);
    // The argument picks the mask: false reads the tier-one mask (0x11), true the mask of the
    // current tier (0x22).
    EXPECT_EQ(voyage.GetProgressMask(false), 0x11u);
    EXPECT_EQ(voyage.GetProgressMask(true), 0x22u);
}

TEST_F(SessionBlobTest, ABlobThatEndsEarlyAnywhereChangesNothing)
{
    // Full() carries tier 2, so starting from tier 4 makes a tier written too early visible in the
    // snapshot.
    m->online->SetTier(4);
    const Snapshot before = Take();
    const std::vector<uint8_t> bytes = formats::BuildSessionBlob(Full());
    // Tries each byte length from 0 up to one short of the whole blob. The same machine takes them
    // in turn and is compared with the first snapshot, so a small change left by one prefix would
    // fail the later ones as well.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        SCOPED_TRACE(length);
        EXPECT_FALSE(m->online->ApplySessionBlob(bytes.data(), static_cast<int32_t>(length)));
        EXPECT_EQ(Take(), before);
    }
    // A treasure count that promises more ids than follow.
    formats::SessionBlobDesc lying = Full();
    // Only three ids are written while the count says 40.
    lying.declaredCount = 40;
    const std::vector<uint8_t> liar = formats::BuildSessionBlob(lying);
    EXPECT_FALSE(m->online->ApplySessionBlob(liar.data(), static_cast<int32_t>(liar.size())));
    EXPECT_EQ(Take(), before);
}

TEST_F(SessionBlobTest, PeerValuesOutsideTheirRangesAreTakenSafely)
{
    struct Case
    {
        uint32_t reservation;
        int32_t expected;
    };
    // Classes run from 0 to 3. Reservation 3 is kept, while 4, 5 and 6 become 7, the value a slot
    // without a choice has; 7 itself stays 7.
    for (const Case& c : {Case{3, 3}, Case{4, 7}, Case{5, 7}, Case{6, 7}, Case{7, 7}})
    {
        formats::SessionBlobDesc desc = Full();
        desc.reservations = {c.reservation, c.reservation, c.reservation};
        // Tier 0 lies below the lowest tier and is expected back as 1; the blob is still accepted.
        desc.voyage.tier = 0;
        desc.voyage.destination = 123456; // not loaded here
        const std::vector<uint8_t> bytes = formats::BuildSessionBlob(desc);
        ASSERT_TRUE(m->online->ApplySessionBlob(bytes.data(), static_cast<int32_t>(bytes.size())));
        EXPECT_EQ(m->slots().GetReservations()[1], c.expected) << c.reservation;
        EXPECT_EQ(m->online->GetVoyage().GetTier(), 1);
        // A destination that is not loaded does not make the blob fail; the record just holds no
        // template for it.
        EXPECT_EQ(m->online->GetVoyage().GetDestination(), nullptr);
    }
    // A sub-state id of 10 or more switches nothing.
    formats::SessionBlobDesc high = Full();
    high.subState = 12;
    const std::vector<uint8_t> bytes = formats::BuildSessionBlob(high);
    // The blobs of the loop above left VoyageStart pending. Clearing it first lets the last check
    // tell "nothing was switched" from a leftover request.
    m->online->GetSubStates().SetNextState(StateManager::kNoState);
    ASSERT_TRUE(m->online->ApplySessionBlob(bytes.data(), static_cast<int32_t>(bytes.size())));
    EXPECT_EQ(m->online->GetSubStates().GetPendingId(), StateManager::kNoState);
}

// Writes the blob from a live session and reads it into a plain SessionBlobContents instead of
// applying it, so the fields are compared with the state of the machine that wrote them.
TEST_F(SessionBlobTest, TheHostsBlobReadsBackOnAnotherMachine)
{
    EnterLocalSession();
    m->Steps(2);
    // Press and release go in separate frames. This input gives the local player a character, so
    // the reservations in the blob are not those of an empty session.
    m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Steps(2);
    // TestLoader finds a template only under the exact pair of type and id, so 3 here and 0 below
    // have to be the types these templates reported when they were added.
    m->InStep([&] { m->online->SetNextDestination(m->loader->GetTemplate(3, kDestination)); });
    m->online->AddCollectedTreasure(
        static_cast<const EntityTemplate*>(m->loader->GetTemplate(0, kTreasure)));
    MemoryStream stream(PacketBuffer::kCapacity);
    {
        BitStreamWriter writer(stream);
        m->online->WriteSessionBlob(writer);
        // The flush has to come before the stream's length is read below, or bits still held by
        // the writer would be missing from the blob.
        writer.Flush();
    }
    SessionBlobContents read;
    ASSERT_TRUE(
        ReadSessionBlobContents(stream.GetBuffer(), stream.GetLength(), m->loader, {}, read));
    EXPECT_EQ(read.reservations, m->slots().GetReservations());
    EXPECT_EQ(read.subState, SessionSubState::CharacterSelect);
    EXPECT_EQ(read.generation, m->online->GetSessionGeneration());
    EXPECT_EQ(read.treasureIds, (std::vector<uint32_t>{kTreasure}));
    EXPECT_EQ(read.voyage, m->online->GetVoyage());
}

TEST_F(SessionBlobTest, TierProgressGenerationAndSequenceStayInTheirRanges)
{
    EnterLocalSession();
    struct Case
    {
        int32_t value;
        int32_t stored;
    };
    // Tier and progress share the range 1 to 15: 20 comes back as 15, 0 and -1 as 1, and 7
    // unchanged.
    for (const Case& c : {Case{0, 1}, Case{20, 15}, Case{-1, 1}, Case{1 - 2, 1}, Case{7, 7}})
    {
        m->online->SetTier(c.value);
        EXPECT_EQ(m->online->GetTier(), c.stored) << c.value;
        m->online->SetVoyageProgress(c.value);
        EXPECT_EQ(m->online->GetVoyageProgress(), c.stored) << c.value;
    }
    m->online->SetTier(1);
    m->online->ToggleTier();
    EXPECT_EQ(m->online->GetTier(), 2);
    m->online->ToggleTier();
    EXPECT_EQ(m->online->GetTier(), 1);
    // Toggling swaps 1 and 2, but from 3 it goes back to 1 and not on to 4.
    m->online->SetTier(3);
    m->online->ToggleTier();
    EXPECT_EQ(m->online->GetTier(), 1);
    // The tier survives a voyage reset; the generation skips 0.
    m->online->SetTier(2);
    // The generation fits in a uint8_t, so 300 resets are more than its 256 values: a counter
    // going up by one would meet 0 at least once.
    for (int i = 0; i < 300; ++i)
    {
        m->online->ResetVoyage();
        ASSERT_NE(m->online->GetSessionGeneration(), 0);
    }
    EXPECT_EQ(m->online->GetTier(), 2);
    // The carry-over list is handed over once.
    m->online->StoreCarryOver({CarryOverEntry{nullptr, 2.0f, 1, 0}});
    std::vector<CarryOverEntry> taken;
    m->online->TakeCarryOver(taken);
    EXPECT_EQ(taken.size(), 1u);
    // The second call gets the vector that still holds one entry. It must come back empty, so
    // taking replaces the caller's list and does not append to it.
    m->online->TakeCarryOver(taken);
    EXPECT_TRUE(taken.empty());
}

TEST_F(SessionBlobTest, APlayersBlobIsTakenOnlyWholeAndOnlyForThatPeersSlots)
{
    EnterLocalSession();
    PlayerSlots& slots = m->slots();
    // Slot and client numbers are crossed on purpose: client 2 holds slot 1 and client 1 holds
    // slot 2. Code that took one number for the other would fail here.
    slots.GetSlot(1)->Occupy(PlayerSlot::kRemote, 2, 0, "Bjorn");
    slots.GetSlot(2)->Occupy(PlayerSlot::kRemote, 1, 0, "Cecilie");
    // Peer 2's blob: an entry for slot 0 (not its slot) and one for slot 1.
    CharacterProgress progress(CharacterClass::Hammer);
    progress.SetCoins(77);
    MemoryStream stream(PacketBuffer::kCapacity);
    {
        BitStreamWriter writer(stream);
        // For each slot the blob has a presence bit, then, if it is set, the character in three
        // bits, the progress and the ready flag. Slot 2 gets only a cleared bit.
        for (int slot = 0; slot < 3; ++slot)
        {
            writer.WriteBool(slot < 2);
            if (slot < 2)
            {
                writer.WriteUInt(slot == 0 ? 1 : 2, 3);
                progress.WriteNet(writer);
                writer.WriteBool(true);
            }
        }
        writer.Flush();
    }
    const int32_t length = stream.GetLength();
    // Each shorter length is refused as a whole. The checks after the loop show that slot 1 did
    // not keep the parts that could already be read.
    for (int32_t cut = 0; cut < length; ++cut)
    {
        EXPECT_FALSE(slots.ApplyBlob(2, stream.GetBuffer(), cut)) << cut;
    }
    EXPECT_EQ(slots.GetDisplayedCharacter(1), 0);
    EXPECT_FALSE(slots.IsReady(1));
    // The entry for slot 0 does not make the blob fail: it is read past and dropped, and the entry
    // for slot 1 behind it still counts.
    ASSERT_TRUE(slots.ApplyBlob(2, stream.GetBuffer(), length));
    EXPECT_EQ(slots.GetDisplayedCharacter(1), 2);
    EXPECT_EQ(slots.GetSlot(1)->GetProgress().GetCoins(), 77);
    EXPECT_TRUE(slots.IsReady(1));
    // Slot 0 is local and slot 2 belongs to client 1: untouched.
    EXPECT_EQ(slots.GetDisplayedCharacter(0), 0);
    EXPECT_FALSE(slots.IsReady(2));
}

} // namespace

namespace
{

TEST_F(SessionBlobTest, TheHostActsOnlyOnMessagesFromTheirRightfulSenders)
{
    const uint32_t milestone = 4711;
    DestinationFacts facts;
    // Sets bits 0, 1 and 25. None of them overlaps the 0xF0 of the unlock message below, so the
    // final mask shows which message was taken.
    facts.completionMask = (1ull << 25) | 0x3;
    facts.clearCoins = true;
    m->loader->Add(std::make_unique<sessiontest::TestDestination>(milestone, facts));
    EnterLocalSession();
    m->Steps(2);
    m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Steps(2);
    ASSERT_TRUE(m->slots().HasCharacter(0));
    PlayerSlots& slots = m->slots();
    slots.GetSlot(1)->Occupy(PlayerSlot::kRemote, 1, 0, "Bjorn");
    slots.GetSlot(2)->Occupy(PlayerSlot::kRemote, 2, 0, "Cecilie");
    slots.GetSlot(0)->GetProgress().SetCoins(50);
    // Plays a message as if it had come from client `from`, within a frame so that a render buffer
    // is set while the session handles it.
    auto deliver = [&](uint8_t from, std::shared_ptr<NetMessage> message)
    { m->InStep([&] { m->online->OnClientEvent(NetEvent(from, std::move(message))); }); };

    // Client 1 asks for client 2's slot: refused. Client 2 itself: taken.
    deliver(1, std::make_shared<ClientCharacterSelect>(2, 1));
    EXPECT_EQ(slots.GetReservations()[2], CharacterClass::None);
    deliver(2, std::make_shared<ClientCharacterSelect>(2, 1));
    EXPECT_EQ(slots.GetReservations()[2], 1);
    // A slot outside 0..2 and a class outside 0..3 change nothing.
    deliver(1, std::make_shared<ClientCharacterSelect>(3, 2));
    deliver(1, std::make_shared<ClientCharacterSelect>(1, 6));
    // Slot 0 has the local player's class 0, slot 1 is still without a choice because class 6 was
    // refused, and slot 2 keeps client 2's class 1.
    EXPECT_EQ(slots.GetReservations(), (std::array<int32_t, 3>{0, 7, 1}));
    // Neither 5 nor -1 falls within the slot indexes 0 to 2, and client 1 must still hold slot 1
    // after both events.
    m->InStep([&] { m->online->OnClientEvent(NetEvent(NetEventType::PlayerAdded, 5, 1, 0)); });
    m->InStep([&] { m->online->OnClientEvent(NetEvent(NetEventType::PlayerRemoved, -1, 1, 0)); });
    EXPECT_TRUE(slots.IsOccupied(1));

    // Completion and unlocks count only from client 0.
    deliver(1, std::make_shared<HostMarkAsCompleted>(milestone, true));
    deliver(1, std::make_shared<HostUnlockDoor>(0xF0ull));
    EXPECT_EQ(slots.GetUnlockMask(0, 1), 0u);
    EXPECT_EQ(slots.GetCoins(0), 50);
    EXPECT_EQ(m->online->GetPendingAchievements(0), 0u);
    // The same message that client 1 sent in vain. Its facts come from the milestone through
    // TestLevelHooks: the mask is unlocked and the 50 coins are cleared.
    deliver(0, std::make_shared<HostMarkAsCompleted>(milestone, true));
    EXPECT_EQ(slots.GetUnlockMask(0, 1), facts.completionMask);
    EXPECT_EQ(slots.GetCoins(0), 0);
    // Bit 25 marks checks 5 and 12 for the local player with a character
    // only; remote players keep no pending checks here.
    EXPECT_EQ(m->online->GetPendingAchievements(0), (1u << 5) | (1u << 12));
    EXPECT_EQ(m->online->GetPendingAchievements(1), 0u);
    EXPECT_TRUE(m->online->IsLobbyLevelChanged());
    // An unknown destination changes nothing.
    deliver(0, std::make_shared<HostMarkAsCompleted>(999999, true));
    // Kill credits count only while a level runs, and none runs here.
    deliver(1, std::make_shared<ClientAwardKill>(1));
    deliver(1, std::make_shared<ClientAwardKill>(0));
    EXPECT_EQ(slots.GetStat(0, CharacterProgress::Statistic::Kills, 0), 0);
    EXPECT_EQ(slots.GetStat(1, CharacterProgress::Statistic::Kills, 0), 0);
}

} // namespace
