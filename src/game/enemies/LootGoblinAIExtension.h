#pragma once
// The loot goblin (extension type 214): a treasure carrier that waits, flees
// from point to point once disturbed (or after a while), drops coins as it
// loses health, and after its flee time teleports away through its own
// state LootGoblinTeleport (35), which removes it. It moves with
// AIMoveToPosition and never takes part in the target assignment.
//
// Record after the extension-template header: version byte (5 only;
// another keeps the defaults), float (unused), float health change per coin
// drop, float flee duration, float teleport duration, float waiting time,
// float retarget interval, int32 coins per drop (kept within 0..100).
//
// A health change of at least the drop threshold drops coins, however it
// came (a blow or healing); a threshold of 0 or less drops none, so that a
// goblin cannot shower coins every step. Coins are spawned on the host, or
// on every peer when the coin template is not replicated. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Vector.h"
#include "game/characters/CharacterState.h"
#include "game/enemies/AIExtensionBase.h"

class LootGoblinAIExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 214;
    static constexpr int32_t kVersion = 5;
    // The most coins one drop spawns.
    static constexpr int32_t kMaxCoinsPerDrop = 100;

    LootGoblinAIExtensionTemplate() : EntityExtensionTemplate(kType) {}

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // LootGoblinTeleport (35).
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    float unused = 1.0f;
    float healthPerDrop = 0.5f;
    float fleeDuration = 12.0f;
    float teleportDuration = 2.0f;
    float waitTime = 5.0f;
    float retargetInterval = 1.0f;
    int32_t coinsPerDrop = 1;
};

class LootGoblinAIExtension : public AIExtensionBase
{
public:
    static constexpr int32_t kType = LootGoblinAIExtensionTemplate::kType;
    static constexpr const char* kCoinPath = "DATA:Entities\\Items\\COIN_SMALL.ENTITY";
    // The goblin's health without a health pool.
    static constexpr float kDefaultHealth = 3.0f;
    // A flee point is reached within this in x (in its lane).
    static constexpr float kArrivalDistance = 1.0f;
    // Flee points lie farther than this from the goblin.
    static constexpr float kFleeDistance = 3.5f;
    static constexpr float kCoinLift = 0.5f;

    enum class Mode : int32_t
    {
        Waiting = 0,
        Fleeing = 1,
        Teleporting = 2,
    };

    LootGoblinAIExtension(Entity* entity, const LootGoblinAIExtensionTemplate* goblinTemplate);

    // The base activation; the health mark starts at the current health.
    void OnActivate() override;
    // On every peer: the mode time and the coin drop; then the base update.
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    // A hit disturbs a waiting goblin and makes it pick a new flee point.
    void HandleEvent(const EntityEvent& event) override;
    int32_t GetTargetWeight() const override { return 1; }
    void CreateAIStates() override;
    void Think() override;

    Mode GetMode() const { return m_mode; }
    float GetModeTime() const { return m_modeTime; }
    float GetLastHealth() const { return m_lastHealth; }
    float GetRetargetTimer() const { return m_retargetTimer; }
    const Vector3& GetFleePoint() const { return m_fleePoint; }
    // Coins this goblin spawned.
    int32_t GetCoinsDropped() const { return m_coinsDropped; }

private:
    float CurrentHealth() const;
    void DropCoins();

    const LootGoblinAIExtensionTemplate* m_template;
    Vector3 m_fleePoint;
    float m_lastHealth = kDefaultHealth;
    float m_retargetTimer = 0.0f;
    Mode m_mode = Mode::Waiting;
    float m_modeTime = 0.0f;
    int32_t m_coinsDropped = 0;
};

// The goblin's exit: it brakes where it stands, plays "Teleport" and is
// removed once the template's teleport duration has passed.
class LootGoblinTeleport : public CharacterState
{
public:
    static constexpr int32_t kId = 35;
    // Without the goblin's template.
    static constexpr float kDefaultDuration = 2.0f;

    explicit LootGoblinTeleport(Entity* entity);
    int32_t GetId() const override { return kId; }
    void OnEnter() override { m_timer = 0.0f; }
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    float GetTimer() const { return m_timer; }

private:
    const LootGoblinAIExtensionTemplate* m_template;
    float m_timer = 0.0f;
};

ExtensionTemplateCreator GetLootGoblinAIExtensionTemplateCreator();
