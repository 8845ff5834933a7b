/*
 * Drives a stationary shooter through three phases: one initial delay, then charging and
 * recovering in turn without end. Load fills the template, OnActivate finds the visuals and resets
 * the phase, OnSpawn shows the charge pose, and Update does the rest on the owner alone.
 * m_phaseTime is shared by the phases and set back to zero at each change, so a phase measures its
 * own length and any overshoot is dropped.
 */
#include "game/enemies/TurretAIExtension.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/HashedNames.h"

namespace
{
constexpr float kTurretAIStep = 1.0f / 60.0f;
constexpr int32_t kPlayOnce = 1;
constexpr int32_t kPlayFrozen = 2;

std::unique_ptr<EntityExtensionTemplate> CreateTurretAITemplate()
{
    return std::make_unique<TurretAIExtensionTemplate>();
}
} // namespace

void TurretAIExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<TurretAIExtension>(&entity, this));
}

void TurretAIExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    // Any other version leaves before the first field is read, so the whole template keeps its
    // defaults.
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    facesRight = reader.ReadBoolean();
    chargeTime = reader.ReadSingle();
    recoverTime = reader.ReadSingle();
    uint32_t projectileId = 0;
    ReadFilenameId(projectileId, reader);
    initialDelay = reader.ReadSingle();
    // A path id of 0 means that no projectile was named; the turret then still goes through its
    // phases.
    projectile = projectileId != 0 ? GetEntityTemplate(loader, projectileId) : nullptr;
}

ExtensionTemplateCreator GetTurretAIExtensionTemplateCreator()
{
    return &CreateTurretAITemplate;
}

TurretAIExtension::TurretAIExtension(Entity* entity,
                                     const TurretAIExtensionTemplate* turretTemplate)
    : EntityExtension(kType, entity, turretTemplate), m_template(turretTemplate)
{
}

void TurretAIExtension::OnActivate()
{
    Entity& entity = *GetEntity();
    m_visuals = dynamic_cast<VisualsExtension*>(entity.GetExtension(ExtensionType::Visuals));
    m_physics = dynamic_cast<PhysicsExtension*>(entity.GetExtension(ExtensionType::Physics));
    m_phase = Phase::Delay;
    m_phaseTime = 0.0f;
    if (m_visuals != nullptr)
    {
        m_visuals->SetFacingLeft(!m_template->facesRight);
    }
}

void TurretAIExtension::OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                                const GameCamera* /*view*/)
{
    if (m_visuals != nullptr)
    {
        m_visuals->PlayAnimation(kAnimCharge, kPlayFrozen, 0.0f);
    }
}

void TurretAIExtension::Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/,
                               const GameCamera* /*view*/)
{
    Entity& entity = *GetEntity();
    if (!entity.IsLocallyOwned())
    {
        return;
    }
    // Time moves by a fixed step for each Update, not by measured time.
    m_phaseTime += kTurretAIStep;
    if (entity.IsDead())
    {
        return;
    }
    switch (m_phase)
    {
    case Phase::Delay:
        if (m_phaseTime >= m_template->initialDelay)
        {
            m_phaseTime = 0.0f;
            m_phase = Phase::Charging;
        }
        return;
    case Phase::Charging:
        if (m_visuals != nullptr)
        {
            // The charge clip is placed by fraction: with a chargeTime of 2, half a second in
            // gives 0.25. The lower bound on the divisor keeps a chargeTime of 0 from dividing by
            // zero.
            m_visuals->SetAnimationTime(m_phaseTime /
                                        std::max(m_template->chargeTime, kMinChargeTime));
        }
        if (m_phaseTime >= m_template->chargeTime)
        {
            m_phaseTime = 0.0f;
            if (m_visuals != nullptr)
            {
                m_visuals->PlayAnimation(kAnimShoot, kPlayOnce, 0.0f);
            }
            // A result of 0 is not counted as a shot, but the turret recovers and charges again
            // all the same.
            if (SpawnProjectileEntity(entity, m_template->projectile, kShotHeightFactor,
                                      kShotForward) != 0)
            {
                ++m_shots;
            }
            m_phase = Phase::Recovering;
        }
        return;
    case Phase::Recovering:
        if (m_phaseTime >= m_template->recoverTime)
        {
            m_phaseTime = 0.0f;
            if (m_visuals != nullptr)
            {
                m_visuals->PlayAnimation(kAnimCharge, kPlayOnce, 0.0f);
            }
            m_phase = Phase::Charging;
        }
        return;
    }
}
