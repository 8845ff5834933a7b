#pragma once
// Small pieces the health, revive and playable-character code share: the
// placement of effects and markers at an entity, what the inventory carries,
// and localised texts. Each tests for a missing extension, so callers need no
// null checks. Main thread only.
#include <cstdint>
#include <string>

#include "core/Matrix.h"
#include "core/Vector.h"

class Entity;
class GameCamera;
class InventoryHooks;
class Simulation;
class VisualsExtension;

VisualsExtension* FindVisuals(const Entity* entity);
InventoryHooks* FindInventory(const Entity* entity);

// The visuals' world transform, or a translation to the entity without
// visuals.
Matrix VisualsTransformOf(const Entity& entity, const VisualsExtension* visuals);
// A puppet-like transform standing at `position`, mirrored when the visuals
// face left. `view` may be null.
Matrix EntityVisualTransform(const Entity& entity, const VisualsExtension* visuals,
                             const GameCamera* view, const Vector3& position);
// An upright puppet-like transform at `position`, stretched for the camera
// pitch of the entity's global settings like every visual of the lane world.
// `view` may be null.
Matrix UprightVisualTransform(const Entity& entity, const GameCamera* view, const Vector3& position,
                              bool mirrored);
// The visuals transform with its translation moved to `position`.
Matrix VisualsTransformAt(const Entity& entity, const VisualsExtension* visuals,
                          const Vector3& position);

bool IsCarrying(const InventoryHooks* inventory);
// Whether the entity's inventory holds something it carries.
bool IsCarrying(const Entity& entity);
bool IsCarryingEnemy(const InventoryHooks* inventory);
void ReleaseCarried(InventoryHooks* inventory);

// The entity runs a combo node of the Block kind.
bool IsInBlockCombo(const Entity& entity);

// The level's start chunk exists and has stopped moving.
bool IsStartChunkSettled(Simulation& simulation);

// The localised string, or "" without localisation.
std::string LocalizedString(int32_t id);
// The filename id of the current language's font in `slot`, or 0 without
// localisation. 3D texts name their font this way, never by a bare number.
uint32_t LocalizedFont(int slot);
// The localised string with its number filled in.
std::string LocalizedInt(int32_t id, int32_t value);
