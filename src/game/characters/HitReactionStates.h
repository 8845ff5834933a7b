#pragma once
// The states a character is sent to when it is struck, and the states it
// dies through: Hit (6), Stagger (17), KnockDown (13), KnockDownGetUp (14),
// Stunned (16), Frozen (18), Ragdoll (9) and Death (8). The health extension
// and the combo code request them; the tuning comes from the entity's health
// template and physics template.
//
// KnockDown and Ragdoll set the facing of the visuals and Death fades its
// alpha; every state that moves the body needs a physics extension and skips
// that part without one. Main thread only.
#include <cstdint>
#include <memory>

#include "core/Matrix.h"
#include "game/characters/CharacterState.h"
#include "game/simulation/GameplayHooks.h"

class HealthExtensionTemplate;

// What every reaction state reads besides the physics and visuals of a
// character state: the tuning of the entity's health template.
class ReactionState : public CharacterState
{
public:
    using CharacterState::CharacterState;

protected:
    // The body touches a wall or an edge on either side.
    bool TouchesWall() const;
    float GroundAcceleration() const;
    float GroundFriction() const;
    float BodyHeight() const;
    void SetCollisionGroup(int32_t group) const;
    void RestoreCollisionGroup() const;
    void SetFacingLeft(bool left) const;
    void SetAlpha(float alpha) const;
    const HealthExtensionTemplate* HealthTemplate() const;
};

class Hit : public ReactionState
{
public:
    static constexpr int32_t kId = 6;
    using ReactionState::ReactionState;
    int32_t GetId() const override { return kId; }
    void OnEnter() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    float GetTime() const { return m_time; }

private:
    float m_time = 0.0f;
    int32_t m_animationIndex = 0;
};

// One step long: a push backward and up, then Idle.
class Stagger : public ReactionState
{
public:
    static constexpr int32_t kId = 17;
    using ReactionState::ReactionState;
    int32_t GetId() const override { return kId; }
    void OnEnter() override;
};

class KnockDown : public ReactionState
{
public:
    static constexpr int32_t kId = 13;
    // Bounce speeds and the hang at the top of a straight-up launch.
    static constexpr float kBounceSpeed = 8.0f;
    static constexpr float kMinFlightTime = 0.12f;
    static constexpr float kHoverTime = 0.6f;
    static constexpr float kWallDeceleration = 2000.0f;
    using ReactionState::ReactionState;
    int32_t GetId() const override { return kId; }
    void OnEnter() override;
    void OnExit() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    // Set by the health extension from the hit before the request.
    void SetKnock(float knock) { m_knock = knock; }
    void SetBounces(int32_t bounces) { m_bounces = bounces; }
    float GetKnock() const { return m_knock; }
    int32_t GetBounces() const { return m_bounces; }
    int32_t GetPhase() const { return m_phase; }
    bool IsHovering() const { return m_hovering; }

private:
    float m_knock = 0.0f;
    int32_t m_bounces = 0;
    int32_t m_phase = 0;
    float m_phaseTime = 0.0f;
    float m_layTime = 0.0f;
    float m_flightTime = 0.0f;
    bool m_hovering = false;
};

class KnockDownGetUp : public ReactionState
{
public:
    static constexpr int32_t kId = 14;
    static constexpr float kDuration = 0.25f;
    using ReactionState::ReactionState;
    int32_t GetId() const override { return kId; }
    void OnEnter() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    float m_time = 0.0f;
};

// Counts down the stun time, then kills the entity.
class Stunned : public ReactionState
{
public:
    static constexpr int32_t kId = 16;
    static constexpr int32_t kEventStars = 51;
    static constexpr float kDefaultStunTime = 5.0f;
    using ReactionState::ReactionState;
    int32_t GetId() const override { return kId; }
    void OnEnter() override;
    void OnExit() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    float GetTimeLeft() const { return m_timeLeft; }

private:
    Matrix EffectTransform(const GameCamera* view) const;

    float m_timeLeft = 0.0f;
};

// Held while the freeze pool lasts; a player shortens it by struggling. The
// visuals read its struggle count through the frozen-state hooks.
class Frozen : public ReactionState, public FrozenStateHooks
{
public:
    static constexpr int32_t kId = 18;
    static constexpr float kStruggleTime = 0.25f;
    static constexpr float kShake = 0.05f;
    using ReactionState::ReactionState;
    int32_t GetId() const override { return kId; }
    void OnExit() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    // True when the move stick crossed to the other side.
    bool DetectWiggle(float stickX);
    int32_t GetEscapeCount() const override { return m_escapeCount; }

private:
    bool m_wiggleLeft = false;
    bool m_wiggleRight = false;
    bool m_shakeToggle = false;
    uint8_t m_escapeCount = 0;
};

// The flung body of an entity killed by a hit (the Ragdoll state). Its bounce
// budget lasts for the life of the entity.
class RagdollState : public ReactionState
{
public:
    static constexpr int32_t kId = 9;
    static constexpr int32_t kEventFirstRagdoll = 9;
    static constexpr int32_t kEventLanded = 2;
    static constexpr int32_t kStartMaxBounces = 6;
    static constexpr float kBounceSpeed = 6.0f;
    static constexpr float kLyingTime = 0.8f;
    using ReactionState::ReactionState;
    int32_t GetId() const override { return kId; }
    void OnEnter() override;
    void OnExit() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void SetKnock(float knock) { m_knock = knock; }
    float GetKnock() const { return m_knock; }
    float GetFlightDuration() const { return m_flightDuration; }
    int32_t GetPhase() const { return m_phase; }
    int32_t GetBounces() const { return m_bounces; }
    int32_t GetMaxBounces() const { return m_maxBounces; }

private:
    float m_knock = 0.0f;
    float m_flightDuration = 0.0f;
    float m_phaseTime = 0.0f;
    int32_t m_bounces = 1;
    int32_t m_maxBounces = kStartMaxBounces;
    int32_t m_phase = 0;
};

// Dying: waits (a downed player for as long as it can be revived), fades and
// removes the entity.
class Death : public ReactionState
{
public:
    static constexpr int32_t kId = 8;
    using ReactionState::ReactionState;
    int32_t GetId() const override { return kId; }
    void OnEnter() override;
    // A downed player leaves Death alive when revived: its body takes blows
    // and blocks again as its template says.
    void OnExit() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void OnDespawn(ObjectId scene, RenderBuffer& buffer) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    float GetTime() const { return m_time; }
    float GetDuration() const { return m_duration; }
    float GetFadeTime() const { return m_fadeTime; }
    // How long the entity's Death lasts once its timer runs, and how much of
    // that it fades (by its kind, its spear item, its health template and
    // its puppet).
    static void TimesOf(const Entity& entity, float& duration, float& fadeTime);

private:
    float m_time = 0.0f;
    float m_duration = 0.2f;
    float m_fadeTime = 0.0f;
};

// The Ragdoll state, for the templates that register it.
std::unique_ptr<EntityState> CreateRagdollState(Entity& entity);
