/*
 * Eases a scene's light and post-effect settings toward a target look. A template parses its
 * values from a versioned file; LightingSetup copies them into a target, and Step moves the
 * current values a small fraction closer per call and queues the result as render commands. Spawn
 * must come first, since it creates the lights whose ids Step and Despawn use; without valid ids
 * Step still sends the post effects but skips the lights. Black and white works by overwriting
 * parts of the target, so it passes through the same blend.
 */
#include "game/simulation/LightingSetup.h"

#include <cmath>

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/ConsoleFileSystem.h"
#include "core/MathsIO.h"
#include "core/Vector.h"
#include "game/simulation/LaneGeometry.h"
#include "render/Camera.h"
#include "render/commands/RenderBuffer.h"

namespace
{
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
constexpr int32_t kShadowMapSize = 2048;
} // namespace

// Fields are blended one by one into a default-constructed result, so a field added to
// LightingValues needs a line here or it comes out at its default. With t = 0.01, a threshold
// going from 0.5 to 1.0 gives 0.505.
LightingValues LightingSetupBlend(const LightingValues& from, const LightingValues& to, float t)
{
    LightingValues out;
    out.bloomThreshold = Lerp(from.bloomThreshold, to.bloomThreshold, t);
    out.bloomMixAmount = Lerp(from.bloomMixAmount, to.bloomMixAmount, t);
    out.bloomThird = Lerp(from.bloomThird, to.bloomThird, t);
    out.bloomColor = Lerp(from.bloomColor, to.bloomColor, t);
    out.vignetteRadius = Lerp(from.vignetteRadius, to.vignetteRadius, t);
    out.vignetteSoftness = Lerp(from.vignetteSoftness, to.vignetteSoftness, t);
    out.vignetteOpacity = Lerp(from.vignetteOpacity, to.vignetteOpacity, t);
    out.lightingSpare = Lerp(from.lightingSpare, to.lightingSpare, t);
    out.aberrationInner = Lerp(from.aberrationInner, to.aberrationInner, t);
    out.aberrationOuter = Lerp(from.aberrationOuter, to.aberrationOuter, t);
    out.aberrationPower = Lerp(from.aberrationPower, to.aberrationPower, t);
    out.colorGradingTable = to.colorGradingTable;
    out.ambientColor = Lerp(from.ambientColor, to.ambientColor, t);
    out.directionalColor = Lerp(from.directionalColor, to.directionalColor, t);
    out.lightAngleX = Lerp(from.lightAngleX, to.lightAngleX, t);
    out.lightAngleZ = Lerp(from.lightAngleZ, to.lightAngleZ, t);
    out.shadowWidth = Lerp(from.shadowWidth, to.shadowWidth, t);
    out.shadowHeight = Lerp(from.shadowHeight, to.shadowHeight, t);
    out.lightOffset = Lerp(from.lightOffset, to.lightOffset, t);
    out.shadowDepth = Lerp(from.shadowDepth, to.shadowDepth, t);
    out.shadowBias = Lerp(from.shadowBias, to.shadowBias, t);
    out.omniMultiplier = Lerp(from.omniMultiplier, to.omniMultiplier, t);
    return out;
}

// These values remain for whatever Load does not read. Bloom, vignette and aberration keep the
// LightingValues defaults, while the omni multiplier is raised from 0.1 to 1.
LightingSetupTemplate::LightingSetupTemplate()
{
    m_values.colorGradingTable = FilenameIdOf(kIdentityTable);
    m_values.ambientColor = Color(0.12f, 0.14f, 0.23f, 0.0f);
    m_values.directionalColor = Color(0.48f, 0.47f, 0.37f, 0.34f);
    m_values.lightAngleX = 150.0f;
    m_values.lightAngleZ = -5.0f;
    m_values.shadowWidth = 20.0f;
    m_values.shadowHeight = 15.0f;
    m_values.lightOffset = -9.0f;
    m_values.shadowDepth = 10.0f;
    m_values.shadowBias = 0.0002f;
    m_values.omniMultiplier = 1.0f;
}

void LightingSetupTemplate::CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                            ITemplateLoader* /*loader*/) const
{
    buffer.PushPreloadResourceMessage(batch, m_values.colorGradingTable,
                                      PreloadResourceType::ColorGradingTable);
}

void LightingSetupTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    GameTemplate::Load(reader, loader);
    const int32_t version = reader.ReadByte();
    if (version < kMinVersion || version > kMaxVersion)
    {
        return;
    }
    LightingValues& v = m_values;
    // The calls must follow the file's order, which puts bloomThird before bloomMixAmount, the
    // reverse of the struct.
    v.bloomThreshold = reader.ReadSingle();
    v.bloomThird = reader.ReadSingle();
    v.bloomMixAmount = reader.ReadSingle();
    v.bloomColor = ReadColor(reader);
    v.vignetteRadius = reader.ReadSingle();
    // Fields newer than the file are not in the stream and must be skipped, or the later reads
    // would shift. A version 6 file keeps 0.4 for both softness and opacity.
    if (version >= 7)
    {
        v.vignetteSoftness = reader.ReadSingle();
        v.vignetteOpacity = reader.ReadSingle();
    }
    if (version >= 8)
    {
        v.lightingSpare = reader.ReadSingle();
    }
    if (version >= 9)
    {
        v.aberrationInner = reader.ReadSingle();
        v.aberrationOuter = reader.ReadSingle();
        v.aberrationPower = reader.ReadSingle();
    }
    ReadFilenameId(v.colorGradingTable, reader);
    v.ambientColor = ReadColor(reader);
    v.directionalColor = ReadColor(reader);
    v.lightAngleX = reader.ReadSingle();
    v.lightAngleZ = reader.ReadSingle();
    v.shadowWidth = reader.ReadSingle();
    v.shadowHeight = reader.ReadSingle();
    v.lightOffset = reader.ReadSingle();
    v.shadowDepth = reader.ReadSingle();
    v.omniMultiplier = reader.ReadSingle();
    if (version >= 10)
    {
        v.shadowBias = reader.ReadSingle();
    }
}

LightingSetup::LightingSetup(const LightingSetupTemplate* lightingTemplate)
    : m_template(lightingTemplate)
{
}

// Builds the rotation from the two angles, then places the light behind the camera target along
// its own third axis, so it follows the camera while its direction depends on the angles alone.
Matrix LightingSetup::LightTransform(const LightingValues& values, const Camera& camera)
{
    Matrix m = Matrix44Multiply(MatrixRotationX((values.lightAngleX + 90.0f) * kDegreesToRadians),
                                MatrixRotationZ(values.lightAngleZ * kDegreesToRadians));
    const Vector3& target = camera.GetTarget();
    // A lightOffset of -9 puts 10 units between light and target.
    const float back = 1.0f - values.lightOffset;
    // Elements 8 to 10 are the rotation's third axis, 12 to 14 the translation. With skew 0.5 and
    // a target y of 4, x drops by a further 2.
    m.m[12] = target.x - camera.GetSkew() * target.y - m.m[8] * back;
    m.m[13] = target.y - m.m[9] * back;
    m.m[14] = target.z - m.m[10] * back;
    return m;
}

void LightingSetup::Spawn(ObjectId scene, RenderBuffer& buffer, const Camera& camera)
{
    if (m_template != nullptr)
    {
        CensusRun(CensusCategory::TemplateKind, TemplateType::LightingSetup);
        m_target = m_template->GetValues();
    }
    // Current starts equal to the target, so the first Step has nothing to ease unless black and
    // white is already on.
    m_current = m_target;
    m_ambientLight = buffer.PushSpawnAmbientLightMessage(scene, m_current.ambientColor, 1.0f);
    // Shadow size, depth and bias are sent only here; later steps send just transform and colour.
    // The depth includes the light's distance from the target: the template defaults give 10 + 1 +
    // 9 = 20, which reaches 10 past the target.
    m_directionalLight = buffer.PushSpawnDirectionalLightMessage(
        scene, LightTransform(m_current, camera), m_current.directionalColor, 1.0f,
        m_current.shadowWidth, m_current.shadowHeight, 1.0f,
        m_current.shadowDepth + 1.0f - m_current.lightOffset, kShadowMapSize, m_current.shadowBias);
    Step(scene, buffer, camera, true);
}

void LightingSetup::Update(ObjectId scene, RenderBuffer& buffer, const Camera& camera,
                           const LightingSetupTemplate* target)
{
    if (target != nullptr)
    {
        CensusRun(CensusCategory::TemplateKind, TemplateType::LightingSetup);
        m_target = target->GetValues();
    }
    Step(scene, buffer, camera, false);
}

void LightingSetup::Step(ObjectId scene, RenderBuffer& buffer, const Camera& camera, bool first)
{
    float rate = kBlendRate;
    // Applied on each step, after Update has stored the target, because a new template's values
    // would otherwise bring the colour back. The other fields still follow the template.
    if (m_blackAndWhite)
    {
        static const uint32_t blackAndWhite = FilenameIdOf(kBlackAndWhiteTable);
        rate = kBlackAndWhiteRate;
        m_target.colorGradingTable = blackAndWhite;
        m_target.bloomMixAmount = 0.0f;
        m_target.bloomThreshold = 1.0f;
        m_target.vignetteRadius = 5.0f;
    }
    // Feeding the result back in closes a fixed share of the remaining gap, so the change slows as
    // it nears the target. At 0.01 about 37% of the gap is left after 100 steps. The rate is per
    // call, not per second.
    m_current = LightingSetupBlend(m_current, m_target, rate);
    buffer.PushSetPostEffectBloomParametersMessage(scene, m_current.bloomThreshold,
                                                   m_current.bloomMixAmount, m_current.bloomThird,
                                                   m_current.bloomColor);
    buffer.PushSetPostEffectVignetteParametersMessage(
        scene, m_current.vignetteRadius, m_current.vignetteSoftness, m_current.vignetteOpacity);
    buffer.PushSetPostEffectChromaticAberrationParametersMessage(
        scene, m_current.aberrationInner, m_current.aberrationOuter, m_current.aberrationPower);
    // The blend switches tables in a single step, so this goes out once per change instead of on
    // every step.
    if (m_current.colorGradingTable != m_lastColorGradingTable)
    {
        buffer.PushSetPostEffectColorGradingLUTMessage(scene, m_current.colorGradingTable,
                                                       first ? 1.0f : rate);
        m_lastColorGradingTable = m_current.colorGradingTable;
    }
    if (m_directionalLight.IsValid())
    {
        buffer.PushUpdateDirectionalLightMessage(scene, m_directionalLight,
                                                 LightTransform(m_current, camera),
                                                 m_current.directionalColor, 1.0f);
    }
    if (m_ambientLight.IsValid())
    {
        buffer.PushUpdateAmbientLightMessage(scene, m_ambientLight, m_current.ambientColor, 1.0f);
    }
    buffer.PushSetOmniLightMultiplierMessage(scene, m_current.omniMultiplier);
}

void LightingSetup::Despawn(ObjectId scene, RenderBuffer& buffer)
{
    if (m_ambientLight.IsValid())
    {
        buffer.PushRemoveAmbientLightMessage(scene, m_ambientLight);
    }
    if (m_directionalLight.IsValid())
    {
        buffer.PushRemoveDirectionalLightMessage(scene, m_directionalLight);
    }
    // Clearing the ids makes a second Despawn, or a later Step, send nothing for lights that are
    // gone.
    m_ambientLight = ObjectId();
    m_directionalLight = ObjectId();
}

namespace
{
std::unique_ptr<GameTemplate> CreateLightingSetupTemplate()
{
    return std::make_unique<LightingSetupTemplate>();
}

std::unique_ptr<GameTemplate> CreateLaneTemplate()
{
    return std::make_unique<LaneTemplate>();
}
} // namespace

// Must run before a file of either kind is loaded, since the registry gets its factories for them
// here.
void RegisterSimulationTemplateKinds()
{
    RegisterGameTemplateKind(TemplateType::Lane, &CreateLaneTemplate);
    RegisterGameTemplateKind(TemplateType::LightingSetup, &CreateLightingSetupTemplate);
}
