#pragma once
// One client simulation (client 1 of a session whose host is client 0) over
// the fixture level, built once per fuzz process, with a few entities of the
// host and of client 2 to be named by the blocks under test; and a host
// simulation beside it, where client 2 holds a shared entity it took from the
// host, so that a block leaving it out makes the host claim it back.
#include <cstddef>
#include <cstdint>

#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"
#include "support/SimulationTestKit.h"

struct BlobFuzzWorld
{
    static constexpr size_t kMaxInput = 2048;

    BlobFuzzWorld()
    {
        kit.Load();
        run.aspect = 1.0f;
        run.Open(kit, 1);
        EntityManager& entities = run->GetEntityManager();
        entities.CreateEntity(0, 5, kit.Template(fjtest::SimulationKit::kGrunt),
                              Vector3(20.0f, 2.0f, 0.0f), 0);
        entities.CreateEntity(2, 0x8005, kit.Template(fjtest::SimulationKit::kCrate),
                              Vector3(21.0f, 0.0f, 0.0f), 0);
        run.Step();
        host.aspect = 1.0f;
        host.Open(kit, 0);
        EntityManager& hosted = host->GetEntityManager();
        hosted.CreateEntity(0, 5, kit.Template(fjtest::SimulationKit::kGrunt),
                            Vector3(20.0f, 2.0f, 0.0f), 0);
        hosted.CreateEntity(2, 6, kit.Template(fjtest::SimulationKit::kCrate),
                            Vector3(21.0f, 0.0f, 0.0f), 1);
        hosted.CreateEntity(2, 0x8005, kit.Template(fjtest::SimulationKit::kCrate),
                            Vector3(21.0f, 0.0f, 0.0f), 0);
        host.Step();
    }

    static BlobFuzzWorld& Get()
    {
        static BlobFuzzWorld world;
        return world;
    }

    // The simulation id, so that the fuzzer need not find it, then the
    // fuzzer's bytes, into `block`; the block's length, or 0 when the input
    // is longer than kMaxInput.
    int32_t Frame(const uint8_t* data, size_t size)
    {
        if (size > kMaxInput)
        {
            return 0;
        }
        block[0] = 0;
        block[1] = static_cast<uint8_t>(run.voyage.id);
        for (size_t i = 0; i < size; ++i)
        {
            block[i + 2] = data[i];
        }
        return static_cast<int32_t>(size + 2);
    }

    // One step over what the blocks left, its commands dropped; then every
    // body of the collision worlds must name an entity that lives.
    void StepAndClear()
    {
        run.Step();
        run.buffer.Clear();
        host.Step();
        host.buffer.Clear();
        fjtest::CheckCollisionBodies(*run.simulation);
        fjtest::CheckCollisionBodies(*host.simulation);
    }

    fjtest::SimulationKit kit;
    fjtest::KitSimulation run;
    fjtest::KitSimulation host;
    uint8_t block[kMaxInput + 2] = {};
};
