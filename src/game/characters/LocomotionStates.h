#pragma once
// The locomotion states every fighter shares: standing, running, falling,
// landing, changing lanes, the blocked-hit recoil, waiting at a context
// target, reviving a downed player, and the Ghost proxy of an entity that
// another peer owns. They read the entity's ControllerInput (a player's or
// an AI's alike), drive its physics extension and play animations through
// its visuals extension. Each object lives as long as its entity and is
// entered and left many times, so timers reset on entry. Main thread only.
#include <cstdint>

#include "game/characters/CharacterState.h"

class Entity;

// Standing: starts moves, lane changes, grabs, revives, mounts and combos.
class Idle : public CharacterState
{
public:
    explicit Idle(Entity* entity) : CharacterState(entity) {}
    int32_t GetId() const override { return CharacterStateId::Idle; }
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    // Whether the entity can start anything without input: a combo (AI
    // picks its own) or a grab (a carried object is let go). Looked up at
    // the first update; an entity's extensions never change.
    bool ActsUnasked(const Entity& entity);
    int8_t m_actsUnasked = -1;
};

// Running, or sprinting after a second push in the same direction.
class Move : public CharacterState
{
public:
    // A second push within this long after the last entry sprints (players).
    static constexpr float kSprintWindow = 0.3f;
    static constexpr uint32_t kNeverEntered = 1000000;

    explicit Move(Entity* entity) : CharacterState(entity) {}
    int32_t GetId() const override { return CharacterStateId::Move; }
    void OnEnter() override;
    void OnExit() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    // The run velocity toward the move stick's x: the run speed, slower when
    // carrying, faster when sprinting or in super mode.
    static void ApplyRunVelocity(Entity& entity, PhysicsExtension* physics, bool sprinting);

    // Read by the combo start query as the running flag.
    bool IsSprinting() const { return m_sprinting; }

private:
    bool m_sprinting = false;
    float m_lastMoveX = 0.0f;
    uint32_t m_lastEnterFrame = kNeverEntered;
};

// Airborne: steers within the speed it left the ground with, then lands.
class Fall : public CharacterState
{
public:
    // A touchdown faster than this downward is a hard landing.
    static constexpr float kHardLandingSpeed = -15.0f;
    // A fall whose lowest vertical speed stayed above this ends in Idle.
    static constexpr float kLandingFallSpeed = -1.0f;
    static constexpr float kAirSteering = 12.0f;
    static constexpr int32_t kHardLandingEvent = 2;
    static constexpr int32_t kSoftLandingEvent = 3;

    explicit Fall(Entity* entity) : CharacterState(entity) {}
    int32_t GetId() const override { return CharacterStateId::Fall; }
    void OnEnter() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    bool IsRising() const { return m_rising; }

private:
    void Touchdown(const GameCamera* view);

    bool m_rising = false;
    float m_maxAirSpeed = 0.0f;
    float m_lowestVerticalSpeed = 0.0f;
};

// Landing recovery for the duration the fall chose.
class Land : public CharacterState
{
public:
    explicit Land(Entity* entity) : CharacterState(entity) {}
    int32_t GetId() const override { return CharacterStateId::Land; }
    void OnEnter() override { m_time = 0.0f; }
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    void SetDuration(float duration) { m_duration = duration; }
    float GetDuration() const { return m_duration; }

private:
    float m_time = 0.0f;
    float m_duration = 0.0f;
};

// Moving to the next depth lane; the physics extension does the motion.
class ChangeLane : public CharacterState
{
public:
    explicit ChangeLane(Entity* entity) : CharacterState(entity) {}
    int32_t GetId() const override { return CharacterStateId::ChangeLane; }
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
};

// The recoil of a blocked hit; blocking while it lasts.
class HitBlock : public CharacterState
{
public:
    static constexpr float kDuration = 0.2f;

    explicit HitBlock(Entity* entity) : CharacterState(entity) {}
    int32_t GetId() const override { return CharacterStateId::HitBlock; }
    void OnEnter() override { m_time = 0.0f; }
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    bool IsBlocking() const override { return true; }

private:
    float m_time = 0.0f;
};

// Standing at a context target until button 4 or the target goes.
class Ready : public CharacterState
{
public:
    static constexpr int32_t kCancelButton = 4;

    explicit Ready(Entity* entity) : CharacterState(entity) {}
    int32_t GetId() const override { return CharacterStateId::Ready; }
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
};

// Reviving a downed player while the revive button is held (and briefly
// after its release).
class RevivingPlayer : public CharacterState
{
public:
    static constexpr int32_t kReviveButton = 3;
    static constexpr float kReleaseGrace = 0.2f;
    static constexpr float kBlend = 0.25f;

    explicit RevivingPlayer(Entity* entity) : CharacterState(entity) {}
    int32_t GetId() const override { return CharacterStateId::RevivingPlayer; }
    void OnEnter() override { m_time = 0.0f; }
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    float m_time = 0.0f;
};

// The proxy state of an entity another peer owns: the owner's state id
// arrives with the net state, and a remote player shows its indicator event
// while the session asks for it.
class Ghost : public CharacterState
{
public:
    static constexpr int32_t kIndicatorEvent = 61;

    explicit Ghost(Entity* entity) : CharacterState(entity) {}
    int32_t GetId() const override { return CharacterStateId::Ghost; }
    void OnDespawn(ObjectId scene, RenderBuffer& buffer) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    bool m_indicatorRunning = false;
};
