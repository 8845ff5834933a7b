/*
 * Carries each resource from request to Ready and back, by moving it between states and lists.
 * GetResource or PreloadResource finds or creates the cached object and RequestLoad queues it;
 * LoadPending then reads it and passes it to the dependency list, directly or by way of the loader
 * thread and TakeLoaderResults. ReleaseResource undoes this from whatever state the resource is
 * in, and waits for the loader thread by marking instead of freeing. The lists hold plain
 * pointers, which stay good because the cache owns the objects and keeps them until the manager is
 * destroyed. LoadPending has to be called repeatedly, since it also collects loader results,
 * promotes resources and updates the batches.
 */
#include "resources/GameResourceManager.h"

#include <algorithm>

#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "resources/PreloadBatch.h"

namespace
{

// Does nothing when the resource is not in the list, so callers need not know which list holds it.
// The remaining entries keep their order, which the first in, first out load queue depends on.
void EraseFirst(std::vector<ResourceObject*>& list, ResourceObject* resource)
{
    auto it = std::find(list.begin(), list.end(), resource);
    if (it != list.end())
    {
        list.erase(it);
    }
}

// A resource that cannot be had leaves a hole in what the player sees: it
// reaches every log, whether its read or its loader-thread step failed.
void LogLoadFailure(const ResourceObject& resource)
{
    const uint32_t id = resource.GetFilenameId();
    // The id may have no known name; a null pointer must not reach %s, so an empty string is
    // printed in its place.
    const char* path = ConsoleFileSystem::GetFilenameById(id);
    Log(kLogAlways, kLogResources, "ERROR: Resource with filenameID %x (%s) failed to load.", id,
        path != nullptr ? path : "");
}

// Picks what going to the background must release and later reload. Failed and Unloaded resources
// are left out and so are not requested again on return; ReleaseWhenLoaded is left out because its
// release is already under way.
bool IsLoadingOrLoaded(ResourceLoadState state)
{
    return state == ResourceLoadState::Queued || state == ResourceLoadState::LoadingOnThread ||
           state == ResourceLoadState::WaitingForDependencies || state == ResourceLoadState::Ready;
}

} // namespace

GameResourceManager::GameResourceManager(EngineModules& engineModules,
                                         ResourceFactoryFunction factory)
    : m_engineModules(&engineModules), m_factory(factory)
{
    m_engineModules->resourceManager = this;
    m_loadQueue.reserve(kInitialQueueRoom);
    m_dependencyList.reserve(kInitialQueueRoom);
    m_loader = std::make_unique<ResourceLoader>(engineModules.renderInterface);
}

GameResourceManager::~GameResourceManager()
{
    // The loader thread may still be inside a resource: stop it first.
    m_loader.reset();
    m_cache.clear();
    m_preloadBatches.clear();
    // If another manager has since registered itself with the same modules, its pointer is left
    // alone.
    if (m_engineModules->resourceManager == this)
    {
        m_engineModules->resourceManager = nullptr;
    }
}

ResourceObject* GameResourceManager::GetResource(ResourceType type, uint32_t filenameId)
{
    if (m_constructing)
    {
        Log(kLogInfo, kLogResources,
            "GameResourceManager: filename id %x requested from a resource constructor; refused",
            filenameId);
        return nullptr;
    }
    // Id 0 stands for no resource, so it gets neither an object nor a cache entry.
    if (filenameId == 0)
    {
        return nullptr;
    }
    auto it = m_cache.find(filenameId);
    if (it != m_cache.end())
    {
        ResourceObject* resource = it->second.get();
        // An id keeps the type it was first created with. Asking with another type gives null,
        // since callers cast the result to the class of the type they asked for.
        if (resource->GetType() != type)
        {
            return nullptr;
        }
        // Queues the data again if it was released; in any other state this changes nothing, the
        // stack level included.
        RequestLoad(resource);
        return resource;
    }
    return CreateResource(type, filenameId);
}

// The id must not be in the cache yet: emplace would keep the old object and destroy the new one,
// leaving the raw pointer dangling. Both callers look the id up first.
ResourceObject* GameResourceManager::CreateResource(ResourceType type, uint32_t filenameId)
{
    const auto raw = static_cast<int32_t>(type);
    if (raw < 0 || raw >= kResourceTypeCount || m_factory == nullptr)
    {
        return nullptr;
    }
    // The new object is not in the cache while its constructor runs, so a nested request for the
    // same id would not find it and would build a second one. GetResource refuses requests while
    // this flag is set.
    m_constructing = true;
    std::unique_ptr<ResourceObject> created =
        m_factory(type, m_engineModules, filenameId, m_currentStackLevel);
    m_constructing = false;
    if (created == nullptr)
    {
        return nullptr;
    }
    // Taken before the move, which leaves the unique_ptr empty. The object itself does not move,
    // so the pointer stays good.
    ResourceObject* resource = created.get();
    m_cache.emplace(filenameId, std::move(created));
    RequestLoad(resource);
    return resource;
}

// Acts on Unloaded resources alone, so one already queued or loading is not queued twice, and a
// Failed one is not retried until it has been released. The level is set here too: a resource
// loaded at level 0 and requested again at level 2 stays at level 0 and survives a pop to level 1.
void GameResourceManager::RequestLoad(ResourceObject* resource)
{
    if (!resource->IsInLoadState(ResourceLoadState::Unloaded))
    {
        return;
    }
    resource->SetLoadState(ResourceLoadState::Queued);
    resource->SetStackLevel(m_currentStackLevel);
    m_loadQueue.push_back(resource);
}

// Frees the data at once, or marks it for TakeLoaderResults to free while the loader thread is
// using it. The object stays in the cache, so pointers to it remain good and a later request can
// load it again.
void GameResourceManager::ReleaseResource(ResourceObject* resource, bool fromBatches)
{
    const ResourceLoadState state = resource->GetLoadState();
    if (state == ResourceLoadState::LoadingOnThread ||
        state == ResourceLoadState::ReleaseWhenLoaded)
    {
        // The loader thread owns the data; it is freed when handed back.
        resource->SetLoadState(ResourceLoadState::ReleaseWhenLoaded);
    }
    else
    {
        resource->UnloadData();
        resource->SetLoadState(ResourceLoadState::Unloaded);
    }
    // Without this, LoadPending would read or promote a resource that has just been released.
    EraseFirst(m_loadQueue, resource);
    EraseFirst(m_dependencyList, resource);
    if (fromBatches)
    {
        for (auto& [id, batch] : m_preloadBatches)
        {
            batch->Remove(resource);
        }
    }
}

void GameResourceManager::PushResourceStack()
{
    ++m_currentStackLevel;
}

// Going from level 2 to 1 releases what is tagged 2 and keeps what is tagged 1 or 0. Calls must
// pair with PushResourceStack, as the level is not checked against a lower bound.
void GameResourceManager::PopResourceStack()
{
    --m_currentStackLevel;
    for (auto& [id, resource] : m_cache)
    {
        const ResourceLoadState state = resource->GetLoadState();
        // The two excluded states have nothing left to release. Failed resources do pass, which
        // returns them to Unloaded so that they can be requested again.
        if (resource->GetStackLevel() > m_currentStackLevel &&
            state != ResourceLoadState::Unloaded && state != ResourceLoadState::ReleaseWhenLoaded)
        {
            ReleaseResource(resource.get(), true);
        }
    }
}

void GameResourceManager::UnloadResource(uint32_t filenameId)
{
    if (filenameId == 0)
    {
        return;
    }
    auto it = m_cache.find(filenameId);
    if (it != m_cache.end())
    {
        ReleaseResource(it->second.get(), true);
    }
}

PreloadBatch* GameResourceManager::FindPreloadBatch(ObjectId batchId) const
{
    auto it = m_preloadBatches.find(batchId);
    return it != m_preloadBatches.end() ? it->second.get() : nullptr;
}

PreloadBatch& GameResourceManager::FindOrCreateBatch(ObjectId batchId)
{
    auto it = m_preloadBatches.find(batchId);
    if (it == m_preloadBatches.end())
    {
        it = m_preloadBatches.emplace(batchId, std::make_unique<PreloadBatch>(batchId)).first;
    }
    return *it->second;
}

// The batch is created before the id is looked at, so even id 0 leaves a batch for LoadPending to
// update. The type matters only when the object has to be created; a cached object is added
// whatever its type.
void GameResourceManager::PreloadResource(ObjectId batchId, ResourceType type, uint32_t filenameId)
{
    PreloadBatch& batch = FindOrCreateBatch(batchId);
    if (filenameId == 0)
    {
        return;
    }
    auto it = m_cache.find(filenameId);
    if (it != m_cache.end())
    {
        RequestLoad(it->second.get());
        batch.Add(it->second.get());
        return;
    }
    if (ResourceObject* resource = CreateResource(type, filenameId))
    {
        batch.Add(resource);
    }
}

// Closes nothing: it makes sure a batch exists under the id, so that one with no resources still
// gets its Update from LoadPending.
void GameResourceManager::EndPreloadBatch(ObjectId batchId)
{
    FindOrCreateBatch(batchId);
}

void GameResourceManager::TakeLoaderResults()
{
    m_loader->TakeFinished(m_finished);
    for (const ResourceLoadEntry& entry : m_finished)
    {
        ResourceObject* resource = entry.resource;
        const bool released = resource->IsInLoadState(ResourceLoadState::ReleaseWhenLoaded);
        if (entry.status == kLoadStatusCancelled)
        {
            // Never loaded: whatever ReadFile left is freed, and the next
            // request starts over.
            resource->UnloadData();
            resource->SetLoadState(ResourceLoadState::Unloaded);
        }
        else if (entry.status == kLoadStatusSucceeded && released)
        {
            // The release was asked for while the thread was at work; the entry has been handed
            // back, so the data can be freed now.
            resource->UnloadData();
            resource->SetLoadState(ResourceLoadState::Unloaded);
        }
        else if (entry.status == kLoadStatusSucceeded)
        {
            m_dependencyList.push_back(resource);
            resource->SetLoadState(ResourceLoadState::WaitingForDependencies);
        }
        else
        {
            LogLoadFailure(*resource);
            resource->SetLoadState(ResourceLoadState::Failed);
        }
    }
    m_finished.clear();
}

void GameResourceManager::LoadPending(float budgetSeconds, RenderThreadEventList& events)
{
    const Timer timer;
    // The time is tested between reads, so one long read can overrun the budget. With a budget of
    // 0 nothing is read, but the steps after the loop still run.
    while (!m_loadQueue.empty() && timer.Elapsed() < budgetSeconds)
    {
        ResourceObject* resource = m_loadQueue.front();
        const ReadFileResult result = resource->ReadFile();
        if (result == ReadFileResult::NotYet)
        {
            break;
        }
        // Requests made during ReadFile are appended at the back, so the first entry is still this
        // resource.
        m_loadQueue.erase(m_loadQueue.begin());
        switch (result)
        {
        case ReadFileResult::ReadFailed:
            LogLoadFailure(*resource);
            resource->SetLoadState(ResourceLoadState::Failed);
            break;
        case ReadFileResult::ReadDone:
            m_dependencyList.push_back(resource);
            resource->SetLoadState(ResourceLoadState::WaitingForDependencies);
            break;
        case ReadFileResult::ContinueOnLoaderThread:
            // Set before the hand-over, so that a release from here on is deferred and does not
            // free data under the thread.
            resource->SetLoadState(ResourceLoadState::LoadingOnThread);
            m_loader->Enqueue({resource, kLoadStatusSucceeded});
            break;
        case ReadFileResult::NotYet:
            break;
        }
    }

    // Comes before the dependency pass, so a resource the loader has just finished can become
    // Ready in this same call.
    TakeLoaderResults();

    size_t i = 0;
    while (i < m_dependencyList.size())
    {
        ResourceObject* resource = m_dependencyList[i];
        if (resource->AreDependenciesReady())
        {
            resource->SetLoadState(ResourceLoadState::Ready);
            // The last entry fills the gap and i stays put so that it is tested too: with A, B, C
            // and A ready, the list becomes C, B and C is next. Order does not matter in this
            // list.
            m_dependencyList[i] = m_dependencyList.back();
            m_dependencyList.pop_back();
        }
        else
        {
            ++i;
        }
    }

    // Batches come last so that they see the states set above. An Update that returns true ends
    // the batch and deletes it.
    for (auto it = m_preloadBatches.begin(); it != m_preloadBatches.end();)
    {
        if (it->second->Update(events))
        {
            it = m_preloadBatches.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

size_t GameResourceManager::CountReady() const
{
    size_t count = 0;
    for (const auto& [id, resource] : m_cache)
    {
        count += resource->IsInLoadState(ResourceLoadState::Ready) ? 1 : 0;
    }
    return count;
}

// Sets workRemains but does not clear it; the caller does that before each round. A resource on
// the loader thread is recorded once: the next round finds it in ReleaseWhenLoaded, which only
// asks for another round.
void GameResourceManager::ReleaseLoadedForBackground(bool& workRemains)
{
    for (auto& [id, resource] : m_cache)
    {
        const ResourceLoadState state = resource->GetLoadState();
        if (IsLoadingOrLoaded(state))
        {
            // The level has to be saved because RequestLoad overwrites it when the resource is
            // queued again.
            m_backgroundList.push_back({resource.get(), resource->GetStackLevel()});
            ReleaseResource(resource.get(), true);
            workRemains = true;
        }
        else if (state == ResourceLoadState::ReleaseWhenLoaded)
        {
            workRemains = true;
        }
    }
}

void GameResourceManager::EnterBackground(RenderThreadEventList& events)
{
    EchoLogLine("\nGameResourceManager: Entering background, CurrentStackLevel = %d\n",
                m_currentStackLevel);
    m_backgroundList.clear();
    // Stopping hands back what the thread had not started, so every resource
    // below comes back from the loader and the loop ends.
    m_loader->Stop();
    bool workRemains = false;
    ReleaseLoadedForBackground(workRemains);
    LoadPending(kBackgroundBudgetSeconds, events);
    do
    {
        workRemains = false;
        ReleaseLoadedForBackground(workRemains);
        LoadPending(kBackgroundBudgetSeconds, events);
    } while (workRemains);
    EchoLogLine("\nGameResourceManager: Done switching to background mode. \n");
}

void GameResourceManager::EnterForeground(RenderThreadEventList& events)
{
    EchoLogLine("\n GameResourceManager: Entering foreground, CurrentStackLevel = %d\n",
                m_currentStackLevel);
    m_loader->Start();
    for (const BackgroundEntry& entry : m_backgroundList)
    {
        RequestLoad(entry.resource);
        // Must follow RequestLoad, which tags the resource with the current level. One saved at
        // level 1 while the current level is 2 would otherwise be released by the next pop.
        entry.resource->SetStackLevel(entry.stackLevel);
    }
    m_backgroundList.clear();
    // Wait while anything is queued or on the loader, and while rounds still
    // make resources Ready: a resource polled before the one it waits on
    // turns Ready only in the next round, so a chain of dependencies takes a
    // round per link. Once nothing is loading and a round readied nothing,
    // no further round can change anything: what still waits (on a
    // dependency that failed) is left waiting.
    size_t readyBefore = CountReady();
    for (;;)
    {
        LoadPending(kBackgroundBudgetSeconds, events);
        bool loading = false;
        for (auto& [id, resource] : m_cache)
        {
            const ResourceLoadState state = resource->GetLoadState();
            if (state == ResourceLoadState::Queued || state == ResourceLoadState::LoadingOnThread)
            {
                loading = true;
                break;
            }
        }
        const size_t readyAfter = CountReady();
        // If nothing is loading and the count went from 3 to 4, another round runs; if it then
        // stays at 4, the loop ends.
        if (!loading && readyAfter == readyBefore)
        {
            break;
        }
        readyBefore = readyAfter;
    }
    EchoLogLine("\nDone switching to foreground mode. \n");
}
