#pragma once
// A resource kind whose load steps the test scripts: ReadFile answers the
// next queued result (ReadDone when none is queued), the loader step answers
// `threadStatus`, optionally waiting for the test to open a gate first, and
// the dependency test answers `dependenciesReady` (and, with `dependsOn`,
// whether that resource is Ready).
#include <atomic>
#include <deque>
#include <memory>

#include "core/Thread.h"
#include "resources/GameResourceManager.h"

namespace restest
{

class FakeResource : public ResourceObject
{
public:
    FakeResource(ResourceType type, EngineModules* modules, uint32_t id, int32_t level)
        : ResourceObject(modules, id, level), type(type)
    {
    }

    ResourceType GetType() const override { return type; }
    bool AreDependenciesReady() override
    {
        return dependenciesReady && (dependsOn == nullptr || dependsOn->IsReady());
    }
    void UnloadData() override { ++unloads; }
    ReadFileResult ReadFile() override
    {
        ++reads;
        if (results.empty())
        {
            return ReadFileResult::ReadDone;
        }
        const ReadFileResult result = results.front();
        if (results.size() > 1 || result != ReadFileResult::NotYet || !stickyNotYet)
        {
            results.pop_front();
        }
        return result;
    }
    int32_t LoadOnLoaderThread() override
    {
        entered.Signal();
        if (holdOnThread)
        {
            gate.Wait(5000);
        }
        ++threadLoads;
        return threadStatus;
    }

    ResourceType type;
    std::deque<ReadFileResult> results;
    bool stickyNotYet = false; // a lone NotYet stays for ever
    bool dependenciesReady = true;
    ResourceObject* dependsOn = nullptr; // also waits until this one is Ready
    int32_t threadStatus = kLoadStatusSucceeded;
    bool holdOnThread = false;
    WaitEvent entered;
    WaitEvent gate;
    int unloads = 0;
    int reads = 0;
    std::atomic<int> threadLoads{0};
};

// A factory of FakeResources of every type.
std::unique_ptr<ResourceObject> CreateFakeResource(ResourceType type, EngineModules* modules,
                                                   uint32_t id, int32_t level);

} // namespace restest
