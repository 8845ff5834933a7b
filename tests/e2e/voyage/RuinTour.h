#pragma once
// The ember ruin's tour: the script that plays it from the character select
// to the crew's return home, and the watch that steers it and records what
// it met. The test that plays it is RuinVoyageTest.cpp.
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

#include "LevelLooks.h"
#include "PlayDriver.h"
#include "TourScripts.h"
#include "app/shell/App.h"
#include "game/characters/InventoryExtension.h"
#include "game/enemies/SentinelBossExtension.h"
#include "game/levels/Chunk.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/Destination.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"

namespace ruin
{

constexpr int32_t kKeyboard = 8;

using e2e::FileOf;
using e2e::Floater;
using e2e::Upper;

inline SentinelBossExtension* SentinelOf(Entity& entity)
{
    return dynamic_cast<SentinelBossExtension*>(entity.GetExtension(SentinelBossExtension::kType));
}

// All three answer a message with a press of A (the keyboard's K).
inline const std::string kConfirm = R"(
pad 1 press A
pad 2 press A
press K
)";

// The ruin, sailed to straight from the character select by a crew of three
// (the keyboard's player and two pads), played to the crew's return home.
// The gate: the crew fights what it meets (the bats under the arch, the
// turret in the back wall) until the turret is broken. The crossing: it
// walks up to the lava, where the warning stops each warrior until they
// answer it; each warrior steps onto its own place on the stone raft (the
// first slot's beside the lever), and once the whole crew stands aboard
// ("aboard": online, once every machine sees it so) the first slot's player
// pulls the lever, and the raft carries the three over to the far bank. The
// court: the bats come until the sentinel wakes, and the crew fights the
// sentinel from behind, under the back of its body, striking it while it is
// lowered, with a jump now and then (a hand to a fallen friend), until it
// falls, which ends the level. The credits roll and the results are
// confirmed (the crew's presses may cut either short: the script waits
// until each has come), and the crew is home. Samples: ruin, warned, raft,
// court, sentinel, credits, results, home. Online each machine plays it
// with its own player alone, and only the lever's machine pulls
// (`pullsTheLever`).
inline std::string RuinToHome(bool pullsTheLever)
{
    return R"(
sample ruin
steer foe until sync turret-down
steer lava until sync warned
wait 0.8
repeat until sync warning-read
)" + kConfirm +
           R"(
wait 0.4
end
sample warned
steer raft until sync on-raft
sync aboard
wait 0.5
repeat until sync raft-moving
)" + std::string(pullsTheLever ? "press K\n" : "") +
           R"(wait 0.5
steer raft 1
end
sample raft
steer raft until sync raft-crossed
sample court
steer foe until sync sentinel
sample sentinel
repeat until sync sentinel-down
steer foe 6
)" + e2e::kAllThreeJump +
           R"(
end
steer foe until sync credits
sample credits
repeat until sync results
wait 0.1
end
sample results
wait 6
)" + e2e::kAllThreeConfirmTheResults +
           R"(
wait 3
sample home
)";
}

inline const std::string kRuinToHome = RuinToHome(true);

// Watches the ruin for the tour: what the crew met and did there (each
// recorded the first time it happens), where the raft and the crew stand,
// and the points the script waits on.
struct RuinWatch
{
    // The raft is three columns of two metres; the gap it crosses, nine.
    static constexpr float kRaftWidth = 6.0f;
    static constexpr float kGapWidth = 18.0f;

    std::string destination;
    Floater raft;
    // The living warriors, along the level.
    std::vector<float> crew;
    // The lane the first slot's warrior (the lever's) stands in, as this
    // machine sees it; -1 without one.
    int32_t leverLane = -1;

    // The gate's foes: a bat struck (hurt or fallen), the turret seen and
    // broken.
    std::set<uint16_t> bats;
    bool batStruck = false;
    // The health each foe of the gate was first seen with, by id.
    std::map<uint16_t, float> firstHealth;
    bool turretSeen = false;
    bool turretStruck = false;
    bool turretDown = false;
    // The lava's warning: each slot it was shown to, and whether one is
    // still waiting for its answer.
    std::set<uint32_t> warned;
    bool warningOpen = false;
    // The raft left its bank with the crew on it, and came to rest at the
    // far one.
    bool raftMoved = false;
    bool raftArrived = false;
    // The whole crew was seen aboard before the raft moved, or the raft
    // moved: "on-raft" stays passed from then on, however the crew's places
    // or the raft's look afterwards.
    bool boarded = false;
    // The sentinel: seen, the phases it fought in, its cannon broken (by
    // blows under its lowered body), hurt, its fall.
    bool sentinelSeen = false;
    std::set<int32_t> phases;
    int32_t cannonBreaks = 0;
    bool sentinelHurt = false;
    bool sentinelDown = false;
    float sentinelFullHealth = -1.0f;
    // The end of the voyage: the credits rolled, the results were shown.
    bool credits = false;
    bool results = false;

    bool AllBetween(float from, float to) const
    {
        return !crew.empty() &&
               std::all_of(crew.begin(), crew.end(), [&](float x) { return x >= from && x <= to; });
    }

    void LookAtTheRaft(Simulation& level)
    {
        e2e::FollowTheRaft(level, "RUIN", raft);
        if (raft.found)
        {
            raftMoved = raftMoved || raft.x > raft.start + 0.5f;
            raftArrived = raftArrived || (raftMoved && raft.finished);
        }
    }

    void LookAtTheSlots(App& game)
    {
        OnlineState* session = e2e::SessionOf(game);
        if (session == nullptr)
        {
            return;
        }
        PlayerSlots& slots = session->GetPlayerSlots();
        warningOpen = false;
        for (uint32_t i = 0; i < PlayerSlots::kSlotCount; ++i)
        {
            PlayerSlot* slot = slots.GetSlot(i);
            if (slot == nullptr || !slots.HasCharacter(i) ||
                !slot->GetPanel().GetNotification().IsBlocking())
            {
                continue;
            }
            warned.insert(i);
            warningOpen = true;
        }
    }

    void LookAtTheSentinel(Entity& entity, SentinelBossExtension& sentinel)
    {
        sentinelSeen = true;
        const float health = entity.GetPools().Get(PoolId::Health, -1.0f);
        if (sentinel.IsActive() && sentinelFullHealth < 0.0f)
        {
            sentinelFullHealth = health;
        }
        if (sentinel.IsActive())
        {
            phases.insert(sentinel.GetPhase());
        }
        // The broken state lasts no longer than the step it is entered in:
        // a break is seen as the recovery that follows it.
        const bool breaking = sentinel.GetState() == SentinelBossExtension::CannonBroken ||
                              sentinel.GetState() == SentinelBossExtension::CannonRecover;
        if (breaking && !m_breaking)
        {
            ++cannonBreaks;
        }
        m_breaking = breaking;

        sentinelHurt = sentinelHurt || (sentinelFullHealth > 0.0f && health < sentinelFullHealth);
        sentinelDown =
            sentinelDown || entity.IsDead() || sentinel.GetState() >= SentinelBossExtension::Death;
    }

    // Fallen, or with less health than it was first seen with.
    bool Struck(Entity& foe)
    {
        const float health = foe.GetPools().Get(PoolId::Health, 0.0f);
        const float first = firstHealth.emplace(foe.GetId(), health).first->second;
        return foe.IsDead() || health < first;
    }

    void Look(App& game, const e2e::PlayReport& report)
    {
        const std::string now = report.destinations.empty() ? "" : report.destinations.back();
        if (now != destination)
        {
            destination = now;
            if (!raft.found)
            {
                raft = Floater();
            }
        }
        // The credits and the results go by while the crew still fights
        // on for a step (its presses may cut them short): what counts is
        // that they came.
        for (const std::string& state : report.states)
        {
            credits = credits || state == "Online/Credits";
            results = results || state == "Online/VoyageEnd";
        }
        crew.clear();
        leverLane = -1;
        LookAtTheSlots(game);
        Simulation* level = e2e::LevelOf(game);
        if (level == nullptr)
        {
            return;
        }
        LookAtTheRaft(*level);
        for (uint16_t id : level->GetPlayerEntityIds())
        {
            const Entity* entity = level->GetEntity(id);
            if (entity != nullptr && !entity->IsDead())
            {
                crew.push_back(entity->GetPosition().x);
            }
        }
        if (OnlineState* session = e2e::SessionOf(game))
        {
            const uint16_t lever = session->GetPlayerSlots().GetEntityId(0);
            if (const Entity* entity = lever != 0 ? level->GetEntity(lever) : nullptr)
            {
                leverLane = entity->GetLane();
            }
        }
        boarded = boarded || raftMoved || OnTheRaftNow();
        bool sentinelHere = false;
        for (Entity* entity : level->GetEntityManager().GetEntities())
        {
            const std::string file = FileOf(*entity);
            if (SentinelBossExtension* sentinel = SentinelOf(*entity))
            {
                sentinelHere = true;
                LookAtTheSentinel(*entity, *sentinel);
            }
            else if (file.find("/BAT.ENTITY") != std::string::npos)
            {
                bats.insert(entity->GetId());
                batStruck = batStruck || Struck(*entity);
            }
            else if (file.find("EMBERTURRET.ENTITY") != std::string::npos)
            {
                turretSeen = true;
                turretStruck = turretStruck || Struck(*entity);
                turretDown = turretDown || entity->IsDead();
            }
        }
        // A sentinel once seen and now gone from the level has fallen.
        sentinelDown = sentinelDown || (sentinelSeen && !sentinelHere);
        Trace(*level);
    }

    // A line now and then on where the crew stands, for a run that stops
    // somewhere on the way.
    void Trace(Simulation& level)
    {
        m_trace += 1.0 / 60.0;
        if (m_trace < 5.0)
        {
            return;
        }
        m_trace = 0.0;
        std::string line = "[ruin] crew";
        for (uint16_t id : level.GetPlayerEntityIds())
        {
            if (Entity* player = level.GetEntity(id))
            {
                line += " " + std::to_string(static_cast<int>(player->GetPosition().x)) + "/" +
                        std::to_string(player->GetLane()) + " hp " +
                        std::to_string(player->GetPools().Get(PoolId::Health, -1.0f));
            }
        }
        line += " raft " + std::to_string(raft.x) + " from " + std::to_string(raft.start);
        for (Entity* entity : level.GetEntityManager().GetEntities())
        {
            if (SentinelBossExtension* sentinel = SentinelOf(*entity))
            {
                line += " sentinel " + std::to_string(sentinel->GetState()) + " phase " +
                        std::to_string(sentinel->GetPhase()) + " health " +
                        std::to_string(entity->GetPools().Get(PoolId::Health, -1.0f)) + " cannon " +
                        std::to_string(sentinel->GetCannonHits()) + "/" +
                        std::to_string(sentinel->GetCannonHitsNeeded()) + " at " +
                        std::to_string(entity->GetPosition().x);
            }
        }
        std::fprintf(stderr, "%s\n", line.c_str());
    }

    // Where a player goes to hurt the sentinel: behind it (it walks to the
    // left, stomping with its feet in the outer lanes) in the two middle
    // lanes, under the back of its body. There the crew waits out its steps
    // without swinging (a swing at the raised body does nothing and leaves
    // a warrior a beat late) and strikes the body once it is lowered, the
    // only time it takes blows, with the beam sweeping the lanes in front of
    // it: only a crew all there from the start of that window breaks its
    // cannon in the later phases.
    // False while it cannot be fought (before its intro ends, once it
    // falls).
    static bool AimAtTheSentinel(SentinelBossExtension& sentinel, const e2e::PlayerSample& player,
                                 e2e::SteerAim& aim, float& distance)
    {
        const int32_t state = sentinel.GetState();
        if (!sentinel.IsActive() || state < SentinelBossExtension::Ready ||
            state >= SentinelBossExtension::Death)
        {
            return false;
        }
        const Vector3 body = sentinel.GetPosition(SentinelBossExtension::Body);
        const bool keyboard = player.controller == kKeyboard;
        // The second slot's warrior in the third lane (from the front), the
        // other two in the second, a little apart along it.
        aim.lane = player.slot == 1 ? 2 : 1;
        aim.x = body.x + (keyboard ? 1.2f : (player.slot == 1 ? 1.6f : 2.2f));
        aim.reach = 1.0f;
        aim.strike =
            state == SentinelBossExtension::Lower || state == SentinelBossExtension::Lowered;
        distance = std::fabs(aim.x - player.x);
        return true;
    }

    // What a player watching the screen goes for in the ruin: the sentinel
    // while it can be fought, else the nearest bat or the turret (from the
    // left, in its lane). With nothing to fight they walk on to the right.
    bool AimAtTheNearestFoe(App& game, const e2e::PlayerSample& player, e2e::SteerAim& aim) const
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
            e2e::SteerAim candidate;
            float distance = std::numeric_limits<float>::max();
            if (SentinelBossExtension* sentinel = SentinelOf(*entity))
            {
                if (AimAtTheSentinel(*sentinel, player, candidate, distance))
                {
                    // The sentinel first: a bat only when it is at hand.
                    distance -= 3.0f;
                }
                else
                {
                    continue;
                }
            }
            else
            {
                const std::string file = FileOf(*entity);
                const bool bat = file.find("/BAT.ENTITY") != std::string::npos;
                const bool turret = file.find("EMBERTURRET.ENTITY") != std::string::npos;
                if (!bat && !turret && !IsEnemyFighter(*entity))
                {
                    continue;
                }
                candidate.x = turret ? entity->GetPosition().x - 0.8f : entity->GetPosition().x;
                candidate.lane = std::clamp(entity->GetLane(), 0, 3);
                candidate.reach = 1.2f;
                distance = std::fabs(candidate.x - player.x);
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

    // Up to the lava's edge, short of the raft: where the warning stands.
    bool AimAtTheLava(const e2e::PlayerSample& player, e2e::SteerAim& aim) const
    {
        if (!raft.found)
        {
            aim.x = player.x + 3.0f;
            aim.lane = -1;
            aim.strike = false;
            return true;
        }
        aim.x = raft.start - 2.0f;
        aim.lane = -1;
        aim.reach = 0.5f;
        aim.strike = false;
        return true;
    }

    // The raft: each warrior has a place of its own on it by its slot, the
    // first slot's beside the lever at its near end, the others' further
    // on, well inside its edges (a warrior on a moving chunk reaches the
    // other machines in steps of a quarter metre relative to it); once it
    // rests at the far bank they step off and walk on.
    bool AimOverTheRaft(const e2e::PlayerSample& player, e2e::SteerAim& aim) const
    {
        if (!raft.found)
        {
            return false;
        }
        aim.strike = false;
        aim.lane = -1;
        aim.reach = 0.3f;
        if (raftArrived)
        {
            aim.x = raft.x + kRaftWidth + 4.0f;
            aim.reach = 1.0f;
            return true;
        }
        // The lever answers a warrior within a lane of its own (the second).
        aim.x = raft.x + (player.slot == 0 ? 0.9f : (player.slot == 1 ? 2.6f : 4.2f));
        aim.lane = player.slot == 0 ? 1 : -1;
        return true;
    }

    // The whole crew on the raft as this machine sees it now, the lever's
    // warrior in the lever's lane, the raft still at its bank.
    bool OnTheRaftNow() const
    {
        return raft.found && !raftMoved && AllBetween(raft.x + 0.3f, raft.x + kRaftWidth - 0.3f) &&
               leverLane == 1;
    }

    // Passed once seen, and for good once the raft has moved.
    bool OnTheRaft() const { return boarded; }

    bool OverTheRaft() const
    {
        return raftArrived &&
               AllBetween(raft.start + kGapWidth + 1.0f, std::numeric_limits<float>::max());
    }

    // The steer and the syncs the script above uses.
    void Attach(e2e::PlayDriver& driver)
    {
        driver.onFrame = [this](App& game, const e2e::PlayReport& report) { Look(game, report); };
        driver.steer = [this](App& game, const std::string& target, const e2e::PlayerSample& player,
                              e2e::SteerAim& aim)
        {
            if (target == "lava")
            {
                return AimAtTheLava(player, aim);
            }
            if (target == "raft")
            {
                return AimOverTheRaft(player, aim);
            }
            return AimAtTheNearestFoe(game, player, aim);
        };
        driver.sync = [this](const std::string& name)
        {
            if (name == "turret-down")
            {
                return turretDown;
            }
            if (name == "warned")
            {
                return warned.size() >= 3;
            }
            if (name == "warning-read")
            {
                return warned.size() >= 3 && !warningOpen;
            }
            if (name == "on-raft")
            {
                return OnTheRaft();
            }
            if (name == "raft-moving")
            {
                return raftMoved;
            }
            if (name == "raft-crossed")
            {
                return OverTheRaft();
            }
            if (name == "sentinel")
            {
                return sentinelSeen;
            }
            if (name == "sentinel-down")
            {
                return sentinelDown;
            }
            if (name == "credits")
            {
                return credits;
            }
            if (name == "results")
            {
                return results;
            }
            return true;
        };
    }

private:
    bool m_breaking = false;
    double m_trace = 0.0;
};

} // namespace ruin
