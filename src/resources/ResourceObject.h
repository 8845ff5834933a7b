#pragma once
// The base of every render resource (textures, fonts, models, shaders,
// colour-grading tables, ...). A resource object is named by the filename id
// of its file; the GameResourceManager creates it on first request, keeps it
// for its own whole lifetime and loads and frees only its data. There are no
// reference counts.
//
// Resources reach that manager only through ResourceRequester below, which
// the manager implements; nothing here depends on the manager itself.
//
// Loading is two steps, driven by the manager:
//  1. ReadFile on the main thread, within the manager's frame budget. It may
//     answer NotYet (ask again next frame; holds the queue), ReadFailed,
//     ReadDone (data complete; wait for dependencies) or
//     ContinueOnLoaderThread (the manager hands the object to the loader
//     thread, which calls LoadOnLoaderThread).
//  2. Once the data is complete the object waits until AreDependenciesReady
//     answers true, then becomes Ready.
//
// Threads: everything here runs on the main thread, except
// LoadOnLoaderThread. While the object is LoadingOnThread or
// ReleaseWhenLoaded the loader thread owns its data; the main thread touches
// only the load state, which is atomic for that reason.
#include <atomic>
#include <cstdint>

#include "resources/EngineModules.h"

// The manager's factory key; kept as a 32-bit integer in commands and files.
enum class ResourceType : int32_t
{
    Model = 0,
    Texture = 1,
    VisualEffect = 2,
    Font = 3,
    Shader = 4,
    Sprite = 5,
    Puppet = 6,
    ColorGradingLUT = 7,
};
constexpr int32_t kResourceTypeCount = 8;

enum class ResourceLoadState : int32_t
{
    Unloaded = 0,               // nothing loaded; not queued
    Queued = 1,                 // in the manager's load queue, waiting for ReadFile
    LoadingOnThread = 2,        // owned by the loader thread until it hands it back
    WaitingForDependencies = 3, // data loaded; waiting for AreDependenciesReady
    Ready = 4,                  // usable
    ReleaseWhenLoaded = 5,      // released while on the loader thread
    Failed = 6,                 // the load failed; stays cached in this state
};

enum class ReadFileResult : int32_t
{
    NotYet = 0,
    ReadFailed = 1,
    ReadDone = 2,
    ContinueOnLoaderThread = 3,
};

// Status values of the loader-thread step. Anything other than these two is
// a failure.
constexpr int32_t kLoadStatusSucceeded = 2;
// Handed back by a loader that was stopped before it ran the step: the data
// is in whatever state ReadFile left it, so the manager frees it and the
// object becomes Unloaded (a later request loads it again).
constexpr int32_t kLoadStatusCancelled = -1;

class ResourceObject;

// What a resource may ask of the manager that owns it: another resource by
// filename id and type, a load or a release of a resource, and the stack
// level that requests made now are tagged with. GameResourceManager
// implements it. Readiness is asked of the resource itself (IsReady,
// HasFinishedLoading), which requests the load through here.
//
// Main thread only. Never call it from a resource's constructor: the
// requester may be creating that very resource at the time. A resource asks
// for what it depends on in ReadFile (or, for objects built in memory, once
// constructed).
class ResourceRequester
{
public:
    // The cached resource of the id, queued again when Unloaded; or a new
    // one, queued. Returned at once, loaded or not: test IsReady before use.
    // Null for id 0, an id cached under another type, or a type without a
    // class. The requester owns the object; the pointer stays valid for the
    // requester's whole lifetime.
    virtual ResourceObject* GetResource(ResourceType type, uint32_t filenameId) = 0;
    // Unloaded -> Queued, tagged with the current stack level; any other
    // state: nothing.
    virtual void RequestLoad(ResourceObject* resource) = 0;
    // Frees the data (or, while the loader thread owns it, marks it to be
    // freed when handed back) and takes it off every queue; with
    // `fromBatches`, out of every preload batch too. The object itself stays.
    virtual void ReleaseResource(ResourceObject* resource, bool fromBatches) = 0;
    // The level a request made now is tagged with.
    virtual int32_t GetCurrentStackLevel() const = 0;

protected:
    ~ResourceRequester() = default;
};

class ResourceObject
{
public:
    ResourceObject(EngineModules* engineModules, uint32_t filenameId, int32_t stackLevel);
    virtual ~ResourceObject() = default;
    ResourceObject(const ResourceObject&) = delete;
    ResourceObject& operator=(const ResourceObject&) = delete;

    virtual ResourceType GetType() const = 0;
    // True when every other resource this one needs is Ready. Asking may
    // queue those resources (through their IsReady).
    virtual bool AreDependenciesReady() = 0;
    // Frees the loaded data and GPU objects so the object can load again.
    // Safe on an object never loaded or half loaded.
    virtual void UnloadData() = 0;
    // The first load step, on the main thread.
    virtual ReadFileResult ReadFile() = 0;
    // The second load step, on the loader thread, when ReadFile answered
    // ContinueOnLoaderThread. kLoadStatusSucceeded on success. The base
    // succeeds doing nothing.
    virtual int32_t LoadOnLoaderThread();

    // True only when Ready. When Unloaded, first asks the requester to load
    // it again; so asking is enough to get a released resource back.
    bool IsReady();
    // True when Ready or Failed (a failed resource must not block callers
    // such as preload batches). Requests a load when Unloaded, like IsReady.
    bool HasFinishedLoading();
    // Releases the data through the requester (and drops the object from
    // every preload batch); without one, frees the data here. For owners of
    // objects outside the cache, before they delete them.
    void Unload();

    uint32_t GetFilenameId() const { return m_filenameId; }
    ResourceLoadState GetLoadState() const { return m_loadState.load(std::memory_order_acquire); }
    void SetLoadState(ResourceLoadState state)
    {
        if (state == ResourceLoadState::Ready && GetLoadState() != ResourceLoadState::Ready)
        {
            ++m_contentGeneration;
        }
        m_loadState.store(state, std::memory_order_release);
    }
    bool IsInLoadState(ResourceLoadState state) const { return GetLoadState() == state; }
    // Counts the times the object became Ready. Whoever keeps pointers into
    // the loaded data (nodes, animations, node sets) notes the count it took
    // them under: a different count means the data was freed and read again,
    // and those pointers are dangling. Main thread only, like every change
    // to Ready.
    uint32_t GetContentGeneration() const { return m_contentGeneration; }
    // The manager's stack level when the load was last requested.
    int32_t GetStackLevel() const { return m_stackLevel; }
    void SetStackLevel(int32_t level) { m_stackLevel = level; }
    // Either may be null (tests and tools run without them).
    EngineModules* GetEngineModules() const { return m_engineModules; }
    ResourceRequester* GetRequester() const
    {
        return m_engineModules != nullptr ? m_engineModules->resourceManager : nullptr;
    }

private:
    // The state as it was, after requesting a load when it was Unloaded.
    ResourceLoadState GetLoadStateRequestingLoad();

    uint32_t m_filenameId;
    std::atomic<ResourceLoadState> m_loadState{ResourceLoadState::Unloaded};
    EngineModules* m_engineModules;
    int32_t m_stackLevel;
    uint32_t m_contentGeneration = 0;
};
