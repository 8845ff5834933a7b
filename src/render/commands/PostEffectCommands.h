#pragma once
// Post-effect commands: the mode and parameters of a scene's post-effect
// chain, and the scene's weighted sources that modify them over time
// (chromatic-aberration sources, colour-grading and vignette overrides). A
// missing scene, or an id missing from its kind's table, makes the command do
// nothing.
#include <cstdint>

#include "core/Color.h"
#include "core/Vector.h"
#include "render/ObjectId.h"
#include "render/commands/RenderBufferMessage.h"
#include "render/scene/RenderScene.h"

// The tint travels as a colour; the chain uses its red, green and blue.
void ExecuteSetPostEffectColourTint(EngineModules& modules, const ObjectId& scene,
                                    const Color& tint, const float& saturation,
                                    const float& brightness, const float& contrast);

// clang-format off
#define FJ_POST_EFFECT_COMMANDS(X) \
    X(SetPostEffectModeMessage, Send, OnScene<&RenderScene::SetPostEffectMode>, ObjectId, uint32_t) \
    X(SetPostEffectTargetSizeMultiplierMessage, Send, OnScene<&RenderScene::SetPostEffectTargetSizeMultiplier>, ObjectId, float) \
    X(SetPostEffectDistortAmountMessage, Send, OnScene<&RenderScene::SetPostEffectDistortAmount>, ObjectId, float) \
    X(SetPostEffectDistortDividerMessage, Send, OnScene<&RenderScene::SetPostEffectDistortDivider>, ObjectId, float) \
    X(SetPostEffectColourTintMessage, Send, CallFunction<&ExecuteSetPostEffectColourTint>, ObjectId, Color, float, float, float) \
    X(SetPostEffectColorGradingLUTMessage, Send, OnScene<&RenderScene::SetPostEffectColorGradingLUT>, ObjectId, uint32_t, float) \
    X(SetPostEffectBloomParametersMessage, Send, OnScene<&RenderScene::SetPostEffectBloomParameters>, ObjectId, float, float, float, Color) \
    X(SetPostEffectBloomDividerMessage, Send, OnScene<&RenderScene::SetPostEffectBloomDivider>, ObjectId, float) \
    X(SetPostEffectFjellbrandBlurMessage, Send, OnScene<&RenderScene::SetPostEffectFjellbrandBlur>, ObjectId, float, float) \
    X(SetPostEffectVignetteParametersMessage, Send, OnScene<&RenderScene::SetPostEffectVignetteParameters>, ObjectId, float, float, float) \
    X(SetPostEffectChromaticAberrationParametersMessage, Send, OnScene<&RenderScene::SetPostEffectChromaticAberrationParameters>, ObjectId, float, float, float) \
    X(SetPostEffectFilmGrainParametersMessage, Send, OnScene<&RenderScene::SetPostEffectFilmGrainParameters>, ObjectId, float) \
    X(SpawnChromaticAberrationMessage, Spawn1, OnScene<&RenderScene::SpawnChromaticAberration>, ObjectId, ObjectId, Vector3, float, float) \
    X(UpdateChromaticAberrationMessage, Send, OnScene<&RenderScene::UpdateChromaticAberration>, ObjectId, ObjectId, Vector3, float, float) \
    X(RemoveChromaticAberrationMessage, Send, OnScene<&RenderScene::RemoveChromaticAberration>, ObjectId, ObjectId) \
    X(SpawnOneOffChromaticAberrationMessage, Send, OnScene<&RenderScene::SpawnOneOffChromaticAberration>, ObjectId, Vector3, float, float) \
    X(SpawnColorGradingOverrideMessage, Spawn1, OnScene<&RenderScene::SpawnColorGradingOverride>, ObjectId, ObjectId, uint32_t, float) \
    X(UpdateColorGradingOverrideMessage, Send, OnScene<&RenderScene::UpdateColorGradingOverride>, ObjectId, ObjectId, float) \
    X(RemoveColorGradingOverrideMessage, Send, OnScene<&RenderScene::RemoveColorGradingOverride>, ObjectId, ObjectId) \
    X(SpawnVignetteOverrideMessage, Spawn1, OnScene<&RenderScene::SpawnVignetteOverride>, ObjectId, ObjectId, float, float, float, float) \
    X(UpdateVignetteOverrideMessage, Send, OnScene<&RenderScene::UpdateVignetteOverride>, ObjectId, ObjectId, float) \
    X(RemoveVignetteOverrideMessage, Send, OnScene<&RenderScene::RemoveVignetteOverride>, ObjectId, ObjectId)
// clang-format on

FJ_POST_EFFECT_COMMANDS(FJ_DEFINE_RENDER_COMMAND)
