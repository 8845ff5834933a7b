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

#include "core/Vector.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/simulation/LevelInterfaces.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"
#include "support/RecordingRenderBuffer.h"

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

// The game flow's side: every warrior is well along (upgrade level 5,
// character level 10) and holds three of every consumable, unless a count
// is set.
class SampleListener : public SimulationListener
{
public:
    int32_t GetPlayerSlot(uint16_t entityId) override;
    int32_t GetUpgradeLevel(uint16_t, int32_t) override { return upgradeLevel; }
    int32_t GetCharacterLevel(uint16_t) override { return characterLevel; }
    bool ShowsRemotePlayerIndicator(uint16_t) override { return false; }
    int32_t GetPlayersInPlay() override { return static_cast<int32_t>(slots.size()); }
    int32_t GetConsumableCount(uint16_t entityId, uint32_t consumableId) override;
    void RemoveConsumable(uint16_t entityId, uint32_t consumableId, int32_t count) override;
    void AddCoins(uint16_t entityId, int32_t amount) override { coins[entityId] += amount; }
    void OnEnemyKilled(uint16_t killerId) override { kills.push_back(killerId); }
    int32_t GetCoins(uint16_t entityId) override;
    void ShowBossHealth(float health, float maximum) override
    {
        bossHealth = health;
        bossMaximum = maximum;
    }
    bool TestProgressFlags(uint32_t, uint32_t, int32_t) override { return false; }
    bool AwardEquipment(const GameTemplate*) override { return true; }
    bool IgnoresPlayerHits() override { return false; }

    int32_t upgradeLevel = 5;
    int32_t characterLevel = 10;
    // Player entity -> slot 0-2.
    std::map<uint16_t, int32_t> slots;
    // (entity, consumable) -> count; absent pairs hold `defaultCount`.
    std::map<std::pair<uint16_t, uint32_t>, int32_t> counts;
    int32_t defaultCount = 3;
    std::map<uint16_t, int32_t> coins;
    std::vector<uint16_t> kills;
    float bossHealth = -1.0f;
    float bossMaximum = -1.0f;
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

// The level every simulation of this folder plays: the flat lanes above,
// with the level code's attack patterns. Set it before a simulation is
// built (SampleWorld does).
const SimulationLevelFactory& SampleLevel();

// Controller shorthands.
// The button that starts combo nodes of that input kind (1-12), -1 for none.
int32_t ButtonOfInputKind(int32_t inputKind);
void Hold(Entity& entity, int32_t button);
void Release(Entity& entity, int32_t button);
PhysicsExtension* BodyOf(const Entity& entity);
int32_t StateOf(const Entity& entity);
float HealthOf(const Entity& entity);

} // namespace sampletest
