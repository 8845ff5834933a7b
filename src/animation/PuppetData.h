#pragma once
// The content of a puppet resource: the node tree, the named animations, the
// nodes in drawing order, the default skin of every skin selector and the
// puppet's bounding box, shared by every instance of the puppet. The
// resource (resources/PuppetResource.h) owns it; RegisterAnimationResources
// makes every puppet resource build one.
//
// File (little-endian), file version f (every value is accepted):
//   int32 f, the root node record (PuppetNode.h), int32 n and n x {string
//   name, animation record (PuppetAnimation.h)}, [f >= 2] int32 k and k node
//   ids drawn first, [f >= 3] int32 s and s skin selector entries, [f >= 4]
//   the bounds (min, max: three floats each). Bytes after that are ignored.
// Skin selector entry: string selector name, [f >= 5] int32 default index,
//   int32 c and c skin names; only the name at the default index is kept
//   (none when it is -1 or outside the names).
//
// The draw list holds the nodes the file names, in its order (duplicates
// kept, unknown ids skipped), then every other drawn node (images, arcs,
// texts) in stack order: a pre-order walk that takes children from the last
// to the first.
//
// The file is outside input. Anything that cannot be read in step (see
// PuppetNode.h and PuppetAnimation.h), a count the bytes left cannot hold or
// a file cut short refuses the load (the resource fails) and keeps nothing
// of it.
//
// Main thread only: the resource reads it in the manager's LoadPending;
// instances read it in the render step once the resource is Ready.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "animation/PuppetAnimation.h"
#include "animation/PuppetNode.h"
#include "animation/SkinMap.h"
#include "render/BoundingBox.h"
#include "resources/PuppetResource.h"

class BinaryReader;

class PuppetData : public PuppetContent
{
public:
    static constexpr int32_t kDrawListVersion = 2;
    static constexpr int32_t kSkinSelectorVersion = 3;
    static constexpr int32_t kBoundsVersion = 4;
    static constexpr int32_t kDefaultSkinIndexVersion = 5;
    // The smallest skin selector entry: an empty name and a count.
    static constexpr int64_t kMinSkinSelectorBytes = 1 + 4;

    PuppetData() = default;
    ~PuppetData() override;

    // Reads a whole puppet file. False, with nothing of it kept, when it is
    // refused. The default skins of earlier reads stay.
    bool Read(BinaryReader& reader, EngineModules* modules) override;
    // Frees the tree, the animations and the draw list; the default skins and
    // the bounds stay (a reload gives them the same values again).
    void Unload() override;
    // Every node's textures, fonts and effects have finished loading; false
    // without a tree.
    bool IsReady() override;

    // Searches of a loaded puppet; null without a tree.
    PuppetAnimation* FindAnimation(uint32_t nameHash) const;
    PuppetNode* FindNodeById(int32_t id) const;
    PuppetNode* FindNodeByNameHash(uint32_t nameHash) const;

    PuppetNode* GetRoot() const { return m_root.get(); }
    const BoundingBox& GetBounds() const { return m_bounds; }
    const std::map<uint32_t, std::unique_ptr<PuppetAnimation>>& GetAnimations() const
    {
        return m_animations;
    }
    const std::vector<PuppetNode*>& GetDrawList() const { return m_drawList; }
    const SkinMap& GetDefaultSkins() const { return m_defaultSkins; }

    // For building puppets in memory (tests and tools): a tree and its
    // animations as a read would leave them, draw list completed.
    void SetTree(std::unique_ptr<PuppetNode> root,
                 std::map<uint32_t, std::unique_ptr<PuppetAnimation>> animations);
    SkinMap& GetDefaultSkins() { return m_defaultSkins; }

private:
    bool ReadContent(BinaryReader& reader, EngineModules& modules, SkinMap& defaultSkins);
    void CompleteDrawList();

    std::unique_ptr<PuppetNode> m_root;
    BoundingBox m_bounds;
    std::map<uint32_t, std::unique_ptr<PuppetAnimation>> m_animations;
    std::vector<PuppetNode*> m_drawList;
    SkinMap m_defaultSkins;
};

// Every puppet resource's content is one.
std::unique_ptr<PuppetContent> CreatePuppetData();
// The content of a puppet resource; null before its first read (or for a
// content of another kind).
PuppetData* GetPuppetData(const PuppetResource* resource);
