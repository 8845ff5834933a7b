/*
 * Implements the shared set-up of the resource tests. Files are collected in a writer, written to
 * a temporary archive and opened as the process's file system; a manager is then created over it
 * and driven frame by frame until a resource settles.
 */
#include "ResourceTestSupport.h"

#include "core/ConsoleFileSystem.h"
#include "core/Thread.h"

namespace restest
{

ArchiveFixture::~ArchiveFixture()
{
    // Shuts the file system down only if Open succeeded.
    if (m_open)
    {
        ShutdownFileSystem();
    }
}

void ArchiveFixture::Add(const std::string& path, const std::vector<uint8_t>& bytes)
{
    m_writer.AddStored(path, bytes);
}

void ArchiveFixture::Open()
{
    const std::string path = m_dir.File("data.torve");
    m_writer.WriteTo(path);
    m_open = InitFileSystemAt(path.c_str());
}

uint32_t ArchiveFixture::IdOf(const std::string& path)
{
    uint32_t id = 0;
    return GetFilenameId(id, ("DATA:" + path).c_str());
}

void ResourceWorld::Create(bool withDevice)
{
    if (withDevice)
    {
        renderInterface = std::make_unique<RenderInterface>(&platform, &window, backend);
        // Set before the manager is created from the same modules.
        modules.renderInterface = renderInterface.get();
    }
    manager = std::make_unique<GameResourceManager>(modules);
}

// Each frame compares the states of all cached resources before and after one update. With no
// change, an empty queue and nothing on the loader thread, further frames would bring nothing new,
// so it gives up early.
void ResourceWorld::LoadUntilSettled(ResourceObject* resource, int frames)
{
    auto snapshot = [this]
    {
        std::vector<ResourceLoadState> states;
        for (const auto& [id, object] : manager->GetCache())
        {
            states.push_back(object->GetLoadState());
        }
        return states;
    };
    for (int i = 0; i < frames; ++i)
    {
        const std::vector<ResourceLoadState> before = snapshot();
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
            // Work on the thread changes no state here until it finishes, so it has to count as
            // progress.
            busy |= other->IsInLoadState(ResourceLoadState::LoadingOnThread);
        }
        if (!busy && snapshot() == before)
        {
            return; // waiting on something that will never come
        }
        if (busy)
        {
            Thread::Sleep(1); // another thread holds the work
        }
    }
}

} // namespace restest
