#pragma once
// A pickup (extension type 22): coins, health, a consumable such as a key, a
// treasure, a piece of equipment, or any mix of them, lying in the level.
// Players take it by touching it, or it flies toward the nearest player when
// it attracts. The owner decides who takes it; the reward is paid by the
// template's ApplyPickup: at once for a pickup every peer runs its own copy
// of; else on the host as it decides, and on every other peer when the
// host's HostSimulationPickedUp arrives (the simulation hands it to
// ApplyPickup, and lets the host's own copy pass), so each peer pays its own
// local players exactly once, the host's too when its level ends in the step
// it decides. A pickup nobody takes blinks for its last seconds and
// disappears.
//
// Record after the extension-template header: version byte (3 or 4; any
// other keeps the defaults), float lifetime, float blink time, int32 coins,
// int32 consumable count, the consumable path, float pickup delay, float
// attract strength, float attract radius, float pickup radius, int32 effect
// count (checked against the bytes left) and the effect entries, the
// equipment path, int32 treasure value, and from version 4 the boat display
// flag. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/objects/DamageList.h"
#include "game/objects/EntityExtension.h"
#include "game/simulation/GameplayHooks.h"

class GameTemplate;
class PhysicsExtension;
class VisualsExtension;

class PickupExtensionTemplate : public EntityExtensionTemplate, public PickupTemplateHooks
{
public:
    static constexpr int32_t kType = 22;
    static constexpr int32_t kMinVersion = 3;
    static constexpr int32_t kMaxVersion = 4;
    static constexpr int32_t kHealthTextString = 1504;
    static constexpr int32_t kTreasureTextString = 19;
    static constexpr int32_t kKeyTextString = 1507;
    static constexpr float kTextScale = 0.2774f;

    PickupExtensionTemplate() : EntityExtensionTemplate(kType) {}

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // Adds PickedUp (45); requests nothing.
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    // Whether the picker can take the consumable (always, without one).
    bool CanPickUp(Simulation& simulation, uint16_t pickerId) const;
    // Pays the reward on this peer; `pickerId` may name no entity (0 for a
    // god's reward): coins and the treasure still go to the listener.
    void ApplyPickup(Simulation& simulation, const EntityTemplate& pickup,
                     uint16_t pickerId) const override;

    float lifetime = 10.0f;
    int32_t consumableCount = 0;
    // A consumable template (kind 11), or null.
    const GameTemplate* consumable = nullptr;
    float blinkTime = 2.0f;
    int32_t coins = 0;
    int32_t treasureValue = 0;
    bool boatDisplay = true;
    uint32_t equipment = 0;
    float pickupDelay = 0.3f;
    // 0: taken by touch only.
    float attractStrength = 0.0f;
    float attractRadius = 2.5f;
    float pickupRadius = 0.5f;
    std::vector<DamageEntry> effects;
};

class PickupExtension : public EntityExtension
{
public:
    static constexpr int32_t kType = PickupExtensionTemplate::kType;

    PickupExtension(Entity* entity, const PickupExtensionTemplate* pickupTemplate);

    void OnActivate() override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    // One bit: blinking.
    void WriteNetState(BitStreamWriter& writer) override;
    void AddNetInputs(NetInputs& inputs) override;
    void ParseNetState(BitStreamReader& reader) override;
    void TakeNetState() override;

    // Collects the pickup for that player: once, and only when the player
    // can take it.
    void PickUp(uint16_t pickerId);

    bool IsBlinking() const { return m_blinking; }
    bool IsPickedUp() const { return m_pickedUp; }
    float GetRemainingLifetime() const { return m_remainingLifetime; }
    float GetRemainingDelay() const { return m_remainingDelay; }
    const PickupExtensionTemplate& GetPickupTemplate() const { return *m_template; }

private:
    void TouchTest();
    void Attract();

    const PickupExtensionTemplate* m_template;
    VisualsExtension* m_visuals = nullptr;
    PhysicsExtension* m_physics = nullptr;
    float m_remainingLifetime = 0.0f;
    float m_remainingDelay = 0.0f;
    int32_t m_blinkCounter = 0;
    bool m_blinking = false;
    bool m_parsedBlinking = false;
    bool m_pickedUp = false;
};

ExtensionTemplateCreator GetPickupExtensionTemplateCreator();
