#pragma once
// Start-up registration of the extension templates built here (the melee
// and ranged AIs, the bosses, the creatures, the carried objects and the
// interactive objects) with the extension factory.

// Called once at start-up before templates load (and by tests, through
// their own guards).
void RegisterEnemyExtensions();
