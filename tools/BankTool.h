#pragma once
// The bank tool behind `fjbank`, a library so tests can run it in process:
//
//   fjbank pack <event list> <bank>
//
// The event list is text, one event per line; blank lines and lines starting
// with '#' are skipped. Fields are separated by blanks:
//
//   <event path> <WAV file, or - for silence> [options]
//
//   oneshot | loop          ends by itself (default) or loops until stopped
//   2d | 3d                 positioned or not (default 2d)
//   bus=<path>              the bus, "bus:/SFX" and the like (default: master)
//   min=<m> max=<m>         3D distances (defaults 1 and 20)
//   fade=<ms>               fade-out time on a stop (default 0)
//   param=<name>:<min>:<max>:<default>[:volume]
//                           a parameter; with "volume" its value scales the
//                           volume
//
// WAV files are named relative to the list's folder and must lie inside it;
// one file used by several events is stored once. Everything is checked with
// the game's own bank rules (platform/audio/BankReader.h) as it is read, and
// the finished bank once more with the game's reader, so the tool never
// writes a bank the game refuses. Every error prints one line to `err`,
// naming the list line where there is one, and gives a non-zero result; no
// bank is written then.
#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace formats
{
class BankWriter;
}

namespace tools
{

struct EventListSummary
{
    size_t events = 0;
    size_t sounds = 0;
};

// Adds the events of an event list, and the sounds they play, to `writer`.
// `folder` is where the list's WAV names are looked up. Returns "" when the
// whole list is good, else the first error ("line 3: ..."); `writer` then
// holds a part of the list and must not be written. Never throws.
std::string ReadEventList(const std::string& text, const std::filesystem::path& folder,
                          formats::BankWriter& writer, EventListSummary& summary);

// `args` are the words after the program name. Returns the exit status
// (kToolOk, kToolFailed or kToolUsage).
int RunBankTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace tools
