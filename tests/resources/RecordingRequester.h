#pragma once
// A resource requester that records what resources ask of it and hands out
// nothing: for checking when and what a resource requests without a
// manager behind it.
#include <cstdint>
#include <utility>
#include <vector>

#include "resources/ResourceObject.h"

namespace restest
{

class RecordingRequester : public ResourceRequester
{
public:
    ResourceObject* GetResource(ResourceType type, uint32_t filenameId) override
    {
        requests.emplace_back(type, filenameId);
        return nullptr;
    }
    void RequestLoad(ResourceObject* resource) override { loads.push_back(resource); }
    void ReleaseResource(ResourceObject* resource, bool /*fromBatches*/) override
    {
        releases.push_back(resource);
    }
    int32_t GetCurrentStackLevel() const override { return stackLevel; }

    std::vector<std::pair<ResourceType, uint32_t>> requests;
    std::vector<ResourceObject*> loads;
    std::vector<ResourceObject*> releases;
    int32_t stackLevel = 0;
};

} // namespace restest
