/*
 * Builds a flat grid for water or lava, spawns it as a model and keeps it under the camera. The
 * base class does the meshing, messages and clock, while the two kinds supply spacing, extent,
 * textures and shader values through virtual calls. SpawnVisuals has to come before Update can
 * move anything, since it obtains the model and variable ids that Update sends to. The clock set
 * by Update also drives GetWaveHeight, so a height query reflects the last frame passed in,
 * whether or not a mesh exists.
 */
#include "game/levels/FloorPlane.h"

#include <algorithm>
#include <cmath>

#include "core/ConsoleFileSystem.h"
#include "game/levels/BackgroundTemplate.h"
#include "render/Camera.h"
#include "render/commands/RenderBuffer.h"
#include "resources/CustomModelData.h"

namespace
{

constexpr float kFloorPlaneStep = 1.0f / 60.0f;
// Keeps the division in WaveNumber finite; at this floor the result is about 628.
constexpr float kMinWaveLength = 0.01f;
constexpr float kMinFadeDistance = 0.1f;
// Spawned this much nearer the camera in y, until the first update moves it.
constexpr float kSpawnDepth = -2.0f;

// Float to int32 toward zero, with the float clamped first: a look-at point
// or a value from data may be anything, not-a-number included (which gives
// 0).
int32_t TruncateClamped(float value)
{
    constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
    // Not-a-number is the one value unequal to itself. It must be caught before the clamp, which
    // would let it through to a cast with no defined result.
    if (!(value == value))
    {
        return 0;
    }
    return static_cast<int32_t>(std::clamp(value, -kLimit, kLimit));
}

const FloorPlane::Grid kWaterGrid{WaterPlane::kShader, 0.2f, 120, 49.0f, 4, 0.2f};
const FloorPlane::Grid kLavaGrid{LavaPlane::kShader, 0.5f, 50, 19.0f, 6, 0.5f};

} // namespace

float WaveNumber(float waveLength)
{
    // The comparison is false for not-a-number, so that too falls back to the minimum length. A
    // length of 2 gives about 3.14.
    return kTwoPi / (waveLength > kMinWaveLength ? waveLength : kMinWaveLength);
}

int32_t FloorPlane::GetRowCount() const
{
    const float extent = Extent();
    if (!std::isfinite(extent))
    {
        return 0;
    }
    // Integer division rounds down, giving 546 rows for water's 120 columns and 1310 for lava's
    // 50, so rows times columns stays within the limit.
    const int32_t maxRows = kMaxVertices / m_grid.columns;
    const float rows = RowsBeforeTruncation();
    if (!(rows > 0.0f))
    {
        return 0;
    }
    // The comparison is made in float before the cast, because a huge but finite extent would not
    // fit an int32.
    return rows >= static_cast<float>(maxRows) ? maxRows : static_cast<int32_t>(rows);
}

float FloorPlane::FadeDistance(float fadeStart) const
{
    // The margin equals one grid spacing in both kinds. For water with extent 20 and fade start 5
    // this gives 14.8, so start plus length is 19.8, the y of the last row. The floor also covers
    // a fade that starts at or past the edge.
    const float distance = Extent() - fadeStart - m_grid.fadeMargin;
    return distance > kMinFadeDistance ? distance : kMinFadeDistance;
}

void FloorPlane::SendFloat(ObjectId scene, RenderBuffer& buffer, const char* name,
                           float value) const
{
    // The name is registered anew on each call, which suits values sent once at spawn. The three
    // values that change per update keep their ids in members instead.
    const ObjectId variable = buffer.PushRegisterShaderVariableMessage(scene, m_model, name);
    buffer.PushSetModelExtraFloatParameter(scene, m_model, variable, value);
}

void FloorPlane::SpawnVisuals(ObjectId scene, RenderBuffer& buffer)
{
    CustomModelData data;
    const int32_t part = data.AddPart(FilenameIdOf(m_grid.shader));
    SetTextures(data, part);
    const int32_t rows = GetRowCount();
    const int32_t columns = m_grid.columns;
    // Vertices go in row by row, so vertex (i, j) has index i * columns + j, and the triangle loop
    // relies on that order. The mesh lies at z 0 because the model matrix supplies the height.
    for (int32_t i = 0; i < rows; ++i)
    {
        for (int32_t j = 0; j < columns; ++j)
        {
            const int32_t vertex = data.AddVertex(
                part, Vector3(static_cast<float>(j) * m_grid.spacing,
                              static_cast<float>(i) * m_grid.spacing + kNearEdge, 0.0f));
            data.SetVertexUV(part, vertex,
                             Vector2(static_cast<float>(j) / m_grid.textureDivisor,
                                     static_cast<float>(i) / m_grid.textureDivisor));
        }
    }
    // Starts at 1 because each row is joined to the one before it; a single row therefore makes no
    // triangles.
    for (int32_t i = 1; i < rows; ++i)
    {
        for (int32_t j = 0; j + 1 < columns; ++j)
        {
            const auto e = static_cast<uint32_t>(i * columns + j);
            const auto c = static_cast<uint32_t>(columns);
            // Both halves of a cell wind the same way. For water at i = 1, j = 0, e is 120 and the
            // triangles are (0, 1, 120) and (1, 121, 120).
            data.AddTriangle(part, e - c, e - c + 1, e);
            data.AddTriangle(part, e - c + 1, e + 1, e);
        }
    }
    // The variables below and SendParameters all address this id, so the spawn has to come first.
    m_model = buffer.PushSpawnCustomModelMessage(
        scene, data, MatrixTranslation(0.0f, kSpawnDepth, Height()), m_grid.spawnFlags);
    m_timeVariable = buffer.PushRegisterShaderVariableMessage(scene, m_model, "time");
    m_offsetVariable = buffer.PushRegisterShaderVariableMessage(scene, m_model, "offset");
    m_textureOffsetVariable = buffer.PushRegisterShaderVariableMessage(scene, m_model, "uvoffset");
    SendParameters(scene, buffer);
}

void FloorPlane::RemoveVisuals(ObjectId scene, RenderBuffer& buffer)
{
    if (m_model.IsValid())
    {
        buffer.PushRemoveModelMessage(scene, m_model);
        // Clearing the id makes a second removal do nothing and stops Update from sending to the
        // removed model.
        m_model = ObjectId();
    }
}

void FloorPlane::Update(uint32_t frame, ObjectId scene, RenderBuffer& buffer, const Camera& camera)
{
    // Set before the early return so that wave heights keep moving without a mesh. It is computed
    // from the frame number, not accumulated, so skipped calls cause no drift; frame 90 gives 1.5
    // seconds.
    m_time = std::fmod(static_cast<float>(frame) * kFloorPlaneStep, kClockWrap);
    if (!m_model.IsValid() || !m_timeVariable.IsValid())
    {
        return;
    }
    // The position and both offsets come from this one step, so they jump together in the same
    // update.
    const int32_t step = HorizontalStep(camera.GetTarget().x);
    const float x = ModelX(step);
    buffer.PushUpdateModelMessage(scene, m_model, MatrixTranslation(x, 0.0f, Height()));
    buffer.PushSetModelExtraFloatParameter(scene, m_model, m_timeVariable, m_time);
    buffer.PushSetModelExtraFloatParameter(scene, m_model, m_offsetVariable, x);
    buffer.PushSetModelExtraFloatParameter(scene, m_model, m_textureOffsetVariable,
                                           TextureOffset(step));
}

float FloorPlane::GetWaveHeight(float x, float phase) const
{
    // Uses the same WaveNumber that is sent to the water shader, so the minimum length applies to
    // both. At time 0 with length 4 and phase 0, x = 0 gives the full amplitude and x = 1 gives
    // about 0.
    return m_template->waveZAmplitude * std::cos(m_template->waveSpeed * m_time +
                                                 WaveNumber(m_template->waveLength) * x + phase);
}

WaterPlane::WaterPlane(const BackgroundTemplate* backgroundTemplate)
    : FloorPlane(backgroundTemplate, kWaterGrid)
{
}

int32_t WaterPlane::HorizontalStep(float lookAtX) const
{
    return TruncateClamped(lookAtX / 0.2f);
}

float WaterPlane::ModelX(int32_t step) const
{
    // The shift of 12 is 60 whole steps, so vertices stay on multiples of 0.2 while the mesh
    // follows the camera. A look-at x of 1.5 gives step 7 and a left edge at -10.6.
    return static_cast<float>(step) * 0.2f - 12.0f;
}

float WaterPlane::TextureOffset(int32_t step) const
{
    return static_cast<float>(step) / 50.0f;
}

float WaterPlane::Extent() const
{
    return m_template->waterExtent;
}

float WaterPlane::Height() const
{
    return m_template->waterHeight;
}

float WaterPlane::RowsBeforeTruncation() const
{
    // The added half turns the later truncation into rounding to nearest. Extent 20 gives 140.5,
    // hence 140 rows with the last at y 19.8.
    return (Extent() - kNearEdge) / 0.2f + 0.5f;
}

void WaterPlane::SetTextures(CustomModelData& data, int32_t part) const
{
    data.SetTextureParameter(part, "WaterTextureMap", m_template->waterTexture);
    data.SetTextureParameter(part, "FoamTextureMap", m_template->foamTexture);
}

void WaterPlane::SendParameters(ObjectId scene, RenderBuffer& buffer) const
{
    const BackgroundTemplate& t = *m_template;
    const ObjectId color =
        buffer.PushRegisterShaderVariableMessage(scene, GetModel(), "fadeToColor");
    buffer.PushSetModelExtraColorParameter(scene, GetModel(), color, t.waterFadeColor);
    SendFloat(scene, buffer, "waveXAmplitude", t.waveXAmplitude);
    SendFloat(scene, buffer, "waveZAmplitude", t.waveZAmplitude);
    // The shader variable named for a length receives the wave number, 2 pi over the length.
    SendFloat(scene, buffer, "waveLength", WaveNumber(t.waveLength));
    SendFloat(scene, buffer, "waveSpeed", t.waveSpeed);
    SendFloat(scene, buffer, "wavePhaseShift", t.wavePhaseShift);
    SendFloat(scene, buffer, "waveFoamPhaseShift", t.waveFoamPhaseShift);
    SendFloat(scene, buffer, "waveFoamMixAmount", t.waveFoamMixAmount);
    SendFloat(scene, buffer, "fadeStartDistance", t.waterFadeStartDistance);
    SendFloat(scene, buffer, "fadeDistance", FadeDistance(t.waterFadeStartDistance));
    SendFloat(scene, buffer, "waveMovementFadeFactor", t.waveMovementFadeFactor);
}

LavaPlane::LavaPlane(const BackgroundTemplate* backgroundTemplate)
    : FloorPlane(backgroundTemplate, kLavaGrid)
{
}

int32_t LavaPlane::HorizontalStep(float lookAtX) const
{
    // Multiplying by 2 is dividing by the 0.5 spacing. Truncation is toward zero, so look-at
    // values between -0.5 and 0.5 all give step 0.
    return TruncateClamped(lookAtX * 2.0f);
}

float LavaPlane::ModelX(int32_t step) const
{
    // The shift of 12.5 is 25 whole steps. A look-at x of 3.3 gives step 6 and a left edge at
    // -9.5.
    return static_cast<float>(step) * 0.5f - 12.5f;
}

float LavaPlane::TextureOffset(int32_t step) const
{
    return static_cast<float>(step) / 20.0f;
}

float LavaPlane::Extent() const
{
    return m_template->lavaExtent;
}

float LavaPlane::Height() const
{
    return m_template->lavaHeight;
}

float LavaPlane::RowsBeforeTruncation() const
{
    return (Extent() - kNearEdge) * 2.0f + 0.5f;
}

void LavaPlane::SetTextures(CustomModelData& data, int32_t part) const
{
    data.SetTextureParameter(part, "LavaTextureMap", m_template->lavaTexture);
    data.SetTextureParameter(part, "LavaNoiseTextureMap", m_template->lavaNoiseTexture);
}

// Runs from SpawnVisuals once the model id is set, since these messages are addressed to it.
void LavaPlane::SendParameters(ObjectId scene, RenderBuffer& buffer) const
{
    const BackgroundTemplate& t = *m_template;
    const ObjectId color =
        buffer.PushRegisterShaderVariableMessage(scene, GetModel(), "fadeToColor");
    buffer.PushSetModelExtraColorParameter(scene, GetModel(), color, t.lavaFadeColor);
    SendFloat(scene, buffer, "LavaNoiseScale", t.lavaNoiseScale);
    SendFloat(scene, buffer, "LavaNoiseSpeed", t.lavaNoiseSpeed);
    SendFloat(scene, buffer, "fadeStartDistance", t.lavaFadeStartDistance);
    SendFloat(scene, buffer, "fadeDistance", FadeDistance(t.lavaFadeStartDistance));
    SendFloat(scene, buffer, "fadeMovementFadeFactor", t.lavaMovementFadeFactor);
}
