#pragma once
// One client simulation (client 1 of a session whose host is client 0) over
// the fixture level, built once per fuzz process, with a few entities of the
// host and of client 2 to be named by the blocks under test.
#include <memory>

#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"
#include "net/NetworkSession.h"
#include "support/FakeConnectionManager.h"
#include "support/RecordingRenderBuffer.h"
#include "support/SimulationTestKit.h"

struct BlobFuzzWorld
{
    BlobFuzzWorld()
    {
        kit.Load();
        auto manager = std::make_unique<fjtest::FakeConnectionManager>();
        manager->host = false;
        manager->localClientId = 1;
        ConnectionSettings settings;
        settings.connectionMode = ConnectionSettings::kPublic;
        session = std::make_unique<NetworkSession>(settings, nullptr, std::move(manager));
        simulation = std::make_unique<Simulation>(session.get(), &listener, *kit.loader, voyage,
                                                  kit.Settings());
        simulation->Begin(ObjectId(1), buffer, 1.0f);
        EntityManager& manager2 = simulation->GetEntityManager();
        manager2.CreateEntity(0, 5, kit.Template(fjtest::SimulationKit::kGrunt),
                              Vector3(20.0f, 2.0f, 0.0f), 0);
        manager2.CreateEntity(2, 0x8005, kit.Template(fjtest::SimulationKit::kCrate),
                              Vector3(21.0f, 0.0f, 0.0f), 0);
        simulation->Update(ObjectId(1), buffer, 1.0f);
    }

    static BlobFuzzWorld& Get()
    {
        static BlobFuzzWorld world;
        return world;
    }

    fjtest::SimulationKit kit;
    fjtest::KitVoyage voyage;
    fjtest::KitListener listener;
    fjtest::RecordingRenderBuffer buffer;
    std::unique_ptr<NetworkSession> session;
    std::unique_ptr<Simulation> simulation;
};
