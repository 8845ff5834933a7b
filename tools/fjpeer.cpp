// fjpeer: a headless peer of an online session through a lobby service.
// The work is done by tools::RunPeerTool; SIGINT and SIGTERM end it.
#include "tools/PeerTool.h"
#include "tools/ToolCommon.h"

#include <atomic>
#include <iostream>

int main(int argc, char** argv)
{
    static std::atomic<bool> stop{false};
    tools::StopOnSignals(stop);
    std::vector<std::string> args(argv + 1, argv + argc);
    return tools::RunPeerTool(args, std::cin, std::cout, std::cerr, stop);
}
