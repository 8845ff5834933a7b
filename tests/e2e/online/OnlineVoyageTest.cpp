// The voyage online across three processes, past the tutorial: the lobby
// service (fjlobby) on loopback, a host and two clients, each the whole
// program in a process of its own (fjplay) with its own preference folder
// and user, one keyboard player each. They meet at character select, the
// host sets sail, all three fight through the tutorial, the host takes the
// map to the shore, and all three walk ashore until the raid comes at them.
// At every meeting point each machine must have gone through the same
// states and hold the same replicated entities as the other two, so every
// link (the clients' own one too) is proved, not only the host's.
//
// Minutes of real time: labelled e2e and voyage, out of the everyday runs.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "OnlineTourKit.h"
#include "platform/online/ChildProcess.h"
#include "support/TestPaths.h"

namespace
{

using namespace std::chrono_literals;
using namespace e2e::tour;

const char* const kTutorial = "DATA:DESTINATIONS/START_TUTORIAL.DESTINATION";
const char* const kShore = "DATA:DESTINATIONS/ICEFLOE/ICEFLOE_ENTRANCE.DESTINATION";

// The raid's fighters about a machine's camera: the landing has none of
// these.
size_t Raiders(const Machine& machine)
{
    return Count(machine.inView, "ENEMIES/GRUNT.ENTITY") +
           Count(machine.inView, "ENEMIES/BRUTE.ENTITY");
}

// The same replicated entities about the camera on every machine, three players among them,
// and what `also` asks of the set.
bool SameEntities(const Machines& machines,
                  const std::function<bool(const Machine&)>& also = nullptr)
{
    const std::string& first = machines.front()->inView;
    return std::all_of(machines.begin(), machines.end(),
                       [&](const Machine* machine)
                       {
                           return machine->inView == first &&
                                  Count(machine->inView, "PLAYERS/") == 3 &&
                                  (!also || also(*machine));
                       });
}

// One machine's play. `slot` 0 is the host. Each picks the fighter it shows
// after `slot` steps to the right; the host's confirm sets sail. In the
// tutorial they walk right together (the host's player, in the training
// dummy's lane, steps a lane up first) and beat the grunts with light
// attacks until the map opens. On the map the host chooses the shore; all
// three land, walk right and keep walking into the raid.
std::string VoyageScript(int slot)
{
    const bool host = slot == 0;
    std::string script = PickScript(slot, host);
    script += "wait state InGame\nsync tutorial\nwait 2\n";
    if (host)
    {
        script += "down W\nhold D 0.4\nup W\n";
    }
    script += R"(hold D 8
repeat until state OverworldMap
press J 2
end
sync map
)";
    script += host ? "wait 1.5\npress Enter until state InGame\n" : "wait state InGame\n";
    script += R"(sync shore
wait 2
down D
sync wave
up D
sync leave
)";
    return script;
}

class OnlineVoyageTest : public ::testing::Test
{
protected:
    // Waits until every machine is at `point` and `also` holds, then checks
    // that all three went the same way.
    ::testing::AssertionResult Meet(const std::string& point,
                                    const std::function<bool()>& also = nullptr)
    {
        if (!WaitFor(all,
                     [&] { return (AllAt(all, point) && (!also || also())) || AnyEnded(all); }) ||
            AnyEnded(all))
        {
            return ::testing::AssertionFailure() << "at " << point << "\n" << Debrief(all);
        }
        for (const Machine* machine : all)
        {
            if (machine->Way() != all.front()->Way())
            {
                return ::testing::AssertionFailure()
                       << "at " << point << ", " << machine->name << " went another way\n"
                       << ToldByAll(all);
            }
        }
        return ::testing::AssertionSuccess();
    }
    void Pass(const std::string& point)
    {
        for (Machine* machine : all)
        {
            machine->Go(point);
        }
    }

    Machines all;
};

TEST_F(OnlineVoyageTest, AHostAndTwoClientsPlayTheTutorialSailToTheShoreAndMeetItsRaid)
{
    fjtest::ChildProcess lobby(fjtest::LobbyToolPath(), {"127.0.0.1", "0"});
    std::string line;
    ASSERT_TRUE(lobby.ReadUntil("fjlobby: listening on ", line, 60s));
    const std::string service = line.substr(std::string("fjlobby: listening on ").size());
    const auto start = Clock::now();
    std::vector<std::pair<std::string, Clock::duration>> legs;
    const auto lap = [&](const std::string& leg) { legs.emplace_back(leg, Clock::now() - start); };

    // The host makes the lobby before the clients look for one.
    Machine host("Astrid", VoyageScript(0), service, 76561197960268101ull);
    ASSERT_TRUE(WaitFor({&host}, [&] { return host.At("select") || host.ended; })) << host.Told();
    ASSERT_TRUE(host.At("select")) << host.Told();
    Machine first("Bjorn", VoyageScript(1), service, 76561197960268102ull);
    Machine second("Cecilie", VoyageScript(2), service, 76561197960268103ull);
    all = {&host, &first, &second};

    ASSERT_TRUE(Meet("select"));
    Pass("select");
    ASSERT_TRUE(Meet("picked", [&] { return SameThreeCharacters(all); }));
    Pass("picked");

    // The tutorial: the same level on every machine, three fighters in it.
    ASSERT_TRUE(Meet("tutorial", [&] { return SameEntities(all); }));
    lap("tutorial");
    Pass("tutorial");

    // The grunts beaten, the map opens on every machine; the same
    // destinations were entered everywhere.
    ASSERT_TRUE(Meet("map"));
    lap("map");
    for (const Machine* machine : all)
    {
        EXPECT_EQ(machine->destinations, std::vector<std::string>{kTutorial}) << machine->Told();
    }
    Pass("map");

    // The host chooses the shore; every machine lands there with the same
    // entities (the loot of the landing among them).
    ASSERT_TRUE(Meet("shore", [&] { return SameEntities(all); }));
    lap("shore");
    for (const Machine* machine : all)
    {
        EXPECT_EQ(machine->destinations, (std::vector<std::string>{kTutorial, kShore}))
            << machine->Told();
    }
    Pass("shore");

    // Ashore they walk into the raid's first wave, and every machine sees
    // the same raiders.
    ASSERT_TRUE(
        Meet("wave",
             [&] { return SameEntities(all, [](const Machine& m) { return Raiders(m) > 0; }); }));
    lap("wave");
    const std::vector<std::string> way = {"CharacterSelect", "InGame", "OverworldMap",
                                          "DestinationAnnounce", "InGame"};
    for (const Machine* machine : all)
    {
        EXPECT_EQ(machine->Way(), way) << machine->Told();
    }
    Pass("wave");

    // All leave, the clients first.
    for (Machine* machine : {&second, &first, &host})
    {
        machine->Go("leave");
        ASSERT_TRUE(WaitFor(all, [&] { return machine->ended; })) << Debrief(all);
    }
    ExpectCleanEnds(all);
    EXPECT_EQ(lobby.Stop(SIGTERM, 10s), 0);
    lap("done");
    for (const auto& [leg, at] : legs)
    {
        std::printf(
            "%s after %llds\n", leg.c_str(),
            static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(at).count()));
    }
}

} // namespace
