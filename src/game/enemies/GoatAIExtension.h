#pragma once
// The goat (extension type 212): stands calm until a player comes near, it
// is hit or it is bumped (each trigger where its template enables it; hits
// always), is startled for a moment, then either vanishes or charges off
// sideways (optionally with an area attack) until it leaves the camera view
// or gets stuck, and removes itself. Owner only; it never clears its
// controller input, so the stick it sets stays.
//
// Record after the extension-template header: version byte (9 only;
// another keeps the defaults), bool faces right, bool startled by a nearby
// player, float nearby distance, float startle time, the charge's area
// attack, bool spawn it, bool vanish, bool nearby players count in its own
// lane only, bool reverse the run, bool startled when bumped. Main thread
// only.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/objects/EntityExtension.h"
#include "game/simulation/AreaAttackDescription.h"

class PhysicsExtension;
class VisualsExtension;

class GoatAIExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 212;
    static constexpr int32_t kVersion = 9;

    GoatAIExtensionTemplate();

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    bool facesRight = false;
    bool nearbyTrigger = false;
    float nearbyDistance = 3.0f;
    float startleTime = 1.0f;
    AreaAttackDescription charge;
    bool attacks = false;
    bool vanishes = false;
    bool sameLaneOnly = false;
    bool reverse = false;
    bool bumpTrigger = false;
};

class GoatAIExtension : public EntityExtension
{
public:
    static constexpr int32_t kType = GoatAIExtensionTemplate::kType;
    static constexpr int32_t kChargeGroup = 6;
    // Out of view after this long into its run, it goes.
    static constexpr float kRunGrace = 1.0f;
    static constexpr float kStuckLimit = 1.5f;
    static constexpr float kStartleBlend = 0.2f;

    enum class Phase : int32_t
    {
        Calm = 0,
        Startled = 1,
        Running = 2,
        Vanished = 3,
    };

    GoatAIExtension(Entity* entity, const GoatAIExtensionTemplate* goatTemplate);

    void OnActivate() override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    bool ListensToEvents() const override { return true; }
    // A hit plays its overlay and startles a calm goat the way it was struck.
    void HandleEvent(const EntityEvent& event) override;

    Phase GetPhase() const { return m_phase; }
    bool RunsRight() const { return m_runRight; }
    float GetStuckTime() const { return m_stuckTime; }

private:
    void Startle(bool runRight);
    void Remove();

    const GoatAIExtensionTemplate* m_template;
    VisualsExtension* m_visuals = nullptr;
    PhysicsExtension* m_physics = nullptr;
    float m_timer = 0.0f;
    bool m_runRight = false;
    float m_lastX = 0.0f;
    float m_stuckTime = 0.0f;
    Phase m_phase = Phase::Calm;
};

ExtensionTemplateCreator GetGoatAIExtensionTemplateCreator();
