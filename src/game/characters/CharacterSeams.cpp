/*
 * Answers questions about visuals and inventory with neutral fixed values and turns the matching
 * commands into no-ops, while the block combo, start chunk and text helpers ask the real game
 * objects. The stubs read none of their extension pointers, so a null one makes no difference. The
 * helpers hold no state between calls.
 */
#include "game/characters/CharacterSeams.h"

#include "app/loc/Localization.h"
#include "game/characters/ComboState.h"
#include "game/characters/ComboStateSettings.h"
#include "game/objects/Entity.h"
#include "game/simulation/Simulation.h"

// Placeholders until the neighbouring units land: no visuals, no inventory,
// no combo, unscaled difficulty.

VisualsExtension* FindVisuals(const Entity* /*entity*/)
{
    return nullptr;
}
InventoryExtension* FindInventory(const Entity* /*entity*/)
{
    return nullptr;
}
void PlayAnimation(VisualsExtension*, uint32_t, int32_t, float) {}
void PlayOverlayAnimation(VisualsExtension*, uint32_t) {}
void SetAnimationTime(VisualsExtension*, float) {}
void SetSkin(VisualsExtension*, uint32_t, uint32_t) {}
void SetAlpha(VisualsExtension*, float) {}
bool IsFacingLeft(const VisualsExtension*)
{
    return false;
}
void SetFacingLeft(VisualsExtension*, bool) {}
Matrix VisualsTransformOf(const Entity& entity, const VisualsExtension*)
{
    return MatrixTranslationVector(entity.GetPosition());
}
Matrix ComputeEntityVisualTransform(const Entity&, const VisualsExtension*, const Vector3& position)
{
    return MatrixTranslationVector(position);
}
bool IsCarrying(const InventoryExtension*)
{
    return false;
}
bool IsCarryingEnemy(const InventoryExtension*)
{
    return false;
}
void ReleaseCarried(InventoryExtension*) {}
bool IsInBlockCombo(const Entity& entity)
{
    const Combo* combo = FindComboState(entity);
    return combo != nullptr && combo->IsInComboState(static_cast<int32_t>(ComboStateKind::Block));
}

// The length is left untouched on false, so a caller has to keep its own default.
bool GetPhysicsPuppetIdleLength(const Entity&, float&)
{
    return false;
}

bool IsStartChunkSettled(Simulation& simulation)
{
    const int32_t chunk = simulation.GetStartChunk();
    // A negative index means there is no start chunk, and it must not reach GetChunkVelocity.
    if (chunk < 0)
    {
        return false;
    }
    const Vector3 velocity = simulation.GetChunkVelocity(chunk);
    // Exact comparison: a chunk still drifting at 0.001 counts as moving.
    return velocity.x == 0.0f && velocity.y == 0.0f && velocity.z == 0.0f;
}

std::string LocalizedString(int32_t id)
{
    const Localization* localization = Localization::Instance();
    const char* text = localization != nullptr ? localization->GetString(id) : nullptr;
    // A std::string must not be built from a null pointer, so a missing text becomes an empty one.
    return text != nullptr ? text : "";
}

std::string LocalizedInt(int32_t id, int32_t value)
{
    const Localization* localization = Localization::Instance();
    const char* text = localization != nullptr ? localization->FormatInt(id, value) : nullptr;
    return text != nullptr ? text : "";
}
