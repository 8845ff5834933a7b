#include "game/enemies/GoatAIExtension.h"

#include <cmath>

#include "core/BinaryReader.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/PhysicsBody.h"
#include "game/simulation/Simulation.h"

namespace
{
constexpr float kGoatAIStep = 1.0f / 60.0f;
constexpr int32_t kGoatAIPlayOnce = 1;

std::unique_ptr<EntityExtensionTemplate> CreateGoatAITemplate()
{
    return std::make_unique<GoatAIExtensionTemplate>();
}
} // namespace

GoatAIExtensionTemplate::GoatAIExtensionTemplate() : EntityExtensionTemplate(kType)
{
    charge.Intern();
}

void GoatAIExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<GoatAIExtension>(&entity, this));
}

void GoatAIExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    facesRight = reader.ReadBoolean();
    nearbyTrigger = reader.ReadBoolean();
    nearbyDistance = reader.ReadSingle();
    startleTime = reader.ReadSingle();
    if (!charge.Read(reader))
    {
        return;
    }
    attacks = reader.ReadBoolean();
    vanishes = reader.ReadBoolean();
    sameLaneOnly = reader.ReadBoolean();
    reverse = reader.ReadBoolean();
    bumpTrigger = reader.ReadBoolean();
}

ExtensionTemplateCreator GetGoatAIExtensionTemplateCreator()
{
    return &CreateGoatAITemplate;
}

GoatAIExtension::GoatAIExtension(Entity* entity, const GoatAIExtensionTemplate* goatTemplate)
    : EntityExtension(kType, entity, goatTemplate), m_template(goatTemplate)
{
}

void GoatAIExtension::OnActivate()
{
    Entity& entity = *GetEntity();
    m_visuals = dynamic_cast<VisualsExtension*>(entity.GetExtension(ExtensionType::Visuals));
    m_physics = dynamic_cast<PhysicsExtension*>(entity.GetExtension(ExtensionType::Physics));
    m_phase = Phase::Calm;
    m_timer = 0.0f;
    m_lastX = 0.0f;
    m_stuckTime = 0.0f;
    if (m_visuals != nullptr)
    {
        m_visuals->SetFacingLeft(!m_template->facesRight);
    }
    m_runRight = m_template->facesRight;
}

void GoatAIExtension::Startle(bool runRight)
{
    if (!IsLocallyOwned())
    {
        return;
    }
    m_runRight = runRight;
    if (m_visuals != nullptr)
    {
        m_visuals->PlayAnimation(kAnimStartled, kGoatAIPlayOnce, kStartleBlend);
    }
    m_phase = Phase::Startled;
}

void GoatAIExtension::HandleEvent(const EntityEvent& event)
{
    if (event.GetKind() != EntityEventKind::Hit)
    {
        return;
    }
    if (m_visuals != nullptr)
    {
        m_visuals->PlayOverlayAnimation(kAnimHit01);
    }
    if (IsLocallyOwned() && m_phase == Phase::Calm)
    {
        Startle(static_cast<const EntityEventHit&>(event).facing != 0);
    }
}

void GoatAIExtension::Remove()
{
    Simulation* simulation = GetSimulation();
    if (IsLocallyOwned() && simulation != nullptr)
    {
        simulation->RemoveEntity(GetEntity()->GetId());
    }
}

void GoatAIExtension::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                             const GameCamera* /*view*/)
{
    Entity& entity = *GetEntity();
    if (!entity.IsLocallyOwned())
    {
        return;
    }
    Simulation* simulation = GetSimulation();
    switch (m_phase)
    {
    case Phase::Calm:
    {
        if (m_template->nearbyTrigger && simulation != nullptr)
        {
            for (const uint16_t id : simulation->GetPlayerEntityIds())
            {
                const Entity* player = simulation->GetEntity(id);
                if (player == nullptr)
                {
                    continue;
                }
                const float dx = player->GetPosition().x - entity.GetPosition().x;
                if (std::fabs(dx) < m_template->nearbyDistance &&
                    (!m_template->sameLaneOnly || player->GetLane() == entity.GetLane()))
                {
                    Startle(dx <= 0.0f);
                    break;
                }
            }
        }
        const uint8_t contact = m_physics != nullptr ? m_physics->GetContactFlags() : 0;
        if (m_template->bumpTrigger && (contact & (PhysicsBodyState::kContactPushedRight |
                                                   PhysicsBodyState::kContactPushedLeft)) != 0)
        {
            m_runRight = (contact & PhysicsBodyState::kContactPushedRight) != 0;
            if (m_visuals != nullptr)
            {
                m_visuals->PlayAnimation(kAnimStartled, kGoatAIPlayOnce, kStartleBlend);
            }
            m_phase = Phase::Startled;
        }
        return;
    }
    case Phase::Startled:
    {
        m_timer += kGoatAIStep;
        if (m_timer < m_template->startleTime)
        {
            return;
        }
        m_timer = 0.0f;
        if (m_template->attacks && simulation != nullptr)
        {
            const int32_t side =
                entity.GetTemplate() != nullptr ? entity.GetTemplate()->GetKind() : 0;
            simulation->GetAreaAttacks().SpawnAreaAttack(m_template->charge, entity.GetPosition(),
                                                         m_runRight, entity.GetId(), entity.GetId(),
                                                         side, false);
        }
        if (m_template->vanishes)
        {
            Remove();
            m_phase = Phase::Vanished;
            return;
        }
        entity.GetInput().SetStick(Vector2(m_runRight != m_template->reverse ? 1.0f : -1.0f, 0.0f));
        if (m_physics != nullptr)
        {
            m_physics->SetCollisionGroup(kChargeGroup);
        }
        m_phase = Phase::Running;
        return;
    }
    case Phase::Running:
    {
        m_timer += kGoatAIStep;
        const float x = entity.GetPosition().x;
        if (m_lastX != x)
        {
            m_lastX = x;
        }
        else
        {
            m_stuckTime += kGoatAIStep;
        }
        float clamped = x;
        const bool inView = ClampToCameraView(entity, clamped, false);
        if ((m_timer > kRunGrace && !inView) || m_stuckTime > kStuckLimit)
        {
            Remove();
        }
        return;
    }
    case Phase::Vanished:
        return;
    }
}
