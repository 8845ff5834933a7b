/*
 * Declares the moves that a Combo runs one at a time through its ComboStateMachine. GetType gives
 * the key under which the machine files a move, and the stateKind of a combo node selects it.
 * Entering runs OnEnter and then OnSpawn, and Update steps the move until another kind is
 * requested. The Combo constructor builds these objects once and reuses them, so the member
 * initialisers hold for the first run only and a later run starts from whatever the hooks left
 * behind.
 */
#pragma once
// The combo moves besides the attack: block (standing or a charging dash),
// slam (hang, fall, land), column (a series of area attacks), aimed area
// attack, drink flask, controlled jump, taunt and attack pattern. Each reads
// the settings of the running combo node and ends the combo through its
// machine. Main thread only.
#include <cstdint>
#include <vector>

#include "core/Matrix.h"
#include "game/characters/ComboState.h"
#include "game/characters/ComboStateSettings.h"

// Another fighter's sweep reaches this guard through Combo::IsBlocking, which asks only the
// machine's current move, so the guard stops counting as soon as the machine leaves this state.
class Block : public ComboState
{
public:
    enum class Phase : int32_t
    {
        Standing = 0,
        Dash = 1,
        DashEnd = 2,
        Done = 3,
    };
    static constexpr int32_t kDashGroup = 2;

    Block(Entity* entity, Combo* combo) : ComboState(entity, combo) {}

    int32_t GetType() const override { return static_cast<int32_t>(ComboStateKind::Block); }
    // Follows the settings and not the phase, so this and IsBlockingAlt can both be true during a
    // dash. The null test makes the answer false until settings have been set.
    bool IsBlocking() const override { return m_settings != nullptr && m_settings->blocks; }
    // Only while dashing.
    bool IsBlockingAlt() const override { return m_phase == Phase::Dash; }
    void OnEnter() override;
    void OnExit() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    Phase GetPhase() const { return m_phase; }

private:
    // Borrowed, not owned: the class never frees it, so the settings must outlive the move's use
    // of them. The same goes for the settings pointers of the other moves here.
    const BlockSettings* m_settings = nullptr;
    // IsBlockingAlt is derived from this field alone, so a value left at Dash would report a dash
    // again on the next run until something sets it.
    Phase m_phase = Phase::Standing;
    float m_timer = 0.0f;
    float m_startX = 0.0f;
};

// A slam cut short in the air still gets OnExit, because the machine calls that hook on both of
// its ways out of a move, while Stop does not call OnDespawn.
class Slam : public ComboState
{
public:
    enum class Phase : int32_t
    {
        Hang = 0,
        Fall = 1,
        Recover = 2,
    };
    static constexpr int32_t kFallGroup = 3;

    Slam(Entity* entity, Combo* combo) : ComboState(entity, combo) {}

    int32_t GetType() const override { return static_cast<int32_t>(ComboStateKind::Slam); }
    void OnEnter() override;
    void OnExit() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    Phase GetPhase() const { return m_phase; }

private:
    void UpdateFall(const SlamSettings& settings);

    const SlamSettings* m_settings = nullptr;
    Phase m_phase = Phase::Hang;
    float m_timer = 0.0f;
    // Ids in the form SweepMeleeHit takes them: an id on such a list is skipped, so a target can
    // be struck again only after the list is cleared.
    std::vector<uint16_t> m_hitList;
};

class Column : public ComboState
{
public:
    Column(Entity* entity, Combo* combo) : ComboState(entity, combo) {}

    int32_t GetType() const override { return static_cast<int32_t>(ComboStateKind::Column); }
    void OnEnter() override;
    void OnExit() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    int32_t GetRemaining() const { return m_remaining; }

private:
    const ColumnSettings* m_settings = nullptr;
    float m_timer = 0.0f;
    int32_t m_remaining = 0;
    bool m_done = false;
    bool m_chainQueued = false;
};

class AreaAttack : public ComboState
{
public:
    // Equal to kComboStateLaneSpacing in ComboState.cpp but a separate constant, so changing one
    // leaves the other as it was.
    static constexpr float kLaneSpacing = 2.0f;

    AreaAttack(Entity* entity, Combo* combo) : ComboState(entity, combo) {}

    int32_t GetType() const override { return static_cast<int32_t>(ComboStateKind::AreaAttack); }
    void OnEnter() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    // Runs when the machine switches moves inside Update or when Combo::OnDespawn forwards to it.
    // Stop alone skips it, so work that must happen on every exit does not belong here.
    void OnDespawn(ObjectId scene, RenderBuffer& buffer) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    // (target x, target depth, floor height under it, its lane's depth).
    const Vector3& GetTargetPoint() const { return m_target; }
    float GetTargetLaneDepth() const { return m_laneDepth; }

private:
    // The visuals transform moved to the target point on its lane.
    Matrix TargetTransform() const;

    const AreaAttackSettings* m_settings = nullptr;
    int32_t m_phase = 0;
    float m_timer = 0.0f;
    // GetTargetPoint returns a reference to this field, so a caller that holds on to it sees later
    // changes; copy the vector to keep one value.
    Vector3 m_target;
    float m_laneDepth = 0.0f;
    // Set once a point was aimed at; the state object lives as long as its
    // entity, so the last point outlasts one attack.
    bool m_aimed = false;
    bool m_eventOn = false;
};

class DrinkFlask : public ComboState
{
public:
    static constexpr int32_t kDrinkEvent = 11;
    static constexpr int32_t kHealedText = 1504;
    static constexpr float kTextSize = 0.2774f;

    DrinkFlask(Entity* entity, Combo* combo) : ComboState(entity, combo) {}

    int32_t GetType() const override { return static_cast<int32_t>(ComboStateKind::DrinkFlask); }
    void OnEnter() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    void TakeEffect();

    const DrinkFlaskSettings* m_settings = nullptr;
    int32_t m_phase = 0;
    float m_timer = 0.0f;
    int32_t m_flasks = 0;
};

// Has no OnSpawn of its own, so on entry the machine reaches the base class version after this
// OnEnter.
class Jump : public ComboState
{
public:
    static constexpr int32_t kJumpEvent = 52;
    // Falling faster than this ends the jump's own animation.
    static constexpr float kFallEndSpeed = -5.0f;

    Jump(Entity* entity, Combo* combo) : ComboState(entity, combo) {}

    int32_t GetType() const override { return static_cast<int32_t>(ComboStateKind::Jump); }
    void OnEnter() override;
    void OnExit() override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    const JumpSettings* m_settings = nullptr;
    float m_airSpeedCap = 0.0f;
    bool m_risingShown = false;
};

// Overrides neither OnExit nor OnDespawn, so an interrupted taunt gets only the base class's
// handling on the way out.
class Taunt : public ComboState
{
public:
    Taunt(Entity* entity, Combo* combo) : ComboState(entity, combo) {}

    int32_t GetType() const override { return static_cast<int32_t>(ComboStateKind::Taunt); }
    void OnEnter() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    const TauntSettings* m_settings = nullptr;
    float m_timer = 0.0f;
};

class AttackPattern : public ComboState
{
public:
    AttackPattern(Entity* entity, Combo* combo) : ComboState(entity, combo) {}

    int32_t GetType() const override { return static_cast<int32_t>(ComboStateKind::AttackPattern); }
    void OnEnter() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    const AttackPatternSettings* m_settings = nullptr;
    float m_timer = 0.0f;
    // An interrupted pattern can leave this true, and there is no OnExit here to clear it, so a
    // reset has to sit in the entry or update hooks.
    bool m_started = false;
};
