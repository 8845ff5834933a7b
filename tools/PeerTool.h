#pragma once
// A headless peer behind `fjpeer`: one online session of the game's
// networking, with nothing drawn, for trying the lobby service by hand and
// for the tests that run several processes.
//
//   fjpeer --service <address:port> --user-id <id> --name <persona name>
//          [--loss <0..1>] [--lag-ms <ms>] [--jitter-ms <ms>] [--seed <n>]
//          [--seconds <s>] [--frame-ms <ms>] [--steer]
//
// The peer searches for a public lobby and joins it, or creates one when
// none is found (as the game's public play does). Every frame it sends each
// connected peer a numbered reliable message and publishes a blob with its
// frame number; it checks that every peer's messages arrive in order and its
// blobs never go back, and records the platform's verdict on each peer's
// ticket. Its clock is the core clock moved by a frame's time (1/60 s, or
// --frame-ms up to 100) each frame, so a run can go faster than real time.
//
// Free running (the default): frames at real-time pace for --seconds (0:
// until `stop`), a report every five seconds. Steered (--steer): commands on
// `in`, one per line:
//   run <n>    runs n frames, then prints "at <frame> state=<s> id=<id> clients=<ids>"
//   report     prints one "link" line per peer (see PrintReport)
//   quit       leaves the session and ends
// A report line: "link <client id> user=<id> state=<peer state> ticket=<0|1>
// valid=<0|1> messages=<n> disorder=<n> blobs=<n> blobback=<n> left=<0|1>".
#include <atomic>
#include <iosfwd>
#include <string>
#include <vector>

namespace tools
{

int RunPeerTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err, const std::atomic<bool>& stop);

} // namespace tools
