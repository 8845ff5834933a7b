// fjplay: one machine of a test that plays the game across several processes,
// or a script played by hand. It runs the program in process through the
// play driver, on a test clock and in a preference folder of its own, from a
// script file, and tells what it sees as it goes, one line each on standard
// output. `fjplay --help` prints the options, the lines it tells and reads
// and the script language (kHelp below, and PlayDriver.h).
//
// Each machine plays on its own test clock, a frame's worth of game time a
// frame, but what it meets runs on the wall clock: the other machines, the
// lobby service, the sockets, the threads that load its data. A machine that
// draws thousands of frames a second would see a peer busy loading a level
// for half a second fall silent for a minute of its game time, past every
// time-out the network keeps. With --pace r the game time never runs ahead
// of r times the real time since the first frame (a machine that falls
// behind runs flat out until it has caught up), so the machines' clocks keep
// together as real machines' do.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../CaptureLookahead.h"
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

// What --help prints, before the script language.
constexpr const char* kHelp =
    "usage: fjplay --script <file> [options] [-- <program arguments>]\n"
    "\n"
    "Plays the game in process from a script (the language is below), on a test\n"
    "clock and in a preference folder of its own that goes with the run, and\n"
    "tells what it sees on standard output. Options:\n"
    "\n"
    "  --script <file>          the script to play\n"
    "  --pictures <folder>      where \"capture\" saves its pictures (made when\n"
    "                           missing); without it the run's preference folder.\n"
    "                           A capture that cannot be saved fails the run.\n"
    "                           Pictures need the OpenGL backend (-- -gpu gl), and\n"
    "                           with this option only the frames shortly before\n"
    "                           each capture are drawn (the rest play undrawn),\n"
    "                           which the software renderer needs to keep pace\n"
    "  --drawn-before <frames>  with --pictures, how many frames before each\n"
    "                           capture are drawn (30), or all: every frame\n"
    "  --window <w>x<h>         the window's size (1280x720); the pictures take\n"
    "                           it, 960x720 for 4:3 ones\n"
    "  --timeout <s>            how long a wait may take, in game time (90)\n"
    "  --pace <r>               never let the game time run ahead of r times the\n"
    "                           real time (0, the default: as fast as it can), so\n"
    "                           that several machines keep together\n"
    "  --service <host:port>    play online through that lobby service (fjlobby),\n"
    "  --user-id <n>            as that user,\n"
    "  --name <s>               under that persona name\n"
    "  --loss <p> --duplicate <p> --jitter-ms <n> --seed <n>\n"
    "                           lose, double and delay this machine's peer packets\n"
    "  --census <tour>          take a census of what the run makes and write it as\n"
    "                           census-<tour>.tsv in the working folder\n"
    "  --tour ruin              play the ember ruin as the local ruin tour does\n"
    "  --echo                   echo the program's log on standard error\n"
    "  --help                   this text\n"
    "  -- <arguments>           the program's own switches (-gpu gl, -loglevel 1)\n"
    "\n"
    "What it tells, a line each on standard output:\n"
    "\n"
    "  state Online/CharacterSelect   each change of state\n"
    "  screen +NAME / screen -NAME    each screen shown or hidden\n"
    "  slots <a> <b> <c>              the three player slots: a fighter, \"?\" (not\n"
    "                                 chosen yet) or \"-\" (empty), as they change\n"
    "  entities <n> <id>:<file> ...   the replicated entities in game, as they change\n"
    "  inview <n> <id>:<file> ...     the same, of those about the camera only\n"
    "  crew camera <x> locks ... | <id>@<x>/<lane> st<state> by<holder> h<health> ...\n"
    "                                 where the fighters stand and, on the host,\n"
    "                                 \"| flow\" and the level's running events; at\n"
    "                                 most once a second, as they change\n"
    "  destination <file>             each destination the session enters\n"
    "  sample <point> <slot>:<fighter>:<coins>:<treasures> ...\n"
    "                                 the players at each \"sample\" of the script\n"
    "  results <coins>:<kills> ...    the voyage's results, by slot (\"-\": none)\n"
    "  refusals credits=<n> results=<n>\n"
    "                                 what the game refused of its peers' word so\n"
    "                                 far: kill credits that named no fall it saw,\n"
    "                                 results statistics shown lower than reported\n"
    "                                 (an honest session has none); told when the\n"
    "                                 session starts and as they change\n"
    "  watch ...                      with --tour ruin: what the ruin tour has met\n"
    "  sync <name>                    the script waits at \"sync <name>\"\n"
    "  agree <us> <step> <fact>=<value>\n"
    "                                 a fact every machine must agree on changed at\n"
    "                                 this step and this time of the monotonic clock\n"
    "                                 the machines share, in microseconds (an empty\n"
    "                                 value: the fact is gone; \"*<fact>\": this machine\n"
    "                                 decides it; \"@<fact>\": a place, a level, that\n"
    "                                 holds the facts named after it); without a fact,\n"
    "                                 the step was reached with none changed (every\n"
    "                                 half second, and the step after a change)\n"
    "  failure <text>                 the script could not be read or played (or the\n"
    "                                 pictures folder made): what went wrong, and\n"
    "                                 what to do about it\n"
    "  trouble <log line>             a log line that reports a fault, or a\n"
    "                                 disagreement with a peer the game saw\n"
    "  tail <log line>                the end of the log, after a failure\n"
    "  fell <entity>                  on \"fall\": this machine's player fell\n"
    "  exit <status>                  the run ended with this status, fjplay's own:\n"
    "                                 the program's, or 1 when the script failed\n"
    "                                 (an option given wrongly is told on standard\n"
    "                                 error instead, and fjplay ends with 2 before\n"
    "                                 anything runs)\n"
    "\n"
    "What it reads on standard input, a line each:\n"
    "\n"
    "  go <name>                      the script passes \"sync <name>\"; passing\n"
    "                                 \"sync leave\" closes the window, as a player\n"
    "                                 does at the end\n"
    "  quit                           the window is closed at once\n"
    "  fall                           this machine's player falls where it stands,\n"
    "                                 as a foe's last blow fells it (once it stands\n"
    "                                 in a level, its fighter this machine's own)\n"
    "\n"
    "When standard input is a pipe (a test that drives the machine) and the pipe\n"
    "ends, the test is gone: the window is closed. Any other end of standard\n"
    "input (a file read to its end, /dev/null, none at all, as under nohup or\n"
    "CI) only means that no more lines will come: the script plays on, and each\n"
    "\"sync\" from then on passes at once, as nothing could let it pass.\n"
    "\n"
    "\"steer foe\" sends the machine's players for the living foe nearest them\n"
    "along the level, in its lane (the crab, whose shell spans every lane, from\n"
    "wherever they stand); with no foe about they walk on to the right, as the\n"
    "level leads. \"steer <name>\" (smith, say) sends them to stand beside the\n"
    "nearest living entity whose template's file name holds the name, without\n"
    "striking it, where an errand there is run from (a step short of the\n"
    "shrine, onto the key, before the chest); while nothing of that name has\n"
    "been seen yet, they walk on to the right, as things come into being as the\n"
    "crew nears them. These \"sync\" points are answered by the machine itself\n"
    "rather than by the test, each told once it passes:\n"
    "\n"
    "  sync own-picked                every player of this machine has a fighter\n"
    "                                 the host confirmed at the character select\n"
    "  sync seen-<name>               something of that name is in the level\n"
    "  sync by-<name>                 a player of this machine, steered there,\n"
    "                                 stands at it (or it was seen and is gone)\n"
    "  sync gone-<name>               it was seen and nothing of that name is\n"
    "                                 left: the fish the god took, the key taken\n"
    "                                 (\"items/key\": the key, not its door)\n"
    "\n"
    "so that a script waits on what the game does, and can try an errand again\n"
    "(\"repeat until sync gone-fish\").\n"
    "\n"
    "With --tour ruin the machine plays the ember ruin as the local ruin tour\n"
    "does, its own players only: \"steer foe\" goes for the ruin's foes and the\n"
    "sentinel the way that tour fights them, \"steer lava\" and \"steer raft\" take\n"
    "the crew to the lava's warning and over the raft, and a \"sync\" on one of\n"
    "the ruin's own points (turret-down, warned, warning-read, on-raft,\n"
    "raft-moving, raft-crossed, sentinel, sentinel-down, credits, results) waits\n"
    "until this machine has seen it rather than for the test (warned and\n"
    "warning-read for this machine's own players). What it met is told as it\n"
    "changes:\n"
    "\n"
    "  watch phases=0123 breaks=<n> sentinel=<seen><hurt><down>\n"
    "        turret=<seen><down> raft=<moved><arrived> warned=<n>\n"
    "        credits=<0|1> results=<0|1>\n"
    "\n";

std::FILE* g_out = nullptr;

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), g_out);
    std::fflush(g_out);
}

// A run that fails before the program starts: why, and the status a failed
// script ends with, as a failed run's last lines say them.
int Fail(const std::string& why)
{
    Say("failure " + why);
    Say("exit 1");
    return 1;
}

// Lines of the test's standard input, read without waiting. Standard input
// that is a pipe comes from a test that drives this machine, and its end
// means the test is gone; any other end (a file read to its end, /dev/null,
// a closed descriptor, as under nohup or CI) only means that no more lines
// will come, and the syncs that nothing can release any more pass at once.
class Commands
{
public:
    Commands()
    {
        struct stat info
        {
        };
        m_fromTest = fstat(0, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
        m_flags = fcntl(0, F_GETFL);
        m_ended = m_flags < 0 || fcntl(0, F_SETFL, m_flags | O_NONBLOCK) < 0;
    }
    // A terminal's flags are shared with the shell that started us.
    ~Commands()
    {
        if (m_flags >= 0)
        {
            fcntl(0, F_SETFL, m_flags);
        }
    }
    Commands(const Commands&) = delete;
    Commands& operator=(const Commands&) = delete;

    void Poll()
    {
        char buffer[256];
        while (!m_ended)
        {
            const ssize_t n = read(0, buffer, sizeof(buffer));
            if (n > 0)
            {
                m_pending.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            {
                break;
            }
            m_ended = true;
            if (n == 0 && m_fromTest)
            {
                // The test is gone: leave rather than play on alone.
                std::fputs("fjplay: the pipe on standard input ended: the test that drove this "
                           "machine is gone, so the window is closed\n",
                           stderr);
                quit = true;
            }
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
            else if (line == "fall")
            {
                fall = true;
            }
        }
    }
    // Whether "sync <name>" may pass: released by a line, or nothing can
    // release it any more.
    bool Released(const std::string& name) const
    {
        return m_released.count(name) != 0 || (m_ended && !m_fromTest);
    }

    bool quit = false;
    // A "fall" not carried out yet.
    bool fall = false;

private:
    int m_flags = -1;
    bool m_fromTest = false;
    bool m_ended = false;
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

// Where the crew stands and what the level waits on, for a failure's
// message: the camera's x and locks, each fighter as
// "<id>@<x>/<lane> st<state> by<holder> h<health>" (x to a metre; for one
// held elsewhere, the state its holder last sent), the machine's own ones
// with " foe<x>/<lane>", where "steer foe" takes them now, and on the host
// the level flow's running events. Empty outside the game.
std::string CrewAndFlow(App& game)
{
    Simulation* simulation = e2e::LevelOf(game);
    if (simulation == nullptr)
    {
        return std::string();
    }
    char number[32];
    std::snprintf(number, sizeof(number), "%.0f", simulation->GetCameraPosition().x);
    std::string text = std::string("camera ") + number + " locks";
    for (const auto& [handle, lock] : simulation->GetCameraLocks())
    {
        std::snprintf(number, sizeof(number), " %.0f..%.0f", lock.first, lock.second);
        text += number;
    }
    const EntityManager& entities = simulation->GetEntityManager();
    for (const Entity* fighter : entities.GetPlayerEntities())
    {
        std::snprintf(number, sizeof(number), "@%.0f/%d", fighter->GetPosition().x,
                      fighter->GetLane());
        text += " | " + std::to_string(fighter->GetId()) + number + " st" +
                std::to_string(fighter->IsLocallyOwned() ? fighter->GetStateMachine().GetCurrentId()
                                                         : fighter->GetParsedStateId()) +
                " by" + std::to_string(fighter->GetOwner()) + " h" +
                std::to_string(
                    static_cast<int>(std::ceil(fighter->GetPools().Get(PoolId::Health, -1.0f))));
        e2e::PlayerSample player;
        player.x = fighter->GetPosition().x;
        player.lane = fighter->GetLane();
        e2e::SteerAim aim;
        if (fighter->IsLocallyOwned() && e2e::AimAtTheNearestFoe(game, player, aim))
        {
            std::snprintf(number, sizeof(number), " foe%.0f/%d", aim.x, aim.lane);
            text += number;
        }
    }
    if (simulation->IsHost() && simulation->FindDestination() != nullptr)
    {
        std::string flow;
        simulation->FindDestination()->GetDebugText(flow);
        std::replace(flow.begin(), flow.end(), '\n', '~');
        text += " | flow" + flow;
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
// did for half a second, or at the step after a change (the check counts a
// peer's steps from the one that could carry the change's news); `told`
// becomes `now`.
void TellFacts(const fjtest::Facts& now, int32_t step, fjtest::Facts& told, int32_t& toldStep,
               bool& changedLast)
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    const std::string head = "agree " + std::to_string(micros) + " " + std::to_string(step);
    bool changed = false;
    for (const auto& [fact, held] : told)
    {
        if (now.count(fact) == 0)
        {
            Say(head + " " + fact + "=");
            changed = true;
        }
    }
    for (const auto& [fact, held] : now)
    {
        const auto it = told.find(fact);
        if (it == told.end() || it->second != held)
        {
            const char* mark = held.authority ? "*" : (held.place ? "@" : "");
            Say(head + " " + mark + fact + "=" + held.value);
            changed = true;
        }
    }
    if (changed || changedLast || step - toldStep >= 30)
    {
        if (!changed)
        {
            Say(head);
        }
        toldStep = step;
    }
    changedLast = changed;
    told = now;
}

// This machine's first player's fighter falls where it stands, as a foe's
// last blow fells it; false while it has none standing of its own in a level.
bool FellOwnPlayer(OnlineState& session)
{
    auto* inGame = dynamic_cast<InGameState*>(session.GetCurrentSubState());
    Simulation* simulation = inGame != nullptr ? inGame->GetSimulation() : nullptr;
    const int32_t slot = session.GetPlayerSlots().FirstLocalSlotWithCharacter();
    if (simulation == nullptr || slot < 0)
    {
        return false;
    }
    Entity* own =
        simulation->GetEntity(session.GetPlayerSlots().GetEntityId(static_cast<uint32_t>(slot)));
    if (own == nullptr || !own->IsLocallyOwned() || own->IsDead())
    {
        return false;
    }
    own->Kill();
    Say("fell " + std::to_string(own->GetId()));
    return true;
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

// The errands of this machine's players: what they were steered to and
// stood at, and what of each name the level has held. A thing is looked
// for whenever a step asks about it, which the script does while it is
// about (an errand's "repeat until sync gone-fish" asks before it starts).
struct Errands
{
    static bool IsErrandPoint(const std::string& name)
    {
        return name.rfind("seen-", 0) == 0 || name.rfind("by-", 0) == 0 ||
               name.rfind("gone-", 0) == 0;
    }

    // Where the nearest thing of that name is, noting it seen; false when
    // nothing of that name is in the level.
    bool Find(App& game, const std::string& target, const e2e::PlayerSample& player,
              e2e::SteerAim& aim)
    {
        if (!e2e::AimAtTheNamed(game, target, player, aim))
        {
            return false;
        }
        seen.insert(target);
        return true;
    }

    bool Sync(App& game, const std::string& name)
    {
        const size_t dash = name.find('-');
        const std::string kind = name.substr(0, dash);
        const std::string target = name.substr(dash + 1);
        // Outside a level there is nothing to go to: a steer on its way
        // there when the level ended stops.
        if (e2e::LevelOf(game) == nullptr)
        {
            return kind != "seen";
        }
        e2e::SteerAim aim;
        const bool about = Find(game, target, e2e::PlayerSample{}, aim);
        const bool gone = !about && seen.count(target) != 0;
        if (kind == "seen")
        {
            return about;
        }
        if (kind == "by")
        {
            return reached.erase(target) != 0 || gone;
        }
        return gone;
    }

    std::set<std::string> reached;
    std::set<std::string> seen;
};

// The ruin's own points, which its watch answers.
bool IsRuinPoint(const std::string& name)
{
    static const std::set<std::string> kPoints = {
        "turret-down",  "warned",   "warning-read",  "on-raft", "raft-moving",
        "raft-crossed", "sentinel", "sentinel-down", "credits", "results"};
    return kPoints.count(name) != 0;
}

// Whether `holds` holds for every player of this machine, each slot it
// plays (`confirmed`: only those with a confirmed fighter); false with none
// or outside a session.
bool EveryLocalPlayer(App* game, bool confirmed,
                      const std::function<bool(uint32_t, PlayerSlot&)>& holds)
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
        if (held == nullptr || !slots.IsLocal(slot) ||
            !(confirmed ? slots.HasCharacter(slot) : held->IsOccupied()))
        {
            continue;
        }
        any = true;
        if (!holds(slot, *held))
        {
            return false;
        }
    }
    return any;
}

// The lava's warning on this machine: each of its own players has been
// shown it ("warned"), and none is held by it any longer ("warning-read").
// The warning shows on the panels of a machine's own players only, so
// these two are answered for them rather than for the whole crew.
bool LocalWarning(App* game, const ruin::RuinWatch& watch, bool read)
{
    return EveryLocalPlayer(game, true,
                            [&](uint32_t slot, PlayerSlot& held)
                            {
                                return watch.warned.count(slot) != 0 &&
                                       !(read && held.GetPanel().GetNotification().IsBlocking());
                            });
}

// Every player of this machine has a fighter the host confirmed at the
// character select (a pick the host refused, the class taken by a player
// whose pick came first, leaves the slot without one).
bool OwnPicked(App* game)
{
    return EveryLocalPlayer(game, false,
                            [&](uint32_t, PlayerSlot& held) { return held.HasCharacter(); });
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
                         "[--drawn-before <frames>] [--window <w>x<h>] [--tour ruin] [--echo] "
                         "[-- <program arguments>]\n"
                         "fjplay --help tells what each does, and the script language\n");
    return 2;
}

// An option given wrongly: says what is wrong and what to give instead,
// then the usage.
int Refuse(const std::string& why)
{
    std::fprintf(stderr, "fjplay: %s\n", why.c_str());
    return Usage();
}

// A number of the whole option's text, within [low, high].
bool ReadNumber(const char* text, double low, double high, double& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0 && std::isfinite(value) && value >= low &&
           value <= high;
}

bool ReadWhole(const char* text, uint64_t high, uint64_t& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return end != text && *end == '\0' && errno == 0 && text[0] != '-' && value <= high;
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
    // With pictures, only the frames just before each capture are drawn.
    int32_t drawnBefore = e2e::kDrawnBeforeCapture;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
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
        if (flag == "--help" || flag == "-h")
        {
            std::printf("%sThe script language:\n\n%s", kHelp, e2e::kScriptLanguage);
            return 0;
        }
        static const std::set<std::string> kWithValue = {
            "--script",    "--service",   "--user-id", "--name",    "--loss",
            "--duplicate", "--jitter-ms", "--seed",    "--timeout", "--pace",
            "--census",    "--pictures",  "--tour",    "--window",  "--drawn-before"};
        if (kWithValue.count(flag) == 0)
        {
            return Refuse("unknown option \"" + flag +
                          "\" (fjplay --help lists the options; the program's own switches go "
                          "after --)");
        }
        if (i + 1 >= argc)
        {
            return Refuse(flag + " needs a value");
        }
        const char* value = argv[++i];
        const std::string given = std::string(" not \"") + value + "\"";
        double number = 0.0;
        uint64_t whole = 0;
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
            if (!ReadWhole(value, UINT64_MAX, whole) || whole == 0)
            {
                return Refuse("--user-id takes the user's number," + given);
            }
            setenv("FJ_ONLINE_USER_ID", value, 1);
        }
        else if (flag == "--name")
        {
            setenv("FJ_ONLINE_PERSONA_NAME", value, 1);
        }
        else if (flag == "--loss" || flag == "--duplicate")
        {
            if (!ReadNumber(value, 0.0, 1.0, number))
            {
                return Refuse(flag + " takes a share of the packets from 0 to 1," + given);
            }
            (flag == "--loss" ? faults.lossRate : faults.duplicateRate) =
                static_cast<float>(number);
        }
        else if (flag == "--jitter-ms")
        {
            if (!ReadWhole(value, 60000, whole))
            {
                return Refuse("--jitter-ms takes whole milliseconds up to 60000," + given);
            }
            faults.jitterMicroseconds = whole * 1000;
        }
        else if (flag == "--seed")
        {
            if (!ReadWhole(value, UINT32_MAX, whole))
            {
                return Refuse("--seed takes a whole number up to 4294967295," + given);
            }
            faults.seed = static_cast<uint32_t>(whole);
        }
        else if (flag == "--timeout")
        {
            if (!ReadNumber(value, 0.001, 86400.0, number))
            {
                return Refuse("--timeout takes seconds of game time above 0," + given);
            }
            timeout = number;
        }
        else if (flag == "--pace")
        {
            if (!ReadNumber(value, 0.0, 1000.0, number))
            {
                return Refuse("--pace takes a ratio of game time to real time, 0 (as fast as it "
                              "can) or more," +
                              given);
            }
            pace = number;
        }
        else if (flag == "--census")
        {
            censusTour = value;
        }
        else if (flag == "--pictures")
        {
            pictures = value;
        }
        else if (flag == "--drawn-before")
        {
            if (std::string(value) == "all")
            {
                drawnBefore = -1;
            }
            else if (!ReadWhole(value, 1000000, whole))
            {
                return Refuse("--drawn-before takes a whole number of frames, or all," + given);
            }
            else
            {
                drawnBefore = static_cast<int32_t>(whole);
            }
        }
        else if (flag == "--window")
        {
            const std::string size = value;
            const size_t x = size.find('x');
            uint64_t width = 0;
            uint64_t height = 0;
            if (x == std::string::npos || !ReadWhole(size.substr(0, x).c_str(), 8192, width) ||
                !ReadWhole(size.substr(x + 1).c_str(), 8192, height) || width < 64 || height < 64)
            {
                return Refuse("--window takes a width and a height from 64 to 8192 joined by x "
                              "(960x720 for 4:3 pictures)," +
                              given);
            }
            windowWidth = static_cast<int32_t>(width);
            windowHeight = static_cast<int32_t>(height);
        }
        else if (flag == "--tour")
        {
            if (std::string(value) != "ruin")
            {
                return Refuse("--tour takes ruin, the one tour fjplay plays itself," + given);
            }
            ruinTour = true;
        }
    }
    if (scriptPath.empty())
    {
        return Refuse("no script to play: --script <file> names it");
    }

    // A standard descriptor started closed (`<&-`) would be taken by the
    // first file opened, and read or written as if it were the test's.
    for (int fd = 0; fd <= 2; ++fd)
    {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF && open("/dev/null", O_RDWR) != fd)
        {
            std::fprintf(stderr, "fjplay: descriptor %d is closed and cannot be reopened\n", fd);
            return 2;
        }
    }
    // The protocol keeps standard output; the program's echo of its log goes
    // elsewhere.
    g_out = fdopen(dup(1), "w");
    const int sink = echo ? dup(2) : open("/dev/null", O_WRONLY);
    dup2(sink, 1);
    close(sink);

    errno = 0;
    std::ifstream file(scriptPath);
    const int openError = errno;
    std::stringstream script;
    script << file.rdbuf();
    e2e::PlayDriver driver;
    std::string error;
    if (!file)
    {
        return Fail("the script " + scriptPath +
                    " cannot be read: " + std::strerror(openError != 0 ? openError : EIO));
    }
    if (!driver.Load(script.str(), error))
    {
        return Fail(scriptPath + " " + error);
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
            return Fail("the pictures folder " + pictures + " cannot be made");
        }
        driver.captureFolder = pictures;
        driver.drawnBeforeCapture = drawnBefore;
    }
    driver.windowWidth = windowWidth;
    driver.windowHeight = windowHeight;

    // The ruin's watch, attached to a driver of its own whose hooks this
    // one's call: the meeting points stay the test's.
    ruin::RuinWatch watch;
    e2e::PlayDriver watched;
    watch.Attach(watched);
    std::string watchTold;
    // The program as the last frame showed it, for the watch's answers.
    App* lastGame = nullptr;

    Errands errands;
    Commands commands;
    size_t statesTold = 0;
    size_t screensTold = 0;
    size_t destinationsTold = 0;
    std::string entities;
    std::string inView;
    std::string crew;
    int32_t crewFrame = 0;
    std::string slots;
    std::string results;
    std::string refusals;
    bool faultsSet = false;
    bool quitSent = false;
    std::set<std::string> syncsTold;
    size_t samplesTold = 0;
    fjtest::Facts factsTold;
    int32_t factsStep = -1000;
    bool factsChanged = false;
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
        // At most once a second: the crew moves every frame.
        if (report.frames - crewFrame >= 60)
        {
            const std::string standing = CrewAndFlow(game);
            if (!standing.empty() && standing != crew)
            {
                Say("crew " + standing);
            }
            crew = standing;
            crewFrame = report.frames;
        }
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
            const OnlineState::PeerRefusals& refused = session->GetPeerRefusals();
            const std::string now = "credits=" + std::to_string(refused.credits) +
                                    " results=" + std::to_string(refused.results);
            if (now != refusals)
            {
                Say("refusals " + now);
                refusals = now;
            }
            commands.fall = commands.fall && !FellOwnPlayer(*session);
        }
        TellFacts(facts, report.frames, factsTold, factsStep, factsChanged);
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
        if (target == "foe")
        {
            return e2e::AimAtTheNearestFoe(game, player, aim);
        }
        if (!errands.Find(game, target, player, aim))
        {
            // Not made yet: things come into being as the crew nears them,
            // so it walks on along the lane the level leaves clear. Once
            // seen and gone, there is nothing left to go to.
            constexpr int32_t kClearLane = 1;
            aim.x = player.x + 3.0f;
            aim.lane = kClearLane;
            return errands.seen.count(target) == 0;
        }
        // Only this machine's own players run its errands.
        if (e2e::AimForTheErrand(target, player, aim) && player.controller >= 0)
        {
            errands.reached.insert(target);
        }
        return true;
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
        if (name == "own-picked" || Errands::IsErrandPoint(name))
        {
            const bool passed = name == "own-picked"
                                    ? OwnPicked(lastGame)
                                    : lastGame != nullptr && errands.Sync(*lastGame, name);
            if (passed && syncsTold.insert(name).second)
            {
                Say("sync " + name);
            }
            return passed;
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
    // The status this tool ends with: the program's, or 1 when the script
    // failed whatever the program's own was.
    const int status = report.failure.empty() ? report.exitStatus : 1;
    Say("exit " + std::to_string(status));
    return status;
}
