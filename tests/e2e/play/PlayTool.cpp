// fjplay: one machine of a test that plays the game across several processes.
// It runs the program in process through the play driver, on a test clock
// and in a preference folder of its own, from a script file, and tells the
// test what it sees as it goes, one line each on standard output:
//
//   state Online/CharacterSelect   each change of state
//   screen +NAME / screen -NAME    each screen shown or hidden
//   slots <a> <b> <c>              the session's three player slots, each a
//                                  character, "?" (a player who has not
//                                  chosen) or "-" (empty), whenever they change
//   entities <n> <id>:<file> ...   the replicated entities in game, by id,
//                                  whenever that set changes
//   inview <n> <id>:<file> ...     the same, of those about the camera
//                                  only: the host sends its peers only the
//                                  entities about its camera, so those far
//                                  behind stay on the host alone
//   destination <file>             each destination the session enters
//   sample <point> <slot>:<fighter>:<coins>:<treasures> ...
//                                  the players at each "sample" of the
//                                  script, every seated slot
//   results <coins>:<kills> ...    the voyage's results as the voyage end
//                                  shows them, by slot ("-" for a slot with
//                                  no panel), once they have come
//   sync <name>                    the script waits at "sync <name>"
//   agree <us> <step> <fact>=<value>
//                                  a fact every machine must agree on
//                                  (AgreementFacts.h) changed at this step
//                                  and this time of the monotonic clock the
//                                  machines share, in microseconds; an
//                                  empty value: the fact is gone. Without a
//                                  fact ("agree <us> <step>"): the step was
//                                  reached with no fact changed, said every
//                                  half second
//   failure <text>                 the script could not be played
//   trouble <log line>             a log line that reports a fault (or a
//                                  disagreement with a peer the game saw)
//   tail <log line>                the end of the log, after a failure
//   exit <status>                  the program ended
//
// and reads on standard input:
//
//   go <name>                      the script passes "sync <name>"; passing
//                                  "sync leave" closes the window, as a
//                                  player would at the end
//   quit                           the window is closed at once, as it is
//                                  when standard input ends (the test is gone)
//
// A script's "steer foe" sends the machine's player for the living foe
// nearest them along the level, in its lane (the crab, whose shell spans
// every lane, from wherever they stand, at the near side of its shell); with
// no foe about they walk on to the right, as the level leads. "steer <name>"
// (smith, say) sends them to stand beside the nearest living entity whose
// template's file name holds the name, without striking it.
//
// With --tour ruin the machine plays the ember ruin as the local ruin's
// tour does (RuinTour.h), its own players only: "steer foe" goes for the
// ruin's foes and the sentinel the way that tour fights them, "steer lava"
// and "steer raft" take the crew to the lava's warning and over the raft,
// and a "sync" on one of the ruin's own points (turret-down, warned,
// warning-read, on-raft, raft-moving, raft-crossed, sentinel,
// sentinel-down, credits, results) waits until this machine has seen it
// rather than for the test (warned and warning-read for this machine's own
// players: the warning shows on their panels alone). What it met is told as
// it changes:
//
//   watch phases=0123 breaks=<n> sentinel=<seen><hurt><down>
//         turret=<seen><down> raft=<moved><arrived> warned=<n>
//         credits=<0|1> results=<0|1>
//
// Usage: fjplay --script <file> [--service host:port --user-id <n> --name <s>]
//               [--loss <p> --duplicate <p> --jitter-ms <n> --seed <n>]
//               [--timeout <s>] [--pace <r>] [--pictures <folder>]
//               [--tour ruin] [-- <program arguments>]
//
// A script's "capture" saves its picture in the --pictures folder (made when
// missing); without it, in the run's preference folder, which goes with the
// run. A capture that cannot be saved fails the run.
//
// Each machine plays on its own test clock, a frame's worth of game time a
// frame, but what it meets runs on the wall clock: the other machines, the
// lobby service, the sockets, the threads that load its data. A machine that
// draws thousands of frames a second would see a peer busy loading a level
// for half a second fall silent for a minute of its game time, past every
// time-out the network keeps. With --pace r the game time never runs ahead
// of r times the real time since the first frame (a machine that falls
// behind runs flat out until it has caught up), so the machines' clocks keep
// together as real machines' do; 0 (the default) runs as fast as it can.
//
// The program's own log echo goes to standard error with --echo, otherwise
// nowhere (it is in the preference folder's Log.txt, whose faults are told).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "../LevelLooks.h"
#include "../PlayDriver.h"
#include "../voyage/RuinTour.h"
#include "app/shell/App.h"
#include "game/characters/InventoryExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"
#include "platform/online/Hub.h"
#include "session/ingame/InGameState.h"
#include "session/ingame/VoyageEndState.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "support/AgreementFacts.h"
#include "ui/frontend/FrontEnd.h"

namespace
{

std::FILE* g_out = nullptr;

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), g_out);
    std::fflush(g_out);
}

// Lines of the test's standard input, read without waiting.
class Commands
{
public:
    Commands() { fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK); }

    void Poll()
    {
        char buffer[256];
        for (;;)
        {
            const ssize_t n = read(0, buffer, sizeof(buffer));
            if (n == 0)
            {
                // The test is gone: leave rather than play on alone.
                quit = true;
            }
            if (n <= 0)
            {
                break;
            }
            m_pending.append(buffer, static_cast<size_t>(n));
        }
        size_t end = 0;
        while ((end = m_pending.find('\n')) != std::string::npos)
        {
            const std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            if (line.compare(0, 3, "go ") == 0)
            {
                m_released.insert(line.substr(3));
            }
            else if (line == "quit")
            {
                quit = true;
            }
        }
    }
    bool Released(const std::string& name) const { return m_released.count(name) != 0; }

    bool quit = false;

private:
    std::string m_pending;
    std::set<std::string> m_released;
};

// The replicated entities of the running destination, as "<id>:<file>" in
// id order; empty outside the game. Entities local to each machine (effects
// and the like) are left out: every machine makes its own. With `inView`,
// only those within the camera's margins, well inside what every machine
// sends its peers.
std::string EntitySet(App& game, bool inView)
{
    FrontEnd* frontEnd = game.GetFrontEnd();
    auto* online =
        frontEnd != nullptr ? dynamic_cast<OnlineState*>(frontEnd->GetState(3)) : nullptr;
    auto* inGame =
        online != nullptr ? dynamic_cast<InGameState*>(online->GetCurrentSubState()) : nullptr;
    if (inGame == nullptr || inGame->GetSimulation() == nullptr)
    {
        return std::string();
    }
    Simulation& simulation = *inGame->GetSimulation();
    const GlobalSettingsTemplate defaults;
    const GlobalSettingsTemplate& settings =
        simulation.GetSettings() != nullptr ? *simulation.GetSettings() : defaults;
    const float camera = simulation.GetCameraPosition().x;
    std::vector<std::pair<uint16_t, std::string>> items;
    for (const Entity* entity : simulation.GetEntityManager().GetEntities())
    {
        const EntityTemplate* entityTemplate = entity->GetTemplate();
        if (entityTemplate == nullptr ||
            entityTemplate->GetReplicationMode() == ReplicationMode::Local ||
            (inView &&
             !entityTemplate->IsRelevant(entity->GetPosition().x, camera - settings.leftMargin,
                                         camera + settings.rightMargin)))
        {
            continue;
        }
        items.emplace_back(entity->GetId(), entityTemplate->GetFileName());
    }
    std::sort(items.begin(), items.end());
    std::string text = std::to_string(items.size());
    for (const auto& [id, file] : items)
    {
        text += " " + std::to_string(id) + ":" + file;
    }
    return text;
}

std::string Slots(App& game)
{
    FrontEnd* frontEnd = game.GetFrontEnd();
    auto* online =
        frontEnd != nullptr ? dynamic_cast<OnlineState*>(frontEnd->GetState(3)) : nullptr;
    if (online == nullptr || !frontEnd->IsCurrentState(3))
    {
        return std::string();
    }
    PlayerSlots& slots = online->GetPlayerSlots();
    std::string text;
    for (uint32_t slot = 0; slot < static_cast<uint32_t>(PlayerSlots::kSlotCount); ++slot)
    {
        text += slot == 0 ? "" : " ";
        text += !slots.IsOccupied(slot)    ? "-"
                : slots.HasCharacter(slot) ? std::to_string(slots.GetCharacter(slot))
                                           : "?";
    }
    return text;
}

// The results the voyage end shows, by slot; empty elsewhere and until
// the host's table has come.
std::string Results(App& game)
{
    FrontEnd* frontEnd = game.GetFrontEnd();
    auto* online =
        frontEnd != nullptr ? dynamic_cast<OnlineState*>(frontEnd->GetState(3)) : nullptr;
    auto* end =
        online != nullptr ? dynamic_cast<VoyageEndState*>(online->GetCurrentSubState()) : nullptr;
    if (end == nullptr || end->GetPhase() < 1)
    {
        return std::string();
    }
    std::string text;
    for (const VoyageEndState::PlayerPanelRecord& record : end->GetPlayerPanels())
    {
        text += text.empty() ? "" : " ";
        text += record.panel == nullptr
                    ? "-"
                    : std::to_string(record.coins) + ":" + std::to_string(record.kills);
    }
    return text;
}

// Tells the facts that changed since `told`, or the step alone when none
// did for half a second; `told` becomes `now`.
void TellFacts(const fjtest::Facts& now, int32_t step, fjtest::Facts& told, int32_t& toldStep)
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    const std::string head = "agree " + std::to_string(micros) + " " + std::to_string(step);
    bool changed = false;
    for (const auto& [fact, value] : told)
    {
        if (now.count(fact) == 0)
        {
            Say(head + " " + fact + "=");
            changed = true;
        }
    }
    for (const auto& [fact, value] : now)
    {
        const auto it = told.find(fact);
        if (it == told.end() || it->second != value)
        {
            Say(head + " " + fact + "=" + value);
            changed = true;
        }
    }
    if (changed || step - toldStep >= 30)
    {
        if (!changed)
        {
            Say(head);
        }
        toldStep = step;
    }
    told = now;
}

// A log line that reports a fault of the game. SDL's own lines are left
// out: they tell of the machine (a library it lacks), not of the game.
bool IsTrouble(std::string line)
{
    if (line.find("-SDL: ") != std::string::npos)
    {
        return false;
    }
    std::transform(line.begin(), line.end(), line.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* word :
         {"error", "fail", "crash", "assert", "refus", "invalid", "corrupt", "disagree"})
    {
        if (line.find(word) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

// The ruin's own points, which its watch answers.
bool IsRuinPoint(const std::string& name)
{
    static const std::set<std::string> kPoints = {
        "turret-down",  "warned",   "warning-read",  "on-raft", "raft-moving",
        "raft-crossed", "sentinel", "sentinel-down", "credits", "results"};
    return kPoints.count(name) != 0;
}

// The lava's warning on this machine: each of its own players has been
// shown it ("warned"), and none is held by it any longer ("warning-read").
// The warning shows on the panels of a machine's own players only, so
// these two are answered for them rather than for the whole crew.
bool LocalWarning(App* game, const ruin::RuinWatch& watch, bool read)
{
    OnlineState* session = game != nullptr ? e2e::SessionOf(*game) : nullptr;
    if (session == nullptr)
    {
        return false;
    }
    PlayerSlots& slots = session->GetPlayerSlots();
    bool any = false;
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        PlayerSlot* held = slots.GetSlot(slot);
        if (held == nullptr || !slots.IsLocal(slot) || !slots.HasCharacter(slot))
        {
            continue;
        }
        any = true;
        if (watch.warned.count(slot) == 0 ||
            (read && held->GetPanel().GetNotification().IsBlocking()))
        {
            return false;
        }
    }
    return any;
}

// What the ruin's watch has met, as one line.
std::string RuinSeen(const ruin::RuinWatch& watch)
{
    std::string phases;
    for (int32_t phase : watch.phases)
    {
        phases += std::to_string(phase);
    }
    const auto flag = [](bool value) { return value ? std::string("1") : std::string("0"); };
    return "phases=" + phases + " breaks=" + std::to_string(watch.cannonBreaks) +
           " sentinel=" + flag(watch.sentinelSeen) + flag(watch.sentinelHurt) +
           flag(watch.sentinelDown) + " turret=" + flag(watch.turretSeen) + flag(watch.turretDown) +
           " raft=" + flag(watch.raftMoved) + flag(watch.raftArrived) +
           " warned=" + std::to_string(watch.warned.size()) + " credits=" + flag(watch.credits) +
           " results=" + flag(watch.results);
}

int Usage()
{
    std::fprintf(stderr, "usage: fjplay --script <file> [--service host:port --user-id <n> "
                         "--name <s>] [--loss <p> --duplicate <p> --jitter-ms <n> --seed <n>] "
                         "[--timeout <s>] [--pace <r>] [--census <tour>] [--pictures <folder>] "
                         "[--tour ruin] [--echo] "
                         "[-- <program arguments>]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string scriptPath;
    std::vector<std::string> arguments;
    online::PacketFaults faults;
    double timeout = 0.0;
    double pace = 0.0;
    bool echo = false;
    // Takes a census and writes it as census-<tour>.tsv in the working folder.
    std::string censusTour;
    std::string pictures;
    bool ruinTour = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string flag = argv[i];
        if (flag == "--")
        {
            arguments.assign(argv + i + 1, argv + argc);
            break;
        }
        if (flag == "--echo")
        {
            echo = true;
            continue;
        }
        if (i + 1 >= argc)
        {
            return Usage();
        }
        const char* value = argv[++i];
        if (flag == "--script")
        {
            scriptPath = value;
        }
        else if (flag == "--service")
        {
            setenv("FJ_ONLINE_SERVICE", value, 1);
        }
        else if (flag == "--user-id")
        {
            setenv("FJ_ONLINE_USER_ID", value, 1);
        }
        else if (flag == "--name")
        {
            setenv("FJ_ONLINE_PERSONA_NAME", value, 1);
        }
        else if (flag == "--loss")
        {
            faults.lossRate = std::strtof(value, nullptr);
        }
        else if (flag == "--duplicate")
        {
            faults.duplicateRate = std::strtof(value, nullptr);
        }
        else if (flag == "--jitter-ms")
        {
            faults.jitterMicroseconds = std::strtoull(value, nullptr, 10) * 1000;
        }
        else if (flag == "--seed")
        {
            faults.seed = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
        }
        else if (flag == "--timeout")
        {
            timeout = std::strtod(value, nullptr);
        }
        else if (flag == "--pace")
        {
            pace = std::strtod(value, nullptr);
        }
        else if (flag == "--census")
        {
            censusTour = value;
        }
        else if (flag == "--pictures")
        {
            pictures = value;
        }
        else if (flag == "--tour" && std::string(value) == "ruin")
        {
            ruinTour = true;
        }
        else
        {
            return Usage();
        }
    }
    if (scriptPath.empty())
    {
        return Usage();
    }

    // The protocol keeps standard output; the program's echo of its log goes
    // elsewhere.
    g_out = fdopen(dup(1), "w");
    const int sink = echo ? dup(2) : open("/dev/null", O_WRONLY);
    dup2(sink, 1);
    close(sink);

    std::ifstream file(scriptPath);
    std::stringstream script;
    script << file.rdbuf();
    e2e::PlayDriver driver;
    std::string error;
    if (!file || !driver.Load(script.str(), error))
    {
        Say("failure " + (file ? error : "cannot read " + scriptPath));
        Say("exit 2");
        return 2;
    }
    if (timeout > 0.0)
    {
        driver.timeoutSeconds = timeout;
    }
    driver.census = !censusTour.empty();
    if (!pictures.empty())
    {
        std::error_code made;
        std::filesystem::create_directories(pictures, made);
        if (!std::filesystem::is_directory(pictures))
        {
            Say("failure the pictures folder " + pictures + " cannot be made");
            Say("exit 2");
            return 2;
        }
        driver.captureFolder = pictures;
    }

    // The ruin's watch, attached to a driver of its own whose hooks this
    // one's call: the meeting points stay the test's.
    ruin::RuinWatch watch;
    e2e::PlayDriver watched;
    watch.Attach(watched);
    std::string watchTold;
    // The program as the last frame showed it, for the watch's answers.
    App* lastGame = nullptr;

    Commands commands;
    size_t statesTold = 0;
    size_t screensTold = 0;
    size_t destinationsTold = 0;
    std::string entities;
    std::string inView;
    std::string slots;
    std::string results;
    bool faultsSet = false;
    bool quitSent = false;
    std::set<std::string> syncsTold;
    size_t samplesTold = 0;
    fjtest::Facts factsTold;
    int32_t factsStep = -1000;
    using WallClock = std::chrono::steady_clock;
    WallClock::time_point firstFrame{};
    int32_t firstFrameNumber = -1;
    driver.onFrame = [&](App& game, const e2e::PlayReport& report)
    {
        if (pace > 0.0)
        {
            // Wait out whatever game time this frame ran ahead of the wall.
            if (firstFrameNumber < 0)
            {
                firstFrame = WallClock::now();
                firstFrameNumber = report.frames;
            }
            const double gameSeconds = (report.frames - firstFrameNumber) / 60.0;
            std::this_thread::sleep_until(firstFrame +
                                          std::chrono::duration_cast<WallClock::duration>(
                                              std::chrono::duration<double>(gameSeconds / pace)));
        }
        commands.Poll();
        lastGame = &game;
        if (ruinTour)
        {
            watched.onFrame(game, report);
            const std::string seen = RuinSeen(watch);
            if (seen != watchTold)
            {
                Say("watch " + seen);
                watchTold = seen;
            }
        }
        for (; statesTold < report.states.size(); ++statesTold)
        {
            Say("state " + report.states[statesTold]);
        }
        for (; screensTold < report.screens.size(); ++screensTold)
        {
            Say("screen " + report.screens[screensTold]);
        }
        for (; destinationsTold < report.destinations.size(); ++destinationsTold)
        {
            Say("destination " + report.destinations[destinationsTold]);
        }
        // A sample notes every seated slot at once, in one frame.
        if (samplesTold < report.players.size())
        {
            std::string line = "sample " + report.players[samplesTold].point;
            for (; samplesTold < report.players.size(); ++samplesTold)
            {
                const e2e::PlayerSample& player = report.players[samplesTold];
                line += " " + std::to_string(player.slot) + ":" + std::to_string(player.character) +
                        ":" + std::to_string(player.coins) + ":" + std::to_string(player.treasures);
            }
            Say(line);
        }
        const std::string seated = Slots(game);
        if (!seated.empty() && seated != slots)
        {
            Say("slots " + seated);
        }
        slots = seated;
        const std::string shown = Results(game);
        if (!shown.empty() && shown != results)
        {
            Say("results " + shown);
        }
        results = shown;
        const std::string now = EntitySet(game, false);
        if (!now.empty() && now != entities)
        {
            Say("entities " + now);
        }
        entities = now;
        const std::string seen = EntitySet(game, true);
        if (!seen.empty() && seen != inView)
        {
            Say("inview " + seen);
        }
        inView = seen;
        fjtest::Facts facts;
        if (OnlineState* session = e2e::SessionOf(game))
        {
            fjtest::SessionFacts(*session, facts);
        }
        TellFacts(facts, report.frames, factsTold, factsStep);
        if (!faultsSet && online::Hub::Get() != nullptr)
        {
            online::Hub::Get()->SetPacketFaults(faults);
            faultsSet = true;
        }
        if (commands.quit && !quitSent)
        {
            SDL_Event event{};
            event.type = SDL_QUIT;
            SDL_PushEvent(&event);
            quitSent = true;
        }
    };
    driver.steer = [&](App& game, const std::string& target, const e2e::PlayerSample& player,
                       e2e::SteerAim& aim)
    {
        if (ruinTour && (target == "foe" || target == "lava" || target == "raft"))
        {
            return watched.steer(game, target, player, aim);
        }
        return target == "foe" ? e2e::AimAtTheNearestFoe(game, player, aim)
                               : e2e::AimAtTheNamed(game, target, player, aim);
    };
    driver.sync = [&](const std::string& name)
    {
        if (ruinTour && (name == "warned" || name == "warning-read"))
        {
            return LocalWarning(lastGame, watch, name == "warning-read");
        }
        if (ruinTour && IsRuinPoint(name))
        {
            return watched.sync(name);
        }
        if (syncsTold.insert(name).second)
        {
            Say("sync " + name);
        }
        commands.Poll();
        const bool released = commands.Released(name);
        commands.quit = commands.quit || (released && name == "leave");
        return released;
    };

    const e2e::PlayReport report = driver.Run(arguments);
    if (driver.census && !e2e::PublishCensus(report.census, censusTour))
    {
        Say("trouble the census of " + censusTour + " could not be written");
    }
    for (; statesTold < report.states.size(); ++statesTold)
    {
        Say("state " + report.states[statesTold]);
    }
    std::istringstream log(report.log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
    {
        if (IsTrouble(line))
        {
            Say("trouble " + line);
        }
        lines.push_back(line);
    }
    if (!report.failure.empty())
    {
        Say("failure " + report.failure);
        for (size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i)
        {
            Say("tail " + lines[i]);
        }
    }
    Say("exit " + std::to_string(report.exitStatus));
    return report.failure.empty() ? report.exitStatus : 1;
}
