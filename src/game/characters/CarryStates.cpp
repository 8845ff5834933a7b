/*
 * Runs the states in which one entity holds, strikes, throws or rides another. Grab claims a
 * target and calls its grab hooks; the target's Held state writes its own id into the holder's
 * carriedId, the field that Grapple, GrappleAttack and GrappleSlam test before they act. Letting
 * go goes through ReleaseCarried, which Grab calls when it is entered with something already
 * carried. The partners know each other by entity id, 0 meaning none, and look the entity up again
 * at each use. SleepState, Flee and PickedUp concern just their own entity.
 */
#include "game/characters/CarryStates.h"

#include <vector>

#include "game/characters/GameplayHelpers.h"
#include "game/characters/InventoryExtension.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/Simulation.h"

namespace
{
// Seconds added to or taken from a state's timer in one Update. The durations in the header hold
// at 60 updates a second; at another rate they would stretch or shrink.
constexpr float kCarryStatesStep = 1.0f / 60.0f;
constexpr float kGrabToGrappleBlend = 0.03f;
constexpr float kEndBlend = 0.1f;
constexpr float kWakeBlend = 0.2f;
constexpr float kBoneOffset = -0.1f;
// A held object sits a little behind and at a quarter of the holder's
// height.
constexpr float kHeldDepthOffset = -0.15f;
constexpr float kHeldHeightFactor = 0.25f;
// Floor segments with this flag drop what is carried over them.
constexpr int32_t kDropFloorFlag = 1;

// Null for a null entity as well as for one without this extension, since dynamic_cast of a null
// pointer gives null. Callers can chain lookups and test once at the end.
InventoryExtension* InventoryOf(const Entity* entity)
{
    return entity == nullptr
               ? nullptr
               : dynamic_cast<InventoryExtension*>(entity->GetExtension(ExtensionType::Inventory));
}

PhysicsExtension* CarryStatesPhysicsOf(const Entity* entity)
{
    return entity == nullptr
               ? nullptr
               : dynamic_cast<PhysicsExtension*>(entity->GetExtension(ExtensionType::Physics));
}

VisualsExtension* VisualsOf(const Entity* entity)
{
    return entity == nullptr
               ? nullptr
               : dynamic_cast<VisualsExtension*>(entity->GetExtension(ExtensionType::Visuals));
}

// Turns a stored id into an entity, using the simulation of the asking entity. Id 0 stands for no
// entity and is never looked up.
Entity* EntityById(const Entity& from, uint16_t id)
{
    Simulation* simulation = from.GetSimulation();
    return simulation != nullptr && id != 0 ? simulation->GetEntity(id) : nullptr;
}

// A true result also proves the inventory pointer is not null, so callers dereference it
// afterwards without a second test.
bool CarryStatesIsCarrying(const InventoryExtension* inventory)
{
    return inventory != nullptr && inventory->carriedId != 0;
}

// A grapple strike at the entity's front edge, replicated to the peers.
void SpawnStrike(Entity& entity, const PhysicsExtension* physics, const VisualsExtension* visuals,
                 const AreaAttackDescription& description)
{
    Simulation* simulation = entity.GetSimulation();
    if (simulation == nullptr)
    {
        return;
    }
    // An entity without visuals counts as facing right, and one without physics strikes from its
    // centre. With a halfWidth of 0.5 at x = 10, the strike starts at 10.5 facing right and at 9.5
    // facing left.
    const bool facingLeft = visuals != nullptr && visuals->GetFacingLeft();
    const float halfWidth = physics != nullptr ? physics->GetPhysicsTemplate().halfWidth : 0.0f;
    Vector3 at = entity.GetPosition();
    at.x += facingLeft ? -halfWidth : halfWidth;
    const int32_t side = entity.GetTemplate() != nullptr ? entity.GetTemplate()->GetKind() : 0;
    simulation->GetAreaAttacks().SpawnAreaAttack(description, at, !facingLeft, entity.GetId(),
                                                 entity.GetId(), side, false);
}

// The held enemy's body is in the held collision group, which no attack's
// side may hit, so the strike's sweep passes it by: the damage of a grapple
// strike is handed to the held entity itself, as the sweep would have handed
// it, and the sweep goes on to strike anyone else in its way.
void StrikeHeld(Entity& entity, const InventoryExtension* inventory,
                const VisualsExtension* visuals, const AreaAttackDescription& description)
{
    Entity* held =
        CarryStatesIsCarrying(inventory) ? EntityById(entity, inventory->carriedId) : nullptr;
    if (held == nullptr || held->IsDead())
    {
        return;
    }
    // The scaling works on a local list because the description belongs to the inventory template,
    // which later strikes read again.
    DamageList damage = description.damage;
    damage.ScaleByAttacker(&entity, held);
    const bool facingLeft = visuals != nullptr && visuals->GetFacingLeft();
    // The second argument is the direction of the blow: 0 when the attacker faces left, 1 when it
    // faces right.
    held->QueueEvent(MakeEntityEvent<EntityEventHit>(
        entity.GetId(), static_cast<uint8_t>(facingLeft ? 0 : 1), damage, 0));
    // The combo counter belongs to the attacker, so just the peer that owns the attacker adds to
    // it, and just if it is a playable character.
    if (entity.IsLocallyOwned())
    {
        if (auto* player =
                FindHooks<PlayableCharacterHooks>(&entity, ExtensionType::PlayableCharacter))
        {
            player->AddComboHit();
        }
    }
}

// Without physics this gives 0, which the callers pass on to Decelerate.
float GroundAcceleration(const PhysicsExtension* physics)
{
    return physics != nullptr ? physics->GetPhysicsTemplate().groundAcceleration : 0.0f;
}

// Gives each state type a plain function with one common signature, so that its address can be
// stored as a creator.
template <class State> std::unique_ptr<EntityState> CreateState(Entity& entity)
{
    return std::make_unique<State>(&entity);
}
} // namespace

// ---- Grab ----

Grab::Grab(Entity* entity) : CharacterState(entity), m_inventory(InventoryOf(entity)) {}

// Serves both to pick up and to let go. With something carried it releases that and looks for
// nothing new, which is why Grapple requests this state to throw or drop. With empty hands it
// takes the first entity in the box that passes the checks, in the order the search returned them,
// not the nearest.
void Grab::OnEnter()
{
    m_time = 0.0f;
    m_grappling = false;
    Entity& self = *GetEntity();
    if (CarryStatesIsCarrying(m_inventory))
    {
        m_inventory->ReleaseCarried();
        return;
    }
    Simulation* simulation = self.GetSimulation();
    if (simulation == nullptr)
    {
        return;
    }
    const float height = m_physics != nullptr ? m_physics->GetPhysicsTemplate().bodyHeight : 0.0f;
    const Vector3& at = self.GetPosition();
    // Static so that its storage is reused from one grab to the next. It is shared by all Grab
    // instances, hence the clear before each search and the need to stay on one thread.
    static std::vector<Entity*> found;
    found.clear();
    // The box reaches kReach to both sides of the entity, whichever way it faces, and from its
    // feet up to its body height. At x = 10 it covers 9 to 11.
    simulation->FindEntitiesInLaneBox(self.GetLane(), at.x - kReach, at.x + kReach, at.z,
                                      at.z + height, found);
    for (Entity* other : found)
    {
        if (other == &self || other->IsDead())
        {
            continue;
        }
        auto* grab = FindHooks<GrabObjectHooks>(other, ExtensionType::GrabObject);
        // A holder id other than 0 means someone already has it, so a held object can't be taken
        // out of another's hands here.
        if (grab == nullptr || grab->GetHolderId() != 0)
        {
            continue;
        }
        const bool fighter = IsEnemyFighter(*other);
        // Enemy fighters can be grabbed just while knocked down; other grabbable objects skip this
        // condition.
        if (fighter && !other->IsInState(CharacterStateId::KnockDown))
        {
            continue;
        }
        // Asked last, after the tests that merely read, so that ownership isn't taken from a peer
        // for an entity that would be rejected anyway. A refused claim moves on to the next
        // candidate.
        if (!other->ClaimOwnership())
        {
            continue;
        }
        // Remembers that the target is a fighter, which makes Update go on to Grapple instead of
        // Idle. The outcome of TryGrab isn't looked at: if no hold comes about, Grapple finds
        // carriedId at 0 and goes to Idle itself.
        m_grappling = fighter;
        grab->TryGrab(self);
        return;
    }
}

void Grab::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    // Grapple sets throwOnRelease before it requests this state: true after a turn, false when the
    // trigger is let go. Here it just picks the animation.
    const bool throwing = m_inventory != nullptr && m_inventory->throwOnRelease;
    PlayAnimation(throwing ? kAnimThrow : kAnimGrab, AnimationMode::Once, kDefaultParam);
}

void Grab::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    Decelerate(GroundAcceleration(m_physics));
    m_time += kCarryStatesStep;
    // With steps of 1/60 the time reads about 0.033 after two updates and 0.05 after three, so the
    // third update leaves the state.
    if (m_time > kDuration)
    {
        if (m_grappling)
        {
            Request(CharacterStateId::Grapple, kGrabToGrappleBlend);
        }
        else
        {
            Request(CharacterStateId::Idle, kEndBlend);
        }
    }
}

// ---- Grapple ----

Grapple::Grapple(Entity* entity) : CharacterState(entity), m_inventory(InventoryOf(entity)) {}

void Grapple::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    PlayAnimation(kAnimGrapple, AnimationMode::Once);
}

// The order of the tests sets their priority: losing the ground comes first, then losing the held
// entity, then attack, special and a released trigger. Each one that fires returns, so an update
// makes at most one request.
void Grapple::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    if (m_physics == nullptr)
    {
        return;
    }
    const ControllerInput& input = GetEntity()->GetInput();
    if (!m_physics->IsOnGround())
    {
        Request(CharacterStateId::Fall);
        return;
    }
    if (!CarryStatesIsCarrying(m_inventory))
    {
        Request(CharacterStateId::Idle);
        return;
    }
    if (input.IsPressedEdge(CarryButton::Attack))
    {
        const float stick = MoveStickX();
        const bool facingLeft = m_visuals != nullptr && m_visuals->GetFacingLeft();
        // True when the stick points against the facing. Facing right with the stick at -0.5 turns
        // the holder left and throws; with the stick at 0 or 0.5 the same button strikes instead.
        const bool turn =
            m_visuals != nullptr && ((!facingLeft && stick < 0.0f) || (facingLeft && stick > 0.0f));
        if (turn)
        {
            // Turn before the release, so that the holder already faces the new way when Grab lets
            // go of the carried entity.
            m_visuals->SetFacingLeft(!facingLeft);
            m_inventory->throwOnRelease = true;
            Request(CharacterStateId::Grab);
        }
        else
        {
            Request(CharacterStateId::GrappleAttack);
        }
        return;
    }
    if (input.IsPressedEdge(CarryButton::Special))
    {
        Request(CharacterStateId::GrappleSlam);
        return;
    }
    // Holding on needs the trigger kept down. Clearing throwOnRelease first makes the following
    // Grab a plain drop, even if an earlier throw had left the flag set.
    if (!input.IsDown(CarryButton::Trigger))
    {
        m_inventory->throwOnRelease = false;
        Request(CharacterStateId::Grab);
    }
}

// ---- GrappleAttack ----

GrappleAttack::GrappleAttack(Entity* entity)
    : CharacterState(entity), m_inventory(InventoryOf(entity))
{
}

// Phase 0 is the wind-up before the blow, phase 1 the recovery after it. Both use m_time as a
// countdown. The queued presses are cleared so that those of an earlier strike don't carry over
// into this one.
void GrappleAttack::OnEnter()
{
    m_time = kWindUp;
    m_phase = 0;
    m_attackQueued = false;
    m_slamQueued = false;
}

void GrappleAttack::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    PlayAnimation(kAnimAttackGrapple, AnimationMode::Once);
}

void GrappleAttack::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    const ControllerInput& input = GetEntity()->GetInput();
    m_time -= kCarryStatesStep;
    // A pressed edge has to be caught in the update where it occurs, so it is latched here in both
    // phases. A press during the wind-up can then still chain once the window opens.
    m_attackQueued = m_attackQueued || input.IsPressedEdge(CarryButton::Attack);
    m_slamQueued = m_slamQueued || input.IsPressedEdge(CarryButton::Special);
    if (!CarryStatesIsCarrying(m_inventory))
    {
        if (m_inventory != nullptr)
        {
            // Reached with carriedId at 0, so ReleaseCarried has to cope with an empty hand here.
            m_inventory->ReleaseCarried();
        }
        Request(CharacterStateId::Idle);
        return;
    }
    if (m_phase == 0)
    {
        if (m_time <= 0.0f)
        {
            const AreaAttackDescription& strike = m_inventory->GetInventoryTemplate().grappleHit;
            // The held entity gets its damage directly and the area attack follows for others
            // nearby. Moving to phase 1 right after keeps this to one blow per entry.
            StrikeHeld(*GetEntity(), m_inventory, m_visuals, strike);
            SpawnStrike(*GetEntity(), m_physics, m_visuals, strike);
            m_phase = 1;
            m_time = kRecovery;
        }
        return;
    }
    // Recovery starts at 0.1 and falls to about 0.067 and then 0.05, so the window opens on the
    // third update after the blow. A queued strike wins over a queued slam; with neither, the hold
    // resumes when the time runs out.
    if (m_time < kChainWindow)
    {
        if (m_attackQueued)
        {
            Request(CharacterStateId::GrappleAttack);
        }
        else if (m_slamQueued)
        {
            Request(CharacterStateId::GrappleSlam);
        }
        else if (m_time <= 0.0f)
        {
            Request(CharacterStateId::Grapple);
        }
    }
}

// ---- GrappleSlam ----

GrappleSlam::GrappleSlam(Entity* entity) : CharacterState(entity), m_inventory(InventoryOf(entity))
{
}

void GrappleSlam::OnEnter()
{
    m_time = kWindUp;
    m_phase = 0;
}

void GrappleSlam::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    PlayAnimation(kAnimAttackGrappleSlam, AnimationMode::Once);
}

void GrappleSlam::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    m_time -= kCarryStatesStep;
    if (m_phase == 0)
    {
        // Tested in the wind-up alone: the slam itself releases the carried entity, so in phase 1
        // an empty hand is expected and must not cut the recovery short.
        if (!CarryStatesIsCarrying(m_inventory))
        {
            if (m_inventory != nullptr)
            {
                m_inventory->ReleaseCarried();
            }
            Request(CharacterStateId::Idle);
            return;
        }
        if (m_time <= 0.0f)
        {
            // The slam lets go as it strikes: its sweep meets the released
            // body, which is out of the held group by then.
            SpawnStrike(*GetEntity(), m_physics, m_visuals,
                        m_inventory->GetInventoryTemplate().grappleSlamHit);
            m_inventory->ReleaseCarried();
            if (m_physics != nullptr)
            {
                const bool facingLeft = m_visuals != nullptr && m_visuals->GetFacingLeft();
                // Sets the forward speed once; phase 1 then slows it at half the ground
                // acceleration, so the lunge slides further than a normal stop would.
                m_physics->SetVelocityX(facingLeft ? -kLunge : kLunge);
            }
            m_phase = 1;
            m_time = kRecovery;
        }
        return;
    }
    Decelerate(GroundAcceleration(m_physics) * 0.5f);
    if (m_time <= 0.0f)
    {
        Request(CharacterStateId::Idle);
    }
}

// ---- Held ----

Held::Held(Entity* entity) : CharacterState(entity) {}

Entity* Held::Holder() const
{
    return EntityById(*GetEntity(), m_holderId);
}

InventoryExtension* Held::HolderInventory() const
{
    return InventoryOf(Holder());
}

// Completes the link from the held side: the holder id comes from the grab hooks, and this
// entity's id goes into the holder's inventory. The holder's former load is released before
// carriedId is overwritten, because afterwards its id would be lost. Spin and tilt are zeroed so
// that the body is held upright.
void Held::OnEnter()
{
    Entity& self = *GetEntity();
    const auto* grab = FindHooks<GrabObjectHooks>(&self, ExtensionType::GrabObject);
    m_holderId = grab != nullptr ? grab->GetHolderId() : 0;
    m_releaseTime = kReleaseTime;
    if (InventoryExtension* inventory = HolderInventory())
    {
        inventory->ReleaseCarried();
        inventory->carriedId = self.GetId();
    }
    if (m_physics != nullptr)
    {
        m_physics->SetAngle(0.0f);
        m_physics->SetAngularSpeed(0.0f);
    }
}

// Changes nothing when it returns false. A fighter is set beside the holder on the side the holder
// faces; other objects go onto the holder and, if attach is set, are linked to its grab bone.
bool Held::Place(bool attach)
{
    Entity& self = *GetEntity();
    Entity* holder = Holder();
    const PhysicsExtension* holderBody = CarryStatesPhysicsOf(holder);
    VisualsExtension* holderVisuals = VisualsOf(holder);
    if (holderBody == nullptr || holderVisuals == nullptr)
    {
        return false;
    }
    const Vector3& at = holder->GetPosition();
    const bool holderLeft = holderVisuals->GetFacingLeft();
    const PhysicsExtensionTemplate& holderSize = holderBody->GetPhysicsTemplate();
    if (m_heldByFighter)
    {
        const float ownHalf =
            m_physics != nullptr ? m_physics->GetPhysicsTemplate().halfWidth : 0.0f;
        // The two half widths together make the bodies touch without overlapping: 0.4 and 0.5 give
        // 0.9, so a holder at x = 10 facing left puts the fighter at 9.1.
        const float gap = ownHalf + holderSize.halfWidth;
        self.SetPosition(Vector3(at.x + (holderLeft ? -gap : gap), at.y, at.z));
        if (m_visuals != nullptr)
        {
            // Face the holder.
            m_visuals->SetFacingLeft(!holderLeft);
        }
        return true;
    }
    self.SetPosition(
        Vector3(at.x, at.y + kHeldDepthOffset, at.z + kHeldHeightFactor * holderSize.bodyHeight));
    if (m_visuals != nullptr)
    {
        if (attach)
        {
            m_visuals->SetLink(holder->GetId(), kBoneGrabRootBone, kBoneOffset);
            m_attachedToBone = true;
        }
        m_visuals->SetFacingLeft(holderLeft);
    }
    return true;
}

// Needs m_holderId from OnEnter. Gravity is turned off because the holder decides the height, and
// OnDespawn turns it on again.
void Held::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    m_attachedToBone = false;
    m_heldByFighter = false;
    const Entity* holder = Holder();
    if (CarryStatesPhysicsOf(holder) != nullptr && VisualsOf(holder) != nullptr)
    {
        // Despite its name, m_heldByFighter tells that the held entity itself is an enemy fighter.
        // It stays false when the holder lacks physics or visuals, and Place would fail then too.
        m_heldByFighter = IsEnemyFighter(*GetEntity());
    }
    Place(true);
    PlayAnimation(m_heldByFighter ? kAnimHitState01 : kAnimCarry,
                  m_heldByFighter ? AnimationMode::Once : AnimationMode::Loop, kDefaultParam);
    if (m_physics != nullptr)
    {
        m_physics->SetGravityFactor(0.0f);
    }
}

void Held::OnDespawn(ObjectId, RenderBuffer&)
{
    if (m_attachedToBone && m_visuals != nullptr)
    {
        m_visuals->SetLink(0, 0, 0.0f);
    }
    m_attachedToBone = false;
    if (m_physics != nullptr)
    {
        m_physics->SetGravityFactor(1.0f);
    }
}

void Held::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    Entity& self = *GetEntity();
    m_releaseTime -= kCarryStatesStep;
    const auto* grab = FindHooks<GrabObjectHooks>(&self, ExtensionType::GrabObject);
    Entity* holder = Holder();
    InventoryExtension* inventory = InventoryOf(holder);
    // Both ends must still agree: the grab hooks name the same holder as on entry, and that
    // holder's inventory names this entity. The holder must also be owned by this peer. If any of
    // it fails, the hold is over.
    const bool valid = grab != nullptr && grab->GetHolderId() != 0 &&
                       grab->GetHolderId() == m_holderId && holder != nullptr &&
                       holder->IsLocallyOwned() && inventory != nullptr &&
                       inventory->carriedId == self.GetId();
    if (!valid)
    {
        Request(CharacterStateId::Idle, kEndBlend);
        return;
    }
    // A fighter was placed once in OnSpawn and is now just kept still, while other objects are
    // placed anew each update to follow the holder. Those pass false to Place because the bone
    // link already exists.
    if (m_heldByFighter || CarryStatesPhysicsOf(holder) == nullptr)
    {
        if (m_physics != nullptr)
        {
            m_physics->SetVelocity(Vector3(0.0f, 0.0f, 0.0f));
        }
        const VisualsExtension* holderVisuals = VisualsOf(holder);
        if (m_visuals != nullptr && holderVisuals != nullptr)
        {
            // The inequality flips the facing for a fighter and copies it for an object. With the
            // holder facing left, a fighter faces right, towards the holder, and a crate faces
            // left.
            m_visuals->SetFacingLeft(holderVisuals->GetFacingLeft() != m_heldByFighter);
        }
    }
    else
    {
        Place(false);
    }
    Simulation* simulation = self.GetSimulation();
    int32_t flags = 0;
    // Decided by the held entity's own position rather than the holder's. IsOnFloor fills flags,
    // so it must run before the flag test, which the order of the && operands ensures.
    const bool overDropFloor =
        simulation != nullptr &&
        simulation->GetLanes().IsOnFloor(self.GetLane(), self.GetPosition().x, flags) &&
        (flags & kDropFloorFlag) != 0;
    // The timer runs for everything held, but its end matters just for fighters, after about 150
    // updates; an object can be carried without limit. The inventory is known to be non-null from
    // the valid test above.
    if (overDropFloor || (m_heldByFighter && m_releaseTime <= 0.0f))
    {
        inventory->ReleaseCarried();
    }
}

void Held::OnExit()
{
    InventoryExtension* inventory = HolderInventory();
    // If the holder has taken up something else by now, carriedId names that entity and must be
    // left alone. The holder id is cleared last because HolderInventory depends on it.
    if (inventory != nullptr && inventory->carriedId == GetEntity()->GetId())
    {
        inventory->ReleaseCarried();
    }
    m_holderId = 0;
}

// ---- Mount ----

Mount::Mount(Entity* entity) : CharacterState(entity) {}

Entity* Mount::MountEntity() const
{
    return EntityById(*GetEntity(), m_mountId);
}

void Mount::FireEvent(int32_t eventId)
{
    if (m_visuals != nullptr)
    {
        // The event is placed at the visuals' transform, which is why nothing is fired without
        // visuals.
        GetEntity()->GetEventPlayer().FireEvent(eventId, m_visuals->GetTransform(),
                                                Vector3(0.0f, 0.0f, 0.0f), 1.0f, 0);
    }
}

// Uses the mount named through SetMountEntity, or searches when the id is 0. The id is cleared
// first and stored again just on success, so after a failure Update finds no mount and returns to
// Idle. Ownership is claimed before TryMount, so that the ride is set up by the peer that runs the
// mount.
void Mount::OnEnter()
{
    Entity& self = *GetEntity();
    const uint16_t id = m_mountId != 0 ? m_mountId : FindMountableNearby(self);
    m_mountId = 0;
    Entity* mount = EntityById(self, id);
    auto* mountable = FindHooks<MountableObjectHooks>(mount, ExtensionType::MountableObject);
    if (mountable != nullptr && mount->ClaimOwnership() && mountable->TryMount(self.GetId()))
    {
        m_mountId = id;
        if (m_physics != nullptr)
        {
            // While riding, the rider follows the bone link set in OnSpawn, so its own body is
            // switched off until OnExit.
            m_physics->SetEnabled(false);
        }
    }
}

void Mount::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    PlayAnimation(kAnimMount, AnimationMode::Loop);
    FireEvent(kMountEvent);
    const VisualsExtension* mountVisuals = VisualsOf(MountEntity());
    if (m_visuals != nullptr && mountVisuals != nullptr)
    {
        m_visuals->SetFacingLeft(mountVisuals->GetFacingLeft());
        m_visuals->SetLink(m_mountId, kBoneMountRootBone, kBoneOffset);
    }
}

void Mount::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    Entity& self = *GetEntity();
    Entity* mount = MountEntity();
    auto* mountable = FindHooks<MountableObjectHooks>(mount, ExtensionType::MountableObject);
    // The mountable test comes first and guards the uses of mount after it. The ride ends when the
    // mount dies, changes owner or no longer counts this entity as its rider.
    if (mountable == nullptr || !mount->IsLocallyOwned() || !mountable->IsRiddenBy(self.GetId()) ||
        mount->IsDead())
    {
        Request(CharacterStateId::Idle, kEndBlend);
        return;
    }
    if (self.GetInput().IsPressedEdge(CarryButton::Action))
    {
        FireEvent(kDismountEvent);
        // Just asks the mount to let go. The state doesn't end itself here; it leaves through the
        // test above once IsRiddenBy turns false.
        mountable->RequestDismount();
        return;
    }
    const VisualsExtension* mountVisuals = VisualsOf(mount);
    if (m_visuals != nullptr && mountVisuals != nullptr)
    {
        m_visuals->SetFacingLeft(mountVisuals->GetFacingLeft());
    }
}

void Mount::OnExit()
{
    auto* mountable =
        FindHooks<MountableObjectHooks>(MountEntity(), ExtensionType::MountableObject);
    // Detaches just a rider the mount still knows, as the mount may have dropped this one already
    // or carry another.
    if (mountable != nullptr && mountable->IsRiddenBy(GetEntity()->GetId()))
    {
        mountable->DetachRider();
    }
    // Cleared after the mount was looked up, so that the next entry searches nearby unless
    // SetMountEntity is called again.
    m_mountId = 0;
    if (m_physics != nullptr)
    {
        // Gives the rider an upward hop off the mount. The body is enabled without further
        // conditions, so it can't stay switched off once the state ends.
        m_physics->SetVelocityZ(kHopSpeed);
        m_physics->SetEnabled(true);
    }
}

void Mount::OnDespawn(ObjectId, RenderBuffer&)
{
    if (m_visuals != nullptr)
    {
        m_visuals->SetLink(0, 0, 0.0f);
    }
}

// ---- SleepState, Flee, PickedUp ----

void SleepState::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    PlayAnimation(kAnimSleep, AnimationMode::Loop);
}

void SleepState::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    Entity& self = *GetEntity();
    const Vector2 stick = self.GetInput().GetMoveVector(false);
    const auto* mountable = FindHooks<MountableObjectHooks>(&self, ExtensionType::MountableObject);
    // A creature sleeps on while its stick is at rest and it can be mounted. Without mountable
    // hooks the stick alone decides.
    const bool asleep =
        stick.x == 0.0f && stick.y == 0.0f && (mountable == nullptr || mountable->CanBeMounted());
    if (!asleep)
    {
        Request(CharacterStateId::Idle, kWakeBlend);
    }
}

void Flee::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    PlayAnimation(kAnimFlee, AnimationMode::Once);
    if (m_visuals != nullptr)
    {
        m_visuals->SetShadowVisible(false);
    }
    // The body drops out of the level: it stops standing on the floor, and
    // falling below the kill height removes it if the timer has not yet.
    if (m_physics != nullptr)
    {
        m_physics->SetFallsThroughFloor(true);
    }
    // Flee resets its timer here, while PickedUp does so in OnEnter.
    m_time = 0.0f;
}

void Flee::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    m_time += kCarryStatesStep;
    Entity& self = *GetEntity();
    Simulation* simulation = self.GetSimulation();
    // Each peer counts the time, but just the owner removes the entity, and not before 1.2 seconds
    // have passed.
    if (m_time > kDuration && self.IsLocallyOwned() && simulation != nullptr)
    {
        simulation->RemoveEntity(self.GetId());
    }
}

void PickedUp::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    PlayAnimation(kAnimPickedUp, AnimationMode::Once, 0.0f);
    if (m_visuals != nullptr)
    {
        m_visuals->SetShadowVisible(false);
    }
    if (m_physics != nullptr)
    {
        // Stops the motion the object had when collected; this is done once, on spawn, and not
        // repeated in Update.
        m_physics->SetVelocity(Vector3(0.0f, 0.0f, 0.0f));
    }
}

void PickedUp::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    m_time += kCarryStatesStep;
    Entity& self = *GetEntity();
    Simulation* simulation = self.GetSimulation();
    if (m_time > kDuration && self.IsLocallyOwned() && simulation != nullptr)
    {
        simulation->RemoveEntity(self.GetId());
    }
}

// Must have run before one of these five states is created by its id. Grab, Grapple, GrappleAttack
// and GrappleSlam get no creator from this call.
void RegisterCarryStateCreators()
{
    SetCharacterStateCreator(CharacterStateId::Held, &CreateState<Held>);
    SetCharacterStateCreator(CharacterStateId::Mount, &CreateState<Mount>);
    SetCharacterStateCreator(CharacterStateId::SleepState, &CreateState<SleepState>);
    SetCharacterStateCreator(CharacterStateId::Flee, &CreateState<Flee>);
    SetCharacterStateCreator(CharacterStateId::PickedUp, &CreateState<PickedUp>);
}
