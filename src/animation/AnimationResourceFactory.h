#pragma once
// The resource factory of a program that draws puppets and sprites: puppet
// (6) and sprite (5) resources, which this library reads, and every other
// kind from the resource library's own factory. The engine hands it to its
// GameResourceManager.
#include <cstdint>

#include "resources/ResourceObject.h"

ResourceObject* CreateAnimationResourceObject(ResourceType type, EngineModules* engineModules,
                                              uint32_t filenameId, int32_t stackLevel);
