#pragma once
// How a render scene reaches the screen. Every scene owns one chain; each
// time the scene is drawn into a rectangle of the current output the chain
// either lets it draw straight there (mode 0) or draws it into offscreen
// targets first and combines them with full-screen shader passes: distortion,
// a colour-tint matrix, bloom, vignette, colour grading, film grain and
// chromatic aberration.
//
// Modes (any other value is mode 0):
//   0 direct: the scene draws straight into the current output;
//   1 distort: scene, distortion, "Distort" composite;
//   2 distort and tint: as 1 with the "DistortAndTint" composite;
//   3 distort, tint and bloom: scene, distortion, bloom, "DistortTintAndBloom";
//   4 distort, grade and bloom: grading update, scene, distortion, bloom,
//     "DistortColorGradeAndBloom";
//   5 layered blur and grade: grading update, two blurred layers, the layered
//     scene, bloom when its mix amount is above 0, then "ColorGradeAndBloom"
//     or "ColorGrade".
//
// The setters only store; values take effect on the next Apply. A target
// that cannot be created switches the chain to mode 0 until the next
// SetMode, and that frame draws nothing more for the scene. A pass whose
// shader has not loaded is skipped.
//
// The offscreen modes end with a pass over the whole current viewport. The
// scene's passes place the scene where the rectangle lies within the output
// (its camera does), so the image lines up with the rectangle, but whatever
// the output held outside it is replaced: these modes suit a scene that
// fills its output.
//
// Main thread only (the render step); context calls take the device lock.
#include <array>
#include <cstdint>
#include <memory>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Rng.h"
#include "core/Vector.h"
#include "render/ColorGradingTextures.h"
#include "render/RenderTarget.h"

class Camera;
class ColorGradingLUTResource;
class RenderInterface;
class ShaderResource;
struct RenderModules;

// What the chain asks of the scene it draws. The scene implements it and
// hands one to every Apply.
class ScenePostEffectManagerCallbacks
{
public:
    virtual ~ScenePostEffectManagerCallbacks() = default;
    // Draws the scene's objects whose pass masks share a bit with `passMask`
    // into the bound target, placed at the rectangle.
    virtual void RenderPass(RenderInterface* device, int32_t x, int32_t y, int32_t width,
                            int32_t height, uint32_t passMask) = 0;
    // Draws the scene's distortion offsets into the bound target.
    virtual void RenderDistortion(RenderInterface* device, int32_t x, int32_t y, int32_t width,
                                  int32_t height) = 0;
    // Depth drawing for a light's camera (shadow maps); the chain never calls it.
    virtual void RenderShadowDepth(RenderInterface* device, Camera& camera) = 0;
    // Depth drawing of a pass mask; the chain never calls it.
    virtual void RenderDepth(RenderInterface* device, int32_t x, int32_t y, int32_t width,
                             int32_t height, uint32_t passMask) = 0;
};

class PostEffectChain
{
public:
    enum Mode : int32_t
    {
        kModeDirect = 0,
        kModeDistort = 1,
        kModeDistortAndTint = 2,
        kModeDistortTintAndBloom = 3,
        kModeDistortGradeAndBloom = 4,
        kModeLayeredBlurAndGrade = 5,
    };

    // The chain's shaders, in the order they are loaded and bound.
    enum Pass : int32_t
    {
        kPassFullScreen,
        kPassFullScreenAlpha,
        kPassDistort,
        kPassDistortAndTint,
        kPassBlurHAndTint,
        kPassBlurV,
        kPassDistortTintAndBloom,
        kPassDistortAndColorGrade, // loaded, never drawn
        kPassColorGrade,
        kPassDistortColorGradeAndBloom,
        kPassColorGradeAndBloom,
        kPassDownscaleThreshold,
        kPassCount
    };

    // Every parameter name any of the shaders takes.
    enum Parameter : int32_t
    {
        kTextureMap,
        kTextureMapDistort,
        kTextureMapBloom,
        kColorGradingLUT,
        kDistortAmount,
        kColourTintMatrix,
        kBloomColor,
        kBloomThreshold,
        kBloomMixAmount,
        kSampleOffsets,
        kVignetteRadius,
        kVignetteSoftness,
        kVignetteOpacity,
        kFilmGrainAmount,
        kFilmGrainSeed,
        kChromaticAberrationInnerAmount,
        kChromaticAberrationOuterAmount,
        kChromaticAberrationCurvePower,
        kParameterCount
    };

    enum Target : int32_t
    {
        kTargetScene,
        kTargetDistortion,
        kTargetBloomA,
        kTargetBloomB,
        kTargetLayer1,
        kTargetLayer2,
        kTargetLayerBlur1,
        kTargetLayerBlur2,
        // The finished blurred layers: the second blur pass gains nothing
        // from samples, so it draws single-sampled here instead of back into
        // the multisampled layer target.
        kTargetBlurredLayer1,
        kTargetBlurredLayer2,
        kTargetCount
    };

    // The colour pass masks of the scene's own passes: everything, and the
    // layers of mode 5.
    static constexpr uint32_t kAllPassesMask = 0x7FFFFFFFu;
    static constexpr uint32_t kLayer1Mask = 0x1002u;
    static constexpr uint32_t kLayer2Mask = 0x1004u;
    static constexpr uint32_t kLayeredSceneMask = 0x3001u;

    static constexpr int32_t kSampleOffsetCount = 15;
    // Mode 5 bloom and layers never exceed this size.
    static constexpr int32_t kMaxLayerWidth = 1280;
    static constexpr int32_t kMaxLayerHeight = 720;
    // What a blur deviation of 0 or less becomes: a blur that keeps almost
    // all weight on the centre tap, instead of weights of 0 / 0.
    static constexpr float kMinBlurDeviation = 0.01f;

    // `modules` must outlive the chain; its render interface and resource
    // manager may be null (the chain then draws nothing and loads nothing).
    // Requests the twelve shaders, seeds the grain generator from the clock
    // and uploads the identity grading table.
    explicit PostEffectChain(RenderModules* modules);
    ~PostEffectChain();
    PostEffectChain(const PostEffectChain&) = delete;
    PostEffectChain& operator=(const PostEffectChain&) = delete;

    // Draws the scene into the rectangle of the current output through the
    // current mode; nothing for an empty rectangle. `clearColor` is the scene
    // target's clear colour. `device` is what the callbacks receive.
    void Apply(RenderInterface* device, int32_t x, int32_t y, int32_t width, int32_t height,
               const Color& clearColor, ScenePostEffectManagerCallbacks& callbacks);
    // Looks up the parameter indices of every shader loaded since the last
    // call; Apply runs it first.
    void BindParameters();

    // A mode outside 0..5 is stored as 0.
    void SetMode(int32_t mode);
    // A deviation of 0 or less (or not a number) becomes kMinBlurDeviation.
    void SetBloomParameters(float threshold, float blurDeviation, float mixAmount,
                            const Color& color);
    void SetChromaticAberrationParameters(float inner, float outer, float curvePower);
    // The table fades in at `blendRate` per drawn frame; 0 replaces at once.
    void SetColorGradingLUT(uint32_t lutFilenameId, float blendRate);
    void SetColourTint(const Vector3& color, float saturation, float brightness, float contrast);
    void SetDistortAmount(float amount);
    void SetFilmGrainAmount(float amount);
    void SetTargetSizeMultiplier(float multiplier);
    void SetVignetteParameters(float radius, float softness, float opacity);
    // Both values are at least 1; only the first is used (the deviation of
    // the layer blur).
    void SetLayerBlur(float amount, float secondValue);
    // Dividers below 1 (or not a number) are stored as 1.
    void SetBloomDivider(float divider);
    void SetDistortionDivider(float divider);
    // The scene's choice of overrides and its one-off aberration, set before
    // each draw.
    void SetVignetteOverride(float radius, float softness, float opacity, float weight);
    void SetColorGradingOverride(uint32_t lutFilenameId, float weight);
    void SetOneOffAberration(float strength);

    // The fifteen blur taps {x offset, y offset, weight, 0} for a step of one
    // texel (dx, dy) and a Gaussian deviation: the centre, then pairs at
    // +-1.5, +-3.5 .. +-13.5 texels; the weights sum to 1.
    static void BuildSampleOffsets(float dx, float dy, float deviation,
                                   std::array<Vector4, kSampleOffsetCount>& out);

    // Inspection.
    int32_t GetMode() const { return m_mode; }
    const RenderTarget& GetTarget(Target target) const { return *m_targets[target]; }
    bool AreParametersReady() const { return m_parametersReady; }
    ShaderResource* GetShader(Pass pass) const { return m_shaders[pass]; }
    const ColorGradingTextures& GetGradingTextures() const { return m_gradingTextures; }
    const Matrix& GetColourTintMatrix() const { return m_colourTintMatrix; }
    float GetBloomThreshold() const { return m_bloomThreshold; }
    float GetBloomBlurDeviation() const { return m_bloomBlurDeviation; }
    float GetBloomMixAmount() const { return m_bloomMixAmount; }
    float GetVignetteRadius() const { return m_vignetteRadius; }
    float GetVignetteSoftness() const { return m_vignetteSoftness; }
    float GetVignetteOpacity() const { return m_vignetteOpacity; }
    float GetBloomDivider() const { return m_bloomDivider; }
    float GetDistortionDivider() const { return m_distortionDivider; }
    float GetLayerBlurDeviation() const { return m_layerBlurDeviation; }
    float GetLayerBlurSecondValue() const { return m_layerBlurSecondValue; }
    float GetOneOffAberration() const { return m_oneOffAberration; }
    uint32_t GetRequestedLUTId() const { return m_requestedLutId; }
    uint32_t GetCurrentLUTId() const { return m_currentLutId; }
    float GetCurrentBlendRate() const { return m_currentBlendRate; }
    const std::array<Vector4, kSampleOffsetCount>& GetSampleOffsets() const
    {
        return m_sampleOffsets;
    }

private:
    // One full-screen pass: false (and nothing drawn) when its shader is
    // not loaded. `setValues` binds the pass's textures and values.
    template <class SetValues> bool DrawFullScreen(Pass pass, SetValues&& setValues);
    // The last pass, into the current output: a full-screen pass clipped to
    // the drawn rectangle, so that what the output holds around a scene
    // drawn smaller than it stays. Scissoring and the scissor rectangle are
    // as they were afterwards.
    template <class SetValues> void DrawToOutput(Pass pass, SetValues&& setValues);
    void SetTexture(Pass pass, Parameter parameter, gpu::SampledView* view);
    void SetFloat(Pass pass, Parameter parameter, float value);
    void SetColor(Pass pass, Parameter parameter, const Color& value);
    void SetMatrix(Pass pass, Parameter parameter, const Matrix& value);
    void SetSampleOffsets(Pass pass);
    void SetVignette(Pass pass);
    void SetGrainAndAberration(Pass pass);

    // Resizes a target; on failure the chain falls back to mode 0.
    bool ResizeTarget(Target target, int32_t width, int32_t height, int32_t formatKind,
                      int32_t samples);
    bool ScenePass(int32_t sceneWidth, int32_t sceneHeight, const Color& clearColor);
    bool DistortionPass(int32_t sceneWidth, int32_t sceneHeight);
    bool Bloom(int32_t bloomWidth, int32_t bloomHeight);
    bool BlurredLayer(Target layer, Target blur, Target blurred, uint32_t passMask, int32_t width,
                      int32_t height);
    bool LayeredScene(int32_t sceneWidth, int32_t sceneHeight);
    void UpdateGrading();
    void DrawLayered(int32_t sceneWidth, int32_t sceneHeight);
    int32_t SceneSamples() const;

    RenderModules* m_modules;
    RenderInterface* m_device;
    // The current Apply's device, scene callbacks and rectangle.
    RenderInterface* m_applyDevice = nullptr;
    ScenePostEffectManagerCallbacks* m_callbacks = nullptr;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;

    int32_t m_mode = kModeDirect;
    std::array<std::unique_ptr<RenderTarget>, kTargetCount> m_targets;
    float m_targetSizeMultiplier = 1.0f;
    Matrix m_colourTintMatrix;
    float m_distortAmount = 0.5f;
    Color m_bloomColor{1.0f, 1.0f, 1.0f, 1.0f};
    float m_bloomThreshold = 0.25f;
    float m_bloomBlurDeviation = 3.0f;
    float m_bloomMixAmount = 0.0f;
    float m_vignetteRadius = 0.7f;
    float m_vignetteSoftness = 0.4f;
    float m_vignetteOpacity = 0.4f;
    float m_vignetteOverrideRadius = 0.7f;
    float m_vignetteOverrideSoftness = 0.4f;
    float m_vignetteOverrideOpacity = 0.4f;
    float m_vignetteOverrideWeight = 0.0f;
    float m_filmGrainAmount = 0.06f;
    Rng m_grainGenerator{0};
    float m_aberrationInner = 1.0f;
    float m_aberrationOuter = 2.0f;
    float m_aberrationCurvePower = 0.4f;
    float m_oneOffAberration = 0.0f;
    std::array<ShaderResource*, kPassCount> m_shaders{};
    std::array<std::array<int32_t, kParameterCount>, kPassCount> m_indices{};
    std::array<bool, kPassCount> m_indicesLookedUp{};
    bool m_parametersReady = false;
    float m_bloomDivider = 2.0f;
    float m_distortionDivider = 4.0f;
    uint32_t m_requestedLutId = 0;
    float m_requestedBlendRate = 0.01f;
    float m_currentBlendRate = 0.01f;
    uint32_t m_currentLutId = 0;
    ColorGradingLUTResource* m_currentLut = nullptr;
    ColorGradingTextures m_gradingTextures;
    uint32_t m_overrideLutId = 0;
    uint32_t m_loadedOverrideId = 0;
    float m_overrideWeight = 0.0f;
    ColorGradingLUTResource* m_overrideLut = nullptr;
    float m_layerBlurDeviation = 1.0f;
    float m_layerBlurSecondValue = 1.0f;
    std::array<Vector4, kSampleOffsetCount> m_sampleOffsets{};
};
