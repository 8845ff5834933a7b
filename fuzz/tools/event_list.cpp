// Drives the bank tool's event list reader over arbitrary list text.
//
// The WAV names resolve in a scratch folder that holds one good sound, one
// with a bad block alignment and one that is no WAV at all, and lies beside
// a good sound outside it. Whatever list the reader accepts must build a
// bank that the game's own reader accepts: that is the tool's promise.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzTarget.h"
#include "formats/BankWriter.h"
#include "platform/audio/BankReader.h"
#include "support/TempDir.h"
#include "tools/BankTool.h"

namespace fjfuzz_tools_event_list
{

namespace
{

struct Scratch
{
    Scratch()
    {
        std::vector<uint8_t> good = formats::MakeWave({1, -2, 3, -4}, 2, 22050);
        std::vector<uint8_t> badAlign = good;
        badAlign[32] = 0;
        formats::WriteFile(root.File("list/a.wav"), good);
        formats::WriteFile(root.File("list/sub/b.wav"), badAlign);
        formats::WriteFile(root.File("list/c.wav"), {'R', 'I', 'F', 'F'});
        formats::WriteFile(root.File("out.wav"), good);
    }
    fjtest::TempDir root;
};

} // namespace

FJ_FUZZ_TARGET(tools_event_list)
{
    static Scratch scratch;
    tools::BankPacker packer;
    tools::EventListSummary summary;
    std::string error = tools::ReadEventList(std::string(reinterpret_cast<const char*>(data), size),
                                             scratch.root.File("list"), packer, summary);
    if (!error.empty())
    {
        return 0;
    }
    // A list the tool accepts always makes a bank the game reads.
    std::vector<uint8_t> bank;
    if (!packer.Build(bank).empty())
    {
        std::abort();
    }
    audio::BankContents contents;
    std::string reason;
    if (!audio::ReadBank(bank.data(), bank.size(), contents, reason))
    {
        std::abort();
    }
    if (contents.events.size() != summary.events || contents.sounds.size() != summary.sounds)
    {
        std::abort();
    }
    return 0;
}

} // namespace fjfuzz_tools_event_list
