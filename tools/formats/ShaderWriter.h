#pragma once
// Writes shader files for tests, fuzz seeds and the sample data: one or more
// program records with fake byte code (the graphics stand-in takes byte code
// as opaque bytes) and the reflection records the engine reads. Written field
// by field, independently of the reader.
#include <cstdint>
#include <string>
#include <vector>

namespace formats
{

struct ShaderVariableLayout
{
    std::string name; // stored as its name hash
    int32_t offset = 0;
    int32_t size = 0;
};

struct ShaderBufferDesc
{
    int32_t registerIndex = 0;
    int32_t size = 0;
    uint8_t stage = 1; // 1 vertex, 2 pixel, 3 compute
    std::vector<ShaderVariableLayout> variables;
};

struct ShaderTextureDesc
{
    std::string name;
    int32_t registerIndex = 0;
    uint8_t stage = 2;
    uint8_t tag = 0;
};

struct ShaderInputDesc
{
    std::string semantic;
    int32_t semanticIndex = 0;
    uint32_t format = 0;
};

struct ShaderProgramDesc
{
    uint8_t kind = 1;
    std::vector<uint8_t> extraBytes;
    // The render-state record: version, then blendEnable, srcBlend, destBlend,
    // depthTest, depthWrite, cullMode (only when version <= 1).
    uint8_t stateVersion = 1;
    uint8_t blendEnable = 0;
    int32_t srcBlend = -1;
    int32_t destBlend = -1;
    uint8_t depthTest = 0;
    uint8_t depthWrite = 0;
    int32_t cullMode = 0;
    // Byte-code lengths are written from the vectors unless overridden.
    std::vector<uint8_t> vertexCode{'v', 's'};
    std::vector<uint8_t> pixelCode{'p', 's'};
    std::vector<uint8_t> computeCode;
    bool overrideVertexLength = false;
    int32_t vertexLength = 0;
    std::vector<ShaderInputDesc> inputs{{"POSITION", 0, 6}};
    std::vector<ShaderBufferDesc> buffers;
    std::vector<ShaderTextureDesc> textures;
};

// The whole file: program count, then the programs. `programCount` < 0
// writes the real count.
std::vector<uint8_t> WriteShaderFile(const std::vector<ShaderProgramDesc>& programs,
                                     int32_t programCount = -1);

} // namespace formats
