// One session step of a three-player session (a host and two clients over
// the online stand-in's hub, each publishing its blobs every step), on the
// host and on a client, and the bytes per second each peer's link carries
// while the session idles in the character screen and while the players
// browse characters: the link's whole traffic (acknowledgements, the
// connection's own keep-alive and roster included) and what the changes of
// blobs 1 and 2 alone add, counted as one whole blob per new version.
//
// The step timed is the session state's own update (network session, player
// slots and panels, sub-states, blobs 1 and 2); the screens' drawing belongs
// to the front end and is not part of it. Every machine steps in every
// iteration so that the peers stay in step; only the measured machine's
// session update is timed.
#include <algorithm>
#include <chrono>
#include <memory>

#include <benchmark/benchmark.h>

#include "BenchmarkRun.h"
#include "SessionTestKit.h"
#include "core/BitStream.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "net/ConnectionStats.h"
#include "net/GameMessages.h"
#include "platform/online/Hub.h"

namespace
{

using sessiontest::HubWorld;
using sessiontest::Machine;

// Three connected machines with a confirmed character each.
std::unique_ptr<HubWorld> MakeSession()
{
    auto world = std::make_unique<HubWorld>();
    if (!world->ConnectAll())
    {
        return nullptr;
    }
    for (uint32_t i = 0; i < 3; ++i)
    {
        world->machines[i]->session()->SendMessageToHost(
            std::make_shared<ClientCharacterSelect>(static_cast<int32_t>(i),
                                                    static_cast<int32_t>(i)),
            0);
    }
    world->RunUntil([&] { return world->machines[2]->slots().HasCharacter(0); });
    // Withdraw again so that the players can browse.
    for (uint32_t i = 0; i < 3; ++i)
    {
        world->machines[i]->session()->SendMessageToHost(
            std::make_shared<ClientCharacterSelect>(static_cast<int32_t>(i), 7), 0);
    }
    world->StepAll(120);
    return world;
}

// The session state's update of `measured`, the other machines stepped whole.
double StepTimed(HubWorld& world, Machine& measured, int frame, bool browse)
{
    world.clock.Advance(16'667);
    online::Hub::RunCallbacks();
    double seconds = 0.0;
    for (auto& machine : world.machines)
    {
        std::vector<InputEvent> inputs;
        if (browse && frame % 12 == 0)
        {
            inputs.push_back(InputEvent(InputEventType::ButtonPressed, kKeyboardInputId,
                                        ControllerButton::DPadRight));
        }
        else if (browse && frame % 12 == 6)
        {
            inputs.push_back(InputEvent(InputEventType::ButtonReleased, kKeyboardInputId,
                                        ControllerButton::DPadRight));
        }
        if (machine.get() != &measured)
        {
            machine->Step(inputs);
            continue;
        }
        machine->InStep(
            [&]
            {
                for (const InputEvent& input : inputs)
                {
                    machine->frontEnd->OnInputEvent(input);
                }
                const RenderThreadEventList none;
                PooledRenderBuffer& buffer = *machine->frontEnd->GetRenderBuffer();
                const auto start = std::chrono::steady_clock::now();
                machine->online->Update(none, buffer);
                seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            });
    }
    return seconds;
}

void SessionStep(benchmark::State& state, size_t measured, bool browse)
{
    SetLogLevel(0);
    std::unique_ptr<HubWorld> world = MakeSession();
    if (!world)
    {
        state.SkipWithError("the machines did not connect");
        return;
    }
    Machine& machine = *world->machines[measured];
    int frame = 0;
    for (auto _ : state)
    {
        state.SetIterationTime(StepTimed(*world, machine, frame++, browse));
    }
    // The bytes each link carried per second of simulated play, over a
    // fresh minute of the same traffic.
    int links = 0;
    auto sent = [&](Machine& m)
    {
        links = 0;
        uint64_t bytes = 0;
        for (uint8_t client : m.session()->GetConnectedClients())
        {
            ConnectionStats stats;
            if (client != m.session()->GetLocalClientId() &&
                m.session()->GetConnectionStats(client, stats))
            {
                bytes += stats.bytesSent;
                ++links;
            }
        }
        return bytes;
    };
    // What the blobs themselves change: every new version of blob 1 (host)
    // and blob 2 goes out to each peer at least once, as a delta no larger
    // than the blob.
    auto blobs = [&](std::vector<uint8_t>& one, std::vector<uint8_t>& two)
    {
        MemoryStream a(PacketBuffer::kCapacity);
        MemoryStream b(PacketBuffer::kCapacity);
        {
            BitStreamWriter writer(a);
            machine.online->WriteSessionBlob(writer);
            writer.Flush();
            BitStreamWriter slots(b);
            machine.slots().WriteBlob(slots);
            slots.Flush();
        }
        one.assign(a.GetBuffer(), a.GetBuffer() + a.GetLength());
        two.assign(b.GetBuffer(), b.GetBuffer() + b.GetLength());
    };
    std::vector<uint8_t> lastOne;
    std::vector<uint8_t> lastTwo;
    blobs(lastOne, lastTwo);
    uint64_t blobBytes = 0;
    const uint64_t before = sent(machine);
    const int seconds = 60;
    for (int i = 0; i < seconds * 60; ++i)
    {
        StepTimed(*world, machine, frame++, browse);
        std::vector<uint8_t> one;
        std::vector<uint8_t> two;
        blobs(one, two);
        if (measured == 0 && one != lastOne)
        {
            blobBytes += one.size();
        }
        if (two != lastTwo)
        {
            blobBytes += two.size();
        }
        lastOne = std::move(one);
        lastTwo = std::move(two);
    }
    const uint64_t after = sent(machine);
    state.counters["link_kbit_per_s_per_peer"] =
        static_cast<double>(after - before) * 8.0 / 1000.0 / seconds / std::max(links, 1);
    state.counters["blob_kbit_per_s_per_peer"] =
        static_cast<double>(blobBytes) * 8.0 / 1000.0 / seconds;
}

void BM_SessionStepHostIdle(benchmark::State& state)
{
    SessionStep(state, 0, false);
}
void BM_SessionStepClientIdle(benchmark::State& state)
{
    SessionStep(state, 1, false);
}
void BM_SessionStepHostBrowsing(benchmark::State& state)
{
    SessionStep(state, 0, true);
}
void BM_SessionStepClientBrowsing(benchmark::State& state)
{
    SessionStep(state, 1, true);
}

BENCHMARK(BM_SessionStepHostIdle)->UseManualTime()->Iterations(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SessionStepClientIdle)
    ->UseManualTime()
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SessionStepHostBrowsing)
    ->UseManualTime()
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SessionStepClientBrowsing)
    ->UseManualTime()
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return fjbench::RunBenchmarks(argc, argv);
}
