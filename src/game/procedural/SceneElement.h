#pragma once
// Hand-placed scenery: a tree of scene elements, read with a chunk template
// or a background layer, then spawned into a procedural result object, asked
// for the entities it places, or asked for the resources it needs.
//
// Transforms do not accumulate down the tree: every element is placed with
// its own transform times the spawn context's matrix. Folders group and
// filter by the voyage's difficulty, progress and progress masks. Random
// numbers are drawn from the context's generator depth first in child order,
// so the same seed and the same tree give the same scenery on every machine.
//
// Element record: byte record version (5), int32 type id, 16 floats (the
// local transform, row by row), int32 axis mode, the kind's body (a version
// byte first), int32 child count and the child records, int32 layer. A
// refused record (another version, an unknown type, nesting deeper than
// RecordReadState::kMaxDepth) ends the read of the file there; a child
// count that cannot fit in the bytes left fails the reader.
//
// Trees are built once and never change; spawning only advances the
// context's generator and adds to the result. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Rng.h"
#include "core/Vector.h"
#include "render/ObjectId.h"

class BinaryReader;
class EntityTemplate;
class IProceduralResult;
class ITemplateLoader;
class RecordReadState;
class RenderBuffer;

// What travels down a tree while it is spawned. The owner fills what it
// knows before spawning.
struct SceneSpawnContext
{
    explicit SceneSpawnContext(uint32_t seed) : rng(seed), seed(seed) {}

    // The placement of the whole tree (a chunk's position; the identity for
    // a background layer), applied after each element's own transform.
    Matrix matrix;
    Rng rng;
    uint32_t seed;
    // The second colour of images and puppets.
    Color tint;
    uint32_t difficulty = 1;
    uint32_t progress = 1;
    // Only entity elements read it: replicated entities are placed by the
    // host alone.
    bool host = false;
    // The joined players' progress bits for difficulty 1 and for the
    // voyage's own difficulty.
    uint64_t progressMask0 = 0;
    uint64_t progressMask1 = 0;
};

struct EntityPlacement
{
    const EntityTemplate* entityTemplate = nullptr;
    Vector3 position;
};

// Type ids as files store them; GetKind answers differently for two kinds.
struct SceneElementType
{
    enum : int32_t
    {
        Puppet = 0,
        Image = 1,
        Model = 2,
        VisFX = 3,
        Sound = 4,
        Light = 5,
        Procedural = 50,
        Entity = 51,
        LightShaft = 52,
        Folder = 100,
    };
};

class SceneElement
{
public:
    static constexpr int32_t kRecordVersion = 5;

    SceneElement() = default;
    virtual ~SceneElement();
    SceneElement(const SceneElement&) = delete;
    SceneElement& operator=(const SceneElement&) = delete;

    // Adds this element's visual to the result. Base: every child's Spawn.
    virtual void Spawn(SceneSpawnContext& context, IProceduralResult& result) const;
    // Appends the entities the subtree places. Base: every child's.
    virtual void CollectEntities(SceneSpawnContext& context,
                                 std::vector<EntityPlacement>& placements) const;
    // Preloads what the subtree needs. Base: every child's.
    virtual void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                 ITemplateLoader* extra) const;
    virtual int32_t GetKind() const = 0;
    // Reads the kind's body, starting with its version byte; a version the
    // kind does not accept leaves its defaults.
    virtual void Load(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state) = 0;

    // The local transform and the placement transform it gives with that
    // axis mode: 0 turns the element a quarter about X first, 2 also a
    // quarter about Z before that, any other mode leaves it.
    void SetTransform(const Matrix& local, int32_t axisMode);
    const Matrix& GetLocalTransform() const { return m_local; }
    const Matrix& GetPlacementTransform() const { return m_placement; }
    int32_t GetAxisMode() const { return m_axisMode; }
    // The draw layer of the element's visual; as the file holds it.
    int32_t layer = 0;

    const std::vector<std::unique_ptr<SceneElement>>& GetChildren() const { return m_children; }
    void AddChild(std::unique_ptr<SceneElement> child);

protected:
    void SpawnChildren(SceneSpawnContext& context, IProceduralResult& result) const;
    void CollectChildEntities(SceneSpawnContext& context,
                              std::vector<EntityPlacement>& placements) const;
    void CollectChildPreloads(ObjectId batch, RenderBuffer& buffer, ITemplateLoader* extra) const;
    // The placement transform times the context's matrix.
    Matrix WorldTransform(const SceneSpawnContext& context) const;

private:
    Matrix m_local;
    Matrix m_placement;
    int32_t m_axisMode = 1;
    std::vector<std::unique_ptr<SceneElement>> m_children;
};

// Groups and filters: its subtree spawns and places entities only while the
// context's difficulty and progress lie in its ranges and the chosen progress
// mask holds every required bit. Preloads ignore the filter. Body: version
// byte 3 to 6, a name (dropped), the four range bounds; version 4 two 32-bit
// and versions 5 and 6 two 64-bit required bit sets; version 6 the use-mask-1
// byte.
class SceneElementFolder : public SceneElement
{
public:
    void Spawn(SceneSpawnContext& context, IProceduralResult& result) const override;
    void CollectEntities(SceneSpawnContext& context,
                         std::vector<EntityPlacement>& placements) const override;
    int32_t GetKind() const override { return SceneElementType::Folder; }
    void Load(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state) override;
    bool Passes(const SceneSpawnContext& context) const;

    uint32_t minDifficulty = 1;
    uint32_t maxDifficulty = 15;
    uint32_t minProgress = 1;
    uint32_t maxProgress = 15;
    uint64_t requiredBits0 = 0;
    uint64_t requiredBits1 = 0;
    // Set: the required bits are tested against progress mask 1, else 0.
    bool useMask1 = true;
};

// The holder of one tree; a new holder has an empty folder as its root.
class SceneElementTree
{
public:
    static constexpr int32_t kVersion = 2;

    SceneElementTree();
    ~SceneElementTree();
    SceneElementTree(const SceneElementTree&) = delete;
    SceneElementTree& operator=(const SceneElementTree&) = delete;

    // A version byte (2), then the root record, which replaces the root (a
    // refused root record leaves none). Another version keeps the tree as it
    // was. False when the read stopped at a refused record (the tree version
    // included): the caller reads nothing more of the file.
    bool Read(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state);
    void Spawn(SceneSpawnContext& context, IProceduralResult& result) const;
    void CollectEntities(SceneSpawnContext& context,
                         std::vector<EntityPlacement>& placements) const;
    void Preload(ObjectId batch, RenderBuffer& buffer, ITemplateLoader* extra) const;

    const SceneElement* GetRoot() const { return m_root.get(); }

private:
    std::unique_ptr<SceneElement> m_root;
};

// A new element of the kind with its defaults, or null for an unknown id.
std::unique_ptr<SceneElement> CreateSceneElement(int32_t type);
// One element record with its subtree; null when the record is refused
// (which stops the state) or the state has stopped already.
std::unique_ptr<SceneElement> ReadSceneElementTree(BinaryReader& reader, ITemplateLoader& loader,
                                                   RecordReadState& state);
