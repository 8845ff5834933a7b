#pragma once
// Constructs the resource class of a type. The manager calls it through a
// function pointer so tests can substitute their own kinds.
// A constructor must not ask the manager for resources (see
// ResourceRequester).
#include <cstdint>
#include <memory>

#include "resources/ResourceObject.h"

using ResourceFactoryFunction = std::unique_ptr<ResourceObject> (*)(ResourceType type,
                                                                    EngineModules* engineModules,
                                                                    uint32_t filenameId,
                                                                    int32_t stackLevel);

// A new object of the class of `type`, or null for a type without a class
// (outside 0-7, or a kind not built into this program).
std::unique_ptr<ResourceObject> CreateResourceObject(ResourceType type,
                                                     EngineModules* engineModules,
                                                     uint32_t filenameId, int32_t stackLevel);
