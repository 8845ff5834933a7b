#include "game/characters/CharacterRegistration.h"

#include "game/characters/CharacterControllerExtension.h"
#include "game/characters/CharacterState.h"
#include "game/characters/MeleeTargetExtension.h"
#include "game/characters/PhysicsExtension.h"
#include "game/objects/EntityExtension.h"

void RegisterCharacterExtensions()
{
    RegisterExtensionTemplate(ExtensionType::Physics, GetPhysicsExtensionTemplateCreator());
    SetCoreStateFactory(&CreateCoreState);
    RegisterExtensionTemplate(ExtensionType::CharacterController,
                              GetCharacterControllerExtensionTemplateCreator());
    RegisterExtensionTemplate(ExtensionType::MeleeTarget, GetMeleeTargetExtensionTemplateCreator());
}
