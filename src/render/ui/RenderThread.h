#pragma once
// The renderer context: the render side's root object. Despite its name it
// runs on the main thread. The application's module holder makes one at
// start-up; the executed render commands call its handlers, and once per
// render step it is driven in this order:
//   UpdateUIElements (dt, elapsed); PrepareFrame (events); the back buffer
//   is cleared; DrawFrame (which ends with the blit); EndFrame.
//
// It owns the table of render UI elements by render object id (every game
// view is one of them, a 3D scene element owning its render scene), the UI
// camera, skin, clear colour and time, the quad batch and visual-effect list
// of the UI, and the multisampled offscreen target into which the whole
// frame is drawn before it is stretched, letterboxed, onto the back buffer
// through the FXAA shader with gamma.
//
// Commands for handles that are not in the table, or that name an element
// of another kind, do nothing. A spawn onto a handle in use releases and
// deletes the element it displaces first.
//
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "platform/gpu/GpuObjects.h"
#include "render/Camera.h"
#include "render/ObjectId.h"
#include "render/RenderThreadEvent.h"
#include "render/ui/RenderUIElement.h"

class QuadBatch;
class RenderInterfaceBase;
class RenderScene;
class UIInstanceFactory;
class RenderShader;
class RenderTarget;
class ShaderSource;
struct SceneLighting;
class VisualEffectList;
struct RenderModules;

inline constexpr const char* kFXAAShaderPath = "DATA:Shaders\\PostProcessFullScreenFXAA.shader";

// The largest rectangle of the clamped aspect within the clamped window.
struct OutputSize
{
    float aspect = 1.0f;
    int32_t width = 0;
    int32_t height = 0;
};

class RenderThread
{
public:
    static constexpr float kUIHeight = 1080.0f;
    static constexpr float kUIFieldOfView = 0.5235988f; // 30 degrees
    static constexpr float kUITimeWrap = 1000.0f;
    static constexpr int32_t kDefaultTargetSizeLimit = 65536;
    static constexpr float kDefaultMaxAspect = 100.0f;
    static constexpr int32_t kMinOutputSize = 8;
    static constexpr uint32_t kFirstUIEffectHandle = 0x88000000u;
    // Blit vertex: clip-space position and texture coordinates.
    static constexpr uint32_t kBlitVertexBytes = 20;
    static constexpr uint32_t kBlitVertexCount = 6;

    // `modules` is borrowed and must outlive the context; its render
    // interface and resource manager may be null (nothing is then drawn or
    // loaded). `shaders` is where the UI quad batch and the final blit take
    // their shaders; null means the modules' own (tests pass stand-ins).
    explicit RenderThread(RenderModules* modules, ShaderSource* shaders = nullptr);
    // Releases and deletes every element first.
    ~RenderThread();
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    // The frame.
    void UpdateUIElements(float dt, float elapsed);
    void PrepareFrame(RenderThreadEventList& events);
    void DrawFrame();
    void BlitToBackBuffer();
    void EndFrame();

    // Settings written by render commands.
    void SetGamma(float gamma);
    void SetClearColor(const Color& color) { m_clearColor = color; }
    // Takes ownership; null puts the default skin back.
    void SetSkin(std::unique_ptr<UISkin> skin);
    // Makes the next PrepareFrame post the aspect event again (unless the
    // real aspect is exactly 1).
    void ResendAspectRatioEvent() { m_aspectRatio = 1.0f; }
    void SetAspectRatioLimits(float minimum, float maximum)
    {
        m_minAspectRatio = minimum;
        m_maxAspectRatio = maximum;
    }
    void SetTargetSizeLimit(int32_t maxWidth, int32_t maxHeight)
    {
        m_maxTargetWidth = maxWidth;
        m_maxTargetHeight = maxHeight;
    }

    // The output for a window of that size under the current limits (at
    // least 8 x 8 before the aspect is applied).
    OutputSize ComputeOutputSize(int32_t windowWidth, int32_t windowHeight) const;
    // A window position given as fractions (0..1) of the window, in UI units;
    // positions on a letterbox bar land on the nearest edge.
    Vector2 WindowToUIPosition(RenderInterfaceBase& renderInterface, const Vector2& position) const;

    // The table.
    RenderUIElement* FindElement(ObjectId handle) const;
    // Stores `element` under the handle (releasing what it displaces) and
    // returns it; null elements are refused.
    RenderUIElement* AddUIElement(ObjectId handle, std::unique_ptr<RenderUIElement> element);
    void RemoveUIElement(ObjectId handle);
    void ClearAll();
    // Lets go of what every 3D scene built on the device (quad batches, the
    // custom models' buffers); the next draw builds it again. For the
    // switch to the background, with the resources' own release.
    void ReleaseDeviceObjects();
    void UpdatePriority(ObjectId handle, int32_t priority);
    // The remove handlers of the kinds; each removes whatever the handle names.
    void Remove3DScene(ObjectId handle) { RemoveUIElement(handle); }
    void RemoveButton(ObjectId handle) { RemoveUIElement(handle); }
    void RemoveForcePostEffects(ObjectId handle) { RemoveUIElement(handle); }
    void RemoveHelpButtonBar(ObjectId handle) { RemoveUIElement(handle); }
    void RemoveJoystick(ObjectId handle) { RemoveUIElement(handle); }
    void RemoveLabel(ObjectId handle) { RemoveUIElement(handle); }
    void RemoveLoadingIcon(ObjectId handle) { RemoveUIElement(handle); }
    void RemoveProgressBar(ObjectId handle) { RemoveUIElement(handle); }
    void RemoveRenderablePanel(ObjectId handle) { RemoveUIElement(handle); }
    void RemoveScissor(ObjectId handle) { RemoveUIElement(handle); }
    void RemoveScrollBar(ObjectId handle) { RemoveUIElement(handle); }
    void RemoveSelectionBox(ObjectId handle) { RemoveUIElement(handle); }
    void RemoveSlider(ObjectId handle) { RemoveUIElement(handle); }
    void RemoveStatsButton(ObjectId handle) { RemoveUIElement(handle); }
    void RemoveTextBox(ObjectId handle) { RemoveUIElement(handle); }
    void RemoveTexture(ObjectId handle) { RemoveUIElement(handle); }
    void RemoveUIPuppet(ObjectId handle) { RemoveUIElement(handle); }
    void RemoveUISprite(ObjectId handle) { RemoveUIElement(handle); }
    void RemoveUIVisualEffect(ObjectId handle) { RemoveUIElement(handle); }

    // The scene of the 3D scene element under the handle; null when the
    // handle names nothing or another kind. Runs of commands for one scene
    // cost one comparison each.
    RenderScene* FindScene(ObjectId handle);

    // Where UI sprites and puppets get their instances: by default the
    // animation library's, over the modules' animation settings. Borrowed;
    // null leaves them empty.
    void SetUIInstanceFactory(UIInstanceFactory* factory) { m_instanceFactory = factory; }
    UIInstanceFactory* GetUIInstanceFactory() const { return m_instanceFactory; }

    // Spawn handlers, one per kind.
    void Spawn3DScene(ObjectId handle, const Matrix& transform, float width, float height,
                      int32_t sceneFlags, const Color& color);
    void SpawnUISprite(ObjectId handle, uint32_t spriteId, const Matrix& transform, float width,
                       float height, const Color& color, uint32_t animation);
    void SpawnUIPuppet(ObjectId handle, uint32_t puppetId, const Matrix& transform, float width,
                       float height, const Color& color, const Color& secondColor);
    void SpawnUIVisualEffect(ObjectId handle, uint32_t effectId, const Matrix& transform,
                             float width, float height, const Matrix& secondMatrix,
                             const Color& color);
    void SpawnButton(ObjectId handle, const char* text, const Matrix& transform, float width,
                     float height, const Color& color, bool selected, bool enabled, int32_t style);
    void SpawnForcePostEffects(ObjectId handle);
    void SpawnHelpButtonBar(ObjectId handle, const Matrix& transform, float width, float height,
                            const Color& color);
    void SpawnJoystick(ObjectId handle, const Matrix& transform, float width, float height,
                       const Vector2& position, float radius, float secondValue);
    void SpawnLabel(ObjectId handle, const char* text, const Matrix& transform, uint32_t fontId,
                    float textSize, float width, float height, const Color& color,
                    int32_t horizontalAlignment, int32_t verticalAlignment);
    void SpawnLoadingIcon(ObjectId handle, const Matrix& transform, float width, float height,
                          const Color& color, int32_t style);
    void SpawnProgressBar(ObjectId handle, float progress, const Matrix& transform, float width,
                          float height, const Color& color, bool selected, bool enabled,
                          int32_t style);
    void SpawnRenderablePanel(ObjectId handle, const Matrix& transform, float width, float height,
                              const Color& color, uint32_t textureId, float splitU, float splitV,
                              float borderWidth, float borderHeight, int32_t cornerBlend,
                              int32_t edgeBlend, int32_t centreBlend);
    void SpawnScissor(ObjectId handle, const Matrix& transform, float width, float height,
                      bool enabled);
    void SpawnScrollBar(ObjectId handle, const Matrix& transform, float width, float height,
                        const Color& color, bool horizontal, float start, float end);
    void SpawnSelectionBox(ObjectId handle, const char* text, const Matrix& transform, float width,
                           float height, const Color& color, bool selected, bool enabled,
                           int32_t style);
    void SpawnSlider(ObjectId handle, const char* text, float value, const Matrix& transform,
                     float width, float height, const Color& color, bool selected, bool enabled,
                     int32_t style);
    void SpawnStatsButton(ObjectId handle, const char* text, const float stats[4],
                          int32_t fifthValue, const Matrix& transform, float width, float height,
                          const Color& color, bool selected, bool enabled, int32_t style);
    void SpawnTextBox(ObjectId handle, const char* text, const Matrix& transform, uint32_t fontId,
                      float textSize, float width, float height, const Color& color,
                      int32_t horizontalAlignment, int32_t verticalAlignment, int32_t selected,
                      int32_t extraValue);
    void SpawnTexture(ObjectId handle, uint32_t textureId, const Matrix& transform, float width,
                      float height, const Color& color, int32_t orientation, int32_t blendType,
                      bool flipbook, int32_t columns, int32_t rows, float period, int32_t maskMode,
                      float maskAmount);

    // Update and set handlers; each replaces the values it carries.
    void Update3DScene(ObjectId handle, const Matrix& transform, float width, float height,
                       const Color& color);
    void UpdateUISprite(ObjectId handle, const Matrix& transform, const Color& color);
    void UpdateFullUISprite(ObjectId handle, uint32_t spriteId, const Matrix& transform,
                            float width, float height, const Color& color);
    void SetUISpriteAnimation(ObjectId handle, uint32_t animation);
    void SetUISpritePositioning(ObjectId handle, float offsetX, float offsetY, float scale);
    void UpdateUIPuppet(ObjectId handle, const Matrix& transform, const Color& color,
                        const Color& secondColor);
    void UpdateFullUIPuppet(ObjectId handle, uint32_t puppetId, const Matrix& transform,
                            float width, float height, const Color& color,
                            const Color& secondColor);
    void SetUIPuppetAnimation(ObjectId handle, uint32_t animation, int32_t mode, float blendTime);
    void SetUIPuppetAnimationTargetTime(ObjectId handle, float time);
    void SetUIPuppetAnimationTime(ObjectId handle, float time);
    void SetUIPuppetPositioning(ObjectId handle, float offsetX, float offsetY, float scale);
    void SetUIPuppetSkin(ObjectId handle, uint32_t selectorKey, uint32_t skinValue);
    void UpdateUIVisualEffect(ObjectId handle, const Matrix& transform, const Matrix& secondMatrix,
                              const Color& color);
    void UpdateFullUIVisualEffect(ObjectId handle, uint32_t effectId, const Matrix& transform,
                                  float width, float height, const Matrix& secondMatrix,
                                  const Color& color);
    void UpdateButton(ObjectId handle, const Matrix& transform, const Color& color, bool selected,
                      bool enabled);
    void UpdateFullButton(ObjectId handle, const char* text, const Matrix& transform, float width,
                          float height, const Color& color, bool selected, bool enabled,
                          int32_t style);
    void UpdateHelpButtonBar(ObjectId handle, const Matrix& transform, float width, float height,
                             const Color& color);
    void AddHelpButtonBarButton(ObjectId handle, int32_t buttonId, const char* text);
    void ClearHelpButtonBarButtons(ObjectId handle);
    void UpdateJoystick(ObjectId handle, const Matrix& transform, float width, float height);
    void UpdateJoystickCenter(ObjectId handle, const Vector2& center, float radius,
                              float secondValue);
    void UpdateJoystickTouch(ObjectId handle, bool touched, const Vector2& touchPosition);
    void UpdateLabel(ObjectId handle, const Matrix& transform, const Color& color);
    void UpdateLabelText(ObjectId handle, const char* text);
    void UpdateFullLabel(ObjectId handle, const char* text, const Matrix& transform,
                         uint32_t fontId, float textSize, float width, float height,
                         const Color& color, int32_t horizontalAlignment,
                         int32_t verticalAlignment);
    void UpdateLoadingIcon(ObjectId handle, const Matrix& transform, float width, float height,
                           const Color& color);
    void UpdateProgressBar(ObjectId handle, float progress, const Matrix& transform, float width,
                           float height, const Color& color, bool selected, bool enabled);
    void UpdateRenderablePanel(ObjectId handle, const Matrix& transform, float width, float height,
                               const Color& color);
    void UpdateScissor(ObjectId handle, const Matrix& transform, float width, float height);
    void UpdateScrollBar(ObjectId handle, const Matrix& transform, float width, float height,
                         const Color& color, float start, float end);
    void UpdateSelectionBox(ObjectId handle, const Matrix& transform, const Color& color,
                            bool selected, bool enabled);
    void UpdateFullSelectionBox(ObjectId handle, const char* text, const Matrix& transform,
                                float width, float height, const Color& color, bool selected,
                                bool enabled);
    void UpdateSlider(ObjectId handle, float value, const Matrix& transform, float width,
                      float height, const Color& color, bool selected, bool enabled);
    void UpdateSliderText(ObjectId handle, const char* text);
    void UpdateStatsButton(ObjectId handle, const Matrix& transform, const Color& color,
                           bool selected, bool enabled);
    void UpdateFullStatsButton(ObjectId handle, const char* text, const Matrix& transform,
                               float width, float height, const Color& color, bool selected,
                               bool enabled, int32_t style);
    void UpdateStatsButtonValues(ObjectId handle, const float stats[4], int32_t fifthValue);
    void UpdateTextBox(ObjectId handle, const Matrix& transform, const Color& color);
    void UpdateFullTextBox(ObjectId handle, const char* text, const Matrix& transform,
                           uint32_t fontId, float textSize, float width, float height,
                           const Color& color, int32_t horizontalAlignment,
                           int32_t verticalAlignment, int32_t selected);
    void UpdateTexture(ObjectId handle, const Matrix& transform, const Color& color);
    void UpdateFullTexture(ObjectId handle, uint32_t textureId, const Matrix& transform,
                           float width, float height, const Color& color, int32_t orientation,
                           int32_t blendType);
    void UpdateTextureMask(ObjectId handle, float maskAmount);

    // Inspection, for the render commands and tests.
    const std::map<uint32_t, std::unique_ptr<RenderUIElement>>& GetElements() const
    {
        return m_elements;
    }
    // Ordered by priority by the last PrepareFrame; priority-0 elements are
    // in it but are not drawn.
    const std::vector<RenderUIElement*>& GetDrawList() const { return m_drawList; }
    const Camera& GetUICamera() const { return m_uiCamera; }
    UISkin& GetSkin() const { return *m_skin; }
    const Color& GetClearColor() const { return m_clearColor; }
    float GetUITime() const { return m_uiTime; }
    float GetAspectRatio() const { return m_aspectRatio; }
    float GetGamma() const { return m_gamma; }
    QuadBatch* GetQuadBatch() const { return m_quadBatch.get(); }
    VisualEffectList* GetUIEffectList() const { return m_effectList.get(); }
    RenderTarget& GetOffscreenTarget() const { return *m_target; }
    RenderModules& GetModules() const { return *m_modules; }
    // The next handle of an effect started by a UI element: from 0x88000000
    // up, so bit 31 is set, which render object ids never have.
    ObjectId NextUIEffectHandle() { return ObjectId(m_nextUIEffectHandle++); }
    // The sample count DrawFrame asks of the offscreen target for an
    // anti-alias level: 1 << clamp(level, 0, 3).
    static int32_t SampleCountFor(int32_t antiAliasLevel);

    // The draw context of the current frame: UI camera, skin, time, quad
    // batch and effect list (the last two null before the first frame).
    RenderUIDrawContext MakeDrawContext();

private:
    void SetupUICamera();
    // Draws and empties the UI quad batch, its UI-space quads reflected into
    // the UI camera's world (UISpaceToCamera).
    void FlushUIQuads(const SceneLighting& lighting);
    void ResolveBlitVariables();
    template <class T> T* Find(ObjectId handle, RenderUIType type) const;
    void ReleaseAndDelete(std::unique_ptr<RenderUIElement>& element);
    void ForgetElement(const RenderUIElement* element);

    RenderModules* m_modules;
    ShaderSource* m_shaders;
    std::map<uint32_t, std::unique_ptr<RenderUIElement>> m_elements;
    std::vector<RenderUIElement*> m_drawList;
    std::unique_ptr<UISkin> m_skin;
    Camera m_uiCamera;
    Color m_clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    float m_uiTime = 0.0f;
    std::unique_ptr<QuadBatch> m_quadBatch;
    ObjectId m_sceneCacheHandle;
    RenderUIElement* m_sceneCacheElement = nullptr;
    std::unique_ptr<VisualEffectList> m_effectList;
    float m_aspectRatio = 1.0f;
    float m_minAspectRatio = 0.0f;
    float m_maxAspectRatio = kDefaultMaxAspect;
    int32_t m_maxTargetWidth = kDefaultTargetSizeLimit;
    int32_t m_maxTargetHeight = kDefaultTargetSizeLimit;
    std::unique_ptr<RenderTarget> m_target;
    bool m_blitVariablesResolved = false;
    RenderShader* m_fxaaShader = nullptr;
    int32_t m_textureVariable = -1;
    int32_t m_gammaVariable = -1;
    float m_gamma = 1.0f;
    gpu::Ref<gpu::Buffer> m_blitVertices;
    uint32_t m_nextUIEffectHandle = kFirstUIEffectHandle;
    std::unique_ptr<UIInstanceFactory> m_animationInstances;
    UIInstanceFactory* m_instanceFactory = nullptr;
};

template <class T> T* RenderThread::Find(ObjectId handle, RenderUIType type) const
{
    RenderUIElement* element = FindElement(handle);
    if (element == nullptr || element->GetType() != type)
    {
        return nullptr;
    }
    return static_cast<T*>(element);
}
