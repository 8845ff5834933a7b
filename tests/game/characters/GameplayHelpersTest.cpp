// The gameplay helpers: start checks from the controller input, facing
// rules, searches near a fighter, random placement, path planning, the
// camera view, difficulty numbers, damage numbers, the fixed files and
// thrown projectiles.
#include "game/characters/GameplayHelpers.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ConsoleFileSystem.h"
#include "formats/EnemyWriters.h"
#include "game/characters/CharacterState.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/MeleeAIExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/objects/Stats.h"
#include "game/simulation/FloatingText.h"
#include "game/simulation/NavGraph.h"
#include "game/simulation/Simulation.h"
#include "support/CharacterTestKit.h"

namespace
{

using namespace fjtest;
using namespace formats;

// Button numbers for HoldButton and ReleaseButton. In these tests 3 mounts and revives, 5 throws
// what is carried, and 14 grabs when pressed and drops when let go.
constexpr int32_t kActionButton = 3;
constexpr int32_t kThrowButton = 5;
constexpr int32_t kTrigger = 14;

constexpr const char* kGrabber = "DATA:Entities\\Grabber.entity";
constexpr const char* kBarrel = "DATA:Entities\\Barrel.entity";
constexpr const char* kGuard = "DATA:Entities\\Guard.entity";
constexpr const char* kSteed = "DATA:Entities\\Steed.entity";
constexpr const char* kMedic = "DATA:Entities\\Medic.entity";

// Holds a kit of fighters and objects that differ in the extensions the helpers look for. The
// scoped registrations come before the kit and the simulation, so they are in place when SetUp
// loads the files and are undone last.
class GameplayHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EntityRecord grabber = FighterRecord(EntityKind::Player, ReplicationMode::HostOwned,
                                             FighterBody(EntityKind::Player), 100.0f);
        grabber.extensions.push_back({ExtensionType::Inventory, StandInBody(0)});
        kit.Add("Entities/Grabber.entity", BuildEntityFile(grabber));

        EntityRecord barrel = FighterRecord(EntityKind::Object, ReplicationMode::HostOwned,
                                            FighterBody(EntityKind::Object), 10.0f);
        barrel.extensions.push_back({ExtensionType::GrabObject, StandInBody(0)});
        kit.Add("Entities/Barrel.entity", BuildEntityFile(barrel));

        EntityRecord guard = FighterRecord(EntityKind::Enemy, ReplicationMode::HostOwned,
                                           FighterBody(EntityKind::Enemy), 50.0f);
        // The guard is both a grab object and a melee enemy, so one entity can block a grab while
        // standing and be grabbed once knocked down.
        guard.extensions.push_back({ExtensionType::GrabObject, StandInBody(0)});
        guard.extensions.push_back(
            {MeleeAIExtension::kType, formats::BuildMeleeAIRecord(formats::MeleeAIRecord{})});
        kit.Add("Entities/Guard.entity", BuildEntityFile(guard));

        EntityRecord steed = FighterRecord(EntityKind::Object, ReplicationMode::HostOwned,
                                           FighterBody(EntityKind::Object), 50.0f);
        steed.extensions.push_back({ExtensionType::MountableObject, StandInBody(0)});
        kit.Add("Entities/Steed.entity", BuildEntityFile(steed));

        EntityRecord medic = FighterRecord(EntityKind::Player, ReplicationMode::HostOwned,
                                           FighterBody(EntityKind::Player), 100.0f);
        // Medics act on both sides of a revive: one lies downed and the other revives it.
        medic.extensions.push_back({ExtensionType::Revive, StandInBody(0)});
        kit.Add("Entities/Medic.entity", BuildEntityFile(medic));
        // Loading needs all files added, and the simulation is opened on the loaded kit.
        kit.Load();
        sim.Open(kit.kit);
    }

    // Aborts the test when the fighter never stands.
    Entity& Standing(const char* path = CharacterKit::kFighter, float x = 20.0f, float y = 0.0f)
    {
        // The y value chooses the lane, two units to a lane: y 2 is lane 1 and y 6 is lane 3.
        return sim.RequireStanding(path, Vector3(x, y, 0.0f));
    }

    const GlobalSettingsTemplate& Settings() const { return *kit.kit.Settings(); }

    ScopedCharacterStandIns standIns;
    ScopedExtensionTemplate meleeAI{MeleeAIExtension::kType, GetMeleeAIExtensionTemplateCreator()};
    CharacterKit kit;
    CharacterSimulation sim;
};

TEST_F(GameplayHelpersTest, DifficultyScalesByDifficultyAndPlayerCount)
{
    struct Case
    {
        int32_t players;
        int32_t difficulty;
        float scale;
    };
    // Two players at difficulty 2 give 4.5, which is the factor 3 checked below times the 1.5 that
    // two players give at difficulty 0. Values out of range act like the nearest limit: 5 and 9
    // give the same 10 as 4 and 4, and negative values give 1.
    const Case cases[] = {
        {0, 0, 1.0f},  {1, 1, 1.0f},  {2, 2, 4.5f},   {3, 3, 8.0f},
        {5, 9, 10.0f}, {4, 4, 10.0f}, {-2, -1, 1.0f}, {2, 0, 1.5f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(GetDifficultyScale(c.players, c.difficulty), c.scale)
            << c.players << " players, difficulty " << c.difficulty;
    }
    EXPECT_FLOAT_EQ(GetDifficultyFactor(2), 3.0f);
    // The factor stays between 1 and 5 for inputs below and above the range.
    EXPECT_FLOAT_EQ(GetDifficultyFactor(-3), 1.0f);
    EXPECT_FLOAT_EQ(GetDifficultyFactor(100), 5.0f);
}

TEST_F(GameplayHelpersTest, TheFixedFilesAreTheirPathsIds)
{
    struct Case
    {
        uint32_t (*getter)();
        const char* path;
    };
    const Case cases[] = {
        {&GetHardModeHelmBlueprint, "DATA:Equipment\\Blueprints\\BP_HELM_HARDMODE.EQUIPMENT"},
        {&GetFlaskConsumable, "DATA:CONSUMABLES\\FLASK.CONSUMABLE"},
        {&GetKeyConsumable, "DATA:CONSUMABLES\\KEY.CONSUMABLE"},
        {&GetReviveConsumable, "DATA:CONSUMABLES\\REVIVE.CONSUMABLE"},
        {&GetSuperConsumable, "DATA:CONSUMABLES\\SUPER.CONSUMABLE"},
    };
    for (const Case& c : cases)
    {
        // Checked apart from the comparison, because two ids that were both zero would still be
        // equal.
        EXPECT_NE(c.getter(), 0u) << c.path;
        EXPECT_EQ(c.getter(), FileIdOfPath(c.path)) << c.path;
        // A second call must give the same id as the first.
        EXPECT_EQ(c.getter(), c.getter()) << c.path;
    }
}

TEST_F(GameplayHelpersTest, HealthFractionDefaultsAndNeverDividesByZero)
{
    Entity& fighter = Standing();
    EXPECT_FLOAT_EQ(GetHealthFraction(fighter), 1.0f);
    // The grabber's and the fighter's health are separate pools; taking 25 from this full pool
    // leaves three quarters.
    fighter.GetPools().Change(PoolId::Health, PoolChangeMode::Add, -25.0f, 0);
    EXPECT_FLOAT_EQ(GetHealthFraction(fighter), 0.75f);

    Entity* post = sim.Spawn(SimulationKit::kPost, Vector3(22.0f, 4.0f, 0.0f));
    ASSERT_NE(post, nullptr);
    // Neither pool nor stat: 3 of 3.
    EXPECT_FLOAT_EQ(GetHealthFraction(*post), 1.0f);
    // A maximum of zero must give 0. A plain division would give infinity or NaN, and both fail
    // this comparison.
    post->GetStats().Add(StatId::MaxHealth, 0.0f);
    EXPECT_FLOAT_EQ(GetHealthFraction(*post), 0.0f);
}

TEST_F(GameplayHelpersTest, TheCameraViewClampsAtTheFightersDepth)
{
    Entity& near = Standing();
    Entity& deep = Standing(CharacterKit::kFighter, 20.0f, 6.0f);
    const float centre = sim->GetCameraPosition().x;
    // The view is slanted: its edges shift by the skew times the depth, so the deep fighter at y 6
    // gets limits moved by six times the skew.
    const float skew = sim->GetCameraSkew();
    const GlobalSettingsTemplate& s = Settings();
    struct Case
    {
        Entity* entity;
        bool margins;
        float low;
        float high;
    };
    // With margins the limits come from the left and right margin settings instead of half the
    // view width on each side.
    const Case cases[] = {
        {&near, false, centre - s.viewWidth * 0.5f, centre + s.viewWidth * 0.5f},
        {&near, true, centre - s.leftMargin, centre + s.rightMargin},
        {&deep, false, centre - s.viewWidth * 0.5f - skew * deep.GetPosition().y,
         centre + s.viewWidth * 0.5f - skew * deep.GetPosition().y},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "depth " << c.entity->GetPosition().y << " margins " << c.margins);
        float x = c.low;
        EXPECT_TRUE(ClampToCameraView(*c.entity, x, c.margins));
        // Compared exactly, because a position already in view, its edge included, must come back
        // unchanged.
        EXPECT_EQ(x, c.low);
        x = c.high;
        EXPECT_TRUE(ClampToCameraView(*c.entity, x, c.margins));
        // The call writes to x, so x is set anew each time. Out of view the result is false and x
        // becomes the nearest limit.
        x = c.low - 3.0f;
        EXPECT_FALSE(ClampToCameraView(*c.entity, x, c.margins));
        EXPECT_FLOAT_EQ(x, c.low);
        x = c.high + 0.5f;
        EXPECT_FALSE(ClampToCameraView(*c.entity, x, c.margins));
        EXPECT_FLOAT_EQ(x, c.high);
    }
}

TEST_F(GameplayHelpersTest, FacingFollowsTheForcedFacingTheStickOrTheSpeed)
{
    // Names the helper that a case calls, so that one table can cover them all.
    enum Rule
    {
        Override,
        MoveDirection,
        MoveDirectionReversed,
        Velocity,
        VelocityAway,
    };
    struct Case
    {
        const char* what;
        Rule rule;
        int32_t facing;
        float stickX;
        float speed;
        bool startLeft;
        bool left;
    };
    // A forced facing of -1 is left, 1 is right and 0 is none. It wins over the stick and over the
    // speed, but not when facing away from the velocity: there a speed of 2 to the right gives
    // left even with 1 forced. A speed of 0.005 counts as standing still and keeps the old facing.
    const Case cases[] = {
        {"override left", Override, -1, 0.0f, 0.0f, false, true},
        {"no override keeps", Override, 0, -1.0f, -5.0f, false, false},
        {"stick left", MoveDirection, 0, -1.0f, 0.0f, false, true},
        {"forced beats stick", MoveDirection, 1, -1.0f, 0.0f, true, false},
        {"no stick keeps", MoveDirection, 0, 0.0f, 0.0f, true, true},
        {"reversed stick", MoveDirectionReversed, 0, 1.0f, 0.0f, false, true},
        {"speed left", Velocity, 0, 0.0f, -2.0f, false, true},
        {"forced beats speed", Velocity, -1, 0.0f, 2.0f, false, true},
        {"slow keeps", Velocity, 0, 0.0f, 0.005f, true, true},
        {"away from a push right", VelocityAway, 0, 0.0f, 2.0f, false, true},
        {"away ignores forced", VelocityAway, 1, 0.0f, 2.0f, false, true},
        {"away at rest keeps", VelocityAway, 0, 0.0f, 0.0f, true, true},
        {"away at rest keeps right", VelocityAway, 0, 0.0f, 0.0f, false, false},
    };
    Entity& fighter = Standing();
    VisualsExtension* visuals = VisualsOf(fighter);
    ASSERT_NE(visuals, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // All cases share one fighter, so each sets the starting side, forced facing, stick and
        // speed again. Otherwise the values of the case before would leak in.
        visuals->SetFacingLeft(c.startLeft);
        fighter.GetInput().SetFacing(c.facing);
        HoldStick(fighter, c.stickX);
        BodyOf(&fighter)->SetVelocityX(c.speed);
        // No step runs between the setup and the call, so the simulation cannot change the speed
        // or the input first.
        switch (c.rule)
        {
        case Override:
            ApplyFacingOverride(fighter);
            break;
        case MoveDirection:
            FaceMoveDirection(fighter, false);
            break;
        case MoveDirectionReversed:
            FaceMoveDirection(fighter, true);
            break;
        case Velocity:
            FaceVelocity(fighter, false);
            break;
        case VelocityAway:
            FaceVelocity(fighter, true);
            break;
        }
        EXPECT_EQ(visuals->GetFacingLeft(), c.left);
    }
}

TEST_F(GameplayHelpersTest, GrabbingTakesTheFirstFreeObjectUnlessAMeleeEnemyStandsFirst)
{
    struct Case
    {
        const char* what;
        const char* first;
        const char* second;
        bool firstKnockedDown;
        bool firstHeld;
        bool grabs;
    };
    // A standing guard ends the search, so the free barrel after it is not taken. A held barrel is
    // only skipped, and the search goes on to the second one.
    const Case cases[] = {
        {"a barrel", kBarrel, nullptr, false, false, true},
        {"a standing guard shields the barrel", kGuard, kBarrel, false, false, false},
        {"a knocked-down guard", kGuard, nullptr, true, false, true},
        {"a held barrel is passed over", kBarrel, kBarrel, false, true, true},
        {"only a held barrel", kBarrel, nullptr, false, true, false},
        {"a fighter is no grab object", CharacterKit::kBrute, nullptr, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts each case with a fresh level, so objects left by the case before cannot be
        // grabbed.
        sim.Rebuild(FlatLanes());
        // The two objects stand 0.7 to either side of the grabber, well within the reach of 1.5,
        // so the order of spawning decides which is met first and not the distance.
        Entity& first = Standing(c.first, 20.7f);
        if (c.second != nullptr)
        {
            Standing(c.second, 19.3f);
        }
        Entity& grabber = Standing(kGrabber, 20.0f);
        if (c.firstKnockedDown)
        {
            first.RequestState(CharacterStateId::KnockDown, 0.05f);
        }
        if (c.firstHeld)
        {
            // A holder other than the grabber marks the object as taken.
            StandInOf<KitGrabObject>(&first, ExtensionType::GrabObject)->holderId = 999;
        }
        // Lets the requested knock-down take effect before the grab looks at the guard's state.
        sim.Step();
        // Set to true beforehand, so that the check below shows a new grab clearing it.
        StandInOf<KitInventory>(&grabber, ExtensionType::Inventory)->throwOnRelease = true;
        // Pressed after the step, so the trigger still counts as a new press when the grab is
        // tried.
        HoldButton(grabber, kTrigger);
        EXPECT_EQ(TryStartGrab(grabber, 1.5f), c.grabs);
        // The helper only requests the state; the grabber is in Grab after this step.
        sim.Step();
        EXPECT_EQ(StateOf(grabber) == CharacterStateId::Grab, c.grabs);
        if (c.grabs)
        {
            EXPECT_FALSE(
                StandInOf<KitInventory>(&grabber, ExtensionType::Inventory)->throwOnRelease);
        }
        // A held trigger is no new press.
        grabber.RequestState(CharacterStateId::Idle, 0.0f);
        sim.Step();
        EXPECT_FALSE(TryStartGrab(grabber, 1.5f));
    }
}

TEST_F(GameplayHelpersTest, CarryingThrowsOnXAndDropsWhenTheTriggerLetsGo)
{
    Entity& grabber = Standing(kGrabber);
    auto* inventory = StandInOf<KitInventory>(&grabber, ExtensionType::Inventory);
    // With something carried, the same helper decides between throwing and dropping instead of
    // searching for an object. No object stands nearby in this test.
    inventory->carriedId = 500;
    HoldButton(grabber, kTrigger);
    // After this step the trigger is held but no longer newly pressed.
    sim.Step();
    // Trigger held, nothing new: nothing happens.
    EXPECT_FALSE(TryStartGrab(grabber, 1.5f));
    HoldButton(grabber, kThrowButton);
    // The trigger is still held, so it is the new press of the throw button that starts the
    // release, and the flag records that it is a throw.
    EXPECT_TRUE(TryStartGrab(grabber, 1.5f));
    EXPECT_TRUE(inventory->throwOnRelease);
    sim.Step();
    EXPECT_EQ(StateOf(grabber), CharacterStateId::Grab);

    grabber.RequestState(CharacterStateId::Idle, 0.0f);
    ReleaseButton(grabber, kThrowButton);
    // The inventory still carries its object here, so finding the trigger up is enough to start
    // the drop, without a new press.
    ReleaseButton(grabber, kTrigger);
    sim.Step();
    EXPECT_TRUE(TryStartGrab(grabber, 1.5f));
    // The throw before left this flag true, so the drop has to reset it.
    EXPECT_FALSE(inventory->throwOnRelease);
}

TEST_F(GameplayHelpersTest, MountingNeedsAFreeMountInReachAndAPlayableCharacter)
{
    Entity& rider = Standing();
    Entity& steed = Standing(kSteed, 21.0f);
    auto* mount = StandInOf<KitMountable>(&steed, ExtensionType::MountableObject);
    // The steed stands one unit from the rider and has no one on it. The search returns its id, or
    // 0 when it finds nothing.
    EXPECT_EQ(FindMountableNearby(rider), steed.GetId());
    // A rider's id on the mount makes it taken, and clearing it to 0 below frees it again.
    mount->riderId = 77;
    EXPECT_EQ(FindMountableNearby(rider), 0);
    mount->riderId = 0;

    // The press starts it; a held button does not.
    HoldButton(rider, kActionButton);
    EXPECT_TRUE(TryStartMount(rider));
    sim.Step();
    EXPECT_EQ(StateOf(rider), CharacterStateId::Mount);
    rider.RequestState(CharacterStateId::Idle, 0.0f);
    // The button stays down across this step, which turns the press into a hold.
    sim.Step();
    EXPECT_FALSE(TryStartMount(rider));

    Entity& far = Standing(CharacterKit::kFighter, 23.0f);
    // This fighter is two units from the steed, which is out of reach.
    EXPECT_EQ(FindMountableNearby(far), 0);
    // Without a playable character an entity cannot mount.
    Entity& brute = Standing(CharacterKit::kBrute, 21.5f);
    // Shows first that the brute does reach the steed, so the refusal below cannot come from
    // distance.
    EXPECT_EQ(FindMountableNearby(brute), steed.GetId());
    HoldButton(brute, kActionButton);
    EXPECT_FALSE(TryStartMount(brute));
}

TEST_F(GameplayHelpersTest, PlayerSearchesSeeLaneDistanceLifeAndRevive)
{
    Entity& medic = Standing(kMedic);
    Entity& downed = Standing(kMedic, 21.5f);
    // Stands in lane 1, while the two medics share lane 0.
    Entity& other = Standing(CharacterKit::kFighter, 21.0f, 2.0f);
    auto* downedRevive = StandInOf<KitRevive>(&downed, ExtensionType::Revive);
    // The slot number becomes the bit in the mask that FindPlayersInLane returns, so slot 2 gives
    // 1 << 2, which is 4.
    sim.listener.playerSlots[downed.GetId()] = 2;
    sim.listener.playerSlots[other.GetId()] = 1;

    EXPECT_EQ(FindPlayersInLane(medic), 0u);
    downedRevive->reviveState = ReviveHooks::kDowned;
    // A player in the lane is reported only once its revive state is downed; the one in slot 1
    // stays out of the mask.
    EXPECT_EQ(FindPlayersInLane(medic), 1u << 2);
    // Being downed is not yet being dead: the downed player still has health and counts as living.
    EXPECT_TRUE(IsLivingPlayerNear(medic));
    // The medics are close in x but in another lane, so they do not count.
    EXPECT_FALSE(IsLivingPlayerNear(other));

    // Far more than the pool holds, so the player dies; the medic then has no living player near
    // it.
    downed.GetPools().Change(PoolId::Health, PoolChangeMode::Add, -1000.0f, 0);
    ASSERT_TRUE(downed.IsDead());
    EXPECT_FALSE(IsLivingPlayerNear(medic));

    // The medic revives the downed player while it holds the button.
    bool pressing = true;
    EXPECT_FALSE(IsBeingRevived(downed, pressing));
    EXPECT_FALSE(pressing);
    // Reviving and pressing are reported apart: with this id listed the answer is true, but
    // pressing stays false until the medic holds the button.
    StandInOf<KitRevive>(&medic, ExtensionType::Revive)->revivingIds.insert(downed.GetId());
    EXPECT_TRUE(IsBeingRevived(downed, pressing));
    EXPECT_FALSE(pressing);
    HoldButton(medic, kActionButton);
    EXPECT_TRUE(IsBeingRevived(downed, pressing));
    EXPECT_TRUE(pressing);

    // Players of the lane near a brute count, dead or alive, unless riding.
    Entity* brute = sim.SpawnFighter(CharacterKit::kBrute, Vector3(19.0f, 0.0f, 0.0f));
    ASSERT_NE(brute, nullptr);
    // The medic is 1.0 away from the brute and the dead player 2.5, so a reach of 1.2 finds the
    // medic and 0.8 finds no one.
    EXPECT_TRUE(IsPlayerNearInLane(*brute, 1.2f));
    EXPECT_FALSE(IsPlayerNearInLane(*brute, 0.8f));
    medic.RequestState(CharacterStateId::Mount, 0.0f);
    sim.Step();
    EXPECT_FALSE(IsPlayerNearInLane(*brute, 1.2f));
    // The medic is riding and no longer counts, so this answer comes from the dead player 2.5
    // away.
    EXPECT_TRUE(IsPlayerNearInLane(*brute, 3.0f));
}

TEST_F(GameplayHelpersTest, OnlyLocallyOwnedFoesAndObjectsKeepCollisionHistory)
{
    EXPECT_FALSE(KeepsCollisionHistory(Standing()));
    // The entities come from the same helper and stand apart, so the entity file makes the
    // difference; of the three, the brute is the one that gets true.
    EXPECT_TRUE(KeepsCollisionHistory(Standing(CharacterKit::kBrute, 22.0f)));
    EXPECT_FALSE(KeepsCollisionHistory(Standing(kBarrel, 23.0f)));
}

TEST_F(GameplayHelpersTest, RandomPointsLieInViewOnFloorAndAwayWhenAsked)
{
    Entity& fighter = Standing();
    const float centre = sim->GetCameraPosition().x;
    // Points may lie up to 45 percent of the view width to either side of the camera, which leaves
    // a strip free at both edges.
    const float spread = 0.45f * Settings().viewWidth;
    // The points are random, so the limits are checked over many draws.
    for (int32_t i = 0; i < 50; ++i)
    {
        const Vector3 point = RandomPointNearEntity(sim->GetContext());
        EXPECT_GE(point.x, centre - spread - 1e-4f);
        EXPECT_LE(point.x, centre + spread + 1e-4f);
        // Dividing by the lane spacing must give a whole number from 0 to 3, which means the point
        // lies on a lane and not between two.
        const float lane = point.y / 2.0f;
        EXPECT_EQ(lane, std::round(lane));
        EXPECT_GE(lane, 0.0f);
        EXPECT_LE(lane, 3.0f);
        EXPECT_EQ(point.z, 0.0f);

        Vector3 away;
        ASSERT_TRUE(FindRandomStandPointAwayFrom(fighter, 1.0f, away));
        const float dx = away.x - fighter.GetPosition().x;
        const float dy = away.y - fighter.GetPosition().y;
        EXPECT_GT(std::sqrt(dx * dx + dy * dy), 1.0f);
    }
    // Filled with other values so that the zeros below must have been written by the failing call.
    Vector3 away(1.0f, 2.0f, 3.0f);
    // No point in view is 1000 units away, so the search has to give up and return false.
    EXPECT_FALSE(FindRandomStandPointAwayFrom(fighter, 1000.0f, away));
    EXPECT_EQ(away.x, 0.0f);
    EXPECT_EQ(away.y, 0.0f);
}

TEST_F(GameplayHelpersTest, StandPointsKeepToFloorAndLaneRange)
{
    // Floor in lanes 1 and 2 only.
    sim.Rebuild(
        {{1, 0.0f, 40.0f, "DATA:Lanes\\Floor.lane"}, {2, 0.0f, 40.0f, "DATA:Lanes\\Floor.lane"}});
    Entity& fighter = Standing(CharacterKit::kFighter, 20.0f, 2.0f);
    for (int32_t i = 0; i < 40; ++i)
    {
        // Centre y 4 is lane 2, and one lane to either side allows lanes 1 to 3. Lane 3 has no
        // floor here, so only 1 and 2 may come back.
        const Vector3 point = FindRandomStandPoint(fighter, Vector3(20.0f, 4.0f, 0.0f), 2.0f, 1);
        const int32_t lane = static_cast<int32_t>(std::lround(point.y / 2.0f));
        EXPECT_TRUE(lane == 1 || lane == 2) << point.y;
        EXPECT_NEAR(point.x, 20.0f, 2.0f + 1e-4f);
        Vector3 away;
        // A distance of 0 rules out hardly anything, which leaves the floor as the limit being
        // tested.
        ASSERT_TRUE(FindRandomStandPointAwayFrom(fighter, 0.0f, away));
        const int32_t awayLane = static_cast<int32_t>(std::lround(away.y / 2.0f));
        EXPECT_TRUE(awayLane == 1 || awayLane == 2) << away.y;
    }
    // Lane 3 only, which has no floor: the origin.
    const Vector3 none = FindRandomStandPoint(fighter, Vector3(20.0f, 6.0f, 0.0f), 2.0f, 0);
    // This helper returns no flag, so the origin is what a caller sees when no lane in range has
    // floor.
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
}

TEST_F(GameplayHelpersTest, PathsLeadBesideTheTargetUnlessItIsOutOfView)
{
    Entity& walker = Standing(CharacterKit::kBrute, 18.0f);
    Entity& target = Standing(CharacterKit::kFighter, 21.0f, 4.0f);
    NavPath path;
    // Puts in a waypoint beforehand, so the path is not empty from the start and the planner has
    // to replace what it holds.
    path.Add(1.0f, 0);
    // The goals lie one unit to either side of the target, at x 20 and 22. The walker comes from x
    // 18, so the path ends at 20, in the target's lane 2.
    PlanPathToEntity(walker, target, 1.0f, false, path);
    ASSERT_FALSE(path.IsEmpty());
    const NavWaypoint& last = path.GetWaypoints().back();
    EXPECT_EQ(last.lane, 2);
    EXPECT_NEAR(last.x, 20.0f, 0.01f);

    // Both goals far outside the view: nothing is searched.
    PlanPathToEntity(walker, target, 40.0f, true, path);
    EXPECT_TRUE(path.IsEmpty());

    // A position beyond the last lane is taken in lane 3.
    ASSERT_TRUE(PlanPathToPosition(walker, Vector3(22.0f, 20.0f, 0.0f), path));
    ASSERT_FALSE(path.IsEmpty());
    EXPECT_EQ(path.GetWaypoints().back().lane, 3);
}

TEST_F(GameplayHelpersTest, DamageNumbersFollowTheSimulationsSwitches)
{
    Entity& fighter = Standing();
    FloatingTextList& texts = sim->GetFloatingTexts();
    // Later checks count from here, so texts that already exist do not matter.
    const int32_t before = texts.GetCount();
    // The last argument chooses the kind: true is governed by the stamps switch and false by the
    // drift switch.
    SpawnFloatingNumber(fighter, 12, 1.0f, Matrix(), true);
    SpawnFloatingNumber(fighter, 7, 1.0f, Matrix(), false);
    EXPECT_EQ(texts.GetCount(), before + 2);
    sim->SetShowsDamageStamps(false);
    SpawnFloatingNumber(fighter, 12, 1.0f, Matrix(), true);
    EXPECT_EQ(texts.GetCount(), before + 2);
    // Turning stamps off must leave the other kind working, so this one still adds a text.
    SpawnFloatingNumber(fighter, 7, 1.0f, Matrix(), false);
    EXPECT_EQ(texts.GetCount(), before + 3);
    sim->SetShowsDamageDrift(false);
    SpawnFloatingNumber(fighter, 7, 1.0f, Matrix(), false);
    EXPECT_EQ(texts.GetCount(), before + 3);
}

TEST_F(GameplayHelpersTest, ProjectilesLeaveAheadOfTheThrowerFacingItsWay)
{
    Entity& thrower = Standing();
    // Facing left turns the distance ahead into a negative x offset: 1.5 ahead lands at the
    // thrower's x minus 1.5.
    VisualsOf(thrower)->SetFacingLeft(true);
    const uint16_t id =
        SpawnProjectileEntity(thrower, kit.Template(CharacterKit::kBrute), 0.5f, 1.5f);
    ASSERT_NE(id, 0);
    const Entity* projectile = sim->GetEntity(id);
    ASSERT_NE(projectile, nullptr);
    EXPECT_NEAR(projectile->GetPosition().x, thrower.GetPosition().x - 1.5f, 1e-4f);
    EXPECT_NEAR(projectile->GetPosition().z, thrower.GetPosition().z + 0.75f, 1e-4f);
    // The projectile takes over the thrower's facing.
    EXPECT_TRUE(VisualsOf(*projectile)->GetFacingLeft());
    // Without a template nothing can be spawned, and the result is 0, the value for no entity.
    EXPECT_EQ(SpawnProjectileEntity(thrower, nullptr, 0.5f, 1.5f), 0);
}

} // namespace
