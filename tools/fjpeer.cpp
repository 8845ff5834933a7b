// fjpeer: a headless peer of an online session through a lobby service.
// The work is done by tools::RunPeerTool; SIGINT and SIGTERM end it.
#include <atomic>
#include <iostream>

#include "tools/PeerTool.h"
#include "tools/ToolCommon.h"

int main(int argc, char** argv)
{
    static std::atomic<bool> stop{false};
    tools::StopOnSignals(stop);
    std::vector<std::string> args(argv + 1, argv + argc);
    return tools::RunPeerTool(args, std::cin, std::cout, std::cerr, stop);
}
