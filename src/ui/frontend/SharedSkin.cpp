/*
 * Forwards each skin call to the one shared skin, passing the arguments on unchanged and keeping
 * no drawing state of its own. Nothing is checked on the way, so the constructor's demand for a
 * non-null skin is what keeps these calls valid. A virtual method added to UISkin needs a
 * forwarder here too: if it has a default body, that default would otherwise run in place of the
 * real skin's version without any compile error.
 */
#include "ui/frontend/SharedSkin.h"

// Serves callers that hold only the forwarder; ScreenManager::CollectSkinPreloads locks the front
// end's skin and calls it directly.
void SharedSkin::CollectPreloads(ObjectId batchId, RenderBuffer& buffer)
{
    m_skin->CollectPreloads(batchId, buffer);
}

void SharedSkin::DrawButton(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                            const char* text, const Matrix& transform, float width, float height,
                            const Color& color, bool selected, bool enabled, int32_t style)
{
    // Width and height are neighbours of one type, as are selected and enabled, so swapping either
    // pair would still compile.
    m_skin->DrawButton(modules, viewProjection, batch, text, transform, width, height, color,
                       selected, enabled, style);
}

// The array parameter is really a pointer: the 4 is not enforced, and the length is lost here. The
// fifth value travels separately as an integer.
void SharedSkin::DrawStatsButton(RenderModules& modules, const Matrix& viewProjection,
                                 QuadBatch& batch, const char* text, const float stats[4],
                                 int32_t fifthValue, const Matrix& transform, float width,
                                 float height, const Color& color, bool selected, bool enabled,
                                 int32_t style)
{
    m_skin->DrawStatsButton(modules, viewProjection, batch, text, stats, fifthValue, transform,
                            width, height, color, selected, enabled, style);
}

void SharedSkin::DrawTextBox(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                             const char* text, const Matrix& transform, FontResource* font,
                             float textSize, float width, float height, int32_t horizontalAlignment,
                             int32_t verticalAlignment, const Color& color, int32_t selected,
                             int32_t extraValue)
{
    // Here selected is an integer, unlike the bool of the other calls. It must stay one on the way
    // through, since a bool would turn a 2 into 1.
    m_skin->DrawTextBox(modules, viewProjection, batch, text, transform, font, textSize, width,
                        height, horizontalAlignment, verticalAlignment, color, selected,
                        extraValue);
}

void SharedSkin::DrawSelectionBox(RenderModules& modules, const Matrix& viewProjection,
                                  QuadBatch& batch, const char* text, const Matrix& transform,
                                  float width, float height, const Color& color, bool selected,
                                  bool enabled, int32_t style)
{
    // The parameter list is the same as DrawButton's, so the compiler would not notice a call to
    // the wrong one.
    m_skin->DrawSelectionBox(modules, viewProjection, batch, text, transform, width, height, color,
                             selected, enabled, style);
}

void SharedSkin::DrawSlider(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                            const char* text, float value, const Matrix& transform, float width,
                            float height, const Color& color, bool selected, bool enabled,
                            int32_t style)
{
    // The value is not clamped here: 1.5 arrives at the skin as 1.5.
    m_skin->DrawSlider(modules, viewProjection, batch, text, value, transform, width, height, color,
                       selected, enabled, style);
}

void SharedSkin::DrawProgressBar(RenderModules& modules, const Matrix& viewProjection,
                                 QuadBatch& batch, float progress, const Matrix& transform,
                                 float width, float height, const Color& color, bool selected,
                                 bool enabled, int32_t style)
{
    // Progress comes before the transform and, like the slider's value, is passed on without a
    // range check.
    m_skin->DrawProgressBar(modules, viewProjection, batch, progress, transform, width, height,
                            color, selected, enabled, style);
}

void SharedSkin::DrawLoadingIcon(RenderModules& modules, const Matrix& viewProjection,
                                 QuadBatch& batch, const Matrix& transform, float width,
                                 float height, const Color& color, int32_t style)
{
    // Shares its parameter list with DrawPanel, so mixing up the two targets would compile as
    // well.
    m_skin->DrawLoadingIcon(modules, viewProjection, batch, transform, width, height, color, style);
}

void SharedSkin::DrawPanel(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                           const Matrix& transform, float width, float height, const Color& color,
                           int32_t style)
{
    m_skin->DrawPanel(modules, viewProjection, batch, transform, width, height, color, style);
}

void SharedSkin::DrawHelpButtonBar(RenderModules& modules, const Matrix& viewProjection,
                                   QuadBatch& batch, const Matrix& transform, float width,
                                   float height, const Color& color,
                                   const std::vector<HelpButtonEntry>& entries)
{
    // The entries go by reference without a copy, and an empty list is still forwarded.
    m_skin->DrawHelpButtonBar(modules, viewProjection, batch, transform, width, height, color,
                              entries);
}

void SharedSkin::DrawJoystick(RenderModules& modules, const Matrix& viewProjection,
                              QuadBatch& batch, const Matrix& transform, float width, float height,
                              const Vector2& center, float radius, float secondValue, bool touched,
                              const Vector2& touchPosition)
{
    // Takes neither colour nor style. Radius and secondValue are adjacent floats, so their order
    // needs care.
    m_skin->DrawJoystick(modules, viewProjection, batch, transform, width, height, center, radius,
                         secondValue, touched, touchPosition);
}

void SharedSkin::SetTime(float seconds)
{
    // The time is handed to the shared skin rather than kept here, so it reaches the same object
    // the front end holds.
    m_skin->SetTime(seconds);
}

void SharedSkin::DrawScrollBar(RenderModules& modules, const Matrix& viewProjection,
                               QuadBatch& batch, const Matrix& transform, float width, float height,
                               float start, float end, const Color& color, bool horizontal)
{
    // Start and end are passed in that order and are not compared with each other here.
    m_skin->DrawScrollBar(modules, viewProjection, batch, transform, width, height, start, end,
                          color, horizontal);
}
