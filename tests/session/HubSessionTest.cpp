// Three sessions through the online stand-in's hub: a host and two
// clients. What every machine sees of the others (client to client too),
// the host's decisions in blob 1, and messages from clients that must not
// act.
#include <gtest/gtest.h>

#include "SessionTestKit.h"
#include "game/objects/EntityTemplate.h"
#include "net/GameMessages.h"
#include "session/players/PlayerSlot.h"

namespace
{

using sessiontest::HubSessionTest;
using sessiontest::Machine;

TEST_F(HubSessionTest, EveryMachineSeesEverySlotClassAndReadyBitPastTheTicketTimeOut)
{
    ASSERT_TRUE(ConnectAll());
    ASSERT_TRUE(RunUntil(
        [&]
        {
            for (auto& m : machines)
            {
                for (uint32_t s = 0; s < 3; ++s)
                {
                    if (!m->slots().IsOccupied(s))
                    {
                        return false;
                    }
                }
            }
            return true;
        }));
    // Each client picks through the host; B wants 2, C wants 3, the host 0.
    machines[1]->session()->SendMessageToHost(std::make_shared<ClientCharacterSelect>(1, 2), 0);
    machines[2]->session()->SendMessageToHost(std::make_shared<ClientCharacterSelect>(2, 3), 0);
    machines[0]->session()->SendMessageToHost(std::make_shared<ClientCharacterSelect>(0, 0), 0);
    auto allChosen = [&]
    {
        for (auto& m : machines)
        {
            if (m->slots().GetCharacter(0) != 0 || m->slots().GetCharacter(1) != 2 ||
                m->slots().GetCharacter(2) != 3)
            {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(RunUntil(allChosen));
    // Run well past the ticket and connection time-outs.
    StepAll(1900);
    for (size_t i = 0; i < machines.size(); ++i)
    {
        SCOPED_TRACE(i);
        Machine& m = *machines[i];
        EXPECT_EQ(m.online->GetCurrentSubStateId(), SessionSubState::CharacterSelect);
        for (uint32_t s = 0; s < 3; ++s)
        {
            EXPECT_TRUE(m.slots().IsOccupied(s)) << s;
            EXPECT_EQ(m.slots().IsLocal(s), s == i) << s;
            EXPECT_EQ(m.slots().GetClientId(s), s) << s;
            // The displayed class of a remote slot comes from its owner's blob 2.
            EXPECT_EQ(m.slots().GetDisplayedCharacter(s), s == 0 ? 0 : s + 1) << s;
            EXPECT_FALSE(m.slots().IsReady(s)) << s;
        }
    }
    EXPECT_TRUE(allChosen());
    // A dialog open on C marks C's slot ready on every other machine.
    machines[2]->InStep(
        [&]
        {
            machines[2]->general->Open(GeneralDialog::kOk, GeneralDialog::kOk, "x", nullptr,
                                       GeneralDialog::kNoTimeout);
        });
    ASSERT_TRUE(RunUntil(
        [&] { return machines[0]->slots().IsReady(2) && machines[1]->slots().IsReady(2); }));
    EXPECT_FALSE(machines[1]->slots().IsReady(0));
}

TEST_F(HubSessionTest, TwoRequestsForOneClassTheFirstWinsAndForgedRequestsAreRefused)
{
    ASSERT_TRUE(ConnectAll());
    ASSERT_TRUE(RunUntil([&] { return machines[0]->slots().IsOccupied(2); }));
    // B asks for C's slot: refused, C's reservation stays none.
    machines[1]->session()->SendMessageToHost(std::make_shared<ClientCharacterSelect>(2, 1), 0);
    StepAll(60);
    EXPECT_EQ(machines[0]->slots().GetReservations()[2], CharacterClass::None);
    // B and C both want class 1 in the same frame; B's request is sent first.
    machines[1]->session()->SendMessageToHost(std::make_shared<ClientCharacterSelect>(1, 1), 0);
    machines[2]->session()->SendMessageToHost(std::make_shared<ClientCharacterSelect>(2, 1), 0);
    ASSERT_TRUE(RunUntil([&] { return machines[2]->slots().GetCharacter(1) == 1; }));
    StepAll(30);
    for (auto& m : machines)
    {
        EXPECT_EQ(m->slots().GetCharacter(1), 1);
        EXPECT_EQ(m->slots().GetCharacter(2), CharacterClass::None);
    }
    // A class outside 0..3 from a peer counts as none: no reservation.
    machines[2]->session()->SendMessageToHost(std::make_shared<ClientCharacterSelect>(2, 5), 0);
    StepAll(30);
    EXPECT_EQ(machines[0]->slots().GetReservations()[2], CharacterClass::None);
}

TEST_F(HubSessionTest, ClientsFollowTheHostsSubStateGenerationAndTreasures)
{
    ASSERT_TRUE(ConnectAll());
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return machines[1]->online->GetCurrentSubStateId() ==
                       SessionSubState::CharacterSelect &&
                   machines[2]->online->GetCurrentSubStateId() == SessionSubState::CharacterSelect;
        }));
    Machine& host = *machines[0];
    const uint8_t before = host.online->GetSessionGeneration();
    ASSERT_TRUE(RunUntil([&] { return machines[1]->online->GetSessionGeneration() == before; }));
    // The host collects a treasure; only loaded templates count on clients.
    const EntityTemplate* treasure = nullptr;
    for (auto& m : machines)
    {
        auto entity = std::make_unique<EntityTemplate>();
        entity->SetFilenameId(4242);
        auto* added = static_cast<const EntityTemplate*>(m->loader->Add(std::move(entity)));
        treasure = m.get() == &host ? added : treasure;
    }
    host.online->AddCollectedTreasure(treasure);
    ASSERT_TRUE(RunUntil([&] { return machines[2]->online->GetCollectedTreasures().size() == 1; }));
    EXPECT_EQ(machines[2]->online->GetCollectedTreasures()[0]->GetFilenameId(), 4242u);
    // A voyage reset: every client resets once and drops the treasures.
    host.InStep([&] { host.online->ResetVoyage(); });
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return machines[1]->online->GetSessionGeneration() == uint8_t(before + 1) &&
                   machines[2]->online->GetSessionGeneration() == uint8_t(before + 1);
        }));
    EXPECT_TRUE(machines[1]->online->GetCollectedTreasures().empty());
    // The host moves on (its player chose, so it stays there): the clients
    // request the same sub-state.
    host.session()->SendMessageToHost(std::make_shared<ClientCharacterSelect>(0, 0), 0);
    ASSERT_TRUE(RunUntil([&] { return host.slots().HasCharacter(0); }));
    host.InStep([&] { host.online->ChangeSubState(SessionSubState::VoyageStart); });
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return machines[1]->online->GetCurrentSubStateId() == SessionSubState::VoyageStart &&
                   machines[2]->online->GetCurrentSubStateId() == SessionSubState::VoyageStart;
        }));
}

TEST_F(HubSessionTest, HostMessagesFromAClientAreRefusedEverywhere)
{
    ASSERT_TRUE(ConnectAll());
    for (size_t i = 0; i < machines.size(); ++i)
    {
        machines[i]->session()->SendMessageToHost(
            std::make_shared<ClientCharacterSelect>(static_cast<int32_t>(i),
                                                    static_cast<int32_t>(i)),
            0);
    }
    ASSERT_TRUE(RunUntil(
        [&]
        {
            for (auto& m : machines)
            {
                for (uint32_t s = 0; s < 3; ++s)
                {
                    if (m->slots().GetCharacter(s) != static_cast<int32_t>(s))
                    {
                        return false;
                    }
                }
            }
            return true;
        }));
    // B broadcasts a door unlock and a kill for A's slot 0: nobody acts,
    // B itself included (its own broadcast comes back with its id).
    machines[1]->session()->BroadcastMessage(std::make_shared<HostUnlockDoor>(0xF0ull), 0);
    machines[1]->session()->BroadcastMessage(std::make_shared<ClientAwardKill>(1), 0);
    StepAll(60);
    for (auto& m : machines)
    {
        for (uint32_t s = 0; s < 3; ++s)
        {
            EXPECT_EQ(m->slots().GetUnlockMask(s, 1), 0u);
        }
    }
    // A kill counts only on the slot's own machine.
    EXPECT_EQ(machines[1]->slots().GetStat(1, 1, 0), 1);
    EXPECT_EQ(machines[0]->slots().GetStat(1, 1, 0), 0);
    // The host's own unlock reaches every machine's local players.
    machines[0]->InStep([&] { machines[0]->online->BroadcastUnlockDoor(0x3ull); });
    ASSERT_TRUE(RunUntil([&] { return machines[2]->slots().GetUnlockMask(2, 1) == 0x3u; }));
    EXPECT_EQ(machines[0]->slots().GetUnlockMask(0, 1), 0x3u);
    EXPECT_EQ(machines[1]->slots().GetUnlockMask(1, 1), 0x3u);
}

} // namespace
