/*
 * Keeps one program-wide pointer to the level factory, null until set and never deleted here.
 */
#include "game/simulation/LevelInterfaces.h"

namespace
{
const SimulationLevelFactory* g_factory = nullptr;
} // namespace

void SetSimulationLevelFactory(const SimulationLevelFactory* factory)
{
    g_factory = factory;
}

const SimulationLevelFactory* GetSimulationLevelFactory()
{
    return g_factory;
}
