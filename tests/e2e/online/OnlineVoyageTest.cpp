// The voyage online across three processes: the lobby service (fjlobby) on
// loopback, a host and two clients, each the whole program in a process of
// its own (fjplay) with its own preference folder and user, one keyboard
// player each. They meet at character select, the host sets sail, all three
// fight through the tutorial, the voyage starts and takes them home, they
// walk from home to the map, the host takes the map to the shore, all three
// walk ashore into the raid and fight its raiders and its brute until the
// crab rises in its arena, then the crab until its death ends the voyage;
// each confirms the results and the crew comes home. At every
// meeting point each machine must have gone through the same states and
// hold the same replicated entities as the others, so every link (the
// clients' own one too) is proved, not only the host's.
//
// Minutes of real time: labelled e2e and voyage, out of the everyday runs.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../TourScripts.h"
#include "OnlineTourKit.h"
#include "platform/online/ChildProcess.h"
#include "support/TestPaths.h"

namespace
{

using namespace std::chrono_literals;
using namespace e2e::tour;

const char* const kTutorial = "DATA:DESTINATIONS/START_TUTORIAL.DESTINATION";
const char* const kShore = "DATA:DESTINATIONS/ICEFLOE/ICEFLOE_ENTRANCE.DESTINATION";
const char* const kHome = "DATA:DESTINATIONS/START.DESTINATION";
const char* const kBrute = "DATA:ENTITIES/ENEMIES/BRUTE.ENTITY";
const char* const kCrab = "DATA:ENTITIES/ENEMIES/CRABBOSS.ENTITY";

// The raid's fighters about a machine's camera: the landing has none of
// these.
size_t Raiders(const Machine& machine)
{
    return Count(machine.inView, "ENEMIES/GRUNT.ENTITY") +
           Count(machine.inView, "ENEMIES/BRUTE.ENTITY");
}

// How a machine leaves the game once the tour is done with it, when the
// tour passes `point`: through the pause menu's quit back to the main menu,
// and from there out through its exit.
std::string LeaveThroughThePauseMenu(const std::string& point)
{
    return "sync " + point + e2e::kKeyboardQuitsFromThePauseMenu + R"(
sync main-menu
press Down until focus ButtonExitToDesktop
press Enter
)";
}

// When a machine leaves.
enum class Leaving
{
    // At home, once the voyage is over.
    AtHome,
    // Mid-fight, in the raid, when the tour passes "quit".
    MidFight,
};

// One machine's play. `slot` 0 is the host. Each picks the fighter it shows
// after `slot` steps to the right; the host's confirm sets sail. In the
// tutorial they walk right together (the host's player, in the training
// dummy's lane, steps a lane up first), then fight as a player watching
// the screen does until the voyage starts: on to the right while no grunt
// is in sight, at the nearest one once they come. (Standing and striking
// where the walk ended once left a crew short of the grunts' arrival,
// striking the air for minutes.) The host skips the voyage's cut scene, each
// confirms its results, and at home ("home-start") the three walk right to
// the landing, which opens the map. On the map the host chooses the shore; all
// three land and walk right into the raid ("wave"), then fight as a player
// watching the screen does (each goes for the foe nearest them) through the
// raid's waves and the brute until the crab rises ("crab"), and on until the
// crab's death ends the voyage. Each notes the results ("results") and
// confirms them, which takes the crew home ("home"), where the host looks at
// its crew in the pause menu's host options. The leaver quits through the
// pause menu when the tour says.
std::string VoyageScript(int slot, Leaving leaving)
{
    const bool host = slot == 0;
    std::string script = PickScript(slot, host);
    script += "wait state InGame\nsync tutorial\nwait 2\n";
    if (host)
    {
        script += "down W\nhold D 0.4\nup W\n";
    }
    script += R"(hold D 8
steer foe until state VoyageStart
)";
    // The voyage starts: the host's player skips its cut scene; the results
    // are confirmed on every machine, and at home all three walk right to
    // the landing, which opens the map.
    script += host ? "wait 0.5\nhold Enter 1.5\n" : "";
    script += R"(wait state VoyageEnd
press Enter until state InGame
wait 2
sync home-start
repeat until state OverworldMap
hold D 0.5
end
sync map
)";
    script += host ? "wait 1.5\npress Enter until state InGame\n" : "wait state InGame\n";
    script += R"(sync shore
wait 2
down D
sync wave
up D
)";
    if (leaving == Leaving::MidFight)
    {
        return script + "steer foe until sync quit\n" + LeaveThroughThePauseMenu("left");
    }
    return script + R"(steer foe until sync crab
steer foe until state VoyageEnd
sample results
sync results
press Enter until state InGame
wait 3
sample home
sync home
)" + (host ? e2e::kHostLooksAtTheCrew : std::string()) +
           LeaveThroughThePauseMenu("depart");
}

class OnlineVoyageTest : public ThreeMachineTour
{
protected:
    // The lobby service, then the host, and once it has made its lobby the
    // two clients, with `options` (packet faults) each and the way each
    // leaves.
    void Start(const std::vector<std::string>& options, Leaving secondLeaves,
               Leaving othersLeave = Leaving::AtHome, bool census = false)
    {
        // Each machine draws its packet faults from a seed of its own.
        // A fight takes minutes of game time: a wait ends a machine's run
        // only once it has clearly stalled.
        // With `census`, each machine also writes the census of what it made
        // and ran, for the check of the tours together
        // (census-online-<name>.tsv).
        static const char* const kNames[] = {"host", "first", "second"};
        StartThree(
            [&](int slot) { return VoyageScript(slot, slot == 2 ? secondLeaves : othersLeave); },
            [&](int slot)
            {
                std::vector<std::string> own = options;
                own.insert(own.end(), {"--seed", std::to_string(21 + slot), "--timeout", "300"});
                if (census)
                {
                    own.insert(own.end(), {"--census", std::string("online-") + kNames[slot]});
                }
                return own;
            });
    }

    void SailToTheRaid()
    {
        ASSERT_TRUE(Meet("select"));
        Pass("select");
        ASSERT_TRUE(Meet("picked", [&] { return SameThreeCharacters(all); }));
        Pass("picked");

        // The tutorial: the same level on every machine, three fighters in
        // it.
        ASSERT_TRUE(Meet("tutorial", [&] { return SameEntities(all, 3); }));
        Pass("tutorial");

        // The grunts beaten, the voyage starts and every machine comes home
        // with the same entities, three fighters among them.
        ASSERT_TRUE(Meet("home-start", [&] { return SameEntities(all, 3); }));
        for (const Machine* machine : all)
        {
            EXPECT_EQ(machine->destinations, (std::vector<std::string>{kTutorial, kHome}))
                << machine->Told();
        }
        Pass("home-start");

        // The crew on home's landing, the map opens on every machine; the
        // same destinations were entered everywhere.
        ASSERT_TRUE(Meet("map"));
        for (const Machine* machine : all)
        {
            EXPECT_EQ(machine->destinations, (std::vector<std::string>{kTutorial, kHome}))
                << machine->Told();
        }
        Pass("map");

        // The host chooses the shore; every machine lands there with the
        // same entities (the loot of the landing among them).
        ASSERT_TRUE(Meet("shore", [&] { return SameEntities(all, 3); }));
        for (const Machine* machine : all)
        {
            EXPECT_EQ(machine->destinations, (std::vector<std::string>{kTutorial, kHome, kShore}))
                << machine->Told();
        }
        Pass("shore");

        // Ashore they walk into the raid's first wave, and every machine
        // sees the same raiders.
        ASSERT_TRUE(Meet(
            "wave",
            [&] { return SameEntities(all, 3, [](const Machine& m) { return Raiders(m) > 0; }); }));
        const std::vector<std::string> way = {"CharacterSelect",     "InGame", "VoyageStart",
                                              "VoyageEnd",           "InGame", "OverworldMap",
                                              "DestinationAnnounce", "InGame"};
        for (const Machine* machine : all)
        {
            EXPECT_EQ(machine->Way(), way) << machine->Told();
        }
        Pass("wave");
    }

    // The raid beaten: every machine of `machines` has held the same brute
    // (by id) and the same crab, which rises only once the raid is over.
    // Then the crab's death ends the voyage, and every machine shows the
    // same results; confirmed, they take the crew home, where every machine
    // holds the same entities, `players` fighters among them.
    void BeatTheCrabAndSailHome(const Machines& machines, size_t players)
    {
        const auto same = [&](const char* file)
        {
            const std::set<std::string> first = HeldOf(*machines.front(), file);
            return first.size() == 1 &&
                   std::all_of(machines.begin(), machines.end(),
                               [&](const Machine* m) { return HeldOf(*m, file) == first; });
        };
        const auto held = [&]
        {
            std::string text;
            for (const Machine* m : machines)
            {
                text += m->name + " held:";
                for (const char* file : {kBrute, kCrab})
                {
                    for (const std::string& entity : HeldOf(*m, file))
                    {
                        text += " " + entity;
                    }
                }
                text += "\n";
            }
            return text;
        };
        ASSERT_TRUE(Meet(machines, "crab", [&] { return same(kBrute) && same(kCrab); })) << held();
        Pass(machines, "crab");
        // Each machine has told where its crew stands, which a failure's
        // print shows: the camera, every fighter, and on the host what the
        // level waits on.
        for (const Machine* machine : machines)
        {
            const bool host = machine == machines.front();
            const size_t flow = machine->crew.find(" | flow");
            EXPECT_EQ(machine->crew.rfind("camera ", 0), 0u) << machine->Told();
            EXPECT_EQ(flow != std::string::npos, host) << machine->Told();
            EXPECT_EQ(Count(machine->crew.substr(0, flow), "@"), players) << machine->Told();
        }
        // As the crab rises, the host's player falls: every machine must see
        // the warrior go down, as the agreement check holds them to.
        machines.front()->Tell("fall");
        // Each machine still holds the panels it showed at the tutorial's
        // voyage end, and reaches this one's before its panels are up: only
        // panels shown from here on are this voyage's results.
        for (Machine* machine : machines)
        {
            machine->results.clear();
        }

        // The host gathers every machine's results and sends the table
        // round: every machine shows the same coins and kills for each
        // player, the raid's and the crab's kills among them, and holds the
        // same fighters and coins.
        const auto sampled = [](const Machine& m)
        {
            const auto at = m.samples.find("results");
            return at == m.samples.end() ? std::string("(none)") : at->second;
        };
        const Machine& lead = *machines.front();
        ASSERT_TRUE(Meet(machines, "results",
                         [&]
                         {
                             return !lead.results.empty() &&
                                    std::all_of(machines.begin(), machines.end(),
                                                [&](const Machine* m) {
                                                    return m->results == lead.results &&
                                                           sampled(*m) == sampled(lead);
                                                });
                         }));
        int kills = 0;
        std::istringstream shown(lead.results);
        for (std::string panel; shown >> panel;)
        {
            const size_t colon = panel.find(':');
            kills += colon == std::string::npos ? 0 : std::stoi(panel.substr(colon + 1));
        }
        EXPECT_GT(kills, 0) << lead.Told();
        for (const Machine* machine : machines)
        {
            EXPECT_EQ(machine->SubState(), "VoyageEnd") << machine->Told();
            EXPECT_EQ(Count(machine->results, ":"), players) << machine->Told();
            EXPECT_EQ(Count(sampled(*machine), ":"), 3 * players) << machine->Told();
        }
        Pass(machines, "results");

        ASSERT_TRUE(Meet(machines, "home", [&] { return SameEntities(machines, players); }));
        const std::vector<std::string> way = {
            "CharacterSelect",     "InGame", "VoyageStart", "VoyageEnd", "InGame", "OverworldMap",
            "DestinationAnnounce", "InGame", "VoyageEnd",   "InGame"};
        for (const Machine* machine : machines)
        {
            EXPECT_EQ(machine->Way(), way) << machine->Told();
            EXPECT_EQ(machine->destinations,
                      (std::vector<std::string>{kTutorial, kHome, kShore, kHome}))
                << machine->Told();
        }
        Pass(machines, "home");
    }

    // Those still playing leave through the pause menu, the clients first,
    // and every machine ended well.
    void LeaveAndEnd()
    {
        for (Machine* machine : {second.get(), first.get(), host.get()})
        {
            if (machine->ended)
            {
                continue;
            }
            for (const char* point : {"quit", "left", "depart", "main-menu"})
            {
                machine->Go(point);
            }
            ASSERT_TRUE(WaitFor(all, [&] { return machine->ended; })) << Debrief(all);
            EXPECT_EQ(machine->states.back(), "Shutdown") << machine->Told();
        }
        ExpectCleanEnds(all);
        EXPECT_EQ(lobby->Stop(SIGTERM, 10s), 0);
        legs.emplace_back("done", Clock::now() - start);
    }
};

TEST_F(OnlineVoyageTest, AHostAndTwoClientsSailToTheShoreBeatTheCrabAndComeHome)
{
    ASSERT_NO_FATAL_FAILURE(Start({}, Leaving::AtHome, Leaving::AtHome, true));
    ASSERT_NO_FATAL_FAILURE(SailToTheRaid());
    ASSERT_NO_FATAL_FAILURE(BeatTheCrabAndSailHome(all, 3));
    LeaveAndEnd();
}

// The second client quits through the pause menu in the thick of the raid
// and leaves the program from the main menu; the host and the first client
// fight on, holding the same entities (the leaver's fighter gone from both),
// through the raid and the crab, and come home together.
TEST_F(OnlineVoyageTest, AClientQuitsMidFightAndTheOtherTwoBeatTheCrabAndComeHome)
{
    ASSERT_NO_FATAL_FAILURE(Start({}, Leaving::MidFight));
    ASSERT_NO_FATAL_FAILURE(SailToTheRaid());
    second->Go("quit");
    second->Go("left");
    ASSERT_TRUE(Meet({second.get()}, "main-menu"));
    EXPECT_EQ(second->SubState(), "MainMenu") << second->Told();
    second->Go("main-menu");
    ASSERT_TRUE(WaitFor(all, [&] { return second->ended; })) << Debrief(all);

    // The leaver's fighter is gone from both: none that nobody plays is left
    // to hold the camera, and with it the crew, where its player left.
    const Machines staying = {host.get(), first.get()};
    ASSERT_TRUE(WaitFor(staying, [&] { return SameEntities(staying, 2) || AnyEnded(staying); }) &&
                !AnyEnded(staying))
        << Debrief(all);
    ASSERT_NO_FATAL_FAILURE(BeatTheCrabAndSailHome(staying, 2));
    LeaveAndEnd();
}

// A quarter of the datagrams lost, a quarter of the rest doubled, up to
// 100 ms of jitter on every machine's sends: the same voyage into the thick
// of the raid, every machine seeing the same at each meeting point, then all
// three leave through the pause menu, the clients first.
const std::vector<std::string> kFaults = {"--loss", "0.25",        "--duplicate",
                                          "0.25",   "--jitter-ms", "100"};

TEST_F(OnlineVoyageTest, UnderLossDuplicationAndJitterTheThreeSailIntoTheRaidAndLeave)
{
    ASSERT_NO_FATAL_FAILURE(Start(kFaults, Leaving::MidFight, Leaving::MidFight));
    ASSERT_NO_FATAL_FAILURE(SailToTheRaid());
    LeaveAndEnd();
}

// The same on through the crab and home.
TEST_F(OnlineVoyageTest, UnderLossDuplicationAndJitterTheThreeBeatTheCrabAndComeHome)
{
    ASSERT_NO_FATAL_FAILURE(Start(kFaults, Leaving::AtHome));
    ASSERT_NO_FATAL_FAILURE(SailToTheRaid());
    ASSERT_NO_FATAL_FAILURE(BeatTheCrabAndSailHome(all, 3));
    LeaveAndEnd();
}

} // namespace
