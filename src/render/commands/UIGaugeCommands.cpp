/*
 * Carries the panel spawn from the command table to the renderer context, adding a texture check
 * that a direct OnRenderThread entry would have no place for.
 */
#include "render/commands/UIGaugeCommands.h"

void ExecuteSpawnRenderablePanel(EngineModules& modules, const ObjectId& id,
                                 const Matrix& transform, const float& width, const float& height,
                                 const Color& color, const uint32_t& textureId,
                                 const float& borderFractionU, const float& borderFractionV,
                                 const float& borderWidth, const float& borderHeight,
                                 const int32_t& cornerLayer, const int32_t& edgeLayer,
                                 const int32_t& centreLayer)
{
    // The null test comes first, so a run without a renderer context drops the command before
    // anything is dereferenced.
    if (modules.renderThread != nullptr && textureId != 0)
    {
        modules.renderThread->SpawnRenderablePanel(
            id, transform, width, height, color, textureId, borderFractionU, borderFractionV,
            borderWidth, borderHeight, cornerLayer, edgeLayer, centreLayer);
    }
}
