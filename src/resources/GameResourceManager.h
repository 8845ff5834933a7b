#pragma once
// The resource manager: one cache of resource objects by filename id for its
// whole lifetime, a load queue worked in order within a per-frame time
// budget, a dependency list, stack levels for releasing by loading screen,
// preload batches that report progress, and the loader thread.
//
// Rules:
//  - Main thread only (the loader thread only ever runs
//    ResourceObject::LoadOnLoaderThread).
//  - Objects are never removed from the cache before the manager dies; only
//    their data comes and goes. GetResource returns an object at once,
//    loaded or not; callers test IsReady.
//  - A resource is tagged with the stack level current when its load was
//    last requested; PopResourceStack releases everything tagged above the
//    new level.
//  - The queue is strict first in, first out: a resource answering NotYet
//    holds back everything behind it until its read is done.
//  - Resources see the manager only as their ResourceRequester. One asking
//    for a resource from its constructor is refused (null and a log line):
//    the manager is then in the middle of creating it.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "render/ObjectId.h"
#include "render/RenderThreadEvent.h"
#include "resources/ResourceFactory.h"
#include "resources/ResourceLoader.h"
#include "resources/ResourceObject.h"

class PreloadBatch;

class GameResourceManager final : public ResourceRequester
{
public:
    static constexpr float kFrameBudgetSeconds = 0.01f;
    static constexpr float kBackgroundBudgetSeconds = 0.1f;
    static constexpr size_t kInitialQueueRoom = 100;

    // Sets itself as the modules' resource manager and starts the loader
    // thread with the modules' render interface. `factory` builds the
    // resource classes (tests pass their own).
    explicit GameResourceManager(EngineModules& engineModules,
                                 ResourceFactoryFunction factory = &CreateResourceObject);
    // Stops the loader first, then deletes every cached object and batch.
    ~GameResourceManager();
    GameResourceManager(const GameResourceManager&) = delete;
    GameResourceManager& operator=(const GameResourceManager&) = delete;

    // ResourceRequester (see there). GetResource is also refused, with a
    // log line, while a resource is being constructed.
    ResourceObject* GetResource(ResourceType type, uint32_t filenameId) override;
    void RequestLoad(ResourceObject* resource) override;
    void ReleaseResource(ResourceObject* resource, bool fromBatches) override;
    int32_t GetCurrentStackLevel() const override { return m_currentStackLevel; }

    void PushResourceStack();
    void PopResourceStack();
    void UnloadResource(uint32_t filenameId);

    void PreloadResource(ObjectId batchId, ResourceType type, uint32_t filenameId);
    void EndPreloadBatch(ObjectId batchId);

    // The per-frame update: read queued files for at most `budgetSeconds`
    // (tested before each read), collect the loader's results, promote
    // resources whose dependencies are ready, update preload batches.
    void LoadPending(float budgetSeconds, RenderThreadEventList& events);

    // Blocking release and reload of everything, for leaving and returning
    // to the foreground. Both always end; EnterForeground returns once
    // everything released by EnterBackground is Ready again, except what
    // waits on a dependency that can no longer load.
    void EnterBackground(RenderThreadEventList& events);
    void EnterForeground(RenderThreadEventList& events);

    // Inspection.
    const std::vector<ResourceObject*>& GetLoadQueue() const { return m_loadQueue; }
    const std::vector<ResourceObject*>& GetDependencyList() const { return m_dependencyList; }
    const std::map<uint32_t, std::unique_ptr<ResourceObject>>& GetCache() const { return m_cache; }
    PreloadBatch* FindPreloadBatch(ObjectId batchId) const;
    ResourceLoader& GetLoader() { return *m_loader; }
    EngineModules& GetEngineModules() { return *m_engineModules; }

private:
    // Constructs the class of the type, caches it under the id and queues it;
    // null (and nothing cached) for a type without a class.
    ResourceObject* CreateResource(ResourceType type, uint32_t filenameId);
    PreloadBatch& FindOrCreateBatch(ObjectId batchId);
    void TakeLoaderResults();
    void ReleaseLoadedForBackground(bool& workRemains);
    size_t CountReady() const;

    struct BackgroundEntry
    {
        ResourceObject* resource;
        int32_t stackLevel;
    };

    EngineModules* m_engineModules;
    ResourceFactoryFunction m_factory;
    std::map<uint32_t, std::unique_ptr<ResourceObject>> m_cache;
    std::vector<ResourceObject*> m_loadQueue;
    std::vector<ResourceObject*> m_dependencyList;
    std::map<ObjectId, std::unique_ptr<PreloadBatch>> m_preloadBatches;
    int32_t m_currentStackLevel = 0;
    std::vector<ResourceLoadEntry> m_finished;
    std::unique_ptr<ResourceLoader> m_loader;
    std::vector<BackgroundEntry> m_backgroundList;
    // True while the factory runs: a resource's constructor must not ask for
    // resources (see ResourceRequester).
    bool m_constructing = false;
};
