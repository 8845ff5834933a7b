#pragma once
// The skin as the render side receives it. The render side takes ownership
// of the skin it is sent and keeps it for as long as it draws, while the
// front end keeps using its skin for preloads and may go first at shutdown.
// So the render side gets this small forwarder instead, which shares the
// front end's skin: the skin lives as long as either side holds it, and
// neither deletes it under the other.
//
// Main thread only, like every skin.
#include <memory>

#include "render/ui/RenderUIElement.h"

class SharedSkin : public UISkin
{
public:
    // `skin` must not be null.
    explicit SharedSkin(std::shared_ptr<UISkin> skin) : m_skin(std::move(skin)) {}

    const UISkin* GetTarget() const { return m_skin.get(); }

    void CollectPreloads(ObjectId batchId, RenderBuffer& buffer) override;
    void DrawButton(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                    const char* text, const Matrix& transform, float width, float height,
                    const Color& color, bool selected, bool enabled, int32_t style) override;
    void DrawStatsButton(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                         const char* text, const float stats[4], int32_t fifthValue,
                         const Matrix& transform, float width, float height, const Color& color,
                         bool selected, bool enabled, int32_t style) override;
    void DrawTextBox(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                     const char* text, const Matrix& transform, FontResource* font, float textSize,
                     float width, float height, int32_t horizontalAlignment,
                     int32_t verticalAlignment, const Color& color, int32_t selected,
                     int32_t extraValue) override;
    void DrawSelectionBox(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                          const char* text, const Matrix& transform, float width, float height,
                          const Color& color, bool selected, bool enabled, int32_t style) override;
    void DrawSlider(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                    const char* text, float value, const Matrix& transform, float width,
                    float height, const Color& color, bool selected, bool enabled,
                    int32_t style) override;
    void DrawProgressBar(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                         float progress, const Matrix& transform, float width, float height,
                         const Color& color, bool selected, bool enabled, int32_t style) override;
    void DrawLoadingIcon(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                         const Matrix& transform, float width, float height, const Color& color,
                         int32_t style) override;
    void DrawPanel(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                   const Matrix& transform, float width, float height, const Color& color,
                   int32_t style) override;
    void DrawHelpButtonBar(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                           const Matrix& transform, float width, float height, const Color& color,
                           const std::vector<HelpButtonEntry>& entries) override;
    void DrawJoystick(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                      const Matrix& transform, float width, float height, const Vector2& center,
                      float radius, float secondValue, bool touched,
                      const Vector2& touchPosition) override;
    void SetTime(float seconds) override;
    void DrawScrollBar(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                       const Matrix& transform, float width, float height, float start, float end,
                       const Color& color, bool horizontal) override;

private:
    std::shared_ptr<UISkin> m_skin;
};
