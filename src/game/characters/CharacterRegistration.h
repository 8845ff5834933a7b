#pragma once
// Start-up registration of everything the character code adds to the game's
// factories: extension templates, the core states.

// Registers the extension templates built here with the factory; called
// once at start-up (and by tests through a guard).
void RegisterCharacterExtensions();
