#pragma once
// What the simulation asks of extensions that the subsystems above it build
// (characters, enemies, interactive objects): each such extension or
// extension template implements the matching interface, and the simulation
// finds it by type id and tests for it, so an entity without it is simply
// skipped. Main thread only.
#include <cstdint>

class Entity;
class EntityTemplate;
class Simulation;
class SpawnGroup;

// The playable character (extension type 80).
class PlayableCharacterHooks
{
public:
    virtual ~PlayableCharacterHooks() = default;
    // Damage doubles while it holds.
    virtual bool IsSuperModeActive() const = 0;
    // One more hit of the running combo.
    virtual void AddComboHit() = 0;
    // Whether `holder`, a peer that did not make this player character, may
    // hold it now in state `state` (as the holder's record names it): only
    // the host, only in a state a blow explains (knocked down, getting up,
    // hit, held, flung, dead) and no longer than that state can last.
    virtual bool IsHoldExplained(uint8_t holder, int32_t state) const = 0;
};

// The visuals (extension type 1): the entity's facing.
class VisualsHooks
{
public:
    virtual ~VisualsHooks() = default;
    virtual bool IsFacingLeft() const = 0;
};

// A context target (extension type 103): chests, doors, switches.
class ContextTargetHooks
{
public:
    virtual ~ContextTargetHooks() = default;
    virtual bool CanActivate(uint16_t actorId) const = 0;
    virtual bool IsLocked() const = 0;
    // Unlocking counts as an activation by the player who held the key. True
    // when this peer could unlock it (and did): only then is a key spent.
    virtual bool Unlock(uint16_t actorId) = 0;
    // Queues the activation by the actor, handled in the target's next
    // pre-update.
    virtual void QueueActivation(uint16_t actorId) = 0;
    // What the action button does at the target: called by the combo start
    // query on a new press of button 3 by the player standing at it.
    virtual void Activate(Entity& /*player*/) {}
    // A player stood within the target's reach at its last update (a moving
    // chunk hides its indicator then).
    virtual bool IsPlayerPresent() const { return false; }
};

// A pickup's settings (extension template type 22).
class PickupTemplateHooks
{
public:
    virtual ~PickupTemplateHooks() = default;
    virtual void ApplyPickup(Simulation& simulation, const EntityTemplate& pickup,
                             uint16_t pickerId) const = 0;
};

// The values the end of a level reads of the objects carried over.
class TreasureInfoHooks // type 107
{
public:
    virtual ~TreasureInfoHooks() = default;
    virtual bool IsCollected() const = 0;
};

class GrabObjectHooks // type 17
{
public:
    virtual ~GrabObjectHooks() = default;
    virtual uint16_t GetHolderId() const = 0;
    // When the object can be grabbed and is not held: the holder becomes
    // `holder`, the thrown flag is cleared, and true. A stand-in object that
    // does not say otherwise cannot be grabbed.
    virtual bool TryGrab(Entity& /*holder*/) { return false; }
    virtual void SetThrown(bool /*thrown*/) {}
    // A collected treasure is switched off so that nobody picks it up again.
    virtual void SetGrabbable(bool /*grabbable*/) {}
    // Let go by the holder: at the throw speed when the thrown flag is set,
    // else at the drop speed.
    virtual void Throw() {}
};

class MountableObjectHooks // type 20
{
public:
    virtual ~MountableObjectHooks() = default;
    virtual uint16_t GetRider() const = 0;
    // No rider, and the mount neither dead nor fleeing.
    virtual bool CanBeMounted() const { return GetRider() == 0; }
    virtual bool IsRiddenBy(uint16_t riderId) const
    {
        return riderId != 0 && GetRider() == riderId;
    }
    // With no rider and the mount alive: the rider is set and true.
    virtual bool TryMount(uint16_t /*riderId*/) { return false; }
    // The mount lets its rider go on its next update.
    virtual void RequestDismount() {}
    // The rider has left: counted in the mount's replicated release counter.
    virtual void DetachRider() {}
};

// A valk stone (extension type 5).
class ValkStoneHooks
{
public:
    virtual ~ValkStoneHooks() = default;
    virtual bool AllowsRespawn() const = 0;
};

// A reactive prop (extension type 106): activated while its entity is in the
// prop's activated state.
class ReactivePropHooks
{
public:
    virtual ~ReactivePropHooks() = default;
    virtual bool IsActivated() const = 0;
};

// The Frozen state (state id 18): how often the frozen entity has struggled,
// which the visuals show as one burst per struggle.
class FrozenStateHooks
{
public:
    virtual ~FrozenStateHooks() = default;
    virtual int32_t GetEscapeCount() const = 0;
};

// The melee AI's settings (extension template type 211).
class MeleeAITemplateHooks
{
public:
    virtual ~MeleeAITemplateHooks() = default;
    virtual float GetApproachDistance() const = 0;
    // Orders the attackers of a melee target: the lowest engages first.
    virtual int32_t GetAttackPriority() const { return 0; }
};

// A melee target (extension type 14): the enemy holding its melee slot.
class MeleeTargetHooks
{
public:
    virtual ~MeleeTargetHooks() = default;
    virtual uint16_t GetSlotHolder() const = 0;
};

// Extension templates that hold spawn groups: the health template (type 6:
// index 0 the death group, 1 the second) and the treasure chest template
// (type 101: index 0).
class SpawnGroupSource
{
public:
    virtual ~SpawnGroupSource() = default;
    // Null when it holds no such group.
    virtual const SpawnGroup* GetSpawnGroup(int32_t index) const = 0;
};

// The inventory (extension type 9): the one object an entity carries.
class InventoryHooks
{
public:
    virtual ~InventoryHooks() = default;
    // 0 when nothing is carried.
    virtual uint16_t GetCarriedId() const = 0;
    virtual bool GetThrowOnRelease() const = 0;
    virtual void SetThrowOnRelease(bool value) = 0;
    // The carried object is an enemy fighter.
    virtual bool IsCarryingEnemy() const = 0;
    // Lets go of the carried object (thrown when throw-on-release is set).
    virtual void ReleaseCarried() = 0;
};

// The revive extension (type 7) of a player.
class ReviveHooks
{
public:
    // The revive state of a downed player inside the revive window.
    static constexpr int32_t kDowned = 2;

    virtual ~ReviveHooks() = default;
    virtual int32_t GetReviveState() const = 0;
    // This player is reviving the player that owns `entityId`.
    virtual bool IsRevivingSlot(uint16_t entityId) const = 0;
};

// The context action extension (type 10) of a player: the target it faces.
class ContextActionHooks
{
public:
    virtual ~ContextActionHooks() = default;
    // 0 when it faces none.
    virtual uint16_t GetTargetId() const = 0;
};

// A thrown spear (extension type 201): remembers who threw it.
class SpearItemHooks
{
public:
    virtual ~SpearItemHooks() = default;
    virtual void SetThrower(uint16_t entityId) = 0;
};

// The spear item's settings (extension template type 201): how long an
// entity carrying it lies in Death; 0 or less leaves the Death state's own
// duration.
class SpearItemTemplateHooks
{
public:
    virtual ~SpearItemTemplateHooks() = default;
    virtual float GetDeathTime() const = 0;
};

// The extension (or extension template) of that type cast to the hook
// interface, or null.
template <class Hooks> Hooks* FindHooks(const Entity* entity, int32_t type);
template <class Hooks>
const Hooks* FindTemplateHooks(const EntityTemplate* entityTemplate, int32_t type);
