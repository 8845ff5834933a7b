#pragma once
// The online connection manager over the platform's lobbies and peer
// packets. Not built yet in this revision: the factory logs and returns
// null, and the session facade then reads as disconnected.
#include "net/ConnectionSettings.h"

#include <cstdint>
#include <string>

class IConnectionManager;

// A new online manager, or null when it cannot be created.
IConnectionManager* CreateSteamConnectionManager(int32_t maxClients, int32_t rosterSize,
                                                 int32_t maxPlayersPerClient,
                                                 const ConnectionSettings& settings,
                                                 const std::string& name);
