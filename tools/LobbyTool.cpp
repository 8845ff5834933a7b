/*
 * Runs the lobby server from the command line: it checks the words first, fills in the service
 * limits, then opens the log, listens, and blocks in Run until the stop flag ends it. Bad words
 * return kToolUsage before a server exists; a failed Listen returns kToolFailed.
 */
#include "tools/LobbyTool.h"

#include <ostream>

#include "core/Log.h"
#include "platform/online/LobbyServer.h"
#include "tools/ToolCommon.h"

namespace tools
{
namespace
{
// A whole number of 1 to `most`.
bool ParseCount(const std::string& text, uint64_t most, uint64_t& out)
{
    // At most nine digits, so the sum below cannot overflow; `out` keeps its old value on refusal.
    if (text.empty() || text.size() > 9)
    {
        return false;
    }
    uint64_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
        {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value < 1 || value > most)
    {
        return false;
    }
    out = value;
    return true;
}
} // namespace

int RunLobbyTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 const std::atomic<bool>& stop)
{
    const char* usage = "usage: fjlobby <IPv4 address> <port> [--user-timeout <seconds>] "
                        "[--max-users <n>]";
    // Options come in pairs after the address and port, so a valid count is even and args[i + 1]
    // below exists.
    if (args.size() < 2 || args.size() % 2 != 0)
    {
        err << usage << "\n";
        return kToolUsage;
    }
    uint64_t port = 0;
    // ParseCount refuses 0, so port 0 is let through here and `port` keeps its 0.
    if (args[1] != "0" && !ParseCount(args[1], 65535, port))
    {
        err << "fjlobby: '" << Printable(args[1]) << "' is no port\n";
        return kToolUsage;
    }
    online::ServiceLimits limits;
    for (size_t i = 2; i < args.size(); i += 2)
    {
        uint64_t value = 0;
        if (args[i] == "--user-timeout" && ParseCount(args[i + 1], 86400, value))
        {
            limits.userTimeoutMicroseconds = value * 1'000'000;
        }
        else if (args[i] == "--max-users" && ParseCount(args[i + 1], 65536, value))
        {
            limits.maxUsers = value;
            // Leaves a quarter more connections than users, plus four: 100 users give 129.
            limits.maxConnections = value + value / 4 + 4;
        }
        else
        {
            err << "fjlobby: option '" << Printable(args[i]) << "' refused\n" << usage << "\n";
            return kToolUsage;
        }
    }
    // The log goes to standard output (the file is only the log's switch).
    OpenLogFile("/dev/null", kLogVerbose, kLogSteam);
    online::LobbyServer server(limits);
    if (!server.Listen(args[0], static_cast<uint16_t>(port)))
    {
        err << "fjlobby: cannot listen on " << Printable(args[0]) << ":" << port << "\n";
        return kToolFailed;
    }
    // Printed only after Listen has succeeded, and flushed by endl so a waiting reader sees it at
    // once.
    out << "fjlobby: listening on " << server.GetEndpoint() << std::endl;
    server.Run(stop);
    out << "fjlobby: stopped" << std::endl;
    return kToolOk;
}

} // namespace tools
