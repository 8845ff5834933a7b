#pragma once
// The yeti (extension type 216): a huge body that breaks out of the
// background, puts its head in place and fights with its two hands. Each
// hand can take a number of hits; while one is whole the yeti attacks with
// it (slams, sweeps, repeated slams); breaking a hand hurts the yeti. With
// both hands broken it lowers its head and shouts, and for five seconds
// its head can be hit. Then it lifts its head, calls minions (from phase 1
// on), restores its hands and starts again; every phase change makes it
// roar. Its phases follow thirds of its health.
//
// Record after the extension-template header (versions 7 to 15; another
// keeps every default): version byte, hand attack, floats intro wait,
// break-out time and trigger range, first and second hand puppet paths,
// float health, int32 hand hits (kept within 0 to 64), head puppet path, an
// old attack (versions 7 to 9, read and dropped), float death time, then from
// version 8 the slam pattern path, 9 the body puppet path, 10 the shout
// pattern path, 11 the sweep pattern path, 13 the minion template path and
// three blocks of hand timings (per phase: repeated-slam raise, grip, int32
// count and recovery; slam raise, grip and recovery; sweep raise, grip,
// recovery and time), 14
// the minion spacing and the int32 minions per player (kept within 0 to
// 64), 15 the head entry time. Patterns and the minion load with the
// template.
//
// Net state: phase (2), health-report flag (1) and the health fraction (10)
// when set, head open (1), lean side (2), linked (1), head position, head
// and body animations (mode 3, hash 32, blend 4 over [0, 0.25]), the first
// and the second hand's records, hand breaks (8). A record that ends early
// changes nothing. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "game/enemies/BossCommon.h"
#include "game/enemies/YetiBossHand.h"
#include "game/objects/EntityExtension.h"
#include "game/simulation/AreaAttackDescription.h"

class EntityTemplate;

class YetiBossExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kType = 216;
    static constexpr int32_t kMinVersion = 7;
    static constexpr int32_t kMaxVersion = 15;

    // One phase's timings of the hand attacks.
    struct HandTimings
    {
        float repeatRaise;
        float repeatGrip;
        int32_t repeatCount;
        float repeatRecovery;
        float slamRaise;
        float slamGrip;
        float slamRecovery;
        float sweepRaise;
        float sweepGrip;
        float sweepRecovery;
        float sweepTime;
    };

    YetiBossExtensionTemplate();
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    AreaAttackDescription handAttack;
    float introWait = 2.5f;
    float breakoutTime = 1.0f;
    float triggerRange = 0.1f;
    uint32_t firstHandPuppet = 0;
    uint32_t secondHandPuppet = 0;
    float health = 30.0f;
    int32_t handHits = 9;
    uint32_t headPuppet = 0;
    float deathTime = 7.5f;
    const GameTemplate* slamPattern = nullptr;
    uint32_t bodyPuppet = 0;
    const GameTemplate* shoutPattern = nullptr;
    const GameTemplate* sweepPattern = nullptr;
    const EntityTemplate* minion = nullptr;
    std::array<HandTimings, 3> timings;
    float minionSpacing = 10.0f;
    int32_t minionsPerPlayer = 1;
    float headEntryTime = 2.0f;
};

class YetiBossExtension : public EntityExtension
{
public:
    static constexpr int32_t kType = YetiBossExtensionTemplate::kType;
    enum State : int32_t
    {
        IntroSearch = 0,
        IntroWait = 1,
        Breakout = 2,
        HeadEnter = 3,
        HeadEntering = 4,
        ChooseAttack = 5,
        WaitForHand = 6,
        Pause = 7,
        ShoutStart = 8,
        Lower = 9,
        HeadOpen = 10,
        Lift = 11,
        RoarEnd = 12,
        RoarLift = 13,
        PhaseChange = 14,
        HandBroken = 15,
        Death = 16,
        Dying = 17,
    };
    // The attack kinds, as the last one is remembered.
    enum AttackKind : int32_t
    {
        Slam = 0,
        RepeatedSlam = 1,
        SweepAttack = 2,
    };
    // A hand that falls off the level hurts itself with at most this many
    // hits per fall.
    static constexpr int32_t kMaxFallHits = 64;
    static constexpr float kFallDepth = -4.0f;

    YetiBossExtension(Entity* entity, const YetiBossExtensionTemplate* yetiTemplate);
    ~YetiBossExtension() override;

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

    // A hand's slam came down on a body: a repeated slam ends.
    void EndRepeats() { m_repeatCounter = m_repeatCount; }

    int32_t GetState() const { return m_state; }
    int32_t GetPhase() const { return m_phase; }
    bool IsHeadOpen() const { return m_headOpen; }
    bool IsLinked() const { return m_linked; }
    int32_t GetLeanSide() const { return m_leanSide; }
    int32_t GetHandBreaks() const { return m_handBreaks; }
    int32_t GetHitsLeft(int32_t hand) const { return m_hitsLeft[static_cast<size_t>(hand)]; }
    int32_t GetLastKind() const { return m_lastKind; }
    int32_t GetRepeatCounter() const { return m_repeatCounter; }
    int32_t GetRepeatCount() const { return m_repeatCount; }
    bool IsReportingHealth() const { return m_report; }
    float GetHealthFraction() const { return m_healthFraction; }
    const Vector3& GetHeadPosition() const { return m_headPosition; }
    const std::vector<uint16_t>& GetMinions() const { return m_minions; }
    YetiBossHand& GetHand(int32_t hand) { return *m_hands[static_cast<size_t>(hand)]; }
    const boss::BossAnimationState& GetHeadAnimation() const { return m_headAnimation; }
    const boss::BossAnimationState& GetBodyAnimation() const { return m_bodyAnimation; }
    ObjectId GetHeadPuppet() const { return m_headPuppet; }
    ObjectId GetBodyPuppet() const { return m_bodyPuppet; }

private:
    void Fight();
    void ChooseAttackStep();
    void SetStateWithLean(int32_t state);
    void RestoreHands();
    void SpawnMinions();
    Vector3 TargetPoint() const;
    // -1 for none.
    int32_t ActiveHand() const;
    void HitHand(int32_t hand, const EntityEvent& event, bool& broke);
    void QueueFallHits(int32_t hand);

    const YetiBossExtensionTemplate* m_template;
    float m_timer = 0.0f;
    bool m_headHit = false;
    uint8_t m_handBreaks = 0;
    int32_t m_phase = 0;
    int32_t m_state = IntroSearch;
    int32_t m_lastKind = Slam;
    int32_t m_repeatCounter = 0;
    int32_t m_repeatCount = 3;
    std::array<std::unique_ptr<YetiBossHand>, 2> m_hands;
    int32_t m_headHandle = 0;
    Matrix m_bodyTransform;
    Matrix m_headTransform;
    Vector3 m_headPosition;
    Vector3 m_received;
    Vector3 m_moveStart;
    Vector3 m_low;
    Vector3 m_rest;
    ObjectId m_bodyPuppet;
    ObjectId m_headPuppet;
    std::array<int32_t, 2> m_hitsLeft{};
    std::array<bool, 2> m_fallCounted{};
    bool m_report = false;
    bool m_handHit = false;
    std::vector<uint16_t> m_minions;
    float m_healthFraction = 1.0f;
    int32_t m_leanSide = 0;
    bool m_headOpen = false;
    bool m_firstRead = true;
    bool m_linked = false;
    bool m_attached = false;
    boss::BossAnimationState m_headAnimation;
    boss::BossAnimationState m_bodyAnimation;
    // What the last parse read of a peer's state.
    struct ParsedNet
    {
        boss::HealthStateReader health;
        bool headOpen = false;
        int32_t leanSide = 0;
        bool linked = false;
        Vector3 received;
        boss::BossAnimationState headAnimation;
        boss::BossAnimationState bodyAnimation;
        std::array<YetiBossHand::NetState, 2> hands{};
        uint8_t breaks = 0;
    };
    ParsedNet m_parsed;
};

ExtensionTemplateCreator GetYetiBossExtensionTemplateCreator();
