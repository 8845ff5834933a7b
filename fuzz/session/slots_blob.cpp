// A peer's player-slots blob (ReadSlotsBlobContents). A refused blob must
// leave the output as it was; in an accepted one every class is 0..3 or 7,
// and a present slot's progress record keeps the ranges of its fields.
#include <cstdint>

#include "FuzzTarget.h"
#include "session/states/SessionBlobs.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_session_slots_blob
{

FJ_FUZZ_TARGET(session_slots_blob)
{
    if (size > 4096)
    {
        return 0;
    }
    SlotsBlobContents out;
    out[1].ready = true;
    out[1].character = 2;
    if (!ReadSlotsBlobContents(data, static_cast<int32_t>(size), out))
    {
        fjtest::FuzzCheck(out[1].ready && out[1].character == 2 && !out[0].present);
        return 0;
    }
    for (const SlotsBlobEntry& entry : out)
    {
        fjtest::FuzzCheck((entry.character >= 0 && entry.character <= 3) || entry.character == 7);
        if (!entry.present)
        {
            fjtest::FuzzCheck(entry.character == 7 && !entry.ready);
            continue;
        }
        const CharacterProgress& progress = entry.progress;
        fjtest::FuzzCheck(progress.GetCoins() >= 0 &&
                          progress.GetCoins() <= CharacterProgress::kMaxCoins);
        fjtest::FuzzCheck(progress.GetTreasures() >= 0 &&
                          progress.GetTreasures() <= CharacterProgress::kMaxTreasures);
        fjtest::FuzzCheck(progress.GetLevel() >= 1 && progress.GetLevel() <= 46);
    }
    return 0;
}

} // namespace fjfuzz_session_slots_blob
