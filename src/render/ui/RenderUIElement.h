#pragma once
// The render side of the game's user interface: every widget the game shows
// owns render objects that live here as RenderUIElements, kept by the
// renderer context (RenderThread) under their render object ids and drawn
// once per frame, by priority, into the UI pass through one UI camera, one
// quad batch and one skin.
//
// This file holds the element base with its per-frame operations, the draw
// context every draw receives, the on-screen test the widgets share, and
// UISkin: the interface through which most widgets draw (the game supplies
// its own skin; DefaultSkin draws nothing).
//
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "render/ObjectId.h"

class Camera;
class FontResource;
class QuadBatch;
class RenderBuffer;
class VisualEffectList;
struct RenderModules;

// What slot 1 answers; the render commands and the context's lookups rely
// on these values. There is no type 1.
enum RenderUIType : int32_t
{
    kRenderUI3DScene = 0,
    kRenderUIButton = 2,
    kRenderUIForcePostEffects = 3,
    kRenderUIHelpButtonBar = 4,
    kRenderUILabel = 5,
    kRenderUILoadingIcon = 6,
    kRenderUIProgressBar = 7,
    kRenderUIRenderablePanel = 8,
    kRenderUISelectionBox = 9,
    kRenderUISlider = 10,
    kRenderUITextBox = 11,
    kRenderUITexture = 12,
    kRenderUIStatsButton = 13,
    kRenderUIJoystick = 14,
    kRenderUISprite = 15,
    kRenderUIScrollBar = 16,
    kRenderUIVisualEffect = 17,
    kRenderUIPuppet = 18,
    kRenderUIScissor = 200,
};

class UISkin;

// Built by the renderer context for each pass that draws or releases
// elements; every pointer is borrowed for the duration of that call. The
// quad batch and the effect list are null before the first frame is
// prepared.
struct RenderUIDrawContext
{
    RenderUIDrawContext(Camera* uiCamera, UISkin* skin, float uiTime, QuadBatch* quadBatch,
                        VisualEffectList* effectList)
        : uiCamera(uiCamera), skin(skin), uiTime(uiTime), quadBatch(quadBatch),
          effectList(effectList)
    {
    }

    Camera* uiCamera;
    UISkin* skin;
    // Seconds, wrapped at 1000.
    float uiTime;
    QuadBatch* quadBatch;
    VisualEffectList* effectList;
};

// One entry of a help button bar: the pad button's icon id and its caption.
struct HelpButtonEntry
{
    int32_t buttonId = 0;
    std::string text;

    bool operator==(const HelpButtonEntry&) const = default;
};

// How the widgets look. The renderer context owns the current skin and calls
// SetTime once per frame; each widget calls its one drawing operation while
// it is drawn. Every drawing operation receives first the render modules
// (for the resource manager), the UI camera's view-projection matrix and the
// UI quad batch to add quads to; the widget's values follow. Strings are
// borrowed for the call; `font` is null only when the caller has none.
//
// Main thread only.
class UISkin
{
public:
    virtual ~UISkin() = default;

    // Adds the skin's own resources to the preload batch `batchId` by
    // pushing preload commands into `buffer`. The render UI never calls it.
    virtual void CollectPreloads(ObjectId batchId, RenderBuffer& buffer) = 0;
    virtual void DrawButton(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                            const char* text, const Matrix& transform, float width, float height,
                            const Color& color, bool selected, bool enabled, int32_t style) = 0;
    virtual void DrawStatsButton(RenderModules& modules, const Matrix& viewProjection,
                                 QuadBatch& batch, const char* text, const float stats[4],
                                 int32_t fifthValue, const Matrix& transform, float width,
                                 float height, const Color& color, bool selected, bool enabled,
                                 int32_t style) = 0;
    virtual void DrawTextBox(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                             const char* text, const Matrix& transform, FontResource* font,
                             float textSize, float width, float height, int32_t horizontalAlignment,
                             int32_t verticalAlignment, const Color& color, int32_t selected,
                             int32_t extraValue) = 0;
    virtual void DrawSelectionBox(RenderModules& modules, const Matrix& viewProjection,
                                  QuadBatch& batch, const char* text, const Matrix& transform,
                                  float width, float height, const Color& color, bool selected,
                                  bool enabled, int32_t style) = 0;
    virtual void DrawSlider(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                            const char* text, float value, const Matrix& transform, float width,
                            float height, const Color& color, bool selected, bool enabled,
                            int32_t style) = 0;
    virtual void DrawProgressBar(RenderModules& modules, const Matrix& viewProjection,
                                 QuadBatch& batch, float progress, const Matrix& transform,
                                 float width, float height, const Color& color, bool selected,
                                 bool enabled, int32_t style) = 0;
    virtual void DrawLoadingIcon(RenderModules& modules, const Matrix& viewProjection,
                                 QuadBatch& batch, const Matrix& transform, float width,
                                 float height, const Color& color, int32_t style) = 0;
    virtual void DrawPanel(RenderModules& modules, const Matrix& viewProjection, QuadBatch& batch,
                           const Matrix& transform, float width, float height, const Color& color,
                           int32_t style) = 0;
    virtual void DrawHelpButtonBar(RenderModules& modules, const Matrix& viewProjection,
                                   QuadBatch& batch, const Matrix& transform, float width,
                                   float height, const Color& color,
                                   const std::vector<HelpButtonEntry>& entries) = 0;
    virtual void DrawJoystick(RenderModules& modules, const Matrix& viewProjection,
                              QuadBatch& batch, const Matrix& transform, float width, float height,
                              const Vector2& center, float radius, float secondValue, bool touched,
                              const Vector2& touchPosition) = 0;
    // The UI time (seconds, wrapped at 1000) that animated parts follow.
    virtual void SetTime(float seconds) = 0;
    virtual void DrawScrollBar(RenderModules& modules, const Matrix& viewProjection,
                               QuadBatch& batch, const Matrix& transform, float width, float height,
                               float start, float end, const Color& color, bool horizontal) = 0;
};

// The skin until the game installs its own: nothing is drawn, nothing is
// preloaded.
class DefaultSkin : public UISkin
{
public:
    void CollectPreloads(ObjectId, RenderBuffer&) override {}
    void DrawButton(RenderModules&, const Matrix&, QuadBatch&, const char*, const Matrix&, float,
                    float, const Color&, bool, bool, int32_t) override
    {
    }
    void DrawStatsButton(RenderModules&, const Matrix&, QuadBatch&, const char*, const float[4],
                         int32_t, const Matrix&, float, float, const Color&, bool, bool,
                         int32_t) override
    {
    }
    void DrawTextBox(RenderModules&, const Matrix&, QuadBatch&, const char*, const Matrix&,
                     FontResource*, float, float, float, int32_t, int32_t, const Color&, int32_t,
                     int32_t) override
    {
    }
    void DrawSelectionBox(RenderModules&, const Matrix&, QuadBatch&, const char*, const Matrix&,
                          float, float, const Color&, bool, bool, int32_t) override
    {
    }
    void DrawSlider(RenderModules&, const Matrix&, QuadBatch&, const char*, float, const Matrix&,
                    float, float, const Color&, bool, bool, int32_t) override
    {
    }
    void DrawProgressBar(RenderModules&, const Matrix&, QuadBatch&, float, const Matrix&, float,
                         float, const Color&, bool, bool, int32_t) override
    {
    }
    void DrawLoadingIcon(RenderModules&, const Matrix&, QuadBatch&, const Matrix&, float, float,
                         const Color&, int32_t) override
    {
    }
    void DrawPanel(RenderModules&, const Matrix&, QuadBatch&, const Matrix&, float, float,
                   const Color&, int32_t) override
    {
    }
    void DrawHelpButtonBar(RenderModules&, const Matrix&, QuadBatch&, const Matrix&, float, float,
                           const Color&, const std::vector<HelpButtonEntry>&) override
    {
    }
    void DrawJoystick(RenderModules&, const Matrix&, QuadBatch&, const Matrix&, float, float,
                      const Vector2&, float, float, bool, const Vector2&) override
    {
    }
    void SetTime(float) override {}
    void DrawScrollBar(RenderModules&, const Matrix&, QuadBatch&, const Matrix&, float, float,
                       float, float, const Color&, bool) override
    {
    }
};

// The base of every render UI element. The renderer context creates an
// element from its spawn command, writes its fields from update commands,
// and calls the operations below once per frame in this order: Update,
// RenderOffscreen, Draw (only with a non-zero priority, in ascending
// priority), EndFrame; Release once before deleting it.
class RenderUIElement
{
public:
    RenderUIElement() = default;
    virtual ~RenderUIElement() = default;
    RenderUIElement(const RenderUIElement&) = delete;
    RenderUIElement& operator=(const RenderUIElement&) = delete;

    virtual RenderUIType GetType() const = 0;
    // Once per render step with the frame's delta in seconds.
    virtual void Update(float /*dt*/) {}
    // Before the UI pass target is bound: offscreen work such as shadow maps.
    virtual void RenderOffscreen(RenderModules& /*modules*/, Camera& /*uiCamera*/) {}
    virtual void Draw(RenderModules& modules, RenderUIDrawContext& context) = 0;
    // After the frame is drawn, before it is presented.
    virtual void EndFrame(RenderModules& /*modules*/) {}
    // Before the element is deleted: give back what it holds in shared lists.
    virtual void Release(RenderModules& /*modules*/, RenderUIDrawContext& /*context*/) {}

    // 0 (the start) is never drawn; negative values draw first.
    int32_t GetPriority() const { return m_priority; }
    void SetPriority(int32_t priority) { m_priority = priority; }

private:
    int32_t m_priority = 0;
};

// The render object of the game's force-post-effects widget: it holds a
// handle on the render side and draws nothing.
class RenderUIForcePostEffects : public RenderUIElement
{
public:
    RenderUIType GetType() const override { return kRenderUIForcePostEffects; }
    void Draw(RenderModules&, RenderUIDrawContext&) override {}
};

// UI space runs x to the right, y downwards and z toward the viewer: the
// game side lifts each element a little in z over the ones before it (and
// puppets their later parts), so that what comes later lies in front. A
// right-handed camera cannot see x to the right and y downwards with z
// coming toward it, so the UI camera sits on the far side of the UI plane,
// and UI positions reach it reflected in z. This reflection (z -> -z) stands
// between UI space and the UI camera in every draw and every test against
// the camera; with it, a larger z is nearer the eye.
const Matrix& UISpaceToCamera();

// The on-screen test of the widgets: the corners of (0, 0)..(width, height)
// moved by `transform` (UI space) against the UI camera's frustum. False
// only when all four lie outside one and the same plane, so a rectangle that
// straddles a corner of the view without touching it still counts as on
// screen.
bool IsRectOnScreen(const Matrix& transform, float width, float height, const Camera& camera);

// The corners (0, 0), (width, 0), (width, height), (0, height) moved by
// `transform`.
void TransformRectCorners(const Matrix& transform, float width, float height, Vector3 out[4]);

// float to int32 as a C cast truncates, but defined for every input: NaN
// gives 0 and values beyond the range saturate. Positions computed from
// command values go through it before they become pixels.
int32_t TruncateToInt32(float value);

// UI space to clip space: UISpaceToCamera() x the UI camera's
// view-projection (brought up to date first).
Matrix UIViewProjection(const Camera& camera);
