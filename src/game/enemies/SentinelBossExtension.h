#pragma once
// The sentinel (extension type 221): a walking giant whose body hangs
// between two feet, one in lane 0 and one in lane 3. It steps toward the
// players with alternate feet, each landing releasing a stomp and a shock
// attack; when the players keep their distance it lowers its body for a
// lane attack, and only then can its body ("cannon") be hurt: enough hits
// break it, cost it health down to the quarter below and force a phase
// change. Every phase change brings a rage attack at the next decision.
// The boss entity's own position follows its feet, so the camera and the
// level see it advance.
//
// Record after the extension-template header (versions up to 3; a later one
// keeps every default): version byte, body, first foot and second foot
// puppet paths, float health, early rage pattern path, float intro time,
// stomp attack, float death time, lane attack pattern path, shock attack
// (from version 2), late rage pattern path (from 3). Patterns load with the
// template.
//
// Net state: phase (2), health-report flag (1) and the health fraction (10)
// when set, active (1), body, first and second foot positions, their three
// animations (mode 3, hash 32, blend 4 over [0, 0.1]), the feet's speed
// multiplier (8 bits over [0.8, 5]), then the fight's state (5), the
// shadow flag (1), the cannon hits and the hits needed (5 each): a peer
// knows the lowered body (the only time it can be hurt), the cannon's
// break and the death as the owner does. A record that ends early, or with
// a state past the last, changes nothing. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "game/enemies/BossCommon.h"
#include "game/objects/EntityExtension.h"
#include "game/simulation/AreaAttackDescription.h"

class SentinelBossExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 221;
    static constexpr int32_t kMaxVersion = 3;

    SentinelBossExtensionTemplate() : EntityExtensionTemplate(kType) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    uint32_t bodyPuppet = 0;
    uint32_t firstFootPuppet = 0;
    uint32_t secondFootPuppet = 0;
    float health = 30.0f;
    const GameTemplate* earlyRagePattern = nullptr;
    float introTime = 5.0f;
    AreaAttackDescription stompAttack;
    float deathTime = 6.0f;
    const GameTemplate* laneAttackPattern = nullptr;
    AreaAttackDescription shockAttack;
    const GameTemplate* lateRagePattern = nullptr;
};

class SentinelBossExtension : public EntityExtension
{
public:
    static constexpr int32_t kType = SentinelBossExtensionTemplate::kType;
    enum State : int32_t
    {
        IntroWait = 0,
        IntroSearch = 1,
        Intro = 2,
        Settle = 3,
        IntroEnd = 4,
        Ready = 5,
        StepRaise = 7,
        StepLift = 8,
        StepPlant = 9,
        Decide = 10,
        LaneAttack = 11,
        Lower = 12,
        Lowered = 13,
        LaneAttackEnd = 14,
        Rise = 15,
        Rage = 16,
        RageLift = 17,
        RagePlant = 18,
        RageEnd = 19,
        CannonBroken = 20,
        CannonRecover = 21,
        Death = 22,
        DeathWait = 23,
        DeathFall = 24,
        Dying = 25,
    };
    // The three parts, as their arrays index them.
    enum Part : int32_t
    {
        Body = 0,
        FirstFoot = 1,
        SecondFoot = 2,
    };
    static constexpr float kRenderValue = 0.6f;
    static constexpr uint32_t kRenderGroup = 2;

    SentinelBossExtension(Entity* entity, const SentinelBossExtensionTemplate* sentinelTemplate);

    void OnDeactivate() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void OnDespawn(ObjectId scene, RenderBuffer& buffer) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    bool ListensToEvents() const override { return true; }
    void HandleEvent(const EntityEvent& event) override;
    void WriteNetState(BitStreamWriter& writer) override;
    void AddNetInputs(NetInputs& inputs) override;
    void ParseNetState(BitStreamReader& reader) override;
    void TakeNetState() override;

    // The health a cannon break leaves of `health` out of `maximum`: the
    // quarter boundary below it. Health that already sits on a boundary
    // (within float rounding, as a break before leaves it) stays there rather
    // than losing the whole quarter below; a boss of no maximum loses
    // nothing.
    static float HealthAfterCannonBreak(float health, float maximum);

    int32_t GetState() const { return m_state; }
    bool IsActive() const { return m_active; }
    int32_t GetPhase() const { return m_phase; }
    bool IsPhaseChanged() const { return m_phaseChanged; }
    int32_t GetStepCounter() const { return m_stepCounter; }
    int32_t GetStepTarget() const { return m_stepTarget; }
    int32_t GetStepLimit() const { return m_stepLimit; }
    int32_t GetCannonHits() const { return m_cannonHits; }
    int32_t GetCannonHitsNeeded() const { return m_cannonHitsNeeded; }
    float GetSpeedMultiplier() const { return m_speed; }
    bool IsReportingHealth() const { return m_report; }
    bool HasShadows() const { return m_shadow; }
    float GetHealthFraction() const { return m_healthFraction; }
    Vector3 GetPosition(int32_t part) const { return boss::PositionOf(m_transforms[part]); }
    const boss::BossAnimationState& GetAnimation(int32_t part) const { return m_animations[part]; }
    ObjectId GetPuppet(int32_t part) const { return m_puppets[part]; }

private:
    void Fight();
    void SetState(int32_t state);
    void ResetSteps();
    void Place(int32_t part, const Vector3& position)
    {
        boss::SetPosition(m_transforms[part], position);
    }
    Vector3 Mid() const;
    Vector3 BodyRest() const;
    float FloorAt(const Vector3& at);
    int32_t SteppingFoot() const { return m_stepCounter % 2 == 0 ? FirstFoot : SecondFoot; }
    void Land();
    void AnimateAll(uint32_t animation, uint8_t bodyMode, float bodyBlend, uint8_t footMode,
                    float footBlend);

    const SentinelBossExtensionTemplate* m_template;
    int32_t m_state = IntroWait;
    bool m_active = false;
    bool m_bodyHit = false;
    bool m_firstFootHit = false;
    bool m_secondFootHit = false;
    bool m_cannonHit = false;
    bool m_phaseChanged = false;
    float m_timer = 0.0f;
    int32_t m_transitions = 0;
    int32_t m_stepCounter = 0;
    int32_t m_stepTarget = 0;
    int32_t m_stepLimit = 0;
    int32_t m_cannonHitsNeeded = 3;
    int32_t m_cannonHits = 0;
    int32_t m_minSteps = 4;
    int32_t m_maxSteps = 6;
    float m_raiseTime = 1.3f;
    float m_plantTime = 0.3f;
    const GameTemplate* m_ragePattern = nullptr;
    std::array<int32_t, 3> m_handles{};
    std::array<ObjectId, 3> m_puppets{};
    std::array<ObjectId, 2> m_shadows{};
    std::array<Matrix, 3> m_transforms{};
    Vector3 m_moveStart;
    Vector3 m_moveEnd;
    std::array<Vector3, 3> m_received{};
    int32_t m_phase = 0;
    bool m_report = false;
    bool m_shadow = false;
    float m_healthFraction = 1.0f;
    bool m_firstRead = true;
    std::array<boss::BossAnimationState, 3> m_animations{};
    // What the last parse read of a peer's state.
    struct ParsedNet
    {
        boss::HealthStateReader health;
        bool active = false;
        std::array<Vector3, 3> positions{};
        std::array<boss::BossAnimationState, 3> animations{};
        float speed = 0.0f;
        int32_t state = 0;
        bool shadow = false;
        int32_t cannonHits = 0;
        int32_t cannonHitsNeeded = 0;
    };
    ParsedNet m_parsed;
    float m_speed = 1.0f;
};

ExtensionTemplateCreator GetSentinelBossExtensionTemplateCreator();
