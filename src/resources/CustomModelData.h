#pragma once
// A triangle mesh built by game code at run time (floor planes, light
// shafts), part by part. Each part has its own vertex streams, triangle list,
// shader file and named shader parameters. The renderer makes a model of it
// (CreateCustomModelResource) and, once the textures its parameters name are
// ready, BuildBuffers turns it into vertex and index bytes, a declaration,
// sub-meshes with materials and a bounding sphere.
//
// All classes here are plain values, copied deeply: the spawn command and the
// model each keep their own copy.
//
// Caller's rule: part, vertex and triangle indices are not checked; a part
// index must be below the part count, a vertex index below the part's vertex
// count. The serialised form (Read) is outside input and is checked.
//
// Serialised form (little-endian): version i32 (1), part count i32, parts:
//   vertex count i32; tagged streams, each a tag i32 and vertex count
//   elements, ended by tag 0 (tags are the format flags: 1 positions,
//   0x10 normals, 0x20 and 0x40 aux vectors, 3 floats each; 0x100 colours,
//   4 floats r, g, b, a; 0x1000 and 0x2000 UV sets, 2 floats); index count
//   u32 and the indices as i32; shader file name (string); parameter count
//   u32 and parameters {type i32, name string, value by type: 1 to 4 floats,
//   a colour as 4 floats, or a texture file name string}.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "resources/ModelSubMesh.h"
#include "resources/VertexElement.h"

class BinaryReader;
class BinaryWriter;
class MemoryStream;
class ResourceRequester;

// Which streams a part carries (bit set); positions are always present.
enum CustomModelFormat : uint32_t
{
    kCustomModelPosition = 0x1,
    kCustomModelNormal = 0x10,
    kCustomModelAux1 = 0x20,
    kCustomModelAux2 = 0x40,
    kCustomModelColor = 0x100,
    kCustomModelUV = 0x1000,
    kCustomModelUV1 = 0x2000,
};

enum CustomModelParameterType : int32_t
{
    kCustomParameterNone = -1,
    kCustomParameterFloat = 0,
    kCustomParameterVector2 = 1,
    kCustomParameterVector3 = 2,
    kCustomParameterVector4 = 3,
    kCustomParameterColor = 4,
    kCustomParameterTexture = 5,
};

// The bits of BuildBuffers' index-width choice: 2 allows 16-bit indices.
constexpr int32_t kIndexWidthAllow16 = 2;

struct CustomModelParameter
{
    CustomModelParameterType type = kCustomParameterNone;
    std::string name;
    float value[4] = {0, 0, 0, 0};
    uint32_t textureFileId = 0;
    int32_t reserved = 0;

    // The setters keep the type.
    void SetFloat(float f);
    void SetVector2(const Vector2& v);
    void SetVector3(const Vector3& v);
    void SetVector4(const Vector4& v);
    void SetColor(const Color& c);
    float GetFloat() const { return value[0]; }
    Vector2 GetVector2() const { return {value[0], value[1]}; }
    Vector3 GetVector3() const { return {value[0], value[1], value[2]}; }
    Vector4 GetVector4() const { return {value[0], value[1], value[2], value[3]}; }
    Color GetColor() const;

    bool HasName(const std::string& n) const { return name == n; }
    // Same type and name, and the same texture id (textures) or the same four
    // floats (everything else).
    bool Equals(const CustomModelParameter& other) const;
};

struct CustomModelVertices
{
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector3> aux1;
    std::vector<Vector3> aux2;
    std::vector<Color> colors;
    std::vector<Vector2> uvs;
    std::vector<Vector2> uv1s;
    uint32_t format = kCustomModelPosition;

    void SetFormat(uint32_t flags);
    uint32_t GetFormat() const { return format; }
    // Sizes every stream whose flag is set to the number of positions.
    void ResizeStreams();

    void SetVertexNormal(int32_t vertex, const Vector3& v);
    void SetVertexAux1(int32_t vertex, const Vector3& v);
    void SetVertexAux2(int32_t vertex, const Vector3& v);
    void SetVertexColor(int32_t vertex, const Color& c);
    void SetVertexUV(int32_t vertex, const Vector2& uv);
    void SetVertexUV1(int32_t vertex, const Vector2& uv);

private:
    void EnableFlag(uint32_t flag);
};

struct CustomModelPart
{
    CustomModelVertices vertices;
    std::vector<uint32_t> indices;
    uint32_t shaderFileId = 0;
    std::vector<CustomModelParameter> parameters;

    int32_t AddVertex(const Vector3& position);
    void AddTriangle(uint32_t i0, uint32_t i1, uint32_t i2);
    void SetVertexNormal(int32_t vertex, const Vector3& v) { vertices.SetVertexNormal(vertex, v); }
    void SetVertexAux1(int32_t vertex, const Vector3& v) { vertices.SetVertexAux1(vertex, v); }
    void SetVertexAux2(int32_t vertex, const Vector3& v) { vertices.SetVertexAux2(vertex, v); }
    void SetVertexColor(int32_t vertex, const Color& c) { vertices.SetVertexColor(vertex, c); }
    void SetVertexUV(int32_t vertex, const Vector2& uv) { vertices.SetVertexUV(vertex, uv); }
    void SetVertexUV1(int32_t vertex, const Vector2& uv) { vertices.SetVertexUV1(vertex, uv); }

    // Each replaces a parameter of the same name (wherever it was) by a new
    // last one.
    void SetFloatParameter(const std::string& name, float f);
    void SetVector2Parameter(const std::string& name, const Vector2& v);
    void SetVector3Parameter(const std::string& name, const Vector3& v);
    void SetVector4Parameter(const std::string& name, const Vector4& v);
    void SetColorParameter(const std::string& name, const Color& c);
    void SetTextureParameter(const std::string& name, uint32_t textureFileId);
    void SetShaderFileId(uint32_t id) { shaderFileId = id; }
    void ClearParameters() { parameters.clear(); }
    // Erases the first parameter of exactly that name.
    void RemoveParameter(const std::string& name);
    int32_t FindParameter(const std::string& name) const;

    int32_t GetVertexCount() const { return static_cast<int32_t>(vertices.positions.size()); }
    int32_t GetTriangleCount() const { return static_cast<int32_t>(indices.size() / 3); }

private:
    CustomModelParameter& AppendParameter(const std::string& name, CustomModelParameterType type);
};

class CustomModelData
{
public:
    CustomModelData() = default;

    int32_t AddPart(uint32_t shaderFileId);
    int32_t AddVertex(int32_t part, const Vector3& position);
    void AddTriangle(int32_t part, uint32_t i0, uint32_t i1, uint32_t i2);
    void SetVertexNormal(int32_t part, int32_t vertex, const Vector3& v);
    void SetVertexAux1(int32_t part, int32_t vertex, const Vector3& v);
    void SetVertexAux2(int32_t part, int32_t vertex, const Vector3& v);
    void SetVertexColor(int32_t part, int32_t vertex, const Color& c);
    void SetVertexUV(int32_t part, int32_t vertex, const Vector2& uv);
    void SetVertexUV1(int32_t part, int32_t vertex, const Vector2& uv);
    void SetFloatParameter(int32_t part, const std::string& name, float f);
    void SetVector2Parameter(int32_t part, const std::string& name, const Vector2& v);
    void SetVector3Parameter(int32_t part, const std::string& name, const Vector3& v);
    void SetVector4Parameter(int32_t part, const std::string& name, const Vector4& v);
    void SetColorParameter(int32_t part, const std::string& name, const Color& c);
    void SetTextureParameter(int32_t part, const std::string& name, uint32_t textureFileId);
    void SetShaderFileId(int32_t part, uint32_t id);
    void ClearParameters(int32_t part);
    void Clear() { m_parts.clear(); }

    int32_t GetPartCount() const { return static_cast<int32_t>(m_parts.size()); }
    int32_t GetVertexCount() const;
    int32_t GetTriangleCount() const;
    int32_t GetPartVertexCount(int32_t part) const;
    int32_t GetPartTriangleCount(int32_t part) const;
    void GetTriangle(int32_t part, int32_t triangle, uint32_t& i0, uint32_t& i1,
                     uint32_t& i2) const;
    bool HasFormat(int32_t part, uint32_t mask) const;
    uint32_t GetShaderFileId(int32_t part) const;
    Vector3 GetPosition(int32_t part, int32_t vertex) const;
    // The stream's value, or zero when the part's format lacks the stream.
    Vector3 GetNormal(int32_t part, int32_t vertex) const;
    Vector3 GetAux1(int32_t part, int32_t vertex) const;
    Vector3 GetAux2(int32_t part, int32_t vertex) const;
    Color GetColor(int32_t part, int32_t vertex) const;
    Vector2 GetUV(int32_t part, int32_t vertex) const;
    Vector2 GetUV1(int32_t part, int32_t vertex) const;
    int32_t FindParameter(int32_t part, const std::string& name) const;
    CustomModelParameterType GetParameterType(int32_t part, int32_t parameter) const;
    float GetFloatParameter(int32_t part, int32_t parameter) const;
    Vector2 GetVector2Parameter(int32_t part, int32_t parameter) const;
    Vector3 GetVector3Parameter(int32_t part, int32_t parameter) const;
    Vector4 GetVector4Parameter(int32_t part, int32_t parameter) const;
    Color GetColorParameter(int32_t part, int32_t parameter) const;
    uint32_t GetTextureParameter(int32_t part, int32_t parameter) const;

    // Builds what a model draws. The declaration holds POSITION, then NORMAL,
    // COLOR0 (four bytes), TEXCOORD0 and TEXCOORD1 for the flags that any
    // part sets, and every part's vertices are written in that one layout; a
    // stream that a part lacks is written as zeros. Indices are 16-bit when
    // the choice allows it (kIndexWidthAllow16) and the model has fewer than
    // 65536 vertices, else 32-bit. One sub-mesh per part, with the part's
    // shader from the requester and, when there is one, a material of its
    // parameters. Aux vectors never reach the vertex bytes.
    void BuildBuffers(ResourceRequester* requester, int32_t& stride,
                      std::vector<VertexElement>& declaration, MemoryStream& vertexStream,
                      Vector3& boundingCenter, float& boundingRadius, MemoryStream& indexStream,
                      int32_t& indexWidth, int32_t& indexSize, std::vector<ModelSubMesh>& subMeshes,
                      int32_t indexWidthChoice) const;

    // The box around every position transformed by `m`; returns the part
    // count. With no positions the box stays at (1e6, ...) to (-1e6, ...).
    int32_t ComputeBounds(const Matrix& m, Vector3& min, Vector3& max) const;
    int32_t ComputeBounds(Vector3& min, Vector3& max) const;
    // Recomputes every part's normals; every triangle weighs the same.
    void ComputeNormals();
    // Positions with translation, normals and aux vectors without (not
    // renormalised); colours and UVs unchanged.
    void Transform(const Matrix& m);
    void TransformUVs(int32_t part, const Matrix& m);
    void TransformUV1s(int32_t part, const Matrix& m);
    // Merges other's parts into parts of this data with the same shader and
    // parameters (new parts where none matches), transforming the geometry.
    void Append(const CustomModelData& other, const Matrix& m);

    int32_t Write(BinaryWriter& writer) const;
    // False (and the data left empty) for a version above 1 or a stream that
    // is damaged or cut short.
    bool Read(BinaryReader& reader);

    std::vector<CustomModelPart>& GetParts() { return m_parts; }
    const std::vector<CustomModelPart>& GetParts() const { return m_parts; }

    uint8_t leadingByte = 0; // copied with the data, not interpreted

private:
    std::vector<CustomModelPart> m_parts;
};
