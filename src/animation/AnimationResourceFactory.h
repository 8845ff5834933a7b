#pragma once
// Puppet and sprite resources read their files through contents this
// library builds. RegisterAnimationResources makes every puppet and sprite
// resource do so; call it once at start-up, before any loads.
//
// CreateAnimationResourceObject is a resource factory for the manager that
// builds puppet (6) and sprite (5) resources and takes every other kind from
// the resource library's own factory; it registers the contents itself.
#include <cstdint>
#include <memory>

#include "resources/ResourceObject.h"

void RegisterAnimationResources();

std::unique_ptr<ResourceObject> CreateAnimationResourceObject(ResourceType type,
                                                              EngineModules* engineModules,
                                                              uint32_t filenameId,
                                                              int32_t stackLevel);
