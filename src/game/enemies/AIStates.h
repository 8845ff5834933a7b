#pragma once
// The actions between which the thinking AIs switch: stand, walk to an
// entity, walk to a point, fight in melee, support the engaged attacker, and
// announce. Each step, after the AI's think, the current state presses
// buttons (down for this one step: the AI releases everything before it
// thinks), sets the stick or runs the AI's path follower. Which move a
// button starts is data of the entity's combo tree.
//
// The melee states read and write the melee AI's slot target, attack
// cooldown and announce flag, and its template's values. Random draws come
// from the simulation's shared generator. Main thread only.
#include <cstdint>

#include "core/Vector.h"
#include "game/enemies/AIStateMachine.h"
#include "game/simulation/NavGraph.h"

class AIExtensionBase;
class MeleeAIExtension;

// Buttons the AI states press.
struct AIButton
{
    enum : int32_t
    {
        // Opportunistic attack from a distance.
        FarAttack = 4,
        // Attack at close range.
        Attack = 5,
        OpeningStrike = 6,
        // Announce, and the reaction after recovering from a hit.
        Announce = 8,
        Pounce = 11,
        Block = 13,
        // Held while an AIMoveToPosition's hold flag is set.
        Hold = 14,
    };
};

class AIIdle : public AIState
{
public:
    using AIState::AIState;
    int32_t GetId() const override { return AIStateId::Idle; }
};

// A state built by an AI extension, which it keeps.
class AIStateOf : public AIState
{
public:
    AIStateOf(Entity* entity, AIExtensionBase* ai) : AIState(entity), m_ai(ai) {}

protected:
    // The entity's melee AI, or null.
    MeleeAIExtension* Melee() const;
    // A draw of the simulation's shared generator (0 without one).
    float Draw() const;

    AIExtensionBase* m_ai;
};

class AIMoveToPosition : public AIStateOf
{
public:
    static constexpr int32_t kRepathFrames = 15;

    using AIStateOf::AIStateOf;
    int32_t GetId() const override { return AIStateId::MoveToPosition; }
    void OnEnter() override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    void SetTarget(const Vector3& point, bool hold)
    {
        m_point = point;
        m_hold = hold;
    }
    const Vector3& GetPoint() const { return m_point; }
    bool GetHold() const { return m_hold; }
    const NavPath& GetPath() const { return m_path; }

private:
    int32_t m_repath = 0;
    NavPath m_path;
    Vector3 m_point;
    bool m_hold = false;
};

class AIMoveToEntity : public AIStateOf
{
public:
    static constexpr int32_t kRepathFrames = 15;
    // With no path at the full distance, it tries again this much closer.
    static constexpr float kCloserFactor = 0.3f;

    using AIStateOf::AIStateOf;
    int32_t GetId() const override { return AIStateId::MoveToEntity; }
    void OnEnter() override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    void SetTarget(uint16_t targetId, float distance, bool keepInView)
    {
        m_targetId = targetId;
        m_distance = distance;
        m_keepInView = keepInView;
    }
    uint16_t GetTargetId() const { return m_targetId; }
    float GetDistance() const { return m_distance; }
    bool GetKeepInView() const { return m_keepInView; }
    const NavPath& GetPath() const { return m_path; }

private:
    void Repath();

    int32_t m_repath = 0;
    NavPath m_path;
    uint16_t m_targetId = 0;
    float m_distance = 0.0f;
    bool m_keepInView = false;
    bool m_wasHit = false;
};

class AIMeleeAttack : public AIStateOf
{
public:
    // The persistent event a melee attack may leave running.
    static constexpr int32_t kAttackEvent = 50;
    static constexpr float kPounceChance = 0.25f;

    // Draws the opening strike: set when the template's chance is at least
    // the draw.
    AIMeleeAttack(Entity* entity, MeleeAIExtension* ai);
    int32_t GetId() const override { return AIStateId::MeleeAttack; }
    // Stick released; the combo aims at nothing until a target is seen.
    void OnEnter() override;
    // Stops event 50 (instance 0) of the entity.
    void OnExit() override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    bool HasOpeningStrike() const { return m_openingStrike; }
    bool IsPouncePending() const { return m_pouncePending; }
    bool MayRollPounce() const { return m_mayRollPounce; }

private:
    void Fight(Entity& target, float dx);

    MeleeAIExtension* m_melee;
    bool m_openingStrike = false;
    bool m_pouncePending = false;
    bool m_mayRollPounce = true;
    bool m_wasHit = false;
};

class AIAnnounce : public AIStateOf
{
public:
    using AIStateOf::AIStateOf;
    int32_t GetId() const override { return AIStateId::Announce; }
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    bool HasStarted() const { return m_started; }

private:
    bool m_started = false;
};

class AIMeleeSupport : public AIStateOf
{
public:
    static constexpr int32_t kRepathFrames = 60;

    using AIStateOf::AIStateOf;
    int32_t GetId() const override { return AIStateId::MeleeSupport; }
    void OnEnter() override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    const NavPath& GetPath() const { return m_path; }

private:
    void Repath();
    void TryAttack();

    int32_t m_repath = 0;
    NavPath m_path;
};
