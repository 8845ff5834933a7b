/*
 * Reads each node kind's own block and turns its posed state into output for the frame. Read runs
 * once per node, requests the textures, fonts or effects it names and works out fixed matrices;
 * later calls only use them. Draw methods put quads or text in the batch, after checking that the
 * resource is ready and the colour is not fully transparent. Emit methods pass the node id, the
 * fixed fields and the state's current value to the registry. Each Read must consume its block
 * exactly, because the child count follows in the same stream.
 */
#include "animation/PuppetNodeKinds.h"

#include <algorithm>
#include <cmath>

#include "animation/ColorModulate.h"
#include "animation/PuppetPose.h"
#include "animation/ResourceRequest.h"
#include "animation/SpawnedEffectRegistry.h"
#include "app/loc/Localization.h"
#include "app/loc/StringPool.h"
#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "core/NameHash.h"
#include "render/QuadBatch.h"
#include "resources/FontResource.h"
#include "resources/TextureResource.h"
#include "resources/VisualEffectResource.h"

namespace
{

uint32_t ReadPathId(BinaryReader& reader)
{
    uint32_t id = 0;
    return ReadFilenameId(id, reader);
}

// 1 mirrors x, 2 mirrors y and 3 both; other values leave the image as it is. Depth is never
// mirrored.
Matrix FlipMatrix(int32_t flip)
{
    switch (flip)
    {
    case 1:
        return MatrixScaling(-1.0f, 1.0f, 1.0f);
    case 2:
        return MatrixScaling(1.0f, -1.0f, 1.0f);
    case 3:
        return MatrixScaling(-1.0f, -1.0f, 1.0f);
    default:
        return Matrix::Identity;
    }
}

// What images and texts draw with: the state colour times the puppet colour,
// and the state's add colour with the overlay blended in by its own alpha.
Color MultipliedNodeColor(const NodePoseInfo& state, const Color& puppetColor)
{
    return ModulateColor(state.color, puppetColor);
}

Color AddColor(const NodePoseInfo& state, const Color& overlayColor)
{
    // The overlay's alpha is the blend factor: add red 0.2 and overlay red 1.0 with alpha 0.5 give
    // 0.6. At alpha 0 the node's own add colour is left.
    return LerpVector4(state.addColor, overlayColor, overlayColor.a);
}

} // namespace

bool PuppetNodeBone::Read(BinaryReader& reader, EngineModules& /*modules*/)
{
    const int32_t version = reader.ReadByte();
    if (version >= 2)
    {
        m_length = reader.ReadSingle();
    }
    if (version >= 3)
    {
        m_mass = reader.ReadSingle();
    }
    if (version >= 4)
    {
        m_damping = reader.ReadSingle();
    }
    return true;
}

bool PuppetNodeImage::Read(BinaryReader& reader, EngineModules& modules)
{
    const int32_t version = reader.ReadByte();
    if (version >= 2)
    {
        m_texture =
            RequestResource<TextureResource>(modules, ResourceType::Texture, ReadPathId(reader));
        m_flip = reader.ReadByte();
        m_blendMode = reader.ReadByte();
        m_depth = reader.ReadSingle();
    }
    if (version >= 3)
    {
        m_height = reader.ReadSingle();
        m_aspect = reader.ReadSingle();
    }
    // Sizes first, then centres on the node's origin. With height 2 and aspect 1.5 the width is 3,
    // so point (0, 0) goes to (-1.5, -1) and (1, 1) to (1.5, 1).
    const float width = m_height * m_aspect;
    m_quadMatrix = Matrix44Multiply(MatrixScaling(width, m_height, 1.0f),
                                    MatrixTranslation(-width / 2.0f, -m_height / 2.0f, m_depth));
    // The flip comes after the centring, so it mirrors about the node's origin and the image stays
    // in place.
    m_quadMatrix = Matrix44Multiply(m_quadMatrix, FlipMatrix(m_flip));
    return true;
}

bool PuppetNodeImage::IsReady()
{
    // A missing or failed texture counts as finished, so it cannot keep IsTreeReady false for
    // good; Draw then skips the node.
    return HasFinishedLoadingOrAbsent(m_texture);
}

void PuppetNodeImage::Draw(QuadBatch& batch, const Matrix& world, NodePoseInfo& state,
                           const Color& puppetColor, const Color& overlayColor, float vertexValue)
{
    if (m_texture == nullptr || !m_texture->IsReady())
    {
        return;
    }
    const Color multiply = MultipliedNodeColor(state, puppetColor);
    // Written as a negated test so that a NaN alpha is skipped too.
    if (!(multiply.a > 0.0f))
    {
        return;
    }
    Matrix m = Matrix44Multiply(m_quadMatrix, world);
    // The shear is multiplied in front of the quad matrix, so it acts on the mesh's own
    // coordinates before sizing and centring. With skew x 0.5, point (0, 1) becomes (0.5, 1), and
    // the height and aspect are applied after that.
    if (state.skew.x != 0.0f || state.skew.y != 0.0f)
    {
        // A point (x, y) becomes (x + skew x * y, y + skew y * x) first.
        Matrix shear;
        shear.m[4] = state.skew.x;
        shear.m[1] = state.skew.y;
        m = Matrix44Multiply(shear, m);
    }
    batch.AddTextureMesh(m_texture->GetSplitMesh(), m, multiply, AddColor(state, overlayColor),
                         vertexValue, m_texture->GetShaderResourceView(), m_blendMode, 0.5f, 0.0f);
}

bool PuppetNodeArc::Read(BinaryReader& reader, EngineModules& modules)
{
    reader.ReadByte(); // kind version
    m_texture =
        RequestResource<TextureResource>(modules, ResourceType::Texture, ReadPathId(reader));
    m_flip = reader.ReadByte();
    m_blendMode = reader.ReadByte();
    m_depth = reader.ReadSingle();
    m_innerRadius = reader.ReadSingle();
    m_outerRadius = reader.ReadSingle();
    m_textureRepeats = reader.ReadInt32();
    m_segments = reader.ReadInt32();
    // Only the upper limit is applied here; a zero or negative count is kept, and Draw returns on
    // it.
    if (m_segments > kMaxSegments)
    {
        Log(kLogInfo, kLogResources, "Puppet arc of %d segments drawn with %d", m_segments,
            kMaxSegments);
        m_segments = kMaxSegments;
    }
    static const Vector2 kCorners[4][4] = {
        {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
        {{1, 0}, {0, 0}, {0, 1}, {1, 1}},
        {{0, 1}, {1, 1}, {1, 0}, {0, 0}},
        {{1, 1}, {0, 1}, {0, 0}, {1, 0}},
    };
    const int row = m_flip >= 0 && m_flip <= 3 ? m_flip : 0;
    std::copy(kCorners[row], kCorners[row] + 4, m_corners);
    return true;
}

bool PuppetNodeArc::IsReady()
{
    return HasFinishedLoadingOrAbsent(m_texture);
}

void PuppetNodeArc::Draw(QuadBatch& batch, const Matrix& world, NodePoseInfo& state,
                         const Color& puppetColor, const Color& /*overlayColor*/, float vertexValue)
{
    if (m_texture == nullptr || !m_texture->IsReady())
    {
        return;
    }
    const Color multiply = MultipliedNodeColor(state, puppetColor);
    // The segment test also guards the divisions by the count below.
    if (!(multiply.a > 0.0f) || m_segments <= 0)
    {
        return;
    }
    const int n = m_segments;
    // The value is the fraction of a full circle that is drawn: 0.25 with 8 segments gives steps
    // of 11.25 degrees, 90 in all. A negative value sweeps the other way.
    const float step = state.value * kTwoPi / static_cast<float>(n);
    const float depth = m_depth;
    // Angle 0 points along +y; angles grow towards +x.
    auto point = [&](float radius, float angle)
    {
        return TransformCoord({radius * static_cast<float>(std::sin(angle)),
                               radius * static_cast<float>(std::cos(angle)), depth},
                              world);
    };
    const Matrix& uvTransform = m_texture->GetUVTransform();
    auto uv = [&](const Vector2& a, const Vector2& b, float u)
    { return TransformCoord2D(LerpVector2(a, b, u), uvTransform); };
    gpu::SampledView* view = m_texture->GetShaderResourceView();
    const Vector2* c = m_corners;
    // The share of the texture one segment covers: 2 repeats over 8 segments give 0.25.
    const float du = static_cast<float>(m_textureRepeats) / static_cast<float>(n);

    Vector3 previousInner = point(m_innerRadius, 0.0f);
    Vector3 previousOuter = point(m_outerRadius, 0.0f);
    float angle = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        angle += step;
        const Vector3 inner = point(m_innerRadius, angle);
        const Vector3 outer = point(m_outerRadius, angle);
        const float start = static_cast<float>(i) * du;
        const float u0 = start - std::floor(start);
        // Keeps a segment from running past the end of a repeat. With 3 repeats over 8 segments
        // the step is 0.375: segment 2 starts at 0.75 and stops at 1 rather than 1.125, and
        // segment 3 starts at 0.125.
        const float u1 = std::min(u0 + du, 1.0f);
        batch.AddQuad(view, previousInner, inner, outer, previousOuter, Vector3{},
                      uv(c[0], c[1], u0), uv(c[0], c[1], u1), uv(c[2], c[3], u1),
                      uv(c[2], c[3], u0), multiply, Color{}, vertexValue, m_blendMode, 0.5f, 0.0f);
        // The next quad starts from these exact points, so neighbouring segments share an edge
        // without a gap.
        previousInner = inner;
        previousOuter = outer;
    }
}

bool PuppetNodeText::Read(BinaryReader& reader, EngineModules& modules)
{
    reader.ReadByte(); // kind version
    m_fontSlot = std::clamp(reader.ReadInt32(), 1, 4);
    m_size = reader.ReadSingle();
    m_boxWidth = reader.ReadSingle();
    m_boxHeight = reader.ReadSingle();
    m_horizontalAlignment = reader.ReadInt32();
    m_verticalAlignment = reader.ReadInt32();
    m_textId = reader.ReadInt32();

    const Localization* text = Localization::Instance();
    // Font and string are looked up once, at read time; Draw uses what is stored. Without a
    // localization the font id is 0 and the text is the missing-string marker.
    const uint32_t fontId = text != nullptr ? text->GetFont(m_fontSlot) : 0;
    m_font = RequestResource<FontResource>(modules, ResourceType::Font, fontId);
    m_text = text != nullptr ? text->GetString(m_textId) : StringPool::kMissingString;
    // The box centred on the node, its y axis turned down (lines run down)
    // and depth flattened.
    m_textMatrix =
        Matrix44Multiply(MatrixTranslation(-m_boxWidth / 2.0f, -m_boxHeight / 2.0f, 0.0f),
                         MatrixScaling(1.0f, -1.0f, 0.0f));
    return true;
}

bool PuppetNodeText::IsReady()
{
    return HasFinishedLoadingOrAbsent(m_font);
}

void PuppetNodeText::Draw(QuadBatch& batch, const Matrix& world, NodePoseInfo& state,
                          const Color& puppetColor, const Color& overlayColor, float vertexValue)
{
    if (m_font == nullptr || !m_font->IsReady())
    {
        return;
    }
    const Color multiply = MultipliedNodeColor(state, puppetColor);
    if (!(multiply.a > 0.0f))
    {
        return;
    }
    // The box matrix is applied before the world. For a box 4 wide and 2 high, its corner (0, 0)
    // lands at (-2, 1) and (4, 2) at (2, -1), around the node's origin.
    m_font->DrawText(m_text.c_str(), Matrix44Multiply(m_textMatrix, world), m_size, m_boxWidth,
                     m_boxHeight, m_horizontalAlignment, m_verticalAlignment, multiply,
                     AddColor(state, overlayColor), vertexValue, batch);
}

bool PuppetNodeSkinSelector::Read(BinaryReader& reader, EngineModules& /*modules*/)
{
    reader.ReadByte(); // kind version
    // The selector's name comes first, then the skin's. Only the hashes are kept, made by the same
    // HashName as node names.
    m_selectorHash = HashName(reader.ReadString().c_str());
    m_skinHash = HashName(reader.ReadString().c_str());
    return true;
}

bool PuppetNodeContentFilter::Read(BinaryReader& reader, EngineModules& /*modules*/)
{
    reader.ReadByte(); // kind version
    m_contentMask = reader.ReadUInt32();
    return true;
}

bool PuppetNodeRadiusSource::Read(BinaryReader& reader, EngineModules& /*modules*/)
{
    // The camera shake and chromatic aberration nodes emit with the flag and radius read here, so
    // a change to this layout affects both.
    reader.ReadByte(); // kind version
    m_oneOff = reader.ReadBoolean();
    m_radius = reader.ReadSingle();
    return true;
}

void PuppetNodeCameraShake::Emit(SpawnedEffectRegistry& registry, const Matrix& world,
                                 NodePoseInfo& state)
{
    registry.EmitCameraShake(GetNodeId(), world, m_radius, state.value, m_oneOff);
}

void PuppetNodeChromaticAberration::Emit(SpawnedEffectRegistry& registry, const Matrix& world,
                                         NodePoseInfo& state)
{
    registry.EmitChromaticAberration(GetNodeId(), world, m_radius, state.value, m_oneOff);
}

bool PuppetNodeSound::Read(BinaryReader& reader, EngineModules& /*modules*/)
{
    reader.ReadByte(); // kind version
    m_oneOff = reader.ReadBoolean();
    m_eventHash = ReadNameHashNoCase(reader);
    return true;
}

void PuppetNodeSound::Emit(SpawnedEffectRegistry& registry, const Matrix& world,
                           NodePoseInfo& state)
{
    registry.EmitSound(GetNodeId(), m_eventHash, world, state.value, m_oneOff);
}

bool PuppetNodeVisFX::Read(BinaryReader& reader, EngineModules& modules)
{
    const int32_t version = reader.ReadByte();
    m_oneOff = reader.ReadBoolean();
    m_effect = RequestResource<VisualEffectResource>(modules, ResourceType::VisualEffect,
                                                     ReadPathId(reader));
    // Version 1 blocks end after the effect's id, so reading a depth from them would eat into the
    // child count.
    if (version >= 2)
    {
        m_depth = reader.ReadSingle();
    }
    return true;
}

bool PuppetNodeVisFX::IsReady()
{
    return HasFinishedLoadingOrAbsent(m_effect);
}

void PuppetNodeVisFX::Emit(SpawnedEffectRegistry& registry, const Matrix& world,
                           NodePoseInfo& state)
{
    // Both offsets are applied before the world matrix, so they turn and scale with the node. With
    // an identity world and depth 2, the source is at (0, 0, 2) and the target at (10, 0, 2),
    // which gives the effect the node's x axis as its direction.
    const Matrix source = Matrix44Multiply(MatrixTranslation(0.0f, 0.0f, m_depth), world);
    const Matrix target = Matrix44Multiply(MatrixTranslation(10.0f, 0.0f, 0.0f), source);
    registry.EmitVisualEffect(GetNodeId(), m_effect, source, Vector3(), target, Vector3(),
                              state.value, m_oneOff);
}

bool PuppetNodeLight::Read(BinaryReader& reader, EngineModules& /*modules*/)
{
    reader.ReadByte(); // kind version
    m_lightKind = reader.ReadInt32();
    return true;
}

void PuppetNodeLight::Emit(SpawnedEffectRegistry& registry, const Matrix& world,
                           NodePoseInfo& state)
{
    // Only kind 0 posts a light; nodes of other kinds are still read in step but spawn nothing.
    if (m_lightKind != 0)
    {
        return;
    }
    // Only the position is taken from the world matrix, so the node's rotation and scale do not
    // reach the light.
    registry.EmitLight(GetNodeId(), TranslationOf(world), state.color, state.value,
                       state.lightParameter1, state.lightParameter2);
}

bool PuppetNodeVignetteOverride::Read(BinaryReader& reader, EngineModules& /*modules*/)
{
    reader.ReadByte(); // kind version
    m_radius = reader.ReadSingle();
    m_softness = reader.ReadSingle();
    m_opacity = reader.ReadSingle();
    return true;
}

void PuppetNodeVignetteOverride::Emit(SpawnedEffectRegistry& registry, const Matrix& /*world*/,
                                      NodePoseInfo& state)
{
    // The override has no place in the world, so the matrix is ignored; radius, softness and
    // opacity are fixed by the file and only the value follows the pose.
    registry.EmitVignetteOverride(GetNodeId(), m_radius, m_softness, m_opacity, state.value);
}

bool PuppetNodeColorGradingOverride::Read(BinaryReader& reader, EngineModules& /*modules*/)
{
    reader.ReadByte(); // kind version
    // Just the id is stored; unlike the image's texture, nothing is requested here.
    m_tableId = ReadPathId(reader);
    return true;
}

void PuppetNodeColorGradingOverride::Emit(SpawnedEffectRegistry& registry, const Matrix& /*world*/,
                                          NodePoseInfo& state)
{
    registry.EmitColorGradingOverride(GetNodeId(), m_tableId, state.value);
}
