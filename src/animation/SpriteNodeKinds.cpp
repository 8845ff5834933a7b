/*
 * Reads the type-specific part of a sprite node record and later turns the node into drawn
 * geometry or into a call on the effect registry. Read follows the common node fields and consumes
 * its record in file order. Emit is called by SpriteNodeSet::BuildMatrices with the node's final
 * matrix and tinted colour, and its result tells that loop whether the next node moves on by one
 * depth step: drawn kinds return true, triggers false. Texture and effect pointers are requested
 * while reading, and a quad tests its texture again before it draws.
 */
#include "animation/SpriteNodeKinds.h"

#include "animation/ColorModulate.h"
#include "animation/ResourceRequest.h"
#include "animation/SpawnedEffectRegistry.h"
#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/MathsIO.h"
#include "core/NameHash.h"
#include "render/QuadBatch.h"
#include "resources/TextureResource.h"
#include "resources/VisualEffectResource.h"

namespace
{

uint32_t SpriteNodeKindsReadPathId(BinaryReader& reader)
{
    uint32_t id = 0;
    return ReadFilenameId(id, reader);
}

// A count read from the file, refused when the bytes left cannot hold that
// many records of at least `recordBytes`.
bool CountFits(BinaryReader& reader, int32_t count, int64_t recordBytes, const char* what)
{
    // The failure test comes first because a count read past the end means nothing. Zero and
    // negative counts pass, and the callers size their arrays to 0 for both.
    if (reader.Failed() || (count > 0 && !reader.CountFits(count, recordBytes)))
    {
        Log(kLogAlways, kLogResources, "Sprite node refused: %d %s in %lld bytes", count, what,
            static_cast<long long>(reader.BytesLeft()));
        reader.MarkFailed();
        return false;
    }
    return true;
}

} // namespace

bool QuadFrame::Read(BinaryReader& reader, ResourceRequester* requester)
{
    const int32_t version = reader.ReadInt32();
    if (version > kMaxVersion)
    {
        // The frame is left without a texture, so IsReady stays false for it and for the Quad that
        // holds it.
        return !reader.Failed();
    }
    m_texture = RequestResource<TextureResource>(requester, ResourceType::Texture,
                                                 SpriteNodeKindsReadPathId(reader));
    const float size = reader.ReadSingle();
    const float aspect = reader.ReadSingle();
    m_layer = reader.ReadInt32();
    Vector3 offset;
    if (version >= 4)
    {
        offset = ReadVector3(reader);
    }
    else if (version >= 2)
    {
        const Vector2 xy = ReadVector2(reader);
        offset = {xy.x, xy.y, 0.0f};
    }
    if (version >= 3)
    {
        m_flip = reader.ReadInt32();
    }
    const float width = size * aspect;
    // Scales first, then moves, so that a mesh spanning 0 to 1 ends up centred on the offset. With
    // size 2, aspect 1.5 and offset (1, 0) the width is 3 and the translation (-0.5, -1): corner
    // (0, 0) lands at (-0.5, -1) and corner (1, 1) at (2.5, 1).
    m_placement = Matrix44Multiply(
        MatrixScaling(width, size, 1.0f),
        MatrixTranslation(offset.x - 0.5f * width, offset.y - 0.5f * size, offset.z));
    // The mirror acts after the offset, so it mirrors the offset too.
    switch (m_flip)
    {
    // 1 mirrors x, 2 mirrors y, 3 mirrors both; other values leave the placement alone. A frame
    // centred at x = 1 is centred at x = -1 after flip 1.
    case 1:
        m_placement = Matrix44Multiply(m_placement, MatrixScaling(-1.0f, 1.0f, 1.0f));
        break;
    case 2:
        m_placement = Matrix44Multiply(m_placement, MatrixScaling(1.0f, -1.0f, 1.0f));
        break;
    case 3:
        m_placement = Matrix44Multiply(m_placement, MatrixScaling(-1.0f, -1.0f, 1.0f));
        break;
    default:
        break;
    }
    return !reader.Failed();
}

bool QuadFrame::IsReady() const
{
    return m_texture != nullptr && m_texture->IsReady();
}

bool Quad::Read(BinaryReader& reader, ResourceRequester* requester)
{
    reader.ReadInt32(); // unchecked version
    const int32_t count = reader.ReadInt32();
    // 4 bytes is the smallest frame: one with a version above kMaxVersion ends after its version
    // number.
    if (!CountFits(reader, count, 4, "frames"))
    {
        return false;
    }
    m_frames.resize(count > 0 ? static_cast<size_t>(count) : 0);
    for (QuadFrame& frame : m_frames)
    {
        if (!frame.Read(reader, requester))
        {
            return false;
        }
    }
    return m_frameIndex.Read(reader);
}

bool Quad::IsReady()
{
    // A quad with no frames counts as ready, since there is nothing to wait for.
    for (const QuadFrame& frame : m_frames)
    {
        if (!frame.IsReady())
        {
            return false;
        }
    }
    return true;
}

bool Quad::Emit(QuadBatch& batch, SpawnedEffectRegistry& /*registry*/, const Matrix& world,
                const Color& color, const Color& secondColor, float vertexValue, float time)
{
    // The colour handed in already holds this node's curve: a quad's own
    // curve counts twice.
    const Color c = ModulateColor(color, EvaluateColor(time));
    const int32_t index = m_frameIndex.Evaluate(time);
    // The alpha test is written as !(a > 0) so that a NaN is dropped along with zero and negative
    // values.
    if (index < 0 || index >= static_cast<int32_t>(m_frames.size()) || !(c.a > 0.0f))
    {
        // Still true: the depth step is taken even when nothing shows, so the nodes after this one
        // keep their depth while frames switch or fade out.
        return true;
    }
    const QuadFrame& frame = m_frames[static_cast<size_t>(index)];
    if (!frame.IsReady())
    {
        return true;
    }
    TextureResource* texture = frame.GetTexture();
    batch.AddTextureMesh(texture->GetSplitMesh(), Matrix44Multiply(frame.GetPlacement(), world), c,
                         secondColor, vertexValue, texture->GetShaderResourceView(),
                         frame.GetLayer(), 0.5f, 0.0f);
    return true;
}

bool SpritePolygon::Read(BinaryReader& reader, ResourceRequester* /*requester*/)
{
    reader.ReadInt32(); // unchecked version
    const int32_t vertexCount = reader.ReadInt32();
    // 12 bytes is two 4-byte floats and a packed 4-byte colour.
    if (!CountFits(reader, vertexCount, 12, "polygon vertices"))
    {
        return false;
    }
    m_vertices.resize(vertexCount > 0 ? static_cast<size_t>(vertexCount) : 0);
    for (Vertex& vertex : m_vertices)
    {
        vertex.position = ReadVector2(reader);
        vertex.color = ReadColor(reader);
    }
    const int32_t triangleCount = reader.ReadInt32();
    if (!CountFits(reader, triangleCount, 6, "polygon triangles"))
    {
        return false;
    }
    m_triangles.resize(triangleCount > 0 ? static_cast<size_t>(triangleCount) * 3 : 0);
    for (uint16_t& index : m_triangles)
    {
        index = reader.ReadUInt16();
        // Emit indexes m_vertices without a check of its own and relies on this one. A polygon
        // with no vertices is refused at its first index.
        if (index >= m_vertices.size())
        {
            Log(kLogAlways, kLogResources, "Sprite polygon refused: vertex %u of %zu", index,
                m_vertices.size());
            reader.MarkFailed();
            return false;
        }
    }
    return !reader.Failed();
}

bool SpritePolygon::Emit(QuadBatch& batch, SpawnedEffectRegistry& /*registry*/, const Matrix& world,
                         const Color& color, const Color& /*secondColor*/, float vertexValue,
                         float /*time*/)
{
    // Indices lie three to a triangle, so two triangles make six entries and t takes the values 0
    // and 3. A vertex shared by several triangles is transformed again for each of them.
    for (size_t t = 0; t + 2 < m_triangles.size(); t += 3)
    {
        const Vertex& a = m_vertices[m_triangles[t]];
        const Vertex& b = m_vertices[m_triangles[t + 1]];
        const Vertex& c = m_vertices[m_triangles[t + 2]];
        batch.AddTriangle(TransformCoord({a.position.x, a.position.y, 0.0f}, world),
                          TransformCoord({b.position.x, b.position.y, 0.0f}, world),
                          TransformCoord({c.position.x, c.position.y, 0.0f}, world),
                          ModulateColor(a.color, color), ModulateColor(b.color, color),
                          ModulateColor(c.color, color), vertexValue);
    }
    return true;
}

bool VisFXNode::Read(BinaryReader& reader, ResourceRequester* requester)
{
    const int32_t version = reader.ReadInt32();
    m_effect = RequestResource<VisualEffectResource>(requester, ResourceType::VisualEffect,
                                                     SpriteNodeKindsReadPathId(reader));
    // Older records lack this byte, and m_oneOff then keeps its default of false.
    if (version >= kOneOffVersion)
    {
        m_oneOff = reader.ReadBoolean();
    }
    return m_active.Read(reader) && m_value.Read(reader);
}

bool VisFXNode::Emit(QuadBatch& /*batch*/, SpawnedEffectRegistry& registry, const Matrix& world,
                     const Color& /*color*/, const Color& /*secondColor*/, float /*vertexValue*/,
                     float time)
{
    // While the curve is true the call is repeated at each Emit under the same key, taken from
    // this node. Once it is false no call is made, and the sweep in SpriteInstance::Update deals
    // with what was not emitted.
    if (m_active.Evaluate(time))
    {
        registry.EmitVisualEffect(EmitterKeyOf(this), m_effect, world, Vector3(),
                                  m_value.Evaluate(time), m_oneOff);
    }
    // False keeps a trigger from using up a depth step.
    return false;
}

bool SoundNode::Read(BinaryReader& reader, ResourceRequester* /*requester*/)
{
    reader.ReadInt32(); // unchecked version
    m_eventHash = ReadNameHashNoCase(reader);
    m_oneOff = reader.ReadBoolean();
    // The && keeps the file order, active before value, and stops at the first curve that fails.
    return m_active.Read(reader) && m_value.Read(reader);
}

bool SoundNode::Emit(QuadBatch& /*batch*/, SpawnedEffectRegistry& registry, const Matrix& world,
                     const Color& /*color*/, const Color& /*secondColor*/, float /*vertexValue*/,
                     float time)
{
    if (m_active.Evaluate(time))
    {
        registry.EmitSound(EmitterKeyOf(this), m_eventHash, world, m_value.Evaluate(time),
                           m_oneOff);
    }
    return false;
}

bool CameraShakeNode::Read(BinaryReader& reader, ResourceRequester* /*requester*/)
{
    reader.ReadInt32(); // unchecked version
    m_oneOff = reader.ReadBoolean();
    if (!m_active.Read(reader) || !m_strength.Read(reader))
    {
        return false;
    }
    m_radius = reader.ReadSingle();
    return !reader.Failed();
}

bool CameraShakeNode::Emit(QuadBatch& /*batch*/, SpawnedEffectRegistry& registry,
                           const Matrix& world, const Color& /*color*/,
                           const Color& /*secondColor*/, float /*vertexValue*/, float time)
{
    if (m_active.Evaluate(time))
    {
        // The radius is fixed for the node, while the strength is sampled at the current time.
        registry.EmitCameraShake(EmitterKeyOf(this), world, m_radius, m_strength.Evaluate(time),
                                 m_oneOff);
    }
    return false;
}
