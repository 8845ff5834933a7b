#pragma once
// The content of a sprite resource: its named node sets (the sprite's
// animations). The resource (resources/SpriteResource.h) owns it;
// RegisterAnimationResources makes every sprite resource build one.
//
// File (little-endian): int32 version (<= 1), int32 set count, and per set a
// string name (filed under its name hash; a later set of the same name takes
// the entry) and a node set record (SpriteNodeSet.h). A count of 0 or less
// loads a ready sprite without node sets.
//
// The file is outside input: a version above 1, a set count the bytes left
// cannot hold, or a node set that is refused fails the load, and nothing read
// before the failure is kept. Quad frames and trigger nodes ask the requester
// for their textures and effects while they are read.
//
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>

#include "animation/SpriteNodeSet.h"
#include "resources/SpriteResource.h"

class SpriteData : public SpriteContent
{
public:
    static constexpr int32_t kMaxVersion = 1;
    // The smallest set entry: an empty name and the node set's header.
    static constexpr int64_t kMinSetBytes = 1 + 4 + 4 + 4 + 4;

    SpriteData() = default;
    ~SpriteData() override;

    bool Read(BinaryReader& reader, EngineModules* modules) override;
    // Deletes every node set; the textures and effects stay in the cache.
    void Unload() override;
    // Every node of every node set is ready, in map order.
    bool IsReady() override;

    // Null for hash 0 and for a name the file did not hold.
    SpriteNodeSet* FindNodeSet(uint32_t nameHash) const;
    // The largest node count over the node sets; 0 without any.
    int GetMaxNodeCount() const;
    const std::map<uint32_t, std::unique_ptr<SpriteNodeSet>>& GetNodeSets() const
    {
        return m_nodeSets;
    }

    // For building sprites in memory (tests and tools).
    void AddNodeSet(uint32_t nameHash, std::unique_ptr<SpriteNodeSet> set)
    {
        m_nodeSets[nameHash] = std::move(set);
    }

private:
    std::map<uint32_t, std::unique_ptr<SpriteNodeSet>> m_nodeSets;
};

// Every sprite resource's content is one.
std::unique_ptr<SpriteContent> CreateSpriteData();
// The content of a sprite resource; null before its first read (or for a
// content of another kind).
SpriteData* GetSpriteData(const SpriteResource* resource);
