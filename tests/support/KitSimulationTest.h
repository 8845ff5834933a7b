#pragma once

// A test fixture with one host-less simulation on the stock kit, a square
// view and entity ids counted from 1, for tests that spawn the kit's pieces
// and step them.
#include <gtest/gtest.h>

#include "game/simulation/EntityManager.h"
#include "support/SimulationTestKit.h"

namespace fjtest
{

class KitSimulationTest : public ::testing::Test, protected KitSimulation
{
protected:
    void SetUp() override
    {
        SetSharedEntityIdCounterForTesting(1);
        kit.Load();
        aspect = 1.0f;
        Open(kit);
    }
    void TearDown() override { Close(); }

    SimulationKit kit;
};

} // namespace fjtest
