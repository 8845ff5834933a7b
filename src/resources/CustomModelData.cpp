/*
 * Builds, edits, merges and serialises a model made of parts, each with a shader, parameters,
 * triangle indices and parallel vertex streams. The positions set a part's vertex count; format
 * flags say which other streams count, and ResizeStreams keeps those at the same length. Data
 * comes in through the Add and Set calls, Append or Read, and leaves through Write or, as packed
 * vertex and index buffers, through BuildBuffers. Indices are local to their part until
 * BuildBuffers shifts them into the shared buffer. Part, vertex and parameter numbers are used as
 * subscripts without a range check.
 */
#include "resources/CustomModelData.h"

#include <algorithm>
#include <cmath>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/ConsoleFileSystem.h"
#include "core/MathsIO.h"
#include "core/MemoryStream.h"
#include "resources/Material.h"
#include "resources/ShaderResource.h"

namespace
{

// Written at the head of the serialised form. Read refuses a higher number and accepts this one
// and lower ones.
constexpr int32_t kVersion = 1;

// The slot must exist already: callers run EnableFlag first, which brings the stream to the vertex
// count.
template <class T> void SetStreamValue(std::vector<T>& stream, int32_t vertex, const T& value)
{
    stream[static_cast<size_t>(vertex)] = value;
}

template <class T> T StreamValue(const std::vector<T>& stream, size_t vertex)
{
    // A part that lacks a stream the model's union format has is read as the
    // stream's zero value, never past its end.
    return vertex < stream.size() ? stream[vertex] : T();
}

// Colours in the serialised form are the four floats WriteColor writes; the
// packed word ReadColor decodes is the data-file form, not this one.
Color ReadFloatColor(BinaryReader& reader)
{
    Color c;
    c.r = reader.ReadSingle();
    c.g = reader.ReadSingle();
    c.b = reader.ReadSingle();
    c.a = reader.ReadSingle();
    return c;
}

// `elementSize` is the size of one element in the file, not in memory. The byte need is checked
// before the resize, so a corrupt count cannot cause a huge allocation. For example, 1000 vectors
// of 12 bytes need 12000 bytes; with 11999 left the call fails and leaves the stream untouched.
template <class T, class ReadOne>
bool ReadStream(BinaryReader& reader, std::vector<T>& stream, int32_t count, int32_t elementSize,
                ReadOne readOne)
{
    // Widened to 64 bits because the product can pass the int32 range: 200 million elements of 16
    // bytes are 3.2 billion bytes.
    if (static_cast<int64_t>(count) * elementSize > reader.BytesLeft())
    {
        return false;
    }
    stream.resize(static_cast<size_t>(count));
    for (T& value : stream)
    {
        value = readOne(reader);
    }
    return !reader.Failed();
}

} // namespace

// --- CustomModelParameter -------------------------------------------------

void CustomModelParameter::SetFloat(float f)
{
    // Each setter writes just the components its type uses. The others keep what they held, and
    // Equals compares all four whatever the numeric type.
    value[0] = f;
}

void CustomModelParameter::SetVector2(const Vector2& v)
{
    value[0] = v.x;
    value[1] = v.y;
}

void CustomModelParameter::SetVector3(const Vector3& v)
{
    value[0] = v.x;
    value[1] = v.y;
    value[2] = v.z;
}

void CustomModelParameter::SetVector4(const Vector4& v)
{
    value[0] = v.x;
    value[1] = v.y;
    value[2] = v.z;
    value[3] = v.w;
}

void CustomModelParameter::SetColor(const Color& c)
{
    SetVector4(c.ToVector4());
}

Color CustomModelParameter::GetColor() const
{
    return Color(value[0], value[1], value[2], value[3]);
}

// Type and name must match first. A texture is then compared by its file id alone, and every other
// type by its four numbers, exactly and without a tolerance. Append depends on this to decide
// which parts share a material.
bool CustomModelParameter::Equals(const CustomModelParameter& other) const
{
    if (type != other.type || name != other.name)
    {
        return false;
    }
    if (type == kCustomParameterTexture)
    {
        return textureFileId == other.textureFileId;
    }
    return std::equal(std::begin(value), std::end(value), std::begin(other.value));
}

// --- CustomModelVertices --------------------------------------------------

void CustomModelVertices::SetFormat(uint32_t flags)
{
    // Replaces the flags instead of adding to them. A stream whose flag is dropped keeps its data,
    // but the getters and BuildBuffers treat it as zero and Write leaves it out.
    format = flags;
    ResizeStreams();
}

// Brings each enabled stream to the number of positions; entries it adds are value-initialised. A
// stream whose flag is off stays at whatever length it has, so code that reads streams must test
// the flag or go through StreamValue.
void CustomModelVertices::ResizeStreams()
{
    const size_t n = positions.size();
    if (format & kCustomModelNormal)
    {
        normals.resize(n);
    }
    if (format & kCustomModelAux1)
    {
        aux1.resize(n);
    }
    if (format & kCustomModelAux2)
    {
        aux2.resize(n);
    }
    if (format & kCustomModelColor)
    {
        colors.resize(n);
    }
    if (format & kCustomModelUV)
    {
        uvs.resize(n);
    }
    if (format & kCustomModelUV1)
    {
        uv1s.resize(n);
    }
}

// Turns a stream on at its first use. In a part of 4 vertices without normals, setting the normal
// of vertex 2 creates four entries, and 0, 1 and 3 keep the default value. When the flag is
// already set nothing is resized, which relies on AddVertex having kept the lengths equal.
void CustomModelVertices::EnableFlag(uint32_t flag)
{
    if ((format & flag) == 0)
    {
        format |= flag;
        ResizeStreams();
    }
}

// This setter and the five after it enable the stream before writing, because enabling may create
// the very slot that is written.
void CustomModelVertices::SetVertexNormal(int32_t vertex, const Vector3& v)
{
    EnableFlag(kCustomModelNormal);
    SetStreamValue(normals, vertex, v);
}

void CustomModelVertices::SetVertexAux1(int32_t vertex, const Vector3& v)
{
    EnableFlag(kCustomModelAux1);
    SetStreamValue(aux1, vertex, v);
}

void CustomModelVertices::SetVertexAux2(int32_t vertex, const Vector3& v)
{
    EnableFlag(kCustomModelAux2);
    SetStreamValue(aux2, vertex, v);
}

void CustomModelVertices::SetVertexColor(int32_t vertex, const Color& c)
{
    EnableFlag(kCustomModelColor);
    SetStreamValue(colors, vertex, c);
}

void CustomModelVertices::SetVertexUV(int32_t vertex, const Vector2& uv)
{
    EnableFlag(kCustomModelUV);
    SetStreamValue(uvs, vertex, uv);
}

void CustomModelVertices::SetVertexUV1(int32_t vertex, const Vector2& uv)
{
    EnableFlag(kCustomModelUV1);
    SetStreamValue(uv1s, vertex, uv);
}

// --- CustomModelPart ------------------------------------------------------

int32_t CustomModelPart::AddVertex(const Vector3& position)
{
    // The position goes in first because ResizeStreams takes the vertex count from this vector.
    // The number returned is the one to pass to AddTriangle and the vertex setters.
    vertices.positions.push_back(position);
    vertices.ResizeStreams();
    return static_cast<int32_t>(vertices.positions.size()) - 1;
}

// The indices count within this part's own vertices and are not checked against them. Adding three
// at a time keeps the list a multiple of three, so that triangle t starts at entry 3t.
void CustomModelPart::AddTriangle(uint32_t i0, uint32_t i1, uint32_t i2)
{
    indices.push_back(i0);
    indices.push_back(i1);
    indices.push_back(i2);
}

// Setting a parameter replaces an earlier one of the same name, even of another type, and puts the
// new one at the end of the list. Numbers got from FindParameter may therefore be stale after a
// Set call. The reference returned points into the vector and lasts only until the list next
// changes; the setters use it at once.
CustomModelParameter& CustomModelPart::AppendParameter(const std::string& name,
                                                       CustomModelParameterType type)
{
    RemoveParameter(name);
    CustomModelParameter parameter;
    parameter.type = type;
    parameter.name = name;
    parameters.push_back(parameter);
    return parameters.back();
}

void CustomModelPart::SetFloatParameter(const std::string& name, float f)
{
    AppendParameter(name, kCustomParameterFloat).SetFloat(f);
}

void CustomModelPart::SetVector2Parameter(const std::string& name, const Vector2& v)
{
    AppendParameter(name, kCustomParameterVector2).SetVector2(v);
}

void CustomModelPart::SetVector3Parameter(const std::string& name, const Vector3& v)
{
    AppendParameter(name, kCustomParameterVector3).SetVector3(v);
}

void CustomModelPart::SetVector4Parameter(const std::string& name, const Vector4& v)
{
    AppendParameter(name, kCustomParameterVector4).SetVector4(v);
}

void CustomModelPart::SetColorParameter(const std::string& name, const Color& c)
{
    AppendParameter(name, kCustomParameterColor).SetColor(c);
}

void CustomModelPart::SetTextureParameter(const std::string& name, uint32_t textureFileId)
{
    AppendParameter(name, kCustomParameterTexture).textureFileId = textureFileId;
}

// A name that is not found is no error. One match is erased, the first.
void CustomModelPart::RemoveParameter(const std::string& name)
{
    const int32_t i = FindParameter(name);
    if (i >= 0)
    {
        parameters.erase(parameters.begin() + i);
    }
}

// Gives -1 when the name is missing. Test for that before passing the result to a parameter
// getter, which uses it directly as a subscript.
int32_t CustomModelPart::FindParameter(const std::string& name) const
{
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        if (parameters[i].HasName(name))
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// --- CustomModelData: building and queries --------------------------------

int32_t CustomModelData::AddPart(uint32_t shaderFileId)
{
    // Part numbers stay valid as parts are added, but a reference to a part may not, so hold the
    // number across this call.
    m_parts.emplace_back();
    m_parts.back().shaderFileId = shaderFileId;
    return static_cast<int32_t>(m_parts.size()) - 1;
}

// Expands to an unchecked subscript, so the part number must lie in 0..GetPartCount() - 1. Being
// plain text, it takes on the constness of the method it stands in and serves setters and getters
// alike.
#define FJ_PART(part) m_parts[static_cast<size_t>(part)]

int32_t CustomModelData::AddVertex(int32_t part, const Vector3& position)
{
    return FJ_PART(part).AddVertex(position);
}

void CustomModelData::AddTriangle(int32_t part, uint32_t i0, uint32_t i1, uint32_t i2)
{
    FJ_PART(part).AddTriangle(i0, i1, i2);
}

void CustomModelData::SetVertexNormal(int32_t part, int32_t vertex, const Vector3& v)
{
    FJ_PART(part).SetVertexNormal(vertex, v);
}

void CustomModelData::SetVertexAux1(int32_t part, int32_t vertex, const Vector3& v)
{
    FJ_PART(part).SetVertexAux1(vertex, v);
}

void CustomModelData::SetVertexAux2(int32_t part, int32_t vertex, const Vector3& v)
{
    FJ_PART(part).SetVertexAux2(vertex, v);
}

void CustomModelData::SetVertexColor(int32_t part, int32_t vertex, const Color& c)
{
    FJ_PART(part).SetVertexColor(vertex, c);
}

void CustomModelData::SetVertexUV(int32_t part, int32_t vertex, const Vector2& uv)
{
    FJ_PART(part).SetVertexUV(vertex, uv);
}

void CustomModelData::SetVertexUV1(int32_t part, int32_t vertex, const Vector2& uv)
{
    FJ_PART(part).SetVertexUV1(vertex, uv);
}

void CustomModelData::SetFloatParameter(int32_t part, const std::string& name, float f)
{
    FJ_PART(part).SetFloatParameter(name, f);
}

void CustomModelData::SetVector2Parameter(int32_t part, const std::string& name, const Vector2& v)
{
    FJ_PART(part).SetVector2Parameter(name, v);
}

void CustomModelData::SetVector3Parameter(int32_t part, const std::string& name, const Vector3& v)
{
    FJ_PART(part).SetVector3Parameter(name, v);
}

void CustomModelData::SetVector4Parameter(int32_t part, const std::string& name, const Vector4& v)
{
    FJ_PART(part).SetVector4Parameter(name, v);
}

void CustomModelData::SetColorParameter(int32_t part, const std::string& name, const Color& c)
{
    FJ_PART(part).SetColorParameter(name, c);
}

void CustomModelData::SetTextureParameter(int32_t part, const std::string& name,
                                          uint32_t textureFileId)
{
    FJ_PART(part).SetTextureParameter(name, textureFileId);
}

void CustomModelData::SetShaderFileId(int32_t part, uint32_t id)
{
    FJ_PART(part).SetShaderFileId(id);
}

void CustomModelData::ClearParameters(int32_t part)
{
    FJ_PART(part).ClearParameters();
}

int32_t CustomModelData::GetVertexCount() const
{
    int32_t total = 0;
    for (const CustomModelPart& part : m_parts)
    {
        total += part.GetVertexCount();
    }
    return total;
}

// Adds up the indices of all parts before dividing. That equals the sum of the triangle counts in
// BuildBuffers as long as each part's list is a multiple of three.
int32_t CustomModelData::GetTriangleCount() const
{
    size_t indexCount = 0;
    for (const CustomModelPart& part : m_parts)
    {
        indexCount += part.indices.size();
    }
    return static_cast<int32_t>(indexCount / 3);
}

int32_t CustomModelData::GetPartVertexCount(int32_t part) const
{
    return FJ_PART(part).GetVertexCount();
}

int32_t CustomModelData::GetPartTriangleCount(int32_t part) const
{
    return FJ_PART(part).GetTriangleCount();
}

// Triangle 2 reads entries 6, 7 and 8. The results are vertex numbers within the part, as
// GetPosition takes them, not places in the built vertex buffer.
void CustomModelData::GetTriangle(int32_t part, int32_t triangle, uint32_t& i0, uint32_t& i1,
                                  uint32_t& i2) const
{
    const std::vector<uint32_t>& indices = FJ_PART(part).indices;
    const size_t first = static_cast<size_t>(triangle) * 3;
    i0 = indices[first];
    i1 = indices[first + 1];
    i2 = indices[first + 2];
}

// True when at least one flag of `mask` is set; a mask of several flags does not ask for all of
// them.
bool CustomModelData::HasFormat(int32_t part, uint32_t mask) const
{
    return (FJ_PART(part).vertices.format & mask) != 0;
}

uint32_t CustomModelData::GetShaderFileId(int32_t part) const
{
    return FJ_PART(part).shaderFileId;
}

Vector3 CustomModelData::GetPosition(int32_t part, int32_t vertex) const
{
    return FJ_PART(part).vertices.positions[static_cast<size_t>(vertex)];
}

Vector3 CustomModelData::GetNormal(int32_t part, int32_t vertex) const
{
    const CustomModelVertices& v = FJ_PART(part).vertices;
    // The flag decides, not the stream's length. With the flag off the result is the default
    // vector for whatever vertex number is passed; with it on the stream is indexed directly. The
    // getters below follow the same rule.
    return (v.format & kCustomModelNormal) ? v.normals[static_cast<size_t>(vertex)] : Vector3();
}

Vector3 CustomModelData::GetAux1(int32_t part, int32_t vertex) const
{
    const CustomModelVertices& v = FJ_PART(part).vertices;
    return (v.format & kCustomModelAux1) ? v.aux1[static_cast<size_t>(vertex)] : Vector3();
}

Vector3 CustomModelData::GetAux2(int32_t part, int32_t vertex) const
{
    const CustomModelVertices& v = FJ_PART(part).vertices;
    return (v.format & kCustomModelAux2) ? v.aux2[static_cast<size_t>(vertex)] : Vector3();
}

Color CustomModelData::GetColor(int32_t part, int32_t vertex) const
{
    const CustomModelVertices& v = FJ_PART(part).vertices;
    return (v.format & kCustomModelColor) ? v.colors[static_cast<size_t>(vertex)] : Color();
}

Vector2 CustomModelData::GetUV(int32_t part, int32_t vertex) const
{
    const CustomModelVertices& v = FJ_PART(part).vertices;
    return (v.format & kCustomModelUV) ? v.uvs[static_cast<size_t>(vertex)] : Vector2();
}

Vector2 CustomModelData::GetUV1(int32_t part, int32_t vertex) const
{
    const CustomModelVertices& v = FJ_PART(part).vertices;
    return (v.format & kCustomModelUV1) ? v.uv1s[static_cast<size_t>(vertex)] : Vector2();
}

int32_t CustomModelData::FindParameter(int32_t part, const std::string& name) const
{
    return FJ_PART(part).FindParameter(name);
}

#define FJ_PARAMETER(part, parameter) FJ_PART(part).parameters[static_cast<size_t>(parameter)]

// Ask this before choosing a typed getter: the getters below do not compare the stored type with
// the one they return.
CustomModelParameterType CustomModelData::GetParameterType(int32_t part, int32_t parameter) const
{
    return FJ_PARAMETER(part, parameter).type;
}

float CustomModelData::GetFloatParameter(int32_t part, int32_t parameter) const
{
    return FJ_PARAMETER(part, parameter).GetFloat();
}

Vector2 CustomModelData::GetVector2Parameter(int32_t part, int32_t parameter) const
{
    return FJ_PARAMETER(part, parameter).GetVector2();
}

Vector3 CustomModelData::GetVector3Parameter(int32_t part, int32_t parameter) const
{
    return FJ_PARAMETER(part, parameter).GetVector3();
}

Vector4 CustomModelData::GetVector4Parameter(int32_t part, int32_t parameter) const
{
    return FJ_PARAMETER(part, parameter).GetVector4();
}

Color CustomModelData::GetColorParameter(int32_t part, int32_t parameter) const
{
    return FJ_PARAMETER(part, parameter).GetColor();
}

uint32_t CustomModelData::GetTextureParameter(int32_t part, int32_t parameter) const
{
    return FJ_PARAMETER(part, parameter).textureFileId;
}

#undef FJ_PARAMETER
#undef FJ_PART

// --- Processing -----------------------------------------------------------

void CustomModelData::BuildBuffers(ResourceRequester* requester, int32_t& stride,
                                   std::vector<VertexElement>& declaration,
                                   MemoryStream& vertexStream, Vector3& boundingCenter,
                                   float& boundingRadius, MemoryStream& indexStream,
                                   int32_t& indexWidth, int32_t& indexSize,
                                   std::vector<ModelSubMesh>& subMeshes,
                                   int32_t indexWidthChoice) const
{
    // One vertex buffer serves the whole model, so its layout is the union of the parts' formats.
    // A part with normals and another with UVs give both of them position, normal and UV.
    uint32_t format = 0;
    for (const CustomModelPart& part : m_parts)
    {
        format |= part.vertices.format;
    }

    declaration.clear();
    int32_t offset = 0;
    // Each element starts where the one before ended, and the last offset becomes the stride.
    // Position and UV alone put the UV at offset 12 and give a stride of 20; all five elements
    // give 12 + 12 + 4 + 8 + 8 = 44.
    auto addElement =
        [&](VertexSemantic semantic, VertexComponentKind kind, int32_t count, int32_t bytes)
    {
        declaration.emplace_back(semantic, kind, count, static_cast<uint16_t>(offset));
        offset += bytes;
    };
    // The order of these calls and their byte counts must match the writes in the vertex loop
    // below, since the declaration describes those bytes. Aux1 and aux2 have no element here and
    // are not written there.
    addElement(kVertexSemanticPosition, kVertexComponentFloat, 3, 12);
    if (format & kCustomModelNormal)
    {
        addElement(kVertexSemanticNormal, kVertexComponentFloat, 3, 12);
    }
    if (format & kCustomModelColor)
    {
        addElement(kVertexSemanticColor0, kVertexComponentUnsignedByte, 4, 4);
    }
    if (format & kCustomModelUV)
    {
        addElement(kVertexSemanticTexCoord0, kVertexComponentFloat, 2, 8);
    }
    if (format & kCustomModelUV1)
    {
        addElement(kVertexSemanticTexCoord1, kVertexComponentFloat, 2, 8);
    }
    stride = offset;

    const int64_t totalVertices = GetVertexCount();
    subMeshes.clear();
    // The limits start inside out so that the first position replaces both. With no vertices they
    // stay as they are, which makes the centre 0 and the radius about 1.7e10.
    Vector3 min(1e10f, 1e10f, 1e10f);
    Vector3 max(-1e10f, -1e10f, -1e10f);

    vertexStream.Reserve(static_cast<int32_t>(totalVertices * stride));
    BinaryWriter vertexWriter(vertexStream);
    uint32_t verticesBefore = 0;
    for (const CustomModelPart& part : m_parts)
    {
        const CustomModelVertices& v = part.vertices;
        for (size_t i = 0; i < v.positions.size(); ++i)
        {
            const Vector3& p = v.positions[i];
            min = Vector3(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
            max = Vector3(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
            WriteVector3(vertexWriter, p);
            // Each stream of the union is written for every part; one the
            // part lacks (or whose flag it clears) contributes zeros.
            if (format & kCustomModelNormal)
            {
                WriteVector3(vertexWriter, (v.format & kCustomModelNormal)
                                               ? StreamValue(v.normals, i)
                                               : Vector3());
            }
            if (format & kCustomModelColor)
            {
                // The colour is packed into four bytes here to match the element declared above,
                // while the serialised form keeps four floats.
                vertexWriter.WriteUInt32(
                    ((v.format & kCustomModelColor) ? StreamValue(v.colors, i) : Color()).ToAbgr());
            }
            if (format & kCustomModelUV)
            {
                WriteVector2(vertexWriter,
                             (v.format & kCustomModelUV) ? StreamValue(v.uvs, i) : Vector2());
            }
            if (format & kCustomModelUV1)
            {
                WriteVector2(vertexWriter,
                             (v.format & kCustomModelUV1) ? StreamValue(v.uv1s, i) : Vector2());
            }
        }

        ModelSubMesh subMesh;
        // Without a requester, or when it returns null, the sub-mesh still gets its vertex and
        // index ranges but has neither shader nor material. The geometry can thus be built with no
        // resource manager present.
        subMesh.shader = requester != nullptr ? static_cast<ShaderResource*>(requester->GetResource(
                                                    ResourceType::Shader, part.shaderFileId))
                                              : nullptr;
        if (subMesh.shader != nullptr)
        {
            subMesh.material = std::make_unique<Material>();
            // The parameters are added together with the shader, so a material is made only where
            // there is one.
            subMesh.material->AddParameters(part.parameters, subMesh.shader, requester);
        }
        subMesh.firstVertex = verticesBefore;
        subMesh.vertexCount = static_cast<uint32_t>(v.positions.size());
        // Pushed for a part without vertices too: the index loop below fills in the triangle
        // fields by part number, so subMeshes[p] has to belong to m_parts[p].
        subMeshes.push_back(std::move(subMesh));
        verticesBefore += static_cast<uint32_t>(v.positions.size());
    }

    // This is the sphere around the bounding box: its centre is the middle of the box and its
    // radius half the diagonal. A box from (0, 0, 0) to (2, 4, 4) has a diagonal of 6, so the
    // centre is (1, 2, 2) and the radius 3. It holds all vertices but may be larger than the
    // tightest sphere.
    boundingCenter = (min + max) * 0.5f;
    boundingRadius = Length3(max - min) * 0.5f;

    // With at most 65535 vertices the highest index is 65534, which fits in 16 bits. The caller
    // must allow that width as well, or the indices take 32 bits. `indexWidth` is a code, 1 or 2,
    // while `indexSize` is the number of bytes.
    if (totalVertices < 65536 && (indexWidthChoice & kIndexWidthAllow16) != 0)
    {
        indexWidth = 1;
        indexSize = 2;
    }
    else
    {
        indexWidth = 2;
        indexSize = 4;
    }

    size_t totalIndices = 0;
    for (const CustomModelPart& part : m_parts)
    {
        totalIndices += part.indices.size();
    }
    indexStream.Reserve(static_cast<int32_t>(totalIndices / 3 * 3 * indexSize));
    BinaryWriter indexWriter(indexStream);
    // `base` moves each part's local vertex numbers to where its vertices lie in the shared
    // buffer. If the first part has 4 vertices and 6 indices, index 2 of the second part is
    // written as 6, and that part's firstIndex is 6.
    uint32_t base = 0;
    uint32_t indicesBefore = 0;
    for (size_t p = 0; p < m_parts.size(); ++p)
    {
        const CustomModelPart& part = m_parts[p];
        for (uint32_t index : part.indices)
        {
            if (indexSize == 2)
            {
                indexWriter.WriteUInt16(static_cast<uint16_t>(index + base));
            }
            else
            {
                indexWriter.WriteUInt32(index + base);
            }
        }
        subMeshes[p].triangleCount = static_cast<uint32_t>(part.indices.size() / 3);
        subMeshes[p].firstIndex = indicesBefore;
        indicesBefore += static_cast<uint32_t>(part.indices.size());
        // Raised only after the part's indices are written, as they refer to the vertices that
        // start at the old value. It grows in step with verticesBefore above.
        base += static_cast<uint32_t>(part.vertices.positions.size());
    }
}

// Transforms each position before taking the limits, so the box fits the transformed model more
// closely than a transformed box would. The result is the number of parts, not a sign that
// vertices were found: without vertices `min` stays at 1000000 and `max` at -1000000.
int32_t CustomModelData::ComputeBounds(const Matrix& m, Vector3& min, Vector3& max) const
{
    min = Vector3(1000000.0f, 1000000.0f, 1000000.0f);
    max = Vector3(-1000000.0f, -1000000.0f, -1000000.0f);
    for (const CustomModelPart& part : m_parts)
    {
        for (const Vector3& position : part.vertices.positions)
        {
            const Vector3 p = TransformCoord(position, m);
            min = Vector3(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
            max = Vector3(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
        }
    }
    return GetPartCount();
}

int32_t CustomModelData::ComputeBounds(Vector3& min, Vector3& max) const
{
    return ComputeBounds(Matrix::Identity, min, max);
}

// Gives each vertex the average direction of the triangles that use it. A triangle adds its unit
// normal to its three corners, and the sums are normalised at the end. Vertices count as shared
// only when their number is the same, so two vertices at one place with different numbers keep a
// hard edge.
void CustomModelData::ComputeNormals()
{
    for (CustomModelPart& part : m_parts)
    {
        CustomModelVertices& v = part.vertices;
        // Set back to zero first, or the new sums would be added to the old normals.
        v.normals.assign(v.positions.size(), Vector3());
        // Written as t + 2 < size so that an empty list ends at once, where size - 2 would wrap
        // round to a huge unsigned number. One or two indices left over at the end are ignored.
        for (size_t t = 0; t + 2 < part.indices.size(); t += 3)
        {
            const uint32_t i0 = part.indices[t];
            const uint32_t i1 = part.indices[t + 1];
            const uint32_t i2 = part.indices[t + 2];
            const Vector3& p0 = v.positions[i0];
            // The order of the corners sets the direction: (0, 0, 0), (1, 0, 0), (0, 1, 0) give
            // (0, 0, 1), and swapping the last two gives (0, 0, -1).
            Vector3 n = Cross3(v.positions[i1] - p0, v.positions[i2] - p0);
            const float length = Length3(n);
            // A triangle without area has a zero cross product; it is not divided and adds
            // nothing. For the others the division makes large and small triangles count alike.
            if (length > 0.0f)
            {
                n = n / length;
            }
            v.normals[i0] = v.normals[i0] + n;
            v.normals[i1] = v.normals[i1] + n;
            v.normals[i2] = v.normals[i2] + n;
        }
        for (Vector3& n : v.normals)
        {
            const float length = Length3(n);
            // A vertex that no triangle uses, or whose triangles cancel each other out, keeps a
            // zero normal.
            if (length > 0.0f)
            {
                n = n / length;
            }
        }
    }
}

// Moves the model in place. Directions go through TransformNormal and are stored as they come,
// with no normalising step afterwards. A stream whose flag is off is skipped, so its values stay
// in the old space. Indices keep their order, which means that a mirroring matrix turns the
// triangles' facing round.
void CustomModelData::Transform(const Matrix& m)
{
    for (CustomModelPart& part : m_parts)
    {
        CustomModelVertices& v = part.vertices;
        for (Vector3& p : v.positions)
        {
            p = TransformCoord(p, m);
        }
        if (v.format & kCustomModelNormal)
        {
            for (Vector3& n : v.normals)
            {
                n = TransformNormal(n, m);
            }
        }
        if (v.format & kCustomModelAux1)
        {
            for (Vector3& n : v.aux1)
            {
                n = TransformNormal(n, m);
            }
        }
        if (v.format & kCustomModelAux2)
        {
            for (Vector3& n : v.aux2)
            {
                n = TransformNormal(n, m);
            }
        }
    }
}

// Works on the stream itself and does not look at the format flag; with an empty stream nothing
// happens.
void CustomModelData::TransformUVs(int32_t part, const Matrix& m)
{
    for (Vector2& uv : m_parts[static_cast<size_t>(part)].vertices.uvs)
    {
        uv = TransformCoord2D(uv, m);
    }
}

void CustomModelData::TransformUV1s(int32_t part, const Matrix& m)
{
    for (Vector2& uv : m_parts[static_cast<size_t>(part)].vertices.uv1s)
    {
        uv = TransformCoord2D(uv, m);
    }
}

namespace
{

// Decides whether Append may merge `p` into `f`. The order of the parameters does not matter: a =
// 1, b = 2 matches b = 2, a = 1. One direction is enough because the sizes are equal and the
// setters keep names from repeating. The vertex formats are not compared, since AppendGeometry can
// join different ones.
bool HasSameMaterial(const CustomModelPart& f, const CustomModelPart& p)
{
    if (f.shaderFileId != p.shaderFileId || f.parameters.size() != p.parameters.size())
    {
        return false;
    }
    for (const CustomModelParameter& a : f.parameters)
    {
        const bool found = std::any_of(p.parameters.begin(), p.parameters.end(),
                                       [&a](const CustomModelParameter& b) { return a.Equals(b); });
        if (!found)
        {
            return false;
        }
    }
    return true;
}

// Fills `count` entries from `toBase` on, with zero values when the source part lacks the stream.
// A stream that is off in both parts was not resized, and the bound on to.size() then ends the
// loop early instead of writing past its end.
template <class T>
void AppendStream(std::vector<T>& to, size_t toBase, const std::vector<T>& from, size_t count,
                  bool present)
{
    // `to` was sized by ResizeStreams to hold the new vertices already.
    for (size_t i = 0; i < count && toBase + i < to.size(); ++i)
    {
        to[toBase + i] = present ? StreamValue(from, i) : T();
    }
}

// Adds the vertices and triangles of `p` to the end of `f`. `base` has to be taken before the
// positions grow, and the joined format and all positions must be in place before ResizeStreams,
// which makes the slots that AppendStream fills.
void AppendGeometry(CustomModelPart& f, const CustomModelPart& p, const Matrix& m)
{
    CustomModelVertices& fv = f.vertices;
    const CustomModelVertices& pv = p.vertices;
    const size_t base = fv.positions.size();
    const size_t count = pv.positions.size();
    // If `f` has 4 vertices without normals and `p` has 3 with them, ResizeStreams below makes 7
    // normals: entries 0 to 3 are zero and 4 to 6 come from `p`.
    fv.format |= pv.format;
    for (const Vector3& position : pv.positions)
    {
        fv.positions.push_back(TransformCoord(position, m));
    }
    fv.ResizeStreams();

    // All three are computed whether or not `p` has them; StreamValue gives zero for what is
    // missing, so the loop needs no test of the flags.
    std::vector<Vector3> normals(count), aux1(count), aux2(count);
    for (size_t i = 0; i < count; ++i)
    {
        normals[i] = TransformNormal(StreamValue(pv.normals, i), m);
        aux1[i] = TransformNormal(StreamValue(pv.aux1, i), m);
        aux2[i] = TransformNormal(StreamValue(pv.aux2, i), m);
    }
    AppendStream(fv.normals, base, normals, count, (pv.format & kCustomModelNormal) != 0);
    AppendStream(fv.aux1, base, aux1, count, (pv.format & kCustomModelAux1) != 0);
    AppendStream(fv.aux2, base, aux2, count, (pv.format & kCustomModelAux2) != 0);
    AppendStream(fv.colors, base, pv.colors, count, (pv.format & kCustomModelColor) != 0);
    AppendStream(fv.uvs, base, pv.uvs, count, (pv.format & kCustomModelUV) != 0);
    AppendStream(fv.uv1s, base, pv.uv1s, count, (pv.format & kCustomModelUV1) != 0);

    // With a base of 4, the triangle 0, 1, 2 of `p` becomes 4, 5, 6.
    for (uint32_t index : p.indices)
    {
        f.indices.push_back(index + static_cast<uint32_t>(base));
    }
}

} // namespace

// Each part of `other` joins the first part here with the same material, or becomes a new part.
// The search also sees parts added earlier in the same call, so two parts of `other` with one
// material end up together. Positions and directions go through `m`, while colours and UVs are
// copied unchanged.
void CustomModelData::Append(const CustomModelData& other, const Matrix& m)
{
    for (const CustomModelPart& p : other.m_parts)
    {
        auto found = std::find_if(m_parts.begin(), m_parts.end(),
                                  [&p](const CustomModelPart& f) { return HasSameMaterial(f, p); });
        size_t target;
        if (found == m_parts.end())
        {
            target = static_cast<size_t>(AddPart(p.shaderFileId));
            // Copied whole, so that a later part with the same material is found equal to this
            // one.
            m_parts[target].parameters = p.parameters;
        }
        else
        {
            target = static_cast<size_t>(found - m_parts.begin());
        }
        AppendGeometry(m_parts[target], p, m);
    }
}

// --- Serialised form ------------------------------------------------------

int32_t CustomModelData::Write(BinaryWriter& writer) const
{
    // The form is a version and a part count, then for each part its vertex count, tagged streams
    // ended by tag 0, indices, shader filename and parameters. ReadPart reads in the same order,
    // so a change here needs the same change there.
    writer.WriteInt32(kVersion);
    writer.WriteInt32(GetPartCount());
    for (const CustomModelPart& part : m_parts)
    {
        const CustomModelVertices& v = part.vertices;
        const size_t count = v.positions.size();
        writer.WriteInt32(static_cast<int32_t>(count));
        // Positions are written without looking at their flag, which meets ReadPart's rule that a
        // part with vertices must carry them.
        writer.WriteInt32(kCustomModelPosition);
        for (const Vector3& p : v.positions)
        {
            WriteVector3(writer, p);
        }
        // The flag itself serves as the stream's tag in the file. StreamValue fills up a short
        // stream, so exactly `count` elements follow the tag, the number ReadStream expects.
        auto writeVectors = [&](uint32_t flag, const std::vector<Vector3>& stream)
        {
            if ((v.format & flag) == 0)
            {
                return;
            }
            writer.WriteInt32(static_cast<int32_t>(flag));
            for (size_t i = 0; i < count; ++i)
            {
                WriteVector3(writer, StreamValue(stream, i));
            }
        };
        auto writeUVs = [&](uint32_t flag, const std::vector<Vector2>& stream)
        {
            if ((v.format & flag) == 0)
            {
                return;
            }
            writer.WriteInt32(static_cast<int32_t>(flag));
            for (size_t i = 0; i < count; ++i)
            {
                WriteVector2(writer, StreamValue(stream, i));
            }
        };
        writeVectors(kCustomModelNormal, v.normals);
        writeVectors(kCustomModelAux1, v.aux1);
        writeVectors(kCustomModelAux2, v.aux2);
        if (v.format & kCustomModelColor)
        {
            writer.WriteInt32(kCustomModelColor);
            for (size_t i = 0; i < count; ++i)
            {
                WriteColor(writer, StreamValue(v.colors, i));
            }
        }
        writeUVs(kCustomModelUV, v.uvs);
        writeUVs(kCustomModelUV1, v.uv1s);
        writer.WriteInt32(0);

        writer.WriteUInt32(static_cast<uint32_t>(part.indices.size()));
        for (uint32_t index : part.indices)
        {
            writer.WriteInt32(static_cast<int32_t>(index));
        }
        // Stored as a filename, which ReadFilenameId turns back into an id.
        WriteFilenameOfId(writer, part.shaderFileId);
        writer.WriteUInt32(static_cast<uint32_t>(part.parameters.size()));
        for (const CustomModelParameter& parameter : part.parameters)
        {
            writer.WriteInt32(parameter.type);
            writer.WriteString(parameter.name);
            switch (parameter.type)
            {
            case kCustomParameterFloat:
                writer.WriteSingle(parameter.value[0]);
                break;
            case kCustomParameterVector2:
                WriteVector2(writer, parameter.GetVector2());
                break;
            case kCustomParameterVector3:
                WriteVector3(writer, parameter.GetVector3());
                break;
            case kCustomParameterVector4:
                WriteVector4(writer, parameter.GetVector4());
                break;
            case kCustomParameterColor:
                WriteColor(writer, parameter.GetColor());
                break;
            case kCustomParameterTexture:
                WriteFilenameOfId(writer, parameter.textureFileId);
                break;
            // An unlisted type writes no value and ReadPart reads none for it, so the two stay in
            // step.
            default:
                break;
            }
        }
    }
    return GetPartCount();
}

namespace
{

// The smallest part record: vertex count, end tag, index count, empty shader
// name, parameter count.
constexpr int64_t kMinPartBytes = 4 + 4 + 4 + 1 + 4;
// The smallest parameter record: type and an empty name.
constexpr int64_t kMinParameterBytes = 4 + 1;

// Returns false at the first thing that does not fit and may leave the part half filled; Read then
// drops the whole model. Each count from the file is checked against the bytes left before memory
// is set aside for it.
bool ReadPart(BinaryReader& reader, CustomModelPart& part)
{
    CustomModelVertices& v = part.vertices;
    const int32_t vertexCount = reader.ReadInt32();
    if (reader.Failed() || vertexCount < 0)
    {
        return false;
    }
    v.format = 0;
    // The streams may come in whatever order, and a repeated one overwrites the earlier. The
    // failure test on the tag is what ends the loop on a file that stops before tag 0.
    for (;;)
    {
        const int32_t tag = reader.ReadInt32();
        if (reader.Failed())
        {
            return false;
        }
        if (tag == 0)
        {
            break;
        }
        bool ok = true;
        switch (tag)
        {
        case kCustomModelPosition:
            ok = ReadStream(reader, v.positions, vertexCount, 12, ReadVector3);
            break;
        case kCustomModelNormal:
            ok = ReadStream(reader, v.normals, vertexCount, 12, ReadVector3);
            break;
        case kCustomModelAux1:
            ok = ReadStream(reader, v.aux1, vertexCount, 12, ReadVector3);
            break;
        case kCustomModelAux2:
            ok = ReadStream(reader, v.aux2, vertexCount, 12, ReadVector3);
            break;
        case kCustomModelColor:
            ok = ReadStream(reader, v.colors, vertexCount, 16, ReadFloatColor);
            break;
        case kCustomModelUV:
            ok = ReadStream(reader, v.uvs, vertexCount, 8, ReadVector2);
            break;
        case kCustomModelUV1:
            ok = ReadStream(reader, v.uv1s, vertexCount, 8, ReadVector2);
            break;
        // The continue belongs to the outer loop and skips the flag update, so an unknown tag sets
        // no format bit.
        default:
            continue; // unknown tags carry no data we know how to skip
        }
        if (!ok)
        {
            return false;
        }
        v.format |= static_cast<uint32_t>(tag);
    }
    // Every operation indexes the streams by position, so a part with
    // vertices must carry its positions.
    if (vertexCount > 0 && (v.format & kCustomModelPosition) == 0)
    {
        return false;
    }

    const uint32_t indexCount = reader.ReadUInt32();
    // The product is taken in 64 bits: 0x40000000 indices times 4 would wrap to 0 in 32 bits and
    // pass the test.
    if (reader.Failed() || static_cast<int64_t>(indexCount) * 4 > reader.BytesLeft())
    {
        return false;
    }
    part.indices.resize(indexCount);
    for (uint32_t& index : part.indices)
    {
        index = static_cast<uint32_t>(reader.ReadInt32());
        // As an unsigned number, -1 becomes 4294967295 and is refused along with indices that are
        // too high. In a part with no vertices each index is refused. ComputeNormals subscripts
        // the vertices with these numbers unchecked and relies on this test.
        if (index >= static_cast<uint32_t>(vertexCount))
        {
            return false;
        }
    }
    ReadFilenameId(part.shaderFileId, reader);

    const uint32_t parameterCount = reader.ReadUInt32();
    // At 5 bytes or more for each record, 20 bytes left allow at most 4 parameters.
    if (reader.Failed() ||
        static_cast<int64_t>(parameterCount) * kMinParameterBytes > reader.BytesLeft())
    {
        return false;
    }
    part.parameters.resize(parameterCount);
    for (CustomModelParameter& parameter : part.parameters)
    {
        parameter.type = static_cast<CustomModelParameterType>(reader.ReadInt32());
        parameter.name = reader.ReadString();
        switch (parameter.type)
        {
        case kCustomParameterFloat:
            parameter.SetFloat(reader.ReadSingle());
            break;
        case kCustomParameterVector2:
            parameter.SetVector2(ReadVector2(reader));
            break;
        case kCustomParameterVector3:
            parameter.SetVector3(ReadVector3(reader));
            break;
        case kCustomParameterVector4:
            parameter.SetVector4(ReadVector4(reader));
            break;
        case kCustomParameterColor:
            parameter.SetColor(ReadFloatColor(reader));
            break;
        case kCustomParameterTexture:
            ReadFilenameId(parameter.textureFileId, reader);
            break;
        default:
            break;
        }
        // Tested after each parameter, so a file that is cut short stops here instead of running
        // through the rest of the list.
        if (reader.Failed())
        {
            return false;
        }
    }
    return !reader.Failed();
}

} // namespace

// Replaces whatever the model held. A refused file leaves it without parts, never half read, so
// the earlier content is gone in that case too.
bool CustomModelData::Read(BinaryReader& reader)
{
    m_parts.clear();
    const int32_t version = reader.ReadInt32();
    if (reader.Failed() || version > kVersion)
    {
        return false;
    }
    const int32_t partCount = reader.ReadInt32();
    // A part takes at least 17 bytes. With 100 bytes left, a count of 6 needs 102 and is refused,
    // while 5 needs 85 and goes on to ReadPart.
    if (reader.Failed() || partCount < 0 ||
        static_cast<int64_t>(partCount) * kMinPartBytes > reader.BytesLeft())
    {
        return false;
    }
    m_parts.resize(static_cast<size_t>(partCount));
    for (CustomModelPart& part : m_parts)
    {
        if (!ReadPart(reader, part))
        {
            m_parts.clear();
            return false;
        }
    }
    return true;
}
