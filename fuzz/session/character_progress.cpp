// Stored character progress records through CharacterProgress::LoadFromBuffer.
// A refused record must leave the record as it was; an accepted one must
// survive its own save form unchanged.
#include <cstdint>
#include <vector>

#include "FuzzTarget.h"
#include "session/players/CharacterProgress.h"
#include "support/FuzzCheck.h"

namespace fjfuzz_session_character_progress
{

FJ_FUZZ_TARGET(session_character_progress)
{
    if (size > 1 << 20)
    {
        return 0;
    }
    const std::vector<uint8_t> bytes(data, data + size);
    CharacterProgress record(CharacterClass::Axe);
    record.SetEntityId(321);
    const CharacterProgress before = record;
    if (!record.LoadFromBuffer(bytes))
    {
        fjtest::FuzzCheck(record == before);
        return 0;
    }
    fjtest::FuzzCheck(record.GetEntityId() == 321);
    fjtest::FuzzCheck(record.GetOwned().count <= IdList::kCapacity);
    fjtest::FuzzCheck(record.GetConsumableTypeCount() <= CharacterProgress::kMaxConsumables);
    fjtest::FuzzCheck(record.GetCoins() >= 0 && record.GetCoins() <= CharacterProgress::kMaxCoins);
    std::vector<uint8_t> saved;
    record.SaveToBuffer(saved);
    CharacterProgress again(CharacterClass::Axe);
    again.SetEntityId(321);
    fjtest::FuzzCheck(again.LoadFromBuffer(saved));
    fjtest::FuzzCheck(again == record);
    return 0;
}

} // namespace fjfuzz_session_character_progress
