/*
 * Records per machine and fact the values held lately, and times how long a machine's value stays
 * apart from the reference's. Observe and Set feed each machine's change lists. Evaluate and
 * Finish run Judge, which picks a reference per fact, opens, restarts or closes entries in m_open,
 * and hands the first one that outlasts the tolerance to Fail. Differences are found in Judge
 * alone, so the machines' facts for a round must be in before it runs. Steps of two machines are
 * never compared with each other: each span is measured on one machine's own count.
 */
#include "support/AgreementCheck.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace fjtest
{

namespace
{
// No machine can have this index, so it serves as the "none found" answer of Host and ReferenceOf.
constexpr size_t kNobody = std::numeric_limits<size_t>::max();

// The text is static because a reference is returned: it must outlive the call.
const std::string& Shown(const std::string& value)
{
    static const std::string missing = kMissing;
    return value.empty() ? missing : value;
}
} // namespace

// A machine is known by its position in the names from here on. Each starts at step 0 and out of
// the session, so it is not judged until it names a fact.
AgreementCheck::AgreementCheck(std::vector<std::string> names, int64_t tolerance)
    : m_tolerance(tolerance)
{
    for (std::string& name : names)
    {
        Machine machine;
        machine.name = std::move(name);
        m_machines.push_back(std::move(machine));
    }
}

void AgreementCheck::Observe(size_t machine, int64_t step, const Facts& facts)
{
    if (machine >= m_machines.size())
    {
        return;
    }
    Machine& held = m_machines[machine];
    // No facts at all means the machine left. The step is advanced first because Leave judges the
    // open differences by it.
    if (facts.empty())
    {
        Advance(machine, step);
        if (held.inSession)
        {
            Leave(machine);
        }
        return;
    }
    Advance(machine, step);
    // The vanished names are collected before any is set: Set may end in Leave, which clears the
    // map this loop walks.
    std::vector<std::string> gone;
    for (const auto& [fact, changes] : held.facts)
    {
        // A fact whose latest value is already empty was reported gone before and needs no second
        // change.
        if (!changes.empty() && !changes.back().held.value.empty() && facts.count(fact) == 0)
        {
            gone.push_back(fact);
        }
    }
    for (const std::string& fact : gone)
    {
        Set(machine, step, fact, Held());
    }
    for (const auto& [fact, value] : facts)
    {
        Set(machine, step, fact, value);
    }
}

// Keeps `named` equal to the number of facts whose latest value is not empty; the count reaching
// zero is what marks a departure.
void AgreementCheck::Set(size_t machine, int64_t step, const std::string& fact, const Held& held)
{
    if (machine >= m_machines.size())
    {
        return;
    }
    Machine& own = m_machines[machine];
    // Advancing first lets the change below carry the machine's highest step, so the steps in a
    // change list never go down even if an older step is passed.
    Advance(machine, step);
    auto it = own.facts.find(fact);
    const bool named =
        it != own.facts.end() && !it->second.empty() && !it->second.back().held.value.empty();
    if (held.value.empty())
    {
        if (!named)
        {
            return;
        }
        // The count is left to Leave, which resets it along with the facts. Leave also invalidates
        // `it`, so nothing after it may touch the old entries.
        if (own.named == 1 && own.inSession)
        {
            // Its last fact goes: it left, and is judged on what it held.
            Leave(machine);
            return;
        }
        --own.named;
    }
    else if (!named)
    {
        ++own.named;
        own.inSession = true;
    }
    std::vector<Change>& changes = own.facts[fact];
    // The comparison covers the authority and place marks too, so a machine that gains or loses
    // authority over an unchanged value still gets a new entry.
    if (!changes.empty() && changes.back().held == held)
    {
        return;
    }
    changes.push_back(Change{own.step, held});
    Prune(own, changes);
}

void AgreementCheck::Advance(size_t machine, int64_t step)
{
    if (machine < m_machines.size())
    {
        m_machines[machine].step = std::max(m_machines[machine].step, step);
    }
}

// Differences in which the machine is the copy are judged; those in which it is the reference are
// dropped unjudged, as there is nothing left to compare with. Its step count and its entries in
// m_authority stay.
void AgreementCheck::Leave(size_t machine)
{
    if (machine >= m_machines.size())
    {
        return;
    }
    for (auto it = m_open.begin(); it != m_open.end();)
    {
        const Open& open = it->second;
        if (it->first.second == machine || open.reference == machine)
        {
            // What it held last is its final word, judged as it stands: a
            // copy that stalled before it left had no step to take the news
            // in.
            if (it->first.second == machine && !Failed() && Outlasted(open, machine))
            {
                Fail(it->first.first, machine, open);
            }
            it = m_open.erase(it);
        }
        else
        {
            ++it;
        }
    }
    Machine& gone = m_machines[machine];
    // Cleared only after the loop above, because Fail reads the machine's current values for its
    // text.
    gone.facts.clear();
    gone.named = 0;
    gone.inSession = false;
}

const Held* AgreementCheck::Current(const Machine& machine, const std::string& fact) const
{
    const auto it = machine.facts.find(fact);
    if (it == machine.facts.end() || it->second.empty() || it->second.back().held.value.empty())
    {
        return nullptr;
    }
    return &it->second.back().held;
}

// Works on values alone, not marks. With tolerance 10, step 50 and changes a at 45, b at 48, the
// window starts at 40: b gives 50, a gives 47, the empty value gives 44, and a value not in the
// list gives -1.
int64_t AgreementCheck::LastHeld(const Machine& machine, const std::string& fact,
                                 const std::string& value) const
{
    const auto it = machine.facts.find(fact);
    if (it == machine.facts.end() || it->second.empty())
    {
        return value.empty() ? machine.step : -1;
    }
    const std::vector<Change>& changes = it->second;
    const int64_t windowStart = machine.step - m_tolerance;
    if (changes.back().held.value == value)
    {
        return machine.step;
    }
    // Starts at the entry before the last, since the last was compared above, and walks back so
    // that the latest match wins.
    for (size_t i = changes.size() - 1; i-- > 0;)
    {
        // Change i held from its step until the step before the next change.
        const int64_t until = changes[i + 1].step - 1;
        if (until < windowStart)
        {
            return -1;
        }
        if (changes[i].held.value == value)
        {
            return until;
        }
    }
    // Before the first change it was not named at all, unless the changes
    // before it were pruned (the first kept then lies before the window).
    const int64_t before = changes.front().step - 1;
    return value.empty() && before >= windowStart ? before : -1;
}

size_t AgreementCheck::Host() const
{
    for (size_t m = 0; m < m_machines.size(); ++m)
    {
        if (m_machines[m].inSession)
        {
            return m;
        }
    }
    return kNobody;
}

// If several machines mark the same fact, the one with the lowest index wins. The winner is
// remembered so that it can still be found once the mark is gone.
size_t AgreementCheck::ReferenceOf(const std::string& fact)
{
    size_t claimer = kNobody;
    for (size_t m = 0; m < m_machines.size() && claimer == kNobody; ++m)
    {
        const Held* held = m_machines[m].inSession ? Current(m_machines[m], fact) : nullptr;
        claimer = held != nullptr && held->authority ? m : kNobody;
    }
    if (claimer != kNobody)
    {
        m_authority[fact] = claimer;
        return claimer;
    }
    // The last machine that held the authority still speaks for it (an
    // owner that removed its entity), while it is in the session.
    const auto last = m_authority.find(fact);
    // The remembered owner may no longer name the fact. Its value is then empty, and copies that
    // still hold the entity are judged against that.
    if (last != m_authority.end() && m_machines[last->second].inSession)
    {
        return last->second;
    }
    return Host();
}

bool AgreementCheck::Explained(size_t machine, const std::string& fact) const
{
    const Machine& own = m_machines[machine];
    if (m_places.count(fact) != 0 && Current(own, fact) == nullptr)
    {
        return true;
    }
    // Tries each prefix that ends before a space: "level 41 boss 5 health" gives "level", "level
    // 41", "level 41 boss" and "level 41 boss 5". Cutting at spaces keeps "level 4" from matching
    // a fact of "level 41".
    for (size_t space = fact.find(' '); space != std::string::npos;
         space = fact.find(' ', space + 1))
    {
        const std::string place = fact.substr(0, space);
        if (m_places.count(place) != 0 && Current(own, place) == nullptr)
        {
            return true;
        }
    }
    return false;
}

// With tolerance 10, staleSince 48 and copySince 47, this turns true once the reference is at step
// 58 and the copy at 57, whichever comes later.
bool AgreementCheck::Outlasted(const Open& open, size_t copy) const
{
    const Machine& reference = m_machines[open.reference];
    return reference.step - open.staleSince >= m_tolerance && open.copySince >= 0 &&
           m_machines[copy].step - open.copySince >= m_tolerance;
}

void AgreementCheck::Prune(Machine& machine, std::vector<Change>& changes) const
{
    const int64_t windowStart = machine.step - m_tolerance;
    size_t drop = 0;
    // An entry goes only when its successor already held at the window's start. With the start at
    // 40 and changes at 20, 35 and 45, the one at 20 is dropped; 35 stays because its value still
    // held at 40. The last entry is never dropped.
    while (drop + 1 < changes.size() && changes[drop + 1].step <= windowStart)
    {
        ++drop;
    }
    changes.erase(changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(drop));
}

void AgreementCheck::Close(std::map<OpenKey, Open>::iterator it)
{
    const Open& open = it->second;
    const int64_t referenceSteps = m_machines[open.reference].step - open.staleSince;
    const int64_t copySteps =
        open.copySince >= 0 ? m_machines[it->first.second].step - open.copySince : 0;
    // If the reference took 7 steps since the value went stale and the copy 5 since it could
    // react, the lag is 5. Outlasted needs both spans, so the lesser one is what the tolerance has
    // to cover.
    const int64_t lag = std::min(referenceSteps, copySteps);
    if (lag > m_longestLag)
    {
        m_longestLag = lag;
        m_longestLagFact = it->first.first;
    }
    m_open.erase(it);
}

bool AgreementCheck::Evaluate()
{
    Judge();
    return !Failed();
}

bool AgreementCheck::Finish()
{
    // Waited out, every difference still open has outlasted the tolerance
    // but for a machine that stopped stepping, which is not blamed for news
    // it had no step to take in.
    Judge();
    return !Failed();
}

// Looks at the differences the last Judge left, with the steps as they are now, so a new
// difference shows only after an Evaluate. One whose copy stops stepping keeps this true while it
// stays open, so a loop on it needs a limit of its own.
bool AgreementCheck::Settling() const
{
    return std::any_of(m_open.begin(), m_open.end(),
                       [&](const auto& open)
                       { return !Outlasted(open.second, open.first.second); });
}

void AgreementCheck::Judge()
{
    // Drop what long went unnamed, and find the places named now.
    m_places.clear();
    std::set<std::string> facts;
    for (Machine& machine : m_machines)
    {
        for (auto it = machine.facts.begin(); it != machine.facts.end();)
        {
            std::vector<Change>& changes = it->second;
            // Pruned again here because Advance moves the window without touching the lists, and
            // the tolerance may have changed.
            Prune(machine, changes);
            // A list starts with a named value, so a lone empty entry means the last named value
            // has left the window.
            if (changes.size() == 1 && changes.back().held.value.empty())
            {
                it = machine.facts.erase(it);
                continue;
            }
            if (machine.inSession)
            {
                // Facts dropped within the window are included too, so a difference can still
                // close when both sides end up missing it.
                facts.insert(it->first);
                if (!changes.back().held.value.empty() && changes.back().held.place)
                {
                    m_places.insert(it->first);
                }
            }
            ++it;
        }
    }
    for (auto it = m_open.begin(); it != m_open.end();)
    {
        // A difference whose fact nobody in the session names any more.
        it = facts.count(it->first.first) == 0 ? m_open.erase(it) : std::next(it);
    }
    for (const std::string& fact : facts)
    {
        const size_t reference = ReferenceOf(fact);
        if (reference == kNobody)
        {
            continue;
        }
        // A difference the reference itself was judged on, before it took
        // the authority (a slot's machine naming its coins after the host),
        // is over.
        m_open.erase(OpenKey{fact, reference});
        const Machine& source = m_machines[reference];
        const Held* sourceHeld = Current(source, fact);
        // The conditional yields a temporary string, which the const reference keeps alive to the
        // end of this pass; it does not point into the change list.
        const std::string& sourceValue = sourceHeld != nullptr ? sourceHeld->value : std::string();
        const bool sourceOut = Explained(reference, fact);
        for (size_t copy = 0; copy < m_machines.size(); ++copy)
        {
            const Machine& other = m_machines[copy];
            if (copy == reference || !other.inSession)
            {
                continue;
            }
            const Held* otherHeld = Current(other, fact);
            const std::string& value = otherHeld != nullptr ? otherHeld->value : std::string();
            const OpenKey key{fact, copy};
            auto it = m_open.find(key);
            if (sourceOut || Explained(copy, fact) || value == sourceValue || value == kUnknown ||
                sourceValue == kUnknown)
            {
                if (it != m_open.end())
                {
                    // Only real agreement counts towards the longest lag. A difference that ends
                    // because a value is unknown or a place was left says nothing about the link.
                    if (value == sourceValue)
                    {
                        Close(it);
                    }
                    else
                    {
                        m_open.erase(it);
                    }
                }
                continue;
            }
            // A change of reference starts the difference afresh, since staleSince counts the old
            // reference's steps and means nothing on the new one's.
            if (it == m_open.end() || it->second.reference != reference)
            {
                Open open;
                open.reference = reference;
                open.referenceOpened = source.step;
                open.copyOpened = other.step;
                open.staleSince = source.step;
                it = m_open.insert_or_assign(key, open).first;
            }
            Open& open = it->second;
            // The copy's value went stale when the reference left it (or
            // when they began to differ, for one the reference never held
            // lately); a copy that takes up a value the reference held later
            // is judged from that later point, one that goes back to an older
            // value keeps being judged from where it already was.
            const int64_t stale = std::max(LastHeld(source, fact, value) + 1, open.referenceOpened);
            // Say the source left b for c at 48 and the copy still holds b. If the source goes on
            // to d at 52 and the copy then takes c, c was last held at 51, so staleSince moves to
            // 52 and the copy's count restarts.
            if (stale > open.staleSince)
            {
                open.staleSince = stale;
                open.copySince = -1;
            }
            if (open.copySince < 0 && source.step > open.staleSince)
            {
                open.copySince = other.step;
            }
            // The entry stays open after failing, so it still counts in OpenDisagreements and can
            // close later; the recorded failure remains.
            if (!Failed() && Outlasted(open, copy))
            {
                Fail(fact, copy, open);
            }
        }
    }
}

void AgreementCheck::Fail(const std::string& fact, size_t copy, const Open& open)
{
    const Machine& named = m_machines[copy];
    const Machine& reference = m_machines[open.reference];
    const Held* mine = Current(named, fact);
    const Held* theirs = Current(reference, fact);
    m_failedMachine = static_cast<int32_t>(copy);
    // The text is never empty, which is what Failed tests. The authority wording is also used for
    // a remembered owner that no longer marks the fact.
    m_failure = named.name + " (machine " + std::to_string(copy) + ") differs from " +
                reference.name + " (machine " + std::to_string(open.reference) + "), " +
                (m_authority.count(fact) != 0 && m_authority.at(fact) == open.reference
                     ? "which holds the authority over \""
                     : "the host, on \"") +
                fact + "\" at its step " + std::to_string(named.step) + ": " + reference.name +
                " holds \"" + Shown(theirs != nullptr ? theirs->value : std::string()) + "\", " +
                named.name + " \"" + Shown(mine != nullptr ? mine->value : std::string()) + "\";";
    for (size_t m = 0; m < m_machines.size(); ++m)
    {
        if (m == copy || m == open.reference || !m_machines[m].inSession)
        {
            continue;
        }
        const Held* value = Current(m_machines[m], fact);
        m_failure += " " + m_machines[m].name + " \"" +
                     Shown(value != nullptr ? value->value : std::string()) + "\";";
    }
    m_failure += " stale since step " + std::to_string(open.staleSince) + " of " + reference.name +
                 " (they differ since its step " + std::to_string(open.referenceOpened) +
                 ", step " + std::to_string(open.copyOpened) + " of " + named.name + ")";
}

} // namespace fjtest
