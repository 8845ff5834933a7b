/*
 * Serialises a model description into an in-memory stream through one BinaryWriter and returns a
 * copy of the bytes. WriteModelFile writes the parts in a fixed order with no tags or offsets
 * between them, so moving one write shifts everything behind it. The material layout is shared:
 * WriteMaterial serves both the sub-meshes and the standalone record.
 */
#include "formats/ModelWriter.h"

#include "core/BinaryWriter.h"
#include "core/MemoryStream.h"

namespace formats
{

namespace
{

// Copies the first GetLength() bytes out, because the callers' streams are locals that end with
// the call.
std::vector<uint8_t> BytesOfStream(MemoryStream& stream)
{
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

// `count` is the number of floats the kind takes, whatever the description holds: missing
// components become 0 and surplus ones are dropped. With 3, {1, 2} is written as 1, 2, 0.
void WriteValues(BinaryWriter& w, const std::vector<MaterialDesc::Value>& values, size_t count)
{
    w.WriteInt32(static_cast<int32_t>(values.size()));
    for (const MaterialDesc::Value& v : values)
    {
        w.WriteString(v.name);
        for (size_t i = 0; i < count; ++i)
        {
            w.WriteSingle(i < v.components.size() ? v.components[i] : 0.0f);
        }
    }
}

void WriteMaterial(BinaryWriter& w, const MaterialDesc& m)
{
    WriteValues(w, m.floats, 1);
    WriteValues(w, m.vector2s, 2);
    WriteValues(w, m.vector3s, 3);
    WriteValues(w, m.vector4s, 4);
    WriteValues(w, m.colors, 4);
    w.WriteInt32(static_cast<int32_t>(m.textures.size()));
    for (const auto& [name, path] : m.textures)
    {
        w.WriteString(name);
        w.WriteString(path);
    }
}

} // namespace

std::vector<uint8_t> WriteMaterialRecord(const MaterialDesc& material)
{
    MemoryStream stream;
    BinaryWriter w(stream);
    WriteMaterial(w, material);
    return BytesOfStream(stream);
}

std::vector<uint8_t> WriteModelFile(const ModelDesc& model)
{
    MemoryStream stream;
    BinaryWriter w(stream);
    w.WriteByte(model.version);
    for (float c : model.center)
    {
        w.WriteSingle(c);
    }
    w.WriteSingle(model.radius);
    w.WriteUInt32(model.vertexCount);
    w.WriteUInt32(model.secondCount);
    w.WriteUInt32(static_cast<uint32_t>(model.subMeshes.size()));
    // The element count has a single byte, so a declaration can hold at most 255 elements.
    w.WriteByte(static_cast<uint8_t>(model.declaration.size()));
    for (const DeclarationElementDesc& e : model.declaration)
    {
        w.WriteByte(e.type);
        w.WriteByte(e.usage);
        w.WriteByte(e.usageIndex);
    }
    w.WriteByte(model.boneIndices.empty() ? 0 : 1);
    for (uint8_t b : model.boneIndices)
    {
        w.WriteByte(b);
    }
    for (const SubMeshDesc& s : model.subMeshes)
    {
        w.WriteUInt32(s.firstVertex);
        w.WriteUInt32(s.vertexCount);
        w.WriteUInt32(s.firstIndex);
        w.WriteUInt32(s.triangleCount);
        w.WriteString(s.shaderPath);
        WriteMaterial(w, s.material);
    }
    w.WriteInt32(static_cast<int32_t>(model.bones.size()));
    for (const BoneDesc& b : model.bones)
    {
        w.WriteString(b.name);
        for (float f : b.matrix)
        {
            w.WriteSingle(f);
        }
    }
    if (model.geometry)
    {
        w.WriteByte(1);
        // The index count comes before the vertex bytes although the indices come after them. The
        // vertex bytes carry no length of their own.
        w.WriteUInt32(static_cast<uint32_t>(model.indices.size()));
        for (uint8_t b : model.vertexBytes)
        {
            w.WriteByte(b);
        }
        for (uint32_t index : model.indices)
        {
            // The width follows the declared vertexCount, not the index values: with 100 vertices
            // declared, an index of 65537 is cut to 1.
            if (model.vertexCount >= 65536)
            {
                w.WriteUInt32(index);
            }
            else
            {
                w.WriteUInt16(static_cast<uint16_t>(index));
            }
        }
    }
    return BytesOfStream(stream);
}

} // namespace formats
