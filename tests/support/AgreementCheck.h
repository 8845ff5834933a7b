#pragma once
// One check that the machines of a multi-machine test or tour agree on what
// they all must see alike: the crew, the destination and its progress, the
// bosses, the coins and treasures, the results. Each machine's facts are
// named texts ("level 7 slot 1 life" -> "down"); a fact a machine does not
// name (a level it has not entered yet, a boss out of its view) is not
// compared.
//
// Peers learn what another machine decided a round trip later, and a lost
// packet later still, so a difference alone is no disagreement. A pair of
// machines disagrees on a fact once both have stepped `tolerance` steps of
// their own since the values first differed, and still neither machine's
// value is one the other held within its own last `tolerance` steps: a copy
// that lags behind its source, however often the source changes, keeps
// agreeing; a value that nobody else ever took does not. Counting each
// machine's own steps, not a shared clock, keeps a machine that stalled (a
// loaded test machine, a level still loading) from being blamed for news it
// had no step to take in. Likewise the news of a change can leave the
// machine that made it (the source: of the two, the one whose value changed
// last) only with its next step: the other machine's steps count from then
// on, so that a source that stalled just after its change (a loaded machine
// descheduled, a frame that saves) does not have the steps its peer took
// meanwhile held against that peer. And as the news may come from a third
// machine (both clients copy the host's count), every machine in the session
// must have stepped the tolerance since the difference began.
//
// The first disagreement is kept and named: the machine whose value the
// others do not share, the fact, both values and the steps it began and was
// judged at. Later ones are not recorded. Not thread-safe.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fjtest
{

// A machine's facts: name -> value. An empty value is no value.
using Facts = std::map<std::string, std::string>;

class AgreementCheck
{
public:
    // Steps a disagreement may last: a round trip on the slowest link the
    // tours use (100 ms of jitter each way on top of the loopback, 0.3 s)
    // plus three intervals of the connection's resend of an unacknowledged
    // packet (0.5 s each), at 60 steps a second.
    static constexpr int64_t kToleranceSteps = 18 + 3 * 30;

    // `names` name the machines (the host first), for the failure's text.
    explicit AgreementCheck(std::vector<std::string> names, int64_t tolerance = kToleranceSteps);

    // The whole of machine `machine`'s facts at its step `step`: facts it
    // named before and names no longer are gone. Steps never go back.
    void Observe(size_t machine, int64_t step, const Facts& facts);
    // One fact of the machine at its step; an empty value: the fact is gone.
    void Set(size_t machine, int64_t step, const std::string& fact, const std::string& value);
    // The machine reached `step` with its facts unchanged.
    void Advance(size_t machine, int64_t step);
    // The machine left the session: none of its facts counts any more.
    void Forget(size_t machine);
    // Compares every pair of machines as they stand now; records the first
    // disagreement that outlasted the tolerance. True while none has.
    bool Evaluate();

    bool Failed() const { return !m_failure.empty(); }
    // The first disagreement, in words; empty while there was none.
    const std::string& Failure() const { return m_failure; }
    // The machine the first disagreement named; -1 while there was none.
    int32_t FailedMachine() const { return m_failedMachine; }
    // How many pair-and-fact comparisons differ at the moment (for tests).
    size_t OpenDisagreements() const { return m_open.size(); }

private:
    struct Change
    {
        int64_t step = 0;
        std::string value;
        // When it was set, among every change of every machine: the later
        // of two machines' changes made a difference between them.
        uint64_t order = 0;
    };
    struct Machine
    {
        std::string name;
        int64_t step = 0;
        // Per fact: its current value last, with the earlier values that were
        // held within the tolerance before it.
        std::map<std::string, std::vector<Change>> facts;
    };
    struct Open
    {
        int64_t firstStep = 0;
        int64_t secondStep = 0;
        // The machine of the pair whose change made the difference (0 the
        // first, 1 the second, -1 neither alone), and the other machine's
        // step before the source's first step after it: the other's steps
        // count from there (-1 until the source has stepped).
        int32_t source = -1;
        int64_t receiverSince = -1;
        // Every machine's step when it began.
        std::vector<int64_t> steps;
    };
    struct OpenKey
    {
        size_t first;
        size_t second;
        std::string fact;
        bool operator<(const OpenKey& other) const;
    };

    const std::string* Current(const Machine& machine, const std::string& fact) const;
    // Whether the machine names any fact (a machine outside the session, or
    // one that left, names none and holds back no judgement).
    static bool InSession(const Machine& machine);
    // The order of the machine's latest change of the fact; 0 for none.
    uint64_t LatestOrder(const Machine& machine, const std::string& fact) const;
    // Whether both machines of an open difference stepped the tolerance
    // since it began, the receiver since the source stepped on; notes when
    // the source did.
    bool Outlasted(size_t first, size_t second, Open& open) const;
    // Whether `machine` held `value` for the fact at any of its last
    // `m_tolerance` steps (the current one included).
    bool HeldLately(const Machine& machine, const std::string& fact,
                    const std::string& value) const;
    void Prune(Machine& machine, std::vector<Change>& changes) const;
    void Fail(size_t first, size_t second, const std::string& fact, const Open& open);

    std::vector<Machine> m_machines;
    int64_t m_tolerance;
    std::map<OpenKey, Open> m_open;
    uint64_t m_order = 0;
    std::string m_failure;
    int32_t m_failedMachine = -1;
};

} // namespace fjtest
