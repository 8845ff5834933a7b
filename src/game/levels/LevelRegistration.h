#pragma once
// Start-up registration of what the level code adds to the game's factories:
// the attack-pattern template kind (10) and the simulation's level factory,
// which builds each simulation's attack-pattern manager.

// Called once at start-up before templates load (tests use their own guards).
void RegisterLevelCode();

struct SimulationLevelFactory;
// The factory RegisterLevelCode installs.
const SimulationLevelFactory& GetLevelFactory();
