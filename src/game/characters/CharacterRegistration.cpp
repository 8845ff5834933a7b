#include "game/characters/CharacterRegistration.h"

#include "game/characters/PhysicsExtension.h"
#include "game/characters/ValkStoneExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/EntityExtension.h"

void RegisterCharacterExtensions()
{
    RegisterExtensionTemplate(ExtensionType::Physics, GetPhysicsExtensionTemplateCreator());
    RegisterExtensionTemplate(ExtensionType::Visuals, GetVisualsExtensionTemplateCreator());
    RegisterExtensionTemplate(ExtensionType::ValkStone, GetValkStoneExtensionTemplateCreator());
}
