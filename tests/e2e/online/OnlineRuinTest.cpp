// The voyage's last destination online across three processes: the lobby
// service (fjlobby) on loopback, a host and two clients, each the whole
// program in a process of its own (fjplay) with one keyboard player. They
// meet at character select and the host sets sail straight for the ember
// ruin (as the local ruin's tour does); each machine plays the ruin's tour
// (RuinTour.h) with its own player: the gate's bats and turret, the lava's
// warning, the raft over the lava, the court's bats and the sentinel through
// its four phases, whose fall ends the voyage; the credits roll, each
// confirms the results and the crew comes home. At every meeting point each
// machine must have gone the same way and hold the same replicated entities
// as the others, and at the end each must have met the same fight: every
// link (the clients' own one too) is proved, not only the host's.
//
// Minutes of real time: labelled e2e and voyage, out of the everyday runs.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../TourScripts.h"
#include "../voyage/RuinTour.h"
#include "OnlineTourKit.h"
#include "platform/online/ChildProcess.h"
#include "support/TestPaths.h"

namespace
{

using namespace std::chrono_literals;
using namespace e2e::tour;

const char* const kRuin = "DATA:DESTINATIONS/ICEFLOE/ICEFLOE_3_1.DESTINATION";
const char* const kOnlineRuinHome = "DATA:DESTINATIONS/START.DESTINATION";
const char* const kSentinel = "DATA:ENTITIES/ENEMIES/SENTINEL.ENTITY";

// The ruin's tour for one machine: its lines for the pads left out (each
// machine has its keyboard's player alone), and a meeting point of the
// test's after each of `points` ("sample <name>" lines of the tour).
std::string OnMachine(const std::string& tour, const std::vector<std::string>& points)
{
    std::string out;
    size_t at = 0;
    while (at < tour.size())
    {
        size_t end = tour.find('\n', at);
        end = end == std::string::npos ? tour.size() : end + 1;
        const std::string line = tour.substr(at, end - at);
        at = end;
        if (line.compare(0, 4, "pad ") == 0)
        {
            continue;
        }
        out += line;
        for (const std::string& point : points)
        {
            if (line == "sample " + point + "\n")
            {
                out += "sync at-" + point + "\n";
            }
        }
    }
    return out;
}

// One machine's play. `slot` 0 is the host. Each picks the fighter it shows
// after `slot` steps to the right; once all have picked the host sets sail
// for the ruin. In the ruin ("ruin") each plays the ruin's tour, meeting
// the others with the crew aboard the raft ("aboard"), at its court
// ("at-court"), the sentinel ("at-sentinel") and the credits ("at-credits"),
// and at home ("home") it leaves through the pause menu when the tour says.
std::string RuinScript(int slot)
{
    const bool host = slot == 0;
    std::string script = PickScript(slot, false);
    if (host)
    {
        script += "wait 0.5\nstart DATA:Destinations\\ICEFLOE\\ICEFLOE_3_1.DESTINATION\n";
    }
    script += "wait state InGame\nwait 3\nsync ruin\n";
    // The first slot's warrior stands by the lever: its machine alone
    // pulls it, once the test has met every machine at "aboard".
    script += OnMachine(ruin::RuinToHome(host), {"court", "sentinel", "credits"});
    return script + "sync home\nsync depart" + e2e::kKeyboardQuitsFromThePauseMenu + R"(
sync main-menu
press Down until focus ButtonExitToDesktop
press Enter
)";
}

// A word of a machine's watch line ("breaks=2" for "breaks"), or "".
std::string Watched(const Machine& machine, const std::string& key)
{
    const std::string word = " " + machine.watch;
    const size_t at = word.find(" " + key + "=");
    if (at == std::string::npos)
    {
        return "";
    }
    const size_t from = at + key.size() + 2;
    return word.substr(from, word.find(' ', from) - from);
}

class OnlineRuinTest : public ThreeMachineTour
{
protected:
    void Start()
    {
        // The sentinel's fight and the credits each take minutes of game
        // time: a wait ends a machine's run only once it has clearly
        // stalled. Each machine writes the census of what it made
        // (census-online-ruin-<name>.tsv).
        static const char* const kNames[] = {"host", "first", "second"};
        StartThree([](int slot) { return RuinScript(slot); },
                   [](int slot)
                   {
                       return std::vector<std::string>{
                           "--seed",    std::to_string(31 + slot),
                           "--timeout", "600",
                           "--census",  std::string("online-ruin-") + kNames[slot],
                           "--tour",    "ruin"};
                   });
    }
};

TEST_F(OnlineRuinTest, AHostAndTwoClientsCrossTheRuinBeatTheSentinelAndComeHome)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Meet("select"));
    Pass("select");
    ASSERT_TRUE(Meet("picked", [&] { return SameThreeCharacters(all); }));
    Pass("picked");

    // Sailed straight to the ruin: the same level on every machine, three
    // fighters in it.
    ASSERT_TRUE(Meet("ruin", [&] { return SameEntities(all, 3); }));
    for (const Machine* machine : all)
    {
        EXPECT_EQ(machine->destinations, (std::vector<std::string>{kRuin})) << machine->Told();
    }
    Pass("ruin");

    // Over the gate to the raft: each warrior on its own place aboard, and
    // the lever pulled only once every machine sees the whole crew there
    // and the raft still at its bank.
    ASSERT_TRUE(Meet("aboard"));
    for (const Machine* machine : all)
    {
        EXPECT_EQ(Watched(*machine, "raft"), "00") << machine->Told();
    }
    Pass("aboard");

    // Every machine in the court saw the turret broken and the raft carry
    // the crew over; then the sentinel, the same one everywhere.
    ASSERT_TRUE(Meet("at-court"));
    for (const Machine* machine : all)
    {
        EXPECT_EQ(Watched(*machine, "turret"), "11") << machine->Told();
        EXPECT_EQ(Watched(*machine, "raft"), "11") << machine->Told();
    }
    Pass("at-court");
    const auto sameSentinel = [&]
    {
        const std::set<std::string> one = HeldOf(*host, kSentinel);
        return one.size() == 1 &&
               std::all_of(all.begin(), all.end(),
                           [&](const Machine* m) { return HeldOf(*m, kSentinel) == one; });
    };
    ASSERT_TRUE(Meet("at-sentinel", sameSentinel)) << ToldByAll(all);
    Pass("at-sentinel");

    // The sentinel's fall ends the voyage: every machine fought it through
    // its four phases, saw its cannon break (the host's break, seen on each
    // machine as the recovery that follows it), hurt and fallen, and rolls
    // the credits.
    // The fight takes some three minutes of game time, which sanitised
    // programs on shared cores play at a fraction of real time.
    ASSERT_TRUE(Meet("at-credits", nullptr, 3 * kLegTime));
    for (const Machine* machine : all)
    {
        SCOPED_TRACE(machine->name);
        EXPECT_EQ(Watched(*machine, "phases"), "0123") << machine->Told();
        EXPECT_GE(std::stoi("0" + Watched(*machine, "breaks")), 1) << machine->Told();
        EXPECT_EQ(Watched(*machine, "sentinel"), "111") << machine->Told();
        EXPECT_EQ(Watched(*machine, "credits"), "1") << machine->Told();
    }
    Pass("at-credits");

    // Confirmed everywhere, the results take the crew home, where every
    // machine holds the same entities; on the way every machine showed the
    // same results.
    const auto sampled = [](const Machine& m)
    {
        const auto at = m.samples.find("results");
        return at == m.samples.end() ? std::string("(none)") : at->second;
    };
    ASSERT_TRUE(Meet("home", [&] { return SameEntities(all, 3); }));
    const std::vector<std::string> way = {"CharacterSelect", "DestinationAnnounce", "InGame",
                                          "Credits",         "VoyageEnd",           "InGame"};
    for (const Machine* machine : all)
    {
        SCOPED_TRACE(machine->name);
        EXPECT_EQ(machine->Way(), way) << machine->Told();
        EXPECT_EQ(machine->destinations, (std::vector<std::string>{kRuin, kOnlineRuinHome}))
            << machine->Told();
        EXPECT_EQ(Watched(*machine, "results"), "1") << machine->Told();
        EXPECT_EQ(machine->results, host->results) << machine->Told();
        EXPECT_EQ(sampled(*machine), sampled(*host)) << machine->Told();
        EXPECT_EQ(Count(sampled(*machine), ":"), 9u) << machine->Told();
    }
    EXPECT_FALSE(host->results.empty()) << host->Told();
    Pass("home");

    // Each leaves through the pause menu, the clients first, and every
    // machine ended well.
    for (Machine* machine : {second.get(), first.get(), host.get()})
    {
        for (const char* point : {"depart", "main-menu"})
        {
            machine->Go(point);
        }
        ASSERT_TRUE(WaitFor(all, [&] { return machine->ended; })) << Debrief(all);
        EXPECT_EQ(machine->states.back(), "Shutdown") << machine->Told();
    }
    ExpectCleanEnds(all);
    EXPECT_EQ(lobby->Stop(SIGTERM, 10s), 0);
}

} // namespace
