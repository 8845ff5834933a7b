// Peers' character progress through CharacterProgress::ReadNet. A stream
// that ends early must leave the record as it was; an accepted record must
// survive its own network form unchanged, within the ranges peers may send.
#include <cstdint>
#include <vector>

#include "FuzzTarget.h"
#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "session/players/CharacterProgress.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_session_character_progress_net
{

FJ_FUZZ_TARGET(session_character_progress_net)
{
    if (size > 1 << 16)
    {
        return 0;
    }
    MemoryStream stream(data, static_cast<int32_t>(size));
    BitStreamReader reader(stream);
    CharacterProgress record(CharacterClass::Bow);
    record.AddOwned(77);
    const CharacterProgress before = record;
    if (!record.ReadNet(reader))
    {
        fjtest::FuzzCheck(record == before);
        return 0;
    }
    fjtest::FuzzCheck(record.GetCoins() <= CharacterProgress::kMaxCoins);
    fjtest::FuzzCheck(record.GetTreasures() <= CharacterProgress::kMaxTreasures);
    fjtest::FuzzCheck(record.GetConsumableTypeCount() <= CharacterProgress::kMaxConsumables);
    for (int32_t stat = 0; stat < CharacterProgress::kStatCount; ++stat)
    {
        fjtest::FuzzCheck(record.GetUpgradeLevel(stat) <= CharacterProgress::kMaxUpgradeLevel);
    }
    fjtest::FuzzCheck(record.IsOwned(77));

    MemoryStream out(64);
    {
        BitStreamWriter writer(out);
        record.WriteNet(writer);
    }
    MemoryStream back(out.GetBuffer(), out.GetLength());
    BitStreamReader again(back);
    CharacterProgress copy(CharacterClass::Bow);
    copy.AddOwned(77);
    fjtest::FuzzCheck(copy.ReadNet(again));
    fjtest::FuzzCheck(copy == record);
    return 0;
}

} // namespace fjfuzz_session_character_progress_net
