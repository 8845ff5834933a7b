#pragma once
// One check that the machines of a multi-machine test or tour agree on what
// they all must see alike: the crew, the foes and objects about them, the
// destination and its progress, the bosses, the coins and consumables, the
// results. Each machine's facts are named texts ("level 7 slot 1 life" ->
// "down"), each read from that machine's own state.
//
// A fact a machine does not name holds the value "missing" there, and is
// judged like any other value: a boss that exists on the host and not on a
// client is the plainest disagreement there is. Its absence is explained, and
// not judged, only where the machine is out of the fact's place or out of the
// session: a fact may lie inside a place ("level 41 boss 5 health" inside the
// level "level 41"), which a machine names while it is there; a machine that
// does not name a place (it has not entered that level yet, or has left it)
// is not judged on what the place holds, and a place itself is never judged
// missing. A machine that names no fact at all (it has no session yet), or
// that left, is not judged at all.
//
// Every fact has a reference: the machine that holds the authority over it
// (the owner of an entity, the machine of a slot, the host of the level's
// progress), which marks the fact as its own; a fact nobody marks (or whose
// last marker left) takes the host as its reference. Every other machine is
// judged against the reference, and a failure names the machine that
// differs from it, never the reference.
//
// Peers learn what the reference decided a round trip later, a lost packet
// later still, so a copy may lag: a machine differs from the reference once
// the value it holds is one the reference left (or never held) `tolerance`
// steps ago, counted in the reference's own steps, and the copy has stepped
// `tolerance` steps of its own since the reference stepped past that point.
// A copy that lags behind a source changing often keeps agreeing; a copy
// stuck on a value the source left keeps differing for as long as the source
// stays away from it, however often the source comes back. Counting each
// machine's own steps, not a shared clock, keeps a machine that stalled (a
// loaded test machine, a level still loading) from being blamed for news it
// had no step to take in, and a source that stalled just after its change
// (its news leaves only with its next step) from having its peers' steps held
// against them meanwhile.
//
// The tolerance fits the link: on the in-process hub a few steps; over a
// link that loses and delays packets, what it needs, measured (LongestLag
// tells the longest any difference lasted before it closed).
//
// The end of a run is judged too: the harness steps on until no difference
// is younger than the tolerance (Settling), then Finish fails whatever is
// still open. A machine that leaves has its open differences judged as it
// goes (a tour's machines wait the tolerance out before they leave).
//
// The first disagreement is kept and named: the machine that differs, the
// reference, the fact, every machine's value and the steps it began and was
// judged at. Later ones are not recorded. Not thread-safe.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fjtest
{

// What a machine holds of a fact.
struct Held
{
    Held() = default;
    Held(std::string text) : value(std::move(text)) {}
    Held(const char* text) : value(text) {}

    // An empty value: the machine does not name the fact.
    std::string value;
    // This machine decides the fact: the others are judged against it.
    bool authority = false;
    // The fact is a place a machine may be out of (a level): see above.
    bool place = false;

    bool operator==(const Held&) const = default;
};

// A fact this machine decides.
inline Held Authority(std::string value)
{
    Held held(std::move(value));
    held.authority = true;
    return held;
}

// A place (a level) this machine is in.
inline Held Place(std::string value)
{
    Held held(std::move(value));
    held.place = true;
    return held;
}

// A machine's facts: name -> what it holds.
using Facts = std::map<std::string, Held>;

// The value of a fact a machine does not name, as the failure shows it.
inline constexpr const char* kMissing = "missing";
// A value that agrees with any other: the machine cannot tell (an entity at
// the edge of the range its owner sends).
inline constexpr const char* kUnknown = "?";

class AgreementCheck
{
public:
    // The in-process hub: a packet goes out every other step (the link's
    // send interval at its shortest round trip), arrives with the next
    // frame's callbacks and is applied in the receiver's next step, some four
    // steps a way; a player put in anew is named in one blob and arrives in
    // another, and the slowest of the two decides (measured: 7 steps at
    // most).
    static constexpr int64_t kHubTolerance = 10;
    // Loopback processes on a clean link, each paced to the real time on a
    // loaded machine, where a process held back by the load catches up in a
    // burst of steps: half a second (the longest difference measured in the
    // clean tours: 4 steps).
    static constexpr int64_t kCleanLinkTolerance = 30;
    // A quarter of the packets lost, a quarter of the rest doubled and up to
    // 100 ms of jitter each way: the state blocks ride every packet, so a
    // loss costs the next packet (the longest difference measured in the
    // lossy tours: 11 steps), but a reliable message (the results' table) is
    // judged lost only once four newer packets are acknowledged, some 16
    // steps with the jitter, and sent again: two seconds cover it lost six
    // times over.
    static constexpr int64_t kLossyLinkTolerance = 120;

    // `names` name the machines (the host first), for the failure's text.
    explicit AgreementCheck(std::vector<std::string> names,
                            int64_t tolerance = kCleanLinkTolerance);

    int64_t GetTolerance() const { return m_tolerance; }
    // For a link whose faults change during a run (a test sets them after
    // the machines met).
    void SetTolerance(int64_t tolerance) { m_tolerance = tolerance; }

    // The whole of machine `machine`'s facts at its step `step`: facts it
    // named before and names no longer are missing now. Steps never go back.
    void Observe(size_t machine, int64_t step, const Facts& facts);
    // One fact of the machine at its step; an empty value: it no longer
    // names it. A machine that names nothing more has left (Leave).
    void Set(size_t machine, int64_t step, const std::string& fact, const Held& held);
    // The machine reached `step` with its facts unchanged.
    void Advance(size_t machine, int64_t step);
    // The machine left the session: its open differences are judged as they
    // stand, then none of its facts counts any more, until it names facts
    // again.
    void Leave(size_t machine);
    // Compares every machine with each fact's reference as they stand now;
    // records the first disagreement that outlasted the tolerance. True
    // while none has.
    bool Evaluate();
    // Whether a difference is open that is younger than the tolerance: the
    // harness steps on while one is, before Finish.
    bool Settling() const;
    // The final evaluation, once the harness has stepped every machine on
    // while a difference was younger than the tolerance: whatever is still
    // open fails (but what a machine that stopped stepping holds: it had no
    // step to take the news in). True while nothing has.
    bool Finish();

    bool Failed() const { return !m_failure.empty(); }
    // The first disagreement, in words; empty while there was none.
    const std::string& Failure() const { return m_failure; }
    // The machine the first disagreement named (never its reference); -1
    // while there was none.
    int32_t FailedMachine() const { return m_failedMachine; }
    // How many machine-and-fact differences are open at the moment.
    size_t OpenDisagreements() const { return m_open.size(); }
    // The longest a difference lasted before it closed, in the steps both
    // sides had to take (the lesser of the two), and its fact: what the link
    // needed of the tolerance.
    int64_t LongestLag() const { return m_longestLag; }
    const std::string& LongestLagFact() const { return m_longestLagFact; }

private:
    struct Change
    {
        int64_t step = 0;
        Held held;
    };
    struct Machine
    {
        std::string name;
        int64_t step = 0;
        // Named a fact since it last left (or ever).
        bool inSession = false;
        // Per fact: its current value last, with the earlier values that were
        // held within the tolerance before it.
        std::map<std::string, std::vector<Change>> facts;
        size_t named = 0;
    };
    struct Open
    {
        size_t reference = 0;
        // Both machines' steps when it opened.
        int64_t referenceOpened = 0;
        int64_t copyOpened = 0;
        // The reference's step from which the copy's value was stale, and
        // the copy's step when the reference had stepped past it (-1 until).
        int64_t staleSince = 0;
        int64_t copySince = -1;
    };
    using OpenKey = std::pair<std::string, size_t>;

    const Held* Current(const Machine& machine, const std::string& fact) const;
    // The last step at which the machine held `value` for the fact within
    // its last `m_tolerance` steps; -1 when it did not.
    int64_t LastHeld(const Machine& machine, const std::string& fact,
                     const std::string& value) const;
    size_t ReferenceOf(const std::string& fact);
    // Whether a machine's not naming the fact is no difference: it is out
    // of one of the places the fact lies in, or the fact is a place.
    bool Explained(size_t machine, const std::string& fact) const;
    // Whether both the reference and the copy stepped the tolerance since
    // the copy's value went stale.
    bool Outlasted(const Open& open, size_t copy) const;
    void Prune(Machine& machine, std::vector<Change>& changes) const;
    void Close(std::map<OpenKey, Open>::iterator it);
    void Fail(const std::string& fact, size_t copy, const Open& open);
    // Compares every machine with each fact's reference.
    void Judge();
    size_t Host() const;

    std::vector<Machine> m_machines;
    int64_t m_tolerance;
    std::map<OpenKey, Open> m_open;
    // The machine that last held the authority over each fact.
    std::map<std::string, size_t> m_authority;
    std::set<std::string> m_places;
    std::string m_failure;
    int32_t m_failedMachine = -1;
    int64_t m_longestLag = 0;
    std::string m_longestLagFact;
};

} // namespace fjtest
