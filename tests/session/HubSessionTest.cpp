// Three sessions through the online stand-in's hub: a host and two
// clients. What every machine sees of the others (client to client too),
// the host's decisions in blob 1, and messages from clients that must not
// act.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SessionTestKit.h"
#include "WrittenDestination.h"
#include "app/loc/StringPool.h"
#include "core/Hash.h"
#include "formats/LocFileWriter.h"
#include "game/objects/EntityTemplate.h"
#include "net/GameMessages.h"
#include "platform/online/FriendsService.h"
#include "platform/online/Hub.h"
#include "platform/online/User.h"
#include "session/players/OverworldMapState.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "session/states/ConnectStates.h"
#include "support/LogCapture.h"
#include "ui/elements/Panel.h"
#include "ui/widgets/Label.h"

namespace
{

using sessiontest::HubSessionTest;
using sessiontest::Machine;

InputEvent HubSessionPress(int32_t button)
{
    return InputEvent(InputEventType::ButtonPressed, kKeyboardInputId, button);
}

InputEvent HubSessionRelease(int32_t button)
{
    return InputEvent(InputEventType::ButtonReleased, kKeyboardInputId, button);
}

OverworldMapState* MapOf(Machine& machine)
{
    return dynamic_cast<OverworldMapState*>(machine.online->GetCurrentSubState());
}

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

// The texts of the labels named `name` under `element` that show something.
void ShownTexts(UIElement* element, const char* name, std::vector<std::string>& out)
{
    auto* label = dynamic_cast<Label*>(element);
    if (label != nullptr && label->GetNameHash() == HashName(name) && !label->GetText().empty())
    {
        out.push_back(label->GetText());
    }
    if (auto* panel = dynamic_cast<Panel*>(element))
    {
        for (const auto& child : panel->GetChildren())
        {
            ShownTexts(child.get(), name, out);
        }
    }
}

// A peer's platform name is outside text: every machine shows B's name as
// written, its backslashes, escapes and icon code points drawn as text and
// not as button icons or colours, in the slots and on B's panel (on B's own
// machine too, whose panel names the keyboard's keys), when B joins and
// when B renames itself; and the character screen shows the lobby's name,
// the host's, as written.
TEST_F(HubSessionTest, EveryMachineShowsAPeersNameAsWrittenWithoutItsEscapes)
{
    ASSERT_TRUE(online::Hub::Get()->GetLocalUser().GetFriends().SetPersonaName("A\\bYstrid"));
    online::User* bjorn = online::Hub::Get()->GetUser((0x01100001ull << 32) | 502);
    ASSERT_NE(bjorn, nullptr);
    ASSERT_TRUE(bjorn->GetFriends().SetPersonaName("Bj\\bA\\kFF00FF00rn\xEF\xBF\xB0"));
    formats::LocFileWriter strings;
    strings.Add(CharacterSelectState::kTextGameName, "Game of %s");
    const std::vector<uint8_t> file = strings.Build();
    for (auto& m : machines)
    {
        m->app->strings.LoadBinary(file.data() + 4, static_cast<int32_t>(file.size() - 4),
                                   StringPool::kFirstStringId, StringPool::kEndStringId);
    }
    ASSERT_TRUE(ConnectAll());
    const auto gameNames = [&]
    {
        std::vector<std::string> names;
        for (auto& m : machines)
        {
            const auto* label = dynamic_cast<const Label*>(m->frontEnd->FindScreenElement(
                m->frontEnd->FindRequiredScreen("CharacterSelect"), "LabelGameName"));
            names.push_back(label != nullptr ? label->GetText() : "no label");
        }
        return names;
    };
    EXPECT_TRUE(RunUntil(
        [&] { return gameNames() == std::vector<std::string>(3, "Game of A\\\\bYstrid"); }, 120))
        << testing::PrintToString(gameNames());
    // The slots' name for B, and every name label of B's panel that shows
    // a name of B's (the others hold their screen's text).
    const auto allShow = [&](const std::string& shown)
    {
        for (auto& m : machines)
        {
            std::vector<std::string> labels;
            ShownTexts(m->slots().GetSlot(1)->GetPanel().GetElement(), "LabelPlayerName", labels);
            const auto names =
                std::count_if(labels.begin(), labels.end(),
                              [](const std::string& text) { return text.ends_with(" (2)"); });
            if (m->slots().GetPlayerName(1) != shown || names == 0 ||
                std::count(labels.begin(), labels.end(), shown) != names)
            {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(RunUntil([&] { return allShow("Bj\\\\bA\\\\kFF00FF00rn? (2)"); }, 120))
        << machines[0]->slots().GetPlayerName(1);
    // Renamed once B has a character (names are refreshed for players who
    // have one).
    ASSERT_TRUE(ChooseClassesBySlot());
    ASSERT_TRUE(bjorn->GetFriends().SetPersonaName("\\x0041\\bY"));
    EXPECT_TRUE(RunUntil([&] { return allShow("\\\\x0041\\\\bY (2)"); }, 120))
        << machines[0]->slots().GetPlayerName(1);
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
    ASSERT_TRUE(ChooseClassesBySlot());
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
    // Outside a level, and from the machine itself, a kill credit counts
    // nowhere.
    for (auto& m : machines)
    {
        for (uint32_t s = 0; s < 3; ++s)
        {
            EXPECT_EQ(m->slots().GetStat(s, 1, 0), 0);
        }
    }
    // The host's own unlock reaches every machine's local players.
    machines[0]->InStep([&] { machines[0]->online->BroadcastUnlockDoor(0x3ull); });
    ASSERT_TRUE(RunUntil([&] { return machines[2]->slots().GetUnlockMask(2, 1) == 0x3u; }));
    EXPECT_EQ(machines[0]->slots().GetUnlockMask(0, 1), 0x3u);
    EXPECT_EQ(machines[1]->slots().GetUnlockMask(1, 1), 0x3u);
}

TEST_F(HubSessionTest, EveryMachineSeesTheHostsMapSelectionAndNobodyElseSteersIt)
{
    // Before the front ends start: they keep the log level they start with.
    fjtest::LogCapture log(1);
    ASSERT_TRUE(ConnectAll());
    ASSERT_TRUE(ChooseClassesBySlot());
    const auto& table = OverworldMapState::Destinations();
    const uint64_t mask = table[0].mask | table[4].mask | table[8].mask;
    Machine& host = *machines[0];
    host.slots().UnlockDestinations(0, static_cast<uint32_t>(mask),
                                    static_cast<uint32_t>(mask >> 32), 1);
    host.InStep([&] { host.online->ChangeSubState(SessionSubState::OverworldMap); });
    auto allSee = [&](int32_t selection)
    {
        for (auto& m : machines)
        {
            OverworldMapState* map = MapOf(*m);
            if (map == nullptr || map->GetSelection() != selection ||
                map->GetAvailability() != mask)
            {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(RunUntil([&] { return allSee(8); }));
    StepAll();
    for (size_t i = 0; i < machines.size(); ++i)
    {
        for (int32_t d = 0; d < OverworldMapState::kDestinationCount; ++d)
        {
            EXPECT_EQ(MapOf(*machines[i])->GetMarkers()[static_cast<size_t>(d)].available,
                      OverworldMapState::IsAvailable(d, mask))
                << i << " " << d;
        }
    }

    // A client's player pushing the stick steers nothing; the host's does,
    // once the first second is over.
    ASSERT_TRUE(RunUntil([&] { return MapOf(host)->GetTimeInState() >= 1.0f; }));
    machines[2]->Step({HubSessionPress(ControllerButton::DPadLeft)});
    StepAll(3);
    machines[2]->Step({HubSessionRelease(ControllerButton::DPadLeft)});
    StepAll(30);
    EXPECT_TRUE(allSee(8));
    host.Step({HubSessionPress(ControllerButton::DPadLeft)});
    StepAll(2);
    host.Step({HubSessionRelease(ControllerButton::DPadLeft)});
    EXPECT_EQ(MapOf(host)->GetSelection(), 4);
    ASSERT_TRUE(RunUntil([&] { return allSee(4); }));

    // A client's forged update and a host's update naming no destination of
    // the map change nothing on any machine, at any step.
    log.Clear();
    machines[1]->session()->BroadcastMessage(std::make_shared<HostOverworldUpdate>(~0ull, 0), 2);
    host.session()->BroadcastMessage(std::make_shared<HostOverworldUpdate>(mask, 25), 2);
    for (int step = 0; step < 60; ++step)
    {
        StepAll();
        for (size_t i = 0; i < machines.size(); ++i)
        {
            ASSERT_TRUE(allSee(4)) << "machine " << i << " step " << step;
        }
    }
    EXPECT_NE(log.Text().find("Overworld update with destination 25 refused"), std::string::npos);
    // The transport drops B's copy; should one get past it, the map refuses it
    // all the same.
    Machine& c = *machines[2];
    c.InStep(
        [&]
        { c.online->OnClientEvent(NetEvent(1, std::make_shared<HostOverworldUpdate>(~0ull, 0))); });
    EXPECT_TRUE(allSee(4));
    EXPECT_NE(log.Text().find("Overworld update from client 1 refused"), std::string::npos);

    // Past the connection and ticket time-outs, everyone still follows.
    StepAll(1900);
    EXPECT_TRUE(allSee(4));

    // The host confirms: every machine goes into the chosen destination.
    for (auto& m : machines)
    {
        m->loader->Add(sessiontest::WrittenDestination(table[4].file, -1, *m->loader));
    }
    host.Step({HubSessionPress(ControllerButton::FaceDown)});
    StepAll();
    host.Step({HubSessionRelease(ControllerButton::FaceDown)});
    uint32_t chosen = 0;
    GetFilenameId(chosen, table[4].file);
    ASSERT_TRUE(RunUntil(
        [&]
        {
            for (auto& m : machines)
            {
                if (m->online->GetCurrentSubStateId() != SessionSubState::InGame ||
                    m->online->GetVoyage().GetDestinationId() != chosen)
                {
                    return false;
                }
            }
            return true;
        }));
}

} // namespace
