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

// Real time for one leg. Three sanitised programs on shared cores run their
// game time at a fraction of real time; this only ends a stalled run.
constexpr auto kLegTime = 600s;

const char* const kTutorial = "DATA:DESTINATIONS/START_TUTORIAL.DESTINATION";
const char* const kShore = "DATA:DESTINATIONS/ICEFLOE/ICEFLOE_ENTRANCE.DESTINATION";

std::string PlayToolPath()
{
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    return (folder / "fjplay").string();
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    {
        ++count;
    }
    return count;
}

// One game process and what it has told.
class Machine
{
public:
    Machine(const std::string& name, const std::string& script, const std::string& service,
            uint64_t userId)
        : name(name)
    {
        const std::string path = m_folder.File("script.txt");
        std::ofstream(path) << script;
        m_process = std::make_unique<fjtest::ChildProcess>(
            PlayToolPath(),
            std::vector<std::string>{"--script", path, "--service", service, "--user-id",
                                     std::to_string(userId), "--name", name, "--", "-gpu",
                                     "recording", "-loglevel", "1"});
    }

    // Takes in whatever it has told, waiting up to `wait` for the first line.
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
    void Go(const std::string& point) { Tell("go " + point); }
    int Reap() { return m_process->Stop(0, 60s); }
    bool At(const std::string& point) const { return syncs.count(point) != 0; }

    // The session's sub-states from CharacterSelect on, repeats of one left
    // out: the way this machine went.
    std::vector<std::string> Way() const
    {
        std::vector<std::string> out;
        bool on = false;
        for (const std::string& state : states)
        {
            const size_t slash = state.find('/');
            const std::string sub = slash == std::string::npos ? state : state.substr(slash + 1);
            on = on || sub == "CharacterSelect";
            if (on && (out.empty() || out.back() != sub))
            {
                out.push_back(sub);
            }
        }
        return out;
    }
    size_t Players() const { return Count(inView, "PLAYERS/"); }
    // The raid's fighters: the landing has none of these.
    size_t Raiders() const
    {
        return Count(inView, "ENEMIES/GRUNT.ENTITY") + Count(inView, "ENEMIES/BRUTE.ENTITY");
    }

    std::string Told() const
    {
        std::string text = name + ":";
        for (const std::string& state : states)
        {
            text += " " + state;
        }
        for (const std::string& destination : destinations)
        {
            text += "\n  destination " + destination;
        }
        text += "\n  in view " + inView;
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
    std::vector<std::string> destinations;
    std::string slots;
    // The replicated entities about the camera: the host sends its peers
    // only those, so one left far behind stays on the host alone.
    std::string inView;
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
        else if (verb == "destination")
        {
            destinations.push_back(rest);
        }
        else if (verb == "slots")
        {
            slots = rest;
        }
        else if (verb == "inview")
        {
            inView = rest;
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

using Machines = std::vector<Machine*>;

// Reads from every machine until `done` holds; false after kLegTime.
bool WaitFor(const Machines& machines, const std::function<bool()>& done)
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

std::string ToldByAll(const Machines& machines)
{
    std::string text;
    for (const Machine* machine : machines)
    {
        text += machine->Told() + "\n";
    }
    return text;
}

// For a leg that failed: every machine still running closes its window and
// tells the end of its log; then all they told.
std::string Debrief(const Machines& machines)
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

// Three players with three different characters, seen alike everywhere.
bool SameThreeCharacters(const Machines& machines)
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

// The same replicated entities about the camera on every machine, three players among them,
// and what `also` asks of the set.
bool SameEntities(const Machines& machines,
                  const std::function<bool(const Machine&)>& also = nullptr)
{
    const std::string& first = machines.front()->inView;
    return std::all_of(machines.begin(), machines.end(),
                       [&](const Machine* machine) {
                           return machine->inView == first && machine->Players() == 3 &&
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
    std::string script = R"(
wait state MainMenu
press Enter until screen MainMenuOptions
press Down
press Enter until screen MainMenuOnlineSteam
press Enter
wait state CharacterSelect
sync select
wait 1
)";
    for (int i = 0; i < slot; ++i)
    {
        script += "press Right\nwait 0.5\n";
    }
    script += "press Enter\nsync picked\n";
    const bool host = slot == 0;
    if (host)
    {
        script += "wait 0.5\npress Enter\n";
    }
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
    bool AllAt(const std::string& point) const
    {
        return std::all_of(all.begin(), all.end(),
                           [&](const Machine* machine) { return machine->At(point); });
    }
    bool AnyEnded() const
    {
        return std::any_of(all.begin(), all.end(),
                           [](const Machine* machine) { return machine->ended; });
    }
    // Waits until every machine is at `point` and `also` holds, then checks
    // that all three went the same way.
    ::testing::AssertionResult Meet(const std::string& point,
                                    const std::function<bool()>& also = nullptr)
    {
        if (!WaitFor(all, [&] { return (AllAt(point) && (!also || also())) || AnyEnded(); }) ||
            AnyEnded())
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
             [&] { return SameEntities(all, [](const Machine& m) { return m.Raiders() > 0; }); }));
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
    for (Machine* machine : all)
    {
        SCOPED_TRACE(machine->name);
        EXPECT_EQ(machine->Reap(), 0) << machine->Told();
        EXPECT_EQ(machine->exitStatus, 0);
        EXPECT_EQ(machine->failure, "");
        EXPECT_TRUE(machine->trouble.empty()) << machine->Told();
    }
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
