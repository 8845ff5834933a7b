#include "game/characters/CharacterRegistration.h"

#include "game/characters/PhysicsExtension.h"
#include "game/objects/EntityExtension.h"

void RegisterCharacterExtensions()
{
    RegisterExtensionTemplate(ExtensionType::Physics, GetPhysicsExtensionTemplateCreator());
}
