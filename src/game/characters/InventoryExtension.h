#pragma once
// What lets an entity pick things up: the one grabbable object or enemy it
// carries, and whether that is thrown rather than dropped when let go. The
// template registers the four carrying states and holds the two strikes of
// the grapple moves. Consumables and equipment are not here: they belong to
// the player's progress record. Main thread only.
#include <cstdint>

#include "game/objects/EntityExtension.h"
#include "game/simulation/AreaAttackDescription.h"
#include "game/simulation/GameplayHooks.h"

class InventoryExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kVersion = 2;

    InventoryExtensionTemplate();
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // Grab, Grapple, GrappleAttack and GrappleSlam, in this order.
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override;
    // Version byte; only 2 carries the two strikes (the grapple strike, then
    // the slam). A strike that cannot be read ends the record there.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    AreaAttackDescription grappleHit;
    AreaAttackDescription grappleSlamHit;
};

class InventoryExtension : public EntityExtension, public InventoryHooks
{
public:
    InventoryExtension(Entity* entity, const InventoryExtensionTemplate* inventoryTemplate);

    // Lets the carried entity go: thrown when `throwOnRelease`, else dropped,
    // through its grab object. Always ends with nothing carried, also when
    // the entity is gone or can no longer be grabbed.
    void ReleaseCarried() override;
    // The carried entity exists and has a melee AI (an enemy fighter).
    bool IsCarryingEnemy() const override;
    // The thrown flag of the carried entity's grab object, when there is one.
    void SetCarriedThrown(bool thrown) const;

    uint16_t GetCarriedId() const override { return carriedId; }
    bool GetThrowOnRelease() const override { return throwOnRelease; }
    void SetThrowOnRelease(bool value) override { throwOnRelease = value; }

    const InventoryExtensionTemplate& GetInventoryTemplate() const { return *inventoryTemplate; }

    const InventoryExtensionTemplate* inventoryTemplate;
    // 0: nothing carried.
    uint16_t carriedId = 0;
    bool throwOnRelease = false;
};

// The entity has a melee AI (its extension, or only its template's mark): a
// grabbed or carried one counts as an enemy.
bool IsEnemyFighter(const Entity& entity);

std::unique_ptr<EntityExtensionTemplate> CreateInventoryExtensionTemplate();
