#include "net/P2PConnectionManagerSteam.h"

#include "core/Log.h"

IConnectionManager* CreateSteamConnectionManager(int32_t /*maxClients*/, int32_t /*rosterSize*/,
                                                 int32_t /*maxPlayersPerClient*/,
                                                 const ConnectionSettings& /*settings*/,
                                                 const std::string& name)
{
    Log(0, kLogNetwork, "%s: Online play is not available in this build", name.c_str());
    return nullptr;
}
