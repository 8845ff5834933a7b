#pragma once
// The level flow that a trigger runs: trees of result nodes, each one piece of
// it (a wave of enemies, a timer, a camera lock, a boss, the end of the
// level). A node's children run after the node itself has finished, or
// earlier when the node activates them; a node is done only when all its
// children are done. A tree reads: do this, then these in parallel, each
// followed by its own subtree.
//
// The update rule (one transition per step):
//   state 0 created:  Start, to 1 (IsFinished is not asked in that step);
//   state 1 running:  IsFinished; when true, OnFinished, children active, to 2;
//   state 2 finished: once every child is done (or there are none), OnEnd,
//                     End on every child, to 3;
//   state 3 done.
// Then, while the children are active, every child is updated. A leaf that
// finishes at once is done in its third update; a parent is done one step
// after its last child; OnEnd comes after the whole subtree, so what a node
// holds for its subtree (a camera lock, a music track) is held until then.
//
// Node record: byte version (0 or 1), byte kind (the table of
// TriggerResultNodeKind), the kind's body, int32 child count, the child
// records. A record refused by version or kind, or nested deeper than
// RecordReadState::kMaxDepth, ends the read of its file (records carry no
// length); a child count that cannot fit in the bytes left fails the reader.
// Nodes exist on the host only. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BinaryReader;
class ITemplateLoader;
class RecordReadState;
class Rng;
struct SimulationContext;

struct TriggerResultNodeKind
{
    enum : int32_t
    {
        Wave = 0,
        Timer = 1,
        CameraLock = 2,
        // 3 has no class.
        EndLevel = 4,
        CameraCinematicPan = 5,
        Boss = 6,
        WaveGroup = 7,
        PlayMusic = 8,
        SwitchDestination = 9,
        NeverEnd = 10,
        ProgressChange = 11,
        RespawnPlayers = 12,
    };
};

class TriggerResultNode
{
public:
    enum State : int32_t
    {
        Created = 0,
        Running = 1,
        Finished = 2,
        Done = 3,
    };

    TriggerResultNode() = default;
    // Deletes the children without ending them.
    virtual ~TriggerResultNode();
    TriggerResultNode(const TriggerResultNode&) = delete;
    TriggerResultNode& operator=(const TriggerResultNode&) = delete;

    // Once for every node when the level's event queue starts, before the
    // trigger fires. Base: every child's Prepare.
    virtual void Prepare(SimulationContext& context);
    // The node's one-line description. Base: nothing.
    virtual void AppendDebugName(std::string& /*text*/) const {}

    // One step of the update rule; true when the node is done.
    bool Update(SimulationContext& context);
    // Ends the node at once unless it is done: OnEnd, then End on every
    // child in order, then done. A node that never started gets OnEnd too.
    void End(SimulationContext& context);
    void AddChild(std::unique_ptr<TriggerResultNode> child);
    // Lets the children run while the node is still running (from
    // IsFinished).
    void ActivateChildren() { m_childrenActive = true; }
    // Only in states 1 and 2: depth x 4 spaces, the name and a line break,
    // then every child's text one level deeper.
    void AppendDebugText(std::string& text, int32_t depth) const;

    int32_t GetState() const { return m_state; }
    bool AreChildrenActive() const { return m_childrenActive; }
    // The TriggerResultNodeKind of the template that made it; -1 when none
    // did.
    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }
    const std::vector<std::unique_ptr<TriggerResultNode>>& GetChildren() const
    {
        return m_children;
    }

protected:
    // The node begins its work. Base: nothing.
    virtual void Start(SimulationContext& /*context*/) {}
    // One step of the node's own work; true when it is finished. Base: true.
    virtual bool IsFinished(SimulationContext& /*context*/) { return true; }
    // Once, when IsFinished first answers true. Base: nothing.
    virtual void OnFinished(SimulationContext& /*context*/) {}
    // Once, when the node becomes done, ended early or not. Base: nothing.
    virtual void OnEnd(SimulationContext& /*context*/) {}

private:
    int32_t m_state = Created;
    int32_t m_kind = -1;
    bool m_childrenActive = false;
    std::vector<std::unique_ptr<TriggerResultNode>> m_children;
};

class TriggerResultNodeTemplate
{
public:
    TriggerResultNodeTemplate() = default;
    virtual ~TriggerResultNodeTemplate();
    TriggerResultNodeTemplate(const TriggerResultNodeTemplate&) = delete;
    TriggerResultNodeTemplate& operator=(const TriggerResultNodeTemplate&) = delete;

    // A node of the kind without children. `chunkX` is the world x of the
    // section that holds the trigger (node positions are relative to it);
    // `rng` is the destination build's generator.
    virtual std::unique_ptr<TriggerResultNode> CreateNode(float chunkX, Rng& rng,
                                                          ITemplateLoader& loader) const = 0;
    // The kind's body. Body versions a kind does not accept keep its
    // defaults.
    virtual void Load(BinaryReader& reader, ITemplateLoader& loader) = 0;

    // The node and, depth first in file order, its children's trees (a null
    // child tree is not added); null when CreateNode gives none.
    std::unique_ptr<TriggerResultNode> CreateNodeTree(float chunkX, Rng& rng,
                                                      ITemplateLoader& loader) const;
    void AddChild(std::unique_ptr<TriggerResultNodeTemplate> child);
    const std::vector<std::unique_ptr<TriggerResultNodeTemplate>>& GetChildren() const
    {
        return m_children;
    }
    // Its TriggerResultNodeKind as read (-1 until read), which its nodes
    // carry.
    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }

private:
    std::vector<std::unique_ptr<TriggerResultNodeTemplate>> m_children;
    int32_t m_kind = -1;
};

// A new template of the kind with its defaults, or null for kind 3 and kinds
// outside 0-12.
std::unique_ptr<TriggerResultNodeTemplate> CreateTriggerResultNodeTemplate(int32_t kind);
// One node record with its children; null, with the state stopped, when the
// record is refused (or the state has stopped already). A child record that
// was refused is not kept.
std::unique_ptr<TriggerResultNodeTemplate> ReadTriggerResultNodeTemplate(BinaryReader& reader,
                                                                         ITemplateLoader& loader,
                                                                         RecordReadState& state);
