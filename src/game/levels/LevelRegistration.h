#pragma once
// Start-up registration of what the level code adds to the game's factories:
// the chunk (1), destination (3), background (5) and attack-pattern (10)
// template kinds, and the simulation's level factory, which builds each
// simulation's destination and attack-pattern manager.

// Called once at start-up before templates load (tests use their own guards).
void RegisterLevelCode();

struct SimulationLevelFactory;
// The factory RegisterLevelCode installs.
const SimulationLevelFactory& GetLevelFactory();
