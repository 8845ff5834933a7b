#pragma once
// The turret (extension type 213): stands still and, after an initial
// delay, fires its projectile after every charge, driving its charge
// animation by time, for ever. Owner only.
//
// Record after the extension-template header: version byte (2 only;
// another keeps the defaults), bool faces right, float charge time, float
// recover time, string path of the projectile's entity template (resolved
// through the template loader), float initial delay. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/objects/EntityExtension.h"

class EntityTemplate;
class PhysicsExtension;
class VisualsExtension;

class TurretAIExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 213;
    static constexpr int32_t kVersion = 2;

    TurretAIExtensionTemplate() : EntityExtensionTemplate(kType) {}

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    bool facesRight = false;
    float chargeTime = 1.0f;
    float recoverTime = 0.1f;
    // Null when the path named none or did not resolve.
    const EntityTemplate* projectile = nullptr;
    float initialDelay = 0.0f;
};

class TurretAIExtension : public EntityExtension
{
public:
    static constexpr int32_t kType = TurretAIExtensionTemplate::kType;
    static constexpr float kMinChargeTime = 0.01f;
    static constexpr float kShotHeightFactor = 0.75f;
    static constexpr float kShotForward = 0.9f;

    enum class Phase : int32_t
    {
        Delay = 0,
        Charging = 1,
        Recovering = 2,
    };

    TurretAIExtension(Entity* entity, const TurretAIExtensionTemplate* turretTemplate);

    void OnActivate() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    Phase GetPhase() const { return m_phase; }
    float GetPhaseTime() const { return m_phaseTime; }
    int32_t GetShotCount() const { return m_shots; }

private:
    const TurretAIExtensionTemplate* m_template;
    VisualsExtension* m_visuals = nullptr;
    PhysicsExtension* m_physics = nullptr;
    float m_phaseTime = 0.0f;
    Phase m_phase = Phase::Delay;
    int32_t m_shots = 0;
};

ExtensionTemplateCreator GetTurretAIExtensionTemplateCreator();
