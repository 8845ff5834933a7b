#pragma once
// The ragdolls of the enemies, as their visuals records carry them
// (PuppetPhysics.cpp):
//
//   SoldierRagdoll  the foot soldiers' body falls apart: it replaces their
//                   puppet with the same puppet driven by bodies for the
//                   torso, the head and the legs, held by joints
//   ArcherRagdoll   added to the archer's own dying puppet: his bow and
//                   quiver drop on a rig of joints and his hood, a strip of
//                   cloth, falls loose
//
// Between them every body, shape, joint and link kind of the physics
// definition is used. Ragdolls are shown on each machine on its own; they
// change nothing the machines share.
#include <cstdint>
#include <vector>

#include "tools/data/SampleData.h"

namespace tools::sample
{

// The visuals' ragdoll modes.
inline constexpr uint8_t kRagdollReplaces = 1;
inline constexpr uint8_t kRagdollAdded = 2;

// How long a dead enemy lies: its ragdoll's "Idle" runs this long.
inline constexpr float kRagdollIdleLength = 1.5f;

// The soldiers' ragdoll showing `puppet` (the soldier's own).
std::vector<uint8_t> SoldierRagdoll(const char* puppet);
std::vector<uint8_t> ArcherRagdoll();

// The puppet of the archer's falling gear.
inline constexpr const char* kArcherGearPuppet = "DATA:Puppets\\Enemies\\ArcherGear.puppet";
PuppetEntry ArcherGear();

} // namespace tools::sample
