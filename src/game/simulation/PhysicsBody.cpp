/*
 * Gets an entity's physics extension template for callers that need the body's size, or just tells
 * whether it has one; an entity without a template has neither.
 */
#include "game/simulation/PhysicsBody.h"

#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"

const PhysicsBodyShape* GetBodyShape(const Entity& entity)
{
    if (entity.GetTemplate() == nullptr)
    {
        return nullptr;
    }
    return dynamic_cast<const PhysicsBodyShape*>(
        entity.GetTemplate()->GetExtensionTemplate(ExtensionType::Physics));
}

bool HasBody(const Entity& entity)
{
    return entity.GetTemplate() != nullptr &&
           entity.GetTemplate()->HasExtensionTemplate(ExtensionType::Physics);
}
