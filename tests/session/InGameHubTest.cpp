// The in-game state on three machines over the online stand-in's hub: what
// the clients see of the host's level, its phases and its next destination.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "InGameLevelKit.h"
#include "app/loc/StringPool.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/HealthExtension.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/ReviveExtension.h"
#include "game/enemies/CrabBossExtension.h"
#include "game/enemies/LittleKingBossExtension.h"
#include "game/enemies/ObjectSupport.h"
#include "game/enemies/PickupExtension.h"
#include "game/enemies/SentinelBossExtension.h"
#include "game/enemies/YetiBossExtension.h"
#include "game/objects/DamageList.h"
#include "game/objects/EntityEvent.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/EntityReplication.h"
#include "platform/online/Hub.h"
#include "platform/online/PacketFaults.h"
#include "platform/online/User.h"
#include "sample/SampleBossScripts.h"
#include "session/ingame/KillLedger.h"
#include "session/ingame/VoyageEndState.h"
#include "session/players/CharacterProgress.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "tools/data/SampleTemplates.h"
#include "tools/data/VoyageData.h"
#include "ui/frontend/DebugConsoleScreen.h"
#include "ui/widgets/Label.h"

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
    // Every test ends with the agreement waited out and judged.
    void TearDown() override
    {
        agreement.Finish([this] { StepAll(); });
    }
    // One frame on every machine; every frame the machines must agree.
    void StepAll(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            clock.Advance(16'667);
            online::Hub::RunCallbacks();
            std::vector<OnlineState*> sessions;
            for (auto& player : players)
            {
                player->machine->Step();
                sessions.push_back(player->machine->online);
            }
            agreement.Observe(sessions);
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
    bool EnterLevel() { return ChooseCharacters() && StartLevel(); }
    // Every machine connects with its keyboard player and picks the class of
    // its slot; true once every machine sees the three classes.
    bool ChooseCharacters()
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
        return true;
    }
    // The host starts the voyage at the tutorial; true once every machine
    // plays the level.
    bool StartLevel()
    {
        // The sample's tutorial starts the voyage when it ends; here it
        // stands for any level, one whose fallen crew sees the death screen.
        for (const auto& player : players)
        {
            if (auto* tutorial = dynamic_cast<DestinationTemplate*>(
                    player->loader->GetTemplate(TemplateType::Destination, IdOf(kTutorial))))
            {
                tutorial->endAction = DestinationEndAction::SwitchOrMap;
            }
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

    // The host sails on to the home destination; true once every machine
    // plays it in a new simulation.
    bool SailEveryoneHome()
    {
        Machine& host = *players[0]->machine;
        const uint16_t before = host.online->GetVoyage().GetSimulationId();
        host.InStep(
            [&]
            {
                host.online->SetNextDestination(
                    players[0]->loader->GetTemplate(TemplateType::Destination, IdOf(kHome)));
                host.online->ChangeSubState(SessionSubState::InGame);
            });
        return RunUntil(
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
            600);
    }

    // True once every machine sees every slot's player entity.
    bool EveryEntitySeen()
    {
        return RunUntil(
            [&]
            {
                for (auto& player : players)
                {
                    for (uint32_t slot = 0; slot < 3; ++slot)
                    {
                        if (player->PlayerEntity(slot) == nullptr)
                        {
                            return false;
                        }
                    }
                }
                return true;
            },
            300);
    }
    int32_t Kills(uint32_t machine, uint32_t slot)
    {
        return players[machine]->machine->slots().GetStat(slot, CharacterProgress::Statistic::Kills,
                                                          CharacterProgress::kCurrentRow);
    }
    // A foe of the host's that falls at `at` once every machine has it, in
    // one step of the host's, as a blow of slot `killer`'s player fells it:
    // the host kills it and credits the killer as its health rule does. The
    // foe's id, 0 when it never reached every machine.
    uint16_t FellHostFoe(uint32_t killer, const Vector3& at,
                         const char* path = tools::sample::GruntPath())
    {
        Player& host = *players[0];
        uint16_t id = 0;
        host.machine->InStep(
            [&]
            {
                const auto* grunt = dynamic_cast<const EntityTemplate*>(
                    host.loader->GetTemplate(TemplateType::Entity, IdOf(path)));
                if (grunt != nullptr)
                {
                    host.Sim().SpawnEntity(id, grunt, at);
                }
            });
        if (id == 0 || !RunUntil(
                           [&]
                           {
                               return std::all_of(players.begin(), players.end(),
                                                  [&](const auto& player)
                                                  { return player->Sim().GetEntity(id); });
                           },
                           300))
        {
            ADD_FAILURE() << "the foe never reached every machine";
            return 0;
        }
        host.machine->InStep(
            [&]
            {
                host.Sim().GetEntity(id)->Kill();
                host.State().AwardKill(host.machine->slots().GetEntityId(killer));
            });
        return id;
    }
    // A coin the host drops half a metre over `at`: its id, 0 when none
    // was made.
    uint16_t DropHostCoin(const Vector3& at)
    {
        Player& host = *players[0];
        uint16_t id = 0;
        host.machine->InStep(
            [&]
            {
                if (const auto* coin = dynamic_cast<const EntityTemplate*>(host.loader->GetTemplate(
                        TemplateType::Entity, IdOf(tools::sample::CoinPath()))))
                {
                    host.Sim().SpawnEntity(id, coin, at + Vector3(0.0f, 0.0f, 0.5f));
                }
            });
        return id;
    }
    std::array<int32_t, 3> EveryonesKills() { return {Kills(0, 0), Kills(1, 1), Kills(2, 2)}; }
    static VoyageEndState* EndOf(Player& player)
    {
        return dynamic_cast<VoyageEndState*>(player.machine->online->GetCurrentSubState());
    }
    // The host ends the voyage; true once every machine shows its results.
    bool EndVoyageEverywhere()
    {
        Machine& host = *players[0]->machine;
        host.InStep([&] { host.online->ChangeSubState(SessionSubState::VoyageEnd); });
        return EveryMachineShowsTheResults();
    }
    // True once every machine shows the voyage's results.
    bool EveryMachineShowsTheResults()
    {
        return RunUntil(
            [&]
            {
                return std::all_of(players.begin(), players.end(),
                                   [&](const auto& player) {
                                       return EndOf(*player) != nullptr &&
                                              EndOf(*player)->GetPhase() >= 1;
                                   });
            },
            900);
    }
    // How often `what` stands in `text`.
    static size_t CountIn(const std::string& text, const std::string& what)
    {
        size_t found = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        {
            ++found;
        }
        return found;
    }
    // Machine `from` sends `count` credits for slot `slot` to machine `to`.
    void SendKillCredits(uint32_t from, uint8_t to, int32_t slot, int count)
    {
        players[from]->machine->InStep(
            [&]
            {
                for (int i = 0; i < count; ++i)
                {
                    players[from]->machine->session()->SendMessage(
                        to, std::make_shared<ClientAwardKill>(slot), 1);
                }
            });
    }

    // What a machine holds of the crew, as "slot:id" for each slot it
    // resolves (0 for none, "!" after an id it does not hold) and the count
    // of every warrior it holds, for the failure message; `slots` the ids
    // every machine should resolve.
    std::string CrewOf(uint32_t machine)
    {
        std::string text;
        Player& player = *players[machine];
        for (uint32_t slot = 0; slot < 3; ++slot)
        {
            const uint16_t id = player.machine->slots().GetEntityId(slot);
            text += std::to_string(slot) + ":" + std::to_string(id) +
                    (id != 0 && player.Sim().GetEntity(id) == nullptr ? "! " : " ");
        }
        return text + "warriors " +
               std::to_string(player.Sim().GetEntityManager().GetPlayerIds().size());
    }
    // Every machine resolves each slot to the same live warrior, `ids`, and
    // holds no other warrior.
    bool CrewAgrees(const std::array<uint16_t, 3>& ids)
    {
        for (auto& player : players)
        {
            if (player->Sim().GetEntityManager().GetPlayerIds().size() != ids.size())
            {
                return false;
            }
            for (uint32_t slot = 0; slot < 3; ++slot)
            {
                if (player->machine->slots().GetEntityId(slot) != ids[slot] ||
                    player->Sim().GetEntity(ids[slot]) == nullptr)
                {
                    return false;
                }
            }
        }
        return true;
    }
    // Steps every machine `count` times, the crew agreeing on every machine
    // after each; false at the first step it does not, named in the failure.
    bool StepAgreeing(int count, const std::array<uint16_t, 3>& ids, const char* what)
    {
        for (int i = 0; i < count; ++i)
        {
            StepAll();
            if (!CrewAgrees(ids))
            {
                ADD_FAILURE() << what << ", step " << i << ": host " << CrewOf(0) << "; B "
                              << CrewOf(1) << "; C " << CrewOf(2);
                return false;
            }
        }
        return true;
    }
    // The entity as machine `machine` holds it.
    Entity* On(uint32_t machine, uint16_t id) { return players[machine]->Sim().GetEntity(id); }
    // Every machine plays the level and resolves each slot to the warrior its
    // own machine made, `own`; false when that never comes.
    bool EnterLevelAgreeing(std::array<uint16_t, 3>& own)
    {
        if (!EnterLevel() || !EveryEntitySeen())
        {
            return false;
        }
        for (uint32_t slot = 0; slot < 3; ++slot)
        {
            own[slot] = players[slot]->machine->slots().GetEntityId(slot);
        }
        return RunUntil([&] { return CrewAgrees(own); }, 300);
    }
    // The host takes the warrior and knocks it down, as a knock-down by one of
    // its foes does; true once every machine sees the host hold it.
    bool HostKnocksDown(uint16_t id)
    {
        Entity* warrior = On(0, id);
        if (warrior == nullptr)
        {
            return false;
        }
        players[0]->machine->InStep(
            [&]
            {
                warrior->ClaimOwnership();
                warrior->RequestState(CharacterStateId::KnockDown, 0.0f);
            });
        return RunUntil(
            [&]
            {
                for (uint32_t m = 0; m < 3; ++m)
                {
                    if (On(m, id) == nullptr || On(m, id)->GetOwner() != 0)
                    {
                        return false;
                    }
                }
                return true;
            },
            60);
    }

    fjtest::TestClock clock;
    fjtest::TempDir dir;
    std::unique_ptr<sessiontest::SharedWorld> shared;
    std::vector<std::unique_ptr<Player>> players;
    sessiontest::SessionAgreement agreement{{"Astrid", "Bjorn", "Cecilie"}};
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
    ASSERT_TRUE(SailEveryoneHome());
    for (auto& player : players)
    {
        EXPECT_EQ(player->State().GetDestinationTemplate(),
                  player->loader->GetTemplate(TemplateType::Destination, IdOf(kHome)));
    }
}

// Each machine's player wears a weapon of their own: every machine sees every
// player's entity with that weapon's stats, keeps seeing them, and sees them
// again on the fresh entities of the next destination.
TEST_F(InGameHubTest, EveryMachineSeesEveryPlayersStatsFollowTheirWeapon)
{
    ASSERT_TRUE(EnterLevel());
    ASSERT_TRUE(EveryEntitySeen());
    const char* const paths[] = {"DATA:Equipment\\Fixture\\HubSwordA.equipment",
                                 "DATA:Equipment\\Fixture\\HubSwordB.equipment",
                                 "DATA:Equipment\\Fixture\\HubSwordC.equipment"};
    for (auto& player : players)
    {
        for (int32_t i = 0; i < 3; ++i)
        {
            formats::EquipmentRecord sword;
            formats::StatModifierRecord bonus;
            bonus.stat = StatId::MaxHealth;
            bonus.amount = 1.0f + static_cast<float>(i);
            sword.stats = {bonus};
            player->loader->AddEquipment(paths[i], sword);
        }
    }
    // What the owner's machine builds for its player, and the base it has
    // without the weapon.
    float owned[3] = {};
    float base[3] = {};
    for (uint32_t i = 0; i < players.size(); ++i)
    {
        StatMap stats;
        players[i]->machine->slots().GetSlot(i)->BuildStats(stats, nullptr, nullptr);
        base[i] = stats.Get(StatId::MaxHealth, -1.0f);
        owned[i] = base[i] + 1.0f + static_cast<float>(i);
    }
    for (uint32_t i = 0; i < players.size(); ++i)
    {
        Machine& machine = *players[i]->machine;
        const auto* sword = dynamic_cast<const EquipmentTemplate*>(
            players[i]->loader->GetTemplate(TemplateType::Equipment, IdOf(paths[i])));
        ASSERT_NE(sword, nullptr);
        machine.InStep(
            [&]
            {
                machine.slots().GrantItem(i, sword->GetFilenameId());
                machine.slots().Equip(i, sword);
            });
    }
    // Every machine's view of every player, as "machine/slot value", for
    // the failure message.
    const auto seen = [&]
    {
        std::vector<float> values;
        for (auto& player : players)
        {
            for (uint32_t slot = 0; slot < 3; ++slot)
            {
                const Entity* entity = player->PlayerEntity(slot);
                values.push_back(
                    entity != nullptr ? entity->GetStats().Get(StatId::MaxHealth, -1.0f) : -2.0f);
            }
        }
        return values;
    };
    const std::vector<float> wanted = {owned[0], owned[1], owned[2], owned[0], owned[1],
                                       owned[2], owned[0], owned[1], owned[2]};
    ASSERT_NE(std::vector<float>(base, base + 3), std::vector<float>(owned, owned + 3));
    EXPECT_TRUE(RunUntil([&] { return seen() == wanted; }, 300))
        << ::testing::PrintToString(seen());
    // Past the session's resend and the assignment's intervals.
    StepAll(60 * 3);
    EXPECT_EQ(seen(), wanted);

    // The next destination's entities are new ones: they have the weapons
    // too, on every machine.
    ASSERT_TRUE(SailEveryoneHome());
    ASSERT_TRUE(EveryEntitySeen());
    EXPECT_TRUE(RunUntil([&] { return seen() == wanted; }, 300))
        << ::testing::PrintToString(seen());
    StepAll(60 * 3);
    EXPECT_EQ(seen(), wanted);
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

// The host's boss fights in the level: over its bar every machine's screen
// names it, the clients from their copy of the boss, and keeps naming it as
// long as it fights; once it is gone the name goes everywhere.
TEST_F(InGameHubTest, EveryMachineNamesTheHostsBossOverItsBar)
{
    ASSERT_TRUE(EnterLevel());
    ASSERT_TRUE(EveryEntitySeen());
    Player& host = *players[0];
    host.loader->LoadAll();
    std::vector<GameTemplate*> entities;
    host.loader->GetAll(TemplateType::Entity, entities);
    // The crab: it rises by itself once its intro has played.
    const InGameMainState::BossName& crab = InGameMainState::kBossNames[0];
    const EntityTemplate* boss = nullptr;
    for (GameTemplate* entity : entities)
    {
        const auto* read = dynamic_cast<const EntityTemplate*>(entity);
        if (boss == nullptr && read != nullptr &&
            read->GetExtensionTemplate(crab.extensionType) != nullptr)
        {
            boss = read;
        }
    }
    ASSERT_NE(boss, nullptr) << "no crab in the data";
    const int32_t nameText = crab.nameText;
    const std::string expected = host.machine->frontEnd->GetString(nameText);
    ASSERT_NE(expected, StringPool::kMissingString);
    // What a machine's screen shows over the bar: the name when the label
    // and the bar's panel are both up, else nothing.
    const auto shownName = [](Player& player) -> std::string
    {
        FrontEnd& frontEnd = *player.machine->frontEnd;
        const int32_t screen = frontEnd.GetScreenIndex("GameMain");
        const auto* name =
            dynamic_cast<const Label*>(frontEnd.FindScreenElement(screen, "LabelBossName"));
        const UIElement* panel = frontEnd.FindScreenElement(screen, "PanelBossHealth");
        if (name == nullptr || panel == nullptr || !frontEnd.IsScreenShown(screen) ||
            !name->IsVisible() || !panel->IsVisible())
        {
            return "";
        }
        return name->GetText();
    };
    for (auto& player : players)
    {
        EXPECT_EQ(shownName(*player), "");
    }
    // In sight of the warriors, a few strides ahead: it rises after its
    // intro and only then measures its health.
    uint16_t id = 0;
    const Vector3 ahead = host.PlayerEntity(0)->GetPosition() + Vector3(6.0f, 0.0f, 0.0f);
    host.machine->InStep([&] { ASSERT_TRUE(host.Sim().SpawnEntity(id, boss, ahead)); });
    ASSERT_NE(id, 0);
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return std::all_of(players.begin(), players.end(),
                               [&](const auto& player) { return shownName(*player) == expected; });
        },
        300))
        << "host '" << shownName(*players[0]) << "', clients '" << shownName(*players[1])
        << "' and '" << shownName(*players[2]) << "'";
    // For ten seconds of the fight the name stays up on every machine in
    // every step, between the boss's reports and the peers' updates.
    for (int step = 0; step < 600; ++step)
    {
        StepAll();
        for (size_t i = 0; i < players.size(); ++i)
        {
            ASSERT_EQ(shownName(*players[i]), expected) << "machine " << i << ", step " << step;
        }
    }
    host.machine->InStep([&] { host.Sim().RemoveEntity(id); });
    EXPECT_TRUE(RunUntil(
        [&]
        {
            return std::all_of(players.begin(), players.end(),
                               [&](const auto& player) { return shownName(*player).empty(); });
        },
        300));
}

TEST_F(InGameHubTest, AKillByAnotherMachinesPlayerIsCountedOnThatMachineOnly)
{
    ASSERT_TRUE(EnterLevel());
    ASSERT_TRUE(EveryEntitySeen());
    const std::array<int32_t, 3> kills = EveryonesKills();
    // B's player fells a foe of the host's, beside B's warrior.
    ASSERT_NE(FellHostFoe(1, players[1]->PlayerEntity(1)->GetPosition() + Vector3(1.5f, 0, 0)), 0);
    ASSERT_TRUE(RunUntil([&] { return Kills(1, 1) == kills[1] + 1; }, 120));
    StepAll(KillLedger::kWaitSteps);
    EXPECT_EQ(EveryonesKills(), (std::array<int32_t, 3>{kills[0], kills[1] + 1, kills[2]}));
}

// B's player opens the upgrade store: every other machine takes B's player
// for a remote player who is ready (a ghost of its warrior would show the
// sign), B itself not (its player is its own); once B's player is back at
// its health bar nobody does.
TEST_F(InGameHubTest, APlayerWithAStoreOpenIsARemotePlayerReadyOnEveryOtherMachine)
{
    ASSERT_TRUE(EnterLevel());
    ASSERT_TRUE(EveryEntitySeen());
    Machine& b = *players[1]->machine;
    const uint16_t warrior = b.slots().GetEntityId(1);
    ASSERT_NE(warrior, 0);
    const auto ready = [&]
    {
        std::array<bool, 3> seen{};
        for (uint32_t m = 0; m < 3; ++m)
        {
            seen[m] = players[m]->State().IsRemotePlayerReady(warrior);
        }
        return seen;
    };
    ASSERT_EQ(ready(), (std::array<bool, 3>{false, false, false}));
    b.InStep([&] { players[1]->State().OpenUpgradeStore(warrior, 0); });
    EXPECT_TRUE(RunUntil(
        [&] {
            return ready() == std::array<bool, 3>{true, false, true};
        },
        120))
        << ::testing::PrintToString(ready());
    StepAll(60);
    EXPECT_EQ(ready(), (std::array<bool, 3>{true, false, true}));
    b.InStep([&] { b.slots().GetSlot(1)->GetPanel().SetPane(PaneId::HealthBar); });
    EXPECT_TRUE(RunUntil(
        [&] {
            return ready() == std::array<bool, 3>{false, false, false};
        },
        120))
        << ::testing::PrintToString(ready());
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

// A hostile client names another entity as its player: the host's player, the
// third machine's player, an enemy, a fighter of another class that it owns.
// No other machine takes it for the client's player: none applies the
// client's upgrades to it, and a kill by the third machine's player is
// credited to that player.
TEST_F(InGameHubTest, AClientThatNamesAnotherEntityAsItsPlayerHasNoEntityOnEveryOtherMachine)
{
    ASSERT_TRUE(EnterLevel());
    ASSERT_TRUE(EveryEntitySeen());
    Machine& forger = *players[1]->machine;
    std::array<uint16_t, 3> own{};
    for (uint32_t slot = 0; slot < 3; ++slot)
    {
        own[slot] = players[slot]->machine->slots().GetEntityId(slot);
        // The true ids hold on every machine.
        for (auto& player : players)
        {
            EXPECT_EQ(player->machine->slots().GetEntityId(slot), own[slot]) << slot;
        }
    }
    // An enemy of the host's, and a fighter of another class that the forger
    // spawns under its own ids, seen by every machine.
    auto spawn = [&](uint32_t machine, const char* path)
    {
        uint16_t id = 0;
        players[machine]->machine->InStep(
            [&]
            {
                Entity* spawned = nullptr;
                const auto* entityTemplate = dynamic_cast<const EntityTemplate*>(
                    players[machine]->loader->GetTemplate(TemplateType::Entity, IdOf(path)));
                ASSERT_NE(entityTemplate, nullptr) << path;
                players[machine]->Sim().SpawnEntityGet(id, entityTemplate,
                                                       players[1]->PlayerEntity(1)->GetPosition() +
                                                           Vector3(4.0f, 0.0f, 0.0f),
                                                       spawned);
            });
        return id;
    };
    const uint16_t enemy = spawn(0, tools::sample::GruntPath());
    const uint16_t otherFighter = spawn(1, "DATA:Entities\\Players\\Rundak01_Shield.Entity");
    ASSERT_NE(enemy, 0);
    ASSERT_NE(otherFighter, 0);
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return std::all_of(players.begin(), players.end(),
                               [&](const auto& player) {
                                   return player->Sim().GetEntity(enemy) &&
                                          player->Sim().GetEntity(otherFighter);
                               });
        },
        300));
    // Upgrades that would raise the health of whatever took them.
    forger.InStep(
        [&]
        {
            for (int32_t stat = 0; stat < 3; ++stat)
            {
                forger.slots().SetUpgradeLevel(1, stat, 15);
            }
        });
    StepAll(30);

    // The forger's own machine alone takes its claim. Its slot is its own
    // to name, so the agreement check holds every other machine against the
    // forger's word and shows the forger alone holding it, below, rather
    // than failing the test.
    ASSERT_FALSE(agreement.check.Failed()) << agreement.check.Failure();
    agreement.failOnDisagreement = false;
    struct Target
    {
        const char* what;
        uint16_t id;
    };
    for (const Target& target :
         {Target{"the host's player", own[0]}, Target{"the third machine's player", own[2]},
          Target{"an enemy of the host's", enemy},
          Target{"a fighter of another class of the forger's own", otherFighter}})
    {
        SCOPED_TRACE(target.what);
        std::array<float, 3> maxHealth{};
        for (uint32_t m = 0; m < 3; ++m)
        {
            Entity* entity = players[m]->Sim().GetEntity(target.id);
            ASSERT_NE(entity, nullptr) << m;
            maxHealth[m] = entity->GetStats().Get(StatId::MaxHealth, 0.0f);
        }
        forger.InStep([&] { forger.slots().GetSlot(1)->GetProgress().SetEntityId(target.id); });
        // Past the blob's way to every machine and many frames of applying
        // equipment.
        StepAll(120);
        for (uint32_t m : {0u, 2u})
        {
            SCOPED_TRACE(testing::Message() << "machine " << m);
            PlayerSlots& slots = players[m]->machine->slots();
            EXPECT_EQ(slots.GetEntityId(1), 0);
            EXPECT_EQ(slots.FindSlotByEntityId(target.id),
                      target.id == own[0] ? 0 : (target.id == own[2] ? 2 : -1));
            Entity* entity = players[m]->Sim().GetEntity(target.id);
            ASSERT_NE(entity, nullptr);
            EXPECT_FLOAT_EQ(entity->GetStats().Get(StatId::MaxHealth, 0.0f), maxHealth[m]);
        }
        // A kill by the third machine's player, in the host's level, is
        // that player's.
        const std::array<int32_t, 3> kills = EveryonesKills();
        ASSERT_NE(FellHostFoe(2, players[2]->PlayerEntity(2)->GetPosition() + Vector3(1.5f, 0, 0)),
                  0);
        StepAll(60);
        EXPECT_EQ(EveryonesKills(), (std::array<int32_t, 3>{kills[0], kills[1], kills[2] + 1}));
        // Back to its own entity: every machine takes it again.
        forger.InStep([&] { forger.slots().GetSlot(1)->GetProgress().SetEntityId(own[1]); });
        StepAll(60);
        for (auto& player : players)
        {
            EXPECT_EQ(player->machine->slots().GetEntityId(1), own[1]);
        }
    }
    ASSERT_TRUE(agreement.check.Failed());
    EXPECT_EQ(agreement.check.FailedMachine(), 0) << agreement.check.Failure();
    EXPECT_NE(agreement.check.Failure().find("differs from Bjorn (machine 1), which holds the "
                                             "authority over \"level"),
              std::string::npos)
        << agreement.check.Failure();
    EXPECT_NE(agreement.check.Failure().find("slot 1 warrior\" at its step"), std::string::npos)
        << agreement.check.Failure();
    EXPECT_NE(agreement.check.Failure().find("Astrid \"none\"; Cecilie \"none\""),
              std::string::npos)
        << agreement.check.Failure();
}

// A kill credit counts only for a kill that happened: a fall the receiving
// machine saw of a foe that the crediting peer held, near the credited
// player, and one credit a fall. Clients that credit kills they did not make
// (floods for every other player, a foe the host held, a fallen warrior)
// count nothing on any machine; the host's credit for a real fall counts
// once, on the killer's machine alone. Outside a level nothing counts, nor
// does a credit from the machine itself or from no peer of the session.
TEST_F(InGameHubTest, AKillCreditCountsOnlyForAFallTheMachineSawOncePerFall)
{
    ASSERT_TRUE(ChooseCharacters());
    SendKillCredits(1, 0, 0, 500);
    StepAll(30);
    EXPECT_EQ(Kills(0, 0), 0);

    ASSERT_TRUE(StartLevel());
    ASSERT_TRUE(EveryEntitySeen());
    const std::array<int32_t, 3> before = EveryonesKills();
    const auto refusals = [&]
    {
        std::array<int64_t, 3> refused{};
        for (uint32_t m = 0; m < 3; ++m)
        {
            refused[m] = players[m]->machine->online->GetPeerRefusals().credits;
        }
        return refused;
    };
    const std::array<int64_t, 3> refusedBefore = refusals();
    // Floods from both clients, for every other machine's player, with no
    // foe fallen anywhere.
    fjtest::LogCapture log;
    SendKillCredits(1, 0, 0, 500);
    SendKillCredits(2, 0, 0, 500);
    SendKillCredits(1, 2, 2, 500);
    SendKillCredits(2, 1, 1, 500);
    Machine& host = *players[0]->machine;
    for (uint8_t sender : {uint8_t{0}, uint8_t{3}})
    {
        host.InStep(
            [&] {
                host.online->OnClientEvent(NetEvent(sender, std::make_shared<ClientAwardKill>(0)));
            });
    }
    StepAll(static_cast<int>(KillLedger::kWaitSteps) + 60);
    EXPECT_EQ(EveryonesKills(), before);
    // Each credit a machine took from a client (a second's worth of each
    // flood) is counted refused there, as the tours' check that an honest
    // session refuses none reads it; what came from no peer of the session,
    // or beyond a second's worth, is no credit taken.
    constexpr int64_t kTaken = OnlineState::kMaxKillCreditsPerSecond;
    const std::array<int64_t, 3> refusedNow = refusals();
    EXPECT_EQ(refusedNow[0] - refusedBefore[0], 2 * kTaken);
    EXPECT_EQ(refusedNow[1] - refusedBefore[1], kTaken);
    EXPECT_EQ(refusedNow[2] - refusedBefore[2], kTaken);
    // Each refusal is logged, a line a second per sender at most.
    for (const char* sender : {"client 1 name", "client 2 name"})
    {
        EXPECT_NE(log.Text().find(std::string("-L0-Network: Disagreement: ") +
                                  "20 kill credit(s) from " + sender),
                  std::string::npos)
            << log.Text();
    }

    // The host fells a foe beside B's warrior and credits B, then sends B
    // four more credits for it, and C credits B with the same fall (which C
    // never held): B counts one.
    ASSERT_NE(FellHostFoe(1, players[1]->PlayerEntity(1)->GetPosition() + Vector3(1.5f, 0, 0)), 0);
    SendKillCredits(0, 1, 1, 4);
    SendKillCredits(2, 1, 1, 3);
    StepAll(static_cast<int>(KillLedger::kWaitSteps) + 60);
    EXPECT_EQ(EveryonesKills(), (std::array<int32_t, 3>{before[0], before[1] + 1, before[2]}));
    // The host's player fells a foe of the host's beside B's warrior, and C
    // credits B with it: C never held it, and the host's own kill counts on
    // the host.
    ASSERT_NE(FellHostFoe(0, players[1]->PlayerEntity(1)->GetPosition() + Vector3(1.0f, 0, 0)), 0);
    SendKillCredits(2, 1, 1, 1);
    StepAll(static_cast<int>(KillLedger::kWaitSteps) + 60);
    EXPECT_EQ(EveryonesKills(), (std::array<int32_t, 3>{before[0] + 1, before[1] + 1, before[2]}));

    // C's own warrior falls on C, and C credits it to the host's player: a
    // warrior is no foe.
    Machine& third = *players[2]->machine;
    third.InStep([&] { players[2]->PlayerEntity(2)->Kill(); });
    SendKillCredits(2, 0, 0, 1);
    StepAll(static_cast<int>(KillLedger::kWaitSteps) + 60);
    EXPECT_EQ(EveryonesKills(), (std::array<int32_t, 3>{before[0] + 1, before[1] + 1, before[2]}));
    // None of it reached a results bound but the real kills.
    EXPECT_EQ(players[0]->machine->online->GetResultBounds().Bound(1, 1, 0), 1);
    EXPECT_EQ(players[0]->machine->online->GetResultBounds().Bound(2, 1, 0), 0);
}

// A credit counts only for a fall within reach of the credited warrior, as
// the credited machine saw it: the host fells a foe that stands still just
// within B's warrior's reach and another just beyond it, and credits B with
// each; B counts the first alone, and logs the second's refusal.
TEST_F(InGameHubTest, AKillCreditCountsOnlyForAFallWithinTheCreditedWarriorsReach)
{
    ASSERT_TRUE(EnterLevel());
    ASSERT_TRUE(EveryEntitySeen());
    const std::array<int32_t, 3> before = EveryonesKills();
    const char* dummy = tools::sample::TrainingDummyPath();
    Machine& machineB = *players[1]->machine;
    Entity* warriorB = players[1]->PlayerEntity(1);
    const Vector3 atB = warriorB->GetPosition();
    // The foe stands in the host's send range (ahead of the crew); B's
    // warrior stands still where its machine puts it, a little within or
    // beyond the reach behind the foe, as B's machine measures the reach.
    const Vector3 foeAt = atB + Vector3(8.0f, 0.0f, 0.0f);
    const auto standAt = [&](float apart)
    {
        machineB.InStep([&] { warriorB->SetPosition(Vector3(foeAt.x - apart, atB.y, atB.z)); });
        StepAll(2);
    };
    standAt(KillLedger::kReach - 0.5f);
    ASSERT_NE(FellHostFoe(1, foeAt, dummy), 0);
    StepAll(static_cast<int>(KillLedger::kWaitSteps) + 60);
    EXPECT_EQ(EveryonesKills(), (std::array<int32_t, 3>{before[0], before[1] + 1, before[2]}));
    fjtest::LogCapture log;
    standAt(KillLedger::kReach + 0.5f);
    ASSERT_NE(FellHostFoe(1, foeAt, dummy), 0);
    StepAll(static_cast<int>(KillLedger::kWaitSteps) + 60);
    EXPECT_EQ(EveryonesKills(), (std::array<int32_t, 3>{before[0], before[1] + 1, before[2]}));
    EXPECT_NE(log.Text().find("Disagreement: 1 kill credit(s) from client 0 name no fall"),
              std::string::npos)
        << log.Text();
}

// A foe that is stunned instead of dying (the brute) is felled by the blow
// that stuns it, and dies when the stun ends. That blow is its one kill: the
// blows it takes while stunned, from any warrior, kill nothing more, and the
// credit the host sends for a client's stunning blow is counted on that
// client at once, without a refusal logged anywhere, however long the stun.
TEST_F(InGameHubTest, AFoeStunnedInsteadOfKilledIsOneKillOfTheBlowThatStunnedIt)
{
    ASSERT_TRUE(EnterLevel());
    ASSERT_TRUE(EveryEntitySeen());
    Player& host = *players[0];
    const auto* brute = dynamic_cast<const EntityTemplate*>(
        host.loader->GetTemplate(TemplateType::Entity, IdOf(tools::sample::BrutePath())));
    ASSERT_NE(brute, nullptr);
    // A stun longer than a credit waits for its fall (the template's own
    // default), on every machine.
    for (const auto& player : players)
    {
        const auto* own = dynamic_cast<const EntityTemplate*>(
            player->loader->GetTemplate(TemplateType::Entity, IdOf(tools::sample::BrutePath())));
        ASSERT_NE(own, nullptr);
        const auto* health = dynamic_cast<const HealthExtensionTemplate*>(
            own->GetExtensionTemplate(ExtensionType::Health));
        ASSERT_NE(health, nullptr);
        ASSERT_TRUE(health->stunInsteadOfDeath);
        const_cast<HealthExtensionTemplate*>(health)->stunTime =
            2.0f * static_cast<float>(KillLedger::kWaitSteps) / 60.0f;
    }
    // Slot `slot`'s warrior strikes the host's foe `foe` a lethal blow, as
    // the host's copies see it.
    DamageList lethal;
    DamageEntry blow;
    blow.type = DamageType::kFirst;
    blow.amount = 999.0f;
    lethal.entries.push_back(blow);
    const auto strike = [&](uint16_t foe, uint32_t slot)
    {
        host.machine->InStep(
            [&]
            {
                Entity* target = host.Sim().GetEntity(foe);
                ASSERT_NE(target, nullptr);
                target->QueueEvent(MakeEntityEvent<EntityEventHit>(
                    host.machine->slots().GetEntityId(slot), 1, lethal, 0));
            });
        StepAll(10);
    };
    struct Case
    {
        const char* what;
        uint32_t stunner;
        std::vector<uint32_t> whileStunned;
    };
    const Case cases[] = {
        {"B stuns it; every warrior strikes it while stunned", 1, {1, 0, 2, 1}},
        {"the host's player stuns it; B and C strike it while stunned", 0, {1, 2, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fjtest::LogCapture log;
        const std::array<int32_t, 3> before = EveryonesKills();
        const int64_t boundBefore = host.machine->online->GetResultBounds().Bound(c.stunner, 1, 0);
        uint16_t id = 0;
        host.machine->InStep(
            [&]
            {
                host.Sim().SpawnEntity(
                    id, brute, players[1]->PlayerEntity(1)->GetPosition() + Vector3(1.5f, 0, 0));
            });
        ASSERT_NE(id, 0);
        ASSERT_TRUE(RunUntil(
            [&]
            {
                return std::all_of(players.begin(), players.end(),
                                   [&](const auto& player) { return player->Sim().GetEntity(id); });
            },
            300));
        strike(id, c.stunner);
        ASSERT_NE(On(0, id), nullptr);
        ASSERT_EQ(On(0, id)->GetCurrentState()->GetId(), CharacterStateId::Stunned);
        ASSERT_FALSE(On(0, id)->IsDead());
        for (const uint32_t slot : c.whileStunned)
        {
            strike(id, slot);
        }
        // The stun ends in its death; past it and every credit's wait.
        ASSERT_TRUE(RunUntil([&] { return On(0, id) == nullptr || On(0, id)->IsDead(); }, 900));
        StepAll(static_cast<int>(KillLedger::kWaitSteps) + 60);
        std::array<int32_t, 3> expected = before;
        ++expected[c.stunner];
        EXPECT_EQ(EveryonesKills(), expected);
        EXPECT_EQ(host.machine->online->GetResultBounds().Bound(c.stunner, 1, 0), boundBefore + 1);
        EXPECT_EQ(log.Text().find("Disagreement"), std::string::npos) << log.Text();
    }
}

} // namespace

namespace
{

// The agreement check broken on purpose: the third machine's copy of the
// second player's coins is altered there alone. Within a round trip and the
// resends nothing counts; once every machine has stepped past that, the
// check names the machine, the fact, both values and the step it began.
TEST_F(InGameHubTest, AFactAlteredOnOneMachineIsNamedWithTheMachineAndTheStep)
{
    ASSERT_TRUE(EnterLevel());
    ASSERT_TRUE(EveryEntitySeen());
    StepAll(30);
    ASSERT_FALSE(agreement.check.Failed()) << agreement.check.Failure();
    agreement.failOnDisagreement = false;
    Machine& third = *players[2]->machine;
    const int32_t coins = third.slots().GetCoins(1);
    third.InStep([&] { third.slots().GetSlot(1)->GetProgress().SetCoins(coins + 500); });
    StepAll(static_cast<int>(agreement.check.GetTolerance()) - 1);
    EXPECT_FALSE(agreement.check.Failed()) << agreement.check.Failure();
    StepAll(3);
    ASSERT_TRUE(agreement.check.Failed());
    EXPECT_EQ(agreement.check.FailedMachine(), 2);
    const std::string& failure = agreement.check.Failure();
    // Slot 1 is Bjorn's: his coins are his to count.
    EXPECT_EQ(failure.rfind("Cecilie (machine 2) differs from Bjorn (machine 1), which holds the "
                            "authority over \"slot 1 coins\" at its step ",
                            0),
              0u)
        << failure;
    EXPECT_NE(failure.find("Bjorn holds \"" + std::to_string(coins) + "\", Cecilie \"" +
                           std::to_string(coins + 500) + "\"; Astrid \"" + std::to_string(coins) +
                           "\""),
              std::string::npos)
        << failure;
    EXPECT_NE(failure.find("they differ since its step "), std::string::npos) << failure;
}

} // namespace

namespace
{

// A client's reported results show on every machine's results screen no
// higher than what the host saw its player could have gathered: the honest
// client's as it counted them (a foe it felled, a coin it took), the
// boasting client's cut to the host's bounds (its kills to what the host
// credited it, its coins to what the host paid it and the combo rewards of
// the blows the host saw it land, none, its treasures to the voyage's, its
// defeats to the party's wipes and its steps to the host's own), and every
// machine shows the same: a player who gathered nothing, nothing.
TEST_F(InGameHubTest, EveryResultsScreenShowsAClientsResultsNoHigherThanItCouldHaveGathered)
{
    ASSERT_TRUE(EnterLevel());
    ASSERT_TRUE(EveryEntitySeen());
    Player& host = *players[0];
    Machine& honest = *players[1]->machine;
    Machine& boaster = *players[2]->machine;
    const Vector3 atB = players[1]->PlayerEntity(1)->GetPosition();
    ASSERT_NE(FellHostFoe(1, atB + Vector3(1.5f, 0.0f, 0.0f)), 0);
    const int32_t coinsBefore = honest.slots().GetCoins(1);
    ASSERT_NE(DropHostCoin(atB), 0);
    ASSERT_TRUE(RunUntil([&] { return honest.slots().GetCoins(1) > coinsBefore; }, 600));
    ASSERT_TRUE(RunUntil([&] { return Kills(1, 1) == 1; }, 300));
    StepAll(60);

    // The boaster's own count, far past anything it gathered.
    boaster.InStep(
        [&]
        {
            boaster.slots().AddKills(2, 5000);
            boaster.slots().AwardCoins(2, 8'000'000);
            boaster.slots().AddTreasures(2, 300);
            CharacterProgress& progress = boaster.slots().GetSlot(2)->GetProgress();
            progress.AddStatistic(CharacterProgress::Statistic::Defeats, 40);
            progress.AddStatistic(CharacterProgress::Statistic::StepsPlayed, 8'000'000);
        });
    const auto stat = [](Machine& machine, uint32_t slot, int32_t statistic)
    { return machine.slots().GetStat(slot, statistic, CharacterProgress::kCurrentRow); };
    const int32_t honestKills = stat(honest, 1, VoyageEndState::kKillsStatistic);
    const int32_t honestCoins = stat(honest, 1, VoyageEndState::kCoinsStatistic);
    ASSERT_EQ(honestKills, 1);
    ASSERT_GT(honestCoins, 0);
    ASSERT_GT(stat(boaster, 2, VoyageEndState::kCoinsStatistic), 7'000'000);

    fjtest::LogCapture log;
    ASSERT_TRUE(EndVoyageEverywhere());
    const auto end = [](Player& player) { return EndOf(player); };
    const ResultBounds& bounds = host.machine->online->GetResultBounds();
    const int32_t boundSteps = bounds.Bound(2, ResultBounds::kStepsStatistic, 0);
    EXPECT_LT(boundSteps, 100'000);
    EXPECT_EQ(end(host)->GetResult(2, VoyageEndState::kTreasuresStatistic), 0);
    EXPECT_EQ(end(host)->GetResult(2, VoyageEndState::kKillsStatistic), 0);
    EXPECT_EQ(end(host)->GetResult(2, VoyageEndState::kCoinsStatistic), 0);
    EXPECT_EQ(end(host)->GetResult(2, ResultBounds::kDefeatsStatistic), 0);
    EXPECT_EQ(end(host)->GetResult(2, ResultBounds::kStepsStatistic), boundSteps);
    // The honest player's coins bound at what the host paid it, once.
    EXPECT_EQ(bounds.Bound(1, ResultBounds::kCoinsStatistic, 0), honestCoins);
    // The honest player's steps pass.
    EXPECT_EQ(end(host)->GetResult(1, ResultBounds::kStepsStatistic),
              stat(honest, 1, ResultBounds::kStepsStatistic));
    for (size_t m = 0; m < players.size(); ++m)
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        const auto& panels = end(*players[m])->GetPlayerPanels();
        EXPECT_EQ(panels[1].kills, honestKills);
        EXPECT_EQ(panels[1].coins, honestCoins);
        EXPECT_EQ(panels[2].kills, 0);
        EXPECT_EQ(panels[2].coins, 0);
    }
    // The host logs what it cut, and the boaster that the host's table
    // differs from its own count; nothing of the honest client's.
    const std::string text = log.Text();
    for (const char* cut : {"Disagreement: client 2 reports for slot 2 more than this machine saw "
                            "it could have gathered: 5000 kills shown as 0, ",
                            " coins shown as 0, 300 treasures shown as 0, 40 defeats shown as 0, ",
                            " steps played shown as "})
    {
        EXPECT_NE(text.find(cut), std::string::npos) << cut << "\n" << text;
    }
    // Each report counts its five cuts (the boaster repeats its report
    // while it waits for the table).
    EXPECT_GE(host.machine->online->GetPeerRefusals().results, 5);
    EXPECT_EQ(host.machine->online->GetPeerRefusals().results % 5, 0);
    EXPECT_NE(text.find("Disagreement: the host's results show 0 kills for slot 2; this machine "
                        "counted 5000"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("for slot 1"), std::string::npos) << text;
}

// The host leaves the level at the end of the very step in which it hands a
// client's warrior a coin (a fade-out's last step, the step a boss falls):
// its word of the pickup reaches the client, whose level runs on a moment
// longer, and the client is paid, while the host's own copy of that word
// comes back to it only once it has left. The host counts the coin all the
// same, with the bonus the client's gear adds to it (a charm that doubles
// what a coin pays), so the honest client's results show on every machine
// as it counted them, uncut, and nobody logs a disagreement.
TEST_F(InGameHubTest, ACoinPaidInTheStepTheHostLeavesTheLevelShowsInTheClientsResults)
{
    const char* const charmPath = "DATA:Equipment\\Fixture\\CoinCharm.equipment";
    formats::EquipmentRecord charm;
    formats::StatModifierRecord bonus;
    bonus.stat = 50;
    bonus.amount = 100.0f;
    charm.stats = {bonus};
    for (auto& player : players)
    {
        player->loader->AddEquipment(charmPath, charm);
    }
    ASSERT_TRUE(EnterLevel());
    ASSERT_TRUE(EveryEntitySeen());
    Player& host = *players[0];
    Machine& honest = *players[1]->machine;
    const auto* worn = dynamic_cast<const EquipmentTemplate*>(
        players[1]->loader->GetTemplate(TemplateType::Equipment, IdOf(charmPath)));
    ASSERT_NE(worn, nullptr);
    honest.InStep(
        [&]
        {
            honest.slots().GrantItem(1, worn->GetFilenameId());
            honest.slots().Equip(1, worn);
        });
    // The host knows the charm the client's player wears.
    ASSERT_TRUE(
        RunUntil([&] { return host.machine->slots().GetSlot(1)->CoinsWithBonus(1) == 2; }, 300));
    const auto coins = [&]
    {
        return honest.slots().GetStat(1, VoyageEndState::kCoinsStatistic,
                                      CharacterProgress::kCurrentRow);
    };
    const int32_t coinsBefore = coins();
    // The coin falls at the feet of the client's warrior, nearer it than any
    // other, and is picked up once it has lain its delay out.
    const uint16_t coin = DropHostCoin(host.PlayerEntity(1)->GetPosition());
    ASSERT_NE(coin, 0);
    const auto pickup = [&]() -> const PickupExtension*
    {
        const Entity* entity = host.Sim().GetEntity(coin);
        return entity != nullptr ? dynamic_cast<const PickupExtension*>(
                                       entity->GetExtension(PickupExtension::kType))
                                 : nullptr;
    };
    // The host's next step takes the coin: it has lain on the ground (its
    // delay runs) and that step's countdown ends the delay.
    ASSERT_TRUE(RunUntil(
        [&]
        {
            const PickupExtension* p = pickup();
            return p != nullptr && p->GetRemainingDelay() >= p->GetPickupTemplate().pickupDelay;
        },
        60));
    ASSERT_TRUE(RunUntil(
        [&]
        {
            const PickupExtension* p = pickup();
            if (p == nullptr || p->IsPickedUp() ||
                p->GetRemainingDelay() >= p->GetPickupTemplate().pickupDelay)
            {
                return false;
            }
            float left = p->GetRemainingDelay();
            left -= objects::kStep;
            return left <= 0.0f;
        },
        300));
    ASSERT_EQ(coins(), coinsBefore);
    host.machine->InStep([&] { host.machine->online->ChangeSubState(SessionSubState::VoyageEnd); });
    StepAll();
    ASSERT_EQ(host.machine->online->GetCurrentSubStateId(), SessionSubState::VoyageEnd);
    // The client's level lasts until the host's word of the new state: the
    // pickup's word comes first, and the client is paid.
    ASSERT_TRUE(RunUntil([&] { return coins() > coinsBefore; }, 120));

    fjtest::LogCapture log;
    ASSERT_TRUE(EveryMachineShowsTheResults());
    const int32_t counted = coins();
    // The sample's coin pays 1, the charm doubles it.
    EXPECT_EQ(counted, coinsBefore + 2);
    EXPECT_EQ(EndOf(host)->GetResult(1, VoyageEndState::kCoinsStatistic), counted);
    for (size_t m = 0; m < players.size(); ++m)
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        EXPECT_EQ(EndOf(*players[m])->GetPlayerPanels()[1].coins, counted);
    }
    // Counted once: the bound is what the host paid, no more.
    EXPECT_EQ(host.machine->online->GetResultBounds().Bound(1, ResultBounds::kCoinsStatistic, 0),
              counted);
    EXPECT_EQ(host.machine->online->GetPeerRefusals().results, 0);
    EXPECT_EQ(log.Text().find("Disagreement"), std::string::npos) << log.Text();
}

// The host's own warrior takes a coin, a key and the god's gift (a treasure
// for the party) lying together in the very step in which the host leaves
// the level. The host's own copy of its word on each comes back only after
// the level; paid where the host decides, the warrior has the coin and the
// key and every machine's players the treasure, as every machine shows.
TEST_F(InGameHubTest, WhatTheHostsWarriorTakesInTheStepTheHostLeavesTheLevelIsPaidEverywhere)
{
    ASSERT_TRUE(EnterLevel());
    ASSERT_TRUE(EveryEntitySeen());
    Player& host = *players[0];
    Entity* warrior = host.PlayerEntity(0);
    ASSERT_NE(warrior, nullptr);
    // A spot on the warrior's lane, with floor, beyond the pull of a coin
    // for every warrior.
    const Vector3 from = warrior->GetPosition();
    const int32_t lane = Entity::LaneFromPosition(from);
    float spot = 0.0f;
    bool found = false;
    for (const float dx : {4.0f, -4.0f, 6.0f, -6.0f})
    {
        const float x = from.x + dx;
        bool clear = host.Sim().GetLanes().HasWalkableFloorAt(lane, x);
        for (uint32_t slot = 0; slot < 3 && clear; ++slot)
        {
            const Vector3& at = host.PlayerEntity(slot)->GetPosition();
            clear = std::hypot(at.x - x, at.y - from.y) > 3.5f;
        }
        if (clear && !found)
        {
            spot = x;
            found = true;
        }
    }
    ASSERT_TRUE(found) << "no clear floor beside the host's warrior at " << from.x;

    const uint32_t key = IdOf("DATA:CONSUMABLES\\KEY.CONSUMABLE");
    const auto treasuresOf = [&](uint32_t m)
    {
        std::array<int32_t, 3> held{};
        for (uint32_t slot = 0; slot < 3; ++slot)
        {
            held[slot] = players[m]->machine->slots().GetTreasures(slot);
        }
        return held;
    };
    std::array<int32_t, 3> coins{};
    std::array<int32_t, 3> keys{};
    std::array<std::array<int32_t, 3>, 3> treasures{};
    for (uint32_t m = 0; m < 3; ++m)
    {
        coins[m] = players[m]->machine->slots().GetCoins(0);
        keys[m] = players[m]->machine->slots().GetConsumableCount(0, key);
        treasures[m] = treasuresOf(m);
        ASSERT_TRUE(players[m]->machine->online->GetCollectedTreasures().empty());
    }

    std::vector<uint16_t> pickups;
    host.machine->InStep(
        [&]
        {
            float apart = -0.15f;
            for (const char* path : {tools::sample::CoinPath(), tools::sample::KeyPickupPath(),
                                     tools::sample::kGodGiftPath})
            {
                const auto* made = dynamic_cast<const EntityTemplate*>(
                    host.loader->GetTemplate(TemplateType::Entity, IdOf(path)));
                ASSERT_NE(made, nullptr) << path;
                uint16_t id = 0;
                host.Sim().SpawnEntity(id, made, Vector3(spot + apart, from.y, from.z + 0.5f));
                ASSERT_NE(id, 0) << path;
                pickups.push_back(id);
                apart += 0.15f;
            }
        });
    ASSERT_EQ(pickups.size(), 3u);
    // Each lies on the floor, the coin's delay out, none taken yet.
    const auto resting = [&](uint16_t id)
    {
        const Entity* entity = host.Sim().GetEntity(id);
        const auto* pickup =
            entity != nullptr
                ? dynamic_cast<const PickupExtension*>(entity->GetExtension(PickupExtension::kType))
                : nullptr;
        const PhysicsExtension* physics = objects::FindPhysicsOf(entity);
        return pickup != nullptr && physics != nullptr && !pickup->IsPickedUp() &&
               physics->IsOnGround() && pickup->GetRemainingDelay() <= 0.0f;
    };
    ASSERT_TRUE(
        RunUntil([&] { return std::all_of(pickups.begin(), pickups.end(), resting); }, 300));

    // The warrior steps onto them as the level's last step begins.
    host.machine->InStep(
        [&]
        {
            warrior->SetPosition(Vector3(spot, from.y, from.z));
            host.machine->online->ChangeSubState(SessionSubState::VoyageEnd);
        });
    StepAll();
    ASSERT_EQ(host.machine->online->GetCurrentSubStateId(), SessionSubState::VoyageEnd);
    ASSERT_TRUE(EveryMachineShowsTheResults());
    StepAll(60);
    for (uint32_t m = 0; m < 3; ++m)
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        PlayerSlots& slots = players[m]->machine->slots();
        EXPECT_EQ(slots.GetCoins(0), coins[m] + 1);
        EXPECT_EQ(slots.GetConsumableCount(0, key), keys[m] + 1);
        const std::array<int32_t, 3> plus = {treasures[m][0] + 3, treasures[m][1] + 3,
                                             treasures[m][2] + 3};
        EXPECT_EQ(treasuresOf(m), plus);
        EXPECT_EQ(players[m]->machine->online->GetCollectedTreasures().size(), 1u);
    }
}

// A client that floods the others with what it may not send (the host's
// messages, a choice for the host's slot) as fast as its link takes them
// grows their logs by a line a while, however long it goes on, and changes
// nothing: every machine plays on alike.
TEST_F(InGameHubTest, AClientsFloodOfRefusedMessagesGrowsTheOthersLogsALineAWhile)
{
    ASSERT_TRUE(EnterLevel());
    ASSERT_TRUE(EveryEntitySeen());
    Machine& hostile = *players[2]->machine;
    fjtest::LogCapture log;
    // Every line, as "loglevel 2" keeps them.
    for (const auto& player : players)
    {
        ASSERT_NE(player->machine->frontEnd->GetConsole(), nullptr);
        player->machine->frontEnd->GetConsole()->ExecuteLine("LogLevel 2");
    }
    constexpr int32_t kFloodSteps = 2 * static_cast<int32_t>(kPeerLogSteps) + 30;
    for (int32_t step = 0; step < kFloodSteps; ++step)
    {
        hostile.InStep(
            [&]
            {
                for (int32_t i = 0; i < 4; ++i)
                {
                    for (uint8_t to : {uint8_t{0}, uint8_t{1}})
                    {
                        hostile.session()->SendMessage(
                            to, std::make_shared<HostGameCollectTreasure>(0x1234u), 0);
                    }
                    hostile.session()->SendMessageToHost(
                        std::make_shared<ClientCharacterSelect>(0, 3), 0);
                }
            });
        // Past the link's own check, as a machine's next check sees it.
        Machine& host = *players[0]->machine;
        host.InStep(
            [&] {
                host.online->OnClientEvent(
                    NetEvent(2, std::make_shared<HostGameCollectTreasure>(0x1234u)));
            });
        StepAll();
    }
    StepAll(30);
    const std::string text = log.Text();
    const auto count = [&text](const std::string& line) { return CountIn(text, line); };
    // 4,800 host messages to two machines, 2,400 choices for the host's
    // slot: a line at first and then one per interval on each machine, the
    // flood outlasting two intervals (a line at first and no more would
    // leave a long flood unsaid).
    const size_t hostOnly = count("from client 2: only the host sends it");
    const size_t slot = count("from client 2: player slot 0 is not the sender's");
    EXPECT_GE(hostOnly, 2u) << text;
    EXPECT_LE(hostOnly, 6u) << text;
    EXPECT_GE(slot, 2u) << text;
    EXPECT_LE(slot, 3u) << text;
    const size_t treasure = count("Treasure message from client 2 ignored");
    EXPECT_GE(treasure, 2u) << text;
    EXPECT_LE(treasure, 3u) << text;
    EXPECT_NE(text.find("such lines held back"), std::string::npos);
    EXPECT_EQ(players[0]->machine->slots().GetCharacter(0),
              players[1]->machine->slots().GetCharacter(0));
}

// A client's negative results are shown as 0 on every machine, the host
// logging the disagreement; a client that floods the host with reports, a
// thousand and more as fast as its link takes them, grows the host's log by
// a line a while, however many they are.
TEST_F(InGameHubTest, AClientsNegativeResultsShowAsZeroAndItsFloodOfReportsLogsALineAWhile)
{
    ASSERT_TRUE(EnterLevel());
    ASSERT_TRUE(EveryEntitySeen());
    Player& host = *players[0];
    Machine& boaster = *players[2]->machine;
    boaster.InStep(
        [&]
        {
            boaster.slots().AddKills(2, -7);
            boaster.slots().GetSlot(2)->GetProgress().AddStatistic(
                CharacterProgress::Statistic::CoinsCollected, -3);
        });
    fjtest::LogCapture log;
    ASSERT_TRUE(EndVoyageEverywhere());
    const auto end = [](Player& player) { return EndOf(player); };
    for (size_t m = 0; m < players.size(); ++m)
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        const auto& panels = end(*players[m])->GetPlayerPanels();
        EXPECT_EQ(panels[2].kills, 0);
        EXPECT_EQ(panels[2].coins, 0);
    }
    const auto count = [&log] { return CountIn(log.Text(), "Disagreement: client 2 reports"); };
    EXPECT_NE(log.Text().find("gathered: -7 kills shown as 0, -3 coins shown as 0 ("),
              std::string::npos)
        << log.Text();
    const size_t before = count();
    EXPECT_GE(before, 1u);

    // Four reports a step for twice the log's interval.
    constexpr int32_t kFloodSteps = 2 * static_cast<int32_t>(kPeerLogSteps);
    for (int32_t step = 0; step < kFloodSteps; ++step)
    {
        boaster.InStep(
            [&]
            {
                for (int32_t i = 0; i < 4; ++i)
                {
                    auto report = std::make_shared<ClientGameResults>(2);
                    for (int32_t statistic = 1; statistic <= VoyageEndState::kResultValues;
                         ++statistic)
                    {
                        report->SetValue(statistic, -1000 - i);
                    }
                    boaster.session()->SendMessageToHost(report, 0);
                }
            });
        StepAll();
    }
    StepAll(30);
    ASSERT_NE(end(host), nullptr) << "the host left the results before the flood ended";
    // Every report was taken, and cut...
    EXPECT_GE(host.machine->online->GetPeerRefusals().results,
              int64_t{4} * kFloodSteps * VoyageEndState::kResultValues);
    EXPECT_EQ(end(host)->GetResult(2, VoyageEndState::kKillsStatistic), 0);
    // ... but the log grew by a line per interval at most.
    EXPECT_LE(count() - before, 3u) << log.Text();
    EXPECT_NE(log.Text().find("such reports not logged)"), std::string::npos);
}

} // namespace

namespace
{

// What a machine can see disagree it logs at the level every log keeps: the
// host loses B's warrior while B still names it (its blocks lost for a
// while, the warrior gone from the host's level): once that outlasts a round
// trip and the resends the host's log says so, and that it came back; the
// agreement check names the host on the slot's warrior.
TEST_F(InGameHubTest, AWarriorThatVanishesWhileItsPeerNamesItIsLoggedWhereItVanished)
{
    ASSERT_TRUE(EnterLevel());
    ASSERT_TRUE(EveryEntitySeen());
    StepAll(30);
    ASSERT_FALSE(agreement.check.Failed()) << agreement.check.Failure();
    agreement.failOnDisagreement = false;
    fjtest::LogCapture log;
    Player& host = *players[0];
    const uint16_t warrior = players[1]->machine->slots().GetEntityId(1);
    online::PacketFaults silence;
    silence.lossRate = 1.0f;
    online::Hub::Get()->SetPacketFaults(silence);
    host.machine->InStep([&] { host.Sim().GetEntityManager().RemoveEntityNow(warrior); });
    StepAll(150);
    online::Hub::Get()->SetPacketFaults(online::PacketFaults());
    // B's warrior steps on, and B's next block brings it back.
    players[1]->machine->InStep(
        [&]
        {
            auto* physics = dynamic_cast<PhysicsExtension*>(
                players[1]->PlayerEntity(1)->GetExtension(ExtensionType::Physics));
            ASSERT_NE(physics, nullptr);
            physics->SetVelocityX(2.0f);
        });
    ASSERT_TRUE(RunUntil([&] { return host.Sim().GetEntity(warrior) != nullptr; }, 600));
    StepAll(2);
    const std::string text = log.Text();
    EXPECT_NE(text.find("-L0-Network: Disagreement: client 1 names entity " +
                        std::to_string(warrior) +
                        " as slot 1's warrior, which was alive here and has been missing for"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Slot 1's warrior (entity " + std::to_string(warrior) + ") is back here"),
              std::string::npos)
        << text;
    ASSERT_TRUE(agreement.check.Failed());
    EXPECT_EQ(agreement.check.FailedMachine(), 0) << agreement.check.Failure();
    EXPECT_NE(agreement.check.Failure().find("slot 1 warrior\" at its step"), std::string::npos)
        << agreement.check.Failure();
}

// The host takes B's warrior as a knock-down by one of its foes hands it
// over, and the warrior lies far past where any machine sends from (a lock
// holds every camera back). Players are named whatever the range: no
// machine loses it, B spawns no second warrior, every machine resolves B's
// slot to it while the host holds it, and B takes it back once it is up.
// Each step every machine holds the same three warriors, one for each slot.
TEST_F(InGameHubTest, AWarriorTheHostTookOutOfEverySendRangeStaysOneWarriorEverywhere)
{
    std::array<uint16_t, 3> own{};
    ASSERT_TRUE(EnterLevelAgreeing(own));
    Machine& host = *players[0]->machine;
    const uint16_t taken = own[1];
    const float x = On(0, own[0])->GetPosition().x;
    int32_t lock = 0;
    host.InStep([&] { lock = players[0]->Sim().AddCameraLock(x - 6.0f, x + 6.0f); });
    // Knocked down and held by the host, as every machine comes to see.
    ASSERT_TRUE(HostKnocksDown(taken));
    // Flung far past the locked cameras' send ranges.
    host.InStep([&]
                { On(0, taken)->SetPosition(On(0, taken)->GetPosition() + Vector3(40, 0, 0)); });
    ASSERT_TRUE(StepAgreeing(60 * 8, own, "held far away"));
    // Back in the crew's view once the lock goes, whoever holds it then.
    host.InStep([&] { players[0]->Sim().RemoveCameraLock(lock); });
    for (uint32_t m = 0; m < 3; ++m)
    {
        if (On(m, taken) != nullptr && On(m, taken)->IsLocallyOwned())
        {
            players[m]->machine->InStep([&] { On(m, taken)->SetPosition(Vector3(x, 2.0f, 1.0f)); });
        }
    }
    ASSERT_TRUE(StepAgreeing(60 * 4, own, "back in view"));
    for (uint32_t m = 0; m < 3; ++m)
    {
        SCOPED_TRACE(m);
        EXPECT_EQ(On(m, taken)->GetOwner(), 1);
    }
}

// The host holds B's warrior, knocked down, when every link falls silent (a
// lossy stretch). B, whose player saw it up in the host's last block, takes
// it back; on the host its blows keep landing on it meanwhile (a knock-down
// by a host-owned attacker claims the warrior at each blow). Once the links
// carry again, every machine must settle on one holder. The host's blows on
// a warrior it already held are no hand-over and leave its sequence alone,
// so B's claim outranks it everywhere. (Moved a step at each blow, the
// host's sequence outran B's claim, which the host and C refused, while B
// refused the host's blocks as a leap past its bound: B played its warrior
// on its own for good while the host and C saw the host hold it.)
TEST_F(InGameHubTest, BlowsOnAWarriorTheHostHoldsLeaveItsPlayersClaimStanding)
{
    std::array<uint16_t, 3> own{};
    ASSERT_TRUE(EnterLevelAgreeing(own));
    Machine& host = *players[0]->machine;
    const uint16_t taken = own[1];
    ASSERT_TRUE(HostKnocksDown(taken));
    const uint16_t before = On(0, taken)->GetOwnershipSequence();
    DamageList knockDown;
    DamageEntry blow;
    blow.type = DamageType::kFirst;
    blow.amount = 0.0f;
    knockDown.entries.push_back(blow);
    knockDown.knocksDown = true;
    online::PacketFaults silence;
    silence.lossRate = 1.0f;
    online::Hub::Get()->SetPacketFaults(silence);
    agreement.failOnDisagreement = false;
    players[1]->machine->InStep([&] { ASSERT_TRUE(On(1, taken)->ClaimOwnership()); });
    for (int i = 0; i < EntityReplication::kMaxClaimStep + 8; ++i)
    {
        host.InStep(
            [&] {
                On(0, taken)->QueueEvent(MakeEntityEvent<EntityEventHit>(own[0], 1, knockDown, 0));
            });
        StepAll();
        ASSERT_EQ(On(0, taken)->GetOwner(), 0) << "blow " << i;
    }
    EXPECT_EQ(On(0, taken)->GetOwnershipSequence(), before);
    online::Hub::Get()->SetPacketFaults(online::PacketFaults());
    // Within the resends every machine has B's claim, and holds to it.
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return On(0, taken)->GetOwner() == 1 && On(1, taken)->GetOwner() == 1 &&
                   On(2, taken)->GetOwner() == 1;
        },
        60 * 3))
        << "holders: host " << int{On(0, taken)->GetOwner()} << ", B "
        << int{On(1, taken)->GetOwner()} << ", C " << int{On(2, taken)->GetOwner()};
    // The silence outlasted what the check allows; from here on it judges
    // afresh.
    agreement.check = fjtest::AgreementCheck({"Astrid", "Bjorn", "Cecilie"},
                                             fjtest::AgreementCheck::kHubTolerance);
    agreement.failOnDisagreement = true;
    ASSERT_TRUE(StepAgreeing(60 * 3, own, "after the silence"));
    for (uint32_t m = 0; m < 3; ++m)
    {
        SCOPED_TRACE(m);
        EXPECT_EQ(On(m, taken)->GetOwner(), 1);
        EXPECT_EQ(On(m, taken)->GetOwnershipSequence(), before + 1);
    }
}

// The host keeps B's warrior through its death, as a foe's killing blow on a
// warrior it knocked down leaves it: the host spends the revive B's player
// holds (it goes down for the window, not for good at once), B's own record
// spending it, so that every machine holds B's revives alike, and all the
// while every machine resolves B's slot to it. Once the window runs out it
// goes everywhere, B answers with a new warrior, and every machine holds
// that one.
TEST_F(InGameHubTest, AWarriorTheHostKeepsThroughItsDeathStaysItsPlayersEverywhere)
{
    std::array<uint16_t, 3> own{};
    ASSERT_TRUE(EnterLevelAgreeing(own));
    Machine& host = *players[0]->machine;
    const uint16_t taken = own[1];
    const auto reviveOn = [&](uint32_t m)
    {
        Entity* warrior = On(m, taken);
        const auto* revive =
            warrior != nullptr
                ? dynamic_cast<const ReviveExtension*>(warrior->GetExtension(ExtensionType::Revive))
                : nullptr;
        return revive != nullptr ? revive->GetReviveState() : -1;
    };
    // B's revives, as every machine holds B's record.
    const auto revives = [&]
    {
        std::array<int32_t, 3> counts{};
        for (uint32_t m = 0; m < 3; ++m)
        {
            counts[m] = players[m]->machine->slots().GetConsumableCount(1, GetReviveConsumable());
        }
        return counts;
    };
    // One revive more than every step tops B's record up to.
    Machine& bjorn = *players[1]->machine;
    bjorn.InStep(
        [&]
        {
            bjorn.slots().GetSlot(1)->GetProgress().SetConsumableCount(GetReviveConsumable(),
                                                                       revives()[1] + 1);
        });
    StepAll(30);
    const int32_t before = revives()[1];
    ASSERT_GT(before, 1);
    ASSERT_EQ(revives(), (std::array<int32_t, 3>{before, before, before}));
    ASSERT_TRUE(HostKnocksDown(taken));
    host.InStep([&] { On(0, taken)->Kill(); });
    // Down for the window on every machine, and B's warrior all along.
    std::array<bool, 3> window{};
    for (int i = 0; i < 60 * 20 && reviveOn(0) != ReviveState::DeadForGood; ++i)
    {
        ASSERT_NE(reviveOn(0), ReviveState::DeadForGood);
        ASSERT_TRUE(StepAgreeing(1, own, "down on the host"));
        for (uint32_t m = 0; m < 3; ++m)
        {
            window[m] = window[m] || reviveOn(m) == ReviveState::Window;
        }
    }
    EXPECT_EQ(window, (std::array<bool, 3>{true, true, true}));
    // The host spent one of B's revives for its fall, on B's record, which
    // is B's to keep: every machine holds one fewer. (Spent on the host's
    // copy alone, B kept it, and every machine but the host showed it.)
    EXPECT_EQ(revives(), (std::array<int32_t, 3>{before - 1, before - 1, before - 1}));
    // Gone everywhere; B's new warrior everywhere.
    ASSERT_TRUE(RunUntil(
        [&]
        {
            const uint16_t next = players[1]->machine->slots().GetEntityId(1);
            std::array<uint16_t, 3> ids = own;
            ids[1] = next;
            return next != taken && CrewAgrees(ids) && On(0, taken) == nullptr &&
                   On(1, taken) == nullptr && On(2, taken) == nullptr;
        },
        60 * 20))
        << "host " << CrewOf(0) << "; B " << CrewOf(1) << "; C " << CrewOf(2);
    own[1] = players[1]->machine->slots().GetEntityId(1);
    EXPECT_TRUE(StepAgreeing(60 * 3, own, "after the new warrior"));
}

} // namespace

namespace
{

// Each of the four bosses fought on three machines in the session, as the
// sample suite's hub tests fight them on bare simulations: the host puts it
// in ahead of the crew (with its trigger where it waits for one) and wears it
// down with the same scripted blows, while a coin falls at a warrior's feet
// every two seconds, one slot after another, and ten seconds in the host's
// warrior falls. The session's agreement check
// holds the boss, the crew and each slot's coins and consumables alike on
// every machine to the end, and every slot gathered coins.
struct BossFight
{
    const char* name;
    const char* (*path)();
    // Where the boss and its trigger stand, from the host's warrior (along,
    // in depth); no trigger for a boss that rises by itself.
    Vector3 at;
    const char* (*trigger)();
    Vector3 triggerAt;
};

class InGameBossHubTest : public InGameHubTest, public ::testing::WithParamInterface<BossFight>
{
protected:
    const EntityTemplate* TemplateOf(const char* path)
    {
        return dynamic_cast<const EntityTemplate*>(
            players[0]->loader->GetTemplate(TemplateType::Entity, IdOf(path)));
    }
    uint16_t SpawnOnHost(const char* path, const Vector3& at)
    {
        uint16_t id = 0;
        Player& host = *players[0];
        const EntityTemplate* entityTemplate = TemplateOf(path);
        if (entityTemplate != nullptr)
        {
            host.machine->InStep([&] { host.Sim().SpawnEntity(id, entityTemplate, at); });
        }
        return id;
    }
};

const char* Yeti()
{
    return tools::sample::kYetiPath;
}
const char* Sentinel()
{
    return tools::sample::kSentinelPath;
}

TEST_P(InGameBossHubTest, EveryMachineSeesTheBossFallWithTheSameCrewAndCoins)
{
    const BossFight& fight = GetParam();
    ASSERT_TRUE(EnterLevel());
    ASSERT_TRUE(EveryEntitySeen());
    Player& host = *players[0];
    Simulation& simulation = host.Sim();
    const Vector3 crew = host.PlayerEntity(0)->GetPosition();
    const uint16_t bossId =
        SpawnOnHost(fight.path(), Vector3(crew.x + fight.at.x, fight.at.y, fight.at.z));
    ASSERT_NE(bossId, 0);
    if (fight.trigger != nullptr)
    {
        ASSERT_NE(SpawnOnHost(fight.trigger(), Vector3(crew.x + fight.triggerAt.x,
                                                       fight.triggerAt.y, fight.triggerAt.z)),
                  0);
    }
    std::array<int32_t, 3> coinsBefore{};
    for (uint32_t slot = 0; slot < 3; ++slot)
    {
        coinsBefore[slot] = players[slot]->machine->slots().GetCoins(slot);
    }
    sampletest::CrabScript crab;
    sampletest::YetiScript yeti(simulation);
    sampletest::SentinelScript sentinel;
    sampletest::KingScript king(simulation);
    int32_t steps = 0;
    for (; steps < 300 * 60 && On(0, bossId) != nullptr; ++steps)
    {
        Entity& boss = *On(0, bossId);
        if (auto* c = dynamic_cast<CrabBossExtension*>(boss.GetExtension(CrabBossExtension::kType)))
        {
            crab.Drive(boss, *c);
        }
        else if (auto* y =
                     dynamic_cast<YetiBossExtension*>(boss.GetExtension(YetiBossExtension::kType)))
        {
            yeti.Drive(boss, *y);
        }
        else if (auto* s = dynamic_cast<SentinelBossExtension*>(
                     boss.GetExtension(SentinelBossExtension::kType)))
        {
            sentinel.Drive(boss, *s);
        }
        else if (auto* k = dynamic_cast<LittleKingBossExtension*>(
                     boss.GetExtension(LittleKingBossExtension::kType)))
        {
            king.Drive(boss, *k);
        }
        // Ten seconds in, the host's warrior falls: down on every machine.
        if (steps == 10 * 60)
        {
            Entity* own = host.PlayerEntity(0);
            if (own != nullptr && !own->IsDead())
            {
                host.machine->InStep([&] { own->Kill(); });
            }
        }
        // A coin at the feet of one warrior after another.
        if (steps % 120 == 0)
        {
            const Entity* warrior = host.PlayerEntity(static_cast<uint32_t>(steps / 120 % 3));
            if (warrior != nullptr && !warrior->IsDead())
            {
                SpawnOnHost(tools::sample::CoinPath(), warrior->GetPosition());
            }
        }
        StepAll();
    }
    EXPECT_EQ(On(0, bossId), nullptr) << fight.name << " still stands after " << steps / 60 << " s";
    StepAll(60);
    for (uint32_t m = 0; m < 3; ++m)
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        EXPECT_EQ(On(m, bossId), nullptr);
        for (uint32_t slot = 0; slot < 3; ++slot)
        {
            EXPECT_GT(players[m]->machine->slots().GetCoins(slot), coinsBefore[slot])
                << "slot " << slot << " gathered nothing";
        }
    }
}

const BossFight kBossFights[] = {
    {"Crab", &tools::sample::CrabBossPath, {6.0f, 3.0f, 0.0f}, nullptr, {}},
    {"Yeti", &Yeti, {6.0f, 8.0f, 0.0f}, &tools::sample::BossTriggerPath, {6.0f, 2.0f, 0.0f}},
    {"Sentinel",
     &Sentinel,
     {17.0f, 3.0f, 0.0f},
     &tools::sample::BossTriggerPath,
     {13.0f, 2.0f, 0.0f}},
    {"LittleKing",
     &tools::sample::LittleKingPath,
     {5.0f, 4.0f, 0.0f},
     &tools::sample::BossTriggerSkipPath,
     {5.0f, 4.0f, 0.0f}},
};

INSTANTIATE_TEST_SUITE_P(Bosses, InGameBossHubTest, ::testing::ValuesIn(kBossFights),
                         [](const ::testing::TestParamInfo<BossFight>& info)
                         { return std::string(info.param.name); });

} // namespace
