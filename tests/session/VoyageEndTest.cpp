// The voyage's end across three sessions joined through the online
// stand-in's hub (A hosts, B and C join), and on one machine for the
// presentation's timings: results gathered from every machine and shown the
// same everywhere, the treasures landing, the piles counting, the confirm
// that takes everyone home, the 8 s and 10 s fallbacks when a machine falls
// silent, and results or confirmations that a peer forges.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "InGameTestKit.h"
#include "app/loc/CountedText.h"
#include "net/GameMessages.h"
#include "net/P2PConnectionManagerSteam.h"
#include "platform/online/Hub.h"
#include "platform/online/User.h"
#include "session/ingame/CreditsState.h"
#include "session/ingame/VoyageEndState.h"
#include "session/players/PlayerSlot.h"
#include "ui/elements/Panel.h"
#include "ui/elements/Puppet.h"
#include "ui/widgets/Label.h"

namespace
{

using sessiontest::HubSessionTest;
using sessiontest::LoadTreasure;
using sessiontest::Machine;
using sessiontest::TreasureShape;

constexpr int kSecond = 60;

VoyageEndState* EndOf(Machine& m)
{
    return dynamic_cast<VoyageEndState*>(
        m.online->GetSubStates().GetState(SessionSubState::VoyageEnd));
}

InputEvent VoyageEndPress(int32_t button)
{
    return InputEvent(InputEventType::ButtonPressed, kKeyboardInputId, button);
}

InputEvent VoyageEndRelease(int32_t button)
{
    return InputEvent(InputEventType::ButtonReleased, kKeyboardInputId, button);
}

TEST(VoyageEndSpacingTest, TreasuresSpreadOverAThousandUnitsAtMostOneHundredFiftyApart)
{
    struct Case
    {
        size_t count;
        float spacing;
    };
    for (const Case& c : {Case{0, 150.0f}, Case{1, 150.0f}, Case{2, 150.0f}, Case{7, 150.0f},
                          Case{8, 1000.0f / 7.0f}, Case{11, 100.0f}})
    {
        SCOPED_TRACE(c.count);
        const float spacing = VoyageEndState::TreasureSpacing(c.count);
        EXPECT_TRUE(std::isfinite(spacing));
        EXPECT_FLOAT_EQ(spacing, c.spacing);
    }
}

// The hub's connection manager that also counts the result tables its
// machine broadcasts, and can hold them back for a number of its updates,
// as a network thread that runs behind the game would: the sender's own
// copy then comes back that much later too.
class TableCountingManager : public P2PConnectionManagerSteam
{
public:
    TableCountingManager(const ConnectionSettings& settings, const std::string& name,
                         online::User& user, int& tables, const int& holdUpdates)
        : P2PConnectionManagerSteam(3, 3, 3, settings, name, user, SocketMode::kInUpdate),
          m_tables(tables), m_holdUpdates(holdUpdates)
    {
    }
    void BroadcastMessage(std::shared_ptr<NetMessage> message, int32_t channel) override
    {
        if (dynamic_cast<const HostGameResults*>(message.get()) != nullptr)
        {
            ++m_tables;
            if (m_holdUpdates > 0)
            {
                m_held.push_back({std::move(message), channel, m_holdUpdates});
                return;
            }
        }
        P2PConnectionManagerSteam::BroadcastMessage(std::move(message), channel);
    }
    void Update() override
    {
        for (auto it = m_held.begin(); it != m_held.end();)
        {
            if (--it->updates <= 0)
            {
                P2PConnectionManagerSteam::BroadcastMessage(std::move(it->message), it->channel);
                it = m_held.erase(it);
            }
            else
            {
                ++it;
            }
        }
        P2PConnectionManagerSteam::Update();
    }

private:
    struct Held
    {
        std::shared_ptr<NetMessage> message;
        int32_t channel;
        int updates;
    };
    int& m_tables;
    const int& m_holdUpdates;
    std::vector<Held> m_held;
};

class VoyageEndTest : public HubSessionTest
{
protected:
    VoyageEndTest()
    {
        for (size_t i = 0; i < machines.size(); ++i)
        {
            online::User* user = online::Hub::Get()->GetUser((0x01100001ull << 32) | (501 + i));
            EXPECT_NE(user, nullptr);
            int& count = tables[i];
            const int& hold = holdTables[i];
            machines[i]->online->SetSessionFactory(
                [user, &count, &hold](const ConnectionSettings& settings, ClientListener* listener,
                                      const std::string& name)
                {
                    return std::make_unique<NetworkSession>(
                        settings, listener,
                        std::make_unique<TableCountingManager>(settings, name, *user, count, hold));
                });
        }
    }
    // Everyone connected, each machine's player on the class of its index,
    // with these coins and kills; the treasures loaded everywhere and
    // collected by the host.
    void Prepare(const std::array<int32_t, 3>& coins, const std::array<int32_t, 3>& kills)
    {
        ASSERT_TRUE(ConnectAll());
        ASSERT_TRUE(ChooseClassesBySlot());
        for (size_t i = 0; i < machines.size(); ++i)
        {
            Machine& m = *machines[i];
            const auto slot = static_cast<uint32_t>(i);
            m.InStep([&] { m.slots().AwardCoins(slot, coins[i]); });
            m.slots().AddKills(slot, kills[i]);
            ASSERT_EQ(m.slots().GetStat(slot, VoyageEndState::kCoinsStatistic, 0), coins[i]);
            // The host saw them gathered: the kills it credited, the coins
            // it paid.
            ResultBounds& seen = host().online->GetResultBounds();
            for (int32_t kill = 0; kill < kills[i]; ++kill)
            {
                seen.CountKill(slot);
            }
            seen.CountCoins(slot, coins[i]);
            // Home, as every machine has it loaded.
            m.loader->Add(std::make_unique<sessiontest::TestDestination>(
                sessiontest::PathId(VoyageEndState::kHome)));
            TreasureShape idol;
            idol.value = 5;
            TreasureShape gem;
            gem.info = false;
            gem.pickupValue = 3;
            TreasureShape rock;
            rock.visuals = false;
            treasures[i] = {LoadTreasure(*m.loader, "DATA:Entities\\Idol.entity", idol),
                            LoadTreasure(*m.loader, "DATA:Entities\\Gem.entity", gem),
                            LoadTreasure(*m.loader, "DATA:Entities\\Rock.entity", rock)};
        }
    }
    void CollectTreasures()
    {
        for (const EntityTemplate* treasure : treasures[0])
        {
            host().online->AddCollectedTreasure(treasure);
        }
        ASSERT_TRUE(RunUntil(
            [&]
            {
                return machines[1]->online->GetCollectedTreasures().size() == 3 &&
                       machines[2]->online->GetCollectedTreasures().size() == 3;
            }));
    }
    Machine& host() { return *machines[0]; }
    // Every machine is on the results screen with a table to show.
    bool EveryMachineShowsTheResults()
    {
        for (auto& m : machines)
        {
            if (m->online->GetCurrentSubStateId() != SessionSubState::VoyageEnd ||
                EndOf(*m)->GetPhase() == 0)
            {
                return false;
            }
        }
        return true;
    }
    // Every machine is in the session's sub-state.
    bool AllIn(int32_t subState)
    {
        for (auto& m : machines)
        {
            if (m->online->GetCurrentSubStateId() != subState)
            {
                return false;
            }
        }
        return true;
    }
    void EndVoyage()
    {
        host().InStep([&] { host().online->ChangeSubState(SessionSubState::VoyageEnd); });
    }
    // One frame on the machines given by index only; the others are frozen.
    // Steps only the machines named, the others standing still (a machine
    // that stopped answering); the test's end steps on only those.
    void StepOnly(std::initializer_list<size_t> which, int count)
    {
        stepping.assign(which.begin(), which.end());
        for (int i = 0; i < count; ++i)
        {
            clock.Advance(16'667);
            online::Hub::RunCallbacks();
            std::vector<bool> stepped(machines.size(), false);
            for (size_t m : which)
            {
                machines[m]->Step();
                stepped[m] = true;
            }
            std::vector<OnlineState*> sessions;
            for (auto& machine : machines)
            {
                sessions.push_back(machine->online);
            }
            agreement.Observe(sessions, &stepped);
        }
    }

    // Every test ends with the agreement waited out and judged, on the
    // machines it stepped last.
    void TearDown() override
    {
        agreement.Finish(
            [this]
            {
                if (stepping.size() == machines.size())
                {
                    StepAll();
                    return;
                }
                clock.Advance(16'667);
                online::Hub::RunCallbacks();
                std::vector<bool> stepped(machines.size(), false);
                std::vector<OnlineState*> sessions;
                for (size_t m = 0; m < machines.size(); ++m)
                {
                    stepped[m] = std::find(stepping.begin(), stepping.end(), m) != stepping.end();
                    if (stepped[m])
                    {
                        machines[m]->Step();
                    }
                    sessions.push_back(machines[m]->online);
                }
                agreement.Observe(sessions, &stepped);
            });
    }

    // The machines the last StepOnly stepped (every one until then).
    std::vector<size_t> stepping = {0, 1, 2};
    std::array<std::array<const EntityTemplate*, 3>, 3> treasures{};
    // Result tables each machine broadcast, and for how many of its
    // manager's updates each machine holds them back.
    std::array<int, 3> tables{};
    std::array<int, 3> holdTables{};
};

TEST_F(VoyageEndTest, ResultsReachEveryMachineThenConfirmsAndAnUnpluggedPadTakeEveryoneHome)
{
    Prepare({30, 120, 0}, {5, 0, 50});
    // Treasures (at most the 13 the voyage collects), defeats and play steps
    // of their own on each joined machine (within the party's wipes and the
    // steps the host saw them seated).
    ResultBounds& seen = host().online->GetResultBounds();
    for (uint32_t s = 1; s < 3; ++s)
    {
        CharacterProgress& progress = machines[s]->slots().GetSlot(s)->GetProgress();
        progress.AddStatistic(CharacterProgress::Statistic::TreasuresCollected, 3 + 5 * s);
        progress.AddStatistic(CharacterProgress::Statistic::Defeats, 2 + 10 * s);
        progress.AddStatistic(CharacterProgress::Statistic::StepsPlayed, 1000 + 10 * s);
        for (int32_t step = 0; step < 1000; ++step)
        {
            seen.CountStep(s);
        }
    }
    for (int32_t wipe = 0; wipe < 22; ++wipe)
    {
        seen.CountDefeat();
    }
    CollectTreasures();
    EndVoyage();
    // Every machine's results reach the host well before the 8 s wait, all
    // five statistics of the joined machines' own rows.
    ASSERT_TRUE(RunUntil([&] { return EveryMachineShowsTheResults(); }, 3 * kSecond));
    for (uint32_t s = 0; s < 3; ++s)
    {
        EXPECT_TRUE(EndOf(host())->IsResultReceived(static_cast<int32_t>(s)));
    }
    for (uint32_t s = 1; s < 3; ++s)
    {
        for (int32_t statistic = 1; statistic <= 5; ++statistic)
        {
            SCOPED_TRACE(testing::Message() << "slot " << s << " statistic " << statistic);
            const int32_t sent =
                machines[s]->slots().GetStat(s, statistic, CharacterProgress::kCurrentRow);
            if (statistic >= CharacterProgress::Statistic::TreasuresCollected)
            {
                EXPECT_NE(sent, 0);
            }
            EXPECT_EQ(EndOf(host())->GetResult(static_cast<int32_t>(s), statistic), sent);
        }
    }
    EXPECT_EQ(EndOf(host())->GetResult(1, VoyageEndState::kCoinsStatistic), 120);
    EXPECT_EQ(EndOf(host())->GetResult(2, VoyageEndState::kKillsStatistic), 50);
    // Every machine shows the same table.
    for (size_t i = 0; i < machines.size(); ++i)
    {
        SCOPED_TRACE(i);
        const VoyageEndState& end = *EndOf(*machines[i]);
        EXPECT_EQ(end.GetMaxCoins(), 120);
        EXPECT_EQ(end.GetMaxKills(), 50);
        const auto& panels = end.GetPlayerPanels();
        EXPECT_EQ((std::array<int32_t, 3>{panels[0].coins, panels[1].coins, panels[2].coins}),
                  (std::array<int32_t, 3>{30, 120, 0}));
        EXPECT_EQ((std::array<int32_t, 3>{panels[0].kills, panels[1].kills, panels[2].kills}),
                  (std::array<int32_t, 3>{5, 0, 50}));
        for (const auto& panel : panels)
        {
            ASSERT_NE(panel.panel, nullptr);
            EXPECT_FALSE(panel.panel->IsVisible());
        }
        EXPECT_EQ(dynamic_cast<Label*>(panels[1].panel->FindChild("LabelPlayerName"))->GetText(),
                  machines[i]->slots().GetPlayerName(1));
        EXPECT_FLOAT_EQ(end.GetTreasureSpacing(), 150.0f);
    }
    // Panels after a second; the first treasure 2 + 1.5 s later, the others
    // a quarter second apart; the rock without visuals lands but counts
    // nothing.
    VoyageEndState& hostEnd = *EndOf(host());
    ASSERT_TRUE(RunUntil([&] { return hostEnd.GetPhase() == 4; }, 4 * kSecond));
    std::vector<int> landed;
    for (int step = 1; step <= 3 * kSecond; ++step)
    {
        const int32_t before = hostEnd.GetShownTreasures();
        StepAll();
        if (hostEnd.GetShownTreasures() != before && hostEnd.GetShownTreasures() < 3)
        {
            landed.push_back(step);
        }
    }
    ASSERT_EQ(landed.size(), 3u);
    EXPECT_NEAR(landed[0], 91, 1);
    EXPECT_NEAR(landed[1] - landed[0], 16, 1);
    EXPECT_NEAR(landed[2] - landed[1], 16, 1);
    for (size_t i = 0; i < machines.size(); ++i)
    {
        SCOPED_TRACE(i);
        const VoyageEndState& end = *EndOf(*machines[i]);
        EXPECT_EQ(end.GetTreasureTotal(), 8);
        ASSERT_EQ(end.GetTreasureClones().size(), 3u);
        for (size_t t = 0; t < 3; ++t)
        {
            EXPECT_FLOAT_EQ(end.GetTreasureClones()[t]->GetX(), 750.0f - 225.0f + 150.0f * t);
        }
    }
    // The coin piles: 30 of 120 stops at a quarter and is counted after
    // 0.3 s, 120 after 1.2 s, 0 at once; the same on every machine.
    std::array<std::array<float, 3>, 3> counted{};
    std::array<int, 3> started{-1, -1, -1};
    int step = 0;
    for (auto& row : counted)
    {
        row.fill(-1.0f);
    }
    ASSERT_TRUE(RunUntil(
        [&]
        {
            bool done = true;
            for (size_t i = 0; i < machines.size(); ++i)
            {
                const VoyageEndState& end = *EndOf(*machines[i]);
                if (end.GetPhase() == 11 && started[i] < 0)
                {
                    started[i] = step;
                }
                for (size_t s = 0; s < 3; ++s)
                {
                    if (started[i] >= 0 && !end.GetPlayerPanels()[s].coinsPending &&
                        counted[i][s] < 0.0f)
                    {
                        counted[i][s] = static_cast<float>(step - started[i]) / kSecond;
                    }
                }
                done = done && end.GetPhase() >= 9 && end.GetPhase() <= 10;
            }
            ++step;
            return done;
        },
        6 * kSecond));
    for (size_t i = 0; i < machines.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(counted[i][0], 0.3f, 0.02f);
        EXPECT_NEAR(counted[i][1], 1.2f, 0.02f);
        EXPECT_NEAR(counted[i][2], 0.0f, 0.02f);
        const auto& panels = EndOf(*machines[i])->GetPlayerPanels();
        EXPECT_FLOAT_EQ(panels[0].coinPile->GetAnimationTime(), 0.25f);
        EXPECT_FLOAT_EQ(panels[1].coinPile->GetAnimationTime(), 1.0f);
        EXPECT_TRUE(panels[0].coinsLabel->IsVisible());
    }
    // The confirm prompt: A and C press, B's pad is unplugged, which counts
    // as confirmed: home long before the 10 s wait, everyone following.
    ASSERT_TRUE(RunUntil([&] { return hostEnd.GetPhase() == 12; }, 4 * kSecond));
    StepAll(kSecond);
    machines[1]->Step({InputEvent(InputEventType::DeviceRemoved, kKeyboardInputId,
                                  ControllerButton::ButtonNone)});
    for (size_t i : {0u, 2u})
    {
        machines[i]->Step({VoyageEndPress(ControllerButton::FaceDown)});
        machines[i]->Step({VoyageEndRelease(ControllerButton::FaceDown)});
    }
    ASSERT_TRUE(RunUntil([&] { return AllIn(SessionSubState::InGame); }, 2 * kSecond));
    EXPECT_EQ(host().online->GetVoyage().GetDestinationId(),
              sessiontest::PathId(VoyageEndState::kHome));
    // The voyage was reset: its treasures are gone everywhere.
    ASSERT_TRUE(
        RunUntil([&] { return machines[2]->online->GetCollectedTreasures().empty(); }, kSecond));
    // Leaving removed every clone.
    for (auto& m : machines)
    {
        EXPECT_TRUE(EndOf(*m)->GetTreasureClones().empty());
        EXPECT_EQ(EndOf(*m)->GetPlayerPanels()[0].panel, nullptr);
    }
}

TEST_F(VoyageEndTest, ASilentMachineIsShownWithNothingAfterEightSecondsAndTheHostLeavesAfterTen)
{
    Prepare({10, 20, 30}, {1, 2, 3});
    // C stops answering just as the voyage ends: its results never arrive.
    EndVoyage();
    StepOnly({0, 1}, 1);
    StepOnly({0, 1}, 7 * kSecond + 30);
    EXPECT_EQ(EndOf(host())->GetPhase(), 0);
    EXPECT_EQ(EndOf(*machines[1])->GetPhase(), 0);
    StepOnly({0, 1}, 45);
    for (size_t i : {0u, 1u})
    {
        SCOPED_TRACE(i);
        const VoyageEndState& end = *EndOf(*machines[i]);
        ASSERT_NE(end.GetPhase(), 0);
        const auto& panels = end.GetPlayerPanels();
        EXPECT_EQ(panels[1].coins, 20);
        EXPECT_EQ(panels[2].coins, 0);
        EXPECT_EQ(panels[2].kills, 0);
    }
    // Without treasures the rewards follow; then nobody confirms: B's pad
    // is plugged in and idle, A waits for B, and leaves after 10 s.
    VoyageEndState& hostEnd = *EndOf(host());
    for (int i = 0; i < 20 * kSecond && hostEnd.GetPhase() != 12; ++i)
    {
        StepOnly({0, 1}, 1);
    }
    ASSERT_EQ(hostEnd.GetPhase(), 12);
    StepOnly({0, 1}, kSecond);
    EXPECT_TRUE(
        dynamic_cast<Label*>(host().frontEnd->FindScreenElement(
                                 host().frontEnd->GetScreenIndex("VoyageEnd"), "LabelNoTreasure"))
            ->IsVisible());
    host().Step({VoyageEndPress(ControllerButton::FaceDown)});
    host().Step({VoyageEndRelease(ControllerButton::FaceDown)});
    StepOnly({0, 1}, 9 * kSecond - 10);
    EXPECT_EQ(host().online->GetCurrentSubStateId(), SessionSubState::VoyageEnd);
    EXPECT_TRUE(hostEnd.IsReadySent(0));
    EXPECT_FALSE(hostEnd.IsReadySent(1));
    StepOnly({0, 1}, 15);
    EXPECT_EQ(host().online->GetCurrentSubStateId(), SessionSubState::InGame);
    for (int i = 0;
         i < kSecond && machines[1]->online->GetCurrentSubStateId() != SessionSubState::InGame; ++i)
    {
        StepOnly({0, 1}, 1);
    }
    EXPECT_EQ(machines[1]->online->GetCurrentSubStateId(), SessionSubState::InGame);
}

// Every machine runs the credits on its own clock, and a client whose clock
// ran ahead of the host's (a host slowed by its load) reaches the results
// first: it reports while the host still shows the credits. Its results
// must still reach the table, long before the 8 s wait, and every machine
// follows the host home.
TEST_F(VoyageEndTest, AClientWhoseCreditsEndBeforeTheHostsIsShownWithItsResults)
{
    Prepare({10, 20, 30}, {1, 2, 3});
    host().InStep([&] { host().online->ChangeSubState(SessionSubState::Credits); });
    ASSERT_TRUE(RunUntil([&] { return AllIn(SessionSubState::Credits); }, kSecond));
    // C's credits end first, then B's, a second apart; the host still rolls
    // them for two more seconds before its player holds confirm.
    for (size_t early : {2u, 1u})
    {
        Machine& m = *machines[early];
        m.InStep([&] { m.online->ChangeSubState(SessionSubState::VoyageEnd); });
        StepAll(kSecond);
        ASSERT_EQ(host().online->GetCurrentSubStateId(), SessionSubState::Credits);
        ASSERT_EQ(m.online->GetCurrentSubStateId(), SessionSubState::VoyageEnd);
    }
    StepAll(kSecond);
    host().Step({VoyageEndPress(ControllerButton::FaceDown)});
    ASSERT_TRUE(RunUntil(
        [&] { return host().online->GetCurrentSubStateId() == SessionSubState::VoyageEnd; },
        2 * kSecond));
    host().Step({VoyageEndRelease(ControllerButton::FaceDown)});
    ASSERT_TRUE(RunUntil([&] { return EveryMachineShowsTheResults(); }, 3 * kSecond));
    for (size_t i = 0; i < machines.size(); ++i)
    {
        SCOPED_TRACE(i);
        const auto& panels = EndOf(*machines[i])->GetPlayerPanels();
        EXPECT_EQ((std::array<int32_t, 3>{panels[0].coins, panels[1].coins, panels[2].coins}),
                  (std::array<int32_t, 3>{10, 20, 30}));
        EXPECT_EQ((std::array<int32_t, 3>{panels[0].kills, panels[1].kills, panels[2].kills}),
                  (std::array<int32_t, 3>{1, 2, 3}));
        EXPECT_EQ(machines[i]->online->GetVoyage().GetDestinationId(),
                  sessiontest::PathId(CreditsState::kHome));
    }
}

// C leaves the session mid-voyage; A and B end it together. Neither shows a
// panel for C's emptied slot, and B's results still reach both.
TEST_F(VoyageEndTest, AMachineThatLeftBeforeTheEndHasNoPanelAnywhere)
{
    Prepare({10, 20, 30}, {1, 2, 3});
    machines[2]->session()->Disconnect();
    StepAll(2);
    ASSERT_TRUE(RunUntil(
        [&] { return !host().slots().IsOccupied(2) && !machines[1]->slots().IsOccupied(2); },
        20 * kSecond));
    StepOnly({0, 1}, kSecond);
    EndVoyage();
    for (int i = 0; i < 3 * kSecond &&
                    !(EndOf(host())->GetPhase() != 0 && EndOf(*machines[1])->GetPhase() != 0);
         ++i)
    {
        StepOnly({0, 1}, 1);
    }
    for (size_t i : {0u, 1u})
    {
        SCOPED_TRACE(i);
        const VoyageEndState& end = *EndOf(*machines[i]);
        ASSERT_NE(end.GetPhase(), 0);
        const auto& panels = end.GetPlayerPanels();
        EXPECT_NE(panels[0].panel, nullptr);
        EXPECT_EQ(panels[1].coins, 20);
        EXPECT_EQ(panels[2].panel, nullptr);
    }
}

// Outside a level each machine names its player's entity in its slots blob
// with nothing to check it against but the id's owner prefix: at character
// select and on the results screen, an id under the machine's own prefix is
// taken by every other machine, and one under another machine's prefix is
// taken as none, both as the slot holds it and as the slots resolve it.
TEST_F(VoyageEndTest, AForeignEntityIdInASlotsBlobIsNoneEverywhereAtCharacterSelectAndInTheResults)
{
    Prepare({10, 20, 30}, {1, 2, 3});
    const auto claim = [&](const std::array<uint16_t, 3>& ids)
    {
        for (size_t i = 0; i < machines.size(); ++i)
        {
            Machine& m = *machines[i];
            m.InStep([&] { m.slots().SetEntityId(static_cast<uint32_t>(i), ids[i]); });
        }
    };
    // Every machine's view of the other machines' slots, the held and the
    // resolved id of each.
    const auto seen = [&]
    {
        std::vector<uint16_t> ids;
        for (size_t i = 0; i < machines.size(); ++i)
        {
            for (uint32_t s = 0; s < 3; ++s)
            {
                if (s != i)
                {
                    ids.push_back(machines[i]->slots().GetSlot(s)->GetEntityId());
                    ids.push_back(machines[i]->slots().GetEntityId(s));
                }
            }
        }
        return ids;
    };
    const auto expectTaken =
        [&](const std::array<uint16_t, 3>& own, const std::array<uint16_t, 3>& foreign)
    {
        claim(own);
        const std::vector<uint16_t> taken = {own[1], own[1], own[2], own[2], own[0], own[0],
                                             own[2], own[2], own[0], own[0], own[1], own[1]};
        ASSERT_TRUE(RunUntil([&] { return seen() == taken; }, 3 * kSecond))
            << testing::PrintToString(seen());
        // A's id under C's prefix, B's under A's, C's under B's.
        claim(foreign);
        const std::vector<uint16_t> none(12, 0);
        EXPECT_TRUE(RunUntil([&] { return seen() == none; }, 3 * kSecond))
            << testing::PrintToString(seen());
        StepAll(kSecond);
        EXPECT_EQ(seen(), none);
    };
    {
        SCOPED_TRACE("character select");
        ASSERT_EQ(host().online->GetCurrentSubStateId(), SessionSubState::CharacterSelect);
        expectTaken({0x0003, 0x4005, 0x8007}, {0x8003, 0x0005, 0x4007});
    }
    EndVoyage();
    ASSERT_TRUE(RunUntil([&] { return EveryMachineShowsTheResults(); }, 3 * kSecond));
    {
        SCOPED_TRACE("results");
        expectTaken({0x0013, 0x4015, 0x8017}, {0x8013, 0x0015, 0x4017});
        for (auto& m : machines)
        {
            EXPECT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::VoyageEnd);
        }
    }
}

TEST_F(VoyageEndTest, ResultsAndConfirmationsForAnotherMachinesSlotAndSecondTablesAreRefused)
{
    Prepare({10, 20, 30}, {1, 2, 3});
    EndVoyage();
    StepOnly({0}, 1);
    // The host alone is handed what follows: the machines differ on purpose.
    agreement.failOnDisagreement = false;
    VoyageEndState& end = *EndOf(host());
    ASSERT_EQ(end.GetPhase(), 0);
    const auto results = [](int32_t slot, int32_t coins)
    {
        auto message = std::make_shared<ClientGameResults>(slot);
        message->SetValue(VoyageEndState::kCoinsStatistic, coins);
        return message;
    };
    // B (client 1) speaks for A's and C's slots, and for slots out of range.
    host().InStep(
        [&]
        {
            end.OnNetEvent(NetEvent(1, results(0, 999)));
            end.OnNetEvent(NetEvent(1, results(2, 999)));
            end.OnNetEvent(NetEvent(1, results(3, 999)));
            end.OnNetEvent(NetEvent(1, results(-1, 999)));
            end.OnNetEvent(NetEvent(1, std::make_shared<ClientGameResultsReady>(0)));
            end.OnNetEvent(NetEvent(1, std::make_shared<ClientGameResultsReady>(3)));
        });
    EXPECT_FALSE(end.IsResultReceived(2));
    EXPECT_NE(end.GetResult(0, VoyageEndState::kCoinsStatistic), 999);
    EXPECT_FALSE(end.IsReadySent(0));
    // Its own slot counts.
    host().InStep(
        [&]
        {
            end.OnNetEvent(NetEvent(1, results(1, 17)));
            end.OnNetEvent(NetEvent(1, std::make_shared<ClientGameResultsReady>(1)));
        });
    EXPECT_TRUE(end.IsResultReceived(1));
    EXPECT_EQ(end.GetResult(1, VoyageEndState::kCoinsStatistic), 17);
    EXPECT_TRUE(end.IsReadySent(1));
    // Results are the host's to gather: B takes none, not even its own.
    VoyageEndState& clientEnd = *EndOf(*machines[1]);
    machines[1]->InStep([&] { clientEnd.OnNetEvent(NetEvent(1, results(1, 55))); });
    EXPECT_FALSE(clientEnd.IsResultReceived(1));
    // A table from a client is ignored; the host's is taken once.
    auto forged = std::make_shared<HostGameResults>();
    forged->SetValue(0, VoyageEndState::kCoinsStatistic, 500);
    host().InStep([&] { end.OnNetEvent(NetEvent(1, forged)); });
    EXPECT_EQ(end.GetPhase(), 0);
    auto table = std::make_shared<HostGameResults>();
    table->SetValue(0, VoyageEndState::kCoinsStatistic, 40);
    host().InStep([&] { end.OnNetEvent(NetEvent(0, table)); });
    EXPECT_EQ(end.GetPhase(), 1);
    EXPECT_EQ(end.GetPlayerPanels()[0].coins, 40);
    auto* players = dynamic_cast<Panel*>(host().frontEnd->FindScreenElement(
        host().frontEnd->GetScreenIndex("VoyageEnd"), "PanelPlayers"));
    ASSERT_NE(players, nullptr);
    const size_t panels = players->GetChildren().size();
    // A second copy later on neither clones the panels again nor starts the
    // presentation over.
    StepOnly({0}, 10);
    const float phaseTime = end.GetPhaseTime();
    ASSERT_GT(phaseTime, 0.0f);
    auto second = std::make_shared<HostGameResults>();
    second->SetValue(0, VoyageEndState::kCoinsStatistic, 600);
    host().InStep([&] { end.OnNetEvent(NetEvent(0, second)); });
    EXPECT_EQ(players->GetChildren().size(), panels);
    EXPECT_EQ(end.GetPhaseTime(), phaseTime);
    EXPECT_EQ(end.GetPlayerPanels()[0].coins, 40);
    EXPECT_EQ(end.GetMaxCoins(), 60);
}

TEST_F(VoyageEndTest, OnlyTheHostBroadcastsTheTableAndOnlyOnce)
{
    Prepare({10, 20, 30}, {1, 2, 3});
    // C falls silent as the voyage ends; A waits for its results, B follows
    // A into the results screen.
    EndVoyage();
    for (int i = 0;
         i < kSecond && machines[1]->online->GetCurrentSubStateId() != SessionSubState::VoyageEnd;
         ++i)
    {
        StepOnly({0, 1}, 1);
    }
    ASSERT_EQ(machines[1]->online->GetCurrentSubStateId(), SessionSubState::VoyageEnd);
    ASSERT_EQ(EndOf(host())->GetPhase(), 0);
    // Then A stalls as well: B waits past the host's 8 s with no table and
    // sends none of its own.
    StepOnly({1}, 8 * kSecond + 30);
    EXPECT_EQ(EndOf(*machines[1])->GetPhase(), 0);
    EXPECT_EQ(tables[1], 0);
    // Everyone back, A's network running behind: one table, from A, shown
    // everywhere.
    holdTables[0] = 10;
    ASSERT_TRUE(RunUntil([&] { return EveryMachineShowsTheResults(); }, 3 * kSecond));
    StepAll(2 * kSecond);
    EXPECT_EQ(tables, (std::array<int, 3>{1, 0, 0}));
    for (auto& m : machines)
    {
        EXPECT_EQ(EndOf(*m)->GetPlayerPanels()[1].coins, 20);
    }
}

} // namespace

namespace
{

class LocalVoyageEndTest : public sessiontest::LocalSessionTest
{
protected:
    void SetUp() override
    {
        EnterLocalSession();
        m->Steps(2);
        m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Steps(2);
        ASSERT_TRUE(m->slots().HasCharacter(0));
    }
    void Confirm()
    {
        m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
    }
};

TEST_F(LocalVoyageEndTest, AConfirmPressLandsTheRemainingTreasuresAtOnceAndCompletesTheCount)
{
    m->InStep([&] { m->slots().AwardCoins(0, 30); });
    m->slots().AddKills(0, 10);
    TreasureShape idol;
    for (int i = 0; i < 7; ++i)
    {
        const EntityTemplate* treasure =
            LoadTreasure(*m->loader, "DATA:Entities\\Idol" + std::to_string(i) + ".entity", idol);
        m->online->AddCollectedTreasure(treasure);
    }
    m->InStep([&] { m->online->ChangeSubState(SessionSubState::VoyageEnd); });
    m->Step();
    VoyageEndState& end = *EndOf(*m);
    ASSERT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::VoyageEnd);
    // Seven treasures: 1000 / 6 is more than 150 apart, so 150.
    EXPECT_FLOAT_EQ(end.GetTreasureSpacing(), 150.0f);
    for (int i = 0; i < 5 * kSecond && end.GetPhase() != 4; ++i)
    {
        m->Step();
    }
    ASSERT_EQ(end.GetPhase(), 4);
    // A press in the treasure phase: the first lands with it, every other
    // one in the steps after.
    m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    EXPECT_EQ(end.GetShownTreasures(), 0);
    for (int32_t shown = 1; shown < 7; ++shown)
    {
        m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
        EXPECT_EQ(end.GetShownTreasures(), shown);
    }
    EXPECT_EQ(end.GetTreasureTotal(), 7 * idol.value);
    // The press carries past the last treasure, then the rewards wait again.
    m->Steps(2);
    EXPECT_EQ(end.GetPhase(), 8);
    for (int i = 0; i < kSecond && end.GetPhase() != 11; ++i)
    {
        m->Step();
    }
    ASSERT_EQ(end.GetPhase(), 11);
    m->Step();
    ASSERT_TRUE(end.GetPlayerPanels()[0].coinsPending);
    // Below 60 coins the pile never fills; a press completes the count.
    Confirm();
    EXPECT_FALSE(end.GetPlayerPanels()[0].coinsPending);
    EXPECT_FLOAT_EQ(end.GetPlayerPanels()[0].coinPile->GetAnimationTime(), 0.5f);
    EXPECT_EQ(end.GetMaxCoins(), 60);
    EXPECT_EQ(end.GetMaxKills(), 40);
}

// A player's card comes in whole: from the step it shows, its level and its
// piles show with it (the piles empty until they count), never a bare card
// while the treasures land.
TEST_F(LocalVoyageEndTest, EachCardComesInWithItsLevelAndPilesAndNeverShowsBare)
{
    m->InStep([&] { m->slots().AwardCoins(0, 30); });
    m->InStep([&] { m->online->ChangeSubState(SessionSubState::VoyageEnd); });
    m->Step();
    VoyageEndState& end = *EndOf(*m);
    const auto& card = end.GetPlayerPanels()[0];
    int32_t shownSteps = 0;
    for (int i = 0; i < 12 * kSecond && end.GetPhase() < 8; ++i)
    {
        m->Step();
        if (card.panel == nullptr || !card.panel->IsVisible())
        {
            continue;
        }
        ++shownSteps;
        ASSERT_NE(card.rewards, nullptr);
        ASSERT_TRUE(card.rewards->IsVisible()) << "a bare card in phase " << end.GetPhase();
        ASSERT_NE(card.level, nullptr);
        EXPECT_NE(card.level->GetText(), "");
    }
    EXPECT_GT(shownSteps, kSecond) << "the card never showed before the count";
}

// A pad's player sails with the keyboard's: each player's panel of the
// results names that player's own controls in its prompt.
TEST_F(LocalVoyageEndTest, EachPanelsPromptNamesItsOwnPlayersControls)
{
    for (int press = 0; press < 2; ++press)
    {
        m->Step({Press(ControllerButton::FaceDown, 0)});
        m->Step({Release(ControllerButton::FaceDown, 0)});
        m->Steps(2);
    }
    ASSERT_TRUE(m->slots().HasCharacter(1));
    ASSERT_EQ(m->slots().GetController(1), 0);
    m->InStep([&] { m->online->ChangeSubState(SessionSubState::VoyageEnd); });
    m->Step();
    VoyageEndState& end = *EndOf(*m);
    const auto& panels = end.GetPlayerPanels();
    for (int i = 0; i < 5 * kSecond && (panels[0].pressA == nullptr || panels[1].pressA == nullptr);
         ++i)
    {
        m->Step();
    }
    ASSERT_NE(panels[0].pressA, nullptr);
    ASSERT_NE(panels[1].pressA, nullptr);
    for (uint32_t slot : {0u, 1u})
    {
        panels[slot].pressA->SetText("Press \\bA to go on");
    }
    EXPECT_EQ(panels[0].pressA->GetText(), "Press \\ba to go on");
    EXPECT_EQ(panels[1].pressA->GetText(), "Press \\bA to go on");
}

TEST_F(LocalVoyageEndTest, ConfirmingTheResultsSavesTheProgressAndSailsHome)
{
    const uint32_t home = sessiontest::PathId(VoyageEndState::kHome);
    m->loader->Add(std::make_unique<sessiontest::TestDestination>(home));
    const int32_t block = m->slots().GetInputBlock();
    m->InStep([&] { m->online->ChangeSubState(SessionSubState::VoyageEnd); });
    m->Step();
    VoyageEndState& end = *EndOf(*m);
    // The results take the players' panels out of play while they show.
    EXPECT_EQ(m->slots().GetInputBlock(), block + 1);
    // Every press hurries the presentation on to the confirm prompt.
    for (int i = 0; i < 20 * kSecond && end.GetPhase() != 12; ++i)
    {
        Confirm();
    }
    ASSERT_EQ(end.GetPhase(), 12);
    m->Steps(kSecond);
    ASSERT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::VoyageEnd);
    const int stores = m->app->progressStores;
    Confirm();
    for (int i = 0; i < 5 && m->online->GetCurrentSubStateId() != SessionSubState::InGame; ++i)
    {
        m->Step();
    }
    EXPECT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::InGame);
    EXPECT_EQ(m->app->progressStores, stores + 1);
    EXPECT_EQ(m->online->GetVoyage().GetDestinationId(), home);
    EXPECT_EQ(m->slots().GetInputBlock(), block);
}

// Voyages in a row on one machine: confirming a voyage's results takes the
// crew home, where the next voyage starts, and each voyage's results count
// only what that voyage gathered (the host's own players reach it through
// the local delivery), nothing when it gathered nothing; the coins a player
// holds carry over from one voyage to the next.
TEST_F(LocalVoyageEndTest, EachVoyagesResultsCountTheCoinsAndKillsOfThatVoyageOnly)
{
    m->loader->Add(
        std::make_unique<sessiontest::TestDestination>(sessiontest::PathId(VoyageEndState::kHome)));
    struct Voyage
    {
        int32_t coins;
        int32_t kills;
        int32_t held;
    };
    const Voyage voyages[] = {{4, 1, 4}, {0, 0, 4}, {7, 2, 11}};
    for (const Voyage& voyage : voyages)
    {
        SCOPED_TRACE(testing::Message() << voyage.coins << " coins, " << voyage.kills << " kills");
        if (voyage.coins > 0)
        {
            m->InStep([&] { m->slots().AwardCoins(0, voyage.coins); });
        }
        m->slots().AddKills(0, voyage.kills);
        m->InStep([&] { m->online->ChangeSubState(SessionSubState::VoyageEnd); });
        m->Step();
        VoyageEndState& end = *EndOf(*m);
        for (int i = 0; i < 20 * kSecond && end.GetPhase() != 12; ++i)
        {
            Confirm();
        }
        ASSERT_EQ(end.GetPhase(), 12);
        EXPECT_TRUE(end.IsResultReceived(0));
        const VoyageEndState::PlayerPanelRecord& panel = end.GetPlayerPanels()[0];
        EXPECT_EQ(panel.coins, voyage.coins);
        EXPECT_EQ(panel.kills, voyage.kills);
        ASSERT_NE(panel.coinsLabel, nullptr);
        EXPECT_TRUE(panel.coinsLabel->IsVisible());
        EXPECT_EQ(panel.coinsLabel->GetText(),
                  FormatCount(m->frontEnd->GetStrings(), VoyageEndState::kTextCoins, voyage.coins));
        EXPECT_EQ(m->slots().GetCoins(0), voyage.held);
        // Confirmed: home, where the next voyage starts.
        m->Steps(kSecond);
        Confirm();
        for (int i = 0; i < 5 && m->online->GetCurrentSubStateId() != SessionSubState::InGame; ++i)
        {
            m->Step();
        }
        ASSERT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::InGame);
    }
}

} // namespace
