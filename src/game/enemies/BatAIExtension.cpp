/*
 * Flies a bat through a repeating round: approach a player, hover, strike, retreat to a random
 * point, choose a player again. The extension decides the mode and requests the matching character
 * state, while BatFly and BatAttack carry out the movement and the strike and report back through
 * HasArrived and IsDone. Being hit breaks off the round and starts a retreat. Apart from this the
 * extension keeps a body in the simulation's collision history, which is updated on every peer,
 * whereas the modes run only where the entity is locally owned.
 */
#include "game/enemies/BatAIExtension.h"

#include "core/BinaryReader.h"
#include "core/Rng.h"
#include "game/characters/CharacterState.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/HitReactionStates.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityState.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/CollisionHistory.h"
#include "game/simulation/Simulation.h"

namespace
{
// Update is given no elapsed time, so each call counts as this much: a hover time of 0.5 takes
// about 30 updates.
constexpr float kBatAIStep = 1.0f / 60.0f;
// Lane n lies at y = n * 2, so lane 3 is at 6.
constexpr float kBatAILaneSpacing = 2.0f;

std::unique_ptr<EntityExtensionTemplate> CreateBatAITemplate()
{
    return std::make_unique<BatAIExtensionTemplate>();
}
} // namespace

BatAIExtensionTemplate::BatAIExtensionTemplate() : EntityExtensionTemplate(kType)
{
    attack.Intern();
}

void BatAIExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<BatAIExtension>(&entity, this));
}

void BatAIExtensionTemplate::RegisterStates(EntityStateMachine& machine, Entity& entity) const
{
    // These two come from the character state factory, which may return null; such a state is left
    // out, and FlyState then returns null.
    for (const int32_t id : {static_cast<int32_t>(CharacterStateId::BatFly),
                             static_cast<int32_t>(CharacterStateId::BatAttack)})
    {
        if (std::unique_ptr<EntityState> state = CreateCharacterState(id, entity))
        {
            machine.AddState(std::move(state));
        }
    }
    machine.AddState(std::make_unique<Hit>(&entity));
    machine.AddState(std::make_unique<Death>(&entity));
    machine.RequestState(CharacterStateId::BatFly, EntityState::kDefaultParam);
}

// The fields must be read in exactly this order. Another version leaves all of them as they were;
// a failed attack read keeps the values read so far and leaves hoverTime and endsAtOnce untouched.
void BatAIExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    flightHeight = reader.ReadSingle();
    flightSpeed = reader.ReadSingle();
    fastSpeed = reader.ReadSingle();
    bodyHalfWidth = reader.ReadSingle();
    bodyHeight = reader.ReadSingle();
    bodyHalfDepth = reader.ReadSingle();
    attackDuration = reader.ReadSingle();
    strikeTime = reader.ReadSingle();
    if (!attack.Read(reader))
    {
        return;
    }
    hoverTime = reader.ReadSingle();
    endsAtOnce = reader.ReadBoolean();
}

ExtensionTemplateCreator GetBatAIExtensionTemplateCreator()
{
    return &CreateBatAITemplate;
}

// The numbers are copied into the tuning, but the strike is a pointer into the template, so the
// template has to outlive the extension.
BatAIExtension::BatAIExtension(Entity* entity, const BatAIExtensionTemplate* batTemplate)
    : EntityExtension(kType, entity, batTemplate), m_template(batTemplate)
{
    m_tuning.hoverSpeed = m_template->flightSpeed;
    m_tuning.chaseSpeed = m_template->fastSpeed;
    m_tuning.flightHeight = m_template->flightHeight;
    m_tuning.strikeDelay = m_template->strikeTime;
    m_tuning.attackDuration = m_template->attackDuration;
    m_tuning.endAtOnce = m_template->endsAtOnce;
    m_tuning.strike = &m_template->attack;
}

// The entity's position is the bottom of the body, so the centre lies half the height above it: at
// z 3 with a height of 1 it is 3.5. This matches the half extents given to AddBody.
Vector3 BatAIExtension::BodyCentre() const
{
    const Vector3& at = GetEntity()->GetPosition();
    return Vector3(at.x, at.y, at.z + m_template->bodyHeight * 0.5f);
}

void BatAIExtension::OnActivate()
{
    Entity& entity = *GetEntity();
    m_visuals = dynamic_cast<VisualsExtension*>(entity.GetExtension(ExtensionType::Visuals));
    // The check for 0 keeps a repeated activation from adding a second body and losing the id of
    // the first.
    if (Simulation* simulation = GetSimulation(); simulation != nullptr && m_body == 0)
    {
        m_body = simulation->GetCollisionHistory().AddBody(BodyCentre(),
                                                           Vector3(m_template->bodyHalfWidth,
                                                                   m_template->bodyHalfDepth,
                                                                   m_template->bodyHeight * 0.5f),
                                                           kBodyGroup, &entity, 0);
    }
    m_target = 0;
    // The new round starts from NotStarted, which Update leaves when it finds no living target or
    // the bat is hit.
    if (m_mode != Mode::NotStarted)
    {
        m_mode = Mode::NotStarted;
        m_modeTime = 0.0f;
        m_hoverTime = 0.0f;
    }
}

void BatAIExtension::OnDeactivate()
{
    Simulation* simulation = GetSimulation();
    if (m_body != 0 && simulation != nullptr)
    {
        simulation->GetCollisionHistory().RemoveBody(m_body);
    }
    // Cleared even without a simulation, so that the next activation registers a new body.
    m_body = 0;
}

void BatAIExtension::SetPosition(const Vector3& position)
{
    Entity& entity = *GetEntity();
    entity.SetPosition(position);
    // A bat with a body of its own keeps it where the flight put the bat.
    if (auto* body = dynamic_cast<PhysicsExtension*>(entity.GetExtension(ExtensionType::Physics)))
    {
        body->GetBodyState().position = position;
        // With no velocity the body has no motion of its own to add to the flight's.
        body->SetVelocity(Vector3());
    }
}

// The times start over only on a real change; setting the mode already running keeps them.
void BatAIExtension::SetMode(Mode mode)
{
    if (mode != m_mode)
    {
        m_mode = mode;
        m_modeTime = 0.0f;
        m_hoverTime = 0.0f;
    }
}

// The pick does not look at whether the player is alive: a dead one is replaced on the next
// update. The target stays 0 when there is no player, and the empty check also keeps the modulo
// from dividing by zero. With three players a draw of 7 takes index 1.
void BatAIExtension::ChooseTarget()
{
    m_target = 0;
    Simulation* simulation = GetSimulation();
    SimulationContext* context = GetContext();
    if (simulation == nullptr || context == nullptr)
    {
        return;
    }
    const std::vector<uint16_t>& players = simulation->GetPlayerEntityIds();
    if (simulation->GetActivePlayerCount() > 0 && !players.empty())
    {
        m_target = players[context->rng.Next() % players.size()];
    }
}

BatFly* BatAIExtension::FlyState() const
{
    return dynamic_cast<BatFly*>(GetEntity()->FindState(CharacterStateId::BatFly));
}

void BatAIExtension::Request(int32_t state)
{
    GetEntity()->RequestState(state, EntityState::kDefaultParam);
}

// Tries random points until one is far enough from the bat. Without a context the earlier retreat
// point stays.
void BatAIExtension::ChooseRetreatPoint()
{
    SimulationContext* context = GetContext();
    if (context == nullptr)
    {
        return;
    }
    const Vector3& at = GetEntity()->GetPosition();
    Vector3 point;
    // Bounded: with a view too narrow for any far enough point the last
    // candidate is kept rather than searching for ever.
    for (int32_t i = 0; i < kRetreatTries; ++i)
    {
        point = RandomPointNearEntity(*context);
        // Moved onto its lane before the distance is measured, so the test applies to the point
        // the bat will really fly to.
        point.y = static_cast<float>(Entity::LaneFromPosition(point)) * kBatAILaneSpacing;
        const float dx = point.x - at.x;
        const float dy = point.y - at.y;
        // Compared as squares, which needs no root: a dx of 3 and a dy of 4 count as 25.
        if (dx * dx + dy * dy >= kRetreatDistanceSquared)
        {
            break;
        }
    }
    m_retreatPoint = point;
    if (BatFly* fly = FlyState())
    {
        fly->SetTarget(Vector2(point.x, point.y), true);
    }
}

void BatAIExtension::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                            const GameCamera* /*view*/)
{
    Entity& entity = *GetEntity();
    Simulation* simulation = GetSimulation();
    // Done before the ownership check, so peers that do not own the bat record its body too. Death
    // removes the body once, and it comes back only with the next activation.
    if (simulation != nullptr)
    {
        CollisionHistoryWorld& history = simulation->GetCollisionHistory();
        if (entity.IsDead())
        {
            if (m_body != 0)
            {
                history.RemoveBody(m_body);
                m_body = 0;
            }
        }
        else if (m_body != 0)
        {
            history.RecordPosition(m_body, BodyCentre(), KeepsCollisionHistory(entity));
        }
    }
    if (!entity.IsLocallyOwned())
    {
        return;
    }
    if (entity.IsDead())
    {
        if (!entity.IsInState(CharacterStateId::Death))
        {
            Request(CharacterStateId::Death);
        }
        return;
    }
    // This lookup serves the whole step: a target chosen just below is first used on the next
    // update.
    const Entity* target = simulation != nullptr ? simulation->GetEntity(m_target) : nullptr;
    if (target == nullptr || target->IsDead())
    {
        ChooseTarget();
        // Losing the target ends any mode, so a strike or a retreat is given up for a new
        // approach.
        m_mode = Mode::Approach;
    }
    // A hit taken during a retreat changes neither its point nor its time.
    if (entity.IsInState(CharacterStateId::Hit) && m_mode != Mode::Retreat)
    {
        m_mode = Mode::Retreat;
        m_modeTime = 0.0f;
        m_hoverTime = 0.0f;
        ChooseRetreatPoint();
    }
    // The mode time stands still during the reaction, so the retreat limit starts counting only
    // when the bat can fly again.
    if (entity.IsInState(CharacterStateId::Death) || entity.IsInState(CharacterStateId::Hit))
    {
        return;
    }
    m_modeTime += kBatAIStep;
    switch (m_mode)
    {
    case Mode::Approach:
    {
        if (!entity.IsInState(CharacterStateId::BatFly))
        {
            Request(CharacterStateId::BatFly);
        }
        BatFly* fly = FlyState();
        if (fly == nullptr)
        {
            return;
        }
        const Vector3& at = entity.GetPosition();
        // Without a target the goal is the bat's own place, so it hovers where it is.
        Vector2 goal(at.x, at.y);
        if (target != nullptr)
        {
            const Vector3& targetAt = target->GetPosition();
            // The bat stops half a strike length short of the target, on the side it comes from.
            // With a length of 3 and the target at x 10, a bat at x 4 aims for 8.5 and one at x 15
            // for 11.5.
            const float half = m_template->attack.length * 0.5f;
            const float x = targetAt.x > at.x ? targetAt.x - half : targetAt.x + half;
            const float depth =
                static_cast<float>(Entity::LaneFromPosition(Vector3(x, targetAt.y, 0.0f))) *
                kBatAILaneSpacing;
            goal = Vector2(x, depth);
        }
        // Renewed every step, so the bat keeps up with a moving target.
        fly->SetTarget(goal, false);
        if (!fly->HasArrived())
        {
            return;
        }
        // Counts only steps on which the bat has arrived, and is not reset when the target moves
        // off, so interrupted hovering adds up.
        m_hoverTime += kBatAIStep;
        if (m_hoverTime > m_template->hoverTime && target != nullptr)
        {
            SetMode(Mode::Attack);
        }
        return;
    }
    case Mode::Attack:
    {
        // IsDone is asked only once BatAttack is the current state, so that a result left over
        // from an earlier strike cannot end this one before it begins.
        if (!entity.IsInState(CharacterStateId::BatAttack))
        {
            Request(CharacterStateId::BatAttack);
            return;
        }
        const auto* attack =
            dynamic_cast<const BatAttack*>(entity.FindState(CharacterStateId::BatAttack));
        if (attack != nullptr && attack->IsDone())
        {
            SetMode(Mode::Retreat);
        }
        return;
    }
    case Mode::Retreat:
    {
        // After a strike the bat is still in BatAttack, so this is where the retreat gets its
        // point. After a hit the point chosen then is used if BatFly is already running, otherwise
        // it is replaced here.
        if (!entity.IsInState(CharacterStateId::BatFly))
        {
            Request(CharacterStateId::BatFly);
            ChooseRetreatPoint();
            return;
        }
        BatFly* fly = FlyState();
        // Entering BatFly starts it over where the bat is, hovering: the
        // retreat point chosen with the request is handed to it again.
        if (fly != nullptr)
        {
            fly->SetTarget(Vector2(m_retreatPoint.x, m_retreatPoint.y), true);
        }
        // The time limit also ends a retreat whose point is never reached, or one without a BatFly
        // state. The target is drawn anew, so the next strike may go to another player.
        if ((fly != nullptr && fly->HasArrived()) || m_modeTime > kRetreatTimeLimit)
        {
            ChooseTarget();
            SetMode(Mode::Approach);
        }
        return;
    }
    case Mode::NotStarted:
        return;
    }
}
