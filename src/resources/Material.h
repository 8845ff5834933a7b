#pragma once
// The named shader parameters of one sub-mesh: textures and float, Vector2,
// Vector3, Vector4 and colour values, each addressed by the name of a shader
// variable. Applied right after Begin on the sub-mesh's shader, so every
// value lands in the shader's constant-buffer copies (or is bound, for
// textures) before the draw.
//
// A parameter resolves its variable index lazily, the first time it is
// applied while its shader is ready; a name the shader lacks stays -1 and is
// skipped (and asked again at later applies). A texture that is not ready,
// and a texture parameter without a texture, bind nothing.
//
// Material record (in model files): float count i32 and {name, f32}...,
// Vector2s {name, 2 f32}, Vector3s {name, 3 f32}, Vector4s {name, 4 f32},
// colours {name, 4 f32 r, g, b, a}, textures {name, "DATA:" path}; strings
// with a 7-bit length. Counts are checked against the bytes left.
//
// Main thread only. A material belongs to its sub-mesh.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "platform/gpu/GpuObjects.h"

class BinaryReader;
class ResourceObject;
class ResourceRequester;
class ShaderResource;
struct CustomModelParameter;

// What materials and run-time models need of a ready texture resource: its
// view, and the transform that maps a UV of the source image into the
// texture's (atlas) space. The default asks TextureResource; tests that
// stand in for textures replace it (and put the default back).
struct TextureAccess
{
    gpu::SampledView* (*getView)(ResourceObject* texture) = nullptr;
    bool (*getUVTransform)(ResourceObject* texture, Matrix& transform) = nullptr;
};
void SetTextureAccess(const TextureAccess& access);
const TextureAccess& GetTextureAccess();
TextureAccess DefaultTextureAccess();

template <class T> struct MaterialParameter
{
    MaterialParameter(ShaderResource* shader_, std::string name_, const T& value_)
        : shader(shader_), name(std::move(name_)), value(value_)
    {
    }

    // Resolves the index if needed and sets the value on the shader.
    void Apply();

    ShaderResource* shader = nullptr; // not owned
    std::string name;
    int32_t variableIndex = -1;
    T value;
};

// Textures are held as resource objects of type Texture (the requester's).
using MaterialTextureParameter = MaterialParameter<ResourceObject*>;

class Material
{
public:
    Material() = default;

    // Reads one material record; every parameter gets `shader`. Texture
    // paths become filename ids and their textures come from the requester.
    // False (and the material left empty) when the record is cut short or a
    // count is negative or larger than the bytes left.
    bool Read(BinaryReader& reader, ShaderResource* shader, ResourceRequester* requester);

    // Appends the parameters of a run-time model part, in order, each with
    // `shader`; parameters of unknown type are left out.
    void AddParameters(const std::vector<CustomModelParameter>& parameters, ShaderResource* shader,
                       ResourceRequester* requester);

    // Textures, floats, Vector2s, Vector3s, Vector4s, colours, in list order.
    void Apply();

    std::vector<MaterialTextureParameter> textures;
    std::vector<MaterialParameter<float>> floats;
    std::vector<MaterialParameter<Vector2>> vector2s;
    std::vector<MaterialParameter<Vector3>> vector3s;
    std::vector<MaterialParameter<Vector4>> vector4s;
    std::vector<MaterialParameter<Color>> colors;
};

// The vertex inputs of the game's shaders.
enum VertexInput : int32_t
{
    kVertexInputPosition = 0,
    kVertexInputNormal = 1,
    kVertexInputUV = 2,
    kVertexInputUV1 = 3,
    kVertexInputColor = 4,
    kVertexInputColor1 = 5,
    kVertexInputSelfIllumination = 6,
    kVertexInputNone = 16,
};

// Exact, case-sensitive; kVertexInputNone for any other name.
VertexInput VertexInputFromName(const char* name);
// Null for values outside 0 to 6.
const char* VertexInputName(int32_t input);
