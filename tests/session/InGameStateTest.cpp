// The in-game state over the sample data's destinations: a machine of the
// real front end and session whose template loader reads the sample archive
// (plus a few fixture objects built with the format writers), entered the
// way a player enters a level, from the character screen.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "InGameLevelKit.h"
#include "app/PlatformServices.h"
#include "app/loc/Localization.h"
#include "formats/LocFileWriter.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/StoreExtension.h"
#include "game/levels/Destination.h"
#include "game/objects/ConsumableTemplate.h"
#include "game/objects/EquipmentTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/simulation/EntityManager.h"
#include "net/DummyConnectionManager.h"
#include "session/panes/CharacterSelectPanes.h"
#include "session/players/CharacterProgress.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "ui/widgets/Scene.h"

namespace
{

using namespace ingametest;

class InGameStateTest : public OneMachineTest
{
protected:
    // Main menu, a local session for the keyboard, the first character,
    // then confirm again: the host starts the voyage at the tutorial. The
    // sample's tutorial starts the voyage when it ends; here it stands for
    // any level, one that leads to the map when won and to the death screen
    // when every player is down.
    void EnterLevel()
    {
        if (DestinationTemplate* tutorial = Destination(kTutorial))
        {
            tutorial->endAction = DestinationEndAction::SwitchOrMap;
        }
        EnterLevelOnTheKeyboard();
        if (HasFatalFailure())
        {
            return;
        }
        ASSERT_NE(p->State().GetSimulation(), nullptr);
    }
    // Enters the state afresh (as the host's next destination does).
    void Reenter()
    {
        m->InStep([&] { m->online->ChangeSubState(SessionSubState::InGame); });
        m->Step();
    }
    DestinationTemplate* Destination(const char* path)
    {
        return dynamic_cast<DestinationTemplate*>(
            p->loader->GetTemplate(TemplateType::Destination, IdOf(path)));
    }
    // A pad's player joins the keyboard's in the level with a fighter of
    // their own, as a friend drops in.
    void DropInPad()
    {
        m->Step({Press(ControllerButton::FaceDown, 0)});
        m->Step({Release(ControllerButton::FaceDown, 0)});
        m->Steps(3);
        p->ChooseCharacter(0);
        ASSERT_TRUE(m->slots().HasCharacter(1));
        ASSERT_TRUE(m->slots().IsLocal(1));
    }
    // The pad's player opens the pause menu, chooses its quit and says yes:
    // with two players on the machine only they leave.
    void LeaveThroughThePauseMenu()
    {
        const int32_t screen = m->frontEnd->GetScreenIndex("InGameMenuOptions");
        m->InStep([&] { m->menu->Show(0); });
        UIEvent quit(UIEventType::Activated, m->frontEnd->FindScreenElement(screen, "ButtonQuit"));
        quit.screenIndex = screen;
        m->InStep([&] { m->menu->HandleUIEvent(quit); });
        ASSERT_TRUE(m->general->IsShown());
        m->InStep([&] { m->general->GetListener()->OnDialogResult(GeneralDialog::kYes); });
    }
    // The progress the pad's user has stored for the character (a fresh one
    // before anything is).
    CharacterProgress StoredProgress(int32_t character)
    {
        CharacterProgress stored(character);
        std::vector<uint8_t> bytes;
        if (m->frontEnd->GetPlatformServices()->GetBlob(0, ProgressKeyOf(character), bytes))
        {
            EXPECT_TRUE(stored.LoadFromBuffer(bytes));
        }
        return stored;
    }
    RecordingOverlays& RecordOverlays()
    {
        auto overlays = std::make_unique<RecordingOverlays>(*m->online);
        RecordingOverlays* raw = overlays.get();
        p->State().SetOverlays(std::move(overlays));
        return *raw;
    }
};

TEST_F(InGameStateTest, EntrySpawnsTheLocalPlayerAtAStartPointAndFadesIn)
{
    EnterLevel();
    InGameState& state = p->State();
    Entity* player = p->PlayerEntity(0);
    ASSERT_NE(player, nullptr);
    std::vector<Entity*> starts;
    p->Sim().FindEntitiesWithExtension(ExtensionType::Startpoint, starts);
    ASSERT_FALSE(starts.empty());
    EXPECT_FLOAT_EQ(player->GetPosition().x, starts[0]->GetPosition().x);
    EXPECT_FLOAT_EQ(player->GetPosition().y, starts[0]->GetPosition().y);
    EXPECT_EQ(state.GetCurrentSubStateId(), InGameSubStateId::Main);
    EXPECT_EQ(state.GetFaderMode(), 1);
    EXPECT_EQ(p->Sim().GetSimulationId(), m->online->GetVoyage().GetSimulationId());
    // The fade-in is over after 0.7 s.
    m->Steps(40);
    EXPECT_EQ(state.GetFaderMode(), 1);
    m->Steps(4);
    EXPECT_EQ(state.GetFaderMode(), 0);
    EXPECT_FALSE(
        m->frontEnd->FindScreenElement(m->frontEnd->GetScreenIndex("Game"), "StaticArtFader")
            ->IsVisible());
    // The slot keeps what the entity has.
    EXPECT_FLOAT_EQ(m->slots().GetPool(0, PoolId::Health),
                    player->GetPools().Get(PoolId::Health, -1.0f));
    // A destination in play cannot be left without forfeiting treasures;
    // the home destination can.
    EXPECT_TRUE(state.LeavingForfeitsTreasures());
}

TEST_F(InGameStateTest, TheHudShowsEachSlotsValuesAndZerosForAnEmptySlotAfterTwoSeconds)
{
    EnterLevel();
    m->Step();
    Entity* player = p->PlayerEntity(0);
    ASSERT_NE(player, nullptr);
    auto* bar = dynamic_cast<InGameHealthBarPane*>(
        m->slots().GetSlot(0)->GetPanel().GetPane(PaneId::HealthBar));
    auto* empty = dynamic_cast<InGameHealthBarPane*>(
        m->slots().GetSlot(1)->GetPanel().GetPane(PaneId::HealthBar));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(empty, nullptr);
    player->GetPools().Set(PoolId::Health, 1.25f);
    m->Step();
    EXPECT_FLOAT_EQ(bar->GetValues().health, player->GetPools().Get(PoolId::Health, 0.0f));
    EXPECT_FLOAT_EQ(bar->GetValues().maxHealth, player->GetStats().Get(StatId::MaxHealth, 3.0f));
    // Until two seconds have passed an empty slot is left as it is.
    EXPECT_FLOAT_EQ(empty->GetValues().maxHealth, HealthBarValues().maxHealth);
    // Meanwhile each step of play is counted for the player in the level.
    const int32_t played = m->slots().GetStat(0, 5, CharacterProgress::kCurrentRow);
    m->Steps(125);
    EXPECT_FLOAT_EQ(empty->GetValues().maxHealth, 0.0f);
    EXPECT_FLOAT_EQ(empty->GetValues().deathClock, -1.0f);
    EXPECT_EQ(m->slots().GetStat(0, 5, CharacterProgress::kCurrentRow), played + 125);
}

TEST_F(InGameStateTest, CarriedObjectsComeBackHeldAndRiddenByTheirPlayers)
{
    const EntityTemplate* barrel = p->loader->AddEntity(
        "DATA:Entities\\Fixture\\Barrel.entity",
        ObjectRecord({{ExtensionType::GrabObject,
                       formats::BuildGrabObjectRecord(formats::GrabObjectRecord{})},
                      kPersistent}));
    formats::MountableObjectRecord mountRecord;
    mountRecord.maxRides = 0;
    const EntityTemplate* goat =
        p->loader->AddEntity("DATA:Entities\\Fixture\\Goat.entity",
                             ObjectRecord({{ExtensionType::MountableObject,
                                            formats::BuildMountableObjectRecord(mountRecord)},
                                           kPersistent}));
    const EntityTemplate* plain = p->loader->AddEntity(
        "DATA:Entities\\Fixture\\Plain.entity",
        ObjectRecord({{ExtensionType::GrabObject,
                       formats::BuildGrabObjectRecord(formats::GrabObjectRecord{})}}));
    EnterLevel();
    m->online->StoreCarryOver({CarryOverEntry{barrel, 1.0f, 0, -1},
                               CarryOverEntry{goat, 1.0f, -1, 0},
                               CarryOverEntry{plain, 1.0f, 0, -1}});
    Reenter();
    ASSERT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::InGame);
    // The new entities come to life in the level's first step, the rider
    // mounts in the next.
    m->Steps(2);
    Entity* player = p->PlayerEntity(0);
    ASSERT_NE(player, nullptr);
    std::vector<Entity*> found;
    p->Sim().FindEntitiesInRange(-1000.0f, 1000.0f, found);
    const Entity* barrelEntity = nullptr;
    const Entity* goatEntity = nullptr;
    for (const Entity* entity : found)
    {
        EXPECT_NE(entity->GetTemplate(), plain) << "only persistent objects come back";
        barrelEntity = entity->GetTemplate() == barrel ? entity : barrelEntity;
        goatEntity = entity->GetTemplate() == goat ? entity : goatEntity;
    }
    ASSERT_NE(barrelEntity, nullptr);
    ASSERT_NE(goatEntity, nullptr);
    const auto* grab = FindHooks<GrabObjectHooks>(barrelEntity, ExtensionType::GrabObject);
    ASSERT_NE(grab, nullptr);
    EXPECT_EQ(grab->GetHolderId(), player->GetId());
    const auto* mount = FindHooks<MountableObjectHooks>(goatEntity, ExtensionType::MountableObject);
    ASSERT_NE(mount, nullptr);
    EXPECT_EQ(mount->GetRider(), player->GetId());
    // The list is taken: a second entry brings nothing back.
    std::vector<CarryOverEntry> left;
    m->online->TakeCarryOver(left);
    EXPECT_TRUE(left.empty());

    // Finishing the level carries both out again with their holder and rider.
    auto* level = dynamic_cast<::Destination*>(p->Sim().FindDestination());
    ASSERT_NE(level, nullptr);
    level->SetCompleted();
    for (int i = 0; i < 5 && p->State().GetCurrentSubStateId() != InGameSubStateId::FadeOut; ++i)
    {
        m->Step();
    }
    ASSERT_EQ(p->State().GetCurrentSubStateId(), InGameSubStateId::FadeOut);
    m->InStep([&] { p->State().FinishDestination(); });
    std::vector<CarryOverEntry> carried;
    m->online->TakeCarryOver(carried);
    std::vector<std::tuple<const EntityTemplate*, int32_t, int32_t>> records;
    for (const CarryOverEntry& entry : carried)
    {
        records.emplace_back(entry.entityTemplate, entry.holderSlot, entry.riderSlot);
    }
    std::sort(records.begin(), records.end());
    auto expected = decltype(records){{barrel, 0, -1}, {goat, -1, 0}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(records, expected);
}

TEST_F(InGameStateTest, TheHostsChoiceAfterEachResultAndExitKind)
{
    EnterLevel();
    InGameState& state = p->State();
    DestinationTemplate* tutorial = Destination(kTutorial);
    ASSERT_NE(tutorial, nullptr);
    const int32_t kept = tutorial->endAction;
    struct Case
    {
        int32_t endAction;
        int32_t current;
        int32_t result;
        int32_t expected; // pending in-game sub-state, kNoState for none
        bool saves;
    };
    constexpr int32_t none = StateManager::kNoState;
    const Case cases[] = {
        {3, 1, 0, none, false}, {3, 1, 1, 2, true},     {3, 1, 2, 3, false},    {3, 1, 3, 3, false},
        {3, 2, 1, none, false}, {3, 3, 2, none, false}, {3, 3, 3, none, false}, {3, 3, 1, 2, true},
        {2, 1, 1, 3, false},    {2, 3, 1, none, false}, {1, 1, 2, 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "end " << c.endAction << " in " << c.current << " result " << c.result);
        tutorial->endAction = c.endAction;
        PooledRenderBuffer buffer;
        state.GetSubStates().SetNextState(c.current);
        state.GetSubStates().ApplyPendingState(buffer);
        const int before = m->app->progressStores;
        state.ChooseAfterResult(c.result);
        EXPECT_EQ(state.GetSubStates().GetPendingId(), c.expected);
        EXPECT_EQ(m->app->progressStores > before, c.saves);
        state.GetSubStates().SetNextState(none);
    }
    tutorial->endAction = kept;
}

TEST_F(InGameStateTest, LeavingADestinationFollowsItsExitKind)
{
    EnterLevel();
    InGameState& state = p->State();
    DestinationTemplate* tutorial = Destination(kTutorial);
    const GameTemplate* shore = Destination(kShore);
    const GameTemplate* home = Destination(kHome);
    ASSERT_NE(shore, nullptr);
    ASSERT_NE(home, nullptr);
    const int32_t kept = tutorial->endAction;
    struct Case
    {
        int32_t endAction;
        const GameTemplate* chosen;
        int32_t expected;
        const GameTemplate* next; // the voyage's destination afterwards
        bool saves;
    };
    const Case cases[] = {
        {0, nullptr, SessionSubState::VoyageEnd, tutorial, false},
        {0, shore, SessionSubState::DestinationAnnounce, shore, false},
        {0, home, SessionSubState::InGame, home, false},
        {1, shore, SessionSubState::VoyageEnd, tutorial, false},
        {2, nullptr, SessionSubState::VoyageStart, tutorial, false},
        {3, nullptr, SessionSubState::OverworldMap, tutorial, true},
        {3, home, SessionSubState::InGame, home, false},
        {4, nullptr, SessionSubState::Credits, tutorial, false},
        {9, nullptr, SessionSubState::OverworldMap, tutorial, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "end " << c.endAction);
        tutorial->endAction = c.endAction;
        m->online->SetNextDestination(tutorial);
        p->Sim().SetSwitchDestination(c.chosen);
        const int stores = m->app->progressStores;
        state.LeaveDestination();
        EXPECT_EQ(m->app->progressStores > stores, c.saves);
        EXPECT_EQ(m->online->GetSubStates().GetPendingId(), c.expected);
        EXPECT_EQ(m->online->GetCurrentDestination(), c.next);
        m->online->GetSubStates().SetNextState(StateManager::kNoState);
    }
    p->Sim().SetSwitchDestination(nullptr);
    tutorial->endAction = kept;
}

// Local play's connection manager that notes the session status it is
// given.
class StatusNotingManager : public DummyConnectionManager
{
public:
    explicit StatusNotingManager(std::vector<std::string>& out)
        : DummyConnectionManager(3), m_out(out)
    {
    }
    void SetStatus(const std::string& status) override { m_out.push_back(status); }

private:
    std::vector<std::string>& m_out;
};

TEST_F(InGameStateTest, TheSessionStatusNamesTheDestinationAfterTheTier)
{
    std::vector<std::string> statuses;
    p = std::make_unique<Player>(
        [&](const ConnectionSettings& settings, ClientListener* listener, const std::string&)
        {
            return std::make_unique<NetworkSession>(
                settings, listener, std::make_unique<StatusNotingManager>(statuses));
        });
    m = p->machine.get();
    formats::LocFileWriter strings;
    strings.Add(InGameState::kTextStatusTier1, "Sailing to %s");
    strings.Add(InGameState::kTextStatusHigher, "Braving %s");
    strings.Add(tools::sample::kShoreNameText, "the Shore");
    const std::vector<uint8_t> file = strings.Build();
    m->app->strings.LoadBinary(file.data() + 4, static_cast<int32_t>(file.size() - 4),
                               StringPool::kFirstStringId, StringPool::kEndStringId);
    // The tutorial has no name: it publishes nothing.
    EnterLevel();
    EXPECT_TRUE(statuses.empty());
    m->InStep([&] { m->online->SetNextDestination(Destination(kShore)); });
    Reenter();
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), "Sailing to the Shore");
    m->online->SetTier(2);
    m->InStep([&] { m->online->SetNextDestination(Destination(kShore)); });
    Reenter();
    EXPECT_EQ(statuses.back(), "Braving the Shore");
}

TEST_F(InGameStateTest, AFinishedLevelFadesOutThenBroadcastsCompletionAndStoresTheCarryOver)
{
    const EntityTemplate* barrel = p->loader->AddEntity(
        "DATA:Entities\\Fixture\\Barrel.entity",
        ObjectRecord({{ExtensionType::GrabObject,
                       formats::BuildGrabObjectRecord(formats::GrabObjectRecord{})},
                      kPersistent}));
    DestinationTemplate* tutorial = Destination(kTutorial);
    ASSERT_NE(tutorial, nullptr);
    tutorial->progressBits = 1ull << 5;
    tutorial->clearsProgressFlagA = true;
    EnterLevel();
    m->slots().GetSlot(0)->GetProgress().SetCoins(50);
    InGameState& state = p->State();
    Entity* player = p->PlayerEntity(0);
    ASSERT_NE(player, nullptr);
    uint16_t id = 0;
    Entity* object = nullptr;
    ASSERT_TRUE(p->Sim().SpawnEntityGet(id, barrel, player->GetPosition(), object));
    m->Step();
    auto* grab = FindHooks<GrabObjectHooks>(object, ExtensionType::GrabObject);
    ASSERT_NE(grab, nullptr);
    ASSERT_TRUE(grab->TryGrab(*player));
    // The tutorial is won and leads to the map: no switch destination chosen.
    auto* level = dynamic_cast<::Destination*>(p->Sim().FindDestination());
    ASSERT_NE(level, nullptr);
    level->SetCompleted();
    for (int i = 0; i < 5 && state.GetCurrentSubStateId() != InGameSubStateId::FadeOut; ++i)
    {
        m->Step();
    }
    ASSERT_EQ(state.GetCurrentSubStateId(), InGameSubStateId::FadeOut);
    EXPECT_EQ(state.GetFaderMode(), 2);
    for (int i = 0; i < 30; ++i)
    {
        m->Step();
        ASSERT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::InGame) << i;
    }
    for (int i = 0; i < 30 && m->online->GetCurrentSubStateId() == SessionSubState::InGame; ++i)
    {
        m->Step();
    }
    EXPECT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::OverworldMap);
    m->Steps(2);
    std::vector<CarryOverEntry> carried;
    m->online->TakeCarryOver(carried);
    ASSERT_EQ(carried.size(), 1u);
    EXPECT_EQ(carried[0].entityTemplate, barrel);
    EXPECT_EQ(carried[0].holderSlot, 0);
    EXPECT_EQ(carried[0].riderSlot, -1);
    // The completion reached this peer too, with no switch destination
    // chosen: the destination's bits are unlocked and the coins cleared.
    EXPECT_EQ(m->slots().GetUnlockMask(0, 1) & (1ull << 5), 1ull << 5);
    EXPECT_EQ(m->slots().GetCoins(0), 0);
}

TEST_F(InGameStateTest, ASwitchChosenInTheLevelKeepsWhatItsCompletionWouldClear)
{
    DestinationTemplate* tutorial = Destination(kTutorial);
    ASSERT_NE(tutorial, nullptr);
    tutorial->clearsProgressFlagA = true;
    EnterLevel();
    m->slots().GetSlot(0)->GetProgress().SetCoins(50);
    p->Sim().SetSwitchDestination(Destination(kShore));
    m->InStep([&] { p->State().FinishDestination(); });
    m->online->GetSubStates().SetNextState(StateManager::kNoState);
    m->Steps(2);
    // The completion reached this peer, flagged as left by a switch.
    EXPECT_EQ(m->slots().GetCoins(0), 50);
    p->Sim().SetSwitchDestination(nullptr);
}

TEST_F(InGameStateTest, EachPadRumblesWithTheLevelPlusItsOwnCharacterClamped)
{
    EnterLevel();
    Entity* player = p->PlayerEntity(0);
    ASSERT_NE(player, nullptr);
    const auto constant = [](float a, float b)
    {
        RumbleSettings settings;
        settings.duration = 100.0f;
        settings.motorA = FloatCurve{a, a};
        settings.motorB = FloatCurve{b, b};
        return settings;
    };
    // The mixers keep reading their entries' settings until the level is
    // torn down, after this test's own locals.
    static const RumbleSettings level = constant(0.3f, 0.5f);
    static const RumbleSettings own = constant(0.4f, 0.75f);
    p->Sim().GetRumble().Add(&level, 1.0f);
    m->Step();
    ASSERT_EQ(m->app->rumble.count(kKeyboardInputId), 1u);
    EXPECT_NEAR(m->app->rumble[kKeyboardInputId].first, 0.3f, 1e-5f);
    EXPECT_NEAR(m->app->rumble[kKeyboardInputId].second, 0.5f, 1e-5f);
    // The character's own rumble adds to it, each motor at most 1.
    player->GetEventPlayer().GetMixers().GetOwnRumble().Add(&own, 1.0f);
    m->Step();
    EXPECT_NEAR(m->app->rumble[kKeyboardInputId].first, 0.7f, 1e-5f);
    EXPECT_NEAR(m->app->rumble[kKeyboardInputId].second, 1.0f, 1e-5f);
}

TEST_F(InGameStateTest, MusicFollowsTheStrongestEnemyTheBossesHealthAndTheLevelsEnd)
{
    // Enemies of each threat class, the crowd heavier than the settings'
    // threshold.
    const auto enemy = [&](const char* path, int32_t threatClass, int32_t weight)
    {
        formats::EntityRecord record = ObjectRecord({});
        record.kind = EntityKind::Enemy;
        record.threatClass = threatClass;
        record.threatWeight = weight;
        return p->loader->AddEntity(path, record);
    };
    const EntityTemplate* few = enemy("DATA:Entities\\Fixture\\Few.entity", 1, 1);
    const EntityTemplate* crowd = enemy("DATA:Entities\\Fixture\\Crowd.entity", 1, 100);
    const EntityTemplate* elite = enemy("DATA:Entities\\Fixture\\Elite.entity", 2, 1);
    const EntityTemplate* boss = enemy("DATA:Entities\\Fixture\\Boss.entity", 3, 1);
    EnterLevel();
    InGameState& state = p->State();
    const GlobalSettingsTemplate* settings = p->loader->GetGlobalSettings();
    ASSERT_NE(settings, nullptr);
    ASSERT_LT(settings->musicThreatThreshold, 100);
    PooledRenderBuffer buffer;
    const Vector3 at = p->PlayerEntity(0)->GetPosition() + Vector3(3.0f, 0.0f, 0.0f);
    // Each change between fights is sent at once, up or down.
    struct Case
    {
        const EntityTemplate* spawned;
        float intensity;
    };
    for (const Case& c :
         {Case{few, InGameState::kIntensityFew}, Case{boss, InGameState::kIntensityBoss},
          Case{elite, InGameState::kIntensityElite}, Case{crowd, InGameState::kIntensityCrowd}})
    {
        SCOPED_TRACE(c.intensity);
        uint16_t id = 0;
        Entity* spawned = nullptr;
        ASSERT_TRUE(p->Sim().SpawnEntityGet(id, c.spawned, at, spawned));
        state.UpdateMusicParameters(buffer);
        EXPECT_FLOAT_EQ(state.GetSentIntensity(), c.intensity);
        EXPECT_FALSE(state.IsIntensityHolding());
        if (c.spawned == boss)
        {
            // Half the boss's health left (of its default maximum of 1).
            ASSERT_TRUE(spawned->GetPools().AddPool(PoolId::Health, 0.0f, 1.0f, 0.5f));
            state.UpdateMusicParameters(buffer);
            EXPECT_FLOAT_EQ(state.GetSentBossHealth(), 0.5f);
        }
        p->Sim().RemoveEntity(id);
    }
    state.UpdateMusicParameters(buffer);
    EXPECT_FLOAT_EQ(state.GetSentBossHealth(), 1.0f);
    // A completed level plays on to its victory.
    EXPECT_FLOAT_EQ(state.GetSentResult(), InGameState::kResultPlaying);
    auto* level = dynamic_cast<::Destination*>(p->Sim().FindDestination());
    ASSERT_NE(level, nullptr);
    level->SetCompleted();
    state.UpdateMusicParameters(buffer);
    EXPECT_FLOAT_EQ(state.GetSentResult(), InGameState::kResultVictory);
}

TEST_F(InGameStateTest, MusicIntensityHoldsBeforeFallingSilentAndFollowsTheFight)
{
    EnterLevel();
    InGameState& state = p->State();
    // The camera sees the tutorial's first foes from the start: they go, and
    // the music's hold of them runs out (10 s), so that the fight below is
    // the only one.
    std::vector<Entity*> present;
    p->Sim().FindEntitiesInRange(-1000.0f, 1000.0f, present);
    for (Entity* entity : present)
    {
        if (entity != nullptr && entity->GetTemplate()->GetKind() == EntityKind::Enemy)
        {
            p->Sim().RemoveEntity(entity->GetId());
        }
    }
    m->Steps(660);
    EXPECT_FLOAT_EQ(state.GetSentIntensity(), 0.0f);
    EXPECT_FLOAT_EQ(state.GetSentResult(), InGameState::kResultPlaying);
    EXPECT_FLOAT_EQ(state.GetSentBossHealth(), 1.0f);
    const EntityTemplate* grunt = dynamic_cast<const EntityTemplate*>(p->loader->GetTemplate(
        TemplateType::Entity, IdOf("DATA:Entities\\Enemies\\Grunt01.Entity")));
    if (grunt == nullptr)
    {
        std::vector<GameTemplate*> all;
        p->loader->GetAll(TemplateType::Entity, all);
        for (GameTemplate* entry : all)
        {
            auto* entity = dynamic_cast<const EntityTemplate*>(entry);
            if (entity != nullptr && entity->GetKind() == EntityKind::Enemy &&
                entity->GetThreatClass() == 1)
            {
                grunt = entity;
                break;
            }
        }
    }
    ASSERT_NE(grunt, nullptr);
    PooledRenderBuffer buffer;
    uint16_t id = 0;
    Entity* enemy = nullptr;
    const Vector3 at = p->PlayerEntity(0)->GetPosition() + Vector3(3.0f, 0.0f, 0.0f);
    ASSERT_TRUE(p->Sim().SpawnEntityGet(id, grunt, at, enemy));
    state.UpdateMusicParameters(buffer);
    EXPECT_FLOAT_EQ(state.GetSentIntensity(), InGameState::kIntensityFew);
    p->Sim().RemoveEntity(id);
    // The hold of the sample settings is 10 s; it counts from this update.
    const int holdSteps = 600;
    for (int i = 0; i < holdSteps - 2; ++i)
    {
        state.UpdateMusicParameters(buffer);
        ASSERT_TRUE(state.IsIntensityHolding()) << i;
    }
    // An enemy of the same kind during the hold keeps the intensity and the
    // count; the count resumes once it is gone.
    ASSERT_TRUE(p->Sim().SpawnEntityGet(id, grunt, at, enemy));
    for (int i = 0; i < 100; ++i)
    {
        state.UpdateMusicParameters(buffer);
    }
    EXPECT_TRUE(state.IsIntensityHolding());
    EXPECT_FLOAT_EQ(state.GetSentIntensity(), InGameState::kIntensityFew);
    p->Sim().RemoveEntity(id);
    state.UpdateMusicParameters(buffer);
    EXPECT_TRUE(state.IsIntensityHolding());
    state.UpdateMusicParameters(buffer);
    state.UpdateMusicParameters(buffer);
    EXPECT_FALSE(state.IsIntensityHolding());
    EXPECT_FLOAT_EQ(state.GetSentIntensity(), 0.0f);
    // The death screen's result value.
    m->InStep([&] { state.GetSubStates().SetNextState(InGameSubStateId::Death); });
    m->Step();
    EXPECT_FLOAT_EQ(state.GetSentResult(), InGameState::kResultDefeat);
}

TEST_F(InGameStateTest, APauseHoldsTheLevelAndAMissingPlayerComesBackWhole)
{
    EnterLevel();
    m->Step();
    auto* scene = dynamic_cast<Scene*>(
        m->frontEnd->FindScreenElement(m->frontEnd->GetScreenIndex("Game"), "Scene3D"));
    ASSERT_NE(scene, nullptr);
    // The in-game menu pauses local play: the level does not step and its
    // scene stands still until the menu closes.
    m->InStep([&] { m->menu->Show(kKeyboardInputId); });
    ASSERT_TRUE(m->online->IsPaused());
    const uint32_t frame = p->Sim().GetFrame();
    m->Steps(5);
    EXPECT_EQ(p->Sim().GetFrame(), frame);
    EXPECT_EQ(scene->GetUpdateSpeed(), 0.0f);
    m->InStep([&] { m->frontEnd->GetDialogs().CloseAll(); });
    m->Steps(2);
    EXPECT_EQ(p->Sim().GetFrame(), frame + 2);
    EXPECT_EQ(scene->GetUpdateSpeed(), 1.0f);

    // A player whose character is gone while the level allows respawning
    // comes back in the next step, at full health.
    ASSERT_TRUE(p->Sim().IsRespawnAllowed());
    Entity* player = p->PlayerEntity(0);
    ASSERT_NE(player, nullptr);
    const uint16_t gone = m->slots().GetEntityId(0);
    player->GetPools().Set(PoolId::Health, 0.5f);
    m->Step();
    p->Sim().RemoveEntity(gone);
    m->Steps(2);
    Entity* back = p->PlayerEntity(0);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(m->slots().GetEntityId(0), gone);
    EXPECT_FLOAT_EQ(back->GetPools().Get(PoolId::Health, 0.0f),
                    back->GetStats().Get(StatId::MaxHealth, 3.0f));
}

// A missing warrior is answered with a new one only once its going was seen:
// it was this machine's to remove, or it was seen dead. One that another
// machine held and that vanished alive comes back, and a second one would
// double it.
TEST_F(InGameStateTest, AWarriorHeldElsewhereThatVanishesAliveIsNotDoubled)
{
    EnterLevel();
    m->Step();
    ASSERT_TRUE(p->Sim().IsRespawnAllowed());
    struct Case
    {
        const char* what;
        bool dead;
        bool respawned;
    };
    for (const Case& c : {Case{"seen dead", true, true}, Case{"alive", false, false}})
    {
        SCOPED_TRACE(c.what);
        Entity* warrior = p->PlayerEntity(0);
        ASSERT_NE(warrior, nullptr);
        const uint16_t id = m->slots().GetEntityId(0);
        // Another machine holds it now.
        warrior->SetOwner(1, static_cast<uint16_t>(warrior->GetOwnershipSequence() + 1));
        ASSERT_FALSE(warrior->IsLocallyOwned());
        if (c.dead)
        {
            warrior->GetPools().Set(PoolId::Health, 0.0f);
        }
        m->Step();
        m->InStep([&] { p->Sim().GetEntityManager().RemoveEntityNow(id); });
        m->Steps(3);
        EXPECT_EQ(m->slots().GetEntityId(0) != id, c.respawned);
        EXPECT_EQ(p->PlayerEntity(0) != nullptr, c.respawned);
        EXPECT_EQ(p->Sim().GetEntityManager().GetPlayerIds().size(), c.respawned ? 1u : 0u);
    }
}

// Every change to what a player's stats are built from reaches the player's
// entity in the next step: its stats then read as the slot builds them
// afresh, and the change made a difference that shows. The entity's health
// keeps its share of the maximum.
TEST_F(InGameStateTest, ThePlayersStatsFollowEveryChangeOfWhatTheyAreBuiltFrom)
{
    EnterLevel();
    PlayerSlots& slots = m->slots();
    PlayerSlot& slot = *slots.GetSlot(0);
    CharacterProgress& progress = slot.GetProgress();
    const auto statOf = [](int32_t stat, int32_t mode, float amount)
    {
        formats::StatModifierRecord record;
        record.stat = stat;
        record.mode = mode;
        record.amount = amount;
        return record;
    };
    formats::EquipmentRecord sword;
    sword.stats = {statOf(StatId::MaxHealth, StatModifierMode::Add, 2.0f)};
    sword.skins = {{"Weapon", "Sword"}};
    const EquipmentTemplate* weapon =
        p->loader->AddEquipment("DATA:Equipment\\Fixture\\StatSword.equipment", sword);
    formats::EquipmentRecord charm;
    charm.itemType = EquipmentItemType::Permanent;
    charm.stats = {statOf(StatId::MaxStamina, StatModifierMode::Percent, 50.0f)};
    const EquipmentTemplate* permanent =
        p->loader->AddEquipment("DATA:Equipment\\Fixture\\StatCharm.equipment", charm);
    formats::EquipmentRecord ring;
    ring.itemType = EquipmentItemType::Permanent;
    ring.stats = {statOf(StatId::MaxHealth, StatModifierMode::Percent, 25.0f)};
    const EquipmentTemplate* otherPermanent =
        p->loader->AddEquipment("DATA:Equipment\\Fixture\\StatRing.equipment", ring);
    auto draught = std::make_unique<ConsumableTemplate>();
    draught->SetFilenameId(IdOf("DATA:CONSUMABLES\\FIXTURE\\STATDRAUGHT.CONSUMABLE"));
    draught->stats = {{StatId::CriticalChance, StatModifierMode::Add, 0.25f}};
    const ConsumableTemplate* consumable = p->loader->Add(std::move(draught));
    const uint32_t stats[] = {StatId::MaxHealth,          StatId::MaxStamina,
                              StatId::HealthRegeneration, StatId::StaminaRegeneration,
                              StatId::DamageFactorFirst,  StatId::AttackFactorFirst,
                              StatId::CriticalChance,     StatId::PlayerStat55,
                              StatId::FlaskHealth,        StatId::PlayerStat75};
    const auto expected = [&]
    {
        StatMap fresh;
        slot.BuildStats(fresh, nullptr, nullptr);
        std::vector<float> values;
        for (const uint32_t stat : stats)
        {
            values.push_back(fresh.Get(static_cast<int32_t>(stat), -1.0f));
        }
        return values;
    };
    const auto actual = [&]
    {
        std::vector<float> values;
        const Entity* player = p->PlayerEntity(0);
        for (const uint32_t stat : stats)
        {
            values.push_back(player != nullptr
                                 ? player->GetStats().Get(static_cast<int32_t>(stat), -1.0f)
                                 : -2.0f);
        }
        return values;
    };
    // Owning a weapon changes nothing until it is worn.
    slots.GrantItem(0, weapon->GetFilenameId());
    m->Steps(2);
    ASSERT_EQ(actual(), expected());
    const CharacterProgress initial = progress;
    CharacterProgress withoutCharm;
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a weapon equipped", [&] { slots.Equip(0, weapon); }},
        {"a permanent item owned",
         [&]
         {
             withoutCharm = progress;
             progress.AddOwned(permanent->GetFilenameId());
         }},
        // As a peer's record arrives: as many items owned, one of them
        // another.
        {"the permanent item swapped for another",
         [&]
         {
             progress = withoutCharm;
             progress.AddOwned(otherPermanent->GetFilenameId());
         }},
        {"a consumable taken",
         [&] { progress.SetConsumableCount(consumable->GetFilenameId(), 2); }},
        {"one more of it", [&] { progress.SetConsumableCount(consumable->GetFilenameId(), 3); }},
        {"a health upgrade", [&] { progress.SetUpgradeLevel(0, 4); }},
        {"a stamina upgrade", [&] { progress.SetUpgradeLevel(1, 3); }},
        // As a peer's record arrives: the whole record replaced.
        {"the record replaced", [&] { progress = initial; }},
    };
    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE(name);
        Entity* player = p->PlayerEntity(0);
        ASSERT_NE(player, nullptr);
        const float share = player->GetPools().Get(PoolId::Health, 0.0f) /
                            player->GetStats().Get(StatId::MaxHealth, 3.0f);
        const std::vector<float> old = actual();
        change();
        ASSERT_NE(expected(), old) << "the change makes no difference to show";
        m->Step();
        EXPECT_EQ(actual(), expected());
        EXPECT_NEAR(player->GetPools().Get(PoolId::Health, 0.0f) /
                        player->GetStats().Get(StatId::MaxHealth, 3.0f),
                    share, 1e-4f);
        // Coins and statistics change every step of a fight and leave the
        // stats as they are.
        progress.SetCoins(progress.GetCoins() + 1);
        m->Steps(2);
        EXPECT_EQ(actual(), expected());
    }

    // The sword's skin is put back in every step, whatever set another one.
    slots.Equip(0, weapon);
    m->Step();
    ASSERT_FALSE(weapon->skins.empty());
    auto* visuals =
        dynamic_cast<VisualsExtension*>(p->PlayerEntity(0)->GetExtension(ExtensionType::Visuals));
    ASSERT_NE(visuals, nullptr);
    const auto [selector, skin] = weapon->skins.front();
    visuals->SetSkin(selector, skin + 1);
    m->Step();
    EXPECT_EQ(visuals->GetCurrentSkins().at(selector), skin);

    // A player who comes back as a new entity has the sword's stats from the
    // start, and keeps them.
    const uint16_t gone = slots.GetEntityId(0);
    p->Sim().RemoveEntity(gone);
    m->Steps(3);
    ASSERT_NE(p->PlayerEntity(0), nullptr);
    ASSERT_NE(slots.GetEntityId(0), gone);
    EXPECT_EQ(actual(), expected());
    // So does one in the next level, and after a change there.
    Reenter();
    m->Steps(3);
    ASSERT_NE(p->PlayerEntity(0), nullptr);
    EXPECT_EQ(actual(), expected());
    progress.SetUpgradeLevel(2, 5);
    m->Step();
    EXPECT_EQ(actual(), expected());
}

TEST_F(InGameStateTest, TheUsersGameplaySwitchesReachTheLevelEveryStep)
{
    EnterLevel();
    Simulation& sim = p->Sim();
    // Keys 50 to 53 feed the health bars, the critical stamps, the drifting
    // numbers and the players' ground markers; unset, they read 1, 0, 1 and
    // 1, so that every player's marker shows from the first game on.
    const auto flags = [&]
    {
        return std::array<bool, 4>{sim.GetShowHealthBars(), sim.ShowsDamageStamps(),
                                   sim.ShowsDamageDrift(), sim.GetShowPlayerMarkers()};
    };
    m->Step();
    EXPECT_EQ(flags(), (std::array<bool, 4>{true, false, true, true}));
    PlatformServices& services = *m->app->GetPlatformServices();
    const int32_t user = services.GetActiveUser();
    for (const auto& [key, value] : {std::pair{50, 0}, {51, 7}, {52, 0}, {53, 0}})
    {
        services.SetInt(user, key, value);
    }
    m->Step();
    EXPECT_EQ(flags(), (std::array<bool, 4>{false, true, false, false}));
}

TEST_F(InGameStateTest, ACinematicBlocksThePlayersInputWhileItRuns)
{
    EnterLevel();
    m->Step();
    const int32_t block = m->slots().GetInputBlock();
    p->Sim().SetCinematic(true);
    m->Steps(2);
    EXPECT_EQ(m->slots().GetInputBlock(), block + 1);
    p->Sim().SetCinematic(false);
    m->Step();
    EXPECT_EQ(m->slots().GetInputBlock(), block);
}

TEST_F(InGameStateTest, DropInSpawnsOnlyInTheMainPhase)
{
    EnterLevel();
    InGameState& state = p->State();
    m->Step({Press(ControllerButton::FaceDown, 0)});
    m->Step({Release(ControllerButton::FaceDown, 0)});
    m->Steps(3);
    ASSERT_TRUE(m->slots().IsLocal(1));
    for (int32_t phase : {InGameSubStateId::Death, InGameSubStateId::FadeOut})
    {
        SCOPED_TRACE(phase);
        m->InStep([&] { state.GetSubStates().SetNextState(phase); });
        m->Step();
        ASSERT_EQ(state.GetCurrentSubStateId(), phase);
        state.OnCharacterConfirmed(1);
        EXPECT_EQ(m->slots().GetEntityId(1), 0);
    }
    m->InStep([&] { state.GetSubStates().SetNextState(InGameSubStateId::Main); });
    m->Step();
    p->ChooseCharacter(0);
    ASSERT_TRUE(m->slots().HasCharacter(1));
    Entity* second = p->PlayerEntity(1);
    ASSERT_NE(second, nullptr);
    // Beside the first, not onto it.
    EXPECT_NEAR(std::fabs(second->GetPosition().x - p->PlayerEntity(0)->GetPosition().x),
                kStartSpacing, 0.75f);
    // A removed player's character leaves the level with it.
    const uint16_t id = m->slots().GetEntityId(1);
    m->InStep([&] { state.OnPlayerRemoved(1); });
    EXPECT_EQ(m->slots().GetEntityId(1), 0);
    m->Step();
    EXPECT_EQ(p->Sim().GetEntity(id), nullptr);
}

TEST_F(InGameStateTest, TreasureAndBossIntroMessagesActOnlyFromTheHost)
{
    const EntityTemplate* treasure =
        p->loader->AddEntity("DATA:Entities\\Fixture\\Treasure.entity",
                             ObjectRecord({{ExtensionType::TreasureInfo, []
                                            {
                                                formats::TreasureInfoRecord info;
                                                info.value = 3;
                                                return formats::BuildTreasureInfoRecord(info);
                                            }()}}));
    const EntityTemplate* worthless = p->loader->AddEntity(
        "DATA:Entities\\Fixture\\Worthless.entity", ObjectRecord({kPersistent}));
    EnterLevel();
    RecordingOverlays& overlays = RecordOverlays();
    InGameState& state = p->State();
    // A treasure this machine could read but has not needed yet.
    const uint32_t unloaded =
        p->loader
            ->AddEntity(
                "DATA:Entities\\Fixture\\Unread.entity",
                ObjectRecord({{ExtensionType::TreasureInfo, formats::BuildTreasureInfoRecord({})}}),
                true)
            ->GetFilenameId();
    ASSERT_FALSE(p->loader->IsLoaded(TemplateType::Entity, unloaded));
    struct Case
    {
        uint8_t client;
        uint32_t id;
        int32_t treasures;
        size_t queued;
    };
    const Case cases[] = {
        {1, treasure->GetFilenameId(), 0, 0},
        {0, unloaded, 0, 0},
        {0, worthless->GetFilenameId(), 0, 0},
        {0, treasure->GetFilenameId(), 3, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "client " << int(c.client) << " id " << c.id);
        m->slots().GetSlot(0)->GetProgress().SetTreasures(0);
        overlays.treasures.clear();
        state.OnNetEvent(NetEvent(c.client, std::make_shared<HostGameCollectTreasure>(c.id)));
        EXPECT_EQ(m->slots().GetTreasures(0), c.treasures);
        EXPECT_EQ(overlays.treasures.size(), c.queued);
    }
    // A peer's id never makes this machine load a template.
    EXPECT_FALSE(p->loader->IsLoaded(TemplateType::Entity, unloaded));

    state.OnNetEvent(NetEvent(2, std::make_shared<HostSimulationShowBossIntro>(7u, 12, 3.0f)));
    EXPECT_TRUE(overlays.intros.empty());
    state.OnNetEvent(NetEvent(0, std::make_shared<HostSimulationShowBossIntro>(7u, 12, 3.0f)));
    EXPECT_EQ(overlays.intros, (std::vector<RecordingOverlays::Intro>{{7u, 12, 3.0f}}));

    // The host's own callback broadcasts; the loop-back credits this peer.
    state.CollectTreasure(treasure);
    m->Steps(2);
    EXPECT_EQ(m->slots().GetTreasures(0), 6);
    EXPECT_EQ(m->online->GetCollectedTreasures().size(), 1u);
}

TEST_F(InGameStateTest, ListenerOperationsAnswerForThePlayerAndDefaultsForAnyOtherEntity)
{
    EnterLevel();
    InGameState& state = p->State();
    PlayerSlots& slots = m->slots();
    const uint16_t player = slots.GetEntityId(0);
    ASSERT_NE(player, 0);
    CharacterProgress& progress = slots.GetSlot(0)->GetProgress();
    progress.SetCoins(40);
    progress.SetTreasures(2);
    progress.SetUpgradeLevel(0, 3);
    progress.SetUpgradeLevel(1, 1);
    progress.SetUpgradeLevel(2, 2);
    const uint32_t flask = IdOf("DATA:CONSUMABLES\\FLASK.CONSUMABLE");
    progress.SetConsumableCount(flask, 1);

    // What the player's own entity is told.
    EXPECT_EQ(state.GetPlayerSlotOfEntity(player), 0);
    EXPECT_EQ(state.GetUpgradeLevel(player, 0), 3);
    EXPECT_EQ(state.GetPlayerLevel(player), 7);
    EXPECT_EQ(state.GetCoins(player), 40);
    EXPECT_EQ(state.GetTreasures(player), 2);
    EXPECT_EQ(state.GetConsumableCount(player, flask), 1);
    EXPECT_FALSE(state.IsRemotePlayerReady(player));
    EXPECT_EQ(state.CountLivingPlayers(), 1);
    EXPECT_TRUE(state.CanAffordUpgrade(player));
    EXPECT_TRUE(state.ExchangeTreasure(player, 5));
    EXPECT_EQ(state.GetCoins(player), 45);
    EXPECT_EQ(state.GetTreasures(player), 1);
    state.UseConsumable(player, flask, 5);
    EXPECT_EQ(state.GetConsumableCount(player, flask), 0);
    // Coins stop at 9999 while the statistic still counts them.
    progress.SetCoins(9999);
    const int32_t collected =
        progress.GetStatistic(CharacterProgress::Statistic::CoinsCollected, 0);
    state.AddCoins(player, 10);
    EXPECT_EQ(state.GetCoins(player), 9999);
    EXPECT_EQ(progress.GetStatistic(CharacterProgress::Statistic::CoinsCollected, 0),
              collected + 10);
    for (int32_t track = 0; track < 3; ++track)
    {
        progress.SetUpgradeLevel(track, CharacterProgress::kMaxUpgradeLevel);
    }
    progress.SetTreasures(99);
    EXPECT_FALSE(state.CanAffordUpgrade(player));

    // Any other entity: every default, nothing changed.
    const CharacterProgress before = progress;
    const int32_t pane = slots.GetSlot(0)->GetPanel().GetRequestedPane();
    const std::vector<const GameTemplate*> items{
        p->loader->GetTemplate(TemplateType::Equipment, progress.GetEquipped(0))};
    for (const uint16_t other : {uint16_t(0), uint16_t(999)})
    {
        SCOPED_TRACE(other);
        EXPECT_EQ(state.GetPlayerSlotOfEntity(other), -1);
        EXPECT_EQ(state.GetUpgradeLevel(other, 0), 0);
        EXPECT_EQ(state.GetPlayerLevel(other), 0);
        EXPECT_FALSE(state.IsRemotePlayerReady(other));
        EXPECT_FALSE(state.CanTakeConsumable(other, flask, 1));
        EXPECT_FALSE(state.GiveConsumable(other, flask, 1));
        EXPECT_EQ(state.GetConsumableCount(other, flask), 0);
        state.UseConsumable(other, flask, 1);
        state.AddCoins(other, 100);
        state.AwardKill(other);
        EXPECT_EQ(state.GetCoins(other), -1);
        EXPECT_EQ(state.GetTreasures(other), -1);
        state.OpenEquipmentStore(other, 1, nullptr);
        state.OpenUpgradeStore(other, 1);
        state.OpenAchievements(other, 1);
        state.OpenConsumableStore(other, 1, nullptr);
        EXPECT_FALSE(state.StoreHasNewItems(other, nullptr));
        EXPECT_FALSE(state.CanAffordUpgrade(other));
        EXPECT_FALSE(state.ExchangeTreasure(other, 100));
        EXPECT_FALSE(state.OwnsAnyItem(other, items));
        state.ShowPlayerNotification(other, "text", 0, 1.0f);
        EXPECT_EQ(progress, before);
        EXPECT_EQ(slots.GetSlot(0)->GetPanel().GetRequestedPane(), pane);
    }

    // The voyage's values.
    m->online->SetTier(5);
    EXPECT_EQ(state.GetTier(), 5);
    EXPECT_EQ(state.ToggleTier(), 1);
    EXPECT_EQ(state.ToggleTier(), 2);
    const int32_t progressBefore = m->online->GetVoyageProgress();
    state.ChangeVoyageProgress(2);
    EXPECT_EQ(m->online->GetVoyageProgress(), progressBefore + 2);
    state.SetMusic(77);
    EXPECT_EQ(state.GetMusicId(), 77);
    state.ResetMusic();
    EXPECT_EQ(state.GetMusicId(), static_cast<int32_t>(Destination(kTutorial)->musicEvent));
    EXPECT_FALSE(state.IsAwardShowing());

    // The upgrade statue and the trophy wall open the player's panes.
    state.OpenUpgradeStore(player, 5);
    EXPECT_EQ(slots.GetSlot(0)->GetPanel().GetRequestedPane(), PaneId::Upgrade);
    state.OpenAchievements(player, 6);
    EXPECT_EQ(slots.GetSlot(0)->GetPanel().GetRequestedPane(), PaneId::Achievement);
}

TEST_F(InGameStateTest, AStoreHasNewItemsByItsKindsRules)
{
    EnterLevel();
    InGameState& state = p->State();
    PlayerSlots& slots = m->slots();
    const uint16_t player = slots.GetEntityId(0);
    CharacterProgress& progress = slots.GetSlot(0)->GetProgress();
    const int32_t character = slots.GetCharacter(0);
    auto item = [&](uint32_t id, int32_t type, bool flag, const EquipmentTemplate* needs)
    {
        auto made = std::make_unique<EquipmentTemplate>();
        made->SetFilenameId(id);
        made->itemType = type;
        made->characterClass = character;
        made->storeFlag = flag;
        made->requiredItem = needs;
        return p->loader->Add(std::move(made));
    };
    // Of kind 77, which nothing else is: a first item, one that needs it,
    // one kept out of the store; and one of kind 78 only a list offers.
    const EquipmentTemplate* first = item(0x6001, 77, true, nullptr);
    const EquipmentTemplate* second = item(0x6002, 77, true, first);
    const EquipmentTemplate* kept = item(0x6003, 77, false, nullptr);
    const EquipmentTemplate* special = item(0x6004, 78, false, nullptr);
    StoreExtensionTemplate byKind;
    byKind.categories = {77};
    StoreExtensionTemplate listed;
    listed.equipment = {special};

    EXPECT_TRUE(state.StoreHasNewItems(player, &byKind)); // the first, unseen
    progress.MarkSeen(first->GetFilenameId());
    // The second's prerequisite is not owned; the kept one is neither
    // flagged for the store nor owned.
    EXPECT_FALSE(state.StoreHasNewItems(player, &byKind));
    progress.AddOwned(first->GetFilenameId());
    EXPECT_TRUE(state.StoreHasNewItems(player, &byKind));
    progress.MarkSeen(second->GetFilenameId());
    EXPECT_FALSE(state.StoreHasNewItems(player, &byKind));
    progress.AddOwned(kept->GetFilenameId());
    EXPECT_TRUE(state.StoreHasNewItems(player, &byKind)); // owned counts as offered
    progress.MarkSeen(kept->GetFilenameId());
    EXPECT_FALSE(state.StoreHasNewItems(player, &byKind));
    // Listed explicitly, an item needs no store flag.
    EXPECT_TRUE(state.StoreHasNewItems(player, &listed));
    progress.MarkSeen(special->GetFilenameId());
    EXPECT_FALSE(state.StoreHasNewItems(player, &listed));

    // Consumables: with none listed, every consumable template is offered.
    std::vector<GameTemplate*> all;
    p->loader->GetAll(TemplateType::Consumable, all);
    for (const GameTemplate* known : all)
    {
        progress.MarkSeen(known->GetFilenameId());
    }
    auto consumable = [&](uint32_t id, bool enabled, const EquipmentTemplate* needs)
    {
        auto made = std::make_unique<ConsumableTemplate>();
        made->SetFilenameId(id);
        made->storeFlag = enabled;
        if (needs != nullptr)
        {
            made->requiredItems = {needs};
        }
        return p->loader->Add(std::move(made));
    };
    const EquipmentTemplate* key = item(0x6005, 79, true, nullptr);
    progress.MarkSeen(key->GetFilenameId());
    const ConsumableTemplate* disabled = consumable(0x6101, false, nullptr);
    const ConsumableTemplate* locked = consumable(0x6102, true, key);
    StoreExtensionTemplate everything;
    everything.kind = StoreExtensionTemplate::Consumables;
    EXPECT_FALSE(state.StoreHasNewItems(player, &everything));
    progress.AddOwned(key->GetFilenameId());
    EXPECT_TRUE(state.StoreHasNewItems(player, &everything));
    progress.MarkSeen(locked->GetFilenameId());
    EXPECT_FALSE(state.StoreHasNewItems(player, &everything));
    StoreExtensionTemplate some;
    some.kind = StoreExtensionTemplate::Consumables;
    some.consumables = {disabled};
    EXPECT_FALSE(state.StoreHasNewItems(player, &some));
    const ConsumableTemplate* fresh = consumable(0x6103, true, nullptr);
    some.consumables = {fresh};
    EXPECT_TRUE(state.StoreHasNewItems(player, &some));
    // The other kinds have nothing new.
    StoreExtensionTemplate upgrades;
    upgrades.kind = StoreExtensionTemplate::Upgrades;
    upgrades.consumables = {fresh};
    EXPECT_FALSE(state.StoreHasNewItems(player, &upgrades));
}

TEST_F(InGameStateTest, TheSelectPaneBrowsesPastReservedCharactersFlipsForOthersAndConfirms)
{
    EnterLevel();
    PlayerSlots& slots = m->slots();
    const int32_t reserved = slots.GetCharacter(0);
    // A pad joins the level: its pane opens on a free character.
    m->Step({Press(ControllerButton::FaceDown, 0)});
    m->Step({Release(ControllerButton::FaceDown, 0)});
    m->Steps(3);
    ASSERT_TRUE(slots.IsLocal(1));
    ASSERT_TRUE(slots.GetSlot(1)->GetPanel().IsPane(PaneId::SelectCharacter));
    auto* pane = dynamic_cast<SelectCharacterPane*>(
        slots.GetSlot(1)->GetPanel().GetPane(PaneId::SelectCharacter));
    ASSERT_NE(pane, nullptr);
    EXPECT_NE(slots.GetDisplayedCharacter(1), reserved);
    // Browsing either way passes the reserved character by; each step turns
    // the picture over 0.2 s, showing the new one from half-way.
    std::set<int32_t> browsed;
    for (const int32_t button :
         {ControllerButton::DPadRight, ControllerButton::DPadRight, ControllerButton::DPadRight,
          ControllerButton::DPadLeft, ControllerButton::DPadLeft})
    {
        const int32_t before = slots.GetDisplayedCharacter(1);
        m->Step({Press(button, 0)});
        m->Step({Release(button, 0)});
        const int32_t now = slots.GetDisplayedCharacter(1);
        EXPECT_NE(now, reserved);
        EXPECT_NE(now, before);
        EXPECT_TRUE(pane->IsFlipping());
        m->Steps(12);
        EXPECT_FALSE(pane->IsFlipping());
        EXPECT_EQ(pane->GetShownCharacter(), now);
        browsed.insert(now);
    }
    EXPECT_EQ(browsed.size(), 3u);
    // A asks the host for the shown character, which then becomes the slot's.
    const int32_t chosen = slots.GetDisplayedCharacter(1);
    m->Step({Press(ControllerButton::FaceDown, 0)});
    m->Step({Release(ControllerButton::FaceDown, 0)});
    m->Steps(3);
    EXPECT_EQ(slots.GetCharacter(1), chosen);

    // Another machine's player browsing: the picture turns by itself and
    // shows what they browse from half-way through the 0.2 s.
    PlayerSlot& remote = *slots.GetSlot(2);
    remote.Occupy(PlayerSlot::kRemote, 1, -1, "Remote");
    m->Step();
    auto* remotePane =
        dynamic_cast<SelectCharacterPane*>(remote.GetPanel().GetPane(PaneId::SelectCharacter));
    ASSERT_NE(remotePane, nullptr);
    ASSERT_TRUE(remote.GetPanel().IsPane(PaneId::SelectCharacter));
    m->Steps(15);
    const int32_t first = remotePane->GetShownCharacter();
    int32_t other = 0;
    while (other == first || other == reserved || other == chosen)
    {
        ++other;
    }
    remote.SetRemoteState(other, CharacterProgress(other));
    m->Step();
    EXPECT_TRUE(remotePane->IsFlipping());
    m->Steps(4);
    EXPECT_EQ(remotePane->GetShownCharacter(), first);
    m->Steps(4);
    EXPECT_EQ(remotePane->GetShownCharacter(), other);
    EXPECT_TRUE(remotePane->IsFlipping());
    m->Steps(5);
    EXPECT_FALSE(remotePane->IsFlipping());
}

TEST_F(InGameStateTest, ListenerOperationsThatChangeThePlayerOrReachEveryPeer)
{
    EnterLevel();
    RecordingOverlays& overlays = RecordOverlays();
    InGameState& state = p->State();
    PlayerSlots& slots = m->slots();
    const uint16_t player = slots.GetEntityId(0);
    CharacterProgress& progress = slots.GetSlot(0)->GetProgress();
    // Consumables up to their maximum (3 flasks), never past it.
    const uint32_t flask = IdOf("DATA:CONSUMABLES\\FLASK.CONSUMABLE");
    progress.SetConsumableCount(flask, 1);
    EXPECT_TRUE(state.CanTakeConsumable(player, flask, 1));
    EXPECT_TRUE(state.GiveConsumable(player, flask, 5));
    EXPECT_EQ(state.GetConsumableCount(player, flask), 3);
    EXPECT_FALSE(state.CanTakeConsumable(player, flask, 1));
    EXPECT_FALSE(state.GiveConsumable(player, flask, 1));
    EXPECT_EQ(state.GetConsumableCount(player, flask), 3);
    EXPECT_FALSE(state.CanTakeConsumable(player, IdOf("DATA:CONSUMABLES\\NONE.CONSUMABLE"), 1));
    EXPECT_FALSE(state.CanTakeConsumable(player, 0, 1));
    // Coins grow by the equipment's coin bonus, truncated: 10 with 25 % is
    // 12, counted in the statistic too.
    formats::EquipmentRecord lucky;
    lucky.stats = {{50, 0, 25.0f}};
    const EquipmentTemplate* charm =
        p->loader->AddEquipment("DATA:Equipment\\Fixture\\Charm.equipment", lucky);
    slots.GrantItem(0, charm->GetFilenameId());
    m->InStep([&] { slots.Equip(0, charm); });
    ASSERT_EQ(slots.GetEquipped(0, 0), charm);
    progress.SetCoins(100);
    const int32_t collected = slots.GetStat(0, 2, CharacterProgress::kCurrentRow);
    state.AddCoins(player, 10);
    EXPECT_EQ(state.GetCoins(player), 112);
    EXPECT_EQ(slots.GetStat(0, 2, CharacterProgress::kCurrentRow), collected + 12);
    // A kill by the local player counts for it.
    const int32_t kills = slots.GetStat(0, 1, CharacterProgress::kCurrentRow);
    state.AwardKill(player);
    EXPECT_EQ(slots.GetStat(0, 1, CharacterProgress::kCurrentRow), kills + 1);
    // The owned-item test and the player's notification.
    const EquipmentTemplate* owned =
        p->loader->AddEquipment("DATA:Equipment\\Fixture\\Ring.equipment");
    const EquipmentTemplate* other =
        p->loader->AddEquipment("DATA:Equipment\\Fixture\\Cup.equipment");
    slots.GrantItem(0, owned->GetFilenameId());
    EXPECT_FALSE(state.OwnsAnyItem(player, {other}));
    EXPECT_TRUE(state.OwnsAnyItem(player, {nullptr, owned}));
    EXPECT_FALSE(state.OwnsAnyItem(player, {}));
    state.ShowPlayerNotification(player, "Mind the gap", 1, 2.0f);
    EXPECT_TRUE(slots.GetSlot(0)->GetPanel().GetNotification().IsBlocking());

    // A god shrine's door mask reaches the players through the session and
    // then counts in the progress masks the level tests.
    EXPECT_FALSE(state.TestProgressMask(0x10u, 0x1u, false));
    state.UnlockDoor(0x10u, 0x1u);
    m->Steps(3);
    EXPECT_EQ(slots.GetUnlockMask(0, 1) & 0x0000'0001'0000'0010ull, 0x0000'0001'0000'0010ull);
    EXPECT_TRUE(state.TestProgressMask(0x10u, 0u, false));
    EXPECT_TRUE(state.TestProgressMask(0u, 0x1u, false));
    EXPECT_FALSE(state.TestProgressMask(0x8u, 0u, false));
    // A boss intro with a puppet goes to every peer, this one too; one
    // without a puppet goes nowhere.
    state.ShowBossIntro(0, 12, 3.0f);
    state.ShowBossIntro(7, 12, 3.0f);
    m->Steps(3);
    EXPECT_EQ(overlays.intros, (std::vector<RecordingOverlays::Intro>{{7u, 12, 3.0f}}));
}

TEST_F(InGameStateTest, TheDeathScreenTakesConfirmAfterFourSecondsAndEndsTheVoyageAfterTen)
{
    EnterLevel();
    InGameState& state = p->State();
    // Every player down: steps until the death screen is current.
    const auto die = [&]
    {
        m->InStep([&] { state.ChooseAfterResult(Simulation::Defeat); });
        for (int i = 0; i < 5 && state.GetCurrentSubStateId() != InGameSubStateId::Death; ++i)
        {
            m->Step();
        }
        EXPECT_EQ(state.GetCurrentSubStateId(), InGameSubStateId::Death);
        return dynamic_cast<InGameDeath*>(state.GetCurrentSubState());
    };
    const auto inGame = [&]
    { return m->online->GetCurrentSubStateId() == SessionSubState::InGame; };

    // Nobody presses: the voyage ends just after 10 s, not before. The
    // player's defeat is counted once.
    const int32_t defeats = m->slots().GetStat(0, 4, CharacterProgress::kCurrentRow);
    InGameDeath* death = die();
    ASSERT_NE(death, nullptr);
    EXPECT_EQ(m->slots().GetStat(0, 4, CharacterProgress::kCurrentRow), defeats + 1);
    m->Steps(595);
    EXPECT_TRUE(inGame());
    EXPECT_TRUE(death->IsPressAShown());
    m->Steps(10);
    EXPECT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::VoyageEnd);

    // Again: confirm held before 4 s does nothing and the prompt is not up
    // yet; once it shows, confirm ends the voyage.
    Reenter();
    ASSERT_TRUE(inGame());
    death = die();
    ASSERT_NE(death, nullptr);
    m->Steps(225);
    m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Steps(8);
    EXPECT_FALSE(death->IsPressAShown());
    m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
    EXPECT_TRUE(inGame());
    m->Steps(10);
    EXPECT_TRUE(death->IsPressAShown());
    EXPECT_TRUE(inGame());
    m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    m->Steps(2);
    EXPECT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::VoyageEnd);
}

TEST_F(InGameStateTest, TheInGameMenuOpensOnlyInTheMainPhaseWithNoOverlayShowing)
{
    EnterLevel();
    InGameState& state = p->State();
    EXPECT_TRUE(state.AllowsInGameMenu());
    // The real boss intro is on screen for three seconds.
    state.GetOverlays().ShowBossIntro(IdOf("DATA:Puppets\\Boss.puppet"), -1, 3.0f);
    EXPECT_TRUE(state.IsBossIntroShowing());
    EXPECT_FALSE(state.AllowsInGameMenu());
    m->Steps(200);
    EXPECT_FALSE(state.IsBossIntroShowing());
    EXPECT_TRUE(state.AllowsInGameMenu());
    for (int32_t phase : {InGameSubStateId::Death, InGameSubStateId::FadeOut})
    {
        SCOPED_TRACE(phase);
        m->InStep([&] { state.GetSubStates().SetNextState(phase); });
        m->Step();
        EXPECT_FALSE(state.AllowsInGameMenu());
    }
}

// Only the bar's arithmetic: the state's screens come from a machine.
using InGameMainStateTest = OneMachineTest;

TEST_F(InGameMainStateTest, BossBarSumsTheBossesAndItsChangeIndicatorDrains)
{
    m->Start(2);
    auto* main =
        dynamic_cast<InGameMainState*>(p->State().GetSubStates().GetState(InGameSubStateId::Main));
    ASSERT_NE(main, nullptr);
    PooledRenderBuffer buffer;
    auto step = [&](std::vector<std::pair<float, float>> bosses)
    {
        for (auto [health, maximum] : bosses)
        {
            main->AddBossHealth(health, maximum);
        }
        main->Update({}, buffer);
    };
    step({{100.0f, 100.0f}, {50.0f, 50.0f}});
    EXPECT_TRUE(main->IsBossPanelShown());
    EXPECT_FLOAT_EQ(main->GetBossBarWidth(), 520.0f);
    step({{50.0f, 100.0f}, {50.0f, 50.0f}});
    EXPECT_FLOAT_EQ(main->GetBossBarWidth(), 100.0f / 150.0f * 520.0f);
    EXPECT_FLOAT_EQ(main->GetBossChangeWidth(), 520.0f);
    // The indicator waits more than 0.7 s, then shrinks by 100 a second.
    for (int i = 0; i < 42; ++i)
    {
        step({{50.0f, 100.0f}, {50.0f, 50.0f}});
    }
    EXPECT_FLOAT_EQ(main->GetBossChangeWidth(), 520.0f);
    step({{50.0f, 100.0f}, {50.0f, 50.0f}});
    EXPECT_NEAR(main->GetBossChangeWidth(), 520.0f - 100.0f / 60.0f, 1e-3f);
    // A rise takes the indicator along at once.
    step({{100.0f, 100.0f}, {50.0f, 50.0f}});
    EXPECT_FLOAT_EQ(main->GetBossChangeWidth(), 520.0f);
    // No boss alive: hidden in the same step.
    step({});
    EXPECT_FALSE(main->IsBossPanelShown());
    // A go-ahead while it shows starts the 2.5 s again.
    main->ShowGoAhead();
    for (int i = 0; i < 60; ++i)
    {
        step({});
    }
    main->ShowGoAhead();
    EXPECT_FLOAT_EQ(main->GetGoAheadTime(), InGameMainState::kGoAheadSeconds);
}

} // namespace

namespace
{

TEST_F(InGameStateTest, TheHomeDestinationRewardsBossHuntersWithBlueprintsOnce)
{
    const char* const exchange = "DATA:Equipment\\Blueprints\\BP_MISC_COINEXCHANGE.EQUIPMENT";
    const char* const bossRush = "DATA:Equipment\\Blueprints\\BP_MISC_BOSSRUSH.EQUIPMENT";
    const char* const newGame = "DATA:Equipment\\Blueprints\\BP_MISC_NEWGAME.EQUIPMENT";
    const EquipmentTemplate* items[] = {p->loader->AddEquipment(exchange),
                                        p->loader->AddEquipment(bossRush),
                                        p->loader->AddEquipment(newGame)};
    EnterLevel();
    // All five boss bits, not the exchange's bit 28.
    const uint32_t bosses = (1u << 24) | (1u << 25) | (1u << 26) | (1u << 27) | (1u << 29);
    m->slots().UnlockDestinations(0, bosses, 0, 1);
    m->InStep([&] { m->online->SetNextDestination(Destination(kHome)); });
    Reenter();
    auto& overlays = dynamic_cast<InGameOverlaySet&>(p->State().GetOverlays());
    EXPECT_FALSE(m->slots().OwnsItem(0, items[0]));
    EXPECT_TRUE(m->slots().OwnsItem(0, items[1]));
    EXPECT_TRUE(m->slots().OwnsItem(0, items[2]));
    const size_t queued =
        overlays.GetItemAward().GetQueue().size() + (overlays.GetItemAward().IsShowing() ? 1u : 0u);
    EXPECT_EQ(queued, 2u);
    // Back home again: nothing new to give, nothing shown.
    Reenter();
    EXPECT_TRUE(overlays.GetItemAward().GetQueue().empty());
    EXPECT_FALSE(overlays.GetItemAward().IsShowing());
}

// A player who leaves a crew of two through the pause menu has what they
// have stored before their slot goes: in a level the voyage's treasures are
// forfeit first; at home they are kept, and stored all the same (the steps
// they played since the last save were lost with the slot).
TEST_F(InGameStateTest, APlayerWhoLeavesTheCrewHasTheirProgressStoredInALevelAndAtHome)
{
    struct Case
    {
        const char* destination;
        int32_t treasuresStored;
    };
    const Case cases[] = {{kTutorial, 0}, {kHome, 4}};
    EnterLevel();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.destination);
        m->online->SetNextDestination(Destination(c.destination));
        Reenter();
        ASSERT_NO_FATAL_FAILURE(DropInPad());
        m->slots().GetSlot(1)->GetProgress().SetTreasures(4);
        m->Steps(30);
        const int32_t character = m->slots().GetCharacter(1);
        const int32_t played = m->slots().GetStat(1, CharacterProgress::Statistic::StepsPlayed,
                                                  CharacterProgress::kLifetimeRow);
        ASSERT_NE(StoredProgress(character).GetStatistic(CharacterProgress::Statistic::StepsPlayed,
                                                         CharacterProgress::kLifetimeRow),
                  played);
        ASSERT_NO_FATAL_FAILURE(LeaveThroughThePauseMenu());
        const CharacterProgress stored = StoredProgress(character);
        EXPECT_EQ(stored.GetTreasures(), c.treasuresStored);
        EXPECT_EQ(stored.GetStatistic(CharacterProgress::Statistic::StepsPlayed,
                                      CharacterProgress::kLifetimeRow),
                  played);
        m->Steps(3);
        EXPECT_FALSE(m->slots().IsOccupied(1));
        EXPECT_TRUE(m->slots().HasCharacter(0));
    }
}

} // namespace
