// The trials' tour: a keyboard and two pads sail from the character select
// to King's Hall, a destination of our own that no map leads to. The
// keyboard's player takes the crate of berserker draughts (four, which sets
// the super meter alight), the crew opens the treasure coffer together
// (each waits ready at it until the last has pressed); one warrior falls
// and the others help them up; three of the king's footmen come out to
// meet the crew, and the first to leap at the keyboard's warrior, whose
// guard is up, bounces off it (a lighter fighter against a heavier one's
// guard staggers); the crew cuts them down, then stands under the little
// king's frozen spikes until it falls, and the voyage ends on the fallen
// crew's screen. Run with `ctest -L voyage`; its census joins the voyage
// tours'.
//
// The first fall is dealt by the test, as a hand of fate: the king would
// bring down the whole crew at once, and the footmen come only once the
// crew walks on from the coffer.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Census.h"
#include "LevelLooks.h"
#include "PlayDriver.h"
#include "TourScripts.h"
#include "app/shell/App.h"
#include "game/characters/CharacterState.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"

namespace
{

constexpr int32_t kTrialsKeyboard = 8;
// The king's footmen that come out to meet the crew on the way to it.
constexpr size_t kFootmen = 3;
// How near the keyboard's player lets the first footman come before raising
// their guard.
constexpr float kGuardDistance = 3.0f;

bool FileHas(const Entity& entity, const char* part)
{
    const EntityTemplate* entityTemplate = entity.GetTemplate();
    if (entityTemplate == nullptr)
    {
        return false;
    }
    std::string file = entityTemplate->GetFileName();
    std::transform(file.begin(), file.end(), file.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return file.find(part) != std::string::npos;
}

// What the tour watches in the hall, and the falls it deals.
struct TrialsWatch
{
    // The coffer, while it stands, and the warriors standing at it in its
    // lane.
    bool cofferSeen = false;
    bool cofferGone = false;
    float cofferX = 0.0f;
    int32_t cofferLane = 1;
    int32_t atCoffer = 0;
    int32_t crew = 0;
    bool kingSeen = false;
    float kingX = 0.0f;
    bool frozenSeen = false;
    // The king's footmen met on the way to the king: one of them, lighter
    // than the warrior it leaps at, bounces off that warrior's raised guard
    // (staggers); gone once all have come and fallen. Where the last one
    // looked at stands, and whether one is swinging.
    bool footmanSeen = false;
    bool footmanGone = false;
    bool footmanStaggered = false;
    bool footmanSwinging = false;
    std::set<uint16_t> footmenMet;
    float footmanX = 0.0f;
    // Where the keyboard's player (the first to join) stands.
    float leadX = 0.0f;
    // One warrior struck down and helped up again.
    uint16_t fallen = 0;
    bool fallenDown = false;
    bool fallenUp = false;
    bool reviveSeen = false;
    float fallenX = 0.0f;
    int32_t fallenLane = 0;
    float keyboardX = 0.0f;

    void Look(App& game)
    {
        Simulation* level = e2e::LevelOf(game);
        if (level == nullptr)
        {
            return;
        }
        bool coffer = false;
        bool footman = false;
        footmanSwinging = false;
        kingSeen = false;
        for (Entity* entity : level->GetEntityManager().GetEntities())
        {
            if (entity->IsDead())
            {
                continue;
            }
            if (FileHas(*entity, "COFFER.ENTITY"))
            {
                coffer = true;
                cofferSeen = true;
                cofferX = entity->GetPosition().x;
                cofferLane = entity->GetLane();
            }
            else if (FileHas(*entity, "DRAUGR_MEDIUM.ENTITY"))
            {
                footman = true;
                footmanSeen = true;
                footmenMet.insert(entity->GetId());
                footmanX = entity->GetPosition().x;
                footmanStaggered = footmanStaggered || entity->IsInState(CharacterStateId::Stagger);
                footmanSwinging = footmanSwinging || entity->IsInState(CharacterStateId::Combo);
            }
            else if (FileHas(*entity, "LITTLEKING.ENTITY"))
            {
                kingSeen = true;
                kingX = entity->GetPosition().x;
            }
        }
        cofferGone = cofferSeen && !coffer;
        footmanGone = footmenMet.size() >= kFootmen && !footman;
        atCoffer = 0;
        crew = 0;
        for (uint16_t id : level->GetPlayerEntityIds())
        {
            Entity* player = level->GetEntity(id);
            if (player == nullptr)
            {
                continue;
            }
            if (!player->IsDead())
            {
                ++crew;
                atCoffer += player->GetLane() == cofferLane &&
                                    std::fabs(player->GetPosition().x - cofferX) < 2.2f
                                ? 1
                                : 0;
            }
            frozenSeen = frozenSeen || player->IsInState(CharacterStateId::Frozen);
            reviveSeen = reviveSeen || player->IsInState(CharacterStateId::RevivingPlayer);
        }
        if (!level->GetPlayerEntityIds().empty())
        {
            if (const Entity* lead = level->GetEntity(level->GetPlayerEntityIds().front()))
            {
                leadX = lead->GetPosition().x;
            }
        }
        DealTheFirstFall(*level);
    }

    // The last warrior of the crew (a pad's: the keyboard's player joined
    // first) is struck down once; then watched until they stand again.
    void DealTheFirstFall(Simulation& level)
    {
        const std::vector<uint16_t>& ids = level.GetPlayerEntityIds();
        if (fallen == 0 && !ids.empty() && wantFall)
        {
            fallen = ids.back();
            if (Entity* player = level.GetEntity(fallen))
            {
                player->Kill();
            }
        }
        if (fallen == 0)
        {
            return;
        }
        if (Entity* player = level.GetEntity(fallen))
        {
            fallenX = player->GetPosition().x;
            fallenLane = player->GetLane();
            fallenDown = fallenDown || player->IsDead();
            fallenUp = fallenUp || (fallenDown && !player->IsDead());
        }
    }

    bool wantFall = false;
};

// Where each player goes for the script's targets.
bool Aim(TrialsWatch& watch, App& game, const std::string& target, const e2e::PlayerSample& player,
         e2e::SteerAim& aim)
{
    aim.strike = false;
    aim.lane = -1;
    if (target == "crate")
    {
        // The keyboard's player takes the crate; the others keep near.
        if (player.controller == kTrialsKeyboard)
        {
            watch.keyboardX = player.x;
            if (!e2e::AimAtTheNamed(game, "draughtcrate", player, aim))
            {
                aim.x = player.x + 2.0f;
            }
            aim.reach = 0.3f;
            return true;
        }
        aim.x = watch.keyboardX;
        aim.reach = 2.5f;
        return true;
    }
    if (target == "coffer")
    {
        // The whole crew in the coffer's lane, side by side before it.
        aim.x = watch.cofferSeen ? watch.cofferX - 1.0f + 0.6f * static_cast<float>(player.slot)
                                 : player.x + 2.0f;
        aim.lane = watch.cofferLane;
        aim.reach = 0.3f;
        return true;
    }
    if (target == "footman")
    {
        if (!watch.footmanSeen)
        {
            // On along the hall until they come out.
            aim.x = player.x + 2.0f;
            aim.reach = 0.3f;
            return true;
        }
        if (watch.footmanStaggered)
        {
            // Then the crew cuts them down.
            aim.strike = true;
            e2e::AimAtTheNearestFoe(game, player, aim);
            return true;
        }
        // The crew stands where it met them: the keyboard's player, in front
        // and facing them as they came, holds their guard up (the script
        // holds its key); the pads' players raise theirs when one swings
        // (TourMoves.h).
        aim.x = player.x;
        aim.reach = 0.5f;
        aim.strike = false;
        if (player.controller != kTrialsKeyboard && watch.footmanSwinging)
        {
            aim.move = e2e::TourMove::Guard;
        }
        return true;
    }
    if (target == "king")
    {
        // Under the king, striking at it, where its spikes fall.
        aim.x = watch.kingSeen ? watch.kingX : player.x + 4.0f;
        aim.reach = 0.8f;
        aim.strike = watch.kingSeen;
        return true;
    }
    if (target == "fallen")
    {
        aim.x = watch.fallenX;
        aim.lane = watch.fallenLane;
        aim.reach = 0.5f;
        return true;
    }
    return false;
}

// Three fighters as the tutorial's tour picks them, then King's Hall
// instead of home. The keyboard's player takes the crate; all three stand
// at the coffer and press (K, and A on a pad) until it opens. One falls,
// and the other two hold their action until they have helped them up; on
// the way on the keyboard's player holds their guard (U) up before the
// footmen until one has bounced off a guard, and the crew cuts them down;
// then they go under the king, whose frozen spikes bring the crew down, and a
// pad's A, held, ends the voyage from the fallen crew's screen. Samples:
// hall, coffer, revived.
const std::string kTrialsScript = "\nwait state MainMenu\n" + e2e::kThreeChooseTheirFighters +
                                  R"(
start DATA:Destinations\Trials\KingsHall.destination
wait state InGame
wait 3
sample hall
steer crate 6
steer coffer until sync at-coffer
repeat until sync coffer-open
press K
pad 1 press A
pad 2 press A
wait 1
steer coffer until sync at-coffer
end
sample coffer
sync fallen
wait 1.5
repeat until sync revived
steer fallen 2
down K
pad 1 down A
pad 2 down A
wait 3
up K
pad 1 up A
pad 2 up A
end
sample revived
steer footman until sync footman-near
down U
steer footman until sync footman-staggered
up U
steer footman until sync footman-gone
steer king until sync king
steer king until screen GameDeath
wait 5
pad 1 hold A 1
wait state VoyageEnd
wait 3
close
)";

TEST(TrialsTest, ThreePlayersOpenTheCofferFaceTheKingHelpOneUpAndFallTogether)
{
    e2e::PlayDriver driver;
    driver.timeoutSeconds = 240.0;
    driver.census = true;
    TrialsWatch watch;
    driver.onFrame = [&watch](App& game, const e2e::PlayReport&) { watch.Look(game); };
    driver.steer = [&watch](App& game, const std::string& target, const e2e::PlayerSample& player,
                            e2e::SteerAim& aim) { return Aim(watch, game, target, player, aim); };
    driver.sync = [&watch](const std::string& name)
    {
        if (name == "at-coffer")
        {
            return watch.cofferGone || (watch.crew > 0 && watch.atCoffer == watch.crew);
        }
        if (name == "coffer-open")
        {
            return watch.cofferGone;
        }
        if (name == "footman-near")
        {
            return watch.footmanSeen && std::fabs(watch.footmanX - watch.leadX) <= kGuardDistance;
        }
        if (name == "footman-staggered")
        {
            return watch.footmanStaggered || watch.footmanGone;
        }
        if (name == "footman-gone")
        {
            return watch.footmanGone;
        }
        if (name == "king")
        {
            return watch.kingSeen;
        }
        if (name == "fallen")
        {
            watch.wantFall = true;
            return watch.fallenDown;
        }
        if (name == "revived")
        {
            return watch.fallenUp;
        }
        return true;
    };
    std::string error;
    ASSERT_TRUE(driver.Load(kTrialsScript, error)) << error;
    const e2e::PlayReport report = driver.Run({"-gpu", "recording", "-loglevel", "1"});
    EXPECT_TRUE(e2e::PublishCensus(report.census, "trials"));
    EXPECT_EQ(report.failure, "") << report.Summary();
    EXPECT_EQ(report.exitStatus, 0) << report.Summary();
    EXPECT_EQ(report.destinations,
              std::vector<std::string>{"DATA:DESTINATIONS/TRIALS/KINGSHALL.DESTINATION"})
        << report.Summary();
    EXPECT_TRUE(report.SawState("Online/DestinationAnnounce")) << report.Summary();
    EXPECT_TRUE(report.SawScreen("GAMEDEATH")) << report.Summary();
    EXPECT_TRUE(report.SawState("Online/VoyageEnd")) << report.Summary();
    for (const std::string& line : report.FaultLines())
    {
        ADD_FAILURE() << line;
    }
    EXPECT_EQ(report.PlayersAt("coffer").size(), 3u) << report.Summary();
    EXPECT_TRUE(watch.cofferGone);
    EXPECT_TRUE(watch.reviveSeen);
    EXPECT_TRUE(watch.fallenUp);
    EXPECT_TRUE(watch.frozenSeen);
    EXPECT_TRUE(watch.footmanStaggered);
    // What the hall is there to make: each kind by the census's name.
    const std::vector<e2e::CensusRow> rows = report.census.Rows();
    for (const char* kind :
         {"EntityExtension/LittleKingBossExtension", "EntityExtension/ValkStoneExtension",
          "EntityState/Ready", "EntityState/RevivingPlayer", "EntityState/Frozen",
          "EntityState/Stagger", "InGameSubState/InGameDeath", "RenderCommand/SpawnUISpriteMessage",
          "RenderCommand/SpawnUIVisualEffectMessage", "VisualEffectObject/CIRC",
          "RenderCommand/Update2DCueMessage", "RenderCommand/Update3DCueMessage",
          "RenderCommand/UpdateText3DTextMessage"})
    {
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                                [kind](const e2e::CensusRow& row) {
                                    return std::string(CensusCategoryName(row.category)) + "/" +
                                                   row.name ==
                                               kind &&
                                           row.made > 0;
                                }))
            << kind << " was never made";
    }
}

} // namespace
