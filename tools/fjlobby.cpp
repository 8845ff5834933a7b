// fjlobby: the lobby service that processes in remote mode meet through.
// The work is done by tools::RunLobbyTool; SIGINT and SIGTERM stop it.
#include <atomic>
#include <iostream>

#include "tools/LobbyTool.h"
#include "tools/ToolCommon.h"

int main(int argc, char** argv)
{
    static std::atomic<bool> stop{false};
    tools::StopOnSignals(stop);
    std::vector<std::string> args(argv + 1, argv + argc);
    return tools::RunLobbyTool(args, std::cout, std::cerr, stop);
}
