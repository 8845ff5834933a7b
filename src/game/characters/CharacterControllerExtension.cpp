/*
 * Fills an entity's state machine and then asks for Idle. Idle is not added here: CreateCoreState
 * builds it. Ragdoll and Mount are looked up by id at that moment, so their creators must be set
 * before an entity of this template registers its states.
 */
#include "game/characters/CharacterControllerExtension.h"

#include "core/BinaryReader.h"
#include "game/characters/CharacterState.h"
#include "game/characters/LocomotionStates.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityState.h"
#include "game/objects/EntityTemplate.h"

namespace
{
std::unique_ptr<EntityExtensionTemplate> CreateControllerTemplate()
{
    return std::make_unique<CharacterControllerExtensionTemplate>();
}
} // namespace

CharacterControllerExtensionTemplate::CharacterControllerExtensionTemplate()
    : EntityExtensionTemplate(ExtensionType::CharacterController)
{
}

void CharacterControllerExtensionTemplate::RegisterStates(EntityStateMachine& machine,
                                                          Entity& entity) const
{
    machine.AddState(CreateCharacterState(CharacterStateId::Ragdoll, entity));
    machine.AddState(std::make_unique<Move>(&entity));
    machine.AddState(std::make_unique<ChangeLane>(&entity));
    const EntityTemplate* entityTemplate = entity.GetTemplate();
    // An entity without a template is treated as no player and gets neither state.
    if (entityTemplate != nullptr && entityTemplate->GetKind() == EntityKind::Player)
    {
        machine.AddState(CreateCharacterState(CharacterStateId::Mount, entity));
        machine.AddState(std::make_unique<RevivingPlayer>(&entity));
    }
    machine.AddState(std::make_unique<HitBlock>(&entity));
    machine.RequestState(CharacterStateId::Idle, 0.0f);
}

void CharacterControllerExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    // The value is dropped, but reading it moves the reader on to the data that follows.
    reader.ReadByte();
}

ExtensionTemplateCreator GetCharacterControllerExtensionTemplateCreator()
{
    return &CreateControllerTemplate;
}
