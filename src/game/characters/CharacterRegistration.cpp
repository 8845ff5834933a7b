/*
 * Fills the lookup tables through which entity and template code reaches the character code:
 * template creators by extension type, the factory of the core states, the maker of ragdoll
 * records and the creators of states by id. What is handed over is function pointers, so a
 * template or state is built later, on demand. The whole function therefore has to run before the
 * first template is loaded or entity constructed.
 */
#include "game/characters/CharacterRegistration.h"

#include "game/characters/CarryStates.h"
#include "game/characters/CharacterControllerExtension.h"
#include "game/characters/CharacterState.h"
#include "game/characters/ComboExtension.h"
#include "game/characters/ContextActionExtension.h"
#include "game/characters/CreatureStates.h"
#include "game/characters/HealthExtension.h"
#include "game/characters/HitReactionStates.h"
#include "game/characters/InventoryExtension.h"
#include "game/characters/MeleeTargetExtension.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/PhysicsPuppetRagdoll.h"
#include "game/characters/PlayableCharacterExtension.h"
#include "game/characters/ReviveExtension.h"
#include "game/characters/ValkStoneExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/characters/WakeExtension.h"
#include "game/objects/EntityExtension.h"

void RegisterCharacterExtensions()
{
    RegisterExtensionTemplate(ExtensionType::Physics, GetPhysicsExtensionTemplateCreator());
    // Supplies Idle and Ghost; the controller template requests Idle without adding it, so it
    // relies on this factory.
    SetCoreStateFactory(&CreateCoreState);
    // The template's constructor passes the same type to its base, so the two places must change
    // together.
    RegisterExtensionTemplate(ExtensionType::CharacterController,
                              GetCharacterControllerExtensionTemplateCreator());
    RegisterExtensionTemplate(ExtensionType::MeleeTarget, GetMeleeTargetExtensionTemplateCreator());
    // Before any visuals template is read: the template builds its physics
    // record from the maker.
    SetRagdollDefinitionMaker(&CreatePhysicsPuppetRagdollDefinition);
    RegisterExtensionTemplate(ExtensionType::Visuals, GetVisualsExtensionTemplateCreator());
    RegisterExtensionTemplate(ExtensionType::ValkStone, GetValkStoneExtensionTemplateCreator());
    // The controller template asks for this creator when an entity registers its states, not when
    // the template is registered, so it may be set after the controller's own registration above.
    SetCharacterStateCreator(CharacterStateId::Ragdoll, &CreateRagdollState);
    RegisterExtensionTemplate(ExtensionType::Combo, GetComboExtensionTemplateCreator());
    RegisterExtensionTemplate(ExtensionType::Health, GetHealthExtensionTemplateCreator());
    RegisterExtensionTemplate(ExtensionType::Revive, GetReviveExtensionTemplateCreator());
    RegisterExtensionTemplate(ExtensionType::PlayableCharacter,
                              GetPlayableCharacterExtensionTemplateCreator());
    RegisterExtensionTemplate(ExtensionType::Inventory, &CreateInventoryExtensionTemplate);
    RegisterExtensionTemplate(ExtensionType::ContextAction, &CreateContextActionExtensionTemplate);
    RegisterExtensionTemplate(ExtensionType::ContextTarget, &CreateContextTargetExtensionTemplate);
    RegisterExtensionTemplate(ExtensionType::Wake, &CreateWakeExtensionTemplate);
    RegisterExtensionTemplate(ExtensionType::WakeType, &CreateWakeTypeExtensionTemplate);
    RegisterExtensionTemplate(ExtensionType::Startpoint, &CreateStartpointExtensionTemplate);
    RegisterCarryStateCreators();
    RegisterCreatureStateCreators();
}
