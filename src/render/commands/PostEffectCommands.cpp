/*
 * Bridges the tint message to the scene's setter, repacking its Color as a Vector3 before the
 * call.
 */
#include "render/commands/PostEffectCommands.h"

void ExecuteSetPostEffectColourTint(EngineModules& modules, const ObjectId& scene,
                                    const Color& tint, const float& saturation,
                                    const float& brightness, const float& contrast)
{
    // The scene is looked up by id on every call; no pointer is kept between commands.
    if (RenderScene* found = FindCommandScene(modules, scene))
    {
        found->SetPostEffectColourTint(Vector3{tint.r, tint.g, tint.b}, saturation, brightness,
                                       contrast);
    }
}
