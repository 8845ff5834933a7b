/*
 * Holds the behaviour resources share: asking whether one is ready also requests its load, and
 * unloading goes through the requester if there is one.
 */
#include "resources/ResourceObject.h"

ResourceObject::ResourceObject(EngineModules* engineModules, uint32_t filenameId,
                               int32_t stackLevel)
    : m_filenameId(filenameId), m_engineModules(engineModules), m_stackLevel(stackLevel)
{
}

int32_t ResourceObject::LoadOnLoaderThread()
{
    return kLoadStatusSucceeded;
}

ResourceLoadState ResourceObject::GetLoadStateRequestingLoad()
{
    const ResourceLoadState state = GetLoadState();
    ResourceRequester* requester = GetRequester();
    if (state == ResourceLoadState::Unloaded && requester != nullptr)
    {
        requester->RequestLoad(this);
    }
    // This is the state from before the request, so an Unloaded object counts as not ready in this
    // call even if it has just been queued. Callers have to ask again later.
    return state;
}

bool ResourceObject::IsReady()
{
    return GetLoadStateRequestingLoad() == ResourceLoadState::Ready;
}

bool ResourceObject::HasFinishedLoading()
{
    const ResourceLoadState state = GetLoadStateRequestingLoad();
    return state == ResourceLoadState::Ready || state == ResourceLoadState::Failed;
}

void ResourceObject::Unload()
{
    if (ResourceRequester* requester = GetRequester())
    {
        requester->ReleaseResource(this, true);
    }
    else
    {
        UnloadData();
        SetLoadState(ResourceLoadState::Unloaded);
    }
}
