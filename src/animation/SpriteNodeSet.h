#pragma once
// A sprite animation: a flat array of nodes that form a tree through parent
// indices, with a length in seconds and a play mode, and the base class of
// its nodes.
//
// Every node animates its local position, angle, scale and colour with
// keyframe curves and inherits transform and colour from its parent under
// the inherit flags in the low byte of its flags word (1 position, 2
// rotation, 4 scale, 8 colour, 16 alpha); bits 8-31 are the node's group,
// which an instance can hide. Per frame a sprite instance asks the node set,
// in this order, for the local values at a time (EvaluateLocal), the
// sprite-space values (EvaluateTransforms), the visibility of groups
// (ComputeGroupVisibility, when the hidden groups changed) and the drawing
// (BuildMatrices). The per-node arrays belong to the instance; the node set
// only reads and writes them.
//
// Node set record (little-endian): int32 version (<= 1), float length, int32
// play mode (0 loop, 1 play once and hold, other: the clock stands), int32
// node count n, n node records, then n int32 parent indices (negative: a
// root).
// Node record: int32 version (<= 3), int32 type (0-5), string name, position
// (Vector2Curve), angle (FloatCurve), scale (Vector2Curve), colour
// (ColorCurve), uint32 flags (versions below 3 force colour and alpha
// inheritance on), [version >= 2] uint32 group, then the kind's fields.
//
// The file is outside input. A node set is refused (null) for a version
// above 1, a node that cannot be created (version above 3, unknown type, a
// record cut short), a count the bytes left cannot hold, a parent index at
// or beyond the node count, or a parent chain that loops or runs deeper
// than kMaxTreeDepth; no node set with missing nodes is kept.
//
// Read-only after reading; main thread only.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "core/Color.h"
#include "core/Curve.h"
#include "core/Matrix.h"
#include "core/Transform2D.h"

class BinaryReader;
class BitArray;
class ResourceRequester;
class QuadBatch;
class SpawnedEffectRegistry;
class SpriteNodeSet;

enum SpriteNodeType : int32_t
{
    kSpriteNodeTransform = 0,
    kSpriteNodeQuad = 1,
    kSpriteNodeVisFX = 2,
    kSpriteNodeSound = 3,
    kSpriteNodePolygon = 4,
    kSpriteNodeCameraShake = 5,
};

enum SpritePlayMode : int32_t
{
    kSpritePlayLoop = 0,
    kSpritePlayOnceHold = 1,
};

// A node of transform only (type 0), and the base of every kind.
class SpriteNode
{
public:
    static constexpr int32_t kMaxVersion = 3;
    // Versions from which the record holds the group, and below which the
    // colour and alpha inheritance are forced on.
    static constexpr int32_t kGroupVersion = 2;
    static constexpr int32_t kInheritFlagsVersion = 3;
    static constexpr uint32_t kForcedColorFlags = kInheritColor | kInheritAlpha;
    static constexpr int kGroupShift = 8;

    SpriteNode() = default;
    virtual ~SpriteNode();
    SpriteNode(const SpriteNode&) = delete;
    SpriteNode& operator=(const SpriteNode&) = delete;

    // Draws the node or posts its effect; true when the node takes a depth
    // step. The base draws nothing and takes none.
    virtual bool Emit(QuadBatch& batch, SpawnedEffectRegistry& registry, const Matrix& world,
                      const Color& color, const Color& secondColor, float vertexValue, float time);
    // Reads the kind's fields after the common ones. False when they cannot
    // be read in step. The base reads nothing.
    virtual bool Read(BinaryReader& reader, ResourceRequester* requester);
    // Every resource the node draws with is Ready. The base is ready.
    virtual bool IsReady();

    Transform2D EvaluateLocalTransform(float time) const;
    Color EvaluateColor(float time) const { return m_color.Evaluate(time); }
    Transform2D EvaluateWorldTransform(float time, const Transform2D& parent) const;
    // True when the position, angle or scale curve has more than one key.
    bool IsAnimated() const;

    uint32_t GetId() const { return m_id; }
    uint32_t GetFlags() const { return m_flags; }
    TransformInheritFlags GetInheritFlags() const
    {
        return static_cast<TransformInheritFlags>(m_flags & 0xFF);
    }
    uint32_t GetGroup() const { return m_flags >> kGroupShift; }
    SpriteNode* GetParent() const { return m_parent; }
    const std::vector<SpriteNode*>& GetChildren() const { return m_children; }
    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }
    // The node's type as read (0 for a plain node).
    int32_t GetType() const { return m_type; }

    // For building node sets in memory (tests and tools).
    void SetId(uint32_t id) { m_id = id; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    Vector2Curve& GetPositionCurve() { return m_position; }
    FloatCurve& GetAngleCurve() { return m_angle; }
    Vector2Curve& GetScaleCurve() { return m_scale; }
    ColorCurve& GetColorCurve() { return m_color; }

private:
    friend std::unique_ptr<SpriteNode> CreateSpriteNode(BinaryReader& reader,
                                                        ResourceRequester* requester);
    friend std::unique_ptr<SpriteNodeSet> CreateSpriteNodeSet(BinaryReader& reader,
                                                              ResourceRequester* requester);
    friend class SpriteNodeSet;

    uint32_t m_id = 0;
    Vector2Curve m_position;
    FloatCurve m_angle;
    Vector2Curve m_scale;
    ColorCurve m_color;
    uint32_t m_flags = kInheritAll;
    SpriteNode* m_parent = nullptr;
    std::vector<SpriteNode*> m_children;
    int32_t m_index = 0;
    int32_t m_type = 0;
};

class SpriteNodeSet
{
public:
    static constexpr int32_t kMaxVersion = 1;
    // Parent chains longer than this are refused: transforms compose
    // recursively.
    static constexpr int kMaxTreeDepth = 128;
    // The smallest node record and its parent index: version, type, an empty
    // name, four curve headers, the flags and the index.
    static constexpr int64_t kMinNodeBytes = 4 + 4 + 1 + 4 * 4 + 4 + 4;

    SpriteNodeSet() = default;
    ~SpriteNodeSet();
    SpriteNodeSet(const SpriteNodeSet&) = delete;
    SpriteNodeSet& operator=(const SpriteNodeSet&) = delete;

    // The first node with that id; -1 when none.
    int FindNodeIndex(uint32_t id) const;
    bool AreNodesReady() const;

    // Local transform and colour of every node at `time`.
    void EvaluateLocal(float time, std::vector<Transform2D>& transforms,
                       std::vector<Color>& colours) const;
    // Local values into sprite-space ones, in place: roots combine with
    // `root`, children with their parent, depth first; a node whose override
    // bit is set takes its override as its sprite-space transform (its
    // children still combine with it). Colours multiply down under flags 8
    // (red, green, blue) and 16 (alpha).
    void EvaluateTransforms(const Transform2D& root, std::vector<Transform2D>& transforms,
                            std::vector<Color>& colours, const BitArray& overrideBits,
                            const std::vector<Transform2D>& overrides) const;
    // Visible bit i = node i's group is not hidden (per node: a hidden node's
    // children of other groups still show). Grows the bits to the node count.
    void ComputeGroupVisibility(const std::set<uint32_t>& hiddenGroups, BitArray& visible) const;
    // Emits every visible node in index order with its matrix (node matrix at
    // the current depth, times `world`) and colour (times `tint`); nodes that
    // draw take depth steps of kDepthStep.
    void BuildMatrices(QuadBatch& batch, SpawnedEffectRegistry& registry, const Matrix& world,
                       const std::vector<Transform2D>& transforms,
                       const std::vector<Color>& colours, const BitArray& visible,
                       const Color& tint, const Color& secondColor, float vertexValue,
                       float time) const;

    // Beside the per-frame path: the local transforms of the animated nodes
    // (every node when forced), and the world transforms of a subtree without
    // overrides or colours.
    void EvaluateAnimatedLocals(float time, std::vector<Transform2D>& transforms, bool force) const;
    void EvaluateWorldRecursive(float time, const SpriteNode& node, const Transform2D& parent,
                                std::vector<Transform2D>& transforms) const;

    float GetLength() const { return m_length; }
    int32_t GetPlayMode() const { return m_playMode; }
    int GetNodeCount() const { return static_cast<int>(m_nodes.size()); }
    SpriteNode* GetNode(int index) const { return m_nodes[static_cast<size_t>(index)].get(); }

    // For building node sets in memory (tests and tools): appends the node
    // with its index; `parent` -1 for a root.
    SpriteNode* AddNode(std::unique_ptr<SpriteNode> node, int parent);
    void SetLength(float length) { m_length = length; }
    void SetPlayMode(int32_t mode) { m_playMode = mode; }

    static constexpr float kDepthStep = 0.001f;

private:
    friend std::unique_ptr<SpriteNodeSet> CreateSpriteNodeSet(BinaryReader& reader,
                                                              ResourceRequester* requester);
    void Visit(int index, int parent, std::vector<Transform2D>& transforms,
               std::vector<Color>& colours, const BitArray& overrideBits,
               const std::vector<Transform2D>& overrides) const;
    bool ChainsAreBounded() const;

    std::vector<std::unique_ptr<SpriteNode>> m_nodes;
    float m_length = 1.0f;
    int32_t m_playMode = kSpritePlayLoop;
};

// One node record; null when it is refused (see the top of this file).
std::unique_ptr<SpriteNode> CreateSpriteNode(BinaryReader& reader, ResourceRequester* requester);
// A new node of the type, unread; null for a type that names none.
std::unique_ptr<SpriteNode> ConstructSpriteNode(int32_t type);
// One node set record; null when it is refused.
std::unique_ptr<SpriteNodeSet> CreateSpriteNodeSet(BinaryReader& reader,
                                                   ResourceRequester* requester);
