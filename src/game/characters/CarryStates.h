#pragma once
// Grabbing, carrying and riding: a player grabs a grabbable object or a
// knocked-down enemy (Grab), holds an enemy fighter (Grapple), strikes or
// slams it (GrappleAttack, GrappleSlam) and throws or drops it; the grabbed
// entity runs Held while it is carried. Players ride mountable creatures
// (Mount); a rideable creature sleeps (SleepState); some objects leave the
// level (Flee) or are collected (PickedUp).
//
// The carried object is the inventory's (carriedId, throwOnRelease); grab
// objects and mounts are reached through their hook interfaces. Grabbing and
// mounting first take ownership of the other entity, so that holder and held
// (rider and mount) are run by one peer. Requests act only on locally owned
// entities. Main thread only.
#include <cstdint>

#include "game/characters/CharacterState.h"

class Entity;
class InventoryExtension;
class AreaAttackDescription;

// The buttons these states read (ControllerInput numbering).
struct CarryButton
{
    enum : int32_t
    {
        Action = 3,   // A: dismount
        Attack = 5,   // X: strike, or throw after a turn
        Special = 6,  // Y: slam
        Trigger = 14, // right trigger: hold
    };
};

class Grab : public CharacterState
{
public:
    static constexpr float kDuration = 0.04f;
    static constexpr float kReach = 1.0f;

    explicit Grab(Entity* entity);
    int32_t GetId() const override { return CharacterStateId::Grab; }
    // Lets go of what is carried, or grabs the first grabbable entity in
    // front.
    void OnEnter() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    bool IsGrappling() const { return m_grappling; }

private:
    InventoryExtension* m_inventory;
    float m_time = 0.0f;
    bool m_grappling = false;
};

class Grapple : public CharacterState
{
public:
    explicit Grapple(Entity* entity);
    int32_t GetId() const override { return CharacterStateId::Grapple; }
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    InventoryExtension* m_inventory;
};

class GrappleAttack : public CharacterState
{
public:
    static constexpr float kWindUp = 0.15f;
    static constexpr float kRecovery = 0.1f;
    // Below this much recovery left a queued strike or slam follows.
    static constexpr float kChainWindow = 0.06f;

    explicit GrappleAttack(Entity* entity);
    int32_t GetId() const override { return CharacterStateId::GrappleAttack; }
    void OnEnter() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    InventoryExtension* m_inventory;
    float m_time = 0.0f;
    bool m_attackQueued = false;
    bool m_slamQueued = false;
    int32_t m_phase = 0;
};

class GrappleSlam : public CharacterState
{
public:
    static constexpr float kWindUp = 0.4f;
    static constexpr float kRecovery = 0.3f;
    static constexpr float kLunge = 8.0f;

    explicit GrappleSlam(Entity* entity);
    int32_t GetId() const override { return CharacterStateId::GrappleSlam; }
    void OnEnter() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    InventoryExtension* m_inventory;
    float m_time = 0.0f;
    int32_t m_phase = 0;
};

// The state of a grabbed entity. It lasts while its holder, run by the same
// peer, still carries it.
class Held : public CharacterState
{
public:
    // A held fighter breaks free after this long.
    static constexpr float kReleaseTime = 2.5f;

    explicit Held(Entity* entity);
    int32_t GetId() const override { return CharacterStateId::Held; }
    void OnEnter() override;
    void OnExit() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void OnDespawn(ObjectId scene, RenderBuffer& buffer) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    uint16_t GetHolderId() const { return m_holderId; }
    bool IsHeldByFighter() const { return m_heldByFighter; }

private:
    Entity* Holder() const;
    InventoryExtension* HolderInventory() const;
    // Beside or on the holder, facing as a hold faces; false without a
    // holder body or visuals.
    bool Place(bool attach);

    uint16_t m_holderId = 0;
    bool m_heldByFighter = false;
    float m_releaseTime = 0.0f;
    bool m_attachedToBone = false;
};

class Mount : public CharacterState
{
public:
    static constexpr float kHopSpeed = 6.0f;
    static constexpr int32_t kMountEvent = 14;
    static constexpr int32_t kDismountEvent = 15;

    explicit Mount(Entity* entity);
    int32_t GetId() const override { return CharacterStateId::Mount; }
    // Names the mount before the request; 0 lets OnEnter look nearby.
    void SetMountEntity(uint16_t id) { m_mountId = id; }
    uint16_t GetMountId() const { return m_mountId; }

    void OnEnter() override;
    void OnExit() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void OnDespawn(ObjectId scene, RenderBuffer& buffer) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    Entity* MountEntity() const;
    void FireEvent(int32_t eventId);

    uint16_t m_mountId = 0;
};

class SleepState : public CharacterState
{
public:
    explicit SleepState(Entity* entity) : CharacterState(entity) {}
    int32_t GetId() const override { return CharacterStateId::SleepState; }
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
};

class Flee : public CharacterState
{
public:
    static constexpr float kDuration = 1.2f;

    explicit Flee(Entity* entity) : CharacterState(entity) {}
    int32_t GetId() const override { return CharacterStateId::Flee; }
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    float m_time = 0.0f;
};

class PickedUp : public CharacterState
{
public:
    static constexpr float kDuration = 2.0f;

    explicit PickedUp(Entity* entity) : CharacterState(entity) {}
    int32_t GetId() const override { return CharacterStateId::PickedUp; }
    void OnEnter() override { m_time = 0.0f; }
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    float m_time = 0.0f;
};

// Creators for the templates of the objects and creatures that register
// these states (grab objects register Held, rideable creatures SleepState
// and Flee, pickups PickedUp, the character controller Mount).
void RegisterCarryStateCreators();
