#pragma once
// The render UI elements drawn entirely by the skin: buttons, stats buttons,
// selection boxes, sliders, progress bars, loading icons, text boxes, help
// button bars, touch joysticks and scroll bars. Each keeps the values of its
// game-side widget (written by the renderer context's spawn and update
// handlers) and hands them to one skin operation when drawn; the look is the
// skin's.
//
// Some draw only when their rectangle is on screen (button, progress bar,
// text box, scroll bar); the others always make their skin call.
//
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "render/ui/RenderUIElement.h"

class FontResource;

// What every skin-drawn widget has: placement, size and tint.
struct RenderUIRect
{
    Matrix transform;
    float width = 0.0f;
    float height = 0.0f;
    Color color;
};

// The state every captioned, selectable widget hands its skin: caption,
// placement, selection and enabled flags, and the style value.
class RenderUICaptionedWidget : public RenderUIElement
{
public:
    std::string text;
    RenderUIRect rect;
    bool selected = false;
    bool enabled = false;
    int32_t style = 0;
};

class RenderUIButton : public RenderUICaptionedWidget
{
public:
    RenderUIType GetType() const override { return kRenderUIButton; }
    void Draw(RenderModules& modules, RenderUIDrawContext& context) override;
};

class RenderUIStatsButton : public RenderUICaptionedWidget
{
public:
    RenderUIType GetType() const override { return kRenderUIStatsButton; }
    void Draw(RenderModules& modules, RenderUIDrawContext& context) override;

    float stats[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t fifthValue = 0;
};

class RenderUISelectionBox : public RenderUICaptionedWidget
{
public:
    RenderUIType GetType() const override { return kRenderUISelectionBox; }
    void Draw(RenderModules& modules, RenderUIDrawContext& context) override;
};

class RenderUISlider : public RenderUICaptionedWidget
{
public:
    RenderUIType GetType() const override { return kRenderUISlider; }
    void Draw(RenderModules& modules, RenderUIDrawContext& context) override;

    float value = 0.0f;
};

class RenderUIProgressBar : public RenderUIElement
{
public:
    RenderUIType GetType() const override { return kRenderUIProgressBar; }
    void Draw(RenderModules& modules, RenderUIDrawContext& context) override;

    float progress = 0.0f;
    RenderUIRect rect;
    bool selected = false;
    bool enabled = false;
    int32_t style = 0;
};

class RenderUILoadingIcon : public RenderUIElement
{
public:
    RenderUIType GetType() const override { return kRenderUILoadingIcon; }
    void Draw(RenderModules& modules, RenderUIDrawContext& context) override;

    RenderUIRect rect;
    int32_t style = 0;
};

// Draws only once its font has loaded. The font is requested at the first
// draw and again whenever an update has changed the font id since.
class RenderUITextBox : public RenderUIElement
{
public:
    RenderUIType GetType() const override { return kRenderUITextBox; }
    void Draw(RenderModules& modules, RenderUIDrawContext& context) override;

    std::string text;
    RenderUIRect rect;
    uint32_t fontId = 0;
    float textSize = 0.0f;
    int32_t horizontalAlignment = 0;
    int32_t verticalAlignment = 0;
    int32_t selected = 0;
    int32_t extraValue = 0;
    // Resolved from fontId; null until the first draw.
    FontResource* font = nullptr;

private:
    uint32_t m_resolvedFontId = 0;
};

class RenderUIHelpButtonBar : public RenderUIElement
{
public:
    RenderUIType GetType() const override { return kRenderUIHelpButtonBar; }
    void Draw(RenderModules& modules, RenderUIDrawContext& context) override;

    std::vector<HelpButtonEntry> entries;
    RenderUIRect rect;
};

class RenderUIJoystick : public RenderUIElement
{
public:
    RenderUIType GetType() const override { return kRenderUIJoystick; }
    void Draw(RenderModules& modules, RenderUIDrawContext& context) override;

    Matrix transform;
    float width = 0.0f;
    float height = 0.0f;
    Vector2 center;
    float radius = 0.0f;
    float secondValue = 0.0f;
    bool touched = false;
    Vector2 touchPosition;
};

class RenderUIScrollBar : public RenderUIElement
{
public:
    RenderUIType GetType() const override { return kRenderUIScrollBar; }
    void Draw(RenderModules& modules, RenderUIDrawContext& context) override;

    RenderUIRect rect;
    bool horizontal = false;
    float start = 0.0f;
    float end = 0.0f;
};

// The font of `fontId` for a widget that holds `font` resolved from
// `resolvedId`: asked of the resource manager at the first call and again
// after the id changed, so a changed font takes effect. Null without one.
FontResource* ResolveFont(RenderModules& modules, uint32_t fontId, FontResource*& font,
                          uint32_t& resolvedId);
