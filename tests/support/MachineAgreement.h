#pragma once
// The agreement check (AgreementCheck.h) of machines a test steps itself
// (simulations over fake connections that hand each step's blocks on at
// once): after every step each machine's facts are observed, the first
// disagreement that outlasts the tolerance fails the test once, and the test
// ends with Finish, which steps on until no difference is younger than the
// tolerance and fails what is still open.
//
// StepMachines (CharacterTestKit.h) feeds the agreement of its machines while
// an AgreeingMachines guard for them lives: declare it after the machines,
// so that it steps them on and judges them as it goes, before they go.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/AgreementCheck.h"

namespace fjtest
{

class MachineAgreement
{
public:
    // Blocks handed on within the step they are written: a change reaches
    // every copy with the next step's read.
    static constexpr int64_t kLoopbackTolerance = 3;

    // `names` name the machines, the host first.
    explicit MachineAgreement(std::vector<std::string> names,
                              int64_t tolerance = kLoopbackTolerance)
        : check(std::move(names), tolerance)
    {
    }

    // One step: `facts` gives machine m's facts.
    void Observe(size_t machines, const std::function<void(size_t m, Facts& held)>& facts)
    {
        ++m_step;
        for (size_t m = 0; m < machines; ++m)
        {
            Facts held;
            facts(m, held);
            check.Observe(m, m_step, held);
        }
        if (!check.Evaluate())
        {
            Tell("");
        }
    }
    // The end of a test: `step` steps every machine once (and observes them);
    // they step on past the tolerance and while a difference is younger than
    // it, then whatever is still open fails. Nothing for a test that made the
    // machines disagree on purpose (failOnDisagreement off).
    void Finish(const std::function<void()>& step)
    {
        if (!failOnDisagreement || m_step == 0)
        {
            return;
        }
        const int64_t tolerance = check.GetTolerance();
        for (int64_t i = 0; i < tolerance; ++i)
        {
            step();
        }
        for (int64_t i = 0; i < 10 * tolerance && check.Settling(); ++i)
        {
            step();
        }
        if (!check.Finish())
        {
            Tell(" at the end");
        }
    }

    AgreementCheck check;
    // A test that makes the machines disagree on purpose clears it and reads
    // the check's failure itself.
    bool failOnDisagreement = true;

private:
    void Tell(const char* when)
    {
        if (!m_told && failOnDisagreement)
        {
            m_told = true;
            ADD_FAILURE() << "the machines disagree" << when << ": " << check.Failure();
        }
    }

    int64_t m_step = 0;
    bool m_told = false;
};

} // namespace fjtest
