#pragma once
// Shared pieces of the renderer tests: a platform and a shader source that
// record what they are asked, and a fixture that builds a render interface
// on the recording backend.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/RecordingBackend.h"
#include "render/ColorGradingLUT.h"
#include "render/RenderInterface.h"
#include "render/RenderPlatform.h"
#include "render/RenderShader.h"
#include "render/SceneLighting.h"

namespace rendertest
{

class FakePlatform : public RenderPlatform
{
public:
    void GetWindowSize(int32_t& width, int32_t& height) override
    {
        width = windowWidth;
        height = windowHeight;
    }
    void SetFullscreenMode(int32_t kind) override { fullscreenModes.push_back(kind); }
    void OnLoaderThreadStart() override { ++loaderStarts; }

    int32_t windowWidth = 1280;
    int32_t windowHeight = 720;
    std::vector<int32_t> fullscreenModes;
    int loaderStarts = 0;
};

// A shader that answers variable lookups from a fixed table and logs every
// call as text ("Begin", "SetTexture 0 0x...", "SetFloat 2 1", ...).
class FakeShader : public RenderShader
{
public:
    explicit FakeShader(std::string path) : path(std::move(path)) {}

    bool IsReady() override { return ready; }
    int32_t GetVariableIndex(const char* name) override;
    void SetWorldMatrix(const Matrix& world) override;
    void SetCamera(const Camera& camera) override;
    void SetLighting(const SceneLighting& lighting) override;
    void Begin() override { calls.push_back("Begin"); }
    void End() override { calls.push_back("End"); }
    void SetTexture(int32_t index, gpu::SampledView* view) override;
    void SetVariable(int32_t index, float value) override;
    void SetVariable(int32_t index, const Color& value) override;
    void CommitConstantBuffers() override { calls.push_back("Commit"); }

    // Calls whose text starts with `prefix`.
    int CountCalls(const std::string& prefix) const;

    std::string path;
    bool ready = true;
    std::map<std::string, int32_t> variables{
        {"TextureMap", 0x20000000}, {"interpolationColor", 1}, {"SDFMixRatio", 2}};
    std::vector<std::string> calls;
    std::vector<std::string> lookups;
    Matrix lastWorld;
    SceneLighting lastLighting;
    std::map<int32_t, float> floats;
    std::map<int32_t, Color> colors;
    std::map<int32_t, gpu::SampledView*> textures;
};

// Creates a FakeShader per file id on first request, named by its path.
class FakeShaderSource : public ShaderSource
{
public:
    RenderShader* GetShader(uint32_t filenameId) override;
    // The shader of a path, or null when it was never requested.
    FakeShader* Find(const char* path);

    bool provide = true;
    std::map<uint32_t, std::unique_ptr<FakeShader>> shaders;
};

struct DeviceFixture
{
    gpu::RecordingBackend backend;
    gpu::RecordingWindow window{1280, 720};
    FakePlatform platform;
    std::unique_ptr<RenderInterface> device;

    // Builds the render interface and forgets the construction's calls.
    RenderInterface& Create();
};

// A colour-grading table file: version, edge size, then `count` copies of
// one packed ARGB word (size^3 when `count` is -1).
std::vector<uint8_t> LutFile(uint8_t version, int32_t size, uint32_t word, int64_t count = -1);
// Reads a table file into `lut`; false when the table refused it.
bool ReadLut(const std::vector<uint8_t>& bytes, ColorGradingLUT& lut);
// Tables of edge 16: the identity, and one colour everywhere.
ColorGradingLUT IdentityLut();
ColorGradingLUT UniformLut(const Color& color);

} // namespace rendertest
