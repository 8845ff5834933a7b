#pragma once
// Machines joined through the online stand-in's in-process hub: each one a
// network session whose events go to its simulation, stepped frame by frame
// on the test clock. The fixture builds the simulations (they borrow what the
// fixture owns) and declares this kit after all of that, so that the
// simulations end before what they borrow goes; the kit ends them, closes
// the sessions and stops the hub.
//
// A fixture that gives the kit `facts` has every frame checked: each
// machine's facts go to an agreement check, and the first disagreement that
// outlasts the link's tolerance fails the test, naming the machine, its
// reference, the fact and the step (AgreementCheck.h). The fixture ends every
// test with FinishAgreement (from its TearDown), which steps on until no
// difference is younger than the tolerance and fails what is still open.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/simulation/Simulation.h"
#include "net/NetworkSession.h"
#include "net/P2PConnectionManagerSteam.h"
#include "platform/online/Hub.h"
#include "platform/online/PacketFaults.h"
#include "platform/online/User.h"
#include "render/ObjectId.h"
#include "support/AgreementCheck.h"
#include "support/RecordingRenderBuffer.h"
#include "support/TempDir.h"
#include "support/TestClock.h"

namespace fjtest
{

// An account of the stand-in's user id space.
constexpr uint64_t HubUserId(uint32_t account)
{
    return (0x01100001ull << 32) | account;
}

// The agreement check's tolerance over the in-process hub with these faults:
// the hub's own few steps, and two ways of the lag and the jitter (a
// machine's answer to another's news, a warrior put in again once its fall
// was seen, reaches a third two ways later); with loss, the resends of what
// was lost (a round trip on top of the send interval, for a packet lost
// three times over).
inline int64_t HubTolerance(const online::PacketFaults& faults)
{
    constexpr int64_t kStepMicroseconds = 16'667;
    const auto steps = [](uint64_t micros)
    { return static_cast<int64_t>((micros + kStepMicroseconds - 1) / kStepMicroseconds); };
    const int64_t way = steps(faults.lagMicroseconds + faults.jitterMicroseconds);
    int64_t tolerance = AgreementCheck::kHubTolerance + 2 * way;
    if (faults.lossRate > 0.0f)
    {
        tolerance += 3 * (2 * way + AgreementCheck::kHubTolerance);
    }
    return tolerance;
}

// Hands a session's events to its simulation, as the in-game state does;
// those `drops` names, while a test sets it, never reach it (one link's
// blocks lost for a while, when all the others carry).
struct SimulationForwarder : public ClientListener
{
    void OnClientEvent(const NetEvent& event) override
    {
        if (simulation != nullptr && !(drops && drops(event)))
        {
            simulation->HandleEvent(event);
        }
    }
    Simulation* simulation = nullptr;
    std::function<bool(const NetEvent&)> drops;
};

// One machine. A fixture that needs more per machine gives the kit its own
// type with at least these members.
struct HubMachine
{
    SimulationForwarder forwarder;
    std::unique_ptr<NetworkSession> session;
    std::unique_ptr<Simulation> simulation;
    RecordingRenderBuffer buffer;
};

template <size_t kMachines, class Machine = HubMachine> class OnlineHubKit
{
public:
    static_assert(kMachines >= 1 && kMachines <= 3, "the kit names three users");

    // The scene every machine's simulation draws into.
    static ObjectId Scene() { return ObjectId(1); }

    // Starts the hub with the local user at `firstAccount` and one user per
    // further machine on the accounts after it.
    explicit OnlineHubKit(uint32_t firstAccount)
    {
        online::Settings settings;
        settings.userId = HubUserId(firstAccount);
        settings.personaName = kNames[0];
        settings.preferenceDirectory = dir.Path();
        EXPECT_TRUE(online::Hub::Start(settings));
        hub = online::Hub::Get();
        users[0] = &hub->GetLocalUser();
        for (size_t i = 1; i < kMachines; ++i)
        {
            users[i] = hub->AddUser(HubUserId(firstAccount + static_cast<uint32_t>(i)), kNames[i]);
        }
    }
    ~OnlineHubKit()
    {
        EndSimulations();
        for (Machine& machine : machines)
        {
            machine.session.reset();
        }
        online::Hub::Stop();
    }
    OnlineHubKit(const OnlineHubKit&) = delete;
    OnlineHubKit& operator=(const OnlineHubKit&) = delete;

    // Ends every machine's simulation. A fixture whose simulations borrow
    // members of its own calls it from its destructor.
    void EndSimulations()
    {
        for (Machine& machine : machines)
        {
            if (machine.simulation)
            {
                machine.simulation->End(Scene(), machine.buffer);
                machine.forwarder.simulation = nullptr;
                machine.simulation.reset();
            }
        }
    }

    // Opens the machine's session as its user: machine 0 hosts.
    void Open(int32_t index)
    {
        P2PConnectionManagerSteam::SetNextUserForTesting(
            users[index], P2PConnectionManagerSteam::SocketMode::kInUpdate);
        ConnectionSettings settings;
        settings.connectionMode = ConnectionSettings::kPublic;
        machines[index].session = std::make_unique<NetworkSession>(
            settings, &machines[index].forwarder, index == 0 ? "Host" : "Client");
    }

    // One frame of 1/60 s: the hub's callbacks, every session, `beforeStep`
    // when set, every simulation, then `afterStep` when set.
    void Frame(int32_t count = 1)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            clock.Advance(16'667);
            online::Hub::RunCallbacks();
            for (Machine& machine : machines)
            {
                if (machine.session)
                {
                    machine.session->Update();
                }
            }
            if (beforeStep)
            {
                beforeStep();
            }
            for (Machine& machine : machines)
            {
                if (machine.simulation)
                {
                    machine.simulation->Update(Scene(), machine.buffer, aspect);
                    if (onCommands)
                    {
                        onCommands(static_cast<size_t>(&machine - machines));
                    }
                    machine.buffer.Clear();
                }
            }
            if (afterStep)
            {
                afterStep();
            }
            CheckAgreement();
        }
    }

    // Every machine's facts into the agreement check, once a frame; the
    // first lasting disagreement fails the test once.
    void CheckAgreement()
    {
        ++frames;
        if (!facts)
        {
            return;
        }
        if (!agreement)
        {
            agreement = std::make_unique<AgreementCheck>(
                std::vector<std::string>(std::begin(kNames), std::begin(kNames) + kMachines),
                HubTolerance(m_faults));
        }
        for (size_t m = 0; m < kMachines; ++m)
        {
            Facts held;
            facts(m, held);
            m_lastFactCount = m == 0 ? held.size() : m_lastFactCount;
            agreement->Observe(m, frames, held);
        }
        if (!agreement->Evaluate())
        {
            TellDisagreement();
        }
    }

    // The link's faults, on the hub and in the agreement check's tolerance.
    void SetLinkFaults(const online::PacketFaults& faults)
    {
        m_faults = faults;
        online::Hub::Get()->SetPacketFaults(faults);
        if (agreement)
        {
            agreement->SetTolerance(HubTolerance(faults));
        }
    }

    // The end of a test: every machine steps on past the tolerance and until
    // no difference is younger than it (a bounded while), then whatever is
    // still open fails. Says how long the longest difference lasted.
    void FinishAgreement()
    {
        if (!agreement || !facts)
        {
            return;
        }
        const int64_t tolerance = agreement->GetTolerance();
        Frame(static_cast<int32_t>(tolerance));
        for (int64_t i = 0; i < 10 * tolerance && agreement->Settling(); ++i)
        {
            Frame();
        }
        if (!agreement->Finish())
        {
            TellDisagreement();
        }
        std::printf("agreement: %zu facts at the end, the longest difference %lld steps (%s) of "
                    "%lld allowed\n",
                    m_lastFactCount, static_cast<long long>(agreement->LongestLag()),
                    agreement->LongestLagFact().c_str(), static_cast<long long>(tolerance));
    }

    // Frames until `done` holds, at most `maxFrames`; whether it holds.
    bool FrameUntil(const std::function<bool()>& done, int32_t maxFrames = 6000)
    {
        for (int32_t i = 0; i < maxFrames && !done(); ++i)
        {
            Frame();
        }
        return done();
    }

    // The first `count` machines join: the host opens and reaches its
    // lobby, then every client opens, until each of them is connected to all
    // the others. False when that never comes.
    bool Join(int32_t count = static_cast<int32_t>(kMachines))
    {
        Open(0);
        if (!FrameUntil([&]
                        { return machines[0].session->GetState() == IConnectionManager::InLobby; }))
        {
            return false;
        }
        for (int32_t m = 1; m < count; ++m)
        {
            Open(m);
        }
        return FrameUntil(
            [&]
            {
                for (int32_t m = 0; m < count; ++m)
                {
                    if (machines[m].session->GetConnectedClients().size() !=
                        static_cast<size_t>(count - 1))
                    {
                        return false;
                    }
                }
                return true;
            });
    }

    TestClock clock;
    TempDir dir;
    online::Hub* hub = nullptr;
    online::User* users[kMachines] = {};
    Machine machines[kMachines];
    // Run in every frame between the sessions and the simulations, and after
    // the simulations.
    std::function<void()> beforeStep;
    std::function<void()> afterStep;
    // Called with a machine's index once its simulation has stepped, while
    // its render buffer still holds what that step drew.
    std::function<void(size_t machine)> onCommands;
    // The aspect ratio the simulations draw with.
    float aspect = 1.0f;
    // A machine's facts (AgreementCheck.h), asked of every machine once a
    // frame after the steps; unset, no agreement is checked.
    std::function<void(size_t machine, Facts& facts)> facts;
    std::unique_ptr<AgreementCheck> agreement;
    // Frames run so far.
    int64_t frames = 0;

private:
    void TellDisagreement()
    {
        if (!m_disagreementTold)
        {
            m_disagreementTold = true;
            ADD_FAILURE() << "the machines disagree: " << agreement->Failure();
        }
    }

    static constexpr const char* kNames[3] = {"Astrid", "Bjorn", "Cecilie"};
    bool m_disagreementTold = false;
    online::PacketFaults m_faults;
    size_t m_lastFactCount = 0;
};

} // namespace fjtest
