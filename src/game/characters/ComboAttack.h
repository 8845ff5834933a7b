#pragma once
// The attack move (combo kind 0): wind-up, swing and recovery timed against
// the animation, optionally preceded by a charge whose release window picks a
// normal or a strong hit, and either a timed hit ahead of the attacker, a
// thrown projectile, or a travelling sweep that strikes every body it meets
// on the way. Every hit freezes the attack for a short hit pause. During the
// attack the next combo may be queued; it starts at the chain time once the
// hit has landed. Main thread only.
#include <cstdint>
#include <vector>

#include "game/characters/ComboState.h"
#include "game/characters/ComboStateSettings.h"

class Attack : public ComboState
{
public:
    enum class Phase : int32_t
    {
        Charge = 0,
        Windup = 1,
        Recovery = 2,
        Active = 3,
    };
    enum class ChargeResult : int32_t
    {
        None = 0,
        Normal = 1,
        Strong = 2,
        Failed = 3,
    };

    // Shown from the moment the charge reaches the strong window.
    static constexpr int32_t kChargeReadyEvent = 53;
    // The collision group of a player while it attacks, and of any attacker
    // while it travels.
    static constexpr int32_t kPlayerAttackGroup = 11;
    static constexpr int32_t kTravelGroup = 2;
    static constexpr int32_t kAnimationMode = 4;
    static constexpr float kBlend = 0.06f;
    // A strong travelling attack goes this much farther and faster.
    static constexpr float kStrongTravelFactor = 1.5f;
    // The hit pause lasts until more than this has passed.
    static constexpr float kHitPause = 1.0f / 30.0f;

    Attack(Entity* entity, Combo* combo) : ComboState(entity, combo) {}

    int32_t GetType() const override { return static_cast<int32_t>(ComboStateKind::Attack); }
    bool IsBlocking() const override;
    void OnEnter() override;
    void OnExit() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    Phase GetPhase() const { return m_phase; }
    ChargeResult GetChargeResult() const { return m_chargeResult; }
    float GetTimer() const { return m_timer; }
    bool IsChainQueued() const { return m_chainQueued; }
    bool HasSpawnedHit() const { return m_hitSpawned; }
    const std::vector<uint16_t>& GetHitList() const { return m_hitList; }

private:
    void UpdateCharge(const AttackSettings& settings);
    void StartSwing(const AttackSettings& settings);
    void UpdateTravel(const AttackSettings& settings);
    void SpawnHit(const AttackSettings& settings);
    void GoToRecovery(const AttackSettings& settings);
    float FacingSign() const { return IsFacingLeft() ? -1.0f : 1.0f; }

    const AttackSettings* m_settings = nullptr;
    Phase m_phase = Phase::Windup;
    ChargeResult m_chargeResult = ChargeResult::None;
    float m_timer = 0.0f;
    float m_pauseTimer = -1.0f;
    bool m_chainQueued = false;
    float m_startX = 0.0f;
    bool m_hitSpawned = false;
    bool m_chargeEventOn = false;
    std::vector<uint16_t> m_hitList;
};
