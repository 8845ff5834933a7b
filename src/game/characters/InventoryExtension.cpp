/*
 * Keeps only the id of the carried entity and looks the entity up in the simulation at each use,
 * so one that has disappeared shows up as a null lookup and not as a dangling pointer. Letting go
 * and marking as thrown both work through the hooks of the carried entity's own GrabObject
 * extension. The template loads the strikes, adds the carrying states to the state machine and
 * builds the extension with a pointer back to itself, so it has to outlive the extensions it made.
 */
#include "game/characters/InventoryExtension.h"

#include "core/BinaryReader.h"
#include "game/characters/CarryStates.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityState.h"
#include "game/objects/EntityTemplate.h"
#include "game/simulation/Simulation.h"

InventoryExtensionTemplate::InventoryExtensionTemplate()
    : EntityExtensionTemplate(ExtensionType::Inventory)
{
    // The defaults strike too, and peers find a strike by its CRC.
    grappleHit.Intern();
    grappleSlamHit.Intern();
}

void InventoryExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<InventoryExtension>(&entity, this));
}

void InventoryExtensionTemplate::RegisterStates(EntityStateMachine& machine, Entity& entity) const
{
    machine.AddState(std::make_unique<Grab>(&entity));
    machine.AddState(std::make_unique<Grapple>(&entity));
    machine.AddState(std::make_unique<GrappleAttack>(&entity));
    machine.AddState(std::make_unique<GrappleSlam>(&entity));
}

void InventoryExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    // Any other version leaves both strikes at the defaults interned by the constructor, and the
    // bytes after the version stay unread.
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    if (grappleHit.Read(reader))
    {
        grappleSlamHit.Read(reader);
    }
}

InventoryExtension::InventoryExtension(Entity* entity,
                                       const InventoryExtensionTemplate* inventoryTemplate)
    : EntityExtension(ExtensionType::Inventory, entity, inventoryTemplate),
      inventoryTemplate(inventoryTemplate)
{
}

void InventoryExtension::ReleaseCarried()
{
    // The id is copied and cleared first, so code that Throw sets off already finds carriedId at
    // 0, and the early return and a failed lookup leave nothing carried either.
    const uint16_t carried = carriedId;
    carriedId = 0;
    if (carried == 0)
    {
        return;
    }
    Simulation* simulation = GetSimulation();
    Entity* entity = simulation != nullptr ? simulation->GetEntity(carried) : nullptr;
    auto* grab = FindHooks<GrabObjectHooks>(entity, ExtensionType::GrabObject);
    if (grab != nullptr)
    {
        // Throw takes no argument, so the flag has to be on the grab object before the call.
        grab->SetThrown(throwOnRelease);
        grab->Throw();
    }
}

bool InventoryExtension::IsCarryingEnemy() const
{
    Simulation* simulation = GetSimulation();
    const Entity* entity = simulation != nullptr ? simulation->GetEntity(carriedId) : nullptr;
    return entity != nullptr && IsEnemyFighter(*entity);
}

bool IsEnemyFighter(const Entity& entity)
{
    return entity.GetExtension(ExtensionType::MeleeAI) != nullptr ||
           (entity.GetTemplate() != nullptr &&
            entity.GetTemplate()->GetExtensionTemplate(ExtensionType::MeleeAI) != nullptr);
}

void InventoryExtension::SetCarriedThrown(bool thrown) const
{
    Simulation* simulation = GetSimulation();
    Entity* entity = simulation != nullptr ? simulation->GetEntity(carriedId) : nullptr;
    if (auto* grab = FindHooks<GrabObjectHooks>(entity, ExtensionType::GrabObject))
    {
        grab->SetThrown(thrown);
    }
}

std::unique_ptr<EntityExtensionTemplate> CreateInventoryExtensionTemplate()
{
    return std::make_unique<InventoryExtensionTemplate>();
}
