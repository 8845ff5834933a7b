/*
 * Limits the texture element's values and forwards them to the renderer context. Spawn and full
 * update share the orientation clamp, and spawn and mask update share the mask value clamp, so a
 * value is limited alike whichever command brings it. Without a context the three handlers drop
 * the command.
 */
#include "render/commands/UIImageCommands.h"

#include <algorithm>
#include <cmath>

int32_t UITextureValues::ClampOrientation(int32_t orientation)
{
    // For example -1 gives 0, 6 stays 6 and 9 gives 6.
    return std::clamp(orientation, int32_t{0}, kMaxOrientation);
}

int32_t UITextureValues::ClampCount(int32_t count)
{
    // 0 and -3 both give 1, so a flip-book grid keeps at least one cell.
    return std::max(count, int32_t{1});
}

float UITextureValues::ClampPeriod(float period)
{
    // Keep the comparison this way round: NaN fails it and takes the minimum, whereas
    // std::max(period, kMinPeriod) would return the NaN.
    return period > kMinPeriod ? period : kMinPeriod;
}

int32_t UITextureValues::ClampMaskMode(int32_t mode)
{
    return std::clamp(mode, int32_t{0}, kMaxMaskMode);
}

float UITextureValues::ClampMaskValue(float value)
{
    // NaN and -0.0 fail the test too and come out as 0.
    return value > 0.0f ? value : 0.0f;
}

void ExecuteSpawnTexture(EngineModules& modules, const ObjectId& id, const uint32_t& textureId,
                         const Matrix& transform, const float& width, const float& height,
                         const Color& color, const int32_t& orientation, const int32_t& layer,
                         const bool& flipbook, const int32_t& columns, const int32_t& rows,
                         const float& period, const int32_t& maskMode, const float& maskValue)
{
    if (modules.renderThread != nullptr)
    {
        modules.renderThread->SpawnTexture(
            id, textureId, transform, width, height, color,
            UITextureValues::ClampOrientation(orientation), layer, flipbook,
            UITextureValues::ClampCount(columns), UITextureValues::ClampCount(rows),
            UITextureValues::ClampPeriod(period), UITextureValues::ClampMaskMode(maskMode),
            UITextureValues::ClampMaskValue(maskValue));
    }
}

void ExecuteUpdateFullTexture(EngineModules& modules, const ObjectId& id, const uint32_t& textureId,
                              const Matrix& transform, const float& width, const float& height,
                              const Color& color, const int32_t& orientation, const int32_t& layer)
{
    if (modules.renderThread != nullptr)
    {
        // The layer goes through unclamped.
        modules.renderThread->UpdateFullTexture(id, textureId, transform, width, height, color,
                                                UITextureValues::ClampOrientation(orientation),
                                                layer);
    }
}

void ExecuteUpdateTextureMask(EngineModules& modules, const ObjectId& id, const float& maskValue)
{
    if (modules.renderThread != nullptr)
    {
        modules.renderThread->UpdateTextureMask(id, UITextureValues::ClampMaskValue(maskValue));
    }
}
