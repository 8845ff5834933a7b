// fjpeer: a headless peer of an online session through a lobby service.
// The work is done by tools::RunPeerTool; SIGINT and SIGTERM end it.
#include "tools/PeerTool.h"

#include <atomic>
#include <csignal>
#include <iostream>

namespace
{
std::atomic<bool> g_stop{false};

void OnSignal(int)
{
    g_stop.store(true);
}
} // namespace

int main(int argc, char** argv)
{
    struct sigaction action = {};
    action.sa_handler = &OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::vector<std::string> args(argv + 1, argv + argc);
    return tools::RunPeerTool(args, std::cin, std::cout, std::cerr, g_stop);
}
