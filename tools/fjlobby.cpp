// fjlobby: the lobby service that processes in remote mode meet through.
// The work is done by tools::RunLobbyTool; SIGINT and SIGTERM stop it.
#include "tools/LobbyTool.h"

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
    static_assert(std::atomic<bool>::is_always_lock_free);
    struct sigaction action = {};
    action.sa_handler = &OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::vector<std::string> args(argv + 1, argv + argc);
    return tools::RunLobbyTool(args, std::cout, std::cerr, g_stop);
}
