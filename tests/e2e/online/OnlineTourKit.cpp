/*
 * Starts the processes of an online tour and turns what they print into facts a test can compare.
 * Each Machine runs one program on a written script and sorts its output lines by their first
 * word; WaitFor keeps this moving by reading its machines in turn until a condition holds. Lines
 * about shared facts go on to one AgreementFeed, which merges them by time and hands them to a
 * check, and a failed check ends a wait early. The fixture starts the lobby, then the host, then
 * the clients, and only then the feed; after that a test alternates Meet, which waits and
 * compares, with Pass, which sends the machines on.
 */
#include "OnlineTourKit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "support/TestPaths.h"

namespace e2e::tour
{

using namespace std::chrono_literals;

namespace
{

std::string PlayToolPath()
{
    // On Linux this link names the running test binary, so fjplay is found beside it whatever the
    // working directory is. The two programs must therefore lie in the same folder; read_symlink
    // throws if the link can't be read.
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    return (folder / "fjplay").string();
}

} // namespace

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    // Moving on by one character rather than by the length of the match counts overlapping matches
    // too: "aa" is found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    {
        ++count;
    }
    return count;
}

// Picks the entities whose text ends in the file's name. The id in front stays in the result, so
// equal sets from two machines mean the same ids as well as the same file.
std::set<std::string> HeldOf(const Machine& machine, const std::string& file)
{
    std::set<std::string> out;
    for (const std::string& entity : machine.held)
    {
        // The size is tested first because the subtraction below is unsigned and would wrap for an
        // entity shorter than the file's name.
        if (entity.size() >= file.size() &&
            entity.compare(entity.size() - file.size(), file.size(), file) == 0)
        {
            out.insert(entity);
        }
    }
    return out;
}

// The names go to the check in the order of the machines, so one index means the same machine in
// the check, the queues, the latest times and the ended flags. The latest times start at the
// lowest value, which holds every line back until each running machine has told one.
AgreementFeed::AgreementFeed(const std::vector<Machine*>& machines, int64_t tolerance)
    : check(
          [&]
          {
              std::vector<std::string> names;
              for (const Machine* machine : machines)
              {
                  names.push_back(machine->name);
              }
              return names;
          }(),
          tolerance),
      m_machines(machines), m_queues(machines.size()),
      m_latest(machines.size(), std::numeric_limits<int64_t>::min()),
      m_ended(machines.size(), false)
{
    for (size_t i = 0; i < machines.size(); ++i)
    {
        Machine& machine = *machines[i];
        // From here on the machine hands its lines straight to this feed. Those it gathered before
        // the feed existed are replayed first, in their order, and then dropped from the machine.
        machine.agreement = this;
        machine.agreementIndex = i;
        for (const std::string& line : machine.agreeLines)
        {
            Take(i, line);
        }
        machine.agreeLines.clear();
        // A machine that ended earlier had no feed to tell, so its end is passed on here, after
        // its lines. Otherwise its silence would hold back the others for good.
        if (machine.ended)
        {
            End(i);
        }
    }
}

// Takes back the pointers the constructor handed out, so no machine calls a feed that is gone. The
// machines must still be alive at this point.
AgreementFeed::~AgreementFeed()
{
    for (Machine* machine : m_machines)
    {
        machine->agreement = nullptr;
    }
}

// Parses one line, queues it for its machine and lets Drain judge whatever has become ripe. For
// "1200 7 *door=open" the time is 1200, the step 7, the fact "door" with the value "open", held
// with authority. "1200 7" alone only moves the machine on to step 7. A line without two leading
// numbers, or with a fact but no "=", is dropped.
void AgreementFeed::Take(size_t index, const std::string& line)
{
    if (index >= m_queues.size())
    {
        return;
    }
    // "<us> <step>" and, for a change, " <fact>=<value>", the fact marked
    // "*" when the machine holds the authority over it, "@" when it is a
    // place.
    std::istringstream words(line);
    Told told;
    words >> told.time >> told.step;
    if (!words)
    {
        return;
    }
    // Looks for the second space, the one after the step. The value is later cut at the first "="
    // after it and runs to the end of the line, so it may hold spaces or further "=" signs.
    const size_t fact = line.find(' ', line.find(' ') + 1);
    if (fact != std::string::npos)
    {
        const size_t equals = line.find('=', fact);
        if (equals == std::string::npos)
        {
            return;
        }
        told.fact = true;
        told.name = line.substr(fact + 1, equals - fact - 1);
        told.held.value = line.substr(equals + 1);
        if (!told.name.empty() && (told.name[0] == '*' || told.name[0] == '@'))
        {
            told.held.authority = told.name[0] == '*';
            told.held.place = told.name[0] == '@';
            told.name.erase(0, 1);
        }
    }
    // Must be raised before Drain runs, which compares it with the waiting lines. Taking the
    // larger value keeps it from ever going back.
    m_latest[index] = std::max(m_latest[index], told.time);
    m_queues[index].push_back(std::move(told));
    Drain();
}

// Works once for each machine; later calls for the same index do nothing, so both Machine::Read
// and Machine::Take may report an end. The flag is set before Drain so that the ended machine no
// longer holds back the lines of the others.
void AgreementFeed::End(size_t index)
{
    if (index < m_ended.size() && !m_ended[index])
    {
        m_ended[index] = true;
        Drain();
        // What it told last is its final word: judged, then no longer a
        // machine of the session.
        check.Leave(index);
    }
}

std::string AgreementFeed::Lag() const
{
    return "the longest difference lasted " + std::to_string(check.LongestLag()) + " steps (" +
           check.LongestLagFact() + ") of " + std::to_string(check.GetTolerance()) + " allowed";
}

// Merges the queues into one stream ordered by time. If one machine's front line is at 100 and a
// running machine has told nothing later than 90, the line waits; once that machine tells one at
// 105, the line at 100 goes through. Only the front of each queue is looked at, so each machine
// has to tell its lines in order of time.
void AgreementFeed::Drain()
{
    for (;;)
    {
        // The earliest line any machine told.
        size_t next = m_queues.size();
        for (size_t i = 0; i < m_queues.size(); ++i)
        {
            // The strict comparison lets the machine with the lower index go first when two lines
            // have the same time.
            if (!m_queues[i].empty() &&
                (next == m_queues.size() || m_queues[i].front().time < m_queues[next].front().time))
            {
                next = i;
            }
        }
        if (next == m_queues.size())
        {
            return;
        }
        // Held back until every running machine has told as late a line.
        const int64_t time = m_queues[next].front().time;
        for (size_t i = 0; i < m_queues.size(); ++i)
        {
            // A machine that has told a line of the very same time doesn't hold this one back;
            // only an earlier latest time does. Ended machines are left out, as nothing more will
            // come from them.
            if (!m_ended[i] && m_latest[i] < time)
            {
                return;
            }
        }
        // Every line the machine told of that frame, together.
        std::deque<Told>& queue = m_queues[next];
        // Time and step are copied because the loop below pops the line they come from.
        const int64_t step = queue.front().step;
        while (!queue.empty() && queue.front().time == time && queue.front().step == step)
        {
            const Told told = std::move(queue.front());
            queue.pop_front();
            if (told.fact)
            {
                check.Set(next, told.step, told.name, told.held);
            }
            else
            {
                check.Advance(next, told.step);
            }
        }
        // Judged once the queued lines of the frame have all gone in. Judging after each line
        // would compare a frame whose changes are only half applied.
        check.Evaluate();
    }
}

Machine::Machine(const std::string& name, const std::string& script, const std::string& service,
                 uint64_t userId, const std::vector<std::string>& options)
    : name(name)
{
    const std::string path = m_folder.File("script.txt");
    // The unnamed stream closes at the end of this statement, so the script is written out before
    // the process that reads it starts.
    std::ofstream(path) << script;
    std::vector<std::string> args = {
        "--script", path, "--service", service, "--user-id", std::to_string(userId),
        "--name",   name, "--pace",    "1"};
    // The caller's options go in ahead of the "--" added below, after the ones every machine gets.
    args.insert(args.end(), options.begin(), options.end());
    // FJ_TOUR_ECHO=log: each machine's own log too, on the test's standard
    // error.
    const char* echo = std::getenv("FJ_TOUR_ECHO");
    // Any value of the variable makes Read print the machine's lines; only "log" also asks the
    // program itself for its log.
    if (echo != nullptr && std::string(echo) == "log")
    {
        args.push_back("--echo");
    }
    args.insert(args.end(), {"--", "-gpu", "recording", "-loglevel", "1"});
    m_process = std::make_unique<fjtest::ChildProcess>(PlayToolPath(), args);
}

// Takes the lines that are there and notices when the process is gone. After it returns, a machine
// found dead has `ended` set, either by its own "exit" line or by the fallback at the bottom, so a
// wait that watches `ended` doesn't run to its bound.
void Machine::Read(std::chrono::milliseconds wait)
{
    std::string line;
    while (!ended && m_process->ReadLine(line, wait))
    {
        // Only the first line is waited for; the rest are taken as long as they are already there,
        // so one quiet machine costs a round of WaitFor no more than the wait given.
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
        // The process may have written its last lines, "exit" among them, between the loop above
        // and the test of whether it runs. They are read before it is called dead without a word.
        while (!ended && m_process->ReadLine(line, 1000ms))
        {
            Take(line);
        }
    }
    if (!ended && !m_process->IsRunning())
    {
        ended = true;
        failure = "ended without a word, status " + std::to_string(m_process->Stop(0, 0ms));
        if (agreement != nullptr)
        {
            agreement->End(agreementIndex);
        }
    }
}

void Machine::Tell(const std::string& line)
{
    m_process->WriteLine(line);
}

int Machine::Reap()
{
    return m_process->Stop(0, 60s);
}

std::string Machine::SubState() const
{
    // One arm of the choice is a temporary, so the result is a copy that the reference keeps
    // alive, not a reference into `states`. That makes the empty case valid here.
    const std::string& last = states.empty() ? std::string() : states.back();
    const size_t slash = last.find('/');
    return slash == std::string::npos ? last : last.substr(slash + 1);
}

// Lists the sub-states from the first CharacterSelect on, with neighbouring repeats folded into
// one: "MainMenu", "A/CharacterSelect", "A/InGame", "B/InGame" gives CharacterSelect, InGame. What
// came before character select is left out, and a machine that never got there has an empty way. A
// sub-state returned to later is listed again.
std::vector<std::string> Machine::Way() const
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

std::string Machine::Told() const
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
    // Written even when empty, unlike the parts below, so a report shows plainly that a machine
    // never told them.
    text += "\n  slots " + slots + "\n  entities " + entities + "\n  in view " + inView;
    if (!crew.empty())
    {
        text += "\n  crew " + crew;
    }
    if (!results.empty())
    {
        text += "\n  results " + results;
    }
    if (!watch.empty())
    {
        text += "\n  watch " + watch;
    }
    for (const auto& [point, players] : samples)
    {
        text += "\n  sample " + point + " " + players;
    }
    for (const std::string& line : trouble)
    {
        text += "\n  trouble " + line;
    }
    if (!failure.empty())
    {
        text += "\n  failure " + failure;
    }
    if (agreement != nullptr && agreement->Failed())
    {
        text += "\n  disagreement " + agreement->check.Failure();
    }
    for (const std::string& line : tail)
    {
        text += "\n  tail " + line;
    }
    return text;
}

// Sorts one line by its first word. States, destinations, trouble and tail lines pile up in order;
// slots, entities, crew, results and watch keep only the latest. A line with no space is all verb
// with an empty rest, and a verb not listed here is ignored.
void Machine::Take(const std::string& line)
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
    else if (verb == "entities")
    {
        entities = rest;
        // "<count> <id>:<file> ...".
        std::istringstream words(rest);
        std::string word;
        // The first word is the count and is read only to step over it.
        words >> word;
        while (words >> word)
        {
            // Nothing is taken out here when a new line comes, so `held` gathers every entity told
            // of so far, while `entities` is just the last list. HeldOf therefore also finds
            // entities that have since gone.
            held.insert(word);
        }
    }
    else if (verb == "inview")
    {
        inView = rest;
    }
    else if (verb == "crew")
    {
        crew = rest;
    }
    else if (verb == "results")
    {
        results = rest;
    }
    else if (verb == "refusals")
    {
        // "credits=<n> results=<n>".
        long long credits = -1;
        long long cut = -1;
        // Both numbers must be read before either is stored; a line of another form leaves the
        // earlier figures as they were.
        if (std::sscanf(rest.c_str(), "credits=%lld results=%lld", &credits, &cut) == 2)
        {
            refusedCredits = credits;
            clippedResults = cut;
        }
    }
    else if (verb == "watch")
    {
        watch = rest;
    }
    else if (verb == "sample")
    {
        const size_t gap = rest.find(' ');
        // A later sample of the same name replaces the earlier one, and a sample with nothing
        // after its name is kept as an empty text.
        samples[rest.substr(0, gap)] = gap == std::string::npos ? "" : rest.substr(gap + 1);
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
    else if (verb == "agree")
    {
        if (agreement != nullptr)
        {
            agreement->Take(agreementIndex, rest);
        }
        else
        {
            // The feed is built only after all the machines have started, and the host is already
            // telling lines by then. They are kept here for the feed's constructor to replay.
            agreeLines.push_back(rest);
        }
    }
    else if (verb == "exit")
    {
        exitStatus = std::stoi(rest);
        ended = true;
    }
    if (ended && agreement != nullptr)
    {
        agreement->End(agreementIndex);
    }
}

// Returns true as soon as `done` holds, and false once the bound has passed or the feed of one of
// these machines has found a disagreement. `done` is tested first, before anything is read, so a
// condition already met returns at once. A machine that ends doesn't stop the wait by itself: a
// caller who cares has to test for it in `done`.
bool WaitFor(const Machines& machines, const std::function<bool()>& done,
             std::chrono::seconds bound)
{
    const auto deadline = Clock::now() + bound;
    const auto disagree = [&]
    {
        return std::any_of(machines.begin(), machines.end(),
                           [](const Machine* machine) {
                               return machine->agreement != nullptr && machine->agreement->Failed();
                           });
    };
    while (!done())
    {
        if (Clock::now() > deadline || disagree())
        {
            return false;
        }
        // Every machine given is read in each round, not only the one being waited for. The feed
        // holds lines back until all running machines have told as late a one, so an unread
        // machine would stall the comparison.
        for (Machine* machine : machines)
        {
            machine->Read(10ms);
        }
    }
    return true;
}

bool AllAt(const Machines& machines, const std::string& point)
{
    return std::all_of(machines.begin(), machines.end(),
                       [&](const Machine* machine) { return machine->At(point); });
}

bool AnyEnded(const Machines& machines)
{
    return std::any_of(machines.begin(), machines.end(),
                       [](const Machine* machine) { return machine->ended; });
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

// Ends the run and then reports it: the machines are told to quit and read until they have ended,
// so that their closing lines are in the text. The outcome of the wait is ignored, because the
// report is wanted either way. Nothing can be played on these machines afterwards.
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

// Needs at least one machine. With the slots "a b c" told alike by all it is true; "a a b" leaves
// two different words and fails, as does a line holding "-" or "?". An empty line, from a machine
// that has told no slots yet, fails too.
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

// Builds the part of the script from the main menu to the "picked" meeting point. `host` adds only
// the confirm that starts the voyage, so a tour whose host sets sail in another way, as the ruin's
// does, passes false for the host as well.
std::string PickScript(int turns, bool host)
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
    // The pick is confirmed by the host, which refuses a class another
    // player's pick took first (under loss, that pick may not have reached
    // this machine when it turned): as a player seeing the class marked
    // taken would, it turns on to the next free one and confirms again.
    script += "press Enter\nwait 1.5\n";
    script += "repeat until sync own-picked\npress Right\nwait 0.5\npress Enter\nwait 1.5\nend\n";
    script += "sync picked\n";
    if (host)
    {
        // Everyone has a fighter: the host's confirm starts the voyage.
        script += "wait 0.5\npress Enter\n";
    }
    return script;
}

// One fault option with a value above zero is enough for the wider tolerance: "--loss 0
// --jitter-ms 20" counts as lossy, "--loss 0" alone as clean. A value that isn't a number reads as
// zero.
int64_t ToleranceFor(const std::vector<std::string>& options)
{
    bool faults = false;
    // Written as i + 1 < size so that an empty list runs no round, and an option standing last
    // without a value is never looked up past the end.
    for (size_t i = 0; i + 1 < options.size(); ++i)
    {
        if (options[i] == "--loss" || options[i] == "--duplicate" || options[i] == "--jitter-ms")
        {
            faults = faults || std::strtod(options[i + 1].c_str(), nullptr) > 0.0;
        }
    }
    return faults ? fjtest::AgreementCheck::kLossyLinkTolerance
                  : fjtest::AgreementCheck::kCleanLinkTolerance;
}

void ExpectCleanEnds(const Machines& machines)
{
    for (Machine* machine : machines)
    {
        SCOPED_TRACE(machine->name);
        // The status the process really ended with, while `exitStatus` below is the one it
        // announced in its "exit" line. Both have to be zero.
        EXPECT_EQ(machine->Reap(), 0) << machine->Told();
        EXPECT_EQ(machine->exitStatus, 0);
        EXPECT_EQ(machine->failure, "");
        EXPECT_TRUE(machine->trouble.empty()) << machine->Told();
        // The limits the kill ledger and the results bounds keep refuse
        // nothing of an honest session.
        EXPECT_EQ(machine->refusedCredits, 0) << machine->Told();
        EXPECT_EQ(machine->clippedResults, 0) << machine->Told();
        std::printf("%s refused %lld kill credits and cut %lld results\n", machine->name.c_str(),
                    static_cast<long long>(machine->refusedCredits),
                    static_cast<long long>(machine->clippedResults));
    }
    // The fixture gives all its machines the same feed, so the first one's speaks for all.
    if (!machines.empty() && machines.front()->agreement != nullptr)
    {
        const AgreementFeed& agreement = *machines.front()->agreement;
        EXPECT_FALSE(agreement.Failed()) << agreement.check.Failure();
        std::printf("agreement: %s\n", agreement.Lag().c_str());
    }
}

// Compares the lists of what is in view as text, so ids and order count as well as files.
// `players` must match the number of "PLAYERS/" entries exactly, which keeps equal but incomplete
// lists from passing. `also` may be left empty.
bool SameEntities(const Machines& machines, size_t players,
                  const std::function<bool(const Machine&)>& also)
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

// A failed ASSERT here only returns from this function, so a caller must wrap it in
// ASSERT_NO_FATAL_FAILURE to stop the test.
void ThreeMachineTour::StartThree(const std::function<std::string(int)>& script,
                                  const std::function<std::vector<std::string>(int)>& options,
                                  bool inTurn)
{
    lobby = std::make_unique<fjtest::ChildProcess>(fjtest::LobbyToolPath(),
                                                   std::vector<std::string>{"127.0.0.1", "0"});
    std::string line;
    ASSERT_TRUE(lobby->ReadUntil("fjlobby: listening on ", line, 60s));
    // The address is taken from what the lobby prints, so it is known only once the lobby is
    // listening, and every machine has to be started after that.
    const std::string service = line.substr(std::string("fjlobby: listening on ").size());
    start = Clock::now();
    host =
        std::make_unique<Machine>("Astrid", script(0), service, 76561197960268101ull, options(0));
    // The host must be at character select before a client starts, since it makes the lobby that
    // the clients' quick match is to find. The wait also ends if the host does, rather than
    // running to its bound, so the point is tested again below.
    ASSERT_TRUE(WaitFor({host.get()}, [&] { return host->At("select") || host->ended; }))
        << host->Told();
    ASSERT_TRUE(host->At("select")) << host->Told();
    first =
        std::make_unique<Machine>("Bjorn", script(1), service, 76561197960268102ull, options(1));
    if (inTurn)
    {
        ASSERT_TRUE(WaitFor({host.get(), first.get()},
                            [&] {
                                return first->At("select") || AnyEnded({host.get(), first.get()});
                            }))
            << first->Told();
        ASSERT_TRUE(first->At("select")) << first->Told();
    }
    second =
        std::make_unique<Machine>("Cecilie", script(2), service, 76561197960268103ull, options(2));
    // Filled only when all three are running. If a step above failed, `all` is still empty and
    // TearDown asks no machine to quit.
    all = {host.get(), first.get(), second.get()};
    // The tolerance follows the host's options alone, so link faults that should widen it have to
    // be among those of slot 0.
    agreement = std::make_unique<AgreementFeed>(all, ToleranceFor(options(0)));
}

::testing::AssertionResult ThreeMachineTour::Meet(const Machines& machines,
                                                  const std::string& point,
                                                  const std::function<bool()>& also,
                                                  std::chrono::seconds bound)
{
    // The wait also succeeds when a machine ends, so that is tested again afterwards: a machine
    // that has ended fails the meeting even if it had reached the point. Failing here quits all
    // machines, not only those that were to meet.
    if (!WaitFor(
            machines,
            [&] { return (AllAt(machines, point) && (!also || also())) || AnyEnded(machines); },
            bound) ||
        AnyEnded(machines))
    {
        return ::testing::AssertionFailure() << "at " << point << "\n" << Debrief(all);
    }
    for (const Machine* machine : machines)
    {
        // The host decides the sub-states and the clients follow a round
        // trip later: at a point where the session moves on by itself (the
        // credits end), one machine may already be a step further along the
        // same way.
        const std::vector<std::string> way = machine->Way();
        const std::vector<std::string> first = machines.front()->Way();
        const size_t common = std::min(way.size(), first.size());
        // The shared part must be equal and the lengths may differ by one. Against a first way of
        // A B C, both A B and A B C D pass, while A X C or A B C D E fails.
        if (!std::equal(way.begin(), way.begin() + static_cast<std::ptrdiff_t>(common),
                        first.begin()) ||
            std::max(way.size(), first.size()) - common > 1)
        {
            // The machines are only described here and keep running; TearDown makes them quit.
            return ::testing::AssertionFailure()
                   << "at " << point << ", " << machine->name << " went another way\n"
                   << ToldByAll(all);
        }
    }
    legs.emplace_back(point, Clock::now() - start);
    return ::testing::AssertionSuccess();
}

// Kept apart from Meet so that a test can look at the machines between the two, before any is sent
// on from the point.
void ThreeMachineTour::Pass(const Machines& machines, const std::string& point)
{
    for (Machine* machine : machines)
    {
        machine->Go(point);
    }
}

// Runs after a failed test as well, when machines may still be playing. Debrief is called here for
// its quitting and waiting, and its text is dropped. The times printed count from just before the
// host's start, for the points that were met.
void ThreeMachineTour::TearDown()
{
    if (!all.empty() &&
        !std::all_of(all.begin(), all.end(), [](const Machine* m) { return m->ended; }))
    {
        Debrief(all);
    }
    for (const auto& [leg, at] : legs)
    {
        std::printf(
            "%s after %llds\n", leg.c_str(),
            static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(at).count()));
    }
}

} // namespace e2e::tour
