// The game online across three processes, as three players on three
// machines would play it: the lobby service (fjlobby), a host and two
// clients, each the whole program in a process of its own (fjplay). The host
// finds no lobby and makes one through the menus; the clients find it
// through the same menus. They meet, pick, play on past the network's
// time-outs, and one leaves while the other two play on.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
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

// The packet faults every machine's sends cross, and the seed they are
// drawn from.
struct Faults
{
    const char* loss = "0";
    const char* duplicate = "0";
    const char* jitterMs = "0";
};

std::vector<std::string> FaultOptions(const Faults& faults, uint32_t seed)
{
    return {"--loss",      faults.loss,     "--duplicate", faults.duplicate,
            "--jitter-ms", faults.jitterMs, "--seed",      std::to_string(seed)};
}

// The same replicated entities on every machine, at least `players` of them
// player characters.
bool SameEveryEntity(const Machines& machines, size_t players)
{
    const std::string& first = machines.front()->entities;
    return std::all_of(machines.begin(), machines.end(),
                       [&](const Machine* machine) {
                           return machine->entities == first &&
                                  Count(machine->entities, "PLAYERS/") >= players;
                       });
}

// Up to the character screen and the pick, then into the game. With `playSeconds`, it plays on that
// long, and the host looks at its crew in the host options ("played"); with `afterSeconds` as well,
// that much longer again ("after"). Then it waits to be told to leave.
std::string Script(int turns, bool host, int playSeconds, int afterSeconds)
{
    std::string script = PickScript(turns, host) + "wait state InGame\nsync ingame\n";
    if (playSeconds > 0)
    {
        script += "wait " + std::to_string(playSeconds) + "\n";
        script += (host ? e2e::kHostLooksAtTheCrew : std::string()) + "sync played\n";
    }
    if (afterSeconds > 0)
    {
        script += "wait " + std::to_string(afterSeconds) + "\nsync after\n";
    }
    return script + "sync leave\n";
}

// With `census`, each machine also writes the census of what it made and
// ran, for the check of the tours together (census-<census>-<machine>.tsv).
void PlayShortForm(const Faults& faults, bool oneLeavesEarly, const char* census = nullptr)
{
    auto options = [&](uint32_t seed, const char* machine)
    {
        std::vector<std::string> own = FaultOptions(faults, seed);
        if (census != nullptr)
        {
            own.insert(own.end(), {"--census", std::string(census) + "-" + machine});
        }
        return own;
    };
    fjtest::ChildProcess lobby(fjtest::LobbyToolPath(), {"127.0.0.1", "0"});
    std::string line;
    ASSERT_TRUE(lobby.ReadUntil("fjlobby: listening on ", line, 60s));
    const std::string service = line.substr(std::string("fjlobby: listening on ").size());

    const auto start = Clock::now();
    // Past the time-outs of silence (20 s) and of a peer's ticket (30 s).
    const int play = oneLeavesEarly ? 35 : 0;
    // Past the silence after the leaver's last datagram.
    const int after = oneLeavesEarly ? 25 : 0;
    Machine host("Astrid", Script(0, true, play, after), service, 76561197960268001ull,
                 options(11, "host"));
    ASSERT_TRUE(WaitFor({&host}, [&] { return host.At("select") || host.ended; })) << host.Told();
    ASSERT_TRUE(host.At("select")) << host.Told();

    Machine first("Bjorn", Script(1, false, play, after), service, 76561197960268002ull,
                  options(12, "first"));
    Machine second("Cecilie", Script(2, false, play, 0), service, 76561197960268003ull,
                   options(13, "second"));
    const Machines all = {&host, &first, &second};
    // Every machine agrees with the others all the way.
    AgreementFeed agreement(all, ToleranceFor(options(11, "host")));
    auto allAt = [&](const std::string& point) { return AllAt(all, point); };
    auto anyEnded = [&] { return AnyEnded(all); };
    ASSERT_TRUE(WaitFor(all, [&] { return allAt("select") || anyEnded(); }) && !anyEnded())
        << Debrief(all);
    for (Machine* machine : all)
    {
        machine->Go("select");
    }

    // Every machine sees the three picks, its own and the other two.
    ASSERT_TRUE(
        WaitFor(all, [&] { return (allAt("picked") && SameThreeCharacters(all)) || anyEnded(); }) &&
        !anyEnded())
        << Debrief(all);
    for (Machine* machine : all)
    {
        machine->Go("picked");
    }

    // The host starts the voyage; the clients follow it into the game, and
    // every machine comes to hold the same entities, three players among them.
    ASSERT_TRUE(WaitFor(all, [&] { return allAt("ingame") || anyEnded(); }) && !anyEnded())
        << Debrief(all);
    ASSERT_TRUE(WaitFor(all, [&] { return SameEveryEntity(all, 3) || anyEnded(); }) && !anyEnded())
        << Debrief(all);
    const std::vector<std::string> hostWay = host.Way();
    EXPECT_EQ(first.Way(), hostWay) << ToldByAll(all);
    EXPECT_EQ(second.Way(), hostWay) << ToldByAll(all);
    const auto inGame = Clock::now();

    if (oneLeavesEarly)
    {
        // All three play on past the time-outs, every link (the clients' own
        // too: each sees the other's fighter from the other itself) holding.
        for (Machine* machine : all)
        {
            machine->Go("ingame");
        }
        ASSERT_TRUE(
            WaitFor(all,
                    [&] { return (allAt("played") && SameEveryEntity(all, 3)) || anyEnded(); }) &&
            !anyEnded())
            << Debrief(all);
        for (Machine* machine : all)
        {
            EXPECT_EQ(machine->SubState(), "InGame") << machine->Told();
        }

        // The second client closes its window; the host and the first client
        // play on, still together and with the same entities (the leaver's
        // fighter gone from both: the host keeps a leaver's shared entities,
        // but not its players' fighters).
        second.Go("played");
        second.Go("leave");
        ASSERT_TRUE(WaitFor(all, [&] { return second.ended; })) << Debrief(all);
        const Machines staying = {&host, &first};
        for (Machine* machine : staying)
        {
            machine->Go("played");
        }
        ASSERT_TRUE(WaitFor(staying,
                            [&]
                            {
                                return (host.At("after") && first.At("after") &&
                                        SameEveryEntity(staying, 2)) ||
                                       host.ended || first.ended;
                            }) &&
                    !host.ended && !first.ended)
            << Debrief(all);
        for (Machine* machine : staying)
        {
            EXPECT_EQ(machine->SubState(), "InGame") << machine->Told();
        }
    }

    // The rest leave, the clients first.
    for (Machine* machine : {&second, &first, &host})
    {
        if (machine->ended)
        {
            continue;
        }
        for (const char* point : {"ingame", "played", "after", "leave"})
        {
            machine->Go(point);
        }
        ASSERT_TRUE(WaitFor(all, [&] { return machine->ended; })) << machine->Told();
    }
    ExpectCleanEnds(all);
    EXPECT_EQ(lobby.Stop(SIGTERM, 10s), 0);
    const auto seconds = [](Clock::duration d)
    { return std::chrono::duration_cast<std::chrono::seconds>(d).count(); };
    std::printf("in game together after %llds, done after %llds\n",
                static_cast<long long>(seconds(inGame - start)),
                static_cast<long long>(seconds(Clock::now() - start)));
}

TEST(OnlineTourTest, AHostAndTwoClientsMeetPlayAndOneLeavesWhileTheOthersPlayOn)
{
    PlayShortForm(Faults{}, true, "online-home");
}

// A quarter of the datagrams lost, a quarter of the rest doubled, up to
// 100 ms of jitter on every machine's sends: the same tour, with every
// handshake, ticket and message crossing a link that loses, doubles and
// reorders them.
TEST(OnlineTourTest, UnderLossDuplicationAndJitterOneClientLeavesAndTheOthersPlayOn)
{
    PlayShortForm(Faults{"0.25", "0.25", "100"}, true);
}

} // namespace
