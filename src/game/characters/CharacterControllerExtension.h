#pragma once
// The character controller's template (extension type 3): no fields and no
// extension of its own; it gives an entity the states of a walking fighter
// (Ragdoll, Move, ChangeLane, for players Mount and RevivingPlayer, then
// HitBlock) and starts it in Idle. Ragdoll and Mount come from the units
// that own them through CreateCharacterState. Main thread only.
#include <cstdint>

#include "game/objects/EntityExtension.h"

class CharacterControllerExtensionTemplate : public EntityExtensionTemplate
{
public:
    CharacterControllerExtensionTemplate();

    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override;
    // One version byte, not used.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;
};

ExtensionTemplateCreator GetCharacterControllerExtensionTemplateCreator();
