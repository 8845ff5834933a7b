#pragma once
// The in-game state's side of a simulation: the simulation calls back
// through this interface for everything that belongs to the players' slots
// and progress. The in-game state implements it; tests use a small fake.
// Main thread only.
#include <cstdint>

class GameTemplate;

class SimulationListener
{
public:
    static constexpr int32_t kNoPlayerSlot = 255;

    virtual ~SimulationListener() = default;
    // The slot 0-2 that owns the entity; above 2 when none.
    virtual int32_t GetPlayerSlot(uint16_t entityId) = 0;
    virtual int32_t GetUpgradeLevel(uint16_t entityId, int32_t track) = 0;
    virtual int32_t GetCharacterLevel(uint16_t entityId) = 0;
    virtual bool ShowsRemotePlayerIndicator(uint16_t entityId) = 0;
    virtual int32_t GetPlayersInPlay() = 0;
    virtual int32_t GetConsumableCount(uint16_t entityId, uint32_t consumableId) = 0;
    virtual void RemoveConsumable(uint16_t entityId, uint32_t consumableId, int32_t count) = 0;
    virtual void AddCoins(uint16_t entityId, int32_t amount) = 0;
    virtual void OnEnemyKilled(uint16_t killerId) = 0;
    virtual int32_t GetCoins(uint16_t entityId) = 0;
    virtual void ShowBossHealth(float health, float maximum) = 0;
    virtual bool TestProgressFlags(uint32_t lowMask, uint32_t highMask, int32_t index) = 0;
    // The equipment template (template type 7).
    virtual bool AwardEquipment(const GameTemplate* equipment) = 0;
    virtual bool IgnoresPlayerHits() = 0;
};
