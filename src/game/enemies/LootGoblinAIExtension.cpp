/*
 * Drives an enemy through three modes, Waiting, Fleeing and Teleporting, that only move forward.
 * Update advances the mode clock, compares health with a stored mark to drop coins, and then runs
 * the base update. Think reads the same clock to change mode and to ask for movement. A hit
 * reaches the goblin through HandleEvent, which can end the wait early and makes the next fleeing
 * Think choose a new point. When the flee time is over, Think requests the character state
 * LootGoblinTeleport, which keeps its own timer and removes the entity.
 */
#include "game/enemies/LootGoblinAIExtension.h"

#include <algorithm>
#include <cmath>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Rng.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/PhysicsExtension.h"
#include "game/enemies/AIStates.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/objects/ResourcePools.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/Simulation.h"

namespace
{
// All timers here advance by this fixed amount per call, so they count steps and not real time: a
// wait of 5 seconds takes about 300 updates.
constexpr float kLootGoblinAIStep = 1.0f / 60.0f;

std::unique_ptr<EntityExtensionTemplate> CreateLootGoblinTemplate()
{
    return std::make_unique<LootGoblinAIExtensionTemplate>();
}

uint32_t CoinTemplateId()
{
    // The id is worked out on the first call and reused for every later drop.
    static const uint32_t id = FilenameIdOf(LootGoblinAIExtension::kCoinPath);
    return id;
}
} // namespace

void LootGoblinAIExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<LootGoblinAIExtension>(&entity, this));
}

void LootGoblinAIExtensionTemplate::RegisterStates(EntityStateMachine& machine,
                                                   Entity& entity) const
{
    machine.AddState(std::make_unique<LootGoblinTeleport>(&entity));
}

void LootGoblinAIExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    // On another version the rest of the record stays unread. The reads below follow the order of
    // the record, so a field cannot be moved without changing the format.
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    unused = reader.ReadSingle();
    healthPerDrop = reader.ReadSingle();
    fleeDuration = reader.ReadSingle();
    teleportDuration = reader.ReadSingle();
    waitTime = reader.ReadSingle();
    retargetInterval = reader.ReadSingle();
    coinsPerDrop = std::clamp(reader.ReadInt32(), 0, kMaxCoinsPerDrop);
}

ExtensionTemplateCreator GetLootGoblinAIExtensionTemplateCreator()
{
    return &CreateLootGoblinTemplate;
}

LootGoblinAIExtension::LootGoblinAIExtension(Entity* entity,
                                             const LootGoblinAIExtensionTemplate* goblinTemplate)
    : AIExtensionBase(kType, entity, goblinTemplate), m_template(goblinTemplate)
{
}

float LootGoblinAIExtension::CurrentHealth() const
{
    return GetEntity()->GetPools().Get(PoolId::Health, kDefaultHealth);
}

void LootGoblinAIExtension::OnActivate()
{
    AIExtensionBase::OnActivate();
    // Without this mark the first DropCoins would compare against kDefaultHealth, and a goblin
    // that starts with a different health could drop coins before it was touched.
    m_lastHealth = CurrentHealth();
}

void LootGoblinAIExtension::CreateAIStates()
{
    m_states.AddState(std::make_unique<AIMoveToPosition>(GetEntity(), this));
}

// The base handler is not called, so events other than hits do nothing here. A hit during Fleeing
// leaves the mode clock running, so blows cannot prolong the flight.
void LootGoblinAIExtension::HandleEvent(const EntityEvent& event)
{
    if (event.GetKind() != EntityEventKind::Hit)
    {
        return;
    }
    if (m_mode == Mode::Waiting)
    {
        m_mode = Mode::Fleeing;
        m_modeTime = 0.0f;
    }
    // At zero the next fleeing Think picks a new point at once, even in the middle of a walk.
    m_retargetTimer = 0.0f;
}

void LootGoblinAIExtension::Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view)
{
    m_modeTime += kLootGoblinAIStep;
    DropCoins();
    AIExtensionBase::Update(scene, buffer, view);
}

// Measures the change since the last drop, not since the last step, so small blows add up. With a
// threshold of 0.5, three losses of 0.2 drop once, on the third, when the sum is 0.6. A single
// loss of 2.0 also drops only once, because the mark then jumps to the current health.
void LootGoblinAIExtension::DropCoins()
{
    const float health = CurrentHealth();
    // A threshold of 0 or less would count every step as a drop.
    if (!(m_template->healthPerDrop > 0.0f) ||
        std::fabs(m_lastHealth - health) < m_template->healthPerDrop)
    {
        return;
    }
    Entity& entity = *GetEntity();
    Simulation* simulation = GetSimulation();
    ITemplateLoader* loader = GetTemplateLoader();
    const EntityTemplate* coin =
        loader != nullptr ? GetEntityTemplate(*loader, CoinTemplateId()) : nullptr;
    if (coin != nullptr && simulation != nullptr &&
        (simulation->IsHost() || coin->GetReplicationMode() == 0))
    {
        SimulationContext* context = GetContext();
        const Vector3& at = entity.GetPosition();
        // The count is limited again here because coinsPerDrop is a public field that can be set
        // without going through Load.
        const int32_t count = std::clamp(m_template->coinsPerDrop, 0,
                                         LootGoblinAIExtensionTemplate::kMaxCoinsPerDrop);
        for (int32_t i = 0; i < count; ++i)
        {
            uint16_t id = 0;
            Entity* spawned = nullptr;
            if (!simulation->SpawnEntityGet(id, coin, Vector3(at.x, at.y, at.z + kCoinLift),
                                            spawned) ||
                spawned == nullptr)
            {
                continue;
            }
            // Only coins that really spawned are counted; a failed spawn moves on to the next one.
            ++m_coinsDropped;
            auto* body =
                dynamic_cast<PhysicsExtension*>(spawned->GetExtension(ExtensionType::Physics));
            if (body != nullptr && context != nullptr)
            {
                // The three draws are separate statements so that their order is fixed, which it
                // would not be inside one argument list. A draw of 0.5 for each gives a velocity
                // of (0, 0, 5); z is never pushed downward by a draw of zero or more.
                const float x = 8.0f * context->rng.NextFloat() - 4.0f;
                const float y = 4.0f * context->rng.NextFloat() - 2.0f;
                const float z = 10.0f * context->rng.NextFloat();
                body->SetVelocity(Vector3(x, y, z));
            }
        }
    }
    // The mark moves even where no coin could be spawned, for instance on a peer that leaves it to
    // the host. Otherwise the same change would pass the threshold again on every step.
    m_lastHealth = health;
}

void LootGoblinAIExtension::Think()
{
    Entity& entity = *GetEntity();
    switch (m_mode)
    {
    case Mode::Waiting:
        if (m_modeTime > m_template->waitTime)
        {
            m_mode = Mode::Fleeing;
            m_modeTime = 0.0f;
            m_retargetTimer = 0.0f;
        }
        GoToState(AIStateId::Idle);
        return;
    case Mode::Fleeing:
    {
        if (m_modeTime > m_template->fleeDuration)
        {
            m_mode = Mode::Teleporting;
            m_modeTime = 0.0f;
            // The request is made once, on the step that changes the mode; later Thinks take the
            // default branch and ask for Idle.
            entity.RequestState(LootGoblinTeleport::kId, EntityState::kDefaultParam);
            MoveToPosition(m_fleePoint, false);
            return;
        }
        // Arrival looks at x and lane only. With the point at x 10, a goblin at 9.2 in the same
        // lane has arrived, while one at 9.0 has not.
        const bool arrived = std::fabs(entity.GetPosition().x - m_fleePoint.x) < kArrivalDistance &&
                             entity.GetLane() == Entity::LaneFromPosition(m_fleePoint);
        // The timer holds while the goblin is walking, so it finishes its run before turning. It
        // runs down at the point, or when something keeps the goblin out of the Move state, which
        // frees one that is stuck.
        if (arrived || !entity.IsInState(CharacterStateId::Move))
        {
            m_retargetTimer -= kLootGoblinAIStep;
        }
        if (m_retargetTimer <= 0.0f)
        {
            FindRandomStandPointAwayFrom(entity, kFleeDistance, m_fleePoint);
            m_retargetTimer = m_template->retargetInterval;
        }
        MoveToPosition(m_fleePoint, false);
        return;
    }
    default:
        GoToState(AIStateId::Idle);
        return;
    }
}

// The state is given only the entity, so it finds the goblin's settings through the entity's
// template. The pointer stays null if there are none, and Update then uses kDefaultDuration.
LootGoblinTeleport::LootGoblinTeleport(Entity* entity)
    : CharacterState(entity), m_template(entity->GetTemplate() != nullptr
                                             ? dynamic_cast<const LootGoblinAIExtensionTemplate*>(
                                                   entity->GetTemplate()->GetExtensionTemplate(
                                                       LootGoblinAIExtensionTemplate::kType))
                                             : nullptr)
{
}

void LootGoblinTeleport::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                                 const GameCamera* /*view*/)
{
    PlayAnimation(kAnimTeleport, AnimationMode::Once);
}

void LootGoblinTeleport::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                                const GameCamera* /*view*/)
{
    if (m_physics != nullptr && m_physics->IsOnGround())
    {
        // Braking applies on the ground only; in the air the goblin keeps its motion.
        Decelerate(m_physics->GetPhysicsTemplate().groundAcceleration);
    }
    m_timer += kLootGoblinAIStep;
    Entity& entity = *GetEntity();
    const float duration = m_template != nullptr ? m_template->teleportDuration : kDefaultDuration;
    Simulation* simulation = entity.GetSimulation();
    // Only the owning peer removes the entity. Elsewhere the timer runs on and the state simply
    // lasts until the removal arrives.
    if (m_timer > duration && entity.IsLocallyOwned() && simulation != nullptr)
    {
        simulation->RemoveEntity(entity.GetId());
    }
}
