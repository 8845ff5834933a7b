#pragma once
// What the tours across processes share: one game process (fjplay) and what
// it has told on its standard output, waiting on several of them at once,
// and the debrief of a leg that failed. The lobby service and the machines
// run on loopback, each machine with its own preference folder and user, on
// its own test clock, kept from running ahead of the real time (the lobby,
// the sockets and the other machines run on that); the tours steer them only
// at the meeting points of their scripts, and wait on what they report, never
// on a fixed time.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/online/ChildProcess.h"
#include "support/AgreementCheck.h"
#include "support/TempDir.h"

namespace e2e::tour
{

using Clock = std::chrono::steady_clock;

// Real time for one leg of a tour. Three sanitised programs on two shared
// cores run their game time at a fraction of real time; this bound only
// ends a run that has stalled.
constexpr std::chrono::seconds kLegTime{600};

// How often `what` stands in `text`.
size_t Count(const std::string& text, const std::string& what);

class Machine;

// The agreement check of a tour (AgreementCheck.h), fed by what each machine
// tells of its facts ("agree" lines): in the order of the monotonic clock
// the processes share, each machine at its own steps, the lines one machine
// told of one frame taken together. A line is judged only once every machine
// still running has told something as late, so that no machine is compared
// with another's future. A machine that leaves the session (its facts go)
// or ends is judged on what it held last.
class AgreementFeed
{
public:
    // Watches the machines, the host first; each hands over what it told of
    // its facts so far, and from then on as it comes. `tolerance` fits the
    // link (AgreementCheck's clean and lossy link tolerances).
    explicit AgreementFeed(const std::vector<Machine*>& machines,
                           int64_t tolerance = fjtest::AgreementCheck::kCleanLinkTolerance);
    ~AgreementFeed();
    AgreementFeed(const AgreementFeed&) = delete;
    AgreementFeed& operator=(const AgreementFeed&) = delete;

    // One "agree" line of machine `index` (the words after "agree").
    void Take(size_t index, const std::string& line);
    // The machine ended: it holds back no line of the others any more.
    void End(size_t index);

    bool Failed() const { return check.Failed(); }
    // How long the longest difference lasted, against the tolerance.
    std::string Lag() const;

    fjtest::AgreementCheck check;

private:
    struct Told
    {
        int64_t time = 0;
        int64_t step = 0;
        bool fact = false;
        std::string name;
        fjtest::Held held;
    };
    void Drain();

    std::vector<Machine*> m_machines;
    std::vector<std::deque<Told>> m_queues;
    std::vector<int64_t> m_latest;
    std::vector<bool> m_ended;
};

// One game process and what it has told.
class Machine
{
public:
    // `options` go to fjplay after its own name and before the program's
    // switches (the packet faults of a lossy tour, for one).
    Machine(const std::string& name, const std::string& script, const std::string& service,
            uint64_t userId, const std::vector<std::string>& options = {});

    // Takes in whatever it has told, waiting up to `wait` for the first line.
    void Read(std::chrono::milliseconds wait);
    void Tell(const std::string& line);
    // Passes the script's meeting point.
    void Go(const std::string& point) { Tell("go " + point); }
    // The status the process ended with, once it has said so.
    int Reap();

    bool At(const std::string& point) const { return syncs.count(point) != 0; }
    // The session's current sub-state ("InGame"), or the state outside it.
    std::string SubState() const;
    // The session's sub-states from CharacterSelect on, repeats of one left
    // out: the way this machine went.
    std::vector<std::string> Way() const;
    // All it told, for a failure's message.
    std::string Told() const;

    std::string name;
    std::vector<std::string> states;
    std::vector<std::string> destinations;
    std::string slots;
    // Every replicated entity of the destination.
    std::string entities;
    // The replicated entities about the camera: the host sends its peers
    // only those, so one left far behind stays on the host alone.
    std::string inView;
    // Where the crew stands and, on the host, what the level flow waits on,
    // as the machine last told it (at most once a second).
    std::string crew;
    // Every replicated entity the machine has held so far, as "<id>:<file>".
    std::set<std::string> held;
    // The players at each of the script's samples, by its point: every
    // seated slot as "<slot>:<fighter>:<coins>:<treasures>".
    std::map<std::string, std::string> samples;
    // The voyage's results as the voyage end showed them last, by slot:
    // "<coins>:<kills>", or "-" for a slot with no panel.
    std::string results;
    // What the machine refused of its peers' word, as it last told it:
    // kill credits, and results statistics cut to what it saw (-1 before it
    // told any).
    int64_t refusedCredits = -1;
    int64_t clippedResults = -1;
    // What the machine's ruin watch has met, as it last told it (fjplay
    // --tour ruin): "phases=0123 breaks=2 sentinel=111 ...".
    std::string watch;
    std::set<std::string> syncs;
    std::vector<std::string> trouble;
    std::vector<std::string> tail;
    std::string failure;
    int exitStatus = -1;
    bool ended = false;
    // The tour's agreement check once it watches this machine (null before),
    // and this machine's place in it.
    AgreementFeed* agreement = nullptr;
    size_t agreementIndex = 0;
    // What the machine told of its facts before the check watched it.
    std::vector<std::string> agreeLines;

private:
    void Take(const std::string& line);

    fjtest::TempDir m_folder;
    std::unique_ptr<fjtest::ChildProcess> m_process;
};

using Machines = std::vector<Machine*>;

// Those of a machine's entities held so far ("<id>:<file>") whose file ends
// in `file`.
std::set<std::string> HeldOf(const Machine& machine, const std::string& file);

// Reads from every machine until `done` holds; false after `bound`, or as
// soon as the machines disagree (the failure is in what they told).
bool WaitFor(const Machines& machines, const std::function<bool()>& done,
             std::chrono::seconds bound = kLegTime);
bool AllAt(const Machines& machines, const std::string& point);
bool AnyEnded(const Machines& machines);
std::string ToldByAll(const Machines& machines);
// For a leg that failed: every machine still running closes its window, and
// tells the end of its log (cut short, its script fails), then all they told.
std::string Debrief(const Machines& machines);
// Three players with three different characters, seen alike everywhere.
bool SameThreeCharacters(const Machines& machines);

// The start of every machine's script: through the menus to a quick match
// (the host finds no lobby and makes one; the clients find it), then at
// character select it waits for the others, takes the fighter it shows
// after `turns` steps to the right (turning on to the next free one while
// the host refuses it as taken) and says "picked"; the host's confirm, once
// everyone has a fighter, starts the voyage.
std::string PickScript(int turns, bool host);

// The agreement check's tolerance for a tour whose machines take these
// fjplay options: the lossy link's when they inject packet faults.
int64_t ToleranceFor(const std::vector<std::string>& options);

// Each machine left and ended well: status 0, no failure, no trouble, no
// kill credit refused and no result cut (it told both), and the machines
// agreed all along.
void ExpectCleanEnds(const Machines& machines);

// The same replicated entities about the camera on every machine,
// `players` player characters among them, and what `also` asks of the set.
bool SameEntities(const Machines& machines, size_t players,
                  const std::function<bool(const Machine&)>& also = nullptr);

// A tour of three machines through a lobby service of their own: the host,
// and once it has made its lobby the two clients. It meets them at the
// scripts' points and, at its end, says how long each leg took.
class ThreeMachineTour : public ::testing::Test
{
protected:
    // Starts the service, then the machines, each with the script and the
    // fjplay options its slot (0 the host) is given.
    // With `inTurn`, the second client starts only once the first stands
    // at the character select: the clients then hold the host's slots in
    // their order (the first the second slot, the second the third), as a
    // tour that acts on one slot needs; otherwise they race for them.
    void StartThree(const std::function<std::string(int)>& script,
                    const std::function<std::vector<std::string>(int)>& options,
                    bool inTurn = false);

    // Waits until every machine of `machines` is at `point` and `also`
    // holds, then checks that they all went the same way (one of them may
    // already be a sub-state further along it).
    ::testing::AssertionResult Meet(const Machines& machines, const std::string& point,
                                    const std::function<bool()>& also = nullptr,
                                    std::chrono::seconds bound = kLegTime);
    ::testing::AssertionResult Meet(const std::string& point,
                                    const std::function<bool()>& also = nullptr,
                                    std::chrono::seconds bound = kLegTime)
    {
        return Meet(all, point, also, bound);
    }
    void Pass(const Machines& machines, const std::string& point);
    void Pass(const std::string& point) { Pass(all, point); }

    void TearDown() override;

    std::unique_ptr<Machine> host;
    std::unique_ptr<Machine> first;
    std::unique_ptr<Machine> second;
    Machines all;
    std::unique_ptr<AgreementFeed> agreement;
    std::unique_ptr<fjtest::ChildProcess> lobby;
    Clock::time_point start;
    std::vector<std::pair<std::string, Clock::duration>> legs;
};

} // namespace e2e::tour
