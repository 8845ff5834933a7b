#pragma once
// A sprite file as a resource (type 5): a table of named node sets (the
// sprite's animations), ready once every node of every node set is (that is,
// once every quad frame's texture is Ready).
//
// The node sets are built by the animation subsystem, which registers its
// SpriteContent factory at start-up (ContentResource.h). UnloadData deletes
// every node set (the textures and effects they named stay in the manager's
// cache); a reload reads the file again.
//
// Main thread only.
#include <cstdint>

#include "resources/ContentResource.h"

class BinaryReader;

// The parsed node sets of one file, implemented by the animation subsystem.
class SpriteContent
{
public:
    virtual ~SpriteContent() = default;
    // Reads the whole file from the reader's position, asking the modules'
    // requester (either may be null) for textures and effects. False refuses
    // the file; then nothing of it is kept.
    virtual bool Read(BinaryReader& reader, EngineModules* modules) = 0;
    // Deletes every node set.
    virtual void Unload() = 0;
    // Every node of every node set is ready.
    virtual bool IsReady() = 0;
};

class SpriteResource : public ContentResource<SpriteContent, ResourceType::Sprite>
{
public:
    using ContentResource::ContentResource;
};
