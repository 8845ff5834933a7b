/*
 * Makes a FakeResource of whatever type is asked for and passes ownership to the caller.
 */
#include "FakeResource.h"

namespace restest
{

std::unique_ptr<ResourceObject> CreateFakeResource(ResourceType type, EngineModules* modules,
                                                   uint32_t id, int32_t level)
{
    return std::make_unique<FakeResource>(type, modules, id, level);
}

} // namespace restest
