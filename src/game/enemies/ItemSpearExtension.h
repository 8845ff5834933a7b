#pragma once
// A thrown projectile (extension type 201): a spear, a bolt, anything
// launched that strikes once. On activation it takes a random launch
// velocity and spin from its template; it may float without gravity for an
// arming delay, then flies with a constant horizontal push. On landing (when
// the template says so), on touching something or when its flight time runs
// out it spawns its area attack once, credited to its thrower, and dies. A
// projectile that is also grabbable can be caught: held, it stops pushing
// and becomes its own thrower. A looping event (12) follows it on the floor
// below.
//
// Record after the extension-template header: version byte (11 only;
// another keeps the defaults), the impact's area attack, float arming delay,
// int32 ground-impact mode (0 landing does not strike; 1 strikes and gives
// the entity a one-point health pool; others strike), bool stop pushing on
// the ground, float maximum flight time, bool strike on contact, float the
// time its entity lies in Death (0 keeps the Death state's own), then float
// pairs (minimum, maximum) of the launch x speed, launch vertical speed,
// spin angle and spin speed, the last two in degrees (per second). Net
// state: the timer, 8 bits over [0, 10]. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "game/objects/EntityExtension.h"
#include "game/simulation/AreaAttackDescription.h"
#include "game/simulation/GameplayHooks.h"

class GrabObjectExtension;
class PhysicsExtension;

class ItemSpearExtensionTemplate : public EntityExtensionTemplate, public SpearItemTemplateHooks
{
public:
    static constexpr int32_t kType = 201;
    static constexpr int32_t kVersion = 11;

    ItemSpearExtensionTemplate();

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // Death (8).
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;
    float GetDeathTime() const override { return deathTime; }

    AreaAttackDescription impact;
    float armingDelay = 0.0f;
    int32_t groundImpactMode = 1;
    bool stopPushOnGround = false;
    float maxFlightTime = 7.5f;
    bool impactOnContact = true;
    float deathTime = 0.0f;
    float launchSpeedMin = 0.0f;
    float launchSpeedMax = 0.0f;
    float verticalSpeedMin = 0.0f;
    float verticalSpeedMax = 0.0f;
    // In radians (per second) once read.
    float spinAngleMin = 0.0f;
    float spinAngleMax = 0.0f;
    float spinSpeedMin = 0.0f;
    float spinSpeedMax = 0.0f;
};

class ItemSpearExtension : public EntityExtension, public SpearItemHooks
{
public:
    static constexpr int32_t kType = ItemSpearExtensionTemplate::kType;
    static constexpr int32_t kTrailEvent = 12;
    static constexpr float kNetTimerMax = 10.0f;

    enum class Phase : int32_t
    {
        Arming = 0,
        Flying = 1,
        Done = 2,
    };

    // With ground-impact mode 1 the entity gets a health pool of one point.
    ItemSpearExtension(Entity* entity, const ItemSpearExtensionTemplate* spearTemplate);

    // The launch draws and the arming.
    void OnActivate() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void OnDespawn(ObjectId scene, RenderBuffer& buffer) override;
    // On every peer; the strike itself only on the owner.
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void WriteNetState(BitStreamWriter& writer) override;
    void AddNetInputs(NetInputs& inputs) override;
    void ParseNetState(BitStreamReader& reader) override;
    void TakeNetState() override;

    // SpearItemHooks: the entity credited with the hit.
    void SetThrower(uint16_t entityId) override { m_thrower = entityId; }

    uint16_t GetThrower() const { return m_thrower; }
    Phase GetPhase() const { return m_phase; }
    float GetTimer() const { return m_timer; }
    float GetLaunchSpeed() const { return m_launchSpeed; }
    bool IsPushing() const { return m_pushing; }
    // How many impacts this projectile spawned (1 at most).
    int32_t GetImpactCount() const { return m_impacts; }

private:
    Matrix FloorTransform() const;
    void Impact();
    void StopBody();

    const ItemSpearExtensionTemplate* m_template;
    float m_timer = 0.0f;
    float m_parsedTimer = 0.0f;
    PhysicsExtension* m_physics = nullptr;
    GrabObjectExtension* m_grab = nullptr;
    Phase m_phase = Phase::Arming;
    uint16_t m_thrower = 0;
    float m_launchSpeed = 0.0f;
    bool m_pushing = true;
    int32_t m_impacts = 0;
};

ExtensionTemplateCreator GetItemSpearExtensionTemplateCreator();
