/*
 * Looks up an extension, or an extension template, by type id and casts it to the hook interface
 * the caller names. A null result covers a null entity, an absent extension and one that does not
 * implement the interface, so callers need a single test.
 */
#include "game/simulation/GameplayHooks.h"

#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"

// The type id and the interface are not checked against each other: a mismatched pair yields null,
// just like an entity without the extension. The hooks come back mutable even from a const entity.
template <class Hooks> Hooks* FindHooks(const Entity* entity, int32_t type)
{
    return entity != nullptr ? dynamic_cast<Hooks*>(entity->GetExtension(type)) : nullptr;
}

template <class Hooks>
const Hooks* FindTemplateHooks(const EntityTemplate* entityTemplate, int32_t type)
{
    return entityTemplate != nullptr
               ? dynamic_cast<const Hooks*>(entityTemplate->GetExtensionTemplate(type))
               : nullptr;
}

// The template bodies live in this source file, so other files can link only against the
// instantiations listed here. A new hook interface looked up this way needs its own line.
template PlayableCharacterHooks* FindHooks<PlayableCharacterHooks>(const Entity*, int32_t);
template VisualsHooks* FindHooks<VisualsHooks>(const Entity*, int32_t);
template ContextTargetHooks* FindHooks<ContextTargetHooks>(const Entity*, int32_t);
template TreasureInfoHooks* FindHooks<TreasureInfoHooks>(const Entity*, int32_t);
template GrabObjectHooks* FindHooks<GrabObjectHooks>(const Entity*, int32_t);
template MountableObjectHooks* FindHooks<MountableObjectHooks>(const Entity*, int32_t);
template ValkStoneHooks* FindHooks<ValkStoneHooks>(const Entity*, int32_t);
template MeleeTargetHooks* FindHooks<MeleeTargetHooks>(const Entity*, int32_t);
template InventoryHooks* FindHooks<InventoryHooks>(const Entity*, int32_t);
template ReviveHooks* FindHooks<ReviveHooks>(const Entity*, int32_t);
template SpearItemHooks* FindHooks<SpearItemHooks>(const Entity*, int32_t);
template ContextActionHooks* FindHooks<ContextActionHooks>(const Entity*, int32_t);
template ReactivePropHooks* FindHooks<ReactivePropHooks>(const Entity*, int32_t);
template const PickupTemplateHooks* FindTemplateHooks<PickupTemplateHooks>(const EntityTemplate*,
                                                                           int32_t);
template const MeleeAITemplateHooks* FindTemplateHooks<MeleeAITemplateHooks>(const EntityTemplate*,
                                                                             int32_t);
template const SpearItemTemplateHooks*
FindTemplateHooks<SpearItemTemplateHooks>(const EntityTemplate*, int32_t);
// Health and chest templates both serve this interface, so the type id decides which one is read.
template const SpawnGroupSource* FindTemplateHooks<SpawnGroupSource>(const EntityTemplate*,
                                                                     int32_t);
