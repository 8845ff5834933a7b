/*
 * Builds the world that the model, material and shader tests run in. The constructor packs the
 * given files into an archive, opens it, then creates the render interface and the manager on top,
 * in that order because each step uses the one before. Resources requested from the manager come
 * from CreateWorldResource, and tests drive their loading with LoadUntilSettled.
 */
#include "ResourceTestWorld.h"

#include "core/ConsoleFileSystem.h"
#include "resources/ModelResource.h"
#include "resources/ShaderResource.h"

namespace restest
{

formats::ShaderProgramDesc ModelShaderDesc()
{
    formats::ShaderProgramDesc p;
    // "gloss" takes bytes 0 to 3 and "tint" bytes 4 to 15, which fills the 16-byte buffer.
    p.buffers.push_back({0, 16, 2, {{"gloss", 0, 4}, {"tint", 4, 12}}});
    p.textures.push_back({"diffuse", 0, 2, 0});
    return p;
}

formats::SubMeshDesc TexturedSubMeshDesc()
{
    formats::SubMeshDesc s;
    s.vertexCount = 3;
    s.triangleCount = 1;
    s.shaderPath = "DATA:Shaders/Model.Shader";
    s.material.floats.push_back({"gloss", {0.5f}});
    s.material.textures.push_back({"diffuse", "DATA:Textures/Rock.png"});
    return s;
}

gpu::SampledView* FakeView(ResourceObject* /*texture*/)
{
    return reinterpret_cast<gpu::SampledView*>(0x10);
}

std::unique_ptr<ResourceObject> CreateWorldResource(ResourceType type, EngineModules* modules,
                                                    uint32_t id, int32_t level)
{
    switch (type)
    {
    case ResourceType::Shader:
        return std::make_unique<ShaderResource>(modules, id, level);
    case ResourceType::Model:
        return std::make_unique<ModelResource>(modules, id, level);
    default:
        return std::make_unique<FakeResource>(type, modules, id, level);
    }
}

ResourceTestWorld::ResourceTestWorld(
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files)
{
    for (const auto& [name, bytes] : files)
    {
        archive.Add(name, bytes);
    }
    // Every file has to be added by now, since opening writes the archive out.
    archive.Open();
    renderInterface = std::make_unique<RenderInterface>(&platform, &window, backend);
    // Drops the calls made while the render interface was built, so tests count only their own.
    backend.ClearCalls();
    modules.renderInterface = renderInterface.get();
    manager = std::make_unique<GameResourceManager>(modules, &CreateWorldResource);
}

ResourceTestWorld::~ResourceTestWorld()
{
    manager.reset(); // before the archive closes the file system
}

uint32_t ResourceTestWorld::IdOf(const std::string& dataPath)
{
    uint32_t id = 0;
    return GetFilenameId(id, dataPath.c_str());
}

void ResourceTestWorld::LoadUntilSettled(ResourceObject* resource)
{
    for (int i = 0; i < 100; ++i)
    {
        // Checked before updating, so a settled resource costs no update. After 100 updates it
        // returns whatever the state, and callers must check it.
        const ResourceLoadState state = resource->GetLoadState();
        if (state == ResourceLoadState::Ready || state == ResourceLoadState::Failed)
        {
            return;
        }
        manager->LoadPending(1.0f, events);
    }
}

FakeResource* ResourceTestWorld::Texture(const std::string& dataPath, ResourceLoadState state)
{
    auto* texture =
        static_cast<FakeResource*>(manager->GetResource(ResourceType::Texture, IdOf(dataPath)));
    // Null when the manager refuses the request, for instance when the id is already cached under
    // another type.
    if (texture != nullptr)
    {
        texture->SetLoadState(state);
    }
    return texture;
}

} // namespace restest
