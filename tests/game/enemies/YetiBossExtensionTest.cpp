// The yeti and its hands on the fixture level: the intro, the slams, the
// sweep and the repeated slams its hits choose, broken hands, the shout
// with its open head, minions, a hand falling off the level, and a peer
// that mirrors it all.
#include "game/enemies/YetiBossExtension.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/FloatingText.h"
#include "support/BossTestKit.h"
#include "support/CharacterTestKit.h"
#include "support/RecordCacheCheck.h"

namespace
{

using namespace fjtest;
using YetiBossState = YetiBossExtension::State;

// Runs a boss with two hands and a head through whole fights, with short timings so that each
// stage passes in a few steps. SetUp writes one normal yeti and three variants that differ in
// their hand hits, then loads them all. Most tests call Open to spawn the boss, ToFight to skip
// the intro, and StepUntil to advance to a wanted state. They hurt it with HitBoss, whose part
// number is 1 or 2 for the hands and 3 for the head, and step once before reading the result. The
// boss member is shared, so a test that spawns its own yeti must point it there.
class YetiBossExtensionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The patterns are added first because the record below stores the paths that AddPattern
        // returns.
        slam = kit.AddPattern("Slam", QuietPattern(0.2f));
        sweep = kit.AddPattern("Sweep", QuietPattern(0.2f));
        shout = kit.AddPattern("Shout", QuietPattern(0.2f));
        formats::YetiBossRecord record;
        record.introWait = 0.5f;
        record.breakoutTime = 0.5f;
        record.triggerRange = 1.0f;
        record.firstHandPuppet = "DATA:Puppets\\YetiHandRight.puppet";
        record.secondHandPuppet = "DATA:Puppets\\YetiHandLeft.puppet";
        record.headPuppet = "DATA:Puppets\\YetiHead.puppet";
        record.bodyPuppet = "DATA:Puppets\\YetiBody.puppet";
        record.health = 30.0f;
        record.handHits = 2;
        record.deathTime = 1.0f;
        record.slamPattern = slam;
        record.sweepPattern = sweep;
        record.shoutPattern = shout;
        record.minionTemplate = BossKit::kMinionMedium;
        // All entries get the same timings, so the hands move at the same pace whichever entry the
        // fight reads. Tests rely on these values, such as the grip speed of 1 / 0.2.
        for (formats::YetiHandTimingsRecord& t : record.timings)
        {
            t = {0.2f, 0.2f, 2, 0.1f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.3f};
        }
        record.minionSpacing = 5.0f;
        record.minionsPerPlayer = 2;
        record.headEntryTime = 0.5f;
        // The 1.0 is the damage seen when a falling hand breaks itself: the yeti goes from 30 to
        // 29.
        record.handAttack.damage.entries.push_back({10, 0, 1.0f, 0.0f, 0});
        // The record is written out here with 2 hits per hand. The same variable is then changed
        // and written again, so each later boss differs from this one in handHits alone.
        yeti = kit.AddBoss("Yeti", YetiBossExtension::kType, formats::BuildYetiBossRecord(record));
        // Past the boss counts' limit: taken as 64.
        record.handHits = 100;
        bigYeti =
            kit.AddBoss("BigYeti", YetiBossExtension::kType, formats::BuildYetiBossRecord(record));
        // Multiplied by three players this would overflow a 32-bit integer, so it shows that the
        // limit is applied before the multiplication.
        record.handHits = INT32_MAX;
        hugeYeti =
            kit.AddBoss("HugeYeti", YetiBossExtension::kType, formats::BuildYetiBossRecord(record));
        // A negative count is taken as 0, whatever the number of players.
        record.handHits = -7;
        noHandsYeti = kit.AddBoss("NoHandsYeti", YetiBossExtension::kType,
                                  formats::BuildYetiBossRecord(record));
        // A player that floats where it is put, over a hole too.
        formats::PhysicsBodyRecord floating;
        floating.noGravity = true;
        floating.collisionGroup = 1;
        kit.kit.Add("Entities/Hoverer.entity",
                    formats::BuildEntityFile(BodyRecord(
                        EntityKind::Player, ReplicationMode::HostOwned, floating, 100.0f, true)));
        // Loading comes last, after all the patterns, bosses and the floating player have been
        // added.
        kit.Load();
    }
    // Stores the spawned entity in boss and returns its extension after one step. A client number
    // opens the simulation as one machine of a session; the default opens it without one.
    YetiBossExtension* Open(CharacterSimulation& sim, int32_t client = KitSimulation::kNoSession)
    {
        sim.Open(kit.kit, client);
        boss = sim.Spawn(yeti.c_str(), Vector3(25.0f, 8.0f, 0.0f));
        sim.Step();
        return BossOf<YetiBossExtension>(boss);
    }
    // The condition is tested before each step, so nothing is stepped when it already holds. It is
    // evaluated once more at the end, so a state reached on the very last step still counts. The
    // default limit of 1200 steps is 20 seconds.
    bool StepUntil(CharacterSimulation& sim, const std::function<bool()>& done,
                   int32_t limit = 1200)
    {
        for (int32_t i = 0; i < limit && !done(); ++i)
        {
            sim.Step();
        }
        return done();
    }
    // Skips the intro and steps to the first attack choice.
    bool ToFight(CharacterSimulation& sim, YetiBossExtension& yetiBoss)
    {
        // The trigger is placed at the yeti's own x of 25. A test has to spawn its player before
        // calling this if the first attack is to find a target.
        sim.Spawn(BossKit::kSkipTrigger, Vector3(25.0f, 0.0f, 0.0f));
        return StepUntil(sim, [&] { return yetiBoss.GetState() == YetiBossState::ChooseAttack; });
    }
    int32_t PatternStarts(CharacterSimulation& sim, const std::string& path)
    {
        int32_t count = 0;
        for (const AttackPatternStartRecord& record : PatternsOf(*sim.simulation).GetRecentStarts())
        {
            // Starts are matched by the id of the pattern's path, so slams, sweeps and shouts are
            // counted separately even though they share one list.
            count += record.templateId == FilenameIdOf(path.c_str()) ? 1 : 0;
        }
        return count;
    }

    BossKit kit;
    std::string slam;
    std::string sweep;
    std::string shout;
    std::string yeti;
    std::string bigYeti;
    std::string hugeYeti;
    std::string noHandsYeti;
    // Tests hit this entity and read its health pool, so it has to refer to the same yeti as the
    // extension they are checking.
    Entity* boss = nullptr;
};

TEST_F(YetiBossExtensionTest, TheTriggerBreaksItOutAndItsHeadEntersAndLinks)
{
    CharacterSimulation sim;
    YetiBossExtension* yetiBoss = Open(sim);
    ASSERT_NE(yetiBoss, nullptr);
    EXPECT_EQ(yetiBoss->GetBodyAnimation().hash, kAnimBreakoutIdle);
    EXPECT_EQ(yetiBoss->GetHeadAnimation().hash, kAnimInvisible);
    // Twenty steps without a trigger entity must leave it searching.
    sim.Step(20);
    EXPECT_EQ(yetiBoss->GetState(), YetiBossState::IntroSearch);
    // The trigger stands 0.5 from the yeti's x of 25, inside the trigger range of 1.
    sim.Spawn(BossKit::kTrigger, Vector3(25.5f, 0.0f, 0.0f));
    sim.Step(2);
    EXPECT_EQ(yetiBoss->GetState(), YetiBossState::IntroWait);
    ASSERT_TRUE(StepUntil(sim, [&] { return yetiBoss->GetState() == YetiBossState::Breakout; }));
    EXPECT_EQ(yetiBoss->GetBodyAnimation().hash, kAnimBreakout);
    ASSERT_TRUE(
        StepUntil(sim, [&] { return yetiBoss->GetState() == YetiBossState::HeadEntering; }));
    EXPECT_EQ(yetiBoss->GetHitsLeft(0), 2);
    EXPECT_EQ(yetiBoss->GetHitsLeft(1), 2);
    // Cleared just before the head enters, so the link messages counted below come from this
    // entry.
    sim.buffer.Clear();
    ASSERT_TRUE(StepUntil(sim, [&] { return yetiBoss->IsLinked(); }));
    sim.Step();
    EXPECT_TRUE(yetiBoss->IsReportingHealth());
    const std::vector<RecordedCommand> links = sim.buffer.Named("LinkPuppetsMessage");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].id, yetiBoss->GetBodyPuppet());
    EXPECT_EQ(links[0].other, yetiBoss->GetHeadPuppet());
    // The head came to rest 0.25 in front of the body, 3 up.
    EXPECT_NEAR(yetiBoss->GetHeadPosition().y, 7.75f, 1e-4f);
    EXPECT_NEAR(yetiBoss->GetHeadPosition().z, 3.0f, 1e-3f);
}

TEST_F(YetiBossExtensionTest, AHandSlamsOntoItsTargetsFloorAndStartsItsPattern)
{
    CharacterSimulation sim;
    YetiBossExtension* yetiBoss = Open(sim);
    Entity* player = sim.Spawn(SimulationKit::kPlayer, Vector3(22.0f, 2.0f, 0.0f));
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(ToFight(sim, *yetiBoss));
    YetiBossHand& hand = yetiBoss->GetHand(0);
    ASSERT_TRUE(StepUntil(sim, [&] { return hand.GetState() == YetiBossHand::Grip; }));
    // Raised above the target, 1 + a lift of 2.
    EXPECT_NEAR(hand.GetPosition().x, 22.0f, 0.05f);
    EXPECT_NEAR(hand.GetPosition().y, 2.0f, 1e-3f);
    EXPECT_NEAR(hand.GetPosition().z, 3.0f, 1e-2f);
    EXPECT_EQ(hand.GetAnimation(), ConstHashName("SlamGrip"));
    // The grip is timed at 0.2 seconds, which makes the animation speed 1 / 0.2 = 5.
    EXPECT_FLOAT_EQ(hand.GetSpeed(), 1.0f / 0.2f);
    ASSERT_TRUE(StepUntil(sim, [&] { return hand.GetState() == YetiBossHand::Impact; }));
    // The hand stops 1 above the floor, the same offset that is part of its raised height of 3.
    // The pattern, checked below, starts on the floor itself at 0.
    EXPECT_NEAR(hand.GetPosition().z, 1.0f, 1e-3f);
    ASSERT_EQ(PatternStarts(sim, slam), 1);
    // The assertion before this has to stop the test when no slam started, because front() on an
    // empty list is undefined.
    const AttackPatternStartRecord& start = PatternsOf(*sim.simulation).GetRecentStarts().front();
    EXPECT_NEAR(start.position.z, 0.0f, 1e-3f);
    EXPECT_TRUE(start.facing);
    EXPECT_EQ(start.ownerKind, 1);
    EXPECT_EQ(yetiBoss->GetLeanSide(), 1);
    // Once ready, the same hand must begin its next raise within ten steps, a sixth of a second.
    ASSERT_TRUE(StepUntil(sim, [&] { return hand.IsReady(); }));
    ASSERT_TRUE(StepUntil(
        sim, [&] { return hand.GetState() == YetiBossHand::Raise; }, 10));
}

TEST_F(YetiBossExtensionTest, HandsTakeHitsOnlyWhileBusyAndABreakHurtsTheYeti)
{
    CharacterSimulation sim;
    YetiBossExtension* yetiBoss = Open(sim);
    sim.Spawn(SimulationKit::kPlayer, Vector3(22.0f, 2.0f, 0.0f));
    YetiBossHand& second = yetiBoss->GetHand(1);
    // Before anything, a hidden hand: nothing at all.
    HitBoss(*boss, 2, 1.0f);
    sim.Step();
    EXPECT_EQ(yetiBoss->GetHitsLeft(1), 2);
    ASSERT_TRUE(ToFight(sim, *yetiBoss));
    YetiBossHand& first = yetiBoss->GetHand(0);
    ASSERT_TRUE(StepUntil(sim, [&] { return first.IsBusy(); }));
    // Hits count from the moment the hand is busy. The first of its two takes the count to 1 and
    // leaves the yeti's health at 30.
    HitBoss(*boss, 1, 1.0f);
    sim.Step();
    EXPECT_EQ(yetiBoss->GetHitsLeft(0), 1);
    EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), 30.0f);
    HitBoss(*boss, 1, 1.0f);
    sim.Step();
    EXPECT_EQ(yetiBoss->GetHitsLeft(0), 0);
    EXPECT_EQ(first.GetState(), YetiBossHand::Broken);
    EXPECT_EQ(yetiBoss->GetState(), YetiBossState::HandBroken);
    EXPECT_EQ(yetiBoss->GetHandBreaks(), 1);
    // Only the breaking hit hurt it.
    EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), 29.0f);
    // Back to its rest point over a second, then hidden.
    ASSERT_TRUE(StepUntil(
        sim, [&] { return first.GetState() == YetiBossHand::Gone; }, 70));
    // The hand must finish exactly on its rest point, not merely near it. The limit of 70 steps
    // leaves ten to spare over the one-second return.
    EXPECT_EQ(first.GetPosition(), first.GetRestPoint());
    EXPECT_EQ(first.GetAnimation(), kAnimHurt);
    // The other hand carries on, after a repeated series chosen by the hit.
    ASSERT_TRUE(StepUntil(sim, [&] { return second.IsBusy(); }));
    EXPECT_EQ(yetiBoss->GetLastKind(), YetiBossExtension::RepeatedSlam);
    EXPECT_EQ(second.GetAttack().gripAnimation, kAnimMultiGrip);
}

TEST_F(YetiBossExtensionTest, ASweepStrikesEveryTouchedEntityOnce)
{
    CharacterSimulation sim;
    YetiBossExtension* yetiBoss = Open(sim);
    // The two players stand 4 apart in x and share a y, so one pass of the hand reaches both.
    Entity* near = sim.Spawn(SimulationKit::kPlayer, Vector3(20.0f, 2.0f, 0.0f));
    Entity* far = sim.Spawn(SimulationKit::kPlayer, Vector3(24.0f, 2.0f, 0.0f));
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    ASSERT_TRUE(ToFight(sim, *yetiBoss));
    YetiBossHand& hand = yetiBoss->GetHand(0);
    // A hit while the first hand slams: its next attack is a sweep.
    ASSERT_TRUE(StepUntil(sim, [&] { return hand.IsBusy(); }));
    // One hit, not two: the second would break the hand and there would be no sweep to watch.
    HitBoss(*boss, 1, 1.0f);
    ASSERT_TRUE(StepUntil(sim, [&] { return hand.GetState() == YetiBossHand::Sweep; }));
    EXPECT_EQ(yetiBoss->GetLastKind(), YetiBossExtension::SweepAttack);
    EXPECT_EQ(PatternStarts(sim, sweep), 1);
    // Taken as the sweep begins. Reading the counter again once the hand recovers gives the
    // strikes of this sweep, one for each player.
    const uint32_t before = sim->GetAreaAttacks().GetStartCounter();
    ASSERT_TRUE(StepUntil(sim, [&] { return hand.GetState() == YetiBossHand::Recover; }));
    // From left of the players toward the right: both struck, once each.
    EXPECT_EQ(sim->GetAreaAttacks().GetStartCounter(), before + 2);
    for (const AreaAttackStartRecord& record : sim->GetAreaAttacks().GetStartRecords())
    {
        // Limits the check to attacks started in the last 30 frames, half a second, so that older
        // records are not held to the sweep's side and direction.
        if (record.startFrame > sim->GetFrame() - 30)
        {
            EXPECT_EQ(record.side, 1);
            EXPECT_TRUE(record.facingRight);
            EXPECT_EQ(record.attackerId, boss->GetId());
        }
    }
}

TEST_F(YetiBossExtensionTest, WithBothHandsBrokenItShoutsAndOpensItsHeadForFiveSeconds)
{
    CharacterSimulation sim;
    YetiBossExtension* yetiBoss = Open(sim);
    sim.Spawn(SimulationKit::kPlayer, Vector3(22.0f, 2.0f, 0.0f));
    ASSERT_TRUE(ToFight(sim, *yetiBoss));
    // The hands are broken one after the other, each while it is busy, since an idle hand takes no
    // hits. The part number is the index plus one.
    for (const int32_t hand : {0, 1})
    {
        ASSERT_TRUE(StepUntil(sim, [&] { return yetiBoss->GetHand(hand).IsBusy(); }));
        HitBoss(*boss, hand + 1, 2.0f);
        HitBoss(*boss, hand + 1, 2.0f);
        sim.Step();
        ASSERT_EQ(yetiBoss->GetHitsLeft(hand), 0);
    }
    // Each hand takes two hits of 2, but just the breaking one reaches the yeti: 30 - 2 - 2 = 26.
    // That is still above two thirds of 30, so the phase stays 0 and no minions are called later.
    EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), 26.0f);
    ASSERT_TRUE(StepUntil(sim, [&] { return yetiBoss->GetState() == YetiBossState::ShoutStart; }));
    EXPECT_EQ(yetiBoss->GetHeadAnimation().hash, ConstHashName("ShoutStart"));
    ASSERT_TRUE(StepUntil(sim, [&] { return yetiBoss->IsHeadOpen(); }));
    EXPECT_FALSE(yetiBoss->IsLinked());
    EXPECT_EQ(PatternStarts(sim, shout), 1);
    // The head is down near its low point and can be hit.
    EXPECT_NEAR(yetiBoss->GetHeadPosition().z, 2.0f, 0.05f);
    // A hit of 3 on the open head comes straight off the health, 26 to 23, unlike a hand's first
    // hit.
    HitBoss(*boss, 3, 3.0f);
    sim.Step();
    EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), 23.0f);
    // Starts at 1 for the step already run after the head was hit.
    int32_t openSteps = 1;
    // Five seconds are 300 steps. The bound of 600 ends the loop if the head stays open, and the
    // check below then fails instead of the test hanging.
    while (yetiBoss->IsHeadOpen() && openSteps < 600)
    {
        sim.Step();
        ++openSteps;
    }
    EXPECT_NEAR(static_cast<float>(openSteps) / 60.0f, 5.0f, 0.05f);
    // Closed: hits on the head do nothing.
    HitBoss(*boss, 3, 3.0f);
    sim.Step();
    EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), 23.0f);
    // Phase 0: no minions; the hands come back.
    ASSERT_TRUE(StepUntil(sim, [&] { return yetiBoss->GetState() == YetiBossState::Pause; }));
    EXPECT_TRUE(yetiBoss->GetMinions().empty());
    // Both hits are back without a phase change, so the shout alone restores the hands.
    EXPECT_EQ(yetiBoss->GetHitsLeft(0), 2);
    EXPECT_TRUE(yetiBoss->IsLinked());
}

TEST_F(YetiBossExtensionTest, APhaseChangeRoarsAndCallsMinionsFromPhaseOneOn)
{
    for (const int32_t players : {1, 2})
    {
        SCOPED_TRACE(players);
        CharacterSimulation sim;
        // Set before the yeti is spawned, because the number of players multiplies the hits its
        // hands start with.
        sim.listener.playersInPlay = players;
        YetiBossExtension* yetiBoss = Open(sim);
        sim.Spawn(SimulationKit::kPlayer, Vector3(22.0f, 2.0f, 0.0f));
        ASSERT_TRUE(ToFight(sim, *yetiBoss));
        YetiBossHand& first = yetiBoss->GetHand(0);
        ASSERT_TRUE(StepUntil(sim, [&] { return first.IsBusy(); }));
        // A hand takes hits by the player; the breaking one is big enough to
        // leave the yeti below two thirds.
        for (int32_t hit = 1; hit < yetiBoss->GetHitsLeft(0); ++hit)
        {
            // No step runs inside this loop, so the hits left stay the same while it counts. One
            // player means 2 hits and one small blow here; two players mean 4 hits and three small
            // blows. Either way the next blow is the breaking one.
            HitBoss(*boss, 1, 1.0f);
        }
        // Taking 0.4 of the maximum leaves 60 percent, below the two-thirds mark. Working from the
        // stat rather than a fixed 30 keeps that share right whatever the maximum is.
        HitBoss(*boss, 1, 0.4f * boss->GetStats().Get(boss::kMaxHealthStat, 0.0f));
        sim.Step();
        EXPECT_EQ(yetiBoss->GetPhase(), 1);
        EXPECT_EQ(yetiBoss->GetHeadAnimation().hash, ConstHashName("Roar"));
        ASSERT_TRUE(StepUntil(sim, [&] { return yetiBoss->GetState() == YetiBossState::Pause; }));
        // Two per player taking part.
        const std::vector<uint16_t> minions = yetiBoss->GetMinions();
        ASSERT_EQ(minions.size(), 2u * static_cast<size_t>(players));
        if (players == 1)
        {
            // One each side.
            EXPECT_NEAR(sim->GetEntity(minions[0])->GetPosition().x, 30.0f, 0.5f);
            EXPECT_NEAR(sim->GetEntity(minions[1])->GetPosition().x, 20.0f, 0.5f);
        }
        // Hands restored with the new phase: players x (2 + 1) hits.
        EXPECT_EQ(yetiBoss->GetHitsLeft(0), 3 * players);
    }
}

TEST_F(YetiBossExtensionTest, AHandFallenOffTheLevelBreaksOnItsOwnHitsOnce)
{
    CharacterSimulation sim;
    YetiBossExtension* yetiBoss = Open(sim);
    // The player stands over a hole: the slam follows it down.
    KitLayout().clear();
    std::vector<KitPiece> holed = FlatLanes();
    // The middle piece now ends at 18 and the next begins at 26. The gap between them holds x 22,
    // where the player will float.
    holed[1] = {1, 0.0f, 18.0f, "DATA:Lanes\\Floor.lane"};
    holed.push_back({1, 26.0f, 40.0f, "DATA:Lanes\\Floor.lane"});
    sim.Rebuild(holed);
    // The yeti is spawned anew on the rebuilt level, and both boss and yetiBoss are pointed at it.
    // The pointers that Open set are not used from here on.
    boss = sim.Spawn(yeti.c_str(), Vector3(25.0f, 8.0f, 0.0f));
    sim.Step();
    yetiBoss = BossOf<YetiBossExtension>(boss);
    // This player has no gravity. An ordinary one would drop into the hole and take the slam's
    // target with it.
    Entity* player = sim.Spawn("DATA:Entities\\Hoverer.entity", Vector3(22.0f, 2.0f, 0.0f));
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(ToFight(sim, *yetiBoss));
    YetiBossHand& hand = yetiBoss->GetHand(0);
    // It slams down toward the empty floor's -10, plus 1; once below -4 its
    // own hits (two left) break it on the way.
    float lowest = 100.0f;
    for (int32_t i = 0; i < 300 && hand.GetState() != YetiBossHand::Broken; ++i)
    {
        sim.Step();
        // The lowest point is kept over the whole fall, because a broken hand travels back to its
        // rest point.
        lowest = std::min(lowest, hand.GetPosition().z);
    }
    ASSERT_EQ(hand.GetState(), YetiBossHand::Broken);
    EXPECT_LT(lowest, -4.0f);
    EXPECT_EQ(yetiBoss->GetHandBreaks(), 1);
    EXPECT_EQ(yetiBoss->GetHitsLeft(0), 0);
    // The breaking hit hurt the yeti with the hand attack's damage.
    EXPECT_FLOAT_EQ(boss->GetPools().Get(1, 0.0f), 29.0f);
    // The hand had two hits left and queued no more than those, so nothing is waiting once it has
    // broken.
    EXPECT_EQ(boss->GetQueuedEventCount(), 0);
}

TEST_F(YetiBossExtensionTest, AFallingHandQueuesAtMostSixtyFourOwnHitsOncePerFall)
{
    CharacterSimulation sim;
    Open(sim);
    std::vector<KitPiece> holed = FlatLanes();
    holed[1] = {1, 0.0f, 18.0f, "DATA:Lanes\\Floor.lane"};
    holed.push_back({1, 26.0f, 40.0f, "DATA:Lanes\\Floor.lane"});
    sim.Rebuild(holed);
    // Two players: 2 x 64 hits per hand.
    sim.listener.playersInPlay = 2;
    // This yeti's hits are held to 64 per player, so each hand starts with 128. The fall may take
    // 64 of them, and the hand survives.
    boss = sim.Spawn(bigYeti.c_str(), Vector3(25.0f, 8.0f, 0.0f));
    sim.Step();
    YetiBossExtension* yetiBoss = BossOf<YetiBossExtension>(boss);
    ASSERT_NE(sim.Spawn("DATA:Entities\\Hoverer.entity", Vector3(22.0f, 2.0f, 0.0f)), nullptr);
    ASSERT_TRUE(ToFight(sim, *yetiBoss));
    YetiBossHand& hand = yetiBoss->GetHand(0);
    ASSERT_EQ(yetiBoss->GetHitsLeft(0), 128);
    int32_t queued = 0;
    int32_t batches = 0;
    // The loop ends when the hand is ready again, so it spans one complete slam and would notice a
    // second batch of hits in the same fall.
    for (int32_t i = 0; i < 200 && hand.GetState() != YetiBossHand::Ready; ++i)
    {
        sim.Step();
        const int32_t now = boss->GetQueuedEventCount();
        // Own hits wait in the queue at the end of the step that adds them and are gone after the
        // next. Counting the steps with a filled queue therefore counts the batches.
        batches += now > 0 ? 1 : 0;
        queued += now;
    }
    EXPECT_EQ(batches, 1);
    EXPECT_EQ(queued, YetiBossExtension::kMaxFallHits);
    EXPECT_EQ(yetiBoss->GetHitsLeft(0), 128 - YetiBossExtension::kMaxFallHits);
    EXPECT_TRUE(hand.IsReady());
}

TEST_F(YetiBossExtensionTest, ATemplatesHandHitsAreHeldToTheBossCountsRangeBeforeTheyMultiply)
{
    struct Case
    {
        const std::string* path;
        int32_t players;
        int32_t hits;
    };
    // The limit comes first, then the players: 64 x 1 = 64, 64 x 3 = 192, and -7 becomes 0, which
    // stays 0 for three.
    for (const Case& c : {Case{&bigYeti, 1, 64}, Case{&hugeYeti, 3, 192}, Case{&noHandsYeti, 3, 0}})
    {
        SCOPED_TRACE(*c.path);
        CharacterSimulation sim;
        // Opened directly, because the fixture's Open would also spawn the standard yeti.
        sim.Open(kit.kit);
        sim.listener.playersInPlay = c.players;
        Entity* entity = sim.Spawn(c.path->c_str(), Vector3(25.0f, 8.0f, 0.0f));
        sim.Step();
        YetiBossExtension* yetiBoss = BossOf<YetiBossExtension>(entity);
        ASSERT_NE(yetiBoss, nullptr);
        EXPECT_EQ(yetiBoss->GetHitsLeft(0), c.hits);
        EXPECT_EQ(yetiBoss->GetHitsLeft(1), c.hits);
    }
}

TEST_F(YetiBossExtensionTest, APeerMirrorsTheHandsAndFlashesTheHeadWhenOneBreaks)
{
    CharacterSimulation machines[2];
    // Both must agree on the boss, its phase and health, step by step.
    AgreeingMachines agreeing(machines, 2);
    // Machine 0 owns the yeti, and boss refers to its entity there. Machine 1 joins as client 1
    // and gets its own copy.
    YetiBossExtension* yetiBoss = Open(machines[0], 0);
    machines[1].Open(kit.kit, 1);
    machines[0].Spawn(SimulationKit::kPlayer, Vector3(22.0f, 2.0f, 0.0f));
    machines[0].Spawn(BossKit::kSkipTrigger, Vector3(25.0f, 0.0f, 0.0f));
    YetiBossHand& first = yetiBoss->GetHand(0);
    // StepUntil and ToFight would advance a single machine, so the intro is skipped by hand here
    // and both machines are stepped together.
    for (int32_t i = 0; i < 600 && first.GetState() != YetiBossHand::Impact; ++i)
    {
        StepMachines(machines, 2);
    }
    // The hand rests on the floor while it recovers: the copy catches up.
    StepMachines(machines, 2, 8);
    // Both machines know the yeti by the same id, which is how the copy is found.
    Entity* copy = machines[1]->GetEntity(boss->GetId());
    ASSERT_NE(copy, nullptr);
    auto* mirror = BossOf<YetiBossExtension>(copy);
    ASSERT_NE(mirror, nullptr);
    EXPECT_TRUE(mirror->GetHand(0).IsBusy());
    EXPECT_EQ(mirror->GetHand(0).GetAnimation(), first.GetAnimation());
    EXPECT_NEAR(mirror->GetHand(0).GetPosition().x, first.GetPosition().x, 0.5f);
    EXPECT_TRUE(mirror->IsLinked());
    // Hits on the copy break nothing there: only the owner counts them.
    HitBoss(*copy, 1, 1.0f);
    // Two hits would be enough to break the hand on the owner. Here they must leave the copy's
    // break count at 0.
    HitBoss(*copy, 1, 1.0f);
    machines[1].Step();
    EXPECT_EQ(mirror->GetHandBreaks(), 0);
    HitBoss(*boss, 1, 1.0f);
    HitBoss(*boss, 1, 1.0f);
    // The owner breaks the hand in a step of its own. The peer's commands are cleared before it
    // hears of this, so the head flash counted below belongs to the break.
    machines[0].Step();
    machines[1].buffer.Clear();
    StepMachines(machines, 2, 2);
    EXPECT_EQ(mirror->GetHandBreaks(), 1);
    int32_t headFlashes = 0;
    for (const RecordedCommand& c : machines[1].buffer.Named("SetPuppetAnimationMessage"))
    {
        // Both the puppet and the animation have to match, so animations sent to the hands or the
        // body are not counted.
        headFlashes += c.id == mirror->GetHeadPuppet() && c.resource == kAnimHit ? 1 : 0;
    }
    EXPECT_EQ(headFlashes, 1);
}

TEST_F(YetiBossExtensionTest, ARecordThatEndsEarlyChangesNothing)
{
    CharacterSimulation sim;
    YetiBossExtension* yetiBoss = Open(sim);
    ASSERT_NE(yetiBoss, nullptr);
    // The fight is under way first, so that much of the state differs from its starting values and
    // a partly applied record would show.
    ASSERT_TRUE(ToFight(sim, *yetiBoss));
    auto snapshot = [&]
    {
        // Flags, integers and floats are all widened to double so that one vector can be compared
        // as a whole.
        std::vector<double> out{static_cast<double>(yetiBoss->GetPhase()),
                                static_cast<double>(yetiBoss->IsReportingHealth()),
                                yetiBoss->GetHealthFraction(),
                                static_cast<double>(yetiBoss->IsHeadOpen()),
                                static_cast<double>(yetiBoss->IsLinked()),
                                static_cast<double>(yetiBoss->GetLeanSide()),
                                static_cast<double>(yetiBoss->GetHandBreaks())};
        AppendAnimation(out, yetiBoss->GetHeadAnimation());
        AppendAnimation(out, yetiBoss->GetBodyAnimation());
        for (int32_t i = 0; i < 2; ++i)
        {
            const YetiBossHand& hand = yetiBoss->GetHand(i);
            out.insert(out.end(),
                       {static_cast<double>(hand.GetAnimation()),
                        static_cast<double>(hand.GetAnimationMode()),
                        static_cast<double>(hand.IsBusy()), static_cast<double>(hand.HasShadow())});
        }
        return out;
    };
    // The result -1 means that no shortened record altered the snapshot.
    EXPECT_EQ(FirstCutThatChangesState(*yetiBoss, snapshot), -1);
}

// The record the writer keeps for the yeti follows its head and its hands
// step by step from the skipped intro through its first slams, and every bit
// of its state as a peer's state sets it.
TEST_F(YetiBossExtensionTest, TheKeptRecordFollowsTheFightAndEveryBitOfTheState)
{
    CharacterSimulation sim;
    YetiBossExtension* yetiBoss = Open(sim);
    ASSERT_NE(yetiBoss, nullptr);
    sim.Spawn(SimulationKit::kPlayer, Vector3(22.0f, 2.0f, 0.0f));
    sim.Spawn(BossKit::kSkipTrigger, Vector3(25.0f, 0.0f, 0.0f));
    bool slammed = false;
    for (int32_t i = 0; i < 600; ++i)
    {
        sim.Step();
        ExpectKeptRecordFresh(*boss);
        // Impact passes quickly, so it is noted in whichever step it occurs. Without a slam the
        // freshness checks would have covered little of the fight.
        slammed = slammed || yetiBoss->GetHand(0).GetState() == YetiBossHand::Impact ||
                  yetiBoss->GetHand(1).GetState() == YetiBossHand::Impact;
    }
    EXPECT_TRUE(slammed);
    // Requires a positive count, so a sweep that covered no bits cannot pass.
    EXPECT_GT(SweepStateBits(*boss, *yetiBoss), 0);
}

} // namespace
