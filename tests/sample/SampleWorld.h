#pragma once
// The sample data as the game plays it, for the tests of this folder: the
// archive that the sample_data target puts beside this executable, opened as
// the process's file system; the game's registrations; a template loader
// over every template of the archive; and a simulation of the level the
// data's own lane pieces lay down, stepped as the in-game state steps it
// (the players' input is updated after each step, so a new press lasts one
// step).
//
// Until the level code is built into the game, the level is four flat lanes
// of the sample ground from x 0 to 40, the camera starting at x 20.
//
// The archive, the registrations and the loader are process-wide and kept
// for the whole run: open them once with SampleData::Open. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Vector.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/simulation/LevelInterfaces.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"
#include "sample/SampleBossScripts.h"
#include "support/RecordingRenderBuffer.h"
#include "support/TestClock.h"

class Entity;
class EntityTemplate;
class PhysicsExtension;

namespace sampletest
{

class SampleData
{
public:
    // Opens the archive beside the executable, registers what the game
    // registers at start-up and loads every template; false when the
    // archive is missing. Later calls answer from the first.
    static bool Open();
    static GameTemplateLoader& Loader();
    static const EntityTemplate* EntityTemplateOf(const std::string& path);
    static uint32_t IdOf(const std::string& path);
};

// The fixture of this folder's tests: the sample data, opened once.
class SampleDataTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(SampleData::Open()); }
};

// The game flow's side: every warrior is well along (upgrade level 5,
// character level 10) and holds three of every consumable, unless a count
// is set.
class SampleListener : public SimulationListener
{
public:
    int32_t GetPlayerSlotOfEntity(uint16_t entityId) override;
    int32_t GetUpgradeLevel(uint16_t, int32_t) override { return upgradeLevel; }
    int32_t GetPlayerLevel(uint16_t) override { return characterLevel; }
    bool IsRemotePlayerReady(uint16_t) override { return false; }
    int32_t CountLivingPlayers() override { return static_cast<int32_t>(slots.size()); }
    bool CanTakeConsumable(uint16_t entityId, uint32_t consumableId, int32_t count) override
    {
        return GetConsumableCount(entityId, consumableId) >= count;
    }
    bool GiveConsumable(uint16_t entityId, uint32_t consumableId, int32_t count) override
    {
        counts[{entityId, consumableId}] = GetConsumableCount(entityId, consumableId) + count;
        return true;
    }
    int32_t GetConsumableCount(uint16_t entityId, uint32_t consumableId) override;
    void UseConsumable(uint16_t entityId, uint32_t consumableId, int32_t count) override;
    void AddCoins(uint16_t entityId, int32_t amount) override { coins[entityId] += amount; }
    void AwardKill(uint16_t killerId) override { kills.push_back(killerId); }
    void SeeBlows(uint16_t attackerId, int32_t blows) override { blowsSeen[attackerId] += blows; }
    int32_t GetCoins(uint16_t entityId) override;
    int32_t GetTreasures(uint16_t) override { return 0; }
    void CollectTreasure(const EntityTemplate* treasure) override { treasures.push_back(treasure); }
    const std::vector<const EntityTemplate*>& GetCollectedTreasures() override { return treasures; }
    // The last report (one boss at a time in these tests).
    void AddBossHealth(float health, float maximum) override
    {
        bossHealth = health;
        bossMaximum = maximum;
    }
    void ShowBossIntro(uint32_t, int32_t, float) override {}
    void OpenEquipmentStore(uint16_t player, uint16_t,
                            const EntityExtensionTemplate* store) override
    {
        storesOpened.push_back({player, store});
    }
    void OpenUpgradeStore(uint16_t, uint16_t) override {}
    void OpenAchievements(uint16_t, uint16_t) override {}
    void OpenConsumableStore(uint16_t player, uint16_t,
                             const EntityExtensionTemplate* store) override
    {
        storesOpened.push_back({player, store});
    }
    bool StoreHasNewItems(uint16_t, const EntityExtensionTemplate*) override { return false; }
    bool CanAffordUpgrade(uint16_t) override { return false; }
    bool ExchangeTreasure(uint16_t, int32_t) override { return false; }
    void SetMusic(uint32_t musicId) override { music = musicId; }
    void ResetMusic() override { music = 0; }
    void UnlockDoor(uint32_t, uint32_t) override {}
    bool TestProgressMask(uint32_t, uint32_t, bool) override { return false; }
    bool OwnsAnyItem(uint16_t, const std::vector<const GameTemplate*>&) override { return false; }
    bool ShowItemAward(const GameTemplate*) override { return true; }
    void ChangeVoyageProgress(int32_t) override {}
    int32_t GetTier() override { return 1; }
    int32_t ToggleTier() override { return 1; }
    void ShowPlayerNotification(uint16_t, const std::string& text, int32_t, float) override
    {
        notifications.push_back(text);
    }
    void ShowGoAhead() override {}
    bool IsAwardShowing() override { return false; }

    int32_t upgradeLevel = 5;
    int32_t characterLevel = 10;
    // Player entity -> slot 0-2.
    std::map<uint16_t, int32_t> slots;
    // (entity, consumable) -> count; absent pairs hold `defaultCount`.
    std::map<std::pair<uint16_t, uint32_t>, int32_t> counts;
    int32_t defaultCount = 3;
    std::map<uint16_t, int32_t> coins;
    std::vector<uint16_t> kills;
    // Another machine's attacker -> the blows of it seen here.
    std::map<uint16_t, int32_t> blowsSeen;
    std::vector<const EntityTemplate*> treasures;
    // The stores opened, by the player who used them, with the store's
    // record.
    std::vector<std::pair<uint16_t, const EntityExtensionTemplate*>> storesOpened;
    float bossHealth = -1.0f;
    float bossMaximum = -1.0f;
    // The music track the level flow asked for; 0 for the destination's own.
    uint32_t music = 0;
    // The texts shown in the players' panels, in order.
    std::vector<std::string> notifications;
};

class SampleVoyage : public IVoyageDescription
{
public:
    uint16_t GetId() const override { return 41; }
    bool StartsOnLongboat() const override { return false; }
    int32_t GetDifficulty() const override { return difficulty; }
    uint64_t GetProgressMask(int32_t) const override { return 0; }

    int32_t difficulty = 1;
};

// One simulation of the level, hosted on this machine alone.
class SampleWorld
{
public:
    SampleWorld();
    ~SampleWorld();
    SampleWorld(const SampleWorld&) = delete;
    SampleWorld& operator=(const SampleWorld&) = delete;

    // Spawns the template and runs one step so that it is active; null when
    // the template is missing or the spawn failed. A player's warrior gets
    // the next slot and its input updated after every step.
    Entity* Spawn(const std::string& path, const Vector3& at);
    Entity* SpawnPlayer(const std::string& path, const Vector3& at);
    // Steps until the entity stands on the floor (at most `limit` steps).
    bool Settle(Entity& entity, int32_t limit = 120);
    void Step(int32_t steps = 1);

    Simulation& operator*() { return *m_simulation; }
    Simulation* operator->() { return m_simulation.get(); }

    // Nothing of the simulation reads the real clock.
    fjtest::TestClock clock;
    SampleListener listener;
    SampleVoyage voyage;
    // What the last steps sent to the renderer; cleared before each step
    // unless `keepCommands` is set.
    fjtest::RecordingRenderBuffer buffer;
    bool keepCommands = false;

private:
    std::unique_ptr<Simulation> m_simulation;
    std::vector<uint16_t> m_players;
};

// Ends a level hosted by a test: the simulation ends (its render objects
// removed through the buffer) and goes, and the level factory is unset.
void EndHostedLevel(std::unique_ptr<Simulation>& simulation, fjtest::RecordingRenderBuffer& buffer);

// The level every simulation of this folder plays: the flat lanes above,
// with the level code's attack patterns. Set it before a simulation is
// built (SampleWorld does).
const SimulationLevelFactory& SampleLevel();

// A warrior driven by a script, one Drive a step: it walks to the nearest
// living enemy of the list, changes to its lane and taps X whenever it is
// within reach; an enemy that blocks gets the charged blow (Y), let go in
// its strong window, which breaks a block; below half its health it drinks
// a flask (LB). With no enemy it stands.
class ScriptedWarrior
{
public:
    ScriptedWarrior(Simulation& simulation, uint16_t warrior, float reach)
        : m_simulation(simulation), m_warrior(warrior), m_reach(reach)
    {
    }
    void Drive(const std::vector<uint16_t>& enemies);
    // Walks along x toward `x` (stopping within half a unit), fighting
    // nothing.
    void WalkTo(float x);
    uint16_t GetId() const { return m_warrior; }

private:
    Simulation& m_simulation;
    uint16_t m_warrior;
    float m_reach;
    int32_t m_tap = 0;
    int32_t m_charge = 0;
    int32_t m_drinkWait = 0;
};

// Controller shorthands.
// The button that starts combo nodes of that input kind (1-12), -1 for none.
int32_t ButtonOfInputKind(int32_t inputKind);
void Hold(Entity& entity, int32_t button);
void Release(Entity& entity, int32_t button);
PhysicsExtension* BodyOf(const Entity& entity);
int32_t StateOf(const Entity& entity);
float HealthOf(const Entity& entity);

} // namespace sampletest
