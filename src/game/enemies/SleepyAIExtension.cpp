/*
 * Puts an idle entity back to sleep after a delay, and sends it fleeing instead once its mount has
 * given its last ride. The template adds the sleep and flee states to the entity's machine and
 * starts it asleep; the extension then checks the entity on each update and requests the changes.
 * Only the peer that owns the entity decides.
 */
#include "game/enemies/SleepyAIExtension.h"

#include "core/BinaryReader.h"
#include "game/characters/CharacterState.h"
#include "game/enemies/MountableObjectExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityState.h"

namespace
{
constexpr float kSleepyAIStep = 1.0f / 60.0f;

std::unique_ptr<EntityExtensionTemplate> CreateSleepyAITemplate()
{
    return std::make_unique<SleepyAIExtensionTemplate>();
}
} // namespace

void SleepyAIExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<SleepyAIExtension>(&entity, this));
}

void SleepyAIExtensionTemplate::RegisterStates(EntityStateMachine& machine, Entity& entity) const
{
    for (const int32_t id : {static_cast<int32_t>(CharacterStateId::SleepState),
                             static_cast<int32_t>(CharacterStateId::Flee)})
    {
        // An id that yields no state is skipped, so the machine never receives a null one.
        if (std::unique_ptr<EntityState> state = CreateCharacterState(id, entity))
        {
            machine.AddState(std::move(state));
        }
    }
    machine.RequestState(CharacterStateId::SleepState, 0.0f);
}

void SleepyAIExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    // Any other version leaves sleepDelay at its default and the rest of the record unread.
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    sleepDelay = reader.ReadSingle();
}

ExtensionTemplateCreator GetSleepyAIExtensionTemplateCreator()
{
    return &CreateSleepyAITemplate;
}

SleepyAIExtension::SleepyAIExtension(Entity* entity,
                                     const SleepyAIExtensionTemplate* sleepyTemplate)
    : EntityExtension(kType, entity, sleepyTemplate), m_template(sleepyTemplate)
{
}

void SleepyAIExtension::OnActivate()
{
    // Stays null on an entity that has no mount extension; Update then skips the ride checks.
    m_mount = dynamic_cast<MountableObjectExtension*>(
        GetEntity()->GetExtension(MountableObjectExtension::kType));
}

void SleepyAIExtension::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                               const GameCamera* /*view*/)
{
    Entity& entity = *GetEntity();
    if (!entity.IsLocallyOwned())
    {
        return;
    }
    if (!entity.IsInState(CharacterStateId::Idle) ||
        (m_mount != nullptr && !m_mount->CanBeMounted()))
    {
        // Idle time must be unbroken: leaving Idle, or a mount that can't be mounted, restarts the
        // count.
        m_idleTime = 0.0f;
        return;
    }
    if (m_mount != nullptr)
    {
        const int32_t limit = m_mount->GetMountTemplate().maxRides;
        // A limit of 0 means unlimited rides; with a limit of 3, the third counted ride leads to
        // fleeing.
        if (limit != 0 && m_mount->GetRideCount() >= limit)
        {
            if (!entity.IsInState(CharacterStateId::Flee))
            {
                entity.RequestState(CharacterStateId::Flee, EntityState::kDefaultParam);
            }
            return;
        }
    }
    // Counts a fixed 1/60 per update, not measured time, so a delay of 2 takes about 120 updates.
    m_idleTime += kSleepyAIStep;
    if (m_idleTime > m_template->sleepDelay)
    {
        entity.RequestState(CharacterStateId::SleepState, kSleepBlend);
    }
}
