// The voyage online across three processes: the lobby service (fjlobby) on
// loopback, a host and two clients, each the whole program in a process of
// its own (fjplay) with its own preference folder and user, one keyboard
// player each. They meet at character select, the host sets sail, all three
// fight through the tutorial, the host takes the map to the shore, all three
// walk ashore into the raid and fight it round after round until its
// raiders and its brute are beaten and the crab rises in its arena. At every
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
const char* const kBrute = "DATA:ENEMIES/BRUTE.ENTITY";
const char* const kCrab = "CRABBOSS.ENTITY";

// The raid's fighters about a machine's camera: the landing has none of
// these.
size_t Raiders(const Machine& machine)
{
    return Count(machine.inView, "ENEMIES/GRUNT.ENTITY") +
           Count(machine.inView, "ENEMIES/BRUTE.ENTITY");
}

// The same replicated entities about the camera on every machine, `players`
// player characters among them, and what `also` asks of the set.
bool SameEntities(const Machines& machines, size_t players,
                  const std::function<bool(const Machine&)>& also = nullptr)
{
    const std::string& first = machines.front()->inView;
    return std::all_of(machines.begin(), machines.end(),
                       [&](const Machine* machine)
                       {
                           return machine->inView == first &&
                                  Count(machine->inView, "PLAYERS/") == players &&
                                  (!also || also(*machine));
                       });
}

// The keyboard's light blow (J), a chain of three of them (the third knocks
// down), and one round of a fight: a step on to the right and a chain, a
// turn to the left and a chain, a turn back and a chain, then a jump (K)
// over whatever sweeps the ground.
const std::string kStrike = "down J\nwait 0.15\nup J\n";
const std::string kChain = kStrike + "wait 0.2\n" + kStrike + "wait 0.2\n" + kStrike + "wait 0.3\n";
const std::string kFightRound =
    "hold D 1.2\n" + kChain + "hold A 0.1\n" + kChain + "hold D 0.1\n" + kChain + "hold K 1\n";

// How a machine leaves once the tour is done with it.
enum class Leaving
{
    // At the end, when the tour passes "leave": the window is closed.
    AtTheEnd,
    // Mid-fight, when the tour passes "quit": through the pause menu's quit
    // back to the main menu, and from there out through its exit.
    MidFight,
};

// One machine's play. `slot` 0 is the host. Each picks the fighter it shows
// after `slot` steps to the right; the host's confirm sets sail. In the
// tutorial they walk right together (the host's player, in the training
// dummy's lane, steps a lane up first) and beat the grunts with light
// attacks until the map opens. On the map the host chooses the shore; all
// three land, walk right into the raid ("wave") and fight round after round
// until the tour, seeing the crab risen on every machine, passes "crab".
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
)";
    if (leaving == Leaving::MidFight)
    {
        return script + "repeat until sync quit\n" + kFightRound + R"(end
press Escape until screen InGameMenuOptions
press Down until focus ButtonQuit
press Enter
wait focus ButtonNo
press Left until focus ButtonYes
press Enter
wait state MainMenu
sync home
press Down until focus ButtonExitToDesktop
press Enter
)";
    }
    return script + "repeat until sync crab\n" + kFightRound + "end\nsync leave\n";
}

class OnlineVoyageTest : public ::testing::Test
{
protected:
    // The lobby service, then the host, and once it has made its lobby the
    // two clients, with `options` (packet faults) each and the way each
    // leaves.
    void Start(const std::vector<std::string>& options, Leaving secondLeaves)
    {
        m_lobby = std::make_unique<fjtest::ChildProcess>(
            fjtest::LobbyToolPath(), std::vector<std::string>{"127.0.0.1", "0"});
        std::string line;
        ASSERT_TRUE(m_lobby->ReadUntil("fjlobby: listening on ", line, 60s));
        const std::string service = line.substr(std::string("fjlobby: listening on ").size());
        m_start = Clock::now();
        // Each machine draws its packet faults from a seed of its own.
        const auto with = [&](int seed)
        {
            std::vector<std::string> own = options;
            own.insert(own.end(), {"--seed", std::to_string(seed)});
            return own;
        };
        host = std::make_unique<Machine>("Astrid", VoyageScript(0, Leaving::AtTheEnd), service,
                                         76561197960268101ull, with(21));
        ASSERT_TRUE(WaitFor({host.get()}, [&] { return host->At("select") || host->ended; }))
            << host->Told();
        ASSERT_TRUE(host->At("select")) << host->Told();
        first = std::make_unique<Machine>("Bjorn", VoyageScript(1, Leaving::AtTheEnd), service,
                                          76561197960268102ull, with(22));
        second = std::make_unique<Machine>("Cecilie", VoyageScript(2, secondLeaves), service,
                                           76561197960268103ull, with(23));
        all = {host.get(), first.get(), second.get()};
    }

    // Waits until every machine of `machines` is at `point` and `also`
    // holds, then checks that they all went the same way.
    ::testing::AssertionResult Meet(const Machines& machines, const std::string& point,
                                    const std::function<bool()>& also = nullptr)
    {
        if (!WaitFor(machines,
                     [&] {
                         return (AllAt(machines, point) && (!also || also())) || AnyEnded(machines);
                     }) ||
            AnyEnded(machines))
        {
            return ::testing::AssertionFailure() << "at " << point << "\n" << Debrief(all);
        }
        for (const Machine* machine : machines)
        {
            if (machine->Way() != machines.front()->Way())
            {
                return ::testing::AssertionFailure()
                       << "at " << point << ", " << machine->name << " went another way\n"
                       << ToldByAll(all);
            }
        }
        m_legs.emplace_back(point, Clock::now() - m_start);
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult Meet(const std::string& point,
                                    const std::function<bool()>& also = nullptr)
    {
        return Meet(all, point, also);
    }
    void Pass(const Machines& machines, const std::string& point)
    {
        for (Machine* machine : machines)
        {
            machine->Go(point);
        }
    }
    void Pass(const std::string& point) { Pass(all, point); }

    // From character select to the raid's first wave, every machine seeing
    // the same at each meeting point.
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

        // The grunts beaten, the map opens on every machine; the same
        // destinations were entered everywhere.
        ASSERT_TRUE(Meet("map"));
        for (const Machine* machine : all)
        {
            EXPECT_EQ(machine->destinations, std::vector<std::string>{kTutorial})
                << machine->Told();
        }
        Pass("map");

        // The host chooses the shore; every machine lands there with the
        // same entities (the loot of the landing among them).
        ASSERT_TRUE(Meet("shore", [&] { return SameEntities(all, 3); }));
        for (const Machine* machine : all)
        {
            EXPECT_EQ(machine->destinations, (std::vector<std::string>{kTutorial, kShore}))
                << machine->Told();
        }
        Pass("shore");

        // Ashore they walk into the raid's first wave, and every machine
        // sees the same raiders.
        ASSERT_TRUE(Meet(
            "wave",
            [&] { return SameEntities(all, 3, [](const Machine& m) { return Raiders(m) > 0; }); }));
        const std::vector<std::string> way = {"CharacterSelect", "InGame", "OverworldMap",
                                              "DestinationAnnounce", "InGame"};
        for (const Machine* machine : all)
        {
            EXPECT_EQ(machine->Way(), way) << machine->Told();
        }
        Pass("wave");
    }

    // The raid beaten: every machine of `machines` has held the brute, sees
    // no raider left about its camera, and holds the risen crab, the same
    // entities everywhere with `players` fighters among them.
    ::testing::AssertionResult MeetTheCrab(const Machines& machines, size_t players)
    {
        return Meet(machines, "crab",
                    [&]
                    {
                        return SameEntities(machines, players,
                                            [](const Machine& m) {
                                                return m.held.count(kBrute) != 0 &&
                                                       Raiders(m) == 0 &&
                                                       Count(m.inView, kCrab) == 1;
                                            });
                    });
    }

    // The rest leave, the clients first, and every machine ended well.
    void LeaveAndEnd()
    {
        for (Machine* machine : {second.get(), first.get(), host.get()})
        {
            if (machine->ended)
            {
                continue;
            }
            machine->Go("crab");
            machine->Go("leave");
            ASSERT_TRUE(WaitFor(all, [&] { return machine->ended; })) << Debrief(all);
        }
        ExpectCleanEnds(all);
        EXPECT_EQ(m_lobby->Stop(SIGTERM, 10s), 0);
        m_legs.emplace_back("done", Clock::now() - m_start);
    }

    void TearDown() override
    {
        if (!all.empty() &&
            !std::all_of(all.begin(), all.end(), [](const Machine* m) { return m->ended; }))
        {
            Debrief(all);
        }
        for (const auto& [leg, at] : m_legs)
        {
            std::printf("%s after %llds\n", leg.c_str(),
                        static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::seconds>(at).count()));
        }
    }

    std::unique_ptr<Machine> host;
    std::unique_ptr<Machine> first;
    std::unique_ptr<Machine> second;
    Machines all;

private:
    std::unique_ptr<fjtest::ChildProcess> m_lobby;
    Clock::time_point m_start;
    std::vector<std::pair<std::string, Clock::duration>> m_legs;
};

TEST_F(OnlineVoyageTest, AHostAndTwoClientsSailToTheShoreAndBeatItsRaid)
{
    ASSERT_NO_FATAL_FAILURE(Start({}, Leaving::AtTheEnd));
    ASSERT_NO_FATAL_FAILURE(SailToTheRaid());
    ASSERT_TRUE(MeetTheCrab(all, 3));
    LeaveAndEnd();
}

// The second client quits through the pause menu in the thick of the raid
// and leaves the program from the main menu; the host and the first client
// fight on, holding the same entities, until the crab rises for both.
TEST_F(OnlineVoyageTest, AClientQuitsMidFightAndTheOtherTwoBeatTheRaid)
{
    ASSERT_NO_FATAL_FAILURE(Start({}, Leaving::MidFight));
    ASSERT_NO_FATAL_FAILURE(SailToTheRaid());
    second->Go("quit");
    ASSERT_TRUE(Meet({second.get()}, "home"));
    EXPECT_EQ(second->SubState(), "MainMenu") << second->Told();
    second->Go("home");
    ASSERT_TRUE(WaitFor(all, [&] { return second->ended; })) << Debrief(all);

    const Machines staying = {host.get(), first.get()};
    ASSERT_TRUE(MeetTheCrab(staying, 3));
    for (const Machine* machine : staying)
    {
        EXPECT_EQ(machine->SubState(), "InGame") << machine->Told();
    }
    LeaveAndEnd();
}

// A quarter of the datagrams lost, a quarter of the rest doubled, up to
// 100 ms of jitter on every machine's sends, through the same voyage.
TEST_F(OnlineVoyageTest, UnderLossDuplicationAndJitterTheThreeSailToTheShoreAndBeatItsRaid)
{
    const std::vector<std::string> faults = {"--loss", "0.25",        "--duplicate",
                                             "0.25",   "--jitter-ms", "100"};
    ASSERT_NO_FATAL_FAILURE(Start(faults, Leaving::AtTheEnd));
    ASSERT_NO_FATAL_FAILURE(SailToTheRaid());
    ASSERT_TRUE(MeetTheCrab(all, 3));
    LeaveAndEnd();
}

} // namespace
