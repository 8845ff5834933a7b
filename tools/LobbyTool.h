#pragma once
// The lobby service behind `fjlobby`, a library so tests can run it in
// process:
//
//   fjlobby <IPv4 address> <port> [--user-timeout <seconds>] [--max-users <n>]
//
// Listens on the address (a loopback address such as 127.0.0.1 keeps it to
// this machine) and port (0 picks a free one), prints
// "fjlobby: listening on <address>:<port>" and then the service's log to
// `out`, and serves until `stop` is set (fjlobby sets it on SIGINT and
// SIGTERM). Every error prints one line to `err` and gives a non-zero
// result.
#include <atomic>
#include <iosfwd>
#include <string>
#include <vector>

namespace tools
{

int RunLobbyTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 const std::atomic<bool>& stop);

} // namespace tools
