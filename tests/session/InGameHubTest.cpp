// The in-game state on three machines over the online stand-in's hub: what
// the clients see of the host's level, its phases and its next destination.
#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "InGameLevelKit.h"
#include "platform/online/Hub.h"
#include "platform/online/User.h"
#include "session/players/CharacterProgress.h"
#include "support/TempDir.h"

namespace
{

using namespace ingametest;

class InGameHubTest : public ::testing::Test
{
protected:
    InGameHubTest()
    {
        SetSessionLevelHooks(nullptr);
        online::Settings settings;
        settings.userId = (0x01100001ull << 32) | 601;
        settings.personaName = "Astrid";
        settings.preferenceDirectory = dir.Path();
        EXPECT_TRUE(online::Hub::Start(settings));
        online::Hub* hub = online::Hub::Get();
        online::User* users[] = {&hub->GetLocalUser(),
                                 hub->AddUser((0x01100001ull << 32) | 602, "Bjorn"),
                                 hub->AddUser((0x01100001ull << 32) | 603, "Cecilie")};
        shared = std::make_unique<sessiontest::SharedWorld>();
        RegisterGame();
        for (online::User* user : users)
        {
            players.push_back(std::make_unique<Player>(sessiontest::HubWorld::Over(*user)));
        }
    }
    ~InGameHubTest() override
    {
        players.clear();
        shared.reset();
        online::Hub::Stop();
    }
    void StepAll(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            clock.Advance(16'667);
            online::Hub::RunCallbacks();
            for (auto& player : players)
            {
                player->machine->Step();
            }
        }
    }
    bool RunUntil(const std::function<bool()>& done, int maxSteps = 3000)
    {
        for (int i = 0; i < maxSteps && !done(); ++i)
        {
            StepAll();
        }
        return done();
    }
    // Every machine connects with its keyboard player, picks a character and
    // the host starts the voyage; true once every machine plays the level.
    bool EnterLevel()
    {
        for (auto& player : players)
        {
            player->machine->Start(2);
        }
        StepAll();
        for (uint32_t i = 0; i < players.size(); ++i)
        {
            Machine& machine = *players[i]->machine;
            machine.InStep(
                [&]
                {
                    machine.online->RequestPublicSession(kKeyboardInputId);
                    machine.frontEnd->ChangeState(3, false);
                });
            if (!RunUntil([&] { return machine.slots().IsLocal(i); }))
            {
                ADD_FAILURE() << "machine " << i << " got no slot";
                return false;
            }
        }
        // Each machine's player takes the class of its slot; then the host
        // starts the voyage at the tutorial.
        for (uint32_t i = 0; i < players.size(); ++i)
        {
            players[i]->machine->session()->SendMessageToHost(
                std::make_shared<ClientCharacterSelect>(static_cast<int32_t>(i),
                                                        static_cast<int32_t>(i)),
                0);
        }
        if (!RunUntil(
                [&]
                {
                    return std::all_of(players.begin(), players.end(),
                                       [](const auto& player)
                                       {
                                           return player->machine->slots().HasCharacter(0) &&
                                                  player->machine->slots().HasCharacter(1) &&
                                                  player->machine->slots().HasCharacter(2);
                                       });
                },
                600))
        {
            ADD_FAILURE() << "the characters did not reach every machine";
            return false;
        }
        Machine& host = *players[0]->machine;
        host.InStep(
            [&]
            {
                host.online->SetNextDestination(
                    players[0]->loader->GetTemplate(TemplateType::Destination, IdOf(kTutorial)));
                host.online->ChangeSubState(SessionSubState::InGame);
            });
        const bool entered = RunUntil(
            [&]
            {
                return std::all_of(players.begin(), players.end(),
                                   [](const auto& player)
                                   {
                                       return player->machine->online->GetCurrentSubStateId() ==
                                                  SessionSubState::InGame &&
                                              player->State().GetSimulation() != nullptr;
                                   });
            },
            600);
        for (size_t i = 0; i < players.size() && !entered; ++i)
        {
            ADD_FAILURE() << "machine " << i << " in sub-state "
                          << players[i]->machine->online->GetCurrentSubStateId()
                          << (players[i]->State().GetSimulation() ? " with" : " without")
                          << " a simulation";
        }
        return entered;
    }

    fjtest::TestClock clock;
    fjtest::TempDir dir;
    std::unique_ptr<sessiontest::SharedWorld> shared;
    std::vector<std::unique_ptr<Player>> players;
};

TEST_F(InGameHubTest, ClientsFollowTheHostsDeathScreenAndReenterForItsNextDestination)
{
    ASSERT_TRUE(EnterLevel());
    InGameState& host = players[0]->State();
    // Every machine comes to see every player's entity, through the players'
    // blobs.
    EXPECT_TRUE(RunUntil(
        [&]
        {
            for (auto& player : players)
            {
                for (uint32_t slot = 0; slot < 3; ++slot)
                {
                    const uint16_t id = player->machine->slots().GetEntityId(slot);
                    if (id == 0 || player->Sim().GetEntity(id) == nullptr)
                    {
                        return false;
                    }
                }
            }
            return true;
        },
        300));
    // A client's own simulation decides nothing: neither a result it
    // reports nor the end of the level moves it anywhere or saves.
    for (size_t i = 1; i < players.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "machine " << i);
        Machine& client = *players[i]->machine;
        InGameState& state = players[i]->State();
        const int stores = client.app->progressStores;
        for (int32_t result :
             {Simulation::Defeat, Simulation::Complete, Simulation::SwitchDestination})
        {
            client.InStep(
                [&]
                {
                    PooledRenderBuffer buffer;
                    state.UpdateAroundSimulation(result, buffer);
                    state.FinishDestination();
                });
            EXPECT_EQ(state.GetSubStates().GetPendingId(), StateManager::kNoState) << result;
            EXPECT_EQ(client.online->GetSubStates().GetPendingId(), StateManager::kNoState);
        }
        EXPECT_EQ(client.app->progressStores, stores);
    }

    // Every player is down: the host shows the death screen, the clients
    // follow it and leave the decision to the host.
    host.ChooseAfterResult(Simulation::Defeat);
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return std::all_of(
                players.begin(), players.end(),
                [](const auto& player)
                { return player->State().GetCurrentSubStateId() == InGameSubStateId::Death; });
        },
        300));
    StepAll(60 * 5);
    auto* hostDeath = dynamic_cast<InGameDeath*>(host.GetCurrentSubState());
    ASSERT_NE(hostDeath, nullptr);
    EXPECT_TRUE(hostDeath->IsPressAShown());
    for (size_t i = 1; i < players.size(); ++i)
    {
        auto* death = dynamic_cast<InGameDeath*>(players[i]->State().GetCurrentSubState());
        ASSERT_NE(death, nullptr);
        EXPECT_FALSE(death->IsPressAShown());
        // A client's confirm does nothing.
        players[i]->machine->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
        players[i]->machine->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
        EXPECT_EQ(players[i]->machine->online->GetCurrentSubStateId(), SessionSubState::InGame);
    }

    // The host moves on to another destination: every client enters the
    // state afresh for it.
    Machine& hostMachine = *players[0]->machine;
    const uint16_t before = hostMachine.online->GetVoyage().GetSimulationId();
    hostMachine.InStep(
        [&]
        {
            hostMachine.online->SetNextDestination(
                players[0]->loader->GetTemplate(TemplateType::Destination, IdOf(kHome)));
            hostMachine.online->ChangeSubState(SessionSubState::InGame);
        });
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return std::all_of(players.begin(), players.end(),
                               [&](const auto& player)
                               {
                                   Simulation* sim = player->State().GetSimulation();
                                   return sim != nullptr && sim->GetSimulationId() != before &&
                                          player->State().GetCurrentSubStateId() ==
                                              InGameSubStateId::Main;
                               });
        },
        600));
    for (auto& player : players)
    {
        EXPECT_EQ(player->State().GetDestinationTemplate(),
                  player->loader->GetTemplate(TemplateType::Destination, IdOf(kHome)));
    }
}

TEST_F(InGameHubTest, ClientsShowTheAnnounceAndReplayTheSameDestination)
{
    ASSERT_TRUE(EnterLevel());
    Machine& hostMachine = *players[0]->machine;
    const GameTemplate* shore =
        players[0]->loader->GetTemplate(TemplateType::Destination, IdOf(kShore));
    ASSERT_NE(shore, nullptr);
    const auto allPlay = [&](uint16_t sequence)
    {
        return std::all_of(players.begin(), players.end(),
                           [&](const auto& player)
                           {
                               const Simulation* sim = player->State().GetSimulation();
                               return player->machine->online->GetCurrentSubStateId() ==
                                          SessionSubState::InGame &&
                                      sim != nullptr && sim->GetSimulationId() == sequence;
                           });
    };

    // A destination with an announcement: every machine shows it first.
    hostMachine.InStep(
        [&]
        {
            hostMachine.online->SetNextDestination(shore);
            hostMachine.online->ChangeSubState(SessionSubState::DestinationAnnounce);
        });
    const uint16_t first = hostMachine.online->GetVoyage().GetSimulationId();
    std::vector<bool> announced(players.size(), false);
    ASSERT_TRUE(RunUntil(
        [&]
        {
            for (size_t i = 0; i < players.size(); ++i)
            {
                announced[i] =
                    announced[i] || players[i]->machine->online->GetCurrentSubStateId() ==
                                        SessionSubState::DestinationAnnounce;
            }
            return allPlay(first);
        },
        900));
    EXPECT_EQ(announced, std::vector<bool>(players.size(), true));

    // The same destination again: the seed is drawn from the calendar
    // second, which the test clock holds still, so only the sequence number
    // tells the runs apart.
    hostMachine.InStep(
        [&]
        {
            hostMachine.online->SetNextDestination(shore);
            hostMachine.online->ChangeSubState(SessionSubState::InGame);
        });
    const uint16_t second = hostMachine.online->GetVoyage().GetSimulationId();
    ASSERT_NE(second, first);
    ASSERT_TRUE(RunUntil([&] { return allPlay(second); }, 600));
}

} // namespace

namespace
{

TEST_F(InGameHubTest, EveryMachinePlaysTheHostsMusicAndShowsItsGoAhead)
{
    ASSERT_TRUE(EnterLevel());
    InGameState& host = players[0]->State();
    const auto main = [](Player& player)
    {
        return dynamic_cast<InGameMainState*>(
            player.State().GetSubStates().GetState(InGameSubStateId::Main));
    };
    // A level's music override and the end of a camera lock, on the host.
    players[0]->machine->InStep(
        [&]
        {
            host.SetMusic(4242);
            host.ShowGoAhead();
        });
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return std::all_of(players.begin(), players.end(),
                               [&](const auto& player) {
                                   return player->State().GetMusicId() == 4242 &&
                                          main(*player)->GetGoAheadTime() > 0.0f;
                               });
        },
        60));
    // The go-ahead goes after its 2.5 s everywhere.
    StepAll(160);
    for (size_t i = 0; i < players.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_LE(main(*players[i])->GetGoAheadTime(), 0.0f);
    }
}

TEST_F(InGameHubTest, AKillByAnotherMachinesPlayerIsCountedOnThatMachineOnly)
{
    ASSERT_TRUE(EnterLevel());
    Machine& host = *players[0]->machine;
    ASSERT_TRUE(RunUntil([&] { return host.slots().GetEntityId(1) != 0; }, 120));
    std::array<int32_t, 3> kills{};
    for (uint32_t i = 0; i < 3; ++i)
    {
        kills[i] = players[i]->machine->slots().GetStat(i, 1, CharacterProgress::kCurrentRow);
    }
    // B's player made the kill in the host's level.
    host.InStep([&] { players[0]->State().AwardKill(host.slots().GetEntityId(1)); });
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return players[1]->machine->slots().GetStat(1, 1, CharacterProgress::kCurrentRow) ==
                   kills[1] + 1;
        },
        60));
    StepAll(10);
    EXPECT_EQ(players[1]->machine->slots().GetStat(1, 1, CharacterProgress::kCurrentRow),
              kills[1] + 1);
    EXPECT_EQ(host.slots().GetStat(0, 1, CharacterProgress::kCurrentRow), kills[0]);
    EXPECT_EQ(players[2]->machine->slots().GetStat(2, 1, CharacterProgress::kCurrentRow), kills[2]);
}

TEST_F(InGameHubTest, ACollectedTreasureCreditsEveryMachinesPlayerOnce)
{
    formats::TreasureInfoRecord info;
    info.value = 3;
    std::vector<const EntityTemplate*> idols;
    for (auto& player : players)
    {
        idols.push_back(player->loader->AddEntity(
            "DATA:Entities\\Fixture\\Idol.entity",
            ObjectRecord({{ExtensionType::TreasureInfo, formats::BuildTreasureInfoRecord(info)}})));
    }
    ASSERT_TRUE(EnterLevel());
    std::array<int32_t, 3> treasures{};
    for (uint32_t i = 0; i < 3; ++i)
    {
        treasures[i] = players[i]->machine->slots().GetTreasures(i);
    }
    // The host's level collects it; a client's own call does nothing.
    players[1]->machine->InStep([&] { players[1]->State().CollectTreasure(idols[1]); });
    EXPECT_TRUE(players[1]->machine->online->GetCollectedTreasures().empty());
    players[0]->machine->InStep([&] { players[0]->State().CollectTreasure(idols[0]); });
    ASSERT_TRUE(RunUntil(
        [&]
        {
            for (uint32_t i = 0; i < 3; ++i)
            {
                if (players[i]->machine->slots().GetTreasures(i) != treasures[i] + 3 ||
                    players[i]->machine->online->GetCollectedTreasures().size() != 1)
                {
                    return false;
                }
            }
            return true;
        },
        120));
    StepAll(30);
    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(players[i]->machine->slots().GetTreasures(i), treasures[i] + 3);
        EXPECT_EQ(players[i]->machine->online->GetCollectedTreasures().size(), 1u);
    }
}

} // namespace
