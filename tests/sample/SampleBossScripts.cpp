/*
 * Turns a boss's current state into timed blows, so that a fight runs through its phases without a
 * player. A test calls a script's Drive once before each simulation step; the script reads the
 * boss, counts steps and passes any blow to HitBody. The counters live in the script object, so
 * each fight needs its own script, and skipped or doubled calls shift the rhythm.
 */
#include "sample/SampleBossScripts.h"

#include "game/enemies/CrabBossExtension.h"
#include "game/enemies/LittleKingBossExtension.h"
#include "game/enemies/SentinelBossExtension.h"
#include "game/enemies/YetiBossExtension.h"
#include "game/enemies/YetiBossHand.h"
#include "game/levels/AttackPatternManager.h"
#include "game/objects/Entity.h"
#include "game/simulation/Simulation.h"
#include "support/BossTestKit.h"

namespace sampletest
{
namespace
{

// The crab's state while it waits to strike.
constexpr int32_t kCrabWaiting = 3;
// The hit tags: the yeti's hands (1 and 2) and its head; the sentinel's
// body (its cannon) and its first foot.
constexpr int32_t kYetiHead = 3;
constexpr int32_t kSentinelBody = 1;
constexpr int32_t kSentinelFoot = 2;

} // namespace

void HitBody(Entity& target, int32_t bodyId, float amount, int32_t kind)
{
    fjtest::HitBoss(target, bodyId, amount, kind);
}

uint32_t PatternsStarted(Simulation& simulation)
{
    return static_cast<AttackPatternManager&>(simulation.GetAttackPatterns()).GetStartCounter();
}

void CrabScript::Drive(Entity& entity, const CrabBossExtension& crab)
{
    // The count stands last in the condition, so it grows only while the crab waits and keeps its
    // value in between: the 30th waiting step strikes.
    if (!entity.IsDead() && crab.GetState() == kCrabWaiting &&
        ++m_sinceHit >= kScriptStepsPerSecond / 2)
    {
        m_sinceHit = 0;
        HitBody(entity, 1, 1.0f, kScriptDamageKind);
    }
}

void YetiScript::Drive(Entity& entity, YetiBossExtension& yeti)
{
    ++m_steps;
    if (!entity.IsDead() && yeti.IsReportingHealth())
    {
        if (yeti.IsHeadOpen() && m_steps % 15 == 0)
        {
            HitBody(entity, kYetiHead, 1.0f, kScriptDamageKind);
            ++headHits;
        }
        for (int32_t hand = 0; hand < 2; ++hand)
        {
            // Hands are numbered from 0 but their hit tags from 1, hence hand + 1 below.
            if (yeti.GetHand(hand).IsBusy() && yeti.GetHitsLeft(hand) > 0 && m_steps % 30 == 0)
            {
                HitBody(entity, hand + 1, 1.0f, kScriptDamageKind);
            }
        }
    }
    for (uint16_t id : yeti.GetMinions())
    {
        Entity* minion = m_simulation.GetEntity(id);
        // An id's age starts at 0 and grows only while the minion lives, so the blow falls on the
        // 61st call that finds it standing.
        if (minion != nullptr && !minion->IsDead() && ++m_minionAges[id] > kScriptStepsPerSecond)
        {
            HitBody(*minion, 1, 100.0f, kScriptDamageKind);
            minions.insert(id);
        }
    }
}

void SentinelScript::Drive(Entity& entity, const SentinelBossExtension& sentinel)
{
    // Not in its intro: from its first step on.
    if (entity.IsDead() || !sentinel.IsActive() ||
        sentinel.GetState() < SentinelBossExtension::Ready)
    {
        return;
    }
    ++m_steps;
    // Its first beams are let be; from its second phase on its lowered body
    // is struck until its cannon breaks.
    if (sentinel.GetState() == SentinelBossExtension::Lowered && sentinel.GetPhase() >= 1 &&
        m_steps % 6 == 0)
    {
        HitBody(entity, kSentinelBody, 0.5f * m_strength, kScriptDamageKind);
        ++cannonHits;
    }
    else if (m_steps % 30 == 0)
    {
        // Never reached while the cannon is the target, since each multiple of 30 is also one of
        // 6.
        HitBody(entity, kSentinelFoot, 1.0f * m_strength, kScriptDamageKind);
    }
}

void KingScript::Drive(Entity& entity, LittleKingBossExtension& king)
{
    const uint32_t patterns = PatternsStarted();
    // Only the step on which the shield is first seen up sets the baseline. With 7 patterns
    // started by then, the burst makes 8 and a volley 9, and 9 > 7 + 1 lets the blows through.
    if (king.IsShieldUp() && !m_wasShieldUp)
    {
        m_patternsAtShield = patterns;
        m_shieldSteps = 0;
    }
    m_wasShieldUp = king.IsShieldUp();
    ++m_shieldSteps;
    if (!entity.IsDead() && king.IsActive() && ++m_steps % 15 == 0)
    {
        // The shield burst is one pattern; a volley is the next.
        const bool volleyed = patterns > m_patternsAtShield + 1;
        if (!king.IsShieldUp() || volleyed || m_shieldSteps > 20 * kScriptStepsPerSecond)
        {
            HitBody(entity, 1, 1.0f, kScriptDamageKind);
        }
    }
    minionsStanding = 0;
    for (uint16_t id : king.GetMinions())
    {
        Entity* minion = m_simulation.GetEntity(id);
        if (minion == nullptr || minion->IsDead())
        {
            continue;
        }
        // Counted before the blow, so a minion felled in this call still counts as standing until
        // the next.
        ++minionsStanding;
        if (++m_minionAges[id] > kScriptStepsPerSecond)
        {
            HitBody(*minion, 1, 100.0f, kScriptDamageKind);
        }
    }
}

uint32_t KingScript::PatternsStarted() const
{
    // The qualified name is needed: the member hides the free function of the same name.
    return sampletest::PatternsStarted(m_simulation);
}

} // namespace sampletest
