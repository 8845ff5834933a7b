#include "resources/ResourceObject.h"

#include "resources/GameResourceManager.h"

ResourceObject::ResourceObject(EngineModules* engineModules, uint32_t filenameId,
                               int32_t stackLevel)
    : m_filenameId(filenameId), m_engineModules(engineModules), m_stackLevel(stackLevel)
{
}

int32_t ResourceObject::LoadOnLoaderThread()
{
    return kLoadStatusSucceeded;
}

bool ResourceObject::IsReady()
{
    const ResourceLoadState state = GetLoadState();
    if (state == ResourceLoadState::Unloaded && m_engineModules != nullptr &&
        m_engineModules->resourceManager != nullptr)
    {
        m_engineModules->resourceManager->RequestLoad(this);
    }
    return state == ResourceLoadState::Ready;
}

bool ResourceObject::HasFinishedLoading()
{
    const ResourceLoadState state = GetLoadState();
    if (state == ResourceLoadState::Unloaded && m_engineModules != nullptr &&
        m_engineModules->resourceManager != nullptr)
    {
        m_engineModules->resourceManager->RequestLoad(this);
    }
    return state == ResourceLoadState::Ready || state == ResourceLoadState::Failed;
}

void ResourceObject::Unload()
{
    if (m_engineModules != nullptr && m_engineModules->resourceManager != nullptr)
    {
        m_engineModules->resourceManager->ReleaseResource(this, true);
    }
    else
    {
        UnloadData();
        SetLoadState(ResourceLoadState::Unloaded);
    }
}
