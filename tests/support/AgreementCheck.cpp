#include "support/AgreementCheck.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace fjtest
{

bool AgreementCheck::OpenKey::operator<(const OpenKey& other) const
{
    return std::tie(first, second, fact) < std::tie(other.first, other.second, other.fact);
}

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
    Advance(machine, step);
    std::vector<std::string> gone;
    for (const auto& [fact, changes] : m_machines[machine].facts)
    {
        if (!changes.empty() && !changes.back().value.empty() && facts.count(fact) == 0)
        {
            gone.push_back(fact);
        }
    }
    for (const std::string& fact : gone)
    {
        Set(machine, step, fact, std::string());
    }
    for (const auto& [fact, value] : facts)
    {
        Set(machine, step, fact, value);
    }
}

void AgreementCheck::Set(size_t machine, int64_t step, const std::string& fact,
                         const std::string& value)
{
    if (machine >= m_machines.size())
    {
        return;
    }
    Machine& held = m_machines[machine];
    Advance(machine, step);
    std::vector<Change>& changes = held.facts[fact];
    if (!changes.empty() && changes.back().value == value)
    {
        return;
    }
    if (changes.empty() && value.empty())
    {
        return;
    }
    changes.push_back(Change{held.step, value, ++m_order});
    Prune(held, changes);
}

void AgreementCheck::Advance(size_t machine, int64_t step)
{
    if (machine < m_machines.size())
    {
        m_machines[machine].step = std::max(m_machines[machine].step, step);
    }
}

void AgreementCheck::Forget(size_t machine)
{
    if (machine >= m_machines.size())
    {
        return;
    }
    m_machines[machine].facts.clear();
    for (auto it = m_open.begin(); it != m_open.end();)
    {
        it = it->first.first == machine || it->first.second == machine ? m_open.erase(it)
                                                                       : std::next(it);
    }
}

const std::string* AgreementCheck::Current(const Machine& machine, const std::string& fact) const
{
    const auto it = machine.facts.find(fact);
    if (it == machine.facts.end() || it->second.empty() || it->second.back().value.empty())
    {
        return nullptr;
    }
    return &it->second.back().value;
}

bool AgreementCheck::InSession(const Machine& machine)
{
    return std::any_of(machine.facts.begin(), machine.facts.end(),
                       [](const auto& fact)
                       { return !fact.second.empty() && !fact.second.back().value.empty(); });
}

uint64_t AgreementCheck::LatestOrder(const Machine& machine, const std::string& fact) const
{
    const auto it = machine.facts.find(fact);
    return it == machine.facts.end() || it->second.empty() ? 0 : it->second.back().order;
}

bool AgreementCheck::Outlasted(size_t first, size_t second, Open& open) const
{
    const Machine& a = m_machines[first];
    const Machine& b = m_machines[second];
    if (open.source >= 0 && open.receiverSince < 0)
    {
        const int64_t sourceStep = open.source == 0 ? a.step : b.step;
        const int64_t sourceOpened = open.source == 0 ? open.firstStep : open.secondStep;
        if (sourceStep > sourceOpened)
        {
            open.receiverSince = (open.source == 0 ? b.step : a.step) - 1;
        }
    }
    if (a.step - open.firstStep < m_tolerance || b.step - open.secondStep < m_tolerance)
    {
        return false;
    }
    // The news may come from a third machine (the host's count that both
    // clients copy): every machine in the session must have stepped the
    // tolerance too.
    for (size_t m = 0; m < m_machines.size() && m < open.steps.size(); ++m)
    {
        if (InSession(m_machines[m]) && m_machines[m].step - open.steps[m] < m_tolerance)
        {
            return false;
        }
    }
    if (open.source < 0)
    {
        return true;
    }
    const int64_t receiverStep = open.source == 0 ? b.step : a.step;
    return open.receiverSince >= 0 && receiverStep - open.receiverSince >= m_tolerance;
}

bool AgreementCheck::HeldLately(const Machine& machine, const std::string& fact,
                                const std::string& value) const
{
    const auto it = machine.facts.find(fact);
    if (it == machine.facts.end())
    {
        return false;
    }
    const std::vector<Change>& changes = it->second;
    const int64_t windowStart = machine.step - m_tolerance;
    for (size_t i = changes.size(); i-- > 0;)
    {
        // Change i was the value from its step until the step before the
        // next change.
        const bool last = i + 1 == changes.size();
        if (!last && changes[i + 1].step <= windowStart)
        {
            break;
        }
        if (changes[i].value == value)
        {
            return true;
        }
    }
    return false;
}

void AgreementCheck::Prune(Machine& machine, std::vector<Change>& changes) const
{
    const int64_t windowStart = machine.step - m_tolerance;
    size_t drop = 0;
    while (drop + 1 < changes.size() && changes[drop + 1].step <= windowStart)
    {
        ++drop;
    }
    changes.erase(changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(drop));
}

bool AgreementCheck::Evaluate()
{
    // Differences that are gone, or whose fact one machine no longer names.
    for (auto it = m_open.begin(); it != m_open.end();)
    {
        const OpenKey& key = it->first;
        const std::string* first = Current(m_machines[key.first], key.fact);
        const std::string* second = Current(m_machines[key.second], key.fact);
        it = first == nullptr || second == nullptr || *first == *second ? m_open.erase(it)
                                                                        : std::next(it);
    }
    for (size_t a = 0; a < m_machines.size(); ++a)
    {
        const Machine& first = m_machines[a];
        for (const auto& [fact, changes] : first.facts)
        {
            const std::string* ours = Current(first, fact);
            if (ours == nullptr)
            {
                continue;
            }
            for (size_t b = a + 1; b < m_machines.size(); ++b)
            {
                const Machine& second = m_machines[b];
                const std::string* theirs = Current(second, fact);
                if (theirs == nullptr || *theirs == *ours)
                {
                    continue;
                }
                // A difference already open keeps what it noted when it began.
                auto it = m_open.find(OpenKey{a, b, fact});
                const bool opened = it == m_open.end();
                if (opened)
                {
                    const uint64_t ourOrder = LatestOrder(first, fact);
                    const uint64_t theirOrder = LatestOrder(second, fact);
                    const int32_t source =
                        ourOrder > theirOrder ? 0 : (theirOrder > ourOrder ? 1 : -1);
                    std::vector<int64_t> steps;
                    for (const Machine& machine : m_machines)
                    {
                        steps.push_back(machine.step);
                    }
                    it = m_open
                             .emplace(OpenKey{a, b, fact},
                                      Open{first.step, second.step, source, -1, std::move(steps)})
                             .first;
                }
                Open& open = it->second;
                if (opened || Failed() || !Outlasted(a, b, open) ||
                    HeldLately(second, fact, *ours) || HeldLately(first, fact, *theirs))
                {
                    continue;
                }
                Fail(a, b, fact, open);
            }
        }
    }
    return !Failed();
}

void AgreementCheck::Fail(size_t first, size_t second, const std::string& fact, const Open& open)
{
    // The machine named is the one whose value no other machine shares:
    // with three, the odd one out of the pair.
    const auto sharers = [&](size_t machine)
    {
        const std::string* value = Current(m_machines[machine], fact);
        size_t count = 0;
        for (size_t m = 0; m < m_machines.size(); ++m)
        {
            const std::string* other = Current(m_machines[m], fact);
            count += m != machine && value != nullptr && other != nullptr && *other == *value;
        }
        return count;
    };
    size_t odd = sharers(first) < sharers(second) ? first : second;
    size_t other = odd == first ? second : first;
    const Machine& named = m_machines[odd];
    const Machine& against = m_machines[other];
    m_failedMachine = static_cast<int32_t>(odd);
    m_failure = named.name + " (machine " + std::to_string(odd) + ") disagrees on \"" + fact +
                "\" at its step " + std::to_string(named.step) + ":";
    for (size_t m = 0; m < m_machines.size(); ++m)
    {
        const std::string* value = Current(m_machines[m], fact);
        m_failure += " " + m_machines[m].name + " holds " +
                     (value != nullptr ? "\"" + *value + "\"" : std::string("nothing")) + ";";
    }
    const int64_t namedSince = odd == first ? open.firstStep : open.secondStep;
    const int64_t againstSince = odd == first ? open.secondStep : open.firstStep;
    m_failure += " they differ since step " + std::to_string(namedSince) + " of " + named.name +
                 " (step " + std::to_string(againstSince) + " of " + against.name + ")";
}

} // namespace fjtest
