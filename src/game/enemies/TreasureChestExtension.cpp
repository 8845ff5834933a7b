/*
 * Runs a chest from its fall into the level to its removal, split between one extension and four
 * entity states. Falling leads to waiting, by way of a landing state if the impact was hard;
 * opening starts the drop group and ends by removing the entity. The extension supplies the one
 * step the states don't take themselves, from waiting to opening, when an Activate event arrives,
 * and it looks after the keyhole puppet. The two sides hold no pointers to each other: they meet
 * through the entity's current state and the sibling extensions both look up.
 */
#include "game/enemies/TreasureChestExtension.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "game/characters/ContextActionExtension.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/ObjectSupport.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/Simulation.h"
#include "render/commands/RenderBuffer.h"

namespace
{
// A landing faster than this plays the landing animation.
constexpr float kHardLandingSpeed = -1.0f;
const Color kTreasureChestWhite(1.0f, 1.0f, 1.0f, 1.0f);
const Color kTreasureChestNoColour(0.0f, 0.0f, 0.0f, 0.0f);

// Accepts null visuals, so a chest without them passes through the same states, only with no
// animation.
void Play(VisualsExtension* visuals, uint32_t animation, int32_t mode)
{
    if (visuals != nullptr)
    {
        // Chest animations start at once, whatever the request's blend.
        visuals->PlayAnimation(animation, mode, 0.0f);
    }
}
} // namespace

void TreasureChestExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    // The extension keeps this template as a plain pointer and reads the keyhole offsets through
    // it during play, so the template must outlive the entities made from it.
    list.push_back(std::make_unique<TreasureChestExtension>(&entity, this));
}

void TreasureChestExtensionTemplate::RegisterStates(EntityStateMachine& machine,
                                                    Entity& entity) const
{
    // The state constructors look up their sibling extensions once and keep the pointers, so the
    // entity's extensions must be in place before the states are built.
    machine.AddState(std::make_unique<TreasureChestWait>(&entity));
    machine.AddState(std::make_unique<TreasureChestOpen>(&entity));
    machine.AddState(std::make_unique<TreasureChestFall>(&entity));
    machine.AddState(std::make_unique<TreasureChestLand>(&entity));
    // Requested after the four additions, so that the state it names is already in the machine.
    machine.RequestState(ObjectStateId::TreasureChestFall, 0.0f);
}

void TreasureChestExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    const int32_t version = reader.ReadByte();
    if (version < kMinVersion || version > kMaxVersion)
    {
        return;
    }
    dropGroup.Load(reader, loader);
    // The value is dropped but must still be read, or the delays after it would be taken from the
    // wrong bytes. A version 6 record goes straight from the drop group to the delays and keeps
    // the default keyhole offsets.
    if (version == 5)
    {
        reader.ReadBoolean();
    }
    openDelay = reader.ReadSingle();
    removeDelay = reader.ReadSingle();
    if (version == 5)
    {
        reader.ReadBoolean();
    }
    if (version >= 7)
    {
        keyholeOffsetX = reader.ReadSingle();
        keyholeOffsetZ = reader.ReadSingle();
    }
}

const SpawnGroup* TreasureChestExtensionTemplate::GetSpawnGroup(int32_t index) const
{
    return index == 0 ? &dropGroup : nullptr;
}

TreasureChestExtension::TreasureChestExtension(Entity* entity,
                                               const TreasureChestExtensionTemplate* chestTemplate)
    : EntityExtension(kType, entity, chestTemplate), m_template(chestTemplate)
{
}

void TreasureChestExtension::OnActivate()
{
    m_visuals = objects::FindVisualsOf(GetEntity());
    m_physics = objects::FindPhysicsOf(GetEntity());
    m_contextTarget = objects::FindContextTargetOf(GetEntity());
}

// Dereferences m_visuals without a check, so callers test it first, as OnSpawn and Update do.
Matrix TreasureChestExtension::KeyholeTransform() const
{
    Matrix transform = m_visuals->GetTransform();
    // The offsets are added straight to the translation, so they don't turn with the chest. With
    // the defaults, visuals at (4, 1, 0) put the keyhole at (3.98, 0.95, 0.65).
    transform.m[12] += m_template->keyholeOffsetX;
    transform.m[13] -= 0.05f;
    transform.m[14] += m_template->keyholeOffsetZ;
    return transform;
}

void TreasureChestExtension::OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera*)
{
    // A default ObjectId stands for no keyhole. Testing it here keeps a second OnSpawn from making
    // another puppet and losing the id of the first.
    if (m_contextTarget == nullptr || !m_contextTarget->IsLocked() || m_visuals == nullptr ||
        m_keyhole != ObjectId())
    {
        return;
    }
    m_keyhole = buffer.PushSpawnPuppetMessage(scene, objects::KeyholePuppet(), KeyholeTransform(),
                                              kTreasureChestWhite, kTreasureChestNoColour, 0.0f, 1);
}

// Moves or removes an existing keyhole but never makes one; that happens in OnSpawn alone.
void TreasureChestExtension::Update(ObjectId scene, RenderBuffer& buffer, const GameCamera*)
{
    if (m_keyhole == ObjectId())
    {
        return;
    }
    if (m_contextTarget == nullptr || !m_contextTarget->IsLocked())
    {
        buffer.PushRemovePuppetMessage(scene, m_keyhole);
        // Clearing the id ends the puppet's upkeep: later updates return early and OnDespawn
        // doesn't remove it a second time.
        m_keyhole = ObjectId();
    }
    else if (m_visuals != nullptr)
    {
        buffer.PushUpdatePuppetMessage(scene, m_keyhole, KeyholeTransform(), kTreasureChestWhite,
                                       kTreasureChestNoColour, 0.0f);
    }
}

void TreasureChestExtension::OnDespawn(ObjectId scene, RenderBuffer& buffer)
{
    if (m_keyhole != ObjectId())
    {
        buffer.PushRemovePuppetMessage(scene, m_keyhole);
        m_keyhole = ObjectId();
    }
}

void TreasureChestExtension::HandleEvent(const EntityEvent& event)
{
    Entity* entity = GetEntity();
    // The state test also drops repeated activations: once the chest has left the waiting state,
    // further events change nothing.
    if (event.GetKind() == EntityEventKind::Activate && entity->IsLocallyOwned() &&
        entity->IsInState(ObjectStateId::TreasureChestWait))
    {
        entity->RequestState(ObjectStateId::TreasureChestOpen, objects::kBlend);
    }
}

TreasureChestFall::TreasureChestFall(Entity* entity)
    : EntityState(entity), m_visuals(objects::FindVisualsOf(entity)),
      m_physics(objects::FindPhysicsOf(entity))
{
}

int32_t TreasureChestFall::GetId() const
{
    return ObjectStateId::TreasureChestFall;
}

void TreasureChestFall::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    Play(m_visuals, kAnimFallDown, 1);
}

// Tracks the fastest descent of the whole fall, because the velocity at the moment of ground
// contact may already have been stopped. The state ends on the first update that finds the chest
// on the ground.
void TreasureChestFall::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    Entity* entity = GetEntity();
    // Without physics there is no ground contact to wait for, so the chest goes straight to
    // waiting.
    if (m_physics == nullptr)
    {
        entity->RequestState(ObjectStateId::TreasureChestWait, objects::kBlend);
        return;
    }
    m_lowestSpeed = std::min(m_lowestSpeed, m_physics->GetVelocity().z);
    if (!m_physics->IsOnGround())
    {
        return;
    }
    // The waiting state lets players use the chest only while its physics reports zero gravity, so
    // gravity is switched off before that state can follow.
    m_physics->SetGravityFactor(0.0f);
    // Downward speeds are negative. A lowest value of -3.2 plays the landing, while -0.4, or
    // exactly -1.0, goes directly to waiting.
    if (m_lowestSpeed < kHardLandingSpeed)
    {
        entity->RequestState(ObjectStateId::TreasureChestLand, 0.0f);
    }
    else
    {
        entity->RequestState(ObjectStateId::TreasureChestWait, objects::kBlend);
    }
}

TreasureChestLand::TreasureChestLand(Entity* entity)
    : EntityState(entity), m_visuals(objects::FindVisualsOf(entity))
{
}

int32_t TreasureChestLand::GetId() const
{
    return ObjectStateId::TreasureChestLand;
}

void TreasureChestLand::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    Play(m_visuals, kAnimLand, 1);
}

void TreasureChestLand::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    // Counts down from the kLandTime set on entry, so the landing lasts half a second whatever the
    // length of its animation.
    m_remaining -= objects::kStep;
    if (m_remaining <= 0.0f)
    {
        GetEntity()->RequestState(ObjectStateId::TreasureChestWait, objects::kBlend);
    }
}

TreasureChestWait::TreasureChestWait(Entity* entity)
    : EntityState(entity), m_visuals(objects::FindVisualsOf(entity)),
      m_physics(objects::FindPhysicsOf(entity)),
      m_contextTarget(objects::FindContextTargetOf(entity))
{
}

int32_t TreasureChestWait::GetId() const
{
    return ObjectStateId::TreasureChestWait;
}

void TreasureChestWait::OnEnter()
{
    if (m_contextTarget != nullptr)
    {
        m_contextTarget->enabled = true;
    }
}

// Turns the context target off on leaving, so an opening chest no longer offers itself for use.
void TreasureChestWait::OnExit()
{
    if (m_contextTarget != nullptr)
    {
        m_contextTarget->enabled = false;
    }
}

void TreasureChestWait::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    Play(m_visuals, kAnimIdle, 0);
}

void TreasureChestWait::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    // Usable only while the chest rests.
    if (m_contextTarget != nullptr)
    {
        // Evaluated anew on each update, so it overrides the value set in OnEnter. A chest without
        // physics counts as resting.
        m_contextTarget->enabled = m_physics == nullptr || m_physics->GetGravity() == 0.0f;
    }
}

// The template is fetched through the entity because a state isn't handed one. The pointer stays
// null if the entity has no template or the template has no chest record, and Update then falls
// back on fixed delays.
TreasureChestOpen::TreasureChestOpen(Entity* entity)
    : EntityState(entity), m_visuals(objects::FindVisualsOf(entity)),
      m_physics(objects::FindPhysicsOf(entity)),
      m_template(entity->GetTemplate() != nullptr
                     ? dynamic_cast<const TreasureChestExtensionTemplate*>(
                           entity->GetTemplate()->GetExtensionTemplate(
                               TreasureChestExtensionTemplate::kType))
                     : nullptr)
{
}

int32_t TreasureChestOpen::GetId() const
{
    return ObjectStateId::TreasureChestOpen;
}

void TreasureChestOpen::OnEnter()
{
    // Both are reset on entry, so each opening times its delays from zero and starts its drop
    // once.
    m_elapsed = 0.0f;
    m_dropStarted = false;
}

void TreasureChestOpen::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    Play(m_visuals, kAnimOpen, 1);
}

// Works in two steps, the drop and then the removal, both timed from entry into the state. With
// delays of 1.0 and 3.0, the drop starts just after one second and the chest goes just after
// three, two seconds after the drop rather than three.
void TreasureChestOpen::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    Entity* entity = GetEntity();
    m_elapsed += objects::kStep;
    // The fallback values equal the template's own defaults.
    const float openDelay = m_template != nullptr ? m_template->openDelay : 0.0f;
    const float removeDelay = m_template != nullptr ? m_template->removeDelay : 0.5f;
    if (m_elapsed <= openDelay)
    {
        return;
    }
    Simulation* simulation = entity->GetSimulation();
    if (!m_dropStarted)
    {
        // Set before the simulation is tested, so the drop is attempted once even if there is no
        // simulation.
        m_dropStarted = true;
        if (simulation != nullptr)
        {
            simulation->GetSpawnGroups().StartSpawnGroup(entity->GetPosition(), entity->GetId(),
                                                         entity->GetTemplate(),
                                                         SpawnGroupSet::kChestGroup);
        }
        if (m_physics != nullptr)
        {
            m_physics->SetCollisionGroup(0);
        }
        // Leaves removal to a later update at the earliest, even when removeDelay is shorter than
        // openDelay, so the entity still exists when its drop group starts.
        return;
    }
    // Only the owner removes the chest; elsewhere the state goes on without acting.
    if (m_elapsed > removeDelay && entity->IsLocallyOwned() && simulation != nullptr)
    {
        simulation->RemoveEntity(entity->GetId());
    }
}

namespace
{
std::unique_ptr<EntityExtensionTemplate> CreateTreasureChestTemplate()
{
    return std::make_unique<TreasureChestExtensionTemplate>();
}
} // namespace

ExtensionTemplateCreator GetTreasureChestExtensionTemplateCreator()
{
    return &CreateTreasureChestTemplate;
}
