#pragma once
// Loading in a test until what it asked for has settled. Header only: the
// suites that load resources link the resources library, the support
// library does not.
#include <chrono>
#include <vector>

#include "core/Thread.h"
#include "resources/GameResourceManager.h"

namespace fjtest
{

// Runs the manager's loading until every resource of `wanted` is Ready or
// Failed. Archive reads and the loader thread take their own time: a read
// still under way leaves its resource queued, and a pass of the manager then
// does nothing. So the loop counts wall time, not passes: while anything is
// on its way (queued or on the loader thread) it sleeps a millisecond and
// goes on, for at most `limit`. After a hundred passes with nothing on its
// way it stops, as nothing more will come. Returns whether everything
// settled.
inline bool SettleLoads(GameResourceManager& manager, RenderThreadEventList& events,
                        const std::vector<ResourceObject*>& wanted,
                        std::chrono::seconds limit = std::chrono::seconds(120))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int idlePasses = 0;
    for (;;)
    {
        manager.LoadPending(1.0f, events);
        bool settled = true;
        for (const ResourceObject* resource : wanted)
        {
            settled = settled && (resource->IsInLoadState(ResourceLoadState::Ready) ||
                                  resource->IsInLoadState(ResourceLoadState::Failed));
        }
        if (settled)
        {
            return true;
        }
        bool onItsWay = !manager.GetLoadQueue().empty();
        for (const auto& [id, resource] : manager.GetCache())
        {
            onItsWay = onItsWay || resource->IsInLoadState(ResourceLoadState::LoadingOnThread) ||
                       resource->IsInLoadState(ResourceLoadState::Queued);
        }
        idlePasses = onItsWay ? 0 : idlePasses + 1;
        if (idlePasses > 100 || std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        if (onItsWay)
        {
            Thread::Sleep(1);
        }
    }
}

} // namespace fjtest
