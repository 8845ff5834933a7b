/*
 * Gives an entity its health, stamina and related pools, applies hits to them and shows the
 * outcome. A hit event leads to OnHit, which settles blocking, push, damage and kill credit in
 * that order and then requests at most one reaction state. Update runs the timers, fires the event
 * that OnHit left pending, lets the owner regenerate or die, and keeps the health bar in step.
 * After construction this code changes the pools just on the owning machine; a remote copy
 * estimates the damage for the floating number and takes its blocking and invulnerability from the
 * network state.
 */
#include "game/characters/HealthExtension.h"

#include <algorithm>
#include <cmath>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "game/characters/CharacterState.h"
#include "game/characters/CharacterSupport.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/HitReactionStates.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/ReviveExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/objects/NetInputs.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/FloatingText.h"
#include "game/simulation/GameCamera.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"
#include "game/simulation/SpawnGroup.h"
#include "render/commands/RenderBuffer.h"

namespace
{
// Timers and rates advance by this much per Update call, so the code relies on sixty calls a
// second.
constexpr float kHealthStep = 1.0f / 60.0f;
constexpr float kBlend = 0.05f;
constexpr float kStunBlend = 0.3f;
constexpr float kRagdollBlend = 0.15f;
constexpr float kMaxHealth = 999.0f;
// A heavy blow may take health below zero, so tests for life compare with > 0 and not with
// equality.
constexpr float kMinHealth = -10.0f;
constexpr float kMaxStamina = 150.0f;
constexpr float kMaxFreeze = 10.0f;
// Above zero on purpose: an entity that is stunned instead of dying is held here, so it does not
// count as out of health.
constexpr float kStunnedHealth = 0.1f;
// Stamina spent this far below zero waits this long before it regenerates.
constexpr float kExhaustedStamina = -1.0f;
constexpr float kExhaustedDelay = 15.0f;
constexpr float kDefaultMaxStat = 3.0f;
constexpr float kDefaultStamina = 2.0f;
// Slightly under one, so that rounding does not make a full entity look wounded: with a maximum of
// 3 the bar appears below 2.97.
constexpr float kWoundedFraction = 0.99f;
// These ids must match those of the registered states. OnHit also casts the states it finds under
// them to their classes, and a mismatch would give null and drop the knock without a word.
constexpr int32_t kStateRagdoll = 9;
constexpr int32_t kStateKnockDown = 13;
constexpr int32_t kStateKnockDownGetUp = 14;
constexpr int32_t kStateHit = 6;
constexpr int32_t kStateStunned = 16;
constexpr int32_t kStateFrozen = 18;
constexpr int32_t kHealthStateRevivingPlayer = 21;
constexpr int32_t kStateHeld = 23;
constexpr int32_t kBossThreatClass = 3;
// The flag of the progress store that shortens the stamina delay.
constexpr uint32_t kShortDelayFlag = 0x80000000u;
constexpr float kLowHealthFlaskScale = 0.32f;
constexpr float kLowHealthScale = 0.24f;
constexpr int32_t kPuppetResource = 6;

const char* const kBarPuppetPath = "DATA:Puppets/UI/ENEMY_HEALTHBAR2.PUPPET";
const char* const kBarBackgroundPuppetPath = "DATA:Puppets/UI/ENEMY_HEALTHBARBACKGROUND.PUPPET";

std::unique_ptr<EntityExtensionTemplate> CreateHealthTemplate()
{
    return std::make_unique<HealthExtensionTemplate>();
}

bool IsPlayer(const Entity& entity)
{
    // An entity without a template is neither player nor enemy, so it gets no freeze pool and no
    // frozen state.
    return entity.GetTemplate() != nullptr && entity.GetTemplate()->GetKind() == EntityKind::Player;
}

bool IsEnemy(const Entity& entity)
{
    return entity.GetTemplate() != nullptr && entity.GetTemplate()->GetKind() == EntityKind::Enemy;
}

const Color kHealthWhite(1.0f, 1.0f, 1.0f, 1.0f);
const Color kHealthNoInterpolation(0.0f, 0.0f, 0.0f, 0.0f);
} // namespace

// ---- Template ----

HealthExtensionTemplate::HealthExtensionTemplate() : EntityExtensionTemplate(ExtensionType::Health)
{
    // Defaults for templates whose data does not reach the area attack; Load otherwise reads over
    // them.
    areaAttack.length = 0.5f;
    DamageEntry entry;
    entry.type = DamageType::kFirst;
    entry.mode = PoolChangeMode::Add;
    entry.amount = 0.2f;
    areaAttack.damage.entries.push_back(entry);
    areaAttack.damage.knockbackSpeed = 4.0f;
    areaAttack.damage.knocksDown = true;
    // Comes last, as it derives its value from the attack set up above.
    areaAttack.DeriveStepDistance();
}

HealthExtensionTemplate::~HealthExtensionTemplate() = default;

uint32_t HealthExtensionTemplate::GetHealthBarPuppetId()
{
    // Computed on first use and shared by all templates, since the path is fixed.
    static const uint32_t id = FilenameIdOf(kBarPuppetPath);
    return id;
}

uint32_t HealthExtensionTemplate::GetHealthBarBackgroundPuppetId()
{
    static const uint32_t id = FilenameIdOf(kBarBackgroundPuppetPath);
    return id;
}

void HealthExtensionTemplate::CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                              ITemplateLoader* /*loader*/) const
{
    // These are the two puppets that SpawnHealthBar asks for; one added there belongs here too, or
    // it would not be preloaded.
    buffer.PushPreloadResourceMessage(batch, GetHealthBarPuppetId(), kPuppetResource);
    buffer.PushPreloadResourceMessage(batch, GetHealthBarBackgroundPuppetId(), kPuppetResource);
}

void HealthExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<HealthExtension>(&entity, this));
}

void HealthExtensionTemplate::RegisterStates(EntityStateMachine& machine, Entity& entity) const
{
    // The flag also decides whether the knock-down states exist at all. OnHit tests HasState
    // before it launches or fells an entity, so without the flag, and unless another extension
    // adds the state, a knocking blow falls back to the plain hit reaction.
    if (invulnerableWhileDown)
    {
        machine.AddState(std::make_unique<KnockDown>(&entity));
        machine.AddState(std::make_unique<KnockDownGetUp>(&entity));
    }
    machine.AddState(std::make_unique<Death>(&entity));
    machine.AddState(std::make_unique<Hit>(&entity));
    machine.AddState(std::make_unique<Stunned>(&entity));
    machine.AddState(std::make_unique<Stagger>(&entity));
    // The same two kinds that get a freeze pool in the extension's constructor; the two tests must
    // stay alike.
    if (IsPlayer(entity) || IsEnemy(entity))
    {
        machine.AddState(std::make_unique<Frozen>(&entity));
    }
}

void HealthExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    // Another version leaves all the defaults in place and reads nothing more.
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    // The fields come without names or tags, so the order of these reads is the format: moving one
    // shifts the meaning of all that follow.
    baseHealth = reader.ReadSingle();
    for (float& factor : damageTypeFactor)
    {
        factor = reader.ReadSingle();
    }
    deathSpawnGroup.Load(reader, loader);
    ReadFilenameId(blockBreakReplacement, reader);
    blocksSameKind = reader.ReadBoolean();
    knockDownLayTime = reader.ReadSingle();
    invulnerableWhileDown = reader.ReadBoolean();
    healthRegeneration = reader.ReadSingle();
    baseStamina = reader.ReadSingle();
    staminaRegenerationFactor = reader.ReadSingle();
    staminaRegenerationTime = reader.ReadSingle();
    stunInsteadOfDeath = reader.ReadBoolean();
    fallThroughFloorOnDeath = reader.ReadBoolean();
    showHealthBar = reader.ReadBoolean();
    weightClass = reader.ReadInt32();
    hitReactionTime = reader.ReadSingle();
    staggerSpeed = reader.ReadSingle();
    staggerLift = reader.ReadSingle();
    stunTime = reader.ReadSingle();
    secondSpawnGroup.Load(reader, loader);
    // Stops before the nested area attack when the data ran out. What was read so far stays, and
    // the fields below keep their defaults.
    if (reader.Failed())
    {
        return;
    }
    areaAttack.Read(reader);
    lowHealthFraction = reader.ReadSingle();
    scaleHealthByPlayers = reader.ReadBoolean();
    staminaRegenerationDelay = reader.ReadSingle();
    deathTime = reader.ReadSingle();
    lifetime = reader.ReadSingle();
}

float HealthExtensionTemplate::GetDamageTypeFactor(int32_t index) const
{
    // An index out of range gives 1.0, which leaves the damage as it is.
    return index >= 0 && index < kDamageTypeCount ? damageTypeFactor[index] : 1.0f;
}

// Returns a pointer into this template, so it holds as long as the template lives. An unknown
// index gives null.
const SpawnGroup* HealthExtensionTemplate::GetSpawnGroup(int32_t index) const
{
    switch (index)
    {
    case SpawnGroupSet::kDeathGroup:
        return &deathSpawnGroup;
    case SpawnGroupSet::kSecondGroup:
        return &secondSpawnGroup;
    default:
        return nullptr;
    }
}

const EntityTemplate*
HealthExtensionTemplate::GetBlockBreakReplacement(ITemplateLoader& loader) const
{
    // An id of 0 means that a broken block brings no replacement, and BreakBlock then does
    // nothing.
    return blockBreakReplacement != 0 ? GetEntityTemplate(loader, blockBreakReplacement) : nullptr;
}

ExtensionTemplateCreator GetHealthExtensionTemplateCreator()
{
    return &CreateHealthTemplate;
}

// ---- Extension ----

HealthExtension::HealthExtension(Entity* entity, const HealthExtensionTemplate* healthTemplate)
    : EntityExtension(ExtensionType::Health, entity, healthTemplate), m_template(healthTemplate),
      m_lifetimeLeft(healthTemplate->lifetime)
{
    const Simulation* simulation = entity->GetSimulation();
    const bool player = IsPlayer(*entity);
    const int32_t players =
        simulation != nullptr ? static_cast<int32_t>(simulation->GetPlayerEntityIds().size()) : 1;
    // Players are scaled as on difficulty 1, whatever the game is set to, so the setting changes
    // their foes and not themselves.
    const int32_t difficulty = player || simulation == nullptr ? 1 : simulation->GetDifficulty();
    // With three players and scaling switched on, the player part is 2.0: a base health of 5
    // becomes 10 times the difficulty factor. With scaling off, one player is assumed.
    const float scale =
        GetDifficultyScale(m_template->scaleHealthByPlayers ? players : 1, difficulty);
    if (entity->GetTemplate() != nullptr)
    {
        // Takes the same scale as the pools below; scaling just one of them would put the starting
        // health out of step with its maximum.
        entity->GetTemplate()->BuildBaseStats(entity->GetStats(), scale);
    }
    ResourcePools& pools = entity->GetPools();
    pools.AddPool(PoolId::Health, kMinHealth, kMaxHealth, m_template->baseHealth * scale);
    pools.AddPool(PoolId::Stamina, 0.0f, kMaxStamina, m_template->baseStamina * scale);
    for (int32_t i = 0; i < BaseStatSource::kDamageTypeCount; ++i)
    {
        // The pool ids run on from DamageFactorFirst, one for each damage type, and start at the
        // neutral 1.0 with room from 0 to 2.
        pools.AddPool(PoolId::DamageFactorFirst + i, 0.0f, 2.0f, 1.0f);
    }
    pools.AddPool(PoolId::DamageFactorAll, 0.0f, 2.0f, 1.0f);
    if (player || IsEnemy(*entity))
    {
        pools.AddPool(PoolId::Freeze, 0.0f, kMaxFreeze, 0.0f);
    }
}

HealthExtension::~HealthExtension() = default;

void HealthExtension::OnActivate()
{
    // Looked up here and not in the constructor, because the template creates the extensions one
    // after another and the others may not exist yet at that point.
    m_visuals = FindVisuals(GetEntity());
    m_inventory = FindInventory(GetEntity());
    const PhysicsBodyShape* shape = GetBodyShape(*GetEntity());
    // Without a body shape the height is 0, and the bar, numbers and events are placed from the
    // feet.
    m_height = shape != nullptr ? shape->GetBodyHeight() : 0.0f;
    m_displayedHealth = m_template->baseHealth;
}

bool HealthExtension::IsBossClass() const
{
    const EntityTemplate* entityTemplate = GetEntity()->GetTemplate();
    return entityTemplate != nullptr && entityTemplate->GetThreatClass() == kBossThreatClass;
}

void HealthExtension::OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    const Entity& entity = *GetEntity();
    const float health = entity.GetPools().Get(PoolId::Health, m_displayedHealth);
    const float maximum = entity.GetStats().Get(StatId::MaxHealth, kDefaultMaxStat);
    // An entity that comes into view already wounded gets its bar at once; one at zero or below
    // gets none.
    if ((health < kWoundedFraction * maximum && health > 0.0f) || IsBossClass())
    {
        SpawnHealthBar(scene, buffer, view);
    }
}

void HealthExtension::OnDespawn(ObjectId scene, RenderBuffer& buffer)
{
    RemoveHealthBar(scene, buffer);
    EventPlayer& events = GetEntity()->GetEventPlayer();
    // The low-health event runs until it is stopped, so it would outlive the entity's visuals if
    // it were left running here.
    if (events.IsEventRunning(kEventLowHealth, 0))
    {
        events.StopEvent(kEventLowHealth, 0);
    }
}

Matrix HealthExtension::VisualsTransform() const
{
    return VisualsTransformOf(*GetEntity(), m_visuals);
}

void HealthExtension::HandleEvent(const EntityEvent& event)
{
    if (event.GetKind() == EntityEventKind::Hit)
    {
        OnHit(static_cast<const EntityEventHit&>(event));
    }
}

void HealthExtension::PlayNextHitOverlay()
{
    if (m_visuals != nullptr)
    {
        // Alternates between two animations, so blows in quick succession do not look alike. The
        // counter moves on even without visuals.
        m_visuals->PlayOverlayAnimation((m_hitAnimationCounter % 2) == 0 ? kAnimHit01 : kAnimHit02);
    }
    ++m_hitAnimationCounter;
}

// Runs on each machine that receives the hit, and the owner and remote paths part inside it. The
// order matters: the knock is stored before a state that uses it is requested, the block is
// settled before push and damage, and ownership is read again after it may have been claimed.
// Several early returns skip the later reactions, so a step added at the end is not reached by
// each hit.
void HealthExtension::OnHit(const EntityEventHit& hit)
{
    Entity& entity = *GetEntity();
    if (entity.IsInState(Death::kId))
    {
        return;
    }
    Simulation* simulation = GetSimulation();
    const bool player = IsPlayer(entity);
    const bool owned = IsLocallyOwned();
    SimulationListener* listener = simulation != nullptr ? simulation->GetListener() : nullptr;
    // A player takes no hit while the simulation is busy, nor, on its own machine, while an award
    // is showing.
    if (player && simulation != nullptr &&
        (simulation->IsBusy() || (owned && listener != nullptr && listener->IsAwardShowing())))
    {
        return;
    }
    const DamageList& damage = hit.damage;
    // The sign gives the direction along x: a knockback speed of 4 pushes at +4 when the hit's
    // facing is set and at -4 when it is 0.
    const float knock = hit.facing != 0 ? damage.knockbackSpeed : -damage.knockbackSpeed;
    // Handed over before any request is made, so that whichever state is entered later starts with
    // this blow's push and not an earlier one's.
    if (auto* ragdoll = dynamic_cast<RagdollState*>(entity.FindState(kStateRagdoll)))
    {
        ragdoll->SetKnock(knock);
    }
    auto* knockDown = dynamic_cast<KnockDown*>(entity.FindState(kStateKnockDown));
    if (knockDown != nullptr)
    {
        knockDown->SetKnock(knock);
        knockDown->SetBounces(damage.knockDownBounces);
    }

    bool damaging = true;
    if (owned)
    {
        // Just the owner reads the blocking from its current state; a remote copy keeps the flags
        // that TakeNetState stored.
        const EntityState* state = entity.GetCurrentState();
        m_blocking = state != nullptr && state->IsBlocking();
        m_blockingAlt = state != nullptr && state->IsBlockingAlt();
    }
    if ((m_blocking || m_blockingAlt) && m_visuals != nullptr)
    {
        // The alternate block cannot be broken: with it up, a block-breaking blow goes on to the
        // branch below.
        if (damage.breaksBlock && !m_blockingAlt)
        {
            if (IsEnemy(entity))
            {
                entity.GetEventPlayer().FireEvent(kEventBlockBroken, VisualsTransform(), Vector3(),
                                                  1.0f, 0);
                if (owned)
                {
                    // The replacement gets the blow queued again, so this entity must not take it
                    // as well; hence the return that follows, for the owner and the remote copies
                    // alike.
                    BreakBlock(hit);
                }
                return;
            }
            if (owned)
            {
                // A broken player block is lowered, and the blow goes on as a normal hit with push
                // and damage.
                m_blocking = false;
            }
        }
        else if (player || m_blocking)
        {
            damaging = false;
            m_visuals->PlayOverlayAnimation(kAnimHitBlock);
            entity.GetEventPlayer().FireEvent(kEventHitBlocked, VisualsTransform(), Vector3(), 1.0f,
                                              0);
        }
    }

    auto* physics = static_cast<PhysicsExtension*>(entity.GetExtension(ExtensionType::Physics));
    if (physics != nullptr && !m_blocking && !m_blockingAlt)
    {
        SimulationContext* context = GetContext();
        // Varies the push between 0.8 and 1.0 of its strength: with a draw of 0.5 a knock of 4
        // becomes 3.6. Without a context the full strength is used.
        const float r = 0.8f + 0.2f * (context != nullptr ? context->rng.NextFloat() : 1.0f);
        physics->SetVelocityX(r * knock);
        // An upward launch needs the knock-down state to land from, so entities without it are
        // just pushed sideways.
        if (entity.HasState(kStateKnockDown))
        {
            physics->SetVelocityZ(r * damage.launchSpeed);
        }
    }
    if (!damaging)
    {
        return;
    }

    Entity* attacker = simulation != nullptr ? simulation->GetEntity(hit.entityId) : nullptr;
    const bool attackerLocal = attacker != nullptr && attacker->IsLocallyOwned();
    if (damage.knocksDown && entity.HasState(kStateKnockDown) && attackerLocal)
    {
        // The machine that owns the attacker takes over the victim, so the fall is driven where
        // the blow was struck.
        entity.ClaimOwnership();
    }
    // Ownership may just have arrived.
    const bool owner = IsLocallyOwned();

    // The flag protects both while lying and while getting up.
    const bool downed =
        m_template->invulnerableWhileDown &&
        (entity.IsInState(kStateKnockDown) || entity.IsInState(kStateKnockDownGetUp));
    if (m_invulnerableTime <= 0.0f && !downed)
    {
        const float before = entity.GetPools().Get(PoolId::Health, m_displayedHealth);
        float after = before;
        if (owner)
        {
            // Health is read before and after, so the loss used below is what the pools really
            // lost, with their factors and limits counted in.
            entity.ApplyDamageList(damage);
            after = entity.GetPools().Get(PoolId::Health, m_displayedHealth);
        }
        else
        {
            // A remote copy works out the health the blow would leave without writing it; the
            // result serves the number shown.
            after = entity.ComputeDamage(PoolId::Health, damage);
        }
        if (!player)
        {
            // Shown health is ten times the pool value. A loss of 0.26 gives 2.6 and shows as 3,
            // 0.25 gives 2.5 and shows as 2, and a loss under 0.1 shows nothing.
            const float shown = (before - after) * 10.0f;
            if (shown >= 1.0f)
            {
                SpawnFloatingNumber(entity, static_cast<int32_t>(shown + 0.499f), m_height * 0.75f,
                                    VisualsTransform(), damage.critical);
            }
        }
        if (owner)
        {
            if (IsEnemy(entity))
            {
                // The blow that fells the foe is its kill, once. A foe that is
                // stunned instead of dying is felled by the blow that stuns
                // it (the stun ends in its death); the blows it takes while
                // stunned, which find it at the stun's health, kill nothing
                // more.
                const bool stuns =
                    m_template->stunInsteadOfDeath && !entity.IsInState(kStateRagdoll);
                // For a foe that stuns, a blow from 0.5 to -0.2 crosses 0.1 and counts. Health is
                // then set to 0.1, so the next blow starts at 0.1, which is not above it, and does
                // not count again.
                const bool felled = stuns ? before > kStunnedHealth && after < kStunnedHealth
                                          : before > 0.0f && after <= 0.0f;
                if (felled && attacker != nullptr && listener != nullptr)
                {
                    uint16_t killer = attacker->GetId();
                    const auto* mount =
                        FindHooks<MountableObjectHooks>(attacker, ExtensionType::MountableObject);
                    // A kill made by a mount goes to its rider; an empty mount keeps its own id.
                    if (mount != nullptr && mount->GetRider() != 0)
                    {
                        killer = mount->GetRider();
                    }
                    listener->AwardKill(killer);
                }
                // A foe loses as much stamina as health: from 3 down to 2.5 costs 0.5. The stamina
                // decides further down whether the foe flinches.
                entity.GetPools().Change(PoolId::Stamina, PoolChangeMode::Add, -(before - after),
                                         0);
            }
            // Taking damage makes the entity let go of what it carries, whatever reaction follows.
            ReleaseCarried(m_inventory);
            if (entity.GetPools().Get(PoolId::Freeze, 0.0f) > 0.0f &&
                entity.HasState(kStateFrozen) && !entity.IsInState(kStateFrozen))
            {
                // Freezing takes the place of the other reactions: the return skips the stun, the
                // pending hit event and the overlay.
                entity.RequestState(kStateFrozen, kBlend);
                return;
            }
            if (m_template->stunInsteadOfDeath && after < kStunnedHealth &&
                !entity.IsInState(kStateRagdoll))
            {
                // Lifts the health back to the stun's level, so the entity is not dead and the
                // stun can run its course. An entity already in the ragdoll state is left out by
                // the test above and dies normally.
                entity.GetPools().Set(PoolId::Health, kStunnedHealth);
                if (entity.IsInState(kStateStunned))
                {
                    // Already stunned: the overlay answers the blow, and the stun is not started
                    // afresh.
                    PlayNextHitOverlay();
                }
                else
                {
                    entity.RequestState(kStateStunned, kStunBlend);
                }
                return;
            }
            if (player && !entity.IsDead())
            {
                // Gives the player a short blinking pause from damage. A player who died of the
                // blow gets none.
                SetInvulnerable(kPlayerHitInvulnerability, true);
            }
        }
    }
    // Fired by the next Update, which has the camera view that placing the event needs. Blows that
    // did no damage because of invulnerability set it too.
    m_pendingEvent = kEventHit;

    if (entity.IsDead())
    {
        // Just the owner of a non-player goes straight to the ragdoll. Players, and entities
        // without that state, get their death state from UpdateDeath.
        if (owner && entity.HasState(kStateRagdoll) && !player && !entity.IsInState(Death::kId))
        {
            entity.RequestState(kStateRagdoll, kRagdollBlend);
        }
        return;
    }
    PlayNextHitOverlay();
    if (damage.knocksDown && entity.HasState(kStateKnockDown))
    {
        // Requested ahead of the ownership test below, so a remote copy asks for the fall as well,
        // while the plain hit reaction is the owner's alone.
        entity.RequestState(kStateKnockDown, kBlend);
        return;
    }
    if (!owner)
    {
        return;
    }
    if (IsEnemy(entity))
    {
        // A foe flinches once its stamina is used up. With a maximum of 2 and blows of 0.8, the
        // first two leave 1.2 and 0.4; the third empties the pool, refills it and brings on the
        // hit state.
        if (entity.GetPools().Get(PoolId::Stamina, m_template->baseStamina) > 0.0f)
        {
            return;
        }
        entity.GetPools().Set(PoolId::Stamina,
                              entity.GetStats().Get(StatId::MaxStamina, m_template->baseStamina));
        // The refill above has already happened, so a foe that is down, held or in a block combo
        // uses up its flinch without showing it.
        if (!entity.HasState(kStateHit) || entity.IsInState(kStateKnockDown) ||
            entity.IsInState(kStateHeld) || IsInBlockCombo(entity))
        {
            return;
        }
    }
    else if (entity.IsInState(kHealthStateRevivingPlayer))
    {
        return;
    }
    entity.RequestState(kStateHit, kBlend);
}

// Swaps the blocking foe for the template's replacement and passes the blow on to it. Without a
// simulation, a loader or a replacement template nothing changes, and the blow is spent.
void HealthExtension::BreakBlock(const EntityEventHit& hit)
{
    if (!IsLocallyOwned())
    {
        return;
    }
    Simulation* simulation = GetSimulation();
    ITemplateLoader* loader = GetTemplateLoader();
    if (simulation == nullptr || loader == nullptr)
    {
        return;
    }
    const EntityTemplate* replacementTemplate = m_template->GetBlockBreakReplacement(*loader);
    if (replacementTemplate == nullptr)
    {
        return;
    }
    // Read before the swap, because afterwards this entity has been replaced and its visuals are
    // no longer to be relied on.
    const bool facingLeft = m_visuals != nullptr && m_visuals->IsFacingLeft();
    Entity* replacement = nullptr;
    if (!simulation->ReplaceEntityGet(GetEntity()->GetId(), replacementTemplate, true,
                                      replacement) ||
        replacement == nullptr)
    {
        return;
    }
    if (VisualsExtension* visuals = FindVisuals(replacement))
    {
        visuals->SetFacingLeft(facingLeft);
    }
    // Queued on the new entity, which then works through the same hit with its own health and
    // states.
    replacement->QueueEvent(
        MakeEntityEvent<EntityEventHit>(hit.entityId, hit.facing, hit.damage, hit.hitTag));
}

void HealthExtension::SetInvulnerable(float seconds, bool blink)
{
    // Replaces whatever time was left, even a longer one. A blink counter of -1 tells Update to
    // leave the alpha alone.
    m_invulnerableTime = seconds;
    m_blinkCounter = blink ? 0 : -1;
}

void HealthExtension::Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    Entity& entity = *GetEntity();
    if (m_invulnerableTime > 0.0f)
    {
        m_invulnerableTime -= kHealthStep;
        if (m_visuals != nullptr && m_blinkCounter >= 0)
        {
            // Cycles through five steps, visible on 0, 1 and 2 and hidden on 3 and 4, so the
            // entity blinks twelve times a second.
            m_blinkCounter = (m_blinkCounter + 1) % 5;
            m_visuals->SetAlpha(m_blinkCounter < 3 ? 1.0f : 0.0f);
        }
    }
    if (m_pendingEvent > 0)
    {
        const Vector3& at = entity.GetPosition();
        // Places the event at half the body's height: for a body 2 high, 1 above the feet.
        const Matrix transform = EntityVisualTransform(
            entity, m_visuals, view, Vector3(at.x, at.y - 0.1f, at.z + 0.5f * m_height));
        entity.GetEventPlayer().FireEvent(m_pendingEvent, transform, Vector3(), 1.0f, 0);
        // Cleared after firing, so one hit event goes out even when several blows landed since the
        // last update.
        m_pendingEvent = 0;
    }
    if (IsLocallyOwned())
    {
        // Comes before the health is read below, so the bar shows this step's regeneration and
        // death.
        UpdateOwned();
    }
    const float health = entity.GetPools().Get(PoolId::Health, m_displayedHealth);
    const float maximum = entity.GetStats().Get(StatId::MaxHealth, kDefaultMaxStat);
    const Simulation* simulation = GetSimulation();
    const bool showBars = simulation != nullptr && simulation->GetShowHealthBars();
    // A boss passes whatever its health and the bar setting, since UpdateHealthBar reports its
    // health to the listener instead of drawing a bar.
    if ((health < kWoundedFraction * maximum && health > 0.0f && showBars) || IsBossClass())
    {
        SpawnHealthBar(scene, buffer, view);
        UpdateHealthBar(scene, buffer, view, health, maximum);
    }
    else
    {
        RemoveHealthBar(scene, buffer);
    }
}

// Does the owner's share of a step: lifetime, death, health regeneration and, for players, stamina
// and the low-health warning. Remote copies skip it, so their pools are not changed twice.
void HealthExtension::UpdateOwned()
{
    Entity& entity = *GetEntity();
    // A lifetime of zero or less means no limit.
    if (m_template->lifetime > 0.0f)
    {
        m_lifetimeLeft -= kHealthStep;
        if (m_lifetimeLeft <= 0.0f)
        {
            entity.Kill();
        }
    }
    // Follows the lifetime check, so an entity whose time runs out is handled as dead in the same
    // step.
    UpdateDeath();
    ResourcePools& pools = entity.GetPools();
    const StatMap& stats = entity.GetStats();
    float health = pools.Get(PoolId::Health, m_displayedHealth);
    // Regeneration cannot bring back an entity at zero or below; that takes something that sets
    // the pool.
    if (health > 0.0f)
    {
        // The stat is health per second: 0.6 adds 0.01 each step. The upper limit also pulls
        // health down when the maximum has sunk below it.
        health = std::min(
            stats.Get(StatId::MaxHealth, kDefaultMaxStat),
            std::max(0.0f, health + stats.Get(StatId::HealthRegeneration, 0.0f) * kHealthStep));
        pools.Set(PoolId::Health, health);
    }
    if (!IsPlayer(entity))
    {
        return;
    }
    const float stamina = pools.Get(PoolId::Stamina, kDefaultStamina);
    // The seconds it takes to regain one point: with a stat of 1 and a time of 2, each step adds
    // 1/120.
    const float period =
        stats.Get(StatId::StaminaRegeneration, 1.0f) * m_template->staminaRegenerationTime;
    const float maxStamina = stats.Get(StatId::MaxStamina, kDefaultMaxStat);
    EventPlayer& events = entity.GetEventPlayer();
    // The exhausted event runs while less than one point is left; a player whose maximum is zero
    // is not warned.
    if (maxStamina > 0.0f && stamina < 1.0f)
    {
        if (events.IsEventRunning(kEventExhausted, 0))
        {
            events.UpdateEvent(kEventExhausted, VisualsTransform(), Vector3(), 1.0f, 0);
        }
        else
        {
            events.StartEvent(kEventExhausted, VisualsTransform(), Vector3(), 1.0f, 0);
        }
    }
    else if (events.IsEventRunning(kEventExhausted, 0))
    {
        events.StopEvent(kEventExhausted, 0);
    }
    if (stamina < maxStamina)
    {
        // A value below the last one seen means stamina was spent, which starts the delay over.
        // Steady use thus holds regeneration off.
        if (stamina < m_previousStamina)
        {
            if (stamina <= kExhaustedStamina)
            {
                m_staminaDelay = kExhaustedDelay;
            }
            else
            {
                float factor = 1.0f;
                Simulation* simulation = GetSimulation();
                SimulationListener* listener =
                    simulation != nullptr ? simulation->GetListener() : nullptr;
                const GlobalSettingsTemplate* settings = GetGlobalSettings();
                if (listener != nullptr && settings != nullptr &&
                    listener->TestProgressMask(kShortDelayFlag, 0, false))
                {
                    factor = settings->regenerationDelayFactor;
                }
                m_staminaDelay = m_template->staminaRegenerationDelay * factor;
            }
        }
        if (m_staminaDelay > 0.0f)
        {
            m_staminaDelay -= kHealthStep;
            // Kept up to date while waiting, so the same spending does not restart the delay on
            // the next step.
            m_previousStamina = stamina;
        }
        else
        {
            // A period of zero or less would divide by zero: the pool fills
            // at once instead.
            const float next = period > 0.0f ? stamina + kHealthStep / period : maxStamina;
            pools.Set(PoolId::Stamina, std::min(maxStamina, next));
            // Remembers the regenerated value, so that the next drop is measured from there.
            m_previousStamina = next;
        }
    }
    UpdateLowHealthWarning(health, stats.Get(StatId::MaxHealth, kDefaultMaxStat));
}

// Does the work of a death once and then, on each step, sees to it that the entity is in a death
// state. The freeze is cleared and the carried object let go on every call while dead.
void HealthExtension::UpdateDeath()
{
    Entity& entity = *GetEntity();
    if (!entity.IsDead())
    {
        // Up again (revived): its next death is a death of its own, whose
        // work (above all the sequence step that outranks a takeover already
        // on its way) is done again.
        m_deathHandled = false;
        return;
    }
    // A corpse must not stay frozen: OnHit requests the frozen state while this pool is above
    // zero.
    entity.GetPools().Set(PoolId::Freeze, 0.0f);
    if (!m_deathHandled)
    {
        m_deathHandled = true;
        auto* physics = static_cast<PhysicsExtension*>(entity.GetExtension(ExtensionType::Physics));
        if (m_template->fallThroughFloorOnDeath && physics != nullptr)
        {
            physics->SetFallsThroughFloor(true);
        }
        if (Simulation* simulation = GetSimulation())
        {
            // Inside the once-only block; outside it, each step of lying dead would start the
            // group again.
            simulation->GetSpawnGroups().StartSpawnGroup(entity.GetPosition(), entity.GetId(),
                                                         entity.GetTemplate(),
                                                         SpawnGroupSet::kDeathGroup);
        }
        entity.AdvanceOwnershipSequence();
    }
    // An entity that can be revived goes to Death and not to the ragdoll. The request is repeated
    // each step until the state is reached.
    if (entity.GetExtension(ExtensionType::Revive) != nullptr)
    {
        if (!entity.IsInState(Death::kId))
        {
            entity.RequestState(Death::kId, kBlend);
        }
    }
    else if (!entity.IsInState(Death::kId) && !entity.IsInState(kStateRagdoll))
    {
        // Prefers the ragdoll where the entity has it. Being in either state is enough, so a
        // ragdoll is not cut short by a request for Death.
        entity.RequestState(entity.HasState(kStateRagdoll) ? kStateRagdoll : Death::kId, kBlend);
    }
    ReleaseCarried(m_inventory);
}

void HealthExtension::UpdateLowHealthWarning(float health, float maximum)
{
    Entity& entity = *GetEntity();
    EventPlayer& events = entity.GetEventPlayer();
    const bool running = events.IsEventRunning(kEventLowHealth, 0);
    // The maximum is tested before the division. With a fraction of 0.25 and a maximum of 4, the
    // warning starts below 1.0; exactly 1.0 does not set it off.
    if (maximum > 0.0f && health / maximum < m_template->lowHealthFraction && !entity.IsDead())
    {
        const Vector3& at = entity.GetPosition();
        const Matrix transform = VisualsTransformAt(
            entity, m_visuals, Vector3(at.x, at.y + 0.05f, at.z + 0.6f * m_height));
        if (running)
        {
            events.UpdateEvent(kEventLowHealth, transform, Vector3(), 1.0f, 0);
            return;
        }
        events.StartEvent(kEventLowHealth, transform, Vector3(), 1.0f, 0);
        // The start is queued until the event player's next update; a second
        // text must not follow in the meantime.
        if (!m_lowHealthShown)
        {
            // Set along with the first start and cleared on recovery, so the text appears once
            // each time health falls under the threshold, however long it stays there.
            m_lowHealthShown = true;
            Simulation* simulation = GetSimulation();
            SimulationListener* listener =
                simulation != nullptr ? simulation->GetListener() : nullptr;
            // A player with a flask left gets the other, larger text.
            const bool hasFlask =
                listener != nullptr &&
                listener->GetConsumableCount(entity.GetId(), GetFlaskConsumable()) > 0;
            if (simulation != nullptr)
            {
                // The warning is the wounded player's: the flask's button
                // is named on that player's own controller.
                simulation->GetFloatingTexts().AddDrift(
                    TextForPlayer(
                        entity, entity.GetId(),
                        LocalizedString(hasFlask ? kStringLowHealthFlask : kStringLowHealth)),
                    transform, hasFlask ? kLowHealthFlaskScale : kLowHealthScale, kHealthWhite);
            }
        }
        return;
    }
    // Health is back above the threshold, or the entity died: the next fall below it shows its
    // text again.
    m_lowHealthShown = false;
    if (running)
    {
        events.StopEvent(kEventLowHealth, 0);
    }
}

// ---- Health bar ----

namespace
{

// The height of `at` kept below the line that keeps the players' panels
// clear (HealthExtension::kBarClearOfTop), along its vertical as the view
// shows it; `at`'s own height when it is below that line already.
float BarHeightInView(const GameCamera* view, const Vector3& at)
{
    if (view == nullptr)
    {
        return at.z;
    }
    // The view's height along the bar's vertical, z = 0 and z = 1: clip
    // coordinates are linear in z, so the height whose projection meets the
    // line under the HUD comes out of one division.
    const Matrix& projection = view->GetRecord().GetViewProjection();
    // Two probes fix the line: for any z the clip position is low + up * z. For example, low.y 0,
    // up.y 0.2 and a steady w of 1 put height 6 at clip y 1.2.
    const Vector4 low = TransformVector4(Vector4(at.x, at.y, 0.0f, 1.0f), projection);
    const Vector4 high = TransformVector4(Vector4(at.x, at.y, 1.0f, 1.0f), projection);
    const Vector4 up(high.x - low.x, high.y - low.y, high.z - low.z, high.w - low.w);
    const Vector4 here(low.x + up.x * at.z, low.y + up.y * at.z, low.z + up.z * at.z,
                       low.w + up.w * at.z);
    // Clip y runs up the view, 1 at its top edge.
    const float line = 1.0f - 2.0f * HealthExtension::kBarClearOfTop;
    // A w of zero or less lies behind the eye, where dividing by it gives no usable position. A
    // point at or under the line needs no change.
    if (here.w <= 0.0f || here.y / here.w <= line)
    {
        return at.z;
    }
    // Solves low.y + up.y * z = line * (low.w + up.w * z) for z. In the example above, a line at
    // 0.8 gives 0.8 / 0.2 = 4, so height 6 is lowered to 4. A slope of zero means that no single
    // height meets the line.
    const float slope = up.y - line * up.w;
    if (slope == 0.0f)
    {
        return at.z;
    }
    // The smaller value is taken, so the bar can be lowered by this but never raised.
    return std::min(at.z, (line * low.w - low.y) / slope);
}

} // namespace

void HealthExtension::BarTransforms(const GameCamera* view, Matrix& bar, Matrix& background) const
{
    const Entity& entity = *GetEntity();
    const Vector3& at = entity.GetPosition();
    // Over the body where it is: over its head while it stands, over it as
    // it lies once it is knocked off its feet; and never up among the
    // players' panels along the top of the view, however high it leaps.
    const bool down = entity.IsInState(kStateKnockDown) || entity.IsInState(kStateRagdoll);
    const float over = down ? kBarOverLyingBody : m_height;
    const float z = BarHeightInView(view, Vector3(at.x, at.y - 0.104f, at.z + over + 0.5f));
    // Never mirrored with the owner's facing: the fill is anchored at the
    // bar's left, so every foe's bar drains the same way and stays put when
    // its owner turns.
    bar = UprightVisualTransform(entity, view, Vector3(at.x, at.y - 0.104f, z), false);
    // Its depth differs from the bar's by 0.006, which keeps the two out of the same plane, while
    // the shared height keeps them aligned.
    background = UprightVisualTransform(entity, view, Vector3(at.x, at.y - 0.098f, z), false);
}

// Can be called on every step: a valid bar id ends it early, so a second pair of puppets is not
// spawned. Bosses get no puppets.
void HealthExtension::SpawnHealthBar(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    const Entity& entity = *GetEntity();
    if (IsBossClass())
    {
        return;
    }
    const Simulation* simulation = GetSimulation();
    const int32_t kind = entity.GetTemplate() != nullptr ? entity.GetTemplate()->GetKind() : 0;
    if (m_barPuppet.IsValid() || !m_template->showHealthBar || simulation == nullptr ||
        !simulation->GetShowHealthBars() || (kind != EntityKind::Enemy && kind != 1))
    {
        return;
    }
    // Starts the trailing value at the present health, so a new bar does not open by draining
    // damage that was taken earlier.
    m_displayedHealth = entity.GetPools().Get(PoolId::Health, m_displayedHealth);
    m_displayedHealthDelay = 0.0f;
    Matrix bar;
    Matrix background;
    BarTransforms(view, bar, background);
    // The returned ids are the only handles on the puppets; updates and removal go through them.
    m_barPuppet =
        buffer.PushSpawnPuppetMessage(scene, HealthExtensionTemplate::GetHealthBarPuppetId(), bar,
                                      kHealthWhite, kHealthNoInterpolation, 0.0f, 0);
    m_barBackgroundPuppet = buffer.PushSpawnPuppetMessage(
        scene, HealthExtensionTemplate::GetHealthBarBackgroundPuppetId(), background, kHealthWhite,
        kHealthNoInterpolation, 0.0f, 0);
    // The idle animation serves as the gauge: UpdateHealthBar sets its time to the fraction of
    // health left.
    buffer.PushSetPuppetAnimationMessage(scene, m_barPuppet, kAnimIdle, 2, 0.0f, 0);
    buffer.PushSetPuppetAnimationMessage(scene, m_barBackgroundPuppet, kAnimIdle, 2, 0.0f, 0);
}

void HealthExtension::UpdateHealthBar(ObjectId scene, RenderBuffer& buffer, const GameCamera* view,
                                      float health, float maximum)
{
    if (IsBossClass())
    {
        Simulation* simulation = GetSimulation();
        SimulationListener* listener = simulation != nullptr ? simulation->GetListener() : nullptr;
        if (listener != nullptr)
        {
            // Passes the boss's health on for a display of its own. A maximum of 1 is assumed when
            // the stat is missing.
            listener->AddBossHealth(health, GetEntity()->GetStats().Get(StatId::MaxHealth, 1.0f));
        }
        return;
    }
    if (!m_barPuppet.IsValid())
    {
        return;
    }
    Matrix bar;
    Matrix background;
    BarTransforms(view, bar, background);
    buffer.PushUpdatePuppetMessage(scene, m_barPuppet, bar, kHealthWhite, kHealthNoInterpolation,
                                   1.0f);
    buffer.PushUpdatePuppetMessage(scene, m_barBackgroundPuppet, background, kHealthWhite,
                                   kHealthNoInterpolation, 1.0f);
    if (health < m_displayedHealth)
    {
        // The background holds still for the delay and then falls at a steady rate, stopping at
        // the real health, so the loss stays visible for a while. A further blow during the fall
        // does not start the delay again.
        if (m_displayedHealthDelay > kBarDelay)
        {
            m_displayedHealth = std::max(health, m_displayedHealth - kBarFallRate * kHealthStep);
        }
        else
        {
            m_displayedHealthDelay += kHealthStep;
        }
    }
    else
    {
        // Healing is shown at once and ends the trailing, so the next blow gets its full delay.
        m_displayedHealth = health;
        m_displayedHealthDelay = 0.0f;
    }
    // A maximum of zero would divide by zero: the bar shows empty.
    const float backgroundTime =
        maximum > 0.0f ? std::clamp(m_displayedHealth / maximum, 0.0f, 1.0f) : 0.0f;
    // The bar in front follows the real health without delay; the gap to the background is the
    // recent loss. Clamping keeps health below zero from giving a negative time.
    const float barTime = maximum > 0.0f ? std::clamp(health / maximum, 0.0f, 1.0f) : 0.0f;
    buffer.PushSetPuppetTimeMessage(scene, m_barBackgroundPuppet, backgroundTime, 0);
    buffer.PushSetPuppetTimeMessage(scene, m_barPuppet, barTime, 0);
}

void HealthExtension::RemoveHealthBar(ObjectId scene, RenderBuffer& buffer)
{
    if (m_barPuppet.IsValid())
    {
        buffer.PushRemovePuppetMessage(scene, m_barPuppet);
        // Resetting the id makes a repeated call harmless and lets SpawnHealthBar make a new bar
        // later.
        m_barPuppet = ObjectId();
    }
    if (m_barBackgroundPuppet.IsValid())
    {
        buffer.PushRemovePuppetMessage(scene, m_barBackgroundPuppet);
        m_barBackgroundPuppet = ObjectId();
    }
}

// ---- Network ----

void HealthExtension::WriteNetState(BitStreamWriter& writer)
{
    // Three bits in a fixed order, which ParseNetState must read back in the same order.
    writer.WriteBool(m_blocking);
    // Just whether time is left is sent, not how much; the receiver puts in a duration of its own.
    writer.WriteBool(m_invulnerableTime > 0.0f);
    writer.WriteBool(m_blockingAlt);
}

void HealthExtension::AddNetInputs(NetInputs& inputs)
{
    // Lists the same three values that WriteNetState sends; a value added to one belongs in the
    // other.
    inputs.Add(m_blocking);
    inputs.Add(m_invulnerableTime > 0.0f);
    inputs.Add(m_blockingAlt);
}

void HealthExtension::ParseNetState(BitStreamReader& reader)
{
    // Kept apart from the live flags, so reading a packet changes nothing until TakeNetState
    // copies the values over.
    m_parsedBlocking = reader.ReadBool();
    m_parsedInvulnerable = reader.ReadBool();
    m_parsedBlockingAlt = reader.ReadBool();
}

void HealthExtension::TakeNetState()
{
    m_blocking = m_parsedBlocking;
    // A remote copy counts this fixed time down in Update, so its protection runs out unless a
    // later state renews it. A cleared bit ends it at once.
    m_invulnerableTime = m_parsedInvulnerable ? kRemoteInvulnerability : 0.0f;
    m_blockingAlt = m_parsedBlockingAlt;
}
