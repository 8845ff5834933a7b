/*
 * Reads an entity's visuals, inventory, combo state and global settings for the character code and
 * replaces what is missing by a neutral value: null, false, zero, an empty text or a plain
 * translation. The Find functions give the pointers that other helpers take, so one lookup can
 * serve several calls. Placement has two routes: the VisualsTransform functions start from the
 * matrix the visuals already have, and the upright ones compute a new matrix for the camera.
 */
#include "game/characters/CharacterSupport.h"

#include "app/loc/Localization.h"
#include "game/characters/CharacterState.h"
#include "game/characters/ComboState.h"
#include "game/characters/ComboStateSettings.h"
#include "game/characters/VisualTransform.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/simulation/GameCamera.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/Simulation.h"

namespace
{
// The camera pitch of default global settings, in radians.
constexpr float kDefaultViewAngle = 1.0471976f;
} // namespace

VisualsExtension* FindVisuals(const Entity* entity)
{
    return entity != nullptr
               ? dynamic_cast<VisualsExtension*>(entity->GetExtension(ExtensionType::Visuals))
               : nullptr;
}

InventoryHooks* FindInventory(const Entity* entity)
{
    return FindHooks<InventoryHooks>(entity, ExtensionType::Inventory);
}

Matrix VisualsTransformOf(const Entity& entity, const VisualsExtension* visuals)
{
    return visuals != nullptr ? visuals->GetTransform()
                              : MatrixTranslationVector(entity.GetPosition());
}

Matrix VisualsTransformAt(const Entity& entity, const VisualsExtension* visuals,
                          const Vector3& position)
{
    Matrix transform = VisualsTransformOf(entity, visuals);
    // Elements 12 to 14 hold the translation; the other elements stay, so rotation, scale and
    // mirroring are those of the visuals.
    transform.m[12] = position.x;
    transform.m[13] = position.y;
    transform.m[14] = position.z;
    return transform;
}

Matrix EntityVisualTransform(const Entity& entity, const VisualsExtension* visuals,
                             const GameCamera* view, const Vector3& position)
{
    // Missing visuals give a transform that is not mirrored.
    return UprightVisualTransform(entity, view, position,
                                  visuals != nullptr && visuals->IsFacingLeft());
}

Matrix UprightVisualTransform(const Entity& entity, const GameCamera* view, const Vector3& position,
                              bool mirrored)
{
    const GlobalSettingsTemplate* settings = entity.GetGlobalSettings();
    // Without global settings the pitch is 1.0471976 radians, which is 60 degrees.
    const float viewAngle = settings != nullptr ? settings->cameraPitch : kDefaultViewAngle;
    Matrix out;
    ComputeVisualTransform(out, view != nullptr ? &view->GetRecord() : nullptr, position,
                           Vector3(0.0f, 0.0f, 1.0f), 1.0f, mirrored, viewAngle, 0.0f, 0.0f);
    return out;
}

bool IsCarrying(const InventoryHooks* inventory)
{
    // A carried id of 0 stands for empty hands.
    return inventory != nullptr && inventory->GetCarriedId() != 0;
}

bool IsCarrying(const Entity& entity)
{
    return IsCarrying(FindHooks<InventoryHooks>(&entity, ExtensionType::Inventory));
}

bool IsCarryingEnemy(const InventoryHooks* inventory)
{
    return inventory != nullptr && inventory->IsCarryingEnemy();
}

void ReleaseCarried(InventoryHooks* inventory)
{
    // IsCarrying covers both a null inventory and empty hands, so the inventory's own release runs
    // only with something held.
    if (IsCarrying(inventory))
    {
        inventory->ReleaseCarried();
    }
}

bool IsInBlockCombo(const Entity& entity)
{
    const Combo* combo = FindComboState(entity);
    return combo != nullptr && combo->IsInComboState(static_cast<int32_t>(ComboStateKind::Block));
}

bool IsStartChunkSettled(Simulation& simulation)
{
    const int32_t chunk = simulation.GetStartChunk();
    // Tested first, because a negative index names no chunk whose velocity could be read.
    if (chunk < 0)
    {
        return false;
    }
    const Vector3 velocity = simulation.GetChunkVelocity(chunk);
    // Each component must be exactly 0; a chunk moving at 0.001 on one axis is not settled.
    return velocity.x == 0.0f && velocity.y == 0.0f && velocity.z == 0.0f;
}

std::string LocalizedString(int32_t id)
{
    const Localization* localization = Localization::Instance();
    const char* text = localization != nullptr ? localization->GetString(id) : nullptr;
    // Covers both a missing Localization and a null text, from which a std::string must not be
    // built.
    return text != nullptr ? text : "";
}

uint32_t LocalizedFont(int slot)
{
    const Localization* localization = Localization::Instance();
    return localization != nullptr ? localization->GetFont(slot) : 0;
}

std::string LocalizedInt(int32_t id, int32_t value)
{
    const Localization* localization = Localization::Instance();
    const char* text = localization != nullptr ? localization->FormatInt(id, value) : nullptr;
    return text != nullptr ? text : "";
}
