#pragma once
// A small world for the model, material and shader tests: an archive of
// fixture files in a temporary folder, a render interface on the recording
// backend, and a resource manager whose factory builds real shaders and
// models and scripted stand-ins for every other kind (textures among them).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FakeResource.h"
#include "ResourceTestSupport.h"
#include "formats/ModelWriter.h"
#include "formats/ShaderWriter.h"

namespace restest
{

// The model file of the model and material tests, the program of its shader
// ("DATA:Shaders/Model.Shader": a float "gloss", a colour "tint" and a texture
// "diffuse") and a sub-mesh of one triangle drawn with that shader, with a
// gloss value and the texture "DATA:Textures/Rock.png".
inline constexpr const char* kTestModelPath = "DATA:Models/Test.Model";
formats::ShaderProgramDesc ModelShaderDesc();
formats::SubMeshDesc TexturedSubMeshDesc();

// A texture view stand-in for the texture access of materials: a fixed,
// never dereferenced pointer.
gpu::SampledView* FakeView(ResourceObject* texture);

std::unique_ptr<ResourceObject> CreateWorldResource(ResourceType type, EngineModules* modules,
                                                    uint32_t id, int32_t level);

class ResourceTestWorld
{
public:
    // `files`: archive names (the path after "DATA:") and their bytes.
    explicit ResourceTestWorld(
        const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files);
    ~ResourceTestWorld();

    static uint32_t IdOf(const std::string& dataPath);

    // Runs the manager's update until the resource leaves the queue and its
    // dependency wait, or a bound of updates passes.
    void LoadUntilSettled(ResourceObject* resource);

    // A texture stand-in of the path, at the given state.
    FakeResource* Texture(const std::string& dataPath, ResourceLoadState state);

    ArchiveFixture archive;
    gpu::RecordingBackend backend;
    gpu::RecordingWindow window{1280, 720};
    NullPlatform platform{1280, 720};
    std::unique_ptr<RenderInterface> renderInterface;
    EngineModules modules;
    std::unique_ptr<GameResourceManager> manager;
    RenderThreadEventList events;
};

} // namespace restest
