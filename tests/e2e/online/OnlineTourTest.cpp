// The game online across three processes, as three players on three
// machines would play it: the lobby service (fjlobby) on loopback, a host and
// two clients, each the whole program in a process of its own (fjplay) with
// its own preference folder and user, on its own test clock as fast as it
// runs. The host finds no lobby and makes one through the menus; the clients
// find it through the same menus. The test steers them only at meeting
// points, and waits on what they report, never on a fixed time.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/online/ChildProcess.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace
{

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Real time for one leg of the tour. Three sanitised programs on two shared
// cores run their game time at a fraction of real time; these bounds only
// end a run that has stalled.
constexpr auto kLegTime = 600s;

std::string PlayToolPath()
{
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    return (folder / "fjplay").string();
}

struct Faults
{
    const char* loss = "0";
    const char* duplicate = "0";
    const char* jitterMs = "0";
};

// One game process and what it has said.
class Machine
{
public:
    Machine(const std::string& name, const std::string& script, const std::string& service,
            uint64_t userId, const Faults& faults, uint32_t seed)
        : name(name)
    {
        const std::string path = m_folder.File("script.txt");
        std::ofstream(path) << script;
        m_process = std::make_unique<fjtest::ChildProcess>(
            PlayToolPath(), std::vector<std::string>{"--script",
                                                     path,
                                                     "--service",
                                                     service,
                                                     "--user-id",
                                                     std::to_string(userId),
                                                     "--name",
                                                     name,
                                                     "--loss",
                                                     faults.loss,
                                                     "--duplicate",
                                                     faults.duplicate,
                                                     "--jitter-ms",
                                                     faults.jitterMs,
                                                     "--seed",
                                                     std::to_string(seed),
                                                     "--",
                                                     "-gpu",
                                                     "recording",
                                                     "-loglevel",
                                                     "1"});
    }

    // Takes in whatever it has said, waiting up to `wait` for the first line.
    void Read(std::chrono::milliseconds wait)
    {
        std::string line;
        while (!ended && m_process->ReadLine(line, wait))
        {
            wait = 0ms;
            if (std::getenv("FJ_TOUR_ECHO") != nullptr)
            {
                std::fprintf(stderr, "%s: %s\n", name.c_str(), line.c_str());
            }
            Take(line);
        }
        // A process that died without a word (a crash) has ended too.
        if (!ended && !m_process->IsRunning())
        {
            while (!ended && m_process->ReadLine(line, 1000ms))
            {
                Take(line);
            }
        }
        if (!ended && !m_process->IsRunning())
        {
            ended = true;
            failure = "ended without a word, status " + std::to_string(m_process->Stop(0, 0ms));
        }
    }

    void Tell(const std::string& line) { m_process->WriteLine(line); }
    // Passes the script's meeting point.
    void Go(const std::string& point) { Tell("go " + point); }
    // The status the process ended with, once it has said so.
    int Reap() { return m_process->Stop(0, 60s); }

    bool At(const std::string& point) const { return syncs.count(point) != 0; }
    // The session's current sub-state ("InGame"), or the state outside it.
    std::string SubState() const
    {
        const std::string& last = states.empty() ? std::string() : states.back();
        const size_t slash = last.find('/');
        return slash == std::string::npos ? last : last.substr(slash + 1);
    }
    // The session's sub-states from the first `from` on, repeats of one
    // left out.
    std::vector<std::string> SubStatesFrom(const std::string& from) const
    {
        std::vector<std::string> out;
        bool on = false;
        for (const std::string& state : states)
        {
            const size_t slash = state.find('/');
            const std::string sub = slash == std::string::npos ? state : state.substr(slash + 1);
            on = on || sub == from;
            if (on && (out.empty() || out.back() != sub))
            {
                out.push_back(sub);
            }
        }
        return out;
    }
    int Players() const
    {
        int count = 0;
        for (size_t at = entities.find("PLAYERS/"); at != std::string::npos;
             at = entities.find("PLAYERS/", at + 1))
        {
            ++count;
        }
        return count;
    }
    std::string Told() const
    {
        std::string text = name + ":";
        for (const std::string& state : states)
        {
            text += " " + state;
        }
        text += "\n  slots " + slots + "\n  entities " + entities;
        for (const std::string& line : trouble)
        {
            text += "\n  trouble " + line;
        }
        if (!failure.empty())
        {
            text += "\n  failure " + failure;
        }
        for (const std::string& line : tail)
        {
            text += "\n  tail " + line;
        }
        return text;
    }

    std::string name;
    std::vector<std::string> states;
    std::string slots;
    std::string entities;
    std::set<std::string> syncs;
    std::vector<std::string> trouble;
    std::vector<std::string> tail;
    std::string failure;
    int exitStatus = -1;
    bool ended = false;

private:
    void Take(const std::string& line)
    {
        const size_t space = line.find(' ');
        const std::string verb = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (verb == "state")
        {
            states.push_back(rest);
        }
        else if (verb == "slots")
        {
            slots = rest;
        }
        else if (verb == "entities")
        {
            entities = rest;
        }
        else if (verb == "sync")
        {
            syncs.insert(rest);
        }
        else if (verb == "trouble")
        {
            trouble.push_back(rest);
        }
        else if (verb == "tail")
        {
            tail.push_back(rest);
        }
        else if (verb == "failure")
        {
            failure = rest;
        }
        else if (verb == "exit")
        {
            exitStatus = std::stoi(rest);
            ended = true;
        }
    }

    fjtest::TempDir m_folder;
    std::unique_ptr<fjtest::ChildProcess> m_process;
};

// Reads from every machine until `done` holds; false after kLegTime, or
// when a machine ends that was not asked to.
bool WaitFor(const std::vector<Machine*>& machines, const std::function<bool()>& done)
{
    const auto deadline = Clock::now() + kLegTime;
    while (!done())
    {
        if (Clock::now() > deadline)
        {
            return false;
        }
        for (Machine* machine : machines)
        {
            machine->Read(10ms);
        }
    }
    return true;
}

std::string ToldByAll(const std::vector<Machine*>& machines)
{
    std::string text;
    for (const Machine* machine : machines)
    {
        text += machine->Told() + "\n";
    }
    return text;
}

// For a leg that failed: every machine still running closes its window, and
// tells the end of its log (cut short, its script fails), then all it said.
std::string Debrief(const std::vector<Machine*>& machines)
{
    for (Machine* machine : machines)
    {
        machine->Tell("quit");
    }
    WaitFor(machines,
            [&]
            {
                return std::all_of(machines.begin(), machines.end(),
                                   [](const Machine* machine) { return machine->ended; });
            });
    return ToldByAll(machines);
}

// Three players, and the same three characters on every machine.
bool SameThreeCharacters(const std::vector<Machine*>& machines)
{
    const std::string& first = machines.front()->slots;
    std::istringstream words(first);
    std::set<std::string> characters;
    for (std::string word; words >> word;)
    {
        if (word == "-" || word == "?")
        {
            return false;
        }
        characters.insert(word);
    }
    return characters.size() == 3 &&
           std::all_of(machines.begin(), machines.end(),
                       [&](const Machine* machine) { return machine->slots == first; });
}

// The same replicated entities on every machine, at least `players` of them
// player characters.
bool SameEntities(const std::vector<Machine*>& machines, int players)
{
    const std::string& first = machines.front()->entities;
    return std::all_of(machines.begin(), machines.end(),
                       [&](const Machine* machine)
                       { return machine->entities == first && machine->Players() >= players; });
}

// Up to the character screen, where every machine waits for the others;
// then each takes the fighter it shows after `turns` steps to the right and
// goes into the game. With `playSeconds`, it plays on that long ("played");
// with `afterSeconds` as well, that much longer again ("after"). Then it
// waits to be told to leave.
std::string Script(int turns, bool host, int playSeconds, int afterSeconds)
{
    std::string script = R"(
wait state MainMenu
press Enter until screen MainMenuOptions
press Down
press Enter until screen MainMenuOnlineSteam
# Quick match: the host finds no lobby and makes one; the clients find it.
press Enter
wait state CharacterSelect
sync select
wait 1
)";
    for (int i = 0; i < turns; ++i)
    {
        script += "press Right\nwait 0.5\n";
    }
    script += "press Enter\nsync picked\n";
    if (host)
    {
        // Everyone has a fighter: the host's confirm starts the voyage.
        script += "wait 0.5\npress Enter\n";
    }
    script += "wait state InGame\nsync ingame\n";
    if (playSeconds > 0)
    {
        script += "wait " + std::to_string(playSeconds) + "\nsync played\n";
    }
    if (afterSeconds > 0)
    {
        script += "wait " + std::to_string(afterSeconds) + "\nsync after\n";
    }
    return script + "sync leave\n";
}

void PlayShortForm(const Faults& faults, bool oneLeavesEarly)
{
    fjtest::ChildProcess lobby(fjtest::LobbyToolPath(), {"127.0.0.1", "0"});
    std::string line;
    ASSERT_TRUE(lobby.ReadUntil("fjlobby: listening on ", line, 60s));
    const std::string service = line.substr(std::string("fjlobby: listening on ").size());

    const auto start = Clock::now();
    // Past the time-outs of silence (20 s) and of a peer's ticket (30 s).
    const int play = oneLeavesEarly ? 35 : 0;
    // Past the silence after the leaver's last datagram.
    const int after = oneLeavesEarly ? 25 : 0;
    Machine host("Astrid", Script(0, true, play, after), service, 76561197960268001ull, faults, 11);
    ASSERT_TRUE(WaitFor({&host}, [&] { return host.At("select") || host.ended; })) << host.Told();
    ASSERT_TRUE(host.At("select")) << host.Told();

    Machine first("Bjorn", Script(1, false, play, after), service, 76561197960268002ull, faults,
                  12);
    Machine second("Cecilie", Script(2, false, play, 0), service, 76561197960268003ull, faults, 13);
    const std::vector<Machine*> all = {&host, &first, &second};
    auto allAt = [&](const std::string& point)
    {
        return std::all_of(all.begin(), all.end(),
                           [&](const Machine* machine) { return machine->At(point); });
    };
    auto anyEnded = [&]
    {
        return std::any_of(all.begin(), all.end(),
                           [](const Machine* machine) { return machine->ended; });
    };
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
    ASSERT_TRUE(WaitFor(all, [&] { return SameEntities(all, 3) || anyEnded(); }) && !anyEnded())
        << Debrief(all);
    const std::vector<std::string> hostWay = host.SubStatesFrom("CharacterSelect");
    EXPECT_EQ(first.SubStatesFrom("CharacterSelect"), hostWay) << ToldByAll(all);
    EXPECT_EQ(second.SubStatesFrom("CharacterSelect"), hostWay) << ToldByAll(all);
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
            WaitFor(all, [&] { return (allAt("played") && SameEntities(all, 3)) || anyEnded(); }) &&
            !anyEnded())
            << Debrief(all);
        for (Machine* machine : all)
        {
            EXPECT_EQ(machine->SubState(), "InGame") << machine->Told();
        }

        // The second client closes its window; the host and the first client
        // play on, still together and with the same entities (the host keeps
        // the leaver's fighter, as it keeps every shared entity of a peer
        // that left).
        second.Go("played");
        second.Go("leave");
        ASSERT_TRUE(WaitFor(all, [&] { return second.ended; })) << Debrief(all);
        const std::vector<Machine*> staying = {&host, &first};
        for (Machine* machine : staying)
        {
            machine->Go("played");
        }
        ASSERT_TRUE(WaitFor(staying,
                            [&]
                            {
                                return (host.At("after") && first.At("after") &&
                                        SameEntities(staying, 2)) ||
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
    for (Machine* machine : all)
    {
        SCOPED_TRACE(machine->name);
        EXPECT_EQ(machine->Reap(), 0) << machine->Told();
        EXPECT_EQ(machine->exitStatus, 0);
        EXPECT_EQ(machine->failure, "");
        EXPECT_TRUE(machine->trouble.empty()) << machine->Told();
    }
    EXPECT_EQ(lobby.Stop(SIGTERM, 10s), 0);
    const auto seconds = [](Clock::duration d)
    { return std::chrono::duration_cast<std::chrono::seconds>(d).count(); };
    std::printf("in game together after %llds, done after %llds\n",
                static_cast<long long>(seconds(inGame - start)),
                static_cast<long long>(seconds(Clock::now() - start)));
}

TEST(OnlineTourTest, AHostAndTwoClientsMeetPlayAndOneLeavesWhileTheOthersPlayOn)
{
    PlayShortForm(Faults{}, true);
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
