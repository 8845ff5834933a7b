#pragma once
// The node tree of a puppet file: the base class of every node kind, the
// factory and the recursive reader, and the searches over a tree.
//
// A puppet is a 2D cut-out figure: a tree of typed nodes (bones, images,
// texts, arcs, folders, skin selectors, content filters, and emitters of
// effects, sounds, lights, camera shakes and post-effect overrides). Each
// node carries the rest values that a pose starts from every frame (local
// transform, colours, value, flags) and its kind's own fields; what the kinds
// do per frame is in PuppetNodeKinds.h.
//
// Node record (little-endian), node version v:
//   uint8 v, int32 type id, [v >= 2] int32 node id, string name,
//   [v <= 2] bool visible | [v >= 3] int32 flags (bit 0 visible, 1 dynamic,
//   2 free head), transform record (PuppetTransform2D), uint32 ARGB colour,
//   [v >= 6] uint32 ARGB add colour, int32 inherit flags, [v >= 4] float
//   value, [v >= 5] two floats light parameters, [v >= 7] two floats skew,
//   the kind's block (its own version byte first), int32 child count and the
//   children.
//
// The file is outside input. A record this program cannot read in step (an
// unknown type id, a tree deeper than kMaxTreeDepth, a child count the bytes
// left cannot hold, a record cut short) refuses the whole tree: the reader
// returns null and the caller refuses the file, so no half-read tree is kept.
//
// Ownership: a node owns its children; the root is owned by its resource.
// Nodes never change after reading. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Transform2D.h"
#include "core/Vector.h"

class BinaryReader;
class QuadBatch;
class SpawnedEffectRegistry;
struct EngineModules;
struct NodePoseInfo;

// The factory keys of the file. Every other value makes no node.
enum PuppetNodeType : int32_t
{
    kPuppetNodeRoot = 1,
    kPuppetNodeBone = 2,
    kPuppetNodeImage = 3,
    kPuppetNodeCameraShake = 4,
    kPuppetNodeSound = 5,
    kPuppetNodeVisFX = 6,
    kPuppetNodeSkinSelector = 8,
    kPuppetNodeFolder = 9,
    kPuppetNodeLight = 10,
    kPuppetNodeArc = 11,
    kPuppetNodeContentFilter = 12,
    kPuppetNodeText = 13,
    kPuppetNodeChromaticAberration = 14,
    kPuppetNodeVignetteOverride = 15,
    kPuppetNodeColorGradingOverride = 16,
};

// Kind flags, a constant per kind.
enum PuppetKindFlags : uint32_t
{
    // The node takes its parent's scale as the mean of the parent's two
    // factors rather than axis by axis.
    kPuppetKindUniformScale = 1,
    // Roots, bones, selectors, folders, filters; no effect of its own.
    kPuppetKindStructural = 2,
    // Drawn: belongs in the resource's draw list.
    kPuppetKindDrawn = 4,
    // Acts every frame: draws or emits.
    kPuppetKindActs = 8,
};

// Inherit flags of a node: what it takes from its parent's state.
enum PuppetInheritFlags : uint32_t
{
    kPuppetInheritPosition = 1,
    kPuppetInheritRotation = 2,
    kPuppetInheritScale = 4,
    kPuppetInheritColor = 8,
    kPuppetInheritAddColor = 32,
};

class PuppetNode
{
public:
    // Deeper trees are refused; the readers and searches recurse.
    static constexpr int kMaxTreeDepth = 128;
    // The smallest node record a child count is checked against: version,
    // type, empty name, visible byte, a transform of its version alone,
    // colour, inherit flags, a kind's version byte and a child count.
    static constexpr int64_t kMinNodeRecordBytes = 1 + 4 + 1 + 1 + 4 + 4 + 4 + 1 + 4;

    PuppetNode(int32_t typeId, uint32_t kindFlags);
    virtual ~PuppetNode();
    PuppetNode(const PuppetNode&) = delete;
    PuppetNode& operator=(const PuppetNode&) = delete;

    // Posts the node's spawned thing for this frame. The base does nothing.
    virtual void Emit(SpawnedEffectRegistry& registry, const Matrix& world, NodePoseInfo& state);
    // Adds the node's quads to the batch. The base does nothing.
    virtual void Draw(QuadBatch& batch, const Matrix& world, NodePoseInfo& state,
                      const Color& puppetColor, const Color& overlayColor, float vertexValue);
    // True when what the node draws or spawns has finished loading (ready or
    // failed). The base is always ready.
    virtual bool IsReady();
    // Reads the kind's own block. False when it cannot be read in step.
    virtual bool Read(BinaryReader& reader, EngineModules& modules);

    // The first node in pre-order (this node, then each child's subtree in
    // child order) with that id or name hash; null when none.
    PuppetNode* FindById(int32_t id);
    PuppetNode* FindByNameHash(uint32_t nameHash);
    // IsReady of this node and every descendant, in pre-order.
    bool IsTreeReady();

    int32_t GetTypeId() const { return m_typeId; }
    uint32_t GetKindFlags() const { return m_kindFlags; }
    int32_t GetNodeId() const { return m_nodeId; }
    uint32_t GetNameHash() const { return m_nameHash; }
    const PuppetTransform2D& GetLocalTransform() const { return m_localTransform; }
    const Color& GetColor() const { return m_color; }
    const Color& GetAddColor() const { return m_addColor; }
    bool IsVisible() const { return m_visible; }
    float GetValue() const { return m_value; }
    bool IsDynamic() const { return m_dynamic; }
    bool HasFreeHead() const { return m_freeHead; }
    float GetLightParameter1() const { return m_lightParameter1; }
    float GetLightParameter2() const { return m_lightParameter2; }
    const Vector2& GetSkew() const { return m_skew; }
    uint32_t GetInheritFlags() const { return m_inheritFlags; }
    PuppetNode* GetParent() const { return m_parent; }
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    PuppetNode* GetChild(int index) const { return m_children[static_cast<size_t>(index)].get(); }

    // For building trees in memory (tests and tools): the common fields and
    // the children, as a read would set them.
    void SetNodeId(int32_t id) { m_nodeId = id; }
    void SetNameHash(uint32_t hash) { m_nameHash = hash; }
    void SetLocalTransform(const PuppetTransform2D& transform) { m_localTransform = transform; }
    void SetColor(const Color& color) { m_color = color; }
    void SetAddColor(const Color& color) { m_addColor = color; }
    void SetVisible(bool visible) { m_visible = visible; }
    void SetValue(float value) { m_value = value; }
    void SetDynamic(bool dynamic) { m_dynamic = dynamic; }
    void SetFreeHead(bool freeHead) { m_freeHead = freeHead; }
    void SetInheritFlags(uint32_t flags) { m_inheritFlags = flags; }
    PuppetNode* AddChild(std::unique_ptr<PuppetNode> child);

private:
    friend std::unique_ptr<PuppetNode> ReadPuppetNodeAt(BinaryReader& reader,
                                                        EngineModules& modules, int depth);

    int32_t m_typeId;
    uint32_t m_kindFlags;
    int32_t m_nodeId = -1;
    uint32_t m_nameHash = 0;
    PuppetTransform2D m_localTransform;
    Color m_color;
    Color m_addColor;
    bool m_visible = true;
    float m_value = 1.0f;
    bool m_dynamic = false;
    bool m_freeHead = false;
    float m_lightParameter1 = 2.0f;
    float m_lightParameter2 = 0.01f;
    Vector2 m_skew;
    uint32_t m_inheritFlags = 0;
    PuppetNode* m_parent = nullptr;
    std::vector<std::unique_ptr<PuppetNode>> m_children;
};

// A new node of that kind with its defaults, or null for an unknown type id.
std::unique_ptr<PuppetNode> CreatePuppetNode(int32_t typeId);

// Reads one node record with its whole subtree; null when the tree cannot be
// read (see the top of this file), after logging why.
std::unique_ptr<PuppetNode> ReadPuppetNode(BinaryReader& reader, EngineModules& modules);
// The same at a depth of the tree (the root is at depth 0).
std::unique_ptr<PuppetNode> ReadPuppetNodeAt(BinaryReader& reader, EngineModules& modules,
                                             int depth);
