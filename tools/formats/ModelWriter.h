#pragma once
// Writes model files (with their material records) for tests, fuzz seeds and
// the sample data, field by field and independently of the reader: a header,
// a vertex declaration, optional bone indices, sub-meshes (shader path and
// material record each), named bones with bind matrices and, optionally, the
// geometry (vertex bytes and triangle indices).
#include <cstdint>
#include <string>
#include <vector>

namespace formats
{

struct MaterialDesc
{
    struct Value
    {
        std::string name;
        std::vector<float> components; // as many as the kind takes
    };
    std::vector<Value> floats, vector2s, vector3s, vector4s, colors;
    std::vector<std::pair<std::string, std::string>> textures; // name, "DATA:" path
};

struct SubMeshDesc
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t firstIndex = 0;
    uint32_t triangleCount = 0;
    std::string shaderPath;
    MaterialDesc material;
};

struct DeclarationElementDesc
{
    uint8_t type = 3; // 2, 3, 4 floats; 5 four bytes
    uint8_t usage = 0;
    uint8_t usageIndex = 0;
};

struct BoneDesc
{
    std::string name;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct ModelDesc
{
    uint8_t version = 1;
    float center[3] = {0, 0, 0};
    float radius = 1.0f;
    uint32_t vertexCount = 3;
    uint32_t secondCount = 0;
    std::vector<DeclarationElementDesc> declaration{{3, 0, 0}};
    std::vector<uint8_t> boneIndices; // written (with the flag) when not empty
    std::vector<SubMeshDesc> subMeshes;
    std::vector<BoneDesc> bones;
    // The geometry block: written (flag, index count, vertices, indices) when
    // `geometry` is set. Indices are written as u16 below 65536 vertices,
    // else u32; the vertex bytes as given.
    bool geometry = false;
    std::vector<uint8_t> vertexBytes;
    std::vector<uint32_t> indices;
};

std::vector<uint8_t> WriteMaterialRecord(const MaterialDesc& material);
std::vector<uint8_t> WriteModelFile(const ModelDesc& model);

} // namespace formats
