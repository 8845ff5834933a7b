/*
 * Builds the archive, file system and resource manager that animation tests load through, and
 * makes two small fixture files. Add collects files, Open writes them out and creates the manager,
 * and LoadUntilSettled then runs the manager's loading frame by frame until a resource can get no
 * further. Resources can be loaded only after Open.
 */
#include "AnimationTestWorld.h"

#include <vector>

#include "animation/AnimationResources.h"
#include "core/ConsoleFileSystem.h"
#include "core/Thread.h"
#include "formats/TextureWriter.h"
#include "formats/VisualEffectWriter.h"
#include "visfx/VisualEffectTemplates.h"

namespace animtest
{

AnimationTestWorld::AnimationTestWorld()
{
    RegisterAnimationResources();
    InitializeVisualEffects();
    // The emitters' sounds go to this world's own recorder, so the pointer holds as long as the
    // world does.
    animation.soundManager = &sound;
}

AnimationTestWorld::~AnimationTestWorld()
{
    // The manager and its resources go first, while the file system they load from is still up.
    // The file system is shut down only if Open managed to start it.
    manager.reset();
    if (m_open)
    {
        ShutdownFileSystem();
    }
}

void AnimationTestWorld::Add(const std::string& path, const std::vector<uint8_t>& bytes)
{
    m_writer.AddStored(path, bytes);
}

void AnimationTestWorld::Open()
{
    const std::string path = m_dir.File("data.torve");
    // The archive must be complete on disk before it is opened; a file added later would not be in
    // it.
    m_writer.WriteTo(path);
    m_open = InitFileSystemAt(path.c_str());
    manager = std::make_unique<GameResourceManager>(modules);
}

uint32_t AnimationTestWorld::IdOf(const std::string& path)
{
    uint32_t id = 0;
    return GetFilenameId(id, ("DATA:" + path).c_str());
}

void AnimationTestWorld::LoadUntilSettled(ResourceObject* resource)
{
    // Textures finish on the loader thread, so a resource may wait a few
    // frames for it. A resource whose dependency failed waits for good: once
    // nothing is queued or on the loader thread and a frame changed no
    // state, more frames would show the same.
    auto states = [this]
    {
        std::vector<ResourceLoadState> all;
        for (const auto& [id, object] : manager->GetCache())
        {
            all.push_back(object->GetLoadState());
        }
        return all;
    };
    // The cap ends the wait even if the loader thread never finishes, so the resource may come
    // back unsettled. Busy rounds sleep at least 1 ms each, which allows roughly four seconds or
    // more.
    for (int i = 0; i < 4000; ++i)
    {
        const std::vector<ResourceLoadState> before = states();
        manager->LoadPending(GameResourceManager::kFrameBudgetSeconds, events);
        const ResourceLoadState state = resource->GetLoadState();
        if (state == ResourceLoadState::Ready || state == ResourceLoadState::Failed ||
            state == ResourceLoadState::Unloaded)
        {
            return;
        }
        bool busy = !manager->GetLoadQueue().empty();
        for (const auto& [id, other] : manager->GetCache())
        {
            busy = busy || other->IsInLoadState(ResourceLoadState::LoadingOnThread);
        }
        // A resource that joined the cache during this round makes the lists differ in length,
        // which counts as progress too.
        if (!busy && states() == before)
        {
            return;
        }
        if (busy)
        {
            Thread::Sleep(1); // the loader thread holds the work
        }
    }
}

std::vector<uint8_t> UnitSquareTexture()
{
    formats::TextureWriter writer;
    // Each vertex is a position followed by its texture coordinates, which here equal x and y. The
    // two triangles share the diagonal from corner 0 to corner 2.
    writer.innerVertices = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 1}, {0, 1, 0, 0, 1}};
    writer.innerIndices = {0, 1, 2, 0, 2, 3};
    return writer.Build(1, formats::TextureWriter::RawRgba(1, 1, 1));
}

std::vector<uint8_t> BillboardEffect(bool looping)
{
    formats::FxFile file;
    formats::FxRender billboard("BILL");
    // Equal bounds leave no room for a random lifetime.
    billboard.common.lifetimeMin = billboard.common.lifetimeMax = 5.0f;
    billboard.common.looping = looping;
    // Only the source side gets a render; the target side stays as a new FxFile has it.
    file.source.renders.push_back(billboard);
    return file.Build();
}

} // namespace animtest
