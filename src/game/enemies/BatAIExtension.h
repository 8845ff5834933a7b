#pragma once
// The bat (extension type 217): flies through its states BatFly (39) and
// BatAttack (40) instead of walking, in a loop: pick a player, hover beside
// it for a moment, strike, dart off to a random spot in view, start again.
// A hit always sends it off. Having no walking body, it keeps its own box in
// the simulation's collision history (group 20) from activation until its
// death or deactivation, so that attacks see it. Decisions on the owner
// only; the box on every peer.
//
// Record after the extension-template header: version byte (5 only;
// another keeps the defaults), float flying height, float flying speed,
// float fast (retreat) speed, float body half width, float body height,
// float body half depth, float attack duration, float strike time, the
// attack's area attack, float hover time, bool the attack ends at once.
//
// The search for a retreat point gives up after 100 candidates and keeps
// the last one. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Vector.h"
#include "game/characters/CreatureStates.h"
#include "game/objects/EntityExtension.h"
#include "game/simulation/AreaAttackDescription.h"

class VisualsExtension;

class BatAIExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 217;
    static constexpr int32_t kVersion = 5;

    BatAIExtensionTemplate();

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // BatFly, BatAttack, Hit and Death; BatFly first.
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    float flightHeight = 2.0f;
    float flightSpeed = 1.0f;
    float fastSpeed = 1.5f;
    float bodyHalfWidth = 1.0f;
    float bodyHeight = 1.5f;
    float bodyHalfDepth = 0.2f;
    float attackDuration = 0.5f;
    float strikeTime = 0.3f;
    AreaAttackDescription attack;
    float hoverTime = 1.5f;
    bool endsAtOnce = false;
};

class BatAIExtension : public EntityExtension, public BatAIHooks
{
public:
    static constexpr int32_t kType = BatAIExtensionTemplate::kType;
    static constexpr int32_t kBodyGroup = 20;
    static constexpr float kRetreatTimeLimit = 2.5f;
    // Squared distance (x and depth) a retreat point keeps from the bat.
    static constexpr float kRetreatDistanceSquared = 2.0f;
    static constexpr int32_t kRetreatTries = 100;

    enum class Mode : int32_t
    {
        NotStarted = -1,
        Approach = 0,
        Attack = 1,
        Retreat = 2,
    };

    BatAIExtension(Entity* entity, const BatAIExtensionTemplate* batTemplate);

    // The collision-history box, no target.
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    // BatAIHooks: the states' tuning and the way they move the bat.
    const Tuning& GetBatTuning() const override { return m_tuning; }
    void SetPosition(const Vector3& position) override;

    Mode GetMode() const { return m_mode; }
    float GetModeTime() const { return m_modeTime; }
    float GetHoverTime() const { return m_hoverTime; }
    uint16_t GetTargetId() const { return m_target; }
    int32_t GetBody() const { return m_body; }
    // The last retreat point chosen.
    const Vector3& GetRetreatPoint() const { return m_retreatPoint; }

private:
    void SetMode(Mode mode);
    void ChooseTarget();
    void ChooseRetreatPoint();
    Vector3 BodyCentre() const;
    BatFly* FlyState() const;
    void Request(int32_t state);

    const BatAIExtensionTemplate* m_template;
    Tuning m_tuning;
    VisualsExtension* m_visuals = nullptr;
    int32_t m_body = 0;
    uint16_t m_target = 0;
    Mode m_mode = Mode::NotStarted;
    float m_modeTime = 0.0f;
    float m_hoverTime = 0.0f;
    Vector3 m_retreatPoint;
};

ExtensionTemplateCreator GetBatAIExtensionTemplateCreator();
