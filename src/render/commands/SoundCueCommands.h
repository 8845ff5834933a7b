#pragma once
// Sound cue commands: 2D and 3D cues under render object ids (one-off cues
// take an id that is never returned), the 3D listener, the bus volumes and
// stopping everything. Each makes one call on the sound manager; a cue the
// manager does not know makes the call do nothing there.
#include <cstdint>

#include "Packages/FMod/SoundManager.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/ObjectId.h"
#include "render/commands/RenderBufferMessage.h"

inline SoundManager* SoundOf(EngineModules& modules)
{
    return modules.soundManager;
}
template <auto Method> using OnSound = OnModule<&SoundOf, Method>;

// clang-format off
#define FJ_SOUND_CUE_COMMANDS(X) \
    X(Spawn2DCueMessage, Spawn0, OnSound<&SoundManager::Spawn2DCue>, ObjectId, uint32_t, float) \
    X(SpawnOneOff2DCueMessage, OneOff0, OnSound<&SoundManager::SpawnOneOff2DCue>, ObjectId, uint32_t, float) \
    X(Spawn3DCueMessage, Spawn0, OnSound<&SoundManager::Spawn3DCue>, ObjectId, uint32_t, Vector3, Vector3, float) \
    X(SpawnOneOff3DCueMessage, OneOff0, OnSound<&SoundManager::SpawnOneOff3DCue>, ObjectId, uint32_t, Vector3, Vector3, float) \
    X(Update2DCueMessage, Send, OnSound<&SoundManager::Update2DCue>, ObjectId, float) \
    X(Update3DCueMessage, Send, OnSound<&SoundManager::Update3DCue>, ObjectId, Vector3, Vector3, float) \
    X(Set2DCueParameterMessage, Send, OnSound<&SoundManager::Set2DCueParameter>, ObjectId, uint32_t, float) \
    X(Set3DCueParameterMessage, Send, OnSound<&SoundManager::Set3DCueParameter>, ObjectId, uint32_t, float) \
    X(Remove2DCueMessage, Send, OnSound<&SoundManager::Remove2DCue>, ObjectId) \
    X(Remove3DCueMessage, Send, OnSound<&SoundManager::Remove3DCue>, ObjectId) \
    X(Set3DListenerMessage, Send, OnSound<&SoundManager::Set3DListener>, Matrix, Vector3) \
    X(SetMusicVolumeMessage, Send, OnSound<&SoundManager::SetMusicVolume>, float) \
    X(SetSoundEffectsVolumeMessage, Send, OnSound<&SoundManager::SetSoundEffectsVolume>, float) \
    X(SetUIVolumeMessage, Send, OnSound<&SoundManager::SetUIVolume>, float) \
    X(StopAllMessage, Send, OnSound<&SoundManager::StopAll>)
// clang-format on

FJ_SOUND_CUE_COMMANDS(FJ_DEFINE_RENDER_COMMAND)
