#pragma once
// The crab boss (extension type 219): a body that stays on the right of the
// arena and strikes what comes near it, and on every phase change drops
// blockers into the lanes and releases a wave. Four limbs, one per lane,
// rise beside it and strike players standing in their lane; a limb hit by a
// damage of kind 10 retreats for a while.
//
// Record after the extension-template header: version byte (7 only; any
// other version keeps every default), body puppet path, float health, first
// wave attack, float intro time, melee attack, limb puppet path, limb
// attack, second and third wave attacks, floats melee return time, melee
// cooldown, wave recovery time, death time, limb hidden time and limb
// recovery time. An attack description of another version fails the read.
//
// Net state: phase (2), health-report flag (1) and the health fraction (10)
// when set, active (1), body position, body animation (mode 3, hash 32,
// blend 4 over [0, 0.1]), then per limb its collision position and
// animation (blend 3 bits). A record that ends early changes nothing.
// Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "game/enemies/BossCommon.h"
#include "game/objects/EntityExtension.h"
#include "game/simulation/AreaAttackDescription.h"

class CrabBossExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 219;
    static constexpr int32_t kVersion = 7;

    CrabBossExtensionTemplate() : EntityExtensionTemplate(kType) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    uint32_t bodyPuppet = 0;
    float health = 30.0f;
    AreaAttackDescription firstWave;
    float introTime = 5.0f;
    AreaAttackDescription meleeAttack;
    uint32_t limbPuppet = 0;
    AreaAttackDescription limbAttack;
    AreaAttackDescription secondWave;
    AreaAttackDescription thirdWave;
    float meleeReturnTime = 2.0f;
    float meleeCooldown = 3.0f;
    float waveRecoveryTime = 5.0f;
    float deathTime = 6.0f;
    float limbHiddenTime = 4.0f;
    float limbRecoveryTime = 3.0f;
};

// One limb of the crab, owned by its extension.
class CrabBossLimb
{
public:
    enum State : int32_t
    {
        Hidden = 0,
        Rising = 1,
        Risen = 2,
        Watching = 3,
        Striking = 4,
        Recovering = 5,
        Retreated = 6,
        Returning = 7,
        HitDown = 8,
    };
    static constexpr float kRenderValue = 0.5f;
    static constexpr uint32_t kRenderGroup = 2;
    static constexpr float kDownDepth = 2.0f;

    CrabBossLimb(const CrabBossExtensionTemplate& crabTemplate, Entity& boss, const Vector3& offset,
                 int32_t bodyId);

    // At spawn: the body's transform moved to the limb's rest point.
    void Place(const Matrix& bodyTransform);
    void Update(ObjectId scene, RenderBuffer& buffer);
    void RemovePuppet(ObjectId scene, RenderBuffer& buffer);
    void RemoveBody();
    void WriteNetState(BitStreamWriter& writer) const;
    // What WriteNetState reads (NetInputs.h).
    void AddNetInputs(NetInputs& inputs) const;
    // What the owner's record says of the limb, read whole before any of it
    // is applied (the boss applies its limbs only when its whole record read).
    struct NetState
    {
        Vector3 collision;
        boss::BossAnimationState animation;
    };
    static NetState ReadNetState(BitStreamReader& reader);
    void ApplyNetState(const NetState& state);

    // Owner rules: rise (boss state 2), hit (H), retreat (R), return (U).
    void Rise();
    void Retreat();
    void Return();
    void SetHitFlag() { m_hitFlag = true; }

    int32_t GetBodyId() const { return m_bodyId; }
    int32_t GetState() const { return m_state; }
    const Vector3& GetCollisionPosition() const { return m_collision; }
    const Vector3& GetRestPoint() const { return m_rest; }
    const boss::BossAnimationState& GetAnimation() const { return m_animation; }
    ObjectId GetPuppet() const { return m_puppet; }

private:
    void Step();
    void Hit();
    void EndStep();
    void Request(uint32_t animation, uint8_t mode, float blend);

    const CrabBossExtensionTemplate& m_template;
    Entity& m_boss;
    Vector3 m_offset;
    int32_t m_bodyId;
    int32_t m_state = Hidden;
    float m_timer = 0.0f;
    int32_t m_handle = 0;
    Matrix m_transform;
    Vector3 m_rest;
    Vector3 m_collision;
    ObjectId m_puppet;
    bool m_hitFlag = false;
    boss::BossAnimationState m_animation;
};

class CrabBossExtension : public EntityExtension
{
public:
    static constexpr int32_t kType = CrabBossExtensionTemplate::kType;
    // How high over the entity (the ground it walks on) the body rests (its
    // puppet's legs reach from there down to the ground), and how high it
    // rears for a wave.
    static constexpr float kBodyRestHeight = 2.0f;
    static constexpr float kBodyRaisedHeight = 4.0f;
    enum State : int32_t
    {
        Intro = 0,
        IntroWait = 1,
        RaiseLimbs = 2,
        Waiting = 3,
        WindUp = 4,
        Strike = 5,
        StrikeReturn = 6,
        PhaseChange = 7,
        Raise = 8,
        WaveWait = 9,
        Wave = 10,
        WaveRecovery = 11,
        Death = 12,
        Dying = 13,
    };
    static constexpr int32_t kLimbCount = 4;
    static constexpr float kRenderValue = 0.5f;
    static constexpr uint32_t kRenderGroup = 2;

    CrabBossExtension(Entity* entity, const CrabBossExtensionTemplate* crabTemplate);
    ~CrabBossExtension() override;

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

    int32_t GetState() const { return m_state; }
    bool IsActive() const { return m_active; }
    int32_t GetPhase() const { return m_phase; }
    float GetHealthFraction() const { return m_healthFraction; }
    bool IsReportingHealth() const { return m_report; }
    const Vector3& GetBodyPosition() const { return m_bodyPosition; }
    const CrabBossLimb& GetLimb(int32_t index) const
    {
        return *m_limbs[static_cast<size_t>(index)];
    }
    const std::vector<uint16_t>& GetBlockers() const { return m_blockers; }
    const boss::BossAnimationState& GetBodyAnimation() const { return m_animation; }
    ObjectId GetBodyPuppet() const { return m_puppet; }

private:
    void Fight();
    void Animate(uint32_t animation, uint8_t mode, float blend)
    {
        m_animation.Request(animation, mode, blend);
    }
    void EveryLimb(void (CrabBossLimb::*rule)());

    const CrabBossExtensionTemplate* m_template;
    int32_t m_state = Intro;
    bool m_active = false;
    int32_t m_handle = 0;
    ObjectId m_puppet;
    Matrix m_transform;
    Vector3 m_bodyPosition;
    Vector3 m_received;
    std::vector<uint16_t> m_blockers;
    Vector3 m_rest;
    Vector3 m_raised;
    Vector3 m_windUp;
    Vector3 m_strike;
    std::array<std::unique_ptr<CrabBossLimb>, kLimbCount> m_limbs;
    float m_timer = 0.0f;
    bool m_bodyHit = false;
    float m_healthFraction = 1.0f;
    int32_t m_phase = 0;
    bool m_report = false;
    bool m_firstRead = true;
    boss::BossAnimationState m_animation;
    // What the last parse read of a peer's state.
    struct ParsedNet
    {
        boss::HealthStateReader health;
        bool active = false;
        Vector3 received;
        boss::BossAnimationState animation;
        bool firstRead = true;
        std::array<CrabBossLimb::NetState, kLimbCount> limbs{};
    };
    ParsedNet m_parsed;
};

ExtensionTemplateCreator GetCrabBossExtensionTemplateCreator();
