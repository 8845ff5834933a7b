#pragma once
// The melee AI (extension type 211), the common foot soldier: it asks the
// enemy target assignment for a player, joins that player's attacker list
// (its melee target), in which one attacker at a time is engaged, and
// chooses each step between walking to a stand point near the camera,
// leaping back into view, announcing itself, approaching, attacking and
// supporting the engaged attacker.
//
// Record after the extension-template header: version byte (11 only; any
// other version keeps every default), int32 target weight, bool blocker,
// float attack cooldown, int32 melee priority, float opening-strike chance,
// float press chance, bool announce, float attack range, float approach
// distance, float lane-change cooldown, bool rejoin after a hit, bool leap
// in. An entity without a physics body or a combo extension keeps its AI
// idle. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Vector.h"
#include "game/enemies/AIExtensionBase.h"
#include "game/simulation/GameplayHooks.h"

class MeleeAIExtensionTemplate : public EntityExtensionTemplate, public MeleeAITemplateHooks
{
public:
    static constexpr int32_t kType = 211;
    static constexpr int32_t kVersion = 11;

    MeleeAIExtensionTemplate() : EntityExtensionTemplate(kType) {}

    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    // MeleeAITemplateHooks.
    float GetApproachDistance() const override { return approachDistance; }
    int32_t GetAttackPriority() const override { return meleePriority; }

    int32_t targetWeight = 2;
    bool blocker = false;
    float attackCooldown = 1.5f;
    int32_t meleePriority = 10;
    float openingStrikeChance = 0.5f;
    float pressChance = 0.2f;
    bool announce = false;
    float attackRange = 3.0f;
    float approachDistance = 1.5f;
    float laneChangeCooldown = 0.3f;
    // Kept as 0 or 1, as the file's flag reads.
    float rejoinAfterHit = 0.0f;
    bool leapIn = true;
};

class MeleeAIExtension : public AIExtensionBase
{
public:
    static constexpr int32_t kType = MeleeAIExtensionTemplate::kType;
    // The idle time after which a repositioning AI picks a new stand point.
    static constexpr float kIdleRepick = 0.25f;
    static constexpr float kLeapSideOffset = 2.0f;
    static constexpr float kLeapCentreDepth = 4.0f;
    static constexpr float kLeapRadius = 2.0f;
    static constexpr int32_t kLeapLaneRange = 2;
    static constexpr float kLeapChance = 0.8f;
    static constexpr float kLeapTime = 0.75f;

    MeleeAIExtension(Entity* entity, const MeleeAIExtensionTemplate* meleeTemplate);

    // The base activation, then registration with the target assignment and
    // a fresh stand radius, announce flag and cooldown; repositioning on.
    void OnActivate() override;
    // Leaves its slot and the target assignment, then the base deactivation.
    void OnDeactivate() override;
    // A hit ends repositioning; target events as the base.
    void HandleEvent(const EntityEvent& event) override;

    int32_t GetTargetWeight() const override { return m_template->targetWeight; }
    void CreateAIStates() override;
    void Think() override;
    float GetLaneChangeCooldown() const override { return m_template->laneChangeCooldown; }

    // Leaves the current slot target's attacker list and joins the assigned
    // target's (when there is one).
    void ReclaimMeleeSlot();

    const MeleeAIExtensionTemplate& GetMeleeTemplate() const { return *m_template; }
    uint16_t GetSlotTarget() const { return m_slotTarget; }
    bool IsRepositioning() const { return m_repositioning; }
    float GetStandRadius() const { return m_standRadius; }
    const Vector3& GetStandPoint() const { return m_standPoint; }
    bool IsAnnouncePending() const { return m_announcePending; }
    void ClearAnnouncePending() { m_announcePending = false; }
    float GetAttackCooldown() const { return m_attackCooldown; }
    void SetAttackCooldown(float seconds) { m_attackCooldown = seconds; }
    // Sets the cooldown back to the template's.
    void RestartAttackCooldown() { m_attackCooldown = m_template->attackCooldown; }

private:
    void LeaveSlot();
    bool CanFight() const;

    const MeleeAIExtensionTemplate* m_template;
    uint16_t m_slotTarget = 0;
    bool m_repositioning = false;
    float m_standRadius = 1.0f;
    bool m_announcePending = false;
    Vector3 m_standPoint;
    float m_attackCooldown = 0.0f;
    float m_idleTime = 0.0f;
};

ExtensionTemplateCreator GetMeleeAIExtensionTemplateCreator();
