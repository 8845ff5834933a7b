#pragma once
// An attack pattern: a small authored scene that bosses, level objects and
// combos start at an entity's position. The template (kind 10, one per
// ".attackpattern" file, loaded and cached by the template loader) is a
// tree of nodes (puppets, area attacks, entity spawners, colour-grading and
// vignette overrides, transform groups) and named timelines that drive the
// nodes' properties. Running patterns are built from it and never change it.
//
// File (little-endian): int32 base field, uint8 version (3), the root node
// record, int32 timeline count, timelines {string name, timeline record},
// bool blocking, bool follow camera. A node record: uint8 version (0 or 1),
// int32 kind, int32 id, string name, property bag, the kind's body, int32
// child count, child records.
//
// A refused record (a version or kind outside the tables, a property type
// tag or track id outside them, a count the bytes left cannot hold, a tree
// nested deeper than AttackPatternReadStatus::kMaxDepth, or data that ends
// early) ends the read of the file there with one log line naming it; the
// nodes and timelines read completely before it stay, and the refused
// record itself is dropped. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "game/levels/AttackPatternTimeline.h"
#include "game/objects/GameTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/objects/WeightedTemplates.h"
#include "game/simulation/AreaAttackDescription.h"

class AttackPatternNodeInstance;

// The node kinds; the value is the kind id in the file.
struct AttackPatternNodeKind
{
    enum : int32_t
    {
        Root = 1,
        Folder = 2,
        Puppet = 3,
        StaticTransform = 4,
        ColorGrading = 5,
        AreaAttack = 10,
        SpawnEntity = 11,
        Vignette = 12,
    };
};

class AttackPatternNode
{
public:
    virtual ~AttackPatternNode() = default;
    AttackPatternNode(const AttackPatternNode&) = delete;
    AttackPatternNode& operator=(const AttackPatternNode&) = delete;

    // A new instance of the kind under `parent` (the instance of the nearest
    // ancestor that has one, or null); null for a kind without instances.
    virtual std::unique_ptr<AttackPatternNodeInstance>
    CreateInstance(AttackPatternNodeInstance* parent) const;
    // Reads the kind's body; false, with the refusal in `status`, when it is
    // refused or cut short.
    virtual bool Load(BinaryReader& reader, ITemplateLoader& loader,
                      AttackPatternReadStatus& status);

    int32_t GetKind() const { return m_kind; }
    int32_t GetId() const { return id; }
    const AttackPatternNode* GetParent() const { return m_parent; }
    const std::vector<std::unique_ptr<AttackPatternNode>>& GetChildren() const
    {
        return m_children;
    }
    // Appends `child` (null is ignored) and makes this node its parent.
    void AddChild(std::unique_ptr<AttackPatternNode> child);

    // The node's property defaults: the kind's, then the file's.
    AttackPatternNodeProperties properties;
    int32_t id = -1;
    uint32_t nameHash = 0;

protected:
    explicit AttackPatternNode(int32_t kind);

private:
    int32_t m_kind;
    const AttackPatternNode* m_parent = nullptr;
    std::vector<std::unique_ptr<AttackPatternNode>> m_children;
};

// Kinds that carry a transform only.
class AttackPatternNodeRoot : public AttackPatternNode
{
public:
    AttackPatternNodeRoot() : AttackPatternNode(AttackPatternNodeKind::Root) {}
    std::unique_ptr<AttackPatternNodeInstance>
    CreateInstance(AttackPatternNodeInstance* parent) const override;
};

class AttackPatternNodeStaticTransform : public AttackPatternNode
{
public:
    AttackPatternNodeStaticTransform() : AttackPatternNode(AttackPatternNodeKind::StaticTransform)
    {
    }
    std::unique_ptr<AttackPatternNodeInstance>
    CreateInstance(AttackPatternNodeInstance* parent) const override;
};

// Groups nodes; it has no instance, so its children hang on its nearest
// ancestor that has one.
class AttackPatternNodeFolder : public AttackPatternNode
{
public:
    AttackPatternNodeFolder() : AttackPatternNode(AttackPatternNodeKind::Folder) {}
};

class AttackPatternNodePuppet : public AttackPatternNode
{
public:
    static constexpr int32_t kBodyVersion = 2;
    static constexpr int32_t kMaxSkinChoiceVersion = 1;

    struct SkinChoice
    {
        uint32_t selector = 0;
        float probability = 0.0f;
        std::vector<uint32_t> skins;
    };

    AttackPatternNodePuppet();
    std::unique_ptr<AttackPatternNodeInstance>
    CreateInstance(AttackPatternNodeInstance* parent) const override;
    bool Load(BinaryReader& reader, ITemplateLoader& loader,
              AttackPatternReadStatus& status) override;

    uint32_t puppet = 0;
    uint32_t animation = kAnimIdle;
    int32_t playMode = 0;
    // 1 places the puppet as an entity visual, facing the camera.
    uint8_t visualMode = 1;
    std::vector<SkinChoice> skinChoices;
};

class AttackPatternNodeColorGrading : public AttackPatternNode
{
public:
    AttackPatternNodeColorGrading() : AttackPatternNode(AttackPatternNodeKind::ColorGrading) {}
    std::unique_ptr<AttackPatternNodeInstance>
    CreateInstance(AttackPatternNodeInstance* parent) const override;
    bool Load(BinaryReader& reader, ITemplateLoader& loader,
              AttackPatternReadStatus& status) override;

    uint32_t table = 0;
};

class AttackPatternNodeAreaAttack : public AttackPatternNode
{
public:
    AttackPatternNodeAreaAttack();
    std::unique_ptr<AttackPatternNodeInstance>
    CreateInstance(AttackPatternNodeInstance* parent) const override;
    bool Load(BinaryReader& reader, ITemplateLoader& loader,
              AttackPatternReadStatus& status) override;

    AreaAttackDescription attack;
    bool sameFacing = false;
};

class AttackPatternNodeSpawnEntity : public AttackPatternNode
{
public:
    static constexpr int32_t kBodyVersion = 2;
    // Weights are divided by their sum, raised to this.
    static constexpr float kMinWeightSum = 0.001f;

    AttackPatternNodeSpawnEntity();
    std::unique_ptr<AttackPatternNodeInstance>
    CreateInstance(AttackPatternNodeInstance* parent) const override;
    bool Load(BinaryReader& reader, ITemplateLoader& loader,
              AttackPatternReadStatus& status) override;

    std::vector<WeightedEntityTemplate> entities;
    bool sameFacing = false;
};

class AttackPatternNodeVignette : public AttackPatternNode
{
public:
    AttackPatternNodeVignette() : AttackPatternNode(AttackPatternNodeKind::Vignette) {}
    std::unique_ptr<AttackPatternNodeInstance>
    CreateInstance(AttackPatternNodeInstance* parent) const override;
    bool Load(BinaryReader& reader, ITemplateLoader& loader,
              AttackPatternReadStatus& status) override;

    float radius = 0.7f;
    float softness = 0.4f;
    float opacity = 0.4f;
};

// A new node of the kind with its defaults, or null for another id.
std::unique_ptr<AttackPatternNode> CreateAttackPatternNode(int32_t kind);
// One node record with its subtree at nesting depth `depth`; null, with the
// refusal in `status`, when the record is refused (children read before a
// refusal below stay attached).
std::unique_ptr<AttackPatternNode> ReadAttackPatternNode(BinaryReader& reader,
                                                         ITemplateLoader& loader,
                                                         AttackPatternReadStatus& status,
                                                         int32_t depth = 0);

class AttackPatternTemplate : public GameTemplate
{
public:
    static constexpr int32_t kVersion = 3;

    int32_t GetType() const override { return TemplateType::AttackPattern; }
    // Patterns ask for no resources ahead of time.
    void CollectPreloads(ObjectId, RenderBuffer&, ITemplateLoader*) const override {}
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    // The timeline of that name hash, or null.
    const AttackPatternTimeline* FindTimeline(uint32_t nameHash) const;
    // The first node of that id, depth first (a node before its children),
    // or null.
    const AttackPatternNode* FindNode(int32_t id) const;
    // Appends every node depth first, the root first.
    void CollectNodes(std::vector<const AttackPatternNode*>& list) const;

    const AttackPatternNode* GetRoot() const { return m_root.get(); }
    const std::map<uint32_t, std::unique_ptr<AttackPatternTimeline>>& GetTimelines() const
    {
        return m_timelines;
    }
    bool IsBlocking() const { return m_blocking; }
    bool FollowsCamera() const { return m_followCamera; }
    // Where the read stopped; null when the file read whole.
    const char* GetRefusal() const { return m_refusal; }

    // For tools and tests that build patterns in memory.
    void SetRoot(std::unique_ptr<AttackPatternNode> root) { m_root = std::move(root); }
    void SetTimeline(uint32_t nameHash, std::unique_ptr<AttackPatternTimeline> timeline);
    void SetFlags(bool blocking, bool followCamera)
    {
        m_blocking = blocking;
        m_followCamera = followCamera;
    }

private:
    std::unique_ptr<AttackPatternNode> m_root;
    std::map<uint32_t, std::unique_ptr<AttackPatternTimeline>> m_timelines;
    bool m_blocking = false;
    bool m_followCamera = false;
    const char* m_refusal = nullptr;
};

// The template kind's creator, for RegisterGameTemplateKind.
std::unique_ptr<GameTemplate> CreateAttackPatternTemplate();
