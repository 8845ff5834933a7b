// Visual-effect files: the header and both template trees read through the
// effect resource, then, when the file loads, the effect run as a scene
// runs it (spawned, a second of updates and pruning at 15 frames a second,
// drawn every fourth frame and the last, with its textures ready) so that
// whatever values a file can carry also meet the update and drawing code.
//
// Speed: a rich effect fills the particle pool, so updating and drawing 60
// frames cost most of each run; and textures kept from one input to the
// next looked to libFuzzer like a leak, which it then ran the input again to
// look for. Each input therefore lets go of its textures before it returns.
// What is left is mostly libFuzzer's own bookkeeping of the many branches
// one effect file reaches.
#include <cstdint>
#include <memory>

#include "FuzzTarget.h"
#include "render/Camera.h"
#include "render/QuadBatch.h"
#include "resources/VisualEffectResource.h"
#include "support/FuzzCheck.h"
#include "support/TextureRequester.h"
#include "visfx/VisualEffectList.h"
#include "visfx/VisualEffectTemplates.h"

namespace fjfuzz_visfx_effect_file
{

namespace
{

struct World
{
    // Each input starts without the textures of the ones before.
    fjtest::TextureRequester textures;
    EngineModules modules;
    QuadBatch batch{nullptr, nullptr, false, false};
    Camera camera;

    World()
    {
        InitializeVisualEffects();
        modules.resourceManager = &textures;
        camera.SetPosition(Vector3(0, -20, 5));
        camera.SetTarget(Vector3(0, 0, 0));
    }
};

} // namespace

FJ_FUZZ_TARGET(visfx_effect_file)
{
    static World world;
    if (size > (1 << 20))
    {
        return 0;
    }
    struct ClearTextures
    {
        ~ClearTextures() { world.textures.Clear(); }
    } clearTextures;
    VisualEffectResource resource(&world.modules, 0, 0);
    const ReadFileResult result = resource.Load(data, static_cast<int32_t>(size));
    fjtest::FuzzCheck(result == ReadFileResult::ReadDone || result == ReadFileResult::ReadFailed);
    fjtest::FuzzCheck((result == ReadFileResult::ReadDone) == (resource.GetContent() != nullptr));
    if (result != ReadFileResult::ReadDone)
    {
        return 0;
    }

    // Textures named by the file count as loaded (without a view).
    world.textures.MarkAllReady();
    resource.SetLoadState(ResourceLoadState::Ready);

    VisualEffectList list;
    auto box = std::make_unique<VisFXBoxShape>();
    box->SetHalfExtents(Vector3(5, 5, 1));
    list.GetCollisionRegistry().Add(ObjectId(1), std::move(box), MatrixTranslation(0, 0, -2),
                                    Vector3(), Vector3());
    list.Spawn(ObjectId(7), &resource, MatrixTranslation(1, 2, 3), Vector3(1, 0, 0),
               MatrixTranslation(6, 0, 0), Vector3(), 0.5f, 1);
    list.SpawnOneOff(&resource, Matrix::Identity, Vector3(), MatrixTranslation(0, 0, 4), Vector3(),
                     2.0f, 1);
    constexpr int kFrames = 15;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        if (frame == kFrames / 2)
        {
            list.Remove(ObjectId(7));
        }
        list.Update(1.0f / kFrames);
        list.RemoveFinished();
        if (frame % 4 == 0 || frame == kFrames - 1)
        {
            list.Draw(world.camera);
            list.DrawLayer(world.camera, world.batch, VisualEffectList::kAllLayers);
            world.batch.Clear();
            world.batch.ClearDistort();
        }
    }
    list.Clear();
    return 0;
}

} // namespace fjfuzz_visfx_effect_file
