/*
 * Runs the two camera commands that need more than a plain forward to the scene: one limits its
 * value before storing it, the other reorders its arguments.
 */
#include "render/commands/CameraCommands.h"

#include "render/scene/RenderModules.h"
#include "render/ui/RenderThread.h"

void ExecuteSetCameraShakeGlobalStrength(EngineModules& modules, const float& strength)
{
    if (modules.renderThread == nullptr)
    {
        return;
    }
    // Written so that NaN lands on 0.
    float clamped = 0.0f;
    // Infinity ends here as 1, while NaN fails both comparisons.
    if (strength >= 1.0f)
    {
        clamped = 1.0f;
    }
    else if (strength > 0.0f)
    {
        clamped = strength;
    }
    modules.renderThread->GetModules().cameraShakeGlobalStrength = clamped;
}

void ExecuteSetCameraParameters(EngineModules& modules, const ObjectId& scene,
                                const ObjectId& camera, const float& fieldOfViewDegrees,
                                const bool& perspective, const float& nearZ, const float& farZ,
                                const float& skew)
{
    if (RenderScene* found = FindCommandScene(modules, scene))
    {
        // Four of these arguments are floats, so a swapped pair would still compile.
        found->SetCameraParameters(camera, perspective ? 1 : 0, fieldOfViewDegrees, nearZ, farZ,
                                   skew);
    }
}
