/*
 * Checks whether an id's bit fields form a plausible combination, and carries the id through a bit
 * stream as one 64-bit value.
 */
#include "net/PeerId.h"

#include "core/BitStream.h"

namespace
{
constexpr uint32_t kAccountTypeIndividual = 1;
constexpr uint32_t kAccountTypeMultiseat = 3;
constexpr uint32_t kAccountTypeClan = 7;
constexpr uint32_t kMaxIndividualInstance = 4;
} // namespace

bool PeerId::IsValid() const
{
    const uint32_t type = GetAccountType();
    const int32_t universe = GetUniverse();
    // The universe is signed, so a byte of 200 reads as -56 and fails the lower bound.
    if (type < 1 || type > 10 || universe < 1 || universe > 4)
    {
        return false;
    }
    switch (type)
    {
    case kAccountTypeIndividual:
        return GetAccountNumber() != 0 && GetInstance() <= kMaxIndividualInstance;
    case kAccountTypeClan:
        return GetAccountNumber() != 0 && GetInstance() == 0;
    case kAccountTypeMultiseat:
        return GetAccountNumber() != 0;
    default:
        return true;
    }
}

void PeerId::Write(BitStreamWriter& writer) const
{
    writer.WriteBits(GetValue(), 64);
}

// Accepts whatever bits arrive; a caller that needs a usable id must ask IsValid afterwards.
void PeerId::Read(BitStreamReader& reader)
{
    const uint64_t value = reader.ReadBits(64);
    m_low = static_cast<uint32_t>(value);
    m_high = static_cast<uint32_t>(value >> 32);
}
