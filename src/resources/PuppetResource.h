#pragma once
// A puppet file as a resource (type 6): the node tree, the named animations,
// the nodes in drawing order, the default skin of every skin selector and
// the puppet's bounds, shared by every instance of the puppet.
//
// The puppet itself is built by the animation subsystem, which registers its
// PuppetContent factory at start-up (ContentResource.h). Its readiness
// (every texture, font and effect its nodes name has finished loading,
// failed ones included) is the resource's dependency test. UnloadData frees
// the tree, animations and draw list but keeps the default skins and bounds,
// so a reload finds them again.
//
// Main thread only.
#include <cstdint>

#include "resources/ContentResource.h"

class BinaryReader;

// The parsed puppet of one file, implemented by the animation subsystem.
class PuppetContent
{
public:
    virtual ~PuppetContent() = default;
    // Reads the whole file from the reader's position, asking the modules'
    // requester (either may be null) for what its nodes draw and spawn.
    // False refuses the file; then nothing of it is kept.
    virtual bool Read(BinaryReader& reader, EngineModules* modules) = 0;
    // Frees what a reload reads again; keeps the default skins and bounds.
    virtual void Unload() = 0;
    // Every node's resources have finished loading (ready or failed).
    virtual bool IsReady() = 0;
};

class PuppetResource : public ContentResource<PuppetContent, ResourceType::Puppet>
{
public:
    using ContentResource::ContentResource;
};
