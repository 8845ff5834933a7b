// The reaction and death states as the fighter lives them: a lighter
// attacker thrown back off a heavier fighter's block, a body that drops
// through the floor when its template says so, and the fade before a dead
// body goes.
#include "game/characters/HitReactionStates.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "formats/ByteBuilder.h"
#include "formats/ComboStateSettingsWriter.h"
#include "formats/CreatureWriters.h"
#include "formats/HealthRecordWriter.h"
#include "game/characters/CharacterState.h"
#include "game/characters/ComboExtension.h"
#include "game/characters/ComboState.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/ItemSpearExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityExtension.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/Simulation.h"
#include "support/CharacterTestKit.h"
#include "support/ComboTestKit.h"
#include "support/HealthTestKit.h"

namespace
{

using namespace fjtest;
using namespace formats;

constexpr int32_t kAttackButton = 3;
constexpr int32_t kBlockButton = 4;

constexpr const char* kLight = "DATA:Entities\\Light.entity";
constexpr const char* kEven = "DATA:Entities\\Even.entity";
constexpr const char* kHeavy = "DATA:Entities\\Heavy.entity";
constexpr const char* kBreaker = "DATA:Entities\\Breaker.entity";
constexpr const char* kBlocker = "DATA:Entities\\Blocker.entity";
constexpr const char* kSinker = "DATA:Entities\\Sinker.entity";
constexpr const char* kLingerer = "DATA:Entities\\Lingerer.entity";
constexpr const char* kSpearman = "DATA:Entities\\Spearman.entity";

class HitReactionStatesTest : public HealthFixture
{
protected:
    void AddFixtures() override
    {
        HealthFixture::AddFixtures();
        // Players whose one move is a lunging strike, of weight classes 1, 2
        // and 3, and one whose strike breaks blocks.
        AttackSettingsRecord lunge;
        lunge.travelDistance = 3.0f;
        lunge.lungeSpeed = 6.0f;
        lunge.hit.length = 0.5f;
        DamageEntryRecord blow;
        blow.type = DamageType::kFirst;
        blow.amount = 0.5f;
        lunge.hit.damage.entries.push_back(blow);
        lunge.hitForward = 0.2f;
        lunge.endTime = 1.0f;
        AttackSettingsRecord breaking = lunge;
        breaking.hit.damage.breaksBlock = true;
        const struct
        {
            const char* name;
            int32_t weight;
            const AttackSettingsRecord& attack;
        } strikers[] = {
            {"Light", 1, lunge}, {"Even", 2, lunge}, {"Heavy", 3, lunge}, {"Breaker", 1, breaking}};
        for (const auto& striker : strikers)
        {
            HealthRecord health;
            health.baseHealth = 3.0f;
            health.weightClass = striker.weight;
            kit.Add(std::string("Entities/") + striker.name + ".entity",
                    BuildEntityFile(WithComboTree(
                        HealthFighterRecord(EntityKind::Player, ReplicationMode::HostOwned, health),
                        ComboRoots({ComboMoveNode(1, 0, BuildAttackSettings(striker.attack))}))));
        }
        // An enemy of weight class 2 that blocks while its button is held.
        HealthRecord blocker;
        blocker.baseHealth = 5.0f;
        blocker.baseStamina = 0.0f;
        blocker.weightClass = 2;
        kit.Add("Entities/Blocker.entity",
                BuildEntityFile(WithComboTree(
                    HealthFighterRecord(EntityKind::Enemy, ReplicationMode::HostOwned, blocker),
                    ComboRoots({ComboMoveNode(2, 1, BuildBlockSettings({}))}))));

        HealthRecord sinker;
        sinker.baseHealth = 1.0f;
        sinker.baseStamina = 0.0f;
        sinker.fallThroughFloorOnDeath = true;
        kit.Add("Entities/Sinker.entity",
                BuildEntityFile(
                    HealthFighterRecord(EntityKind::Enemy, ReplicationMode::HostOwned, sinker)));
        // An enemy carrying a spear that keeps it 0.5 s in Death.
        HealthRecord spearman = sinker;
        spearman.fallThroughFloorOnDeath = false;
        EntityRecord withSpear =
            HealthFighterRecord(EntityKind::Enemy, ReplicationMode::HostOwned, spearman);
        // The spear lies inert in the carrier's hands: it never strikes.
        formats::SpearItemRecord spear;
        spear.groundImpactMode = 0;
        spear.impactOnContact = false;
        spear.stopPushOnGround = true;
        spear.maxFlightTime = 1.0e6f;
        spear.deathTime = 0.5f;
        withSpear.extensions.push_back(
            {ItemSpearExtension::kType, formats::BuildSpearItemRecord(spear)});
        kit.Add("Entities/Spearman.entity", BuildEntityFile(withSpear));
        HealthRecord lingerer = sinker;
        lingerer.fallThroughFloorOnDeath = false;
        lingerer.deathTime = 1.0f;
        kit.Add("Entities/Lingerer.entity",
                BuildEntityFile(
                    HealthFighterRecord(EntityKind::Enemy, ReplicationMode::HostOwned, lingerer)));
    }

    ScopedExtensionTemplate combo{ExtensionType::Combo, GetComboExtensionTemplateCreator()};
    ScopedExtensionTemplate spear{ItemSpearExtension::kType,
                                  GetItemSpearExtensionTemplateCreator()};
};

TEST_F(HitReactionStatesTest, ALighterAttackerBouncesOffABlockThatFacesIt)
{
    struct Case
    {
        const char* name;
        const char* attacker;
        bool blockerFacesAttacker;
        bool blocking;
        bool staggered;
    };
    const Case cases[] = {
        {"lighter into a facing block", kLight, true, true, true},
        {"same weight", kEven, true, true, false},
        {"heavier", kHeavy, true, true, false},
        {"block turned away", kLight, false, true, false},
        {"no block", kLight, true, false, false},
        {"the strike breaks blocks", kBreaker, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Entity& attacker = Standing(c.attacker, 20.0f);
        Entity& blocker = Standing(kBlocker, 21.6f);
        VisualsOf(attacker)->SetFacingLeft(false);
        VisualsOf(blocker)->SetFacingLeft(c.blockerFacesAttacker);
        if (c.blocking)
        {
            HoldButton(blocker, kBlockButton);
            sim.Step();
            ASSERT_TRUE(FindComboState(blocker)->IsBlocking());
            ASSERT_EQ(VisualsOf(blocker)->GetFacingLeft(), c.blockerFacesAttacker);
        }
        const uint32_t strikes = sim->GetAreaAttacks().GetStartCounter();
        HoldButton(attacker, kAttackButton);
        sim.Step();
        ReleaseButton(attacker, kAttackButton);
        ASSERT_EQ(StateOf(attacker), Combo::kId);

        bool staggered = false;
        float pushX = 0.0f;
        for (int32_t i = 0; i < 90 && !staggered; ++i)
        {
            sim.Step();
            if (StateOf(attacker) == CharacterStateId::Stagger)
            {
                staggered = true;
                pushX = BodyOf(&attacker)->GetVelocity().x;
            }
        }
        EXPECT_EQ(staggered, c.staggered);
        // The lunge reached the blocker every time.
        EXPECT_EQ(sim->GetAreaAttacks().GetStartCounter(), strikes + 1);
        if (c.staggered)
        {
            // Facing right, it is thrown back to the left and up, and the
            // block held.
            EXPECT_LT(pushX, -6.0f);
            EXPECT_GT(BodyOf(&attacker)->GetVelocity().z, 0.0f);
            EXPECT_EQ(blocker.GetPools().Get(PoolId::Health, 0.0f), 5.0f);
            // One step long; the hop ends on the ground in Idle.
            sim.Step();
            EXPECT_NE(StateOf(attacker), CharacterStateId::Stagger);
            EXPECT_TRUE(sim.StepUntilState(attacker, CharacterStateId::Idle, 60));
        }
        Clear();
    }
}

TEST_F(HitReactionStatesTest, ADeadBodyDropsThroughTheFloorOnlyWhenItsTemplateSaysSo)
{
    struct Case
    {
        const char* path;
        bool dropsThrough;
    };
    for (const Case& c : {Case{kFoe, false}, Case{kSinker, true}})
    {
        SCOPED_TRACE(c.path);
        Entity& attacker = Standing(kHero, 18.0f, 2.0f);
        Entity& target = Standing(c.path, 20.0f);
        const uint16_t id = target.GetId();
        HitWith(target, attacker, Strike(9.0f), true);
        float lowest = target.GetPosition().z;
        int32_t steps = 0;
        for (; steps < 600 && sim->GetEntity(id) != nullptr; ++steps)
        {
            lowest = std::min(lowest, sim->GetEntity(id)->GetPosition().z);
            sim.Step();
        }
        // Either way the body goes: through the kill height or at the end
        // of its Death.
        EXPECT_EQ(sim->GetEntity(id), nullptr);
        if (c.dropsThrough)
        {
            EXPECT_LT(lowest, -5.0f);
        }
        else
        {
            EXPECT_GT(lowest, -0.05f);
        }
        Clear();
    }
}

TEST_F(HitReactionStatesTest, DeathFadesTheBodyOverItsLastMomentsThenRemovesIt)
{
    struct Case
    {
        const char* path;
        // Steps of Death before the fade starts and steps it lasts.
        int32_t solid;
        int32_t fading;
    };
    // An enemy lasts 0.25 s and fades all of it; its spear's death time of
    // 0.5 s keeps the enemy's fade; a death time of 1 s in its health
    // settings fades over the last 0.75 s.
    for (const Case& c : {Case{kFoe, 0, 15}, Case{kSpearman, 15, 15}, Case{kLingerer, 15, 45}})
    {
        SCOPED_TRACE(c.path);
        Entity& attacker = Standing(kHero, 18.0f, 2.0f);
        Entity& target = Standing(c.path, 20.0f);
        const uint16_t id = target.GetId();
        HitWith(target, attacker, Strike(9.0f), true);
        ASSERT_TRUE(sim.StepUntilState(target, CharacterStateId::Death, 240));
        const VisualsExtension& visuals = *VisualsOf(target);
        EXPECT_EQ(visuals.GetAlpha(), 1.0f);
        sim.Step(c.solid);
        EXPECT_GT(visuals.GetAlpha(), 0.9f);
        float previous = visuals.GetAlpha();
        int32_t steps = 0;
        for (; steps < c.fading + 5 && sim->GetEntity(id) != nullptr; ++steps)
        {
            sim.Step();
            if (sim->GetEntity(id) != nullptr)
            {
                EXPECT_LE(visuals.GetAlpha(), previous);
                previous = visuals.GetAlpha();
            }
        }
        EXPECT_EQ(sim->GetEntity(id), nullptr);
        EXPECT_LT(previous, 0.1f);
        EXPECT_NEAR(steps, c.fading, 2);
        Clear();
    }
}

} // namespace
