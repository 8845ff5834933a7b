#pragma once
// Writes the serialised form of run-time (custom) models for tests and fuzz
// seeds, tag by tag and independently of the engine's writer, so that tests
// can also build streams the engine never writes (unknown tags, missing
// streams, bad counts). Colours are four floats r, g, b, a.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace formats
{

struct CustomStreamDesc
{
    int32_t tag = 1;
    std::vector<float> floats; // vertex count x the tag's element size, flat
};

struct CustomParameterDesc
{
    int32_t type = 0;
    std::string name;
    std::vector<float> floats; // 1 to 4 by type
    std::string textureName;   // for type 5
};

struct CustomPartDesc
{
    int32_t vertexCount = 0;
    std::vector<CustomStreamDesc> streams; // a tag 0 is appended
    std::vector<int32_t> indices;
    bool overrideIndexCount = false;
    uint32_t indexCount = 0;
    std::string shaderName;
    std::vector<CustomParameterDesc> parameters;
};

// Writes the real part count unless `partCount` says otherwise.
constexpr int32_t kRealPartCount = INT32_MIN;
std::vector<uint8_t> WriteCustomModel(const std::vector<CustomPartDesc>& parts, int32_t version = 1,
                                      int32_t partCount = kRealPartCount);

} // namespace formats
