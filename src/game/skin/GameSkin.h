#pragma once
// The game's look for the skin-drawn widgets: a stone selection frame behind
// the selected widget, captions in three colours (selected, enabled,
// disabled), slider and progress bars, scroll bars, and a spinning shield as
// the loading icon. Stats buttons, panels, help button bars and joysticks
// draw nothing here.
//
// The skin requests its textures and its caption font from the resource
// manager at its first draw and keeps them for its whole life; each part is
// drawn only once the resource it needs is ready, so a widget fills in as
// its textures arrive. All sizes are in UI units. Sizes too small for a
// part (no area, or less than its insets) leave that part out rather than
// drawing it inside out.
//
// Once installed, the renderer context owns the skin (RenderThread::SetSkin).
// The resources it holds are borrowed from the resource manager, which must
// outlive it; the skin never releases them.
//
// Main thread only (created at start-up, then used by the render step).
#include <cstdint>
#include <string>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/ui/RenderUIElement.h"

class FontResource;
class StringPool;
class TextureResource;

class GameSkin : public UISkin
{
public:
    static constexpr float kFrameCapWidth = 168.0f;
    static constexpr float kBarBackgroundInset = 5.0f;
    static constexpr float kBarFillInset = 7.0f;
    static constexpr float kScrollThumbInset = 4.0f;
    static constexpr float kCaptionSizeOfHeight = 0.552f;
    static constexpr float kCaptionShiftY = 3.0f;
    // A help bar's text fills this share of the bar's height.
    static constexpr float kHelpBarSizeOfHeight = 0.8f;
    // Radians per second of skin clock.
    static constexpr float kLoadingShieldSpin = 2.0f;
    // Where the scroll textures' caps end, as fractions of their height.
    static constexpr float kScrollSplitTop = 5.0f / 41.0f;
    static constexpr float kScrollSplitBottom = 36.0f / 41.0f;
    // Lifts the scroll thumb just in front of its track.
    static constexpr float kScrollThumbLift = 0.001f;
    // The thumb is the element's colour darkened to this share (alpha kept).
    static constexpr float kScrollThumbShade = 0.7f;

    static constexpr const char* kSelectionFramePath =
        "DATA:UI\\Textures\\render_panel_thinstone_selection.png";
    static constexpr const char* kLoadingShieldPath = "DATA:UI\\Textures\\loading_shield.png";
    static constexpr const char* kEmptyPath = "DATA:UI\\Textures\\Empty.png";
    static constexpr const char* kScrollThumbPath = "DATA:UI\\Textures\\store_slider_tile.png";
    static constexpr const char* kScrollTrackPath = "DATA:UI\\Textures\\store_slider_gutter.png";
    static constexpr const char* kBarPath = "DATA:UI\\Textures\\SliderBar.png";
    static constexpr const char* kBarBackgroundPath = "DATA:UI\\Textures\\SliderBarBackground.png";

    // Caption colours (the element's alpha replaces theirs). A disabled
    // caption still tells the player something (the refresh rate in force,
    // an option that waits for the main menu), so it is a grey that reads on
    // the menus' dark backings, dimmer and colder than an enabled one.
    static constexpr Color kCaptionSelected{255, 255, 255, 255};
    static constexpr Color kCaptionEnabled{175, 153, 133, 255};
    static constexpr Color kCaptionDisabled{128, 128, 128, 255};

    // Takes the caption font from the pool's font slot 1 (the font the
    // language file names in its string 2). Loads nothing yet.
    explicit GameSkin(const StringPool& strings);

    // Preloads the caption font and the empty texture into batch `batchId`.
    void CollectPreloads(ObjectId batchId, RenderBuffer& buffer) override;
    // Frame and caption; no caption when `style` is not 0.
    void DrawButton(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                    const char* text, const Matrix& transform, float width, float height,
                    const Color& color, bool selected, bool enabled, int32_t style) override;
    void DrawStatsButton(RenderModules&, const Matrix&, QuadBatch&, const char*, const float[4],
                         int32_t, const Matrix&, float, float, const Color&, bool, bool,
                         int32_t) override
    {
    }
    // Frame (as enabled) and the text in the box's own font, which must be
    // ready as well as the caption font; `font` may be null.
    void DrawTextBox(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                     const char* text, const Matrix& transform, FontResource* font, float textSize,
                     float width, float height, int32_t horizontalAlignment,
                     int32_t verticalAlignment, const Color& color, int32_t selected,
                     int32_t extraValue) override;
    void DrawSelectionBox(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                          const char* text, const Matrix& transform, float width, float height,
                          const Color& color, bool selected, bool enabled, int32_t style) override;
    // Frame, bar filled to `value` (clamped to 0..1) and caption.
    void DrawSlider(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                    const char* text, float value, const Matrix& transform, float width,
                    float height, const Color& color, bool selected, bool enabled,
                    int32_t style) override;
    // Frame and bar filled to `progress` (clamped to 0..1).
    void DrawProgressBar(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                         float progress, const Matrix& transform, float width, float height,
                         const Color& color, bool selected, bool enabled, int32_t style) override;
    // The shield turned about the rectangle's centre by the skin clock.
    void DrawLoadingIcon(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                         const Matrix& transform, float width, float height, const Color& color,
                         int32_t style) override;
    void DrawPanel(RenderModules&, const Matrix&, QuadBatch&, const Matrix&, float, float,
                   const Color&, int32_t) override
    {
    }
    // The bar's hints in a row from its left edge, each the button's icon
    // (the button escape of its number, as the glyph map shows it: a pad's
    // icon or the keyboard's key) and its caption, in the caption colour. A
    // button the icons do not show (the cross pad) gets no hint.
    void DrawHelpButtonBar(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                           const Matrix& transform, float width, float height, const Color& color,
                           const std::vector<HelpButtonEntry>& entries) override;
    // The text the bar draws for its entries.
    static std::string HelpBarText(const std::vector<HelpButtonEntry>& entries);
    void DrawJoystick(RenderModules&, const Matrix&, QuadBatch&, const Matrix&, float, float,
                      const Vector2&, float, float, bool, const Vector2&) override
    {
    }
    void SetTime(float seconds) override { m_time = seconds; }
    // Track and thumb, only while part of the content is hidden (start above
    // 0 or end below 1). Fractions outside 0..1 are clamped; a thumb with no
    // length is not drawn.
    void DrawScrollBar(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                       const Matrix& transform, float width, float height, float start, float end,
                       const Color& color, bool horizontal) override;

    // On the first call with a resource manager, requests every resource the
    // skin uses; later calls do nothing.
    void EnsureResources(RenderModules& modules);

    uint32_t GetFontId() const { return m_fontId; }
    float GetTime() const { return m_time; }
    bool AreResourcesRequested() const { return m_resourcesRequested; }

private:
    // Element-space texture coordinates of a texture's four corners, put
    // through its own coordinate transform once and then reused.
    struct CachedCorners
    {
        bool valid = false;
        Vector2 uv[4];
    };

    // The texture's corners (0, 0), (1, 0), (1, 1), (0, 1) in its own
    // coordinates, worked out at the first call; the texture must be ready.
    static const Vector2* FullTextureUV(CachedCorners& corners, TextureResource& texture);
    void DrawSelectionFrame(QuadBatch& batch, const Matrix& transform, float width, float height,
                            const Color& color, bool selected, bool enabled);
    void DrawCaption(QuadBatch& batch, const char* text, const Matrix& transform, float width,
                     float height, const Color& color, bool selected, bool enabled);
    void DrawBar(QuadBatch& batch, float value, const Matrix& transform, float width, float height);
    void DrawLengthwise(QuadBatch& batch, TextureResource& texture, const Matrix& transform,
                        float x, float y, float w, float h, const Color& color, bool horizontal);

    bool m_resourcesRequested = false;
    TextureResource* m_selectionFrame = nullptr;
    TextureResource* m_loadingShield = nullptr;
    TextureResource* m_empty = nullptr;
    TextureResource* m_scrollThumb = nullptr;
    TextureResource* m_scrollTrack = nullptr;
    TextureResource* m_bar = nullptr;
    TextureResource* m_barBackground = nullptr;
    FontResource* m_font = nullptr;
    uint32_t m_fontId = 0;
    float m_time = 0.0f;

    CachedCorners m_barCorners;
    CachedCorners m_barBackgroundCorners;
    CachedCorners m_shieldCorners;
};
