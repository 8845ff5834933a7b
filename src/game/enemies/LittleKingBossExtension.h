#pragma once
// The little king (extension type 220): a small flying boss. It flies
// between fixed spots above the lanes, raises a shield that takes hits
// instead of it (player count x (phase + 1.5) of them, whatever their
// damage), drops volleys of attack patterns on the players, and at every
// phase change flees upward, calls a squad of minions and bombards the
// arena until they are gone. A broken shield stuns it on the floor.
//
// Record after the extension-template header (versions up to 5; a later
// one keeps every default): version byte, puppet path, float health, volley
// pattern path, float intro time, an old attack description (versions
// below 3, read and dropped), float death time, shield pattern path (from
// version 2), four int32 volley counts, four float volley intervals and the
// int32 minion count (from 3; the count is kept within 0 to 64), shield
// effect path (from 4), shield hit sound name (from 5). Patterns load with
// the template.
//
// Net state: phase (2), health-report flag (1) and the health fraction (10)
// when set, active, shadow and shield-up flags (1 each), shield fraction (6),
// position, animation (mode 3, hash 32, blend 4 over [0, 0.1]). A record
// that ends early changes nothing. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "game/enemies/BossCommon.h"
#include "game/objects/EntityExtension.h"

class LittleKingBossExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 220;
    static constexpr int32_t kMaxVersion = 5;

    LittleKingBossExtensionTemplate() : EntityExtensionTemplate(kType) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    uint32_t puppet = 0;
    float health = 30.0f;
    const GameTemplate* volleyPattern = nullptr;
    float introTime = 5.0f;
    float deathTime = 6.0f;
    const GameTemplate* shieldPattern = nullptr;
    std::array<int32_t, 4> volleyCounts = {3, 6, 9, 12};
    std::array<float, 4> volleyIntervals = {0.6f, 0.45f, 0.3f, 0.15f};
    int32_t minionCount = 4;
    uint32_t shieldEffect = 0;
    uint32_t shieldHitSound = 0;
};

class LittleKingBossExtension : public EntityExtension
{
public:
    static constexpr int32_t kType = LittleKingBossExtensionTemplate::kType;
    enum State : int32_t
    {
        IntroWait = 0,
        IntroSearch = 1,
        Intro = 2,
        FlyIn = 3,
        Descend = 4,
        PhaseChange = 5,
        Flee = 6,
        Flight = 7,
        Flying = 8,
        RaiseShield = 9,
        Shielding = 10,
        Shielded = 11,
        Volleys = 12,
        VolleySetup = 14,
        Hover = 15,
        CallMinions = 16,
        Bombard = 17,
        Death = 18,
        Dying = 19,
        ShieldBroken = 20,
        Stunned = 21,
    };
    static constexpr float kRenderValue = 0.8f;
    static constexpr uint32_t kRenderGroup = 2;
    static constexpr float kShieldRegeneration = 1.0f / 600.0f;

    LittleKingBossExtension(Entity* entity, const LittleKingBossExtensionTemplate* kingTemplate);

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
    bool IsShieldUp() const { return m_shieldUp; }
    float GetShield() const { return m_shield; }
    float GetShieldMaximum() const { return m_shieldMaximum; }
    float GetShieldFraction() const { return m_shieldFraction; }
    int32_t GetPhase() const { return m_phase; }
    int32_t GetTransitions() const { return m_transitions; }
    int32_t GetVolleysLeft() const { return m_volleysLeft; }
    bool IsReportingHealth() const { return m_report; }
    bool HasShadow() const { return m_shadow; }
    float GetHealthFraction() const { return m_healthFraction; }
    const Vector3& GetPosition() const { return m_position; }
    const std::vector<uint16_t>& GetMinions() const { return m_minions; }
    const boss::BossAnimationState& GetAnimation() const { return m_animation; }
    ObjectId GetPuppet() const { return m_puppet; }

private:
    void Fight();
    void GoTo(int32_t state);
    void Animate(uint32_t animation, uint8_t mode, float blend)
    {
        m_animation.Request(animation, mode, blend);
    }
    // The flight down onto lane 3 at the boss entity's x.
    void SetFlightDown();
    float FloorUnder(const Vector3& at);
    Vector3 VolleyPoint(const Vector3& at);
    void StartVolley(const Vector3& at);
    void SpawnMinions();
    bool AllMinionsGone();
    void SetUpVolleys();

    const LittleKingBossExtensionTemplate* m_template;
    int32_t m_state = IntroWait;
    bool m_active = false;
    bool m_shieldUp = false;
    bool m_hitFlag = false;
    float m_timer = 0.0f;
    float m_volleyTimer = 0.0f;
    int32_t m_volleysLeft = 0;
    int32_t m_transitions = 0;
    float m_shield = 0.0f;
    float m_shieldMaximum = 1.0f;
    float m_shieldAtLastFlight = 1.0f;
    int32_t m_volleyCount = 3;
    float m_volleyInterval = 0.6f;
    int32_t m_handle = 0;
    ObjectId m_puppet;
    ObjectId m_shadowDecal;
    ObjectId m_shieldEffect;
    Matrix m_transform;
    Vector3 m_position;
    Vector3 m_flightStart;
    Vector3 m_flightEnd;
    Vector3 m_received;
    std::vector<uint16_t> m_minions;
    int32_t m_phase = 0;
    bool m_report = false;
    bool m_shadow = false;
    float m_healthFraction = 1.0f;
    float m_shieldFraction = 0.0f;
    bool m_firstRead = true;
    boss::BossAnimationState m_animation;
    // What the last parse read of a peer's state.
    struct ParsedNet
    {
        boss::HealthStateReader health;
        bool active = false;
        bool shadow = false;
        bool shieldUp = false;
        float shieldFraction = 0.0f;
        Vector3 received;
        boss::BossAnimationState animation;
        bool firstRead = true;
    };
    ParsedNet m_parsed;
};

ExtensionTemplateCreator GetLittleKingBossExtensionTemplateCreator();
