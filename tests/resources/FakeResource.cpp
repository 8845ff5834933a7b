#include "FakeResource.h"

namespace restest
{

ResourceObject* CreateFakeResource(ResourceType type, EngineModules* modules, uint32_t id,
                                   int32_t level)
{
    return new FakeResource(type, modules, id, level);
}

} // namespace restest
