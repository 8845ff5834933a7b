#pragma once
// The Combo state (entity state 4) and the small machine inside it that runs
// the combo moves.
//
// The Combo state owns one object per kind of move (attack, block, slam,
// column, area attack, drink flask, jump, taunt, attack pattern). Entering it
// spends the current combo node's costs and starts the move its state kind
// names; a move ends the combo by asking its machine for kind 10000, and the
// Combo state then sends the entity back to Idle or Fall in the same step.
// Re-entering the state while in it (a queued chain) ends the running move
// and starts the new current node. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/Vector.h"
#include "game/objects/EntityState.h"

class AreaAttackDescription;
class Combo;
class ComboExtension;
class PhysicsExtension;
class VisualsExtension;
struct ComboNode;

// The base of every combo move. A move keeps its fields between uses and
// resets what it needs on entry.
class ComboState
{
public:
    ComboState(Entity* entity, Combo* combo);
    virtual ~ComboState() = default;
    ComboState(const ComboState&) = delete;
    ComboState& operator=(const ComboState&) = delete;

    // The ComboStateKind it runs, as an int (the machine's key).
    virtual int32_t GetType() const = 0;
    virtual bool IsBlocking() const { return false; }
    virtual bool IsBlockingAlt() const { return false; }
    virtual void OnEnter() {}
    virtual void OnExit() {}
    virtual void OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
    {
    }
    virtual void OnDespawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/) {}
    virtual void Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/) {}

    Entity* GetEntity() const { return m_entity; }
    // A hit pause asked for by the move's own hit; the moves that pause read
    // and clear it.
    void SetPauseRequested(bool flag) { m_pauseRequested = flag; }

protected:
    // The current combo node; null when there is none.
    const ComboNode* CurrentNode() const;
    // Ends the combo: the machine stops at its next application point.
    void EndCombo();
    // Faces the input's forced facing, else the move vector's x; else keeps
    // the facing.
    void FaceInputDirection();
    bool IsOnGround() const;
    bool IsFacingLeft() const;
    // Both ground velocities toward 0 by the body's ground friction.
    void Decelerate();
    // Back to the physics template's collision group.
    void RestoreCollisionGroup();
    // A wall, a body or the camera edge stopped the body on that side in
    // the last step.
    bool IsStoppedToward(bool left) const;

    Entity* m_entity;
    Combo* m_combo;
    VisualsExtension* m_visuals;
    PhysicsExtension* m_physics;
    ComboExtension* m_comboExtension;
    bool m_pauseRequested = false;
};

class ComboStateMachine
{
public:
    // A pending kind that means no change is pending.
    static constexpr int32_t kNoKind = -12345;
    // The kind of a stopped machine; no move has it.
    static constexpr int32_t kStopped = 10000;
    // Hand-overs one step may make; the rest wait for the next step.
    static constexpr int32_t kMaxPasses = 10;

    explicit ComboStateMachine(Entity* entity) : m_entity(entity) {}

    // Registers the move under its GetType; a kind already taken keeps the
    // first.
    void AddState(std::unique_ptr<ComboState> state);
    // Applies up to kMaxPasses hand-overs, updating the current move after
    // each.
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view);
    // Stops at once: the current move's OnExit, nothing entered.
    void Stop();
    // Applies a pending kind at once without the render hooks (OnExit, then
    // OnEnter of the new move).
    void ApplyPendingWithoutRender();
    void SpawnCurrent(ObjectId scene, RenderBuffer& buffer, const GameCamera* view);
    void DespawnCurrent(ObjectId scene, RenderBuffer& buffer);

    void SetPendingKind(int32_t kind) { m_pendingKind = kind; }
    int32_t GetPendingKind() const { return m_pendingKind; }
    int32_t GetCurrentKind() const { return m_currentKind; }
    // Null when no move has the current kind (stopped, or a kind with no
    // move).
    ComboState* GetCurrent() const { return Find(m_currentKind); }
    ComboState* Find(int32_t kind) const;

private:
    [[maybe_unused]] Entity* m_entity;
    int32_t m_currentKind = kNoKind;
    int32_t m_pendingKind = kNoKind;
    std::map<int32_t, std::unique_ptr<ComboState>> m_states;
};

class Combo : public EntityState
{
public:
    static constexpr int32_t kId = 4;
    // The blend of the Idle or Fall request that ends a combo.
    static constexpr float kEndBlend = 0.06f;

    explicit Combo(Entity* entity);

    int32_t GetId() const override { return kId; }
    // Spends the node's stamina and super consumables and starts its move;
    // without a node, back to Idle.
    void OnEnter() override;
    void OnExit() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void OnDespawn(ObjectId scene, RenderBuffer& buffer) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    bool IsBlocking() const override;
    bool IsBlockingAlt() const override;

    // The running move is of that kind.
    bool IsInComboState(int32_t kind) const { return m_machine.GetCurrentKind() == kind; }
    // Freezes the running move for a hit pause.
    void RequestHitPause(bool flag);
    ComboStateMachine& GetMachine() { return m_machine; }
    const ComboStateMachine& GetMachine() const { return m_machine; }

private:
    ComboStateMachine m_machine;
};

// The Combo state of an entity, or null.
Combo* FindComboState(const Entity& entity);

// The melee contact test of travelling attacks: a box `forward` ahead of the
// attacker, the description's length long and bottom..top high, in the
// attacker's lane. Reports at most one body that is not yet in `hitList`
// (and adds it). An attacker lighter than a blocking fighter that faces it
// is staggered.
bool SweepMeleeHit(Entity& entity, const VisualsExtension* visuals, std::vector<uint16_t>& hitList,
                   const AreaAttackDescription& description, float forward);

// Spawns a replicated area attack of the entity at `position`, owner and
// attacker the entity, side its kind.
void SpawnEntityAreaAttack(Entity& entity, const AreaAttackDescription& description,
                           const Vector3& position, bool facingRight);
