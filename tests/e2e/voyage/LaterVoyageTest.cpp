// The voyage's later destinations, played by a keyboard and two pads on one
// machine, sailed to straight from the character select: the frozen fjord
// from its strand to the yeti. Minutes of real time, run with
// `ctest -L voyage`.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Census.h"
#include "LevelLooks.h"
#include "PlayDriver.h"
#include "app/shell/App.h"
#include "game/characters/InventoryExtension.h"
#include "game/enemies/YetiBossExtension.h"
#include "game/enemies/YetiBossHand.h"
#include "game/levels/Chunk.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/Destination.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"
#include "session/players/CharacterProgress.h"

namespace
{

constexpr int32_t kLaterVoyageKeyboard = 8;

// The destinations toured, as the session names the files it enters.
const std::string kFjord = "DATA:DESTINATIONS/ICEFLOE/ICEFLOE_2_1.DESTINATION";
const std::string kRuin = "DATA:DESTINATIONS/ICEFLOE/ICEFLOE_3_1.DESTINATION";

using e2e::FileOf;
using e2e::Floater;
using e2e::Upper;

// The lane of a point at `depth` (halved and rounded, as a fighter's), kept
// to the four lanes a warrior walks.
int32_t LaneAt(float depth)
{
    return std::clamp(static_cast<int32_t>(std::lround(depth / 2.0f)), 0, 3);
}

// How far off a player counts what the yeti asks of them, beside the other
// foes: a slam about to come down on them and its open head come before
// anything else, a hand lying on the ice is as near as it stands, and
// waiting aside for a hand to come down comes after any foe at all.
constexpr float kYetiFirst = 0.0f;
constexpr float kYetiIdle = 1.0e6f;

// How far along the level a hand's slam reaches either side of where it
// lands (its own blow and the burst of snow under it, over the lanes either
// side), with a step to spare; a sweep then slides the hand along its own
// lane only.
constexpr float kSlamClear = 2.2f;

// How long a slam's burst of snow lasts once the hand is down (frames): the
// burst strikes a tenth of a second after the hand lands, for a little over
// a tenth.
constexpr int32_t kSlamBurstFrames = 21;

// Whether the hand, on its way down, landing or sliding, would strike the
// player where they stand: within its slam's reach along the level and a
// lane either side of where it lands (until its burst is over, `landed`
// frames after it came down), or in the lane it slides along, on its way.
bool InTheHandsWay(const YetiBossHand& hand, int32_t landed, const e2e::PlayerSample& player)
{
    const int32_t state = hand.GetState();
    if (state < YetiBossHand::Start || state > YetiBossHand::Sweep)
    {
        return false;
    }
    const YetiBossHand::Attack& attack = hand.GetAttack();
    const int32_t lane = LaneAt(attack.target.y);
    const bool coming = state < YetiBossHand::Impact ||
                        (state == YetiBossHand::Impact && landed < kSlamBurstFrames);
    const bool underTheSlam = coming && std::fabs(player.x - attack.target.x) < kSlamClear &&
                              std::abs(player.lane - lane) <= 1;
    const float from = std::min(attack.target.x, attack.target.x + attack.sweepDistance);
    const float to = std::max(attack.target.x, attack.target.x + attack.sweepDistance);
    const bool onTheSweep = attack.sweepDistance != 0.0f && player.lane == lane &&
                            player.x > from - kSlamClear && player.x < to + kSlamClear;
    return underTheSlam || onTheSweep;
}

// Where a player goes to hurt the yeti, as one who has watched it a while
// would: first out of the way of a hand coming down on them (clear of where
// it lands, and out of the lane of one that will slide along it), as a hand
// once up comes down within a second, too soon to strike the other hand
// first; else its head while it lies open; else a hand that has come down
// and lies on the ice (a hand takes blows only while it is out); else off
// to the side, out of reach of its shout, until a hand comes down.
// `distance` is how far off the player counts it (see kYetiFirst and
// kYetiIdle).
bool AimAtTheYeti(Entity& entity, const std::array<int32_t, 2>& landed,
                  const e2e::PlayerSample& player, e2e::SteerAim& aim, float& distance)
{
    auto* yeti = dynamic_cast<YetiBossExtension*>(entity.GetExtension(YetiBossExtension::kType));
    if (yeti == nullptr || yeti->GetState() < YetiBossExtension::ChooseAttack ||
        yeti->GetState() >= YetiBossExtension::Death)
    {
        return false;
    }
    for (int32_t i = 0; i < 2; ++i)
    {
        const YetiBossHand& hand = yeti->GetHand(i);
        if (!InTheHandsWay(hand, landed[static_cast<size_t>(i)], player))
        {
            continue;
        }
        const YetiBossHand::Attack& attack = hand.GetAttack();
        const int32_t lane = LaneAt(attack.target.y);
        aim.strike = false;
        aim.reach = 0.3f;
        aim.lane = -1;
        aim.x = player.x;
        // A pad's player raises their guard where they stand, as the
        // tutorial teaches: the yeti's blows do not break a guard.
        aim.guard = true;
        if (attack.sweepDistance != 0.0f && player.lane == lane)
        {
            // A lane over, towards the middle of the four.
            aim.lane = lane < 2 ? lane + 1 : lane - 1;
        }
        if (std::fabs(player.x - attack.target.x) < kSlamClear + 0.5f)
        {
            aim.x = player.x < attack.target.x ? attack.target.x - kSlamClear - 0.8f
                                               : attack.target.x + kSlamClear + 0.8f;
        }
        distance = kYetiFirst;
        return true;
    }
    aim.reach = 1.5f;
    aim.strike = true;
    if (yeti->IsHeadOpen())
    {
        const Vector3& head = yeti->GetHeadPosition();
        aim.x = head.x;
        aim.lane = LaneAt(head.y);
        distance = kYetiFirst;
        return true;
    }
    float best = std::numeric_limits<float>::max();
    for (int32_t i = 0; i < 2; ++i)
    {
        const YetiBossHand& hand = yeti->GetHand(i);
        const int32_t state = hand.GetState();
        if (state == YetiBossHand::Impact || state == YetiBossHand::Recover ||
            state == YetiBossHand::Ready)
        {
            const float away = std::fabs(hand.GetPosition().x - player.x);
            if (away < best)
            {
                best = away;
                aim.x = hand.GetPosition().x;
                aim.lane = LaneAt(hand.GetPosition().y);
            }
        }
    }
    if (best != std::numeric_limits<float>::max())
    {
        distance = best;
        return true;
    }
    aim.strike = false;
    aim.lane = -1;
    aim.reach = 1.0f;
    aim.x = yeti->GetHeadPosition().x - 7.0f;
    distance = kYetiIdle;
    return true;
}

// What a player watching the screen goes for in the fjord: the nearest
// living foe (fighters, a goat that stands near, the yeti by the parts that
// take blows), the yeti's open head and its slams first; the grunts it
// calls are fought while it waits, not left to beat on the crew. With
// nothing to fight they walk on to the right.
bool AimAtTheNearestLaterFoe(App& game, const std::array<int32_t, 2>& landed,
                             const e2e::PlayerSample& player, e2e::SteerAim& aim)
{
    Simulation* level = e2e::LevelOf(game);
    if (level == nullptr)
    {
        return false;
    }
    float nearest = std::numeric_limits<float>::max();
    for (Entity* entity : level->GetEntityManager().GetEntities())
    {
        if (entity->IsDead())
        {
            continue;
        }
        const std::string file = FileOf(*entity);
        e2e::SteerAim candidate;
        float distance = std::numeric_limits<float>::max();
        if (file.find("YETI.ENTITY") != std::string::npos)
        {
            if (!AimAtTheYeti(*entity, landed, player, candidate, distance))
            {
                continue;
            }
        }
        else
        {
            const bool goat = file.find("GOAT.ENTITY") != std::string::npos;
            const bool foe = IsEnemyFighter(*entity) || goat;
            distance = std::fabs(entity->GetPosition().x - player.x);
            // A goat bolts off: only one close by is worth a blow.
            if (!foe || (goat && distance > 4.0f))
            {
                continue;
            }
            candidate.x = entity->GetPosition().x;
            candidate.lane = std::clamp(entity->GetLane(), 0, 3);
            candidate.reach = 1.5f;
        }
        if (distance < nearest)
        {
            nearest = distance;
            aim = candidate;
        }
    }
    if (nearest == std::numeric_limits<float>::max())
    {
        aim.x = player.x + 10.0f;
        aim.lane = -1;
    }
    return true;
}

// Watches the fjord for the tour: its raft, the crew, the yeti, and the
// points the script waits on.
struct LaterWatch
{
    std::string destination;
    Floater fjordRaft;
    // The living warriors, along the level.
    std::vector<float> crew;
    bool yetiSeen = false;
    // A blow landed on one of the yeti's hands.
    bool yetiHandHit = false;
    // The yeti came out to fight, and later lay dead or was gone.
    bool yetiFought = false;
    bool yetiBeaten = false;
    // How many frames each of its hands has lain where it came down (0
    // while it is not down).
    std::array<int32_t, 2> handLanded = {0, 0};
    // The phases it fought in and the most hands it had broken.
    std::set<int32_t> yetiPhases;
    int32_t yetiHandBreaks = 0;
    // How often a warrior fell, and whether each one stands now, by entity.
    int32_t crewFalls = 0;
    // The least health each warrior had while the yeti fought, by entity.
    std::map<uint16_t, float> leastInTheYetisFight;
    std::map<uint16_t, bool> standing;
    float keyboardX = 0.0f;
    int32_t keyboardLane = -1;
    // The ram, once made: where it stands.
    bool ramSeen = false;
    float ramX = 0.0f;
    int32_t ramLane = -1;
    double trace = 0.0;

    void LookAtTheChunks(Simulation& level) { e2e::FollowTheRaft(level, "FJORD", fjordRaft); }

    void Look(App& game, const e2e::PlayReport& report)
    {
        const std::string now = report.destinations.empty() ? "" : report.destinations.back();
        if (now != destination)
        {
            destination = now;
            if (now == kFjord)
            {
                fjordRaft = Floater();
            }
        }
        crew.clear();
        Simulation* level = e2e::LevelOf(game);
        if (level == nullptr)
        {
            return;
        }
        LookAtTheChunks(*level);
        for (uint16_t id : level->GetPlayerEntityIds())
        {
            const Entity* entity = level->GetEntity(id);
            const bool up = entity != nullptr && !entity->IsDead();
            if (up)
            {
                crew.push_back(entity->GetPosition().x);
            }
            auto [was, added] = standing.try_emplace(id, up);
            if (!added && was->second && !up)
            {
                ++crewFalls;
            }
            was->second = up;
        }
        bool yetiStands = false;
        for (const Entity* entity : level->GetEntityManager().GetEntities())
        {
            if (FileOf(*entity).find("RAM.ENTITY") != std::string::npos && !entity->IsDead())
            {
                ramSeen = true;
                ramX = entity->GetPosition().x;
                ramLane = entity->GetLane();
            }
            Entity& boss = *const_cast<Entity*>(entity);
            if (FileOf(*entity).find("YETI.ENTITY") != std::string::npos)
            {
                yetiSeen = true;
                yetiStands = yetiStands || !entity->IsDead();
                auto* yeti =
                    dynamic_cast<YetiBossExtension*>(boss.GetExtension(YetiBossExtension::kType));
                if (yeti == nullptr)
                {
                    continue;
                }
                if (yeti->IsReportingHealth())
                {
                    yetiFought = true;
                    yetiPhases.insert(yeti->GetPhase());
                }
                yetiHandBreaks = std::max(yetiHandBreaks, yeti->GetHandBreaks());
                for (size_t i = 0; i < handLanded.size(); ++i)
                {
                    const bool down =
                        yeti->GetHand(static_cast<int32_t>(i)).GetState() == YetiBossHand::Impact;
                    handLanded[i] = down ? handLanded[i] + 1 : 0;
                }
                if (!yetiHandHit)
                {
                    const int32_t full = std::max(yeti->GetHitsLeft(0), yeti->GetHitsLeft(1));
                    yetiHandHit = yeti->GetHitsLeft(0) < full || yeti->GetHitsLeft(1) < full;
                }
            }
        }
        yetiBeaten = yetiBeaten || (yetiFought && !yetiStands);
        if (yetiFought && !yetiBeaten)
        {
            for (uint16_t id : level->GetPlayerEntityIds())
            {
                if (Entity* player = level->GetEntity(id))
                {
                    const float health = player->GetPools().Get(PoolId::Health, -1.0f);
                    auto [least, added] = leastInTheYetisFight.try_emplace(id, health);
                    least->second = added ? health : std::min(least->second, health);
                }
            }
        }
        // A line now and then on where the crew stands, for a run that
        // stops somewhere on the way.
        trace += 1.0 / 60.0;
        if (trace >= 5.0)
        {
            trace = 0.0;
            std::string line = "[later] " + destination + " crew";
            for (float x : crew)
            {
                line += " " + std::to_string(static_cast<int>(x));
            }
            line += " raft " + std::to_string(fjordRaft.x);
            for (const Entity* entity : level->GetEntityManager().GetEntities())
            {
                if (FileOf(*entity).find("RAM.ENTITY") != std::string::npos)
                {
                    line += " ram " + std::to_string(static_cast<int>(entity->GetPosition().x)) +
                            (entity->IsDead() ? " dead" : "");
                }
            }
            for (uint16_t id : level->GetPlayerEntityIds())
            {
                if (Entity* player = level->GetEntity(id))
                {
                    line += " hp " + std::to_string(player->GetPools().Get(PoolId::Health, -1.0f)) +
                            " lane " + std::to_string(player->GetLane());
                }
            }
            int32_t grunts = 0;
            for (Entity* entity : level->GetEntityManager().GetEntities())
            {
                grunts += IsEnemyFighter(*entity) && !entity->IsDead() ? 1 : 0;
            }
            line += " foes " + std::to_string(grunts);
            for (Entity* entity : level->GetEntityManager().GetEntities())
            {
                auto* yeti = dynamic_cast<YetiBossExtension*>(
                    entity->GetExtension(YetiBossExtension::kType));
                if (yeti != nullptr)
                {
                    line += " yeti " + std::to_string(yeti->GetState()) + " health " +
                            std::to_string(entity->GetPools().Get(PoolId::Health, -1.0f)) +
                            " hands " + std::to_string(yeti->GetHitsLeft(0)) + "/" +
                            std::to_string(yeti->GetHitsLeft(1)) + " at " +
                            std::to_string(yeti->GetHeadPosition().x);
                    for (int h = 0; h < 2; ++h)
                    {
                        const YetiBossHand& hand = yeti->GetHand(h);
                        line += " hand" + std::to_string(h) + " st " +
                                std::to_string(hand.GetState()) + " at " +
                                std::to_string(hand.GetPosition().x) + "," +
                                std::to_string(hand.GetPosition().y) + "," +
                                std::to_string(hand.GetPosition().z);
                    }
                }
            }
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }

    bool AllBetween(float from, float to) const
    {
        return !crew.empty() &&
               std::all_of(crew.begin(), crew.end(), [&](float x) { return x >= from && x <= to; });
    }

    // Across the fjord's first water: the crew waits on the bank until the
    // raft lies beside it, steps on, rides it over and steps off.
    bool AimOverTheFjordRaft(const e2e::PlayerSample& player, e2e::SteerAim& aim) const
    {
        const Floater& raft = fjordRaft;
        if (!raft.found)
        {
            return false;
        }
        constexpr float kWidth = 4.0f;
        // The raft comes to rest against the far bank.
        const bool atFar = raft.x > raft.start + 8.5f ||
                           (raft.x > raft.start + 5.0f && std::fabs(raft.speed) < 0.2f);
        aim.strike = false;
        aim.lane = -1;
        aim.reach = 0.4f;
        if (player.x < raft.start + 0.3f && player.x < raft.x)
        {
            aim.x = raft.x < raft.start + 0.5f ? raft.x + kWidth * 0.5f : raft.start - 1.5f;
        }
        else if (player.x < raft.x + kWidth + 0.3f)
        {
            aim.x = atFar ? raft.x + kWidth + 3.0f : raft.x + kWidth * 0.5f;
        }
        else
        {
            aim.x = player.x + 10.0f;
            aim.reach = 1.5f;
            aim.strike = true;
        }
        return true;
    }

    bool OverTheFjordRaft() const
    {
        return fjordRaft.found && fjordRaft.x < fjordRaft.start + 8.0f &&
               AllBetween(fjordRaft.start + 14.3f, std::numeric_limits<float>::max());
    }
};

// All three hold jump a moment: a jump over a shock, and a hand to a fallen
// friend who lies within reach.
const std::string kJump = R"(
pad 1 down A
pad 2 down A
down K
wait 1.2
pad 1 up A
pad 2 up A
up K
)";

// Three fighters as the tutorial's tour picks them, then `destination`
// instead of home.
std::string LaterVoyageCrewSailsFor(const std::string& destination)
{
    return R"(
wait state MainMenu
press Enter until screen MainMenuOptions
press Enter
wait state CharacterSelect
wait 1
pad 1 press A
pad 2 press A
wait 1
pad 1 press A
wait 0.5
pad 2 press DpRight
pad 2 press A
wait 0.5
press Right
press Enter
wait 0.5
start )" + destination +
           R"(
wait state InGame
wait 3
)";
}

// The fjord: on the strand the keyboard's player runs the errands while the
// pads' players keep near: it throws the spear (grab with O held, J
// throws), carries the fish to the shrine and lays it down there, and
// climbs on the ram (K), rides it a few metres and gets off (K), and climbs
// on and off once more, after which the ram has been ridden its most and
// runs off. Then all
// three fight the goats and whatever comes, wait on the bank for the raft,
// ride it over, cross the floe, fight the shaman, and fight the yeti until
// it lies dead: out from under a hand coming down on them (the pads'
// players stand with their guard raised, the keyboard's steps clear), then
// its hands while they lie on the ice, its head while it lies open and the
// grunts it calls, jumping now and then (over its shout's shock, to a
// fallen friend); whoever falls comes back and fights on.
// Samples: fjord, ride, floes, yeti, beaten.
const std::string kFjordToTheYeti = R"(
sample fjord
steer spear 5
down O
wait 0.4
press J
up O
wait 1
steer fish 6
down O
wait 0.4
steer shrine 5
up O
wait 2
steer ram.entity until sync at-the-ram
press K
wait 0.5
hold D 1.5
wait 0.5
sample ride
press K
wait 1
steer ram.entity until sync at-the-ram
press K
wait 0.5
press K
wait 1
repeat until sync fjord-bank
steer foe until sync fjord-bank
end
steer fjord-raft until sync fjord-raft-crossed
sample floes
repeat until sync yeti
steer foe 10
)" + kJump + R"(
end
sample yeti
repeat until sync yeti-beaten
steer foe 10
)" + kJump + R"(
end
sample beaten
)";

// Once the yeti is beaten the current carries the crew on a few seconds
// later: straight to the ruin, not to the map. Ends as the crew stands in
// the ruin. Sample: ruin.
std::string FjordToTheRuin()
{
    return R"(
sync ruin
wait 2
sample ruin
)";
}

// Drives a tour of the later destinations: the steer and the syncs the
// scripts above use.
void Attach(e2e::PlayDriver& driver, LaterWatch& watch)
{
    driver.onFrame = [&watch](App& game, const e2e::PlayReport& report)
    { watch.Look(game, report); };
    driver.steer = [&watch](App& game, const std::string& target, const e2e::PlayerSample& player,
                            e2e::SteerAim& aim)
    {
        if (target == "foe")
        {
            return AimAtTheNearestLaterFoe(game, watch.handLanded, player, aim);
        }
        if (target == "fjord-raft")
        {
            return watch.AimOverTheFjordRaft(player, aim);
        }
        // Errands are the keyboard's; the pads' players keep near it, as the
        // camera holds the crew within one view.
        if (player.controller != kLaterVoyageKeyboard)
        {
            e2e::KeepBeside(watch.keyboardX, -1, aim);
            return true;
        }
        watch.keyboardX = player.x;
        watch.keyboardLane = player.lane;
        if (!e2e::AimAtTheNamed(game, target, player, aim))
        {
            // Not made yet: things come into being as the crew nears them.
            aim.x = player.x + 3.0f;
            aim.lane = -1;
            return true;
        }
        // What is laid down lands a little ahead, and the god takes an
        // offering within half a metre of it: the carrier stops short.
        if (target == "shrine")
        {
            aim.x -= 0.4f;
            aim.reach = 0.15f;
        }
        else if (target == "ram.entity")
        {
            // Near enough to climb on, short of its flank: a rider who walks
            // into the ram shoves it along the strand, and off its end into
            // the water.
            aim.reach = 1.1f;
        }
        else
        {
            aim.reach = 0.5f;
        }
        return true;
    };
    driver.sync = [&watch](const std::string& name)
    {
        constexpr float kFar = std::numeric_limits<float>::max();
        if (name == "fjord-bank")
        {
            return watch.fjordRaft.found && !watch.AllBetween(-kFar, watch.fjordRaft.start - 4.0f);
        }
        if (name == "fjord-raft-crossed")
        {
            return watch.OverTheFjordRaft();
        }
        if (name == "yeti")
        {
            return watch.yetiSeen;
        }
        if (name == "at-the-ram")
        {
            // Within climbing reach: in its lane, a step from it.
            return watch.ramSeen && watch.keyboardLane == watch.ramLane &&
                   std::fabs(watch.keyboardX - watch.ramX) < 1.2f;
        }
        if (name == "yeti-beaten")
        {
            return watch.yetiBeaten;
        }
        if (name == "ruin")
        {
            return watch.destination == kRuin && !watch.crew.empty();
        }
        return true;
    };
}

// What every tour of a later destination checks: the run ended as the
// window closed, with no fault in the log, after the session sailed
// straight to the first of `destinations` (announced first) and played it,
// and on to the others in order.
void ExpectSailedAndPlayed(const e2e::PlayReport& report,
                           const std::vector<std::string>& destinations)
{
    EXPECT_EQ(report.failure, "") << report.Summary();
    EXPECT_EQ(report.exitStatus, 0) << report.Summary();
    const std::vector<std::string> sailed = {"Initial",
                                             "MainMenu",
                                             "Online/Connect",
                                             "Online/CharacterSelect",
                                             "Online/DestinationAnnounce",
                                             "Online/InGame"};
    ASSERT_GE(report.states.size(), sailed.size()) << report.Summary();
    EXPECT_TRUE(std::equal(sailed.begin(), sailed.end(), report.states.begin()))
        << report.Summary();
    EXPECT_FALSE(report.SawState("Online/VoyageEnd")) << "the crew fell\n" << report.Summary();
    EXPECT_FALSE(report.SawState("Online/OverworldMap")) << report.Summary();
    EXPECT_EQ(report.destinations, destinations) << report.Summary();
    for (const std::string& line : report.FaultLines())
    {
        ADD_FAILURE() << line;
    }
}

// The fjord from its strand to the ruin: the errands of the strand, the
// raft over the first water and the floe over the second, and the yeti,
// beaten through its three phases by a crew that keeps out from under its
// hands (each warrior's least health in the fight is printed); then the
// current carries the crew straight on to the ruin, with the treasure of
// the yeti's hoard that lay in view, and the window is closed there.
TEST(LaterVoyageTest, ThreePlayersCrossTheFjordBeatTheYetiAndSailOnToTheRuin)
{
    e2e::PlayDriver driver;
    driver.timeoutSeconds = 900.0;
    driver.census = true;
    LaterWatch watch;
    Attach(driver, watch);
    std::string error;
    ASSERT_TRUE(driver.Load(
        LaterVoyageCrewSailsFor(R"(DATA:Destinations\ICEFLOE\ICEFLOE_2_1.DESTINATION)") +
            kFjordToTheYeti + FjordToTheRuin() + "close\n",
        error))
        << error;
    const e2e::PlayReport report = driver.Run({"-gpu", "recording", "-loglevel", "1"});
    EXPECT_TRUE(e2e::PublishCensus(report.census, "later"));
    ExpectSailedAndPlayed(report, {kFjord, kRuin});
    std::printf("[later] the crew fell %d times; the yeti broke %d hands\n", watch.crewFalls,
                watch.yetiHandBreaks);
    for (const auto& [id, least] : watch.leastInTheYetisFight)
    {
        std::printf("[later] warrior %u's least health in the yeti's fight: %.2f\n",
                    static_cast<unsigned>(id), least);
    }
    EXPECT_TRUE(watch.yetiHandHit);
    EXPECT_TRUE(watch.yetiBeaten);
    EXPECT_EQ(watch.yetiPhases, (std::set<int32_t>{0, 1, 2}));
    EXPECT_GT(watch.yetiHandBreaks, 0);
    // The errands: the spear and the fish taken up, the god taking the
    // offering and standing answered, the ram ridden until it runs off.
    for (const char* done :
         {"Grab", "Held", "GodProgress", "GodActivate", "GodActive", "Mount", "Flee"})
    {
        const std::vector<e2e::CensusRow> rows = report.census.Rows();
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                                [done](const e2e::CensusRow& row)
                                { return row.name == done && row.made > 0; }))
            << done << " never happened";
    }
    // The yeti's hoard, left lying in view where the crew fought, travelled
    // on with the crew to the ruin (a persistent object made again there).
    {
        const std::vector<e2e::CensusRow> rows = report.census.Rows();
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                                [](const e2e::CensusRow& row) {
                                    return row.name == "PersistentObjectExtensionTemplate" &&
                                           row.run > 0;
                                }))
            << "the yeti's hoard did not travel on to the ruin";
    }
    // Three landed; all three stood on the far side of the raft's water
    // once it had carried them over, with the raft back short of that bank;
    // three stood in the ruin.
    ASSERT_EQ(report.PlayersAt("fjord").size(), 3u) << report.Summary();
    const std::vector<e2e::PlayerSample> floes = report.PlayersAt("floes");
    ASSERT_EQ(floes.size(), 3u) << report.Summary();
    for (const e2e::PlayerSample& player : floes)
    {
        EXPECT_GT(player.x, watch.fjordRaft.start + 14.0f) << player.slot;
    }
    EXPECT_EQ(report.PlayersAt("ruin").size(), 3u) << report.Summary();
}

} // namespace
