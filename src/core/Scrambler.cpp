#include "core/Scrambler.h"

#include "core/Hash.h"
#include "core/Rng.h"

Scrambler::Scrambler(const char* name)
{
    Rng rng(HashName(name));
    for (uint8_t& key : m_table)
    {
        key = static_cast<uint8_t>(rng.Next() % 255);
    }
}

void Scrambler::Apply(void* buffer, int32_t length) const
{
    if (length <= 0 || !buffer)
    {
        return;
    }
    // Both the table offset and the extra key byte depend on the length, so
    // equal prefixes of buffers of different lengths scramble differently.
    const int start = (kTableSize - length % kTableSize) / 2;
    const auto lengthKey = static_cast<uint8_t>(length % 255);
    auto* bytes = static_cast<uint8_t*>(buffer);
    int position = start;
    for (int32_t i = 0; i < length; ++i)
    {
        bytes[i] ^= m_table[position] ^ lengthKey;
        if (++position == kTableSize)
        {
            position = 0;
        }
    }
}
