// Turrets on the fixture level: their cycle of delay, charge and shot, the
// charge animation driven by time, and a turret with nothing to fire.
#include "game/enemies/TurretAIExtension.h"

#include <gtest/gtest.h>

#include "game/characters/VisualsExtension.h"
#include "game/objects/HashedNames.h"
#include "support/CreatureTestKit.h"

namespace
{

using namespace fjtest;

// Turret entities are built from small records, registered in the kit, loaded, and then stepped in
// a simulation while their shots are counted. Order matters: each template goes in through Add or
// AddEntity before kit.Load, and sim.Open comes before Spawn. Shots drives the simulation itself
// and returns 1-based step numbers, which the tests multiply by this constant to compare with
// seconds. One test checks the timing of four configurations, the other where a single shot
// appears and who is credited with it.
constexpr float kTurretAIStep = 1.0f / 60.0f;

class TurretAIExtensionTest : public ::testing::Test
{
protected:
    std::string Add(const std::string& name, const formats::TurretAIRecord& turret)
    {
        return kit.AddEntity(
            name,
            CreatureRecord(EntityKind::Enemy, ReplicationMode::HostOwned, ObjectBody(5), 0.0f,
                           {{TurretAIExtension::kType, formats::BuildTurretAIRecord(turret)}}));
    }
    // The steps at which the turret's shot count rose, over `steps` steps.
    std::vector<int32_t> Shots(Entity& turret, int32_t steps)
    {
        auto* ai = ExtensionOf<TurretAIExtension>(&turret);
        std::vector<int32_t> at;
        // The count at entry is the baseline, so shots fired before this call are not reported.
        // Two shots within one step would give one entry, since the counts are compared after each
        // step.
        int32_t count = ai->GetShotCount();
        for (int32_t i = 1; i <= steps; ++i)
        {
            sim.Step();
            if (ai->GetShotCount() != count)
            {
                count = ai->GetShotCount();
                at.push_back(i);
            }
        }
        return at;
    }

    CreatureKit kit;
    CharacterSimulation sim;
};

TEST_F(TurretAIExtensionTest, ItFiresAfterEveryChargeOnceItsDelayHasPassed)
{
    kit.AddStandardFixtures();
    formats::SpearItemRecord spear;
    spear.maxFlightTime = 0.2f;
    kit.AddEntity("Bolt", CreatureRecord(
                              EntityKind::Object, ReplicationMode::HostOwned, ObjectBody(7), 0.0f,
                              {{ItemSpearExtension::kType, formats::BuildSpearItemRecord(spear)}}));
    struct Case
    {
        const char* what;
        float charge;
        float delay;
        const char* projectile;
        // Seconds to the first shot and between shots; no shots at all when
        // the first is 0.
        float first;
        float period;
    };
    const Case cases[] = {
        {"defaults", 1.0f, 0.0f, "DATA:Entities\\Bolt.entity", 1.0f, 1.1f},
        {"delayed", 1.0f, 0.5f, "DATA:Entities\\Bolt.entity", 1.5f, 1.1f},
        // With no charge it fires as each recovery ends.
        {"no charge", 0.0f, 0.0f, "DATA:Entities\\Bolt.entity", 0.0f, 0.1f},
        {"nothing to fire", 1.0f, 0.0f, "DATA:Entities\\Missing.entity", -1.0f, 0.0f},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases)
    {
        formats::TurretAIRecord record;
        record.facesRight = true;
        record.chargeTime = c.charge;
        record.initialDelay = c.delay;
        record.projectile = c.projectile;
        // The name takes the current size, giving Turret0 to Turret3, and the path lands at that
        // same index. This is what lets paths[i] pair with cases[i] after the load.
        paths.push_back(Add(std::string("Turret") + std::to_string(paths.size()), record));
    }
    kit.Load();
    for (size_t i = 0; i < paths.size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        sim.Open(kit.Simulations());
        Entity* turret = sim.Spawn(paths[i].c_str(), Vector3(20.0f, 0.0f, 0.0f));
        ASSERT_NE(turret, nullptr);
        // 240 steps are 4 seconds, enough for three shots in the slowest firing case: delayed
        // fires near 1.5, 2.6 and 3.7 seconds.
        const std::vector<int32_t> shots = Shots(*turret, 240);
        // A negative first time marks the case without shots. The no-charge case has 0.0 and goes
        // on to the timing checks.
        if (c.first < 0.0f)
        {
            // It still runs its cycle.
            EXPECT_TRUE(shots.empty());
            EXPECT_EQ(VisualsOf(*turret)->GetAnimation(), kAnimCharge);
            continue;
        }
        ASSERT_GE(shots.size(), 2u);
        // The tolerance is two and a half steps, about 0.042 seconds. For the defaults the first
        // shot is due near step 60 and the next about 66 steps later.
        EXPECT_NEAR(shots[0] * kTurretAIStep, c.first, 2.5f * kTurretAIStep);
        EXPECT_NEAR((shots[1] - shots[0]) * kTurretAIStep, c.period, 2.5f * kTurretAIStep);
        EXPECT_NEAR((shots[2] - shots[1]) * kTurretAIStep, c.period, 2.5f * kTurretAIStep);
    }
}

TEST_F(TurretAIExtensionTest, TheShotLeavesInFrontCreditedToTheTurretAndTheChargeResumes)
{
    kit.AddStandardFixtures();
    kit.AddEntity(
        "Bolt", CreatureRecord(EntityKind::Object, ReplicationMode::HostOwned, ObjectBody(7), 0.0f,
                               {{ItemSpearExtension::kType, formats::BuildSpearItemRecord({})}}));
    formats::TurretAIRecord record;
    record.chargeTime = 2.0f;
    record.projectile = "DATA:Entities\\Bolt.entity";
    const std::string path = Add("Turret", record);
    kit.Load();
    sim.Open(kit.Simulations());
    Entity* turret = sim.Spawn(path.c_str(), Vector3(20.0f, 0.0f, 0.0f));
    ASSERT_NE(turret, nullptr);
    // Faces left unless told.
    sim.Step(61);
    EXPECT_TRUE(VisualsOf(*turret)->GetFacingLeft());
    const std::vector<int32_t> shots = Shots(*turret, 61);
    ASSERT_EQ(shots.size(), 1u);
    // A charge of 2 seconds is 120 steps. 61 have already run, so the shot falls about 60 steps
    // into this second window.
    EXPECT_NEAR(shots[0], 60, 1);
    EXPECT_EQ(VisualsOf(*turret)->GetAnimation(), kAnimShoot);
    std::vector<Entity*> found;
    sim->FindEntitiesWithExtension(ItemSpearExtension::kType, found);
    ASSERT_EQ(found.size(), 1u);
    // The turret faces left, so the bolt appears on the lower x side, near 19.1.
    EXPECT_NEAR(found[0]->GetPosition().x, 20.0f - 0.9f, 0.1f);
    EXPECT_EQ(ExtensionOf<ItemSpearExtension>(found[0])->GetThrower(), turret->GetId());
    // Ten steps outlast the recovery of about 0.1 seconds, or six steps, so the next charge is
    // showing by then.
    sim.Step(10);
    EXPECT_EQ(VisualsOf(*turret)->GetAnimation(), kAnimCharge);
}

} // namespace
