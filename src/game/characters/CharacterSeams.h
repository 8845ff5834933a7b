#pragma once
// Thin adapters between the health, revive and playable-character code and
// the classes of the neighbouring character units (visuals, inventory, combo,
// gameplay helpers). Each one tests for a missing extension, so callers need
// no null checks. Main thread only.
#include <cstdint>
#include <string>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "game/characters/GameplayHelpers.h"
#include "game/objects/HashedNames.h"

class Entity;
class InventoryExtension;
class VisualsExtension;

VisualsExtension* FindVisuals(const Entity* entity);
InventoryExtension* FindInventory(const Entity* entity);

void PlayAnimation(VisualsExtension* visuals, uint32_t animation, int32_t mode, float blend);
void PlayOverlayAnimation(VisualsExtension* visuals, uint32_t animation);
void SetAnimationTime(VisualsExtension* visuals, float time);
void SetSkin(VisualsExtension* visuals, uint32_t selector, uint32_t skin);
void SetAlpha(VisualsExtension* visuals, float alpha);
bool IsFacingLeft(const VisualsExtension* visuals);
void SetFacingLeft(VisualsExtension* visuals, bool left);
// The visuals' world transform, or a translation to the entity without
// visuals.
Matrix VisualsTransformOf(const Entity& entity, const VisualsExtension* visuals);
// A puppet-like transform at `position`, mirrored by the visuals' facing.
Matrix ComputeEntityVisualTransform(const Entity& entity, const VisualsExtension* visuals,
                                    const Vector3& position);

bool IsCarrying(const InventoryExtension* inventory);
bool IsCarryingEnemy(const InventoryExtension* inventory);
void ReleaseCarried(InventoryExtension* inventory);

// The entity runs a combo node of the Block kind.
bool IsInBlockCombo(const Entity& entity);

// The length of the "Idle" animation of a physics-puppet visuals template;
// false for other visuals.
bool GetPhysicsPuppetIdleLength(const Entity& entity, float& length);
class Simulation;
// The level's start chunk exists and has stopped moving.
bool IsStartChunkSettled(Simulation& simulation);

// The localised string, or "" without localisation.
std::string LocalizedString(int32_t id);
std::string LocalizedInt(int32_t id, int32_t value);
