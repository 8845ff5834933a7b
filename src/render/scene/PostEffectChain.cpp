/*
 * Draws a scene through off-screen targets and full-screen shader passes, then writes the result
 * into a rectangle of the output. The setters issue no draws; Apply reads what they stored, looks
 * up shader variables through BindParameters and runs the passes of the current mode, with the
 * caller's callbacks drawing the scene into targets that later passes sample. Bloom and
 * BlurredLayer bounce between targets and share m_sampleOffsets, which is rebuilt before each
 * blur. The rectangle, the callbacks and the callbacks' device sit in members during Apply, so the
 * pass methods that use them must run inside it. A target that cannot be made drops the mode to
 * direct drawing, which uses no targets.
 */
#include "render/scene/PostEffectChain.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "render/RenderInterface.h"
#include "render/scene/RenderModules.h"
#include "resources/ColorGradingLUTResource.h"
#include "resources/ShaderResource.h"

namespace
{

using P = PostEffectChain;

// BindParameters indexes this table by Parameter value, so the names must stand in the order of
// that enum; one out of place would bind values to the wrong shader variable.
const char* const kParameterNames[P::kParameterCount] = {
    "TextureMap",
    "TextureMapDistort",
    "TextureMapBloom",
    "ColorGradingLUT",
    "DistortAmount",
    "ColourTintMatrix",
    "BloomColor",
    "BloomThreshold",
    "BloomMixAmount",
    "SampleOffsets",
    "VignetteRadius",
    "VignetteSoftness",
    "VignetteOpacity",
    "FilmGrainAmount",
    "FilmGrainSeed",
    "ChromaticAberrationInnerAmount",
    "ChromaticAberrationOuterAmount",
    "ChromaticAberrationCurvePower",
};

// One row of the pass table: the shader to request and the parameters whose variable indices
// BindParameters looks up in it.
struct PassShader
{
    const char* path;
    // An initializer_list does not own its elements. It works here because the rows are
    // aggregate-initialised in a table of static lifetime, which keeps the element arrays alive as
    // long as the table; giving the struct a constructor would leave the lists dangling.
    std::initializer_list<P::Parameter> parameters;
};

// Indexed by Pass, so the rows must follow the order of that enum. Each list has to cover what the
// pass's SetValues callback sets: a parameter left out is never looked up and keeps the index -1.
const PassShader kPassShaders[P::kPassCount] = {
    {"DATA:Shaders\\PostProcessFullScreen.shader", {P::kTextureMap}},
    {"DATA:Shaders\\PostProcessFullScreenAlpha.shader", {P::kTextureMap}},
    {"DATA:Shaders\\PostProcessFullScreenDistort.shader",
     {P::kTextureMap, P::kTextureMapDistort, P::kDistortAmount}},
    {"DATA:Shaders\\PostProcessFullScreenDistortAndTint.shader",
     {P::kTextureMap, P::kTextureMapDistort, P::kDistortAmount, P::kColourTintMatrix}},
    {"DATA:Shaders\\PostProcessFullScreenBlurHAndTint.shader",
     {P::kTextureMap, P::kBloomColor, P::kSampleOffsets}},
    {"DATA:Shaders\\PostProcessFullScreenBlurV.shader", {P::kTextureMap, P::kSampleOffsets}},
    {"DATA:Shaders\\PostProcessFullScreenDistortTintAndBloom.shader",
     {P::kTextureMap, P::kTextureMapDistort, P::kTextureMapBloom, P::kDistortAmount,
      P::kColourTintMatrix, P::kBloomMixAmount, P::kVignetteRadius, P::kVignetteSoftness,
      P::kVignetteOpacity}},
    {"DATA:Shaders\\PostProcessFullScreenDistortAndColorGrade.shader",
     {P::kTextureMap, P::kTextureMapDistort, P::kColorGradingLUT, P::kDistortAmount,
      P::kVignetteRadius, P::kVignetteSoftness, P::kVignetteOpacity}},
    {"DATA:Shaders\\PostProcessFullScreenColorGrade.shader",
     {P::kTextureMap, P::kColorGradingLUT, P::kVignetteRadius, P::kVignetteSoftness,
      P::kVignetteOpacity}},
    {"DATA:Shaders\\PostProcessFullScreenDistortColorGradeAndBloom.shader",
     {P::kTextureMap, P::kTextureMapDistort, P::kTextureMapBloom, P::kColorGradingLUT,
      P::kDistortAmount, P::kBloomMixAmount, P::kVignetteRadius, P::kVignetteSoftness,
      P::kVignetteOpacity, P::kFilmGrainAmount, P::kFilmGrainSeed,
      P::kChromaticAberrationInnerAmount, P::kChromaticAberrationOuterAmount,
      P::kChromaticAberrationCurvePower}},
    {"DATA:Shaders\\PostProcessFullScreenColorGradeAndBloom.shader",
     {P::kTextureMap, P::kTextureMapBloom, P::kColorGradingLUT, P::kBloomMixAmount,
      P::kVignetteRadius, P::kVignetteSoftness, P::kVignetteOpacity, P::kFilmGrainAmount,
      P::kFilmGrainSeed, P::kChromaticAberrationInnerAmount, P::kChromaticAberrationOuterAmount,
      P::kChromaticAberrationCurvePower}},
    {"DATA:Shaders\\PostProcessFullScreenDownscaleThreshold.shader",
     {P::kTextureMap, P::kBloomThreshold}},
};

// Larger than any texture a device makes: a scaled size past it (a wild
// multiplier) fails like any refused target instead of overflowing.
constexpr float kMaxTargetSide = 16384.0f;

const Color kTransparent{0.0f, 0.0f, 0.0f, 0.0f};

// size x multiplier, truncated; 0 (a size no target takes) when the product
// is not a usable size.
int32_t ScaledSize(int32_t size, float multiplier)
{
    // Worked example: 1280 x 0.75 gives 960, and 101 x 0.5 gives 50.5, truncated to 50.
    const float scaled = static_cast<float>(size) * multiplier;
    // The negated comparison also catches a NaN multiplier, which would pass a plain `scaled < 0`
    // test. Checking before the cast matters, because converting an out-of-range float to an
    // integer is undefined.
    if (!(scaled >= 0.0f) || scaled > kMaxTargetSide)
    {
        return 0;
    }
    return static_cast<int32_t>(scaled);
}

// A reduced target of a scene at least one pixel wide keeps at least one
// pixel, so a small rectangle does not switch the effects off for good.
int32_t DividedSize(int32_t sceneSize, float divider)
{
    // 1080 with a divider of 4 gives 270; 3 with the same divider gives 0.75, truncated to 0 and
    // raised to 1. The result is also what the blurs divide by to get their texel step, so it must
    // not be 0.
    return std::max(static_cast<int32_t>(static_cast<float>(sceneSize) / divider), 1);
}

// Dividers, deviations and the layer blur accept only values of at least
// `least`; below it (or not a number) they take `fallback`.
float AtLeast(float value, float least, float fallback)
{
    // A comparison with NaN is false, so NaN falls through to the fallback without a test of its
    // own.
    return value >= least ? value : fallback;
}

} // namespace

// Null modules are accepted: the device and the shaders are then null and DrawFullScreen refuses
// each pass. m_gradingTextures is built from m_device, so m_device has to be declared before it in
// the class, since members initialise in declaration order.
PostEffectChain::PostEffectChain(RenderModules* modules)
    : m_modules(modules), m_device(modules != nullptr ? modules->Device() : nullptr),
      m_gradingTextures(m_device)
{
    // The targets get no size yet; ResizeTarget gives them one when a pass first needs them.
    for (std::unique_ptr<RenderTarget>& target : m_targets)
    {
        target = std::make_unique<RenderTarget>(m_device);
    }
    m_grainGenerator.SeedFromTime();
    for (auto& indices : m_indices)
    {
        indices.fill(-1);
    }
    for (int32_t pass = 0; pass < kPassCount; ++pass)
    {
        uint32_t id = 0;
        GetFilenameId(id, kPassShaders[pass].path);
        // The shader handed back may still be loading, which is why its variables are looked up
        // later, in BindParameters, and not here.
        m_shaders[pass] =
            m_modules != nullptr
                ? RequestResourceOf<ShaderResource>(*m_modules, ResourceType::Shader, id)
                : nullptr;
    }
}

PostEffectChain::~PostEffectChain() = default;

// Runs at the start of each Apply until the shaders are all ready, then returns at once. Shaders
// finish loading at different times, so each pass has its own looked-up flag and is searched once,
// as soon as its shader is ready.
void PostEffectChain::BindParameters()
{
    if (m_parametersReady)
    {
        return;
    }
    // Assumed true until the loop meets a shader that is null or still loading; that one clears
    // the flag again, so the next Apply makes another round.
    m_parametersReady = true;
    for (int32_t pass = 0; pass < kPassCount; ++pass)
    {
        ShaderResource* shader = m_shaders[pass];
        if (shader == nullptr || !shader->IsReady())
        {
            m_parametersReady = false;
            continue;
        }
        if (!m_indicesLookedUp[pass])
        {
            for (Parameter parameter : kPassShaders[pass].parameters)
            {
                m_indices[pass][parameter] = shader->GetVariableIndex(kParameterNames[parameter]);
            }
            m_indicesLookedUp[pass] = true;
        }
    }
}

// ---------------------------------------------------------------- setters

void PostEffectChain::SetMode(int32_t mode)
{
    // The range test relies on kModeDirect being the lowest mode and kModeLayeredBlurAndGrade the
    // highest. Setting a mode is also what brings the effects back after ResizeTarget has dropped
    // to direct drawing.
    m_mode = mode >= kModeDirect && mode <= kModeLayeredBlurAndGrade ? mode : kModeDirect;
}

void PostEffectChain::SetBloomParameters(float threshold, float blurDeviation, float mixAmount,
                                         const Color& color)
{
    m_bloomThreshold = threshold;
    m_bloomBlurDeviation =
        blurDeviation > 0.0f ? blurDeviation : kMinBlurDeviation; // also catches NaN
    m_bloomMixAmount = mixAmount;
    m_bloomColor = color;
}

void PostEffectChain::SetChromaticAberrationParameters(float inner, float outer, float curvePower)
{
    m_aberrationInner = inner;
    m_aberrationOuter = outer;
    m_aberrationCurvePower = curvePower;
}

// Stores a request that UpdateGrading takes up on the next draw of a mode that grades; an id of 0
// asks for nothing. The blend rate is taken over together with a new table, so asking again for
// the current table leaves the rate as it was.
void PostEffectChain::SetColorGradingLUT(uint32_t lutFilenameId, float blendRate)
{
    m_requestedLutId = lutFilenameId;
    m_requestedBlendRate = blendRate;
}

// The matrix is worked out once here rather than on each draw. The two modes with a colour tint
// matrix read it; the grading modes do not.
void PostEffectChain::SetColourTint(const Vector3& color, float saturation, float brightness,
                                    float contrast)
{
    m_colourTintMatrix = BuildColorAdjustMatrix(Color(color.x, color.y, color.z, 1.0f), saturation,
                                                brightness, contrast);
}

void PostEffectChain::SetDistortAmount(float amount)
{
    m_distortAmount = amount;
}

void PostEffectChain::SetFilmGrainAmount(float amount)
{
    m_filmGrainAmount = amount;
}

// Stored unchecked: ScaledSize tests it during Apply. A negative, NaN or far too large multiplier
// yields size 0, the scene target fails, and the chain falls back to direct drawing.
void PostEffectChain::SetTargetSizeMultiplier(float multiplier)
{
    m_targetSizeMultiplier = multiplier;
}

void PostEffectChain::SetVignetteParameters(float radius, float softness, float opacity)
{
    m_vignetteRadius = radius;
    m_vignetteSoftness = softness;
    m_vignetteOpacity = opacity;
}

void PostEffectChain::SetLayerBlur(float amount, float secondValue)
{
    m_layerBlurDeviation = AtLeast(amount, 1.0f, 1.0f);
    m_layerBlurSecondValue = AtLeast(secondValue, 1.0f, 1.0f);
}

// Keeping the divider at 1 or more means the bloom targets never exceed the scene target and
// DividedSize never divides by zero.
void PostEffectChain::SetBloomDivider(float divider)
{
    m_bloomDivider = AtLeast(divider, 1.0f, 1.0f);
}

void PostEffectChain::SetDistortionDivider(float divider)
{
    m_distortionDivider = AtLeast(divider, 1.0f, 1.0f);
}

void PostEffectChain::SetVignetteOverride(float radius, float softness, float opacity, float weight)
{
    m_vignetteOverrideRadius = radius;
    m_vignetteOverrideSoftness = softness;
    m_vignetteOverrideOpacity = opacity;
    m_vignetteOverrideWeight = weight;
}

// UpdateGrading loads the table when the id changes. An id of 0 loads nothing and leaves an
// earlier override table in place, while the weight is passed on at each update.
void PostEffectChain::SetColorGradingOverride(uint32_t lutFilenameId, float weight)
{
    m_overrideLutId = lutFilenameId;
    m_overrideWeight = weight;
}

// SetGrainAndAberration adds the scaled value to both the inner and the outer amount: a strength
// of 0.2 adds 2 to each. Drawing does not clear it, so it lasts until the next call.
void PostEffectChain::SetOneOffAberration(float strength)
{
    m_oneOffAberration = strength * 10.0f;
}

// ---------------------------------------------------------------- blur taps

void PostEffectChain::BuildSampleOffsets(float dx, float dy, float deviation,
                                         std::array<Vector4, kSampleOffsetCount>& out)
{
    // Guards the divisions in g, where a zero deviation would give NaN at the centre.
    const float s = deviation > 0.0f ? deviation : kMinBlurDeviation;
    const auto g = [s](float x)
    { return std::exp(-x * x / (2.0f * s * s)) / std::sqrt(2.0f * 3.14159265f * s); };

    // Fills slots 0 to 14: the centre, then a mirrored pair for each k, at 2k - 1 and 2k. x and y
    // hold the offset, z the weight. The caller picks the blur direction by passing one texel as
    // dx or dy and 0 as the other.
    out[0] = Vector4(0.0f, 0.0f, g(0.0f), 0.0f);
    float total = out[0].z;
    for (int32_t k = 1; k <= 7; ++k)
    {
        // Pairs lie at 1.5, 3.5, up to 13.5 texels, while their weights come from g(1) to g(7).
        // Offsets halfway between two texels let a linearly filtered sample average both, so fewer
        // taps cover a wider blur.
        const float offset = 2.0f * static_cast<float>(k) - 0.5f;
        const float weight = g(static_cast<float>(k));
        out[2 * k - 1] = Vector4(offset * dx, offset * dy, weight, 0.0f);
        out[2 * k] = Vector4(-offset * dx, -offset * dy, weight, 0.0f);
        // Counts both taps of the pair, so that the division below makes the fifteen weights add
        // up to 1.
        total += 2.0f * weight;
    }
    // A deviation so wide that every weight vanishes keeps the centre alone.
    if (!(total > 0.0f) || !std::isfinite(total))
    {
        for (Vector4& tap : out)
        {
            tap.z = 0.0f;
        }
        out[0].z = 1.0f;
        return;
    }
    // Normalising keeps the blur from brightening or darkening the image, and cancels the constant
    // factor in g. With a deviation of 1 the centre weighs about 0.399 and each tap of the first
    // pair about 0.242.
    for (Vector4& tap : out)
    {
        tap.z /= total;
    }
}

// ---------------------------------------------------------------- passes

void PostEffectChain::SetTexture(Pass pass, Parameter parameter, gpu::SampledView* view)
{
    // This and the setters below use the shader pointer unchecked. They are meant for the
    // SetValues callbacks, which DrawFullScreen calls after it has found the shader ready and its
    // indices looked up.
    m_shaders[pass]->SetTexture(m_indices[pass][parameter], view);
}

void PostEffectChain::SetFloat(Pass pass, Parameter parameter, float value)
{
    m_shaders[pass]->SetVariable(m_indices[pass][parameter], value);
}

void PostEffectChain::SetColor(Pass pass, Parameter parameter, const Color& value)
{
    m_shaders[pass]->SetVariable(m_indices[pass][parameter], value);
}

void PostEffectChain::SetMatrix(Pass pass, Parameter parameter, const Matrix& value)
{
    m_shaders[pass]->SetVariable(m_indices[pass][parameter], value);
}

// Sends whatever BuildSampleOffsets wrote last, so the offsets must be rebuilt for the right
// direction and target size before the draw.
void PostEffectChain::SetSampleOffsets(Pass pass)
{
    m_shaders[pass]->SetVariableArray(m_indices[pass][kSampleOffsets], m_sampleOffsets.data(),
                                      kSampleOffsetCount);
}

// Blends linearly from the base values (weight 0) to the override (weight 1). With a base radius
// of 0.8, an override of 0.4 and a weight of 0.25 the shader gets 0.75 x 0.8 + 0.25 x 0.4 = 0.7.
// The weight is not clamped.
void PostEffectChain::SetVignette(Pass pass)
{
    const float w = m_vignetteOverrideWeight;
    SetFloat(pass, kVignetteRadius, (1.0f - w) * m_vignetteRadius + w * m_vignetteOverrideRadius);
    SetFloat(pass, kVignetteSoftness,
             (1.0f - w) * m_vignetteSoftness + w * m_vignetteOverrideSoftness);
    SetFloat(pass, kVignetteOpacity,
             (1.0f - w) * m_vignetteOpacity + w * m_vignetteOverrideOpacity);
}

void PostEffectChain::SetGrainAndAberration(Pass pass)
{
    SetFloat(pass, kFilmGrainAmount, m_filmGrainAmount);
    // Takes the next number of the generator on each call, so the grain pattern changes from draw
    // to draw.
    SetFloat(pass, kFilmGrainSeed, m_grainGenerator.NextFloat());
    SetFloat(pass, kChromaticAberrationInnerAmount, m_aberrationInner + m_oneOffAberration);
    SetFloat(pass, kChromaticAberrationOuterAmount, m_aberrationOuter + m_oneOffAberration);
    SetFloat(pass, kChromaticAberrationCurvePower, m_aberrationCurvePower);
}

// Draws one pass into whatever target is bound. When the device is missing or the shader is not
// ready it returns false without calling setValues or drawing; the callers here ignore that result
// and carry on, so a loading shader does not end the chain.
template <class SetValues> bool PostEffectChain::DrawFullScreen(Pass pass, SetValues&& setValues)
{
    ShaderResource* shader = m_shaders[pass];
    if (m_device == nullptr || shader == nullptr || !shader->IsReady() || !m_indicesLookedUp[pass])
    {
        return false;
    }
    {
        ContextLock lock;
        m_device->LockContext(lock);
        if (gpu::Context* context = lock.GetContext())
        {
            // The triangle has no vertex buffer, so no input layout may remain from earlier
            // drawing. The block releases the context lock before the shader's own calls.
            context->BindVertexLayout(nullptr);
        }
    }
    shader->Begin();
    setValues();
    // Must come after setValues and before the draw: a value set later would miss this draw.
    shader->CommitConstantBuffers();
    {
        // One triangle over the whole output, made from the vertex index.
        ContextLock lock;
        m_device->LockContext(lock);
        if (gpu::Context* context = lock.GetContext())
        {
            context->SetTopology(gpu::Topology::TriangleList);
            context->Draw(3, 0);
        }
    }
    shader->End();
    return true;
}

// Runs a chain's last pass on the output. The triangle covers everything, so the scissor confines
// it to the rectangle given to Apply; afterwards the earlier raster mode and the scissor on top of
// the device's stack are put back.
template <class SetValues> void PostEffectChain::DrawToOutput(Pass pass, SetValues&& setValues)
{
    if (m_device == nullptr)
    {
        return;
    }
    const RasterMode previous = m_device->GetCurrentRasterMode();
    m_device->SetScissor(m_x, m_y, m_width, m_height);
    m_device->SetRasterMode(kRasterScissor);
    DrawFullScreen(pass, std::forward<SetValues>(setValues));
    m_device->SetRasterMode(previous);
    const std::vector<ScissorRect>& stack = m_device->GetScissorStack();
    // With an empty stack there is no rectangle to return to, and the scissor keeps the values set
    // above.
    if (!stack.empty())
    {
        const ScissorRect& top = stack.back();
        m_device->SetScissor(top.x, top.y, std::max(top.width, 0), std::max(top.height, 0));
    }
}

// Sizes a target before its pass. On failure it also switches the mode, so the running Apply
// breaks off and later ones draw directly, without trying and logging again on each draw, until
// SetMode is called.
bool PostEffectChain::ResizeTarget(Target target, int32_t width, int32_t height, int32_t formatKind,
                                   int32_t samples)
{
    if (m_targets[target]->Resize(width, height, formatKind, samples))
    {
        return true;
    }
    Log(kLogInfo, kLogGraphics,
        "Post effects: a %d x %d target could not be made; drawing without post effects", width,
        height);
    m_mode = kModeDirect;
    return false;
}

// Turns a level into a sample count: 0, 1, 2, 3 give 1, 2, 4, 8. The clamp keeps the shift in
// range, so a level of 5 counts as 3. Targets the scene is drawn into use this; the blur, bloom
// and distortion targets take one sample.
int32_t PostEffectChain::SceneSamples() const
{
    const int32_t level = m_modules != nullptr ? m_modules->antiAliasLevel : 0;
    return 1 << std::clamp(level, 0, 3);
}

bool PostEffectChain::ScenePass(int32_t sceneWidth, int32_t sceneHeight, const Color& clearColor)
{
    if (!ResizeTarget(kTargetScene, sceneWidth, sceneHeight, RenderTarget::kFormatColor,
                      SceneSamples()))
    {
        return false;
    }
    RenderTarget& scene = *m_targets[kTargetScene];
    scene.Bind(clearColor);
    // The callback gets the output rectangle, not the target's size, which differs from it when
    // the size multiplier is not 1.
    m_callbacks->RenderPass(m_applyDevice, m_x, m_y, m_width, m_height, kAllPassesMask);
    scene.Unbind();
    return true;
}

bool PostEffectChain::DistortionPass(int32_t sceneWidth, int32_t sceneHeight)
{
    if (!ResizeTarget(kTargetDistortion, DividedSize(sceneWidth, m_distortionDivider),
                      DividedSize(sceneHeight, m_distortionDivider), RenderTarget::kFormatRg16Float,
                      1))
    {
        return false;
    }
    RenderTarget& distortion = *m_targets[kTargetDistortion];
    // Starts from zero, so pixels where the callback draws nothing carry no distortion.
    distortion.Bind(kTransparent);
    m_callbacks->RenderDistortion(m_applyDevice, m_x, m_y, m_width, m_height);
    distortion.Unbind();
    return true;
}

// Makes the bloom from the finished scene target, so it must run after the scene pass. Bright
// parts go to A, the vertical blur from A to B, the horizontal blur with tint from B back to A;
// callers read the result from A. Two targets are needed because a pass cannot sample the target
// it writes.
bool PostEffectChain::Bloom(int32_t bloomWidth, int32_t bloomHeight)
{
    if (!ResizeTarget(kTargetBloomA, bloomWidth, bloomHeight, RenderTarget::kFormatColor, 1) ||
        !ResizeTarget(kTargetBloomB, bloomWidth, bloomHeight, RenderTarget::kFormatColor, 1))
    {
        return false;
    }
    RenderTarget& a = *m_targets[kTargetBloomA];
    RenderTarget& b = *m_targets[kTargetBloomB];
    gpu::SampledView* sceneView = m_targets[kTargetScene]->GetTexture();

    a.Bind(kTransparent);
    DrawFullScreen(kPassDownscaleThreshold,
                   [&]
                   {
                       SetTexture(kPassDownscaleThreshold, kTextureMap, sceneView);
                       SetFloat(kPassDownscaleThreshold, kBloomThreshold, m_bloomThreshold);
                   });
    a.Unbind();

    b.Bind(kTransparent);
    // One texel is 1 / height: for 270 rows the first pair of taps lies 1.5 / 270 above and below
    // the pixel.
    BuildSampleOffsets(0.0f, 1.0f / static_cast<float>(bloomHeight), m_bloomBlurDeviation,
                       m_sampleOffsets);
    DrawFullScreen(kPassBlurV,
                   [&]
                   {
                       SetTexture(kPassBlurV, kTextureMap, a.GetTexture());
                       SetSampleOffsets(kPassBlurV);
                   });
    b.Unbind();

    a.Bind(kTransparent);
    // Overwrites the vertical offsets, which is fine here because the vertical pass has already
    // been drawn.
    BuildSampleOffsets(1.0f / static_cast<float>(bloomWidth), 0.0f, m_bloomBlurDeviation,
                       m_sampleOffsets);
    DrawFullScreen(kPassBlurHAndTint,
                   [&]
                   {
                       SetTexture(kPassBlurHAndTint, kTextureMap, b.GetTexture());
                       SetColor(kPassBlurHAndTint, kBloomColor, m_bloomColor);
                       SetSampleOffsets(kPassBlurHAndTint);
                   });
    a.Unbind();
    return true;
}

// Draws the part of the scene chosen by passMask into `layer`, blurs it vertically into `blur` and
// then horizontally into `blurred`. Each layer needs its own `blurred` target, since LayeredScene
// reads both after the two calls.
bool PostEffectChain::BlurredLayer(Target layer, Target blur, Target blurred, uint32_t passMask,
                                   int32_t width, int32_t height)
{
    if (!ResizeTarget(layer, width, height, RenderTarget::kFormatColor, SceneSamples()))
    {
        return false;
    }
    RenderTarget& t = *m_targets[layer];
    t.Bind(kTransparent);
    m_callbacks->RenderPass(m_applyDevice, m_x, m_y, m_width, m_height, passMask);
    t.Unbind();

    if (!ResizeTarget(blur, width, height, RenderTarget::kFormatColor, 1))
    {
        return false;
    }
    RenderTarget& u = *m_targets[blur];
    u.Bind(kTransparent);
    BuildSampleOffsets(0.0f, 1.0f / static_cast<float>(height), m_layerBlurDeviation,
                       m_sampleOffsets);
    DrawFullScreen(kPassBlurV,
                   [&]
                   {
                       SetTexture(kPassBlurV, kTextureMap, t.GetTexture());
                       SetSampleOffsets(kPassBlurV);
                   });
    u.Unbind();

    if (!ResizeTarget(blurred, width, height, RenderTarget::kFormatColor, 1))
    {
        return false;
    }
    RenderTarget& v = *m_targets[blurred];
    v.Bind(kTransparent);
    // The second blur uses the kPassBlurV shader again: the direction comes from the offsets
    // alone, and the other blur shader would also apply the bloom tint.
    BuildSampleOffsets(1.0f / static_cast<float>(width), 0.0f, m_layerBlurDeviation,
                       m_sampleOffsets);
    DrawFullScreen(kPassBlurV,
                   [&]
                   {
                       SetTexture(kPassBlurV, kTextureMap, u.GetTexture());
                       SetSampleOffsets(kPassBlurV);
                   });
    v.Unbind();
    return true;
}

// Composes back to front in one target: blurred layer 1 as the background, the sharp passes over
// it, then blurred layer 2 through the alpha shader. Both layers must have been blurred before,
// and changing the order would hide one part behind another.
bool PostEffectChain::LayeredScene(int32_t sceneWidth, int32_t sceneHeight)
{
    if (!ResizeTarget(kTargetScene, sceneWidth, sceneHeight, RenderTarget::kFormatColor,
                      SceneSamples()))
    {
        return false;
    }
    RenderTarget& scene = *m_targets[kTargetScene];
    scene.Bind(kTransparent);
    DrawFullScreen(kPassFullScreen,
                   [&] {
                       SetTexture(kPassFullScreen, kTextureMap,
                                  m_targets[kTargetBlurredLayer1]->GetTexture());
                   });
    m_callbacks->RenderPass(m_applyDevice, m_x, m_y, m_width, m_height, kLayeredSceneMask);
    DrawFullScreen(kPassFullScreenAlpha,
                   [&] {
                       SetTexture(kPassFullScreenAlpha, kTextureMap,
                                  m_targets[kTargetBlurredLayer2]->GetTexture());
                   });
    scene.Unbind();
    return true;
}

// Takes up requested tables and advances the working one. It runs before a grading mode's passes,
// so the view they bind already reflects this draw's update.
void PostEffectChain::UpdateGrading()
{
    if (m_requestedLutId != 0 && m_requestedLutId != m_currentLutId)
    {
        auto* table = m_modules != nullptr
                          ? RequestResourceOf<ColorGradingLUTResource>(
                                *m_modules, ResourceType::ColorGradingLUT, m_requestedLutId)
                          : nullptr;
        // Without a resource the request stays and is tried again next draw.
        if (table != nullptr)
        {
            m_currentLut = table;
            m_currentLutId = m_requestedLutId;
            m_currentBlendRate = m_requestedBlendRate;
            m_requestedLutId = 0;
        }
    }
    else
    {
        // Reached with no request or with one for the table already in use; clearing it ends the
        // request.
        m_requestedLutId = 0;
    }

    if (m_overrideLutId != 0 && m_overrideLutId != m_loadedOverrideId)
    {
        // Recorded before the request, so the manager is asked once for each change of id and not
        // on every draw.
        m_loadedOverrideId = m_overrideLutId;
        m_overrideLut = m_modules != nullptr
                            ? RequestResourceOf<ColorGradingLUTResource>(
                                  *m_modules, ResourceType::ColorGradingLUT, m_overrideLutId)
                            : nullptr;
    }

    // Tables still loading count as absent: the working table stays.
    const ColorGradingLUT* current =
        m_currentLut != nullptr && m_currentLut->IsReady() ? &m_currentLut->GetTable() : nullptr;
    const ColorGradingLUT* override =
        m_overrideLut != nullptr && m_overrideLut->IsReady() ? &m_overrideLut->GetTable() : nullptr;
    m_gradingTextures.Update(m_device, current, m_currentBlendRate, override, m_overrideWeight);
}

// ---------------------------------------------------------------- Apply

void PostEffectChain::Apply(RenderInterface* device, int32_t x, int32_t y, int32_t width,
                            int32_t height, const Color& clearColor,
                            ScenePostEffectManagerCallbacks& callbacks)
{
    // Has to precede the passes, because DrawFullScreen refuses one whose indices were not looked
    // up. Standing before the size check, it also makes progress on empty rectangles.
    BindParameters();
    // An empty rectangle would fail the targets and end the effects for good.
    if (width < 1 || height < 1)
    {
        return;
    }
    // This device is handed to the callbacks, while the chain's own passes and scissor changes go
    // through m_device from the constructor.
    m_applyDevice = device;
    m_callbacks = &callbacks;
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;

    // A width of 1920 with a multiplier of 0.75 gives a scene of 1440, and a bloom divider of 4
    // then gives 360: the bloom size follows the scaled scene, not the output.
    const int32_t sceneWidth = ScaledSize(width, m_targetSizeMultiplier);
    const int32_t sceneHeight = ScaledSize(height, m_targetSizeMultiplier);
    const int32_t bloomWidth = DividedSize(sceneWidth, m_bloomDivider);
    const int32_t bloomHeight = DividedSize(sceneHeight, m_bloomDivider);
    RenderTarget& scene = *m_targets[kTargetScene];
    RenderTarget& distortion = *m_targets[kTargetDistortion];
    RenderTarget& bloom = *m_targets[kTargetBloomA];

    switch (m_mode)
    {
    case kModeDistort:
    case kModeDistortAndTint:
    {
        // The short-circuit stops at the first target that fails, so the final pass never samples
        // a target that was not made in this draw.
        if (!ScenePass(sceneWidth, sceneHeight, clearColor) ||
            !DistortionPass(sceneWidth, sceneHeight))
        {
            break;
        }
        const Pass pass = m_mode == kModeDistort ? kPassDistort : kPassDistortAndTint;
        DrawToOutput(pass,
                     [&]
                     {
                         SetTexture(pass, kTextureMap, scene.GetTexture());
                         SetTexture(pass, kTextureMapDistort, distortion.GetTexture());
                         SetFloat(pass, kDistortAmount, m_distortAmount);
                         if (pass == kPassDistortAndTint)
                         {
                             SetMatrix(pass, kColourTintMatrix, m_colourTintMatrix);
                         }
                     });
        break;
    }
    case kModeDistortTintAndBloom:
    {
        if (!ScenePass(sceneWidth, sceneHeight, clearColor) ||
            !DistortionPass(sceneWidth, sceneHeight) || !Bloom(bloomWidth, bloomHeight))
        {
            break;
        }
        const Pass pass = kPassDistortTintAndBloom;
        DrawToOutput(pass,
                     [&]
                     {
                         SetTexture(pass, kTextureMap, scene.GetTexture());
                         SetTexture(pass, kTextureMapDistort, distortion.GetTexture());
                         SetFloat(pass, kDistortAmount, m_distortAmount);
                         SetMatrix(pass, kColourTintMatrix, m_colourTintMatrix);
                         SetTexture(pass, kTextureMapBloom, bloom.GetTexture());
                         SetFloat(pass, kBloomMixAmount, m_bloomMixAmount);
                         SetVignette(pass);
                     });
        break;
    }
    case kModeDistortGradeAndBloom:
    {
        UpdateGrading();
        if (!ScenePass(sceneWidth, sceneHeight, clearColor) ||
            !DistortionPass(sceneWidth, sceneHeight) || !Bloom(bloomWidth, bloomHeight))
        {
            break;
        }
        const Pass pass = kPassDistortColorGradeAndBloom;
        DrawToOutput(pass,
                     [&]
                     {
                         SetTexture(pass, kTextureMap, scene.GetTexture());
                         SetTexture(pass, kTextureMapDistort, distortion.GetTexture());
                         SetTexture(pass, kColorGradingLUT, m_gradingTextures.GetView());
                         SetFloat(pass, kDistortAmount, m_distortAmount);
                         SetTexture(pass, kTextureMapBloom, bloom.GetTexture());
                         SetFloat(pass, kBloomMixAmount, m_bloomMixAmount);
                         SetVignette(pass);
                         SetGrainAndAberration(pass);
                     });
        break;
    }
    case kModeLayeredBlurAndGrade:
        DrawLayered(sceneWidth, sceneHeight);
        break;
    default:
        // Direct drawing, also the fallback after a failed target: the callback draws straight to
        // the output and clearColor is not used.
        if (device != nullptr)
        {
            device->SetDepthStencilState(1, 1, kStencilKeep);
        }
        callbacks.RenderPass(device, x, y, width, height, kAllPassesMask);
        break;
    }
    // The callbacks belong to the caller and may be gone after Apply, so the pointer must not
    // outlive it. The cases therefore leave by break; a return would skip this.
    m_callbacks = nullptr;
    m_applyDevice = nullptr;
}

// Draws the two blurred layers, puts the scene together from them, then grades it to the output. A
// failed step returns to Apply, which still clears its members.
void PostEffectChain::DrawLayered(int32_t sceneWidth, int32_t sceneHeight)
{
    UpdateGrading();
    // Two thirds of the scene in whole numbers, so 1920 gives 1280 and 100 gives 66. The lower
    // bound of 1 keeps the blur's texel step finite for tiny scenes.
    const int32_t layerWidth = std::clamp(2 * sceneWidth / 3, 1, kMaxLayerWidth);
    const int32_t layerHeight = std::clamp(2 * sceneHeight / 3, 1, kMaxLayerHeight);
    if (!BlurredLayer(kTargetLayer1, kTargetLayerBlur1, kTargetBlurredLayer1, kLayer1Mask,
                      layerWidth, layerHeight) ||
        !BlurredLayer(kTargetLayer2, kTargetLayerBlur2, kTargetBlurredLayer2, kLayer2Mask,
                      layerWidth, layerHeight) ||
        !LayeredScene(sceneWidth, sceneHeight))
    {
        return;
    }
    RenderTarget& scene = *m_targets[kTargetScene];
    // A mix amount of 0 skips the bloom passes altogether. The plain grading pass used then has no
    // grain or aberration parameters, so those two effects are absent as well.
    if (m_bloomMixAmount > 0.0f)
    {
        // Each side is capped on its own, after the divider. Bloom derives its texel steps from
        // the capped sizes it receives.
        if (!Bloom(std::min(DividedSize(sceneWidth, m_bloomDivider), kMaxLayerWidth),
                   std::min(DividedSize(sceneHeight, m_bloomDivider), kMaxLayerHeight)))
        {
            return;
        }
        const Pass pass = kPassColorGradeAndBloom;
        DrawToOutput(pass,
                     [&]
                     {
                         SetTexture(pass, kTextureMap, scene.GetTexture());
                         SetTexture(pass, kTextureMapBloom, m_targets[kTargetBloomA]->GetTexture());
                         SetTexture(pass, kColorGradingLUT, m_gradingTextures.GetView());
                         SetFloat(pass, kBloomMixAmount, m_bloomMixAmount);
                         SetVignette(pass);
                         SetGrainAndAberration(pass);
                     });
        return;
    }
    const Pass pass = kPassColorGrade;
    DrawToOutput(pass,
                 [&]
                 {
                     SetTexture(pass, kTextureMap, scene.GetTexture());
                     SetTexture(pass, kColorGradingLUT, m_gradingTextures.GetView());
                     SetVignette(pass);
                 });
}
