/*
 * Gives the concrete states shared, null-tolerant access to their entity's physics and visuals,
 * and builds states by id. Two separate routes build them: CreateCoreState knows Idle and Ghost by
 * a fixed switch, while CreateCharacterState looks in a table that is filled through
 * SetCharacterStateCreator. An id missing from its route gives null, not an error.
 */
#include "game/characters/CharacterState.h"

#include <map>

#include "game/characters/LocomotionStates.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"

namespace
{
// A static inside the function is built on first use, so the table is ready even for a call made
// during static initialisation.
std::map<int32_t, CharacterStateCreator>& Creators()
{
    static std::map<int32_t, CharacterStateCreator> creators;
    return creators;
}
} // namespace

// The entity is dereferenced here and must not be null. Its extensions have to exist before its
// states are built, since one added later stays unseen by the state.
CharacterState::CharacterState(Entity* entity)
    : EntityState(entity),
      m_physics(dynamic_cast<PhysicsExtension*>(entity->GetExtension(ExtensionType::Physics))),
      m_visuals(dynamic_cast<VisualsExtension*>(entity->GetExtension(ExtensionType::Visuals)))
{
}

void CharacterState::PlayAnimation(uint32_t animation, int32_t mode, float blend)
{
    if (m_visuals != nullptr)
    {
        m_visuals->PlayAnimation(animation, mode, blend);
    }
}

void CharacterState::SetAnimationSpeed(float speed)
{
    if (m_visuals != nullptr)
    {
        m_visuals->SetAnimationSpeed(speed);
    }
}

void CharacterState::SetAnimationTime(float seconds)
{
    if (m_visuals != nullptr)
    {
        m_visuals->SetAnimationTime(seconds);
    }
}

void CharacterState::Request(int32_t id, float blend)
{
    GetEntity()->RequestState(id, blend);
}

void CharacterState::Decelerate(float rate)
{
    if (m_physics != nullptr)
    {
        m_physics->ApproachVelocity(0.0f, 0.0f, rate);
    }
}

bool CharacterState::IsPlayer() const
{
    const EntityTemplate* entityTemplate = GetEntity()->GetTemplate();
    return entityTemplate != nullptr && entityTemplate->GetKind() == EntityKind::Player;
}

// Without physics the entity counts as airborne.
bool CharacterState::IsOnGround() const
{
    return m_physics != nullptr && m_physics->IsOnGround();
}

float CharacterState::MoveStickX() const
{
    return GetEntity()->GetInput().GetMoveVector(true).x;
}

void SetCharacterStateCreator(int32_t id, CharacterStateCreator creator)
{
    // Null removes the entry, so a later lookup gives null as for an id that was not set; setting
    // an id twice keeps the last creator.
    if (creator == nullptr)
    {
        Creators().erase(id);
    }
    else
    {
        Creators()[id] = creator;
    }
}

CharacterStateCreator GetCharacterStateCreator(int32_t id)
{
    const auto found = Creators().find(id);
    return found != Creators().end() ? found->second : nullptr;
}

std::unique_ptr<EntityState> CreateCharacterState(int32_t id, Entity& entity)
{
    const CharacterStateCreator creator = GetCharacterStateCreator(id);
    return creator != nullptr ? creator(entity) : nullptr;
}

std::unique_ptr<EntityState> CreateCoreState(int32_t id, Entity& entity)
{
    switch (id)
    {
    case CharacterStateId::Idle:
        return std::make_unique<Idle>(&entity);
    case CharacterStateId::Ghost:
        return std::make_unique<Ghost>(&entity);
    default:
        return nullptr;
    }
}
