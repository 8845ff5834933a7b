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
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "formats/BankWriter.h"

namespace tools
{

// A bank built under the bank tool's rules, for lists and for banks made in
// code (the data tool): every sound is a WAV file the game reads, every event
// passes the game's checks and has an id of its own, and the finished bank
// is read back with the game's reader before it is handed out. Each call
// returns "" or why it refused; a refused sound or event is not added.
class BankPacker
{
public:
    std::string AddSound(std::vector<uint8_t> waveBytes, int32_t& index);
    // A bus listed whether or not an event routes to it.
    std::string AddBus(const std::string& path);
    std::string AddEvent(formats::BankEventDesc event);
    // The whole bank, or why the game would refuse it (`bytes` empty then).
    std::string Build(std::vector<uint8_t>& bytes) const;

    size_t GetEventCount() const { return m_ids.size(); }
    size_t GetSoundCount() const { return m_soundCount; }

private:
    formats::BankWriter m_writer;
    // The game finds an event by this id; two events with one id would leave
    // one of them unreachable.
    std::map<uint32_t, std::string> m_ids;
    uint64_t m_soundBytes = 0;
    size_t m_soundCount = 0;
};

struct EventListSummary
{
    size_t events = 0;
    size_t sounds = 0;
};

// Adds the events of an event list, and the sounds they play, to `bank`.
// `folder` is where the list's WAV names are looked up. Returns "" when the
// whole list is good, else the first error ("line 3: ..."); `bank` then
// holds a part of the list and must not be written. Never throws.
std::string ReadEventList(const std::string& text, const std::filesystem::path& folder,
                          BankPacker& bank, EventListSummary& summary);

// `args` are the words after the program name. Returns the exit status
// (kToolOk, kToolFailed or kToolUsage).
int RunBankTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace tools
