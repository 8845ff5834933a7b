// Model files, read from memory on the recording device (without a
// resource manager, so no shader or texture is looked up). A model that
// loads is drawn part by part and its skinned copy handed to the device, as
// a skinned draw does; a refused one keeps nothing.
#include <cstdint>

#include "FuzzTarget.h"
#include "platform/gpu/RecordingBackend.h"
#include "render/RenderInterface.h"
#include "render/RenderPlatform.h"
#include "resources/ModelResource.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_resources_model
{

namespace
{

class NullPlatform : public RenderPlatform
{
public:
    void GetWindowSize(int32_t& width, int32_t& height) override
    {
        width = 64;
        height = 64;
    }
    void SetFullscreenMode(int32_t) override {}
};

} // namespace

FJ_FUZZ_TARGET(resources_model)
{
    static gpu::RecordingBackend backend;
    static gpu::RecordingWindow window(64, 64);
    static NullPlatform platform;
    static RenderInterface renderInterface(&platform, &window, backend);
    backend.SetCallLogEnabled(false);

    EngineModules modules;
    modules.renderInterface = &renderInterface;
    ModelResource model(&modules, 1, 0);
    if (model.Load(data, static_cast<int32_t>(size)) != ReadFileResult::ReadDone)
    {
        fjtest::FuzzCheck(model.GetSubMeshes().empty() && model.GetVertexBuffer() == nullptr &&
                          model.GetSourceVertices().empty());
        return 0;
    }
    // The skinned copy always matches the source it is made from.
    fjtest::FuzzCheck(model.GetSkinnedVertices().size() == model.GetSourceVertices().size());
    model.BindBuffers();
    for (const ModelSubMesh& part : model.GetSubMeshes())
    {
        model.DrawIndexed(part.triangleCount, part.firstIndex);
    }
    model.UploadSkinnedVertices();
    return 0;
}

} // namespace fjfuzz_resources_model
