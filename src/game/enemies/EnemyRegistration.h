#pragma once
// Start-up registration of the extension templates built here (the melee
// and ranged AIs and the bosses) with the extension factory.

// Called once at start-up before templates load (and by tests, through
// their own guards).
void RegisterEnemyExtensions();
