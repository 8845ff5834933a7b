#pragma once
// How puppet and sprite nodes ask for the resources they draw with or spawn
// while they are read: the cached (or new, queued) object of the filename id,
// of the class that goes with the type. Null for id 0, without a requester,
// or when the id is cached under another type.
#include <cstdint>

#include "resources/EngineModules.h"
#include "resources/ResourceObject.h"

template <class Resource>
Resource* RequestResource(ResourceRequester* requester, ResourceType type, uint32_t filenameId)
{
    if (requester == nullptr || filenameId == 0)
    {
        return nullptr;
    }
    ResourceObject* resource = requester->GetResource(type, filenameId);
    if (resource == nullptr || resource->GetType() != type)
    {
        return nullptr;
    }
    return static_cast<Resource*>(resource);
}

template <class Resource>
Resource* RequestResource(EngineModules& modules, ResourceType type, uint32_t filenameId)
{
    return RequestResource<Resource>(modules.resourceManager, type, filenameId);
}

// Ready or failed, or no resource at all: nothing to wait for.
inline bool HasFinishedLoadingOrAbsent(ResourceObject* resource)
{
    return resource == nullptr || resource->HasFinishedLoading();
}
