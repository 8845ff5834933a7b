/*
 * Carries a launched projectile from its release to its single strike. The template holds the
 * ranges read from the record, and activation draws one launch from them. Update then moves the
 * extension through arming, flying and done on a timer that the phases share, with landing,
 * contact or the flight time leading to the strike. Each peer steps these phases itself, while the
 * area attack and the death are left to the owner. Activation has to come before the first Update,
 * because it looks up the body and the grab extension that the flight relies on.
 */
#include "game/enemies/ItemSpearExtension.h"

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/Matrix.h"
#include "core/Rng.h"
#include "game/characters/CharacterState.h"
#include "game/characters/HitReactionStates.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/GrabObjectExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/NetInputs.h"
#include "game/objects/ResourcePools.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/Simulation.h"

namespace
{
// Update adds this once per call, so the timer holds seconds only while Update runs 60 times a
// second.
constexpr float kItemSpearStep = 1.0f / 60.0f;
constexpr float kDegreesToRadians = 3.14159265f / 180.0f;
constexpr int32_t kTimerBits = 8;

std::unique_ptr<EntityExtensionTemplate> CreateItemSpearTemplate()
{
    return std::make_unique<ItemSpearExtensionTemplate>();
}
} // namespace

ItemSpearExtensionTemplate::ItemSpearExtensionTemplate() : EntityExtensionTemplate(kType)
{
    impact.Intern();
}

void ItemSpearExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<ItemSpearExtension>(&entity, this));
}

void ItemSpearExtensionTemplate::RegisterStates(EntityStateMachine& machine, Entity& entity) const
{
    machine.AddState(std::make_unique<Death>(&entity));
}

void ItemSpearExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    // When the area attack does not read whole, the fields after it keep their defaults, such as
    // 7.5 for the flight time.
    if (!impact.Read(reader))
    {
        return;
    }
    armingDelay = reader.ReadSingle();
    groundImpactMode = reader.ReadInt32();
    stopPushOnGround = reader.ReadBoolean();
    maxFlightTime = reader.ReadSingle();
    impactOnContact = reader.ReadBoolean();
    deathTime = reader.ReadSingle();
    launchSpeedMin = reader.ReadSingle();
    launchSpeedMax = reader.ReadSingle();
    verticalSpeedMin = reader.ReadSingle();
    verticalSpeedMax = reader.ReadSingle();
    // Converted once on loading, so the rest of the code works in radians: 90 degrees become about
    // 1.571.
    spinAngleMin = reader.ReadSingle() * kDegreesToRadians;
    spinAngleMax = reader.ReadSingle() * kDegreesToRadians;
    spinSpeedMin = reader.ReadSingle() * kDegreesToRadians;
    spinSpeedMax = reader.ReadSingle() * kDegreesToRadians;
}

ExtensionTemplateCreator GetItemSpearExtensionTemplateCreator()
{
    return &CreateItemSpearTemplate;
}

// Until SetThrower names somebody, the projectile is its own thrower and its hit is credited to
// itself.
ItemSpearExtension::ItemSpearExtension(Entity* entity,
                                       const ItemSpearExtensionTemplate* spearTemplate)
    : EntityExtension(kType, entity, spearTemplate), m_template(spearTemplate),
      m_thrower(entity->GetId())
{
    if (m_template->groundImpactMode == 1)
    {
        entity->GetPools().AddPool(PoolId::Health, 0.0f, 1.0f, 1.0f);
    }
}

// The four draws advance the context's generator in a fixed order, and they happen even without a
// body. Adding, dropping or reordering one changes the launch and whatever is drawn from that
// generator afterwards.
void ItemSpearExtension::OnActivate()
{
    Entity& entity = *GetEntity();
    m_physics = dynamic_cast<PhysicsExtension*>(entity.GetExtension(ExtensionType::Physics));
    m_timer = 0.0f;
    const auto* visuals =
        dynamic_cast<const VisualsExtension*>(entity.GetExtension(ExtensionType::Visuals));
    // Mirrors the horizontal speed only: a draw of 6 becomes -6 when facing left, while the
    // vertical speed, angle and spin stay as drawn.
    const float side = visuals != nullptr && visuals->GetFacingLeft() ? -1.0f : 1.0f;
    SimulationContext* context = GetContext();
    Rng fallback(0);
    Rng& rng = context != nullptr ? context->rng : fallback;
    m_launchSpeed = rng.NextRange(m_template->launchSpeedMin, m_template->launchSpeedMax) * side;
    const float vertical =
        rng.NextRange(m_template->verticalSpeedMin, m_template->verticalSpeedMax);
    const float angle = rng.NextRange(m_template->spinAngleMin, m_template->spinAngleMax);
    const float spin = rng.NextRange(m_template->spinSpeedMin, m_template->spinSpeedMax);
    m_phase = Phase::Flying;
    if (m_physics != nullptr)
    {
        m_physics->SetVelocityX(m_launchSpeed);
        m_physics->SetVelocityZ(vertical);
        m_physics->SetAngle(angle);
        m_physics->SetAngularSpeed(spin);
        // A body without gravity has nothing to suspend, so it skips the delay and can strike from
        // its first update.
        if (m_template->armingDelay > 0.0f && !m_physics->GetPhysicsTemplate().noGravity)
        {
            m_physics->SetGravityFactor(0.0f);
            m_phase = Phase::Arming;
        }
    }
    m_grab = dynamic_cast<GrabObjectExtension*>(entity.GetExtension(GrabObjectExtension::kType));
}

// Takes x and y from the projectile but the height from its lane's floor, so the event stays on
// the ground however high the body flies.
Matrix ItemSpearExtension::FloorTransform() const
{
    const Entity& entity = *GetEntity();
    const Vector3& at = entity.GetPosition();
    Simulation* simulation = GetSimulation();
    const float floor =
        simulation != nullptr ? simulation->GetLanes().FloorHeight(entity.GetLane(), at.x) : 0.0f;
    return MatrixTranslation(at.x, at.y, floor);
}

void ItemSpearExtension::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                                 const GameCamera* /*view*/)
{
    GetEntity()->GetEventPlayer().StartEvent(kTrailEvent, FloorTransform(), Vector3(), 1.0f, 0);
}

void ItemSpearExtension::OnDespawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/)
{
    GetEntity()->GetEventPlayer().StopEvent(kTrailEvent, 0);
}

void ItemSpearExtension::StopBody()
{
    // Group 0 collides with nothing, so the body also leaves the overlap
    // pushes.
    if (m_physics != nullptr)
    {
        m_physics->SetCollisionGroup(0);
    }
}

void ItemSpearExtension::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                                const GameCamera* /*view*/)
{
    Entity& entity = *GetEntity();
    entity.GetEventPlayer().UpdateEvent(kTrailEvent, FloorTransform(), Vector3(), 1.0f, 0);
    m_timer += kItemSpearStep;
    if (m_phase == Phase::Arming)
    {
        if (m_timer >= m_template->armingDelay)
        {
            // Restarted so that the flight time counts from the end of the delay: with a delay of
            // 0.5 and a limit of 7.5, the strike comes about 8 seconds after activation at the
            // latest.
            m_timer = 0.0f;
            if (m_physics != nullptr)
            {
                m_physics->SetGravityFactor(1.0f);
            }
            m_phase = Phase::Flying;
        }
        return;
    }
    if (m_phase == Phase::Flying)
    {
        // A catch drops the first thrower's credit. Nothing here switches the push on again, so a
        // later throw keeps its own speed instead of being reset to m_launchSpeed.
        if (m_grab != nullptr && m_grab->IsHeld())
        {
            m_thrower = entity.GetId();
            m_pushing = false;
        }
        const bool onGround = m_physics != nullptr && m_physics->IsOnGround();
        if (m_pushing && m_physics != nullptr)
        {
            if (m_template->stopPushOnGround && onGround)
            {
                m_pushing = false;
            }
            else
            {
                // Written anew on each update while pushing, which undoes whatever slowed the body
                // since the last one.
                m_physics->SetVelocityX(m_launchSpeed);
            }
        }
        const bool contact = m_physics != nullptr && m_physics->GetContactFlags() != 0;
        // Any one of these is enough. The time limit also ends the flight of a projectile that
        // strikes neither on landing nor on contact.
        if ((onGround && m_template->groundImpactMode != 0) ||
            (m_template->impactOnContact && contact) || m_timer >= m_template->maxFlightTime)
        {
            Impact();
        }
        return;
    }
    // Reached in Done. A peer that did not own the projectile at its impact has not killed it; if
    // it owns it later, it does so here, without another area attack.
    if (entity.IsLocallyOwned() && !entity.IsDead())
    {
        entity.Kill();
        StopBody();
    }
}

// Runs on each peer when the flight ends, but one that is not the owner only stops the event and
// moves on to Done. That phase keeps Update from calling this again.
void ItemSpearExtension::Impact()
{
    Entity& entity = *GetEntity();
    entity.GetEventPlayer().StopEvent(kTrailEvent, 0);
    Simulation* simulation = GetSimulation();
    if (entity.IsLocallyOwned())
    {
        StopBody();
        if (simulation != nullptr)
        {
            const Entity* thrower = simulation->GetEntity(m_thrower);
            // The thrower may have left the simulation before the hit. The side then comes from
            // the projectile itself, while m_thrower is still passed on as the id.
            const Entity& credited = thrower != nullptr ? *thrower : entity;
            const int32_t side =
                credited.GetTemplate() != nullptr ? credited.GetTemplate()->GetKind() : 0;
            const auto* visuals =
                dynamic_cast<const VisualsExtension*>(entity.GetExtension(ExtensionType::Visuals));
            const bool facingRight = visuals == nullptr || !visuals->GetFacingLeft();
            simulation->GetAreaAttacks().SpawnAreaAttack(m_template->impact, entity.GetPosition(),
                                                         facingRight, entity.GetId(), m_thrower,
                                                         side, false);
            ++m_impacts;
        }
        entity.Kill();
    }
    m_timer = 0.0f;
    m_phase = Phase::Done;
}

void ItemSpearExtension::WriteNetState(BitStreamWriter& writer)
{
    // Eight bits over 10 seconds give steps of about 0.04 seconds, coarser than one update. The
    // phase is not sent, so each peer reaches it through its own Update.
    writer.WriteQuantizedFloat(m_timer, kTimerBits, 0.0f, kNetTimerMax);
}

void ItemSpearExtension::AddNetInputs(NetInputs& inputs)
{
    inputs.Add(m_timer);
}

void ItemSpearExtension::ParseNetState(BitStreamReader& reader)
{
    m_parsedTimer = reader.ReadQuantizedFloat(kTimerBits, 0.0f, kNetTimerMax);
}

void ItemSpearExtension::TakeNetState()
{
    m_timer = m_parsedTimer;
}
