#include "game/characters/CharacterRegistration.h"

#include "game/characters/HealthExtension.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/PlayableCharacterExtension.h"
#include "game/characters/ReviveExtension.h"
#include "game/objects/EntityExtension.h"

void RegisterCharacterExtensions()
{
    RegisterExtensionTemplate(ExtensionType::Physics, GetPhysicsExtensionTemplateCreator());
    RegisterExtensionTemplate(ExtensionType::Health, GetHealthExtensionTemplateCreator());
    RegisterExtensionTemplate(ExtensionType::Revive, GetReviveExtensionTemplateCreator());
    RegisterExtensionTemplate(ExtensionType::PlayableCharacter,
                              GetPlayableCharacterExtensionTemplateCreator());
}
