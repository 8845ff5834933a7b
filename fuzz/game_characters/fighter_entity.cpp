// A fighter's ".entity" file with the character extension templates (health,
// revive and playable character among them) and the core and reaction states
// registered: the input is one entity file, read through the
// template loader over an archive in memory; every template that loads is
// built into a locally owned and a remote entity, spawned and stepped with
// the controller input the last input bytes spell, then taken down.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzTarget.h"
#include "game/characters/CharacterState.h"
#include "game/characters/HealthExtension.h"
#include "game/characters/HitReactionStates.h"
#include "game/characters/PlayableCharacterExtension.h"
#include "game/characters/ReviveExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "support/EntityFileFuzz.h"
#include "support/GameTestKit.h"
#include "support/RecordingRenderBuffer.h"

namespace fjfuzz_game_characters_fighter_entity
{

namespace
{

// Steps an entity while pushing the stick and buttons the bytes name.
void Live(const EntityTemplate& entityTemplate, SimulationContext& context, const uint8_t* data,
          size_t size)
{
    fjtest::RecordingRenderBuffer buffer;
    for (uint8_t owner : {0, 1})
    {
        Entity entity(&context, &entityTemplate, {1.0f, 2.0f, 0.5f}, 7, owner, 0);
        entity.Activate();
        entity.Spawn(ObjectId(1), buffer, nullptr);
        for (size_t step = 0; step < 8; ++step)
        {
            const uint8_t byte = size > 0 ? data[size - 1 - step % size] : 0;
            ControllerInput& input = entity.GetInput();
            input.SetStick(Vector2(static_cast<float>(byte & 3) - 1.0f,
                                   static_cast<float>((byte >> 2) & 3) - 1.0f));
            input.SetButton(byte >> 3, (byte & 1) != 0);
            entity.RequestState(byte % 64, 0.05f);
            entity.PreUpdate(ObjectId(1), buffer, nullptr);
            entity.PostUpdate(ObjectId(1), buffer, nullptr);
            input.Update();
        }
        entity.Despawn(ObjectId(1), buffer);
        entity.Deactivate();
    }
}

} // namespace

FJ_FUZZ_TARGET(game_characters_fighter_entity)
{
    if (size > fjtest::kMaxEntityFileInput)
    {
        return 0;
    }
    fjtest::RegisterEntityBasics();
    static fjtest::ScopedExtensionTemplate health(ExtensionType::Health,
                                                  GetHealthExtensionTemplateCreator());
    static fjtest::ScopedExtensionTemplate revive(ExtensionType::Revive,
                                                  GetReviveExtensionTemplateCreator());
    static fjtest::ScopedExtensionTemplate playable(ExtensionType::PlayableCharacter,
                                                    GetPlayableCharacterExtensionTemplateCreator());
    static const bool ragdoll = []
    {
        SetCharacterStateCreator(CharacterStateId::Ragdoll, &CreateRagdollState);
        return true;
    }();
    (void)ragdoll;

    fjtest::LiveEveryLoadedEntity(
        data, size,
        [&](const EntityTemplate& entityTemplate, SimulationContext& context)
        { Live(entityTemplate, context, data, size); });
    return 0;
}

} // namespace fjfuzz_game_characters_fighter_entity
